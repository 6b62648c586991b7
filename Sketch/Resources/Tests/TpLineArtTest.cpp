// The icons' line art: every name of the tool pane, the brush library and the mode indicators
// has art, no two pieces of art look alike, and the names of one thing in different families
// meet.

#include "TpBrushPictures.h"
#include "TpLineArt.h"
#include "TpToolPanePictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

namespace {

TpPicture onPlate(const std::string& name, int scale)
{
    const TpLineArtDrawing art = TpLineArt::art(name);
    return TpInterfacePictures::sampled(name, 32, 32, scale, [&art](float x, float y) {
        return TpLineArt::onPlate(art, x, y, TpLineArt::eNormal);
    });
}

// Where the art's strokes lie, whatever their colours: the coverage of each pixel at scale 1.
std::vector<int> coverage(const std::string& name)
{
    const TpLineArtDrawing art = TpLineArt::art(name);
    const TpPicture p = TpInterfacePictures::sampled(name, 32, 32, 1, [&art](float x, float y) {
        return TpPictureRgba{0, 0, 0, TpLineArt::colourAt(art, x, y).a};
    });
    std::vector<int> out;
    for (std::uint32_t px : p.pixels)
        out.push_back(static_cast<int>(px >> 24));
    return out;
}

// The picture's name without "@2x", ".png" and its state, as the families name their base.
std::string baseOf(std::string name)
{
    for (const char* end : {".png", "@2x", "_over", "_press"})
        if (name.size() > std::string(end).size() && name.compare(name.size() - std::string(end).size(), std::string::npos, end) == 0)
            name.erase(name.size() - std::string(end).size());
    return name;
}

} // namespace

TEST(TpLineArt, EveryPieceOfArtLooksUnlikeEveryOther)
{
    std::map<std::string, std::vector<int>> shapes;
    for (const std::string& key : TpLineArt::keys()) {
        SCOPED_TRACE(key);
        ASSERT_FALSE(TpLineArt::art(key).empty());
        const TpPicture picture = onPlate(key, 1);
        // Ink drawn inside the plate: a dark or coloured pixel, not only the plate's face.
        int inked = 0;
        for (std::uint32_t px : picture.pixels)
            inked += (px >> 24) == 255 && ((px & 0xFF) < 150 || ((px >> 8) & 0xFF) < 150 || ((px >> 16) & 0xFF) < 150);
        EXPECT_GT(inked, 12);
        shapes[key] = coverage(key);
    }
    // Not only a different colour: any two differ in the shape of a few pixels at least.
    for (auto a = shapes.begin(); a != shapes.end(); ++a)
        for (auto b = std::next(a); b != shapes.end(); ++b) {
            int differ = 0;
            for (std::size_t i = 0; i < a->second.size(); ++i)
                differ += std::abs(a->second[i] - b->second[i]) > 96;
            EXPECT_GE(differ, 6) << a->first << " and " << b->first;
        }
}

TEST(TpLineArt, EveryToolButtonBrushAndIndicatorHasItsOwnArt)
{
    std::map<std::string, std::vector<std::string>> families;
    families["tool pane"] = TpToolPanePictures::buttonBases();
    for (const TpPicture& p : TpBrushPictures::paletteIcons(1))
        if (baseOf(p.name) == p.name.substr(0, p.name.size() - 4))
            families["brush palette"].push_back(baseOf(p.name));
    for (const TpPicture& p : TpBrushPictures::modeIndicators(1))
        if (p.name != "modeIndicator_outline.png")
            families["mode indicators"].push_back(baseOf(p.name));
    for (const auto& [family, names] : families) {
        SCOPED_TRACE(family);
        EXPECT_GT(names.size(), 10u);
        std::map<std::string, std::string> keys;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(TpLineArt::art(name).empty());
            // Two names of one family never share a picture.
            const auto [where, fresh] = keys.emplace(TpLineArt::key(name), name);
            EXPECT_TRUE(fresh) << "same art as " << where->second;
        }
    }
}

TEST(TpLineArt, NamesOfOneThingInEachFamilyMeet)
{
    const struct {
        const char* a;
        const char* b;
    } same[] = {
        {"palette_hardEraser", "eraser_MM.png"},
        {"modeIndicator_hardEraser@2x.png", "eraser_MM_over.png"},
        {"palette_feltPen_press", "feltTip_MM"},
        {"modeIndicator_felt", "feltTip_MM"},
        {"palette_floodFillAll", "floodFillAllLayers_MM"},
        {"palette_customBrush", "DIY_MM"},
        {"palette_lasso", "lasso_select"},
        {"palette_transformlayer", "layer_transform_over.png"},
        {"palette_colorEditor", "palette.png"},
        {"palette_ferloLibrary", "ferlo_mm"},
        {"palette_no_shapes", "tool_no_shapes@2x.png"},
        {"palette_ruler", "ruler_toggle_over.png"},
        {"layer_transparency_update_disabled.png", "layer_transparency_lock"},
        {"palette_Smudge_Web_Brush", "Smudge_Web_Brush_MM"},
        {"MM_brush_set_new_disabled@2x.png", "brushsetnew"},
        {"blend_normal_over.png", "blend_normal"},
    };
    for (const auto& s : same) {
        SCOPED_TRACE(std::string(s.a) + " / " + s.b);
        EXPECT_EQ(TpLineArt::key(s.a), TpLineArt::key(s.b));
        EXPECT_FALSE(TpLineArt::art(s.a).empty());
    }
    // Near names that are different things.
    EXPECT_NE(TpLineArt::key("pen_MM"), TpLineArt::key("pencil_MM"));
    EXPECT_NE(TpLineArt::key("Smudge_Soft_round_brush2_MM_over.png"), TpLineArt::key("Smudge_Soft_round_brush_MM_over.png"));
    EXPECT_NE(TpLineArt::key("layer_lock"), TpLineArt::key("layer_transparency_lock"));
    EXPECT_TRUE(TpLineArt::art("no_such_picture.png").empty());
    // A brush the table does not know is drawn from its name, and its icon is not empty.
    EXPECT_FALSE(TpLineArt::brush("Sample").empty());
}

// The quick answers (a layer's box, then each piece's box) are those the distances give: for every
// piece of art (tools and brushes), on a fine grid over the box and its margin, many points just
// inside or outside a stroke's edge, the colour is that of the topmost layer within reach; and at
// points exactly at the reach from a segment's end and an arc's rim.
TEST(TpLineArt, TheQuickCoverTestsAnswerAsTheDistancesDo)
{
    int inked = 0;
    std::vector<TpLineArtDrawing> drawings;
    for (const std::string& name : TpLineArt::keys())
        drawings.push_back(TpLineArt::art(name));
    for (const char* brush : {"Round Soft Brush", "Flat Bristle", "Fan Coarse", "Angular Heavy Web Smudge"})
        drawings.push_back(TpLineArt::brush(brush));
    for (const TpLineArtDrawing& art : drawings)
        for (float y = -2.0f; y <= TpLineArt::kBox + 2.0f; y += 0.37f)
            for (float x = -2.0f; x <= TpLineArt::kBox + 2.0f; x += 0.37f) {
                const TpArtLayer* top = nullptr;
                for (const TpArtLayer& layer : art.layers)
                    if (TpInterfacePictures::strokeDistance(layer.strokes, x, y) <= layer.strokes.width * 0.5f)
                        top = &layer;
                const TpPictureRgba got = TpLineArt::colourAt(art, x, y);
                const TpPictureRgba want = top ? top->colour : TpPictureRgba{0, 0, 0, 0};
                ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                    << "at " << x << ", " << y;
                inked += top != nullptr;
            }
    EXPECT_GT(inked, 1000);

    TpStrokes strokes;
    strokes.segments.push_back({4.0f, 4.0f, 20.0f, 4.0f});
    strokes.arcs.push_back({16.0f, 20.0f, 6.0f, 0.0f, 90.0f});
    const float reach = 0.75f;
    const struct {
        float x, y;
    } edges[] = {{20.75f, 4.0f}, {3.25f, 4.0f}, {12.0f, 4.75f}, {12.0f, 3.25f}, {22.75f, 20.0f}, {16.0f, 26.75f},
                 {22.7501f, 20.0f}, {20.76f, 4.0f}};
    for (const auto& p : edges)
        EXPECT_EQ(TpInterfacePictures::strokeCovers(strokes, p.x, p.y, reach),
                  TpInterfacePictures::strokeDistance(strokes, p.x, p.y) <= reach)
            << p.x << ", " << p.y;
}
