/*
 * Shows or hides one layer as an undo step, both directions going through setVisible, which also
 * refreshes the layer panel and marks the document edited.
 */
#include "TpHideLayerCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"

TpHideLayerCommand::TpHideLayerCommand(awUndo::Group* group, bool hide, int layer)
    : awUndo::Command(group, nullptr), m_hide(hide), m_layer(layer)
{
}

bool TpHideLayerCommand::performCommand(bool hide, int layer)
{
    awUndo::Group* group = TpCommandSupport::newGroup("HideLayer");
    if (group == nullptr)
        return false;
    auto* command = new TpHideLayerCommand(group, hide, layer);
    return command->commandDoIt();
}

void TpHideLayerCommand::setVisible(bool visible)
{
    PaintCore.SetLayerActive(visible, m_layer, PaintManager::kCurrentSlot, 1);
    TpPanelLink::sRefreshLayerPanel();
    TpCommandSupport::markDocumentDirty();
}

bool TpHideLayerCommand::commandDoIt()
{
    const int current = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    // The flag remembers that this run raised the opacity, so that undo puts 0 back only where 0
    // was found.
    if (!m_hide && PaintCore.GetLayerOpacity(current, PaintManager::kCurrentSlot) == 0.0f) {
        PaintCore.SetLayerOpacity(1.0f, current, PaintManager::kCurrentSlot);
        m_raisedOpacity = true;
    }
    setVisible(!m_hide);
    return true;
}

bool TpHideLayerCommand::commandUndoIt()
{
    if (m_raisedOpacity) {
        PaintCore.SetLayerOpacity(0.0f, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot),
                                  PaintManager::kCurrentSlot);
        // Cleared so that a redo tests the opacity afresh.
        m_raisedOpacity = false;
    }
    // Undoing a hide (m_hide true) shows the layer, undoing a show hides it.
    setVisible(m_hide);
    return true;
}
