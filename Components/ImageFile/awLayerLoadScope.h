#pragma once
// While a reader puts a file's layers into a stack: no undo record and no composite for each
// layer. Each would cost the whole stack (a copy of it, or a blend of every layer below), so a
// file of many layers would load in time growing with the square of its layers. The composites
// are made once, when the scope ends, however it ends. The stack must stay in its slot meanwhile
// (with undo off nothing replaces it). Main thread, or the one background worker while the main
// thread waits, like every engine call.

#include "PaintManager.h"

class awLayerLoadScope {
public:
    explicit awLayerLoadScope(int slot) : m_slot(slot), m_undoWasSuspended(PaintCore.SuspendUndo(true))
    {
        PaintCore.SuspendLayerStackComposites(m_slot);
    }
    ~awLayerLoadScope()
    {
        PaintCore.ResumeLayerStackComposites(m_slot);
        PaintCore.SuspendUndo(m_undoWasSuspended);
    }
    awLayerLoadScope(const awLayerLoadScope&) = delete;
    awLayerLoadScope& operator=(const awLayerLoadScope&) = delete;

private:
    int m_slot;
    bool m_undoWasSuspended;
};
