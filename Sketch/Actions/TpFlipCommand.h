#pragma once
// Flip the canvas or the current layer, top to bottom (vertical) or left to right. The flip is
// undone and redone by its paint records; the command itself does nothing.

#include "awUndoCommand.h"

class TpFlipCommand : public awUndo::Command {
public:
    TpFlipCommand(awUndo::Group* group, bool vertical, bool layerOnly);

    // Opens "FlipCommand" (false without an undo manager), crops and flips.
    static bool performCommand(bool vertical, bool layerOnly);

    bool commandDoIt() override { return true; }
    bool commandUndoIt() override { return true; }

private:
    bool m_vertical;
    bool m_layerOnly;
};
