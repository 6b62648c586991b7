#pragma once
// The base of every user operation: a menu command, a hot key, a marking-menu choice or a tool
// gesture is an action handed to the playback manager, which records it while recording is on
// and performs it. An action describes itself as a type name plus a properties dictionary; the
// action factory rebuilds it from those two when a recording is read.
//
// The start time is seconds on the manager's recording clock when the action was made, or -1
// when no recording ran (such an action is never recorded). The events are owned. Main thread.

#include "awStringCString.h"

#include <vector>

#include "awVector.h"

class awActionEvent;
class awDictionary;
namespace awDebugTools {
class awDebugOutput;
}

class awAction {
public:
    // Start time from awPlaybackManager::instance()->getTimeStamp().
    awAction();
    awAction(const awAction&) = delete;
    awAction& operator=(const awAction&) = delete;
    // Deletes every owned event.
    virtual ~awAction();

    // Rebuilds the parameters; the default reads nothing. The dictionary stays the caller's.
    virtual void setProperties(awDictionary* properties);
    // Splits off what was recorded so far; the default has nothing to split and returns null.
    virtual awAction* interruptAction();
    // Carries the operation out; false only when the action refused to act.
    virtual bool performAction() = 0;
    // A new dictionary with one reference for the caller, or null (the default).
    virtual awDictionary* properties();
    // The type name under which the class registers its creator with the action factory.
    virtual awString::CString stringName() const = 0;
    // Each event's describe() on the "actions" trace (file "ActionTrace.dbg").
    virtual void describeEvents();

    // Replaces the events by the given pointers, which the action owns from then on; the events
    // it held before are deleted (unless they are among the new ones).
    void setEvents(const aw::vector<awActionEvent*>& events);
    const std::vector<awActionEvent*>& events() const { return m_events; }
    unsigned numEvents() const { return static_cast<unsigned>(m_events.size()); }

    float startTime() const { return m_startTime; }
    void setStartTime(float seconds) { m_startTime = seconds; }

    // Deletes the action through its virtual destructor; nothing for null.
    static void destroy(awAction* action) { delete action; }

    // The debug trace of actions ("actions", file "ActionTrace.dbg"), made on first use and kept
    // until exit; describeEvents() writes to it once a developer has made and enabled it.
    static awDebugTools::awDebugOutput& sTrace();

protected:
    // Appends an event the action now owns.
    void appendEvent(awActionEvent* event);
    // Hands every event to another action, leaving this one empty.
    void moveEventsTo(awAction& other);

    // Cursor of the action's own loops over its events.
    unsigned m_eventCursor = 0;

private:
    float m_startTime;
    std::vector<awActionEvent*> m_events;
};
