// Colour conversions: RGB and HSV with the previous hue of greys, RGB and HSL, and the luminance
// of packed pixels.

#include "ColorConversion.h"
#include "ilColorAdjustImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// The previous hue outlives each call, so the order of the conversions matters: blue stores 240,
// and the grey and the black after it read that value back.
TEST(ColorConversion, RGBtoHSVGivesGreysThePreviousHue)
{
    // Sets a known starting hue, since a conversion in an earlier test may have left another one
    // behind.
    SetRGBtoHSVPreviousHue(0.0f);
    RGB blue{0.0f, 0.0f, 255.0f};
    HSV hsv;
    RGBtoHSV(&blue, &hsv);
    EXPECT_EQ(hsv.h, 240.0f);
    EXPECT_EQ(hsv.s, 1.0f);
    EXPECT_EQ(hsv.v, 255.0f);

    RGB grey{90.0f, 90.0f, 90.0f};
    RGBtoHSV(&grey, &hsv);
    EXPECT_EQ(hsv.h, 240.0f);
    EXPECT_EQ(hsv.s, 0.0f);
    EXPECT_EQ(hsv.v, 90.0f);
    EXPECT_EQ(RGBtoHSVPreviousHue(), 240.0f) << "a grey does not replace the previous hue";

    RGB black{0.0f, 0.0f, 0.0f};
    RGBtoHSV(&black, &hsv);
    EXPECT_EQ(hsv.s, 0.0f) << "no division by a maximum of 0";
    EXPECT_EQ(hsv.h, 240.0f);
}

// The six sectors both ways, and a round trip over a grid of colours.
TEST(ColorConversion, RGBandHSVConvertBothWays)
{
    // Each hue is 60 degrees times the sector position. The last entry lies inside a sector: 60 *
    // 128 / 255 = 30.117647.
    const struct {
        RGB rgb;
        float h;
    } primaries[] = {
        {{255, 0, 0}, 0.0f},     {{255, 255, 0}, 60.0f},  {{0, 255, 0}, 120.0f},
        {{0, 255, 255}, 180.0f}, {{0, 0, 255}, 240.0f},   {{255, 0, 255}, 300.0f},
        {{255, 128, 0}, 30.117647f},
    };
    for (const auto& p : primaries) {
        SCOPED_TRACE(p.h);
        HSV hsv;
        RGBtoHSV(&p.rgb, &hsv);
        EXPECT_NEAR(hsv.h, p.h, 1e-4);
        RGB back;
        HSVtoRGB(&hsv, &back);
        EXPECT_NEAR(back.r, p.rgb.r, 1e-3);
        EXPECT_NEAR(back.g, p.rgb.g, 1e-3);
        EXPECT_NEAR(back.b, p.rgb.b, 1e-3);
    }
    // A step of 15 divides 255 evenly, so each channel takes 18 values including both ends, 5832
    // colours in all. The greys among them come back with whatever hue was stored before, which
    // must not matter at saturation 0.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                const RGB rgb{float(r), float(g), float(b)};
                HSV hsv;
                RGBtoHSV(&rgb, &hsv);
                RGB back;
                HSVtoRGB(&hsv, &back);
                // The assertion ends the test at the first colour that fails, instead of reporting
                // thousands of them.
                ASSERT_NEAR(back.r, rgb.r, 1e-3) << r << " " << g << " " << b;
                ASSERT_NEAR(back.g, rgb.g, 1e-3) << r << " " << g << " " << b;
                ASSERT_NEAR(back.b, rgb.b, 1e-3) << r << " " << g << " " << b;
            }
}

// The HSV is passed by pointer and corrected in place, so the caller's own hue and saturation are
// checked along with the resulting colour.
TEST(ColorConversion, HSVtoRGBNormalisesItsInput)
{
    HSV full{360.0f, 1.0f, 200.0f};
    RGB rgb;
    HSVtoRGB(&full, &rgb);
    EXPECT_EQ(full.h, 0.0f) << "h 360 is set to 0 in the HSV too";
    EXPECT_EQ(rgb.r, 200.0f);
    EXPECT_EQ(rgb.g, 0.0f);
    EXPECT_EQ(rgb.b, 0.0f);

    // Saturation is limited to 1. Used as 3, it would give the low channels 100 * (1 - 3) = -200.
    HSV over{120.0f, 3.0f, 100.0f};
    HSVtoRGB(&over, &rgb);
    EXPECT_EQ(over.s, 1.0f);
    EXPECT_EQ(rgb.g, 100.0f);
    EXPECT_EQ(rgb.r, 0.0f);

    // With saturation 0 the value goes to the channels whatever the hue is, so even 999 is
    // accepted here.
    HSV grey{999.0f, 0.0f, 42.0f};
    HSVtoRGB(&grey, &rgb);
    EXPECT_EQ(rgb.r, 42.0f);
    EXPECT_EQ(rgb.b, 42.0f);

    // A hue outside the circle leaves the colour as it was.
    for (float h : {-1.0f, 400.0f, std::nanf("")}) {
        HSV odd{h, 0.5f, 100.0f};
        // Three different starting values make an overwritten or swapped channel visible.
        RGB kept{1.0f, 2.0f, 3.0f};
        HSVtoRGB(&odd, &kept);
        EXPECT_EQ(kept.r, 1.0f);
        EXPECT_EQ(kept.b, 3.0f);
    }
}

TEST(ColorConversion, LuminanceWeighsEachChannelOnItsOwn)
{
    // The weights 77, 151 and 28 add up to 256, with red in the lowest byte. Shifting each product
    // by 8 drops its fraction, so 0x80808080 gives 38 + 75 + 14 = 127, not 128. The two whites
    // differ only in the top byte, yet the first must give 255, which the weighted sum cannot
    // reach.
    const struct {
        std::uint32_t pixel;
        unsigned char expected;
    } cases[] = {
        {0xFFFFFFFFu, 255},
        {0x00FFFFFFu, 253}, // each product shifted on its own: 76 + 150 + 27
        {0xFF000000u, 0},
        {0xFF0000FFu, 76},
        {0xFF00FF00u, 150},
        {0xFFFF0000u, 27},
        {0x80808080u, (77 * 128 >> 8) + (151 * 128 >> 8) + (28 * 128 >> 8)},
    };
    unsigned pixels[std::size(cases)];
    unsigned char out[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        pixels[i] = cases[i].pixel;
    ConvertRGBAtoLuminance(pixels, out, static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out[i], cases[i].expected) << std::hex << cases[i].pixel;
}

TEST(ilColorAdjustImg, HSLConvertsBothWaysAndGreysKeepThePreviousHue)
{
    // Lightness runs from 0 to 255 and saturation from 0 to 1, so pure red has lightness (255 + 0)
    // / 2 = 127.5. Blue must come directly before the grey, whose expected hue is blue's 240.
    float h = 0, s = 0, l = 0;
    ilColorAdjustImg::getHSLFromRGB(255.0f, 0.0f, 0.0f, h, s, l);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(l, 127.5f);
    ilColorAdjustImg::getHSLFromRGB(0.0f, 0.0f, 255.0f, h, s, l);
    EXPECT_NEAR(h, 240.0f, 1e-3);
    ilColorAdjustImg::getHSLFromRGB(60.0f, 60.0f, 60.0f, h, s, l);
    EXPECT_NEAR(h, 240.0f, 1e-3) << "a grey keeps the previous hue";
    EXPECT_EQ(s, 0.0f);
    EXPECT_NEAR(l, 60.0f, 1e-4);

    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                ilColorAdjustImg::getHSLFromRGB(float(r), float(g), float(b), h, s, l);
                float rr = 0, gg = 0, bb = 0;
                ilColorAdjustImg::getRGBFromHSL(h, s, l, rr, gg, bb);
                ASSERT_NEAR(rr, r, 2e-3) << r << " " << g << " " << b;
                ASSERT_NEAR(gg, g, 2e-3) << r << " " << g << " " << b;
                ASSERT_NEAR(bb, b, 2e-3) << r << " " << g << " " << b;
            }
    // Starting at -1, outside the channel range, shows whether the outputs were written at all.
    float r = -1, g = -1, b = -1;
    ilColorAdjustImg::getRGBFromHSL(360.0f, 1.0f, 127.5f, r, g, b);
    EXPECT_EQ(r, 255.0f) << "h 360 is the sector of h 0";
    EXPECT_EQ(g, 0.0f);
    ilColorAdjustImg::getRGBFromHSL(30.0f, 1.0f, 0.0f, r, g, b);
    EXPECT_EQ(r + g + b, 0.0f) << "lightness 0 is black";
}
