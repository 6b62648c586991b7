/*
 * Checks how float colours pack into 32 bits, for ordinary, out-of-range and non-finite
 * components, and that the blender variant gives the same value.
 */
#include "TpColor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(TpColor, PacksRedInTheLowByteAndWrapsOutOfRangeComponents)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The expected bytes follow from scaling by 255, adding 0.5, rounding down and keeping the low
    // byte. 0.5 gives 128, or 0x80; 1.5 gives 383, and 383 - 256 = 127; -0.1 gives -25, and 256 -
    // 25 = 231.
    const struct {
        const char* name;
        PaintColor colour;
        std::uint32_t packed;
    } cases[] = {
        {"opaque white", {1, 1, 1, 1}, 0xFFFFFFFFu},
        {"opaque red", {1, 0, 0, 1}, 0xFF0000FFu},
        {"half transparent blue rounds up", {0, 0, 1, 0.5f}, 0x80FF0000u},
        {"1.5 wraps to 127", {1.5f, 0, 0, 0}, 127u},
        {"-0.1 wraps to 231", {-0.1f, 0, 0, 0}, 231u},
        {"not a number packs 0", {nan, 1, 0, 1}, 0xFF00FF00u},
        {"huge saturates", {1e30f, -1e30f, 0, 1}, 0xFF0000FFu},
        {"infinities saturate", {inf, -inf, 0, 0}, 0x000000FFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t packed = TpColor::GetPacked(c.colour);
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(TpColor::GetPackedForBlender(c.colour), packed);
    }
    // In memory: red, green, blue, alpha.
    const std::uint32_t red = TpColor::GetPacked({1, 0, 0, 1});
    unsigned char bytes[4];
    std::memcpy(bytes, &red, 4);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
}
