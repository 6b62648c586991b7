/*
 * Swaps whole canvases in one slot: construction installs a copy for the edit, and undo and redo
 * share one routine that reinstalls the held original or the copy.
 */
#include "PntUndoLayerStack.h"

#include "LayerStack.h"
#include "PaintCoreHost.h"
#include "PaintManager.h"

PntUndoLayerStack::PntUndoLayerStack(PaintManager* manager, int stackSlot, int layerIndex, LayerStack* stack,
                                     Layer* layer, const char* name)
    : PntUndoLayer(manager, stackSlot, layerIndex, stack, layer, name)
{
    SetID("SidLayerStack");
    if (!m_stack)
        return;
    m_copy = new LayerStack(m_stack);
    // The record's own count keeps the copy alive for redo while undo has the original in the
    // slot.
    m_copy->ref();
    if (m_manager)
        m_manager->ReplaceLayerStack(m_copy, m_stackSlot);
}

PntUndoLayerStack::~PntUndoLayerStack() { Resource::unref(m_copy); }

void PntUndoLayerStack::install(LayerStack* stack, bool* redraw)
{
    // A record built without a stack has no copy either, so its undo and redo both end here with
    // *redraw untouched.
    if (!stack || !m_manager || !PaintCoreHost::verifyLSH(m_stackSlot))
        return;
    m_manager->ReplaceLayerStack(stack, m_stackSlot);
    if (redraw) {
        *redraw = true;
        return;
    }
    stack->RedrawEntireCanvas(true, true);
    PaintCoreHost::redrawAll();
}

void PntUndoLayerStack::UndoOper(bool* redraw) { install(m_stack, redraw); }

void PntUndoLayerStack::RedoOper(bool* redraw) { install(m_copy, redraw); }

std::size_t PntUndoLayerStack::GetBytesUsed() { return sizeof(PntUndoLayerStack) + GetAllocatedBytes(); }

// LayerStack counts twice in the total: the base adds the original, this the copy.
std::size_t PntUndoLayerStack::GetAllocatedBytes() { return PntUndoLayer::GetAllocatedBytes() + sizeof(LayerStack); }
