#pragma once
// Lock or unlock a layer, one undo step "LockLayer".

#include "awUndoCommand.h"

class TpLockLayerCommand : public awUndo::Command {
public:
    TpLockLayerCommand(awUndo::Group* group, bool lock, int layer);
    // False, changing nothing, without an undo manager.
    static bool performCommand(bool lock, int layer);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    void apply(bool lock);
    bool m_lock;
    int m_layer;
};
