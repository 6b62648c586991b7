// The image adjustments on a small fixture of pixels, the settings that change nothing, and the
// HSV analysis: its reuse between calls and its reach across wide canvases.

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "PageStorageTestSupport.h"
#include "ilColorAdjustImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

std::uint32_t adjWord(unsigned r, unsigned g, unsigned b, unsigned a) { return r | (g << 8) | (b << 16) | (a << 24); }
unsigned adjChannel(std::uint32_t w, int c) { return (w >> (8 * c)) & 0xffu; }

// The fixture's pixels, 4 by 2.
enum AdjPixel {
    eGrey100,
    eTransparent, // alpha 0 with colour bits left in it: must come out bit for bit
    eRed,
    eBluish,      // (10, 20, 30) opaque
    eHalfBluish,  // (10, 20, 30) at alpha 128
    eGreen,
    eBlue,
    eTransparentZero,
    eAdjPixels
};
const std::uint32_t kAdjFixture[eAdjPixels] = {
    adjWord(100, 100, 100, 255), 0x00203040u,          adjWord(255, 0, 0, 255), adjWord(10, 20, 30, 255),
    adjWord(10, 20, 30, 128),    adjWord(0, 255, 0, 255), adjWord(0, 0, 255, 255), 0,
};

std::vector<std::uint32_t> adjWords(ilColorAdjustImg& image)
{
    const int n = image.getXsize() * image.getYsize();
    std::vector<std::uint32_t> words(static_cast<std::size_t>(n));
    std::memcpy(words.data(), image.getDataPtr(), words.size() * 4);
    return words;
}

void adjFill(ilColorAdjustImg& image, const std::vector<std::uint32_t>& words)
{
    ASSERT_EQ(image.resetCheck(), ilStatusOK);
    ASSERT_EQ(image.getXsize() * image.getYsize(), static_cast<int>(words.size()));
    std::memcpy(image.getDataPtr(), words.data(), words.size() * 4);
}

// Runs one adjustment on a copy of words (width by height) and answers the result.
std::vector<std::uint32_t> adjRun(const std::vector<std::uint32_t>& words, int width, int height, ColorAdjustParm& parm,
                                  aw::Reference<ImageAnalysisData>& analysis)
{
    ilColorAdjustImg image(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    adjFill(image, words);
    image.ColorAdjust(&parm, analysis);
    return adjWords(image);
}

std::vector<std::uint32_t> adjNoise(int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
    for (auto& w : words) {
        const unsigned a = random() % 256;
        w = adjWord(random() % (a + 1), random() % (a + 1), random() % (a + 1), a);
    }
    return words;
}

using ilColorAdjustImgTest = PageStorageTest;

} // namespace

// Every adjustment on the fixture: the values the adjustments are known by, and alpha-0 pixels
// that come out bit for bit (made 0 by the replace mask).
TEST_F(ilColorAdjustImgTest, AdjustmentsChangeOpaquePixelsAndKeepTransparentOnes)
{
    const std::vector<std::uint32_t> fixture(std::begin(kAdjFixture), std::end(kAdjFixture));
    using Check = std::function<void(const std::vector<std::uint32_t>&)>;
    const struct {
        const char* name;
        std::function<void(ColorAdjustParm&)> set;
        std::vector<std::pair<int, std::uint32_t>> expected;
        Check check;
    } cases[] = {
        {"brightness 1.5 adds 31.875",
         [](ColorAdjustParm& p) { p.AccumulateBrightnessAndContrastParm(ColorAdjustParm::eAllRanges, 0.5f, 0.0f); },
         {{eGrey100, adjWord(131, 131, 131, 255)}, {eRed, adjWord(255, 31, 31, 255)}},
         nullptr},
        {"brightness 0.5 subtracts 31.875",
         [](ColorAdjustParm& p) { p.AccumulateBrightnessAndContrastParm(ColorAdjustParm::eAllRanges, -0.5f, 0.0f); },
         {{eGrey100, adjWord(68, 68, 68, 255)}},
         nullptr},
        {"invert",
         [](ColorAdjustParm& p) { p.SetAdjustType(ColorAdjustParm::eInvert); },
         {{eGrey100, adjWord(155, 155, 155, 255)}, {eBluish, adjWord(245, 235, 225, 255)}},
         [](const std::vector<std::uint32_t>& out) {
             // (255 - 10 * 255 / 128) * 128 / 255 and so on: about (118, 108, 98).
             const unsigned expected[3] = {118, 108, 98};
             for (int c = 0; c < 3; ++c)
                 EXPECT_NEAR(int(adjChannel(out[eHalfBluish], c)), int(expected[c]), 1) << c;
             EXPECT_EQ(adjChannel(out[eHalfBluish], 3), 128u);
         }},
        {"hue +30 (hue type 2)",
         [](ColorAdjustParm& p) {
             const float hue[2] = {0, 30}, sat[2] = {0, 0}, light[2] = {0, 0};
             p.AccumulateAllColorParm(true, hue, sat, light);
         },
         {{eRed, adjWord(255, 127, 0, 255)}, {eGrey100, adjWord(100, 100, 100, 255)}},
         nullptr},
        {"hue +30 and lightness -0.5: half as bright",
         [](ColorAdjustParm& p) {
             const float hue[2] = {0, 30}, sat[2] = {0, 0}, light[2] = {0, -0.5f};
             p.AccumulateAllColorParm(true, hue, sat, light);
         },
         {{eRed, adjWord(127, 63, 0, 255)}, {eGrey100, adjWord(50, 50, 50, 255)}},
         nullptr},
        {"saturation pair (0, -1): the grey of the HSL lightness",
         [](ColorAdjustParm& p) {
             const float hue[2] = {0, 0}, sat[2] = {0, -1}, light[2] = {0, 0};
             p.AccumulateAllColorParm(true, hue, sat, light);
         },
         {{eRed, adjWord(127, 127, 127, 255)}, {eGreen, adjWord(127, 127, 127, 255)}},
         [](const std::vector<std::uint32_t>& out) {
             for (int i : {eGrey100, eBluish, eBlue}) {
                 const std::uint32_t in = kAdjFixture[i];
                 unsigned lo = 255, hi = 0;
                 for (int c = 0; c < 3; ++c) {
                     lo = std::min(lo, adjChannel(in, c));
                     hi = std::max(hi, adjChannel(in, c));
                 }
                 SCOPED_TRACE(i);
                 EXPECT_EQ(adjChannel(out[i], 0), adjChannel(out[i], 1));
                 EXPECT_EQ(adjChannel(out[i], 0), adjChannel(out[i], 2));
                 EXPECT_NEAR(double(adjChannel(out[i], 0)), (lo + hi) / 2.0, 1.0);
                 EXPECT_EQ(adjChannel(out[i], 3), 255u);
             }
         }},
        {"HSV saturation 0: the grey of the value",
         [](ColorAdjustParm& p) {
             p.SetAdjustType(ColorAdjustParm::eSaturationValue);
             std::fill_n(p.m_saturation, 3, 0.0f);
         },
         {{eRed, adjWord(255, 255, 255, 255)}, {eBluish, adjWord(30, 30, 30, 255)}, {eGrey100, adjWord(100, 100, 100, 255)}},
         nullptr},
        {"HSV value 0.5",
         [](ColorAdjustParm& p) {
             p.SetAdjustType(ColorAdjustParm::eSaturationValue);
             std::fill_n(p.m_value, 3, 0.5f);
         },
         {{eGrey100, adjWord(50, 50, 50, 255)}, {eRed, adjWord(127, 0, 0, 255)}},
         nullptr},
        {"colour balance all the way to blue",
         [](ColorAdjustParm& p) {
             p.AccumulateColorBalanceParm(ColorAdjustParm::eAllRanges, ColorAdjustParm::eBlue, 1.0f);
         },
         {{eRed, adjWord(0, 0, 255, 255)}, {eGreen, adjWord(0, 0, 255, 255)}, {eGrey100, adjWord(100, 100, 100, 255)}},
         nullptr},
        {"colour balance to blue, hue added to grey",
         [](ColorAdjustParm& p) {
             p.AccumulateColorBalanceParm(ColorAdjustParm::eAllRanges, ColorAdjustParm::eBlue, 1.0f);
             p.SetColorBalanceAddHueToGray(true);
         },
         {{eGrey100, adjWord(50, 50, 100, 255)}},
         nullptr},
        {"colour replace mask: unselected opaque pixels",
         [](ColorAdjustParm& p) { p.SetAdjustType(ColorAdjustParm::eColorReplaceMask); },
         {{eRed, adjWord(255, 125, 125, 255)}, {eTransparent, 0}, {eTransparentZero, 0}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorAdjustParm parm;
        c.set(parm);
        aw::Reference<ImageAnalysisData> analysis;
        const std::vector<std::uint32_t> out = adjRun(fixture, 4, 2, parm, analysis);
        for (const auto& [index, word] : c.expected)
            EXPECT_EQ(out[index], word) << "pixel " << index << ": " << std::hex << out[index];
        if (c.check)
            c.check(out);
        if (parm.m_adjustType != ColorAdjustParm::eColorReplaceMask) {
            EXPECT_EQ(out[eTransparent], kAdjFixture[eTransparent]);
            EXPECT_EQ(out[eTransparentZero], 0u);
        }
    }
}

// A balance range with no colour of its own (no amounts, or amounts that mix to grey) must not
// borrow the hue of whatever the process converted last: the live preview applies the same
// settings with the same analysis again and again, and each time must give the same pixels. A
// range whose colours cancel out leaves the pixels' hue, so with its full strength the image
// comes back within the rounding of one round trip.
TEST_F(ilColorAdjustImgTest, ColorBalanceDoesNotDependOnEarlierConversions)
{
    const auto pixels = adjNoise(32 * 16, 5);
    const struct {
        const char* name;
        std::function<void(ColorAdjustParm&)> set;
        bool keepsPixels;
    } cases[] = {
        {"shadows towards blue, the other ranges empty",
         [](ColorAdjustParm& p) { p.AccumulateColorBalanceParm(ColorAdjustParm::eShadows, ColorAdjustParm::eBlue, 0.3f); },
         false},
        {"midtones towards red with hue added to grey",
         [](ColorAdjustParm& p) {
             p.AccumulateColorBalanceParm(ColorAdjustParm::eMidtones, ColorAdjustParm::eRed, 0.6f);
             p.SetColorBalanceAddHueToGray(true);
         },
         false},
        {"yellow and blue in equal parts",
         [](ColorAdjustParm& p) {
             p.SetAdjustType(ColorAdjustParm::eColorBalance);
             for (auto& range : p.m_balance) {
                 range[ColorAdjustParm::eYellow] = 0.5f;
                 range[ColorAdjustParm::eBlue] = 0.5f;
             }
         },
         true},
        {"red, green and blue in equal parts",
         [](ColorAdjustParm& p) {
             p.SetAdjustType(ColorAdjustParm::eColorBalance);
             for (auto& range : p.m_balance)
                 range[ColorAdjustParm::eRed] = range[ColorAdjustParm::eGreen] = range[ColorAdjustParm::eBlue] = 1.0f / 3.0f;
         },
         true},
    };
    const float savedHue = RGBtoHSVPreviousHue();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorAdjustParm parm;
        c.set(parm);
        aw::Reference<ImageAnalysisData> analysis;
        std::vector<std::uint32_t> first;
        for (float previousHue : {0.0f, 120.0f, 300.0f}) {
            SCOPED_TRACE(previousHue);
            SetRGBtoHSVPreviousHue(previousHue);
            const auto out = adjRun(pixels, 32, 16, parm, analysis);
            if (first.empty())
                first = out;
            else
                EXPECT_EQ(out, first);
        }
        if (c.keepsPixels) {
            for (std::size_t i = 0; i < pixels.size(); ++i)
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_NEAR(int(adjChannel(first[i], ch)), int(adjChannel(pixels[i], ch)), 1) << i << ", " << ch;
        } else {
            EXPECT_NE(first, pixels);
        }
    }
    SetRGBtoHSVPreviousHue(savedHue);
}

// The replacement's weight rises over the first edge of the source range, is 1 over its middle
// and falls over the last edge, so pixels the same distance inside either edge take the same
// share of the change (the mask shows it as 125 + 130 * weight).
TEST_F(ilColorAdjustImgTest, ColorReplaceWeightsFadeOnBothEdgesOfTheRange)
{
    // Default source hue range: 144, 162, 198, 216 degrees.
    const std::vector<std::uint32_t> pixels = {
        adjWord(0, 255, 255, 255), // hue 180: the middle
        adjWord(0, 200, 95, 255),  // hue 148.5: a quarter into the rising edge
        adjWord(0, 95, 200, 255),  // hue 211.5: a quarter before the end of the falling edge
        adjWord(255, 0, 0, 255),   // hue 0: outside
    };
    ColorAdjustParm parm;
    parm.SetAdjustType(ColorAdjustParm::eColorReplaceMask);
    aw::Reference<ImageAnalysisData> analysis;
    const auto mask = adjRun(pixels, 4, 1, parm, analysis);
    EXPECT_EQ(mask[0], adjWord(255, 255, 255, 255));
    EXPECT_EQ(mask[1], adjWord(255, 157, 157, 255));
    EXPECT_EQ(mask[2], adjWord(255, 157, 157, 255));
    EXPECT_EQ(mask[3], adjWord(255, 125, 125, 255));

    // Applied, with the target range a tenth of the circle further on: the middle moves by 36
    // degrees in full, the edges partly, the outside not at all.
    parm.SetAdjustType(ColorAdjustParm::eColorReplace);
    for (int i = 0; i < 4; ++i)
        parm.m_replace[ColorAdjustParm::eTargetHue][i] += 0.1f;
    const auto replaced = adjRun(pixels, 4, 1, parm, analysis);
    auto hueOf = [](std::uint32_t w) {
        const RGB rgb{float(adjChannel(w, 0)), float(adjChannel(w, 1)), float(adjChannel(w, 2))};
        HSV hsv;
        RGBtoHSV(&rgb, &hsv);
        return hsv.h;
    };
    EXPECT_NEAR(hueOf(replaced[0]), 216.0f, 1.0f);
    EXPECT_GT(hueOf(replaced[1]), 149.0f);
    EXPECT_LT(hueOf(replaced[1]), 180.0f);
    EXPECT_GT(hueOf(replaced[2]), 212.0f);
    EXPECT_EQ(replaced[3], pixels[3]);
}

// Settings that change nothing, a missing parameter record, no adjustment, and an image without
// four channels leave the pixels as they were, bit for bit (also one that is not valid
// premultiplied colour, which any round trip would change).
TEST_F(ilColorAdjustImgTest, SettingsThatChangeNothingLeaveTheImageUntouched)
{
    std::vector<std::uint32_t> pixels(kAdjFixture, kAdjFixture + eAdjPixels);
    pixels[eGrey100] = adjWord(200, 10, 10, 100); // colour above alpha
    const struct {
        const char* name;
        std::function<void(ColorAdjustParm&)> set;
    } cases[] = {
        {"no adjustment", [](ColorAdjustParm&) {}},
        {"brightness and contrast 1",
         [](ColorAdjustParm& p) { p.AccumulateBrightnessAndContrastParm(ColorAdjustParm::eAllRanges, 0.0f, 0.0f); }},
        {"saturation and value 1", [](ColorAdjustParm& p) { p.SetAdjustType(ColorAdjustParm::eSaturationValue); }},
        {"hue, saturation and lightness 0",
         [](ColorAdjustParm& p) {
             const float zero[2] = {0, 0};
             p.AccumulateAllColorParm(true, zero, zero, zero);
         }},
        {"recolour amount 0 (hue type 0)",
         [](ColorAdjustParm& p) {
             p.SetAdjustType(ColorAdjustParm::eHSLAllColor);
             p.SetAdjustHueType(ColorAdjustParm::eHueRecolor);
         }},
        {"balance 0", [](ColorAdjustParm& p) { p.SetAdjustType(ColorAdjustParm::eColorBalance); }},
        {"replace without criteria",
         [](ColorAdjustParm& p) {
             p.SetAdjustType(ColorAdjustParm::eColorReplace);
             p.m_hueCriterion = 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorAdjustParm parm;
        c.set(parm);
        aw::Reference<ImageAnalysisData> analysis;
        EXPECT_EQ(adjRun(pixels, 4, 2, parm, analysis), pixels);
    }

    ilColorAdjustImg image(ilSize(4, 2, 1, 4), ilUChar, ilInterleaved);
    adjFill(image, pixels);
    aw::Reference<ImageAnalysisData> analysis;
    image.ColorAdjust(nullptr, analysis);
    EXPECT_EQ(adjWords(image), pixels);

    ilColorAdjustImg rgb(ilSize(2, 2, 1, 3), ilUChar, ilInterleaved);
    ASSERT_EQ(rgb.resetCheck(), ilStatusOK);
    std::vector<unsigned char> bytes(12);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(20 * i + 5);
    std::memcpy(rgb.getDataPtr(), bytes.data(), bytes.size());
    ColorAdjustParm invert;
    invert.SetAdjustType(ColorAdjustParm::eInvert);
    rgb.ColorAdjust(&invert, analysis);
    EXPECT_EQ(std::memcmp(rgb.getDataPtr(), bytes.data(), bytes.size()), 0) << "three channels: nothing";
    EXPECT_STREQ(rgb.getDefaultDescription(), "Color Adjust Image");
    EXPECT_STREQ(rgb.getClassName(), "ilColorAdjustImg");
}

// The preview keeps one analysis while the user moves a slider: the same width and height reuse
// it, any other shape replaces it. One with the right pixel count but the wrong shape would
// place every cell elsewhere.
TEST_F(ilColorAdjustImgTest, AnalysisIsReusedOnlyForTheSameWidthAndHeight)
{
    ColorAdjustParm parm;
    parm.SetAdjustType(ColorAdjustParm::eSaturationValue);
    std::fill_n(parm.m_saturation, 3, 0.5f);
    std::fill_n(parm.m_value, 3, 0.8f);
    const auto tall = adjNoise(100 * 200, 1);
    const auto wide = adjNoise(200 * 100, 2);

    aw::Reference<ImageAnalysisData> kept;
    const auto tallOut = adjRun(tall, 100, 200, parm, kept);
    ASSERT_TRUE(kept);
    ImageAnalysisData* first = kept.get();
    EXPECT_EQ(adjRun(tall, 100, 200, parm, kept), tallOut);
    EXPECT_EQ(kept.get(), first) << "the same shape reuses the analysis";

    const auto wideOut = adjRun(wide, 200, 100, parm, kept);
    EXPECT_EQ(kept->GetWidth(), 200u);
    EXPECT_EQ(kept->GetHeight(), 100u);
    aw::Reference<ImageAnalysisData> fresh;
    EXPECT_EQ(wideOut, adjRun(wide, 200, 100, parm, fresh));
}

// Canvases reach 30000 pixels: the analysis of a wide image holds the far end too.
TEST_F(ilColorAdjustImgTest, AnalysisReachesTheFarEndOfWideImages)
{
    constexpr int kWidth = 26000;
    const std::vector<std::uint32_t> pixels(kWidth * 2, adjWord(200, 40, 90, 255));
    ColorAdjustParm parm;
    parm.SetAdjustType(ColorAdjustParm::eSaturationValue);
    std::fill_n(parm.m_saturation, 3, 0.0f);
    aw::Reference<ImageAnalysisData> analysis;
    const auto out = adjRun(pixels, kWidth, 2, parm, analysis);
    EXPECT_EQ(out[0], adjWord(200, 200, 200, 255));
    for (int x : {25599, 25600, 25632, kWidth - 1})
        for (int y : {0, 1})
            EXPECT_EQ(out[static_cast<std::size_t>(y) * kWidth + x], out[0]) << x << ", " << y;

    HSV hsv;
    float alpha = 0;
    analysis->GetHSV(kWidth - 1, 1, hsv, alpha);
    EXPECT_EQ(hsv.v, 200.0f);
    EXPECT_EQ(alpha, 255.0f);
}

TEST(ColorAdjustParm, AccumulatorsSetTheTypeAndTheirRanges)
{
    ColorAdjustParm parm;
    EXPECT_EQ(parm.m_adjustType, ColorAdjustParm::eNone);
    EXPECT_EQ(parm.m_adjustHueType, ColorAdjustParm::eHueShift);
    EXPECT_EQ(parm.m_recolorAmount, 0.0f);
    EXPECT_EQ(parm.m_huePair[0], 180.0f);
    EXPECT_EQ(parm.m_replace[ColorAdjustParm::eTargetValue][3], 0.6f);

    parm.AccumulateBrightnessAndContrastParm(ColorAdjustParm::eMidtones, 0.25f, -0.5f);
    EXPECT_EQ(parm.m_adjustType, ColorAdjustParm::eBrightnessContrast);
    EXPECT_EQ(parm.m_brightness[1], 1.25f);
    EXPECT_EQ(parm.m_contrast[1], 0.5f);
    EXPECT_EQ(parm.m_brightness[0], 1.0f);
    EXPECT_EQ(parm.m_brightness[2], 1.0f);

    // Each accumulation scales the range's amounts by 1 - x before adding x to its colour.
    parm.AccumulateColorBalanceParm(ColorAdjustParm::eShadows, ColorAdjustParm::eRed, 0.5f);
    parm.AccumulateColorBalanceParm(ColorAdjustParm::eShadows, ColorAdjustParm::eBlue, 0.5f);
    EXPECT_EQ(parm.m_adjustType, ColorAdjustParm::eColorBalance);
    EXPECT_EQ(parm.m_balance[2][ColorAdjustParm::eRed], 0.25f);
    EXPECT_EQ(parm.m_balance[2][ColorAdjustParm::eBlue], 0.5f);
    EXPECT_EQ(parm.m_balance[0][ColorAdjustParm::eRed], 0.0f);

    RGB rgb{1, 2, 3};
    ColorAdjustParm::GetRGB(ColorAdjustParm::eCyan, &rgb);
    EXPECT_EQ(rgb.r, 0.0f);
    EXPECT_EQ(rgb.g, 255.0f);
    EXPECT_EQ(rgb.b, 255.0f);
    ColorAdjustParm::GetRGB(static_cast<ColorAdjustParm::ColorIndex>(6), &rgb);
    EXPECT_EQ(rgb.g, 255.0f) << "an unknown index leaves the colour";
}
