#pragma once
// Collapses bursts of pointer moves before they reach an interaction handler: a move is held,
// and a one-shot timer of 0.05 s delivers only the latest one held when it fires. A press or a
// release delivers the held move at once and then itself. One per handler, owned by it;
// nothing is delivered after the handler (and with it the centre) is gone. Main thread only.
//
// The centre keeps one timer for its life and restarts it, instead of making one per burst:
// dropping the timer from inside its own tick would delete the platform timer while it is
// calling out.

#include "awRTBSignal.h"
#include "awReference.h"
#include "awUIEvent.h"

#include <optional>

namespace awUI {

class IWindowInteractionHandler;
class Timer;

class EventDeferDispatchCenter {
public:
    static constexpr double kInterval = 0.05; // seconds

    explicit EventDeferDispatchCenter(IWindowInteractionHandler* handler);
    // Stops and releases the timer; a held move is dropped.
    virtual ~EventDeferDispatchCenter();
    EventDeferDispatchCenter(EventDeferDispatchCenter const&) = delete;
    EventDeferDispatchCenter& operator=(EventDeferDispatchCenter const&) = delete;

    // An initial press or final release: the held move, then e, at once. Any other event is
    // held (replacing an earlier one) and, with deferral on, the timer started; with deferral
    // off, or when no timer can be realized, it is delivered at once.
    void push(MouseEvent& e);
    // Delivers the held move through the handler's forwardEvent; drops moves held meanwhile.
    void dispatchLast();
    // Starts the timer unless it is already pending.
    void deferDispatch();
    // The timer's tick: delivers the held move.
    void onTimer(Timer* timer);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool hasPendingEvent() const { return m_pending.has_value(); }
    bool timerPending() const { return m_timerPending; }
    Timer* timer() const { return m_timer.get(); }

private:
    awRTB::SignalClient m_client;
    aw::Reference<Timer> m_timer;
    IWindowInteractionHandler* m_handler;
    // Only the latest move is ever delivered, so one is all the centre holds.
    std::optional<MouseEvent> m_pending;
    bool m_enabled = true;
    bool m_timerPending = false;
};

} // namespace awUI
