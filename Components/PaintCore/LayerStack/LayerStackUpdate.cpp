// The layer stack's update regions: how they grow and reset, the forced update, the host's timed
// updates during a stroke, the marching-ants timer and the canvas on screen.

#include "LayerStack.h"

#include "Layer.h"
#include "PaintCoreHost.h"
#include "PaintCoreMath.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "ilSPMemoryImg.h"
#include "ilTileUnion.h"

#include <algorithm>

namespace {

// Below view scale 1 the brush preview region grows by 0.5 / scale pixels; this keeps a tiny
// scale from growing it past any canvas.
constexpr int kPreviewGrowthLimit = 1 << 16;

} // namespace

// Damage only accumulates: each call widens the union, in canvas pixels, until ResetUpdateRegion
// empties it.
void LayerStack::DamageRegion(const ilTile& tile) { m_updateRegion = ilTileUnion(m_updateRegion, tile); }

// Kept apart from the update region, so damaging one leaves the other alone; ResetUpdateRegion
// empties both together.
void LayerStack::DamageVFBRegion(const ilTile& tile) { m_frameBufferRegion = ilTileUnion(m_frameBufferRegion, tile); }

// What the painter has touched since its last reset, moved from layer pixels to canvas pixels.
// Empty when there is no painter or no current layer.
ilTile LayerStack::painterModifiedRegion()
{
    ilTile modified(0, 0, 0, 0, 0, 1);
    if (!m_painter || !m_currentLayer)
        return modified;
    (void)m_painter->tile_modified(modified, eModifiedSinceReset, 0, 1);
    // The painter works in the layer's pixels; the 1-pixel margin covers what resampling of the
    // dab edges reaches.
    modified.x += m_currentLayer->getXOffset();
    modified.y += m_currentLayer->getYOffset();
    // An empty region has to stay empty: the margin would turn 0 by 0 into 2 by 2 and cause a
    // composite for nothing. A 5 by 5 region at (10, 20) becomes 7 by 7 at (9, 19).
    if (!modified.empty()) {
        modified.x -= 1;
        modified.y -= 1;
        modified.nx += 2;
        modified.ny += 2;
    }
    return modified;
}

// Folds the painter's region into the stored one and returns a pointer to the member itself, so
// later damage or a reset changes what the caller sees.
ilTile* LayerStack::GetUpdateRegion()
{
    GetCurrentLayerPainter();
    if (m_painter && m_currentLayer)
        m_updateRegion = ilTileUnion(painterModifiedRegion(), m_updateRegion);
    m_updateRegion.z = 0;
    m_updateRegion.nz = 1;
    // Stored before the cut to the canvas, so the last region may reach beyond the canvas bounds.
    m_lastUpdateRegion = m_updateRegion;
    if (m_imagePlane) {
        UpdateBrushClippingRect();
        m_updateRegion = ilTile(m_updateRegion, m_canvasBounds);
    }
    return &m_updateRegion;
}

void LayerStack::ResetUpdateRegion()
{
    // While the composites are suspended nothing was composited: what is dropped here is kept
    // for the resume.
    if (m_compositesSuspended > 0 && m_suspendedCompositesHold) {
        m_suspendedDamage = ilTileUnion(ilTileUnion(m_suspendedDamage, m_updateRegion), painterModifiedRegion());
        m_suspendedVFBDamage = ilTileUnion(m_suspendedVFBDamage, m_frameBufferRegion);
    }
    // The painter's record has to go together with the region, after it was read above; otherwise
    // the next GetUpdateRegion would bring the old dabs back.
    if (m_painter)
        m_painter->reset_tile_modified();
    m_updateRegion = ilTile();
    m_frameBufferRegion = ilTile();
}

void LayerStack::DamageBrushPreviewRegion()
{
    ilTile p = m_brushPreviewRegion;
    if (p.nx <= 0 || p.ny <= 0)
        return;
    // At scale 0.25 the growth is 1 + 0.5 / 0.25 = 3, so a 10 by 10 region becomes 16 by 16. At
    // scale 1 and above, or at 0 and below, it stays 1, which also avoids a division by zero.
    int grow = 1;
    const float scale = m_viewTransform.scaleX;
    if (scale > 0.0f && scale < 1.0f)
        grow += std::min(PaintCoreMath::truncToInt(0.5 / static_cast<double>(scale)), kPreviewGrowthLimit);
    p.x -= grow;
    p.y -= grow;
    p.nx += 2 * grow;
    p.ny += 2 * grow;
    DamageRegion(p);
}

void LayerStack::RedrawEntireCanvas(bool below, bool above)
{
    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    if (below)
        MakeBelow(m_belowComposite);
    if (above)
        MakeAbove(m_aboveComposite, true);
    // Comes last, because the update blends the composites rebuilt just above.
    ForceUpdate();
}

// In deferred mode ForceUpdate only asks the host, so the composite is made here; otherwise
// ForceUpdate has already made it.
void LayerStack::RedrawEntireCanvasNow(bool below, bool above)
{
    RedrawEntireCanvas(below, above);
    if (m_deferredUpdate)
        recompositeNow();
}

void LayerStack::recompositeNow()
{
    // GetUpdateRegion is more than a test: it merges in the painter's region and cuts to the
    // canvas. It stands last, so a suspended stack leaves its region untouched.
    if (m_compositesSuspended > 0 || !m_currentLayer || GetUpdateRegion()->empty())
        return;
    // Something else asks for a composite during a live transform shown at the display's
    // resolution: the canvas the display shows takes the transform first.
    settleViewPreview();
    UpdateImagePlaneBits(m_aboveComposite, m_belowComposite, true, m_imagePlanePainter.get());
    PaintCoreHost::notifyImagePlaneChanged(PaintCoreHost::getViewerImage(m_viewer));
}

void LayerStack::ForceUpdate()
{
    // Deferred, the region is neither composited nor reset here; it goes on collecting damage. A
    // busy host is not asked again.
    if (m_deferredUpdate) {
        if (m_viewer && !PaintCoreHost::isBusy())
            PaintCoreHost::forceUpdate(m_viewer);
        return;
    }
    recompositeNow();
    // Runs even if recompositeNow returned early.
    if (m_resetAfterUpdate)
        ResetUpdateRegion();
}

void LayerStack::Notify(bool structureChanged)
{
    PaintCoreHost::notifyLayerStackChanged(structureChanged);
    PaintCore.m_changeSignal(structureChanged);
}

void LayerStack::NotifyLayerChanged(Layer* layer)
{
    if (layer)
        m_blendCache.NotifyLayerChanged(static_cast<unsigned int>(layer->ResourceID()));
}

void LayerStack::BeginTimerBasedUpdate(int milliseconds) { PaintCoreHost::beginTimerBasedUpdate(m_viewer, milliseconds); }

void LayerStack::EndTimerBasedUpdate() { PaintCoreHost::endTimerBasedUpdate(m_viewer); }

void LayerStack::CheckTimerBasedUpdate() { (void)PaintCoreHost::timeToUpdate(m_viewer); }

// ---------------------------------------------------------------------------------------------
// Marching ants

void LayerStack::startMarchingAntsIfWanted()
{
    // A timer id of 0 means none is running, so a second call starts no second timer. A negative
    // result is stored as 0, which lets a later call try again.
    if (m_selectionDrawStyle == 1 && m_antsTimer == 0 && m_selectionMaskLayer)
        m_antsTimer = std::max(PntHost::startTimer(kMarchingAntsMilliseconds, &LayerStack::MarchingAntsTimerFunc, this), 0);
}

void LayerStack::stopMarchingAnts()
{
    if (m_antsTimer != 0)
        PntHost::stopTimer(m_antsTimer);
    m_antsTimer = 0;
}

void LayerStack::MarchingAntsTimerFunc(void* data)
{
    auto* stack = static_cast<LayerStack*>(data);
    if (!stack)
        return;
    // Clears the timer id first; with it still set, the call at the end would not start the next
    // tick.
    stack->stopMarchingAnts();
    // Pattern and phase advance only for the current stack while no stroke or mouse press is under
    // way. A skipped tick still starts the next one, so the ants resume afterwards.
    if (stack == PaintCore.GetCurrentLayerStackPtr_Private_() && !PaintCore.InBrushStroke() &&
        !PaintCoreHost::mouseButtonPressed() && stack->m_selectionDrawStyle == 1 && stack->m_antsRegion.nx > 0 &&
        stack->m_antsRegion.ny > 0 && stack->m_currentLayer != stack->m_selectionMaskLayer) {
        if (stack->m_antsTarget && stack->m_antsSource)
            stack->m_antsTarget->MarchingAntsApply(static_cast<const unsigned char*>(stack->m_antsSource->getDataPtr()),
                                                   stack->m_antsPhase, &stack->m_antsRegion);
        --stack->m_antsPhase;
        PaintCoreHost::sendTimerRefreshMsg(stack->m_viewer);
    }
    stack->startMarchingAntsIfWanted();
}

// ---------------------------------------------------------------------------------------------
// The canvas

ilTile* LayerStack::GetCanvasBounds()
{
    UpdateBrushClippingRect();
    return &m_canvasBounds;
}

ilTile LayerStack::GetCanvasScrnBounds()
{
    UpdateBrushClippingRect();
    ilTile t = m_canvasBounds;
    t.x += m_stackOffsetX;
    t.y += m_stackOffsetY;
    m_viewTransform.XformTile(t, LayerStackTransform::eScaleAlways, false);
    int width = 0, height = 0;
    // The host's frame buffer size goes before that of the shared buffer. With neither, the size
    // stays 0 by 0 and so the result is empty.
    if (m_hostFrameBufferSet) {
        width = m_hostFrameBufferWidth;
        height = m_hostFrameBufferHeight;
    } else if (ilSPMemoryImg* shared = sSharedDisplayBuffer()) {
        width = shared->getWidth();
        height = shared->getHeight();
    }
    return ilTile(t, ilTile(0, 0, 0, width, height, 1));
}
