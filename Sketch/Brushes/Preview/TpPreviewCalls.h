#pragma once
// What the brush preview painter asks of the paint engine, in one small interface: the real one
// (TpPaintCorePreviewCalls) forwards to the process's PaintCore and the canvas viewers; tests
// install one that records. Slots as the engine's (-2 the current stack).

#include "BrushParameters.h"
#include "PaintColor.h"
#include "StrokeParameters.h"
#include "ilTile.h"

class TpPreviewCalls {
public:
    virtual ~TpPreviewCalls();

    virtual bool InBrushStroke() = 0;
    virtual BrushParameters GetBrushParameters() = 0;
    virtual StrokeParameters GetStrokeParameters() = 0;
    virtual void SetBrushParameters(const BrushParameters& brush, bool force) = 0;
    virtual void SetStrokeParameters(const StrokeParameters& stroke) = 0;
    virtual void SetPaintApplication(int method) = 0;

    virtual int GetCurrentLayerStack() = 0;
    virtual void SetCurrentLayerStack(int slot) = 0;
    // Answers the previous state.
    virtual bool SuspendUndo(bool suspend) = 0;
    // The stack's viewer holds its redraws back.
    virtual void BlockRedraw(int slot, bool block) = 0;
    virtual void DamageRegion(const ilTile& tile, int slot) = 0;
    virtual void UpdateImagePlaneBits(bool below, bool above) = 0;
    // The engine's mirror switches across the vertical and the horizontal axis.
    virtual void GetSymmetry(bool& x, bool& y) = 0;
    virtual void SetSymmetry(bool x, bool y) = 0;

    // The engine's blur and sharpen brush modes (at most one on), and whether the blurred or
    // sharpened copy of the current layer that they paint from is out of date.
    virtual void GetProcessedBrushes(bool& blur, bool& sharpen, bool& stale) = 0;
    virtual void SetProcessedImageStale(bool stale) = 0;
    // apply: the current stack's processed copy is dropped and, for a mode switched on, made
    // again; without, only the mode changes.
    virtual void SetBlurBrush(bool on, bool apply) = 0;
    virtual void SetSharpenBrush(bool on, bool apply) = 0;
    virtual void SetBlurEnabled(int slot, bool on) = 0;
    virtual void SetSharpenEnabled(int slot, bool on) = 0;

    virtual void SetBackgroundColor(const PaintColor& colour, int slot) = 0;
    virtual void ClearCurrentLayer(int slot) = 0;
    virtual void FillCurrentLayerWithCheckers(int size, int slot) = 0;

    virtual void BeginOperation() = 0;
    virtual void EndOperation(bool commit) = 0;
    virtual void BeginBrushStroke() = 0;
    virtual void AddStrokePoint(float x, float y, float radius, float opacity, float squish, float angle) = 0;
    virtual void EndBrushStroke() = 0;
    virtual void DoSmoothFloodFill(int x, int y, float tolerance, const PaintColor& colour, bool allLayers,
                                   int slot) = 0;

    // The brush tool's paint colour (the lagoon shows the same).
    virtual PaintColor paintColor() = 0;

    // The calls in force: the installed ones, else the real engine's. Not owned; null goes back
    // to the real ones.
    static void sInstall(TpPreviewCalls* calls);
    static TpPreviewCalls& sCalls();
};
