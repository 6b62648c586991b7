// The paint manager's flood fill: the undo record around the stack's fill.

#include "PaintManager.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreHost.h"
#include "PntUndoDatabase.h"
#include "PntUndoStroke.h"

void PaintManager::DoSmoothFloodFill(int x, int y, float tolerance, const PaintColor& colour, bool allLayers,
                                     void* handle, int slot)
{
    LayerStack* stack = stackAt(slot);
    if (!stack) {
        PaintCoreHost::printStatus("No image layer present. Please create a new Image Layer before using Floodfill.");
        return;
    }
    if (slot == kCurrentSlot)
        slot = m_currentSlot;
    // A fill during a proxy lands on the working images the proxy throws away when it ends:
    // there is nothing to undo.
    const LayerStack* current = stackAt(kCurrentSlot);
    Layer* layer = stack->GetCurrentLayerPtr();
    if (!(current && current->InProxy()) && layer && IsUndoAllowed()) {
        // The record gives the layer fresh images seeded by the present ones, so the fill
        // writes only into the fresh ones.
        auto* record = new PntUndoStroke(this, slot, stack->GetCurrentLayer(), stack, layer, layer->GetImage(),
                                         layer->GetStencilImage(), "SidStroke");
        record->ref();
        if (m_pendingFillRecord && m_pendingFillRecord->unref())
            delete m_pendingFillRecord;
        m_pendingFillRecord = record;
        if (PntUndoDatabase* list = PntUndoDB())
            (void)list->AddUndoOperation(aw::Reference<PntUndoOper>(record));
    }
    stack->DoSmoothFloodFill(x, y, tolerance, colour, allLayers, handle);
}
