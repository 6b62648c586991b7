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
#include "ViewPixelWalk.h"
#include "awTiledImagePixelReader.h"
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
    // The whole transformed box, in the output's pixels: what the output's bounds stand for,
    // however little of it was resampled yet.
    ilTile box{0, 0, 0, 0, 0, 1};
    aw::Reference<ilAWTiledImage> blank; // no tiles: reads as the null pixel everywhere
    // The destination tiles of the resample straight to a display's pixels.
    aw::Reference<ilAWTiledImage> viewDrawn;
    ilTile viewDrawnArea{0, 0, 0, 0, 0, 1};
};

namespace {

// The boxes of a resample's triangles: the source texels they reach (cut to source) and the
// destination pixels they cover, as the whole resample takes them.
void xformTriangleBoxes(const aw::vector<ResampleTriangle>& triangles, ilSmartImage* source, ilTile& srcRect,
                        ilTile& dstRect)
{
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
    srcRect = ilTile(reach, source->getBounds());
    const int x0 = PaintCoreMath::truncToInt(minX), y0 = PaintCoreMath::truncToInt(minY);
    dstRect = ilTile(x0, y0, 0, PaintCoreMath::truncToInt(maxX + 0.5f) + 1 - x0,
                     PaintCoreMath::truncToInt(maxY + 0.5f) + 1 - y0, 1);
}

// The texels of srcRect under the destination pixels dst: dst's corners taken back through the
// (affine) map of the first triangle. A map that cannot be inverted reads the whole of srcRect.
ilTile xformSourceUnder(const ResampleTriangle& first, const ilTile& dst, const ilTile& srcRect)
{
    const ResampleVertex &a = first.v[0], &b = first.v[1], &c = first.v[2];
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(det) <= 1e-9)
        return srcRect;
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
    if (!(lowU > -limit && highU < limit && lowV > -limit && highV < limit))
        return srcRect;
    const int su = int(std::floor(lowU)) - kXformSourceMargin, sv = int(std::floor(lowV)) - kXformSourceMargin;
    const ilTile under(su, sv, 0, int(std::ceil(highU)) + kXformSourceMargin + 1 - su,
                       int(std::ceil(highV)) + kXformSourceMargin + 1 - sv, 1);
    return ilTile(under, srcRect);
}

// The source texels over src: the kept copy while it reaches far enough (grown by a reserve
// when not), else a copy of src alone.
aw::Reference<ilAWTiledImage> xformSourceTexels(ilSmartImage* source, const ilTile& src, const ilTile& srcRect,
                                                LayerProxyBuffers* keep)
{
    if (!keep) {
        aw::Reference<ilAWTiledImage> from(new ilAWTiledImage(src, NullPixel));
        (void)from->copyFromSmartImage(source, src);
        return from;
    }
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
    return keep->source;
}

// Destination tiles over dst, cleared: the kept ones (drawn, over drawnArea) while they reach
// far enough, else new ones reserved over window grown by a reserve; without kept ones, tiles
// over dst alone.
aw::Reference<ilAWTiledImage> xformDestinationTiles(aw::Reference<ilAWTiledImage>* drawn, ilTile* drawnArea,
                                                    const ilTile& dst, const ilTile& window)
{
    if (!drawn)
        return aw::Reference<ilAWTiledImage>(new ilAWTiledImage(dst, NullPixel));
    if (*drawn && drawnArea->contains(dst)) {
        xformClearTiles(drawn->get(), dst);
    } else {
        ilTile area(window.x - kXformDrawnReserve, window.y - kXformDrawnReserve, 0,
                    window.nx + 2 * kXformDrawnReserve, window.ny + 2 * kXformDrawnReserve, 1);
        SnapOutTile_(area);
        *drawn = nullptr;
        *drawn = new ilAWTiledImage(area, NullPixel);
        *drawnArea = area;
    }
    return *drawn;
}

// The triangles drawn from the texels over src into the tiles over dst with the source's
// filter, clamped at the edges; false when the resampler refused them (nothing drawn).
bool xformDrawTriangles(ilSmartImage* source, const aw::vector<ResampleTriangle>& triangles,
                        const aw::Reference<ilAWTiledImage>& from, const ilTile& src,
                        const aw::Reference<ilAWTiledImage>& to, const ilTile& dst)
{
    aw::Reference<ResampleFilter> filter = source->createResampleFilter();
    filter->setWrapMode(ResampleFilter::eClampToEdge);
    aw::Reference<PolygonShader> shader(new PolygonShader());
    if (!shader->init(aw::Reference<ilImage>(from.get()), src, aw::Reference<ilImage>(to.get()), dst))
        return false;
    if (shader->beginDraw(0, 0, false, filter) == ilStatusBadInput)
        return false;
    // The destination tiles side by side on the stroke threads, which wait between runs
    // instead of starting afresh for every triangle; each pixel still takes the triangles in
    // their order, so the bytes are those of drawing them one after another.
    const aw::vector<ResampleTriangle> centred = PolygonShader::sCentredOnHalves(triangles);
    shader->drawTrianglesByTile<unsigned int>(centred.data(), centred.size(), &StrokeThreadsRun);
    shader->endDraw();
    return true;
}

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
    ilTile srcRect, dstRect;
    xformTriangleBoxes(triangles, source, srcRect, dstRect);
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
        keep->box = dstRect;
    } else {
        target->AddToBounds_(dstRect);
    }
    if (dst.nx <= 0 || dst.ny <= 0)
        return true;

    const ilTile src = xformSourceUnder(triangles[0], dst, srcRect);
    if (src.nx <= 0 || src.ny <= 0)
        return true;
    const aw::Reference<ilAWTiledImage> from = xformSourceTexels(source, src, srcRect, keep);
    const aw::Reference<ilAWTiledImage> to = xformDestinationTiles(keep ? &keep->drawn : nullptr,
                                                                   keep ? &keep->drawnArea : nullptr, dst, window);
    if (!xformDrawTriangles(source, triangles, from, src, to, dst))
        return true;
    // Tiles no triangle reached (the corners of a turned layer's box) hold the null pixel alone:
    // as solid tiles they go into the target as pages of one value, not as whole pages of zeros
    // copied in and kept. Kept tiles stay as they are: the next update draws into them again.
    if (!keep)
        awTiledImage::AnalyzeTileTypes(*to->image(), awTiledImage::Rect(dst), to->image()->backgroundColor());
    (void)to->copyToSmartImage(target, dst);
    if (keep)
        keep->written = ilTileUnion(keep->written, dst);
    return true;
}

// The resample of xformResampleWindow carried on through post, an affine map of the transformed
// box's pixels (x' = post[0] x + post[2] y + post[4], y' = post[1] x + post[3] y + post[5]),
// straight into out's pixels: one resample from the source with the combined map, the same
// triangles, filter and (kept) source texels, each pixel of out taken at its centre. Pixels no
// triangle reaches are 0. 4-channel sources only. False when nothing can be drawn.
// xformResampleThrough with the nearest texel, pixel for pixel what a viewer shows of the proxy
// output resampled whole at the canvas's resolution: each pixel takes the output pixel under its
// centre (triangles in the output's pixels, post from them to out's), and that output pixel the
// texel the resampler gives it, the one nearest to where the output pixel's corner maps (its
// centre, with the resampler's half-pixel shift); the texel read from the (kept) source texels
// rather than through the triangle resampler. Pixels whose output pixel's centre maps outside
// the source box are 0 (out is 0 on entry). Strips of rows on the stroke threads.
constexpr int kXformNearestRows = 32;

bool xformNearestThrough(ilSmartImage* source, const ilTile& rect, const aw::vector<ResampleTriangle>& triangles,
                         const double post[6], ilSPMemoryImg* out, LayerProxyBuffers* keep)
{
    const int width = out->getWidth(), height = out->getHeight();
    const ResampleVertex &a = triangles[0].v[0], &b = triangles[0].v[1], &c = triangles[0].v[2];
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // out's pixels back to the output's, and the output's to texels.
    double back[6];
    if (!ViewAffineInverse(post, back) || !(std::fabs(area) > 1e-12))
        return true;
    const double sx = (c.y - a.y) / area, sy = -(c.x - a.x) / area;
    const double tx = -(b.y - a.y) / area, ty = (b.x - a.x) / area;
    const double dudx = sx * (b.u - a.u) + tx * (c.u - a.u), dudy = sy * (b.u - a.u) + ty * (c.u - a.u);
    const double dvdx = sx * (b.v - a.v) + tx * (c.v - a.v), dvdy = sy * (b.v - a.v) + ty * (c.v - a.v);
    const double u00 = a.u - a.x * dudx - a.y * dudy, v00 = a.v - a.x * dvdx - a.y * dvdy;
    ilTile srcRect, dstRect;
    xformTriangleBoxes(triangles, source, srcRect, dstRect);
    // The output pixels under out: its corners taken back.
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (double px : {0.0, double(width)})
        for (double py : {0.0, double(height)}) {
            const double x = back[0] * px + back[2] * py + back[4], y = back[1] * px + back[3] * py + back[5];
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (!(x0 > -1.0e9 && x1 < 1.0e9 && y0 > -1.0e9 && y1 < 1.0e9))
        return true;
    const ilTile under(int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, 0, int(x1 - x0) + 3, int(y1 - y0) + 3, 1);
    const ilTile dst(dstRect, under);
    const ilTile box(rect, source->getBounds());
    if (dst.nx <= 0 || dst.ny <= 0 || box.nx <= 0 || box.ny <= 0)
        return true;
    const ilTile src(xformSourceUnder(triangles[0], dst, srcRect), box);
    if (src.nx <= 0 || src.ny <= 0)
        return true;
    const aw::Reference<ilAWTiledImage> from = xformSourceTexels(source, src, srcRect, keep);
    const awTiledImage::TypedPixelReader<std::uint32_t> reader(from->image().get(), awTiledImage::Rect(src));
    struct Strips {
        const awTiledImage::TypedPixelReader<std::uint32_t>* reader;
        std::uint32_t* pixels;
        int width, height;
        ilTile src, box;
        const double* back;
        double u00, v00, dudx, dudy, dvdx, dvdy;
    } strips{&reader, static_cast<std::uint32_t*>(out->getDataPtr()), width, height, src, box, back, u00, v00,
             dudx, dudy, dvdx, dvdy};
    const auto strip = [](void* context, int index) {
        const Strips& k = *static_cast<const Strips*>(context);
        // Held here, not read through k: the pixel writes could alias its integers.
        const double bu0 = k.box.x, bv0 = k.box.y, bu1 = double(k.box.x) + k.box.nx, bv1 = double(k.box.y) + k.box.ny;
        const double u00 = k.u00, v00 = k.v00, dudx = k.dudx, dudy = k.dudy, dvdx = k.dvdx, dvdy = k.dvdy;
        const double cornerU = 0.5 * (dudx + dudy), cornerV = 0.5 * (dvdx + dvdy);
        const int width = k.width, sx = k.src.x, sy = k.src.y, snx = k.src.nx, sny = k.src.ny;
        const auto* reader = k.reader;
        std::uint32_t* const pixels = k.pixels;
        const int last = std::min(k.height, (index + 1) * kXformNearestRows);
        awTiledImage::PixelReader::TileMemo memo;
        // In blocks as wide as the strip is high: a block's reads stay in a few source tiles.
        for (int left = 0; left < width; left += kXformNearestRows)
            ViewPixelWalk(k.back, left, std::min(width, left + kXformNearestRows), index * kXformNearestRows, last,
                          [&](int i, int j, int x, int y) {
                              // Drawn where the output pixel's centre maps into the box, as the
                              // triangles cover it.
                              const double u = u00 + x * dudx + y * dudy, v = v00 + x * dvdx + y * dvdy;
                              const double cu = u + cornerU, cv = v + cornerV;
                              if (!(cu >= bu0 && cu < bu1 && cv >= bv0 && cv < bv1))
                                  return;
                              // The nearest texel; the copied texels cover all the centres read.
                              const int tu = std::clamp(u + 0.5 >= sx ? int(u + 0.5 - sx) : 0, 0, snx - 1);
                              const int tv = std::clamp(v + 0.5 >= sy ? int(v + 0.5 - sy) : 0, 0, sny - 1);
                              pixels[std::size_t(j) * std::size_t(width) + std::size_t(i)] =
                                  *reader->getPixel(sx + tu, sy + tv, memo);
                          });
    };
    StrokeThreadsRun((height + kXformNearestRows - 1) / kXformNearestRows, strip, &strips);
    return true;
}

bool xformResampleThrough(ilSmartImage* source, const ilTile& rect, const double post[6], ilSPMemoryImg* out,
                          LayerProxyBuffers* keep)
{
    const int width = out->getWidth(), height = out->getHeight();
    std::memset(out->getDataPtr(), 0, std::size_t(width) * std::size_t(height) * 4u);
    if (rect.nx < 1 || rect.ny < 1)
        return false;
    aw::vector<ResampleTriangle> triangles =
        source->getTransformTriangles(float(rect.x), float(rect.y), float(rect.nx), float(rect.ny));
    if (triangles.empty())
        return false;
    if (source->createResampleFilter()->type() == eNearest)
        return xformNearestThrough(source, rect, triangles, post, out, keep);
    for (ResampleTriangle& t : triangles)
        for (ResampleVertex& p : t.v) {
            const double x = p.x, y = p.y;
            p.x = post[0] * x + post[2] * y + post[4];
            p.y = post[1] * x + post[3] * y + post[5];
        }
    ilTile srcRect, dstRect;
    xformTriangleBoxes(triangles, source, srcRect, dstRect);
    const ilTile screen(0, 0, 0, width, height, 1);
    const ilTile dst(dstRect, screen);
    if (srcRect.nx <= 0 || srcRect.ny <= 0 || dst.nx <= 0 || dst.ny <= 0)
        return true;
    const ilTile src = xformSourceUnder(triangles[0], dst, srcRect);
    if (src.nx <= 0 || src.ny <= 0)
        return true;
    const aw::Reference<ilAWTiledImage> from = xformSourceTexels(source, src, srcRect, keep);
    const aw::Reference<ilAWTiledImage> to =
        xformDestinationTiles(keep ? &keep->viewDrawn : nullptr, keep ? &keep->viewDrawnArea : nullptr, dst, screen);
    if (!xformDrawTriangles(source, triangles, from, src, to, dst))
        return true;
    (void)to->getSubTile3D(dst.x, dst.y, 0, dst.nx, dst.ny, 1, out->getDataPtr(), 0, 0, 0, width, height, 1);
    return true;
}

// The blocks of the transformed image resampled at a time by the transforms for good: whole
// pages, square, and large enough that the resampler's threads share every block's tiles.
constexpr int kXformBlockSide = 8 * kPageSide;

// xformResample of a 4-channel source, block after block of the transformed image: the same
// pixels (each block is a window, which gets what the whole resample gives there), while the
// resampler's source and destination buffers hold one block's pixels. Square blocks, not bands
// across the whole box: under a turn, the source beneath a band spans most of the layer however
// thin the band, and every band would copy it again; beneath a block it is about a block.
void xformResampleInBlocks(ilSmartImage* source, const ilTile& rect, ilSmartImage* target)
{
    int w = 0, h = 0, x = 0, y = 0;
    source->getTargetSizeAndOffset(rect.x, rect.y, rect.nx, rect.ny, w, h, x, y);
    // The triangles reach a pixel or two past the box on every side.
    for (int top = -kPageSide; top < h + 2 * kPageSide; top += kXformBlockSide)
        for (int left = -kPageSide; left < w + 2 * kPageSide; left += kXformBlockSide)
            (void)xformResampleWindow(source, rect, target, ilTile(left, top, 0, kXformBlockSide, kXformBlockSide, 1));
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
    m_shownBeforeProxy = {true, m_colorImage.get(), getXOffset(), getYOffset()};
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
            moveOffset(m_offsetX + float(b.x), m_offsetY + float(b.y));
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
    moveOffset(m_proxySavedOffsetX, m_proxySavedOffsetY);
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
    const ShownBeforeProxy before = m_shownBeforeProxy;
    m_shownBeforeProxy = ShownBeforeProxy();
    if (m_colorImage.get() != before.image || getXOffset() != before.x || getYOffset() != before.y)
        noteShownChanged();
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
    moveOffset(float(m_proxyShiftX) + m_pivotX - (m_pivotX - m_proxySavedOffsetX) * t.scaleX + t.offsetX,
               float(m_proxyShiftY) + m_pivotY - (m_pivotY - m_proxySavedOffsetY) * t.scaleY + t.offsetY);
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
        if (m_proxyDeferred) {
            // Nothing resampled yet: what earlier updates wrote goes, the bounds take the
            // transformed box, and ProxyCover resamples what is asked for later.
            if (!xformResampleWindow(working, pb, m_proxyOutput.get(), ilTile(0, 0, 0, 0, 0, 1), keep, true)) {
                keep->output = new ilSmartImage(m_proxyOutput->getFill());
                keep->written = ilTile(0, 0, 0, 0, 0, 1);
                m_proxyOutput = keep->output;
            }
            m_proxyCovered = ilTile(0, 0, 0, 0, 0, 1);
        } else {
            (void)proxyResampleAround(m_proxyRegion, true);
        }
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

bool Layer::KeepCutPreviewBounds()
{
    if (!m_inProxy || !m_proxyCut || !m_proxyOutput || !m_proxyBuffers || m_colorImage.get() != m_proxyOutput.get())
        return false;
    // The pages written round the display reach past the box; the box is what the preview is.
    if (!m_proxyBuffers->box.empty())
        LayerImagesImpl::keepBounds(m_proxyOutput.get(), m_proxyBuffers->box);
    return true;
}

bool Layer::ShowsColourAlone()
{
    if (!m_visible || m_opacity < kOpaque || m_isMask || m_isStencil)
        return false;
    if (m_stencilImage && !LayerImagesImpl::bounds(m_stencilImage.get()).empty())
        return false;
    // A stencil layer over it (past mask layers) stencils it through the stencil composite.
    for (Layer* above = m_above; above; above = above->m_above) {
        if (above->m_isStencil)
            return false;
        if (!above->m_isMask)
            break;
    }
    return true;
}

bool Layer::ProxyDrawThrough(const double post[6], ilSPMemoryImg* out)
{
    if (!m_inProxy || !m_proxyCut || !m_proxyColor || !m_proxyOutput || !out || !out->getDataPtr() ||
        m_colorImage.get() != m_proxyOutput.get())
        return false;
    // The output's pixel (x, y) lies at (x, y) plus the offset in layer-stack pixels, as the
    // composites place it.
    const double ox = getXOffset(), oy = getYOffset();
    const double through[6] = {post[0], post[1], post[2], post[3], post[4] + post[0] * ox + post[2] * oy,
                               post[5] + post[1] * ox + post[3] * oy};
    return xformResampleThrough(m_proxyColor.get(), m_proxySource, through, out, m_proxyBuffers.get());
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
    moveOffset(m_offsetX + float(b.x), m_offsetY + float(b.y));
    return source;
}

ilSmartImage* Layer::getXformedImage(ilSmartImage* source, int margin, LayerStackTransform t, FilterMethod minify,
                                     FilterMethod magnify, ilSmartImage* into)
{
    moveOffset(m_offsetX - float(margin), m_offsetY - float(margin));
    source->SetMinifyScaleMode(static_cast<unsigned>(minify));
    source->SetMagnifyScaleMode(static_cast<unsigned>(magnify));
    source->SetScaleAndRotation(t.scaleX, t.scaleY, t.rotation, m_pivotX - m_offsetX, m_pivotY - m_offsetY);
    const ilTile sb = LayerImagesImpl::bounds(source);
    int w = 0, h = 0;
    source->getTargetSizeAndOffset(sb.x, sb.y, sb.nx, sb.ny, w, h, m_proxyShiftX, m_proxyShiftY);
    ilSmartImage* result = into ? into : new ilSmartImage(source->getFill());
    if (!sb.empty() && source->getNumChans() == 4)
        xformResampleInBlocks(source, sb, result);
    else if (!sb.empty())
        xformResample(source, sb, result);
    moveOffset(float(m_proxyShiftX) + m_pivotX - (m_pivotX - m_offsetX) * t.scaleX + t.offsetX,
               float(m_proxyShiftY) + m_pivotY - (m_pivotY - m_offsetY) * t.scaleY + t.offsetY);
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
    moveOffset(float(x0), float(y0));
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
