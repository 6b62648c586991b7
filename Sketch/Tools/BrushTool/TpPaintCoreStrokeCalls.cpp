/*
 * Carries out the brush tool's requests on the process's paint engine, PaintCore, and on the
 * current canvas controller. Calls about layers, stamps and pickups add the current slot, so they
 * act on whatever stack is current at that moment. The controller is looked up anew for each
 * request that needs it; without one, the cursor, culling and initial brush requests do nothing
 * and viewer gives null. The tests on the layer and the zoom turn engine values into plain
 * answers, with a fallback where the engine has no image or transform.
 */
#include "TpPaintCoreStrokeCalls.h"

#include "TpCoords.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "PntHostCallbacks.h"
#include "awAlertMessage.h"
#include "awPlaybackManager.h"
#include "ilSPMemoryImg.h"

namespace {

constexpr int kCurrent = PaintManager::kCurrentSlot;
// The layer flag of a text layer.
constexpr unsigned kTextLayerFlag = 4u;

// The index is asked for on each call and not kept, so a change of layer between two calls is
// followed.
int currentLayer() { return PaintCore.GetCurrentLayer(kCurrent); }

// The dialog has only an OK button and its result is not used: a warning never changes what the
// caller does next.
void warn(const wchar_t* message, const wchar_t* detail)
{
    awAlertMessage::showMessageDialog(awString::IString(message), awString::IString(detail), awAlertMessage::eWarning,
                                      awAlertMessage::eButtonsOK, awAlertMessage::eOK, awString::IString());
}

} // namespace

// The records come back as copies. Changing one has no effect on the engine until it is handed to
// the matching Set call, and a copy kept for long can fall behind the engine's own record.
BrushParameters TpPaintCoreStrokeCalls::GetBrushParameters() { return *PaintCore.GetBrushParameters(); }
StrokeParameters TpPaintCoreStrokeCalls::GetStrokeParameters() { return *PaintCore.GetStrokeParameters(); }
void TpPaintCoreStrokeCalls::SetBrushParameters(const BrushParameters& brush, bool force)
{
    PaintCore.SetBrushParameters(brush, force);
}
void TpPaintCoreStrokeCalls::SetStrokeParameters(const StrokeParameters& stroke)
{
    PaintCore.SetStrokeParameters(stroke);
}
void TpPaintCoreStrokeCalls::SetPaintApplication(int method) { PaintCore.SetPaintApplication(method); }
void TpPaintCoreStrokeCalls::ResetStampCache() { PaintCore.ResetStampCache(); }
void TpPaintCoreStrokeCalls::SetBlurRadius(float radius) { PaintCore.SetBlurRadius(radius); }
void TpPaintCoreStrokeCalls::SetBlurBrush(bool on, bool apply) { PaintCore.SetBlurBrush(on, apply); }
void TpPaintCoreStrokeCalls::SetSharpenRadius(float radius) { PaintCore.SetSharpenRadius(radius); }
void TpPaintCoreStrokeCalls::SetSharpness(float sharpness) { PaintCore.SetSharpness(sharpness); }
void TpPaintCoreStrokeCalls::SetSharpenBrush(bool on, bool apply) { PaintCore.SetSharpenBrush(on, apply); }
// Either flag is enough; the engine's members are read directly, so the answer follows the latest
// state of both.
bool TpPaintCoreStrokeCalls::BlurOrSharpenBrushOn() { return PaintCore.m_blurBrush || PaintCore.m_sharpenBrush; }

bool TpPaintCoreStrokeCalls::InBrushStroke() { return PaintCore.InBrushStroke(); }

bool TpPaintCoreStrokeCalls::strokeInkEnd(float& x, float& y) { return PaintCore.StrokeInkEnd(x, y); }
void TpPaintCoreStrokeCalls::BeginOperation() { PaintCore.BeginOperation(); }
void TpPaintCoreStrokeCalls::EndOperation(bool commit) { PaintCore.EndOperation(commit); }
void TpPaintCoreStrokeCalls::BeginBrushStroke() { PaintCore.BeginBrushStroke(); }
// The position passes through without conversion, so x and y must already be on the canvas; a view
// pixel has to go through toLayerStack first.
void TpPaintCoreStrokeCalls::AddCanvasStrokePoint(float x, float y, float radius, float opacity, float squish,
                                                  float angle)
{
    PaintCore.AddCanvasStrokePoint(x, y, radius, opacity, squish, angle);
}
void TpPaintCoreStrokeCalls::EndBrushStroke() { PaintCore.EndBrushStroke(); }
void TpPaintCoreStrokeCalls::BrushPreviewPoint(float x, float y, float radius, float opacity, float squish,
                                               float angle)
{
    PaintCore.BrushPreviewPoint(x, y, radius, opacity, squish, angle);
}
void TpPaintCoreStrokeCalls::ClearBrushPreview() { PaintCore.ClearBrushPreview(); }
void TpPaintCoreStrokeCalls::SetStampSourceImage(aw::Reference<ilSPMemoryImg> image)
{
    PaintCore.SetStampSourceImage(image, kCurrent);
}
aw::Reference<ilSPMemoryImg> TpPaintCoreStrokeCalls::GetStampSourceImage()
{
    return PaintCore.GetStampSourceImage(kCurrent);
}
aw::Reference<ilSPMemoryImg> TpPaintCoreStrokeCalls::PickupImage(float x, float y, float size)
{
    // The fixed 0 and 1 stand where the two pickups below pass the caller's angle and squish.
    return PaintCore.PickupImage(x, y, size, 0.0f, 1.0f, kCurrent);
}

bool TpPaintCoreStrokeCalls::PickupShape(float x, float y, float radius, float angle, float squish)
{
    return PaintCore.PickupShape(x, y, radius, angle, squish, kCurrent);
}

bool TpPaintCoreStrokeCalls::PickupTexture(float x, float y, float radius, float angle, float squish)
{
    return PaintCore.PickupTexture(x, y, radius, angle, squish, kCurrent);
}

bool TpPaintCoreStrokeCalls::isCurrentLayerLocked() { return PaintCore.isLayerLocked(currentLayer(), kCurrent); }
// Visibility is the engine's active state of the layer; the lock is a separate question, so a
// layer can be visible and locked at once.
bool TpPaintCoreStrokeCalls::isCurrentLayerVisible() { return PaintCore.isLayerActive(currentLayer(), kCurrent); }
bool TpPaintCoreStrokeCalls::isCurrentLayerText()
{
    // Flags are read through the layer's handle, not its index, hence the extra lookup.
    void* handle = PaintCore.GetLayerHandle(currentLayer(), kCurrent);
    // Only the text bit counts: flags of 6 give true, flags of 3 give false.
    return (PaintCore.GetLayerFlags(handle, kCurrent) & kTextLayerFlag) != 0;
}
unsigned TpPaintCoreStrokeCalls::currentChannelLock() { return PaintCore.GetChannelLock(currentLayer(), kCurrent); }
// Emptiness is judged by the image's bounds, not its pixels: a fully transparent image of 100 by
// 100 by 1 is not empty, while one of 100 by 0 by 1 is. A layer without an image counts as empty
// too.
bool TpPaintCoreStrokeCalls::isCurrentLayerEmpty()
{
    ilImage* image = PaintCore.GetCurrentLayerImage(kCurrent);
    if (image == nullptr)
        return true;
    ilSize size;
    image->getSize(size);
    return size.x <= 0 || size.y <= 0 || size.z <= 0;
}
// The limit is a constant of the engine and does not depend on the canvas that is open.
int TpPaintCoreStrokeCalls::canvasLimitSide() { return PaintManager::kDefaultLargestSide; }

float TpPaintCoreStrokeCalls::zoom()
{
    const LayerStackTransform* t = PaintCore.GetLayerStackTransform(kCurrent);
    // The result is always above zero, so a caller may divide by it: a missing transform or a
    // scale of zero or less gives 1. Only the horizontal scale is read.
    return t != nullptr && t->scaleX > 0.0f ? t->scaleX : 1.0f;
}
// Both conversions overwrite their arguments; a caller that still needs the original position must
// copy it first.
void TpPaintCoreStrokeCalls::toLayerStack(float& x, float& y) { TpCoords::convertToLayerStackCoords(x, y); }
void TpPaintCoreStrokeCalls::toScreen(float& x, float& y) { TpCoords::convertToScreenCoords(x, y); }
void TpPaintCoreStrokeCalls::setCursor(int id)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setCurrentCursor(id);
}
void TpPaintCoreStrokeCalls::setCullingEnabled(bool on)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setCullingEnabled(on);
}
bool TpPaintCoreStrokeCalls::isPlayingBack() { return awPlaybackManager::instance()->isPlaying(); }
// The three warnings only show their text. Whether the brush or layer is unsuitable is for the
// caller to decide beforehand.
void TpPaintCoreStrokeCalls::warnEraserIsInvalid()
{
    warn(L"The Transparency of the active layer is locked. Unlock it's transparency or select another brush.",
         L"Erasers work by affecting the transparency of the current layer.\nErasing on a layer while it's "
         L"transparency is locked would leave the image unchanged, therefore an eraser would have no visible effect.");
}
void TpPaintCoreStrokeCalls::warnCurrentBrushIsInvalid()
{
    warn(L"A white marker or felt tip pen is invisible. Select another brush or another color.",
         L"Markers and felt tip pens work by blending the current canvas color with the pen color.\nBlending any "
         L"color in this manner with white leaves the original color\nunchanged, therefore a white marker or felt "
         L"tip pen will have no visible effect.");
}
void TpPaintCoreStrokeCalls::warnEmptyLayer()
{
    warn(L"Blur / Sharpen: Layer is empty.", L"There is no image to Blur or Sharpen.\n");
}
void TpPaintCoreStrokeCalls::setInitialBrushId(unsigned id)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setInitialBrushId(id);
}

// The viewer can differ from one call to the next when the current canvas changes, so an overlay
// added to an earlier one may not be on it. TpInkTail asks the viewer about its overlay before
// removing it for this reason.
TpLSVBase* TpPaintCoreStrokeCalls::viewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller ? controller->getLayerStackViewer() : nullptr;
}

void TpPaintCoreStrokeCalls::deleteGuideCurve(ag_spline* curve)
{
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    // Without a curve or without the host's delete callback, nothing is done.
    if (curve == nullptr || host.ag_delete == nullptr)
        return;
    ag_ob* object = reinterpret_cast<ag_ob*>(curve);
    // The callback receives the address of a local pointer, so the caller's own pointer is not
    // cleared and must not be used after this call.
    host.ag_delete(&object);
}
