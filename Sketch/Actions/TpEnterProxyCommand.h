#pragma once
// Frames a tool's group: a proxy of the current layer alone begun ("BeginProxy") or ended
// ("EndProxy"). Applied when made and again on redo; undo applies the opposite.

#include "awUndoCommand.h"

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
