/*
 * Runs do and undo through the same apply with opposite arguments, so the two commands framing a
 * group swap roles when it is undone.
 */
#include "TpBlockRedrawCommand.h"

#include "TpCanvasLink.h"

bool TpBlockRedrawCommand::sm_disableNextRedrawOnUnblock = false;

TpBlockRedrawCommand::TpBlockRedrawCommand(awUndo::Group* group, const char* name, bool block, bool redrawOnRelease)
    : awUndo::Command(group, name), m_block(block), m_redrawOnRelease(redrawOnRelease)
{
}

void TpBlockRedrawCommand::apply(bool block)
{
    TpCanvasLink* view = TpCanvasLink::sInstalled();
    if (view == nullptr)
        return;
    (void)view->blockRedraw(block);
    if (block || !m_redrawOnRelease)
        return;
    // Only a release that would have redrawn uses up the flag; other calls leave it set.
    if (sm_disableNextRedrawOnUnblock)
        sm_disableNextRedrawOnUnblock = false;
    else
        view->redrawAll();
}

bool TpBlockRedrawCommand::commandDoIt()
{
    apply(m_block);
    return true;
}

bool TpBlockRedrawCommand::commandUndoIt()
{
    apply(!m_block);
    return true;
}
