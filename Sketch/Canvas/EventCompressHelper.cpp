/*
 * Thins a stream of pen drags with a timer. handlePenDrag only queues while compression is on;
 * onTimer and stopDispatchDragEvent both draw through pickOne, which reduces the queue to its
 * newest sample and compares that with m_lastDispatched, the one thing carried from tick to tick
 * until the stroke ends.
 */
#include "EventCompressHelper.h"

#include "awTimer.h"

#include <cmath>

EventCompressHelper::EventCompressHelper(double intervalSeconds) : m_interval(intervalSeconds) {}

EventCompressHelper::~EventCompressHelper() = default;

bool EventCompressHelper::handlePenDown(const TpPenEvent& event)
{
    penDownSignal.send(event);
    return true;
}

bool EventCompressHelper::handlePenDrag(const TpPenEvent& event)
{
    if (!m_compress) {
        penDragSignal.send(event);
        return true;
    }
    if (!m_timer) {
        // Rounded to whole milliseconds, so 0.01 gives 10; an interval that rounds to 0 becomes 1.
        const auto ms = static_cast<unsigned>(std::lround(m_interval * 1000.0));
        m_timer = std::make_unique<awTimer>(ms > 0 ? ms : 1u, this, true);
        m_timer->setCallback([](awTimer*, void* helper) { static_cast<EventCompressHelper*>(helper)->onTimer(); });
        m_timer->start();
    }
    m_queue.push_back(event);
    return true;
}

bool EventCompressHelper::handlePenUp(const TpPenEvent& event)
{
    if (m_compress)
        stopDispatchDragEvent();
    penUpSignal.send(event);
    return true;
}

void EventCompressHelper::onTimer()
{
    if (std::optional<TpPenEvent> drag = pickOne())
        penDragSignal.send(*drag);
}

std::optional<TpPenEvent> EventCompressHelper::pickOne()
{
    if (m_queue.empty())
        return std::nullopt;
    const TpPenEvent newest = m_queue.back();
    m_queue.clear();
    if (m_lastDispatched) {
        const TpPenEvent& last = *m_lastDispatched;
        // Backing pixels: on a 2x screen half a point is a whole pixel.
        const bool belowOnePixel = std::fabs(newest.x * newest.viewScale - last.x * last.viewScale) < 1.0f &&
                                   std::fabs(newest.y * newest.viewScale - last.y * last.viewScale) < 1.0f;
        // m_lastDispatched keeps its old value here, so slow moves add up: from x 10.0 at scale 1,
        // 10.6 is dropped but 11.2 goes out.
        if (belowOnePixel)
            return std::nullopt;
    }
    m_lastDispatched = newest;
    return newest;
}

void EventCompressHelper::stopDispatchDragEvent()
{
    m_timer.reset();
    if (std::optional<TpPenEvent> drag = pickOne())
        penDragSignal.send(*drag);
    // Otherwise the next stroke's first drag would be measured against this stroke's end and could
    // be dropped.
    m_lastDispatched.reset();
    m_queue.clear();
}
