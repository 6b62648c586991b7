/*
 * Keeps an action's owned events from construction to destruction and stamps the action with the
 * recording clock. The list grows through appendEvent, is replaced by setEvents and is handed on
 * by moveEventsTo; the last two also reset the cursor that an action's loops share. Tracing stays
 * silent until sTrace() has made the trace object.
 */
#include "awAction.h"

#include "awActionEvent.h"
#include "awDebugOutput.h"
#include "awPlaybackManager.h"

#include <algorithm>

awAction::awAction() : m_startTime(awPlaybackManager::instance()->getTimeStamp()) {}

awAction::~awAction()
{
    for (awActionEvent* event : m_events)
        delete event;
}

void awAction::setProperties(awDictionary*) {}

awAction* awAction::interruptAction() { return nullptr; }

awDictionary* awAction::properties() { return nullptr; }

namespace {
// Set once the trace exists. Making it starts a new log file (deleting any old one), so an
// ordinary playback, which nobody traces, does not make it.
awDebugTools::awDebugOutput* s_actionTrace = nullptr;
} // namespace

awDebugTools::awDebugOutput& awAction::sTrace()
{
    static awDebugTools::awDebugOutput trace("actions", "ActionTrace.dbg");
    s_actionTrace = &trace;
    return trace;
}

void awAction::describeEvents()
{
    if (!s_actionTrace || !s_actionTrace->isEnabled())
        return;
    for (awActionEvent* event : m_events)
        event->describe(*s_actionTrace);
}

void awAction::setEvents(const aw::vector<awActionEvent*>& events)
{
    // Events found in both lists survive: with A and B held and B and C given, only A is deleted.
    std::vector<awActionEvent*> next(events.begin(), events.end());
    for (awActionEvent* old : m_events)
        if (std::find(next.begin(), next.end(), old) == next.end())
            delete old;
    m_events.swap(next);
    m_eventCursor = 0;
}

void awAction::appendEvent(awActionEvent* event)
{
    m_events.push_back(event);
}

void awAction::moveEventsTo(awAction& other)
{
    for (awActionEvent* event : other.m_events)
        delete event;
    other.m_events = std::move(m_events);
    other.m_eventCursor = 0;
    // A moved-from vector is only promised to be valid, not empty, so this clear is what brings
    // numEvents() to 0.
    m_events.clear();
    m_eventCursor = 0;
}
