// The layer stack's images of layers: the raw colour image, the derived image that copying,
// the selection tools and the file formats take (with the selection and the background applied),
// and replacing a layer's pixels wholesale.

#include "LayerStack.h"

#include "ImagePaintObj.h"
#include "Layer.h"
#include "LayerImagesImpl.h"
#include "PaintOps.h"
#include "ilColorAdjustImg.h"
#include "ilSIDImage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "ilTileUnion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A painter of its own on target, with a blend rule, copying source's region (sx, sy) of size
// (w, h) to (x, y).
void imagesBlendCopy(ilImage* target, BlendFactor source, BlendFactor destination, int x, int y, int w, int h,
                     ilImage* from, int sx, int sy)
{
    // The temporary painter keeps the caller's blend rule away from the stack's painter. A missing
    // image or an empty size draws nothing.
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

// v truncated toward zero, clamped into [low, high] (NaN gives low), so that a point far off the
// canvas or a huge radius never overflows the conversion.
int imagesTruncate(double v, int low, int high)
{
    // Written as a negation because NaN fails every comparison: a test for v < low would let it
    // through to the cast, where the result is undefined.
    if (!(v >= low))
        return low;
    if (v > high)
        return high;
    return static_cast<int>(v);
}

// A new in-memory image of size, unsigned bytes, interleaved; null when its memory could not be
// had.
aw::Reference<ilSPMemoryImg> imagesMemory(const ilSize& size)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(size, ilUChar, ilInterleaved));
    // The holder frees the image on this return, so callers only have to test for null.
    if (!image->getDataPtr())
        return nullptr;
    return image;
}

} // namespace

void LayerStack::replaceColorImageOf(Layer* layer, ilImage* image)
{
    // The old image is held across SetImage, which may drop the layer's count on it, so the
    // comparison below is made against a live object. The base painter is moved only if it was
    // painting on that image; otherwise it would go on painting into pixels no longer in use.
    const aw::Reference<ilImage> old(layer->GetImage());
    layer->SetImage(image);
    if (m_basePainter && old && m_basePainter->target_img() == old.get())
        m_basePainter->retarget(image, false, false);
}

// Hands out the layer's own image with no masks applied and no extra count for the caller, so
// changes to it are changes to the layer. With an unknown handle x and y are left untouched.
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

// Builds a separate image in one of three ways: the selection layer itself, a layer cut by the
// active selection, or a layer with the mask composite applied. x and y receive the offset that
// carries a pixel of the result onto the canvas, and are left untouched when null is returned.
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
            // An inverted selection also means something outside its stored pixels, through its
            // fill. The copy therefore takes over the fill and gets the canvas as its bounds; a
            // shrink could cut that part away, so the tile is marked as known.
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
        // In this case the background becomes the new image's fill and the layer is blended over
        // it; otherwise it is added at the end, under the finished cut.
        const bool backgroundUnder = withBackground && backgroundFirst && !isMask;
        std::uint8_t fillBytes[4] = {0, 0, 0, 0};
        if (backgroundUnder) {
            const std::uint32_t packed = GetPackedBackgroundColor();
            // Unpacks from the lowest byte up: 0xFF102030 gives 0x30, 0x20, 0x10 and 0xFF.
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
            // Pixel 3 under an offset of 12 becomes pixel 15 under offset zero, so the selection
            // looks the same on the canvas. Replacing the image through replaceColorImageOf also
            // moves the base painter if it was painting on it.
            aw::Reference<ilSmartImage> moved(new ilSmartImage(selectionImage->getFill()));
            LayerImagesImpl::copy(moved.get(), m.x + sx, m.y + sy, selectionImage, m);
            replaceColorImageOf(selection, moved.get());
            selection->SetOffset(0.0f, 0.0f);
            NotifyLayerChanged(selection);
            // The former image may be gone by now, so the pointer and the bounds are taken again
            // from the new one, which the layer keeps alive after this block.
            selectionImage = moved.get();
            m = LayerImagesImpl::bounds(selectionImage);
        }

        // The layer's pixels in canvas coordinates, so that content outside the selection's
        // bounds (open there unless the mask is inverted) is taken too.
        ilTile layerOnCanvas = sourceBounds;
        layerOnCanvas.x += lx;
        layerOnCanvas.y += ly;
        const ilTile g = ilTileUnion(m, layerOnCanvas);
        // The result starts at 0, 0, which stands for canvas point g. The layer is read at g less
        // its offset: with g.x 15 and lx 20 that is layer pixel -5. Over a background the source
        // is added to what its alpha leaves showing; without one it simply replaces.
        imagesBlendCopy(result.get(), eBlendOne, backgroundUnder ? eBlendOneMinusSrcAlpha : eBlendZero, 0, 0, g.nx,
                        g.ny, source.get(), g.x - lx, g.y - ly);
        // Multiplies what is there by one minus the selection: a value of 255 erases, 0 keeps. A
        // background already laid under is cut along with the layer.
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
            // After the erasing, the probe shrinks to the part the selection leaves open. Taking
            // the bounds from there, not from the result, keeps selected places where the layer
            // itself is transparent.
            probe->ForceShrinkAttempt(false);
            tile = probe->getBounds();
            result->SetBounds_(tile, 1);
            tileKnown = true;
        }
    } else {
        plain = true;
        result.reset(LayerImagesImpl::seededCopy(source.get()));
        if (m_maskComposite && imagesTileHasArea(m_maskComposite->getBounds())) {
            // Refreshes m_canvasBounds, which the next line uses.
            UpdateBrushClippingRect();
            const ilTile u = ilTileUnion(sourceBounds, ilTileUnion(m_maskComposite->getBounds(), m_canvasBounds));
            // The result stays in layer pixels while the composite is in canvas pixels, so the
            // offset is added on the reading side.
            imagesBlendCopy(result.get(), eBlendZero, eBlendOneMinusSrcAlpha, u.x, u.y, u.nx, u.ny,
                            m_maskComposite.get(), u.x + lx, u.y + ly);
        }
        x = lx;
        y = ly;
    }

    // The shrink finds the tile that a background has to fill. The inverted cases skip it because
    // their bounds were set on purpose.
    if (!tileKnown) {
        result->ForceShrinkAttempt(false);
        tile = result->getBounds();
    }
    // Skipped when the background already went under the pixels in the selection case. The plain
    // case has not had it yet, whatever backgroundFirst says. The blend adds the background scaled
    // by one minus the alpha present: opaque pixels stay, and an alpha of 64 takes about three
    // quarters of it.
    if (withBackground && !isMask && !layer->IsStencilLayer() && (plain || !backgroundFirst)) {
        // The background under the pixels: it shows wherever they are not opaque.
        imagesBlendFill(result.get(), eBlendOneMinusDstAlpha, eBlendOne, tile, GetPackedBackgroundColor());
        result->ForceShrinkAttempt(false);
    }
    return result;
}

// Replaces the layer's pixels with a copy of the image. The painter works on the current layer, so
// another layer is made current for the time of the change and the former one is restored
// afterwards. Null images and shape layers are refused.
void LayerStack::ReplaceLayerImage(ilSIDImage* image, void* handle)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer || !image || As_ShapeLayer(layer))
        return;
    if (m_inProxy)
        EndProxy();
    // Stays -1 unless another layer had to give way, and is tested below so that no attempt is
    // made to restore a layer that was not there.
    int previous = -1;
    const bool switched = layer != m_currentLayer;
    if (switched) {
        previous = GetCurrentLayer();
        SetCurrentLayer(GetIndexFromLayer(layer), false, false);
    }
    m_currentLayer->ClearStencil();
    if (PaintOps* p = GetCurrentLayerPainter())
        p->SetLowOrderBitImage(nullptr);

    // The fill is carried over with the pixels, so the copy also matches the image outside its
    // stored bounds.
    aw::Reference<ilSmartImage> copy(new ilSmartImage(image->getFill()));
    const ilTile b = LayerImagesImpl::bounds(image);
    LayerImagesImpl::copy(copy.get(), b.x, b.y, image, b);
    replaceColorImageOf(m_currentLayer, copy.get());
    NotifyLayerChanged(m_currentLayer);

    (void)GetCurrentLayerPainter();
    if (switched && previous != -1)
        SetCurrentLayer(previous, true, false);
    // Done after the former layer is back, so the clipping rectangle is for that layer, and before
    // the damage, which uses the refreshed canvas bounds.
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    ForceUpdate();
}

// Adjusts a copy of the layer's pixels in memory and writes it back through the stack's painter,
// so the masks hold for the result as they do for strokes. Missing, shape and empty layers are
// left alone at once.
void LayerStack::ColorAdjust(void* handle, ColorAdjustParm* parms, aw::Reference<ImageAnalysisData>& analysis)
{
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer || As_ShapeLayer(layer) || !imagesTileHasArea(layer->getLayerBounds(true)))
        return;
    m_deferredUpdate = true;
    m_resetAfterUpdate = true;
    layer->ShrinkBounds(false, false);
    // Read again after the shrink, so the memory image is no larger than the content needs.
    const ilTile b = layer->getLayerBounds(true);
    PaintOps* painter = GetCurrentLayerPainter();
    if (!painter)
        return;
    painter->SetLowOrderBitImage(nullptr);
    const ilTile unmasked = painter->getUnMaskedBounds();
    // When the masks leave nothing open the adjustment is skipped. It is also skipped if the
    // memory for the copy cannot be had.
    if (imagesTileHasArea(unmasked) && imagesTileHasArea(b)) {
        aw::Reference<ilColorAdjustImg> adjusted(new ilColorAdjustImg(ilSize(b.nx, b.ny, 1, 4), ilUChar, ilInterleaved));
        if (adjusted->getDataPtr()) {
            (void)adjusted->copyTile3D(0, 0, 0, b.nx, b.ny, 1, layer->GetImage(), b.x, b.y, 0);
            adjusted->ColorAdjust(parms, analysis);
            // Copied back through the stack's painter (the masking one confines it); its own blend
            // rule is kept for the strokes that follow.
            BlendFactor source = eBlendOne, destination = eBlendZero;
            const bool saved = painter->get_blend_func(source, destination) == 0;
            (void)painter->blend_func(eBlendOne, eBlendZero);
            (void)painter->rect_copy(b.x, b.y, b.nx, b.ny, adjusted.get(), 0, 0, nullptr, 1.0f, 1.0f);
            if (saved)
                (void)painter->blend_func(source, destination);
        }
    }
    // The painter's bounds are the current layer's pixels; the update region is the canvas's.
    ilTile damaged = unmasked;
    damaged.x += m_currentLayer->getXOffset();
    damaged.y += m_currentLayer->getYOffset();
    DamageRegion(damaged);
    recompositeNow();
    ForceUpdate();
}

// Rounds the angle to the nearest multiple of 3 and reverses it. The half is added away from zero
// because the conversion truncates: 10 gives 3.83, 3 steps and -9, while 11 gives 4.17, 4 steps
// and -12; -10 gives 9. A small angle may give minus zero, which still compares equal to zero in
// the caller.
float LayerStack::sPickupTurn(float angle)
{
    const float third = angle * 0.33333334f;
    const int steps = imagesTruncate(angle < 0.0f ? third - 0.5f : third + 0.5f, -1000000, 1000000);
    return static_cast<float>(steps) * -3.0f;
}

// Copies a region of the image and undoes first the rotation and then the squish. The result has
// the requested size throughout; each step works through a temporary image, and if memory for that
// is short the step is left out and the pixels stay as they were. Null comes back only for a
// missing image, an empty size or no memory for the result itself.
aw::Reference<ilSPMemoryImg> LayerStack::_UnrotateUnsquish(ilSIDImage* image, int x, int y, ilSize size,
                                                           float angle, float squish)
{
    if (!image || size.x <= 0 || size.y <= 0)
        return nullptr;
    size.z = 1;
    aw::Reference<ilSPMemoryImg> result = imagesMemory(size);
    if (!result)
        return nullptr;
    (void)result->copyTile3D(0, 0, 0, size.x, size.y, 1, image, x, y, 0);

    const float turn = sPickupTurn(angle);
    if (turn != 0.0f) {
        (void)result->SetScaleAndRotation(1.0f, 1.0f, turn, 0.0f, 0.0f);
        // A turned square needs a larger frame, so the target size is asked for before the second
        // image is made.
        int w = 0, h = 0, ox = 0, oy = 0;
        (void)result->getTargetSizeAndOffset(0, 0, size.x, size.y, w, h, ox, oy);
        aw::Reference<ilSPMemoryImg> turned = w > 0 && h > 0 ? imagesMemory(ilSize(w, h, 1, size.c)) : nullptr;
        if (turned)
            (void)result->getScaleTile(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y),
                                       turned->getDataPtr(), 0, 0, w, h);
        (void)result->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        // Cuts the middle out of the larger frame: from 141 down to 100 the cut starts at 20,
        // since 20.5 is truncated. The transform was reset above so that it does not act on later
        // reads.
        if (turned)
            (void)result->copyTile3D(0, 0, 0, size.x, size.y, 1, turned.get(), static_cast<int>((w - size.x) * 0.5),
                                     static_cast<int>((h - size.y) * 0.5), 0);
    }

    // A squish of 1 needs no work. Zero, negative values, NaN and values so small that the
    // reciprocal overflows are skipped too.
    if (squish != 1.0f && squish > 0.0f && std::isfinite(1.0f / squish)) {
        const float stretch = 1.0f / squish;
        (void)result->SetScaleAndRotation(1.0f, stretch, 0.0f, 0.0f, 0.0f);
        // Shifts the stretched image so that its centre stays put. With a height of 100 and a
        // squish of 0.5 the stretch is 2 and the image 200 high; the shift is 2 * 100 * 0.5 * 0.5
        // = 50, half of the excess.
        result->setDestOffset(0.0f, static_cast<float>(double(stretch) * size.y * 0.5 * (1.0 - double(squish))));
        aw::Reference<ilSPMemoryImg> stretched = imagesMemory(size);
        if (stretched)
            (void)result->getScaleTile(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y),
                                       stretched->getDataPtr(), size.x, size.y);
        (void)result->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        // Scale and shift are both back to neutral before the stretched pixels are copied in, and
        // also when there was no memory for them.
        result->setDestOffset(0.0f, 0.0f);
        if (stretched)
            (void)result->copyTile3D(0, 0, 0, size.x, size.y, 1, stretched.get(), 0, 0, 0);
    }
    return result;
}

namespace {

// The corner of a pickup square of side on the current layer: the screen point through the
// inverse view transform, less the stack offset and the layer's offset, less half the side
// (rounded). False when the side is refused.
bool imagesPickupPlace(const LayerStackTransform& view, int stackX, int stackY, Layer* layer, float x, float y,
                       double half, int side, int& left, int& top)
{
    // Refused before anything is written, so left and top keep their values on false.
    if (side <= 0 || side > LayerStack::kLargestPickupSide)
        return false;
    view.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    int lx = 0, ly = 0;
    layer->GetOffset(lx, ly);
    const double px = double(x) - stackX - lx, py = double(y) - stackY - ly;
    // The added half turns truncation into rounding for positive positions: 100.3 with a half side
    // of 8 gives 92.8 and so 92. The limits stay well inside int, leaving room for later sums of
    // corner and side.
    left = imagesTruncate(px - half + 0.5, -2000000000, 2000000000);
    top = imagesTruncate(py - half + 0.5, -2000000000, 2000000000);
    return true;
}

} // namespace

// Makes a one-channel brush tip from the current layer around a screen point. A one-channel image
// is used directly; from four channels only the alpha is taken. Any other channel count gives
// null.
aw::Reference<ImagePaintObj> LayerStack::PickupShape(float x, float y, float radius, float angle, float squish)
{
    ilImage* colour = m_currentLayer ? m_currentLayer->GetImage() : nullptr;
    ilSIDImage* source = LayerImagesImpl::asSmart(colour);
    // The side is twice the radius, rounded: 7.3 gives 15. The upper limit is one above the
    // largest side, so an oversized radius is refused by imagesPickupPlace instead of being
    // quietly trimmed; NaN and negative radii come out as 0 and are refused as well.
    const int side = imagesTruncate(2.0 * double(radius) + 0.5, 0, kLargestPickupSide + 1);
    int left = 0, top = 0;
    if (!source ||
        !imagesPickupPlace(m_viewTransform, m_stackOffsetX, m_stackOffsetY, m_currentLayer, x, y, radius, side, left, top))
        return nullptr;
    aw::Reference<ilSPMemoryImg> tip;
    if (source->getNumChans() == 1) {
        tip = _UnrotateUnsquish(source, left, top, ilSize(side, side, 1, 1), angle, squish);
    } else if (source->getNumChans() == 4) {
        aw::Reference<ilSPMemoryImg> picked = _UnrotateUnsquish(source, left, top, ilSize(side, side, 1, 4), angle,
                                                                squish);
        tip = picked ? imagesMemory(ilSize(side, side, 1, 1)) : nullptr;
        if (tip) {
            const auto* from = static_cast<const std::uint8_t*>(picked->getDataPtr());
            auto* to = static_cast<std::uint8_t*>(tip->getDataPtr());
            const std::size_t pixels = std::size_t(side) * std::size_t(side);
            // Interleaved pixels take four bytes each with alpha last, so pixel 2 is read from
            // byte 11.
            for (std::size_t i = 0; i < pixels; ++i)
                to[i] = from[i * 4 + 3];
        }
    }
    if (!tip)
        return nullptr;
    return aw::Reference<ImagePaintObj>(new ImagePaintObj(tip.get()));
}

// Works like PickupShape but keeps all four channels. A one-channel image has no colour to offer
// and is refused.
aw::Reference<ImagePaintObj> LayerStack::PickupTexture(float x, float y, float radius, float angle, float squish)
{
    ilImage* colour = m_currentLayer ? m_currentLayer->GetImage() : nullptr;
    ilSIDImage* source = LayerImagesImpl::asSmart(colour);
    const int side = imagesTruncate(2.0 * double(radius) + 0.5, 0, kLargestPickupSide + 1);
    int left = 0, top = 0;
    if (!source || source->getNumChans() == 1 ||
        !imagesPickupPlace(m_viewTransform, m_stackOffsetX, m_stackOffsetY, m_currentLayer, x, y, radius, side, left, top))
        return nullptr;
    aw::Reference<ilSPMemoryImg> texture = _UnrotateUnsquish(source, left, top, ilSize(side, side, 1, 4), angle,
                                                             squish);
    if (!texture)
        return nullptr;
    return aw::Reference<ImagePaintObj>(new ImagePaintObj(texture.get()));
}

// Picks up an upright square; the last two parameters are ignored. Here size is the full side, not
// a radius, and it is truncated: 15.9 gives a side of 15, centred with half of 15.9.
aw::Reference<ilSPMemoryImg> LayerStack::PickupImage(float x, float y, float size, float, float)
{
    ilImage* colour = m_currentLayer ? m_currentLayer->GetImage() : nullptr;
    ilSIDImage* source = LayerImagesImpl::asSmart(colour);
    const int side = imagesTruncate(size, 0, kLargestPickupSide + 1);
    int left = 0, top = 0;
    if (!source || source->getNumChans() == 1 ||
        !imagesPickupPlace(m_viewTransform, m_stackOffsetX, m_stackOffsetY, m_currentLayer, x, y, double(size) * 0.5,
                           side, left, top))
        return nullptr;
    // An angle of 0 and a squish of 1 skip both corrections, which leaves a plain copy.
    return _UnrotateUnsquish(source, left, top, ilSize(side, side, 1, 4), 0.0f, 1.0f);
}
