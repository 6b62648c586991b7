#pragma once
// One preview step's hold on the paint engine: at construction it saves the current layer stack
// and switches undo records off; with full, it also saves the brush and stroke parameters and
// both symmetry switches. The destructor puts every saved value back, on every way out of the
// step.
//
// The blur and sharpen brush modes are saved too and switched off for the step without touching
// the drawing's processed copy of its layer (the copy those modes paint from), so that switching
// stacks neither rebuilds the drawing's copy nor makes one of the preview's. On the way out a
// mode the step switched on is switched off on the preview's stack, dropping its copy, and the
// saved modes and the copy's out-of-date mark (cleared for the step: a preview makes its copy
// afresh when it switches a mode on) are put back as they were.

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
    bool m_blurBrush = false;
    bool m_sharpenBrush = false;
    bool m_processedStale = false;
    BrushParameters m_brush;
    StrokeParameters m_stroke;
    bool m_xSymmetry = false;
    bool m_ySymmetry = false;
};
