#pragma once
// The engine's stroke painter (awStrokePainter): strokes go through the paint manager's brush
// into a layer stack, which must be the current one, and new layers are the engine's new layers.
// Between beginLayers and endLayers no undo record and no composite is made for each layer (the
// engine's layer-load scope). A scratch painter paints on a stack of its own, which it removes.

#include "awPictureStackAdapter.h"
#include "awStrokePainter.h"

#include <memory>
#include <optional>

class awEngineStrokePainter final : public awStrokePainter {
public:
    // Paints into the stack of the slot (the current stack, -2, or its slot number).
    explicit awEngineStrokePainter(int slot);
    ~awEngineStrokePainter() override;
    awEngineStrokePainter(const awEngineStrokePainter&) = delete;
    awEngineStrokePainter& operator=(const awEngineStrokePainter&) = delete;

    // A painter on a new stack with the current stack's viewer parameters and one empty layer,
    // made current, with undo suspended; the stack that was current and the undo state come back
    // and the scratch stack is deleted when the painter is destroyed. None when the stack cannot
    // be made.
    static std::unique_ptr<awEngineStrokePainter> sScratch();

    void canvasSize(int& width, int& height) const override;
    void beginLayers() override;
    void endLayers() override;
    void paintStroke(const std::vector<awStrokeSample>& samples, float squish, float angle) override;
    void addLayerAbove() override;
    aw::Reference<ilSPMemoryImg> flattened() override;

private:
    struct Scratch {
        int previous = -1;
        bool undoWasSuspended = false;
    };

    int m_slot;
    std::optional<awPictureStackAdapter::LayerLoadScope> m_loading;
    std::optional<Scratch> m_scratch; // set for a scratch painter
};
