#include "TpToolPanePictures.h"

#include "TpLineArt.h"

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

// The button looks: normal (the art alone), over (a light plate), pressed (a dark plate, the ink
// light), disabled (faint). The art's 32-point box sits in the middle of the 40 x 44 button.
ToolPaint buttonPaint(const TpLineArtDrawing& art, int look)
{
    return [art, look](float x, float y) -> ToolRgba {
        const bool plate = look == 1 || look == 2 ? x > 3 && x < 37 && y > 4 && y < 40 : false;
        ToolRgba ink = TpLineArt::colourAt(art, x - 4.0f, y - 6.0f);
        if (ink.a > 0.0f) {
            if (look == 2)
                ink = {0.6f + 0.4f * ink.r, 0.6f + 0.4f * ink.g, 0.6f + 0.4f * ink.b, 1.0f};
            if (look == 3)
                ink.a *= 0.35f;
            return ink;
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
        const TpLineArtDrawing art = TpLineArt::art(base);
        const bool undoOrRedo = std::string(base) == "palette_undo" || std::string(base) == "palette_redo";
        const struct {
            const char* suffix;
            int look;
        } states[] = {{"", 0}, {"_over", 1}, {"_press", 2}, {"_disabled", 3}};
        for (const auto& s : states)
            if (s.look != 3 || undoOrRedo)
                out.push_back(paintPicture(std::string(base) + s.suffix, 40, 44, scale, buttonPaint(art, s.look)));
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
