// The pane pictures: every name the close button and the two scroll bars ask for, in every
// state, at both scales, with ink in them; written as files the resource manager reads back.

#include "TpPanePictures.h"

#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(TpPanePictures, EveryPartAndStateAtBothScales)
{
    std::map<std::string, const TpPicture*> byName;
    // The map holds pointers into the scale 1 list, so that list must stay alive and unchanged for
    // the whole test. The scale 2 pictures are reached by index only.
    const std::vector<TpPicture> one = TpPanePictures::all(1), two = TpPanePictures::all(2);
    // Has to stop the test on a mismatch, because the pairing loop further down uses an index of
    // the first list to read the second.
    ASSERT_EQ(one.size(), two.size());
    for (const TpPicture& p : one)
        byName[p.name] = &p;
    const struct {
        const char* name;
        int width, height;
    } wanted[] = {
        {"pane_close.png", 13, 13},
        {"pane_close_over.png", 13, 13},
        {"scrollbar_v_bkg.png", 16, 16},
        {"scrollbar_v_bkg_pressed.png", 16, 16},
        {"scrollbar_up_disabled.png", 14, 14},
        {"scrollbar_down_pressed.png", 14, 14},
        {"scrollbar_vdrg_top_over.png", 14, 5},
        {"scrollbar_vdrg_mid.png", 14, 4},
        {"scrollbar_vdrg_btm_pressed.png", 14, 5},
        {"scrollbar_h_bkg.png", 16, 16},
        {"scrollbar_left_disabled.png", 14, 14},
        {"scrollbar_right_over.png", 14, 14},
        {"scrollbar_hdrg_left.png", 5, 14},
        {"scrollbar_hdrg_mid_pressed.png", 4, 14},
        {"scrollbar_hdrg_right_over.png", 5, 14},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.name);
        // Indexing the map with an unknown name would give a null pointer, which the lines below
        // would dereference, so a missing name ends the test here.
        ASSERT_TRUE(byName.count(w.name));
        const TpPicture& p = *byName[w.name];
        EXPECT_EQ(p.width, w.width);
        EXPECT_EQ(p.height, w.height);
        bool inked = false;
        for (std::uint32_t px : p.pixels)
            inked |= (px >> 24) != 0;
        EXPECT_TRUE(inked);
    }
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(two[i].width, 2 * one[i].width);
        EXPECT_EQ(two[i].name.substr(0, two[i].name.size() - 7) + ".png", one[i].name);
    }
    // The disabled arrow is fainter than the normal one.
    auto maxAlpha = [](const TpPicture& p) {
        // Starting from 0 means a picture without pixels counts as fully clear.
        std::uint32_t a = 0;
        for (std::uint32_t px : p.pixels)
            a = std::max(a, px >> 24);
        return a;
    };
    EXPECT_LT(maxAlpha(*byName["scrollbar_up_disabled.png"]), maxAlpha(*byName["scrollbar_up.png"]));
}

TEST(TpPanePictures, WrittenForTheResourceManager)
{
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpPanePictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    // Set before loading, so the plain name yields the double-size file: 13 points become 26
    // pixels.
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> close = resources.loadImage(L"pane_close.png");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->getWidth(), 26);
}
