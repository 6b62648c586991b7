/*
 * Carries damage from the engine to painted and shown frames. damageRegion unites regions in
 * m_needsDisplay, display takes that region and passes it to OurDrawPixels, and there the viewer
 * paints and m_flush decides whether flushed() is called or the pixels stay pending. tick runs the
 * engine timers and feeds the pending region back into the same path; showPenSample goes down it
 * with a flag that lets the frame through. createLayerStack has to succeed first, since without a
 * handle there is no viewer and nothing is painted.
 */
#include "TpCanvasViewCore.h"

#include "TpEngineTimers.h"
#include "TpZazevaDeroController.h"
#include "TpHostCallbacks.h"
#include "TpLSVBase.h"

#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilTileUnion.h"

#include <cstdint>

namespace {
aw::Reference<ilSPMemoryImg> whiteImage(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    // Every byte is 0xFF, so the channel order does not matter.
    const std::uint32_t white = 0xFFFFFFFFu;
    (void)image->fillTile3D(0, 0, 0, width, height, 1, &white);
    return image;
}

// Fills frameBuffer before the stack is added, so the caller's reference is replaced even when -1
// comes back. The calls after AddLayerStack name kCurrentSlot and so count on the new stack being
// the current one.
int makeLayerStack(TpCanvasViewBase* view, int w, int h, aw::Reference<ilSPMemoryImg>& frameBuffer)
{
    ViewerParms parms;
    // The viewer uploads canvas pixels (the composite), not the engine's rendering of the screen.
    parms.updateImage = false;
    parms.viewerImage = whiteImage(w, h);
    frameBuffer = whiteImage(w, h);
    parms.screenImage = frameBuffer;
    parms.view = view;
    const int handle = PaintCore.AddLayerStack(parms);
    if (handle < 0)
        return -1;
    (void)PaintCore.AddLayer(nullptr, nullptr, false, false, false, PaintManager::kCurrentSlot, false, 0, 0, -2, true,
                             false, false);
    PaintCore.SetVirtualFrameBuffer(static_cast<unsigned*>(frameBuffer->getDataPtr()), w, h, PaintManager::kCurrentSlot);
    PaintCore.ClearCurrentLayer(PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(ilTile(0, 0, 0, w, h, 1), PaintManager::kCurrentSlot);
    PaintCore.UpdateImagePlaneBits(true, true);
    PaintCore.ForceUpdate();
    PaintCore.SetBackgroundColor(PaintColor{1.0f, 1.0f, 1.0f, 1.0f}, PaintManager::kCurrentSlot, true);

    StrokeParameters stroke = *PaintCore.GetStrokeParameters();
    TpHostCallbacks::sOpeningStroke(stroke);
    PaintCore.SetStrokeParameters(stroke);
    BrushParameters brush = *PaintCore.GetBrushParameters();
    TpHostCallbacks::sOpeningBrush(brush);
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.SetDisplayUpdate(PaintManager::kCurrentSlot, true, true);
    // Emptied last, so that none of the set-up above is left to undo.
    PaintCore.FlushUndoQueue();
    return handle;
}

// Copies the viewer's parameters so that only screenImage changes. PaintCore gets a bare data
// pointer, so the caller must hold the returned reference while that buffer is in use.
aw::Reference<ilSPMemoryImg> renewFrameBuffer(TpLSVBase& viewer, int handle, int w, int h)
{
    aw::Reference<ilSPMemoryImg> frameBuffer(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    ViewerParms parms = viewer.parms();
    parms.screenImage = frameBuffer;
    PaintCore.SetViewerParms(parms, handle);
    PaintCore.SetVirtualFrameBuffer(static_cast<unsigned*>(frameBuffer->getDataPtr()), w, h, handle);
    return frameBuffer;
}
} // namespace

bool TpCanvasViewCore::createLayerStack()
{
    const int w = pixelWidth(), h = pixelHeight();
    m_handle = makeLayerStack(this, w, h, m_frameBuffer);
    if (m_handle < 0)
        return false;
    m_frameWidth = w;
    m_frameHeight = h;
    m_flush.armFirstPaint();
    return true;
}

bool TpCanvasViewCore::isCurrentLayerStack() const
{
    return m_handle >= 0 && PaintCore.GetCurrentLayerStack() == m_handle;
}

TpLSVBase* TpCanvasViewCore::stackViewer() const
{
    return m_handle >= 0 ? static_cast<TpLSVBase*>(PaintCore.GetViewer(m_handle)) : nullptr;
}

bool TpCanvasViewCore::layerStackBusy() const
{
    // A view with no controller bound counts as not busy.
    TpZazevaDeroController* controller = viewController();
    return controller && controller->isLayerStackBusy();
}

void TpCanvasViewCore::damageRegion(const ilTile& pixels, bool displayNow)
{
    m_needsDisplay = ilTileUnion(m_needsDisplay, ilTile(pixels.x, pixels.y, 0, pixels.nx, pixels.ny, 1));
    if (displayNow)
        display();
    else
        displayLater();
}

void TpCanvasViewCore::display()
{
    if (m_needsDisplay.empty())
        return;
    ilTile area(m_needsDisplay, ilTile(0, 0, 0, pixelWidth(), pixelHeight(), 1));
    // Cleared before painting, so a region marked during the paint is kept for the next pass.
    m_needsDisplay = ilTile(0, 0, 0, 0, 0, 1);
    // The engine's token tile (100, 100) may lie beyond a small view; it still asks for a paint,
    // which covers whatever the engine marked.
    if (area.empty())
        area = ilTile(0, 0, 0, 1, 1, 1);
    OurDrawPixels(area);
}

void TpCanvasViewCore::OurDrawPixels(const ilTile& pixels)
{
    if (layerStackBusy() || !isCurrentLayerStack())
        return;
    TpLSVBase* v = stackViewer();
    if (!v || pixels.nx <= 0 || pixels.ny <= 0)
        return;
    const int w = pixelWidth(), h = pixelHeight();
    // Worked out before the frame size is updated below, so afterPaint still hears of the resize.
    const bool resized = w != m_frameWidth || h != m_frameHeight;
    if (resized && w > 0 && h > 0) {
        // This view lets go of the old buffer by this assignment, after viewer and engine have
        // been given the new one.
        m_frameBuffer = renewFrameBuffer(*v, m_handle, w, h);
        m_frameWidth = w;
        m_frameHeight = h;
    }
    // A viewer that paints in frames renews its textures there, in its context.
    if (!viewerPaintsInFrames()) {
        if (TpZazevaDeroController* controller = viewController())
            controller->validateCanvasTextures();
        ilTile area = pixels;
        v->PaintHandler(area, false, false);
    }
    if (m_flush.afterPaint(pixels, v->IsRedrawBlocked(), resized, m_showingPenSample))
        flushed();
}

void TpCanvasViewCore::showPenSample()
{
    TpLSVBase* v = stackViewer();
    if (!v || layerStackBusy() || !isCurrentLayerStack() || v->IsRedrawBlocked())
        return;
    // Up for the whole span, since a paint may reach OurDrawPixels during ForceUpdate, before
    // display() runs.
    m_showingPenSample = true;
    // The stroke's dabs are composited at the paint: its update timer need not come due first.
    if (v->updateTimerId() != 0)
        v->ForceUpdate();
    display();
    m_showingPenSample = false;
}

void TpCanvasViewCore::tick()
{
    if (layerStackBusy())
        return;
    SID_Timer(TpEngineTimers::get_time());
    // The layer pane's thumbnails follow any change of a layer's pixels, whoever made it.
    PaintCore.WatchThumbnails();
    // Counted before the redraw, so the display below meets a flush rule that already has this
    // tick on its count.
    m_flush.tick();
    // redrawTile only marks the pending region; display() then paints it in one pass with what the
    // engine timers marked.
    if (m_flush.hasPending())
        redrawTile(m_flush.pending());
    display();
}

void TpCanvasViewCore::redrawAll()
{
    if (isRedrawBlocked())
        return;
    // The damage is in canvas coordinates, while the display that follows covers the view in its
    // own pixels.
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(ilTile(x, y, 0, w, h, 1), PaintManager::kCurrentSlot);
    redrawAllNoDamage();
}

void TpCanvasViewCore::redrawAllNoDamage() { damageRegion(ilTile(0, 0, 0, pixelWidth(), pixelHeight(), 1), true); }

bool TpCanvasViewCore::blockRedraw(bool block)
{
    TpLSVBase* v = stackViewer();
    if (!v)
        return false;
    // Read before it is overwritten, so that nested callers can put the old setting back.
    const bool previous = v->IsRedrawBlocked();
    v->BlockRedraw(block);
    return previous;
}

bool TpCanvasViewCore::isRedrawBlocked() const
{
    TpLSVBase* v = stackViewer();
    return v && v->IsRedrawBlocked();
}
