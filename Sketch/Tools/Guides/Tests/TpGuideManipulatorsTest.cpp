// The guide handles on a memory canvas: the hit box, the drag frame's once-per-pixel rule, the
// window clamp of the ellipse family, each role's arithmetic and handler calls, the pictures by
// state and curve, turned pictures, missing and unreadable pictures.

#include "GuideTestSupport.h"

#include "TpGuideManipulators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

// Runs single guide handles against a handler that records their calls, without a guide tool
// around them. A test creates a handle, places it and then feeds it begin, drag and end events,
// and compares the recorded calls, points and values in order. The French curve handles report
// through an adapter that writes to the same recorder, so both families can be compared in one
// list. Picture names and sizes come from the fixture's picture source, which can also be told to
// miss or to throw. Unless a test says otherwise, pictures are 42 pixels square and the guide's
// centre is (500, 400).
class TpGuideManipulatorsTest : public GuideCanvasFixture {
protected:
    void SetUp() override { makeGuideCanvas(1000, 800); }
    RecordingGuideHandler handler;
};

using Calls = std::vector<std::string>;

TEST_F(TpGuideManipulatorsTest, TheHitBoxIsTheIntegerHalfSizeInclusiveHiddenOrNot)
{
    // An odd side shows the integer division: 43 / 2 is 21, so the box runs from 79 to 121 with
    // both ends included.
    pictures.sides["Ellipse_Drag_Handle.png"] = 43;
    TpRulerMoveManipulator handle(&handler);
    handle.create();
    handle.setPosition(TpManipPoint(100, 300));
    ASSERT_EQ(handle.getWidth(), 43);
    struct Row {
        float x;
        bool hit;
    };
    for (const Row& row : {Row{79.0f, true}, Row{121.0f, true}, Row{100.0f, true}, Row{78.9f, false},
                           Row{121.1f, false}}) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(handle.hitTest(guidePen(row.x, 300.0f)), row.hit);
        // The same point at a backing scale of 2: the window pixel is what counts.
        EXPECT_EQ(handle.hitTest(guidePen(row.x, 300.0f, 2.0f)), row.hit);
    }
    // Hiding changes what is drawn and not what can be hit, so a caller that wants hidden handles
    // to be ignored has to check that itself.
    handle.hide();
    EXPECT_TRUE(handle.hitTest(guidePen(100.0f, 300.0f)));
    EXPECT_FALSE(handle.hitTest(guidePen(100.0f, 321.6f)));
}

TEST_F(TpGuideManipulatorsTest, ADragReachesTheRoleOncePerPixel)
{
    TpRulerMoveManipulator handle(&handler);
    handle.create();
    handle.setPosition(TpManipPoint(300, 300));
    handle.beginDrag(guidePen(300.2f, 300.0f));
    // Positions are rounded and not cut off: 299.8 counts as 300, so the pen is still on the pixel
    // where it was pressed.
    handle.doDrag(guidePen(300.4f, 299.8f)); // the same pixel
    EXPECT_EQ(handler.calls, (Calls{"begin"}));
    handle.doDrag(guidePen(301.0f, 300.0f));
    // 301.2 rounds to 301 again, so this drag adds no second move.
    handle.doDrag(guidePen(301.2f, 300.0f));
    handle.endDrag(guidePen(301.2f, 300.0f));
    EXPECT_EQ(handler.calls, (Calls{"begin", "move", "end"}));
    EXPECT_EQ(handler.points[0], TpManipPoint(301, 300));
}

TEST_F(TpGuideManipulatorsTest, EllipseFamilyHandlesStayInsideTheWindow)
{
    TpEllipseRotateManipulator handle(&handler);
    handle.create();
    handle.setPosition(TpManipPoint(5, 400));
    // The nearest allowed position is one picture side plus 1 from the edge: 42 + 1 = 43.
    EXPECT_EQ(handle.getPosition(), TpManipPoint(43, 400));
    int x = 0, y = 0;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(handle.core().images[0].get(), x, y, opacity));
    // The overlay's corner is the clamped position less half the picture: 43 - 21 = 22 and 400 -
    // 21 = 379.
    EXPECT_EQ(x, 22);
    EXPECT_EQ(y, 379);
    // The far edges, and a window narrower than two handles: the low bound wins.
    handle.setPosition(TpManipPoint(990, 795));
    // The far bounds are 1000 - 43 = 957 and 800 - 43 = 757.
    EXPECT_EQ(handle.getPosition(), TpManipPoint(957, 757));
    controller->setWindowRectangle(0, 0, 60, 800);
    handle.setPosition(TpManipPoint(10, 400));
    EXPECT_EQ(handle.getPosition().x, 43);
    // In a window 60 wide the far bound is 60 - 43 = 17, below the near bound of 43. A position is
    // held to one bound only: 10 is under 43 and becomes 43, while 50 passes that test and is then
    // cut to 17.
    handle.setPosition(TpManipPoint(50, 400));
    EXPECT_EQ(handle.getPosition().x, 17);
}

TEST_F(TpGuideManipulatorsTest, RulerRolesClampAndKeepOffTheCentre)
{
    TpRulerMoveManipulator move(&handler);
    TpRulerRotateManipulator rotate(&handler);
    move.create();
    rotate.create();
    move.beginDrag(guidePen(500, 400));
    move.doDrag(guidePen(1100, 400));
    EXPECT_EQ(handler.points.back(), TpManipPoint(957, 400));

    // The fractions show that the centre is truncated: rounding would give 501 and shift each
    // expected point by one.
    handler.centre = {500.7f, 400.2f}; // truncated to (500, 400)
    struct Row {
        int dx, dy;
        TpManipPoint expected;
    };
    // When both offsets are under 42, each is pushed out to 42 with its own sign, and zero counts
    // as positive: (10, -3) becomes (+42, -42) and (0, 0) becomes (+42, +42). One offset of 42 or
    // more is enough to leave the point alone, as with (-50, 0).
    for (const Row& row : {Row{10, -3, {542, 358}}, Row{0, 0, {542, 442}}, Row{-50, 0, {450, 400}},
                           Row{-41, 41, {458, 442}}}) {
        SCOPED_TRACE(row.dx * 1000 + row.dy);
        // Pressed well away from the rows' points, so that the drag reaches a new pixel and isn't
        // dropped.
        rotate.beginDrag(guidePen(700, 700));
        rotate.doDrag(guidePen(static_cast<float>(500 + row.dx), static_cast<float>(400 + row.dy)));
        EXPECT_EQ(handler.points.back(), row.expected);
    }
    handler.calls.clear();
    rotate.doubleClick();
    move.doubleClick();
    // Rotate puts its reset between begin and end, while Move sends the reset alone.
    EXPECT_EQ(handler.calls, (Calls{"begin", "resetRotate", "end", "resetPosition"}));
}

TEST_F(TpGuideManipulatorsTest, RotateAnglesRunFromPlusXTowardPlusY)
{
    TpEllipseRotateManipulator ellipse(&handler);
    RecordingCurveHandler curveHandler(handler);
    TpFrenchCurveRotateManipulator curve(&curveHandler);
    struct Row {
        float dx, dy, angle;
    };
    ellipse.create();
    curve.create();
    handler.centre = {500.0f, 400.0f};
    // Angles are in radians from 0 up to a full turn and are never negative: (10, -10) gives seven
    // quarters of pi, 5.4978, and not -0.7854. The centre itself has no direction and gives a
    // quarter turn.
    const Row rows[] = {{10, -10, 5.497787f}, {0, 10, 1.5707964f}, {0, -10, 4.712389f}, {0, 0, 1.5707964f},
                        {-10, 0, 3.1415927f}, {10, 0, 0.0f},        {10, 10, 0.7853982f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dx * 1000 + row.dy);
        ellipse.beginDrag(guidePen(0, 0));
        ellipse.doDrag(guidePen(500 + row.dx, 400 + row.dy));
        EXPECT_FLOAT_EQ(handler.values.back(), row.angle);
        curve.beginDrag(guidePen(0, 0));
        curve.doDrag(guidePen(500 + row.dx, 400 + row.dy));
        EXPECT_FLOAT_EQ(handler.values.back(), row.angle);
    }
}

TEST_F(TpGuideManipulatorsTest, ScaleIsTheRatioOfDistancesAndNothingOnTheCentre)
{
    TpEllipseScaleManipulator scale(&handler);
    TpEllipseProportionManipulator proportion(&handler);
    RecordingCurveHandler curveHandler(handler);
    TpFrenchCurveScaleManipulator curve(&curveHandler);
    scale.create();
    proportion.create();
    curve.create();
    // Only the curve's handle uses this. The ellipse handles report a bare ratio, while the
    // curve's reports the ratio times the scale at the press.
    handler.scale = 1.5f;

    scale.beginDrag(guidePen(550, 400));
    scale.doDrag(guidePen(600, 400));
    scale.doDrag(guidePen(550, 400));
    // Both ratios are taken against the press, 50 from the centre: 100 / 50 = 2, then 50 / 50 = 1.
    // Measured against the previous step, the second would be 0.5.
    EXPECT_EQ(handler.values, (std::vector<float>{2.0f, 1.0f}));
    proportion.beginDrag(guidePen(500, 430));
    proportion.doDrag(guidePen(500, 340));
    // From 30 on one side of the centre to 60 on the other; only the distance counts, so the ratio
    // is 2 and not -2.
    EXPECT_FLOAT_EQ(handler.values.back(), 2.0f);
    curve.beginDrag(guidePen(550, 400));
    curve.doDrag(guidePen(600, 400));
    // The distance doubles from 50 to 100, and 2 * 1.5 = 3.
    EXPECT_FLOAT_EQ(handler.values.back(), 3.0f);
    EXPECT_EQ(handler.calls.back(), "scale");

    // Pressed on the centre (and within a pixel of it): the drags call nothing.
    handler.calls.clear();
    handler.values.clear();
    // 0.4 rounds to the centre's own pixel, so the distance at the press is zero there too and
    // there is nothing to divide by.
    for (float offset : {0.0f, 0.4f}) {
        scale.beginDrag(guidePen(500 + offset, 400));
        scale.doDrag(guidePen(600, 400));
        proportion.beginDrag(guidePen(500, 400 + offset));
        proportion.doDrag(guidePen(600, 400));
        curve.beginDrag(guidePen(500, 400));
        curve.doDrag(guidePen(600, 400));
    }
    EXPECT_TRUE(handler.values.empty());
    // Three handles pressed in two rounds make six begins. No end is recorded because the test
    // never calls endDrag.
    EXPECT_EQ(handler.calls, (Calls{"begin", "begin", "begin", "begin", "begin", "begin"}));
    handler.calls.clear();
    scale.doubleClick();
    proportion.doubleClick();
    curve.doubleClick();
    EXPECT_EQ(handler.calls, (Calls{"resetScale", "resetProportion", "resetScale"}));
}

TEST_F(TpGuideManipulatorsTest, MoveRolesTellTheFirstMoveAndClampByTheirMargin)
{
    TpEllipseMoveManipulator move(&handler);
    move.create();
    move.beginDrag(guidePen(500, 400));
    move.endDrag(guidePen(500, 400));
    // A press and release without movement reports no move at all, so a handler can tell a click
    // from a drag.
    EXPECT_EQ(handler.calls, (Calls{"begin", "end"}));
    handler.calls.clear();
    move.beginDrag(guidePen(500, 400));
    move.doDrag(guidePen(510, 400));
    move.doDrag(guidePen(0, 0));
    move.endDrag(guidePen(0, 0));
    // moveBegin comes once, before the first move, and moveEnd comes before the closing end.
    EXPECT_EQ(handler.calls, (Calls{"begin", "moveBegin", "move", "move", "moveEnd", "end"}));
    EXPECT_EQ(handler.points.back(), TpManipPoint(69, 69)); // 42 + the margin 27
    handler.calls.clear();
    move.doubleClick();
    RecordingCurveHandler curveHandler(handler);
    TpFrenchCurveMoveManipulator curveMove(&curveHandler);
    curveMove.create();
    curveMove.doubleClick();
    // Both double-clicks write to the same list, so a single entry means that just one of the two
    // handles asks for a reset.
    EXPECT_EQ(handler.calls, (Calls{"resetPosition"}));
}

TEST_F(TpGuideManipulatorsTest, ClickRolesActOnlyWhenReleasedOverThemselves)
{
    RecordingCurveHandler curveHandler(handler);
    auto ellipseClose = std::make_unique<TpEllipseCloseManipulator>(&handler);
    auto rulerClose = std::make_unique<TpRulerCloseManipulator>(&handler);
    auto flip = std::make_unique<TpFrenchCurveFlipManipulator>(&curveHandler);
    auto curveSwitch = std::make_unique<TpFrenchCurveSwitchManipulator>(&curveHandler);
    auto curveClose = std::make_unique<TpFrenchCurveCloseManipulator>(&curveHandler);
    ellipseClose->create();
    rulerClose->create();
    flip->create();
    curveSwitch->create();
    curveClose->create();
    // The margin is set for each role, so the Switch handle may stand closer to the window's edge
    // than Close or Flip.
    EXPECT_EQ(ellipseClose->core().margin, 15);
    EXPECT_EQ(flip->core().margin, 15);
    EXPECT_EQ(curveSwitch->core().margin, 1);
    // The three handle families share no base interface that the test could use, so a row fills
    // exactly one pointer and the lambda below picks its branch by the one that isn't null.
    struct Row {
        IEllipseManipulator* ellipse;
        IRulerManipulator* ruler;
        IFrenchCurveManipulator* curve;
        const char* call;
    };
    const Row rows[] = {{ellipseClose.get(), nullptr, nullptr, "close"},
                        {nullptr, rulerClose.get(), nullptr, "close"},
                        {nullptr, nullptr, flip.get(), "flip"},
                        {nullptr, nullptr, curveSwitch.get(), "switch"},
                        {nullptr, nullptr, curveClose.get(), "close"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        auto press = [&](float x) {
            handler.calls.clear();
            if (row.ellipse) {
                row.ellipse->setPosition(TpManipPoint(300, 300));
                row.ellipse->beginDrag(guidePen(300, 300));
                // The pen wanders far off and comes back before the release: leaving the handle on
                // the way doesn't cancel the click.
                row.ellipse->doDrag(guidePen(600, 600));
                row.ellipse->doDrag(guidePen(x, 300));
                row.ellipse->endDrag(guidePen(x, 300));
                row.ellipse->doubleClick();
            } else if (row.ruler) {
                row.ruler->setPosition(TpManipPoint(300, 300));
                row.ruler->beginDrag(guidePen(300, 300));
                row.ruler->endDrag(guidePen(x, 300));
                row.ruler->doubleClick();
            } else {
                row.curve->setPosition(TpManipPoint(300, 300));
                row.curve->beginDrag(guidePen(300, 300));
                row.curve->doDrag(guidePen(600, 600));
                // The last drag was at (600, 600), so it is the release point that decides and not
                // the last dragged one.
                row.curve->endDrag(guidePen(x, 300));
                row.curve->doubleClick();
            }
        };
        // The handle stands at 300 with a half size of 21, so a release at 400 is off it and one
        // at 310 is on it.
        press(400);
        EXPECT_TRUE(handler.calls.empty());
        press(310);
        // Exactly one entry: the role sends no begin or end, and the double-click that follows
        // doesn't act a second time.
        EXPECT_EQ(handler.calls, (Calls{row.call}));
    }
}

TEST_F(TpGuideManipulatorsTest, TheOverlayShowsThePictureOfTheStateAndCurve)
{
    TpEllipseScaleManipulator scale(&handler);
    scale.create();
    scale.setPosition(TpManipPoint(300, 300));
    EXPECT_EQ(shownName(scale.overlayId()), "Ellipse_Handle.png");
    scale.updateState(IEllipseManipulator::eOver);
    EXPECT_EQ(shownName(scale.overlayId()), "Ellipse_Handle_over.png");
    scale.updateState(IEllipseManipulator::eDefault);
    EXPECT_EQ(shownName(scale.overlayId()), "Ellipse_Handle.png");

    RecordingCurveHandler curveHandler(handler);
    TpFrenchCurveSwitchManipulator curveSwitch(&curveHandler);
    curveSwitch.create();
    EXPECT_EQ(shownName(curveSwitch.overlayId()), "French_Curve_Handle1.png");
    curveSwitch.setCurve(0);
    // The picture's number isn't the index plus one: index 0 shows Handle2 and index 2 shows
    // Handle3, while a new handle starts with Handle1.
    EXPECT_EQ(shownName(curveSwitch.overlayId()), "French_Curve_Handle2.png");
    curveSwitch.updateState(IFrenchCurveManipulator::eOver);
    // The state was set before the curve, and the new curve's picture still has to be the one for
    // that state.
    curveSwitch.setCurve(2);
    EXPECT_EQ(shownName(curveSwitch.overlayId()), "French_Curve_Handle3_over.png");
    curveSwitch.setCurve(2);
    EXPECT_EQ(curveSwitch.curveIndex(), 2);

    // Kept because destroy sets the handle's own id to 0, and the viewer has to be asked about the
    // old overlay afterwards.
    const unsigned id = scale.overlayId();
    scale.destroy();
    EXPECT_EQ(scale.overlayId(), 0u);
    EXPECT_EQ(shownName(id), "");
}

TEST_F(TpGuideManipulatorsTest, TurnedPicturesKeepTheSourceSizeAndWaitForTheThreshold)
{
    TpEllipseProportionManipulator proportion(&handler);
    RecordingCurveHandler curveHandler(handler);
    TpFrenchCurveFlipManipulator flip(&curveHandler);
    proportion.create();
    flip.create();
    // The two roles have different thresholds: a turn of 0.1 is too small for Proportion and 0.2
    // is enough, while Flip ignores 1.9 and acts on 2.0. Below the threshold no turned pictures
    // are made.
    proportion.setRotation(0.1f);
    flip.setRotation(1.9f);
    EXPECT_EQ(proportion.core().rotated[0].get(), nullptr);
    EXPECT_EQ(flip.core().rotated[0].get(), nullptr);
    proportion.setRotation(0.2f);
    flip.setRotation(2.0f);
    // Each state has its own turned picture, so a later change of state can show one without
    // turning it first. The size stays 42, which keeps the hit box and the overlay's offset as
    // they were.
    for (const TpManipulatorCore* core : {&proportion.core(), &flip.core()})
        for (int state = 0; state < 3; ++state) {
            ilSPMemoryImg* turned = core->rotated[static_cast<std::size_t>(state)].get();
            ASSERT_NE(turned, nullptr);
            EXPECT_EQ(turned->getWidth(), 42);
            EXPECT_EQ(turned->getHeight(), 42);
        }
    // Turned by 45 degrees, the middle stays covered and the corners are cut away.
    proportion.setRotation(45.0f);
    ilSPMemoryImg* turned = proportion.core().rotated[0].get();
    const auto* p = static_cast<const std::uint32_t*>(turned->getDataPtr());
    // Index 21 * 42 + 21 is the middle pixel. A corner lies about 29.7 from the middle along the
    // diagonal, while the turned square reaches only 21 that way, so pixel 0 must be clear.
    EXPECT_NE(p[21 * 42 + 21] >> 24, 0u);
    EXPECT_EQ(p[0] >> 24, 0u);
    // The overlay shows the turned default picture; the state is unchanged.
    ilSPMemoryImg* shown = nullptr;
    int x = 0, y = 0, z = 0;
    float opacity = 0;
    ilTile bounds;
    ASSERT_TRUE(viewer()->getManipOverlayInformation(proportion.overlayId(), &shown, x, y, bounds, opacity, z));
    // Compares pointers: the overlay has to hold the turned picture itself.
    EXPECT_EQ(shown, turned);
    EXPECT_EQ(proportion.state(), IEllipseManipulator::eDefault);
}

TEST_F(TpGuideManipulatorsTest, MissingPicturesGetAPlaceholder)
{
    pictures.missing.insert("Ruler_Handle.png");
    pictures.missing.insert("Ruler_Handle_over.png");
    TpRulerRotateManipulator rotate(&handler);
    rotate.create();
    // The placeholder has the usual side of 42, so a handle without its picture can still be
    // placed, drawn and hit.
    EXPECT_EQ(rotate.getWidth(), 42);
    EXPECT_NE(rotate.overlayId(), 0u);
    rotate.updateState(IRulerManipulator::eOver);
    EXPECT_EQ(rotate.state(), IRulerManipulator::eOver);
}

// Repeats the set-up at a backing scale of 2, where handles take pictures of twice the size.
class TpGuideManipulatorsHDTest : public TpGuideManipulatorsTest {
protected:
    void SetUp() override { makeGuideCanvas(1000, 800, 2.0f); }
};

TEST_F(TpGuideManipulatorsHDTest, HighResolutionPicturesAndAFailedLoadPutTheModeBack)
{
    pictures.missing.insert("Ruler_Handle.png");
    pictures.missing.insert("Ruler_Handle_over.png");
    TpRulerRotateManipulator large(&handler);
    large.create();
    // The placeholder doubles as well, 2 * 42 = 84, and so matches the handles that have their
    // pictures.
    EXPECT_EQ(large.getWidth(), 84);
    TpRulerMoveManipulator move(&handler);
    move.create();
    EXPECT_EQ(move.getWidth(), 84); // the "@2x" picture
    // Loading large pictures switches the shared resource manager's mode, so create has to put it
    // back or later loads elsewhere would get the wrong size.
    EXPECT_EQ(awResourceManager::_theOne->mode(), eNormalResolution);

    pictures.throwing.insert("CloseTool_over.png");
    TpRulerCloseManipulator close(&handler);
    // The exception passes through create to the caller, and the mode must be back to normal on
    // that way out too.
    EXPECT_THROW(close.create(), std::runtime_error);
    EXPECT_EQ(awResourceManager::_theOne->mode(), eNormalResolution);
}

TEST_F(TpGuideManipulatorsTest, TheSymmetryCloseHandleCentresItsPicture)
{
    TpSymmetryCloseManipulator close;
    // This handle takes no handler and has a position from the start, even before create; a
    // position set before create is kept as well.
    EXPECT_EQ(close.getPosition(), TpManipPoint(570, 530));
    close.setPosition(TpManipPoint(950, 725));
    close.create();
    int x = 0, y = 0;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(close.core().images[0].get(), x, y, opacity));
    // Half of 42 is taken off each coordinate: 950 - 21 = 929 and 725 - 21 = 704.
    EXPECT_EQ(x, 929);
    EXPECT_EQ(y, 704);
    close.hide();
    ASSERT_TRUE(overlayOf(close.core().images[0].get(), x, y, opacity));
    // Hiding keeps the overlay registered and only makes it fully transparent, so it can still be
    // looked up here.
    EXPECT_EQ(opacity, 0.0f);
    EXPECT_TRUE(close.hitTest(guidePen(950, 725)));
    // There is no handler to record a call, so these steps only have to run through on a hidden
    // handle.
    close.beginDrag(guidePen(950, 725));
    close.doDrag(guidePen(900, 725));
    close.endDrag(guidePen(900, 725));
}
