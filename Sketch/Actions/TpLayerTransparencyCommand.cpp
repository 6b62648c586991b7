/*
 * Changes one layer's opacity as an undoable command, where the first run, redo and undo all go
 * through apply and differ only in the value given.
 */
#include "TpLayerTransparencyCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"

TpLayerTransparencyCommand::TpLayerTransparencyCommand(awUndo::Group* group, float newOpacity, float oldOpacity,
                                                       int layer)
    : awUndo::Command(group, nullptr), m_new(newOpacity), m_old(oldOpacity), m_layer(layer)
{
}

bool TpLayerTransparencyCommand::performCommand(float newOpacity, float oldOpacity, int layer, awUndo::Group* group)
{
    // Tested before a group is opened, so that no empty step lands in the history.
    if (newOpacity == oldOpacity)
        return false;
    // A caller's group takes this command in as part of a larger step; a new one is opened only
    // without it.
    if (group == nullptr)
        group = TpCommandSupport::newGroup("LayerTransparency");
    if (group == nullptr)
        return false;
    auto* command = new TpLayerTransparencyCommand(group, newOpacity, oldOpacity, layer);
    command->apply(newOpacity);
    return true;
}

void TpLayerTransparencyCommand::apply(float opacity)
{
    PaintCore.SetLayerOpacity(opacity, m_layer, PaintManager::kCurrentSlot);
    TpPanelLink::sRefreshLayerPanel();
    TpCommandSupport::markDocumentDirty();
}

bool TpLayerTransparencyCommand::commandDoIt()
{
    apply(m_new);
    return true;
}

bool TpLayerTransparencyCommand::commandUndoIt()
{
    apply(m_old);
    return true;
}
