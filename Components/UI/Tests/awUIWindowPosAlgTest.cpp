// Placement: snapping and docking panels to the fake main window's dock region, carrying
// docked panels along, docking on request, and the resize and scroll of layout contents.

#include "awUIWindowPosAlg.h"
#include "awUIRecordingFactory.h"
#include "awUIToolkitImpl.h"
#include "awUIWindow.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowDockTargets.h"

#include <gtest/gtest.h>

namespace {

using awUI::DockAttribute;
using awUI::Rectangle;

} // namespace

// A document window of 1000 x 800 at the origin (dock region top 778) and a realized pane that
// may dock at its top and bottom.
struct awUIDockingPane : ::testing::Test {
    // Realizing the pane comes first because without an implementation a new frame is not reported
    // to the position algorithms. Only the inside top and bottom are listed, which the tests of
    // refused positions rely on.
    awUIDockingPane()
    {
        factory.setFakeMainWindowTarget(&main);
        main.setFrame(Rectangle(0, 0, 1000, 800));
        pane.realizeWindow();
        pane.dockStyle()->addDockMainWnd(DockAttribute::eInside, DockAttribute::eTop | DockAttribute::eBottom);
        pane.posAlgs().add(alg.get());
    }
    ~awUIDockingPane() override
    {
        // The destructor body runs while both windows still exist, so each can notice the end of
        // its implementation. mainImpl stays null unless realizeMain() was called, and deleting
        // null does nothing.
        delete pane.getToolkitImpl();
        delete mainImpl;
    }
    // Realizes the document window with an implementation taken from a donor panel.
    void realizeMain()
    {
        // The donor is gone when this function returns; its implementation lives on in mainImpl
        // and is deleted by the fixture.
        awUI::PanelWindow donor;
        donor.realizeWindow();
        mainImpl = donor.getToolkitImpl();
        main.setToolkitImpl(mainImpl);
        main.realizeWindow();
    }
    // Asks the document window's side of the docking; the pane's own side is dockToTargets().
    bool docked() { return main.dockedTargets()->findDockAttribute(&pane) != nullptr; }

    // First member, hence destroyed last, after the windows and the algorithm.
    awUI::RecordingFactory factory;
    awUI::FakeMainWindow main;
    awUI::PanelWindow pane;
    aw::Reference<awUI::WindowPosDockAlg> alg{new awUI::WindowPosDockAlg};
    awUI::ToolkitWindowImpl* mainImpl = nullptr;
};

TEST(awUIWindowPosLimitedAlg, RegionBelowTheTitleBarOfATallEnoughWindow)
{
    awUI::RecordingFactory factory;
    awUI::FakeMainWindow main;
    factory.setFakeMainWindowTarget(&main);
    main.setEdgeSizes(2, 3);
    main.setFrame(Rectangle(10, 20, 300, 51));
    Rectangle r;
    ASSERT_TRUE(awUI::WindowPosLimitedAlg::mainWndInsideDockRegion(r));
    // Edge sizes are 2 at the sides and 3 at the bottom: x = 10 + 2, y = 20 + 3, width = 300 - 2 *
    // 2. The height gives up the 23 of the bar and the bottom edge, plus one: 26.
    EXPECT_EQ(r, Rectangle(12, 23, 296, 51 - 23 - 3 + 1));
    // Half a point lower than the window above, and there is no region any more.
    main.setFrame(Rectangle(10, 20, 300, 50.5));
    EXPECT_FALSE(awUI::WindowPosLimitedAlg::mainWndInsideDockRegion(r));
}

TEST_F(awUIDockingPane, TopSnapsWithinTheSensitiveDistanceWhateverTheX)
{
    // Two of the three positions lie far outside the document window sideways: only the distance
    // between the tops counts.
    for (double x : {300.0, -4000.0, 5000.0}) {
        pane.setFrame(Rectangle(x, 500, 100, 200)); // top 700
        double dx = 37, dy = 70;                    // top would come to 770, 8 below 778
        EXPECT_TRUE(pane.allowMove(dx, dy));
        EXPECT_EQ(dx, 37);
        // The missing 8 are added to the requested 70, which puts the top exactly on 778; dx is
        // left as it was.
        EXPECT_EQ(dy, 78);
        dx = 37;
        dy = 69; // 9 below: follows the pointer
        EXPECT_TRUE(pane.allowMove(dx, dy));
        EXPECT_EQ(dy, 69);
    }
}

TEST_F(awUIDockingPane, AMoveEndingWithinOnePointDocks)
{
    pane.setFrame(Rectangle(300, 579, 100, 200)); // top 779
    // The top at 779 is one point from the region's 778, which is still close enough. At 780 the
    // docking is undone on both sides.
    EXPECT_TRUE(docked());
    EXPECT_EQ(pane.dockToTargets()->numTargets(), 1);
    pane.setFrame(Rectangle(300, 580, 100, 200)); // top 780
    EXPECT_FALSE(docked());
    EXPECT_EQ(pane.dockToTargets()->numTargets(), 0);
}

TEST_F(awUIDockingPane, NoRegionForALowDocumentWindow)
{
    // By the rule for taller windows the region top would be 50 - 23 + 1 = 28, close enough to the
    // pane's top to snap. As there is no region, the move goes through unchanged.
    main.setFrame(Rectangle(0, 0, 1000, 50));
    pane.setFrame(Rectangle(300, 0, 100, 30));
    double dx = 0, dy = 1;
    EXPECT_TRUE(pane.allowMove(dx, dy));
    EXPECT_EQ(dy, 1);
    EXPECT_FALSE(docked());
}

TEST_F(awUIDockingPane, HiddenOrMinimisedPanesDoNotMove)
{
    pane.hideWindow();
    double dx = 1, dy = 1;
    EXPECT_FALSE(pane.allowMove(dx, dy));
    // This frame puts the top exactly on 778, where a visible pane would dock.
    pane.setFrame(Rectangle(300, 578, 100, 200));
    EXPECT_FALSE(docked());
}

TEST_F(awUIDockingPane, DockedPanesFollowTheDocumentWindow)
{
    // The document window must be realized, or its new frame would not be passed on to the docked
    // panes.
    realizeMain();
    pane.setFrame(Rectangle(300, 578, 100, 200));
    ASSERT_TRUE(docked());
    main.setFrame(Rectangle(50, 0, 1000, 800));
    // The pane moves by the same 50 as the document window and keeps its docking.
    EXPECT_EQ(pane.getFrame(), Rectangle(350, 578, 100, 200));
    EXPECT_TRUE(docked());
    // The mover is set only while panes are carried along; it must be null again afterwards.
    EXPECT_EQ(pane.posAlgs().mover(), nullptr);
}

TEST_F(awUIDockingPane, ForceDockToOnlyForAListedInsidePosition)
{
    pane.setFrame(Rectangle(300, 100, 100, 200));
    // Outside is not listed for this pane, and neither is the left side. A refused request leaves
    // the frame untouched.
    EXPECT_FALSE(alg->forceDockTo(&pane, &main, DockAttribute::eOutside, DockAttribute::eTop));
    EXPECT_FALSE(alg->forceDockTo(&pane, &main, DockAttribute::eInside, DockAttribute::eLeft));
    EXPECT_EQ(pane.getFrame(), Rectangle(300, 100, 100, 200));
    EXPECT_TRUE(alg->forceDockTo(&pane, &main, DockAttribute::eInside, DockAttribute::eTop));
    // The top goes to 778, so y = 778 - 200 = 578, while x is kept.
    EXPECT_EQ(pane.getFrame(), Rectangle(300, 578, 100, 200));
    EXPECT_TRUE(docked());
    awUI::PanelWindow loose;
    // This panel never listed any docking position, and the request still returns true.
    EXPECT_TRUE(alg->forceDockTo(&loose, &main, DockAttribute::eInside, DockAttribute::eTop));
}

TEST(awUIWindowLayoutResizeAlg, OrientationFromTheEdgesThatStayed)
{
    // The old edges are left 0, right 100, bottom 0, top 50. An axis counts as centred when both
    // of its edges moved out equally: -5 with width 110 ends at 105, so the centre stays at 50.
    const Rectangle old(0, 0, 100, 50);
    struct Case {
        Rectangle next;
        awUI::WindowLayoutResizeAlg::EOrientation expected;
    };
    using R = awUI::WindowLayoutResizeAlg;
    const Case cases[] = {
        {Rectangle(-5, 0, 110, 60), R::eCentreXBottom},
        {Rectangle(-5, -10, 110, 60), R::eCentreXTop},
        {Rectangle(0, -5, 120, 60), R::eCentreYLeft},
        {Rectangle(-10, -5, 110, 60), R::eCentreYRight},
        {Rectangle(0, 0, 120, 70), R::eLeftBottom},
        {Rectangle(-20, -20, 120, 70), R::eRightTop},
        {Rectangle(0, -20, 120, 70), R::eLeftTop},
        {Rectangle(-20, 0, 120, 70), R::eRightBottom},
        {Rectangle(3, 7, 120, 70), R::eNone},
    };
    for (Case const& c : cases)
        EXPECT_EQ(R::orientation(old, c.next), c.expected) << c.next.x() << "," << c.next.y();
}

TEST(awUIWindowLayoutResizeAlg, LeftEdgeMovedShiftsVisibleChildren)
{
    aw::Reference<awUI::WindowLayout> layout(new awUI::WindowLayout("list", awUI::WindowLayout::eVertical));
    layout->setSize(100, 50);
    awUI::WindowLayoutItem* shown = layout->addItem(new awUI::WindowLayoutItem("shown"));
    shown->setPos(1, 2);
    awUI::WindowLayoutItem* hidden = layout->addItem(new awUI::WindowLayoutItem("hidden"));
    hidden->setPos(5, 5)->setVisible(false);
    awUI::WindowLayoutItem* unset = layout->addItem(new awUI::WindowLayoutItem("unset"));
    auto* inner = static_cast<awUI::WindowLayout*>(layout->addItem(new awUI::WindowLayout("inner", awUI::WindowLayout::eVertical)));
    awUI::WindowLayoutItem* deep = inner->addItem(new awUI::WindowLayoutItem("deep"));
    deep->setPos(3, 3);

    // The left edge moves 10 to the left while the right one stays at 100. Positions are relative
    // to the layout's corner, so children must move by +10 to stay where they were.
    awUI::WindowLayoutResizeAlg().resize(layout.get(), Rectangle(0, 0, 100, 50), Rectangle(-10, 0, 110, 50));
    auto pos = [](awUI::WindowLayoutItem* i) {
        double x = -99, y = -99;
        i->getPos(x, y);
        return awLinear::Point2(x, y);
    };
    EXPECT_EQ(pos(shown), awLinear::Point2(11, 2));
    // Hidden children are not shifted.
    EXPECT_EQ(pos(hidden), awLinear::Point2(5, 5));
    // A visible child without a position is treated as being at (0, 0) and gets one by the shift.
    EXPECT_EQ(pos(unset), awLinear::Point2(10, 0));
    // Only direct children are shifted; deeper items move along with their own layout.
    EXPECT_EQ(pos(deep), awLinear::Point2(3, 3));
    EXPECT_EQ(layout->getFrame().getSize(), awLinear::Tuple2(110, 50));

    // Scrolling works the other way round: the visible area moves by +5, so children move by -5,
    // from 11 to 6. The size of the layout is unchanged.
    awUI::WindowLayoutScrollAlg().scroll(layout.get(), Rectangle(0, 0, 100, 50), Rectangle(5, 0, 100, 50));
    EXPECT_EQ(pos(shown), awLinear::Point2(6, 2));
    EXPECT_EQ(pos(hidden), awLinear::Point2(5, 5));
    EXPECT_EQ(layout->getFrame().getSize(), awLinear::Tuple2(110, 50));
    inner->setPosUninited();
    awUI::WindowLayoutScrollAlg().scrollWithOffset(layout.get(), 2, 3);
    // An unset position again counts as (0, 0), from which the offset (2, 3) is subtracted.
    EXPECT_EQ(pos(inner), awLinear::Point2(-2, -3));
}
