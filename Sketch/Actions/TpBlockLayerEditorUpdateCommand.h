#pragma once
// Frames a tool's group: the layer panel's updates held back ("BlockUpdate") or released
// ("UnBlockUpdate"). Applied when made and again on redo; undo applies the opposite.

#include "awUndoCommand.h"

class TpBlockLayerEditorUpdateCommand : public awUndo::Command {
public:
    TpBlockLayerEditorUpdateCommand(awUndo::Group* group, bool block);
    static void performCommand(awUndo::Group* group, bool block);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    bool m_block;
};
