/*
 * Converts colours between RGB and HSL, with a small tolerance at the branch limits to absorb
 * rounding. RGBtoHSL stores the hue of a colour that has one and reads it back for a grey, so its
 * result can depend on earlier calls; HSLtoRGB does not touch that state.
 */
#include "awColor.h"

#include <algorithm>
#include <cmath>

namespace awColor {

namespace {

constexpr float kTol = 0.000001f;
float sLastHue = 0.0f;

float hueToChannel(float p, float q, float t)
{
    // The callers shift the hue by up to a third of a turn either way, so one wrap is enough: -1/3
    // becomes 2/3.
    if (t < kTol)
        t += 1.0f;
    if (t > 1.0f - kTol)
        t -= 1.0f;
    if (6.0f * t < 1.0f + kTol)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f + kTol)
        return q;
    if (3.0f * t < 2.0f + kTol)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

}  // namespace

float lastHue() { return sLastHue; }
void setLastHue(float hue) { sLastHue = hue; }

void HSLtoRGB(const HSL& hsl, RGB& rgb)
{
    const float l = hsl.lightness, s = hsl.saturation;
    if (std::fabs(s) <= kTol || std::fabs(hsl.hue + 1.0f) <= kTol) {
        rgb.red = rgb.green = rgb.blue = l;
        return;
    }
    // q is the highest channel value and p the lowest: lightness 0.5 with saturation 1 gives 1 and
    // 0.
    const float q = l < 0.5f + kTol ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    const float h = hsl.hue / 360.0f;
    rgb.red = hueToChannel(p, q, h + 1.0f / 3.0f);
    rgb.green = hueToChannel(p, q, h);
    rgb.blue = hueToChannel(p, q, h - 1.0f / 3.0f);
}

void RGBtoHSL(const RGB& rgb, HSL& hsl)
{
    const float r = rgb.red, g = rgb.green, b = rgb.blue;
    const float mn = std::min({r, g, b});
    const float mx = std::max({r, g, b});
    const float d = mx - mn;
    hsl.lightness = (mn + mx) / 2.0f;
    if (d <= kTol) {
        hsl.saturation = 0.0f;
        hsl.hue = sLastHue;
        return;
    }
    hsl.saturation = hsl.lightness < 0.5f + kTol ? d / (mx + mn) : d / (2.0f - mx - mn);
    const float dr = ((mx - r) / 6.0f + d / 2.0f) / d;
    const float dg = ((mx - g) / 6.0f + d / 2.0f) / d;
    const float db = ((mx - b) / 6.0f + d / 2.0f) / d;
    float h;
    if (std::fabs(r - mx) <= kTol)
        h = db - dg;
    else if (std::fabs(g - mx) <= kTol)
        h = 1.0f / 3.0f + dr - db;
    else
        h = 2.0f / 3.0f + dg - dr;
    // Red 1, green 0, blue 0.5 gives about -0.083, which wraps to 0.917, or 330 degrees.
    if (h < kTol)
        h += 1.0f;
    if (h > 1.0f - kTol)
        h -= 1.0f;
    hsl.hue = h * 360.0f;
    sLastHue = hsl.hue;
}

}  // namespace awColor
