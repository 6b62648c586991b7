#pragma once

#include <cstdint>

namespace awOS {

// An accumulating stopwatch in seconds: each start-stop run adds to the total until clear().
// Reads a monotonic clock, so adjustments of the wall clock do not bend the figures.
// Belongs to one thread.
class StopWatch {
public:
    StopWatch() = default;

    // Starts a run without clearing the total; returns the total so far. Restarting a running
    // stopwatch drops the run in progress and starts a new one.
    double start();
    // The total plus, while running, the seconds of the current run.
    double check() const;
    // Ends the current run, adding it to the total; returns the total.
    double stop();
    // Stops as stop() does, returns that total, then sets the total to 0.
    double clear();
    bool running() const { return m_running; }

private:
    double m_total = 0.0;
    bool m_running = false;
    std::int64_t m_startSeconds = 0;
    std::int32_t m_startNanoseconds = 0;
};

}  // namespace awOS
