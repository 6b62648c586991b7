#pragma once
// Sits between a tool's pen handlers and its expensive work: pen-downs and pen-ups pass straight
// through, pen-drags are collected and handed on at most once per interval, only the newest, and
// only when it moved at least one backing pixel from the last one handed on. A pen-up first
// hands on the drag still waiting, so a stroke's last position is never lost. Owned by its tool
// or pad; the timer (an awTimer on the main run loop) runs only between the first deferred drag
// of a stroke and its pen-up. Main thread only.

#include "TpPenEvent.h"

#include "awRTBSignal.h"

#include <memory>
#include <optional>
#include <vector>

class awTimer;

class EventCompressHelper {
public:
    // intervalSeconds: 0.01 for most tools (100 drags a second at most).
    explicit EventCompressHelper(double intervalSeconds);
    ~EventCompressHelper();
    EventCompressHelper(const EventCompressHelper&) = delete;
    EventCompressHelper& operator=(const EventCompressHelper&) = delete;

    // Each answers true (the sample was handled).
    bool handlePenDown(const TpPenEvent& event);
    bool handlePenDrag(const TpPenEvent& event);
    bool handlePenUp(const TpPenEvent& event);
    // Hands on what is waiting and stops deferring for this stroke.
    void stopDispatchDragEvent();
    // Off: every drag is handed on at once and no timer is made.
    void setCompress(bool on) { m_compress = on; }
    // The timer's work (also what the run loop calls).
    void onTimer();

    const awTimer* timer() const { return m_timer.get(); }
    std::size_t queuedCount() const { return m_queue.size(); }

    awRTB::SignalArg<const TpPenEvent&> penDownSignal;
    awRTB::SignalArg<const TpPenEvent&> penDragSignal;
    awRTB::SignalArg<const TpPenEvent&> penUpSignal;

private:
    // The newest queued drag unless it moved less than a pixel in both directions from the last
    // one handed on; the queue is emptied either way.
    std::optional<TpPenEvent> pickOne();

    std::vector<TpPenEvent> m_queue; // oldest first
    std::unique_ptr<awTimer> m_timer;
    std::optional<TpPenEvent> m_lastDispatched;
    bool m_compress = true;
    double m_interval;
};
