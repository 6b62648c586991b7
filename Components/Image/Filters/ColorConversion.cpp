/*
 * Converts single colours between RGB and HSV and reduces packed pixels to luminance bytes.
 * RGBtoHSV reads and writes the file-level hue, so its result for a grey depends on the calls
 * before it; HSVtoRGB and the luminance loop keep no state. A caller that needs repeatable greys
 * sets the hue first.
 */
#include "ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace {

float colorPreviousHsvHue = 0.0f;

} // namespace

float RGBtoHSVPreviousHue() { return colorPreviousHsvHue; }

void SetRGBtoHSVPreviousHue(float hue) { colorPreviousHsvHue = hue; }

void RGBtoHSV(const RGB* rgb, HSV* hsv)
{
    const float r = rgb->r, g = rgb->g, b = rgb->b;
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    hsv->v = max;
    hsv->s = max > 0.0f ? (max - min) / max : 0.0f;
    if (max == min) {
        hsv->h = colorPreviousHsvHue;
        return;
    }
    // Equal channels have returned above, so d is not 0. Each ratio is 0 for the largest channel
    // and 1 for the smallest.
    const float d = max - min;
    const float rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
    float h;
    // For (255, 128, 0), gc is about 0.498, so h is 0.502 sectors, or 30.1 degrees.
    if (r == max)
        h = g == min ? 5.0f + bc : 1.0f - gc;
    else if (g == max)
        h = b == min ? 1.0f + rc : 3.0f - bc;
    else
        h = r == min ? 3.0f + gc : 5.0f - rc;
    // Pure red reaches 5 + 1 = 6, a full turn, stored as 0.
    if (h == 6.0f)
        h = 0.0f;
    else
        h *= 60.0f;
    colorPreviousHsvHue = h;
    hsv->h = h;
}

void HSVtoRGB(HSV* hsv, RGB* rgb)
{
    const float v = hsv->v;
    if (hsv->s == 0.0f) {
        rgb->r = rgb->g = rgb->b = v;
        return;
    }
    if (hsv->h == 360.0f)
        hsv->h = 0.0f;
    if (hsv->s > 1.0f)
        hsv->s = 1.0f;
    const float s = hsv->s;
    const float sector = hsv->h * 0.016666668f;
    // Also keeps a hue that is not a number away from the integer conversion.
    if (!(sector >= 0.0f && sector < 6.0f))
        return;
    const int i = static_cast<int>(std::floor(sector));
    const float f = sector - static_cast<float>(i);
    // Hue 90, s 0.5, v 200 gives sector 1 and f 0.5: about (150, 200, 100).
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    switch (i) {
    case 0: *rgb = {v, t, p}; break;
    case 1: *rgb = {q, v, p}; break;
    case 2: *rgb = {p, v, t}; break;
    case 3: *rgb = {p, q, v}; break;
    case 4: *rgb = {t, p, v}; break;
    default: *rgb = {v, p, q}; break;
    }
}

void ConvertRGBAtoLuminance(const unsigned int* pixels, unsigned char* out, int n)
{
    static constexpr unsigned kRedWeight = 77, kGreenWeight = 151, kBlueWeight = 28;
    for (int i = 0; i < n; ++i) {
        const unsigned p = pixels[i];
        // The separate shifts would make white 76 + 150 + 27 = 253.
        if (p == 0xFFFFFFFFu) {
            out[i] = 255;
            continue;
        }
        const unsigned r = p & 0xffu, g = (p >> 8) & 0xffu, b = (p >> 16) & 0xffu;
        out[i] = static_cast<unsigned char>(((kRedWeight * r) >> 8) + ((kGreenWeight * g) >> 8) + ((kBlueWeight * b) >> 8));
    }
}
