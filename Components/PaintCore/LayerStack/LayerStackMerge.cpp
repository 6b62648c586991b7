// The layer stack's merges (one layer into another, and every layer into the lowest), the full
// composite of the canvas in a new image, and the bounds of everything visible.
//
// A merge must keep what the canvas showed. The receiving layer's own stencil, the stencil
// composite of the stencil layers above it and its opacity are baked into its pixels before
// anything is drawn into them, and its stencil layers then go: they hid only the receiving
// layer's old pixels, never what is merged on top of them. A stencil layer's own pixels (the
// tint it is shown with) are never part of the picture, so no merge draws one.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

namespace {

void mergeBlendOver(PaintOps* painter) { (void)painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha); }
void mergeBlendCopy(PaintOps* painter) { (void)painter->blend_func(eBlendOne, eBlendZero); }

bool mergeIsMaskOrStencil(const Layer* layer) { return layer->IsMaskLayer() || layer->IsStencilLayer(); }

// Deletes the run of mask and stencil layers directly above owner (only the stencil layers when
// stencilsOnly), lowest first, through the stack's own deletion or removal.
template <class Drop>
void mergeDropRunAbove(Layer* owner, bool stencilsOnly, Drop drop)
{
    Layer* layer = owner->GetLayerAbove();
    while (layer && mergeIsMaskOrStencil(layer)) {
        Layer* next = layer->GetLayerAbove();
        if (!stencilsOnly || layer->IsStencilLayer())
            drop(layer);
        layer = next;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Merging

void LayerStack::mergeBakeTarget(Layer* target)
{
    if (mergeIsMaskOrStencil(target)) {
        // One-channel layers have no stencil composite; their pixels are what they are.
        target->CollapseStencil();
        target->CollapseOpacity();
        return;
    }
    // The pixels become what the full composite draws for the layer: its stencilled image over
    // the same region (its exact bounds, or the canvas for a layer not transparent beyond them),
    // built the same way and so equal to the last bit: the blends round differently when the
    // same pixels are reached through other tiles.
    target->ShrinkBounds(true, false);
    ilImage* colour = target->GetImage();
    const ilTile region = compositeRegionOf(target);
    if (colour && !region.empty()) {
        ilTile tile = region;
        ilImage* shown = target->GetStencilledImage(&tile, false, true);
        if (shown && shown != colour) {
            const ilTile b = LayerImagesImpl::bounds(colour);
            LayerImagesImpl::copy(colour, region.x, region.y, shown, region);
            LayerImagesImpl::keepBounds(colour, ilTileUnion(b, region));
        }
    }
    target->MakeBlankStencil();
    target->SetOpacity(1.0f);
    target->SetThumbnailDirty();
    // Its stencil layers are about to go; the composite they made must not outlive them.
    target->SetStencilCompositeDirty(true);
}

void LayerStack::mergeDraw(Layer* source, Layer* target)
{
    PaintOps* painter = m_basePainter.get();
    if (!painter)
        return;
    // Over the region the full composite draws it in (a one-channel layer: its bounds), so that
    // the merged pixels are the ones it showed, also beyond its bounds when its image is not
    // transparent there.
    source->ShrinkBounds(true, false);
    ilImage* image = nullptr;
    ilTile b;
    if (mergeIsMaskOrStencil(source)) {
        image = source->GetImage();
        b = LayerImagesImpl::bounds(image);
    } else {
        b = compositeRegionOf(source);
        if (!b.empty())
            image = source->GetStencilledImage(&b, false, true);
    }
    if (!image || b.nx <= 0 || b.ny <= 0 || b.nz <= 0)
        return;
    const int dx = source->getXOffset() - target->getXOffset();
    const int dy = source->getYOffset() - target->getYOffset();
    mergeBlendOver(painter);
    painter->SetPSDBlendMode(source->GetLayerBlendMode());
    (void)painter->rect_copy(b.x + dx, b.y + dy, b.nx, b.ny, image, b.x, b.y, nullptr, 1.0f, 1.0f);
    mergeBlendCopy(painter);
    painter->SetPSDBlendMode(kPSDNormal);
}

void LayerStack::MergeLayers(void* upper, void* lower, bool)
{
    if (m_inProxy)
        EndProxy();
    if (Layer::sIdFromHandle(upper) == Layer::kNoLayer || Layer::sIdFromHandle(lower) == Layer::kNoLayer)
        return;
    Layer* source = GetLayerFromHandle(upper);
    Layer* target = GetLayerFromHandle(lower);
    // A layer merged into itself would be drawn into its own pixels and then released.
    if (!source || !target || source == target)
        return;
    const bool hidden = !source->IsVisible() || !target->IsVisible();

    m_currentLayer = target;
    target->SetVisible(true);
    GetCurrentLayerPainter();
    if (As_ShapeLayer(source) || As_ShapeLayer(target) || source == m_selectionMaskLayer ||
        target == m_selectionMaskLayer)
        return;

    mergeBakeTarget(target);
    // By the layers' own handles: the handle of the current layer now names the target.
    CropLayerToBrushClippingRect(source->GetLayerHandle());
    CropLayerToBrushClippingRect(target->GetLayerHandle());
    if (m_basePainter)
        m_basePainter->retarget(target->GetImage(), false, false);
    mergeDraw(source, target);

    const auto deleteLayer = [this](Layer* layer) { DeleteLayer(layer); };
    if (!source->IsMaskLayer())
        mergeDropRunAbove(source, false, deleteLayer);
    RemoveLayerFromStack(source);
    releaseLayer(source);
    if (!target->IsMaskLayer())
        mergeDropRunAbove(target, false, deleteLayer);
    target->SetStencilCompositeDirty(true);

    m_currentLayer = target;
    target->SetVisible(true);
    GetCurrentLayerPainter();
    MakeAbove(m_aboveComposite, true);
    MakeBelow(m_belowComposite);
    if (hidden) {
        UpdateBrushClippingRect();
        DamageRegion(m_canvasBounds);
        PaintCoreHost::forceUpdate(m_viewer);
    }
    updateLayerFlags();
    Notify(true);
}

void LayerStack::MergeAllLayers(bool visibleOnly)
{
    if (m_inProxy)
        EndProxy();
    GetCurrentLayerPainter();
    if (!m_basePainter)
        return;

    Layer* base = m_bottomLayer;
    if (visibleOnly) {
        while (base && (!base->IsVisible() || mergeIsMaskOrStencil(base)))
            base = base->GetLayerAbove();
    }
    if (!base)
        return;

    m_currentLayer = base;
    mergeBakeTarget(base);
    const auto dropLayer = [this](Layer* layer) {
        RemoveLayerFromStack(layer);
        releaseLayer(layer);
    };
    mergeDropRunAbove(base, true, dropLayer);
    m_basePainter->retarget(base->GetImage(), false, false);
    mergeBlendOver(m_basePainter.get());

    // The walk: each merged layer leaves the list, and its stencil layers with it; what stays
    // (background layers, hidden layers and masks when only the visible ones merge, and the
    // stencil layers of layers that stay) is walked past.
    Layer* walk = base;
    for (;;) {
        Layer* next = visibleOnly ? walk->GetNextActive(true) : walk->GetLayerAbove();
        if (!next)
            break;
        if (next->GetLayerFlags() & eLayerBackground) {
            walk = next;
            continue;
        }
        if (next->IsStencilLayer()) {
            walk = next;
            continue;
        }
        if (next->IsMaskLayer()) {
            // Only reached when every layer merges.
            dropLayer(next);
            continue;
        }
        mergeDraw(next, base);
        mergeDropRunAbove(next, true, dropLayer);
        dropLayer(next);
    }

    PaintCoreHost::notifyLayerStackChanged(false);
    mergeBlendCopy(m_basePainter.get());
    m_currentLayer = base;
    base->SetVisible(true);
    base->SetStencilCompositeDirty(true);
    MakeBelow(m_belowComposite);
    MakeAbove(m_aboveComposite, true);
    updateLayerFlags();
    Notify(true);

    // Merged hidden layers change what the canvas shows.
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    recompositeNow();
    PaintCoreHost::redrawAll();
}

// ---------------------------------------------------------------------------------------------
// Full composites and bounds

ilSmartImage* LayerStack::CompositeAll(unsigned flagMask)
{
    const std::uint8_t transparent[4] = {0, 0, 0, 0};
    auto* result = new ilSmartImage(ilPixel(ilUChar, 4, transparent));
    result->ref();
    const std::uint32_t fill = (flagMask & 0x8000u) ? GetPackedBackgroundColor() : 0u;
    UpdateBrushClippingRect();
    LayerImagesImpl::fill(result, m_canvasBounds, &fill);

    aw::Reference<PaintOps> painter(new PaintOps(result, 1));
    mergeBlendOver(painter.get());
    for (Layer* layer = m_bottomLayer; layer; layer = layer->GetLayerAbove()) {
        if (!(layer->GetLayerFlags() & flagMask) || !isDrawn(layer))
            continue;
        layer->ShrinkBounds(true, false);
        drawLayerInto(layer, painter.get());
    }
    return result;
}

ilTile LayerStack::getMinimumBounds()
{
    ilTile bounds(0, 0, 0, 0, 0, 1);
    for (Layer* layer = m_bottomLayer; layer; layer = layer->GetLayerAbove()) {
        if (!layer->IsVisible() || layer->GetOpacity() <= Layer::kInvisible)
            continue;
        layer->ShrinkBounds(false, false);
        ilTile b = layer->getLayerBounds(true);
        b.x += layer->getXOffset();
        b.y += layer->getYOffset();
        bounds = ilTileUnion(bounds, b);
    }
    return bounds;
}
