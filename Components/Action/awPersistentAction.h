#pragma once
// An action made of a run of input events (a stroke, a drag, a zoom gesture). Live, each event
// is time-stamped on the action's event clock, kept, executed at once and reported to the
// playback manager; in playback the events are executed again with their recorded timing.
// A registered action leaves the manager's registered list when it is destroyed, so a later
// action at the same address is never taken for it.

#include "awAction.h"
#include "awActionClock.h"

class awPersistentAction : public awAction {
public:
    // With registerIt, the action registers itself with the playback manager.
    explicit awPersistentAction(bool registerIt);
    ~awPersistentAction() override;

    // Carries one input event out, live or in replay.
    virtual void executeEvent(awActionEvent* event) = 0;
    // A new, empty action of the same class.
    virtual awPersistentAction* newInstance() = 0;

    // Moves the events so far to newInstance() (which gets this action's start time), restamps
    // this action with the manager's time stamp and returns the segment; the caller records or
    // deletes it.
    awAction* interruptAction() override;
    // Replays the events with their recorded timing scaled by the manager's speed, while the
    // manager plays or a gesture is open; true also when stopped early.
    bool performAction() override;

    // The live input path: the event clock restarts when the action holds no events; the event
    // is stamped, kept (owned), executed and reported with awPlaybackManager::eventReceived.
    void inputEvent(awActionEvent* event);

    // Seconds since the first event of the current run.
    double eventClock() const { return m_eventClock.check(); }

private:
    awActionClock m_eventClock;
};
