// The layer stack's edits of layer images and placement: the canvas bounds and the brush
// clipping rectangle, clearing (the selection mask, the current layer, through the selection),
// checkers, layer offsets, the stack offset, screen-to-layer points, cropping, and the mask
// composite that confines painting.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "MaskingPaintOps.h"
#include "PaintCoreHost.h"
#include "PaintCoreMath.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cstdint>

namespace {

// Gives the colour of one square by the parity of row plus column: (0, 0) and (1, 1) are black,
// (0, 1) and (1, 0) white, so squares sharing a side differ.
bool editFillIsOpaqueBlack(int row, int column) { return ((row + column) & 1) == 0; }

// Takes over the count that image came with (a new image handed to the caller).
void editAdopt(aw::Reference<ilSmartImage>& holder, ilSmartImage* image)
{
    // The holder takes its own count before the caller's is dropped; the other way round a new
    // image would reach zero and be freed before it was held.
    holder.reset(image);
    if (image)
        (void)image->unref();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Canvas bounds and the brush clipping rectangle

void LayerStack::refreshCanvasBounds()
{
    // Without an image plane the last known bounds are kept.
    if (!m_imagePlane)
        return;
    ilTile b = m_imagePlane->getBounds();
    // The stack offset is taken off, so the bounds are in the coordinates that layer offsets are
    // added to. A plane starting at x 0 under a stack offset of 30 gives a canvas starting at -30.
    b.x -= m_stackOffsetX;
    b.y -= m_stackOffsetY;
    m_canvasBounds = b;
}

// Gives the canvas, widened by the margin on all four sides, in the layer's own pixels. With a
// canvas of x 0 and width 100 and a layer offset of 20, the result starts at -20 less the margin
// and is 100 plus two margins wide. A null layer counts as having no offset. It reads
// m_canvasBounds as it stands, so callers refresh that first.
ilTile LayerStack::BrushClippingRectFor(Layer* layer) const
{
    const int ox = layer ? layer->getXOffset() : 0;
    const int oy = layer ? layer->getYOffset() : 0;
    return ilTile(m_canvasBounds.x - kBrushClipMargin - ox, m_canvasBounds.y - kBrushClipMargin - oy, 0,
                  m_canvasBounds.nx + 2 * kBrushClipMargin, m_canvasBounds.ny + 2 * kBrushClipMargin, 1);
}

// Refreshes the canvas bounds even when there is no painter or current layer to receive the
// rectangle. Callers such as MakeMaskComposite and GetLayerImage rely on that and read
// m_canvasBounds right after this call.
void LayerStack::UpdateBrushClippingRect()
{
    refreshCanvasBounds();
    if (m_painter && m_currentLayer)
        m_painter->SetBrushClippingRect(BrushClippingRectFor(m_currentLayer));
}

// ---------------------------------------------------------------------------------------------
// Clearing

void LayerStack::makeSelectionMaskLayer()
{
    // One channel filled with zero: the new mask protects nothing until something is put into it.
    const std::uint8_t zero = 0;
    aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
    auto* layer = new Layer(image.get(), nullptr, true, false, eLayerFlagsNew, 0, 0);
    // This count belongs to the stack, which keeps the layer through a plain pointer. The old
    // pointer is overwritten below, so this must run only while there is no selection layer.
    layer->ref();
    layer->SetLayerName(kSelectionLayerName);
    layer->SetMaskDisplayColor(m_selectionDisplayColor.r, m_selectionDisplayColor.g, m_selectionDisplayColor.b,
                               m_selectionDisplayColor.a);
    layer->SetMaskDisplayOpacity(m_selectionDisplayOpacity);
    m_selectionMaskLayer = layer;
}

// Empties the selection mask, or creates an empty one when there is none. Both the stored pixels
// and the fill become zero, since the fill is what shows outside the stored bounds.
void LayerStack::ClearSelectionMask()
{
    if (Layer* selection = m_selectionMaskLayer) {
        if (ilImage* image = selection->GetImage()) {
            const std::uint8_t zero = 0;
            LayerImagesImpl::fill(image, LayerImagesImpl::bounds(image), &zero);
            (void)image->setFill(ilPixel(ilUChar, 1, &zero));
        }
    } else {
        makeSelectionMaskLayer();
    }
    // The composite was built from the old selection. Building it again also decides afresh
    // whether the selection or the current layer's own masks confine painting.
    if (m_selectionMaskInUse)
        MakeMaskComposite();
    if (m_layerCount > 0)
        MakeAbove(m_aboveComposite, true);
}

// Scales the layer's pixels by the mask, using a temporary painter so that the stack's painter
// keeps its blend rule and masks. The tile is in layer pixels; maskDx and maskDy lead from there
// to mask pixels. A mask value of 128 leaves about half of a pixel. A missing image or an empty
// tile changes nothing.
void LayerStack::clearThroughMask(Layer* layer, ilImage* mask, const ilTile& tile, int maskDx, int maskDy)
{
    ilImage* colour = layer->GetImage();
    if (!colour || !mask || tile.empty())
        return;
    // The destination is multiplied by the mask: protected pixels (255) stay, open ones clear.
    aw::Reference<PaintOps> painter(new PaintOps(colour, 1));
    (void)painter->blend_func(eBlendZero, eBlendSrcAlpha);
    (void)painter->rect_copy(tile.x, tile.y, tile.nx, tile.ny, mask, tile.x + maskDx, tile.y + maskDy, nullptr,
                             1.0f, 1.0f);
}

// Fills the layer's bounds with zero through the stack's own painter, so whatever confines or
// records that painter's strokes applies here too.
void LayerStack::clearCurrentThroughPainter()
{
    PaintOps* painter = GetCurrentLayerPainter();
    ilImage* colour = m_currentLayer ? m_currentLayer->GetImage() : nullptr;
    if (!painter || !colour)
        return;
    const ilTile b = LayerImagesImpl::bounds(colour);
    // The rule must be plain replacement for this fill: under an "over" blend a fully transparent
    // pixel would change nothing. The former rule is put back afterwards if it could be read.
    BlendFactor source = eBlendOne, destination = eBlendZero;
    const bool saved = painter->get_blend_func(source, destination) == 0;
    (void)painter->blend_func(eBlendOne, eBlendZero);
    std::uint32_t zero = 0;
    if (!b.empty())
        (void)painter->rect_fill(b.x, b.y, b.nx, b.ny, &zero, nullptr);
    if (saved)
        (void)painter->blend_func(source, destination);
}

// Clears the current layer by one of three routes: through the selection, through the layer's own
// mask composite, or whole. It returns the bounds held before clearing, in layer pixels, so that a
// caller can redraw what vanished. The current layer must not be null; both callers check that and
// turn shape layers away.
ilTile LayerStack::clearCurrentLayerPixels(bool shrinkFirst)
{
    Layer* current = m_currentLayer;
    if (m_inProxy)
        EndProxy();
    current->CollapseStencil();
    // Shrinking comes before the bounds are read below, so the returned tile fits the content
    // closely.
    if (shrinkFirst)
        current->ShrinkBounds(false, false);
    if (PaintOps* p = GetCurrentLayerPainter())
        p->SetLowOrderBitImage(nullptr);
    ilImage* colour = current->GetImage();
    const ilTile b = LayerImagesImpl::bounds(colour);
    // The selection takes precedence over the layer's own masks. This route also records damage
    // and redraws by itself.
    if (m_selectionMaskInUse) {
        ClearLayerImageBySelMask(current->GetLayerHandle());
    } else if (m_maskComposite && !m_maskComposite->getBounds().empty()) {
        // The layer's own masks protect what they cover.
        const ilTile u = ilTileUnion(b, ilTileUnion(m_maskComposite->getBounds(), m_canvasBounds));
        // The composite lies in canvas pixels, hence the layer offset: with an offset of 20, layer
        // pixel 5 is governed by mask pixel 25.
        clearThroughMask(current, m_maskComposite.get(), u, current->getXOffset(), current->getYOffset());
        // Cleared by a painter of its own: the stack's painter's modified rectangle shows it.
        PaintOps* inner = m_painter.get();
        // Painters can wrap one another; the walk ends at the innermost, the one with no
        // implementation of its own. A null painter simply skips the report.
        while (inner && inner->implementation())
            inner = inner->implementation();
        if (inner)
            inner->tile_was_modified(u);
    } else {
        clearCurrentThroughPainter();
    }
    if (colour) {
        // The fill is zeroed as well, so that places without stored pixels read as clear. Four
        // bytes cover images of up to four channels. Shrinking afterwards lets the image give up
        // the area that was emptied.
        const std::uint8_t zero[4] = {0, 0, 0, 0};
        (void)colour->setFill(ilPixel(ilUChar, colour->getNumChans(), zero));
        if (ilSmartImage* smart = LayerImagesImpl::asSmart(colour))
            smart->ShrinkBounds_();
    }
    return b;
}

// Clears without recording damage here, so the caller sees to the redraw; with a selection in use,
// ClearLayerImageBySelMask does it on the way.
void LayerStack::ClearCurrentLayerImage()
{
    if (m_currentLayer && !As_ShapeLayer(m_currentLayer))
        (void)clearCurrentLayerPixels(false);
}

// Clears the layer and redraws both its former area and its remaining one. Both tiles come in
// layer pixels and are moved by the layer offset before they are reported as damage.
void LayerStack::ClearCurrentLayer()
{
    Layer* current = m_currentLayer;
    if (!current || As_ShapeLayer(current))
        return;
    // What was cleared must be redrawn too, not only what is left.
    ilTile cleared = clearCurrentLayerPixels(true);
    cleared.x += current->getXOffset();
    cleared.y += current->getYOffset();
    DamageRegion(cleared);
    // Read after clearing: pixels protected by a mask may still be there.
    ilTile left = current->getLayerBounds(true);
    left.x += current->getXOffset();
    left.y += current->getYOffset();
    DamageRegion(left);
    ForceUpdate();
}

void LayerStack::ClearLayerImageBySelMask(void* handle)
{
    Layer* named = GetLayerFromHandle(handle);
    Layer* current = m_currentLayer;
    if (!named || As_ShapeLayer(named) || !current)
        return;
    if (m_inProxy)
        EndProxy();
    current->ClearStencil();
    if (PaintOps* p = GetCurrentLayerPainter())
        p->SetLowOrderBitImage(nullptr);
    ilImage* colour = current->GetImage();
    const ilTile b = LayerImagesImpl::bounds(colour);

    Layer* selection = m_selectionMaskLayer;
    ilImage* selectionImage = selection ? selection->GetImage() : nullptr;
    const ilTile s = LayerImagesImpl::bounds(selectionImage);
    if (selection && selection->IsMaskActive() && !s.empty()) {
        // The tile covers the layer, the selection and the canvas. The offsets lead from layer to
        // selection pixels by way of the canvas: with a layer offset of 20 and a selection offset
        // of 5, layer pixel 10 is canvas pixel 30 and selection pixel 25, which is 10 + 15.
        const ilTile u = ilTileUnion(b, ilTileUnion(s, m_canvasBounds));
        clearThroughMask(current, selectionImage, u, current->getXOffset() - selection->getXOffset(),
                         current->getYOffset() - selection->getYOffset());
    } else {
        // With no active selection that has any area, nothing is protected and the whole layer is
        // cleared.
        clearCurrentThroughPainter();
        if (colour) {
            const std::uint8_t zero[4] = {0, 0, 0, 0};
            (void)colour->setFill(ilPixel(ilUChar, colour->getNumChans(), zero));
        }
    }
    if (named != current) {
        MakeAbove(m_aboveComposite, true);
        MakeBelow(m_belowComposite);
    }
    // This comes before the damage because it refreshes m_canvasBounds, the region reported next.
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    ForceUpdate();
}

void LayerStack::FillCurrentLayerWithCheckers(int size)
{
    Layer* current = m_currentLayer;
    ilImage* colour = current ? current->GetImage() : nullptr;
    if (!colour || As_ShapeLayer(current) || size <= 0)
        return;
    const ilTile v = m_canvasBounds;
    // Rounds up so that a partial square still covers the far edge: a width of 100 with squares of
    // 32 gives 131 / 32 = 4 columns. The 64-bit sum cannot overflow for a huge size, and a
    // negative extent gives no squares.
    const std::int64_t rows = (std::int64_t(std::max(v.ny, 0)) + size - 1) / size;
    const std::int64_t columns = (std::int64_t(std::max(v.nx, 0)) + size - 1) / size;
    const std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) {
            // Only the parity matters, so the low bits are passed and the narrowing to int loses
            // nothing.
            const std::uint32_t value = editFillIsOpaqueBlack(static_cast<int>(r & 1), static_cast<int>(c & 1)) ? black
                                                                                                                : white;
            (void)colour->fillTile3D(static_cast<int>(v.x + c * size), static_cast<int>(v.y + r * size), 0, size,
                                     size, 1, &value);
        }
    DamageRegion(m_canvasBounds);
    forceUpdateBeforeReset();
    PaintCoreHost::redrawAll();
    // The update region is reset last, after the update and the host's redraw, so the damage
    // recorded above is still there for them.
    ResetUpdateRegion();
}

// ---------------------------------------------------------------------------------------------
// Offsets

void LayerStack::SetCurrentLayerOffset(LayerStackTransform t, float x, float y, int index, bool redraw,
                                       bool unconstrained)
{
    // Moves the layer at index, held within limits around the canvas unless unconstrained, then
    // reports the old and new areas as damage. Shape layers and unknown indexes are left alone.
    Layer* layer = GetLayerFromIndex(index);
    if (!layer || As_ShapeLayer(layer))
        return;
    float ox = 0.0f, oy = 0.0f;
    layer->GetOffset(ox, oy);
    const ilTile l = layer->getLayerBounds(true);
    float nx = x, ny = y;
    if (!unconstrained) {
        // The content keeps touching the canvas: at least one column and row stay over it.
        const ilTile& v = m_canvasBounds;
        // Limits for the offset, not for the content's position. Content at x 10 and 50 wide on a
        // canvas from 0 and 100 wide gives -60 and 90, so a request for 200 becomes 90. The
        // differences are taken in 64 bits so that far-off bounds do not overflow.
        const float lowX = static_cast<float>(std::int64_t(v.x) - l.x - l.nx);
        const float highX = static_cast<float>(std::int64_t(v.x) - l.x + v.nx);
        const float lowY = static_cast<float>(std::int64_t(v.y) - l.y - l.ny);
        const float highY = static_cast<float>(std::int64_t(v.y) - l.y + v.ny);
        nx = lowX > x ? lowX : std::min(highX, x);
        ny = lowY > y ? lowY : std::min(highY, y);
    }
    if (nx != ox || ny != oy) {
        ilTile before = l;
        before.x += layer->getXOffset();
        before.y += layer->getYOffset();
        layer->SetOffset(t, nx, ny);
        // The cache is told of any change of offset, even one too small to alter the whole-pixel
        // position tested below.
        m_blendCache.NotifyLayerChanged(static_cast<unsigned int>(layer->ResourceID()));
        ilTile after = layer->getLayerBounds(true);
        after.x += layer->getXOffset();
        after.y += layer->getYOffset();
        // Damage is needed only when the whole-pixel position changed.
        if (before.x != after.x || before.y != after.y) {
            DamageRegion(ilTile(ilTileUnion(before, after), m_canvasBounds));
            if (redraw)
                ForceUpdate();
        }
    }
    startMarchingAntsIfWanted();
}

void LayerStack::SetCurrentLayerOffset(LayerStackTransform t, int x, int y, int index, bool redraw,
                                       bool unconstrained)
{
    // Forwards to the float version, which holds whole numbers exactly up to 16777216 in
    // magnitude.
    SetCurrentLayerOffset(t, static_cast<float>(x), static_cast<float>(y), index, redraw, unconstrained);
}

void LayerStack::GetCurrentLayerOffset(int& x, int& y, int index)
{
    // For an unknown index x and y keep what the caller put there, so they should be set
    // beforehand.
    if (Layer* layer = GetLayerFromIndex(index))
        layer->GetOffset(x, y);
}

void LayerStack::GetCurrentLayerOffset(float& x, float& y, int index)
{
    if (Layer* layer = GetLayerFromIndex(index))
        layer->GetOffset(x, y);
}

// Moves the stack offset into the layers so that the picture stays in place: a stack offset of 30
// and a layer offset of 20 become 0 and 50. The stack offset is zeroed only after the loop, which
// still adds it to each layer. Cached blends were made with the old offsets and are dropped.
void LayerStack::NormalizeLayerStackOffset()
{
    if (m_stackOffsetX != 0 || m_stackOffsetY != 0) {
        for (Layer* l = m_bottomLayer; l; l = l->GetLayerAbove())
            l->SetOffset(LayerStackTransform::sIdentity(), static_cast<float>(l->getXOffset() + m_stackOffsetX),
                         static_cast<float>(l->getYOffset() + m_stackOffsetY));
        m_blendCache.Clear();
    }
    m_stackOffsetX = m_stackOffsetY = 0;
}

// Undoes the placement from the outside in: first the view, then the stack offset, then the layer
// offset. A point that the view maps back to 100, with a stack offset of 30 and a layer offset of
// 20, ends at 50. For an unknown index the last step is skipped.
void LayerStack::ScreenToCurrentLayerCoords(float& x, float& y, int index)
{
    m_viewTransform.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    x -= static_cast<float>(m_stackOffsetX);
    y -= static_cast<float>(m_stackOffsetY);
    if (Layer* layer = GetLayerFromIndex(index)) {
        int ox = 0, oy = 0;
        layer->GetOffset(ox, oy);
        x -= static_cast<float>(ox);
        y -= static_cast<float>(oy);
    }
}

// ---------------------------------------------------------------------------------------------
// Cropping

void LayerStack::CropLayerToBrushClippingRect(void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return;
    // BrushClippingRectFor reads the stored canvas bounds, so they must be current before the
    // rectangle is taken.
    refreshCanvasBounds();
    const ilTile keep = BrushClippingRectFor(layer);
    if (ilImage* colour = layer->GetImage())
        LayerImagesImpl::fillOutside(colour, LayerImagesImpl::bounds(colour), keep);
    if (ilImage* stencil = layer->GetStencilImage())
        LayerImagesImpl::fillOutside(stencil, LayerImagesImpl::bounds(stencil), keep);
    // Runs after both images are cropped, so the bounds can close in on what is left.
    layer->ShrinkBounds(true, false);
}

void LayerStack::CropLayerToCanvasBounds(void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return;
    // The layer's offset may change here, so this comes before the kept rectangle is worked out
    // from it.
    layer->NormalizeLayerOffset();
    m_blendCache.Clear();
    refreshCanvasBounds();
    // The bare canvas without the brush margin, in layer pixels: an offset of 20 makes it start 20
    // to the left of the canvas origin.
    const ilTile keep(m_canvasBounds.x - layer->getXOffset(), m_canvasBounds.y - layer->getYOffset(), 0,
                      m_canvasBounds.nx, m_canvasBounds.ny, 1);
    if (ilImage* colour = layer->GetImage())
        LayerImagesImpl::fillOutside(colour, LayerImagesImpl::bounds(colour), keep);
    if (ilImage* stencil = layer->GetStencilImage())
        LayerImagesImpl::fillOutside(stencil, LayerImagesImpl::bounds(stencil), keep);
}

// ---------------------------------------------------------------------------------------------
// The mask composite

void LayerStack::MakeMaskComposite(ilTile*)
{
    // While composites are suspended nothing is built; clearing the flag records that the ones
    // held are out of date.
    if (m_compositesSuspended > 0)
        m_suspendedCompositesHold = false;
    if (m_compositesSuspended > 0 || PaintCore.InBrushStroke() || PaintCore.m_drawingBrushPreview)
        return;
    m_maskComposite = nullptr;
    Layer* selection = m_selectionMaskLayer;
    const ilTile s = selection ? selection->getLayerBounds(true) : ilTile();
    // An active, non-empty selection takes the place of the current layer's own masks. The
    // selection layer itself is excepted, otherwise painting on it would be confined by its own
    // content.
    if (selection && selection->IsMaskActive() && !s.empty() && m_currentLayer != selection) {
        m_selectionMaskInUse = true;
        // Must come before MakeMaskImage, which is given the canvas bounds refreshed here.
        UpdateBrushClippingRect();
        editAdopt(m_maskComposite, selection->MakeMaskImage(m_canvasBounds, true));
    } else {
        m_selectionMaskInUse = false;
        if (m_currentLayer) {
            UpdateBrushClippingRect();
            editAdopt(m_maskComposite, m_currentLayer->MakeMaskImage(m_canvasBounds, false));
        }
    }
    if (m_maskComposite && !PaintCore.InBrushStroke()) {
        if (m_currentLayer && m_basePainter)
            m_basePainter->retarget(m_currentLayer->GetImage(), false, false);
        // The painter chain is taken back to the base painter, aimed at the current layer, and the
        // masking painter made for the old composite is let go. GetCurrentLayerPainter is then
        // called for its effect alone; its result is not used.
        m_maskingPainter = nullptr;
        m_painter = m_basePainter;
        GetCurrentLayerPainter();
    }
}
