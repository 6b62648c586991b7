// The row functions' fixed values: the numbers that pin each formula (the complements, the
// shifts, the thresholds of the modes) and the un-premultiplying that saturates.

#include "PixelBlend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint32_t pixelOf(unsigned r, unsigned g, unsigned b, unsigned a) { return r | g << 8 | b << 16 | a << 24; }

std::uint32_t pixelScaled(std::uint32_t p, unsigned f)
{
    std::uint32_t r = 0;
    for (int c = 0; c < 32; c += 8)
        r |= ((((p >> c) & 255u) * f) >> 8) << c;
    return r;
}

} // namespace

TEST(PixelBlend, CarriedPaintRatesFollowTheStrength)
{
    EXPECT_EQ(BlendSmudgeTakeUp(0.8f), 78u);
    EXPECT_EQ(BlendColourlessRate(0.8f), 25u);
    // At most 0.05 of canvas left: the smallest rate.
    EXPECT_EQ(BlendColourlessRate(0.97f), 6u);
    EXPECT_EQ(BlendColourlessRate(1.0f), 6u);
    EXPECT_EQ(BlendColourlessRate(0.0f), 128u);
    // Strengths outside 0..1 stay within the range the 16-bit weights allow.
    EXPECT_EQ(BlendColourlessRate(-3.0f), 128u);
    for (float strength : {-20.0f, -1.0f, 5.0f, 1.0e30f}) {
        SCOPED_TRACE(strength);
        EXPECT_LE(BlendSmudgeTakeUp(strength), 4095u);
    }
}

TEST(PixelBlend, DryMarkerStepsByItsOpacity)
{
    EXPECT_EQ(BlendMarkerOpacity(0.0f), 6u);
    EXPECT_EQ(BlendMarkerOpacity(1.0f), 64u);
    // At wetness 1 and coverage 255 a channel moves 16320 / 65535 of the way: from transparent
    // black towards opaque white the target is 65535 * 255 >> 8 = 65280 in every channel, and
    // 65280 * 16320 >> 16 = 16256 = 0x3F80.
    std::vector<unsigned> row = {0, 0x12345678u, 0, 0};
    std::vector<unsigned> low = {0, 0x9ABCDEF0u, 0, 0};
    const unsigned white = 0xFFFFFFFFu;
    const unsigned char coverage[4] = {255, 0, 255, 0};
    BlendMarker_Dry(row.data(), low.data(), &white, coverage, 1.0f, 4, 0);
    EXPECT_EQ(row, (std::vector<unsigned>{0x3F3F3F3Fu, 0x12345678u, 0x3F3F3F3Fu, 0}));
    EXPECT_EQ(low, (std::vector<unsigned>{0x80808080u, 0x9ABCDEF0u, 0x80808080u, 0}));
    // Coverage 0 everywhere changes nothing.
    const unsigned char none[4] = {};
    BlendMarker_Dry(row.data(), low.data(), &white, none, 1.0f, 4, 0);
    EXPECT_EQ(row[0], 0x3F3F3F3Fu);
}

TEST(PixelBlend, EraseRowKeepsAndClearsWholeBytesWhereverThePartialOnesFall)
{
    const std::uint32_t D = pixelOf(200, 100, 50, 255);
    std::vector<unsigned> row(4, D);
    const unsigned char bytes[4] = {0, 128, 0, 255};
    Blend0_1MinSrcA(row.data(), bytes, 4);
    EXPECT_EQ(row, (std::vector<unsigned>{D, pixelScaled(D, 127), D, 0})) << "0 after a partial byte keeps the pixel";
    std::vector<unsigned> before(3, D);
    const unsigned char whole[3] = {255, 0, 255};
    Blend0_1MinSrcA(before.data(), whole, 3);
    EXPECT_EQ(before, (std::vector<unsigned>{0, D, 0}));
    Blend0_1MinSrcA(row.data(), static_cast<unsigned char>(0), 1);
    EXPECT_EQ(row[0], pixelScaled(D, 255));
}

TEST(PixelBlend, OverAndUnderOfOneColour)
{
    const std::uint32_t white = 0xFFFFFFFFu, colour = pixelOf(10, 20, 30, 128);
    std::vector<unsigned> row = {white, pixelOf(1, 2, 3, 4)};
    Blend1_1MinSrcA(row.data(), 0xFF102030u, 1);
    EXPECT_EQ(row[0], 0xFF102030u);
    row[0] = white;
    Blend1_1MinSrcA(row.data(), colour, 1); // 255 - 128: 255 * 127 >> 8 = 126
    EXPECT_EQ(row[0], pixelOf(136, 146, 156, 254));
    Blend1_1MinSrcA(row.data() + 1, 0, 1);
    EXPECT_EQ(row[1], pixelOf(1, 2, 3, 4));

    // Under: opaque pixels stay, empty ones take the source exactly, others add it by 255 - Da.
    const std::uint32_t half = pixelOf(50, 50, 50, 100);
    std::vector<unsigned> under = {white, 0, half};
    const std::vector<unsigned> sources = {colour, colour, colour};
    Blend1MinDstA_1(under.data(), sources.data(), 3);
    EXPECT_EQ(under[0], white);
    EXPECT_EQ(under[1], colour);
    EXPECT_EQ(under[2], pixelOf(50 + (10 * 155 >> 8), 50 + (20 * 155 >> 8), 50 + (30 * 155 >> 8), 100 + (128 * 155 >> 8)));
}

TEST(PixelBlend, OneChannelPaint)
{
    // Coverage 255 gives (255 * a + d) >> 8.
    for (unsigned d : {0u, 100u, 255u}) {
        unsigned char byte = static_cast<unsigned char>(d);
        const unsigned char coverage = 255;
        Blend_1Chan_SrcA_1MinSrcA(&byte, 200, &coverage, 1);
        EXPECT_EQ(byte, (255 * 200 + d) >> 8) << d;
    }
    // In 16 bits at full coverage and opacity the value heads for a, never past 65535.
    unsigned char byte = 255, low = 255;
    const unsigned char coverage = 255;
    Blend_1Chan_SrcA_1MinSrcA16(&byte, &low, 255, &coverage, 1, 255);
    EXPECT_EQ(byte * 256 + low, ((65535u * (32767 - (65025 >> 1))) >> 15) + ((255u * 65025) >> 8));
}

TEST(PixelBlend, UnpremultiplyingSaturatesOnlyColoursAboveTheirAlpha)
{
    EXPECT_EQ(PSDUnpremultiplyFactor(255), 255u);
    EXPECT_EQ(PSDUnpremultiply(128, 255), 127u);
    EXPECT_EQ(PSDUnpremultiply(129, 255), 128u);
    EXPECT_EQ(PSDUnpremultiply(255, 255), 254u);
    EXPECT_EQ(PSDUnpremultiply(77, 0), 77u);
    // Colour 255 at alpha 100 would keep the low 8 bits of 391 (135): it saturates instead.
    EXPECT_EQ(PSDUnpremultiply(255, 100), 255u);
    // Valid pixels get exactly the low 8 bits they always had.
    for (unsigned a = 1; a < 256; ++a)
        for (unsigned c = 0; c <= a; ++c)
            ASSERT_EQ(PSDUnpremultiply(c, a), ((c * PSDUnpremultiplyFactor(a)) >> 8) & 255u) << c << " at " << a;
}

TEST(PixelBlend, AddAndOverlayPinnedValues)
{
    // Add: opaque black changes nothing, an opaque colour over a transparent pixel is the colour.
    const std::uint32_t D = pixelOf(90, 60, 30, 200);
    std::vector<unsigned> row = {D};
    Blend_PSDAdd(row.data(), 0xFF000000u, 1);
    EXPECT_EQ(row[0], D);
    const std::uint32_t opaque = pixelOf(40, 80, 120, 255);
    row[0] = 0;
    Blend_PSDAdd(row.data(), &opaque, 1);
    EXPECT_EQ(row[0], opaque);

    // Overlay over an opaque channel: 129 un-premultiplies to 128 (2 d' = 256, multiply) and
    // 130 to 129 (screen). A source channel of 100 un-premultiplies to 99: multiply gives
    // (256 * 99) >> 8 = 99, screen min(255, 2 + 99) - (2 * 99 >> 8) = 101.
    const std::uint32_t source = pixelOf(100, 100, 100, 255);
    std::vector<unsigned> overlay = {pixelOf(129, 129, 129, 255), pixelOf(130, 130, 130, 255)};
    Blend_PSDOverlay(overlay.data(), source, 2);
    EXPECT_EQ(overlay[0], pixelOf(99, 99, 99, 255));
    EXPECT_EQ(overlay[1], pixelOf(101, 101, 101, 255));
    // A source of 0 leaves the row.
    Blend_PSDOverlay(overlay.data(), 0u, 2);
    EXPECT_EQ(overlay[1], pixelOf(101, 101, 101, 255));
}
