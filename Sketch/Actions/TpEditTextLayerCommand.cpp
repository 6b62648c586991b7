/*
 * Swaps the text of the current layer and keeps both texts for undo and redo. Doing and undoing
 * share apply, differing only in the text they pass; it works on the layer current at that moment,
 * since no layer is stored.
 */
#include "TpEditTextLayerCommand.h"

#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"
#include "TpToolLink.h"
#include "awBusyCursor.h"

TpEditTextLayerCommand::TpEditTextLayerCommand(awUndo::Group* group, LayerTextObj* oldText, LayerTextObj* newText)
    : awUndo::Command(group, nullptr), m_old(oldText), m_new(newText)
{
}

bool TpEditTextLayerCommand::performCommand(LayerTextObj* oldText, LayerTextObj* newText)
{
    awBusyCursor busy;
    awUndo::Group* group = TpCommandSupport::newGroup("EditTextLayerCommand");
    if (group == nullptr)
        return false;
    auto* command = new TpEditTextLayerCommand(group, oldText, newText);
    return command->commandDoIt();
}

void TpEditTextLayerCommand::apply(LayerTextObj* text)
{
    // The text is set first, because the layer is then placed and rendered for it.
    TpPanelLink::sSetText(text);
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    // Without the tool or the view, that step is skipped and the text change still stands.
    if (auto* tool = TpToolLink::sTool<TpTransformLayerRole>(eToolTransformLayer))
        tool->updateTextLayerOffset(layer);
    if (TpCanvasLink* view = TpCanvasLink::sInstalled())
        (void)view->RenderText(PaintCore.GetLayerHandle(layer, PaintManager::kCurrentSlot));
    // The layer's text is the drawing's too: it is saved with the layer.
    TpCommandSupport::markDocumentDirty();
}

bool TpEditTextLayerCommand::commandDoIt()
{
    apply(m_new.get());
    return true;
}

bool TpEditTextLayerCommand::commandUndoIt()
{
    apply(m_old.get());
    return true;
}
