/*
 * Narrows a canvas record to one layer, which it keeps alive with its own count, and adds a layer
 * id test to the base's slot test.
 */
#include "PntUndoLayer.h"

#include "Layer.h"

PntUndoLayer::PntUndoLayer(PaintManager* manager, int stackSlot, int layerIndex, LayerStack* stack, Layer* layer,
                           const char* name)
    : PntUndoLS(manager, stackSlot, stack, name), m_layerIndex(layerIndex), m_layer(layer)
{
    SetID("SidLayer");
    Resource::ref(m_layer);
}

PntUndoLayer::~PntUndoLayer() { Resource::unref(m_layer); }

std::size_t PntUndoLayer::GetBytesUsed() { return sizeof(PntUndoLayer) + GetAllocatedBytes(); }

// GetBytesUsed thus totals sizeof(PntUndoLayer) + sizeof(LayerStack) + sizeof(Layer).
std::size_t PntUndoLayer::GetAllocatedBytes() { return PntUndoLS::GetAllocatedBytes() + sizeof(Layer); }

aw::Reference<PntUndoOper> PntUndoLayer::CompareOper(aw::Reference<PntUndoOper> other)
{
    if (!PntUndoLS::CompareOper(other))
        return nullptr;
    const auto* layerRecord = dynamic_cast<const PntUndoLayer*>(other.get());
    // Ids decide, not addresses, so two Layer objects with one id match; a record without a layer
    // matches nothing.
    if (layerRecord && m_layer && layerRecord->m_layer &&
        m_layer->GetLayerID() == layerRecord->m_layer->GetLayerID())
        return this;
    return nullptr;
}
