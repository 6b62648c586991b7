// The layer pane pictures: every name the rows, title, footer, blend strip, resize bar and row
// pictures ask for, at both scales, at the sizes of the items that show them, with ink in them.

#include "TpLayerPanePictures.h"

#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <map>

// Checks the names in three passes: each name occurs once, the listed ones have their item's size
// and some ink, and the scale 2 set mirrors the scale 1 set in order, name and width.
TEST(TpLayerPanePictures, EveryNameAtTheSizeOfItsItemAtBothScales)
{
    // The map points into the vector one instead of copying pictures, so that vector must not
    // change while the map is in use.
    std::map<std::string, const TpPicture*> byName;
    const std::vector<TpPicture> one = TpLayerPanePictures::all(1), two = TpLayerPanePictures::all(2);
    ASSERT_EQ(one.size(), two.size());
    for (const TpPicture& p : one)
        byName[p.name] = &p;
    // Two pictures of one name would share an entry, and the map would come out smaller than the
    // vector.
    EXPECT_EQ(byName.size(), one.size()) << "no name twice";
    // Sizes are in scale 1 pixels and must follow the items that show the pictures; a changed item
    // size needs a change here too.
    const struct {
        const char* name;
        int width, height;
    } wanted[] = {
        {"LayerEye.png", 25, 25}, {"LayerEyeOver.png", 25, 25}, {"LayerEyeClose.png", 25, 25},
        {"LayerEyeCloseOver.png", 25, 25}, {"layer_mm_label_nocolor.png", 25, 25}, {"layer_mm_label_gray.png", 25, 25},
        {"layer_mm_label_red.png", 25, 25}, {"PrimeMMBlue.png", 25, 25}, {"SliderBkg.png", 15, 64},
        {"SliderBkg_disabled.png", 15, 64}, {"SliderMid.png", 15, 64}, {"PosBlue.png", 15, 5},
        {"LayerMove.png", 25, 25}, {"LayerMoveOver.png", 25, 25}, {"LayerLockTrans.png", 25, 25},
        {"LayerUnlockTransOver.png", 25, 25}, {"LayerEditorTitleLeft.png", 6, 18},
        {"LayerEditorTitleMidOver.png", 6, 18}, {"LayerEditorTitleRight.png", 6, 18},
        {"LayerEditor_icon_bar.png", 167, 68}, {"layer_control_addbutton.png", 18, 18},
        {"layer_control_clearbutton_down.png", 18, 18}, {"layer_control_importbutton_over.png", 18, 18},
        {"layer_control_textbutton.png", 18, 18}, {"layer_blending_previous.png", 31, 24},
        {"layer_blending_next_over.png", 31, 24}, {"layer_blending_center.png", 86, 24},
        {"layer_bottom_resize_bar.png", 169, 13}, {"layer_bottom_resize_bar_over.png", 169, 13},
        {"LayerEditorBackground.png", 150, 66}, {"3DOverlayImage.png", 16, 16}, {"TextOverlayImage.png", 16, 16},
        {"LockOverlayImage.png", 16, 16}, {"LockTransparencyOverlayImage.png", 16, 16},
        {"MoveLayerBlue.png", 25, 25}, {"MoveLayerGray.png", 25, 25}, {"MoveLayerYellow.png", 25, 25},
        {"TextLayerImage.png", 78, 20}, {"TextTextImage.png", 78, 20}, {"Text3DLayerImage.png", 120, 54},
        {"TextBackgroundImage.png", 140, 64}, {"CameraImage.png", 64, 64}, {"Number0Image.png", 32, 64},
        {"Number9Image.png", 32, 64}, {"TextNameShow.png", 25, 25}, {"TextNameHide.png", 25, 25},
        {"Layers_Intro.png", 340, 200},
    };
    for (const auto& w : wanted) {
        SCOPED_TRACE(w.name);
        // Stops the test before the lookup below, which would otherwise insert a null pointer for
        // an absent name and dereference it.
        ASSERT_TRUE(byName.count(w.name));
        const TpPicture& p = *byName[w.name];
        EXPECT_EQ(p.width, w.width);
        EXPECT_EQ(p.height, w.height);
        // Guards against a picture of the right size that was never drawn: at least one pixel must
        // have a top byte, its alpha, above 0.
        bool inked = false;
        for (std::uint32_t px : p.pixels)
            inked |= (px >> 24) != 0;
        EXPECT_TRUE(inked);
    }
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(two[i].width, 2 * one[i].width);
        EXPECT_EQ(two[i].name.substr(0, two[i].name.size() - 7) + ".png", one[i].name);
    }
    // The backgrounds under text and rows are opaque everywhere.
    for (const char* opaque : {"LayerEditorBackground.png", "LayerEditor_icon_bar.png", "layer_bottom_resize_bar.png"})
        for (std::uint32_t px : byName[opaque]->pixels)
            ASSERT_EQ(px >> 24, 255u) << opaque;
    // Digits differ from each other.
    EXPECT_NE(byName["Number1Image.png"]->pixels, byName["Number7Image.png"]->pixels);
    // The two states of the name toggle have to be told apart by their pictures.
    EXPECT_NE(byName["TextNameShow.png"]->pixels, byName["TextNameHide.png"]->pixels);
}

// Makes the round trip through files, which the test above leaves out: write, look up by name,
// decode and measure.
TEST(TpLayerPanePictures, WrittenForTheResourceManager)
{
    awTest::TempFolder folder;
    const awString::IString path(folder.path().c_str(), awString::eUTF8);
    ASSERT_FALSE(TpLayerPanePictures::writeAll(path).failed());
    awFolderResourceManager resources(path);
    // Must precede the load, because the mode selects which scale the plain name stands for.
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> eye = resources.loadImage(L"LayerEye.png");
    ASSERT_TRUE(eye);
    // Twice the 25 of the scale 1 eye, which shows that the "@2x" file was the one read.
    EXPECT_EQ(eye->getWidth(), 50);
}
