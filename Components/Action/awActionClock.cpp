#include "awActionClock.h"

#include "awActionTimeSource.h"

// Without a source, m_real runs from the first start() to clear() and serves as the time line;
// a source is installed between runs (tests), never in the middle of one.
double awActionClock::now() const
{
    if (awActionTimeSource* source = awActionTimeSource::sInstalled())
        return source->now();
    return m_real.check();
}

void awActionClock::start()
{
    if (!m_real.running())
        m_real.start();
    m_runStart = now();
    m_running = true;
}

void awActionClock::stop()
{
    if (m_running)
        m_total += now() - m_runStart;
    m_running = false;
}

void awActionClock::clear()
{
    m_running = false;
    m_total = 0.0;
    m_real.clear();
}

double awActionClock::check() const
{
    return m_running ? m_total + (now() - m_runStart) : m_total;
}
