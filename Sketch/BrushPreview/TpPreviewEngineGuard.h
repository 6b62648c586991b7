#pragma once
// One preview step's hold on the paint engine: at construction it saves the current layer stack
// and switches undo records off; with full, it also saves the brush and stroke parameters and
// both symmetry switches. The destructor puts every saved value back, on every way out of the
// step.

#include "TpPreviewCalls.h"

class TpPreviewEngineGuard {
public:
    TpPreviewEngineGuard(TpPreviewCalls& calls, bool full);
    ~TpPreviewEngineGuard();
    TpPreviewEngineGuard(const TpPreviewEngineGuard&) = delete;
    TpPreviewEngineGuard& operator=(const TpPreviewEngineGuard&) = delete;

    int savedStack() const { return m_stack; }

private:
    TpPreviewCalls& m_calls;
    bool m_full;
    int m_stack;
    bool m_undoSuspended = false;
    BrushParameters m_brush;
    StrokeParameters m_stroke;
    bool m_xSymmetry = false;
    bool m_ySymmetry = false;
};
