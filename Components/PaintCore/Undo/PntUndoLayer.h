#pragma once
// The base of the records of one layer of a canvas: the layer's 1-based index from the bottom
// and the layer (one count held). Nothing makes a record of exactly this class; its undo and
// redo do nothing. Two records match when they name the same stack slot and layers of one id.

#include "PntUndoLS.h"

class Layer;

class PntUndoLayer : public PntUndoLS {
public:
    PntUndoLayer(PaintManager* manager, int stackSlot, int layerIndex, LayerStack* stack, Layer* layer,
                 const char* name);
    ~PntUndoLayer() override;

    std::size_t GetBytesUsed() override;
    std::size_t GetAllocatedBytes() override;
    aw::Reference<PntUndoOper> CompareOper(aw::Reference<PntUndoOper> other) override;

    int GetLayerIndex() const { return m_layerIndex; }
    Layer* GetLayer() const { return m_layer; }

protected:
    std::int32_t m_layerIndex = -1;
    Layer* m_layer = nullptr; // one count held
};
