#include "awUIEventDeferDispatchCenter.h"

#include "awUITimer.h"
#include "awUIWindowInteractionHandler.h"

namespace awUI {

EventDeferDispatchCenter::EventDeferDispatchCenter(IWindowInteractionHandler* handler) : m_handler(handler) {}

EventDeferDispatchCenter::~EventDeferDispatchCenter()
{
    if (m_timer)
        m_timer->stop();
}

void EventDeferDispatchCenter::push(MouseEvent& e)
{
    if (e.isInitialPress() || e.isFinalRelease()) {
        dispatchLast();
        m_handler->forwardEvent(e);
        return;
    }
    m_pending = e;
    if (m_enabled)
        deferDispatch();
    else
        dispatchLast();
}

void EventDeferDispatchCenter::dispatchLast()
{
    if (!m_pending)
        return;
    MouseEvent last = *m_pending;
    m_pending.reset();
    m_handler->forwardEvent(last);
    // Moves held while the last one was handled are older than what the handler has seen.
    m_pending.reset();
}

void EventDeferDispatchCenter::deferDispatch()
{
    if (m_timerPending)
        return;
    if (!m_timer) {
        m_timer = new Timer(kInterval);
        m_timer->tickSignal.connect(this, &EventDeferDispatchCenter::onTimer, m_client);
    }
    m_timer->start();
    if (!m_timer->isRealized()) {
        // No platform timer (a headless factory): held moves would wait forever, so they go
        // out at once, as with deferral off.
        dispatchLast();
        return;
    }
    m_timerPending = true;
}

void EventDeferDispatchCenter::onTimer(Timer*)
{
    m_timerPending = false;
    dispatchLast();
}

} // namespace awUI
