#pragma once
// The outcome of playback runs: their total time and the number of actions that refused to act.
// Nothing resets the count: one object over several runs accumulates their errors.

#include "awActionClock.h"

#include <cstdint>

class awPlaybackStats {
public:
    void startPlayback() { m_stopwatch.start(); }
    void stopPlayback() { m_stopwatch.stop(); }
    void addToError() { ++m_errors; }
    std::int32_t numErrors() const { return m_errors; }
    // Seconds of the runs so far.
    double totalTime() const { return m_stopwatch.check(); }

private:
    awActionClock m_stopwatch;
    std::int32_t m_errors = 0;
};
