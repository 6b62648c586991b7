/*
 * Stores the settings of one colour adjustment; each Accumulate method also switches the
 * adjustment type to its own, so the last call decides which one is selected.
 */
#include "ColorAdjustParm.h"

#include <algorithm>

ColorAdjustParm::ColorAdjustParm()
{
    for (auto& range : m_replace) {
        range[0] = 0.4f;
        range[1] = 0.45f;
        range[2] = 0.55f;
        range[3] = 0.6f;
    }
}

// Amounts add up over calls from the initial 1: two calls with db 0.2 leave a brightness of 1.4.
void ColorAdjustParm::AccumulateBrightnessAndContrastParm(SelectionType range, float db, float dc)
{
    m_adjustType = eBrightnessContrast;
    for (int j = 0; j < kRanges; ++j) {
        if (range != eAllRanges && range != j)
            continue;
        m_brightness[j] += db;
        m_contrast[j] += dc;
    }
}

void ColorAdjustParm::AccumulateAllColorParm(bool active, const float* hue, const float* saturation,
                                             const float* lightness)
{
    m_adjustType = eHSLAllColor;
    m_replaceActive = active ? 1 : 0;
    // Unlike the other two methods this replaces the old values, and each pointer must supply two
    // floats.
    std::copy_n(hue, 2, m_huePair);
    std::copy_n(saturation, 2, m_saturationPair);
    std::copy_n(lightness, 2, m_lightnessPair);
}

void ColorAdjustParm::AccumulateColorBalanceParm(SelectionType range, ColorIndex index, float x)
{
    m_adjustType = eColorBalance;
    for (int j = 0; j < kRanges; ++j) {
        if (range != eAllRanges && range != j)
            continue;
        // Scaling first keeps the sum within 1 for x in 0 to 1: red by 0.4, then green by 0.5,
        // leaves red 0.2 and green 0.5. An index outside the six colours only scales.
        for (float& amount : m_balance[j])
            amount *= 1.0f - x;
        if (index >= 0 && index < kColors)
            m_balance[j][index] += x;
    }
}

void ColorAdjustParm::GetRGB(ColorIndex index, RGB* rgb)
{
    // Rows follow the order of ColorIndex, so the two must change together.
    static constexpr float kColorTable[kColors][3] = {
        {255.0f, 0.0f, 0.0f}, {255.0f, 255.0f, 0.0f}, {0.0f, 255.0f, 0.0f},
        {0.0f, 255.0f, 255.0f}, {0.0f, 0.0f, 255.0f}, {255.0f, 0.0f, 255.0f},
    };
    if (index < 0 || index >= kColors)
        return;
    *rgb = {kColorTable[index][0], kColorTable[index][1], kColorTable[index][2]};
}
