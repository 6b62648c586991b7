/*
 * Counts frames against a stopwatch that only start() and arriving frames move.
 */
#include "TpFrameRateMeter.h"

void TpFrameRateMeter::start(double now)
{
    m_running = true;
    m_startedAt = now;
    m_frames = 0;
}

unsigned TpFrameRateMeter::frameDrawn(double now)
{
    if (!m_running)
        return 0;
    // Exactly 1.0 s still counts; 1.01 s closes the second.
    if (now - m_startedAt <= 1.0) {
        ++m_frames;
        return 0;
    }
    const unsigned finished = m_frames;
    m_startedAt = now;
    m_frames = 0;
    return finished;
}
