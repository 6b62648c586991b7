#pragma once
// The record of an edit that rebuilds a whole canvas (merges, layer moves and the like). At
// construction it copies the canvas (layers cloned, no pixels copied) and puts the copy into the
// stack slot; the caller then edits the copy. Undo puts the canvas from before back into the
// slot, redo the copy, each only while the host's current viewer shows that slot.

#include "PntUndoLayer.h"

class PntUndoLayerStack : public PntUndoLayer {
public:
    // The caller passes the stack's current layer and its index, and edits the stack in the slot
    // (the copy) afterwards.
    PntUndoLayerStack(PaintManager* manager, int stackSlot, int layerIndex, LayerStack* stack, Layer* layer,
                      const char* name);
    ~PntUndoLayerStack() override;

    void UndoOper(bool* redraw) override;
    void RedoOper(bool* redraw) override;
    std::size_t GetBytesUsed() override;
    std::size_t GetAllocatedBytes() override;

    LayerStack* GetCopy() const { return m_copy; }

private:
    // Puts stack into the record's slot when the current viewer shows it.
    void install(LayerStack* stack, bool* redraw);

    LayerStack* m_copy = nullptr; // one count held; the stack after the edit
};
