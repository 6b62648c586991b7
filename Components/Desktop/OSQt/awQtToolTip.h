#pragma once
// The system's own floating tool tip on the desktop: a borderless window of a pale yellow with a
// text field, over the other windows, ignoring the mouse, hidden while the application is
// inactive. Its delays, idle time-out and fade-out are those of awToolTip, which it drives with
// one QTimer. The owner calls show() while the pointer rests over an item and hide() when it
// leaves. Main thread only.

#include "awToolTip.h"

#include <QColor>
#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QWidget;

class awQtToolTip final : public awToolTipHost {
public:
    awQtToolTip();
    ~awQtToolTip() override;
    awQtToolTip(const awQtToolTip&) = delete;
    awQtToolTip& operator=(const awQtToolTip&) = delete;

    static std::unique_ptr<awQtToolTip> toolTipWithString(const awString::IString& text);

    void setString(const awString::IString& text) { m_tip.setText(text); }
    void setBackgroundColor(const QColor& colour);
    void setShowDelay(double seconds) { m_tip.setShowDelay(seconds); }
    void setHideDelay(double seconds) { m_tip.setHideDelay(seconds); }
    void setIdleTimeout(double seconds) { m_tip.setIdleTimeout(seconds); }
    void setFadesWhenHidden(bool fades) { m_tip.setFadesWhenHidden(fades); }

    void show() { m_tip.show(); }
    void hide() { m_tip.hide(); }
    void fade() { m_tip.fade(); }

    awToolTip::State state() const { return m_tip.state(); }
    QWidget* window() const { return m_window; }

    static QColor defaultBackgroundColor();

    // awToolTipHost
    void startTimer(double seconds, bool repeating) override;
    void stopTimer() override;
    void pointerLocation(double& x, double& y) override;
    bool screenFrameAt(double x, double y, awToolTipRect& frame) override;
    void setText(const awString::IString& text, double& width, double& height) override;
    void setWindowFrame(const awToolTipRect& frame, bool redraw) override;
    void showWindow(double alpha) override;
    void setWindowAlpha(double alpha) override;
    void closeWindow() override;

private:
    QWidget* m_window;  // owned; a top-level window has no parent to delete it
    QLabel* m_label;    // owned by m_window
    QTimer m_timer;
    QMetaObject::Connection m_appState;
    awToolTip m_tip;    // last: its destructor still calls the host
};
