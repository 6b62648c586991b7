/*
 * Wraps the PaintCore calls a canvas view needs to set up its layer stack, swap its frame buffer,
 * damage its canvas and block its viewer. The functions keep no state of their own: the view holds
 * the handle and frame buffer that createLayerStack yields and passes the handle back, for
 * instance to renewFrameBuffer after a resize.
 */
#include "TpCanvasViewSupport.h"

#include "TpCanvasViewBase.h"
#include "TpHostCallbacks.h"
#include "TpLSVBase.h"

#include "PaintManager.h"
#include "ViewerParms.h"

#include <cstdint>

namespace {
aw::Reference<ilSPMemoryImg> whiteImage(int width, int height)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t white = 0xFFFFFFFFu;
    (void)image->fillTile3D(0, 0, 0, width, height, 1, &white);
    return image;
}
} // namespace

// frameBuffer is set before AddLayerStack, so it holds a new image even when the answer is -1. The
// layer, background and display calls go to kCurrentSlot, which must by then mean the stack just
// added.
int TpCanvasViewSupport::createLayerStack(TpCanvasViewBase* view, int w, int h, aw::Reference<ilSPMemoryImg>& frameBuffer)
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

    // The engine's current stroke and brush are copied, adjusted by the host and set again, so
    // what the host leaves alone keeps its value.
    StrokeParameters stroke = *PaintCore.GetStrokeParameters();
    TpHostCallbacks::sOpeningStroke(stroke);
    PaintCore.SetStrokeParameters(stroke);
    BrushParameters brush = *PaintCore.GetBrushParameters();
    TpHostCallbacks::sOpeningBrush(brush);
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.SetDisplayUpdate(PaintManager::kCurrentSlot, true, true);
    PaintCore.FlushUndoQueue();
    return handle;
}

// The new buffer is not filled here, unlike the white one of a new stack. PaintCore is given its
// bare data pointer, so the returned reference has to be held while the engine uses it.
aw::Reference<ilSPMemoryImg> TpCanvasViewSupport::renewFrameBuffer(TpLSVBase& viewer, int handle, int w, int h)
{
    aw::Reference<ilSPMemoryImg> frameBuffer(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    ViewerParms parms = viewer.parms();
    parms.screenImage = frameBuffer;
    PaintCore.SetViewerParms(parms, handle);
    PaintCore.SetVirtualFrameBuffer(static_cast<unsigned*>(frameBuffer->getDataPtr()), w, h, handle);
    return frameBuffer;
}

void TpCanvasViewSupport::damageWholeCanvas()
{
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(ilTile(x, y, 0, w, h, 1), PaintManager::kCurrentSlot);
}

bool TpCanvasViewSupport::blockRedraw(TpLSVBase* viewer, bool block)
{
    if (!viewer)
        return false;
    const bool previous = viewer->IsRedrawBlocked();
    viewer->BlockRedraw(block);
    return previous;
}

ilTile TpCanvasViewSupport::displayArea(const ilTile& marked, int viewWidth, int viewHeight)
{
    // In an 80 x 60 view the token at (100, 100) intersects to nothing and becomes the 1 x 1 tile
    // at the origin; at 800 x 600 it passes unchanged.
    const ilTile area(marked, ilTile(0, 0, 0, viewWidth, viewHeight, 1));
    return area.empty() ? ilTile(0, 0, 0, 1, 1, 1) : area;
}
