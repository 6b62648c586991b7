// The provisional stripe from a stroke's ink to the pen: its picture covers the segment with
// round ends at the radius, premultiplied in the brush's colour and opacity, placed on the view
// pixels it covers; damaged sizes and positions give none.

#include "TpInkTail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The pixel of the stripe's picture over view pixel (x, y) (y up); 0 outside it.
std::uint32_t at(ilSPMemoryImg& image, int left, int bottom, int x, int y)
{
    const int i = x - left, j = y - bottom;
    if (i < 0 || j < 0 || i >= image.getWidth() || j >= image.getHeight())
        return 0;
    return static_cast<const std::uint32_t*>(image.getDataPtr())[j * image.getWidth() + i];
}

} // namespace

TEST(TpInkTail, TheStripeCoversTheSegmentWithRoundEndsInThePremultipliedColour)
{
    const float red[3] = {1.0f, 0.0f, 0.0f};
    int left = 0, bottom = 0;
    const aw::Reference<ilSPMemoryImg> stripe = TpInkTail::sStripe(10.0f, 20.0f, 50.0f, 20.0f, 4.0f, red, 0.5f, left, bottom);
    ASSERT_TRUE(stripe);
    EXPECT_LE(left, 5);
    EXPECT_LE(bottom, 15);
    EXPECT_GE(left + stripe->getWidth(), 55);
    EXPECT_GE(bottom + stripe->getHeight(), 25);
    const std::uint32_t half = 0x80000080u; // red 128, alpha 128, red in the low byte
    const struct {
        const char* what;
        int x, y;
        std::uint32_t want;
    } cases[] = {
        {"on the segment", 30, 19, half},
        {"at its start", 10, 20, half},
        {"at its end", 49, 20, half},
        {"within the radius across it", 30, 16, half},
        {"beyond the radius across it", 30, 25, 0u},
        {"beyond the round end", 55, 20, 0u},
        {"off the corner of the round end", 53, 23, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(at(*stripe, left, bottom, c.x, c.y), c.want);
    }
    // The edge is graded: a pixel whose centre lies 4.3 from the end (radius 4) is partly covered.
    const std::uint32_t edge = at(*stripe, left, bottom, 53, 22);
    EXPECT_GT(edge >> 24, 0u);
    EXPECT_LT(edge >> 24, 128u);
}

TEST(TpInkTail, APointIsADotAndDamagedValuesGiveNoStripe)
{
    const float black[3] = {0.0f, 0.0f, 0.0f};
    int left = 0, bottom = 0;
    const aw::Reference<ilSPMemoryImg> dot = TpInkTail::sStripe(100.5f, 100.5f, 100.5f, 100.5f, 2.0f, black, 1.0f, left, bottom);
    ASSERT_TRUE(dot);
    EXPECT_EQ(at(*dot, left, bottom, 100, 100), 0xFF000000u);
    EXPECT_EQ(at(*dot, left, bottom, 104, 100), 0u);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float x0, y0, x1, y1, radius, opacity;
    } cases[] = {
        {"no radius", 0, 0, 10, 10, 0.0f, 1.0f},
        {"negative radius", 0, 0, 10, 10, -3.0f, 1.0f},
        {"clear", 0, 0, 10, 10, 3.0f, 0.0f},
        {"radius not a number", 0, 0, 10, 10, nan, 1.0f},
        {"position not a number", nan, 0, 10, 10, 3.0f, 1.0f},
        {"infinite position", 0, 0, inf, 10, 3.0f, 1.0f},
        {"wider than any view", 0, 0, 100000, 10, 3.0f, 1.0f},
        {"a radius no view could show", 0, 0, 1, 1, 1e6f, 1.0f},
        {"far off the view", 3e9f, 0, 3e9f, 10, 3.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TpInkTail::sStripe(c.x0, c.y0, c.x1, c.y1, c.radius, black, c.opacity, left, bottom));
    }
}
