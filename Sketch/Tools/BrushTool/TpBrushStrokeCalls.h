#pragma once
// Everything the brush tool asks of the paint engine, the current layer, the view controller and
// the view transform, in one small interface: the real one (TpPaintCoreStrokeCalls) forwards to
// the process's paint engine and the current canvas controller; tests install one that records.
// Positions: "screen" are view pixels, "layer stack" and "canvas" the canvas (the stroke points).

#include "BrushParameters.h"
#include "StrokeParameters.h"

#include "awReference.h"

class ilSPMemoryImg;
class TpLSVBase;

struct ag_spline;

class TpBrushStrokeCalls {
public:
    virtual ~TpBrushStrokeCalls();

    // --- Engine records
    virtual BrushParameters GetBrushParameters() = 0;
    virtual StrokeParameters GetStrokeParameters() = 0;
    virtual void SetBrushParameters(const BrushParameters& brush, bool force) = 0;
    virtual void SetStrokeParameters(const StrokeParameters& stroke) = 0;
    virtual void SetPaintApplication(int method) = 0;
    virtual void ResetStampCache() = 0;
    virtual void SetBlurRadius(float radius) = 0;
    virtual void SetBlurBrush(bool on, bool apply) = 0;
    virtual void SetSharpenRadius(float radius) = 0;
    virtual void SetSharpness(float sharpness) = 0;
    virtual void SetSharpenBrush(bool on, bool apply) = 0;
    virtual bool BlurOrSharpenBrushOn() = 0;

    // --- Strokes
    virtual bool InBrushStroke() = 0;
    virtual void BeginOperation() = 0;
    virtual void EndOperation(bool commit) = 0;
    virtual void BeginBrushStroke() = 0;
    // One stroke point on the canvas: the engine's entry makes it the current layer's.
    virtual void AddCanvasStrokePoint(float x, float y, float radius, float opacity, float squish, float angle) = 0;
    virtual void EndBrushStroke() = 0;
    // Where the ink of the stroke under way ends (its last dab), in screen pixels; false before
    // its first dab and outside a stroke.
    virtual bool strokeInkEnd(float& x, float& y)
    {
        (void)x, (void)y;
        return false;
    }
    virtual void BrushPreviewPoint(float x, float y, float radius, float opacity, float squish, float angle) = 0;
    virtual void ClearBrushPreview() = 0;
    virtual void SetStampSourceImage(aw::Reference<ilSPMemoryImg> image) = 0;
    virtual aw::Reference<ilSPMemoryImg> GetStampSourceImage() = 0;
    virtual aw::Reference<ilSPMemoryImg> PickupImage(float x, float y, float size) = 0;
    // The current layer around the view pixel (x, y), within radius, becomes the brush's tip
    // shape (its coverage) or its texture (its colours); false when nothing could be picked.
    virtual bool PickupShape(float x, float y, float radius, float angle, float squish) = 0;
    virtual bool PickupTexture(float x, float y, float radius, float angle, float squish) = 0;

    // --- The current layer of the current stack
    virtual bool isCurrentLayerLocked() = 0;
    virtual bool isCurrentLayerVisible() = 0;
    virtual bool isCurrentLayerText() = 0;
    virtual unsigned currentChannelLock() = 0;
    // Its image's bounds have no width, height or depth.
    virtual bool isCurrentLayerEmpty() = 0;
    // The largest side and area of a canvas.
    virtual int canvasLimitSide() = 0;

    // --- The view
    virtual float zoom() = 0;
    virtual void toLayerStack(float& x, float& y) = 0;
    virtual void toScreen(float& x, float& y) = 0;
    virtual void setCursor(int id) = 0;
    virtual void setCullingEnabled(bool on) = 0;
    virtual bool isPlayingBack() = 0;
    virtual void warnEraserIsInvalid() = 0;
    virtual void warnCurrentBrushIsInvalid() = 0;
    virtual void warnEmptyLayer() = 0;
    // The brush to start with at the next launch.
    virtual void setInitialBrushId(unsigned id) = 0;
    // The viewer of the current canvas, which shows the outline overlay; null without one.
    virtual TpLSVBase* viewer() { return nullptr; }
    // Deletes a guide's curve copy that no stroke took (a stroke's kernel curve owns the one it
    // takes, and the engine then clears its stroke parameters' pointer).
    virtual void deleteGuideCurve(ag_spline* curve) = 0;
};
