/*
 * Owns the current event compressor and passes pen events to it, keeping it alive when a handler
 * retires it during its own call.
 */
#include "TpToolCompressor.h"

bool TpToolCompressor::make()
{
    if (m_current)
        return false;
    m_current = std::make_unique<EventCompressHelper>(0.01);
    return true;
}

void TpToolCompressor::retire()
{
    // Its method is still on the call stack here, so it is parked rather than destroyed.
    if (m_dispatching > 0 && m_current)
        m_retired.push_back(std::move(m_current));
    m_current.reset();
}

void TpToolCompressor::dispatch(bool (EventCompressHelper::*handle)(const TpPenEvent&), const TpPenEvent& event)
{
    // Held here: a retire inside the call leaves it to this frame.
    EventCompressHelper* compressor = m_current.get();
    if (!compressor)
        return;
    ++m_dispatching;
    (void)(compressor->*handle)(event);
    // Only the outermost dispatch clears the list, since an outer one may still be running inside
    // a retired compressor.
    if (--m_dispatching == 0)
        m_retired.clear();
}

void TpToolCompressor::penDown(const TpPenEvent& event) { dispatch(&EventCompressHelper::handlePenDown, event); }

void TpToolCompressor::penDrag(const TpPenEvent& event) { dispatch(&EventCompressHelper::handlePenDrag, event); }

void TpToolCompressor::penUp(const TpPenEvent& event) { dispatch(&EventCompressHelper::handlePenUp, event); }
