// The pads' pictures: every name the colour pad, its puck and palette and the brush-resize pad
// load, at both scales and sizes, with the masks, the hue ring and the swatch band where the
// views expect them.

#include "TpPadPictures.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// The pixel at (x, y) points from the lower-left corner, y up.
std::uint32_t padPixel(const TpPicture& p, int scale, float x, float y)
{
    const int px = static_cast<int>(x * scale), py = p.height - 1 - static_cast<int>(y * scale);
    return p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)];
}
std::uint32_t alphaOf(std::uint32_t pixel) { return pixel >> 24; }
} // namespace

TEST(TpPadPictures, EveryPadPictureAtBothScales)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        std::map<std::string, TpPicture> byName;
        for (TpPicture& p : TpPadPictures::all(scale))
            byName[p.name] = std::move(p);
        const std::string at = scale == 2 ? "@2x.png" : ".png";
        const struct {
            const char* base;
            int side;
        } wanted[] = {{"resize_brush_puck", 95}, {"resize_brush_puck_over", 95}, {"color_puck_base", 95}, {"color_puck", 95}, {"color_puck_over", 95}, {"color_puck_indicator_mask", 95}, {"color_puck_last_mask", 95}, {"color_puck_current_mask", 95}, {"color_puck_up_mask", 95}, {"color_puck_down_mask", 95}, {"color_palette_bkg", 135}, {"color_palette_bkg_mask", 135}, {"color_palette_bkg_last_mask", 135}, {"color_palette_bkg_current_mask", 135}, {"color_palette_diamond_mask", 135}, {"color_palette_hue", 135}, {"color_palette_hue_indicator", 8}};
        for (const auto& w : wanted) {
            SCOPED_TRACE(w.base);
            ASSERT_TRUE(byName.count(w.base + at));
            EXPECT_EQ(byName[w.base + at].width, w.side * scale);
            EXPECT_EQ(byName[w.base + at].height, w.side * scale);
        }
        ASSERT_TRUE(byName.count("color_palette_picker" + at));
        EXPECT_EQ(byName["color_palette_picker" + at].width, 20 * scale);
        EXPECT_EQ(byName["color_palette_picker" + at].height, 12 * scale);

        // The puck's disc about (47, 47): the halves split it left/right and down/up.
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck_indicator_mask" + at], scale, 47, 47)), 255u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck_indicator_mask" + at], scale, 47, 80)), 0u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck_last_mask" + at], scale, 40, 47)), 255u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck_last_mask" + at], scale, 55, 47)), 0u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck_up_mask" + at], scale, 47, 55)), 255u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck_down_mask" + at], scale, 47, 55)), 0u);
        // The overlay leaves the disc clear, so the puck shows through it.
        EXPECT_EQ(alphaOf(padPixel(byName["color_puck" + at], scale, 47, 47)), 0u);
        // The hue ring: red on +x, the hue of 90 degrees (47) straight up; the diamond and band.
        const TpPicture& ring = byName["color_palette_hue" + at];
        const std::uint32_t right = padPixel(ring, scale, 67 + 46, 67.5f);
        EXPECT_EQ(right & 0xFF, 255u) << "hue 0: red";
        EXPECT_LT((right >> 8) & 0xFF, 8u);
        EXPECT_EQ(alphaOf(right), 255u);
        const std::uint32_t up = padPixel(ring, scale, 67.5f, 67 + 46);
        EXPECT_GT(up & 0xFF, 200u) << "hue 47: red high";
        EXPECT_GT((up >> 8) & 0xFF, 150u) << "and green";
        EXPECT_LT((up >> 16) & 0xFF, 10u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_palette_diamond_mask" + at], scale, 67 + 30, 67.5f)), 255u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_palette_diamond_mask" + at], scale, 67 + 20, 67 + 20)), 0u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_palette_bkg_mask" + at], scale, 67 + 60, 67.5f)), 255u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_palette_bkg_current_mask" + at], scale, 67 + 60, 67.5f)), 255u);
        EXPECT_EQ(alphaOf(padPixel(byName["color_palette_bkg_last_mask" + at], scale, 67 + 60, 67.5f)), 0u);
    }
}
