/*
 * Each run of commandDoIt saves the panel's hold and commandUndoIt writes it back, so commands
 * undone in reverse order unwind step by step.
 */
#include "TpBlockLayerEditorUpdateCommand.h"

#include "TpPanelLink.h"

TpBlockLayerEditorUpdateCommand::TpBlockLayerEditorUpdateCommand(awUndo::Group* group, bool block)
    : awUndo::Command(group, block ? "BlockUpdate" : "UnBlockUpdate"), m_block(block)
{
}

void TpBlockLayerEditorUpdateCommand::performCommand(awUndo::Group* group, bool block)
{
    (void)(new TpBlockLayerEditorUpdateCommand(group, block))->commandDoIt();
}

bool TpBlockLayerEditorUpdateCommand::commandDoIt()
{
    // Must be read before the next line overwrites it.
    m_heldBefore = TpPanelLink::sUpdatesHeld();
    TpPanelLink::sSetUpdatesHeld(m_block);
    return true;
}

bool TpBlockLayerEditorUpdateCommand::commandUndoIt()
{
    TpPanelLink::sSetUpdatesHeld(m_heldBefore);
    return true;
}
