#pragma once
// Switch the current layer, in the caller's group or a new "ChangeLayerCommand".

#include "awUndoCommand.h"

class TpChangeLayerCommand : public awUndo::Command {
public:
    TpChangeLayerCommand(awUndo::Group* group, int oldLayer, int newLayer);
    // Makes newLayer current. False without a group and an undo manager.
    static bool performCommand(int oldLayer, int newLayer, awUndo::Group* group);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    static void makeCurrent(int layer);
    int m_old;
    int m_new;
};
