#pragma once
// The settings of one image adjustment, filled in by the image-colour dialog or the adjust-colour
// command and read by ilColorAdjustImg::ColorAdjust. Per-range settings hold one value for each
// tonal range: a pixel mixes them by weights from its luminance (see ilColorAdjustImg).
// A plain value owned by its caller.

#include "ColorConversion.h"

#include <cstdint>

class ColorAdjustParm {
public:
    enum AdjustType : std::int32_t {
        eBrightnessContrast = 0,
        eSaturationValue = 1,
        eColorBalance = 2,
        eColorReplace = 3,
        eColorReplaceMask = 4, // shows the replacement's selection instead of applying it
        eHSLAllColor = 5,      // hue, saturation and lightness; also the desaturation
        eInvert = 6,
        eNone = 7,
    };
    // How the hue, saturation and lightness adjustment reads its pairs: types 0 and 1 take the
    // first member of each pair (and recolour with the recolour amount), type 2 the second.
    enum AdjustHueType : std::int32_t {
        eHueRecolor = 0,
        eHueRecolorSaturated = 1, // as 0, with the recolour saturation raised to at least 0.5
        eHueShift = 2,            // the only type the system sets
    };
    enum SelectionType : std::int32_t {
        eHighlights = 0,
        eMidtones = 1,
        eShadows = 2,
        eAllRanges = 3,
    };
    enum ColorIndex : std::int32_t {
        eRed = 0,
        eYellow = 1,
        eGreen = 2,
        eCyan = 3,
        eBlue = 4,
        eMagenta = 5,
    };
    static constexpr int kRanges = 3;
    static constexpr int kColors = 6;
    static constexpr int kReplaceRanges = 6;

    // The six replacement ranges, four points each (see ilColorAdjustImg::ColorReplace).
    enum ReplaceRange : std::int32_t {
        eSourceHue = 0,   // fractions of the colour circle
        eTargetHue = 1,
        eSourceSaturation = 2, // 0 to 1
        eTargetSaturation = 3,
        eSourceValue = 4, // fractions of 255
        eTargetValue = 5,
    };

    // No adjustment (type 7), hue type 2, every factor 1 and every offset 0.
    ColorAdjustParm();
    virtual ~ColorAdjustParm() = default;

    void SetAdjustType(AdjustType type) { m_adjustType = type; }
    void SetAdjustHueType(AdjustHueType type) { m_adjustHueType = type; }
    void SetColorBalanceAddHueToGray(bool on) { m_addHueToGray = on ? 1 : 0; }

    // Brightness and contrast (type 0): adds db to the brightness and dc to the contrast of the
    // range, or of all three for eAllRanges.
    void AccumulateBrightnessAndContrastParm(SelectionType range, float db, float dc);
    // Hue, saturation and lightness (type 5): copies the three pairs; active becomes the
    // replacement-active flag.
    void AccumulateAllColorParm(bool active, const float* hue, const float* saturation, const float* lightness);
    // Colour balance (type 2): the range's six colour amounts are scaled by 1 - x, then x is added
    // to the amount of index (for eAllRanges in each range), so the amounts sum to at most 1.
    void AccumulateColorBalanceParm(SelectionType range, ColorIndex index, float x);

    // The colour of an index (0 to 255); any other index leaves rgb as it was.
    static void GetRGB(ColorIndex index, RGB* rgb);

    AdjustType m_adjustType = eNone;
    AdjustHueType m_adjustHueType = eHueShift;
    // Used by hue types 0 and 1 only; 0 leaves the colours as they are.
    float m_recolorAmount = 0.0f;
    float m_huePair[2] = {180.0f, 180.0f};
    float m_saturationPair[2] = {0.0f, 0.0f};
    float m_lightnessPair[2] = {0.0f, 0.0f};
    // One per range (highlights, midtones, shadows).
    float m_brightness[kRanges] = {1.0f, 1.0f, 1.0f};
    float m_contrast[kRanges] = {1.0f, 1.0f, 1.0f};
    float m_saturation[kRanges] = {1.0f, 1.0f, 1.0f};
    float m_value[kRanges] = {1.0f, 1.0f, 1.0f};
    float m_balance[kRanges][kColors] = {};
    std::uint8_t m_addHueToGray = 0;
    float m_replace[kReplaceRanges][4];
    std::uint8_t m_hueCriterion = 1;
    std::uint8_t m_saturationCriterion = 0;
    std::uint8_t m_valueCriterion = 0;
    std::uint8_t m_replaceActive = 1;
};
