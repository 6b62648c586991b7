#pragma once
// A run loop the test drives by hand: timers schedule here, and a tick arrives only when the test
// fires it. Installed for the object's life.

#include "awRunLoop.h"
#include "awTimer.h"

#include <map>

class ManualRunLoop final : public awRunLoop {
public:
    ManualRunLoop() : m_previous(awRunLoop::sInstall(this)) {}
    ~ManualRunLoop() override { awRunLoop::sInstall(m_previous); }
    void scheduleTimer(int timerId, unsigned intervalMs) override { pending[timerId] = intervalMs; }
    void cancelTimer(int timerId) override { pending.erase(timerId); }
    // Delivers the pending tick of the timer; false when it has none.
    bool fire(const awTimer& timer)
    {
        const int id = timer.getTimerId();
        if (id == 0 || pending.erase(id) == 0)
            return false;
        awTimer::handleTimerCallback(id);
        return true;
    }

    std::map<int, unsigned> pending;

private:
    awRunLoop* m_previous;
};
