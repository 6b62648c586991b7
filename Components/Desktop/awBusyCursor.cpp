/*
 * Ties one cursor push to an object's construction and the matching pop to its destruction, on the
 * host noted at construction.
 */
#include "awBusyCursor.h"

namespace {
awBusyCursorHost* sCursorHost = nullptr;
}

void awBusyCursor::setHost(awBusyCursorHost* host) { sCursorHost = host; }
awBusyCursorHost* awBusyCursor::host() { return sCursorHost; }

awBusyCursor::awBusyCursor() : m_host(sCursorHost)
{
    if (m_host)
        m_host->pushCursor(awString::IString(L"waitCursor.png"), 7, 7);
}

awBusyCursor::~awBusyCursor()
{
    if (m_host)
        m_host->popCursor();
}
