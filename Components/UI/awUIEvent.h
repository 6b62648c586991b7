#pragma once
// The toolkit's input events, plain values the platform makes from its own events and hands to
// a window's interaction handler: Event (time stamp) -> InputEvent (modifier keys) ->
// PositionEvent (three positions) -> MouseEvent (buttons, clicks) -> WheelEvent (delta). Copied
// freely; main thread only.
//
// Button model: the changed button is the one whose state this event changes, the held buttons
// the set held after it. Down: changed = held = the button; up: changed = the button, held 0;
// drag: changed 0, held = the dragging button; move: both 0.

#include "awLinearVector.h"

namespace awUI {

class Handler;
class MouseEvent;
class WheelEvent;

class Event {
public:
    // The time stamp: seconds since the first event of the process was made.
    Event();
    Event(Event const&) = default;
    Event& operator=(Event const&) = default;
    virtual ~Event() = default;

    virtual bool dispatch(Handler& handler) = 0;
    double getTimeStamp() const { return m_time; }

private:
    double m_time;
};

class InputEvent : public Event {
public:
    enum EModifier : int { eShift = 1,
                           eControl = 2,
                           eOption = 4,
                           eCommand = 8 };

    explicit InputEvent(int modifiers) : m_modifiers(modifiers) {}
    int getModifiers() const { return m_modifiers; }
    // One line on the toolkit's diagnostic stream (Entity::appout()) at level.
    virtual void debugui(int level) const = 0;

private:
    int m_modifiers;
};

// Named by the interaction handler; no part of the application makes or delivers one yet.
class KeyEvent : public InputEvent {
public:
    explicit KeyEvent(int modifiers = 0) : InputEvent(modifiers) {}
    // A handler has no key operation: false.
    bool dispatch(Handler&) override { return false; }
    void debugui(int level) const override;
};

// The receiver of Event::dispatch: one operation per kind. Nothing in the application
// dispatches through it; the interaction handler is the events' receiver.
class Handler {
public:
    virtual ~Handler() = default;
    virtual bool onMouseEvent(MouseEvent& event) = 0;
    virtual bool onWheelEvent(WheelEvent& event) = 0;
};

class PositionEvent : public InputEvent {
public:
    // Modifiers 0; the positions are (0, 0) for the maker to assign.
    PositionEvent() : InputEvent(0) {}
    // local: in the receiving view (origin lower left, y up); window: as the platform window
    // gives it; screen: screen coordinates, y up. In points.
    PositionEvent(awLinear::Point2 const& local, awLinear::Point2 const& window, awLinear::Point2 const& screen,
                  int modifiers)
        : InputEvent(modifiers), m_local(local), m_window(window), m_screen(screen)
    {
    }

    awLinear::Point2 const& getLocalXY() const { return m_local; }
    awLinear::Point2 const& getWindowXY() const { return m_window; }
    awLinear::Point2 const& getScreenXY() const { return m_screen; }
    bool isClickEventPossible() const { return m_clickPossible; }
    bool isClickEvent() const { return m_click; }

    virtual bool isInitialPress() const = 0;
    virtual bool isFinalRelease() const = 0;
    virtual void setNotFinalRelease() = 0;
    virtual bool isButtonDown() const = 0;
    virtual bool isMouseEvent() const { return false; }
    virtual bool isTabletEvent() const { return false; }

protected:
    awLinear::Point2 m_local;
    awLinear::Point2 m_window;
    awLinear::Point2 m_screen;
    // No event the application makes sets them; copies carry them.
    bool m_clickPossible = false;
    bool m_click = false;
};

class MouseEvent : public PositionEvent {
public:
    enum Button : int { eNone = 0,
                        eLeft = 1,
                        eOther = 2,
                        eRight = 4 };

    MouseEvent() = default;
    MouseEvent(awLinear::Point2 const& local, awLinear::Point2 const& window, awLinear::Point2 const& screen,
               Button changed, int held, int clickCount, int modifiers)
        : PositionEvent(local, window, screen, modifiers), m_changed(changed), m_held(held), m_clickCount(clickCount)
    {
    }

    Button getChangedButton() const { return m_changed; }
    int getButtons() const { return m_held; }
    int getClickCount() const { return m_clickCount; }
    // A second click exactly: the third of a triple click is not one.
    bool isDoubleClick() const { return m_clickCount == 2; }
    // A button went down; others may be held too.
    bool isButtonPress() const { return m_changed != eNone && (m_changed & m_held) != 0; }

    bool dispatch(Handler& handler) override { return handler.onMouseEvent(*this); }
    void debugui(int level) const override;
    // The first button down with nothing else held.
    bool isInitialPress() const override { return m_changed != eNone && m_held == m_changed; }
    // The last held button up.
    bool isFinalRelease() const override { return m_changed != eNone && m_held == 0; }
    // A final release becomes a drag with its button; anything else is left as it is.
    void setNotFinalRelease() override;
    bool isButtonDown() const override { return m_held != 0; }
    bool isMouseEvent() const override { return true; }

    // "initialPress", "finalRelease", "buttonPress", "buttonRelease", "drag" or "motion".
    char const* kindName() const;

private:
    Button m_changed = eNone;
    int m_held = 0;
    int m_clickCount = 0;
};

// A scroll: changed button and click count are always 0, so it is never an initial press or a
// final release.
class WheelEvent : public MouseEvent {
public:
    // delta in the platform's wheel units, with its sign; vertical false for a horizontal scroll.
    WheelEvent(double delta, bool vertical, awLinear::Point2 const& local, awLinear::Point2 const& window,
               awLinear::Point2 const& screen, int held, int modifiers)
        : MouseEvent(local, window, screen, eNone, held, 0, modifiers), m_delta(delta), m_vertical(vertical)
    {
    }

    double getDelta() const { return m_delta; }
    bool isVertical() const { return m_vertical; }

    bool dispatch(Handler& handler) override { return handler.onWheelEvent(*this); }
    void debugui(int level) const override;

private:
    double m_delta;
    bool m_vertical;
};

} // namespace awUI
