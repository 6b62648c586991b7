#pragma once
// The base of the records of one canvas: the paint manager, the stack slot that held the canvas
// and the canvas itself (one count held). Nothing makes a record of exactly this class; its undo
// and redo do nothing. Two records match (CompareOper) when they name the same stack slot.

#include "PntUndoOper.h"

class LayerStack;
class PaintManager;

class PntUndoLS : public PntUndoOper {
public:
    // Slot -2 is replaced at once by the current slot; a stack given takes one count.
    PntUndoLS(PaintManager* manager, int stackSlot, LayerStack* stack, const char* name);
    ~PntUndoLS() override;

    void UndoOper(bool*) override {}
    void RedoOper(bool*) override {}
    std::size_t GetBytesUsed() override;
    std::size_t GetAllocatedBytes() override;
    aw::Reference<PntUndoOper> CompareOper(aw::Reference<PntUndoOper> other) override;

    PaintManager* GetPaintManager() const { return m_manager; }
    int GetStackSlot() const { return m_stackSlot; }
    LayerStack* GetLayerStack() const { return m_stack; }

protected:
    PaintManager* m_manager = nullptr;
    std::int32_t m_stackSlot = -1;
    LayerStack* m_stack = nullptr; // one count held
};
