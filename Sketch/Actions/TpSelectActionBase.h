#pragma once
// The persistent action of the selection tools (rectangle, lasso, crop): the drag of the base,
// whose begin and finish hold a stopped replay until the selection gesture is over, and the
// selection commands (bake down, paste, select all, crop) recorded as TpSelectEvents.
//
// A run of events (the action's events since it began, since a recording started or since it was
// last cut into a segment) also keeps the tool's state at its first event: float after select and
// the two pucks' offsets ("floatAfterSelect", "transformPuckOffsetX", "transformPuckOffsetY",
// "selectionPuckOffsetX", "selectionPuckOffsetY"). A replay hands it to the tool before the
// events, so a run that does not start with the tool's begin replays on a tool in the same state.

#include "TpPersistentLayerStackAction.h"
#include "TpToolLink.h"

class awDictionary;

class TpSelectActionBase : public TpPersistentLayerStackAction {
public:
    explicit TpSelectActionBase(bool registerIt) : TpPersistentLayerStackAction(registerIt) {}

    // The recording calls of the commands: a TpSelectEvent of type 5, 7, 8 or 9 at (0, 0).
    void bakeDown();
    void paste();
    void selectAll();
    void crop();

    // Types 5, 7, 8 and 9 go to their execute calls as they are; 0 to 4 as the base routes them;
    // 6 and above 9 do nothing.
    void executeEvent(awActionEvent* event) override;

    // The selection tool the action drives; null when there is none.
    virtual TpSelectRole* selectTool() = 0;
    // Commits the floating selection inside the tool's undo operation "Commit": baked down in the
    // transform mode, else the pending update ended.
    virtual void executeBakeDown(TpSimpleFloatEvent* event);
    // The clipboard's picture pasted as a floating selection.
    virtual void executePaste();
    virtual void executeSelectAll();
    virtual void executeCrop();

    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    // The segment cut off keeps the run's start state; the next run keeps its own.
    awAction* interruptAction() override;
    // The kept start state to the tool, then the events.
    bool performAction() override;

    // The gesture: begin opens the manager's gesture (a stopped replay runs on to the finish),
    // finish closes it.
    void executeBegin(TpSimpleFloatEvent* event) override;
    void executeFinish(TpSimpleFloatEvent* event) override;
    void executeDown(TpSimpleFloatEvent* event) override;
    void executeDrag(TpSimpleFloatEvent* event) override;
    void executeUp(TpSimpleFloatEvent* event) override;

protected:
    bool hasTool() override { return selectTool() != nullptr; }

private:
    TpSelectRole::GestureStart m_start;
    bool m_hasStart = false;
    bool m_replaying = false;
};
