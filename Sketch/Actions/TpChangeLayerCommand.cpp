/*
 * Switches the current layer and tells the panel, with do and undo differing only in which of the
 * two stored layer numbers they pass to makeCurrent.
 */
#include "TpChangeLayerCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"

TpChangeLayerCommand::TpChangeLayerCommand(awUndo::Group* group, int oldLayer, int newLayer)
    : awUndo::Command(group, nullptr), m_old(oldLayer), m_new(newLayer)
{
}

bool TpChangeLayerCommand::performCommand(int oldLayer, int newLayer, awUndo::Group* group)
{
    // A caller's group is used as it is, so the switch is undone together with that group's other
    // commands.
    if (group == nullptr)
        group = TpCommandSupport::newGroup("ChangeLayerCommand");
    if (group == nullptr)
        return false;
    auto* command = new TpChangeLayerCommand(group, oldLayer, newLayer);
    return command->commandDoIt();
}

void TpChangeLayerCommand::makeCurrent(int layer)
{
    (void)PaintCore.SetCurrentLayer(layer, PaintManager::kCurrentSlot, true, false);
    // Sent whatever SetCurrentLayer answered.
    TpPanelLink::sOnActiveLayerChanged(layer);
}

bool TpChangeLayerCommand::commandDoIt()
{
    makeCurrent(m_new);
    return true;
}

bool TpChangeLayerCommand::commandUndoIt()
{
    makeCurrent(m_old);
    return true;
}
