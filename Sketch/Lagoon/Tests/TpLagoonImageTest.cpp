/*
 * Overlays are composed into small in-memory lagoon and nub images, or asked for their own
 * picture, and the tests read raw pixels back to check placement, clipping, state and
 * recomposition. The base pictures are fully transparent, so whatever painted() finds was put
 * there by an overlay. Overlays made from names load through the fixture's resource manager, while
 * those made from images need no names. GetImage() does the pending composing, so a test calls it
 * first whenever it needs needsComposing() to start from false.
 */
#include "TpColorIndicatorLagoonOverlay.h"
#include "TpLagoonImage.h"
#include "TpLagoonPictureResources.h"
#include "TpMMLagoonOverlay.h"
#include "TpToolIndicatorLagoonOverlay.h"
#include "awHotSpotOverlay.h"

#include <gtest/gtest.h>

namespace {

using Img = aw::Reference<ilSPMemoryImg>;

// Rows are counted as they lie in memory, and sImage() stores the bottom row first, so y grows
// upward. The value has red in its lowest byte and alpha in its highest. Nothing checks the range,
// so x and y must lie inside the image.
std::uint32_t pixel(ilSPMemoryImg* image, int x, int y)
{
    return static_cast<const std::uint32_t*>(image->getDataPtr())[y * image->getWidth() + x];
}

// The bounds of the pixels that differ from 0, as (x0, y0, x1, y1) exclusive; all -1 when none.
struct Box {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
Box painted(ilSPMemoryImg* image)
{
    Box b;
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            if (pixel(image, x, y) != 0) {
                // A negative edge means that nothing has been found yet, so the first painted
                // pixel sets it.
                if (b.x0 < 0 || x < b.x0) b.x0 = x;
                if (b.y0 < 0 || y < b.y0) b.y0 = y;
                // The upper edges need no such test: they start at -1, below any x + 1. A single
                // pixel at x = 4 gives x0 = 4 and x1 = 5.
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

Img transparent(int w, int h) { return TpLagoonPictureResources::sUniform(w, h, 0u); }

// A disc of radius r in a (2r + 1) square, opaque colour inside, transparent outside.
Img disc(int r, std::uint32_t colour)
{
    // The odd side leaves one exact centre pixel at (r, r). With r = 5 the square is 11 wide, and
    // its corner is at squared distance 25 + 25 = 50, above 25, so it stays transparent.
    TpPicture p;
    p.width = p.height = 2 * r + 1;
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), 0u);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((x - r) * (x - r) + (y - r) * (y - r) <= r * r)
                p.pixels[static_cast<std::size_t>(y * p.width + x)] = colour;
    return TpLagoonPictureResources::sImage(p);
}

} // namespace

// The two nubs differ in size, so a test can tell from the width alone which one was composed. The
// lagoon pictures share one size and can't be told apart that way.
class TpLagoonImageTest : public testing::Test {
protected:
    TpLagoonImageTest()
        : lagoonR(transparent(200, 100)), lagoonL(transparent(200, 100)), nubR(transparent(60, 50)),
          nubL(transparent(70, 40))
    {
    }
    // Must exist before a test makes an overlay from names, because it is the manager those names
    // are looked up in.
    TpLagoonPictureResources resources;
    Img lagoonR, lagoonL, nubR, nubL;
};

TEST_F(TpLagoonImageTest, AnOddPictureIsCentredWithTheRemainderDropped)
{
    TpLagoonImage image(lagoonR.get(), lagoonL.get(), nubR.get(), nubL.get(), 0u, nullptr);
    Img red = TpLagoonPictureResources::sUniform(25, 7, 0xFF0000FFu);
    TpMMLagoonOverlay overlay(100, 50, red.get(), nullptr, nullptr, nullptr);
    image.AddOverlay(&overlay);
    const Box b = painted(image.GetImage());
    // Half of 25 is cut to 12, so the left edge is 100 - 12 = 88 and the exclusive right edge 88 +
    // 25 = 113. Up, half of 7 is cut to 3: 50 - 3 = 47, and 47 + 7 = 54.
    EXPECT_EQ(b.x0, 88);
    EXPECT_EQ(b.x1, 113);
    EXPECT_EQ(b.y0, 47);
    EXPECT_EQ(b.y1, 54);
    // Partly outside: clipped, the rest drawn.
    overlay.SetCenter(2, 99);
    const Box clipped = painted(image.GetImage());
    // Around (2, 99) the picture spans -10 to 15 across and 96 to 102 + 1 up, cut to 0 and 100 by
    // the 200 x 100 lagoon. An x1 of 15 also shows that the earlier drawing, which reached 113,
    // was cleared.
    EXPECT_EQ(clipped.x0, 0);
    EXPECT_EQ(clipped.x1, 15);
    EXPECT_EQ(clipped.y0, 96);
    EXPECT_EQ(clipped.y1, 100);
}

TEST_F(TpLagoonImageTest, EveryChangeOfAnAddedOverlayRecomposesTheOwner)
{
    TpLagoonImage image(lagoonR.get(), lagoonL.get(), nubR.get(), nubL.get(), 0u, nullptr);
    Img red = TpLagoonPictureResources::sUniform(4, 4, 0xFF0000FFu);
    TpMMLagoonOverlay overlay(10, 10, red.get(), nullptr, nullptr, nullptr);
    // Has the same picture and place as the other overlay but is not added at first, so any
    // difference in behaviour comes from belonging to an image.
    TpMMLagoonOverlay loose(10, 10, red.get(), nullptr, nullptr, nullptr);
    image.AddOverlay(&overlay);
    (void)image.GetImage();
    EXPECT_FALSE(image.needsComposing());
    overlay.SetState(overlay.GetState());
    EXPECT_TRUE(image.needsComposing()) << "the same state again still recomposes";
    (void)image.GetImage();
    loose.SetState(TpLagoonOverlay::eHidden);
    EXPECT_FALSE(image.needsComposing()) << "an overlay of no image tells nobody";
    // Removing an overlay that isn't in the image fails and must not cost a recomposition either.
    EXPECT_FALSE(image.RemoveOverlay(&loose));
    EXPECT_FALSE(image.needsComposing());
    // Added twice, removed once per call.
    image.AddOverlay(&overlay);
    // Duplicates are kept as separate entries, so it takes two removals to get rid of this
    // overlay; the third finds nothing and returns false.
    EXPECT_EQ(image.overlayCount(), 2);
    EXPECT_TRUE(image.RemoveOverlay(&overlay));
    EXPECT_TRUE(image.RemoveOverlay(&overlay));
    EXPECT_FALSE(image.RemoveOverlay(&overlay));
    // An index past the last entry gives null.
    EXPECT_EQ(image.GetOverlay(0), nullptr);
    // Replaced in place; the replacement's changes now reach the image.
    image.AddOverlay(&overlay);
    EXPECT_TRUE(image.ReplaceOverlay(&overlay, &loose));
    EXPECT_EQ(image.GetOverlay(0), &loose);
    (void)image.GetImage();
    loose.SetCenter(20, 20);
    EXPECT_TRUE(image.needsComposing());
}

TEST_F(TpLagoonImageTest, AHandednessSwitchKeepsTheLagoonCompositeAndMakesANewNub)
{
    TpLagoonImage image(lagoonR.get(), lagoonL.get(), nubR.get(), nubL.get(), 0u, nullptr);
    ilSPMemoryImg* lagoon = image.GetImage();
    image.SetHandedness(true);
    EXPECT_TRUE(image.needsComposing());
    // The same object is handed out again although it was recomposed, so a pointer to the lagoon
    // composite survives the switch.
    EXPECT_EQ(image.GetImage(), lagoon);
    image.SetAsNub();
    ilSPMemoryImg* nub = image.GetImage();
    EXPECT_EQ(nub->getWidth(), 70) << "the left-handed nub";
    image.SetHandedness(false);
    ilSPMemoryImg* right = image.GetImage();
    // The size has to follow the hand: the 70 x 40 composite of the left nub can't serve the 60 x
    // 50 right one.
    EXPECT_EQ(right->getWidth(), 60);
    EXPECT_EQ(right->getHeight(), 50);
    image.SetAsLagoon();
    EXPECT_EQ(image.GetImage()->getWidth(), 200);
    (void)image.GetImage();
    // The image was composed just before, so the flag is clear and the check measures this
    // repeated call alone.
    image.SetAsLagoon();
    EXPECT_FALSE(image.needsComposing()) << "no change, no work";
}

TEST_F(TpLagoonImageTest, MenuPicturesGetAFloorButTheDisabledOneDoesNot)
{
    // One picture per state, so that a floor put into one of them can't show up in the result of
    // another state.
    Img normal = transparent(3, 3), disabled = transparent(3, 3), over = transparent(3, 3), pressed = transparent(3, 3);
    Img opaque = TpLagoonPictureResources::sUniform(3, 3, 0xFF336699u);
    TpMMLagoonOverlay overlay(0, 0, normal.get(), disabled.get(), over.get(), pressed.get());
    TpMMLagoonOverlay solid(0, 0, opaque.get(), nullptr, nullptr, nullptr);
    const struct {
        TpLagoonOverlay::OOState state;
        // The expected pixel at the centre of a picture that was wholly 0. The floor is 1 in each
        // of the four bytes, alpha included, which gives 0x01010101.
        std::uint32_t value;
    } cases[] = {{TpLagoonOverlay::eNormal, 0x01010101u},
                 {TpLagoonOverlay::eDisabled, 0u},
                 {TpLagoonOverlay::eRolledOver, 0x01010101u},
                 {TpLagoonOverlay::ePressed, 0x01010101u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        overlay.SetState(c.state);
        Img shown = overlay.GetImage();
        ASSERT_TRUE(shown);
        EXPECT_EQ(pixel(shown.get(), 1, 1), c.value);
    }
    EXPECT_EQ(pixel(solid.GetImage().get(), 0, 0), 0xFF336699u) << "an opaque pixel stays";
    overlay.SetState(TpLagoonOverlay::eHidden);
    EXPECT_FALSE(overlay.GetImage());
    EXPECT_TRUE(overlay.GetImageFilenameForState(TpLagoonOverlay::eNormal).isEmpty()) << "no names from images";
}

TEST_F(TpLagoonImageTest, TheNameFormKeepsItsNamesAndLeavesMissingPicturesOut)
{
    // Two ways to have no picture: the disabled name is empty, and the rolled-over name is one the
    // resources don't hold. The second name is still reported, but both states yield a null image.
    TpMMLagoonOverlay overlay(0, 0, L"ToolsMM.png", L"", L"nothing.png", L"ToolsMM_pressed.png");
    EXPECT_EQ(std::wstring(overlay.GetImageFilenameForState(TpLagoonOverlay::eRolledOver).asWChar()), L"nothing.png");
    EXPECT_TRUE(overlay.GetImageFilenameForState(TpLagoonOverlay::eHidden).isEmpty());
    EXPECT_TRUE(overlay.GetImage());
    overlay.SetState(TpLagoonOverlay::eDisabled);
    EXPECT_FALSE(overlay.GetImage());
    overlay.SetState(TpLagoonOverlay::eRolledOver);
    EXPECT_FALSE(overlay.GetImage());
    overlay.SetState(TpLagoonOverlay::ePressed);
    EXPECT_TRUE(overlay.GetImage());
}

TEST_F(TpLagoonImageTest, TheToolIconSitsWithTheLargerMarginBeforeItAcrossAndAfterItUp)
{
    TpToolIndicatorLagoonOverlay tool(0, 0);
    EXPECT_FALSE(tool.GetImage()) << "no background yet";
    Img background = TpLagoonPictureResources::sUniform(31, 31, 0xFF00FF00u);
    Img icon = TpLagoonPictureResources::sUniform(24, 24, 0xFFFF0000u);
    tool.SetRollOverImage(background.get());
    tool.SetIcon(icon.get());
    Img shown = tool.GetImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getWidth(), 31);
    const Box b = painted(shown.get());
    // The 31 wide background leaves 31 - 24 = 7 pixels of margin. Across, 4 come before the icon
    // and 3 after it; up, 3 lie below and 4 above. The box holds the icon alone because the
    // background isn't drawn in the normal state.
    EXPECT_EQ(b.x0, 4);
    EXPECT_EQ(b.y0, 3);
    EXPECT_EQ(b.x1, 28);
    EXPECT_EQ(b.y1, 27);
    tool.SetState(TpLagoonOverlay::eRolledOver);
    shown = tool.GetImage();
    EXPECT_EQ(pixel(shown.get(), 0, 0), 0xFF00FF00u) << "the background while rolled over";
    EXPECT_EQ(pixel(shown.get(), 4, 3), 0xFFFF0000u);
    tool.SetState(TpLagoonOverlay::eDisabled);
    // Disabled leaves the background out again, so the corner that was green a moment ago is 0.
    EXPECT_EQ(pixel(tool.GetImage().get(), 0, 0), 0u);
    tool.SetState(TpLagoonOverlay::eHidden);
    EXPECT_FALSE(tool.GetImage());
}

TEST_F(TpLagoonImageTest, TheColourIndicatorShowsItsColourInTheMaskOrTheTransparencyPicture)
{
    TpColorIndicatorLagoonOverlay indicator(0, 0, L"CurrentColour.png", L"CurrentColour_over.png",
                                            L"CurrentColourMask.png", L"CurrentColourTransparency.png",
                                            L"CurrentColourTransparency_over.png");
    // Colour 0: the checker of the transparency picture, light at the centre cell.
    Img shown = indicator.GetImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getWidth(), 30);
    // Read in the middle of the 30 x 30 picture, where the colour shows, away from the frame.
    const std::uint32_t centre0 = pixel(shown.get(), 15, 15);
    EXPECT_EQ(centre0 >> 24, 255u);
    EXPECT_NE(centre0 & 0xFFu, 0u) << "not black: the checker";
    // Opaque black: a black disc and the frame around it, nothing in the corners.
    indicator.SetBackgroundColor(0xFF000000u);
    shown = indicator.GetImage();
    EXPECT_EQ(pixel(shown.get(), 15, 15), 0xFF000000u);
    // Row 28 is near the top edge, on the frame. The disc is black here, so a red byte above 200
    // can't come from the indicator's own colour.
    const std::uint32_t ring = pixel(shown.get(), 15, 28);
    EXPECT_EQ(ring >> 24, 255u);
    EXPECT_GT(ring & 0xFFu, 200u) << "the light frame";
    EXPECT_EQ(pixel(shown.get(), 0, 0), 0u);
    // Rolled over: the roll-over frame (yellow: less blue than red).
    indicator.SetState(TpLagoonOverlay::eRolledOver);
    const std::uint32_t over = pixel(indicator.GetImage().get(), 15, 28);
    // Bits 16 to 23 are blue and the lowest byte is red.
    EXPECT_LT((over >> 16) & 0xFFu, over & 0xFFu);
}

TEST_F(TpLagoonImageTest, WithoutAMaskTheColourIsA24By24Square)
{
    TpColorIndicatorLagoonOverlay indicator(0, 0, L"", L"", L"", L"", L"");
    indicator.SetBackgroundColor(0xFF2040C0u);
    Img shown = indicator.GetImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getWidth(), 24);
    EXPECT_EQ(shown->getHeight(), 24);
    // The colour is opaque, so premultiplying leaves its bytes as they are; the two opposite
    // corners show that the square is filled to its edges.
    EXPECT_EQ(pixel(shown.get(), 0, 0), 0xFF2040C0u);
    EXPECT_EQ(pixel(shown.get(), 23, 23), 0xFF2040C0u);
    // A mask given later resizes the picture to the mask.
    Img mask = disc(5, 0xFFFFFFFFu);
    indicator.SetMask(mask.get());
    shown = indicator.GetImage();
    EXPECT_EQ(shown->getWidth(), 11);
    // The corner lies outside the disc of the mask, so the colour is cut away there and kept at
    // the centre (5, 5).
    EXPECT_EQ(pixel(shown.get(), 0, 0), 0u);
    EXPECT_EQ(pixel(shown.get(), 5, 5), 0xFF2040C0u);
    indicator.SetState(TpLagoonOverlay::eHidden);
    EXPECT_FALSE(indicator.GetImage());
}

TEST_F(TpLagoonImageTest, AHotSpotMarkerKeepsItsRadiusAndDrawsNothing)
{
    // The caller owns what sCreate() returns, hence the smart pointer.
    std::unique_ptr<awHotSpotOverlay> marker(awHotSpotOverlay::sCreate(40, 30, 12));
    EXPECT_EQ(marker->centerX(), 40);
    EXPECT_EQ(marker->centerY(), 30);
    EXPECT_EQ(marker->radius(), 12u);
    TpLagoonImage image(lagoonR.get(), lagoonL.get(), nubR.get(), nubL.get(), 0u, nullptr);
    image.AddOverlay(marker.get());
    // An x0 of -1 means that painted() met no pixel other than 0, so the marker left the
    // transparent lagoon as it was.
    EXPECT_EQ(painted(image.GetImage()).x0, -1);
}
