// The brush-resize pad: its close button and visibility preference, the fades a tick at a time,
// moving it by its rim, the window-layout reset, and starting the resize tool from its centre or
// with a pad hotkey held.

#include "PaintToolsTestSupport.h"

#include "TpBrushResizePad.h"
#include "TpServiceLink.h"
#include "TpBrushResizeTool.h"
#include "TpEngineTimers.h"
#include "TpHUD.h"
#include "TpHotkeyHandler.h"
#include "TpLSVBase.h"
#include "TpPanelLinkRouter.h"
#include "PuckTestSupport.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

// Drives the one pad instance directly with pen events, and runs its timers by hand: tick() for
// fades, compressor().onTimer() for drags it holds back. No test waits for real time.
class TpBrushResizePadTest : public PaintToolsFixture {
protected:
    // The tests press pad points as far out as (83, 85), which a 64 by 64 view could not hold.
    void canvasSize(int& width, int& height) override { width = 640, height = 480; }
    void registerTools() override { TpBrushResizeTool::sRegister(); }
    void SetUp() override
    {
        // The base comes first because it fetches the tool manager that the hotkey handler is
        // built on.
        PaintToolsFixture::SetUp();
        hotkeys = std::make_unique<TpHotkeyHandler>(tools);
        // The pad's preferences outlive a test in this process: each test starts from the defaults.
        awUserPreference::reset(L"Brush Resize Pad Visible");
        // Both resets must come before init(), which shows or hides the pad by its stored
        // preference.
        awUserPreference::reset(L"Brush Resize Pad Position");
        pad = TpBrushResizePad::instance();
        pad->init();
        ASSERT_TRUE(pad->visible()) << "shown by default";
        pad->layout(TpView::Position(200, 200));
        // Starts the brush in the middle of its range, so that growth shows before the clamp at
        // 100.
        brush.meta[0] = {50.0f, 0.0f, 100.0f};
    }
    void TearDown() override
    {
        // The pad and the hotkey handler go before the base destroys the tool manager they work
        // with.
        TpBrushResizePad::sDestroyInstance();
        hotkeys.reset();
        PaintToolsFixture::TearDown();
    }
    // Pen events at pad-local points.
    TpPenEvent at(int x, int y) const
    {
        // Adds the pad's position at the time of the call: with the pad at (200, 200), at(82, 84)
        // is window point (282, 284). After the pad moves, the same arguments give another window
        // point.
        return pen(static_cast<float>(pad->getPos().x + x), static_cast<float>(pad->getPos().y + y));
    }
    // One engine tick of the canvas update (1/30 s).
    static void tick()
    {
        // The clock moves before the timers are run; otherwise none would have come due.
        CanvasTestSupport::clockNow() += 1.0 / 30.0;
        (void)SID_Timer(TpEngineTimers::get_time());
    }
    // Looked up by name on each call, so the tests compare the stored preference with the pad's
    // own state.
    bool visiblePreference() const { return *awUserPreferenceBool::sCreate(L"Brush Resize Pad Visible", true); }
    awPoint positionPreference() const
    {
        return *awUserPreferencePoint::sCreate(L"Brush Resize Pad Position", TpBrushResizePad::kDefaultPosition);
    }

    std::unique_ptr<TpHotkeyHandler> hotkeys;
    TpBrushResizePad* pad = nullptr;
};

TEST_F(TpBrushResizePadTest, TheCloseButtonHidesOnlyWhenReleasedOnIt)
{
    // Pins the point to the button first, so a changed pad shape fails here and not in a later
    // check that would be harder to read.
    ASSERT_EQ(TpPadView::xyToArea(82, 84), TpPadView::eCloseButton);
    (void)pad->OnPenDown(at(82, 84));
    (void)pad->OnPenUp(at(40, 49));
    EXPECT_TRUE(pad->visible()) << "released off the button";
    EXPECT_TRUE(visiblePreference());

    (void)pad->OnPenDown(at(82, 84));
    EXPECT_TRUE(pad->handled());
    (void)pad->OnPenUp(at(83, 85));
    // The release is a pixel away from the press: it has to land on the button, not on the same
    // point.
    EXPECT_FALSE(pad->visible());
    EXPECT_FALSE(visiblePreference());
}

// The floating brush palette shows whether the pad is up: every hide and show tells it once, a
// press on the close button released elsewhere tells it nothing.
TEST_F(TpBrushResizePadTest, EveryHideAndShowTellsTheBrushPaletteOnce)
{
    // Setting up the pad in SetUp may already have counted, so the count starts again here.
    panels.padToggles = 0;
    (void)pad->OnPenDown(at(82, 84));
    (void)pad->OnPenUp(at(40, 49));
    EXPECT_EQ(panels.padToggles, 0) << "released off the close button";
    (void)pad->OnPenDown(at(82, 84));
    (void)pad->OnPenUp(at(82, 84));
    ASSERT_FALSE(pad->visible());
    EXPECT_EQ(panels.padToggles, 1);
    pad->toggle();
    ASSERT_TRUE(pad->visible());
    EXPECT_EQ(panels.padToggles, 2);

    // A new pad shows itself at init, as its preference says, and says so.
    TpBrushResizePad::sDestroyInstance();
    // Cleared once the old pad is gone, so that only the new one's init() counts. The toggle above
    // left the visibility preference on, which is why init() shows the pad.
    panels.padToggles = 0;
    // The old pointer died with the old instance, so the member must be fetched again.
    pad = TpBrushResizePad::instance();
    ASSERT_FALSE(pad->visible());
    pad->init();
    EXPECT_TRUE(pad->visible());
    EXPECT_EQ(panels.padToggles, 1);
}

TEST_F(TpBrushResizePadTest, FadesStepOncePerTickAndLeaveNoTimer)
{
    pad->setOpacity(1.0f);
    pad->startFade(-0.45f);
    // From 1.0 in steps of 0.45: 0.55, 0.10, then -0.35, which is held at 0 and ends the fade.
    for (float expected : {0.55f, 0.10f, 0.0f}) {
        EXPECT_NE(TpBrushResizePad::fadeTimerId(), 0);
        tick();
        EXPECT_NEAR(pad->getOpacity(), expected, 1e-6f);
    }
    EXPECT_EQ(TpBrushResizePad::fadeTimerId(), 0);
    pad->startFade(0.5f);
    for (float expected : {0.5f, 1.0f}) {
        tick();
        EXPECT_NEAR(pad->getOpacity(), expected, 1e-6f);
    }
    EXPECT_EQ(TpBrushResizePad::fadeTimerId(), 0);
    // One more tick after the end must change nothing.
    tick();
    EXPECT_EQ(pad->getOpacity(), 1.0f);

    // A new fade replaces the running one.
    pad->startFade(-0.45f);
    tick();
    // The first fade has reached 0.55; adding 0.5 gives 1.05, held at 1. If the old fade still
    // ran, its -0.45 would show in the result.
    pad->startFade(0.5f);
    tick();
    EXPECT_NEAR(pad->getOpacity(), 1.0f, 1e-6f);
    EXPECT_EQ(TpBrushResizePad::fadeTimerId(), 0);
}

TEST_F(TpBrushResizePadTest, DraggedByItsRimPastTheEdgeItStaysInsideAndIsStored)
{
    // The point must lie on the rim, since a press at the centre starts a resize instead of a
    // move.
    ASSERT_EQ(TpPadView::xyToArea(46, 8), TpPadView::eRing);
    (void)pad->OnPenDown(at(46, 8));
    (void)pad->OnPenDrag(at(46 + 5000, 8));
    // The pad holds the drag in its compressor until the timer runs, so the move is forced here
    // before the pen-up.
    pad->compressor().onTimer();
    (void)pad->OnPenUp(at(46 + 5000, 8));
    const TpView::Position kept = pad->getPos();
    EXPECT_LT(kept.x, 640);
    EXPECT_GT(kept.x, 200) << "it moved";
    // polishPadPosition returns a position that already fits unchanged, so equality proves that
    // the pad is inside.
    EXPECT_EQ(kept, pad->polishPadPosition(kept)) << "inside the view";
    const awPoint stored = positionPreference();
    EXPECT_EQ(stored.x, kept.x);
    EXPECT_EQ(stored.y, kept.y);
}

TEST_F(TpBrushResizePadTest, AWindowLayoutResetFitsTheDefaultPlaceAndShows)
{
    (void)pad->OnPenDown(at(82, 84));
    (void)pad->OnPenUp(at(82, 84));
    // The pad has to be hidden first, or the reset would have nothing to show.
    ASSERT_FALSE(pad->visible());
    awPersistentData::reset(awPersistentData::eResetWindowLayout);
    EXPECT_TRUE(pad->visible());
    EXPECT_TRUE(visiblePreference());
    const TpView::Position place = pad->getPos();
    EXPECT_EQ(place, pad->polishPadPosition(place));
    EXPECT_EQ(place.x, 92) << "the default x fits";
    // For y only a bound is checked, while x must be exactly the default.
    EXPECT_LT(place.y, 480);
}

TEST_F(TpBrushResizePadTest, WithBHeldAPenDownAnywhereStartsTheResizeToolAndThePadStays)
{
    // The key stays down for the whole stroke and is let go only at the end of the test.
    hotkeys->onMomentaryDown(4);
    ASSERT_TRUE(pad->hotKeyHeld());
    const TpView::Position before = pad->getPos();
    (void)pad->OnPenDown(pen(10.0f, 10.0f));
    // The press at (10, 10) is well off the pad at (200, 200), so only the held hotkey can have
    // made the pad take it.
    EXPECT_TRUE(pad->handled());
    EXPECT_TRUE(tools->isMomentaryToolActive(eToolBrushResize));
    auto* resize = tool<TpBrushResizeTool>(eToolBrushResize);
    EXPECT_TRUE(resize->drivenByPad());
    (void)pad->OnPenDrag(pen(40.0f, 10.0f));
    (void)pad->OnPenUp(pen(40.0f, 10.0f));
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolBrushResize));
    EXPECT_GT(brush.meta[0].value, 50.0f);
    // A resize started through the hotkey must not drag the pad along with the pen.
    EXPECT_EQ(pad->getPos(), before);
    hotkeys->onMomentaryUp(4);
}

TEST_F(TpBrushResizePadTest, TheCentreStartsAResizeThatGrowsTheBrushAndThePadComesBack)
{
    (void)pad->OnPenDown(at(46, 49));
    // The pad stays in this state while the resize runs and is back to eShown after the pen-up.
    EXPECT_EQ(pad->state(), TpView::eStateThree);
    EXPECT_TRUE(tools->isMomentaryToolActive(eToolBrushResize));
    (void)pad->OnPenDrag(at(86, 49));
    pad->compressor().onTimer();
    (void)pad->OnPenUp(at(86, 49));
    EXPECT_GT(brush.meta[0].value, 50.0f);
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolBrushResize));
    EXPECT_EQ(pad->state(), TpView::eShown);
    EXPECT_TRUE(pad->wantInput());
    // Two ticks leave time for a fade back; after them the opacity must be full and no timer may
    // be left.
    tick();
    tick();
    EXPECT_EQ(pad->getOpacity(), 1.0f);
    EXPECT_EQ(TpBrushResizePad::fadeTimerId(), 0);
}

TEST_F(TpBrushResizePadTest, TheCanvasReachesThePadThroughThePanelLink)
{
    // SetUp installed the recording link, and it has to go first.
    TpPanelLink::sInstall(nullptr); // the router steps in for no other link
    // The router is shared by the whole process, so parts left by another test are dropped.
    TpPanelLinkRouter::sRouter().clear();
    TpPanelLinkRouter::sInstall();
    TpBrushResizePad::sInstallPanelPart(true);
    TpPanelLink* link = TpPanelLink::sInstalled();
    ASSERT_EQ(link, &TpPanelLinkRouter::sRouter());
    using P = TpPanelLink;
    EXPECT_TRUE(link->offerPen(P::eBrushResizePadTarget, P::eHitTest, at(46, 49)));
    // 300 pixels from the pad's origin is off the pad, so the offer is refused.
    EXPECT_FALSE(link->offerPen(P::eBrushResizePadTarget, P::eHitTest, at(300, 300)));
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolBrushResize)) << "a hit test takes nothing";
    EXPECT_TRUE(link->isVisible(P::eBrushResizePad));
    link->hide(P::eBrushResizePad);
    EXPECT_FALSE(pad->visible());
    link->show(P::eBrushResizePad);
    EXPECT_TRUE(pad->visible());
    link->setPadsEnabled(false);
    // The pad is still visible here; turning the pads off alone makes it refuse the same point it
    // took before.
    EXPECT_FALSE(link->offerPen(P::eBrushResizePadTarget, P::eHitTest, at(46, 49)));
    link->setPadsEnabled(true);
    EXPECT_TRUE(link->offerPen(P::eBrushResizePadTarget, P::ePenDown, at(46, 49)));
    EXPECT_TRUE(tools->isMomentaryToolActive(eToolBrushResize));
    EXPECT_TRUE(link->offerPen(P::eBrushResizePadTarget, P::ePenUp, at(46, 49)));
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolBrushResize));
    // Undone in the reverse order of installing, then the recording link goes back in place as
    // SetUp left it.
    TpBrushResizePad::sInstallPanelPart(false);
    TpPanelLinkRouter::sUninstall();
    TpPanelLink::sInstall(&panels);
}

// A canvas view made smaller (the window resized) brings the pad back inside it; one made larger
// leaves it where it was.
TEST_F(TpBrushResizePadTest, ASmallerCanvasViewKeepsThePadInsideIt)
{
    TpPanelLink::sInstall(nullptr);
    TpPanelLinkRouter::sRouter().clear();
    TpPanelLinkRouter::sInstall();
    TpBrushResizePad::sInstallPanelPart(true);
    // Fits the 640 by 480 view but lies outside 400 by 300 on both axes, so the shrink has to move
    // the pad both ways.
    pad->layout(TpView::Position(500, 360));
    view->setSize(400, 300);
    const TpView::Position kept = pad->getPos();
    EXPECT_LE(kept.x + pad->getWidth(), 400);
    EXPECT_LE(kept.y + pad->getHeight(), 300);
    EXPECT_GE(kept.x, 0);
    EXPECT_GE(kept.y, 0);
    // The corrected place is stored as well, not just shown.
    const awPoint stored = positionPreference();
    EXPECT_EQ(stored.x, kept.x);
    EXPECT_EQ(stored.y, kept.y);
    view->setSize(900, 700);
    // Growing the view again does not bring back the old place at (500, 360).
    EXPECT_EQ(pad->getPos(), kept);
    TpBrushResizePad::sInstallPanelPart(false);
    TpPanelLinkRouter::sUninstall();
    TpPanelLink::sInstall(&panels);
}

// Window > Brush Puck: enabled once the pad's part is installed, checked while the pad shows,
// and each choice hides or shows it; gone with the part.
TEST_F(TpBrushResizePadTest, TheWindowMenuItemFollowsAndTogglesThePad)
{
    TpPanelLink::sInstall(nullptr);
    TpPanelLinkRouter::sRouter().clear();
    TpPanelLinkRouter::sInstall();
    // With the router cleared no pad part is there yet, so the menu item has nothing to act on.
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eBrushResizePad));
    TpBrushResizePad::sInstallPanelPart(true);
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eBrushResizePad));
    ASSERT_TRUE(pad->visible());
    EXPECT_TRUE(TpServiceLink::sIsShown(TpServiceLink::eBrushResizePad));
    // Performing the item is a toggle: the first call hides the pad and the second shows it again.
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eBrushResizePad));
    EXPECT_FALSE(pad->visible());
    EXPECT_FALSE(TpServiceLink::sIsShown(TpServiceLink::eBrushResizePad));
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eBrushResizePad));
    EXPECT_TRUE(pad->visible());
    EXPECT_TRUE(TpServiceLink::sIsShown(TpServiceLink::eBrushResizePad));
    TpBrushResizePad::sInstallPanelPart(false);
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eBrushResizePad));
    TpPanelLinkRouter::sUninstall();
    TpPanelLink::sInstall(&panels);
}


// The same pad with its pictures loaded, so that it is drawn on the canvas viewer.
class TpBrushResizePadDrawnTest : public TpBrushResizePadTest {
protected:
    // The pad's picture as the viewer holds it: its box and opacity.
    bool drawn(ilTile& box, float& opacity) const
    {
        TpLSVBase* viewer = controller->getLayerStackViewer();
        // The pad has a picture for each state, so both are tried and the one that the viewer
        // holds is reported. When it holds neither, the result is false and box and opacity are
        // left alone.
        for (int state : {TpView::eShown, TpView::eStateThree})
            if (ilSPMemoryImg* image = pad->padImage(state); image != nullptr && viewer->isAManipOverlay(image)) {
                int x = 0, y = 0, z = 0;
                return viewer->getManipOverlayInformation(image, x, y, box, opacity, z);
            }
        return false;
    }
    // Whether a damaged tile since the last clear covers the box.
    bool repainted(const ilTile& box) const
    {
        // One tile has to cover the whole box: for a box from x 200 to 290, a tile must start at
        // 200 or before and end at 290 or after. Several tiles that cover it only together don't
        // count.
        for (const ilTile& tile : recorder->damaged)
            if (tile.x <= box.x && tile.y <= box.y && tile.x + tile.nx >= box.x + box.nx &&
                tile.y + tile.ny >= box.y + box.ny)
                return true;
        return false;
    }

    // As a member it is built before SetUp makes the pad, and it lives until after TearDown has
    // destroyed it.
    PuckPictures pictures;
};

TEST_F(TpBrushResizePadDrawnTest, EveryFadeStepRepaintsThePadAtItsNewOpacity)
{
    // Drawn once by hand, so the picture is on the viewer before the first check.
    pad->onDraw();
    ilTile box;
    float opacity = 0.0f;
    ASSERT_TRUE(drawn(box, opacity)) << "the pad is on the viewer";
    EXPECT_EQ(opacity, 1.0f);

    // Cleared so that the damage found below can come only from the resize.
    recorder->damaged.clear();
    (void)pad->OnPenDown(at(46, 49));
    (void)pad->OnPenDrag(at(86, 49));
    pad->compressor().onTimer();
    // The resize tool is handed the drag directly too, and the pad must have faded by the next
    // line.
    tool<TpBrushResizeTool>(eToolBrushResize)->onHandleDeferPenDrag(at(86, 49));
    ASSERT_LT(pad->getOpacity(), 1.0f) << "resizing fades the pad";
    ASSERT_TRUE(drawn(box, opacity));
    EXPECT_FLOAT_EQ(opacity, pad->getOpacity()) << "the viewer draws it at the pad's opacity";
    EXPECT_TRUE(repainted(box)) << "and repaints it";

    recorder->damaged.clear();
    (void)pad->OnPenUp(at(86, 49));
    ASSERT_TRUE(drawn(box, opacity));
    // Full opacity is expected right at the pen-up, with no tick in between.
    EXPECT_EQ(opacity, 1.0f) << "back at the pen-up";
    EXPECT_TRUE(repainted(box));

    pad->startFade(-0.45f);
    for (float expected : {0.55f, 0.10f, 0.0f}) {
        // Cleared before each tick, or the damage of one step would hide a missing repaint in the
        // next.
        recorder->damaged.clear();
        tick();
        // This must hold at the last step too: at opacity 0 the picture is still on the viewer.
        ASSERT_TRUE(drawn(box, opacity));
        EXPECT_NEAR(opacity, expected, 1e-6f);
        EXPECT_TRUE(repainted(box)) << "the step to " << expected << " shows";
    }
}
