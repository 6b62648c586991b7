// The pane: its looks after initialisation and while docked, hovering the grip, dragging by the
// grip (buttons, deferral, snaps, lag), placing, the draw rectangles of a pass and the switches
// between the pane and palette interfaces.

#include "TpPaneItemImageRep.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"

#include "awTestScopedEnv.h"
#include "awUICursor.h"
#include "awUIDockAttribute.h"
#include "awUIImageUtil.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowDockTargets.h"
#include "awUIWindowPosAlg.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Radii = std::array<int, 4>;

// Copies the four corner radii into an array, which can be compared as a whole and stays as it was
// when the window's style changes later.
Radii radii(awUI::Window& w)
{
    int const* r = w.wndStyle()->cornerRadius;
    return {r[0], r[1], r[2], r[3]};
}

// Reads the background through the root layout's representation, so the window must already have
// one; an uninitialised pane can't be passed here.
bool rootColorIs(awUI::Window& w, int r, int g, int b, int a)
{
    aw::Reference<awUI::Color> want = awUI::Color::fromRGBA(r, g, b, a);
    return want->same(w.rootLayout()->itemRep()->color());
}

// Holds the vertical move back: a snap on the y axis.
class HoldY final : public awUI::IWindowPosAlg {
public:
    // Zeroes only the vertical part through the reference and returns true, so the move still
    // takes place with its horizontal part. Returning false would not be a snap on one axis but a
    // refusal of the move.
    bool allowMove(awUI::Window*, double&, double& dy) override
    {
        dy = 0;
        return true;
    }
    bool handleMoveDone(awUI::Window*) override { return false; }
};

} // namespace

struct TpPaneFixture : ::testing::Test {
    // Realizing comes last because it initialises and places the pane, and by then the controller
    // and the permitted docking must be set. Each test therefore starts with a pane that has been
    // placed once.
    TpPaneFixture()
    {
        pane.setController(&controller);
        pane.dockStyle()->addDockMainWnd(awUI::DockAttribute::eInside, 255);
        world.realize(pane);
    }
    // The grip's middle in pane points and on the screen.
    awLinear::Point2 gripPoint()
    {
        awUI::Rectangle r;
        // A non-fatal check, since a fatal assertion can't be used in a function that returns a
        // value. If the grip has no region the test is marked failed and goes on with the default
        // rectangle.
        EXPECT_TRUE(TpPaneUtil::itemRegion(&pane, pane.grip, r));
        return awLinear::Point2(r.x() + r.width() / 2, r.y() + r.height() / 2);
    }
    // Adds the pane's current frame origin. With the frame at (100, 200), the empty point (5, 2)
    // becomes (105, 202). The result is out of date once the pane moves, so it has to be computed
    // again after a move.
    awLinear::Point2 onScreen(awLinear::Point2 local)
    {
        const awUI::Rectangle f = pane.getFrame();
        return awLinear::Point2(f.x() + local.x, f.y() + local.y);
    }
    // An empty part of the pane (below the title row).
    awLinear::Point2 emptyPoint() { return awLinear::Point2(5, 2); }

    // The order of these members matters: the controller is built from the pane, and destruction
    // runs backwards, so the pane goes while the world and the recording resources are still
    // there.
    TpRecordingResources resources;
    PaneWorld world;
    TestPane pane;
    TestController controller{&pane};
};

TEST_F(TpPaneFixture, InitialisedLooks)
{
    EXPECT_EQ(pane.inits, 1);
    EXPECT_EQ(radii(pane), (Radii{10, 10, 10, 10}));
    EXPECT_EQ(pane.parent(), &world.main);
    ASSERT_GE(pane.posAlgs().size(), 1);
    // The docking algorithm must be the first in the list. Tests that need free movement clear the
    // list to be rid of it.
    EXPECT_NE(dynamic_cast<awUI::WindowPosDockAlg*>(pane.posAlgs().at(0)), nullptr);
    EXPECT_TRUE(rootColorIs(pane, 0, 0, 0, 255));

    awUI::WindowLayoutItem* close = pane.closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(std::string(close->name().asChar()), "Pane.closeButton");
    double w = 0, h = 0;
    ASSERT_TRUE(close->getSize(w, h));
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(close->tip(), awString::IString(L"Schliessen"));
    auto* rep = dynamic_cast<TpPaneItemImageRep*>(close->itemRep());
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(std::string(rep->name().asChar()), "TpPaneItemImageRep.-1");
    // Four states but two pictures: pressed uses the over picture and disabled uses the normal
    // one.
    const wchar_t* names[4] = {L"pane_close.png", L"pane_close_over.png", L"pane_close_over.png", L"pane_close.png"};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(rep->imageName(static_cast<awUI::WindowLayoutItemRep::EState>(s)), awString::IString(names[s]));
    // Placed once the native window existed.
    EXPECT_EQ(pane.positions, 1);
    EXPECT_EQ(pane.getFrame().getOrigin(), awLinear::Point2(100, 200));
}

TEST_F(TpPaneFixture, DockedLooksFollowTheDockPosition)
{
    // Each known position squares the two corners on one side and leaves the others at 10.
    // Position 1 clears corners 0 and 2, for example, and position 4 clears corners 0 and 1.
    const struct {
        int pos;
        Radii radii;
    } cases[] = {{1, {0, 10, 0, 10}}, {2, {10, 0, 10, 0}}, {4, {0, 0, 10, 10}}, {8, {10, 10, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        // Cleared for each case so that the count below covers this docking alone: the new
        // corners, colour and hidden button together must ask for a single redraw.
        world.factory.calls.clear();
        pane.dockToTargets()->addDockTarget(&world.main, awUI::DockAttribute::eInside, c.pos);
        EXPECT_EQ(radii(pane), c.radii);
        EXPECT_TRUE(rootColorIs(pane, 198, 198, 198, 255));
        EXPECT_FALSE(pane.closeButton()->isVisible());
        EXPECT_EQ(pane.getDockPos(&world.main), c.pos);
        EXPECT_EQ(world.factory.count("WindowImpl.setUpdateNeedImpl"), 1);

        // Undocking must restore the whole floating look, and it also gives the next case a clean
        // start, since every case docks to the same window.
        pane.dockToTargets()->removeDockTarget(&world.main);
        EXPECT_EQ(radii(pane), (Radii{10, 10, 10, 10}));
        EXPECT_TRUE(rootColorIs(pane, 0, 0, 0, 255));
        EXPECT_TRUE(pane.closeButton()->isVisible());
        EXPECT_EQ(pane.getDockPos(&world.main), 0);
    }
    // A position outside the table keeps the corners but still greys the pane.
    pane.dockToTargets()->addDockTarget(&world.main, awUI::DockAttribute::eInside, 16);
    EXPECT_EQ(radii(pane), (Radii{10, 10, 10, 10}));
    EXPECT_TRUE(rootColorIs(pane, 198, 198, 198, 255));
}

// The undocked look during hovering is only a display change and the pane stays docked. Both ways
// out are covered: moving to another part of the pane, and leaving the pane while still on the
// grip.
TEST_F(TpPaneFixture, HoveringADockedPanesGripShowsTheUndockedLookUntilThePointerLeaves)
{
    pane.dockToTargets()->addDockTarget(&world.main, awUI::DockAttribute::eInside, 4);
    const awLinear::Point2 grip = gripPoint();
    // The event carries the same spot twice, in pane points for finding the item and in screen
    // points.
    awUI::MouseEvent onGrip = move(grip, onScreen(grip));
    pane.forwardEvent(onGrip);
    EXPECT_EQ(pane.hoveredItem(), pane.grip);
    EXPECT_TRUE(rootColorIs(pane, 0, 0, 0, 255));
    EXPECT_TRUE(pane.closeButton()->isVisible());

    // Off the grip onto nothing: docked again.
    awUI::MouseEvent away = move(emptyPoint(), onScreen(emptyPoint()));
    pane.forwardEvent(away);
    EXPECT_EQ(pane.hoveredItem(), nullptr);
    EXPECT_TRUE(rootColorIs(pane, 198, 198, 198, 255));
    EXPECT_FALSE(pane.closeButton()->isVisible());

    // Leaving the pane from the grip does the same.
    awUI::MouseEvent back = move(grip, onScreen(grip));
    pane.forwardEvent(back);
    EXPECT_TRUE(pane.closeButton()->isVisible());
    pane.forwardLeave();
    EXPECT_TRUE(rootColorIs(pane, 198, 198, 198, 255));
    EXPECT_FALSE(pane.closeButton()->isVisible());
}

TEST_F(TpPaneFixture, CursorIsThePointingHandOverTheGripAndTheArrowElsewhere)
{
    // The cursors are compared by address below, so the factory must hand out the same object for
    // the same shape each time.
    awUI::Cursor* hand = world.factory.createCursor(awUI::Cursor::ePointingHand);
    awUI::Cursor* arrow = world.factory.createCursor(awUI::Cursor::eArrow);
    const awLinear::Point2 grip = gripPoint();
    awUI::MouseEvent over = move(grip, onScreen(grip));
    pane.forwardEvent(over);
    EXPECT_EQ(pane.cursor(), hand);
    awUI::MouseEvent plain = move(emptyPoint(), onScreen(emptyPoint()));
    pane.forwardEvent(plain);
    EXPECT_EQ(pane.cursor(), arrow);
    EXPECT_GT(world.factory.count("CursorImpl.setImpl"), 0);
}

TEST_F(TpPaneFixture, OnlyALeftDragMovesAndDeferralComesBack)
{
    const awLinear::Point2 grip = gripPoint();
    // The button is the one pressed, and the held value is the mask of buttons down during the
    // drag. In the last case the left button starts the drag but the right one is held as well,
    // and that must stop the pane from moving.
    const struct {
        const char* name;
        awUI::MouseEvent::Button button;
        int held;
        bool moves;
    } drags[] = {
        {"left", awUI::MouseEvent::eLeft, awUI::MouseEvent::eLeft, true},
        {"right", awUI::MouseEvent::eRight, awUI::MouseEvent::eRight, false},
        {"left and right", awUI::MouseEvent::eLeft, awUI::MouseEvent::eLeft | awUI::MouseEvent::eRight, false},
    };
    // Both settings are run so that the release is seen to restore the earlier setting, not simply
    // to switch deferral on.
    for (bool deferral : {true, false})
        for (const auto& d : drags) {
            SCOPED_TRACE(d.name);
            pane.enableDefer(deferral);
            const awUI::Rectangle before = pane.getFrame();
            const awLinear::Point2 s = onScreen(grip);
            awUI::MouseEvent down = press(grip, s, d.button);
            pane.forwardEvent(down);
            EXPECT_FALSE(pane.deferEnabled()); // every step at once while dragging
            // The pane point stays the same and only the screen point changes, by (30, -20). The
            // move must therefore be measured on the screen: a frame at (100, 200) ends up at
            // (130, 180).
            awUI::MouseEvent step = drag(grip, awLinear::Point2(s.x + 30, s.y - 20), d.held);
            pane.forwardEvent(step);
            awUI::MouseEvent up = release(grip, awLinear::Point2(s.x + 30, s.y - 20), d.button);
            pane.forwardEvent(up);
            EXPECT_EQ(pane.deferEnabled(), deferral);
            const awUI::Rectangle after = pane.getFrame();
            if (d.moves) {
                EXPECT_EQ(after.getOrigin(), awLinear::Point2(before.x() + 30, before.y() - 20));
                ASSERT_FALSE(controller.stored.empty());
                EXPECT_EQ(controller.stored.back(), after);
                // Puts the pane back for the next round. The stored frames pile up over the
                // rounds, which is why only the last one is compared.
                pane.setFrame(before);
            } else {
                EXPECT_EQ(after, before);
            }
        }
}

TEST_F(TpPaneFixture, ASnapOnOneAxisKeepsThatAxissPointerPosition)
{
    pane.posAlgs().clear();
    // With the docking algorithm gone, this is the only one that can change a move, so the
    // vertical result comes from it alone.
    pane.posAlgs().add(new HoldY);
    const awLinear::Point2 grip = gripPoint();
    const awLinear::Point2 s = onScreen(grip);
    awUI::MouseEvent down = press(grip, s);
    pane.forwardEvent(down);
    const awUI::Rectangle before = pane.getFrame();
    awUI::MouseEvent step = drag(grip, awLinear::Point2(s.x + 10, s.y + 5));
    pane.forwardEvent(step);
    EXPECT_EQ(pane.getFrame().getOrigin(), awLinear::Point2(before.x() + 10, before.y()));
    // The pointer went 5 down but the pane didn't follow, so the remembered y stays at the old
    // value. The next step is then measured from there and the 5 held-back points are not lost
    // when the snap lets go.
    EXPECT_EQ(pane.lastPointerPosition(), awLinear::Point2(s.x + 10, s.y));
}

TEST_F(TpPaneFixture, AFrameLaggingBehindThePointerCatchesUpInOneStep)
{
    pane.posAlgs().clear();
    // No algorithm may snap the pane here, or the exact positions below would not hold.
    const awLinear::Point2 grip = gripPoint();
    const awLinear::Point2 s = onScreen(grip);
    const awUI::Rectangle start = pane.getFrame();
    awUI::MouseEvent down = press(grip, s);
    pane.forwardEvent(down);
    // The frame falls 5 points behind (a move the platform refused, say).
    pane.setFrame(awUI::Rectangle(start.x() - 5, start.y(), start.width(), start.height()));
    awUI::MouseEvent step = drag(grip, awLinear::Point2(s.x + 1, s.y));
    pane.forwardEvent(step);
    // The frame was 5 points behind and the pointer moved 1, so this step moves the pane by 6,
    // from start - 5 to start + 1. Applying the pointer's step alone would have kept the lag for
    // the rest of the drag.
    EXPECT_EQ(pane.getFrame().getOrigin(), awLinear::Point2(start.x() + 1, start.y()));
    // A lag within 0.1 is left alone: the step alone is applied.
    pane.setFrame(awUI::Rectangle(start.x() + 1.05, start.y(), start.width(), start.height()));
    awUI::MouseEvent next = drag(grip, awLinear::Point2(s.x + 2, s.y));
    pane.forwardEvent(next);
    // The frame was 0.05 off its expected place, within the limit, so it moves by exactly 1, from
    // 1.05 to 2.05. Correcting it would have given 2.
    EXPECT_DOUBLE_EQ(pane.getFrame().x(), start.x() + 2.05);
}

TEST_F(TpPaneFixture, ThePressOnTheCloseButtonClosesThroughTheController)
{
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(&pane, pane.closeButton(), r));
    // Six points in from the corner of a 13 by 13 button is close to its middle, so the hit
    // doesn't depend on the edges.
    const awLinear::Point2 p(r.x() + 6, r.y() + 6);
    awUI::MouseEvent over = move(p, onScreen(p));
    pane.forwardEvent(over);
    EXPECT_EQ(pane.closeButton()->itemRep()->state(), awUI::WindowLayoutItemRep::eOver);
    awUI::MouseEvent down = press(p, onScreen(p));
    // The press itself closes, without waiting for the release. It also ends the hover and resets
    // the button, so a pane shown again doesn't come up with a highlighted button.
    EXPECT_TRUE(pane.forwardEvent(down));
    EXPECT_EQ(controller.closes, 1);
    EXPECT_EQ(pane.closeButton()->itemRep()->state(), awUI::WindowLayoutItemRep::eNormal);
    EXPECT_EQ(pane.hoveredItem(), nullptr);

    // Without a controller the press is taken and nothing happens.
    pane.setController(nullptr);
    // The earlier events can be sent again because the pane has not moved since their screen
    // points were computed.
    pane.forwardEvent(over);
    EXPECT_TRUE(pane.forwardEvent(down));
    EXPECT_EQ(controller.closes, 1);
}

TEST_F(TpPaneFixture, PlacingDocksOnlyForPositionsOneTo255)
{
    for (int pos : {0, 256, 1, 4, 255}) {
        SCOPED_TRACE(pos);
        // Undocks and moves the pane away first, so that a dock position or an origin left over
        // from the round before can't pass for this round's result.
        pane.dockToTargets()->removeDockTarget(&world.main);
        pane.setFrame(awUI::Rectangle(400, 300, 100, 100));
        pane.dockPos = pos;
        EXPECT_TRUE(pane.positionPane());
        // Checks both ends of the range: 0 and 256 leave the pane floating, while 1 and 255 dock
        // it.
        EXPECT_EQ(pane.getDockPos(&world.main) != 0, pos > 0 && pos < 256);
        // The plain origin is expected only when the pane stays floating, since docking may move
        // it.
        if (pos == 0 || pos == 256) {
            EXPECT_EQ(pane.getFrame().getOrigin(), awLinear::Point2(100, 200));
        }
    }
    // A pane that was never realized refuses the placing and keeps its frame.
    TestPane unrealized;
    unrealized.setFrame(awUI::Rectangle(1, 2, 3, 4));
    EXPECT_FALSE(unrealized.positionPane());
    EXPECT_EQ(unrealized.getFrame(), awUI::Rectangle(1, 2, 3, 4));
}

TEST_F(TpPaneFixture, DrawRectanglesOfAPass)
{
    const awUI::Rectangle item(10, 10, 20, 20);
    // The item covers 10 to 30 on both axes, and the results are relative to its origin. A dirty
    // rectangle from 29.5 overlaps by 0.5 and is dropped; one from 29.4 overlaps by 0.6 and gives
    // x = 29.4 - 10 = 19.4. With no dirty rectangles the whole item is drawn, unlike with ones
    // that all miss it, which give nothing.
    const struct {
        const char* name;
        aw::vector<awUI::Rectangle> dirty;
        aw::vector<awUI::Rectangle> rects;
    } cases[] = {
        {"no dirty rectangles: whole", {}, {awUI::Rectangle(0, 0, 20, 20)}},
        {"touching along 0.5", {awUI::Rectangle(29.5, 0, 10, 50)}, {}},
        {"touching along 0.5 at the bottom", {awUI::Rectangle(0, 0, 50, 10.5)}, {}},
        {"overlapping 0.6", {awUI::Rectangle(29.4, 0, 10, 50)}, {awUI::Rectangle(19.4, 0, 0.6, 20)}},
        {"over it", {awUI::Rectangle(0, 0, 100, 100)}, {awUI::Rectangle(0, 0, 20, 20)}},
        {"inside it", {awUI::Rectangle(15, 16, 2, 3)}, {awUI::Rectangle(5, 6, 2, 3)}},
        {"elsewhere", {awUI::Rectangle(50, 50, 5, 5)}, {}},
        {"two", {awUI::Rectangle(0, 0, 15, 15), awUI::Rectangle(25, 25, 20, 20)}, {awUI::Rectangle(0, 0, 5, 5), awUI::Rectangle(15, 15, 5, 5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&pane, nullptr, c.dirty));
        aw::vector<awUI::Rectangle> out;
        // The return value must agree with the list: true exactly when there is something to draw.
        EXPECT_EQ(pane.calcItemDrawRects(ctx.get(), item, out), !c.rects.empty());
        ASSERT_EQ(out.size(), c.rects.size());
        for (int i = 0; i < out.size(); ++i) {
            // Compared with a tolerance because values such as 29.4 - 10 are not exact in floating
            // point.
            EXPECT_NEAR(out[i].x(), c.rects[i].x(), 1e-9);
            EXPECT_NEAR(out[i].y(), c.rects[i].y(), 1e-9);
            EXPECT_NEAR(out[i].width(), c.rects[i].width(), 1e-9);
            EXPECT_NEAR(out[i].height(), c.rects[i].height(), 1e-9);
        }
    }
}

TEST_F(TpPaneFixture, APassAtScaleTwoDrawsTheHighResolutionPictures)
{
    pane.setScaleFactor(2.0f);
    const awUI::Rectangle frame = pane.getFrame();
    aw::Reference<awUI::Image> target =
        awUI::awUIImageUtil::create(static_cast<int>(frame.width() * 2), static_cast<int>(frame.height() * 2), nullptr);
    aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&pane, target.get()));
    pane.visit(ctx.get());
    // One load in the whole pass: the close button's picture is the only one this pane needs, and
    // it is taken at high resolution.
    EXPECT_EQ(resources.loaded, std::vector<std::string>{"pane_close@2x.png"});
    // The resolution mode is shared, so the pass has to put it back; otherwise the next window at
    // scale 1 would load the large pictures.
    EXPECT_EQ(resources.mode(), eNormalResolution);
    ASSERT_NE(pane.paneImage(), nullptr);
    EXPECT_TRUE(pane.paneImage()->sameTargetImage(target.get()));
    // The close button's picture at its place, in pixels.
    awUI::Rectangle r;
    ASSERT_TRUE(TpPaneUtil::itemRegion(&pane, pane.closeButton(), r));
    auto const* px = static_cast<std::uint32_t const*>(target->memImg()->getDataPtr());
    // The region is in points and the target in pixels, so both coordinates are doubled. The row
    // is cut to a whole number before it is multiplied by the width, which keeps the index at the
    // start of a row plus the column.
    EXPECT_EQ(px[static_cast<int>(r.y() * 2) * target->width() + static_cast<int>(r.x() * 2)],
              TpRecordingResources::pixelOf("pane_close@2x.png"));

    // Back at scale 1 every representation loads again, now the plain picture.
    resources.loaded.clear();
    // Changing the scale must drop the loaded pictures, or the pane would go on drawing the large
    // one into a target of half the size.
    pane.setScaleFactor(1.0f);
    aw::Reference<awUI::Image> small = awUI::awUIImageUtil::create(static_cast<int>(frame.width()), static_cast<int>(frame.height()), nullptr);
    aw::Reference<awUI::WindowUpdateContext> again(new awUI::WindowUpdateContext(&pane, small.get()));
    pane.visit(again.get());
    EXPECT_EQ(resources.loaded, std::vector<std::string>{"pane_close.png"});
}

// With neither variable set, panes are shown and palettes are not: one variable switches its
// interface off, the other switches its own on. The blocks limit each setting to its own checks,
// so that one doesn't affect the next.
TEST(TpPaneSwitches, PaneAndPaletteInterfaces)
{
    {
        awTest::ScopedEnv hide("QVX_HIDE_PANE_UI", "");
        EXPECT_FALSE(usePaneUI());
    }
    {
        awTest::ScopedEnv hide("QVX_HIDE_PANE_UI", nullptr);
        awTest::ScopedEnv palette("QVX_SHOW_PALETTE_UI", nullptr);
        EXPECT_TRUE(usePaneUI());
        EXPECT_FALSE(usePaletteUI());
    }
    awTest::ScopedEnv palette("QVX_SHOW_PALETTE_UI", "");
    EXPECT_TRUE(usePaletteUI());
}
