// Palette blocks: their heights and cell places, collapsing through the arrow ids, the icon set's
// capacity, hot spots and tooltips, the title text cut to its width, and the "@2x" pictures.

#include "PaletteTestSupport.h"

#include "TpBrushSet.h"
#include "TpBrushTablet.h"
#include "TpPaletteImage.h"

#include "TpBrushIconOverlay.h"
#include "TpColor.h"

#include <gtest/gtest.h>

using awString::IString;
using namespace palettetest;

namespace {

// A block whose tooltips say the icon's id.
class NumberedTablet : public TpBrushTablet {
public:
    using TpBrushTablet::TpBrushTablet;
    // Gives each icon a tooltip text of its own, so that a test can look up an icon's tip by its
    // id.
    IString presetDisplayName(int id) const override
    {
        IString text;
        text.format("icon %d", id);
        return text;
    }
};

// Ids run upwards from firstId, so with the default the nth icon has id 99 + n. More icons than
// the block holds may be asked for, which is how the refusal is tested.
void addIcons(TpBrushTablet& tablet, int count, unsigned firstId = 100)
{
    for (int i = 0; i < count; ++i)
        tablet.AddOverlay(firstId + static_cast<unsigned>(i), L"palette_testicon.png", L"palette_testicon.png", L"palette_testicon.png", false, false);
}

} // namespace

TEST(TpBrushTablet, HeightsFollowRowsCellsAndTheTitleBar)
{
    // With a title bar the height is rows x 40, plus 3 between rows, plus 23; one icon gives 40 +
    // 0 + 23 = 63. Without a title, collapsing changes nothing, so both heights are equal.
    struct Case {
        int cell, capacity, columns, flags;
        int expanded, collapsed;
    } cases[] = {
        {40, 18, 3, 1, 278, 17}, // 6 rows: 6 x 40 + 5 x 3 + 23
        {40, 19, 3, 1, 321, 17}, // the 19th icon makes a seventh row
        {40, 1, 3, 1, 63, 17},
        {40, 1, 3, 0, 40, 40}, // one row without a title: one cell high
        {40, 6, 3, 0, 89, 89}, // two rows: 80 + 3 + 6
    };
    // Nothing is added to it, so every picture lookup comes back empty and the heights rest on the
    // constructor's numbers alone.
    PictureResources resources;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " cells in " << c.columns << " columns, flags " << c.flags);
        TpBrushTablet tablet(0, c.cell, c.cell, c.capacity, c.columns, c.flags, TpBrushTablet::eArrowRight);
        EXPECT_EQ(tablet.contentHeight(), c.expanded);
        EXPECT_EQ(tablet.visibleContentHeight(), c.expanded);
        tablet.setVisibility(false);
        EXPECT_EQ(tablet.visibleContentHeight(), c.collapsed);
        EXPECT_EQ(tablet.contentHeight(), c.expanded) << "the content height is the expanded one";
    }
}

TEST(TpBrushTablet, CellsArePlacedFromTheTopEdgeAndAFullSetRefusesMore)
{
    PictureResources resources;
    TpBrushTablet tablet(2, 40, 40, 18, 3, 1, TpBrushTablet::eArrowRight);
    tablet.setPosition(0, 500);
    int x = 0, y = 0;
    // y counts upwards and a cell's place is its lower left corner: 500 - 20 - 40 = 440. Index 4
    // in three columns is row 1, column 1, one step of 40 + 3 further each way: x = 43, y = 440 -
    // 43 = 397.
    tablet.getBrushPosition(0, 500, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 440) << "20 below the top, one cell high";
    tablet.getBrushPosition(0, 500, 4, x, y);
    EXPECT_EQ(x, 43);
    EXPECT_EQ(y, 397);
    EXPECT_EQ(tablet.contentWidth(), 129);

    // Ids 100 to 118 are offered to 18 cells, so 117 is the last one kept. It has index 17, yet
    // getLastIndex is expected to give 18, the number of icons held.
    addIcons(tablet, 19);
    EXPECT_EQ(tablet.getLastIndex(), 18) << "the 19th icon is refused";
    EXPECT_EQ(tablet.getHotSpot(118), nullptr);
    ASSERT_NE(tablet.getHotSpot(117), nullptr);
    // Index 17 is row 5, column 2: x = 2 x 43 = 86, and y comes to 225.
    EXPECT_EQ(tablet.getHotSpot(117)->x(), 86);
    EXPECT_EQ(tablet.getHotSpot(117)->y(), 500 - 40 - 5 * 43 - 20);
    // For block number 2 both arrow ids lie 4 above their bases, and the two differ by one, so
    // arrows of different blocks can be told apart.
    EXPECT_EQ(tablet.collapsedArrowId(), 16777168u + 4u);
    EXPECT_EQ(tablet.expandedArrowId(), 16777169u + 4u);
}

TEST(TpBrushTablet, TheArrowIdsCollapseAndExpandAndHotSpotsFollowTheNextReset)
{
    PictureResources resources;
    resources.add("palette_arrowUp.png", 15, 11);
    resources.add("palette_arrowDown.png", 15, 11);
    resources.add("palette_testicon.png", 40, 40, 0xFF0000FFu);
    NumberedTablet tablet(0, 40, 40, 6, 3, 1, TpBrushTablet::eArrowRight);
    tablet.setArrowTooltips(L"Hide", L"Show");
    tablet.setPosition(0, 200);
    addIcons(tablet, 2);
    RecordingToolTips tips;
    tablet.resetHotSpots(&tips);
    // The cells reach from y = 140 to 180, as 200 - 20 - 40 = 140. The second starts at x = 43, so
    // x = 50 falls inside it.
    EXPECT_EQ(tablet.getHotSpotId(10, 150), 100);
    EXPECT_EQ(tablet.getHotSpotId(50, 150), 101);
    ASSERT_NE(tips.find("icon 101"), nullptr);
    EXPECT_EQ(tips.find("icon 101")->x, 43);
    // This points into the recorder's vector, so it may be read only until the next resetHotSpots
    // call.
    const ToolTip* hide = tips.find("Hide");
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->y, 186);
    EXPECT_EQ(hide->width, 21);
    const int arrowId = tablet.getHotSpotId(hide->x + 5, hide->y + 5);
    EXPECT_EQ(arrowId, static_cast<int>(tablet.expandedArrowId()));
    EXPECT_TRUE(tablet.isArrowUp(arrowId));

    // The arrow shown while the block is expanded is the one that collapses it; collapsedArrowId,
    // further down, opens it again.
    ASSERT_TRUE(tablet.setVisibility(arrowId));
    EXPECT_FALSE(tablet.isVisibile());
    EXPECT_EQ(tablet.getHotSpotId(10, 150), 100) << "still there until the next reset";
    tablet.resetHotSpots(&tips);
    EXPECT_EQ(tablet.getHotSpotId(10, 150), -1);
    EXPECT_NE(tips.find("Show"), nullptr);
    EXPECT_EQ(tablet.getHotSpot(static_cast<int>(tablet.collapsedArrowId())), tablet.getCurrentArrowIcon());
    // An id that is not one of the arrows also returns true, so the return value does not show a
    // change; isVisibile has to be asked.
    EXPECT_TRUE(tablet.setVisibility(12345));
    EXPECT_FALSE(tablet.isVisibile()) << "another id changes nothing";
    EXPECT_TRUE(tablet.setVisibility(static_cast<int>(tablet.collapsedArrowId())));
    EXPECT_TRUE(tablet.isVisibile());
}

TEST(TpBrushTablet, ATitleTooWideIsCutWithDotsAndOneNarrowerThanTheDotsEnds)
{
    BlockTextFactory text;
    TpBrushTablet tablet;
    const PaintColor black{0, 0, 0, 1};
    // 9 units at 11/9: 11 px, so 6.6 px a character; "..." is 19.8 px.
    struct Case {
        // "A rather ..." is 12 characters, 79.2 px, and just fits 80; one more would need 85.8. At
        // width 20 the dots fit with 0.2 px to spare, so no letter of the name is left.
        const char* text;
        int width;
        const char* shown;
    } cases[] = {
        {"Short", 100, "Short"},
        {"A rather long block name", 80, "A rather ..."},
        {"Name", 19, ""}, // "..." alone is too wide: nothing, and the cutting ends
        {"Name", 1, ""},
        {"Name", 20, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list of drawn texts is static and shared by all the cases, so it is emptied before
        // each one to make the count of one below meaningful.
        BlockTextImage::texts.clear();
        aw::Reference<ilSPMemoryImg> image = tablet.createStringImage(IString(c.text, awString::eUTF8), c.width, black, 9.0f,
                                                                      17.0f, L"Microsoft Sans Serif", false, false, false,
                                                                      false, 0.0f, false);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), 17);
        // Even when no text fits, an image of the requested size is expected; only the drawing
        // call is missing.
        if (*c.shown == '\0') {
            EXPECT_TRUE(BlockTextImage::texts.empty());
        } else {
            ASSERT_EQ(BlockTextImage::texts.size(), 1u);
            EXPECT_EQ(BlockTextImage::texts[0], c.shown);
            EXPECT_LE(0.6f * 11.0f * static_cast<float>(BlockTextImage::texts[0].size()), static_cast<float>(c.width));
        }
    }
}

TEST(TpBrushTablet, TheBackgroundStripIsStretchedRowByRow)
{
    aw::Reference<ilSPMemoryImg> strip(new ilSPMemoryImg(ilSize(1, 3, 1, 4), ilUChar, ilInterleaved));
    auto* pixels = static_cast<std::uint32_t*>(strip->getDataPtr());
    // Row 0 is the bottom one. The two end rows differ in colour, so a strip turned upside down
    // would fail the checks.
    pixels[0] = 0xFF0000FFu, pixels[1] = 0xFF00FF00u, pixels[2] = 0xFFFF0000u;
    aw::Reference<ilSPMemoryImg> wide = TpBrushTablet::generateArrowBackGround(5, strip.get());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->getWidth(), 5);
    EXPECT_EQ(wide->getHeight(), 3);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(pixelAt(wide.get(), x, 0), 0xFF0000FFu);
        EXPECT_EQ(pixelAt(wide.get(), x, 2), 0xFFFF0000u);
    }
    EXPECT_FALSE(TpBrushTablet::generateArrowBackGround(5, nullptr));
}

TEST(TpBrushTablet, DoubleResolutionPicturesAreTakenWhenShippedElseThePlainOnes)
{
    PictureResources resources;
    resources.add("palette_arrowUp.png", 15, 11);
    resources.add("palette_arrowUp@2x.png", 30, 22);
    resources.add("palette_arrowDown.png", 15, 11);
    EXPECT_EQ(TpPaletteImage::loadImage(L"palette_arrowUp.png", 1)->getWidth(), 15);
    EXPECT_EQ(TpPaletteImage::loadImage(L"palette_arrowUp.png", 2)->getWidth(), 30);
    // The down arrow has no "@2x" picture here, so scale 2 falls back to the plain 15 px one; a
    // name with neither gives null.
    EXPECT_EQ(TpPaletteImage::loadImage(L"palette_arrowDown.png", 2)->getWidth(), 15);
    EXPECT_FALSE(TpPaletteImage::loadImage(L"none.png", 2));
}

TEST(TpBrushSet, HoldsUpToItsCapacityAndFindsByIdAndIndex)
{
    TpBrushSet set(2);
    EXPECT_EQ(set.current(), -1);
    // The set takes a and b, and the test never deletes them. The third icon is a local because a
    // refused one stays with the caller.
    auto* a = new TpBrushIconOverlay(7, 0, 0, nullptr, nullptr, nullptr, nullptr, 1);
    auto* b = new TpBrushIconOverlay(9, 0, 0, nullptr, nullptr, nullptr, nullptr, 1);
    TpBrushIconOverlay c(11, 0, 0, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_TRUE(set.addBrush(a));
    EXPECT_TRUE(set.addBrush(b));
    EXPECT_FALSE(set.addBrush(&c));
    EXPECT_EQ(set.total(), 2);
    // The current index follows the icon added last, here index 1, and the refused third one does
    // not move it; an empty set gives -1.
    EXPECT_EQ(set.current(), 1);
    EXPECT_EQ(set.getBrush(9), b);
    EXPECT_EQ(set.getBrush(11), nullptr);
    EXPECT_EQ(set.getBrushByIndex(0), a);
    EXPECT_EQ(set.getBrushByIndex(2), nullptr);
    EXPECT_EQ(set.getBrushByIndex(-1), nullptr);
    EXPECT_TRUE(set.cleanUp());
    EXPECT_EQ(set.current(), -1);
    EXPECT_EQ(set.total(), 0);
}
