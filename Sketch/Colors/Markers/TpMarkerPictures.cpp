/*
 * Builds interface pictures pixel by pixel from a few simple shapes. markerBlank makes a clear
 * picture, the curved shapes turn each pixel centre into a coverage from 0 to 1, and markerPut
 * blends the colour by that coverage, so later shapes lie over earlier ones and drawing order
 * matters. Four group functions lay out their pictures in units, multiply by the scale and append
 * to one vector. all returns that vector for one scale; writeAll joins both scales and hands them
 * to TpInterfacePictures::writeInto. No state outlives a call.
 */
#include "TpMarkerPictures.h"

#include <algorithm>
#include <cmath>

namespace {

// Channels run from 0 to 255 and alpha is straight, not premultiplied. The default alpha lets a
// three-value list such as {70, 70, 70} mean an opaque colour.
struct Rgba {
    int r, g, b, a = 255;
};

// Red goes into the lowest byte and alpha into the highest, the layout markerPut reads back by
// shifts. The mask wraps rather than clamps, so a channel of 256 would become 0; callers must stay
// within 0 to 255.
std::uint32_t markerPacked(const Rgba& c)
{
    return static_cast<std::uint32_t>(c.r & 0xFF) | static_cast<std::uint32_t>(c.g & 0xFF) << 8 |
           static_cast<std::uint32_t>(c.b & 0xFF) << 16 | static_cast<std::uint32_t>(c.a & 0xFF) << 24;
}

std::string markerName(const std::string& base, int scale)
{
    // Any scale but 1 gets the @2x suffix, so 1 and 2 are the scales whose names match their size.
    return scale == 1 ? base + ".png" : base + "@2x.png";
}

// A transparent picture of width x height units at the scale.
TpPicture markerBlank(const std::string& base, int width, int height, int scale)
{
    TpPicture p;
    p.name = markerName(base, scale);
    p.width = width * scale;
    p.height = height * scale;
    // Widening to size_t before multiplying keeps the product out of int. Rows follow one another
    // with no padding, which the index in markerPut relies on; a zero pixel is fully clear.
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0u);
    return p;
}

// Pixel (x, y), y from the top, blended over what is there with coverage 0 to 1.
void markerPut(TpPicture& p, int x, int y, const Rgba& c, float coverage = 1.0f)
{
    // Clipping happens here, so the shape helpers may pass coordinates off the picture. Zero
    // coverage leaves early and spares the pixels outside a shape or in a ring's hole.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height || coverage <= 0.0f)
        return;
    std::uint32_t& d = p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
    const float sa = std::min(coverage, 1.0f) * c.a / 255.0f;
    const float da = static_cast<float>(d >> 24) / 255.0f;
    // Source-over on straight alpha: each channel is the alpha-weighted sum divided by oa. White
    // at alpha 70 over a clear pixel stays 255 with alpha 70; over opaque grey 150 it gives 70 +
    // 150 x 0.725 = 179.
    const float oa = sa + da * (1.0f - sa);
    // A clear colour over a clear pixel would otherwise divide by zero in mix.
    if (oa <= 0.0f)
        return;
    auto mix = [&](int src, int shift) {
        const float dst = static_cast<float>((d >> shift) & 0xFFu);
        return static_cast<int>(std::lround((src * sa + dst * da * (1.0f - sa)) / oa));
    };
    // mix reads the old pixel through the reference d; all four channels are worked out before the
    // assignment replaces it.
    d = markerPacked(Rgba{mix(c.r, 0), mix(c.g, 8), mix(c.b, 16), static_cast<int>(std::lround(oa * 255.0f))});
}

// Pixels [x0, x1) x [y0, y1), y from the top.
void markerFill(TpPicture& p, int x0, int y0, int x1, int y1, const Rgba& c)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            markerPut(p, x, y, c);
}

// The coverage of a rounded rectangle inset by inset pixels with corner radius r, at pixel centre.
float markerRoundedCoverage(const TpPicture& p, int x, int y, float inset, float r)
{
    const float cx = x + 0.5f, cy = y + 0.5f;
    const float left = inset, right = p.width - inset, top = inset, bottom = p.height - inset;
    // qx and qy are how far the pixel centre lies beyond the centres of the corner circles, 0 in
    // between. Their length less r is then the distance to the rounded outline, negative inside.
    const float qx = std::max({left + r - cx, cx - (right - r), 0.0f});
    const float qy = std::max({top + r - cy, cy - (bottom - r), 0.0f});
    const float outside = std::sqrt(qx * qx + qy * qy) - r;
    const float edge = std::max({left - cx, cx - right, top - cy, cy - bottom});
    const float d = std::max(outside, edge);
    // Distance becomes coverage over one pixel: half a pixel inside is full, half a pixel outside
    // is none. At scale 1 with inset 2 and r 6, pixel (2, 2) is 1.78 outside and gets 0, while (3,
    // 3) is 0.36 outside and gets 0.14.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void markerRounded(TpPicture& p, float inset, float r, const Rgba& c)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            markerPut(p, x, y, c, markerRoundedCoverage(p, x, y, inset, r));
}

// A ring: the rounded rectangle at inset less the one width further in.
void markerRing(TpPicture& p, float inset, float r, float width, const Rgba& c)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float outer = markerRoundedCoverage(p, x, y, inset, r);
            // Taking width off the radius too keeps both corner arcs on one centre, so the ring is
            // equally thick round the bend. With inset 2 and width 1.5 at scale 1, a side gets one
            // full pixel and one of half coverage.
            const float inner = markerRoundedCoverage(p, x, y, inset + width, std::max(r - width, 0.0f));
            markerPut(p, x, y, c, outer - inner);
        }
}

void markerDisc(TpPicture& p, float cx, float cy, float radius, const Rgba& c)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The distance to the circle, negative inside, gives the same one-pixel soft rim as
            // the rounded rectangle. Centre and radius are in pixels, so callers multiply their
            // units by the scale.
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            markerPut(p, x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
}

// A triangle pointing down (or up) filling the picture less a margin.
TpPicture markerArrow(const std::string& base, bool down, const Rgba& c, int scale)
{
    TpPicture p = markerBlank(base, 15, 11, scale);
    const float s = static_cast<float>(scale);
    const float top = 3.0f * s, bottom = 8.0f * s, mid = 7.5f * s, half = 4.5f * s;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float py = y + 0.5f, px = x + 0.5f;
            // Rows outside 3 to 8 units are dropped whole. These bounds fall on pixel edges at
            // both scales, so the flat side needs no softening.
            if (py < top || py > bottom)
                continue;
            const float t = (py - top) / (bottom - top);
            // Half the triangle's width at this row, shrinking towards the tip. Pointing down at
            // scale 1, the five rows have w from 4.05 to 0.45 and touch 9, 7, 5, 3 and 1 pixels.
            const float w = half * (down ? 1.0f - t : t);
            markerPut(p, x, y, c, std::clamp(w - std::fabs(px - mid) + 0.5f, 0.0f, 1.0f));
        }
    return p;
}

// A vertical gradient strip one unit wide.
TpPicture markerStrip(const std::string& base, int height, int from, int to, int scale)
{
    TpPicture p = markerBlank(base, 1, height, scale);
    for (int y = 0; y < p.height; ++y) {
        // Dividing by the last row's index makes the bottom row exactly to, and the max keeps a
        // one-row picture from dividing by zero. From 214 to 178 over 17 rows, row 8 is 214 - 36 x
        // 8 / 16 = 196.
        const int v = from + (to - from) * y / std::max(p.height - 1, 1);
        markerFill(p, 0, y, p.width, y + 1, Rgba{v, v, v});
    }
    return p;
}

void markerSwatches(std::vector<TpPicture>& out, int scale)
{
    const float s = static_cast<float>(scale);
    TpPicture mask = markerBlank("palette_ferlo_normal_mask", 32, 32, scale);
    // Mask and frames share the inset of 2 units and the radius of 6, so their outlines coincide;
    // change them together.
    markerRounded(mask, 2.0f * s, 6.0f * s, Rgba{255, 255, 255});
    out.push_back(mask);
    struct Frame {
        const char* name;
        Rgba ring;
        float width;
    } frames[] = {{"palette_ferlo_color", {150, 150, 150}, 1.0f},
                  {"palette_ferlo_color_rollover", {70, 70, 70}, 1.5f},
                  {"palette_ferlo_color_pressed", {0, 0, 0}, 2.0f}};
    for (const Frame& f : frames) {
        TpPicture p = markerBlank(f.name, 32, 32, scale);
        markerRing(p, 2.0f * s, 6.0f * s, f.width * s, f.ring);
        // A soft shine across the top: the marker's cap.
        for (int y = static_cast<int>(4 * s); y < static_cast<int>(9 * s); ++y)
            for (int x = static_cast<int>(6 * s); x < static_cast<int>(26 * s); ++x)
                markerPut(p, x, y, Rgba{255, 255, 255, 70}, markerRoundedCoverage(p, x, y, 2.0f * s, 6.0f * s));
        // Compared as std::string because == on the char pointers would compare addresses. The
        // white ring starts at 2 + 2 units with radius 6 - 2, just where the black one ends, so
        // the two touch without a gap.
        if (std::string(f.name) == "palette_ferlo_color_pressed")
            markerRing(p, 2.0f * s + f.width * s, 4.0f * s, 1.0f * s, Rgba{255, 255, 255});
        out.push_back(p);
    }
}

void markerPointers(std::vector<TpPicture>& out, int scale)
{
    // Each frame reaches 2 units round its bar (11 units high, the complementary one 11 too); the
    // plain bar's frame stays below the tab strip it sits under.
    struct Kind {
        const char* prefix;
        int side, height, line;
        Rgba colour;
    } kinds[] = {{"Pointer_", 2, 15, 2, {20, 20, 20}}, {"comp_pointer_", 2, 15, 1, {40, 40, 40}}};
    for (const Kind& k : kinds) {
        const int line = k.line * scale, h = k.height * scale;
        TpPicture left = markerBlank(std::string(k.prefix) + "left", k.side, k.height, scale);
        // The end pieces are 2 units wide. A line of 2 makes the upright fill the whole piece; a
        // line of 1 leaves a clear gap 1 unit wide and 13 high, open towards the centre piece.
        markerFill(left, 0, 0, line, h, k.colour);
        markerFill(left, 0, 0, left.width, line, k.colour);
        markerFill(left, 0, h - line, left.width, h, k.colour);
        TpPicture right = markerBlank(std::string(k.prefix) + "right", k.side, k.height, scale);
        markerFill(right, right.width - line, 0, right.width, h, k.colour);
        markerFill(right, 0, 0, right.width, line, k.colour);
        markerFill(right, 0, h - line, right.width, h, k.colour);
        // Holds just the top and bottom lines, so its columns are identical and repeating it
        // sideways does not change the look.
        TpPicture centre = markerBlank(std::string(k.prefix) + "center", 1, k.height, scale);
        markerFill(centre, 0, 0, centre.width, line, k.colour);
        markerFill(centre, 0, h - line, centre.width, h, k.colour);
        out.push_back(left);
        out.push_back(right);
        out.push_back(centre);
    }
}

void markerLibrary(std::vector<TpPicture>& out, int scale)
{
    const float s = static_cast<float>(scale);
    // The brand strip: a warm wash and a row of marker caps in the library's colours.
    TpPicture brand = markerBlank("Ferlo_brand", 146, 30, scale);
    for (int y = 0; y < brand.height; ++y) {
        // Falls from 250 to 220. Green and blue stay 4 and 10 below red, which gives the warm
        // tint.
        const int v = 250 - 30 * y / std::max(brand.height - 1, 1);
        markerFill(brand, 0, y, brand.width, y + 1, Rgba{v, v - 4, v - 10});
    }
    const Rgba caps[] = {{220, 40, 40}, {240, 150, 30}, {240, 220, 40}, {60, 170, 70}, {40, 120, 210}, {130, 70, 180}};
    // The bound of 6 must match the number of caps. Centres run from 14 to 131.5 units in steps of
    // 23.5, so with radius 7 the last disc ends at 138.5 of the 146 units.
    for (int i = 0; i < 6; ++i)
        markerDisc(brand, (14.0f + 23.5f * i) * s, 15.0f * s, 7.0f * s, caps[i]);
    out.push_back(brand);

    out.push_back(markerStrip("Standard_arror_background", 17, 214, 178, scale));
    out.push_back(markerStrip("Custom_arror_background", 17, 206, 168, scale));

    TpPicture largeMask = markerBlank("Ferlo_mask_large", 58, 34, scale);
    // The preview frame and the colourless picture below use the same size, inset and radius, so
    // the three outlines coincide.
    markerRounded(largeMask, 1.0f * s, 7.0f * s, Rgba{255, 255, 255});
    out.push_back(largeMask);
    TpPicture preview = markerBlank("Current_color_preview", 58, 34, scale);
    markerRing(preview, 1.0f * s, 7.0f * s, 1.0f * s, Rgba{110, 110, 110});
    out.push_back(preview);

    TpPicture arrow = markerBlank("preview_arrow", 10, 8, scale);
    markerFill(arrow, static_cast<int>(2 * s), 0, static_cast<int>(3 * s), static_cast<int>(5 * s), Rgba{90, 90, 90});
    markerFill(arrow, static_cast<int>(2 * s), static_cast<int>(4 * s), static_cast<int>(8 * s), static_cast<int>(5 * s),
               Rgba{90, 90, 90});
    // The arrow head is built column by column, from the tip at the shaft's right end leftwards,
    // each column a pixel longer at both ends. At scale 1 columns 7, 6 and 5 are 2, 4 and 6 pixels
    // high.
    for (int i = 0; i < static_cast<int>(3 * s); ++i)
        markerFill(arrow, static_cast<int>(8 * s) - i - 1, static_cast<int>(4.5f * s) - i - 1, static_cast<int>(8 * s) - i,
                   static_cast<int>(4.5f * s) + i + 1, Rgba{90, 90, 90});
    out.push_back(arrow);

    TpPicture info = markerBlank("Color_info_background", 146, 80, scale);
    for (int y = 0; y < info.height; ++y) {
        const int v = 252 - 10 * y / std::max(info.height - 1, 1);
        markerFill(info, 0, y, info.width, y + 1, Rgba{v, v, v});
    }
    out.push_back(info);

    TpPicture colourless = markerBlank("palette_colorless_blender", 58, 34, scale);
    markerRounded(colourless, 1.0f * s, 7.0f * s, Rgba{250, 250, 250});
    // Diagonal stripes: each run of 4 x scale values of x + y takes one shade. At scale 1 sums 0
    // to 3 turn grey and 4 to 7 keep the base. Using the base's own coverage keeps the stripes
    // within its rounded outline.
    for (int y = 0; y < colourless.height; ++y)
        for (int x = 0; x < colourless.width; ++x)
            if (((x + y) / std::max(scale * 4, 1)) % 2 == 0)
                markerPut(colourless, x, y, Rgba{215, 215, 215},
                          markerRoundedCoverage(colourless, x, y, 1.0f * s, 7.0f * s));
    // Drawn last, so that the stripes do not cover the frame.
    markerRing(colourless, 1.0f * s, 7.0f * s, 1.0f * s, Rgba{110, 110, 110});
    out.push_back(colourless);
}

void markerPalette(std::vector<TpPicture>& out, int scale)
{
    const float s = static_cast<float>(scale);
    out.push_back(markerArrow("palette_arrowDown", true, Rgba{70, 70, 70}, scale));
    out.push_back(markerArrow("palette_arrowDown_over", true, Rgba{20, 20, 20}, scale));
    out.push_back(markerArrow("palette_arrowDown_disabled", true, Rgba{180, 180, 180}, scale));
    out.push_back(markerArrow("palette_arrowUp", false, Rgba{70, 70, 70}, scale));
    out.push_back(markerArrow("palette_arrowUp_over", false, Rgba{20, 20, 20}, scale));
    out.push_back(markerArrow("palette_arrowUp_disabled", false, Rgba{180, 180, 180}, scale));

    struct Disc {
        const char* name;
        Rgba colour;
    } discs[] = {{"CustomMMBlue", {50, 110, 220}}, {"PrimeMMBlue", {120, 140, 170}}};
    for (const Disc& d : discs) {
        TpPicture p = markerBlank(d.name, 20, 20, scale);
        markerDisc(p, 10.0f * s, 10.0f * s, 8.0f * s, d.colour);
        // The centre is painted white, not cut out: markerPut never lowers a pixel's alpha, so it
        // cannot make one clear again.
        markerDisc(p, 10.0f * s, 10.0f * s, 3.0f * s, Rgba{255, 255, 255});
        out.push_back(p);
    }
    struct Resize {
        const char* name;
        int grey;
    } resizes[] = {{"palette_brushResize", 80}, {"palette_brushResize_over", 40}, {"palette_brushResize_press", 0}};
    for (const Resize& r : resizes) {
        TpPicture p = markerBlank(r.name, 20, 20, scale);
        // Three discs on one centre, largest first: the pale one hides all but a 1.5 unit rim of
        // the grey, then the dot goes on top. In the reverse order the big disc would cover the
        // others.
        markerDisc(p, 10.0f * s, 10.0f * s, 8.0f * s, Rgba{r.grey, r.grey, r.grey});
        markerDisc(p, 10.0f * s, 10.0f * s, 6.5f * s, Rgba{240, 240, 240});
        markerDisc(p, 10.0f * s, 10.0f * s, 3.0f * s, Rgba{r.grey, r.grey, r.grey});
        out.push_back(p);
    }
    struct Edit {
        const char* name;
        int grey;
    } edits[] = {{"palette_edit", 80}, {"palette_edit_over", 30}};
    for (const Edit& e : edits) {
        TpPicture p = markerBlank(e.name, 30, 20, scale);
        markerRing(p, 3.0f * s, 4.0f * s, 1.0f * s, Rgba{e.grey, e.grey, e.grey});
        markerFill(p, static_cast<int>(8 * s), static_cast<int>(9 * s), static_cast<int>(22 * s), static_cast<int>(11 * s),
                   Rgba{e.grey, e.grey, e.grey});
        out.push_back(p);
    }
    TpPicture background = markerBlank("Brush_palette_background", 4, 4, scale);
    markerFill(background, 0, 0, background.width, background.height, Rgba{236, 236, 236});
    out.push_back(background);

    // The copy badge of the drag cursor: a plus in a green disc at the lower right.
    TpPicture copy = markerBlank("palette_CopyBrush", 32, 32, scale);
    markerDisc(copy, 25.0f * s, 25.0f * s, 6.0f * s, Rgba{40, 160, 60});
    // The extra pixel at scale 1 makes up for the cut to whole pixels: 24.5 and 25.5 become 24 and
    // 25, a single row, and adding 1 gives rows 24 and 25, centred on 25. At scale 2 the bounds
    // are 49 and 51, already centred on 50.
    markerFill(copy, static_cast<int>(22 * s), static_cast<int>(24.5f * s), static_cast<int>(28 * s),
               static_cast<int>(25.5f * s) + (scale > 1 ? 0 : 1), Rgba{255, 255, 255});
    markerFill(copy, static_cast<int>(24.5f * s), static_cast<int>(22 * s), static_cast<int>(25.5f * s) + (scale > 1 ? 0 : 1),
               static_cast<int>(28 * s), Rgba{255, 255, 255});
    out.push_back(copy);
}

} // namespace

// Gives 33 pictures in a fixed order. The group functions just append, so none depends on what
// another has drawn.
std::vector<TpPicture> TpMarkerPictures::all(int scale)
{
    std::vector<TpPicture> out;
    markerPalette(out, scale);
    markerSwatches(out, scale);
    markerPointers(out, scale);
    markerLibrary(out, scale);
    return out;
}

// Holds both sets in memory together, 66 pictures; the @2x suffix keeps their names apart in the
// one folder. The result of writeInto is handed on unchanged.
awUtil::Error TpMarkerPictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    std::vector<TpPicture> doubled = all(2);
    pictures.insert(pictures.end(), doubled.begin(), doubled.end());
    return TpInterfacePictures::writeInto(folder, pictures);
}
