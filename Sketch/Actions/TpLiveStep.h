#pragma once
// The live step of a control that changes the drawing while it moves (a slider drag, a tool's
// drag): an undo step open from the first change shown (awUndo::Manager::newPreviewGroup), owned
// by the control, so that whatever else needs the history first asks it to end as if let go.
// Every change marks the drawing edited, also where no step can be made (undo switched off or no
// history), so no change is ever lost without a question. Main thread.

#include "awUndoManager.h"

#include <functional>

class TpLiveStep {
public:
    TpLiveStep(awUndo::LiveStepOwner& owner, const char* name) : m_owner(owner), m_name(name) {}
    TpLiveStep(const TpLiveStep&) = delete;
    TpLiveStep& operator=(const TpLiveStep&) = delete;
    // A step still open goes: the history must not call back an owner that is gone.
    ~TpLiveStep();

    // The drawing changes now: the step, opened when none is, and the drawing marked edited.
    // Null without a history that keeps steps.
    awUndo::Group* changed();
    // The open step in the history it was opened in; null once kept, replaced or deleted.
    awUndo::Group* get() const;
    // Let go: record runs with the step forgotten, so a step it opens takes the live step's place
    // and its change; a live step still there after it goes (the drawing came back where it was).
    void end(const std::function<void()>& record = {});
    // Forgotten, left in the history as it is.
    void forget();

private:
    awUndo::LiveStepOwner& m_owner;
    const char* m_name;
    awUndo::Manager* m_manager = nullptr;
    int m_id = 0;
};
