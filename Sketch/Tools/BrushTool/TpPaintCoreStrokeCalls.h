/*
 * Implements the brush tool's interface to the engine, so the tool's code can work against
 * TpBrushStrokeCalls alone. Parameter setters, stroke points, pickups and layer questions all pass
 * through one object. The class adds no fields of its own: the state these calls read and change
 * stays in the engine, the current layer and the canvas controller.
 */
#pragma once
// The brush tool's calls on the process's paint engine (PaintCore), its current layer and the
// current canvas controller. Positions between the view and the canvas go through the current
// layer stack's view transform.

#include "TpBrushStrokeCalls.h"

class TpPaintCoreStrokeCalls : public TpBrushStrokeCalls {
public:
    // Both getters return by value, so editing the result changes nothing until it is handed to
    // SetBrushParameters or SetStrokeParameters.
    BrushParameters GetBrushParameters() override;
    StrokeParameters GetStrokeParameters() override;
    void SetBrushParameters(const BrushParameters& brush, bool force) override;
    void SetStrokeParameters(const StrokeParameters& stroke) override;
    void SetPaintApplication(int method) override;
    void ResetStampCache() override;
    void SetBlurRadius(float radius) override;
    void SetBlurBrush(bool on, bool apply) override;
    void SetSharpenRadius(float radius) override;
    void SetSharpness(float sharpness) override;
    void SetSharpenBrush(bool on, bool apply) override;
    bool BlurOrSharpenBrushOn() override;

    bool InBrushStroke() override;
    bool strokeInkEnd(float& x, float& y) override;
    void BeginOperation() override;
    void EndOperation(bool commit) override;
    void BeginBrushStroke() override;
    void AddCanvasStrokePoint(float x, float y, float radius, float opacity, float squish, float angle) override;
    void EndBrushStroke() override;
    void BrushPreviewPoint(float x, float y, float radius, float opacity, float squish, float angle) override;
    void ClearBrushPreview() override;
    void SetStampSourceImage(aw::Reference<ilSPMemoryImg> image) override;
    aw::Reference<ilSPMemoryImg> GetStampSourceImage() override;
    aw::Reference<ilSPMemoryImg> PickupImage(float x, float y, float size) override;
    // PickupShape and PickupTexture take angle before squish, while AddCanvasStrokePoint and
    // BrushPreviewPoint take squish before angle. All of these are floats, so a swapped pair still
    // compiles.
    bool PickupShape(float x, float y, float radius, float angle, float squish) override;
    bool PickupTexture(float x, float y, float radius, float angle, float squish) override;

    bool isCurrentLayerLocked() override;
    bool isCurrentLayerVisible() override;
    bool isCurrentLayerText() override;
    unsigned currentChannelLock() override;
    bool isCurrentLayerEmpty() override;
    int canvasLimitSide() override;

    float zoom() override;
    // This and toScreen overwrite the caller's x and y, so keep a copy where both positions are
    // needed.
    void toLayerStack(float& x, float& y) override;
    void toScreen(float& x, float& y) override;
    void setCursor(int id) override;
    void setCullingEnabled(bool on) override;
    bool isPlayingBack() override;
    void warnEraserIsInvalid() override;
    void warnCurrentBrushIsInvalid() override;
    void warnEmptyLayer() override;
    void setInitialBrushId(unsigned id) override;
    TpLSVBase* viewer() override;
    void deleteGuideCurve(ag_spline* curve) override;
};
