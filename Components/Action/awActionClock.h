#pragma once
// The accumulating stopwatch of the action library, in seconds: the playback manager's recording
// clock, a persistent action's event clock and a replay's stopwatch. It reads the installed
// awActionTimeSource, else the monotonic stopwatch (awOS::StopWatch), so tests drive it by hand.
// Belongs to one thread.

#include "awOSStopWatch.h"

class awActionClock {
public:
    // Begins a run without clearing the total.
    void start();
    // Adds the running run to the total.
    void stop();
    // Stops and sets the total to 0.
    void clear();
    // The total plus the running run.
    double check() const;
    bool running() const { return m_running; }

private:
    double now() const;

    awOS::StopWatch m_real; // used while no time source is installed
    double m_total = 0.0;
    double m_runStart = 0.0;
    bool m_running = false;
};
