/*
 * Adds up the seconds between starts and stops on the monotonic clock, which changes to the system
 * time do not move.
 */
#include "awOSStopWatch.h"

#include <ctime>

namespace awOS {

namespace {

void readStopWatchClock(std::int64_t& seconds, std::int32_t& nanoseconds)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    seconds = static_cast<std::int64_t>(now.tv_sec);
    nanoseconds = static_cast<std::int32_t>(now.tv_nsec);
}

}  // namespace

double StopWatch::start()
{
    readStopWatchClock(m_startSeconds, m_startNanoseconds);
    m_running = true;
    return m_total;
}

double StopWatch::check() const
{
    if (!m_running)
        return m_total;
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
    readStopWatchClock(seconds, nanoseconds);
    // The nanosecond part may be negative: from 1.9 s to 3.1 s it is 2 - 0.8 = 1.2.
    return m_total + static_cast<double>(seconds - m_startSeconds) +
           static_cast<double>(nanoseconds - m_startNanoseconds) / 1e9;
}

double StopWatch::stop()
{
    if (m_running) {
        // check must run while m_running is still true, or the current run would be lost.
        m_total = check();
        m_running = false;
    }
    return m_total;
}

double StopWatch::clear()
{
    double const total = stop();
    m_total = 0.0;
    return total;
}

}  // namespace awOS
