/*
 * Connects the preview painter's interface to the paint engine and picks which implementation
 * answers. Callers fetch the calls through sCalls(), which hands out the installed object if there
 * is one and the PaintCore forwarder otherwise. The forwarder holds no state: its methods call
 * PaintCore, or read and write its fields directly for the symmetry switches and the
 * processed-copy mark. A change made here is therefore a change to the engine the drawing uses,
 * and TpPreviewEngineGuard has to put it back after a preview.
 */
#include "TpPaintCorePreviewCalls.h"

#include "Layer.h"
#include "PaintManager.h"
#include "TpBrush.h"
#include "TpLSVBase.h"

namespace {
TpPreviewCalls* s_installedPreviewCalls = nullptr;
} // namespace

TpPreviewCalls::~TpPreviewCalls() = default;

void TpPreviewCalls::sInstall(TpPreviewCalls* calls) { s_installedPreviewCalls = calls; }

TpPreviewCalls& TpPreviewCalls::sCalls()
{
    // Built on the first call and kept until the process ends, even if another object is installed
    // by then. The choice is made anew on each call, so an install takes effect at the next
    // sCalls(), while a reference fetched earlier still points at the old object.
    static TpPaintCorePreviewCalls s_realPreviewCalls;
    return s_installedPreviewCalls != nullptr ? *s_installedPreviewCalls : s_realPreviewCalls;
}

bool TpPaintCorePreviewCalls::InBrushStroke() { return PaintCore.InBrushStroke(); }
// Hands back a copy, so the values the guard saves stay as they were when SetBrushParameters later
// changes the engine's.
BrushParameters TpPaintCorePreviewCalls::GetBrushParameters() { return *PaintCore.GetBrushParameters(); }
StrokeParameters TpPaintCorePreviewCalls::GetStrokeParameters() { return *PaintCore.GetStrokeParameters(); }
void TpPaintCorePreviewCalls::SetBrushParameters(const BrushParameters& brush, bool force)
{
    PaintCore.SetBrushParameters(brush, force);
}
void TpPaintCorePreviewCalls::SetStrokeParameters(const StrokeParameters& stroke) { PaintCore.SetStrokeParameters(stroke); }
void TpPaintCorePreviewCalls::SetPaintApplication(int method) { PaintCore.SetPaintApplication(method); }
int TpPaintCorePreviewCalls::GetCurrentLayerStack() { return PaintCore.GetCurrentLayerStack(); }
void TpPaintCorePreviewCalls::SetCurrentLayerStack(int slot) { PaintCore.SetCurrentLayerStack(slot); }
bool TpPaintCorePreviewCalls::SuspendUndo(bool suspend) { return PaintCore.SuspendUndo(suspend); }

void TpPaintCorePreviewCalls::BlockRedraw(int slot, bool block)
{
    // A stack without a viewer is skipped. The cast is unchecked and holds only while the viewers
    // PaintCore hands out are TpLSVBase objects.
    if (auto* viewer = static_cast<TpLSVBase*>(PaintCore.GetViewer(slot)))
        viewer->BlockRedraw(block);
}

void TpPaintCorePreviewCalls::DamageRegion(const ilTile& tile, int slot) { PaintCore.DamageRegion(tile, slot); }
void TpPaintCorePreviewCalls::UpdateImagePlaneBits(bool below, bool above) { PaintCore.UpdateImagePlaneBits(below, above); }

void TpPaintCorePreviewCalls::GetSymmetry(bool& x, bool& y)
{
    x = PaintCore.m_xSymmetry;
    y = PaintCore.m_ySymmetry;
}

void TpPaintCorePreviewCalls::SetSymmetry(bool x, bool y)
{
    PaintCore.m_xSymmetry = x;
    PaintCore.m_ySymmetry = y;
}

void TpPaintCorePreviewCalls::GetProcessedBrushes(bool& blur, bool& sharpen, bool& stale)
{
    blur = PaintCore.m_blurBrush;
    sharpen = PaintCore.m_sharpenBrush;
    stale = PaintCore.m_processedImageStale;
}

void TpPaintCorePreviewCalls::SetProcessedImageStale(bool stale) { PaintCore.m_processedImageStale = stale; }

void TpPaintCorePreviewCalls::SetBlurBrush(bool on, bool apply) { PaintCore.SetBlurBrush(on, apply); }
void TpPaintCorePreviewCalls::SetSharpenBrush(bool on, bool apply) { PaintCore.SetSharpenBrush(on, apply); }
void TpPaintCorePreviewCalls::SetBlurEnabled(int slot, bool on) { PaintCore.SetBlurEnabled(slot, on); }
void TpPaintCorePreviewCalls::SetSharpenEnabled(int slot, bool on) { PaintCore.SetSharpenEnabled(slot, on); }
void TpPaintCorePreviewCalls::SetBackgroundColor(const PaintColor& colour, int slot)
{
    PaintCore.SetBackgroundColor(colour, slot, true);
}
void TpPaintCorePreviewCalls::ClearCurrentLayer(int slot) { PaintCore.ClearCurrentLayer(slot); }
void TpPaintCorePreviewCalls::FillCurrentLayerWithCheckers(int size, int slot)
{
    PaintCore.FillCurrentLayerWithCheckers(size, slot);
}
void TpPaintCorePreviewCalls::BeginOperation() { PaintCore.BeginOperation(); }
void TpPaintCorePreviewCalls::EndOperation(bool commit) { PaintCore.EndOperation(commit); }
void TpPaintCorePreviewCalls::BeginBrushStroke() { PaintCore.BeginBrushStroke(); }
void TpPaintCorePreviewCalls::AddStrokePoint(float x, float y, float radius, float opacity, float squish, float angle)
{
    PaintCore.AddStrokePoint(x, y, radius, opacity, squish, angle, true, false);
}
void TpPaintCorePreviewCalls::EndBrushStroke() { PaintCore.EndBrushStroke(); }
void TpPaintCorePreviewCalls::DoSmoothFloodFill(int x, int y, float tolerance, const PaintColor& colour, bool allLayers,
                                                int slot)
{
    // The caller picks the stack only; the layer handed on is always the one kCurrentLayer stands
    // for.
    PaintCore.DoSmoothFloodFill(x, y, tolerance, colour, allLayers, Layer::sHandleFromId(Layer::kCurrentLayer), slot);
}

PaintColor TpPaintCorePreviewCalls::paintColor()
{
    // With no brush tool the answer is opaque black, for which setupBackground picks a white
    // background.
    if (const TpBrush* tool = TpBrush::sTool()) {
        const float* c = tool->color();
        return PaintColor{c[0], c[1], c[2], c[3]};
    }
    return PaintColor{0.0f, 0.0f, 0.0f, 1.0f};
}
