#include "TpToolPanePictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A paint gives, at a point (points, y down, origin top left), the straight RGBA colour there.
using ToolRgba = TpPictureRgba;
using ToolPaint = std::function<ToolRgba(float x, float y)>;

TpPicture paintPicture(const std::string& base, int width, int height, int scale, const ToolPaint& paint)
{
    return TpInterfacePictures::sampled(base, width, height, scale, paint);
}

ToolRgba toolGrey(float v, float a = 1.0f)
{
    return {v, v, v, a};
}

// The strip's shade: light, a little darker towards the bottom; the edge that meets the
// document window (docked) gets a dark line: edge 1 the bottom edge (docked at the top),
// -1 the top edge (docked at the bottom), 0 none (floating: a line on both).
float stripShade(float y, int edge)
{
    const bool topLine = y < 1.0f && edge != 1;
    const bool bottomLine = y > 43.0f && edge != -1;
    if (topLine || bottomLine)
        return 0.55f;
    return 0.90f - 0.08f * (y / 44.0f);
}

// Distance from (px, py) to the segment (x0, y0)-(x1, y1).
float toSegment(float px, float py, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    const float t = l2 > 0.0f ? std::clamp(((px - x0) * dx + (py - y0) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// Distance to the outline of an ellipse (approximate, fine for thin strokes).
float toEllipse(float px, float py, float cx, float cy, float rx, float ry)
{
    const float u = (px - cx) / rx, v = (py - cy) / ry;
    const float k = std::hypot(u, v);
    return std::fabs(k - 1.0f) * std::min(rx, ry);
}

float toRect(float px, float py, float x0, float y0, float x1, float y1)
{
    return std::min({toSegment(px, py, x0, y0, x1, y0), toSegment(px, py, x1, y0, x1, y1),
                     toSegment(px, py, x1, y1, x0, y1), toSegment(px, py, x0, y1, x0, y0)});
}

// How much of the button's glyph covers the point (0 to 1), in the 40 x 44 box.
using Glyph = std::function<bool(float x, float y)>;

Glyph glyphFor(const std::string& base)
{
    const float w = 1.2f; // half the stroke width
    if (base == "palette_undo" || base == "palette_redo") {
        const float s = base == "palette_undo" ? 1.0f : -1.0f;
        return [=](float x, float y) {
            const float u = 20 + s * (x - 20);
            return toSegment(u, y, 12, 22, 28, 22) < w || toSegment(u, y, 12, 22, 18, 16) < w ||
                   toSegment(u, y, 12, 22, 18, 28) < w;
        };
    }
    if (base == "palette_select")
        return [=](float x, float y) { return toRect(x, y, 11, 13, 29, 31) < w && std::fmod(x + y, 6.0f) < 3.5f; };
    if (base == "palette_lasso")
        return [=](float x, float y) { return toEllipse(x, y, 20, 19, 10, 7) < w || toSegment(x, y, 14, 24, 13, 32) < w; };
    if (base == "palette_transformcrop")
        return [=](float x, float y) {
            return toSegment(x, y, 14, 10, 14, 28) < w || toSegment(x, y, 10, 28, 28, 28) < w ||
                   toSegment(x, y, 26, 32, 26, 16) < w || toSegment(x, y, 30, 16, 14, 16) < w;
        };
    if (base == "palette_panzoom")
        return [=](float x, float y) { return toEllipse(x, y, 18, 20, 7, 7) < w || toSegment(x, y, 23, 25, 30, 32) < 1.8f; };
    if (base == "palette_layer_text_new")
        return [=](float x, float y) { return toSegment(x, y, 12, 12, 28, 12) < 1.6f || toSegment(x, y, 20, 12, 20, 32) < 1.6f; };
    if (base == "palette_transformlayer")
        return [=](float x, float y) {
            return toSegment(x, y, 20, 10, 20, 34) < w || toSegment(x, y, 8, 22, 32, 22) < w || toRect(x, y, 15, 17, 25, 27) < w;
        };
    if (base == "palette_ruler")
        return [=](float x, float y) { return toSegment(x, y, 10, 32, 30, 12) < 3.0f && toSegment(x, y, 10, 32, 30, 12) > 1.6f; };
    if (base == "palette_ellipse")
        return [=](float x, float y) { return toEllipse(x, y, 20, 22, 11, 7) < w; };
    if (base == "palette_french_curve")
        return [=](float x, float y) { return toEllipse(x, y, 24, 28, 12, 14) < w && y < 28 && x < 30; };
    if (base == "palette_xsymmetry")
        return [=](float x, float y) {
            return (toSegment(x, y, 20, 9, 20, 35) < 0.8f && std::fmod(y, 4.0f) < 2.5f) || std::hypot(x - 12, y - 22) < 3 ||
                   std::hypot(x - 28, y - 22) < 3;
        };
    if (base == "palette_ysymmetry")
        return [=](float x, float y) {
            return (toSegment(x, y, 7, 22, 33, 22) < 0.8f && std::fmod(x, 4.0f) < 2.5f) || std::hypot(x - 20, y - 14) < 3 ||
                   std::hypot(x - 20, y - 30) < 3;
        };
    if (base == "palette_no_shapes" || base == "palette_smooth") {
        const float thick = base == "palette_smooth" ? 2.0f : w;
        return [=](float x, float y) { return x > 9 && x < 31 && std::fabs(y - (22 + 5 * std::sin((x - 9) / 22 * 6.283f))) < thick; };
    }
    if (base == "palette_line")
        return [=](float x, float y) { return toSegment(x, y, 10, 32, 30, 12) < w; };
    if (base == "palette_rectangle")
        return [=](float x, float y) { return toRect(x, y, 10, 14, 30, 30) < w; };
    if (base == "palette_polyline")
        return [=](float x, float y) {
            return toSegment(x, y, 9, 30, 16, 14) < w || toSegment(x, y, 16, 14, 24, 28) < w || toSegment(x, y, 24, 28, 31, 12) < w;
        };
    if (base == "palette_oval")
        return [=](float x, float y) { return toEllipse(x, y, 20, 22, 9, 9) < w; };
    if (base == "palette_layerEditor")
        return [=](float x, float y) {
            return toRect(x, y, 11, 12, 25, 22) < w || toRect(x, y, 15, 17, 29, 27) < w || toRect(x, y, 19, 22, 33, 32) < w;
        };
    if (base == "palette_brushEditor")
        return [=](float x, float y) { return toSegment(x, y, 14, 30, 28, 12) < 1.5f || std::hypot(x - 13, y - 31) < 3.5f; };
    if (base == "palette_colorEditor")
        return [=](float x, float y) { return std::hypot(x - 20, y - 22) < 9; };
    // The marker-colour library and anything else: three swatches.
    return [=](float x, float y) {
        return (x > 9 && x < 16 && y > 18 && y < 26) || (x > 17 && x < 24 && y > 18 && y < 26) ||
               (x > 25 && x < 32 && y > 18 && y < 26);
    };
}

// The button looks: normal (the glyph alone), over (a light plate), pressed (a dark plate, a
// light glyph), disabled (a faint glyph).
ToolPaint buttonPaint(const Glyph& glyph, int look)
{
    return [glyph, look](float x, float y) -> ToolRgba {
        const bool plate = look == 1 || look == 2 ? x > 3 && x < 37 && y > 4 && y < 40 : false;
        if (glyph(x, y)) {
            if (look == 2)
                return toolGrey(0.97f);
            return toolGrey(0.18f, look == 3 ? 0.35f : 1.0f);
        }
        if (plate)
            return look == 1 ? ToolRgba{0.75f, 0.80f, 0.88f, 1.0f} : ToolRgba{0.30f, 0.36f, 0.46f, 1.0f};
        return {0, 0, 0, 0};
    };
}

const char* const kButtonBases[] = {
    "palette_undo",
    "palette_redo",
    "palette_select",
    "palette_lasso",
    "palette_transformcrop",
    "palette_panzoom",
    "palette_layer_text_new",
    "palette_transformlayer",
    "palette_ruler",
    "palette_ellipse",
    "palette_french_curve",
    "palette_xsymmetry",
    "palette_ysymmetry",
    "palette_no_shapes",
    "palette_smooth",
    "palette_line",
    "palette_rectangle",
    "palette_polyline",
    "palette_oval",
    "palette_layerEditor",
    "palette_brushEditor",
    "palette_colorEditor",
    "palette_ferloLibrary",
};

} // namespace

std::vector<std::string> TpToolPanePictures::buttonBases()
{
    return std::vector<std::string>(std::begin(kButtonBases), std::end(kButtonBases));
}

std::vector<TpPicture> TpToolPanePictures::all(int scale)
{
    std::vector<TpPicture> out;
    const struct {
        const char* suffix;
        int edge;
    } looks[] = {{"", 0}, {"_top", 1}, {"_bottom", -1}};
    for (const auto& look : looks) {
        const int edge = look.edge;
        out.push_back(paintPicture(std::string("tool_pane_background") + look.suffix, 8, 44, scale,
                                   [edge](float, float y) { return toolGrey(stripShade(y, edge)); }));
        for (const char* side : {"L", "R"})
            for (bool over : {false, true}) {
                const std::string name = std::string("toolbar_handle") + side + look.suffix + (over ? "_over" : "");
                // Two columns of dots, darker under the pointer; the outer edge closes the strip.
                const bool left = side[0] == 'L';
                out.push_back(paintPicture(name, 18, 44, scale, [edge, over, left](float x, float y) {
                    if ((left && x < 1.0f) || (!left && x > 17.0f))
                        return toolGrey(0.55f);
                    const float fx = std::fmod(x, 4.0f), fy = std::fmod(y, 4.0f);
                    const bool dot = x > 5 && x < 13 && y > 8 && y < 36 && fx > 1 && fx < 3 && fy > 1 && fy < 3;
                    if (dot)
                        return toolGrey(over ? 0.25f : 0.50f);
                    return toolGrey(stripShade(y, edge) - (over ? 0.05f : 0.0f));
                }));
            }
    }
    for (const char* base : kButtonBases) {
        const Glyph glyph = glyphFor(base);
        const bool undoOrRedo = std::string(base) == "palette_undo" || std::string(base) == "palette_redo";
        const struct {
            const char* suffix;
            int look;
        } states[] = {{"", 0}, {"_over", 1}, {"_press", 2}, {"_disabled", 3}};
        for (const auto& s : states)
            if (s.look != 3 || undoOrRedo)
                out.push_back(paintPicture(std::string(base) + s.suffix, 40, 44, scale, buttonPaint(glyph, s.look)));
    }
    return out;
}

awUtil::Error TpToolPanePictures::writeAll(const awString::IString& folder)
{
    std::vector<TpPicture> pictures = all(1);
    for (TpPicture& picture : all(2))
        pictures.push_back(std::move(picture));
    return TpInterfacePictures::writeInto(folder, pictures);
}
