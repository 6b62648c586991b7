// The layer stack's selection: editing the selection mask (subtracting coverage, protecting
// everything, showing it), its accessors and display opacity, and cropping a layer to a
// rectangle.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "PaintOps.h"
#include "ilSIDImage.h"
#include "ilSmartImage.h"

#include <cmath>
#include <cstdint>

namespace {

// Half away from zero, clamped into the range of int (NaN gives 0).
int selectionRound(float v)
{
    if (!(v == v))
        return 0;
    // Adding the half in double keeps a value just below 0.5 from rounding up to 1; 2.5 gives 3
    // and -2.5 gives -3.
    const double r = v > 0.0f ? std::floor(static_cast<double>(v) + 0.5) : -std::floor(0.5 - static_cast<double>(v));
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

} // namespace

void LayerStack::SubtractFromSelection(ilSIDImage* image, float dx, float dy)
{
    if (!m_selectionMaskLayer)
        ClearSelectionMask();
    // The layer is tested again after ClearSelectionMask. If there is still none, nothing is
    // subtracted, yet the composites further down are rebuilt all the same.
    ilImage* mask = m_selectionMaskLayer ? m_selectionMaskLayer->GetImage() : nullptr;
    if (image && mask) {
        const ilTile b = LayerImagesImpl::bounds(image);
        if (!b.empty()) {
            // The destination keeps (1 - coverage): what the image covers is opened.
            aw::Reference<PaintOps> painter(new PaintOps(mask, 1));
            (void)painter->blend_func(eBlendZero, eBlendOneMinusSrcAlpha);
            // Summed in 64 bits so that a far shift cannot overflow; a position outside int skips
            // the copy. With b.x 10 and dx -2.5 the column is 10 - 3 = 7.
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
    const std::uint8_t all = 255;
    // Both steps are needed: this one writes the pixels inside the image's bounds, and the fill
    // value covers what lies outside them.
    LayerImagesImpl::fill(image, LayerImagesImpl::bounds(image), &all);
    (void)image->setFill(ilPixel(ilUChar, 1, &all));
    if (m_selectionMaskInUse)
        MakeMaskComposite();
}

void LayerStack::SetSelectionMaskActive(bool active)
{
    Layer* selection = m_selectionMaskLayer;
    if (!selection)
        return;
    const bool changed = selection->IsMaskActive() != active;
    selection->SetMaskActive(active);
    // Read before SetLayerActive, which can alter the visibility compared here.
    const bool visibilityChanges = selection->IsVisible() != active;
    SetLayerActive(m_layerCount + 1, active, 1);
    // Showing or hiding rebuilds the mask composite; without a visibility change the composite
    // must still follow the new state, or painting stays confined by the old one.
    if (changed && !visibilityChanges)
        MakeMaskComposite();
}

// An inactive mask gives null just as a missing one does, whereas GetSelMaskOffset does not look
// at the active state.
ilSmartImage* LayerStack::GetSelMaskImg() const
{
    Layer* selection = m_selectionMaskLayer;
    if (!selection || !selection->IsMaskActive())
        return nullptr;
    return LayerImagesImpl::asSmart(selection->GetImage());
}

// Without a mask layer x and y keep the caller's values, so they must be set beforehand.
void LayerStack::GetSelMaskOffset(int& x, int& y) const
{
    if (m_selectionMaskLayer)
        m_selectionMaskLayer->GetOffset(x, y);
}

// The value is stored even while the selection is hidden or absent; only a visible one is updated
// and redrawn at once.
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
    // Must precede the reads of offset and image: a proxied layer holds a working image and a
    // previewed offset, and Layer::EndProxy puts the saved ones back, so a crop of the working
    // image would be lost.
    if (m_inProxy)
        EndProxy();
    if (m_currentLayer)
        m_currentLayer->ClearStencil();
    // The tile is moved into the layer's own pixels: x 100 on a layer offset by 30 becomes 70.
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
