// Pane controllers and the pane manager: showing realizes once, placing without showing stores
// nothing, the slots make each pane once, and the fake main window takes every pane with it
// (leaving the slots usable), after the panel link is gone.

#include "TpPaneMgr.h"
#include "TpApplication.h"
#include "TpPaneTestSupport.h"
#include "TpPanelLinkRouter.h"

#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awUIFactory.h"

#include <gtest/gtest.h>

namespace {

// Counts the panes alive and notes whether a panel link was installed when one went.
struct Census {
    int alive = 0;
    int deleted = 0;
    bool linkInstalledAtDeletion = false;
};
Census s_census;

class CountedPane final : public TestPane {
public:
    CountedPane() { ++s_census.alive; }
    ~CountedPane() override
    {
        --s_census.alive;
        ++s_census.deleted;
        s_census.linkInstalledAtDeletion |= TpPanelLink::sInstalled() != nullptr;
    }
};

class OtherPane final : public TestPane {};

// A part, so that the router is the installed link.
class NoticePart final : public TpPanelLink {};

} // namespace

struct TpPaneMgrTest : ::testing::Test {
    TpPaneMgrTest() { s_census = Census(); }
    ~TpPaneMgrTest() override
    {
        TpPaneMgr::instance()->closeAllPanes();
        TpPanelLinkRouter::sRouter().clear();
        TpPanelLinkRouter::sUninstall();
    }
    TpRecordingResources resources;
    PaneWorld world;
};

TEST_F(TpPaneMgrTest, TheFirstShowRealizesTheSecondOnlyRedrawsAndRaises)
{
    TestPane pane;
    TestController controller(&pane);
    controller.show();
    world.keepImpl(pane);
    EXPECT_EQ(pane.inits, 1);
    EXPECT_EQ(pane.positions, 1);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(world.factory.count("realizePanelWindow"), 1);

    world.factory.calls.clear();
    controller.show();
    EXPECT_EQ(pane.inits, 1);
    EXPECT_EQ(pane.positions, 1);
    EXPECT_EQ(world.factory.calls, (std::vector<std::string>{"WindowImpl.setUpdateNeedImpl", "WindowImpl.raiseImpl"}));
    controller.hide();
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(TpPaneMgrTest, MovingStoresTheFrameOnlyForARealizedPane)
{
    TestPane pane;
    TestController controller(&pane);
    pane.setFrame(awUI::Rectangle(10, 10, 50, 50));
    EXPECT_FALSE(controller.movePane(5, 5));
    EXPECT_TRUE(controller.stored.empty());
    controller.show();
    world.keepImpl(pane);
    EXPECT_TRUE(controller.movePane(5, -3));
    EXPECT_EQ(controller.paneFrame().getOrigin(), awLinear::Point2(105, 197));
    ASSERT_EQ(controller.stored.size(), 1u);
    EXPECT_EQ(controller.stored[0], controller.paneFrame());
}

TEST_F(TpPaneMgrTest, PlacingWithoutShowingStoresNothing)
{
    TestPane pane;
    TestController controller(&pane);
    controller.show();
    world.keepImpl(pane);
    pane.setFrame(awUI::Rectangle(600, 500, 80, 40)); // moved by the user, stored before
    controller.stored.clear();
    pane.positions = 0;

    TpPaneController::positionPane(&controller, &pane, false);
    EXPECT_FALSE(pane.isVisible());
    EXPECT_EQ(pane.getFrame().getOrigin(), awLinear::Point2(100, 200));
    EXPECT_FALSE(pane.isPositioningPane());
    EXPECT_TRUE(controller.stored.empty());

    TpPaneController::positionPane(&controller, &pane, true);
    EXPECT_TRUE(pane.isVisible());
    EXPECT_EQ(pane.positions, 3); // once hidden, once more with the window shown
    EXPECT_TRUE(controller.stored.empty());

    // A pane never shown is not placed.
    TestPane fresh;
    TestController freshController(&fresh);
    fresh.setFrame(awUI::Rectangle(7, 8, 9, 10));
    TpPaneController::positionPane(&freshController, &fresh, false);
    EXPECT_FALSE(fresh.isRealized());
    EXPECT_EQ(fresh.getFrame(), awUI::Rectangle(7, 8, 9, 10));
}

TEST_F(TpPaneMgrTest, EachSlotMakesItsPaneOnceAndTheUnusedStayEmpty)
{
    TpPaneMgr* manager = TpPaneMgr::instance();
    ASSERT_EQ(manager->slotCount(), 8);
    for (int slot : {0, 1, 3, 6}) {
        CountedPane* first = manager->paneInSlot<CountedPane>(slot);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(manager->paneInSlot<CountedPane>(slot), first);
        EXPECT_FALSE(first->isRealized()); // made, not shown
    }
    EXPECT_EQ(s_census.alive, 4);
    for (int slot : {2, 4, 5, 7})
        EXPECT_EQ(manager->slotPane(slot), nullptr);
    EXPECT_EQ(manager->slotPane(8), nullptr);
    EXPECT_EQ(manager->slotPane(-1), nullptr);

    // A pane of another class in the slot is replaced, not handed out as the wrong type.
    OtherPane* other = manager->paneInSlot<OtherPane>(0);
    EXPECT_EQ(manager->slotPane(0), other);
    EXPECT_EQ(s_census.alive, 3);
}

TEST_F(TpPaneMgrTest, TheFakeMainWindowTakesEveryPaneAndLeavesEightEmptySlots)
{
    awUI::FakeMainWindow* main = TpPaneMgr::sMakeFakeMainWindow();
    world.factory.setFakeMainWindowTarget(main);
    TpPaneMgr* manager = TpPaneMgr::instance();
    for (int slot : {0, 1, 3, 6}) {
        CountedPane* pane = manager->paneInSlot<CountedPane>(slot);
        TestController controller(pane);
        controller.show();
        world.keepImpl(*pane);
        EXPECT_EQ(pane->parent(), main);
    }
    world.factory.calls.clear();
    delete main;
    world.factory.setFakeMainWindowTarget(&world.main);
    EXPECT_EQ(s_census.alive, 0);
    EXPECT_EQ(world.factory.count("WindowImpl.closeImpl"), 4);
    ASSERT_EQ(manager->slotCount(), 8);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(manager->slotPane(slot), nullptr);

    // A late request (a destructor at exit) gets a new pane, not a read past the end.
    CountedPane* late = manager->paneInSlot<CountedPane>(3);
    EXPECT_NE(late, nullptr);
    EXPECT_EQ(s_census.alive, 1);
}

TEST_F(TpPaneMgrTest, ShutdownRemovesThePanelLinkBeforeThePanes)
{
    // The recording factory keeps no fake main window: the one made here is kept until shutdown.
    TpPaneMgr::sInstallFakeMainWindow();
    awUI::FakeMainWindow* main = TpPaneMgr::sOwnedFakeMainWindow();
    ASSERT_NE(main, nullptr);
    TpPaneMgr::sInstallFakeMainWindow(); // once only
    EXPECT_EQ(TpPaneMgr::sOwnedFakeMainWindow(), main);

    NoticePart part;
    TpPanelLinkRouter::sInstall();
    TpPanelLinkRouter::sRouter().setPart(TpPanelLinkRouter::eLayerPart, &part);
    ASSERT_EQ(TpPanelLink::sInstalled(), &TpPanelLinkRouter::sRouter());
    TpPaneMgr::instance()->paneInSlot<CountedPane>(3);
    TpPaneMgr::instance()->paneInSlot<CountedPane>(0);

    TpPaneMgr::sShutdown();
    EXPECT_EQ(s_census.deleted, 2);
    EXPECT_FALSE(s_census.linkInstalledAtDeletion);
    EXPECT_EQ(TpPanelLink::sInstalled(), nullptr);
    EXPECT_EQ(TpPaneMgr::sOwnedFakeMainWindow(), nullptr);
}

TEST_F(TpPaneMgrTest, TheApplicationTearsThePanesDownAfterTheWindowController)
{
    awTest::TempFolder data;
    awTest::ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
    TpApplication::destroy();
    TpApplication* app = TpApplication::theOne();
    std::vector<std::string> steps;
    TpApplication::Hooks hooks;
    hooks.destroyWindowController = [&] { steps.push_back("window controller gone"); };
    app->setHooks(hooks);
    TpPaneMgr::sRegister();
    TpPaneMgr::instance()->paneInSlot<CountedPane>(6);
    app->addShutdownStep([&] { steps.push_back(s_census.alive == 0 ? "panes gone" : "panes still there"); });
    app->shutdown(); // never started: only the steps of the registered libraries run
    EXPECT_EQ(steps, std::vector<std::string>{"panes gone"});
    EXPECT_EQ(s_census.alive, 0);
    EXPECT_EQ(TpPaneMgr::sOwnedFakeMainWindow(), nullptr);
}
