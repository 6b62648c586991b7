#pragma once
// Commands that frame a tool's group: the layer panel's updates held back ("BlockUpdate") or
// released ("UnBlockUpdate"), and a proxy of the current layer begun ("BeginProxy") or ended
// ("EndProxy"). Each is applied when made and again on redo; undo applies the opposite.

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

class TpEnterProxyCommand : public awUndo::Command {
public:
    TpEnterProxyCommand(awUndo::Group* group, bool enter);
    static void performCommand(awUndo::Group* group, bool enter);
    bool commandDoIt() override;
    bool commandUndoIt() override;

    // A proxy of the current layer alone, begun unless one runs, or the running one ended.
    static void sSetInProxy(bool in);

private:
    bool m_enter;
};
