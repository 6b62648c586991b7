// The layer stack's smooth flood fill: where the click lands, what is sampled and filled, the
// fill colour, and the display of the filled region. SketchFloodFillOperation computes the mask.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "PaintCoreHost.h"
#include "PaintCoreMath.h"
#include "PaintOps.h"
#include "SketchFloodFillOperation.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cstdint>

namespace {

// A colour channel (0 to 1) as a byte, held to the byte range.
std::uint32_t floodFillByte(float c)
{
    const int v = PaintCoreMath::truncToInt(static_cast<double>(c * 255.0f + 0.5f));
    return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
}

// A colour whose red, green or blue exceeds its alpha cannot be premultiplied: it is taken as
// straight and premultiplied, with near-0 and near-1 channels snapped.
PaintColor floodPremultiplied(PaintColor c)
{
    if (!(c.r > c.a + 0.002f || c.g > c.a + 0.002f || c.b > c.a + 0.002f))
        return c;
    c.r *= c.a;
    c.g *= c.a;
    c.b *= c.a;
    for (float* v : {&c.r, &c.g, &c.b, &c.a}) {
        if (*v < 0.0001f)
            *v = 0.0f;
        else if (*v > 0.9999f)
            *v = 1.0f;
    }
    return c;
}

} // namespace

void LayerStack::FloodOperationDeleter::operator()(SketchFloodFillOperation* operation) const { delete operation; }

void LayerStack::DoSmoothFloodFill(int x, int y, float tolerance, PaintColor colour, bool allLayers, void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer || As_ShapeLayer(layer))
        return;
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    ScreenToCurrentLayerCoords(fx, fy, GetIndexFromLayer(layer));
    int sx = PaintCoreMath::truncToInt(static_cast<double>(fx + 0.5f));
    int sy = PaintCoreMath::truncToInt(static_cast<double>(fy + 0.5f));
    UpdateBrushClippingRect();
    const ilTile canvas = m_canvasBounds;
    const int ox = layer->getXOffset(), oy = layer->getYOffset();
    // The right and bottom edges are included: one column and one row beyond the canvas count.
    const std::int64_t left = std::int64_t(canvas.x) - ox, top = std::int64_t(canvas.y) - oy;
    if (sx < left || sx > left + canvas.nx || sy < top || sy > top + canvas.ny)
        return;

    ilImage* target = layer->GetImage();
    if (!LayerImagesImpl::asSmart(target))
        return;
    // The all-layers fill samples what the canvas shows: every layer over the background.
    aw::Reference<ilSmartImage> composite;
    if (allLayers) {
        composite = CompositeAll(0xFFFFFFFFu);
        // The reference took its own count; the one CompositeAll gave the caller goes.
        ilImage::sRelease(composite.get());
    }
    ilSmartImage* sampled = allLayers ? composite.get() : LayerImagesImpl::asSmart(target);
    if (!sampled)
        return;

    m_fillColor = floodPremultiplied(colour);
    sampled->ForceShrinkAttempt(false);
    ilTile region;
    if (allLayers) {
        region = getMinimumBounds();
        // The flood works in canvas coordinates; the blend addresses the layer at its offset.
        sx = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(sx) + ox, INT32_MIN, INT32_MAX));
        sy = static_cast<int>(std::clamp<std::int64_t>(std::int64_t(sy) + oy, INT32_MIN, INT32_MAX));
    } else {
        region = layer->getLayerBounds(true);
        if (region.nx <= 0 || region.ny <= 0 || region.nz <= 0) {
            // An empty layer: the flood would fill everything, so the canvas is filled at once.
            FillCurrentLayer();
            return;
        }
    }
    m_deferredUpdate = true;
    m_resetAfterUpdate = true;

    m_floodOperation.reset();
    m_floodOperation.reset(
        new SketchFloodFillOperation(canvas, region, ox, oy, layer->IsMaskLayer(), allLayers, allLayers));
    m_floodOperation->DoFlood(sx, sy, tolerance, sampled);
    m_floodOperation->BlendSolidColor(m_fillColor, target);
    // The compositor's cached runs and the thumbnail hold the old pixels.
    NotifyLayerChanged(layer);
    layer->SetThumbnailDirty();
    UpdateFloodFilledRegion(layer, allLayers);
    if (!m_inProxy)
        m_floodOperation.reset();
}

void LayerStack::FillCurrentLayer()
{
    PaintOps* painter = GetCurrentLayerPainter();
    Layer* current = m_currentLayer;
    if (!painter || !current)
        return;
    std::uint32_t value = floodFillByte(m_fillColor.r) | floodFillByte(m_fillColor.g) << 8 |
                          floodFillByte(m_fillColor.b) << 16 | floodFillByte(m_fillColor.a) << 24;
    if (current->IsMaskLayer())
        value = floodFillByte(m_fillColor.a) * 0x01010101u;
    UpdateBrushClippingRect();
    int ox = 0, oy = 0;
    current->GetOffset(ox, oy);
    const ilTile canvas = m_canvasBounds;
    BlendFactor source = eBlendOne, destination = eBlendZero;
    const bool saved = painter->get_blend_func(source, destination) == 0;
    (void)painter->blend_func(eBlendOne, eBlendZero);
    if (!canvas.empty())
        (void)painter->rect_fill(static_cast<int>(std::int64_t(canvas.x) - ox), static_cast<int>(std::int64_t(canvas.y) - oy),
                                 canvas.nx, canvas.ny, &value, nullptr);
    if (saved)
        (void)painter->blend_func(source, destination);
    NotifyLayerChanged(current);
    current->SetThumbnailDirty();
    RedrawEntireCanvas(false, false);
    PaintCoreHost::redrawAll();
}

void LayerStack::UpdateFloodFilledRegion(Layer* layer, bool allLayers)
{
    if (!m_floodOperation)
        return;
    ilTile r;
    m_floodOperation->GetFillBoundingRegion(r);
    // The bounding region stops one short of the fill box's far column and row, but the blend
    // wrote there too (the last pixel of a run, often a visible part of a rim): the screen must
    // show it. Beyond the canvas the update region is cut anyway.
    r.nx = static_cast<int>(std::min<std::int64_t>(std::int64_t(r.nx) + 1, INT32_MAX));
    r.ny = static_cast<int>(std::min<std::int64_t>(std::int64_t(r.ny) + 1, INT32_MAX));
    if (!allLayers && layer) {
        r.x += layer->getXOffset();
        r.y += layer->getYOffset();
    }
    m_updateRegion = ilTileUnion(m_updateRegion, r);
    (void)GetUpdateRegion();
    recompositeNow();
    ForceUpdate();
    // What the host's redraw picks up.
    m_updateRegion = r;
}
