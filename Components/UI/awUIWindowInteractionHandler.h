#pragma once
// The input side of windows and layout items. The platform calls the forwarding operations;
// receivers override the hooks (onKeyEvent to onCursorUpdate), whose defaults take nothing.
// Presses and releases come through forwardEvent, moves and drags through deferForwardEvent,
// which collapses a burst of moves into the latest one (EventDeferDispatchCenter, made on
// first need and owned here). Main thread only.

#include <memory>

namespace awUI {

class EventDeferDispatchCenter;
class KeyEvent;
class MouseEvent;
class WheelEvent;

class IWindowInteractionHandler {
public:
    IWindowInteractionHandler();
    // Deletes the deferred dispatch with any pending move, undelivered.
    virtual ~IWindowInteractionHandler();
    IWindowInteractionHandler(IWindowInteractionHandler const&) = delete;
    IWindowInteractionHandler& operator=(IWindowInteractionHandler const&) = delete;

    // onMouseEvent, then onCursorUpdate; onMouseEvent's answer.
    virtual bool forwardEvent(MouseEvent& e);
    virtual bool forwardEvent(WheelEvent& e);
    virtual bool forwardEvent(KeyEvent& e);
    // The pending move first, then onEnter / onLeave.
    virtual bool forwardEnter();
    virtual bool forwardLeave();
    // Hands e to the deferred dispatch; true.
    virtual bool deferForwardEvent(MouseEvent& e);
    // Delivers the pending move now, if any; true.
    virtual bool dispatchLastDeferEvent();

    virtual bool onKeyEvent(KeyEvent& e);
    virtual bool onMouseEvent(MouseEvent& e);
    virtual bool onWheelEvent(WheelEvent& e);
    virtual bool onEnter();
    virtual bool onLeave();
    virtual bool onCursorUpdate();

    // Deferral on (as made) or off: off delivers every move at once.
    void enableDefer(bool enable);
    bool deferEnabled();
    // The deferred dispatch, made on first call.
    EventDeferDispatchCenter& deferCenter();

private:
    std::unique_ptr<EventDeferDispatchCenter> m_deferCenter;
};

} // namespace awUI
