// The brush pane pictures: every name the pane, its toggles, bars, library and drop previews ask
// for, at both scales, at the sizes of the items that show them, with ink in them.

#include "TpBrushPanePictures.h"

#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <map>

// Builds the whole set at scale 1 and scale 2, checks a table of names against their item sizes at
// scale 1, then ties the scale 2 set to it index by index. Both sets must therefore list their
// pictures in the same order.
TEST(TpBrushPanePictures, EveryNameAtTheSizeOfItsItemAtBothScales)
{
    // Holds pointers into the vector one, which must stay alive and unchanged while the map is
    // used.
    std::map<std::string, const TpPicture*> byName;
    const std::vector<TpPicture> one = TpBrushPanePictures::all(1), two = TpBrushPanePictures::all(2);
    ASSERT_EQ(one.size(), two.size());
    for (const TpPicture& p : one)
        byName[p.name] = &p;
    // A repeated name would overwrite its map entry and leave the map smaller than the vector.
    EXPECT_EQ(byName.size(), one.size()) << "no name twice";
    const struct {
        const char* name;
        int width, height;
    } wanted[] = {
        {"palette_title_bar.png", 83, 18}, {"palette_title_bar_over.png", 83, 18},
        {"palette_title_bar_left_docked.png", 83, 18}, {"palette_title_bar_right_docked_over.png", 83, 18},
        {"palette_bottom_resize_bar.png", 83, 13}, {"palette_bottom_resize_bar_left_docked_over.png", 83, 13},
        {"palette_icon_bar.png", 81, 40}, {"palette_property_toggle.png", 30, 21},
        {"palette_property_toggle_press.png", 30, 21}, {"palette_library_toggle_over.png", 30, 21},
        {"palette_body.png", 81, 40}, {"library_preview_bg.png", 776, 124}, {"library_bottom_bar.png", 778, 8},
        {"library_group_sel_single.png", 760, 113}, {"library_group_sel_double.png", 760, 153},
        {"library_separator.png", 720, 2}, {"palette_brush_drop_preview.png", 40, 40},
        {"palette_brush_insert_preview.png", 10, 40},
    };
    // The presence check has to come before the lookup, because operator[] would insert a null
    // pointer for a missing name.
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(byName.count(w.name));
        const TpPicture& p = *byName[w.name];
        EXPECT_EQ(p.width, w.width);
        EXPECT_EQ(p.height, w.height);
        // Alpha is the top byte of a pixel; one pixel that is not fully transparent is enough.
        bool inked = false;
        for (std::uint32_t px : p.pixels)
            inked |= (px >> 24) != 0;
        EXPECT_TRUE(inked);
    }
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(two[i].width, 2 * one[i].width);
        EXPECT_EQ(two[i].name.substr(0, two[i].name.size() - 7) + ".png", one[i].name);
    }
    // The bars and the body under the icons are opaque everywhere.
    for (const char* opaque : {"palette_title_bar.png", "palette_body.png", "palette_bottom_resize_bar.png"})
        for (std::uint32_t px : byName[opaque]->pixels)
            ASSERT_EQ(px >> 24, 255u) << opaque;
    // The lit looks differ from the plain ones.
    EXPECT_NE(byName["palette_title_bar.png"]->pixels, byName["palette_title_bar_over.png"]->pixels);
}

// Goes through real files: the pictures are written to a folder and read back by the manager.
TEST(TpBrushPanePictures, WrittenForTheResourceManager)
{
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpBrushPanePictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    // With high resolution set, the plain name has to bring the doubled picture, so the 83 wide
    // title bar arrives 166 wide.
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> bar = resources.loadImage(L"palette_title_bar.png");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getWidth(), 166);
}
