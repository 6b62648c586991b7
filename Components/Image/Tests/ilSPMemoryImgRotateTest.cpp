// Rotated reads and the canvas-rotation read of the in-memory image.

#include "ilSPMemoryImg.h"

#include "SidHostCallbacks.h"
#include "ilSPMemoryImgTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;

void rotFill(ilSPMemoryImg& img, std::uint32_t word)
{
    // The pixel is built from the address of word, with one byte per channel. A 1-channel image
    // thus takes just the first byte in memory, the low one on a little-endian machine. ASSERT
    // leaves only this helper; the calling test runs on after a failure.
    ASSERT_EQ(img.setFill(ilPixel(ilUChar, img.getNumChans(), &word)), ilStatusOK);
}

// The whole image read through its turn into a buffer of its target size, as the transform
// commands do; one word per pixel (a 1-channel read fills the low bytes' worth of the buffer).
Words rotRead(ilSPMemoryImg& img, int& outW, int& outH)
{
    // The offset has to be received but isn't used: the read goes to (0, 0) of a buffer that is
    // exactly the size of the turned image's box.
    int ox = 0, oy = 0;
    (void)img.getTargetSizeAndOffset(0, 0, img.getXsize(), img.getYsize(), outW, outH, ox, oy);
    // One word per pixel is enough for either channel count. A 1-channel read uses only the first
    // quarter of it.
    Words buf(std::size_t(outW) * outH, 0x5A5A5A5Au);
    EXPECT_EQ(img.getScaleTile(0, 0, float(img.getXsize()), float(img.getYsize()), buf.data(), 0, 0, outW, outH),
              ilStatusOK);
    // A 1-channel read packs its pixels as bytes from the start of the buffer, so pixel i is byte
    // i, not word i. Widening them gives both kinds of image the same indexing.
    if (img.getNumChans() == 1) {
        Words bytes;
        for (std::size_t i = 0; i < buf.size(); ++i)
            bytes.push_back(reinterpret_cast<const std::uint8_t*>(buf.data())[i]);
        return bytes;
    }
    return buf;
}

const float* rotRed(int stack)
{
    // Static, because the caller gets a pointer that must outlive the call. Any other stack number
    // gets null, which means no background colour.
    static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    return stack == -2 ? red : nullptr;
}

// Installs a background colour for the life of the object.
struct RotBackground {
    // The callback table is shared by the whole process. Clearing the entry in the destructor
    // keeps the colour from reaching later tests, even when an ASSERT leaves the test early. It is
    // set to null, not to its former value, so these objects must not be nested.
    explicit RotBackground(const float* (*colour)(int)) { SidHostCallbacks::sGet().GetBackgroundColor = colour; }
    ~RotBackground() { SidHostCallbacks::sGet().GetBackgroundColor = nullptr; }
};

} // namespace

// Every output pixel samples the source where the inverse turn puts the far corner of its
// cell: checked against a floating-point model, within one pixel for the fixed-point steps.
TEST(ilSPMemoryImg, RotatedReadsSampleWhereTheTurnPointsTo)
{
    constexpr int kW = 13, kH = 9;
    constexpr std::uint32_t kFill = 0xFFFFFFFFu;
    // Each word names its own pixel, from 0 to 116, and none equals the fill value, so an output
    // word tells exactly where it was read from.
    auto img = spTestImage<std::uint32_t>(kW, kH, [](int x, int y) { return std::uint32_t(y * kW + x); });
    rotFill(*img, kFill);
    spTestFilters(*img, eFilterPoint);
    // Angles are in degrees; px and py are the turn's fixed point in source pixels. The unequal
    // scales would show a turn applied before the scaling instead of after it.
    const struct { float angle, sx, sy, px, py; } settings[] = {
        {30, 1, 1, 0, 0}, {90, 1, 1, 2, 1}, {135, 1.5f, 0.75f, 4, 3}, {200, 2, 2, 0, 0}, {300, 0.6f, 1.3f, 6, 2},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(testing::Message() << "angle " << s.angle << " scale " << s.sx << "," << s.sy);
        img->SetScaleAndRotation(s.sx, s.sy, s.angle, s.px, s.py);
        int ow = 0, oh = 0;
        const Words out = rotRead(*img, ow, oh);
        ASSERT_GT(ow, 0);
        ASSERT_GT(oh, 0);
        const double t = s.angle * 0.0174532929420652, c = std::cos(t), sn = std::sin(t);
        // Scales first, then turns about the scaled pivot (sx px, sy py). At 90 degrees with pivot
        // (2, 1), the source corner (0, 0) goes to (3, -1) and (13, 9) goes to (-6, 12).
        const auto X = [&](double x, double y) { return s.sx * s.px + c * s.sx * (x - s.px) - sn * s.sy * (y - s.py); };
        const auto Y = [&](double x, double y) { return s.sy * s.py + sn * s.sx * (x - s.px) + c * s.sy * (y - s.py); };
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        // The turned corners' extremes give the box that the output covers. In the 90-degree case
        // x runs from -6 to 3 and y from -1 to 12: 9 by 13, the image's sides swapped.
        for (const auto& p : {std::pair{0, 0}, std::pair{0, kH}, std::pair{kW, kH}, std::pair{kW, 0}}) {
            minX = std::min(minX, X(p.first, p.second));
            maxX = std::max(maxX, X(p.first, p.second));
            minY = std::min(minY, Y(p.first, p.second));
            maxY = std::max(maxY, Y(p.first, p.second));
        }
        int inside = 0;
        for (int j = 0; j < oh; ++j)
            for (int i = 0; i < ow; ++i) {
                // i + 1 stands for the far side of the cell, and the box is divided by the
                // whole-number output size, so a cell may differ slightly from one unit. The
                // factor just below 1 keeps the last column a little short of the box's edge.
                const double dx = minX + (i + 1) * (maxX - minX) / ow * (65535.0 / 65536.0) - s.sx * s.px;
                const double dy = minY + (j + 1) * (maxY - minY) / oh - s.sy * s.py;
                // Undoes the turn with the transposed matrix, then the scale. At 90 degrees with a
                // 9 by 13 output, pixel (0, 0) has dx of about -7 and dy = -1, so it samples close
                // to source position (1, 8).
                const double sxp = s.px + (c * dx + sn * dy) / s.sx, syp = s.py + (-sn * dx + c * dy) / s.sy;
                const std::uint32_t got = out[std::size_t(j) * ow + i];
                // Positions within 0.05 of the image's border are not judged: a small rounding
                // difference decides there between image and fill.
                constexpr double kMargin = 0.05;
                if (sxp > kMargin && sxp < kW - kMargin && syp > kMargin && syp < kH - kMargin) {
                    ++inside;
                    ASSERT_NE(got, kFill) << i << "," << j;
                    // Takes the word apart again: 109 is row 8, column 5, since 8 * 13 + 5 = 109.
                    const int col = int(got % kW), row = int(got / kW);
                    EXPECT_LE(std::abs(col - int(std::floor(sxp))), 1) << i << "," << j << " at " << sxp;
                    EXPECT_LE(std::abs(row - int(std::floor(syp))), 1) << i << "," << j << " at " << syp;
                } else if (sxp < -kMargin || sxp > kW + kMargin || syp < -kMargin || syp > kH + kMargin) {
                    EXPECT_EQ(got, kFill) << i << "," << j;
                }
            }
        // Guards against a loop that checks next to nothing. The turned image covers about kW kH
        // sx sy output pixels, and at least half of them must have been compared; at scale 2 by 2
        // that is more than 234.
        EXPECT_GT(inside, kW * kH * s.sx * s.sy / 2);
    }
}

// Beyond the last column or row a 4-channel bilinear neighbour is transparent black, a
// 1-channel one the fill value; point and bicubic never look beyond.
TEST(ilSPMemoryImg, RotatedReadsFillMissingNeighboursByTheirRule)
{
    for (const int channels : {1, 4})
        for (const FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic}) {
            SCOPED_TRACE(testing::Message() << "channels " << channels << " filter " << f);
            // Image and fill both opaque white: only a blend with black can show.
            std::unique_ptr<ilSPMemoryImg> img =
                channels == 1 ? spTestImage<std::uint8_t>(5, 4, [](int, int) { return 0xFF; })
                              : spTestImage<std::uint32_t>(5, 4, [](int, int) { return 0xFFFFFFFFu; });
            rotFill(*img, 0xFFFFFFFFu);
            spTestFilters(*img, f);
            // The odd scale and angle make most samples fall between source pixels, so along the
            // border the bilinear filter does have to blend with a neighbour beyond it.
            img->SetScaleAndRotation(1.5f, 1.5f, 30.0f, 0.0f, 0.0f);
            int ow = 0, oh = 0;
            const Words out = rotRead(*img, ow, oh);
            const std::uint32_t white = channels == 1 ? 0xFFu : 0xFFFFFFFFu;
            int darker = 0;
            for (const std::uint32_t v : out)
                darker += v != white;
            // In the 1-channel bilinear case the missing neighbour is the fill, which is white as
            // well, so nothing darkens. Only the 4-channel bilinear read mixes in black.
            if (channels == 4 && f == eFilterBilinear)
                EXPECT_GT(darker, 0);
            else
                EXPECT_EQ(darker, 0);
        }
}

// Rotated point and bicubic reads treat each channel of a word as a 1-channel image would.
TEST(ilSPMemoryImg, RotatedReadsAgreeAcrossChannelCounts)
{
    constexpr int kW = 11, kH = 7;
    // The mask keeps each value in one byte, as the packing into colour below needs. The x y term
    // makes the pattern uneven, so that bicubic results depend on all the neighbours.
    const auto v = [](int x, int y) { return std::uint32_t((x * 53 + y * 97 + x * y * 11) & 0xFF); };
    auto grey = spTestImage<std::uint8_t>(kW, kH, v);
    auto inverse = spTestImage<std::uint8_t>(kW, kH, [&](int x, int y) { return 255 - v(x, y); });
    // The low byte repeats grey and the next one repeats inverse. Where one rises the other falls,
    // so a carry or a clamp spilling from one channel into the next would show.
    auto colour = spTestImage<std::uint32_t>(kW, kH, [&](int x, int y) { return 0x80000000u | ((255 - v(x, y)) << 8) | v(x, y); });
    rotFill(*grey, 0x11);
    rotFill(*inverse, 0x22);
    // The fill's two low bytes, 0x11 and 0x22, are the fills of grey and inverse. Output pixels
    // outside the turned image must agree too, not just those inside.
    rotFill(*colour, 0x33442211u);
    // Bilinear is left out because there the two kinds of image differ by rule: beyond the border
    // one blends with the fill, the other with transparent black.
    for (const FilterMethod f : {eFilterPoint, eFilterBicubic})
        for (const float angle : {17.0f, 90.0f, 250.0f}) {
            SCOPED_TRACE(testing::Message() << "filter " << f << " angle " << angle);
            for (ilSPMemoryImg* img : {grey.get(), inverse.get(), colour.get()}) {
                spTestFilters(*img, f);
                // All three images need the same turn, since their outputs are compared index by
                // index and ow and oh are overwritten by each read.
                img->SetScaleAndRotation(1.3f, 0.8f, angle, 3.0f, 2.0f);
            }
            int ow = 0, oh = 0;
            const Words g = rotRead(*grey, ow, oh), n = rotRead(*inverse, ow, oh), c = rotRead(*colour, ow, oh);
            for (std::size_t i = 0; i < c.size(); ++i) {
                ASSERT_EQ(c[i] & 0xFF, g[i]) << i;
                ASSERT_EQ((c[i] >> 8) & 0xFF, n[i]) << i;
            }
        }
}

TEST(ilSPMemoryImg, RotatedAndCanvasReadsStayInsideTheBuffer)
{
    constexpr int kW = 9, kH = 6;
    auto grey = spTestImage<std::uint8_t>(kW, kH, [](int x, int y) { return x * 29 + y * 7; });
    auto colour = spTestImage<std::uint32_t>(kW, kH, [](int x, int y) { return 0x80000000u | std::uint32_t(x * 1031 + y * 77); });
    const float angles[] = {0.5f, 30.0f, 90.0f, 200.0f, 359.9f};
    // The whole image, a rectangle hanging over it on every side, one that touches only its last
    // corner, and one lying inside at fractional positions.
    const float rects[][4] = {{0, 0, kW, kH}, {-2.5f, -1, kW + 5, kH + 3}, {kW - 1.5f, kH - 0.5f, 4, 4}, {3.2f, 1.7f, 2.6f, 1.1f}};
    const int bufs[][2] = {{7, 5}, {1, 1}, {13, 3}, {3, 13}};
    // Destinations partly or wholly outside the buffer. Adding a buffer size to INT_MAX, or
    // negating INT_MIN, overflows an int, so these values catch clipping done in plain int
    // arithmetic.
    const int dsts[][2] = {{0, 0}, {-3, -2}, {5, 4}, {-1000, 0}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
    RotBackground background(rotRed);
    int reads = 0;
    for (ilSPMemoryImg* img : {grey.get(), colour.get()})
        for (const FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic})
            for (const float angle : angles)
                for (const float scale : {0.4f, 1.0f, 3.3f}) {
                    spTestFilters(*img, f);
                    img->SetScaleAndRotation(scale, scale, angle, 2.0f, 1.0f);
                    for (const auto& r : rects)
                        for (const auto& b : bufs) {
                            // Runs one read into a guarded buffer. The name in what appears in
                            // failure messages and also selects the expected status, so the canvas
                            // reads must pass exactly "canvas".
                            const auto check = [&](const std::function<ilStatus(void*)>& read, const char* what) {
                                SCOPED_TRACE(testing::Message() << what << " channels " << img->getNumChans() << " filter " << f
                                                                << " angle " << angle << " scale " << scale << " rect " << r[0]
                                                                << "," << r[1] << " buffer " << b[0] << "x" << b[1]);
                                ++reads;
                                const std::size_t n = std::size_t(b[0]) * b[1] * img->getNumChans();
                                // The read may write n bytes starting at offset 64; the 64 bytes
                                // before and after them must keep 0xA5.
                                std::vector<std::uint8_t> all(n + 128, 0xA5);
                                // strcmp gives non-zero for anything but "canvas", so
                                // ilStatusNotSupported is expected only from canvas reads of the
                                // 1-channel image. The guard bytes are checked in that case too.
                                EXPECT_EQ(read(all.data() + 64), img->getNumChans() == 4 || std::strcmp(what, "canvas") ? ilStatusOK
                                                                                                           : ilStatusNotSupported);
                                for (std::size_t i = 0; i < 64; ++i) {
                                    ASSERT_EQ(all[i], 0xA5) << "before " << (64 - i);
                                    ASSERT_EQ(all[n + 64 + i], 0xA5) << "after " << i;
                                }
                            };
                            for (const auto& o : {std::pair{0.0f, 0.0f}, std::pair{4.0f, -3.0f}}) {
                                // Nothing sets the offset back after this loop, so the reads
                                // further down run with (4, -3).
                                img->setDestOffset(o.first, o.second);
                                check([&](void* p) { return img->getScaleTile(r[0], r[1], r[2], r[3], p, b[0], b[1]); }, "seven");
                            }
                            for (const auto& d : dsts) {
                                check([&](void* p) { return img->getScaleTile(r[0], r[1], r[2], r[3], p, d[0], d[1], b[0], b[1]); },
                                      "nine");
                                for (const bool extend : {false, true})
                                    check([&](void* p) {
                                        return img->getCanvasRotateScaleTile(r[0], r[1], r[2], r[3], p, d[0], d[1], b[0], b[1], extend);
                                    }, "canvas");
                            }
                        }
                }
    // Makes sure the nested loops really ran: 90 settings of image, filter, angle and scale, times
    // 16 pairs of rectangle and buffer, times 20 reads each, is 28800.
    EXPECT_GT(reads, 10000);
}

TEST(ilSPMemoryImg, CanvasReadShowsTheBackgroundAtTheEdges)
{
    constexpr int kW = 6, kH = 5;
    constexpr std::uint32_t kColour = 0xFF336699u, kRed = 0xFF0000FFu;
    auto img = spTestImage<std::uint32_t>(kW, kH, [](int, int) { return kColour; });
    Words out(kW * kH, 0);
    {
        // The inner block ends the background's life before the second read below, which has to
        // find no colour installed.
        RotBackground background(rotRed);
        ASSERT_EQ(img->getCanvasRotateScaleTile(0, 0, kW, kH, out.data(), 0, 0, kW, kH, false), ilStatusOK);
    }
    // Unturned and unscaled, the outermost row and column on every side show the background.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Of the 30 pixels, the inner 4 by 3 show the image and the other 18 the background.
            const bool edge = x == 0 || y == 0 || x == kW - 1 || y == kH - 1;
            EXPECT_EQ(out[std::size_t(y) * kW + x], edge ? kRed : kColour) << x << "," << y;
        }
    // Without a background colour the edges are transparent.
    ASSERT_EQ(img->getCanvasRotateScaleTile(0, 0, kW, kH, out.data(), 0, 0, kW, kH, false), ilStatusOK);
    // The buffer still holds red here from the first read, so a zero proves that the second read
    // wrote transparent pixels and didn't skip them.
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[std::size_t(kW) + 1], kColour);
}

// Turned, the destination box reaches before the rectangle's origin: those pixels show the
// background unless extend copies them from the image.
TEST(ilSPMemoryImg, CanvasReadExtendsBeforeTheOrigin)
{
    constexpr int kW = 20, kH = 20;
    constexpr std::uint32_t kColour = 0xFF336699u, kRed = 0xFF0000FFu;
    auto img = spTestImage<std::uint32_t>(kW, kH, [](int, int) { return kColour; });
    // Turned by 45 degrees, the 4 by 4 rectangle needs a box about 5.7 wide and high, twice its
    // own area. The box's corners therefore lie outside the rectangle, though still well within
    // the 20 by 20 image.
    img->SetScaleAndRotation(1.0f, 1.0f, 45.0f, 0.0f, 0.0f);
    RotBackground background(rotRed);
    int ow = 0, oh = 0, ox = 0, oy = 0;
    (void)img->getTargetSizeAndOffset(8, 8, 4, 4, ow, oh, ox, oy);
    for (const bool extend : {false, true}) {
        SCOPED_TRACE(extend);
        // Zero is neither of the two colours, so a pixel left unwritten makes the sum below fall
        // short.
        Words out(std::size_t(ow) * oh, 0);
        ASSERT_EQ(img->getCanvasRotateScaleTile(8, 8, 4, 4, out.data(), 0, 0, ow, oh, extend), ilStatusOK);
        int red = 0, colour = 0;
        for (const std::uint32_t v : out) {
            red += v == kRed;
            colour += v == kColour;
        }
        // Each pixel is either background or image colour: nothing is skipped, and nothing is
        // blended between the two.
        EXPECT_EQ(red + colour, ow * oh);
        if (extend)
            EXPECT_EQ(red, 0);
        else
            EXPECT_GT(red, ow * oh / 8);
    }
}

TEST(ilSPMemoryImg, CanvasReadStatus)
{
    auto img = spTestImage<std::uint32_t>(4, 4, [](int x, int) { return std::uint32_t(x); });
    Words out(16, 0);
    EXPECT_EQ(img->getCanvasRotateScaleTile(0, 0, 4, 4, nullptr, 0, 0, 4, 4, false), ilStatusBadInput);
    // Unlike a deformed read, the canvas read stores its status in the image, and the next good
    // one puts it back to ilStatusOK.
    EXPECT_EQ(img->getStatus(), ilStatusBadInput);
    EXPECT_EQ(img->getCanvasRotateScaleTile(0, 0, 4, 4, out.data(), 0, 0, 4, 4, false), ilStatusOK);
    EXPECT_EQ(img->getStatus(), ilStatusOK);
    // Nothing to draw: no status, nothing written.
    out.assign(16, 7);
    // A negative source width, then a negative output size: both count as an empty request and
    // return ilStatusOK. The 7s must survive, and as the image holds only 0 to 3, any write would
    // show.
    EXPECT_EQ(img->getCanvasRotateScaleTile(0, 0, -4, 4, out.data(), 0, 0, 4, 4, false), ilStatusOK);
    EXPECT_EQ(img->getCanvasRotateScaleTile(0, 0, 4, 4, out.data(), 0, 0, -4, -4, false), ilStatusOK);
    EXPECT_EQ(out, Words(16, 7));
    // The canvas read serves colour images only.
    auto mask = spTestImage<std::uint8_t>(4, 4, [](int, int) { return 1; });
    // The refusal comes back as a status although the request is otherwise the same as the one
    // that succeeded above.
    EXPECT_EQ(mask->getCanvasRotateScaleTile(0, 0, 4, 4, out.data(), 0, 0, 4, 4, false), ilStatusNotSupported);
}

TEST(ilSPMemoryImg, RotatedReadOfANearlyZeroAngleIsAScaledRead)
{
    auto img = spTestImage<std::uint32_t>(6, 4, [](int x, int y) { return std::uint32_t(y * 6 + x); });
    // An angle this small counts as no turn. The result below must equal the source word for word,
    // so a read that samples even one pixel off would fail.
    EXPECT_TRUE(img->SetScaleAndRotation(1.0f, 1.0f, 0.0005f, 0.0f, 0.0f));
    Words out(24, 0), expected(24);
    ASSERT_EQ(img->getScaleTile(0, 0, 6, 4, out.data(), 6, 4), ilStatusOK);
    for (std::uint32_t i = 0; i < 24; ++i)
        expected[i] = i;
    EXPECT_EQ(out, expected);
}
