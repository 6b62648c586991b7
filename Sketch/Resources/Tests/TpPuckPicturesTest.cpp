// The puck pictures: every name the three pucks and the pan/zoom tool load, at both scales, each
// lit where its area lies; written as files the resource manager reads back.

#include "TpPuckPictures.h"

#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// The picture's pixel at (x, y) points from the centre, y up.
std::uint32_t puckPixel(const TpPicture& p, int scale, float x, float y)
{
    const int px = static_cast<int>((70.0f + x) * scale), py = static_cast<int>((70.0f - y) * scale);
    return p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(px)];
}
// Lit areas are blue: more blue than red.
bool lit(std::uint32_t pixel) { return ((pixel >> 16) & 0xFF) > (pixel & 0xFF) + 40; }
} // namespace

TEST(TpPuckPictures, EveryPuckPictureAtBothScalesLitWhereItsAreaLies)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        std::map<std::string, TpPicture> byName;
        for (TpPicture& p : TpPuckPictures::all(scale))
            byName[p.name] = std::move(p);
        const std::string at = scale == 2 ? "@2x.png" : ".png";
        const struct {
            const char* base;
            float x, y; // a point of the lit area, points from the centre
        } wanted[] = {
            {"Puck_PanZoom_Zoom", 0, 0},
            {"Puck_PanZoom_Pan", 50, 0},
            {"Puck_PanZoom_Rotate", 0, -30},
            {"Puck_PanZoom_Close", 45, 40},
            {"Puck_PanZoom_Zoom_2R", 0, -30},
            {"Puck_PanZoom_Pan_2R", 0, -50},
            {"Puck_PanZoom_Close_2R", 40, 45},
            {"Puck_PanZoom_Zoom_RT", 0, -30},
            {"Puck_PanZoom_Rotate_RT", 50, 0},
            {"Puck_PanZoom_Rotate_RT", 0, -50},
            {"Puck_PanZoom_Pan_RT", -66, 0},
            {"Puck_PanZoom_Close_RT", 45, 40},
            {"Puck_Transform_Scale", 10, 0},
            {"Puck_Transform_Rotate", 35, 0},
            {"Puck_Transform_Scale_NP", 0, 35},
            {"Puck_Transform_Move", -55, 0},
            {"Puck_Transform_Close", 45, 40},
            {"Puck_Selection_Scale", 0, 10},
            {"Puck_Selection_Move", 0, -55},
            {"Puck_Selection_Resize_Top", 0, 35},
            {"Puck_Selection_Resize_Right", 35, 0},
            {"Puck_Selection_Resize_Bottom", 0, -35},
            {"Puck_Selection_Resize_Left", -35, 0},
            {"Puck_Selection_Close", 40, 45},
        };
        for (const auto& w : wanted) {
            SCOPED_TRACE(w.base);
            ASSERT_TRUE(byName.count(w.base + at));
            const TpPicture& p = byName[w.base + at];
            EXPECT_EQ(p.width, 140 * scale);
            EXPECT_EQ(p.height, 140 * scale);
            EXPECT_TRUE(lit(puckPixel(p, scale, w.x, w.y)));
        }
        for (const char* outline : {"Puck_PanZoom_Outline", "Puck_PanZoom_Outline_2R", "Puck_Transform_Outline",
                                    "Puck_Selection_Outline"}) {
            SCOPED_TRACE(outline);
            ASSERT_TRUE(byName.count(outline + at));
            const TpPicture& p = byName[outline + at];
            EXPECT_FALSE(lit(puckPixel(p, scale, 0, 0)));
            EXPECT_NE(puckPixel(p, scale, 61.5f, 0) >> 24, 0u) << "the outer edge is drawn";
            EXPECT_EQ(puckPixel(p, scale, 69, -69), 0u) << "the corner beyond the rings is clear";
        }
        EXPECT_FALSE(lit(puckPixel(byName["Puck_PanZoom_Zoom" + at], scale, 0, -30))) << "rotation's part";
        // With the ring turning: the ring is the turn's alone, the band beyond it the pan's.
        EXPECT_FALSE(lit(puckPixel(byName["Puck_PanZoom_Pan_RT" + at], scale, 50, 0))) << "the ring turns";
        EXPECT_FALSE(lit(puckPixel(byName["Puck_PanZoom_Rotate_RT" + at], scale, 0, -30))) << "the disc zooms";
        EXPECT_FALSE(lit(puckPixel(byName["Puck_PanZoom_Rotate_RT" + at], scale, -66, 0))) << "the band pans";
        EXPECT_TRUE(byName.count("modeIndicator_panZoom" + at));
        // The crop button and its lit form are alike in size and differ in colour.
        ASSERT_TRUE(byName.count("Transform_Crop_Handle" + at));
        ASSERT_TRUE(byName.count("Transform_Crop_Handle_over" + at));
        const TpPicture& handle = byName["Transform_Crop_Handle" + at];
        const TpPicture& over = byName["Transform_Crop_Handle_over" + at];
        EXPECT_EQ(handle.width, 32 * scale);
        EXPECT_EQ(over.height, handle.height);
        EXPECT_NE(handle.pixels, over.pixels);
        for (const char* name : {"modeIndicator_select", "modeIndicator_lasso", "modeIndicator_crop"})
            EXPECT_TRUE(byName.count(name + at)) << name;
        EXPECT_TRUE(byName.count("modeIndicator_layer_transform" + at));
        // The warp handles: every name the warp tool loads, opaque in the middle, clear in the
        // corners; the states of one handle differ.
        for (const char* base : {"warp_grip", "warp_ok", "warp_cancel"})
            for (const char* state : {"", "_over", "_press"}) {
                const std::string name = std::string(base) + state + at;
                SCOPED_TRACE(name);
                ASSERT_TRUE(byName.count(name));
                const TpPicture& p = byName[name];
                EXPECT_GT(p.width, 0);
                EXPECT_EQ(p.width, p.height);
                EXPECT_EQ(p.pixels[0], 0u);
                EXPECT_NE(p.pixels[static_cast<std::size_t>(p.height / 2) * p.width + p.width / 2] >> 24, 0u);
            }
        EXPECT_NE(byName["warp_grip" + at].pixels, byName["warp_grip_over" + at].pixels);
        EXPECT_NE(byName["warp_ok" + at].pixels, byName["warp_ok_press" + at].pixels);
        EXPECT_TRUE(byName.count("warp_center" + at));
        EXPECT_EQ(byName["warp_ok" + at].width, 24 * scale);
    }
}

TEST(TpPuckPictures, WrittenForTheResourceManager)
{
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpPuckPictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> puck = resources.loadImage(L"Puck_Selection_Move.png");
    ASSERT_TRUE(puck);
    EXPECT_EQ(puck->getWidth(), 280);
}
