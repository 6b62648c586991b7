// The paint manager's selection, proxy, transform and adjustment operations: the selection mask
// edits with their undo records, the proxy and transform forwards, offsets, cropping, the flips
// of a layer and of a whole canvas, the quarter turn of a canvas, and the colour adjustments.

#include "PaintManager.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PntUndoDatabase.h"
#include "PntUndoStroke.h"
#include "SoftPaintOps.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilColorAdjustImg.h"
#include "ilSmartImage.h"

#include <cmath>
#include <cstdint>

namespace {

// A stroke record of layer (its images as they are now), added when the undo gate allows.
void canvasOpsRecordStroke(int slot, LayerStack* stack, Layer* layer)
{
    // Without a stack, a layer or permission to record undo nothing is added, and the callers
    // carry on with their edit all the same.
    if (!stack || !layer || !PaintCore.IsUndoAllowed())
        return;
    // The record takes the layer's images as they stand at this moment, so callers must call this
    // before they change a pixel. The reference holds the record, which is let go on return if
    // there is no undo database to add it to.
    aw::Reference<PntUndoOper> record(new PntUndoStroke(&PaintCore, slot, stack->GetIndexFromLayer(layer), stack,
                                                        layer, layer->GetImage(), layer->GetStencilImage(),
                                                        "SidStroke"));
    if (PntUndoDatabase* list = PntUndoDB())
        (void)list->AddUndoOperation(record);
}

// Gives layer images of its own that share their pages with the ones it had until written: the
// flips and turns below edit a layer's pixels in place, and the layer-stack record keeps the
// canvas from before with layers that share their images with this one's. An image nobody else
// holds (no record was made) is edited as it is.
void canvasOpsOwnImages(Layer* layer)
{
    ilImage* colour = layer->GetImage();
    // A count above 1 means somebody besides the layer holds the image. The temporary reference
    // lasts only to the end of the statement, so after that the new image lives through the layer.
    if (colour && colour->getRefCount() > 1)
        layer->SetImage(aw::Reference<ilSmartImage>(new ilSmartImage(colour, 0, 0, 0, -1)).get());
    // The stencil is counted separately from the colour image, so one of the two may be replaced
    // while the other is kept.
    ilImage* stencil = layer->GetStencilImage();
    if (stencil && stencil->getRefCount() > 1)
        layer->SetStencil(aw::Reference<ilSmartImage>(new ilSmartImage(stencil, 0, 0, 0, -1)).get());
}

// A layer made ready to be flipped or turned as a whole canvas: images of its own, the stencil
// baked in, cropped to the canvas.
void canvasOpsPrepareLayer(LayerStack* stack, Layer* layer)
{
    // The order matters: collapsing the stencil and cropping both change the layer, so it must
    // have images of its own before either runs, or the undo record's shared images could change
    // with it.
    canvasOpsOwnImages(layer);
    layer->CollapseStencil();
    stack->CropLayerToCanvasBounds(layer->GetLayerHandle());
}

// The nearest whole number, halves away from zero.
float canvasOpsWhole(float v) { return v >= 0.0f ? std::floor(v + 0.5f) : -std::floor(0.5f - v); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Selection

int PaintManager::LassoSelection(const float* points, int count, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return 0;
    // Recorded before the lasso changes the mask. A stack without a selection layer gets no record
    // here, because the helper returns on a null layer; the lasso itself still runs.
    canvasOpsRecordStroke(slot, stack, stack->GetSelectionMaskLayer());
    return stack->LassoSelection(points, count);
}

// Returns false only when a selection layer exists and holds nothing to clear. An unknown slot, or
// a stack without a selection layer, gives true.
bool PaintManager::ClearSelectionMask(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return true;
    if (Layer* selection = stack->GetSelectionMaskLayer()) {
        // The bounds are shrunk before they are read, so that blank area left around the mask does
        // not make an empty selection look like a full one.
        selection->ShrinkBounds(true, true);
        const ilTile b = selection->getLayerBounds(true);
        // A mask that protects everything through its fill value alone shrinks to no bounds: it
        // is something to clear all the same.
        ilImage* image = selection->GetImage();
        const bool filled = image && image->getFill().maxElem() != 0.0;
        // Leaves before the record is made, so clearing an already empty mask adds no undo step.
        if ((b.nx <= 0 || b.ny <= 0 || b.nz <= 0) && !filled)
            return false;
        canvasOpsRecordStroke(slot, stack, selection);
    }
    stack->ClearSelectionMask();
    return true;
}

void PaintManager::FillSelectionMask(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    // As with the lasso, the mask is recorded before it is filled, and a missing selection layer
    // means no record.
    canvasOpsRecordStroke(slot, stack, stack->GetSelectionMaskLayer());
    stack->FillSelectionMask();
}

void PaintManager::SetSelectionMaskActive(int slot, bool active)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetSelectionMaskActive(active);
}

ilImage* PaintManager::GetSelectionMaskState(int& x, int& y, bool& active, int slot)
{
    // The results are set before the slot is looked up, so an unknown slot gives the caller 0, 0,
    // false and a null image rather than whatever the variables held.
    x = y = 0;
    active = false;
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->GetSelectionMaskState(x, y, active) : nullptr;
}

void PaintManager::SetSelectionMaskState(ilImage* image, int x, int y, bool active, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack || !image)
        return;
    // A stack without a selection layer is cleared first, and the layer is then asked for again
    // instead of being reused from the test. If the clear has made one, the record below holds it
    // in its cleared state, before the new image goes in.
    if (!stack->GetSelectionMaskLayer())
        stack->ClearSelectionMask();
    canvasOpsRecordStroke(slot, stack, stack->GetSelectionMaskLayer());
    stack->SetSelectionMaskState(image, x, y, active);
}

ilSmartImage* PaintManager::GetSelMaskImage(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->GetSelMaskImg() : nullptr;
}

void PaintManager::GetSelMaskOffset(int& x, int& y, int slot)
{
    // With no stack in the slot x and y keep the caller's values, unlike GetSelectionMaskState,
    // which zeroes them first.
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->GetSelMaskOffset(x, y);
}

void PaintManager::SetSelectionDefaultDisplayOpacity(float opacity, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetSelectionDefaultDisplayOpacity(opacity);
}

// ---------------------------------------------------------------------------------------------
// Proxies and transforms

void PaintManager::BeginProxy(ProxyParameters& parameters, int count, int* layerIndices, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    // Dropped only once the slot is known to have a stack; a call for an unknown slot leaves the
    // flag alone.
    m_previewProxyPending = false;
    // The stack takes the signals out of parameters, so the caller must have connected its slots
    // before this call and cannot reach the signals through its record afterwards.
    stack->BeginProxy(parameters, count, layerIndices);
}

void PaintManager::EndProxy(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    m_previewProxyPending = false;
    (void)stack->GetCurrentLayerPainter();
    // The painter is asked for just before this while the proxy still runs, and its result is
    // dropped: the call is there for its effect on the stack, so it must stay ahead of EndProxy.
    stack->EndProxy();
}

bool PaintManager::InProxy(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack && stack->InProxy();
}

void PaintManager::ProxyXFormLayers(const LayerStackTransform& t, FilterMethod minify, FilterMethod magnify, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    (void)stack->GetCurrentLayerPainter();
    stack->ProxyXFormLayers(t, minify, magnify);
}

void PaintManager::XFormImageLayers(const LayerStackTransform& t, int count, int* layerIndices, FilterMethod minify,
                                    FilterMethod magnify, int slot, bool update)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    // Opens the undo record that AddPendingStrokeRecord closes after the transform. The check for
    // a missing stack comes before it, so no return lies between the two calls; a new early exit
    // there would leave the record pending.
    BeginPendingStrokeRecord();
    stack->XFormImageLayers(t, count, layerIndices, minify, magnify, update);
    // Thumbnails are left alone while a proxy runs. The test looks at the current stack, whichever
    // slot was transformed.
    if (m_currentStack && !m_currentStack->InProxy())
        StartThumbnailUpdateTimer();
    AddPendingStrokeRecord();
}

void PaintManager::SetLayerStackTransform(const LayerStackTransform& t, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    // Only the offsets are rounded, in a copy because t is const; the other parts of the transform
    // pass through unchanged. Halves go outwards: 2.5 becomes 3, -2.5 becomes -3 and -2.4 becomes
    // -2.
    LayerStackTransform whole = t;
    whole.offsetX = canvasOpsWhole(t.offsetX);
    whole.offsetY = canvasOpsWhole(t.offsetY);
    stack->SetTransform(whole);
}

const LayerStackTransform* PaintManager::GetLayerStackTransform(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    // The pointer refers to the stack's transform and is not a copy for the caller to own, so it
    // must not be kept beyond the stack's life. Null means the slot has no stack.
    return stack ? &stack->GetTransform() : nullptr;
}

void PaintManager::SetCurrentLayerOffset(LayerStackTransform t, int x, int y, int layerIndex, int slot, bool redraw,
                                         bool unconstrained)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    stack->SetCurrentLayerOffset(t, x, y, layerIndex, redraw, unconstrained);
    if (m_currentStack && !m_currentStack->InProxy())
        StartThumbnailUpdateTimer();
}

void PaintManager::SetCurrentLayerOffset(LayerStackTransform t, float x, float y, int layerIndex, int slot,
                                         bool redraw, bool unconstrained)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    (void)stack->GetCurrentLayerPainter();
    // The painter is fetched before the layer moves, again only for its effect. The fractional
    // offset is passed on unrounded, where SetLayerStackTransform rounds.
    stack->SetCurrentLayerOffset(t, x, y, layerIndex, redraw, unconstrained);
    if (m_currentStack && !m_currentStack->InProxy())
        StartThumbnailUpdateTimer();
}

void PaintManager::GetCurrentLayerOffset(int& x, int& y, int layerIndex, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->GetCurrentLayerOffset(x, y, layerIndex);
}

void PaintManager::GetCurrentLayerOffset(float& x, float& y, int layerIndex, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->GetCurrentLayerOffset(x, y, layerIndex);
}

void PaintManager::SetCurrentLayerPivot(LayerPivot pivot, int layerIndex, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetCurrentLayerPivot(pivot, layerIndex);
}

void PaintManager::SetLayerStackOffset(int x, int y, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerStackOffset(x, y);
}

void PaintManager::GetLayerStackOffset(int& x, int& y, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->GetLayerStackOffset(x, y);
}

void PaintManager::GetLayerBounds(int& x, int& y, int& w, int& h, bool shrink, int layerIndex, int slot, bool flag)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack) {
        // An unknown slot yields an empty rectangle at the origin, so callers can test the size
        // without checking the slot first.
        x = y = w = h = 0;
        return;
    }
    stack->GetLayerBounds(x, y, w, h, shrink, layerIndex, true, flag);
}

ilTile PaintManager::GetLayerStackBndInLayerCoord(void* handle)
{
    // The lookup fills in both index and slot. An index still at -1 means that the handle matched
    // no layer, and the slot is then not used; the result is a tile of zero size.
    int index = -1, slot = kCurrentSlot;
    GetLayerFromHandle(handle, index, slot);
    LayerStack* stack = index == -1 ? nullptr : LayerStackFromHandle(slot);
    return stack ? stack->GetLayerStackBndInLayerCoord(handle) : ilTile(0, 0, 0, 0, 0, 0);
}

void PaintManager::CropLayer(const ilTile& tile, void* handle, bool recordUndo)
{
    // The proxy is ended before the handle is looked up, so this happens even when the handle
    // turns out to match nothing.
    EndCurrentProxy();
    int index = -1, slot = kCurrentSlot;
    GetLayerFromHandle(handle, index, slot);
    LayerStack* stack = index == -1 ? nullptr : LayerStackFromHandle(slot);
    if (!stack)
        return;
    if (recordUndo)
        canvasOpsRecordStroke(slot, stack, stack->GetLayerFromHandle(handle));
    {
        // The value returned by the suspend call must go back to the matching restore call, so the
        // crop has to stay between the two with no way out in the middle.
        const std::uint16_t brushes = SuspendProcessedImageBrushes();
        stack->CropLayer(tile, handle);
        RestoreProcessedImageBrushes(brushes);
    }
    StartThumbnailUpdateTimer();
}

// ---------------------------------------------------------------------------------------------
// Flips and turns

void PaintManager::FlipImageLayer(bool horizontal, bool vertical, bool collapseAndCrop, void* handle)
{
    // With neither axis chosen there is nothing to flip, and leaving here avoids an undo record
    // for no change.
    if (!horizontal && !vertical)
        return;
    int slot = kCurrentSlot;
    LayerStack* stack = nullptr;
    // The handle for the current layer names no particular layer to search for, so it goes
    // straight to the current slot. Any other handle is searched for, which also sets slot to the
    // one the undo record needs.
    if (Layer::sIdFromHandle(handle) == Layer::kCurrentLayer) {
        stack = LayerStackFromHandle(slot);
    } else {
        int index = -1;
        GetLayerFromHandle(handle, index, slot);
        stack = index == -1 ? nullptr : LayerStackFromHandle(slot);
    }
    if (!stack)
        return;
    // Must come before the collapse and crop below as well as the flip, so that undo brings back
    // the stencil and the pixels outside the canvas.
    canvasOpsRecordStroke(slot, stack, stack->GetLayerFromHandle(handle));
    if (collapseAndCrop) {
        // The flip command passes -2: this is the current layer.
        const int at = m_currentStack ? m_currentStack->GetCurrentLayer() : -1;
        if (Layer* layer = stack->GetLayerFromIndex(at)) {
            layer->CollapseStencil();
            stack->CropLayerToCanvasBounds(layer->GetLayerHandle());
        }
    }
    stack->FlipImageLayer(horizontal, vertical, handle);
    StartThumbnailUpdateTimer();
}

void PaintManager::FlipCanvas(bool horizontal, bool vertical, int slot)
{
    if ((!horizontal && !vertical) || !LayerStackFromHandle(slot))
        return;
    // One record covers the whole canvas, so a single undo reverses every layer. It must be made
    // before the first layer is touched.
    if (IsUndoAllowed())
        (void)AddUndoLayerStack(slot, true);
    // The stack is looked up afresh after the record is made instead of keeping a pointer from the
    // check above.
    LayerStack* stack = LayerStackFromHandle(slot);
    stack->NormalizeLayerStackOffset();
    for (int i = 1; i <= stack->GetLayerCount(); ++i) {
        Layer* layer = stack->GetLayerFromIndex(i);
        if (!layer)
            continue;
        canvasOpsPrepareLayer(stack, layer);
        layer->Flip(horizontal, vertical);
        // The offset can be corrected only after the pixels are flipped. Without it a layer would
        // be mirrored in its own place instead of across the canvas.
        stack->AdjustOffsetAfterFlip(layer, horizontal, vertical);
    }
    // The painter follows the current layer's new image.
    if (!m_inBrushStroke)
        (void)stack->GetCurrentLayerPainter();
    StartThumbnailUpdateTimer();
    stack->RedrawEntireCanvas(true, true);
}

void PaintManager::SimpleRotateLayerStack(bool clockwise, int slot, awUtil::AsyncTaskProgress* progress)
{
    if (!LayerStackFromHandle(slot))
        return;
    if (IsUndoAllowed())
        (void)AddUndoLayerStack(slot, true);
    LayerStack* stack = LayerStackFromHandle(slot);
    // A copy of the bounds, so that w and h stay the size from before the turn for all the layers.
    const ilTile canvas = *stack->GetCanvasBounds();
    const float w = static_cast<float>(canvas.nx), h = static_cast<float>(canvas.ny);
    stack->NormalizeLayerStackOffset();
    float wc = 0.0f, hc = 0.0f;
    // Without a current stack wc and hc stay 0, which makes d below 0 too.
    if (m_currentStack) {
        const ilTile c = *m_currentStack->GetCanvasBounds();
        wc = static_cast<float>(c.nx);
        hc = static_cast<float>(c.ny);
    }
    if (progress)
        progress->start(awUtil::AsyncTaskProgress::TaskInfo(static_cast<std::int32_t>(wc), static_cast<std::int32_t>(hc),
                                                            stack->GetLayerCount()));
    // hx and hy are the centre of the canvas before the turn, and d is half the amount by which
    // width exceeds height. A 400 by 200 canvas gives 200, 100 and 100. The shift by d makes up
    // for the sides changing places.
    const float hx = w * 0.5f, hy = h * 0.5f, d = (wc - hc) * 0.5f;
    for (int i = 1; i <= stack->GetLayerCount(); ++i) {
        Layer* layer = stack->GetLayerFromIndex(i);
        if (!layer)
            continue;
        canvasOpsPrepareLayer(stack, layer);
        // Shrunk first so that b0 and b1 describe the pixels and not blank margins.
        layer->ShrinkBounds(false, false);
        ilTile b0 = layer->getLayerBounds(true);
        int ox = 0, oy = 0;
        layer->GetOffset(ox, oy);
        // Adding the offset puts b0 in canvas coordinates. This must be read before SimpleRotate;
        // b1 is read after it and stays in the layer's own coordinates, which is why b1x and b1y
        // are subtracted below.
        b0.x += ox;
        b0.y += oy;
        layer->SimpleRotate(clockwise);
        const ilTile b1 = layer->getLayerBounds(true);
        const float b0x = static_cast<float>(b0.x), b0y = static_cast<float>(b0.y);
        const float b0w = static_cast<float>(b0.nx), b0h = static_cast<float>(b0.ny);
        const float b1x = static_cast<float>(b1.x), b1y = static_cast<float>(b1.y);
        // When the slot's stack is the current one, the sums place the turned pixels at (b0y, w -
        // b0x - b0w) clockwise and at (h - b0y - b0h, b0x) the other way. On a 400 by 200 canvas,
        // a 100 by 50 layer at the origin lands at (0, 300) clockwise and at (150, 0) otherwise.
        // SetOffset replaces the old offset, which b0 already contains.
        if (clockwise)
            layer->SetOffset(b0y - hy + hx - b1x - d, hx - b0x - b0w + hy - b1y + d);
        else
            layer->SetOffset(hy - b0y - b0h + hx - b1x - d, b0x - hx + hy - b1y + d);
        // The last layer brings progress to 0.98, not 1, leaving room for the work after the loop.
        // With four layers the steps are 0.245, 0.49, 0.735 and 0.98.
        if (progress)
            progress->set(static_cast<float>(i) * (0.98f / static_cast<float>(stack->GetLayerCount())));
    }
    if (!m_inBrushStroke)
        (void)stack->GetCurrentLayerPainter();
    // Runs after the loop, once every layer has its turned pixels and its new offset.
    stack->MakeBelow();
    StartThumbnailUpdateTimer();
}

// ---------------------------------------------------------------------------------------------
// Colour adjustment and coordinates

void PaintManager::ColorAdjust(void* handle, int slot, ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    canvasOpsRecordStroke(slot, stack, stack->GetCurrentLayerPtr());
    stack->ColorAdjust(handle, parm, analysis);
}

void PaintManager::ColorAdjust(ilImage* image, ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis)
{
    if (!image)
        return;
    const int w = image->getWidth(), h = image->getHeight();
    if (w <= 0 || h <= 0)
        return;
    aw::Reference<PaintOps> painter(new SoftPaintOps(image));
    // The adjustment works on a separate 8-bit interleaved copy with the same size and channel
    // count, so image is not touched until the result is finished.
    aw::Reference<ilColorAdjustImg> adjusted(
        new ilColorAdjustImg(ilSize(w, h, 1, image->getNumChans()), ilUChar, ilInterleaved));
    // If the copy has no pixel memory the call ends here and image stays as it was.
    if (!adjusted->getDataPtr())
        return;
    (void)adjusted->copyTile3D(0, 0, 0, w, h, 1, image, 0, 0, 0);
    // The adjusted copy is then written back with factors one and zero, which replaces the old
    // pixels, alpha included, instead of blending over them.
    adjusted->ColorAdjust(parm, analysis);
    (void)painter->blend_func(eBlendOne, eBlendZero);
    (void)painter->rect_copy(0, 0, w, h, adjusted.get(), 0, 0, nullptr, 1.0f, 1.0f);
}

void PaintManager::ScreenToLayerStackCoords(float& x, float& y, int slot)
{
    // The point is converted in place; if the slot has no stack it comes back unchanged, with
    // nothing to tell the caller so. The two conversions below behave the same way.
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->ScreenToLayerStackCoords(x, y);
}

void PaintManager::LayerStackToScreenCoords(float& x, float& y, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->LayerStackToScreenCoords(x, y);
}

void PaintManager::ScreenToCurrentLayerCoords(float& x, float& y, int layerIndex, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->ScreenToCurrentLayerCoords(x, y, layerIndex);
}
