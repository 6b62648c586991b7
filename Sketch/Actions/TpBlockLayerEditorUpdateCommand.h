#pragma once
// Frames a tool's group: the layer panel's updates held ("BlockUpdate") or released
// ("UnBlockUpdate") through the panel's hold (TpPanelLink::setUpdatesHeld). Applied when made and
// again on redo; undo puts back the hold as the command found it, so a release the hold did not
// need (a second one in a group) is undone to a release too, and undoing a tool's groups leaves
// the panel as free as before them.

#include "awUndoCommand.h"

class TpBlockLayerEditorUpdateCommand : public awUndo::Command {
public:
    TpBlockLayerEditorUpdateCommand(awUndo::Group* group, bool block);
    static void performCommand(awUndo::Group* group, bool block);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    bool m_block;
    bool m_heldBefore = false;
};
