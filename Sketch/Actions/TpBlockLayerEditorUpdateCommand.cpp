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
    TpPanelLink::sSetUpdatesBlocked(m_block, true);
    return true;
}

bool TpBlockLayerEditorUpdateCommand::commandUndoIt()
{
    TpPanelLink::sSetUpdatesBlocked(!m_block, true);
    return true;
}
