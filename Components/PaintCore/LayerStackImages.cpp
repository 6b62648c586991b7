// The layer stack's images of layers: the raw colour image, the derived image that copying,
// the selection tools and the file formats take (with the selection and the background applied),
// and replacing a layer's pixels wholesale.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerImagesImpl.h"
#include "PaintOps.h"
#include "ilSIDImage.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <cstdint>

namespace {

// A painter of its own on target, with a blend rule, copying source's region (sx, sy) of size
// (w, h) to (x, y).
void imagesBlendCopy(ilImage* target, BlendFactor source, BlendFactor destination, int x, int y, int w, int h,
                     ilImage* from, int sx, int sy)
{
    if (!target || !from || w <= 0 || h <= 0)
        return;
    aw::Reference<PaintOps> painter(new PaintOps(target, 1));
    (void)painter->blend_func(source, destination);
    (void)painter->rect_copy(x, y, w, h, from, sx, sy, nullptr, 1.0f, 1.0f);
}

// The same painter filling a tile with one packed pixel.
void imagesBlendFill(ilImage* target, BlendFactor source, BlendFactor destination, const ilTile& tile,
                     std::uint32_t pixel)
{
    if (!target || tile.empty())
        return;
    aw::Reference<PaintOps> painter(new PaintOps(target, 1));
    (void)painter->blend_func(source, destination);
    (void)painter->rect_fill(tile.x, tile.y, tile.nx, tile.ny, &pixel, nullptr);
}

bool imagesTileHasArea(const ilTile& t) { return t.nx > 0 && t.ny > 0 && t.nz > 0; }

} // namespace

void LayerStack::replaceColorImageOf(Layer* layer, ilImage* image)
{
    const aw::Reference<ilImage> old(layer->GetImage());
    layer->SetImage(image);
    if (m_basePainter && old && m_basePainter->target_img() == old.get())
        m_basePainter->retarget(image, false, false);
}

ilSmartImage* LayerStack::GetRawLayerImage(int& x, int& y, void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return nullptr;
    ilSmartImage* image = LayerImagesImpl::asSmart(layer->GetImage());
    if (image)
        image->ForceShrinkAttempt(false);
    x = layer->getXOffset();
    y = layer->getYOffset();
    return image;
}

aw::Reference<ilSmartImage> LayerStack::GetLayerImage(int& x, int& y, void* handle, bool withBackground,
                                                      bool inSelection, bool backgroundFirst)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return nullptr;
    const int lx = layer->getXOffset(), ly = layer->getYOffset();
    const bool isMask = layer->IsMaskLayer();

    // The pixels as the compositor sees them; held, because the shared stencilled image is
    // replaced by the next build on any layer.
    aw::Reference<ilImage> source;
    if (isMask) {
        layer->RenderLayer(true, false);
        source = layer->GetImage();
    } else {
        source = layer->GetStencilledImage(nullptr, true, false);
    }
    if (!source)
        return nullptr;
    const ilTile sourceBounds = LayerImagesImpl::bounds(source.get());

    Layer* selection = m_selectionMaskLayer;
    aw::Reference<ilSmartImage> result;
    ilTile tile;
    bool tileKnown = false; // the inverted cases know the tile without a shrink
    bool plain = false;

    if (layer == selection) {
        if (layer->isMaskInverted()) {
            result.reset(new ilSmartImage(source->getFill()));
            LayerImagesImpl::copy(result.get(), sourceBounds.x + lx, sourceBounds.y + ly, source.get(),
                                  sourceBounds);
            result->SetBounds_(m_canvasBounds, 1);
            x = y = 0;
            tile = m_canvasBounds;
            tileKnown = true;
        } else {
            result.reset(LayerImagesImpl::seededCopy(source.get()));
            x = lx;
            y = ly;
        }
    } else if (inSelection && selection && selection->IsMaskActive() &&
               imagesTileHasArea(selection->getLayerBounds(true))) {
        const bool backgroundUnder = withBackground && backgroundFirst && !isMask;
        std::uint8_t fillBytes[4] = {0, 0, 0, 0};
        if (backgroundUnder) {
            const std::uint32_t packed = GetPackedBackgroundColor();
            for (int c = 0; c < 4; ++c)
                fillBytes[c] = static_cast<std::uint8_t>(packed >> (8 * c));
        }
        result.reset(new ilSmartImage(ilPixel(ilUChar, source->getNumChans(), fillBytes)));

        // The selection is moved into its offset for good, so that its pixels are canvas pixels.
        int sx = 0, sy = 0;
        selection->GetOffset(sx, sy);
        ilImage* selectionImage = selection->GetImage();
        ilTile m = LayerImagesImpl::bounds(selectionImage);
        if (sx != 0 || sy != 0) {
            aw::Reference<ilSmartImage> moved(new ilSmartImage(selectionImage->getFill()));
            LayerImagesImpl::copy(moved.get(), m.x + sx, m.y + sy, selectionImage, m);
            replaceColorImageOf(selection, moved.get());
            selection->SetOffset(0.0f, 0.0f);
            NotifyLayerChanged(selection);
            selectionImage = moved.get();
            m = LayerImagesImpl::bounds(selectionImage);
        }

        // The layer's pixels in canvas coordinates, so that content outside the selection's
        // bounds (open there unless the mask is inverted) is taken too.
        ilTile layerOnCanvas = sourceBounds;
        layerOnCanvas.x += lx;
        layerOnCanvas.y += ly;
        const ilTile g = ilTileUnion(m, layerOnCanvas);
        imagesBlendCopy(result.get(), eBlendOne, backgroundUnder ? eBlendOneMinusSrcAlpha : eBlendZero, 0, 0, g.nx,
                        g.ny, source.get(), g.x - lx, g.y - ly);
        imagesBlendCopy(result.get(), eBlendZero, eBlendOneMinusSrcAlpha, 0, 0, g.nx, g.ny, selectionImage, g.x,
                        g.y);
        x = g.x;
        y = g.y;
        if (selection->isMaskInverted()) {
            // Only the selected part counts: found as opaque white erased by the selection.
            const std::uint8_t none[4] = {0, 0, 0, 0};
            aw::Reference<ilSmartImage> probe(new ilSmartImage(ilPixel(ilUChar, 4, none)));
            const std::uint32_t white = 0xFFFFFFFFu;
            LayerImagesImpl::fill(probe.get(), ilTile(0, 0, 0, g.nx, g.ny, 1), &white);
            imagesBlendCopy(probe.get(), eBlendZero, eBlendOneMinusSrcAlpha, 0, 0, g.nx, g.ny, selectionImage, g.x,
                            g.y);
            probe->ForceShrinkAttempt(false);
            tile = probe->getBounds();
            result->SetBounds_(tile, 1);
            tileKnown = true;
        }
    } else {
        plain = true;
        result.reset(LayerImagesImpl::seededCopy(source.get()));
        if (m_maskComposite && imagesTileHasArea(m_maskComposite->getBounds())) {
            UpdateBrushClippingRect();
            const ilTile u = ilTileUnion(sourceBounds, ilTileUnion(m_maskComposite->getBounds(), m_canvasBounds));
            imagesBlendCopy(result.get(), eBlendZero, eBlendOneMinusSrcAlpha, u.x, u.y, u.nx, u.ny,
                            m_maskComposite.get(), u.x + lx, u.y + ly);
        }
        x = lx;
        y = ly;
    }

    if (!tileKnown) {
        result->ForceShrinkAttempt(false);
        tile = result->getBounds();
    }
    if (withBackground && !isMask && !layer->IsStencilLayer() && (plain || !backgroundFirst)) {
        // The background under the pixels: it shows wherever they are not opaque.
        imagesBlendFill(result.get(), eBlendOneMinusDstAlpha, eBlendOne, tile, GetPackedBackgroundColor());
        result->ForceShrinkAttempt(false);
    }
    return result;
}

void LayerStack::ReplaceLayerImage(ilSIDImage* image, void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer || !image || As_ShapeLayer(layer))
        return;
    if (m_inProxy)
        EndProxy();
    int previous = -1;
    const bool switched = layer != m_currentLayer;
    if (switched) {
        previous = GetCurrentLayer();
        SetCurrentLayer(GetIndexFromLayer(layer), false, false);
    }
    m_currentLayer->ClearStencil();
    if (PaintOps* p = GetCurrentLayerPainter())
        p->SetLowOrderBitImage(nullptr);

    aw::Reference<ilSmartImage> copy(new ilSmartImage(image->getFill()));
    const ilTile b = LayerImagesImpl::bounds(image);
    LayerImagesImpl::copy(copy.get(), b.x, b.y, image, b);
    replaceColorImageOf(m_currentLayer, copy.get());
    NotifyLayerChanged(m_currentLayer);

    (void)GetCurrentLayerPainter();
    if (switched && previous != -1)
        SetCurrentLayer(previous, true, false);
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    ForceUpdate();
}
