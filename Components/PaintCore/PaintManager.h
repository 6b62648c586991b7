#pragma once
// The facade of the paint engine: the one PaintManager, the global PaintCore, through which the
// rest of the system reaches the engine. This is its shell: the fields that the layer stacks
// read and write directly (the change signal, the stroke, preview and navigation flags, the
// display filters, the dabs-drawn flag, the selection draw style and the current stack).
// The fields are public because the stacks, the brush tool and the view tools set and read them
// directly. Not copyable; main thread only (or the background worker while the main thread waits).

#include "awRTBSignal.h"

#include <cstdint>

class LayerStack;

class PaintManager {
public:
    PaintManager() = default;
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    // True from the start of a brush stroke to its end: stacks then build no composites and
    // keep their painter chain as it is.
    bool InBrushStroke() const { return m_inBrushStroke; }
    // 0 shows the selection as a coloured overlay, 1 as marching ants (which nothing selects).
    int GetSelectionMaskDrawStyle() const { return m_selectionDrawStyle; }
    LayerStack* GetCurrentLayerStackPtr_Private_() const { return m_currentStack; }

    // Emitted by a stack with the same bool right after the host learnt that it changed.
    awRTB::Signal<bool> m_changeSignal;
    bool m_inBrushStroke = false;
    // True while a brush preview dab is being drawn.
    bool m_drawingBrushPreview = false;
    // True while the user pans, zooms or rotates the view: the image plane is not recomposited.
    bool m_navigating = false;
    // Resampling filters of the display image (FilterMethod values; 2 is shown as 1), minify
    // then magnify.
    std::int32_t m_displayFilters[2] = {0, 0};
    // True: the display image is drawn without filtering.
    bool m_displayFilterOverride = false;
    // Raised when a painter puts dabs; cleared when a stack renders its frame buffer.
    bool m_dabsDrawn = false;
    std::int32_t m_selectionDrawStyle = 0;
    // The stack of the current slot, or null.
    LayerStack* m_currentStack = nullptr;
};

// The process's paint engine.
extern PaintManager PaintCore;
