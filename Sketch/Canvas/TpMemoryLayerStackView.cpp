/*
 * Paints the viewer's scene in software into a 32-bit screen image in memory. uploadCanvas copies
 * rectangles of the viewer's image into a separate canvas copy, and drawCanvasTiles reads only
 * that copy, so a canvas change shows once it has been uploaded and drawn. The drawing steps share
 * the model-view, which beginFrame resets: canvas tiles and the crop mask invert it to go from
 * screen pixels to canvas pixels, while images and ants map their points forward. beginFrame has
 * to come first, because without a screen image the drawing steps do nothing.
 */
#include "TpMemoryLayerStackView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr std::uint32_t kScreenGrey = 0xFF808080u;
constexpr std::uint32_t kCheckLight = 0xFFFFFFFFu;
constexpr std::uint32_t kCheckDark = 0xFFBFBFBFu;
constexpr std::uint32_t kAntsBlack = 0xFF000000u;
constexpr std::uint32_t kAntsWhite = 0xFFFFFFFFu;

// A pixel is read as one 32-bit word with alpha in the top byte, which needs images of four
// one-byte channels.
std::uint32_t* pixelsOf(ilSPMemoryImg* image) { return static_cast<std::uint32_t*>(image->getDataPtr()); }

// Premultiplied source over destination, per byte.
std::uint32_t over(std::uint32_t src, std::uint32_t dst)
{
    const std::uint32_t inverse = 255u - (src >> 24);
    if (inverse == 0)
        return src;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFFu;
        const std::uint32_t d = (dst >> shift) & 0xFFu;
        // The 127 makes the division round to nearest. A source byte of 128 with alpha 128 over
        // 255 gives 128 + (255 * 127 + 127) / 255 = 128 + 127 = 255.
        const std::uint32_t v = s + (d * inverse + 127u) / 255u;
        // A source whose colour exceeds its alpha can pass 255; unclamped, the sum would carry
        // into the next channel.
        out |= (v > 255u ? 255u : v) << shift;
    }
    return out;
}

// The crop veil, (0.25, 0.25, 0.25, 0.5) blended (one, one minus source alpha).
std::uint32_t veiled(std::uint32_t dst)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // White becomes 191 in the colour channels (0.75 * 255, rounded), and an opaque alpha
        // stays 255 (0.5 + 0.5).
        const double source = shift == 24 ? 0.5 : 0.25;
        const double d = ((dst >> shift) & 0xFFu) / 255.0;
        out |= static_cast<std::uint32_t>(std::min(255.0, std::floor((source + d * 0.5) * 255.0 + 0.5))) << shift;
    }
    return out;
}
} // namespace

TpMemoryLayerStackView::TpMemoryLayerStackView(int layerStackHandle, const ViewerParms& parms)
    : TpLSVBase(layerStackHandle, parms)
{
}

void TpMemoryLayerStackView::renewCanvasTextures()
{
    ilSPMemoryImg* canvas = GetCanvasImage();
    const int width = canvas ? canvas->getWidth() : 0;
    const int height = canvas ? canvas->getHeight() : 0;
    // A viewer image without a size leaves no copy, and uploads and canvas drawing then do
    // nothing.
    m_canvasCopy = width > 0 && height > 0 ? new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved)
                                           : nullptr;
}

ilTile TpMemoryLayerStackView::canvasTextureBounds() const
{
    return m_canvasCopy ? ilTile(0, 0, 0, m_canvasCopy->getWidth(), m_canvasCopy->getHeight(), 1) : ilTile();
}

void TpMemoryLayerStackView::beginFrame(const ilTile& bounds)
{
    // While the size stays the same the image is kept with its pixels, so what a frame does not
    // draw over still shows the previous one. A new size drops the picture.
    if (!m_screen || m_screen->getWidth() != bounds.nx || m_screen->getHeight() != bounds.ny)
        m_screen = bounds.empty() ? nullptr : new ilSPMemoryImg(ilSize(bounds.nx, bounds.ny, 1, 4), ilUChar, ilInterleaved);
    if (!m_canvasCopy)
        renewCanvasTextures();
    // Holds the last rectangle uploaded in this frame, and stays empty when the frame uploads
    // nothing.
    m_lastUpload = ilTile();
    m_transform = TpViewAffine();
}

void TpMemoryLayerStackView::clearView()
{
    if (m_screen) {
        std::uint32_t* out = pixelsOf(m_screen.get());
        std::fill(out, out + static_cast<std::size_t>(m_screen->getWidth()) * m_screen->getHeight(), kScreenGrey);
    }
}

void TpMemoryLayerStackView::uploadCanvas(const ilTile& rect, ilSPMemoryImg* image)
{
    if (!m_canvasCopy || !image)
        return;
    // Cut to the copy's bounds. The same position serves as source and destination, since both
    // images have the canvas origin.
    const ilTile upload(rect, canvasTextureBounds());
    if (upload.empty())
        return;
    (void)m_canvasCopy->copyTile3D(upload.x, upload.y, 0, upload.nx, upload.ny, 1, image, upload.x, upload.y, 0);
    m_lastUpload = upload;
}

// Goes over the screen, not the canvas: each pixel centre is taken back through the inverse and
// floored to a canvas pixel, so an enlarged canvas has no gaps. At scale 2 without offset, screen
// columns 0 and 1 have centres 0.5 and 1.5, which land at 0.25 and 0.75, both in canvas column 0.
template <class Visit>
void TpMemoryLayerStackView::forEachPixelOver(const ilTile& canvasRect, Visit visit)
{
    if (!m_screen || canvasRect.empty())
        return;
    TpViewAffine toCanvas;
    if (!m_transform.inverse(toCanvas))
        return; // a transform that maps nowhere shows nothing
    const int sw = m_screen->getWidth(), sh = m_screen->getHeight();
    std::uint32_t* out = pixelsOf(m_screen.get());
    // Walked in 32.32 fixed point from the first pixel centre: an arithmetic shift floors
    // negative positions too.
    constexpr double kOne = 4294967296.0;
    const auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * kOne)); };
    // Keeps the coefficients within 64 bits: 1e9 times 2^32 is about 4.3e18, below the limit of
    // about 9.2e18.
    for (double v : {toCanvas.a, toCanvas.b, toCanvas.c, toCanvas.d, toCanvas.tx, toCanvas.ty})
        if (!std::isfinite(v) || std::fabs(v) > 1e9)
            return;
    const std::int64_t stepXx = fixed(toCanvas.a), stepXy = fixed(toCanvas.b);
    const std::int64_t left = canvasRect.x, bottom = canvasRect.y;
    const std::int64_t right = left + canvasRect.nx, top = bottom + canvasRect.ny;
    for (int j = 0; j < sh; ++j) {
        // Each row starts from the exact transform again, so the rounding error of the fixed-point
        // steps builds up over one row at most.
        double ox = 0.5, oy = j + 0.5;
        toCanvas.apply(ox, oy);
        std::int64_t fx = fixed(ox), fy = fixed(oy);
        std::uint32_t* row = out + static_cast<std::size_t>(j) * sw;
        // The test is on the rounded step: a half turn, whose sine comes out near 1e-16 and not 0,
        // still counts as unturned at ordinary scales and runs with a negative column step.
        if (stepXy != 0) {
            for (int i = 0; i < sw; ++i, fx += stepXx, fy += stepXy) {
                const std::int64_t cx = fx >> 32, cy = fy >> 32;
                if (cx >= left && cy >= bottom && cx < right && cy < top)
                    visit(row[i], i, j, static_cast<int>(cx), static_cast<int>(cy));
            }
            continue;
        }
        // An unturned view (the usual one): the row stays on one canvas row, and its canvas
        // columns only grow (or only shrink), so the pixels over the rectangle are one run,
        // found without testing each of them against all four sides.
        const std::int64_t cy = fy >> 32;
        if (cy < bottom || cy >= top)
            continue;
        int i = 0;
        // With a step of 0.5 from 0.25 and a left side of 3, six pixels are skipped and the
        // seventh, at 3.25, is the first visited.
        if (stepXx >= 0) {
            for (; i < sw && (fx >> 32) < left; ++i)
                fx += stepXx;
            for (; i < sw && (fx >> 32) < right; ++i, fx += stepXx)
                visit(row[i], i, j, static_cast<int>(fx >> 32), static_cast<int>(cy));
        } else {
            // Columns shrink here, so the run enters over the right side and ends at the left one.
            for (; i < sw && (fx >> 32) >= right; ++i)
                fx += stepXx;
            for (; i < sw && (fx >> 32) >= left; ++i, fx += stepXx)
                visit(row[i], i, j, static_cast<int>(fx >> 32), static_cast<int>(cy));
        }
    }
}

void TpMemoryLayerStackView::drawCanvasTiles(const ilTile& rect, bool checks)
{
    if (!m_canvasCopy)
        return;
    const int cw = m_canvasCopy->getWidth();
    const std::uint32_t* in = pixelsOf(m_canvasCopy.get());
    const ilTile shown(rect, canvasTextureBounds());
    const auto texel = [&](int cx, int cy) { return in[static_cast<std::size_t>(cy) * cw + static_cast<std::size_t>(cx)]; };
    if (checks)
        forEachPixelOver(shown, [&](std::uint32_t& pixel, int i, int j, int cx, int cy) {
            // The checks are counted in screen pixels, so they keep their size at every zoom:
            // pixel (8, 0) is dark, (8, 8) light again.
            pixel = over(texel(cx, cy), (((i >> 3) + (j >> 3)) & 1) ? kCheckDark : kCheckLight);
        });
    else
        forEachPixelOver(shown, [&](std::uint32_t& pixel, int, int, int cx, int cy) { pixel = texel(cx, cy); });
}

void TpMemoryLayerStackView::drawCropMask(const ilTile& crop, const ilTile& drawn)
{
    // A crop that does not meet the drawn area leaves this empty, and the whole drawn area is
    // veiled.
    const ilTile kept(crop, drawn);
    forEachPixelOver(drawn, [&](std::uint32_t& pixel, int, int, int cx, int cy) {
        const bool inside =
            !kept.empty() && cx >= kept.x && cy >= kept.y && cx < kept.x + kept.nx && cy < kept.y + kept.ny;
        if (!inside)
            pixel = veiled(pixel);
    });
}

void TpMemoryLayerStackView::drawPixels(int x, int y, int width, int height, ilSPMemoryImg* image, int sourceX,
                                        int sourceY, bool blend)
{
    if (!m_screen || !image || !image->getDataPtr())
        return;
    const int sw = m_screen->getWidth(), sh = m_screen->getHeight();
    // The raster position is valid only inside the view; a negative position moves from (0, 0).
    double rx = x < 0 || y < 0 ? 0.0 : x, ry = x < 0 || y < 0 ? 0.0 : y;
    m_transform.apply(rx, ry);
    // A start outside the view drops the whole image, even if part of it would reach in. Written
    // as a negated condition, it also rejects NaN.
    if (!(rx >= 0.0 && ry >= 0.0 && rx <= sw && ry <= sh))
        return;
    // Added after the check and untransformed, which lets an image hang over the left or bottom
    // edge. With an identity view, x = -10 gives px = -10, and the first column drawn is 10.
    if (x < 0 || y < 0)
        rx += x, ry += y;
    // Pixels whose centres lie in the rectangle from the raster position.
    const int px = static_cast<int>(std::ceil(rx - 0.5)), py = static_cast<int>(std::ceil(ry - 0.5));
    const int iw = image->getWidth(), ih = image->getHeight();
    const std::uint32_t* in = pixelsOf(image);
    std::uint32_t* out = pixelsOf(m_screen.get());
    // The columns that lie in the screen, in the image and in the rectangle, the same on every row.
    const std::int64_t firstColumn = std::max<std::int64_t>({0, -std::int64_t(px), -std::int64_t(sourceX)});
    // A 32-pixel image at px 90 on a screen 100 wide ends at column 10. The 64-bit sums keep
    // extreme positions from overflowing.
    const std::int64_t endColumn =
        std::min<std::int64_t>({width, std::int64_t(sw) - px, std::int64_t(iw) - sourceX});
    if (firstColumn >= endColumn)
        return;
    const std::size_t runLength = static_cast<std::size_t>(endColumn - firstColumn);
    for (int r = 0; r < height; ++r) {
        const int sy = py + r, iy = sourceY + r;
        if (sy < 0 || sy >= sh || iy < 0 || iy >= ih)
            continue;
        std::uint32_t* d = out + static_cast<std::size_t>(sy) * sw + static_cast<std::size_t>(px + firstColumn);
        const std::uint32_t* s = in + static_cast<std::size_t>(iy) * iw + static_cast<std::size_t>(sourceX + firstColumn);
        if (!blend) {
            std::copy(s, s + runLength, d);
            continue;
        }
        // Overlays are mostly clear or opaque: over() gives back the destination for a clear
        // source and the source for an opaque one, without its arithmetic.
        for (std::size_t c = 0; c < runLength; ++c) {
            const std::uint32_t source = s[c];
            // Only an all-zero word is skipped: a pixel with zero alpha but some colour still adds
            // that colour through over().
            if (source == 0u)
                continue;
            d[c] = (source >> 24) == 0xFFu ? source : over(source, d[c]);
        }
    }
}

void TpMemoryLayerStackView::drawAnts(const float* points, int count, bool closed)
{
    if (!m_screen || count <= 0)
        return;
    // The fragments of the line in order (the stipple counts them from the first), by the
    // diamond-exit rule: a segment covers the pixels whose centres it passes along its major
    // axis, its start included and its end left out.
    struct Fragment {
        int x, y;
    };
    std::vector<Fragment> fragments;
    // A closed line has one more segment, from the last point back to the first.
    const int segments = closed ? count : count - 1;
    for (int k = 0; k < segments; ++k) {
        const int next = (k + 1) % count;
        double x0 = points[2 * k], y0 = points[2 * k + 1], x1 = points[2 * next], y1 = points[2 * next + 1];
        m_transform.apply(x0, y0);
        m_transform.apply(x1, y1);
        const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
        const double a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
        const double b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;
        // The major axis has the larger extent, so equal ends mean a segment of no length, which
        // would divide by zero below.
        if (a0 == a1)
            continue;
        const int direction = a1 > a0 ? 1 : -1;
        // Centres c + 0.5 in [a0, a1) going up, (a1, a0] going down.
        int first = direction > 0 ? static_cast<int>(std::ceil(a0 - 0.5)) : static_cast<int>(std::floor(a0 - 0.5));
        // From 0.2 to 3.0 this takes centres 0.5, 1.5 and 2.5; a next segment going on from 3.0
        // starts at 3.5, so no pixel is counted twice at the joint.
        for (int c = first;; c += direction) {
            const double centre = c + 0.5;
            if (direction > 0 ? centre >= a1 : centre <= a1)
                break;
            const double minor = b0 + (b1 - b0) * (centre - a0) / (a1 - a0);
            const int m = static_cast<int>(std::floor(minor));
            // Fragments off the screen are kept too, because the stipple counts them; dropping
            // them here would shift the pattern on the visible part.
            fragments.push_back(xMajor ? Fragment{c, m} : Fragment{m, c});
        }
    }
    const int sw = m_screen->getWidth(), sh = m_screen->getHeight();
    std::uint32_t* out = pixelsOf(m_screen.get());
    // Bit k & 15 decides fragment k, lowest bit first. With the starting patterns 0xF0F0 and
    // 0x0F0F, fragments 4 to 7 are black and 0 to 3 white, and turning both left by one bit moves
    // the dashes one fragment along the line.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint16_t pattern = sAntsPattern(pass);
        for (std::size_t k = 0; k < fragments.size(); ++k) {
            const Fragment& f = fragments[k];
            if (((pattern >> (k & 15)) & 1) && f.x >= 0 && f.y >= 0 && f.x < sw && f.y < sh)
                out[static_cast<std::size_t>(f.y) * sw + f.x] = pass == 0 ? kAntsBlack : kAntsWhite;
        }
    }
}
