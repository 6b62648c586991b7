/*
 * Passes platform input on to the overridable hooks and holds back mouse moves through a dispatch
 * center that is made on demand. Enter and leave deliver a held move first, so a receiver gets its
 * events in order.
 */
#include "awUIWindowInteractionHandler.h"

#include "awUIEvent.h"
#include "awUIEventDeferDispatchCenter.h"

namespace awUI {

IWindowInteractionHandler::IWindowInteractionHandler() = default;

// Defined here, where EventDeferDispatchCenter is a complete type; the header only declares it,
// and unique_ptr needs the full type to delete it.
IWindowInteractionHandler::~IWindowInteractionHandler() = default;

bool IWindowInteractionHandler::forwardEvent(MouseEvent& e)
{
    const bool handled = onMouseEvent(e);
    // Runs even when the event was not handled, since the pointer may have moved anyway.
    onCursorUpdate();
    return handled;
}

bool IWindowInteractionHandler::forwardEvent(WheelEvent& e)
{
    return onWheelEvent(e);
}

bool IWindowInteractionHandler::forwardEvent(KeyEvent& e)
{
    return onKeyEvent(e);
}

bool IWindowInteractionHandler::forwardEnter()
{
    dispatchLastDeferEvent();
    return onEnter();
}

bool IWindowInteractionHandler::forwardLeave()
{
    dispatchLastDeferEvent();
    return onLeave();
}

bool IWindowInteractionHandler::deferForwardEvent(MouseEvent& e)
{
    deferCenter().push(e);
    return true;
}

bool IWindowInteractionHandler::dispatchLastDeferEvent()
{
    deferCenter().dispatchLast();
    return true;
}

bool IWindowInteractionHandler::onKeyEvent(KeyEvent&)
{
    return false;
}

bool IWindowInteractionHandler::onMouseEvent(MouseEvent&)
{
    return false;
}

bool IWindowInteractionHandler::onWheelEvent(WheelEvent&)
{
    return false;
}

bool IWindowInteractionHandler::onEnter()
{
    return false;
}

bool IWindowInteractionHandler::onLeave()
{
    return false;
}

bool IWindowInteractionHandler::onCursorUpdate()
{
    return false;
}

void IWindowInteractionHandler::enableDefer(bool enable)
{
    deferCenter().setEnabled(enable);
}

bool IWindowInteractionHandler::deferEnabled()
{
    return deferCenter().isEnabled();
}

EventDeferDispatchCenter& IWindowInteractionHandler::deferCenter()
{
    // Every use goes through this accessor, so even asking deferEnabled creates the center.
    if (!m_deferCenter)
        m_deferCenter = std::make_unique<EventDeferDispatchCenter>(this);
    return *m_deferCenter;
}

} // namespace awUI
