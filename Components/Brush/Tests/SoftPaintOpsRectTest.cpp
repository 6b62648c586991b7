// The software painter's rectangle operations and its page walk: blends across page corners
// equal blends into one in-memory page, sources that end early give their fill value, scaled
// copies follow their index maps, source pages are locked once per blend, refused page locks
// fail the call, and formats that cannot be blended are reported and left alone.

#include "BlendDither.h"
#include "PaintOps.h"
#include "PainterTestSupport.h"
#include "SoftPaintOps.h"
#include "ilBuffer.h"
#include "ilPage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The caller owns the new image; the tests hand it to a PainterHeld. The fill is what pixels read
// as before anything is written to them.
ilSmartImage* rectPaged(int channels, std::uint32_t fill = 0) { return new ilSmartImage(ilPixel(ilUChar, channels, &fill)); }

// One block of exactly w by h pixels, which the tests use as the counterpart of the paged image:
// no page corners fall inside it.
ilSPMemoryImg* rectMemory(int w, int h, int channels)
{
    return new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved);
}

// Premultiplied noise: every colour channel at most its alpha, with transparent and opaque
// pixels among them.
std::vector<std::uint32_t> rectNoise(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
    for (auto& p : v) {
        const unsigned pick = random() % 6;
        const unsigned a = pick == 0 ? 0 : pick == 1 ? 255
                                                     : random() % 256;
        // A colour drawn modulo a + 1 is at most a, so over cannot exceed 255 on this noise. C++
        // leaves the order of these random() calls open, so a seed may give other pixels with
        // another compiler; expectations must be computed from the vector, not written as
        // constants.
        p = (random() % (a + 1)) | (random() % (a + 1)) << 8 | (random() % (a + 1)) << 16 | a << 24;
    }
    return v;
}

// Single bytes for coverage, with extra zeros and 255s because blends treat the two ends
// specially.
std::vector<std::uint8_t> rectBytes(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
    for (auto& b : v) {
        const unsigned pick = random() % 6;
        b = static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255
                                                                : random() % 256);
    }
    return v;
}

std::vector<std::uint32_t> rectRead(ilImage* image, const ilTile& t)
{
    // The buffer starts with a marker value, so a pixel that the read does not deliver shows up as
    // 0xDEADBEEF and not as a plausible 0.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny, 0xDEADBEEFu);
    EXPECT_EQ(image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), 0);
    return pixels;
}

std::uint32_t rectPixel(ilImage* image, int x, int y) { return rectRead(image, ilTile(x, y, 0, 1, 1, 1))[0]; }

// The vector comes by value, so callers can pass const noise while setTile3D gets a writable
// pointer. A failed ASSERT in here returns from this helper and not from the test that called it.
void rectWrite(ilImage* image, const ilTile& t, std::vector<std::uint32_t> pixels)
{
    ASSERT_EQ(image->setTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), 0);
}

// (1, 7) over, per channel.
std::uint32_t rectOver(std::uint32_t s, std::uint32_t d)
{
    // Mirrors the kernel's exit for alpha 0, where the destination is kept whatever the source
    // colour. For premultiplied input the limit of 255 below is not reached: s is at most a, and
    // the destination's share at most 255 - a.
    const unsigned a = s >> 24;
    if (a == 0)
        return d;
    std::uint32_t r = 0;
    for (int c = 0; c < 32; c += 8) {
        const unsigned v = ((s >> c) & 255u) + ((((d >> c) & 255u) * (256 - a)) >> 8);
        r |= std::uint32_t(v > 255 ? 255 : v) << c;
    }
    return r;
}

// (0, 7) erase by coverage a, per channel.
std::uint32_t rectErase(unsigned a, std::uint32_t d)
{
    // Coverage 255 leaves (d * 1) >> 8 = 0 in every channel, alpha included, and coverage 128
    // halves each: 200 becomes 100.
    if (a == 0)
        return d;
    std::uint32_t r = 0;
    for (int c = 0; c < 32; c += 8)
        r |= ((((d >> c) & 255u) * (256 - a)) >> 8) << c;
    return r;
}

// The index map of a scaled blend: round((i - x) / scale + s0), 1 / scale in float.
int rectMap(int i, int x, float scale, int s0)
{
    // The reciprocal and the product are taken in float and widened afterwards; doing it all in
    // double could put a value on the other side of a half and choose the neighbouring pixel. At
    // scale 0.37 with s0 = 3, i - x = 1 gives 5.70, hence 6, and 2 gives 8.41, hence 8.
    const double v = static_cast<double>(static_cast<float>(i - x) * (1.0f / scale)) + s0;
    // Halves round away from zero: 0.5 becomes 1 and -0.5 becomes -1. A plain cast of v + 0.5
    // would turn -0.5 into 0.
    return v > 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v);
}

// A paged image that counts the page locks asked of it, by page origin.
class RectCountingImage : public ilSmartImage {
public:
    // Counts requests before passing them on, so a lock that is refused is counted as well.
    explicit RectCountingImage(const ilPixel& fill) : ilSmartImage(fill) {}
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override
    {
        // Clearing the low seven bits gives the origin of the 128-pixel page, for negative
        // positions too: -1 becomes -128. Requests for different pixels of one page therefore add
        // to the same entry.
        for (int i = 0; i < count; ++i)
            ++m_locks[{requests[i].x & ~127, requests[i].y & ~127}];
        ++m_calls;
        return ilSmartImage::lockPageSet(requests, mode, count);
    }
    std::map<std::pair<int, int>, int> m_locks;
    int m_calls = 0;
};

const char* const kRectIncompatible = "SoftPaintOps::rect_copy unable to blend due to image format incompatibilities\n";

} // namespace

TEST(SoftPaintOpsPageWalk, DabOverFourPagesEqualsTheSameDabIntoOnePage)
{
    // The region spans 96 to 159 on both axes and the dab 108 to 147, so a margin of 12 pixels on
    // every side shows any write outside the dab.
    const ilTile region(96, 96, 0, 64, 64, 1);
    const auto canvas = rectNoise(region.nx * region.ny, 1);
    const auto dab = rectNoise(40 * 40, 2);
    auto coverage = rectBytes(40 * 40, 3);
    const struct {
        const char* name;
        BlendFactor sf, df;
        bool withCoverage;
    } cases[] = {
        {"over", eBlendOne, eBlendOneMinusSrcAlpha, false},
        {"paint with coverage, dithered", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, true},
        {"erase with coverage", eBlendZero, eBlendOneMinusSrcAlpha, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PainterHeld<ilSmartImage> paged(rectPaged(4));
        PainterHeld<ilSPMemoryImg> memory(rectMemory(256, 256, 4));
        rectWrite(paged.get(), region, canvas);
        rectWrite(memory.get(), region, canvas);
        // A fresh copy for each case, declared before the image built on its pointer so that it
        // outlives that image.
        std::vector<std::uint32_t> dabPixels = dab;
        PainterHeld<ilSPMemoryImg> source(new ilSPMemoryImg(dabPixels.data(), ilSize(40, 40, 1, 4), ilUChar, ilInterleaved));
        PainterHeld<ilSPMemoryImg> alpha(new ilSPMemoryImg(coverage.data(), ilSize(40, 40, 1, 1), ilUChar, ilInterleaved));
        SoftPaintOps onPages(paged.get()), onMemory(memory.get());
        for (SoftPaintOps* painter : {&onPages, &onMemory}) {
            painter->blend_func(c.sf, c.df);
            // Without an alpha image the painter blends by the alpha of the dab itself.
            if (c.withCoverage)
                painter->src_alpha_img(alpha.get());
            // Both painters must start from the same counter, or the dithered case would differ
            // for that reason alone. Equality there also asks that the four page blends of one
            // copy share a dither.
            BlendDitherCounter = 7;
            BlendDitherUsed = false;
            // The dab's corner at (108, 108): pages (0, 0), (128, 0), (0, 128) and (128, 128) meet at its middle.
            ASSERT_EQ(painter->rect_copy(108, 108, 40, 40, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
            // No page may stay locked once the copy returns.
            EXPECT_EQ(painter->heldPages().getCount(), 0);
        }
        const auto blended = rectRead(paged.get(), region);
        EXPECT_EQ(blended, rectRead(memory.get(), region));
        // The dithered case rests on the comparison of the two targets, since its pixels depend on
        // the counter.
        if (c.sf != eBlendSrcAlpha) {
            // Over and erase need no dither: check them pixel by pixel as well, the erase through
            // the coverage byte of each dab pixel.
            for (int y = 0; y < region.ny; ++y)
                for (int x = 0; x < region.nx; ++x) {
                    // Region coordinates turned into dab coordinates: x = 0 is u = -12, outside
                    // the dab, and x = 12 is its first column.
                    const int u = region.x + x - 108, v = region.y + y - 108;
                    const std::uint32_t d = canvas[static_cast<std::size_t>(y * region.nx + x)];
                    std::uint32_t expected = d;
                    if (u >= 0 && u < 40 && v >= 0 && v < 40) {
                        const std::size_t k = static_cast<std::size_t>(v * 40 + u);
                        // Erase has a source factor of zero, so the dab's own colours play no part
                        // and its coverage byte decides.
                        expected = c.sf == eBlendOne ? rectOver(dab[k], d) : rectErase(coverage[k], d);
                    }
                    ASSERT_EQ(blended[static_cast<std::size_t>(y * region.nx + x)], expected) << x << ", " << y;
                }
        }
        // Two targets that were both left unchanged would compare equal; this rules that out.
        EXPECT_NE(blended, canvas);
    }
}

TEST(SoftPaintOpsPageWalk, CoverageComesFromOneAlphaPageOrABuffer)
{
    // A dab wider than a page: its coverage in a paged image spans two alpha pages and is read
    // through a buffer; in an in-memory image it is the one page. Both blends must agree.
    const int w = 150, h = 20;
    const auto dab = rectNoise(w * h, 4);
    auto bytes = rectBytes(w * h, 5);
    PainterHeld<ilSPMemoryImg> source(rectMemory(w, h, 4));
    rectWrite(source.get(), ilTile(0, 0, 0, w, h, 1), dab);
    PainterHeld<ilSPMemoryImg> flatAlpha(rectMemory(w, h, 1));
    ASSERT_EQ(flatAlpha->setTile3D(0, 0, 0, w, h, 1, bytes.data()), 0);
    PainterHeld<ilSmartImage> pagedAlpha(rectPaged(1));
    ASSERT_EQ(pagedAlpha->setTile3D(0, 0, 0, w, h, 1, bytes.data()), 0);
    PainterHeld<ilSPMemoryImg> a(rectMemory(200, 64, 4)), b(rectMemory(200, 64, 4));
    // Both targets start from the same canvas, so a difference after the copies can come only from
    // the way the coverage was read.
    const auto canvas = rectNoise(200 * 64, 6);
    rectWrite(a.get(), ilTile(0, 0, 0, 200, 64, 1), canvas);
    rectWrite(b.get(), ilTile(0, 0, 0, 200, 64, 1), canvas);
    SoftPaintOps withFlat(a.get()), withPaged(b.get());
    for (SoftPaintOps* painter : {&withFlat, &withPaged})
        painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    withFlat.src_alpha_img(flatAlpha.get());
    withPaged.src_alpha_img(pagedAlpha.get());
    ASSERT_EQ(withFlat.rect_copy(5, 6, w, h, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    ASSERT_EQ(withPaged.rect_copy(5, 6, w, h, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    EXPECT_EQ(rectRead(a.get(), ilTile(0, 0, 0, 200, 64, 1)), rectRead(b.get(), ilTile(0, 0, 0, 200, 64, 1)));

    // The lookups themselves. Alpha pixel (0, 0) goes with source pixel (sx0, sy0) = (-7, 3).
    ilPage* page = nullptr;
    ilBuffer* buffer = nullptr;
    int ax = 0, ay = 0, stride = 0;
    // Alpha columns 0 to 149 cross a page edge, so the bytes arrive gathered in a buffer. Its rows
    // are w bytes apart, and ax and ay are the source position of its first byte.
    withPaged.get_src_alpha_(ilTile(-7, 3, 0, w, h, 1), -7, 3, page, buffer, ax, ay, stride);
    ASSERT_EQ(page, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(ax, -7);
    EXPECT_EQ(ay, 3);
    EXPECT_EQ(stride, w);
    const auto* read = static_cast<const std::uint8_t*>(buffer->getData());
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + w * h), bytes);
    // The buffer belongs to the caller, who deletes it; a page handed out instead is returned with
    // unlockPage, as at the end of this test.
    delete buffer;
    // Within one alpha page the page itself is handed out: source pixel (u, v) at column
    // u - ax, row v - ay of rows stride bytes apart.
    withPaged.get_src_alpha_(ilTile(-5, 4, 0, 10, 5, 1), -7, 3, page, buffer, ax, ay, stride);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ax, -7);
    EXPECT_EQ(ay, 3);
    EXPECT_EQ(stride, 128);
    const auto* paged = static_cast<const std::uint8_t*>(page->getData());
    // Source pixel (2, 6) is alpha column 2 + 7 = 9 in row 6 - 3 = 3: byte 3 * 128 + 9 of the
    // page, and byte 3 * 150 + 9 of the original array.
    EXPECT_EQ(paged[(6 - ay) * stride + (2 - ax)], bytes[static_cast<std::size_t>((6 - 3) * w + (2 + 7))]);
    pagedAlpha->unlockPage(page);
}

TEST(SoftPaintOpsPageWalk, SourcePastItsEdgeBlendsItsFillValue)
{
    // Alpha 128 with smaller colours, so the fill is translucent: blending it differs both from
    // copying it and from skipping it.
    const std::uint32_t fill = 0x80402010u;
    PainterHeld<ilSPMemoryImg> source(rectMemory(10, 4, 4));
    ASSERT_EQ(source->setFill(ilPixel(ilUChar, 4, &fill)), 0);
    const auto inside = rectNoise(10 * 4, 6);
    rectWrite(source.get(), ilTile(0, 0, 0, 10, 4, 1), inside);
    const auto canvas = rectNoise(20 * 4, 7);
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "paged target" : "in-memory target");
        // The two image types are unrelated as pointers in a conditional, so one side is cast to
        // the common base.
        PainterHeld<ilImage> target(paged ? static_cast<ilImage*>(rectPaged(4)) : rectMemory(20, 4, 4));
        rectWrite(target.get(), ilTile(0, 0, 0, 20, 4, 1), canvas);
        SoftPaintOps painter(target.get());
        painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        ASSERT_EQ(painter.rect_copy(0, 0, 16, 4, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
        const auto after = rectRead(target.get(), ilTile(0, 0, 0, 20, 4, 1));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 20; ++x) {
                const std::uint32_t d = canvas[static_cast<std::size_t>(y * 20 + x)];
                // Columns 0 to 9 come from the source, 10 to 15 from its fill value, and 16 to 19
                // lie beyond the copied width and keep the canvas.
                const std::uint32_t expected = x < 10   ? rectOver(inside[static_cast<std::size_t>(y * 10 + x)], d)
                                               : x < 16 ? rectOver(fill, d)
                                                        : d;
                ASSERT_EQ(after[static_cast<std::size_t>(y * 20 + x)], expected) << x << ", " << y;
            }
    }
}

TEST(SoftPaintOpsPageWalk, PainterScaleRoundsTheRectangle)
{
    PainterHeld<ilSPMemoryImg> target(rectMemory(8, 8, 4));
    PainterHeld<ilSPMemoryImg> source(rectMemory(8, 8, 4));
    std::vector<std::uint32_t> red(64, 0xFF0000FFu);
    rectWrite(source.get(), ilTile(0, 0, 0, 8, 8, 1), red);
    SoftPaintOps painter(target.get());
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    painter.set_scale(0.5f, 0.5f);
    // x' = round(0.5) = 1, right' = round(2) = 2: the one pixel (1, 1).
    ASSERT_EQ(painter.rect_copy(1, 1, 3, 3, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    const auto after = rectRead(target.get(), ilTile(0, 0, 0, 8, 8, 1));
    // Index 9 is row 1, column 1 of the 8 by 8 image.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(after[static_cast<std::size_t>(i)], i == 9 ? 0xFF0000FFu : 0u) << i;
    ilTile modified;
    EXPECT_TRUE(painter.tile_modified(modified, eModifiedSinceQuery, 0, 0));
    // The modified area is reported in the scaled coordinates actually painted, not in those
    // passed to rect_copy.
    EXPECT_EQ(modified, ilTile(1, 1, 0, 1, 1, 1));
    // Halves round away from zero on the negative side too: round(-0.5) = -1, round(1) = 1,
    // so (-1, -1, 3, 3) covers (-1, -1) to (0, 0), of which (0, 0) is in the image.
    PainterHeld<ilSmartImage> paged(rectPaged(4));
    SoftPaintOps onPaged(paged.get());
    onPaged.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    onPaged.set_scale(0.5f, 0.5f);
    ASSERT_EQ(onPaged.rect_copy(-1, -1, 3, 3, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    EXPECT_TRUE(onPaged.tile_modified(modified, eModifiedSinceQuery, 0, 0));
    EXPECT_EQ(modified, ilTile(-1, -1, 0, 2, 2, 1));
    // The paged image accepts negative coordinates, so all four pixels of the tile read back red:
    // columns 1 and 2 of rows 1 and 2 in a read that starts at (-2, -2).
    EXPECT_EQ(rectRead(paged.get(), ilTile(-2, -2, 0, 4, 4, 1)),
              (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0xFF0000FFu, 0xFF0000FFu, 0, 0, 0xFF0000FFu, 0xFF0000FFu, 0,
                                          0, 0, 0, 0}));
}

TEST(SoftPaintOpsPageWalk, ScaledCopiesFollowTheIndexMaps)
{
    // The fill is itself premultiplied and not zero, so places where a map leaves the written 200
    // by 180 pixels can be told from empty ones.
    PainterHeld<ilSmartImage> source(rectPaged(4, 0x44332211u));
    const ilTile written(0, 0, 0, 200, 180, 1);
    rectWrite(source.get(), written, rectNoise(written.nx * written.ny, 8));
    // Columns 100 to 159 and rows 90 to 139 cross position 128 both ways, so each map has to
    // continue correctly from one target page to the next.
    const ilTile target(100, 90, 0, 60, 50, 1);
    const auto canvas = rectNoise(256 * 256, 9);
    // Fixed values for the reference map itself, checked before the cases below depend on it.
    // Destinations 1 and 2 share source pixel 1, as 0.5 and 1 both round to 1.
    EXPECT_EQ(rectMap(0, 0, 2.0f, 0), 0);
    EXPECT_EQ(rectMap(1, 0, 2.0f, 0), 1);
    EXPECT_EQ(rectMap(2, 0, 2.0f, 0), 1);
    EXPECT_EQ(rectMap(3, 0, 2.0f, 0), 2);
    EXPECT_EQ(rectMap(4, 0, 2.0f, 0), 2);
    // In the last case the final column maps to 60 + 59 / 0.37, about 219, beyond the written
    // width of 200, while the rows stay inside at about 172.
    const struct {
        const char* name;
        BlendFactor sf, df;
        float scale;
        int sx, sy;
    } cases[] = {
        {"copy at 2", eBlendOne, eBlendZero, 2.0f, 3, 5},
        {"copy at 0.37", eBlendOne, eBlendZero, 0.37f, 3, 5},
        {"over at 2", eBlendOne, eBlendOneMinusSrcAlpha, 2.0f, 110, 100},
        {"over at 0.37 past the source", eBlendOne, eBlendOneMinusSrcAlpha, 0.37f, 60, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PainterHeld<ilSmartImage> image(rectPaged(4));
        rectWrite(image.get(), ilTile(0, 0, 0, 256, 256, 1), canvas);
        SoftPaintOps painter(image.get());
        painter.blend_func(c.sf, c.df);
        ASSERT_EQ(painter.rect_copy(target.x, target.y, target.nx, target.ny, source.get(), c.sx, c.sy, nullptr, c.scale,
                                    c.scale),
                  0);
        const auto after = rectRead(image.get(), ilTile(0, 0, 0, 256, 256, 1));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint32_t d = canvas[static_cast<std::size_t>(y * 256 + x)];
                std::uint32_t expected = d;
                if (target.contains(ilTile(x, y, 0, 1, 1, 1))) {
                    // The source is read pixel by pixel through the image itself, so positions
                    // past the written part yield whatever the image gives there, without a
                    // special case.
                    const std::uint32_t s =
                        rectPixel(source.get(), rectMap(x, target.x, c.scale, c.sx), rectMap(y, target.y, c.scale, c.sy));
                    expected = c.df == eBlendZero ? s : rectOver(s, d);
                }
                ASSERT_EQ(after[static_cast<std::size_t>(y * 256 + x)], expected) << x << ", " << y;
            }
    }
}

TEST(SoftPaintOpsPageWalk, EachSourcePageIsLockedOncePerBlend)
{
    const std::uint32_t zero = 0;
    for (const float scale : {1.0f, 0.8f}) {
        SCOPED_TRACE(scale);
        PainterHeld<RectCountingImage> source(new RectCountingImage(ilPixel(ilUChar, 4, &zero)));
        rectWrite(source.get(), ilTile(0, 0, 0, 512, 512, 1), rectNoise(512 * 512, 10));
        PainterHeld<ilSmartImage> target(rectPaged(4));
        SoftPaintOps painter(target.get());
        painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        // Writing the noise may lock pages too, so the counts start again just before the blend
        // under test.
        source->m_locks.clear();
        // Offsets of 40 and 50 make every source page serve two to four target pages.
        ASSERT_EQ(painter.rect_copy(50, 70, 300, 290, source.get(), 10, 20, nullptr, scale, scale), 0);
        // At scale 1 the source columns 10 to 309 and rows 20 to 309 touch three pages each way,
        // nine in all. At 0.8 the columns reach 384 and so a fourth page, which is why this is a
        // lower bound.
        EXPECT_GE(source->m_locks.size(), 9u);
        // A page needed by several target pages must be kept locked between them; releasing it and
        // locking it again would give a count of 2 or more.
        for (const auto& [origin, count] : source->m_locks)
            EXPECT_EQ(count, 1) << origin.first << ", " << origin.second;
        EXPECT_EQ(painter.heldPages().getCount(), 0);
    }
}

TEST(SoftPaintOpsPageWalk, RefusedPageLockFailsTheCall)
{
    PainterHeld<ilSmartImage> target(rectPaged(4));
    PaintOps painter(target.get(), 1);
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    std::uint32_t red = 0xFF0000FFu;
    // Pages beyond the stored range are refused: the blend must not pass as done.
    EXPECT_EQ(painter.rect_fill(102528, 0, 4, 4, &red, nullptr), -1);
    ilTile modified;
    // The refused call must not record its rectangle as modified either.
    EXPECT_FALSE(painter.tile_modified(modified, eModifiedSinceReset, 0, 0));
    EXPECT_EQ(painter.rect_fill(102300, 0, 4, 4, &red, nullptr), 0);
    EXPECT_EQ(rectPixel(target.get(), 102301, 1), 0xFF0000FFu);
}

TEST(SoftPaintOpsPageWalk, FormatsThatCannotBeBlendedAreReportedAndLeftAlone)
{
    PainterHeld<ilSPMemoryImg> twoChannels(rectMemory(4, 4, 2));
    PainterHeld<ilSPMemoryImg> floats(new ilSPMemoryImg(ilSize(4, 4, 1, 4), ilFloat, ilInterleaved));
    PainterHeld<ilSPMemoryImg> colour(rectMemory(4, 4, 4));
    // This list exchanges the first two channels. The source has a usable type and channel count,
    // so the order alone makes it unfit.
    const int moved[4] = {1, 0, 2, 3};
    const ilConfig swapping(ilUChar, ilInterleaved, 4, moved);
    const struct {
        const char* name;
        ilImage* source;
        const ilConfig* config;
    } cases[] = {
        {"two channels", twoChannels.get(), nullptr},
        {"floats", floats.get(), nullptr},
        {"a list that moves channels", colour.get(), &swapping},
        {"no source", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PainterHeld<ilSPMemoryImg> target(rectMemory(8, 8, 4));
        const auto canvas = rectNoise(64, 11);
        rectWrite(target.get(), ilTile(0, 0, 0, 8, 8, 1), canvas);
        SoftPaintOps painter(target.get());
        painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        // Output is captured from just before the call, and the whole text is compared, so a
        // message printed twice fails as well.
        testing::internal::CaptureStdout();
        // The call returns 0 although nothing is blended; the printed message is what reports the
        // problem.
        EXPECT_EQ(painter.rect_copy(1, 2, 4, 4, c.source, 0, 0, c.config, 1.0f, 1.0f), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), kRectIncompatible);
        EXPECT_EQ(rectRead(target.get(), ilTile(0, 0, 0, 8, 8, 1)), canvas);
        ilTile modified;
        EXPECT_TRUE(painter.tile_modified(modified, eModifiedSinceQuery, 0, 0));
        // The rectangle counts as modified even though the pixels did not change, so callers
        // cannot take this tile as proof that something was painted.
        EXPECT_EQ(modified, ilTile(1, 2, 0, 4, 4, 1));
    }
}

TEST(SoftPaintOpsPageWalk, KeepFactorsChangeNothingButCountAsWritten)
{
    PainterHeld<ilSPMemoryImg> target(rectMemory(8, 8, 4));
    PainterHeld<ilSPMemoryImg> source(rectMemory(8, 8, 4));
    rectWrite(source.get(), ilTile(0, 0, 0, 8, 8, 1), rectNoise(64, 12));
    SoftPaintOps painter(target.get());
    // Source times zero plus destination times one gives the destination back, whatever the source
    // holds.
    painter.blend_func(eBlendZero, eBlendOne);
    ASSERT_EQ(painter.rect_copy(2, 3, 4, 4, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    EXPECT_EQ(rectRead(target.get(), ilTile(0, 0, 0, 8, 8, 1)), std::vector<std::uint32_t>(64, 0));
    ilTile modified;
    EXPECT_TRUE(painter.tile_modified(modified, eModifiedSinceQuery, 0, 0));
    // The written area is recorded from the rectangle of the call and not from a comparison of
    // pixels.
    EXPECT_EQ(modified, ilTile(2, 3, 0, 4, 4, 1));
}

TEST(SoftPaintOpsPageWalk, InMemoryTargetIsBlendedOnlyWithinItsPixels)
{
    PainterHeld<ilSPMemoryImg> target(rectMemory(100, 100, 4));
    PainterHeld<ilSPMemoryImg> source(rectMemory(20, 20, 4));
    rectWrite(source.get(), ilTile(0, 0, 0, 20, 20, 1), std::vector<std::uint32_t>(400, 0xFF00FF00u));
    SoftPaintOps painter(target.get());
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    // Just 10 by 10 of the 20 by 20 pixels fall inside the target. The source is opaque, so where
    // it lands its value is stored exactly.
    ASSERT_EQ(painter.rect_copy(90, 90, 20, 20, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    const auto after = rectRead(target.get(), ilTile(0, 0, 0, 100, 100, 1));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(after[static_cast<std::size_t>(y * 100 + x)], x >= 90 && y >= 90 ? 0xFF00FF00u : 0u);
}

TEST(SoftPaintOpsPageWalk, FillWritesDirectlyOrBlendsWithFullCoverage)
{
    const std::uint32_t half = 0x80408000u | 0x00000040u; // premultiplied, alpha 128
    const std::uint32_t canvasPixel = 0xFF204060u;
    for (const bool blend : {false, true}) {
        SCOPED_TRACE(blend ? "over" : "copy");
        PainterHeld<ilSmartImage> target(rectPaged(4, canvasPixel));
        // With no call to blend_func the painter writes the value directly, and the copy case
        // relies on that default.
        SoftPaintOps painter(target.get());
        if (blend)
            painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        std::uint32_t value = half;
        ASSERT_EQ(painter.rect_fill(100, 100, 200, 60, &value, nullptr), 0);
        // For the blend, alpha 128 halves the canvas: the lowest channel is 64 + 48 = 112, the
        // next 128 + 32 = 160, the third 64 + 16 = 80, and alpha 128 + 127 = 255, so 0xFF50A070.
        const std::uint32_t expected = blend ? rectOver(half, canvasPixel) : half;
        // Two opposite corners and a point between them, lying in three different pages of the six
        // that the fill covers.
        for (const auto& [x, y] : {std::pair{100, 100}, std::pair{299, 159}, std::pair{200, 130}})
            EXPECT_EQ(rectPixel(target.get(), x, y), expected) << x << ", " << y;
        // The pixels just left and right of the filled columns 100 to 299 keep the canvas.
        EXPECT_EQ(rectPixel(target.get(), 99, 100), canvasPixel);
        EXPECT_EQ(rectPixel(target.get(), 300, 100), canvasPixel);
        ilTile modified;
        EXPECT_TRUE(painter.tile_modified(modified, eModifiedSinceQuery, 0, 0));
        EXPECT_EQ(modified, ilTile(100, 100, 0, 200, 60, 1));
    }
    // A value in another layout: one unsigned byte read into the target's channels.
    PainterHeld<ilSPMemoryImg> mask(rectMemory(4, 4, 1));
    SoftPaintOps painter(mask.get());
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    std::uint8_t grey = 90;
    const ilConfig oneByte(ilUChar, ilInterleaved, 1);
    ASSERT_EQ(painter.rect_fill(1, 1, 2, 2, &grey, &oneByte), 0);
    std::uint8_t read[16] = {};
    ASSERT_EQ(mask->getTile3D(0, 0, 0, 4, 4, 1, read), 0);
    // Index 5 is row 1, column 1, the first filled pixel. Over an empty destination the value
    // arrives unchanged: 90 + 0.
    EXPECT_EQ(read[5], 90);
    EXPECT_EQ(read[0], 0);
    // A width of 0 is accepted as a call with nothing to do, not reported as a failure.
    EXPECT_EQ(painter.rect_fill(0, 0, 0, 3, &grey, nullptr), 0);
}

TEST(SoftPaintOpsPageWalk, WriteReadAndProxy)
{
    PainterHeld<ilSmartImage> target(rectPaged(4));
    SoftPaintOps painter(target.get());
    auto pixels = rectNoise(5 * 3, 13);
    // Columns -2 to 2 and rows 126 to 128 straddle page edges both ways, so 15 pixels are spread
    // over four pages. The painter still has its default factors, so this is a plain write.
    ASSERT_EQ(painter.rect_write(-2, 126, 5, 3, pixels.data(), nullptr), 0);
    std::vector<std::uint32_t> back(15);
    ASSERT_EQ(painter.rect_read(-2, 126, 5, 3, back.data(), nullptr), 0);
    EXPECT_EQ(back, pixels);
    // Written through a configuration of the same layout, blended over.
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    const ilConfig own(ilUChar, ilInterleaved, 4);
    auto more = rectNoise(5 * 3, 14);
    ASSERT_EQ(painter.rect_write(-2, 126, 5, 3, more.data(), &own), 0);
    ASSERT_EQ(painter.rect_read(-2, 126, 5, 3, back.data(), nullptr), 0);
    // The second write must blend over the first, so the expected value takes the new pixels as
    // source and the earlier ones as destination.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(back[static_cast<std::size_t>(i)], rectOver(more[static_cast<std::size_t>(i)], pixels[static_cast<std::size_t>(i)]));
    // A null destination for the read is refused with -1.
    EXPECT_EQ(painter.rect_read(0, 0, 1, 1, nullptr, nullptr), -1);
    EXPECT_EQ(painter.keep_read_valid(1), 1);
    painter.set_scale(2.0f, 2.0f);
    // Keeping the read valid is refused while a scale other than 1 is set. Switching it off is
    // accepted at that scale, so the 1 returned below means the request was met, not that the read
    // is valid.
    EXPECT_EQ(painter.keep_read_valid(1), 0);
    EXPECT_EQ(painter.keep_read_valid(0), 1);
    EXPECT_FALSE(painter.is_read_valid());
    painter.set_scale(1.0f, 1.0f);

    // The grid-warp proxy copies the whole image with its origin at (-x, -y).
    PainterHeld<ilSPMemoryImg> image(rectMemory(3, 2, 4));
    rectWrite(image.get(), ilTile(0, 0, 0, 3, 2, 1), std::vector<std::uint32_t>(6, 0xFFFFFFFFu));
    PainterHeld<ilSmartImage> proxy(rectPaged(4));
    SoftPaintOps warp(proxy.get());
    EXPECT_EQ(warp.grid_warp_image_proxy(nullptr, 0, 0, 1.0f, PaintOps::eProxyQualityFast), -1);
    // Offsets of 5 and 7 put image pixel (0, 0) at (-5, -7), so the last one, (2, 1), lands at
    // (-3, -6). Column -2 is the first one outside and stays empty.
    EXPECT_EQ(warp.grid_warp_image_proxy(image.get(), 5, 7, 1.0f, PaintOps::eProxyQualityFast), 0);
    EXPECT_EQ(rectPixel(proxy.get(), -5, -7), 0xFFFFFFFFu);
    EXPECT_EQ(rectPixel(proxy.get(), -3, -6), 0xFFFFFFFFu);
    EXPECT_EQ(rectPixel(proxy.get(), -2, -6), 0u);
    EXPECT_EQ(warp.image_proxy(image.get(), 0, 0, 1.0f, PaintOps::eProxyQualityBest), 0);
}

TEST(SoftPaintOpsPageWalk, PageLocksSnapToTheGridAndHeldPagesFollowWhatRemains)
{
    PainterHeld<ilSmartImage> image(rectPaged(4));
    // Each entry is a position and the page origin expected for it. Division that rounds toward
    // zero would put -1 in page 0; the grid needs rounding down, so -1 belongs to -128 and -129 to
    // -256.
    for (const auto& [x, y, ox, oy] : {std::tuple{-1, 0, -128, 0}, std::tuple{127, 128, 0, 128}, std::tuple{-129, -256, -256, -256}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        // Preset to a failure value, so the 0 expected below proves that the call set it.
        ilStatus st = -1;
        ilPage* page = SoftPaintOps::lock_image_page_(image.get(), x, y, st, SoftPaintOps::kLockRead);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(page->x, ox);
        EXPECT_EQ(page->y, oy);
        image->unlockPage(page);
    }
    ilStatus st = 0;
    EXPECT_EQ(SoftPaintOps::lock_image_page_(image.get(), 102528, 0, st, SoftPaintOps::kLockWrite), nullptr);
    // A refused lock gives both a null page and a nonzero status, and st was 0 before the call.
    EXPECT_EQ(st, 18);

    SoftPaintOps painter(image.get());
    // These pages have no data and were not locked; the bookkeeping under test works on their
    // addresses and on the tiles passed along with them.
    ilPage a(0, 0, 0, 0, nullptr), b(128, 0, 0, 0, nullptr);
    const ilTile pageA(0, 0, 0, 128, 128, 1), pageB(128, 0, 0, 128, 128, 1);
    const ilTile none(0, 0, 0, 0, 0, 1);
    // The index -1 marks a page not yet in the held list. The two tiles are what remains to be
    // blended, and the page is added if either meets it: columns 100 to 149 do meet page A.
    EXPECT_TRUE(painter.update_locked_pages_(&a, pageA, -1, ilTile(100, 0, 0, 50, 10, 1), none));
    // The remaining rows start at 128, just below page B, so B is not needed again and is not
    // added.
    EXPECT_FALSE(painter.update_locked_pages_(&b, pageB, -1, none, ilTile(0, 128, 0, 300, 10, 1)));
    EXPECT_TRUE(painter.update_locked_pages_(&b, pageB, -1, none, ilTile(200, 100, 0, 10, 10, 1)));
    ASSERT_EQ(painter.heldPages().getCount(), 2);
    // With an index of 0 the page is already held. Rows 120 to 139 still meet it, so it stays and
    // is not entered a second time.
    EXPECT_TRUE(painter.update_locked_pages_(&a, pageA, 0, none, ilTile(0, 120, 0, 10, 20, 1)));
    EXPECT_EQ(painter.heldPages().getCount(), 2);
    // Nothing remains, so A leaves the list and B moves up to index 0. Indices taken before such a
    // removal no longer fit.
    EXPECT_FALSE(painter.update_locked_pages_(&a, pageA, 0, none, none));
    ASSERT_EQ(painter.heldPages().getCount(), 1);
    EXPECT_EQ(painter.heldPages()[0], &b);
}
