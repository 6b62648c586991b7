#pragma once
// The persistent action of the selection tools (rectangle, lasso, crop): the drag of the base,
// whose begin and finish hold a stopped replay until the selection gesture is over, and the
// selection commands (bake down, paste, select all, crop) recorded as TpSelectEvents.

#include "TpPersistentLayerStackAction.h"

class TpSelectRole;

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

    // The gesture: begin opens the manager's gesture (a stopped replay runs on to the finish),
    // finish closes it.
    void executeBegin(TpSimpleFloatEvent* event) override;
    void executeFinish(TpSimpleFloatEvent* event) override;
    void executeDown(TpSimpleFloatEvent* event) override;
    void executeDrag(TpSimpleFloatEvent* event) override;
    void executeUp(TpSimpleFloatEvent* event) override;

protected:
    bool hasTool() override { return selectTool() != nullptr; }
};
