#pragma once
// The behaviour of the system's floating tool tip: delays before showing and hiding, an idle
// time-out after which a shown tip goes away by itself, a fade-out in steps of 0.1 alpha every
// 1/30 s, and the placement below (or, near the bottom of the screen, above) the pointer.
//
// The owner calls show() while the pointer rests over an item and hide() when it leaves. The
// window and the one timer belong to an awToolTipHost (awQtToolTip on the desktop), which calls
// timerFired() when the timer runs out. Geometry is in screen points with y growing downwards.
// Main thread only.

#include "awStringIString.h"

struct awToolTipRect {
    double x = 0, y = 0, width = 0, height = 0;  // top-left corner and size
};

class awToolTipHost {
public:
    virtual ~awToolTipHost() = default;
    // Arms the one timer (replacing a pending one); when it runs out the host calls
    // awToolTip::timerFired(), again every interval when repeating.
    virtual void startTimer(double seconds, bool repeating) = 0;
    virtual void stopTimer() = 0;
    virtual void pointerLocation(double& x, double& y) = 0;
    // The frame of the screen holding the point; false when no screen does.
    virtual bool screenFrameAt(double x, double y, awToolTipRect& frame) = 0;
    // Puts the text into the window's text field and answers the text's size.
    virtual void setText(const awString::IString& text, double& width, double& height) = 0;
    // Moves and sizes the window; redraw at once when asked.
    virtual void setWindowFrame(const awToolTipRect& frame, bool redraw) = 0;
    virtual void showWindow(double alpha) = 0;  // in front of the other windows
    virtual void setWindowAlpha(double alpha) = 0;
    virtual void closeWindow() = 0;
};

class awToolTip {
public:
    enum State : int { eHidden = 0, eShown = 1, eWaitingToShow = 2, eWaitingToHide = 3, eFading = 4 };

    static constexpr double kDefaultShowDelay = 1.5;   // seconds
    static constexpr double kDefaultHideDelay = 0.5;
    static constexpr double kDefaultIdleTimeout = 2.0;
    static constexpr double kDefaultAlpha = 0.9;
    static constexpr double kFadeInterval = 1.0 / 30.0;
    static constexpr double kFadeStep = 0.1;
    // Pale yellow, device RGB from 0 to 1.
    static constexpr double kDefaultBackground[4] = {1.0, 0.96, 0.76, 1.0};

    explicit awToolTip(awToolTipHost& host);  // the host is not owned and must outlive the tip
    ~awToolTip();
    awToolTip(const awToolTip&) = delete;
    awToolTip& operator=(const awToolTip&) = delete;

    // The window becomes as wide as the text plus 5 points and as high as the text. A tip that is
    // not hidden keeps its top-right corner and is redrawn at once.
    void setText(const awString::IString& text);

    void show();
    void hide();
    void fade();
    // Called by the host when the timer runs out.
    void timerFired();

    void setShowDelay(double seconds) { m_showDelay = seconds; }
    void setHideDelay(double seconds) { m_hideDelay = seconds; }
    void setIdleTimeout(double seconds) { m_idleTimeout = seconds; }
    void setFadesWhenHidden(bool fades) { m_fadesWhenHidden = fades; }

    State state() const { return m_state; }
    double alpha() const { return m_alpha; }
    const awToolTipRect& frame() const { return m_frame; }

private:
    enum TimerAction { eNoAction, eShowAction, eHideAction, eIdleAction, eFadeAction };

    void arm(double seconds, TimerAction action, bool repeating);
    void stopTimer();
    void showNow();          // show:
    void hideNow(bool fromTimer);  // hide:
    void idleNow();          // idle:
    void fadeStep();         // fade: from its timer
    void startFading();
    void close();

    awToolTipHost& m_host;
    TimerAction m_timerAction = eNoAction;
    double m_showDelay = kDefaultShowDelay;
    double m_hideDelay = kDefaultHideDelay;
    double m_idleTimeout = kDefaultIdleTimeout;
    bool m_fadesWhenHidden = true;
    State m_state = eHidden;
    double m_alpha = kDefaultAlpha;
    awToolTipRect m_frame;
};
