// The pane helpers: item regions inside scrolled layouts, forgetting placements while sparing a
// list, the high-resolution mode of a pass, the pane image's pixel placement and the loading of
// four state pictures.

#include "TpPaneUtil.h"
#include "TpPaneImage.h"
#include "TpPaneLoadImageUtil.h"
#include "TpPaneTestSupport.h"

#include "awUIColor.h"
#include "awUIImageUtil.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Rows are read as packed 32-bit pixels without padding; x and y are not checked against the
// picture's size.
std::uint32_t pixelAt(ilSPMemoryImg* image, int x, int y)
{
    return static_cast<std::uint32_t const*>(image->getDataPtr())[y * image->getWidth() + x];
}

// How many pixels of image hold pixel.
int countPixels(ilSPMemoryImg* image, std::uint32_t pixel)
{
    int n = 0;
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            n += pixelAt(image, x, y) == pixel;
    return n;
}

} // namespace

TEST(TpPaneUtil, VisibleRegionOfAnItemInAScrolledList)
{
    awUI::PanelWindow window;
    auto* list = static_cast<awUI::WindowLayout*>(
        window.rootLayout()->addItem(new awUI::WindowLayout("list", awUI::WindowLayout::eVertical)));
    list->setFrame(awUI::Rectangle(10, 5, 100, 50));
    awUI::WindowLayoutItem* row = list->addItem(new awUI::WindowLayoutItem("row"));
    // Rows are placed in the list's coordinates with y growing upwards. At y 40 the row spans 40
    // to 60 and the list ends at 50, so the lower 10 points stay visible. At -10 the lower half is
    // cut off, so the visible part starts 10 points up inside the row. At 60 the row begins above
    // the list.
    const struct {
        const char* name;
        double y;
        bool visible;
        awUI::Rectangle inner;
    } cases[] = {
        {"half out at the top", 40, true, awUI::Rectangle(0, 0, 100, 10)},
        {"half out at the bottom", -10, true, awUI::Rectangle(0, 10, 100, 10)},
        {"wholly inside", 10, true, awUI::Rectangle(0, 0, 100, 20)},
        {"wholly out", 60, false, awUI::Rectangle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        row->setFrame(awUI::Rectangle(0, c.y, 100, 20));
        awUI::Rectangle region, visible;
        ASSERT_EQ(TpPaneUtil::itemVisibleRegion(&window, list, row, region, visible), c.visible);
        if (!c.visible)
            continue;
        // The region is in window coordinates and is not clipped: the list's origin (10, 5) is
        // added, so a row at y 40 gives (10, 45, 100, 20). The visible part is measured from the
        // row's own corner instead.
        EXPECT_EQ(region, awUI::Rectangle(10, 5 + c.y, 100, 20));
        EXPECT_EQ(visible, c.inner);
    }
    // An item outside the window's tree has no region.
    aw::Reference<awUI::WindowLayoutItem> stray(new awUI::WindowLayoutItem("stray"));
    stray->setSize(5, 5);
    awUI::Rectangle region, visible;
    EXPECT_FALSE(TpPaneUtil::itemVisibleRegion(&window, list, stray.get(), region, visible));
    // Looking up by name returns the item itself, or null when no item has that name.
    EXPECT_EQ(TpPaneUtil::itemRegion(&window, "row", region), row);
    EXPECT_EQ(TpPaneUtil::itemRegion(&window, "nothing", region), nullptr);
}

TEST(TpPaneUtil, ForgettingPlacementsSparesTheListsRows)
{
    awUI::PanelWindow window;
    awUI::WindowLayout* root = window.rootLayout();
    auto* list = static_cast<awUI::WindowLayout*>(root->addItem(new awUI::WindowLayout("list", awUI::WindowLayout::eVertical)));
    auto* footer = static_cast<awUI::WindowLayout*>(root->addItem(new awUI::WindowLayout("footer", awUI::WindowLayout::eHorizontal)));
    awUI::WindowLayoutItem* row = list->addItem(new awUI::WindowLayoutItem("row"));
    awUI::WindowLayoutItem* button = footer->addItem(new awUI::WindowLayoutItem("button"));
    // Deeper inside the list: a row layout and its item are spared too.
    auto* rowLayout =
        static_cast<awUI::WindowLayout*>(list->addItem(new awUI::WindowLayout("rowLayout", awUI::WindowLayout::eHorizontal)));
    awUI::WindowLayoutItem* eye = rowLayout->addItem(new awUI::WindowLayoutItem("eye"));
    // Every item gets a full frame first; without one, a missing position or size afterwards would
    // prove nothing.
    eye->setFrame(awUI::Rectangle(2, 2, 25, 25));
    rowLayout->setFrame(awUI::Rectangle(0, 60, 100, 30));
    button->setFrame(awUI::Rectangle(0, 0, 10, 10));
    row->setFrame(awUI::Rectangle(0, 30, 100, 20));
    list->setFrame(awUI::Rectangle(0, 20, 100, 200));
    footer->setFrame(awUI::Rectangle(0, 0, 100, 20));
    root->setFrame(awUI::Rectangle(0, 0, 100, 220));

    aw::vector<awUI::WindowLayout*> spared{list};
    TpPaneUtil::uninitPosAndSize(*root, spared);
    EXPECT_TRUE(row->hasPos());
    EXPECT_TRUE(row->hasSize());
    EXPECT_TRUE(rowLayout->hasPos());
    EXPECT_TRUE(rowLayout->hasSize());
    EXPECT_TRUE(eye->hasPos());
    // The spared list is itself placed anew by its parent, so it loses its position but keeps its
    // size. Only what lies inside it keeps its placement.
    EXPECT_FALSE(list->hasPos());
    EXPECT_TRUE(list->hasSize());
    // A layout that is not spared forgets both, because its size follows from its items.
    EXPECT_FALSE(footer->hasPos());
    EXPECT_FALSE(footer->hasSize());
    EXPECT_FALSE(button->hasPos());
    EXPECT_TRUE(button->hasSize()); // plain items keep their size
    EXPECT_FALSE(root->hasSize());
}

TEST(TpPaneUtil, HighResolutionModeForAPassAndBackOnEveryWayOut)
{
    TpRecordingResources resources;
    // The scale is compared with 2 within a small tolerance: 2.0009 is off by 0.0009 and counts as
    // 2, while 1.9989 is off by 0.0011 and does not. 3.0 shows that larger scales do not select
    // high resolution.
    const struct {
        float scale;
        EHDMode mode;
    } cases[] = {{1.0f, eNormalResolution}, {2.0f, eHighResolution}, {2.0009f, eHighResolution}, {1.9989f, eNormalResolution}, {3.0f, eNormalResolution}};
    // Starting from both modes tells restoring the earlier mode apart from simply resetting to
    // normal.
    for (EHDMode before : {eNormalResolution, eHighResolution})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.scale);
            resources.setHDMode(before);
            try {
                TpPaneHDModeScope scope(c.scale);
                EXPECT_EQ(resources.mode(), c.mode);
                // Unwinding destroys the scope object before the handler runs, so the mode must
                // already be restored when it is checked below.
                throw std::runtime_error("a failed pass");
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(resources.mode(), before);
        }
}

TEST(TpPaneImage, ImagesLandOnWholePixelsAndColoursFillTheExactScale)
{
    TpRecordingResources resources;
    // Keyed by the high-resolution name, because that is the one looked up after the rewrite;
    // under "icon.png" the picture would come out 4 x 4.
    resources.sizes["icon@2x.png"] = {16, 16};
    awUI::PanelWindow pane;
    pane.setScaleFactor(2.0f);
    aw::Reference<awUI::Image> target = awUI::awUIImageUtil::create(120, 120, nullptr);
    aw::Reference<TpPaneImage> image(new TpPaneImage(&pane, target.get()));
    ASSERT_TRUE(image->sameTargetImage(target.get()));

    // A 16 x 16 picture of the item at (10, 20) points.
    aw::Reference<awUI::WindowLayoutItem> item(new awUI::WindowLayoutItem("icon"));
    item->setFrame(awUI::Rectangle(10, 20, 8, 8));
    aw::Reference<awUI::GenericLayoutItemRep> rep(new awUI::GenericLayoutItemRep("iconRep"));
    resources.setHDMode(eHighResolution);
    aw::Reference<ilSPMemoryImg> picture = resources.loadImage(L"icon.png");
    rep->setImages(picture.get(), nullptr, nullptr, nullptr);
    rep->update(item.get());
    item->setItemRep(rep.get());
    image->drawItem(item.get(), 10, 20);
    const std::uint32_t ink = TpRecordingResources::pixelOf("icon@2x.png");
    // At scale 2 the point (10, 20) lands on pixel (20, 40). Sixteen pixels from there end at 35
    // across and 55 down the rows, so 19 and 36 are the first columns outside. The count then
    // rules out stray or stretched pixels.
    EXPECT_EQ(pixelAt(target->memImg(), 20, 40), ink);
    EXPECT_EQ(pixelAt(target->memImg(), 35, 55), ink);
    EXPECT_NE(pixelAt(target->memImg(), 19, 40), ink);
    EXPECT_NE(pixelAt(target->memImg(), 36, 40), ink);
    EXPECT_EQ(countPixels(target->memImg(), ink), 16 * 16);

    // A 15.6 x 15.6 colour item fills 16 points: 32 x 32 pixels.
    aw::Reference<awUI::Image> second = awUI::awUIImageUtil::create(120, 120, nullptr);
    image->setTargetImage(second.get());
    EXPECT_FALSE(image->sameTargetImage(target.get()));
    aw::Reference<awUI::WindowLayoutItem> swatch(new awUI::WindowLayoutItem("swatch"));
    swatch->setFrame(awUI::Rectangle(3, 4, 15.6, 15.6));
    aw::Reference<awUI::WindowLayoutItemRep> fill(new awUI::WindowLayoutItemRep("swatchRep"));
    aw::Reference<awUI::Color> red = awUI::Color::fromRGBA(255, 0, 0, 255);
    fill->setColor(red.get());
    swatch->setItemRep(fill.get());
    image->drawItem(swatch.get(), 3, 4);
    // 15.6 points at scale 2 would be 31.2 pixels, yet 32 are filled each way, so no partly
    // covered edge is left out. Red sits in the lowest byte, which makes opaque red 0xFF0000FF,
    // and the origin (3, 4) becomes pixel (6, 8).
    EXPECT_EQ(countPixels(second->memImg(), 0xFF0000FFu), 32 * 32);
    EXPECT_EQ(pixelAt(second->memImg(), 6, 8), 0xFF0000FFu);

    // Hidden items and items without a representation draw nothing, clipped or not.
    aw::Reference<awUI::Image> third = awUI::awUIImageUtil::create(60, 60, nullptr);
    image->setTargetImage(third.get());
    // The swatch keeps its colour, so only its hidden state can stop the drawing; the bare item
    // below is the opposite case, visible but with nothing to show.
    swatch->setVisible(false);
    image->drawItem(swatch.get(), 3, 4);
    image->drawItem(swatch.get(), 3, 4, awUI::Rectangle(0, 0, 5, 5));
    aw::Reference<awUI::WindowLayoutItem> bare(new awUI::WindowLayoutItem("bare"));
    bare->setFrame(awUI::Rectangle(0, 0, 10, 10));
    image->drawItem(bare.get(), 0, 0);
    // The target starts out all zero, so finding zero in all 3600 pixels means nothing was
    // written.
    EXPECT_EQ(countPixels(third->memImg(), 0u), 60 * 60);

    // Without a target nothing is drawn, and nothing fails.
    image->setTargetImage(nullptr);
    EXPECT_TRUE(image->sameTargetImage(nullptr));
    // Made visible again so that the absent target is the only reason left for drawing nothing.
    swatch->setVisible(true);
    image->drawItem(swatch.get(), 3, 4);
}

TEST(TpPaneImage, AClippedItemDrawsOnlyItsClip)
{
    TpRecordingResources resources;
    awUI::PanelWindow pane;
    aw::Reference<awUI::Image> target = awUI::awUIImageUtil::create(40, 40, nullptr);
    aw::Reference<TpPaneImage> image(new TpPaneImage(&pane, target.get()));
    aw::Reference<awUI::WindowLayoutItem> swatch(new awUI::WindowLayoutItem("swatch"));
    swatch->setFrame(awUI::Rectangle(5, 5, 20, 20));
    aw::Reference<awUI::WindowLayoutItemRep> fill(new awUI::WindowLayoutItemRep("swatchRep"));
    aw::Reference<awUI::Color> blue = awUI::Color::fromRGBA(0, 0, 255, 255);
    fill->setColor(blue.get());
    swatch->setItemRep(fill.get());
    // The clip is given in the item's own coordinates: (2, 3) added to the drawing place (5, 5)
    // starts at pixel (7, 8). With no scale set, points equal pixels and 4 x 6 gives 24 of them;
    // column 6 is just outside.
    image->drawItem(swatch.get(), 5, 5, awUI::Rectangle(2, 3, 4, 6));
    EXPECT_EQ(countPixels(target->memImg(), 0xFFFF0000u), 4 * 6);
    EXPECT_EQ(pixelAt(target->memImg(), 7, 8), 0xFFFF0000u);
    EXPECT_NE(pixelAt(target->memImg(), 6, 8), 0xFFFF0000u);

    // The background picture is tiled over the whole target.
    image->drawBk(L"bk.png", awUI::Rectangle());
    // The picture has the default size of 4 x 4, so covering 40 x 40 takes ten tiles each way, and
    // the swatch drawn earlier is painted over.
    EXPECT_EQ(countPixels(target->memImg(), TpRecordingResources::pixelOf("bk.png")), 40 * 40);
    ASSERT_NE(image->background(), nullptr);
    // Loaded once per name and resolution mode, not once per pass.
    image->drawBk(L"bk.png", awUI::Rectangle(0, 0, 4, 4));
    EXPECT_EQ(resources.timesLoaded("bk.png"), 1);
    // A different name must replace the kept picture, or the old background would be drawn again.
    image->drawBk(L"bk2.png", awUI::Rectangle());
    EXPECT_EQ(countPixels(target->memImg(), TpRecordingResources::pixelOf("bk2.png")), 40 * 40);
    {
        // The name stays the same and only the mode changes, so the picture kept for normal
        // resolution must not be reused; the load is logged under the "@2x" name.
        TpPaneHDModeScope hd(2.0f);
        image->drawBk(L"bk2.png", awUI::Rectangle(0, 0, 1, 1));
    }
    EXPECT_EQ(resources.timesLoaded("bk2@2x.png"), 1);
}

TEST(TpPaneLoadImageUtil, FourStatePicturesMissingOnesDrawNothing)
{
    TpRecordingResources resources;
    resources.missing.insert("b_pressed.png");
    char const* names[4] = {"b.png", "b_over.png", "b_pressed.png", "b_disabled.png"};
    aw::Reference<awUI::Image> images[4];
    TpPaneLoadImageUtil::loadImages(names, images);
    // The log follows the array order and includes the missing picture, so one failed load does
    // not stop the later ones.
    EXPECT_EQ(resources.loaded, (std::vector<std::string>{"b.png", "b_over.png", "b_pressed.png", "b_disabled.png"}));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        // A missing picture still yields an image object, only without pixels, so callers find a
        // non-null entry in each of the four slots.
        ASSERT_TRUE(images[i]);
        EXPECT_EQ(images[i]->scaleFactor(), 1.0f);
        EXPECT_EQ(images[i]->memImg() == nullptr, i == 2);
    }
}
