#include "awTimer.h"

#include "awRunLoop.h"

#include <cstdio>
#include <map>

int awTimer::sm_debugging = 0;

namespace {

// Ids of the running timers; ordered, so the smallest free id is found in one walk.
std::map<int, awTimer*>& runningTimers()
{
    static std::map<int, awTimer*> timers;
    return timers;
}

int generateUniqueTimerId(std::map<int, awTimer*> const& timers)
{
    int expected = 1;
    for (auto const& entry : timers) {
        if (entry.first > expected)
            return expected;
        expected = entry.first + 1;
    }
    return expected;
}

// A tick in progress. Handlers may destroy the timer they are called for; its destructor marks
// every tick frame of that timer so the tick does not touch it afterwards. Frames nest when a
// handler runs a nested event loop.
struct TimerTickFrame {
    awTimer* timer;
    bool destroyed;
    TimerTickFrame* outer;
};
TimerTickFrame* gInnermostTickFrame = nullptr;

}  // namespace

awTimer::awTimer(unsigned intervalMs, void* userData, bool repeating)
    : m_interval(intervalMs), m_repeating(repeating), m_userdata(userData)
{
}

awTimer::~awTimer()
{
    for (TimerTickFrame* frame = gInnermostTickFrame; frame != nullptr; frame = frame->outer) {
        if (frame->timer == this)
            frame->destroyed = true;
    }
    stop();
    if (m_useSignal)
        destroyedSignal.send(this);
}

void awTimer::start()
{
    stop();
    osDependentStartTimer();
    runningTimers()[m_timerId] = this;
    if (sm_debugging)
        std::printf("start %d ( %g seconds )m_userdata(0x%p\n", m_timerId, m_interval / 1000.0, m_userdata);
}

void awTimer::stop()
{
    if (m_timerId == 0)
        return;
    if (sm_debugging)
        std::printf("stop %d\n", m_timerId);
    runningTimers().erase(m_timerId);
    osDependentStopTimer();
    m_timerId = 0;
}

void awTimer::setCallback(Callback callback)
{
    m_callback = callback;
    m_useSignal = callback == nullptr;
}

void awTimer::osDependentStartTimer()
{
    m_timerId = generateUniqueTimerId(runningTimers());
    if (awRunLoop* runLoop = awRunLoop::sGet())
        runLoop->scheduleTimer(m_timerId, m_interval);
}

void awTimer::osDependentStopTimer()
{
    if (awRunLoop* runLoop = awRunLoop::sGet())
        runLoop->cancelTimer(m_timerId);
}

void awTimer::handleTimerCallback(int id)
{
    auto found = runningTimers().find(id);
    if (found == runningTimers().end())
        return;
    awTimer* timer = found->second;
    if (sm_debugging)
        std::printf("handleTimerCallback %d %s", id, timer->m_repeating ? " repeating\n" : "\n");

    TimerTickFrame frame{timer, false, gInnermostTickFrame};
    gInnermostTickFrame = &frame;
    // Ends the tick however the handlers leave it: the frame list must never point into a dead
    // tick, and a repeating timer keeps its schedule even when a handler throws (the exception is
    // the run loop's to handle, the next tick still belongs to the timer's users).
    auto const endTick = [&frame]() {
        gInnermostTickFrame = frame.outer;
        if (!frame.destroyed && frame.timer->m_repeating && frame.timer->m_timerId != 0)
            frame.timer->start();
    };
    try {
        if (timer->m_useSignal)
            timer->tickSignal.send();
        else if (timer->m_callback != nullptr)
            timer->m_callback(timer, timer->m_userdata);
    } catch (...) {
        endTick();
        throw;
    }
    endTick();
}
