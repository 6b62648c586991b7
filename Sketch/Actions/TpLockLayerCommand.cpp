/*
 * Locks or unlocks one layer as an undo step, with apply setting the state, refreshing the layer
 * panel and marking the document edited.
 */
#include "TpLockLayerCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"

TpLockLayerCommand::TpLockLayerCommand(awUndo::Group* group, bool lock, int layer)
    : awUndo::Command(group, nullptr), m_lock(lock), m_layer(layer)
{
}

bool TpLockLayerCommand::performCommand(bool lock, int layer)
{
    awUndo::Group* group = TpCommandSupport::newGroup("LockLayer");
    if (group == nullptr)
        return false;
    auto* command = new TpLockLayerCommand(group, lock, layer);
    command->apply(lock);
    return true;
}

void TpLockLayerCommand::apply(bool lock)
{
    PaintCore.SetLayerLocked(lock, m_layer, PaintManager::kCurrentSlot);
    TpPanelLink::sRefreshLayerPanel();
    TpCommandSupport::markDocumentDirty();
}

bool TpLockLayerCommand::commandDoIt()
{
    apply(m_lock);
    return true;
}

bool TpLockLayerCommand::commandUndoIt()
{
    // The earlier state is taken to be the opposite of m_lock, as no previous value is stored.
    apply(!m_lock);
    return true;
}
