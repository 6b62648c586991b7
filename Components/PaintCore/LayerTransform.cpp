// Mirroring, quarter turns, transforms and deforms of a layer's pixels, and the proxies that
// preview a transform while the user drags it.
//
// Flips and quarter turns move whole 128 by 128 pages: the content is taken out into a scratch
// paged image, and each page goes back to its mirrored or turned place. A page of one value is
// copied as it is (it looks the same mirrored or turned); any other page is transformed in place
// in its own memory, which the write lock makes private to the scratch image first, and then
// shared into the layer's image without copying pixels.

#include "Layer.h"

#include "LayerImagesImpl.h"
#include "PageFunctions.h"
#include "PaintCoreMath.h"
#include "QuadSolver.h"
#include "ilPage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace {

constexpr int kXformLockWrite = 512;

// Moves the pages of a scratch image back into a layer image, transformed.
class LayerPageMover {
public:
    using PageOp = void (*)(ilSPMemoryImg&);

    LayerPageMover(ilImage* target, ilSmartImage* scratch, PageOp op)
        : m_target(target), m_scratch(scratch), m_op(op), m_channels(scratch->getNumChans()),
          m_fast(scratch->getPageSizeX() == kPageSide && scratch->getPageSizeY() == kPageSide)
    {
    }

    // The scratch page at (px, py) to (qx, qy) of the target.
    void move(int px, int py, int qx, int qy)
    {
        const ilTile page(px, py, 0, kPageSide, kPageSide, 1);
        if (m_scratch->IsTileSolid(page, false)) {
            LayerImagesImpl::copy(m_target, qx, qy, m_scratch, page);
            return;
        }
        if (m_fast && moveInPlace(px, py, qx, qy))
            return;
        m_slow = true;
        if (!m_buffer)
            m_buffer = new ilSPMemoryImg(ilSize(kPageSide, kPageSide, 1, m_channels), ilUChar, ilInterleaved);
        LayerImagesImpl::copy(m_buffer.get(), 0, 0, m_scratch, page);
        const std::uint32_t zero = 0;
        LayerImagesImpl::fill(m_scratch, page, &zero); // its memory goes at once
        m_op(*m_buffer);
        LayerImagesImpl::copy(m_target, qx, qy, m_buffer.get(), ilTile(0, 0, 0, kPageSide, kPageSide, 1));
    }

    bool tookSlowPath() const { return m_slow; }

private:
    bool moveInPlace(int px, int py, int qx, int qy)
    {
        ilStatus st = ilStatusOK;
        ilPage* locked = m_scratch->lockPage(px, py, 0, 0, st, kXformLockWrite);
        if (!locked)
            return false;
        const bool usable = st == ilStatusOK && locked->isValid() && locked->getData() && locked->x == px &&
                            locked->y == py;
        if (usable) {
            ilSPMemoryImg wrapped(locked->getData(), ilSize(kPageSide, kPageSide, 1, m_channels), ilUChar,
                                  ilInterleaved);
            m_op(wrapped);
        }
        m_scratch->unlockPage(locked);
        if (usable)
            LayerImagesImpl::copy(m_target, qx, qy, m_scratch, ilTile(px, py, 0, kPageSide, kPageSide, 1));
        return usable;
    }

    ilImage* m_target;
    ilSmartImage* m_scratch;
    PageOp m_op;
    int m_channels;
    bool m_fast;
    bool m_slow = false;
    aw::Reference<ilSPMemoryImg> m_buffer;
};

// The content of tile taken out of image into a new paged image of the same fill (the caller's
// count); tile is left holding the fill value in image.
aw::Reference<ilSmartImage> xformTakeOut(ilImage* image, const ilTile& tile)
{
    aw::Reference<ilSmartImage> scratch(new ilSmartImage(image->getFill()));
    LayerImagesImpl::copy(scratch.get(), tile.x, tile.y, image, tile);
    LayerImagesImpl::fillWithFill(image, tile);
    return scratch;
}

std::uint8_t xformFillByte(ilImage* image) { return *static_cast<const std::uint8_t*>(image->getFill().getData()); }

// source's rect drawn through source's scale and rotation into target, the transformed box at the
// origin. The resampler reads four channels only: a one-channel image goes through a four-channel
// one holding its value in every channel and comes back from the alpha channel.
void xformResample(ilSmartImage* source, const ilTile& rect, ilSmartImage* target)
{
    if (source->getNumChans() == 4) {
        (void)source->getScaleImage(float(rect.x), float(rect.y), float(rect.nx), float(rect.ny), target);
        return;
    }
    const std::uint8_t f = xformFillByte(source);
    const std::uint8_t fill4[4] = {f, f, f, f};
    const int spread[4] = {0, 0, 0, 0};
    aw::Reference<ilSmartImage> wide(new ilSmartImage(ilPixel(ilUChar, 4, fill4)));
    (void)wide->copyTile3D(rect.x, rect.y, 0, rect.nx, rect.ny, 1, source, rect.x, rect.y, 0, spread);
    wide->GetScaleRotateInfo() = source->GetScaleRotateInfo();
    aw::Reference<ilSmartImage> out(new ilSmartImage(ilPixel(ilUChar, 4, fill4)));
    (void)wide->getScaleImage(float(rect.x), float(rect.y), float(rect.nx), float(rect.ny), out.get());
    const ilTile b = LayerImagesImpl::bounds(out.get());
    const int alpha[1] = {3};
    if (!b.empty())
        (void)target->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, out.get(), b.x, b.y, 0, alpha);
}

void xformFlipH(ilSPMemoryImg& page) { page.HorizontalFlip(); }
void xformFlipV(ilSPMemoryImg& page) { page.VerticalFlip(); }
void xformFlipHV(ilSPMemoryImg& page)
{
    page.HorizontalFlip();
    page.VerticalFlip();
}
void xformTurnRight(ilSPMemoryImg& page) { page.SimpleRotateRight(); }
void xformTurnLeft(ilSPMemoryImg& page) { page.SimpleRotateLeft(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Flips and quarter turns

void Layer::Flip(bool horizontal, bool vertical)
{
    if (!horizontal && !vertical) {
        m_thumbDirty = true;
        return;
    }
    CollapseStencil();
    NormalizeLayerOffset();
    // Exact bounds before and after: the mirrored content is put back where the old content lay,
    // which needs the content's own extent (a page-sized estimate would move it).
    ShrinkBounds(true, false);
    ilImage* colour = m_colorImage.get();
    const ilTile b = LayerImagesImpl::bounds(colour);
    if (!colour || b.empty())
        return;

    bool slow = false;
    {
        aw::Reference<ilSmartImage> scratch = xformTakeOut(colour, b);
        ilTile g = b;
        SnapOutTile_(g);
        LayerPageMover mover(colour, scratch.get(),
                             horizontal && vertical ? xformFlipHV : horizontal ? xformFlipH : xformFlipV);
        const int columns = g.nx / kPageSide, rows = g.ny / kPageSide;
        for (int j = 0; j < rows; ++j)
            for (int m = 0; m < columns; ++m) {
                const int px = g.x + kPageSide * m, py = g.y + kPageSide * j;
                const int qx = horizontal ? g.x + g.nx - kPageSide * (m + 1) : px;
                const int qy = vertical ? g.y + g.ny - kPageSide * (j + 1) : py;
                mover.move(px, py, qx, qy);
            }
        slow = mover.tookSlowPath();
    }

    ShrinkBounds(true, false);
    const ilTile after = LayerImagesImpl::bounds(colour);
    if (after.x != b.x || after.y != b.y) {
        // Mirrored within the page grid: move the content back onto the old bounds.
        SetOffset(LayerStackTransform::sIdentity(), m_offsetX + float(b.x - after.x), m_offsetY + float(b.y - after.y));
        NormalizeLayerOffset();
    }
    const ilTile now = LayerImagesImpl::bounds(colour);
    if (!(now == b)) {
        std::puts("\nError!");
        std::printf("LayerFlip -- Original bounds are %d, %d, %d, %d\n", b.x, b.y, b.nx, b.ny);
        std::printf("LayerFlip -- New bounds are %d, %d, %d, %d\n", now.x, now.y, now.nx, now.ny);
    }
    if (slow)
        std::fputs("PaintCore: Flip Layer fell into the slow path!\n", stdout);
    m_thumbDirty = true;
}

void Layer::SimpleRotate(bool right)
{
    CollapseStencil();
    ShrinkBounds(true, false);
    ilImage* colour = m_colorImage.get();
    const ilTile b = LayerImagesImpl::bounds(colour);
    if (!colour || b.empty())
        return;
    ilTile g = b;
    SnapOutTile_(g);
    bool slow = false;
    {
        aw::Reference<ilSmartImage> scratch = xformTakeOut(colour, g);
        LayerPageMover mover(colour, scratch.get(), right ? xformTurnRight : xformTurnLeft);
        const int w = g.nx, h = g.ny;
        for (int f = 0; f < w / kPageSide; ++f)
            for (int k = 0; k < h / kPageSide; ++k) {
                const int qx = g.x + kPageSide * k, qy = g.y + kPageSide * f;
                if (right)
                    mover.move(g.x + w - kPageSide * (f + 1), g.y + kPageSide * k, qx, qy);
                else
                    mover.move(g.x + kPageSide * f, g.y + h - kPageSide * (k + 1), qx, qy);
            }
        slow = mover.tookSlowPath();
    }
    ShrinkBounds(false, false);
    m_thumbDirty = true;
    if (slow)
        std::fputs("PaintCore: Rotate Layer fell into the slow path!\n", stdout);
}

// ---------------------------------------------------------------------------------------------
// Proxies

void Layer::BeginProxy(ProxyParameters::ScopeHint hint, ProxyParameters::Images images, bool)
{
    if (m_inProxy)
        return;
    m_proxyHint = hint;
    m_proxyImages = images;
    if (!m_stencilImage)
        MakeBlankStencil();
    m_savedColor = m_colorImage;
    m_savedStencil = m_stencilImage;

    if (hint != ProxyParameters::eScopeWholeLayers) {
        // A light preview: working images that read the untouched ones, no pixel copied.
        if (m_savedColor) {
            replaceColorImage(aw::Reference<ilSmartImage>(LayerImagesImpl::seededCopy(m_savedColor.get())).get(), true);
            m_proxyColor = LayerImagesImpl::seededCopy(m_savedColor.get());
        }
        m_stencilImage = LayerImagesImpl::seededCopy(m_savedStencil.get());
        m_proxyStencil = LayerImagesImpl::seededCopy(m_savedStencil.get());
    } else if (m_savedColor) {
        LayerImagesImpl::shrinkExactly(m_savedColor.get());
        LayerImagesImpl::shrinkExactly(m_savedStencil.get());
        replaceColorImage(aw::Reference<ilSmartImage>(LayerImagesImpl::seededCopy(m_savedColor.get())).get(), true);
        m_stencilImage = LayerImagesImpl::seededCopy(m_savedStencil.get());
        CollapseStencil(); // into the working copies only
        ilImage* working = m_colorImage.get();
        const ilTile b = LayerImagesImpl::bounds(working);
        if (b.x != 0 || b.y != 0) {
            // The untouched images are replaced by copies whose colour content starts at the
            // origin, and the offset takes the move, so the layer stays where it is on the
            // canvas. Copies, not moves in place: a cloned layer or an undo record may share the
            // images, and must keep seeing them where they were.
            ilImage* saved = m_savedColor.get();
            aw::Reference<ilSmartImage> movedColor(new ilSmartImage(saved->getFill()));
            LayerImagesImpl::copy(movedColor.get(), 0, 0, saved, b);
            ilImage* savedStencil = m_savedStencil.get();
            aw::Reference<ilSmartImage> movedStencil(new ilSmartImage(savedStencil->getFill()));
            const ilTile s = LayerImagesImpl::bounds(savedStencil);
            LayerImagesImpl::copy(movedStencil.get(), s.x - b.x, s.y - b.y, savedStencil, s);
            m_savedColor = movedColor.get();
            m_savedStencil = movedStencil.get();
            m_offsetX += float(b.x);
            m_offsetY += float(b.y);
        }
        aw::Reference<ilSmartImage> origin(new ilSmartImage(working->getFill()));
        LayerImagesImpl::copy(origin.get(), 0, 0, working, b);
        replaceColorImage(origin.get(), true);
        m_proxyColor = LayerImagesImpl::seededCopy(origin.get());
        m_proxyStencil = LayerImagesImpl::seededCopy(m_stencilImage.get());
    } else {
        m_stencilImage = LayerImagesImpl::seededCopy(m_savedStencil.get());
        m_proxyStencil = LayerImagesImpl::seededCopy(m_savedStencil.get());
    }
    m_proxySavedOffsetX = m_offsetX;
    m_proxySavedOffsetY = m_offsetY;
    m_proxyShiftX = m_proxyShiftY = 0;
    m_inProxy = true;
}

void Layer::EndProxy(bool)
{
    if (!m_inProxy)
        return;
    m_offsetX = m_proxySavedOffsetX;
    m_offsetY = m_proxySavedOffsetY;
    m_proxyShiftX = m_proxyShiftY = 0;
    replaceColorImage(m_savedColor.get(), true);
    m_stencilImage = m_savedStencil;
    m_savedColor = nullptr;
    m_savedStencil = nullptr;
    m_proxyColor = nullptr;
    m_proxyStencil = nullptr;
    m_proxyOutput = nullptr;
    m_inProxy = false;
}

void Layer::restartProxy()
{
    if (!m_inProxy)
        return;
    EndProxy(true);
    BeginProxy(m_proxyHint, m_proxyImages, false);
}

void Layer::ProxyXForm(LayerStackTransform t, FilterMethod minify, FilterMethod magnify, bool deferred)
{
    restartProxy();
    if (deferred || !m_inProxy)
        return;
    ilSmartImage* working = m_proxyColor.get();
    if (!working)
        return;
    if (!m_pivotSet)
        ResetPivot();
    working->SetScaleFactors(t.scaleX, t.scaleY);
    working->SetMagnifyScaleMode(static_cast<unsigned>(magnify));
    working->SetMinifyScaleMode(static_cast<unsigned>(minify));
    working->SetScaleAndRotation(t.scaleX, t.scaleY, t.rotation, m_pivotX - m_proxySavedOffsetX,
                                 m_pivotY - m_proxySavedOffsetY);
    const ilTile pb = LayerImagesImpl::bounds(working);
    int w = 0, h = 0; // the box's size: the resampler makes its own
    working->getTargetSizeAndOffset(pb.x, pb.y, pb.nx, pb.ny, w, h, m_proxyShiftX, m_proxyShiftY);

    // Each layer draws into an output of its own, new for every call: layers previewed together
    // never show each other's pixels, and a smaller transform leaves nothing of a larger one.
    // The resampler puts the transformed box at the output's origin; the offset below places it.
    ilImage* saved = m_savedColor ? m_savedColor.get() : working;
    m_proxyOutput = new ilSmartImage(saved->getFill());
    xformResample(working, pb, m_proxyOutput.get());
    replaceColorImage(m_proxyOutput.get(), true);

    m_offsetX = float(m_proxyShiftX) + m_pivotX - (m_pivotX - m_proxySavedOffsetX) * t.scaleX + t.offsetX;
    m_offsetY = float(m_proxyShiftY) + m_pivotY - (m_pivotY - m_proxySavedOffsetY) * t.scaleY + t.offsetY;
    SetStencilCompositeDirty(true);
}

void Layer::ProxyDeform(const Rect8f& quad, FilterMethod filter, int perspective, double biasU, double biasV)
{
    restartProxy();
    if (!m_inProxy || !m_proxyColor)
        return;
    if (!m_pivotSet)
        ResetPivot();
    aw::Reference<ilSmartImage> deformed(
        getDeformedImage(m_proxyColor.get(), quad, filter, perspective, biasU, biasV));
    m_proxyOutput = deformed;
    replaceColorImage(deformed.get(), true);
}

// ---------------------------------------------------------------------------------------------
// Transforms for good

void Layer::XForm(LayerStackTransform t, FilterMethod minify, FilterMethod magnify)
{
    m_proxyOutput = nullptr;
    aw::Reference<ilSmartImage> source(getSmartImage(0));
    if (!source)
        return;
    aw::Reference<ilSmartImage> result(getXformedImage(source.get(), 0, t, minify, magnify));
    m_thumbDirty = true;
    postForm(source.get(), result.get());
}

void Layer::Deform(const Rect8f& quad, FilterMethod filter, int perspective, double biasU, double biasV)
{
    aw::Reference<ilSmartImage> source(getSmartImage(0));
    if (!source)
        return;
    aw::Reference<ilSmartImage> result(getDeformedImage(source.get(), quad, filter, perspective, biasU, biasV));
    postForm(source.get(), result.get());
}

ilSmartImage* Layer::getSmartImage(int margin)
{
    if (m_inProxy)
        EndProxy(true);
    if (m_inProxy || !m_colorImage)
        return nullptr;
    ShrinkBounds(true, true);
    CollapseStencil();
    ilImage* colour = m_colorImage.get();
    ilTile b = LayerImagesImpl::bounds(colour);
    b = ilTile(b.x - margin, b.y - margin, 0, b.nx + 2 * margin, b.ny + 2 * margin, 1);
    if (!m_pivotSet)
        ResetPivot();
    auto* source = new ilSmartImage(colour->getFill());
    LayerImagesImpl::copy(source, 0, 0, colour, b);
    m_offsetX += float(b.x);
    m_offsetY += float(b.y);
    return source;
}

ilSmartImage* Layer::getXformedImage(ilSmartImage* source, int margin, LayerStackTransform t, FilterMethod minify,
                                     FilterMethod magnify)
{
    m_offsetX -= float(margin);
    m_offsetY -= float(margin);
    source->SetMinifyScaleMode(static_cast<unsigned>(minify));
    source->SetMagnifyScaleMode(static_cast<unsigned>(magnify));
    source->SetScaleAndRotation(t.scaleX, t.scaleY, t.rotation, m_pivotX - m_offsetX, m_pivotY - m_offsetY);
    const ilTile sb = LayerImagesImpl::bounds(source);
    int w = 0, h = 0;
    source->getTargetSizeAndOffset(sb.x, sb.y, sb.nx, sb.ny, w, h, m_proxyShiftX, m_proxyShiftY);
    auto* result = new ilSmartImage(source->getFill());
    if (!sb.empty())
        xformResample(source, sb, result);
    m_offsetX = float(m_proxyShiftX) + m_pivotX - (m_pivotX - m_offsetX) * t.scaleX + t.offsetX;
    m_offsetY = float(m_proxyShiftY) + m_pivotY - (m_pivotY - m_offsetY) * t.scaleY + t.offsetY;
    m_thumbDirty = true;
    return result;
}

ilSmartImage* Layer::getDeformedImage(ilSmartImage* source, const Rect8f& quad, FilterMethod filter, int perspective,
                                      double biasU, double biasV)
{
    const float xs[4] = {quad.x0, quad.x1, quad.x2, quad.x3};
    const float ys[4] = {quad.y0, quad.y1, quad.y2, quad.y3};
    const int x0 = PaintCoreMath::floorToInt(*std::min_element(xs, xs + 4));
    const int y0 = PaintCoreMath::floorToInt(*std::min_element(ys, ys + 4));
    const int w = std::max(0, PaintCoreMath::ceilToInt(*std::max_element(xs, xs + 4)) - x0);
    const int h = std::max(0, PaintCoreMath::ceilToInt(*std::max_element(ys, ys + 4)) - y0);
    m_offsetX = float(x0);
    m_offsetY = float(y0);
    if (!m_pivotSet)
        ResetPivot();
    auto* result = new ilSmartImage(source->getFill());
    const ilTile sb = LayerImagesImpl::bounds(source);
    m_thumbDirty = true;
    if (w <= 0 || h <= 0 || sb.empty())
        return result;

    // The source from its origin to the end of its content is mapped onto the quad, which is
    // given relative to the result's origin; pixels the quad does not reach keep the fill.
    const int channels = source->getNumChans();
    const int sw = sb.x + sb.nx, sh = sb.y + sb.ny;
    aw::Reference<ilSPMemoryImg> pixels(new ilSPMemoryImg(ilSize(sw, sh, 1, channels), ilUChar, ilInterleaved));
    (void)pixels->setFill(source->getFill());
    LayerImagesImpl::copy(pixels.get(), 0, 0, source, ilTile(0, 0, 0, sw, sh, 1));
    pixels->setMinFilter(filter);
    aw::Reference<ilSPMemoryImg> target(new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved));
    LayerImagesImpl::fill(target.get(), ilTile(0, 0, 0, w, h, 1), source->getFill().getData());
    const Rect8f local{quad.x0 - float(x0), quad.y0 - float(y0), quad.x1 - float(x0), quad.y1 - float(y0),
                       quad.x2 - float(x0), quad.y2 - float(y0), quad.x3 - float(x0), quad.y3 - float(y0)};
    (void)pixels->getDeformTile(local, target->getDataPtr(), w, h, perspective, biasU, biasV);
    LayerImagesImpl::copy(result, 0, 0, target.get(), ilTile(0, 0, 0, w, h, 1));
    return result;
}

void Layer::postForm(ilSmartImage* source, ilSmartImage* result)
{
    ilImage* colour = m_colorImage.get();
    if (!colour)
        return;
    // Everything the source was taken from goes, wherever it lay: the source starts at the
    // origin only when the content did.
    const ilTile taken(0, 0, 0, source ? source->getWidth() : 0, source ? source->getHeight() : 0, 1);
    const ilTile old = LayerImagesImpl::bounds(colour);
    const ilTileUnion cleared(taken, old);
    if (result) {
        LayerImagesImpl::fill(colour, cleared, result->getFill().getData());
        const ilTile r = LayerImagesImpl::bounds(result);
        LayerImagesImpl::copy(colour, r.x, r.y, result, r);
    } else {
        LayerImagesImpl::fillWithFill(colour, cleared);
    }
    ShrinkBounds(true, true);
    SetStencilCompositeDirty(true);
}
