// The brush pane over the factory brush library, a recording window factory and the real paint
// engine: the layouts' sizes and refreshes, the pane's frame, library and palette height, and the
// pointer as a user drives it (picking, drag-scrolling the quick lines, dragging library brushes
// onto quick slots and into brush sets, renaming, the wheel).

#include "TpBrushLayouts.h"
#include "TpBrushPane.h"
#include "TpBrushPaletteControllerProxy.h"
#include "TpBrushPaneController.h"
#include "TpBrushPanelPart.h"

#include "ActionTestSupport.h"
#include "CanvasTestSupport.h"
#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpBrushManager.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpChangeBrushAction.h"
#include "TpDragAndDropManager.h"
#include "TpModelessDialogManager.h"
#include "TpMultiStateGenericItemRep.h"
#include "TpPanEditableTextItem.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneScrolledLayoutManager.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"
#include "TpPanelLinkRouter.h"
#include "TpToolLink.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awUICursor.h"
#include "awUIImage.h"
#include "awUIImageUtil.h"
#include "awUINativeControl.h"
#include "awUIResizeBar.h"
#include "awUITimer.h"
#include "awUIWindowDockTargets.h"
#include "awUIWindowPosAlg.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TpBrushPaneTestLocal {

using awString::IString;

BrushIconInfo icon(std::uint32_t id)
{
    BrushIconInfo info;
    info.id = id;
    info.displayName = IString(L"brush");
    info.normalIcon = IString(L"b.png");
    return info;
}

// Makes n records with consecutive ids, so a test can tell a record's place from its id: icons(20,
// 900) holds 900 to 919.
std::vector<BrushIconInfo> icons(int n, std::uint32_t first = 0)
{
    std::vector<BrushIconInfo> out;
    for (int i = 0; i < n; ++i)
        out.push_back(icon(first + static_cast<std::uint32_t>(i)));
    return out;
}

// The ids start at 100 times the index, so group 4 with four brushes holds 400 to 403. Groups keep
// distinct ids as long as none has more than 100 brushes.
BrushGroupInfo groupOf(int index, int brushes)
{
    BrushGroupInfo g;
    g.index = index;
    g.displayName = IString(L"Set");
    g.brushes = icons(brushes, static_cast<std::uint32_t>(100 * index));
    return g;
}

// The brush tool's switching, without the tool.
class PaneBrushLink final : public TpBrushLink {
public:
    // The calls go straight to TpBrush, so a pick made through the link changes the real brush
    // queue and the tests can check it with TpBrush::queueHead.
    const awBrushPreset& GetBrushPreset() override { return TpBrush::GetBrushPreset(); }
    unsigned getQueueHead() override { return TpBrush::queueHead(); }
    bool SetAndEnqueueBrush(std::uint32_t id) override { return TpBrush::SetAndEnqueueBrush(id); }
    int getCaptureMode() override { return 0; }
};

class PaneToolLink final : public TpToolLink {
public:
    // There is no tool behind this link: getTool answers null and the notices do nothing, so the
    // pane is driven without any tool reacting to it.
    TpToolRole* getTool(int) override { return nullptr; }
    void exitProblemModes(bool) override {}
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    void makeToolCurrent(int) override {}
    void deactivateShapeTools() override {}
};

// --- the layouts alone

struct LayoutCase {
    int brushes;
    int rows;
    int height;
};

// The height is 73 plus 40 for each row of 18 slots, with at least one row. So 18 brushes give 73
// + 40 = 113, 19 start a second row and give 153, and an empty group still has the height of one
// row.
TEST(TpBrushLayoutsTest, AGroupIsSeventyThreePlusFortyARow)
{
    for (const LayoutCase& c : {LayoutCase{18, 1, 113}, LayoutCase{19, 2, 153}, LayoutCase{36, 2, 153}, LayoutCase{0, 1, 113}}) {
        TpBrushGroupContainer container("BrushGroupContainer", {groupOf(0, c.brushes)}, 0, nullptr);
        TpBrushGroupLayout* group = container.groups()[0];
        EXPECT_EQ(group->numVisibleRows(), c.rows) << c.brushes;
        EXPECT_EQ(container.getFullHeight(true), c.height) << c.brushes;
        double w = 0, h = 0;
        ASSERT_TRUE(group->getSize(w, h));
        EXPECT_EQ(h, c.height) << c.brushes;
        // Every row keeps its 18 slots; those past the brushes are hidden.
        int shown = 0;
        for (TpBrushSubgroupLayout* row : group->subgroups()) {
            EXPECT_EQ(row->items().size(), 18);
            for (TpBrushLayoutItem* slot : row->items())
                shown += slot->isVisible() ? 1 : 0;
        }
        // An empty group shows one slot although it has no brush: the drop place.
        EXPECT_EQ(shown, c.brushes == 0 ? 1 : c.brushes);
    }
}

TEST(TpBrushLayoutsTest, AnEmptyGroupKeepsOneDropPlace)
{
    TpBrushGroupContainer container("BrushGroupContainer", {groupOf(0, 0)}, 0, nullptr);
    TpBrushGroupLayout* group = container.groups()[0];
    TpBrushLayoutItem* place = group->backBrushItem();
    ASSERT_NE(place, nullptr);
    // The id -1 marks a slot that holds no brush. It must still be visible and hitable, or nothing
    // could be dropped into an empty set.
    EXPECT_EQ(place->getId(), -1);
    EXPECT_TRUE(place->isVisible());
    EXPECT_TRUE(place->isHitable());
    // Emptied by a refresh, a group of brushes keeps the place too.
    TpBrushGroupContainer full("BrushGroupContainer", {groupOf(1, 3)}, 0, nullptr);
    full.refresh({groupOf(1, 0)});
    TpBrushLayoutItem* again = full.groups()[0]->backBrushItem();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getId(), -1);
    // The place is the first slot of the first row, the one that held brush 100 before the
    // refresh, and not an extra item.
    EXPECT_EQ(again, full.groups()[0]->subgroups()[0]->items()[0]);
}

TEST(TpBrushLayoutsTest, AShortListGetsAPlaceholderUpToTheMinimumHeight)
{
    // The three groups have one row each, 3 * 113 = 339, and the placeholder fills the rest up to
    // 633, which is 294. getFullHeight(true) leaves the placeholder out and getFullHeight(false)
    // counts it.
    TpBrushGroupContainer container("BrushGroupContainer", {groupOf(0, 3), groupOf(1, 18), groupOf(2, 1)}, 633, nullptr);
    ASSERT_NE(container.placeholder(), nullptr);
    double w = 0, h = 0;
    ASSERT_TRUE(container.placeholder()->getSize(w, h));
    EXPECT_EQ(h, 294);
    EXPECT_EQ(container.getFullHeight(true), 339);
    EXPECT_EQ(container.getFullHeight(false), 633);
    // Enough groups leave no placeholder.
    std::vector<BrushGroupInfo> many;
    // Six groups of one row are 6 * 113 = 678 high, already more than the minimum of 633.
    for (int i = 0; i < 6; ++i)
        many.push_back(groupOf(i, 18));
    TpBrushGroupContainer tall("BrushGroupContainer", many, 633, nullptr);
    EXPECT_EQ(tall.placeholder(), nullptr);
    EXPECT_EQ(tall.getFullHeight(false), 678);
}

TEST(TpBrushLayoutsTest, FewerGroupsHideTheLastAndMoreShowThemAgain)
{
    std::vector<BrushGroupInfo> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(groupOf(i, 4));
    TpBrushGroupContainer container("BrushGroupContainer", five, 633, nullptr);
    // The pointer is kept over both refreshes: a group that drops out of the list is hidden and
    // not deleted, and the same layout is shown again when the list grows.
    TpBrushGroupLayout* fifth = container.groups()[4];
    container.refresh({five.begin(), five.begin() + 4});
    EXPECT_FALSE(fifth->isVisible());
    EXPECT_EQ(container.getBrushGroupId(400), 4) << "hidden groups are still searched";
    five[4].brushes = icons(20, 900);
    container.refresh(five);
    EXPECT_EQ(container.groups().size(), 5);
    EXPECT_TRUE(fifth->isVisible());
    EXPECT_EQ(fifth->numVisibleRows(), 2);
    // Ids 900 to 919 fill 18 slots of the first row and two of the second. 919 is at index 19, so
    // it sits in row 1 at slot 1.
    EXPECT_EQ(container.getBrushItem(919), fifth->subgroups()[1]->items()[1]);
}

TEST(TpBrushLayoutsTest, QuickLinesSplitTheRecordsAndShowTheirTopEight)
{
    // The records are dealt out in blocks, not in turn: 36 over two lines gives 0 to 17 to the
    // first and 18 to 35 to the second.
    TpBrushLineContainerLayout container(icons(36), 2);
    aw::vector<TpBrushLineLayout*> lines;
    container.getBrushLines(lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->items().size(), 18);
    EXPECT_EQ(lines[1]->items()[0]->getId(), 18);
    EXPECT_EQ(lines[0]->getFullHeight(), 720);
    // y runs upwards and record 0 is at the top. A line of 18 is 18 * 40 = 720 high and shows 8 *
    // 40 = 320, so its top eight start at y = 720 - 320 = 400.
    EXPECT_EQ(lines[0]->getDefaultVisibleRect(), awUI::Rectangle(0, 400, 40, 320));
    TpBrushLineLayout five("five", icons(5));
    // Five brushes are only 200 high. The view stays 320 high and level with the top, so it begins
    // at 200 - 320 = -120, with the free space below the brushes.
    EXPECT_EQ(five.getDefaultVisibleRect(), awUI::Rectangle(0, -120, 40, 320));
    // The top item is record 0.
    awUI::Rectangle top, bottom;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(five.items()[0]->getPos(x0, y0));
    ASSERT_TRUE(five.items()[4]->getPos(x1, y1));
    EXPECT_GT(y0, y1);
    // The container's size: the lines side by side, one unit apart, as high as a line shows.
    EXPECT_EQ(container.getFullWidth(), 81);
    // Two lines of 40 and one gap of 1 make 81; three lines below have two gaps, 120 + 2 = 122.
    EXPECT_EQ(container.getFullHeight(), 320);
    EXPECT_EQ(container.getDefaultVisibleRect(), awUI::Rectangle(0, 0, 81, 320));
    EXPECT_EQ(TpBrushLineContainerLayout(icons(36), 3).getFullWidth(), 122);
    TpBrushLineContainerLayout odd(icons(37), 2);
    // The lines are equally long and a remainder is left out: 37 records over two lines give 18
    // each, so id 36 has no slot. One record over two lines gives 1 / 2 = 0 and no slot at all.
    EXPECT_EQ(odd.getBrushItem(36), nullptr);
    TpBrushLineContainerLayout one(icons(1), 2);
    EXPECT_EQ(one.getBrushItem(0), nullptr);
}

TEST(TpBrushLayoutsTest, AShorterQuickListEmptiesTheSurplusSlots)
{
    TpBrushLineContainerLayout container(icons(36), 2);
    // The 30 records, with ids 50 to 79, are split into 15 a line. Both lines keep their 18 slots
    // and the last three of each are emptied; the second line now starts with 50 + 15 = 65.
    container.refresh(icons(30, 50));
    aw::vector<TpBrushLineLayout*> lines;
    container.getBrushLines(lines);
    for (TpBrushLineLayout* line : lines) {
        ASSERT_EQ(line->items().size(), 18);
        for (int i = 0; i < 18; ++i) {
            TpBrushLayoutItem* item = line->items()[i];
            EXPECT_EQ(item->isVisible(), i < 15) << i;
            EXPECT_EQ(item->isHitable(), i < 15) << i;
            if (i >= 15) {
                // A surplus slot loses its id and its picture's name as well as being hidden, so a
                // search by id cannot find the brush that was there before.
                EXPECT_EQ(item->getId(), -1);
                EXPECT_TRUE(TpBrushItemImageRep::asMe(item->itemRep())->getImagesName()[0].isEmpty());
            }
        }
    }
    EXPECT_EQ(lines[1]->items()[0]->getId(), 65);
    // Growing back shows them again.
    container.refresh(icons(36, 50));
    EXPECT_TRUE(lines[1]->items()[17]->isVisible());
    // With 36 records from id 50 the second line starts at 68, so its last slot holds 68 + 17 =
    // 85.
    EXPECT_EQ(lines[1]->items()[17]->getId(), 85);
}

// --- the pane

class TpBrushPaneTest : public CanvasFixture {
protected:
    // Puts the shared state back to a known start: factory brushes, brush 0 in use, no stored
    // place for the pane and a new controller. The singletons outlive a test, so whatever a test
    // changes in them has to be put back here or in TearDown.
    void SetUp() override
    {
        makeCanvas(80, 60);
        store().reset();
        (void)TpBrushManager::instance().getQuickAccessBrushes(true);
        TpBrushLink::sInstall(&brushLink);
        TpToolLink::sInstall(&tools);
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(0));
        world.main.setFrame(awUI::Rectangle(0, 0, 1680, 1050));
        TpModelessDialogManager& dialogs = TpModelessDialogManager::theOne();
        const int never = TpModelessDialogManager::kNeverPlaced;
        // With no stored place or size the pane works out its default frame from the main window,
        // which is why that window's frame is set first.
        dialogs.setBrushPalettePosition(never, never);
        dialogs.setBrushPaletteSize(never, never);
        dialogs.setBrushPaletteDockPosition(0);
        // Drops a controller left by an earlier test, so that the one fetched below starts from
        // the state set up here.
        TpBrushPaneController::sDestroy();
        // The brush notices reach the pane through the panel link, as in the program.
        formerLink = TpPanelLink::sInstalled();
        TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushPalette, &TpBrushPanelPart::sPart());
        TpPanelLinkRouter::sInstall();
        controller = TpBrushPaneController::instance();
        playback = awPlaybackManager::instance();
        // Recording starts last, so the choice of brush 0 above is not in the list. What
        // recordedBrushes returns then comes from the pane and from the test's own actions.
        playback->startRecording();
    }
    void TearDown() override
    {
        playback->stopRecording();
        // The panes are closed while their controller and the links still exist. Only then is the
        // controller destroyed and the links taken out.
        TpPaneMgr::instance()->closeAllPanes();
        TpBrushPaneController::sDestroy();
        TpPanelLinkRouter::sRouter().clear();
        TpPanelLinkRouter::sUninstall();
        TpPanelLink::sInstall(formerLink);
        // The installed links point at members of this fixture, so they must be gone before the
        // fixture is.
        TpToolLink::sInstall(nullptr);
        TpBrushLink::sInstall(nullptr);
        CanvasFixture::TearDown();
    }
    static TpBrushPresets& store() { return *TpBrushPresets::theOne(); }

    // Shows the pane through the controller and then looks it up in its slot, the way the program
    // gets it. Tests that need an extra brush set add it before this call, so that the library is
    // built with it.
    void showPane()
    {
        controller->show();
        pane = dynamic_cast<TpBrushPane*>(TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot));
        ASSERT_NE(pane, nullptr);
        world.keepImpl(*pane);
        ASSERT_TRUE(pane->isInitialised());
    }
    // The next start, as the program makes it: the pane placed while the window's inside is
    // still where the program put it, then the window manager framing the window (its inside
    // moves down under the title bar) and carrying the panes docked on it along.
    void startAgain(awUI::Rectangle const& placed, awUI::Rectangle const& framed)
    {
        // The window of the next start knows nothing of the panes of this one.
        if (TpPane* old = TpPaneMgr::instance()->slotPane(TpBrushPane::kSlot))
            world.main.dockedTargets()->removeDockTarget(old);
        TpPaneMgr::instance()->closeAllPanes();
        // The stored place in TpModelessDialogManager is not reset here, since it is what carries
        // the pane's position from one start to the next.
        TpBrushPaneController::sDestroy();
        world.main.setFrame(placed);
        controller = TpBrushPaneController::instance();
        showPane();
        world.main.setFrame(framed);
        world.main.handleMoveDone(&world.main);
    }
    // One drawing pass over the whole pane into a picture of its size.
    aw::Reference<awUI::Image> draw()
    {
        // The picture is as large as the pane's present frame, so it grows with an open library.
        // Tests also call this for what a pass does besides painting: the first one puts the
        // current brush to use, and the drag tests read the drop target after one.
        const awUI::Rectangle f = pane->getFrame();
        aw::Reference<awUI::Image> target =
            awUI::awUIImageUtil::create(static_cast<int>(f.width()), static_cast<int>(f.height()), nullptr);
        aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(pane, target.get()));
        pane->visit(ctx.get());
        return target;
    }
    std::uint32_t pixel(awUI::Image* image, double x, double y)
    {
        auto const* px = static_cast<std::uint32_t const*>(image->memImg()->getDataPtr());
        // Reads one 32-bit pixel from rows that are exactly width pixels long. Fractions of x and
        // y are cut off.
        return px[static_cast<int>(y) * image->width() + static_cast<int>(x)];
    }
    // Gives a point in the pane's coordinates, at the fractions fx and fy of the item's region.
    // The point is only good until the next scroll or resize, so tests scroll first and ask
    // afterwards.
    awLinear::Point2 middleOf(awUI::WindowLayoutItem* item, double fx = 0.5, double fy = 0.5)
    {
        awUI::Rectangle r;
        EXPECT_TRUE(TpPaneUtil::itemRegion(pane, item, r)) << item->name().asChar();
        return awLinear::Point2(r.x() + r.width() * fx, r.y() + r.height() * fy);
    }
    // Events carry both a pane point and a screen point; the second is the first moved by the
    // origin of the pane's frame.
    awLinear::Point2 screen(awLinear::Point2 p)
    {
        const awUI::Rectangle f = pane->getFrame();
        return awLinear::Point2(f.x() + p.x, f.y() + p.y);
    }
    void hover(awLinear::Point2 p)
    {
        awUI::MouseEvent e = move(p, screen(p));
        pane->onMouseEvent(e);
    }
    void pressAt(awLinear::Point2 p, int clicks = 1)
    {
        // The pointer moves to the spot before the button goes down, as a real mouse does, so the
        // pane knows what is under it when the press arrives.
        hover(p);
        awUI::MouseEvent e = press(p, screen(p), awUI::MouseEvent::eLeft, clicks);
        pane->onMouseEvent(e);
    }
    void dragTo(awLinear::Point2 p)
    {
        awUI::MouseEvent e = drag(p, screen(p));
        pane->onMouseEvent(e);
    }
    void releaseAt(awLinear::Point2 p)
    {
        awUI::MouseEvent e = release(p, screen(p));
        pane->onMouseEvent(e);
    }
    void click(awUI::WindowLayoutItem* item)
    {
        // The point is taken once, before the press, so that press and release fall on the same
        // spot even when the press changes the layout.
        const awLinear::Point2 p = middleOf(item);
        pressAt(p);
        releaseAt(p);
    }
    // Lists the brush ids of the recorded brush changes, oldest first, and passes over other kinds
    // of action. A pick that changes nothing in this list was not recorded.
    std::vector<std::uint32_t> recordedBrushes()
    {
        std::vector<std::uint32_t> ids;
        awActionList& list = playback->getActions();
        for (int i = 0; i < list.numItems(); ++i)
            if (auto* change = dynamic_cast<TpChangeBrushAction*>(list.at(i)))
                ids.push_back(change->brushId());
        return ids;
    }
    TpBrushLineLayout* line(int i) { return pane->brushLines()[i]; }
    awUI::Rectangle view(awUI::WindowLayout* layout) { return pane->visibleRect(layout); }
    // A user set with n new brushes after the last set; its index.
    int userSet(int n)
    {
        // The set is inserted after the last index and its own index is read from the new count.
        // The tests use the same number for the store's group and for the pane's groups().
        EXPECT_TRUE(store().insertGroup(IString(), store().getGroupCount() - 1, false));
        const int g = store().getGroupCount() - 1;
        for (int i = 0; i < n; ++i) {
            awBrushPreset values = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eBrush);
            std::uint32_t id = 0;
            EXPECT_TRUE(store().createBrush(g, values, values, id, false, false, IString()));
        }
        return g;
    }
    TpBrushLayoutItem* libraryIcon(std::uint32_t id) { return pane->groupContainer()->getBrushItem(static_cast<int>(id)); }
    // Scrolls the library so that the item shows.
    void scrollLibraryTo(awUI::WindowLayoutItem* item)
    {
        // Tries 101 slider positions from top to end and stops at the first one that shows at
        // least 39 of the icon's 40 units; the spare unit allows for rounding. The library stays
        // scrolled there, so points taken earlier no longer fit.
        for (int step = 0; step <= 100; ++step) {
            pane->onSliderScroll(nullptr, step / 100.0);
            awUI::Rectangle region, visible;
            if (TpPaneUtil::itemVisibleRegion(pane, pane->groupContainer(), item, region, visible) && visible.height() >= 39)
                return;
        }
        ADD_FAILURE() << "the item never shows";
    }

    actiontest::ScopedActionSeams seams;
    // Stands in for the pictures on disk: it notes what was loaded and gives a picture a colour
    // that pixelOf finds by file name, so a test can tell which picture was drawn at a point.
    TpRecordingResources resources;
    PaneWorld world;
    PaneBrushLink brushLink;
    PaneToolLink tools;
    TpBrushPaneController* controller = nullptr;
    awPlaybackManager* playback = nullptr;
    // Set by showPane and null until then. The pane belongs to the pane manager, and startAgain
    // replaces it, so a copy of this pointer must not be kept over a restart.
    TpBrushPane* pane = nullptr;
    TpPanelLink* formerLink = nullptr;
};

// brushPane() makes the pane without showing it, so it is already the controller's view but has no
// items. Refreshes that arrive at this stage must neither build the items nor pick a brush.
TEST_F(TpBrushPaneTest, BeforeItsItemsAreBuiltTheRefreshesDoNothing)
{
    TpBrushPane* made = TpPaneMgr::instance()->brushPane();
    EXPECT_EQ(controller->view(), made);
    made->refreshAllBrushes();
    made->refreshBrush(0);
    EXPECT_FALSE(made->isInitialised());
    EXPECT_TRUE(recordedBrushes().empty());
}

TEST_F(TpBrushPaneTest, AFreshPaneStandsAtTheWindowsLeftEdgeWithTheFactoryBrushes)
{
    showPane();
    EXPECT_EQ(pane->paletteNoScrollHeight(), 71);
    // The height is 71 for everything but the lines plus 320 for eight brushes, 391. With y
    // upwards the bottom edge is at 1050 - 391 - 160 = 499.
    EXPECT_EQ(pane->getFrame(), awUI::Rectangle(0, 1050 - 391 - 160, 83, 391));
    ASSERT_EQ(pane->brushLines().size(), 2);
    EXPECT_EQ(line(0)->items().size(), 18);
    EXPECT_EQ(view(line(0)), awUI::Rectangle(0, 400, 40, 320));
    EXPECT_FALSE(pane->isLibraryShown());
    // The first drawing starts with the brush in use, as one recorded change.
    draw();
    // SetUp chose brush 0 before recording began, so this single entry was made by the drawing
    // pass itself.
    EXPECT_EQ(recordedBrushes(), std::vector<std::uint32_t>{0});
    EXPECT_EQ(pane->currentBrushId(), 0);
    TpBrushLayoutItem* first = line(0)->items()[0];
    EXPECT_EQ(first->getId(), 0);
    // The pressed state marks the brush in use, so it must show although nobody has clicked yet.
    EXPECT_EQ(first->itemRep()->state(), awUI::WindowLayoutItemRep::ePressed);
    // The icons' pictures came through the resources, the selected one in its selected look.
    EXPECT_GT(resources.loaded.size(), 10u);
}

TEST_F(TpBrushPaneTest, AStoredFrameKeepsItsPlaceAndHeightButNotItsWidth)
{
    // The stored width of 300 is not used: the pane opens 83 wide, the width its two lines need,
    // while the place and the height of 500 are kept.
    TpModelessDialogManager::theOne().setBrushPalettePosition(100, 200);
    TpModelessDialogManager::theOne().setBrushPaletteSize(300, 500);
    TpBrushPane* made = TpPaneMgr::instance()->brushPane();
    awUI::Rectangle frame;
    ASSERT_TRUE(made->getDefaultFrame(frame));
    EXPECT_EQ(frame, awUI::Rectangle(100, 200, 83, 500));
    // Half stored is never stored.
    TpModelessDialogManager::theOne().setBrushPaletteSize(TpModelessDialogManager::kNeverPlaced,
                                                         TpModelessDialogManager::kNeverPlaced);
    ASSERT_TRUE(made->getDefaultFrame(frame));
    // The place (100, 200) is still stored, but without a size the whole frame falls back to the
    // default, 499 being 1050 - 391 - 160.
    EXPECT_EQ(frame, awUI::Rectangle(0, 499, 83, 391));
}

// Start after start the pane comes back where it was at the last quit, docked on either edge or
// floating, though the window manager moves the window's inside after the panes were placed; its
// stored place stays the same too.
TEST_F(TpBrushPaneTest, StartAfterStartThePaneComesBackWhereItWasLeft)
{
    // The window's inside as placed, and framed under a title bar of 19 points (y upwards).
    const awUI::Rectangle placed(0, 0, 1680, 1050), framed(0, 0, 1680, 1031);
    // The window carries what is docked on it, as the program's does.
    world.main.posAlgs().add(new awUI::WindowPosDockAlg);
    world.main.raiseWindow();
    const struct {
        const char* name;
        double toX; // the left edge it is moved to, -1: where it is
        double dy;
        int dock;
    } rows[] = {
        {"docked on the left, where a first start puts it", -1, 0, awUI::DockAttribute::eLeft},
        {"moved down the left edge", -1, -120, awUI::DockAttribute::eLeft},
        {"floating", 400, 30, 0},
        {"docked on the right", 1680 - 83, 60, awUI::DockAttribute::eRight},
    };
    // The rows build on one another: each starts where the one before left the pane. So the second
    // moves it down the left edge from the default place, and the last takes it from floating to
    // the right edge at 1680 - 83 = 1597.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        startAgain(placed, framed);
        const awUI::Rectangle at = pane->getFrame();
        // movePane takes a distance, so a target x is turned into the difference from the present
        // left edge, and -1 becomes no sideways move.
        ASSERT_TRUE(controller->movePane(row.toX < 0 ? 0 : row.toX - at.x(), row.dy));
        const awUI::Rectangle left = pane->getFrame();
        ASSERT_EQ(pane->getDockPos(&world.main), row.dock);
        int x = 0, y = 0;
        TpModelessDialogManager::theOne().getBrushPalettePosition(x, y);
        // The stored place is compared too, since the frame alone could look right while the
        // stored value creeps.
        const awPoint stored{x, y};
        // Several starts are needed to show a drift. The window's top moves by 19 points between
        // placing and framing, so an error of that size would grow to 57 after three starts.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            startAgain(placed, framed);
            EXPECT_EQ(pane->getFrame(), left);
            EXPECT_EQ(pane->getDockPos(&world.main), row.dock);
            TpModelessDialogManager::theOne().getBrushPalettePosition(x, y);
            EXPECT_EQ(x, stored.x);
            EXPECT_EQ(y, stored.y);
        }
    }
}

// A kept place that lies off the screen (a larger screen or a second one gone) opens on the
// screen, whole.
TEST_F(TpBrushPaneTest, AKeptPlaceOffTheScreenOpensOnIt)
{
    TpModelessDialogManager& dialogs = TpModelessDialogManager::theOne();
    const int never = TpModelessDialogManager::kNeverPlaced;
    // The four places lie off the left, right, bottom and top of the screen, with y upwards.
    for (const awPoint kept : {awPoint{-400, 300}, awPoint{3000, 300}, awPoint{100, -900}, awPoint{100, 5000}}) {
        SCOPED_TRACE(std::to_string(kept.x) + "," + std::to_string(kept.y));
        dialogs.setBrushPalettePosition(kept.x, kept.y);
        dialogs.setBrushPaletteSize(83, 391);
        // Without a dock side or dock offset only the kept place decides where the pane opens.
        dialogs.setBrushPaletteDockPosition(0);
        dialogs.setBrushPaletteDockOffset(never, never);
        // The window gets the same frame before and after the pane is placed, so nothing but the
        // pane's own correction can bring it onto the screen.
        startAgain(world.main.getFrame(), world.main.getFrame());
        const awUI::Rectangle f = pane->getFrame();
        EXPECT_EQ(f.height(), 391);
        // The test platform's screen: 1920 x 1200 at the origin.
        EXPECT_TRUE(f.x() >= 0 && f.y() >= 0 && f.x() + f.width() <= 1920 && f.y() + f.height() <= 1200)
            << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    }
}

TEST_F(TpBrushPaneTest, TheLibraryOpensTowardsTheWindowsMiddleAndClosingRestoresTheFrame)
{
    showPane();
    const awUI::Rectangle left = pane->getFrame();
    pane->onToggleLibrary();
    EXPECT_TRUE(pane->isLibraryShown());
    EXPECT_EQ(pane->librarySide(), 1);
    // The pane is left of the window's middle, so its left edge stays and the 777 of the library
    // is added on the right. getPaletteFrame still gives the frame without the library, the one
    // that closing returns to.
    EXPECT_EQ(pane->getFrame(), awUI::Rectangle(left.x(), left.y(), left.width() + 777, left.height()));
    EXPECT_EQ(pane->getPaletteFrame(), left);
    EXPECT_EQ(std::string(pane->getLibToggleTooltip().asUTF8()), "Hide Brush Library");
    // The header shows the current brush's stroke preview: the engine's picture, drawn.
    aw::Reference<awUI::Image> shot = draw();
    awUI::Image* preview = pane->brushPreview()->itemRep()->image();
    ASSERT_NE(preview, nullptr);
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, pane->brushPreview(), r));
    int inked = 0, same = 0;
    auto const* pv = static_cast<std::uint32_t const*>(preview->memImg()->getDataPtr());
    // Every third pixel is sampled each way, 102 by 40 or 4080 points. The corner pixel serves as
    // the background colour and alpha is masked off for the stroke, while the comparison with the
    // drawn pane uses the whole pixel. More than 2000 matches leaves room for parts drawn
    // differently.
    for (int y = 0; y < 118; y += 3)
        for (int x = 0; x < 306; x += 3) {
            const std::uint32_t p = pv[y * preview->width() + x];
            inked += (p & 0xffffff) != (pv[0] & 0xffffff) ? 1 : 0;
            same += pixel(shot.get(), r.x() + x, r.y() + y) == p ? 1 : 0;
        }
    EXPECT_GT(inked, 20) << "a stroke in the preview";
    EXPECT_GT(same, 2000) << "drawn into the pane";
    pane->onToggleLibrary();
    EXPECT_EQ(pane->getFrame(), left);

    // A pane right of the middle opens the library on its left.
    const awUI::Rectangle right(1500, 300, 83, 391);
    // 1500 is right of the window's middle at 840, so the library grows to the left: x becomes
    // 1500 - 777 = 723 and the palette keeps its place on the screen.
    pane->setFrame(right);
    pane->onToggleLibrary();
    EXPECT_EQ(pane->librarySide(), 0);
    EXPECT_EQ(pane->getFrame(), awUI::Rectangle(1500 - 777, 300, 83 + 777, 391));
    EXPECT_EQ(pane->getPaletteFrame(), right);
    // The palette stays on the right: its icons are palette icons, the library's are not.
    EXPECT_TRUE(pane->isBrushItemInPalette(line(0)->items()[0]));
    EXPECT_FALSE(pane->isBrushItemInPalette(libraryIcon(0)));
    // Hiding the pane with the library open must close the library first, otherwise the wide frame
    // would be taken for the palette's own.
    pane->hideWindow();
    EXPECT_FALSE(pane->isLibraryShown());
    EXPECT_EQ(pane->getFrame(), right);
}

TEST_F(TpBrushPaneTest, TheBottomBarSnapsThePaletteToWholeBrushes)
{
    showPane();
    const int n = pane->paletteNoScrollHeight();
    struct Case {
        int asked;
        int kept;
    };
    // n is the height without the lines, 71, so the added number is what the lines get. It is
    // rounded to the nearest 40 with the half going up: 100 is two and a half brushes and becomes
    // 120, while 99 becomes 80.
    for (Case c : {Case{n + 119, n + 120}, Case{n + 100, n + 120}, Case{n + 99, n + 80}, Case{n + 320, n + 320}}) {
        const awUI::Rectangle before = pane->getFrame();
        pane->onBottomResize(c.asked);
        // During the drag the height follows the pointer exactly; the snap comes only when the bar
        // is let go.
        EXPECT_EQ(pane->getFrame().height(), c.asked);
        pane->onStopBottomResize();
        const awUI::Rectangle after = pane->getFrame();
        EXPECT_EQ(after.height(), c.kept) << c.asked;
        // With y upwards the top edge is y plus height, so a change of height has to move y by the
        // same amount the other way.
        EXPECT_EQ(after.y() + after.height(), before.y() + before.height()) << "the top edge stays";
        EXPECT_EQ(view(line(0)).height(), c.kept - n);
        EXPECT_EQ(static_cast<int>(view(line(0)).y()) % 40, 0);
        // The top of the lines stays in view.
        EXPECT_EQ(view(line(0)).y() + view(line(0)).height(), 720);
    }
}

// A slip of 14 is less than half a brush, 20, so the line settles back where it was and the press
// still counts as a click. The next test uses the same gesture with 20, which scrolls.
TEST_F(TpBrushPaneTest, AClickOnAQuickBrushPicksItAndASmallSlipStillCounts)
{
    showPane();
    draw();
    TpBrushLayoutItem* third = line(0)->items()[2];
    const std::uint32_t id = static_cast<std::uint32_t>(third->getId());
    const awUI::Rectangle before = view(line(0));
    const awLinear::Point2 p = middleOf(third);
    pressAt(p);
    dragTo(awLinear::Point2(p.x, p.y - 14));
    releaseAt(awLinear::Point2(p.x, p.y - 14));
    // The 0 comes from the first drawing pass and the id from the click, so the click was recorded
    // exactly once.
    EXPECT_EQ(recordedBrushes(), (std::vector<std::uint32_t>{0, id}));
    EXPECT_EQ(TpBrush::queueHead(), id);
    EXPECT_EQ(view(line(0)), before);
    EXPECT_EQ(pane->currentBrushId(), static_cast<int>(id));
    EXPECT_EQ(third->itemRep()->state(), awUI::WindowLayoutItemRep::ePressed);
    EXPECT_EQ(line(0)->items()[0]->itemRep()->state(), awUI::WindowLayoutItemRep::eNormal);
}

TEST_F(TpBrushPaneTest, ALongerDragScrollsTheLineByWholeBrushesAndPicksNothing)
{
    showPane();
    draw();
    // The line shows its bottom part, so it can move up by a brush.
    pane->scrolledLayouts().scrollLayout(line(1), awUI::Rectangle(0, 0, 40, 320));
    // With the view at the bottom, y from 0 to 320, slots 10 to 17 show. Slot 14 lies from 120 to
    // 160, well inside.
    TpBrushLayoutItem* item = line(1)->items()[14];
    const awLinear::Point2 p = middleOf(item);
    pressAt(p);
    dragTo(awLinear::Point2(p.x, p.y - 20));
    releaseAt(awLinear::Point2(p.x, p.y - 20));
    // The drag of 20 is rounded up to a whole brush, so the view moves from 0 to 40, and the
    // release does not pick the brush under the pointer.
    EXPECT_EQ(view(line(1)).y(), 40);
    EXPECT_EQ(recordedBrushes(), std::vector<std::uint32_t>{0});
    // At its top end it cannot move further: the click then lands.
    pane->scrolledLayouts().scrollLayout(line(1), awUI::Rectangle(0, 400, 40, 320));
    const awLinear::Point2 q = middleOf(line(1)->items()[0]);
    pressAt(q);
    releaseAt(awLinear::Point2(q.x, q.y - 10));
    EXPECT_EQ(view(line(1)).y(), 400);
    EXPECT_EQ(recordedBrushes().size(), 2u);
}

TEST_F(TpBrushPaneTest, ALibraryBrushDroppedOnAQuickSlotTakesItOrSwaps)
{
    showPane();
    draw();
    click(pane->libToggle());
    ASSERT_TRUE(pane->isLibraryShown());
    // A library brush that has no quick slot.
    std::uint32_t outside = 0;
    // Looks through the library for a brush that is in no quick slot. Id 0 is passed over because
    // 0 means "none found" here and is also the brush already in use.
    for (int g = 0; g < store().getGroupCount() && outside == 0; ++g)
        for (int i = 0; i < store().getBrushCount(g); ++i) {
            const std::uint32_t id = store().getId(g, i);
            bool quick = false;
            for (int q = 0; q < store().getQuickBrushCount(); ++q)
                quick = quick || store().getQuickBrushId(q) == id;
            if (!quick && id != 0) {
                outside = id;
                break;
            }
        }
    ASSERT_NE(outside, 0u);
    TpBrushLayoutItem* dragged = libraryIcon(outside);
    ASSERT_NE(dragged, nullptr);
    scrollLibraryTo(dragged);
    const std::uint32_t slotId = store().getQuickBrushId(1);
    const awLinear::Point2 from = middleOf(dragged);
    pressAt(from);
    // Picked at once, on the press.
    EXPECT_EQ(recordedBrushes().back(), outside);
    EXPECT_TRUE(pane->isDragStarted());
    TpBrushLayoutItem* slot = line(0)->items()[1];
    const awLinear::Point2 to = middleOf(slot);
    // A first short move gets the drag under way and brings up its cursor before the pointer goes
    // to the slot.
    dragTo(awLinear::Point2(from.x + 30, from.y));
    EXPECT_NE(pane->dragCursor(), nullptr);
    EXPECT_EQ(std::string(pane->dragCursor()->getCursorName().asUTF8()), "BrushPane.Preview");
    dragTo(to);
    EXPECT_TRUE(pane->isDragOverTarget());
    // The drop target is read after a drawing pass, because accepting the drag and naming the slot
    // are two steps: isDragOverTarget answers already after the move, dropTarget after the pass.
    aw::Reference<awUI::Image> shot = draw();
    EXPECT_EQ(TpBrushPane::dropTarget(), slot);
    // The drop preview lies over the slot.
    const awUI::Rectangle r = [&] {
        awUI::Rectangle region;
        TpPaneUtil::itemRegion(pane, slot, region);
        return region;
    }();
    EXPECT_EQ(pixel(shot.get(), r.x() + 1, r.y() + 1), TpRecordingResources::pixelOf("palette_brush_drop_preview.png"));
    releaseAt(to);
    EXPECT_EQ(store().getQuickBrushId(1), outside);
    EXPECT_EQ(line(0)->items()[1]->getId(), static_cast<int>(outside));
    EXPECT_EQ(line(0)->items()[1]->itemRep()->state(), awUI::WindowLayoutItemRep::ePressed);
    // The release must clear the drag flag, the cursor and the dragged item together, or the next
    // press would meet a drag that is already over.
    EXPECT_FALSE(pane->isDragStarted());
    EXPECT_EQ(pane->dragCursor(), nullptr);
    EXPECT_EQ(pane->dragAndDrop().dragItem(), nullptr);

    // The same brush dropped on another slot: the two swap.
    TpBrushLayoutItem* again = libraryIcon(outside);
    scrollLibraryTo(again);
    const awLinear::Point2 from2 = middleOf(again);
    pressAt(from2);
    TpBrushLayoutItem* other = line(0)->items()[3];
    // The id is read before the drop, since afterwards this slot holds the dragged brush. The
    // brush came from slot 1, so slot 1 must get otherId: a brush has one quick slot at a time.
    const std::uint32_t otherId = static_cast<std::uint32_t>(other->getId());
    dragTo(awLinear::Point2(from2.x + 30, from2.y));
    dragTo(middleOf(other));
    draw();
    releaseAt(middleOf(other));
    EXPECT_EQ(store().getQuickBrushId(3), outside);
    EXPECT_EQ(store().getQuickBrushId(1), otherId);
    (void)slotId;
}

TEST_F(TpBrushPaneTest, ADropWithoutANotedTargetMovesNothing)
{
    showPane();
    draw();
    click(pane->libToggle());
    // The whole quick list is copied, so that a swap between two other slots would be noticed as
    // well.
    std::vector<std::uint32_t> quick;
    for (int q = 0; q < store().getQuickBrushCount(); ++q)
        quick.push_back(store().getQuickBrushId(q));
    // A library brush that also has a quick slot, dragged over that slot: no preview, no drop.
    const std::uint32_t id = store().getQuickBrushId(2);
    TpBrushLayoutItem* dragged = libraryIcon(id);
    ASSERT_NE(dragged, nullptr);
    scrollLibraryTo(dragged);
    pressAt(middleOf(dragged));
    TpBrushLayoutItem* own = line(0)->items()[2];
    dragTo(awLinear::Point2(middleOf(dragged).x + 30, middleOf(dragged).y));
    dragTo(middleOf(own));
    // The line accepts library brushes in general and so reports a target. That this slot already
    // holds the dragged brush is only found for the single slot, which is why dropTarget is null
    // after the pass and the release does nothing.
    EXPECT_TRUE(pane->isDragOverTarget()) << "the line accepts";
    draw();
    EXPECT_EQ(TpBrushPane::dropTarget(), nullptr);
    releaseAt(middleOf(own));
    std::vector<std::uint32_t> after;
    for (int q = 0; q < store().getQuickBrushCount(); ++q)
        after.push_back(store().getQuickBrushId(q));
    EXPECT_EQ(after, quick);
    EXPECT_FALSE(pane->isDragStarted());
    EXPECT_EQ(pane->dragAndDrop().dragItem(), nullptr);
}

TEST_F(TpBrushPaneTest, OverAGroupsFreeAreaTheInsertMarkerFollowsItsLastBrushAndTheDropAppends)
{
    // Two sets of the user's own are needed, because a brush is moved out of one and into the
    // other; the two checks below make sure the store allows both.
    const int from = userSet(2);
    const int into = userSet(3);
    ASSERT_TRUE(store().isGroupDragTarget(into));
    ASSERT_TRUE(store().isGroupDragSource(from));
    showPane();
    draw();
    click(pane->libToggle());
    const std::uint32_t s = store().getId(from, 0);
    TpBrushLayoutItem* dragged = libraryIcon(s);
    ASSERT_NE(dragged, nullptr);
    TpBrushGroupLayout* target = pane->groupContainer()->groups()[into];
    TpBrushLayoutItem* last = target->backBrushItem();
    ASSERT_NE(last, nullptr);
    scrollLibraryTo(last);
    pressAt(middleOf(dragged));
    ASSERT_TRUE(pane->isDragStarted());
    // Far right of the row of three: the group's free area.
    awUI::Rectangle lastRegion;
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, last, lastRegion));
    // 300 to the right of the third brush is still inside the row of 18 slots, 720 wide, but over
    // hidden ones; 20 up is half an icon's height.
    const awLinear::Point2 free(lastRegion.x() + 300, lastRegion.y() + 20);
    dragTo(awLinear::Point2(middleOf(dragged).x + 30, middleOf(dragged).y));
    dragTo(free);
    ASSERT_TRUE(pane->isDragOverTarget());
    aw::Reference<awUI::Image> shot = draw();
    EXPECT_EQ(TpBrushPane::dropTarget(), last);
    // A target and this flag together say where the brush goes: with the flag set it goes behind
    // the last brush, without it in the target's place.
    EXPECT_TRUE(TpBrushPane::dropAfterLast());
    // The marker is drawn from 35 to the right of the last icon's left edge, across its end. The
    // extra 1 samples a point inside the picture instead of on its edge.
    EXPECT_EQ(pixel(shot.get(), lastRegion.x() + 35 + 1, lastRegion.y() + 1),
              TpRecordingResources::pixelOf("palette_brush_insert_preview.png"));
    releaseAt(free);
    ASSERT_EQ(store().getBrushCount(into), 4);
    // The set had brushes at 0 to 2, so the appended one is at index 3. It is a move and not a
    // copy: the source goes from two brushes to one.
    EXPECT_EQ(store().getId(into, 3), s);
    EXPECT_EQ(store().getBrushCount(from), 1);
    EXPECT_EQ(pane->currentBrushId(), static_cast<int>(s));
}

TEST_F(TpBrushPaneTest, AFullGroupShowsNoMarkerAndTakesNothing)
{
    const int from = userSet(2);
    // In this test factory is a set of the user's with 36 brushes, two full rows, and the store
    // reports it as full.
    const int factory = userSet(36);
    ASSERT_TRUE(store().isGroupFull(factory));
    showPane();
    draw();
    click(pane->libToggle());
    const int before = store().getBrushCount(factory);
    const std::uint32_t s = store().getId(from, 0);
    TpBrushLayoutItem* dragged = libraryIcon(s);
    TpBrushLayoutItem* last = pane->groupContainer()->groups()[factory]->backBrushItem();
    ASSERT_NE(last, nullptr);
    scrollLibraryTo(dragged);
    pressAt(middleOf(dragged));
    // The library is scrolled while the button is down, as source and target need not be in view
    // together. The target's point is therefore taken only after this call.
    scrollLibraryTo(last);
    dragTo(awLinear::Point2(middleOf(last).x, middleOf(last).y + 200));
    dragTo(middleOf(last));
    // Here the group itself refuses, already on the move, so no slot is named in the drawing pass
    // and both sets keep their counts after the release.
    EXPECT_FALSE(pane->isDragOverTarget());
    draw();
    EXPECT_EQ(TpBrushPane::dropTarget(), nullptr);
    releaseAt(middleOf(last));
    EXPECT_EQ(store().getBrushCount(factory), before);
    EXPECT_EQ(store().getBrushCount(from), 2);
}

TEST_F(TpBrushPaneTest, AnEmptySetTakesABrushOnItsDropPlace)
{
    const int from = userSet(2);
    // A set without brushes still has one slot with the id -1, and that slot is what the drag has
    // to hit.
    const int empty = userSet(0);
    showPane();
    draw();
    click(pane->libToggle());
    TpBrushGroupLayout* target = pane->groupContainer()->groups()[empty];
    TpBrushLayoutItem* place = target->backBrushItem();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->getId(), -1);
    const std::uint32_t s = store().getId(from, 1);
    TpBrushLayoutItem* dragged = libraryIcon(s);
    scrollLibraryTo(dragged);
    pressAt(middleOf(dragged));
    scrollLibraryTo(place);
    dragTo(awLinear::Point2(middleOf(place).x + 200, middleOf(place).y));
    dragTo(middleOf(place));
    ASSERT_TRUE(pane->isDragOverTarget());
    draw();
    EXPECT_EQ(TpBrushPane::dropTarget(), place);
    // The brush goes into the place itself. There is no last brush to go behind, so the flag stays
    // false and the new brush gets index 0.
    EXPECT_FALSE(TpBrushPane::dropAfterLast());
    releaseAt(middleOf(place));
    ASSERT_EQ(store().getBrushCount(empty), 1);
    EXPECT_EQ(store().getId(empty, 0), s);
    // After the drop the group's last item carries the brush's id instead of -1, so the empty
    // place has not been left behind next to it.
    EXPECT_EQ(target->backBrushItem()->getId(), static_cast<int>(s));
}

TEST_F(TpBrushPaneTest, APressOnASetsFreeAreaActivatesIt)
{
    const int mine = userSet(3);
    showPane();
    draw();
    click(pane->libToggle());
    TpBrushGroupLayout* group = pane->groupContainer()->groups()[mine];
    TpBrushLayoutItem* last = group->backBrushItem();
    scrollLibraryTo(last);
    // The set must not be active beforehand, or the check after the press would prove nothing.
    ASSERT_NE(pane->groupContainer()->activeGroup(), group);
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(pane, last, r));
    const awLinear::Point2 free(r.x() + 300, r.y() + 20);
    pressAt(free);
    releaseAt(free);
    EXPECT_EQ(pane->groupContainer()->activeGroup(), group);
    // The pane's active group and the controller's selected group are kept separately and must
    // agree, since the set's commands go by the controller's.
    EXPECT_EQ(controller->paletteController().getSelectedGroupId(), mine);
    EXPECT_TRUE(group->mmIcon()->isVisible());
    // The separators next to the active set are hidden.
    auto* separator = TpMultiStateGenericItemRep::asMe(group->separator()->itemRep());
    EXPECT_EQ(separator->activeRep(), 1);
}

TEST_F(TpBrushPaneTest, TheWheelScrollsTheLibraryOnlyWhileItShows)
{
    showPane();
    draw();
    const awUI::Rectangle lines = view(line(0));
    // The pointer is over the quick lines and the library is closed. The pane answers false,
    // meaning it did not use the wheel, and the lines stay where they are.
    awUI::WheelEvent wheel(-3, true, awLinear::Point2(20, 100), awLinear::Point2(20, 100), awLinear::Point2(20, 100), 0, 0);
    EXPECT_FALSE(pane->handleMouseWheel(wheel));
    EXPECT_EQ(view(line(0)), lines);
    click(pane->libToggle());
    draw();
    const awUI::Rectangle list = view(pane->groupContainer());
    const awLinear::Point2 over = middleOf(pane->groupContainer());
    // A notch is a row of brushes, 40.
    awUI::WheelEvent down(-1, true, over, over, screen(over), 0, 0);
    EXPECT_TRUE(pane->handleMouseWheel(down));
    // Scrolling down lowers the view's y, as y runs upwards: one notch takes 40 off.
    EXPECT_NEAR(view(pane->groupContainer()).y(), list.y() - 40, 0.5);
    // Two notches up would be 80, but the view is only 40 below the top, so it stops there with
    // the scroll bar at 0.
    awUI::WheelEvent up(2, true, over, over, screen(over), 0, 0);
    EXPECT_TRUE(pane->handleMouseWheel(up));
    EXPECT_NEAR(view(pane->groupContainer()).y(), list.y(), 0.5) << "no further than the top";
    EXPECT_DOUBLE_EQ(pane->libraryScrollBar()->value(), 0.0);
    EXPECT_EQ(view(line(0)), lines);
}

TEST_F(TpBrushPaneTest, OnlyTheBrushNameEditsAndAnEmptyNameChangesNothing)
{
    const int mine = userSet(1);
    showPane();
    draw();
    click(pane->libToggle());
    // The type and set texts never edit (the edit would begin on the item's focus timer).
    click(line(0)->items()[0]);
    for (TpPanEditableTextItem* text : {pane->brushTypeText(), pane->brushSetText()}) {
        pressAt(middleOf(text), 2);
        // An edit starts in two steps: the double click sets the item's focus timer and the timer
        // opens the box. A timer that was not realized therefore shows that no edit is on its way.
        EXPECT_FALSE(text->focusTimer()->isRealized()) << text->name().asChar();
    }
    // A brush of the user's set: its name edits; the type and set texts still never do.
    const std::uint32_t id = store().getId(mine, 0);
    TpBrushLayoutItem* own = libraryIcon(id);
    scrollLibraryTo(own);
    click(own);
    ASSERT_EQ(pane->currentBrushId(), static_cast<int>(id));
    // Only a brush that the controller lets be renamed can have its name edited, so this is
    // checked before the name text is tried.
    ASSERT_TRUE(controller->canRenameBrush());
    for (TpPanEditableTextItem* text : {pane->brushTypeText(), pane->brushSetText()}) {
        pressAt(middleOf(text), 2);
        EXPECT_FALSE(text->focusTimer()->isRealized()) << text->name().asChar();
    }
    TpPanEditableTextItem* name = pane->brushNameText();
    pressAt(middleOf(name), 2);
    EXPECT_TRUE(name->focusTimer()->isRealized());
    // The timer's callback is called directly, so the test need not wait for it to run out. The
    // text item then hides, because the edit box takes its place.
    name->onSetFocus(name->focusTimer());
    ASSERT_TRUE(name->isEditing());
    EXPECT_FALSE(name->isVisible());
    // The user types and leaves the box: the name reaches the store and the icons.
    pane->editBox()->setText(IString(L"My Ink"));
    // Losing activation ends the edit and takes over the text. The name has to arrive in three
    // places: the store, the header's text and the tip of the library icon.
    pane->editBox()->notifyActivated(false);
    EXPECT_FALSE(name->isEditing());
    EXPECT_EQ(std::string(store().getBrushDisplayName(id).asUTF8()), "My Ink");
    EXPECT_EQ(std::string(name->contentText().asUTF8()), "My Ink");
    EXPECT_EQ(std::string(libraryIcon(id)->tip().asUTF8()), "My Ink");
    // An empty name changes nothing.
    name->onSetFocus(name->focusTimer());
    // Leaving the box empty ends the edit like any other, but the store and the header must both
    // keep "My Ink".
    pane->editBox()->setText(IString());
    pane->editBox()->notifyActivated(false);
    EXPECT_EQ(std::string(store().getBrushDisplayName(id).asUTF8()), "My Ink");
    EXPECT_EQ(std::string(name->contentText().asUTF8()), "My Ink");
}

} // namespace TpBrushPaneTestLocal
