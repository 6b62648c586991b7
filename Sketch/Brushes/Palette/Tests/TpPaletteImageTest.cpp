// The palette picture: its size with and without blocks, the toolbar buttons for three and two
// columns, hit testing order, the roll-over and pressed states, and the composite drawn into the
// window's own pixels at scale 1 and 2.

#include "PaletteTestSupport.h"

#include "TpBrushTablet.h"
#include "TpPaletteImage.h"

#include "TpBrushIconOverlay.h"
#include "TpColor.h"

#include <gtest/gtest.h>

#include <memory>

using awString::IString;
using namespace palettetest;

// The test framework builds this fixture anew for each test, so the registered pictures and the
// recorded tooltips never carry over from one test to the next.
class PaletteImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        resources.add("palette_brushResize.png", 20, 20);
        resources.add("palette_edit.png", 30, 20);
        resources.add("palette_edit_over.png", 30, 20);
        resources.add("CustomMMBlue.png", 20, 20);
        resources.add("palette_arrowUp.png", 15, 11);
        resources.add("palette_arrowDown.png", 15, 11);
        // The icon is the one picture registered with a given colour, so the pixel checks can tell
        // it from the toolbar and its line. At 40 by 40 it fills a whole cell.
        resources.add("palette_testicon.png", 40, 40, 0xFF0000FFu);
    }

    // A palette of `columns` columns with blocks of 6 icons each, laid out.
    std::unique_ptr<TpPaletteImage> palette(int columns, int blocks, int scale = 1)
    {
        // Both kinds come back as the base type. The tests reach the two-column layout only
        // through the virtual Init called next.
        std::unique_ptr<TpPaletteImage> image =
            columns == 3 ? std::make_unique<TpPaletteImage>(scale) : std::make_unique<TwoColumns>(scale);
        image->Init();
        for (int b = 0; b < blocks; ++b) {
            // This constructor leaves the block at (0, 0) without arrows. They appear once the
            // block is given a position.
            auto* tablet = new TpBrushTablet(b, 40, 40, 6, columns, 1, TpBrushTablet::eArrowRight);
            // The scale goes in before the icons, because AddOverlay hands the block's current
            // scale to each button it creates.
            tablet->setViewScale(scale);
            // Ids follow the block: 100 to 105 in the first, 200 to 205 in the second. The tests
            // look icons up by these numbers.
            for (int i = 0; i < 6; ++i)
                tablet->AddOverlay(static_cast<unsigned>(100 * (b + 1) + i), L"palette_testicon.png", L"palette_testicon.png", L"palette_testicon.png", false,
                                   false);
            image->addTablet(tablet);
        }
        // The palette gets a pointer to a fixture member. The tests hold their palettes in local
        // variables, so the controller outlives them.
        image->setToolTipController(&tips);
        image->refresh();
        return image;
    }

    // Init's layout with two columns.
    class TwoColumns : public TpPaletteImage {
    public:
        using TpPaletteImage::TpPaletteImage;
        void Init() override
        {
            // Cell size and column count are set before the button pictures are initialised, so
            // the column count is already two when the toolbar is made.
            m_cellSize = 40;
            m_columns = 2;
            InitButtonImages();
        }
    };

    PictureResources resources;
    RecordingToolTips tips;
};

TEST_F(PaletteImageTest, AnEmptyPaletteIsTheToolbarBandOnly)
{
    auto image = palette(3, 0);
    EXPECT_EQ(image->contentHeight(), 26);
    EXPECT_EQ(image->visibleContentHeight(), 26);
    EXPECT_EQ(image->minimumContentHeight(), 26);
    // The width does not depend on the blocks: three columns of 40 + 3 make 129.
    EXPECT_EQ(image->contentWidth(), 129);
    EXPECT_EQ(image->getTabletIndex(10, 10), -1);
}

TEST_F(PaletteImageTest, ThreeColumnsMakeTheEditButtonAndTwoDoNot)
{
    auto three = palette(3, 1);
    EXPECT_NE(three->editButton(), nullptr);
    // Five units in from the button's corner is well inside it, so the hit test does not hang on
    // how edges are treated.
    const int editX = three->editButton()->x() + 5, editY = three->editButton()->y() + 5;
    EXPECT_EQ(three->getHotSpotId(editX, editY), -3);
    // Six icons in three columns need two rows, so the block is 2 * 40 + 3 + 23 = 106 high and the
    // whole palette 132.
    EXPECT_EQ(three->contentHeight(), 26 + 2 * 40 + 3 + 23);

    // The three-column palette belongs to the same test, so the record is emptied here. What
    // wasLoaded reports below then concerns the two-column palette alone.
    resources.loaded.clear();
    auto two = palette(2, 1);
    EXPECT_EQ(two->contentWidth(), 86);
    EXPECT_EQ(two->editButton(), nullptr);
    // Tries every point of the top 26 units, since y grows upward and the toolbar is the highest
    // band. At 86 wide that is 2236 points, and the first failure stops the test.
    for (int x = 0; x < two->contentWidth(); ++x)
        for (int y = two->contentHeight() - 26; y < two->contentHeight(); ++y)
            ASSERT_NE(two->getHotSpotId(x, y), -3);
    EXPECT_FALSE(resources.wasLoaded("palette_edit.png")) << "its pictures are not loaded";
    EXPECT_NE(two->getHotSpot(-4), nullptr);
    EXPECT_NE(two->getHotSpot(-2), nullptr);
}

TEST_F(PaletteImageTest, BlocksStackFromUnderTheToolbarAndTheLaterAnswersFirst)
{
    auto image = palette(3, 2);
    const auto& blocks = image->tablets();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->y(), image->contentHeight() - 26);
    // The first block is expanded and 106 high, so the second one's top lies 106 below it.
    EXPECT_EQ(blocks[1]->y(), blocks[0]->y() - blocks[0]->visibleContentHeight());
    int x = 0, y = 0;
    // With x 0 and index 0 this gives the corner (0, y - 60): 40 for the cell and 20 below the
    // top. One unit further in each direction is inside the first icon.
    blocks[1]->getBrushPosition(0, blocks[1]->y(), 0, x, y);
    EXPECT_EQ(image->getHotSpotId(x + 1, y + 1), 200);
    EXPECT_EQ(image->getTabletIndex(x + 1, y + 1), 1);
    // The palette is 129 wide, so -1 and 130 fall just outside on either side while y is still
    // level with the block.
    EXPECT_EQ(image->getTabletIndex(-1, y + 1), -1);
    EXPECT_EQ(image->getTabletIndex(130, y + 1), -1);
    // A block's spot that lies over a toolbar button answers before the button.
    image->tablets()[0]->addHotSpot(77, 0, image->contentHeight() - 26, 129, 26);
    EXPECT_EQ(image->getHotSpotId(image->resizeButton()->x() + 2, image->resizeButton()->y() + 2), 77);
}

TEST_F(PaletteImageTest, RollOverAndPressKeepOneButtonEachAndTheReleaseRollsOver)
{
    auto image = palette(3, 1);
    TpBrushIconOverlay* a = image->getHotSpot(100);
    TpBrushIconOverlay* b = image->getHotSpot(101);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(image->SetRollOverMenu(a));
    EXPECT_EQ(a->GetState(), TpBrushIconOverlay::eRollOver);
    // The result tells whether anything changed, so rolling over the same button again gives
    // false.
    EXPECT_FALSE(image->SetRollOverMenu(a));
    EXPECT_TRUE(image->SetPressedMenu(0, 101));
    EXPECT_EQ(b->GetState(), TpBrushIconOverlay::ePressed);
    EXPECT_EQ(image->rolledOverOverlay(), nullptr);
    EXPECT_FALSE(image->SetRollOverMenu(b)) << "the pressed button stays pressed";
    EXPECT_EQ(b->GetState(), TpBrushIconOverlay::ePressed);
    EXPECT_TRUE(image->SetPressedMenu(0, 100));
    EXPECT_EQ(b->GetState(), TpBrushIconOverlay::eNormal) << "one pressed icon at a time";
    EXPECT_FALSE(image->SetPressedMenu(0, 100)) << "already pressed";
    EXPECT_FALSE(image->ResetButton(100)) << "only after an arrow or a button that asks for it";

    // A new block starts expanded, so the arrow on show is the expanded one. For block 0 its id is
    // 16777168 + 1.
    const int arrow = static_cast<int>(image->tablets()[0]->expandedArrowId());
    EXPECT_TRUE(image->SetPressedMenu(0, arrow));
    EXPECT_TRUE(image->isArrowPressed());
    EXPECT_EQ(a->GetState(), TpBrushIconOverlay::ePressed) << "an arrow press leaves the icon pressed";
    EXPECT_TRUE(image->ResetButton(arrow));
    EXPECT_FALSE(image->isArrowPressed());
    // Compared with whichever arrow is current after the release, because a block has two arrow
    // objects and shows one at a time.
    EXPECT_EQ(image->rolledOverOverlay(), image->tablets()[0]->getCurrentArrowIcon());
    EXPECT_EQ(image->pressedOverlay(), nullptr);
}

TEST_F(PaletteImageTest, TheCompositeIsDrawnIntoTheTargetsPixelsAndDoublesAtScaleTwo)
{
    auto image = palette(3, 1);
    aw::Reference<ilSPMemoryImg> target = TpBrushTablet::newImage(image->imageWidth(), image->imageHeight());
    image->SetImage(target.get());
    aw::Reference<ilSPMemoryImg> shown = image->GetImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getDataPtr(), target->getDataPtr()) << "the window's pixels are drawn into";
    EXPECT_FALSE(image->isDirty());
    const int top = image->contentHeight();
    const std::uint32_t toolbar = TpColor::GetPacked(TpPaletteImage::kClrBkgdButtonArea);
    const std::uint32_t line = TpColor::GetPacked(TpPaletteImage::kClrLineToolbar);
    // Row 0 is at the bottom and the palette is 132 high, so this samples row 130 inside the
    // toolbar and the next check samples row 106, its lowest row.
    EXPECT_EQ(pixelAt(target.get(), 60, top - 2), toolbar);
    EXPECT_EQ(pixelAt(target.get(), 60, top - 26), line) << "the line under the toolbar";
    int x = 0, y = 0;
    image->tablets()[0]->getBrushPosition(0, image->tablets()[0]->y(), 0, x, y);
    // The block's top is at 106, which puts the icon's corner at (0, 46). The sample at (20, 66)
    // is its middle.
    EXPECT_EQ(pixelAt(target.get(), x + 20, y + 20), 0xFF0000FFu) << "the icon";

    auto doubled = palette(3, 1, 2);
    EXPECT_EQ(doubled->contentWidth(), image->contentWidth());
    EXPECT_EQ(doubled->imageWidth(), 2 * image->imageWidth());
    aw::Reference<ilSPMemoryImg> big = TpBrushTablet::newImage(doubled->imageWidth(), doubled->imageHeight());
    doubled->SetImage(big.get());
    doubled->ForceUpdate(2);
    // Corner (0, 46) becomes (0, 92) in pixels, so the sample is taken at (5, 97).
    EXPECT_EQ(pixelAt(big.get(), 2 * x + 5, 2 * y + 5), 0xFF0000FFu) << "the icon at twice its place";
    // The doubled picture is 264 rows high. Row 212 holds the line and row 213 is already toolbar,
    // where a doubled line would have covered both.
    EXPECT_EQ(pixelAt(big.get(), 120, 2 * top - 52), line);
    EXPECT_EQ(pixelAt(big.get(), 120, 2 * top - 51), toolbar) << "the line stays one pixel high";
}
