/*
 * Draws the pictures of the brush-resize pad, the colour pad and the colour palette by computing a
 * colour at each sampled point. A picture is described by a small function from a point to a
 * colour, which shade() turns upside down and hands to TpInterfacePictures::sampled. These
 * functions measure distances to fixed centres and return at the first shape that matches, so the
 * order of their tests decides what covers what. The three add functions append to one list for
 * one scale, and writeAll joins the lists of scales 1 and 2 before writing them.
 */
#include "TpPadPictures.h"

#include "TpColorPalette.h"
#include "awColor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The defaults make a value-initialised colour fully transparent, which kClear relies on.
struct PadColour {
    float r = 0, g = 0, b = 0, a = 0; // straight alpha
};

using Shader = std::function<PadColour(float x, float y)>;

// A picture of width by height points at the scale, sampled as every interface picture is, with
// the shader's y measured up from the lower-left corner.
TpPicture shade(const std::string& base, int scale, int width, int height, const Shader& shader)
{
    const float top = static_cast<float>(height);
    return TpInterfacePictures::sampled(base, width, height, scale, [&](float x, float yDown) {
        // Turns the sampler's downward y into the upward y the shaders use: in a picture 95 high,
        // a sample 11 below the top arrives as y = 84, the height of the close button's centre.
        const PadColour c = shader(x, top - yDown);
        return TpPictureRgba{c.r, c.g, c.b, c.a};
    });
}

const PadColour kClear{};
const PadColour kOpaque{1, 1, 1, 1};
const PadColour kRim{0.95f, 0.95f, 0.95f, 0.9f};
const PadColour kShade{0.2f, 0.2f, 0.22f, 0.35f};
const PadColour kLit{0.35f, 0.6f, 0.95f, 0.6f};

// The pads' ring (as TpPadView's areas: the centre within 26 of (46, 49), the ring out to 47,
// the close button of radius 10 about (82, 84)); lit: the part shown highlighted.
PadColour padRing(float x, float y, bool centreFilled, bool closeLit)
{
    const float d = std::hypot(x - 46.0f, y - 49.0f);
    const float dc = std::hypot(x - 82.0f, y - 84.0f);
    // The button comes first because it overlaps the ring: the centres are about 50 apart, less
    // than 47 + 10. Tested later, the ring's rim would cut through it.
    if (dc <= 10.0f) {
        // Equal horizontal and vertical offsets lie on a diagonal, so this gives both strokes of
        // the cross; (85, 87) is 3 off each way, 4.2 from the centre, and is on it.
        if (std::fabs(std::fabs(x - 82.0f) - std::fabs(y - 84.0f)) < 1.0f && dc < 6.0f)
            return PadColour{0.95f, 0.95f, 0.95f, 1.0f};
        return dc > 9.0f ? kRim : closeLit ? kLit
                                           : kShade;
    }
    if (d >= 47.0f)
        return kClear;
    // The rims take 45 to 47 and 25 to 27, so the shaded ring begins past 27 and the centre fill
    // ends at 25.
    if (std::fabs(d - 46.0f) < 1.0f || std::fabs(d - 26.0f) < 1.0f)
        return kRim;
    if (d > 26.0f)
        return kShade;
    return centreFilled ? kShade : kClear;
}

// The disc of radius 25 about (47, 47); half: 0 whole, 1 x below 47, 2 x from 47, 3 y from 47,
// 4 y below 47.
PadColour discMask(float x, float y, int half)
{
    if (std::hypot(x - 47.0f, y - 47.0f) >= 25.0f)
        return kClear;
    // The middle line belongs to the halves that use >=, so each pair of halves covers the disc
    // without gap or overlap.
    const bool in = half == 0 || (half == 1 && x < 47.0f) || (half == 2 && x >= 47.0f) || (half == 3 && y >= 47.0f) ||
                    (half == 4 && y < 47.0f);
    return in ? kOpaque : kClear;
}

void addResizePad(std::vector<TpPicture>& out, int scale)
{
    // A size glyph in the centre: two circles, small and large.
    const Shader pad = [](float x, float y) {
        const float d = std::hypot(x - 46.0f, y - 49.0f);
        if (d < 26.0f && (std::fabs(d - 6.0f) < 1.0f || std::fabs(d - 14.0f) < 1.0f))
            return kRim;
        return padRing(x, y, true, false);
    };
    out.push_back(shade("resize_brush_puck", scale, 95, 95, pad));
    // Only the button's disc goes to padRing with the highlight; the rest reuses pad, since
    // padRing alone would lose the two size circles. The radius must match the one in padRing.
    out.push_back(shade("resize_brush_puck_over", scale, 95, 95, [pad](float x, float y) {
        return std::hypot(x - 82.0f, y - 84.0f) <= 10.0f ? padRing(x, y, true, true) : pad(x, y);
    }));
}

void addColorPad(std::vector<TpPicture>& out, int scale)
{
    out.push_back(shade("color_puck_base", scale, 95, 95, [](float x, float y) { return padRing(x, y, false, false); }));
    out.push_back(shade("color_puck", scale, 95, 95, [](float x, float y) { return padRing(x, y, false, false); }));
    out.push_back(shade("color_puck_over", scale, 95, 95, [](float x, float y) { return padRing(x, y, false, true); }));
    const char* masks[] = {"color_puck_indicator_mask", "color_puck_last_mask", "color_puck_current_mask",
                           "color_puck_up_mask", "color_puck_down_mask"};
    // The index is also discMask's half code, so the order of the names in masks must follow that
    // numbering.
    for (int half = 0; half < 5; ++half)
        out.push_back(shade(masks[half], scale, 95, 95, [half](float x, float y) { return discMask(x, y, half); }));
}

void addPalette(std::vector<TpPicture>& out, int scale)
{
    constexpr float c = 67.0f;
    auto polar = [](float x, float y, float& d, float& angle) {
        d = std::hypot(x - c, y - c);
        angle = std::atan2(y - c, x - c);
        // atan2 gives negative angles below the centre; adding a full turn brings them into 0 to 2
        // pi, so straight down becomes about 4.71 instead of -1.57.
        if (angle < 0.0f)
            angle += 6.2831853f;
    };
    out.push_back(shade("color_palette_bkg", scale, 135, 135, [&](float x, float y) {
        float d = 0, a = 0;
        polar(x, y, d, a);
        if (d >= 65.0f)
            return kClear;
        return std::fabs(d - 64.0f) < 1.0f ? kRim : PadColour{0.16f, 0.16f, 0.18f, 0.85f};
    }));
    // The swatch: the band outside the ring, split left (last) and right (current).
    auto band = [&](int half) {
        // half is copied because it ends when band returns, while polar is held by reference and
        // lives until addPalette returns; the shader must not be kept longer than that.
        return [&, half](float x, float y) {
            float d = 0, a = 0;
            polar(x, y, d, a);
            if (d < 57.5f || d >= 63.5f)
                return kClear;
            return half == 0 || (half == 1 && x < c) || (half == 2 && x >= c) ? kOpaque : kClear;
        };
    };
    out.push_back(shade("color_palette_bkg_mask", scale, 135, 135, band(0)));
    out.push_back(shade("color_palette_bkg_last_mask", scale, 135, 135, band(1)));
    out.push_back(shade("color_palette_bkg_current_mask", scale, 135, 135, band(2)));
    out.push_back(shade("color_palette_diamond_mask", scale, 135, 135, [&](float x, float y) {
        // The sum of the offsets gives a square standing on its corner, its tips 34 from the
        // centre and so 3 short of the hue ring's inner edge at 37.
        return std::fabs(x - c) + std::fabs(y - c) <= 34.0f ? kOpaque : kClear;
    }));
    out.push_back(shade("color_palette_hue", scale, 135, 135, [&](float x, float y) {
        float d = 0, a = 0;
        polar(x, y, d, a);
        if (d < 37.0f || d > 56.0f)
            return kClear;
        awColor::RGB rgb;
        // The hue comes from the palette's own angle mapping, so the ring's colours follow any
        // change made there.
        awColor::HSLtoRGB(awColor::HSL{TpColorPalette::getHueFromAngle(a), 1.0f, 0.5f}, rgb);
        return PadColour{rgb.red, rgb.green, rgb.blue, 1.0f};
    }));
    // Declared but not drawn by the palette; written so that every name exists.
    out.push_back(shade("color_palette_gradient", scale, 135, 135, [](float, float) { return kClear; }));
    out.push_back(shade("color_palette_hue_indicator", scale, 8, 8, [](float x, float y) {
        const float d = std::hypot(x - 4.0f, y - 4.0f);
        // A white ring inside a black one around a clear middle: the hue beneath shows through,
        // and one of the two rings contrasts with it whether it is light or dark.
        return d < 2.5f ? kClear : d < 3.3f ? PadColour{1, 1, 1, 1}
                               : d < 4.0f   ? PadColour{0, 0, 0, 1}
                                            : kClear;
    }));
    // The pick button: a small dropper, 20 x 12, on a dark pill.
    auto picker = [](bool over) {
        return [over](float x, float y) {
            // dx is zero along the middle 8 points and grows towards the ends, which makes the
            // pill's round caps: (18, 6) gives 4 and is inside, (1, 1) gives about 7.1 and is
            // clear.
            const float dx = std::max(0.0f, std::fabs(x - 10.0f) - 4.0f), dy = y - 6.0f;
            if (std::hypot(dx, dy) >= 6.0f)
                return kClear;
            const float t = (x - 5.0f) / 10.0f; // the dropper: a slanted bar
            // The bar's centre climbs from y = 3 at x = 5 to y = 9 at x = 15, passing the pill's
            // middle (10, 6) at t = 0.5.
            if (t >= 0.0f && t <= 1.0f && std::fabs((y - 3.0f) - t * 6.0f) < 1.2f)
                return PadColour{1, 1, 1, 1};
            return over ? kLit : PadColour{0.16f, 0.16f, 0.18f, 0.9f};
        };
    };
    out.push_back(shade("color_palette_picker", scale, 20, 12, picker(false)));
    out.push_back(shade("color_palette_picker_over", scale, 20, 12, picker(true)));
}

} // namespace

std::vector<TpPicture> TpPadPictures::all(int scale)
{
    std::vector<TpPicture> pictures;
    addResizePad(pictures, scale);
    addColorPad(pictures, scale);
    addPalette(pictures, scale);
    return pictures;
}

awUtil::Error TpPadPictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
