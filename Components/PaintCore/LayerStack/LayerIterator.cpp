// The layer cursors: see LayerIterator.h.

#include "LayerIterator.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"

namespace {

void* iteratorNone() { return Layer::sHandleFromId(Layer::kNoLayer); }

// One layer on in the walking direction.
void iteratorStep(bool topDown, std::int32_t& index, Layer*& current)
{
    // Index and pointer move together, so the index stays the true position in the stack even
    // while layers are passed over. current must not be null; past either end it becomes null and
    // the index is then 0 or the layer count plus 1.
    if (topDown) {
        --index;
        current = current->GetLayerBelow();
    } else {
        ++index;
        current = current->GetLayerAbove();
    }
}

} // namespace

bool LayerIterator::passesOver(const Layer* layer) const
{
    return (m_skipMaskLayers && layer->IsMaskLayer()) || (m_skipStencilLayers && layer->IsStencilLayer());
}

void LayerIterator::step() { iteratorStep(m_topDown, m_index, m_current); }

void LayerIterator::Reset()
{
    m_index = 1;
    m_stack = PaintCore.LayerStackFromHandle(m_stackSlot);
    m_current = nullptr;
    m_count = m_remaining = 0;
    if (!m_stack)
        return;
    m_count = m_remaining = m_stack->GetLayerCount();
    if (m_topDown)
        m_index = m_count;
    // The count starts as the whole stack and loses each layer the flags pass over. With five
    // layers, two of them skipped masks, it ends at 3, while a top-down walk still starts from
    // index 5.
    for (Layer* l = m_stack->GetBottomLayer(); l; l = l->GetLayerAbove())
        if (passesOver(l)) {
            --m_count;
            --m_remaining;
        }
    m_current = m_topDown ? m_stack->GetTopLayer() : m_stack->GetBottomLayer();
    while (m_current && passesOver(m_current))
        step();
}

void* LayerIterator::Next(int& slot, int& index)
{
    if (!m_current)
        return iteratorNone();
    // Handle, slot and index are taken before the step, which moves m_index on to the layer of the
    // next call.
    void* result = m_current->GetLayerHandle();
    slot = m_stackSlot;
    index = m_index;
    --m_remaining;
    step();
    while (m_current && passesOver(m_current))
        step();
    return result;
}

void MaskIterator::step() { iteratorStep(m_topDown, m_index, m_current); }

void MaskIterator::Reset()
{
    m_index = m_startIndex;
    m_stack = PaintCore.LayerStackFromHandle(m_stackSlot);
    m_current = nullptr;
    m_count = m_remaining = 0;
    Layer* start = m_stack ? m_stack->GetLayerFromIndex(m_startIndex) : nullptr;
    // The selection mask layer (count + 1) owns no run.
    if (!start || start == m_stack->GetSelectionMaskLayer())
        return;
    // Bottom up, the cursor starts on whatever lies above the start layer. If that is an ordinary
    // layer the count stays 0 and Next ends the walk at once.
    m_current = start->GetLayerAbove();
    m_index = m_startIndex + 1;
    Layer* top = start;
    int run = 0;
    for (Layer* l = start->GetLayerAbove(); l && (l->IsMaskLayer() || l->IsStencilLayer()); l = l->GetLayerAbove()) {
        if (l->IsMaskLayer())
            ++m_count;
        top = l;
        ++run;
    }
    // With the start layer at 3 and a mask, a stencil and a mask above it, run is 3 and the
    // top-down walk starts at index 6.
    if (m_topDown && m_count > 0) {
        m_current = top;
        m_index = m_startIndex + run;
    }
    // A run may begin (or, walked top down, end) with a stencil layer: the walk starts at the
    // first mask, as Next passes stencils after each step, so that such a run is not taken for
    // an empty one.
    while (m_count > 0 && m_current && m_current->IsStencilLayer())
        step();
    m_remaining = m_count;
}

void* MaskIterator::Next(int& slot, int& index)
{
    index = -1;
    slot = m_stackSlot;
    // The kind of the current layer ends the run, not m_remaining: the first layer that is neither
    // mask nor stencil stops the walk.
    if (!m_current || !m_current->IsMaskLayer())
        return iteratorNone();
    index = m_index;
    void* result = m_current->GetLayerHandle();
    --m_remaining;
    step();
    while (m_current && m_current->IsStencilLayer())
        step();
    return result;
}

void* MaskIterator::GetAssociateImageLayer(void* handle)
{
    int index = -1, slot = -2;
    PaintCore.GetLayerFromHandle(handle, index, slot);
    LayerStack* stack = index == -1 ? nullptr : PaintCore.LayerStackFromHandle(slot);
    Layer* layer = stack ? stack->GetLayerFromIndex(index) : nullptr;
    // A run with no ordinary layer under it walks off the bottom, which leaves null and gives the
    // no-layer handle.
    while (layer && (layer->IsMaskLayer() || layer->IsStencilLayer()))
        layer = layer->GetLayerBelow();
    return layer ? layer->GetLayerHandle() : iteratorNone();
}
