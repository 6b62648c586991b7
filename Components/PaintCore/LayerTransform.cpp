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
#include "NullPixel.h"
#include "PageFunctions.h"
#include "PaintCoreMath.h"
#include "PolygonShader.h"
#include "QuadSolver.h"
#include "ResampleFilter.h"
#include "StrokeThreads.h"
#include "ilAWTiledImage.h"
#include "ilPage.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// The cut live preview resamples the canvas a display shows grown by this many pixels, so that
// small scrolls find their pixels already there.
constexpr int kXformProxyMargin = 128;
// Source texels read beyond the ones under the window's pixel centres: wider than any filter's
// reach, so that the window's pixels come out as a whole-image resample gives them.
constexpr int kXformSourceMargin = 4;

// The parts of a that b does not cover (none, or up to four rectangles).
int xformTileMinus(const ilTile& a, const ilTile& b, ilTile out[4])
{
    if (a.nx <= 0 || a.ny <= 0)
        return 0;
    const ilTile both(a, b);
    if (both.nx <= 0 || both.ny <= 0) {
        out[0] = a;
        return 1;
    }
    int n = 0;
    const int ay1 = a.y + a.ny, by1 = both.y + both.ny, bx1 = both.x + both.nx;
    if (both.y > a.y)
        out[n++] = ilTile(a.x, a.y, 0, a.nx, both.y - a.y, 1);
    if (ay1 > by1)
        out[n++] = ilTile(a.x, by1, 0, a.nx, ay1 - by1, 1);
    if (both.x > a.x)
        out[n++] = ilTile(a.x, both.y, 0, both.x - a.x, both.ny, 1);
    if (a.x + a.nx > bx1)
        out[n++] = ilTile(bx1, both.y, 0, a.x + a.nx - bx1, both.ny, 1);
    return n;
}

// Source texels copied beyond a window's reach when the kept copy grows, so that the next
// updates of a drag find theirs there already.
constexpr int kXformSourceReserve = 512;
// Destination pages reserved beyond a window when the kept tiles are made again.
constexpr int kXformDrawnReserve = 2 * kPageSide;

// Sets the reserved tiles of image over area to 0 (the null pixel) and keeps their memory.
void xformClearTiles(ilAWTiledImage* image, const ilTile& area)
{
    ilTile pages = area;
    SnapOutTile_(pages);
    for (int y = pages.y; y < pages.y + pages.ny; y += kPageSide)
        for (int x = pages.x; x < pages.x + pages.nx; x += kPageSide) {
            ilLockRequest request;
            request.x = x;
            request.y = y;
            (void)image->lockPageSet(&request, kXformLockWrite, 1);
            if (request.page && request.page->getData())
                std::memset(request.page->getData(), 0, std::size_t(kPageSide) * kPageSide * 4);
            image->unlockPageSet(&request, 1);
        }
}

} // namespace

// What a layer's live preview keeps from one update to the next of the same proxy, so that a drag
// reuses its memory instead of asking the system for screen-sized buffers at every step (and
// faulting their pages in again): the source texels the resampler reads (the proxy colour image
// does not change while the proxy runs: they stay valid while the saved images and the source
// box do), its destination tiles, and the proxy output with the area written into it.
struct LayerProxyBuffers {
    const ilImage* savedColor = nullptr;
    const ilImage* savedStencil = nullptr;
    ilTile sourceBox{0, 0, 0, 0, 0, 1};
    aw::Reference<ilAWTiledImage> source;
    ilTile sourceArea{0, 0, 0, 0, 0, 1};
    aw::Reference<ilAWTiledImage> drawn;
    ilTile drawnArea{0, 0, 0, 0, 0, 1};
    aw::Reference<ilSmartImage> output;
    ilTile written{0, 0, 0, 0, 0, 1};
    aw::Reference<ilAWTiledImage> blank; // no tiles: reads as the null pixel everywhere
};

namespace {

// What xformResample gives in window (pixels of target, whose origin holds the transformed box's
// corner) and nothing else: the same triangles, filter, source and destination rectangles as
// the whole resample, the destination cut to window and the source cut to the texels the window
// reads. 4-channel sources only. The target's bounds take the whole transformed box.
// With keep, the source texels and destination tiles come from it (and go there), target is its
// output, and fresh clears what earlier windows wrote outside this one and sets the bounds anew.
// False when nothing was drawn before the bounds were set (a degenerate transform): a kept
// target is then left as it was.
bool xformResampleWindow(ilSmartImage* source, const ilTile& rect, ilSmartImage* target, const ilTile& window,
                         LayerProxyBuffers* keep = nullptr, bool fresh = false)
{
    if (rect.nx < 1 || rect.ny < 1)
        return false;
    const aw::vector<ResampleTriangle> triangles =
        source->getTransformTriangles(float(rect.x), float(rect.y), float(rect.nx), float(rect.ny));
    if (triangles.empty())
        return false;
    const ResampleVertex& first = triangles[0].v[0];
    float minU = float(first.u), maxU = minU, minV = float(first.v), maxV = minV;
    float minX = float(first.x), maxX = minX, minY = float(first.y), maxY = minY;
    for (const ResampleTriangle& t : triangles)
        for (const ResampleVertex& p : t.v) {
            minU = std::min(minU, float(p.u));
            maxU = std::max(maxU, float(p.u));
            minV = std::min(minV, float(p.v));
            maxV = std::max(maxV, float(p.v));
            minX = std::min(minX, float(p.x));
            maxX = std::max(maxX, float(p.x));
            minY = std::min(minY, float(p.y));
            maxY = std::max(maxY, float(p.y));
        }
    const int u0 = PaintCoreMath::truncToInt(minU), v0 = PaintCoreMath::truncToInt(minV);
    const ilTile reach(u0, v0, 0, PaintCoreMath::truncToInt(maxU + 0.5f) + 1 - u0,
                       PaintCoreMath::truncToInt(maxV + 0.5f) + 1 - v0, 1);
    const ilTile srcRect(reach, source->getBounds());
    const int x0 = PaintCoreMath::truncToInt(minX), y0 = PaintCoreMath::truncToInt(minY);
    const ilTile dstRect(x0, y0, 0, PaintCoreMath::truncToInt(maxX + 0.5f) + 1 - x0,
                         PaintCoreMath::truncToInt(maxY + 0.5f) + 1 - y0, 1);
    if (srcRect.nx <= 0 || srcRect.ny <= 0 || dstRect.nx <= 0 || dstRect.ny <= 0)
        return false;
    ilTile dst(dstRect, window);
    if (dst.nx <= 0 || dst.ny <= 0)
        dst = ilTile(0, 0, 0, 0, 0, 1);
    if (keep && fresh) {
        // The kept output as a new one would be: nothing outside this window, the bounds the
        // transformed box.
        // Cleared by copying from an image without tiles: its pages become solid null pixels,
        // as a fill would make them, but the bounds are not left to shrink to the content.
        ilTile stale[4];
        const int n = xformTileMinus(keep->written, dst, stale);
        if (n > 0 && !keep->blank)
            keep->blank = new ilAWTiledImage(ilTile(0, 0, 0, 0, 0, 1), NullPixel);
        for (int i = 0; i < n; ++i)
            (void)keep->blank->copyToSmartImage(target, stale[i]);
        target->SetBounds_(dstRect, 1);
        keep->written = ilTile(0, 0, 0, 0, 0, 1);
    } else {
        target->AddToBounds_(dstRect);
    }
    if (dst.nx <= 0 || dst.ny <= 0)
        return true;

    // The texels under the window: its corners taken back through the (affine) map of the
    // first triangle. A map that cannot be inverted reads the whole source rectangle.
    ilTile src = srcRect;
    const ResampleVertex &a = triangles[0].v[0], &b = triangles[0].v[1], &c = triangles[0].v[2];
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(det) > 1e-9) {
        const auto back = [&](double x, double y, double& u, double& v) {
            const double s = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
            const double t = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
            u = a.u + s * (b.u - a.u) + t * (c.u - a.u);
            v = a.v + s * (b.v - a.v) + t * (c.v - a.v);
        };
        const double xs[2] = {double(dst.x), double(dst.x) + dst.nx};
        const double ys[2] = {double(dst.y), double(dst.y) + dst.ny};
        double lowU = DBL_MAX, highU = -DBL_MAX, lowV = DBL_MAX, highV = -DBL_MAX;
        for (double x : xs)
            for (double y : ys) {
                double u = 0.0, v = 0.0;
                back(x, y, u, v);
                lowU = std::min(lowU, u), highU = std::max(highU, u);
                lowV = std::min(lowV, v), highV = std::max(highV, v);
            }
        const double limit = 1.0e9;
        if (lowU > -limit && highU < limit && lowV > -limit && highV < limit) {
            const int su = int(std::floor(lowU)) - kXformSourceMargin, sv = int(std::floor(lowV)) - kXformSourceMargin;
            const ilTile under(su, sv, 0, int(std::ceil(highU)) + kXformSourceMargin + 1 - su,
                               int(std::ceil(highV)) + kXformSourceMargin + 1 - sv, 1);
            src = ilTile(under, srcRect);
        }
    }
    if (src.nx <= 0 || src.ny <= 0)
        return true;

    // The source texels and the destination tiles: kept ones while they reach far enough.
    aw::Reference<ilAWTiledImage> from, to;
    if (keep) {
        if (!keep->source || !keep->sourceArea.contains(src)) {
            ilTile wanted(ilTile(src.x - kXformSourceReserve, src.y - kXformSourceReserve, 0,
                                 src.nx + 2 * kXformSourceReserve, src.ny + 2 * kXformSourceReserve, 1),
                          srcRect);
            if (keep->source)
                wanted = ilTileUnion(wanted, keep->sourceArea);
            keep->source = nullptr; // its memory goes before the new copy's comes
            keep->source = new ilAWTiledImage(wanted, NullPixel);
            (void)keep->source->copyFromSmartImage(source, wanted);
            keep->sourceArea = wanted;
        }
        from = keep->source;
        if (keep->drawn && keep->drawnArea.contains(dst)) {
            xformClearTiles(keep->drawn.get(), dst);
        } else {
            ilTile area(window.x - kXformDrawnReserve, window.y - kXformDrawnReserve, 0,
                        window.nx + 2 * kXformDrawnReserve, window.ny + 2 * kXformDrawnReserve, 1);
            SnapOutTile_(area);
            keep->drawn = nullptr;
            keep->drawn = new ilAWTiledImage(area, NullPixel);
            keep->drawnArea = area;
        }
        to = keep->drawn;
    } else {
        from = new ilAWTiledImage(src, NullPixel);
        (void)from->copyFromSmartImage(source, src);
        to = new ilAWTiledImage(dst, NullPixel);
    }

    aw::Reference<ResampleFilter> filter = source->createResampleFilter();
    filter->setWrapMode(ResampleFilter::eClampToEdge);
    aw::Reference<PolygonShader> shader(new PolygonShader());
    if (!shader->init(aw::Reference<ilImage>(from.get()), src, aw::Reference<ilImage>(to.get()), dst))
        return true;
    if (shader->beginDraw(0, 0, false, filter) == ilStatusBadInput)
        return true;
    // The destination tiles side by side on the stroke threads, which wait between runs
    // instead of starting afresh for every triangle; each pixel still takes the triangles in
    // their order, so the bytes are those of drawing them one after another.
    const aw::vector<ResampleTriangle> centred = PolygonShader::sCentredOnHalves(triangles);
    shader->drawTrianglesByTile<unsigned int>(centred.data(), centred.size(), &StrokeThreadsRun);
    shader->endDraw();
    (void)to->copyToSmartImage(target, dst);
    if (keep)
        keep->written = ilTileUnion(keep->written, dst);
    return true;
}

// Rows of the transformed image resampled at a time by the transforms for good: whole pages,
// and tall enough that the resampler's threads share every band's tile rows.
constexpr int kXformBandRows = 16 * kPageSide;

// xformResample of a 4-channel source, band after band of the transformed image's rows: the same
// pixels (each band is a window, which gets what the whole resample gives there), while the
// resampler's source and destination buffers hold one band's pixels, not the whole layer's and
// the whole transformed box's at once.
void xformResampleInBands(ilSmartImage* source, const ilTile& rect, ilSmartImage* target)
{
    int w = 0, h = 0, x = 0, y = 0;
    source->getTargetSizeAndOffset(rect.x, rect.y, rect.nx, rect.ny, w, h, x, y);
    // The triangles reach a pixel or two past the box on every side.
    const int left = -2 * kPageSide, right = w + 2 * kPageSide;
    for (int top = -kPageSide; top < h + 2 * kPageSide; top += kXformBandRows)
        (void)xformResampleWindow(source, rect, target, ilTile(left, top, 0, right - left, kXformBandRows, 1));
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
    m_proxyCut = false;
    m_proxyCovered = ilTile(0, 0, 0, 0, 0, 1);
    m_proxyBuffers = nullptr;
    m_inProxy = false;
}

void Layer::restartProxy()
{
    if (!m_inProxy)
        return;
    std::shared_ptr<LayerProxyBuffers> buffers = std::move(m_proxyBuffers);
    EndProxy(true);
    BeginProxy(m_proxyHint, m_proxyImages, false);
    m_proxyBuffers = std::move(buffers);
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
    m_offsetX = float(m_proxyShiftX) + m_pivotX - (m_pivotX - m_proxySavedOffsetX) * t.scaleX + t.offsetX;
    m_offsetY = float(m_proxyShiftY) + m_pivotY - (m_pivotY - m_proxySavedOffsetY) * t.scaleY + t.offsetY;
    // With a display's region, only what it shows is resampled now (the preview's cost follows
    // the screen, not the layer); ProxyCover resamples more when the display moves.
    m_proxySource = pb;
    m_proxyCut = m_proxyRegionSet && working->getNumChans() == 4 && !pb.empty();
    if (m_proxyCut) {
        // The buffers of the last update serve while they were made from the same pixels.
        LayerProxyBuffers* keep = m_proxyBuffers.get();
        if (!keep || keep->savedColor != m_savedColor.get() || keep->savedStencil != m_savedStencil.get() ||
            !(keep->sourceBox == pb)) {
            m_proxyBuffers = std::make_shared<LayerProxyBuffers>();
            keep = m_proxyBuffers.get();
            keep->savedColor = m_savedColor.get();
            keep->savedStencil = m_savedStencil.get();
            keep->sourceBox = pb;
        }
        if (!keep->output || !(keep->output->getFill() == saved->getFill())) {
            keep->output = new ilSmartImage(saved->getFill());
            keep->written = ilTile(0, 0, 0, 0, 0, 1);
        }
        m_proxyOutput = keep->output;
        (void)proxyResampleAround(m_proxyRegion, true);
    } else {
        m_proxyBuffers = nullptr;
        m_proxyOutput = new ilSmartImage(saved->getFill());
        if (!pb.empty())
            xformResample(working, pb, m_proxyOutput.get());
    }
    replaceColorImage(m_proxyOutput.get(), true);
    SetStencilCompositeDirty(true);
}

void Layer::SetProxyRegion(const ilTile* region)
{
    m_proxyRegionSet = region != nullptr;
    m_proxyRegion = region ? *region : ilTile(0, 0, 0, 0, 0, 1);
}

ilTile Layer::proxyResampleAround(const ilTile& region, bool fresh)
{
    const ilTile covered(region.x - kXformProxyMargin, region.y - kXformProxyMargin, 0,
                         region.nx + 2 * kXformProxyMargin, region.ny + 2 * kXformProxyMargin, 1);
    // In the output's pixels, one more pixel for the offset's rounding, out to whole pages.
    ilTile window(covered.x - getXOffset() - 1, covered.y - getYOffset() - 1, 0, covered.nx + 2, covered.ny + 2, 1);
    SnapOutTile_(window);
    LayerProxyBuffers* keep = m_proxyBuffers.get();
    ilSmartImage* working = m_proxyColor.get();
    if (working && !xformResampleWindow(working, m_proxySource, m_proxyOutput.get(), window, keep, fresh) && keep &&
        fresh) {
        // Nothing drawn: a new, empty output, as without kept buffers.
        keep->output = new ilSmartImage(m_proxyOutput->getFill());
        keep->written = ilTile(0, 0, 0, 0, 0, 1);
        m_proxyOutput = keep->output;
    }
    m_proxyCovered = covered;
    return covered;
}

bool Layer::ProxyCover(const ilTile& region, ilTile& covered)
{
    if (!m_inProxy || !m_proxyCut || !m_proxyOutput || m_colorImage.get() != m_proxyOutput.get() || region.empty())
        return false;
    if (m_proxyCovered.contains(region))
        return false;
    covered = proxyResampleAround(region, false);
    SetStencilCompositeDirty(true);
    return true;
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
    m_proxyCut = false;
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
    auto* colour = dynamic_cast<ilSmartImage*>(m_colorImage.get());
    if (colour && colour->getNumChans() == 4 && source->getNumChans() == 4 && colour->getFill() == source->getFill()) {
        // Straight into the colour image, emptied first as postForm empties it: no transformed
        // image beside it to copy from.
        LayerImagesImpl::fill(colour, formCleared(source.get()), source->getFill().getData());
        (void)getXformedImage(source.get(), 0, t, minify, magnify, colour);
        ShrinkBounds(true, true);
        SetStencilCompositeDirty(true);
        return;
    }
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
                                     FilterMethod magnify, ilSmartImage* into)
{
    m_offsetX -= float(margin);
    m_offsetY -= float(margin);
    source->SetMinifyScaleMode(static_cast<unsigned>(minify));
    source->SetMagnifyScaleMode(static_cast<unsigned>(magnify));
    source->SetScaleAndRotation(t.scaleX, t.scaleY, t.rotation, m_pivotX - m_offsetX, m_pivotY - m_offsetY);
    const ilTile sb = LayerImagesImpl::bounds(source);
    int w = 0, h = 0;
    source->getTargetSizeAndOffset(sb.x, sb.y, sb.nx, sb.ny, w, h, m_proxyShiftX, m_proxyShiftY);
    ilSmartImage* result = into ? into : new ilSmartImage(source->getFill());
    if (!sb.empty() && source->getNumChans() == 4)
        xformResampleInBands(source, sb, result);
    else if (!sb.empty())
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

ilTile Layer::formCleared(ilSmartImage* source)
{
    // Everything the source was taken from goes, wherever it lay: the source starts at the
    // origin only when the content did.
    const ilTile taken(0, 0, 0, source ? source->getWidth() : 0, source ? source->getHeight() : 0, 1);
    return ilTileUnion(taken, LayerImagesImpl::bounds(m_colorImage.get()));
}

void Layer::postForm(ilSmartImage* source, ilSmartImage* result)
{
    ilImage* colour = m_colorImage.get();
    if (!colour)
        return;
    const ilTile cleared = formCleared(source);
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
