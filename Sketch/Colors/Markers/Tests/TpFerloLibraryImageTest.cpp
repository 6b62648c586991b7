// The marker colour library picture: the parts' sizes and places, the tabs, the colour bar's
// segments and picks, collapsing a group, swatch tinting, the composite at scale 1 and 2, and a
// catalogue without colour groups.

#include "MarkerColorsTestSupport.h"
#include "PaletteTestSupport.h"

#include "TpFerloLibraryImage.h"
#include "TpMarkerPictures.h"

#include "TpBrushIconOverlay.h"
#include "TpBrushSet.h"
#include "TpColor.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <memory>

using palettetest::pixelAt;

// Builds the library picture on the fixture catalogue, with the marker pictures written into the
// same resource folder. Places are in units with y running upwards: a part's y() is its top edge,
// a swatch's its lower edge.
class TpFerloLibraryImageTest : public MarkerColorsFixture {
protected:
    void SetUp() override
    {
        // The base makes the resource folder, so the pictures can only be written after it, and
        // they must be there before a library is built.
        MarkerColorsFixture::SetUp();
        ASSERT_FALSE(TpMarkerPictures::writeAll(markercolors::utf8(resourceFolder())).failed());
        *TpFerloLibraryController::instance()->standardGroupCollapsed() = false;
        *TpFerloLibraryController::instance()->customGroupCollapsed() = false;
    }
    // The library built and laid out at the scale, with its image.
    std::unique_ptr<TpFerloLibraryImage> library(int scale = 1)
    {
        // The order matters: the parts are laid out first, because the target takes its size from
        // them, and refresh() then draws into that target.
        auto image = std::make_unique<TpFerloLibraryImage>(TpFerloLibraryController::instance(), scale);
        image->InitFerloLibrary();
        target = TpBrushTablet::newImage(image->imageWidth(), image->visibleImageHeight());
        image->SetImage(target.get());
        image->refresh();
        return image;
    }
    static std::uint32_t firstSwatchId(const TpFerloColorGroup* group)
    {
        // An empty group gives 0, so a test can compare ids without checking for null first.
        TpBrushIconOverlay* swatch = group->brushSet()->getBrushByIndex(0);
        return swatch ? swatch->GetId() : 0;
    }

    // Holds the picture for the length of the test, as the image is only handed a plain pointer to
    // it. A second library() call replaces it.
    aw::Reference<ilSPMemoryImg> target;
};

TEST_F(TpFerloLibraryImageTest, PartsStackFromTheTopAtTheirSizes)
{
    auto image = library();
    EXPECT_EQ(image->contentWidth(), 146);
    TpFerloColorGroup* standard = image->standardGroup();
    TpFerloColorGroup* custom = image->customGroup();
    // Four places make a row of 35 units: nine rows are 315, and the 44 left over belong to the
    // tabs and the bar above them. The custom set has four rows, 140, and 20 above.
    EXPECT_EQ(standard->visibleContentHeight(), 359) << "36 places in 9 rows under Illustration";
    EXPECT_EQ(custom->visibleContentHeight(), 160) << "16 places";
    EXPECT_EQ(image->getCurrentColorInfoView()->visibleContentHeight(), 80);
    const int brand = image->tablets()[0]->visibleContentHeight();
    EXPECT_EQ(brand, 30);
    // This comes to 629. The standard group's top is then at 599 and the custom set's at 160, its
    // own height, so it rests on the lower edge.
    EXPECT_EQ(image->visibleContentHeight(), 30 + 359 + 80 + 160);
    EXPECT_EQ(standard->y(), image->visibleContentHeight() - 30);
    EXPECT_EQ(custom->y(), 160);
    TpBrushIconOverlay* first = standard->brushSet()->getBrushByIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x(), 5);
    EXPECT_EQ(first->y(), standard->y() - 74);
    // Swatches are 32 units wide and high, so adding 16 to both coordinates hits the middle.
    EXPECT_EQ(image->getHotSpotId(first->x() + 16, first->y() + 16), static_cast<int>(first->GetId()));
    // Index 0 is the brand strip, so the standard group answers with 1, the number the presses in
    // later tests pass.
    EXPECT_EQ(image->getTabletIndex(first->x() + 16, first->y() + 16), 1);
    int bx = 0, by = 0;
    custom->getBrushPosition(0, custom->y(), 0, bx, by);
    EXPECT_EQ(bx, 5);
    // 50 below its top against 74 in the standard group, the same 24 units by which the space
    // above the rows differs.
    EXPECT_EQ(by, custom->y() - 50);

    store().setCurrentTab(2);
    // Changing the tab in the store does not lay the picture out again; reset() does.
    image->reset(false);
    // Three rows fewer than under Illustration take off 3 times 35, or 105, from 359.
    EXPECT_EQ(standard->visibleContentHeight(), 254) << "24 places in 6 rows under Design";
}

TEST_F(TpFerloLibraryImageTest, TheTabsSwitchAndTheBarPicksTheColourGroup)
{
    auto image = library();
    TpFerloColorGroup* standard = image->standardGroup();
    TpFerloLibraryController* controller = TpFerloLibraryController::instance();
    // The tab already current changes nothing.
    const int illustration = standard->illustrationTabId();
    ASSERT_EQ(image->getHotSpotId(standard->illustrationTab()->x() + 20, standard->illustrationTab()->y() + 8), illustration);
    // A press only notes what is held down; the switch comes with the release in ResetFerloButton.
    // Both take the tablet index and the hot spot's id.
    EXPECT_TRUE(image->SetPressedMenu(1, illustration));
    EXPECT_TRUE(controller->tabPressed);
    EXPECT_TRUE(image->ResetFerloButton(1, illustration));
    EXPECT_EQ(store().currentTab(), 1);
    // The other switches.
    const int design = standard->designTabId();
    EXPECT_EQ(image->getHotSpotId(standard->designTab()->x() + 20, standard->designTab()->y() + 8), design);
    image->SetPressedMenu(1, design);
    image->ResetFerloButton(1, design);
    EXPECT_EQ(store().currentTab(), 2);
    image->reset(false);
    // Six rows of four places. The capacity belongs to the tab's layout, not to how many colours
    // the catalogue lists there.
    EXPECT_EQ(standard->getCapacity(), 24);
    store().setCurrentTab(1);
    image->reset(false);

    // The bar: two groups under Illustration, 69 units each from x = 4.
    TpFerloColorBar* bar = standard->getColorBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->colorCount(), 2);
    EXPECT_EQ(bar->selectedSegment, 0);
    const int barId = bar->id();
    EXPECT_TRUE(image->isColorBarID(barId));
    // 73 is 4 plus 69, the first unit of the second segment. The bar starts 41 below the group's
    // top and is 11 high, so 36 below falls inside it.
    EXPECT_EQ(image->getHotSpotId(73, standard->y() - 36), barId);
    EXPECT_EQ(image->getHotSpotId(20, standard->y() - 22), illustration) << "the tabs lie above the bar, apart";
    // Taken before the press, since the swatches are filled again with the other group's colours
    // further down.
    const std::uint32_t before = firstSwatchId(standard);
    // The press carries only the bar's id, so the pointer's place has to be set beforehand. From x
    // = 100, 96 units into the bar at 69 a segment gives segment 1.
    controller->colorBarPointerX = 100;
    image->SetPressedMenu(1, barId);
    EXPECT_TRUE(controller->colorBarPressed);
    image->ResetFerloButton(1, barId);
    EXPECT_EQ(store().getCurrentTabGroup()->getSelectIndex(), 1);
    EXPECT_EQ(bar->selectedSegment, 1);
    image->reset(false);
    EXPECT_NE(firstSwatchId(standard), before) << "the second group's colours";
}

TEST_F(TpFerloLibraryImageTest, TheArrowCollapsesAGroupAndRemembersIt)
{
    auto image = library();
    TpFerloColorGroup* standard = image->standardGroup();
    // Measured from the top of the library, because the total height shrinks with the group. It is
    // 30 plus 359, or 389, and becomes 47 once the group is 17 high.
    const int below = image->visibleContentHeight() - image->getCurrentColorInfoView()->y();
    const int arrow = static_cast<int>(standard->expandedArrowId());
    TpBrushIconOverlay* shown = standard->getCurrentArrowIcon();
    EXPECT_EQ(image->getHotSpotId(shown->x() + 7, shown->y() + 5), arrow);
    image->SetPressedMenu(1, arrow);
    EXPECT_TRUE(image->ResetFerloButton(1, arrow));
    // The state and the remembered flag change on release, but the sizes follow only after
    // reset().
    EXPECT_FALSE(standard->isVisibile());
    EXPECT_TRUE(*TpFerloLibraryController::instance()->standardGroupCollapsed());
    image->reset(false);
    EXPECT_EQ(standard->visibleContentHeight(), 17);
    EXPECT_EQ(standard->getLastIndex(), 0) << "a collapsed group holds no swatches";
    // 342 is the 359 of the open group less the 17 of the collapsed one.
    EXPECT_EQ(image->visibleContentHeight() - image->getCurrentColorInfoView()->y(), below - 342)
        << "the view and the custom set move up";
    EXPECT_NE(standard->getColorBar(), nullptr) << "its bar still shows";
}

// A group collapsed from the start makes its bar without being filled: the bar's hot spot must
// still lie where the bar is drawn, under the tab strip, and nowhere else (the custom set below
// once answered the bar's id from the library's lower-left corner).
TEST_F(TpFerloLibraryImageTest, ACollapsedGroupsBarIsHitWhereItIsDrawn)
{
    *TpFerloLibraryController::instance()->standardGroupCollapsed() = true;
    // The flag is set before the library is built, so the group is never filled. SetUp had cleared
    // it.
    auto image = library();
    TpFerloColorGroup* standard = image->standardGroup();
    ASSERT_FALSE(standard->isVisibile());
    TpFerloColorBar* bar = standard->getColorBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->overlay(), nullptr);
    EXPECT_EQ(bar->overlay()->x(), 4);
    // The overlay's y is its lower edge, so the bar covers the 11 rows upwards from here.
    EXPECT_EQ(bar->overlay()->y(), standard->y() - 41);
    EXPECT_EQ(image->getHotSpotId(73, standard->y() - 36), bar->id());
    int stray = 0;
    // Tries every point of the picture. Hits from 42 to 29 below the group's top are accepted,
    // which leaves a little room round the drawn rows; any other hit is a stray.
    for (int y = 0; y < image->visibleContentHeight(); ++y)
        for (int x = 0; x < image->contentWidth(); ++x)
            if (image->getHotSpotId(x, y) == bar->id() && (y < standard->y() - 42 || y > standard->y() - 29))
                ++stray;
    EXPECT_EQ(stray, 0) << "the bar answers only round where it is drawn";
}

TEST_F(TpFerloLibraryImageTest, SixColoursMakeExactSegmentEdgesAtBothScales)
{
    const std::vector<PaintColor> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    TpBrushTablet owner(1, 32, 32, 1, 1, 0, TpBrushTablet::eArrowRight);
    // 138 units over six colours are 23 each, so the edges have no rounding at either scale.
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        TpFerloColorBar bar(138, 11, colours, &owner, -1, false, scale);
        ilSPMemoryImg* image = bar.barImage();
        ASSERT_EQ(image->getWidth(), 138 * scale);
        // Each segment is checked at its first and last pixel. At scale 2 segment 1 runs from 46
        // to 91, and the last one ends at 275.
        const int edges[] = {0, 23, 46, 69, 92, 115};
        for (int k = 0; k < 6; ++k) {
            const std::uint32_t colour = TpColor::GetPacked(colours[static_cast<std::size_t>(k)]);
            EXPECT_EQ(pixelAt(image, edges[k] * scale, 0), colour) << "segment " << k << " starts there";
            EXPECT_EQ(pixelAt(image, (k < 5 ? edges[k + 1] : 138) * scale - 1, 5 * scale), colour) << "and ends there";
        }
        EXPECT_EQ(bar.id(), 16777120 + 2);
        EXPECT_TRUE(bar.isColorBarSelected(16777122));
        EXPECT_FALSE(bar.isColorBarSelected(16777120));
    }
    TpFerloColorBar bar(138, 11, colours, &owner, -1, false, 1);
    // Here x counts from the bar's place at 4, so 27 is the first unit of segment 1. Left of the
    // bar gives 0, but right of it is not held back: 150 gives 6, one past the last segment, so a
    // caller has to check the upper end.
    const int xs[][2] = {{4, 0}, {141, 5}, {2, 0}, {150, 6}, {27, 1}};
    for (const auto& [x, segment] : xs)
        EXPECT_EQ(bar.getSelectColorBarIndex(x), segment) << "x " << x;
}

TEST_F(TpFerloLibraryImageTest, TintingLaysTheColourUnderThePictureOnlyWhereBothAre)
{
    // Makes a picture filled with one 32-bit pixel value, alpha in the top byte. The tests below
    // then change single pixels by their index, which along the first row is x.
    auto picture = [](int w, int h, std::uint32_t pixel) {
        aw::Reference<ilSPMemoryImg> image = TpBrushTablet::newImage(w, h);
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        std::fill_n(p, w * h, pixel);
        return image;
    };
    aw::Reference<ilSPMemoryImg> mask = picture(4, 4, 0xFF000000u);
    static_cast<std::uint32_t*>(mask->getDataPtr())[1] = 0x00000000u; // (1, 0) not covered
    TpFerloImageIconGenerator tinter(mask.get(), nullptr, nullptr, nullptr, 1);
    const std::uint32_t colour = TpColor::GetPacked(PaintColor{0.2f, 0.4f, 0.6f, 1.0f});

    // One picture holds all the cases: clear under the mask, clear outside it, opaque and half
    // covered.
    aw::Reference<ilSPMemoryImg> clear = picture(4, 4, 0u);
    static_cast<std::uint32_t*>(clear->getDataPtr())[2] = 0xFF102030u; // an opaque picture pixel
    static_cast<std::uint32_t*>(clear->getDataPtr())[3] = 0x80101010u; // half covered
    tinter.blendSolidColor(colour, clear.get());
    // The colour's own alpha is masked off and set to full, so the check does not rest on what
    // GetPacked puts there.
    EXPECT_EQ(pixelAt(clear.get(), 0, 0), (colour & 0x00FFFFFFu) | 0xFF000000u) << "exactly the colour, opaque";
    EXPECT_EQ(pixelAt(clear.get(), 1, 0), 0u) << "no mask there";
    EXPECT_EQ(pixelAt(clear.get(), 2, 0), 0xFF102030u) << "an opaque pixel stays";
    // Only the alpha is checked: the colour laid underneath fills up what the half covered pixel
    // left open.
    EXPECT_EQ(pixelAt(clear.get(), 3, 0) >> 24, 255u);

    // A double-size picture with a single-size mask: only the overlap is tinted.
    aw::Reference<ilSPMemoryImg> big = picture(8, 8, 0u);
    tinter.blendSolidColor(colour, big.get());
    // (3, 3) is the last pixel the 4 by 4 mask reaches, and the next three points lie just past it
    // or far off. Reading the mask by the picture's size would run beyond its data.
    EXPECT_EQ(pixelAt(big.get(), 3, 3) >> 24, 255u);
    EXPECT_EQ(pixelAt(big.get(), 4, 0), 0u);
    EXPECT_EQ(pixelAt(big.get(), 0, 4), 0u);
    EXPECT_EQ(pixelAt(big.get(), 7, 7), 0u);

    // Without a mask the tint must leave the picture as it was, and without a normal picture the
    // result is an empty reference.
    TpFerloImageIconGenerator noMask(nullptr, nullptr, nullptr, nullptr, 1);
    aw::Reference<ilSPMemoryImg> untouched = picture(4, 4, 0u);
    noMask.blendSolidColor(colour, untouched.get());
    EXPECT_EQ(pixelAt(untouched.get(), 0, 0), 0u);
    EXPECT_FALSE(noMask.getNormalImage(colour)) << "a picture that did not load gives none";
}

TEST_F(TpFerloLibraryImageTest, AtScaleTwoThePictureHasTwiceThePixelsAndTheSameSize)
{
    auto image = library();
    // Keeps hold of the first picture and its size for comparison with the doubled one.
    aw::Reference<ilSPMemoryImg> one = image->GetImage();
    const int width = image->contentWidth(), height = image->visibleContentHeight();
    ASSERT_EQ(one->getWidth(), width);
    TpFerloColorGroup* standard = image->standardGroup();
    TpBrushIconOverlay* swatch = standard->brushSet()->getBrushByIndex(0);
    const TpFerloPreset* first = store().GetPreset(swatch->GetId(), true);
    const std::uint32_t colour = TpColor::GetPacked(first->GetColor());
    // Sampled at the middle of the swatch, away from its edges.
    EXPECT_EQ(pixelAt(one.get(), swatch->x() + 16, swatch->y() + 16), colour) << "the swatch shows its colour";

    // The scale comes first, then reset(), and only then is the target made, because imageWidth()
    // and visibleImageHeight() give pixels at the current scale. The parts' own sizes stay in
    // units.
    image->setViewScale(2);
    image->reset(false);
    aw::Reference<ilSPMemoryImg> bigTarget = TpBrushTablet::newImage(image->imageWidth(), image->visibleImageHeight());
    image->SetImage(bigTarget.get());
    image->ForceUpdate(2);
    EXPECT_EQ(image->contentWidth(), width);
    EXPECT_EQ(image->visibleContentHeight(), height);
    EXPECT_EQ(bigTarget->getWidth(), 2 * width);
    EXPECT_EQ(bigTarget->getHeight(), 2 * height);
    // Fetched again, as reset() lays the group out anew and the earlier pointer should not be
    // relied on.
    swatch = standard->brushSet()->getBrushByIndex(0);
    // The same middle point in doubled pixels: twice x plus 16 is 2x plus 32.
    EXPECT_EQ(pixelAt(bigTarget.get(), 2 * swatch->x() + 32, 2 * swatch->y() + 32), colour);
    EXPECT_EQ(swatch->GetImage(TpBrushIconOverlay::eNormal)->getWidth(), 64) << "the @2x swatch";
}

TEST_F(TpFerloLibraryImageTest, TheSelectedColourShowsItsNumberNameAndComplementaries)
{
    TpFerloPreset* a1 = store().GetPreset(markercolors::utf8("A1"));
    ASSERT_NE(a1, nullptr);
    // Selected in the store before the library is built, so the view must take its texts from the
    // store's selection on its first layout.
    store().selectPreset(a1, false);
    auto image = library();
    (void)image->GetImage();
    TpCurrentColorInfoView* view = image->getCurrentColorInfoView();
    EXPECT_EQ(markercolors::narrow(view->numberText()), "A1");
    EXPECT_EQ(markercolors::narrow(view->nameText()), "Alpha One");
    ASSERT_NE(view->getComplemantaryColorBar(), nullptr);
    // The fixture gives A1 two complementaries, B1 and B2, and each gets one segment.
    EXPECT_EQ(view->getComplemantaryColorBar()->colorCount(), 2);
    // The selection was made in the store, not through the controller, so the controller may still
    // report none; both answers are accepted.
    EXPECT_TRUE(a1->GetCommandID() == static_cast<std::uint32_t>(TpFerloLibraryController::instance()->getSelectedColorId()) ||
                TpFerloLibraryController::instance()->getSelectedColorId() == -1);
    // The preview answers with the colour's id.
    ASSERT_NE(view->preview(), nullptr);
    EXPECT_EQ(image->getHotSpotId(view->x() + 10, view->y() - 10), static_cast<int>(a1->GetCommandID()));
    // Colourless: no hot spot at all.
    TpFerloLibraryController::instance()->setColorlessMode(true);
    // The same point answered with the colour's id a moment ago, so only the mode makes the
    // difference.
    EXPECT_EQ(view->getHotSpotId(view->x() + 10, view->y() - 10), -1);
}

TEST_F(TpFerloLibraryImageTest, ACatalogueWithoutColourGroupsMakesNoBarAndDrawsWithoutOne)
{
    // SetUp has already built the controller on the full catalogue, so it and the store are taken
    // down to be made again from the new files.
    TpFerloLibraryController::sDestroy();
    TpFerloPresets::sDestroy();
    useCatalogue(markercolors::kFixtureColors, "<FerloColorGroups/>");
    // useCatalogue() makes a new folder, and the pictures written by SetUp are not in it.
    ASSERT_FALSE(TpMarkerPictures::writeAll(markercolors::utf8(resourceFolder())).failed());
    auto image = library();
    EXPECT_EQ(image->standardGroup()->getColorBar(), nullptr);
    EXPECT_FALSE(image->isColorBarID(16777122));
    aw::Reference<ilSPMemoryImg> composed = image->GetImage();
    ASSERT_TRUE(composed);
    // No point of the picture may answer with any of the eight ids from kIdBase on, the range a
    // bar's id comes from.
    for (int x = 0; x < image->contentWidth(); ++x)
        for (int y = 0; y < image->visibleContentHeight(); ++y)
            ASSERT_EQ(image->getHotSpotId(x, y) >= static_cast<int>(TpFerloColorBar::kIdBase) &&
                          image->getHotSpotId(x, y) < static_cast<int>(TpFerloColorBar::kIdBase) + 8,
                      false);
    // The result is not checked; the call just has to work when nothing is selected.
    image->getCurrentColorInfoView()->getComplemantaryColorBar();
    TpFerloLibraryController::instance()->colorBarPointerX = 50;
    // An id left from an earlier bar must be refused when there is no bar to press.
    EXPECT_FALSE(image->SetPressedMenu(1, 16777122));
}

TEST(TpMarkerPictures, EveryPictureComesAtBothScalesAndTheSwatchPartsMatch)
{
    const std::vector<TpPicture> one = TpMarkerPictures::all(1), two = TpMarkerPictures::all(2);
    // ASSERT, because the loop reads both lists by the same index.
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(one[i].name);
        EXPECT_EQ(two[i].width, 2 * one[i].width);
        EXPECT_EQ(two[i].height, 2 * one[i].height);
        EXPECT_EQ(two[i].name, one[i].name.substr(0, one[i].name.size() - 4) + "@2x.png");
    }
    // Searches the single-scale list only. The pointer stays good because that list does not
    // change afterwards.
    auto find = [&](const std::string& name) -> const TpPicture* {
        for (const TpPicture& p : one)
            if (p.name == name)
                return &p;
        return nullptr;
    };
    // The mask and the three swatch states are laid over each other pixel by pixel, so all must
    // have the swatch's size of 32 by 32.
    for (const char* name : {"palette_ferlo_normal_mask.png", "palette_ferlo_color.png", "palette_ferlo_color_rollover.png",
                             "palette_ferlo_color_pressed.png"}) {
        const TpPicture* p = find(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->width, 32);
        EXPECT_EQ(p->height, 32);
    }
    ASSERT_NE(find("Ferlo_mask_large.png"), nullptr);
    // The large mask tints the preview, so the two have to be equally wide.
    EXPECT_EQ(find("Ferlo_mask_large.png")->width, find("Current_color_preview.png")->width);
    // The brand strip spans the library's whole content width of 146.
    EXPECT_EQ(find("Ferlo_brand.png")->width, 146);
    EXPECT_NE(find("palette_CopyBrush.png"), nullptr);
    EXPECT_NE(find("palette_arrowUp_disabled.png"), nullptr);
}
