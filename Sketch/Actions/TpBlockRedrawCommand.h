#pragma once
// Frames a group so that undo and redo hold the view's redrawing off until the group's last
// command and draw once at the end: a blocking command first, a releasing one last.

#include "awUndoCommand.h"

class TpBlockRedrawCommand : public awUndo::Command {
public:
    TpBlockRedrawCommand(awUndo::Group* group, const char* name, bool block, bool redrawOnRelease);

    bool commandDoIt() override;
    bool commandUndoIt() override;

    // Set by a tool whose undo has already drawn the canvas: the next release skips its redraw
    // and clears the flag.
    static bool sm_disableNextRedrawOnUnblock;

private:
    // Blocks or releases; a release redraws when asked to.
    void apply(bool block);

    bool m_block;
    bool m_redrawOnRelease;
};
