/*
 * Declares the engine-backed implementation of TpPreviewCalls, with one override for each call the
 * interface asks for. It adds no data members, so the single static object in sCalls() can serve
 * every caller, and whatever a setter changes stays in PaintCore until something sets it back.
 */
#pragma once
// The brush preview painter's calls on the process's paint engine (PaintCore). A stack's viewer
// is the canvas viewer the application's host table made (TpLSVBase).

#include "TpPreviewCalls.h"

class TpPaintCorePreviewCalls final : public TpPreviewCalls {
public:
    bool InBrushStroke() override;
    // Returned by value, as are the stroke parameters below: a snapshot that later setters do not
    // alter.
    BrushParameters GetBrushParameters() override;
    StrokeParameters GetStrokeParameters() override;
    void SetBrushParameters(const BrushParameters& brush, bool force) override;
    void SetStrokeParameters(const StrokeParameters& stroke) override;
    void SetPaintApplication(int method) override;
    int GetCurrentLayerStack() override;
    void SetCurrentLayerStack(int slot) override;
    bool SuspendUndo(bool suspend) override;
    // Does nothing for a slot that has no viewer.
    void BlockRedraw(int slot, bool block) override;
    void DamageRegion(const ilTile& tile, int slot) override;
    void UpdateImagePlaneBits(bool below, bool above) override;
    void GetSymmetry(bool& x, bool& y) override;
    void SetSymmetry(bool x, bool y) override;
    // Reads three engine fields and changes none, so the guard can ask both before and after a
    // step.
    void GetProcessedBrushes(bool& blur, bool& sharpen, bool& stale) override;
    void SetProcessedImageStale(bool stale) override;
    void SetBlurBrush(bool on, bool apply) override;
    void SetSharpenBrush(bool on, bool apply) override;
    void SetBlurEnabled(int slot, bool on) override;
    void SetSharpenEnabled(int slot, bool on) override;
    void SetBackgroundColor(const PaintColor& colour, int slot) override;
    void ClearCurrentLayer(int slot) override;
    void FillCurrentLayerWithCheckers(int size, int slot) override;
    void BeginOperation() override;
    void EndOperation(bool commit) override;
    void BeginBrushStroke() override;
    void AddStrokePoint(float x, float y, float radius, float opacity, float squish, float angle) override;
    void EndBrushStroke() override;
    void DoSmoothFloodFill(int x, int y, float tolerance, const PaintColor& colour, bool allLayers, int slot) override;
    // Opaque black when there is no brush tool.
    PaintColor paintColor() override;
};
