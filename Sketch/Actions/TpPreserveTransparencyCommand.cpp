/*
 * Switches a layer's channel lock as one undo step. performCommand opens the group, puts the
 * command in it and applies the change at once; redo and undo go through the same apply.
 */
#include "TpPreserveTransparencyCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"

TpPreserveTransparencyCommand::TpPreserveTransparencyCommand(awUndo::Group* group, bool on, int layer)
    : awUndo::Command(group, nullptr), m_on(on), m_layer(layer)
{
}

bool TpPreserveTransparencyCommand::performCommand(bool on, int layer)
{
    awUndo::Group* group = TpCommandSupport::newGroup("PreserveTransparency");
    if (group == nullptr)
        return false;
    auto* command = new TpPreserveTransparencyCommand(group, on, layer);
    command->apply(on);
    return true;
}

void TpPreserveTransparencyCommand::apply(bool on)
{
    PaintCore.SetChannelLock(on ? kAlphaLock : 0u, m_layer, PaintManager::kCurrentSlot);
    TpPanelLink::sRefreshLayerPanel();
    TpCommandSupport::markDocumentDirty();
}

bool TpPreserveTransparencyCommand::commandDoIt()
{
    apply(m_on);
    return true;
}

bool TpPreserveTransparencyCommand::commandUndoIt()
{
    // Undo sets the opposite of m_on, not a remembered value, so it relies on the command having
    // really changed the lock.
    apply(!m_on);
    return true;
}
