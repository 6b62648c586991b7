// The layer stack's selection: editing the selection mask (subtracting coverage, protecting
// everything, showing it), its accessors and display opacity, and cropping a layer to a
// rectangle.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "LineSeg.h"
#include "PaintOps.h"
#include "ShapeFillRenderer.h"
#include "ilSIDImage.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Half away from zero, clamped into the range of int (NaN gives 0).
int selectionRound(float v)
{
    if (!(v == v))
        return 0;
    const double r = v > 0.0f ? std::floor(static_cast<double>(v) + 0.5) : -std::floor(0.5 - static_cast<double>(v));
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

// A coordinate whose fractional part (as an absolute value) is exactly 0, 1/4, 1/2 or 3/4 is
// moved by 1/255, so that no lasso vertex lies on a pixel edge or centre, where the scan's
// samples fall.
float selectionNudge(float v)
{
    const float fraction = std::fabs(v - std::trunc(v));
    if (fraction == 0.0f || fraction == 0.25f || fraction == 0.5f || fraction == 0.75f)
        return v + 0.003921569f;
    return v;
}

// The part of [low, high] (whole pixels, inclusive) that lies in [clipLow, clipHigh), as a start
// and an extent; the extent is 0 or less when they do not meet.
void selectionClipSpan(double low, double high, int clipLow, int clipExtent, int& start, int& extent)
{
    const double from = std::max(low, double(clipLow));
    const double to = std::min(high, double(clipLow) + clipExtent);
    if (!(from < to)) {
        start = clipLow;
        extent = 0;
        return;
    }
    start = static_cast<int>(from);
    extent = static_cast<int>(to - from);
}

struct SelectionPoint {
    float x, y;
};

// Cuts the closed polygon to the rectangle [x0, x1] by [y0, y1], one side at a time: the parts
// outside a side are replaced by the stretch of that side between where the polygon leaves and
// re-enters, so every point inside keeps its crossing count.
void selectionClipPolygon(std::vector<SelectionPoint>& polygon, double x0, double y0, double x1, double y1)
{
    std::vector<SelectionPoint> out;
    for (int side = 0; side < 4 && !polygon.empty(); ++side) {
        // Signed distance inside the side (>= 0 inside).
        auto inside = [&](const SelectionPoint& p) {
            switch (side) {
            case 0:
                return double(p.x) - x0;
            case 1:
                return x1 - double(p.x);
            case 2:
                return double(p.y) - y0;
            default:
                return y1 - double(p.y);
            }
        };
        out.clear();
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const SelectionPoint& a = polygon[i];
            const SelectionPoint& b = polygon[(i + 1) % n];
            const double da = inside(a), db = inside(b);
            if (da >= 0.0)
                out.push_back(a);
            if ((da >= 0.0) != (db >= 0.0)) {
                const double t = da / (da - db);
                SelectionPoint cut{static_cast<float>(double(a.x) + t * (double(b.x) - double(a.x))),
                                   static_cast<float>(double(a.y) + t * (double(b.y) - double(a.y)))};
                // Exactly on the side, whatever the rounding of t.
                if (side == 0)
                    cut.x = static_cast<float>(x0);
                else if (side == 1)
                    cut.x = static_cast<float>(x1);
                else if (side == 2)
                    cut.y = static_cast<float>(y0);
                else
                    cut.y = static_cast<float>(y1);
                out.push_back(cut);
            }
        }
        polygon.swap(out);
    }
}

} // namespace

int LayerStack::LassoSelection(const float* points, int count)
{
    if (!points || count <= 0)
        return 0;
    if (!m_selectionMaskLayer)
        ClearSelectionMask();
    Layer* selection = m_selectionMaskLayer;
    if (!selection)
        return 0;
    selection->SetMaskActive(true);
    SetLayerActive(m_layerCount + 1, true, 1);

    // Points that do not convert to finite coordinates are left out of the polygon: an edge
    // through them has no place on any scan line.
    std::vector<SelectionPoint> polygon;
    polygon.reserve(static_cast<std::size_t>(count));
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (int i = 0; i < count; ++i) {
        float x = points[2 * i], y = points[2 * i + 1];
        ScreenToCurrentLayerCoords(x, y, m_layerCount + 1);
        x = selectionNudge(x);
        y = selectionNudge(y);
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (polygon.empty()) {
            minX = maxX = x;
            minY = maxY = y;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        polygon.push_back({x, y});
    }
    if (polygon.empty())
        return 0;

    // The render tile: the points' box with 4 pixels about it, cut to the area strokes may paint
    // (the canvas with the brush clipping margin, in the selection's pixels), so that points far
    // off the canvas never ask for more than that area's pixels.
    refreshCanvasBounds();
    const ilTile clip = BrushClippingRectFor(selection);
    ilTile tile(0, 0, 0, 0, 0, 1);
    selectionClipSpan(std::trunc(double(minX)) - 4.0, std::trunc(double(maxX)) + 4.0, clip.x, clip.nx, tile.x,
                      tile.nx);
    selectionClipSpan(std::trunc(double(minY)) - 4.0, std::trunc(double(maxY)) + 4.0, clip.y, clip.ny, tile.y,
                      tile.ny);
    if (tile.nx <= 0 || tile.ny <= 0)
        return 0;

    // The polygon cut to a rectangle a little larger than the tile: the coverage inside the tile
    // stays the same, and the scan never meets the far-off coordinates whose float rounding would
    // make it miscount its crossings.
    selectionClipPolygon(polygon, double(tile.x) - 2.0, double(tile.y) - 2.0, double(tile.x) + tile.nx + 2.0,
                         double(tile.y) + tile.ny + 2.0);
    const int kept = static_cast<int>(polygon.size());
    std::unique_ptr<LineSeg[]> segments(kept > 0 ? new LineSeg[static_cast<std::size_t>(kept)] : nullptr);
    for (int i = 0; i < kept; ++i) {
        const SelectionPoint& a = polygon[static_cast<std::size_t>(i)];
        const SelectionPoint& b = polygon[static_cast<std::size_t>((i + 1) % kept)];
        segments[static_cast<std::size_t>(i)] = LineSeg{a.x, a.y, b.x - a.x, b.y - a.y};
    }

    ShapeFillRenderer renderer(segments.release(), kept, tile);
    ilSmartImage* coverage = renderer.GetShapeMask();
    if (!coverage)
        return 0;
    SubtractFromSelection(coverage, 0.0f, 0.0f);
    return 1;
}

void LayerStack::SubtractFromSelection(ilSIDImage* image, float dx, float dy)
{
    if (!m_selectionMaskLayer)
        ClearSelectionMask();
    ilImage* mask = m_selectionMaskLayer ? m_selectionMaskLayer->GetImage() : nullptr;
    if (image && mask) {
        const ilTile b = LayerImagesImpl::bounds(image);
        if (!b.empty()) {
            // The destination keeps (1 - coverage): what the image covers is opened.
            aw::Reference<PaintOps> painter(new PaintOps(mask, 1));
            (void)painter->blend_func(eBlendZero, eBlendOneMinusSrcAlpha);
            const std::int64_t x = std::int64_t(b.x) + selectionRound(dx);
            const std::int64_t y = std::int64_t(b.y) + selectionRound(dy);
            if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
                (void)painter->rect_copy(static_cast<int>(x), static_cast<int>(y), b.nx, b.ny, image, b.x, b.y,
                                         nullptr, 1.0f, 1.0f);
        }
    }
    if (m_selectionMaskInUse)
        MakeMaskComposite();
    if (m_layerCount > 0)
        MakeAbove(m_aboveComposite, true);
}

void LayerStack::FillSelectionMask()
{
    Layer* selection = m_selectionMaskLayer;
    ilImage* image = selection ? selection->GetImage() : nullptr;
    if (!image)
        return;
    // Filled over the canvas as well as over its present bounds: a mask that protects only
    // through its fill value has no bounds, and would count as empty (not in use, and nothing to
    // clear) although it protects everything.
    const std::uint8_t all = 255;
    refreshCanvasBounds();
    ilTile canvas = m_canvasBounds;
    canvas.x -= selection->getXOffset();
    canvas.y -= selection->getYOffset();
    LayerImagesImpl::fill(image, ilTileUnion(LayerImagesImpl::bounds(image), canvas), &all);
    (void)image->setFill(ilPixel(ilUChar, 1, &all));
    MakeMaskComposite();
}

void LayerStack::SetSelectionMaskActive(bool active)
{
    Layer* selection = m_selectionMaskLayer;
    if (!selection)
        return;
    const bool changed = selection->IsMaskActive() != active;
    selection->SetMaskActive(active);
    const bool visibilityChanges = selection->IsVisible() != active;
    SetLayerActive(m_layerCount + 1, active, 1);
    // Showing or hiding rebuilds the mask composite; without a visibility change the composite
    // must still follow the new state, or painting stays confined by the old one.
    if (changed && !visibilityChanges)
        MakeMaskComposite();
}

ilImage* LayerStack::GetSelectionMaskState(int& x, int& y, bool& active) const
{
    Layer* selection = m_selectionMaskLayer;
    x = y = 0;
    active = false;
    if (!selection)
        return nullptr;
    selection->GetOffset(x, y);
    active = selection->IsMaskActive();
    return selection->GetImage();
}

void LayerStack::SetSelectionMaskState(ilImage* image, int x, int y, bool active)
{
    if (!image)
        return;
    if (!m_selectionMaskLayer)
        ClearSelectionMask();
    Layer* selection = m_selectionMaskLayer;
    if (!selection)
        return;
    selection->SetImage(aw::Reference<ilSmartImage>(LayerImagesImpl::seededCopy(image)).get());
    selection->SetOffset(static_cast<float>(x), static_cast<float>(y));
    selection->SetMaskActive(active);
    SetLayerActive(m_layerCount + 1, active, 1);
    MakeMaskComposite();
    if (m_layerCount > 0)
        MakeAbove(m_aboveComposite, true);
    RedrawEntireCanvas(false, true);
}

ilSmartImage* LayerStack::GetSelMaskImg() const
{
    Layer* selection = m_selectionMaskLayer;
    if (!selection || !selection->IsMaskActive())
        return nullptr;
    return LayerImagesImpl::asSmart(selection->GetImage());
}

void LayerStack::GetSelMaskOffset(int& x, int& y) const
{
    if (m_selectionMaskLayer)
        m_selectionMaskLayer->GetOffset(x, y);
}

void LayerStack::SetSelectionDefaultDisplayOpacity(float opacity)
{
    m_selectionDisplayOpacity = opacity;
    Layer* selection = m_selectionMaskLayer;
    if (selection && selection->IsVisible()) {
        selection->SetMaskDisplayOpacity(opacity);
        RedrawEntireCanvas(false, true);
    }
}

void LayerStack::CropLayer(const ilTile& tile, void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer || As_ShapeLayer(layer))
        return;
    if (m_inProxy)
        EndProxy();
    if (m_currentLayer)
        m_currentLayer->ClearStencil();
    ilTile keep = tile;
    keep.x -= layer->getXOffset();
    keep.y -= layer->getYOffset();
    if (ilImage* colour = layer->GetImage()) {
        const ilTile b = LayerImagesImpl::bounds(colour);
        const std::uint8_t zero[4] = {0, 0, 0, 0};
        if (!b.empty())
            (void)colour->fillTile3D(b.x, b.y, 0, b.nx, b.ny, 1, zero, nullptr, &keep);
    }
    if (layer != m_currentLayer) {
        MakeAbove(m_aboveComposite, true);
        MakeBelow(m_belowComposite);
    }
}
