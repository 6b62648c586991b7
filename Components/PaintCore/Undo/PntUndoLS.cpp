/*
 * Binds a record to one canvas: construction settles the slot and takes a count on the stack,
 * destruction gives that count back, and matching goes by slot alone.
 */
#include "PntUndoLS.h"

#include "LayerStack.h"
#include "PaintManager.h"

PntUndoLS::PntUndoLS(PaintManager* manager, int stackSlot, LayerStack* stack, const char* name)
    : PntUndoOper(name), m_manager(manager), m_stackSlot(stackSlot), m_stack(stack)
{
    SetID("SidLS");
    // Resolved once, here, so that a later switch of the current slot cannot redirect the record.
    if (m_stackSlot == PaintManager::kCurrentSlot && m_manager)
        m_stackSlot = m_manager->GetCurrentLayerStack();
    Resource::ref(m_stack);
}

PntUndoLS::~PntUndoLS() { Resource::unref(m_stack); }

std::size_t PntUndoLS::GetBytesUsed() { return sizeof(PntUndoLS) + GetAllocatedBytes(); }

std::size_t PntUndoLS::GetAllocatedBytes() { return PntUndoOper::GetAllocatedBytes() + sizeof(LayerStack); }

aw::Reference<PntUndoOper> PntUndoLS::CompareOper(aw::Reference<PntUndoOper> other)
{
    const auto* ls = dynamic_cast<const PntUndoLS*>(other.get());
    // A null or unrelated record fails the cast and gives null.
    if (ls && ls->m_stackSlot == m_stackSlot)
        return this;
    return nullptr;
}
