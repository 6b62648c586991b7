#pragma once
// The image adjustments: brightness and contrast, saturation and value, hue, saturation and
// lightness (also the desaturation), colour balance, inversion and two colour-replacement modes.
// The paint manager copies a layer's pixels into an ilColorAdjustImg, calls ColorAdjust and
// copies the result back.
//
// Every step works on the image's premultiplied RGBA words: a pixel with alpha 0 stays as it is;
// any other is un-premultiplied (each channel times 255 / alpha), changed in an RGB, HSV or HSL
// model, clamped to 0-255, premultiplied again (times alpha / 255, truncated, clamped) and
// packed with its own alpha into a paged result image, which the painter finally copies over
// the image (PainterCopy, factors 1 and 0). Steps that need the HSV form of every pixel take it
// from an ImageAnalysisData, made on first use and kept by the caller for the next call.
//
// Tonal ranges: a pixel's luminance L = (0.299 r + 0.587 g + 0.114 b) / 255 of its
// un-premultiplied colour gives the highlight weight H = max(0, 2L - 1), the shadow weight
// S = max(0, 1 - 2L) and the midtone weight M = 1 - H - S; a per-range setting p is applied as
// p[0] H + p[1] M + p[2] S.
//
// Reference-counted like every image; main thread.

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"

class ilSmartImage;

class ilColorAdjustImg : public ilSPMemoryImg {
public:
    static const ilClassList classList; // "ilColorAdjustImg", parent "ilSPMemoryImg"

    // An in-memory image of that size, type and order (the adjustments need 4 unsigned-byte
    // channels).
    ilColorAdjustImg(const ilSize& size, ilType type, ilOrder order);

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "Color Adjust Image"

    // Adjusts the image's pixels in place as parm says. Nothing happens without parm, for an
    // image without 4 unsigned-byte channels, for adjust type 7 and for settings that change
    // nothing. analysis is reused when it was made for this width and height; otherwise a new
    // analysis of the pixels replaces it (for the types that need one: 0 to 4).
    void ColorAdjust(ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis);

    // The steps. Each reads width * height words from pixels and writes the adjusted words into
    // target at the same (x, y) (pixel i at x = i mod width, y = i / width). True when it wrote
    // a result; false when the settings change nothing (target untouched).
    static bool BrightnessContrast(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                   const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis);
    static bool SaturationValue(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                                const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis);
    static bool HSLAllColor(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                            const ColorAdjustParm* parm);
    static bool ColorBalance(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                             const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis);
    // With mask, the selection is shown instead of applied: a selected pixel becomes red 255,
    // green and blue 125 + 130 * its weight, alpha 255; an unselected opaque one (255, 125, 125,
    // 255); a transparent one 0. With none of the three criteria on, nothing is written and the
    // answer is mask.
    static bool ColorReplace(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                             const ColorAdjustParm* parm, aw::Reference<ImageAnalysisData>& analysis, bool mask);
    static bool ColorInvert(ilSmartImage* target, const unsigned* pixels, unsigned width, unsigned height,
                            const ColorAdjustParm* parm);

    // The hue, saturation and lightness change of one un-premultiplied colour (0 to 255) with
    // the three pairs, read as parm's hue type says.
    static void AdjustHSLAllColor(const ColorAdjustParm* parm, RGB& rgb, const float* hue, const float* saturation,
                                  const float* lightness);
    // r, g, b 0 to 255 -> h 0 to 360, s 0 to 1, l 0 to 255. A grey takes the hue of the previous
    // non-grey call (0 at start; process-wide, sm_hslPreviousHue); any other colour's hue
    // becomes the previous hue.
    static void getHSLFromRGB(float r, float g, float b, float& h, float& s, float& l);
    // h 0 to 360, s 0 to 1, l 0 to 255 -> r, g, b 0 to 255.
    static void getRGBFromHSL(float h, float s, float l, float& r, float& g, float& b);

    static float sm_hslPreviousHue;

private:
    // The analysis of the buffer: the one in analysis when it was made for width by height,
    // else a new one, stored into analysis. The caller holds the answer for its duration.
    static aw::Reference<ImageAnalysisData> acquireAnalysis(const unsigned* pixels, unsigned width, unsigned height,
                                                            aw::Reference<ImageAnalysisData>& analysis);
};
