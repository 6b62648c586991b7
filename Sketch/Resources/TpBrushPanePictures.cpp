/*
 * Paints the backgrounds, bars, toggles and drop markers of the brush palette and library in code.
 * Each picture is a function from a position in points, with y growing downwards, to a colour; the
 * sampler turns it into pixels at the requested scale, so no paint function deals with the scale
 * itself. One call builds the whole set for one scale, and the writer joins the sets for scales 1
 * and 2 and puts them into a folder. Names are given here without extension or scale suffix.
 */
#include "TpBrushPanePictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using PaneRgba = TpPictureRgba;
using PanePaint = std::function<PaneRgba(float x, float y)>;

constexpr PaneRgba kPaneClear{0, 0, 0, 0};

// Colour channels come in as 0 to 255 and are divided down to 0 to 1, but alpha is already 0 to 1.
PaneRgba paneRgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

bool paneInRoundRect(float x, float y, float x0, float y0, float x1, float y1, float rad)
{
    if (x < x0 || x > x1 || y < y0 || y > y1)
        return false;
    // The nearest point of the inner rectangle, inset by the radius, serves as the corner centre.
    // For the toggle's outer shape with radius 4, the point (1, 1) gets centre (4.5, 4.5) and
    // distance 4.95, so it is outside. Both sides must be at least twice the radius, or the clamp
    // bounds would cross.
    const float cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
    return std::hypot(x - cx, y - cy) <= rad;
}

// A vertical wash from top to bottom grey, lighter when lit, with a dark grip line in the middle
// (for the bars that are dragged).
PanePaint barPaint(int width, int height, bool lit, bool grip)
{
    // Captured by value, because the returned function is used after this call has ended.
    return [=](float x, float y) -> PaneRgba {
        const float t = y / static_cast<float>(height);
        const float top = lit ? 0.86f : 0.80f, bottom = lit ? 0.74f : 0.68f;
        const float v = top + (bottom - top) * t;
        // For the 83 by 13 bar the grip is 24 points wide, from x 29.5 to 53.5, and 1.2 points
        // high around y 6.5.
        if (grip && std::fabs(y - height * 0.5f) < 0.6f && std::fabs(x - width * 0.5f) < 12.0f)
            return paneRgb(110, 110, 110);
        return {v, v, v, 1.0f};
    };
}

// A rounded button with a glyph: three dots (properties) or three stacked rows (library).
PanePaint togglePaint(bool library, int look)
{
    return [=](float x, float y) -> PaneRgba {
        if (!paneInRoundRect(x, y, 0.5f, 0.5f, 29.5f, 20.5f, 4.0f))
            return kPaneClear;
        // Look 0 is normal, 1 is over and 2 is pressed. Pressed darkens the face, so its ink turns
        // light to stay readable.
        const float face = look == 2 ? 0.62f : look == 1 ? 0.93f : 0.86f;
        const PaneRgba ink = look == 2 ? paneRgb(250, 250, 250) : paneRgb(70, 70, 70);
        if (library) {
            for (float row : {6.0f, 10.5f, 15.0f})
                if (std::fabs(y - row) < 1.0f && x > 8 && x < 22)
                    return ink;
        } else {
            for (float cx : {9.0f, 15.0f, 21.0f})
                if (std::hypot(x - cx, y - 10.5f) < 2.0f)
                    return ink;
        }
        // Points that reach here are inside the outer shape, so failing the smaller one leaves
        // just the rim, about one point wide.
        if (!paneInRoundRect(x, y, 1.5f, 1.5f, 28.5f, 19.5f, 3.5f))
            return paneRgb(120, 120, 120);
        return {face, face, face, 1.0f};
    };
}

} // namespace

std::vector<TpPicture> TpBrushPanePictures::all(int scale)
{
    std::vector<TpPicture> out;
    auto add = [&](const std::string& name, int w, int h, const PanePaint& paint) { out.push_back(TpInterfacePictures::sampled(name, w, h, scale, paint)); };
    for (const char* dock : {"", "_left_docked", "_right_docked"})
        for (bool lit : {false, true}) {
            // The dock part comes before the state, as in "palette_title_bar_left_docked_over".
            // Docking changes only the name; the paint depends on the lit flag alone.
            const std::string suffix = std::string(dock) + (lit ? "_over" : "");
            add("palette_title_bar" + suffix, 83, 18, barPaint(83, 18, lit, false));
            add("palette_bottom_resize_bar" + suffix, 83, 13, barPaint(83, 13, lit, true));
        }
    add("palette_icon_bar", 81, 40, [](float, float y) -> PaneRgba {
        const float v = 0.90f - 0.08f * (y / 40.0f);
        return {v, v, v, 1.0f};
    });
    for (bool library : {false, true}) {
        const std::string base = library ? "palette_library_toggle" : "palette_property_toggle";
        add(base, 30, 21, togglePaint(library, 0));
        add(base + "_over", 30, 21, togglePaint(library, 1));
        add(base + "_press", 30, 21, togglePaint(library, 2));
    }
    // Two columns of slots with a one-point gap; a faint line between rows.
    add("palette_body", 81, 40, [](float x, float y) -> PaneRgba {
        // The width of 81 is 40 + 1 + 40. The gap is tested before the row line, so it runs
        // unbroken from row to row when the tile repeats.
        if (x >= 40 && x < 41)
            return paneRgb(200, 200, 200);
        if (y >= 39.5f)
            return paneRgb(228, 228, 228);
        return paneRgb(242, 242, 242);
    });
    add("library_preview_bg", 776, 124, [](float x, float y) -> PaneRgba {
        if (x > 356 && x < 670 && y > 1 && y < 123)
            return paneRgb(255, 255, 255);
        const float v = 0.96f - 0.05f * (y / 124.0f);
        return {v, v, v, 1.0f};
    });
    add("library_bottom_bar", 778, 8, barPaint(778, 8, false, false));
    for (int rows : {1, 2}) {
        // One row gives a height of 113, two rows 153.
        const int h = 73 + 40 * rows;
        add(rows == 1 ? "library_group_sel_single" : "library_group_sel_double", 760, h, [h](float x, float y) -> PaneRgba {
            if (!paneInRoundRect(x, y, 4.0f, 2.0f, 756.0f, h - 2.0f, 6.0f))
                return paneRgb(239, 239, 239);
            // Inset and radius change together by one point, so both shapes share the corner
            // centre (10, 8) and the rim keeps an even width round the corners.
            if (!paneInRoundRect(x, y, 5.0f, 3.0f, 755.0f, h - 3.0f, 5.0f))
                return paneRgb(180, 196, 214);
            return paneRgb(226, 233, 242);
        });
    }
    add("library_separator", 720, 2, [](float, float y) -> PaneRgba { return y < 1 ? paneRgb(205, 205, 205) : paneRgb(252, 252, 252); });
    add("palette_brush_drop_preview", 40, 40, [](float x, float y) -> PaneRgba {
        const bool edge = x < 2.5f || y < 2.5f || x > 37.5f || y > 37.5f;
        // The inside has an alpha of only 0.18, so whatever lies beneath the marker still shows
        // through the tint.
        return edge ? paneRgb(46, 120, 220) : paneRgb(46, 120, 220, 0.18f);
    });
    add("palette_brush_insert_preview", 10, 40, [](float x, float y) -> PaneRgba {
        if (std::fabs(x - 5.0f) < 1.5f && y > 2 && y < 38)
            return paneRgb(46, 120, 220);
        if ((y < 4 || y > 36) && std::fabs(x - 5.0f) < 4.5f)
            return paneRgb(46, 120, 220);
        return kPaneClear;
    });
    return out;
}

awUtil::Error TpBrushPanePictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    // The temporary list lives until the loop ends, so its pictures can be moved out instead of
    // copied.
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
