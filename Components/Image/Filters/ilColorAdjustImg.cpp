/*
 * Changes the colours of a 4-channel byte image in place by one of seven adjustments. ColorAdjust
 * checks the image and the type, has one static step read the image's buffer and write a separate
 * paged result, and copies that result back only when the step answers true. Most steps run on a
 * shared pixel loop that leaves out transparent pixels; the colour replacement has its own. Two
 * things outlive a call: the caller's analysis, which supplies the HSV form of the pixels, and the
 * process-wide previous hue of the HSL conversion.
 */
#include "ilColorAdjustImg.h"

#include "ColorAdjustPixelImpl.h"
#include "PainterCopy.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdint>

const ilClassList ilColorAdjustImg::classList = {"ilColorAdjustImg", &ilSPMemoryImg::classList};

// getHSLFromRGB reads and writes this without a lock, so the conversion may run on only one thread
// at a time.
float ilColorAdjustImg::sm_hslPreviousHue = 0.0f;

namespace {

// The weights of the highlights, midtones and shadows for one un-premultiplied colour.
struct AdjustRangeWeights {
    float highlights, midtones, shadows;
};

AdjustRangeWeights adjustRangeWeights(const RGB& c)
{
    // The three weights add up to 1, and highlights and shadows are never both above 0. A
    // luminance of 0.75 gives (0.5, 0.5, 0) for highlights, midtones and shadows, 0.25 gives (0,
    // 0.5, 0.5), and exactly 0.5 is all midtone. A setting with the same value in all three ranges
    // therefore acts evenly on every pixel.
    const float l = (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255.0f;
    const float h = l < 0.5f ? 0.0f : 2.0f * l - 1.0f;
    const float s = l > 0.5f ? 0.0f : 1.0f - 2.0f * l;
    return {h, 1.0f - h - s, s};
}

// A per-range setting applied to a pixel: p[0] H + p[1] M + p[2] S.
float adjustMix(const float* p, const AdjustRangeWeights& w)
{
    return p[0] * w.highlights + p[1] * w.midtones + p[2] * w.shadows;
}

RGB adjustClampRGB(const RGB& c)
{
    return {colorAdjustClamp(c.r, 255.0f), colorAdjustClamp(c.g, 255.0f), colorAdjustClamp(c.b, 255.0f)};
}

HSV adjustClampHSV(const HSV& c)
{
    // The hue is clamped here, not wrapped, so a caller that shifts a hue has to bring it back
    // into the circle first: 370 would end as 360, not as 10.
    return {colorAdjustClamp(c.h, 360.0f), colorAdjustClamp(c.s, 1.0f), colorAdjustClamp(c.v, 255.0f)};
}

// HSVtoRGB of a clamped HSV, each channel clamped.
RGB adjustToRGB(HSV hsv)
{
    RGB rgb;
    HSVtoRGB(&hsv, &rgb);
    return adjustClampRGB(rgb);
}

// from + (to - from) * t per channel.
RGB adjustBlend(const RGB& from, const RGB& to, float t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
}

// Runs adjust(x, y, word, un-premultiplied colour) on every pixel with alpha above 0 and writes
// its packed answer into target; pixels with alpha 0 are written as they are.
template <class Adjust>
void adjustEachPixel(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height, Adjust adjust)
{
    SmartImage& grid = target->GetPageGrid();
    for (unsigned y = 0; y < height; ++y) {
        const unsigned* row = pixels + std::size_t(y) * width;
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t word = row[x];
            const unsigned alpha = colorAdjustAlpha(word);
            // Alpha 0 must not reach the un-premultiplication, which scales by 255 / alpha. The
            // adjust function gets the packed word as well as the colour because it takes the
            // pixel's own alpha from it when it packs its answer.
            const std::uint32_t out =
                alpha == 0 ? word : adjust(static_cast<int>(x), static_cast<int>(y), word, colorAdjustUnpremultiply(word));
            grid.SetPixel(static_cast<int>(x), static_cast<int>(y), out);
        }
    }
}

// Brings a hue into [0, 360) by one step of 360.
float adjustWrapHue(float h)
{
    // A single step is enough only for values from -360 up to, but not including, 720. For example
    // 350 + 30 gives 20, and 10 - 30 gives 340.
    if (h < 0.0f)
        return h + 360.0f;
    if (h >= 360.0f)
        return h - 360.0f;
    return h;
}

// The lightness step: t < 0 darkens towards black, t >= 0 lightens towards white.
void adjustLightness(RGB& c, float t)
{
    // At t = -0.5 a channel of 200 becomes 100; at t = 0.5 a channel of 100 becomes 177.5. The
    // ends -1 and 1 give pure black and pure white, and 0 leaves the colour as it is.
    if (t < 0.0f) {
        const float k = t + 1.0f;
        c = {c.r * k, c.g * k, c.b * k};
    } else {
        c = {c.r + (255.0f - c.r) * t, c.g + (255.0f - c.g) * t, c.b + (255.0f - c.b) * t};
    }
}

// One criterion of the colour replacement: the source points s (ascending), the target points t.
struct ReplaceCriterion {
    // replaceSelect does not look at this; ColorReplace tests it before each call.
    bool on = false;
    float s[4] = {};
    float t[4] = {};
};

// Whether the criterion selects x, and if so the mapped value and the selection weight. The
// weight rises over [s0, s1), is 1 over [s1, s2) and falls back to 0 over [s2, s3]: it says how
// much of the change a pixel takes, so it must fade out on both edges of the range.
bool replaceSelect(const ReplaceCriterion& c, float x, bool hue, float& mapped, float& weight)
{
    // The negated test also rejects a value that is not a number. A hue gets a second try one turn
    // higher, because ColorReplace stores a range that wraps as, say, 350 to 370: a hue of 5 fails
    // at first, then passes as 365.
    if (!(c.s[0] <= x && x <= c.s[3])) {
        if (!hue || !(c.s[0] <= x + 360.0f && x + 360.0f <= c.s[3]))
            return false;
        x += 360.0f;
    }
    // An empty span gives 0 instead of a division by zero. When s2 equals s3, a value exactly on
    // that point thus keeps weight 1, which makes a hard upper edge.
    auto fraction = [](float v, float lo, float hi) { return hi - lo != 0.0f ? (v - lo) / (hi - lo) : 0.0f; };
    // With source points 10, 20, 30, 40, a value of 15 has weight 0.5, 25 has weight 1 and 37 has
    // weight 0.3. The mapped value runs linearly between the target points of the same segment, so
    // 15 lands halfway between t0 and t1.
    if (x < c.s[1]) {
        const float f = fraction(x, c.s[0], c.s[1]);
        mapped = c.t[0] + (c.t[1] - c.t[0]) * f;
        weight = f;
    } else if (x < c.s[2]) {
        mapped = c.t[1] + (c.t[2] - c.t[1]) * fraction(x, c.s[1], c.s[2]);
        weight = 1.0f;
    } else {
        const float f = fraction(x, c.s[2], c.s[3]);
        mapped = c.t[2] + (c.t[3] - c.t[2]) * f;
        weight = 1.0f - f;
    }
    // Target points of a wrapped range also run past 360. One step back is enough as long as the
    // settings lie between 0 and 1, since the points then stay below 720.
    if (hue && mapped > 360.0f)
        mapped -= 360.0f;
    return true;
}

} // namespace

ilColorAdjustImg::ilColorAdjustImg(const ilSize& size, ilType type, ilOrder order) : ilSPMemoryImg(size, type, order)
{
}

const char* ilColorAdjustImg::getDefaultDescription() const { return "Color Adjust Image"; }

aw::Reference<ImageAnalysisData> ilColorAdjustImg::acquireAnalysis(const unsigned* pixels, unsigned width,
                                                                   unsigned height,
                                                                   aw::Reference<ImageAnalysisData>& analysis)
{
    // Only the size is compared, not the pixels. A caller that changes the pixels but keeps the
    // size has to drop its analysis, or the steps would work from the HSV values of the earlier
    // pixels.
    if (!analysis || !analysis->Matches(width, height))
        analysis = new ImageAnalysisData(pixels, width, height);
    return analysis;
}

void ilColorAdjustImg::ColorAdjust(ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis)
{
    // The steps read the buffer as one 32-bit word per pixel, so a different channel count or data
    // type must be turned away before the buffer is touched.
    if (!parm || resetCheck() != ilStatusOK || getNumChans() != 4 || getDataType() != ilUChar)
        return;
    const auto type = parm->m_adjustType;
    if (type < ColorAdjustParm::eBrightnessContrast || type > ColorAdjustParm::eInvert)
        return;
    // This is the image's own buffer. It has to stay unchanged until the step has finished, which
    // is why the steps write into a separate result.
    const auto* pixels = static_cast<const unsigned*>(getDataPtr());
    const int width = getXsize(), height = getYsize();
    if (!pixels || width <= 0 || height <= 0)
        return;
    const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);

    const std::uint32_t transparent = 0;
    // The reference taken here is given back by sRelease at the end. A new early return between
    // the two would have to release the result as well.
    ilSmartImage* result = new ilSmartImage(ilPixel(ilUChar, 4, &transparent));
    result->ref();
    result->SetBounds_(ilTile(0, 0, 0, width, height, 1), 0);
    bool wrote = false;
    switch (type) {
    case ColorAdjustParm::eBrightnessContrast: wrote = BrightnessContrast(result, pixels, w, h, parm, analysis); break;
    case ColorAdjustParm::eSaturationValue: wrote = SaturationValue(result, pixels, w, h, parm, analysis); break;
    case ColorAdjustParm::eColorBalance: wrote = ColorBalance(result, pixels, w, h, parm, analysis); break;
    // Both replacement modes share one step; the last argument decides whether the change itself
    // or a picture of the selection is written.
    case ColorAdjustParm::eColorReplace: wrote = ColorReplace(result, pixels, w, h, parm, analysis, false); break;
    case ColorAdjustParm::eColorReplaceMask: wrote = ColorReplace(result, pixels, w, h, parm, analysis, true); break;
    case ColorAdjustParm::eHSLAllColor: wrote = HSLAllColor(result, pixels, w, h, parm); break;
    case ColorAdjustParm::eInvert: wrote = ColorInvert(result, pixels, w, h, parm); break;
    default: break;
    }
    // The factors one and zero replace the pixels instead of blending them, so semi-transparent
    // results are not laid over the old colours. When the step answered false the result holds
    // nothing useful, and the copy is skipped to keep the image as it was.
    if (wrote)
        (void)PainterCopy::sRectCopy(this, 0, 0, width, height, result, 0, 0, PainterCopy::eOne, PainterCopy::eZero);
    ilImage::sRelease(result);
}

bool ilColorAdjustImg::BrightnessContrast(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                          const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis)
{
    const float* b = parm->m_brightness;
    const float* c = parm->m_contrast;
    // All settings at 1 are neutral: every offset would be 0 and the contrast factor 1.
    if (std::all_of(b, b + 3, [](float v) { return v == 1.0f; }) && std::all_of(c, c + 3, [](float v) { return v == 1.0f; }))
        return false;
    const aw::Reference<ImageAnalysisData> held = acquireAnalysis(pixels, width, height, analysis);
    // The brightness offset of each range: (b - 1)^2 half-scales of 255, towards black below 1.
    float offsets[3];
    for (int j = 0; j < 3; ++j) {
        const float d = b[j] - 1.0f;
        // The square makes small moves gentle, and the sign it loses is put back by the
        // comparison. A brightness of 1.5 gives +31.875, 0.5 gives -31.875, and 2 gives the full
        // 127.5.
        offsets[j] = d * d * 127.5f * (b[j] < 1.0f ? -1.0f : 1.0f);
    }
    // The stretch of the value uses one factor for the whole image, with the midtone contrast
    // counting half. The saturation below is scaled by the contrast of the pixel's own tonal
    // ranges instead.
    const float k = 0.25f * c[0] + 0.5f * c[1] + 0.25f * c[2];
    const float f = k * 255.0f;
    // The order matters: contrast acts on the HSV value first and is clamped, then the brightness
    // offset is added equally to all three channels. With a contrast of 1.5 in each range, a value
    // of 200 becomes 128 + 1.5 * 72 = 236.
    adjustEachPixel(target, pixels, width, height, [&](int, int, std::uint32_t word, const RGB& rgb) {
        const AdjustRangeWeights w = adjustRangeWeights(rgb);
        HSV hsv;
        RGBtoHSV(&rgb, &hsv);
        // The value stretches about the middle grey: 128 + k (v - 128).
        const float v = -0.5019608f * f + 128.0f + hsv.v * 0.003921569f * f;
        RGB out = adjustToRGB(adjustClampHSV({hsv.h, hsv.s * adjustMix(c, w), v}));
        const float o = adjustMix(offsets, w);
        out = adjustClampRGB({out.r + o, out.g + o, out.b + o});
        return colorAdjustPack(out, colorAdjustAlpha(word));
    });
    return true;
}

bool ilColorAdjustImg::SaturationValue(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                       const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis)
{
    const float* sat = parm->m_saturation;
    const float* val = parm->m_value;
    if (std::all_of(sat, sat + 3, [](float v) { return v == 1.0f; }) &&
        std::all_of(val, val + 3, [](float v) { return v == 1.0f; }))
        return false;
    const aw::Reference<ImageAnalysisData> held = acquireAnalysis(pixels, width, height, analysis);
    adjustEachPixel(target, pixels, width, height, [&](int x, int y, std::uint32_t word, const RGB& rgb) {
        const AdjustRangeWeights w = adjustRangeWeights(rgb);
        HSV hsv;
        float alpha = 0.0f;
        // The HSV form comes from the analysis at the same (x, y), while the tonal weights come
        // from the current word, so both have to describe the same pixels.
        held->GetHSV(x, y, hsv, alpha);
        // The multiplied saturation and value can pass their limits and are clamped before the
        // conversion: 0.8 * 1.5 = 1.2 is taken as 1.
        const RGB out = adjustToRGB(adjustClampHSV({hsv.h, hsv.s * adjustMix(sat, w), hsv.v * adjustMix(val, w)}));
        return colorAdjustPack(out, colorAdjustAlpha(word));
    });
    return true;
}

bool ilColorAdjustImg::HSLAllColor(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                   const ColorAdjustParm* parm)
{
    const auto hueType = parm->m_adjustHueType;
    if (hueType == ColorAdjustParm::eHueRecolor || hueType == ColorAdjustParm::eHueRecolorSaturated) {
        // The recolour modes read entry 0 of each pair and the shift mode entry 1. The recolour
        // hue itself is not tested, because it has no effect while the amount is 0.
        if (parm->m_recolorAmount == 0.0f && parm->m_saturationPair[0] == 0.0f && parm->m_lightnessPair[0] == 0.0f)
            return false;
    } else if (hueType == ColorAdjustParm::eHueShift) {
        if (parm->m_huePair[1] == 0.0f && parm->m_saturationPair[1] == 0.0f && parm->m_lightnessPair[1] == 0.0f)
            return false;
    }
    adjustEachPixel(target, pixels, width, height, [&](int, int, std::uint32_t word, const RGB& rgb) {
        RGB out = rgb;
        AdjustHSLAllColor(parm, out, parm->m_huePair, parm->m_saturationPair, parm->m_lightnessPair);
        return colorAdjustPack(out, colorAdjustAlpha(word));
    });
    return true;
}

void ilColorAdjustImg::AdjustHSLAllColor(const ColorAdjustParm* parm, RGB& rgb, const float* hue,
                                         const float* saturation, const float* lightness)
{
    float h = 0.0f, s = 0.0f, l = 0.0f;
    getHSLFromRGB(rgb.r, rgb.g, rgb.b, h, s, l);
    h = colorAdjustClamp(h, 360.0f);
    s = colorAdjustClamp(s, 1.0f);
    l = colorAdjustClamp(l, 255.0f);
    const auto hueType = parm->m_adjustHueType;
    if (hueType == ColorAdjustParm::eHueShift) {
        // Without a hue or saturation change the round trip through HSL is skipped, so the colour
        // keeps its exact channels and only the lightness step acts. A saturation setting of -1
        // gives a saturation of 0 and so a grey: (200, 100, 0) becomes (100, 100, 100), the mean
        // of its largest and smallest channel.
        if (hue[1] != 0.0f || saturation[1] != 0.0f) {
            const float shifted = adjustWrapHue(h + hue[1]);
            const float sat = colorAdjustClamp(s * (saturation[1] + 1.0f), 1.0f);
            getRGBFromHSL(shifted, sat, l, rgb.r, rgb.g, rgb.b);
            rgb = adjustClampRGB(rgb);
        }
        adjustLightness(rgb, lightness[1]);
    } else if (hueType == ColorAdjustParm::eHueRecolor || hueType == ColorAdjustParm::eHueRecolorSaturated) {
        float sat = s;
        // The setting is relative: -0.5 halves the saturation and 1 doubles it, up to the limit of
        // 1. The result also feeds the recolouring below.
        if (saturation[0] != 0.0f) {
            sat = colorAdjustClamp(s * (saturation[0] + 1.0f), 1.0f);
            getRGBFromHSL(h, sat, l, rgb.r, rgb.g, rgb.b);
        }
        const float amount = parm->m_recolorAmount;
        if (amount > 0.0f) {
            const float recolorHue = adjustWrapHue(hue[0]);
            // A grey has saturation 0 and getRGBFromHSL would return it as a grey whatever the
            // hue. The floor of 0.5 makes greys take the recolour hue in this mode; in the plain
            // mode they stay grey.
            if (hueType == ColorAdjustParm::eHueRecolorSaturated)
                sat = std::max(sat, 0.5f);
            RGB recolored;
            getRGBFromHSL(recolorHue, sat, l, recolored.r, recolored.g, recolored.b);
            // The amount blends from the colour after the saturation change to the recoloured one:
            // 0.25 moves each channel a quarter of the way.
            rgb = adjustBlend(adjustClampRGB(rgb), recolored, amount);
        }
        if (lightness[0] != 0.0f)
            adjustLightness(rgb, lightness[0]);
    }
}

void ilColorAdjustImg::getHSLFromRGB(float r, float g, float b, float& h, float& s, float& l)
{
    h = 0.0f;
    s = 0.0f;
    r *= 0.003921569f;
    g *= 0.003921569f;
    b *= 0.003921569f;
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    l = (max + min) / 2.0f;
    if (max == min) {
        // In AdjustHSLAllColor this borrowed hue does not show: the saturation of a grey stays 0
        // through the shift and saturation changes, and recolouring brings its own hue.
        h = sm_hslPreviousHue;
    } else {
        const float d = max - min;
        // Neither divisor can be 0 for channels from 0 to 255: the largest channel exceeds the
        // smallest here, so the sum is above 0 in the darker half and below 2 in the lighter half.
        s = l <= 0.5f ? d / (max + min) : d / (2.0f - max - min);
        float sector;
        if (r == max)
            sector = (g - b) / d;
        else if (g == max)
            sector = (b - r) / d + 2.0f;
        else
            sector = (r - g) / d + 4.0f;
        sector *= 0.16666667f;
        // Only a red maximum with more blue than green gives a negative sector. For (255, 0, 128)
        // it is about -0.5, which becomes -0.084 of a turn and then 0.916, a hue of about 330.
        if (sector < 0.0f)
            sector += 1.0f;
        h = sector * 360.0f;
        sm_hslPreviousHue = h;
    }
    l *= 255.0f;
}

void ilColorAdjustImg::getRGBFromHSL(float h, float s, float l, float& r, float& g, float& b)
{
    if (s == 0.0f) {
        r = g = b = l;
        return;
    }
    const float lf = l / 255.0f;
    const float q = lf <= 0.5f ? (1.0f + s) * lf : s + lf - lf * s;
    // Lightness 0 ends here as black.
    if (q <= 0.0f) {
        r = g = b = 0.0f;
        return;
    }
    const float p = 2.0f * lf - q;
    float h6 = h * 0.0027777778f * 6.0f;
    // Only hues of 0 to 360 are passed (k mod 6 takes 360 round to 0); a negative hue, or one
    // that is not a number, is read as 0 rather than reach the integer conversion.
    if (!(h6 >= 0.0f && h6 <= 12.0f))
        h6 = 0.0f;
    // The whole part picks one of six sectors of 60 degrees, and the fraction moves one channel
    // between p and q. At hue 30, saturation 1 and lightness 127.5, q is 1, p is 0 and h6 is 0.5,
    // so sector 0 gives (255, 127.5, 0).
    const int k = static_cast<int>(h6);
    const float f = h6 - static_cast<float>(k);
    const float u = p + (q - p) * f;
    const float w = q - (q - p) * f;
    RGB c;
    // In each sector one channel holds q, one holds p and the third rises (u) or falls (w).
    // Neighbouring sectors meet at the same colour, so swapping two entries would cause jumps in
    // the hue.
    switch (k % 6) {
    case 0: c = {q, u, p}; break;
    case 1: c = {w, q, p}; break;
    case 2: c = {p, q, u}; break;
    case 3: c = {p, w, q}; break;
    case 4: c = {u, p, q}; break;
    default: c = {q, p, w}; break;
    }
    r = c.r * 255.0f;
    g = c.g * 255.0f;
    b = c.b * 255.0f;
}

bool ilColorAdjustImg::ColorBalance(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                    const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis)
{
    float total = 0.0f;
    for (const auto& range : parm->m_balance)
        for (float v : range)
            total += v;
    if (total == 0.0f)
        return false;
    // Each range's target hue (of the mix of its colours) and strength (the sum of its amounts).
    // A range whose mix is grey (no amounts, or colours that cancel out) has no hue to move
    // towards: RGBtoHSV would lend it the hue of whatever was converted last in the process, so
    // the same pixels and settings would come out differently from one call to the next. Such a
    // range keeps each pixel's own hue instead.
    float targetHue[3], strength[3];
    bool rangeHasHue[3];
    for (int j = 0; j < 3; ++j) {
        RGB mix;
        strength[j] = 0.0f;
        for (int i = 0; i < ColorAdjustParm::kColors; ++i) {
            RGB color;
            ColorAdjustParm::GetRGB(static_cast<ColorAdjustParm::ColorIndex>(i), &color);
            const float amount = parm->m_balance[j][i];
            mix = {mix.r + color.r * amount, mix.g + color.g * amount, mix.b + color.b * amount};
            strength[j] += amount;
        }
        // Clamping comes before the hue is taken and can change it: a mix of (510, 255, 0) becomes
        // (255, 255, 0), so its hue moves from 30 to 60. A mix with every channel at 255 or more
        // becomes white and counts as having no hue.
        mix = adjustClampRGB(mix);
        rangeHasHue[j] = !(mix.r == mix.g && mix.g == mix.b);
        HSV hsv;
        RGBtoHSV(&mix, &hsv);
        targetHue[j] = colorAdjustClamp(hsv.h, 360.0f);
    }
    const aw::Reference<ImageAnalysisData> held = acquireAnalysis(pixels, width, height, analysis);
    const bool addHueToGray = parm->m_addHueToGray != 0;
    adjustEachPixel(target, pixels, width, height, [&](int x, int y, std::uint32_t word, const RGB& rgb) {
        const AdjustRangeWeights w = adjustRangeWeights(rgb);
        HSV hsv;
        float alpha = 0.0f;
        held->GetHSV(x, y, hsv, alpha);
        const float hues[3] = {rangeHasHue[0] ? targetHue[0] : hsv.h, rangeHasHue[1] ? targetHue[1] : hsv.h,
                               rangeHasHue[2] ? targetHue[2] : hsv.h};
        // The weights add up to 1, so the mixed hue stays within 0 to 360. For a pixel of hue 40
        // that is half highlight and half midtone, with a target of 200 for the midtones and none
        // for the highlights, the result is 120.
        hsv.h = adjustMix(hues, w);
        if (addHueToGray) {
            // A grey has no hue to shift: give it enough colour for the balance to show.
            hsv.s = std::max(hsv.s, 0.5f);
            // At value 0 any saturation would still give black, so the value needs a floor too.
            hsv.v = std::max(hsv.v, 75.0f);
        }
        const RGB balanced = adjustToRGB(adjustClampHSV(hsv));
        // The strength is mixed by the same weights and sets how far the pixel moves. A strength
        // of 0.4 in the highlights alone moves a pixel of luminance 0.75 by 0.2 of the way, and
        // leaves pixels of luminance 0.5 or less alone.
        return colorAdjustPack(adjustBlend(rgb, balanced, adjustMix(strength, w)), colorAdjustAlpha(word));
    });
    return true;
}

bool ilColorAdjustImg::ColorReplace(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                    const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis, bool mask)
{
    ReplaceCriterion hue, sat, val;
    hue.on = parm->m_hueCriterion != 0;
    sat.on = parm->m_saturationCriterion != 0;
    val.on = parm->m_valueCriterion != 0;
    // In mask mode the answer true makes ColorAdjust copy the unwritten result over the image;
    // otherwise the image is left alone.
    if (!hue.on && !sat.on && !val.on)
        return mask;
    for (int i = 0; i < 4; ++i) {
        hue.s[i] = parm->m_replace[ColorAdjustParm::eSourceHue][i] * 360.0f;
        hue.t[i] = parm->m_replace[ColorAdjustParm::eTargetHue][i] * 360.0f;
        sat.s[i] = parm->m_replace[ColorAdjustParm::eSourceSaturation][i];
        sat.t[i] = parm->m_replace[ColorAdjustParm::eTargetSaturation][i];
        val.s[i] = parm->m_replace[ColorAdjustParm::eSourceValue][i] * 255.0f;
        val.t[i] = parm->m_replace[ColorAdjustParm::eTargetValue][i] * 255.0f;
    }
    // A hue range that wraps past 360 continues above 360.
    for (int i = 1; i < 4; ++i) {
        // Source hues of 342, 352.8, 7.2 and 18 become 342, 352.8, 367.2 and 378. replaceSelect
        // relies on this ascending order and tries each hue one turn higher as well.
        if (hue.s[i] < hue.s[0])
            hue.s[i] += 360.0f;
        if (hue.t[i] < hue.t[0])
            hue.t[i] += 360.0f;
    }
    // At least 1 after the early return above, so the division below is defined.
    const float criteria = static_cast<float>(int(hue.on) + int(sat.on) + int(val.on));
    const bool active = parm->m_replaceActive != 0;
    const aw::Reference<ImageAnalysisData> held = acquireAnalysis(pixels, width, height, analysis);
    SmartImage& grid = target->GetPageGrid();
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t word = pixels[std::size_t(y) * width + x];
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            if (colorAdjustAlpha(word) == 0) {
                grid.SetPixel(px, py, mask ? 0u : word);
                continue;
            }
            HSV hsv;
            float alpha = 0.0f;
            held->GetHSV(px, py, hsv, alpha);
            HSV mapped = hsv;
            float hueWeight = 0.0f, satWeight = 0.0f, valWeight = 0.0f;
            // A pixel has to pass every criterion that is on. With the replacement inactive none
            // is selected, so the mask shows plain unselected pixels and the other mode writes the
            // words back as they were. A component whose criterion is off keeps its own value in
            // mapped.
            bool selected = active;
            if (selected && hue.on)
                selected = replaceSelect(hue, hsv.h, true, mapped.h, hueWeight);
            if (selected && sat.on)
                selected = replaceSelect(sat, hsv.s, false, mapped.s, satWeight);
            if (selected && val.on)
                selected = replaceSelect(val, hsv.v, false, mapped.v, valWeight);
            std::uint32_t out;
            if (selected) {
                // The hue weight alone decides when the hue criterion is on. Otherwise the weights
                // are averaged over the active criteria: saturation 0.6 and value 1 give 0.8, and
                // saturation 0.6 alone stays 0.6.
                const float weight = hue.on ? hueWeight : (satWeight + valWeight) / criteria;
                if (mask) {
                    // Weight 0 gives 125, 0.5 gives 190 and 1 gives 255.
                    const std::uint32_t shade = static_cast<std::uint32_t>(std::min(255, static_cast<int>(weight * 130.0f + 125.0f)));
                    // Red sits in the lowest byte and alpha in the highest. The alpha is 255 even
                    // for a semi-transparent pixel, so the selection shows at full strength.
                    out = 0xFF0000FFu | (shade << 8) | (shade << 16);
                } else {
                    const RGB replaced = adjustToRGB(adjustClampHSV(mapped));
                    out = colorAdjustPack(adjustBlend(colorAdjustUnpremultiply(word), replaced, weight), colorAdjustAlpha(word));
                }
            } else {
                // 0x7D is 125, so an unselected pixel looks the same in the mask as a selected one
                // of weight 0.
                out = mask ? 0xFF7D7DFFu : word;
            }
            grid.SetPixel(px, py, out);
        }
    }
    return true;
}

bool ilColorAdjustImg::ColorInvert(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                   const ColorAdjustParm*)
{
    // The inversion needs the un-premultiplied colour. At alpha 128 a stored channel of 128 means
    // full 255 and inverts to 0; inverting the stored number would give 127.
    adjustEachPixel(target, pixels, width, height, [](int, int, std::uint32_t word, const RGB& rgb) {
        return colorAdjustPack({255.0f - rgb.r, 255.0f - rgb.g, 255.0f - rgb.b}, colorAdjustAlpha(word));
    });
    return true;
}
