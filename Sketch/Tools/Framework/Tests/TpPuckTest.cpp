// The pucks on a memory canvas: the pan/zoom puck's following and areas at both display factors,
// the transform and selection pucks' sectors, the lagoon, pop and fade on the engine timer ticked
// once a canvas tick, the batched invalidation, the pictures, and outside input (recorded offsets,
// pens at the ends of the int range, a puck destroyed mid-fade without a canvas).

#include "PuckTestSupport.h"
#include "ToolsTestSupport.h"

#include "FakeToolLink.h"
#include "TpPanZoomPuck.h"
#include "TpPivotOverlay.h"
#include "TpTransformPuck.h"

#include "TpLSVBase.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {
// Tools that say whether the pen is over the lagoon.
class LagoonPanZoomTool final : public TpPanZoomRole {
public:
    int getToolName() const override { return eToolPanZoom; }
    void OnBegin(TpPanZoomAction*) override {}
    void OnDown(float, float) override {}
    void OnDrag(float, float) override {}
    void OnUp(float, float) override {}
    void OnFinish() override {}
    // A plain flag answers in place of a hit test, so a test can put the pen over the lagoon
    // without any panel or position.
    bool isCursorInLagoon() const override { return overLagoon; }
    bool overLagoon = false;
};

class LagoonTransformTool final : public TpTransformLayerRole {
public:
    int getToolName() const override { return eToolTransformLayer; }
    void onRedo(const TpTransformLayerCommand&) override {}
    void onUndo(const TpTransformLayerCommand&) override {}
    void updateTextLayerOffset(int) override {}
    void onStart(TpTransformLayerAction*) override {}
    void onDown(float, float) override {}
    void onDrag(float, float) override {}
    void onUp(float, float) override {}
    void onFinish() override {}
    bool isCursorInLagoon() const override { return overLagoon; }
    bool overLagoon = false;
};

// The tool name comes in through the inherited constructor, so this one class can stand for the
// rectangle, lasso and crop tools.
class LagoonSelectTool final : public NullSelectTool {
public:
    using NullSelectTool::NullSelectTool;
    bool isCursorInLagoon() const override { return overLagoon; }
    bool overLagoon = false;
};
} // namespace

// Surrounds each test with a canvas, a record of the picture files asked for and a fake tool link.
// The pucks reach the tools through that link, so a test adds its tool there before it can expect
// a lagoon answer.
class TpPuckTest : public ToolCanvasFixture {
protected:
    void SetUp() override { makeCanvas(640, 480); }
    void TearDown() override
    {
        // A running fade is kept in statics of TpPuck, not in the fixture, so a pop left over by
        // one test would carry on into the next. It is cancelled before the base fixture takes its
        // own parts down.
        TpPuck::sCancelFade();
        ToolCanvasFixture::TearDown();
    }
    TpLSVBase* viewer() { return controller->getLayerStackViewer(); }
    // One canvas tick: the engine timers run once.
    void tick() { advance(1.0 / 30.0); }

    PuckPictures pictures;
    ScopedFakeToolLink tools;
};

// Runs the same table at display factors 1 and 2. Positions scale with the factor while area
// numbers stay the same, so the table is written once in unscaled units and multiplied by s at
// each call.
TEST_F(TpPuckTest, ThePanZoomPuckFollowsThePenAndTellsItsAreas)
{
    LagoonPanZoomTool panZoom;
    tools.link.addTool(&panZoom);
    for (int s : {1, 2}) {
        SCOPED_TRACE(s);
        // The factor belongs to the canvas, so the second pass takes the first canvas down by hand
        // and builds another at 2.0. The usual teardown then runs once more after the test.
        if (s == 2) {
            TearDown();
            makeCanvas(640, 480, 2.0f);
        }
        pictures.loads.clear();
        ASSERT_EQ(TpPuck::displayFactor(), s);
        // Y grows upward here, so a negative penY is below the centre. The puck follows once the
        // pen is more than 62 away: a pen 100 to the right pulls the centre to 200 - 62 = 138. The
        // corner and the tab are exceptions: (45, 45) is 63.6 away and (35, 55) is 65.2 away, yet
        // the centre stays. At (35, 60) the pen has left the tab's lower limit of 55 in that
        // column, and the centre moves up by 4.
        const struct {
            const char* what;
            bool rotation, closeTab;
            int penX, penY; // unscaled, from the centre at (100, 100) × S
            int centreX, centreY, area;
        } cases[] = {
            {"inside the outer ring", false, true, 40, 30, 100, 100, 2},
            {"beyond it: back on the ring", false, true, 100, 0, 138, 100, 2},
            {"on the close button", false, true, 45, 45, 100, 100, -1},
            {"the close tab disabled", false, false, 45, 45, 100, 100, 2},
            {"20 below, no rotation", false, true, 0, -20, 100, 100, 1},
            {"20 below, rotation", true, true, 0, -20, 100, 100, 3},
            {"exactly 17 below", true, true, 0, -17, 100, 100, 1},
            {"on the tab (rule d)", false, true, 35, 55, 100, 100, 2},
            {"past the tab's edge in its column (rule a)", false, true, 35, 60, 100, 104, 2},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A fresh puck for each case, since a followed centre or a kept highlight would change
            // the answer of the next row.
            TpPanZoomPuck puck(c.rotation);
            puck.setCloseTabEnabled(c.closeTab);
            puck.activate(100 * s, 100 * s);
            puck.move((100 + c.penX) * s, (100 + c.penY) * s);
            // Only the distance from 100 is a movement of the puck; the rest is the starting
            // point. With s = 2 the second row expects 38 × 2 + 200 = 276.
            EXPECT_EQ(puck.centerX(), (c.centreX - 100) * s + 100 * s);
            EXPECT_EQ(puck.centerY(), (c.centreY - 100) * s + 100 * s);
            EXPECT_EQ(puck.highlightArea(), c.area);
        }
        TpPanZoomPuck puck(true);
        puck.activate(100 * s, 100 * s);
        // The pen goes 20 below the centre, which the table gives as 3 with rotation offered. The
        // lagoon must win over that and give 0.
        panZoom.overLagoon = true;
        puck.move(100 * s, 80 * s);
        EXPECT_EQ(puck.highlightArea(), 0) << "over the lagoon";
        panZoom.overLagoon = false;
        // 8 and -2 lie just outside -1 to 7, the areas these tests see. Such a value must leave
        // the highlight as it was, here at 0.
        for (int ignored : {8, -2}) {
            puck.setHighlightArea(ignored);
            EXPECT_EQ(puck.highlightArea(), 0);
        }
        // Each puck asks for its outline once: nine from the table and one made after it give 10.
        // The comparison adds 0 or 1 for each file name, and every name must carry the @2x mark
        // exactly when the factor is 2.
        int outlines = 0;
        for (const std::string& load : pictures.loads) {
            outlines += load.find("Outline") != std::string::npos;
            EXPECT_EQ(load.find("@2x") != std::string::npos, s == 2) << load;
        }
        EXPECT_EQ(outlines, 10) << "once per puck";
    }
}

// With the ring turning (a replay of a drag recorded so): the whole inner disc zooms, the ring
// turns the view, beyond the ring pans, the close button still closes; without rotation offered
// the ring pans.
TEST_F(TpPuckTest, WithTheRingTurningTheRingTurnsAndBeyondItPans)
{
    // The limit between turning and panning is crossed between 61 and 66 from the centre. The
    // close button at (45, 45), 63.6 away, is tested to win over both. The rows at 20 below show
    // the difference from the other mode, where that spot gives 3 when rotation is offered.
    const struct {
        const char* what;
        bool rotation;
        int penX, penY; // from the centre at (200, 200)
        int area;
    } cases[] = {
        {"centre", true, 0, 0, 1},
        {"20 below: still the zoom", true, 0, -20, 1},
        {"on the ring, right", true, 50, 0, 3},
        {"on the ring, below", true, 0, -50, 3},
        {"just inside the ring's edge", true, -61, 0, 3},
        {"beyond the ring", true, -66, 0, 2},
        {"on the close button", true, 45, 45, -1},
        {"without rotation the ring pans", false, 50, 0, 2},
        {"without rotation 20 below zooms", false, 0, -20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpPanZoomPuck puck(c.rotation);
        puck.setRingTurns(true);
        puck.activate(200, 200);
        // Beyond the ring the puck follows the pen (its centre moves), and the pen stays beyond.
        puck.move(200 + c.penX, 200 + c.penY);
        EXPECT_EQ(puck.highlightArea(), c.area);
    }
    // Its own pictures, loaded once per change.
    pictures.loads.clear();
    // The pucks of the loop have loaded pictures too, so the record was cleared first and the
    // counts below belong to this puck alone.
    TpPanZoomPuck puck(true);
    puck.setRingTurns(true);
    puck.activate(200, 200);
    puck.draw(3);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Rotate_RT.png"), 1);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Rotate.png"), 0);
    puck.setRingTurns(true);
    puck.draw(3);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Rotate_RT.png"), 1) << "the same flag reloads nothing";
    // Turning the flag off must drop the RT set, or the next draw would go on showing it. The
    // plain rotate picture, not loaded until now, is then asked for once.
    puck.setRingTurns(false);
    puck.draw(3);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Rotate.png"), 1);
}

// Without rotation there are four pictures, with the 2R ending. Offering rotation switches to the
// other set of five, the rotate picture included, so the record grows from 4 to 9 loads.
TEST_F(TpPuckTest, PicturesLoadOncePerVariantAndAgainAfterAResolutionChange)
{
    TpPanZoomPuck puck(false);
    puck.activate(100, 100);
    puck.draw(1);
    EXPECT_EQ(pictures.loads, (std::vector<std::string>{"Puck_PanZoom_Outline_2R.png", "Puck_PanZoom_Zoom_2R.png",
                                                        "Puck_PanZoom_Pan_2R.png", "Puck_PanZoom_Close_2R.png"}));
    EXPECT_EQ(puck.rotateImage(), nullptr);
    puck.setHasRotateCanvas(false);
    puck.draw(2);
    EXPECT_EQ(pictures.loads.size(), 4u) << "the same flag reloads nothing";
    puck.setHasRotateCanvas(true);
    puck.draw(3);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Rotate.png"), 1);
    EXPECT_EQ(pictures.loads.size(), 9u);
    // The signal only drops the pictures; the next draw loads them again. The outline's count goes
    // to 2: once when rotation was switched on, once after the signal.
    controller->resolutionChangedSignal.send();
    EXPECT_EQ(puck.outlineImage(), nullptr) << "dropped on a resolution change";
    puck.draw(0);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Outline.png"), 2);
}

// The transform puck singles out the upper quarter of the middle ring as 4 and gives 2 for the
// rest, while the selection puck numbers the quarters 4 to 7 clockwise from the top. On a diagonal
// the selection puck takes the next quarter clockwise: (30, 30) is right, (-30, 30) is top. The
// transform puck counts both diagonals as upper.
TEST_F(TpPuckTest, TransformAndSelectionPucksSplitTheMiddleRing)
{
    const struct {
        int x, y, transformArea, selectionArea;
    } cases[] = {
        {0, 30, 4, 4},
        {30, 0, 2, 5},
        {0, -30, 2, 6},
        {-30, 0, 2, 7},
        {30, 30, 4, 5},
        {-30, 30, 4, 4},
        {10, 0, 1, 1},
        {0, 55, 3, 3},
        {45, 45, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TpTransformPuck transform;
        transform.activate(0, 0);
        transform.move(c.x, c.y);
        EXPECT_EQ(transform.highlightArea(), c.transformArea);
        TpSelectionPuck selection;
        selection.activate(0, 0);
        selection.move(c.x, c.y);
        EXPECT_EQ(selection.highlightArea(), c.selectionArea);
    }
    // The middle ring ends at 47, which is why (30, 30), 42.4 from the centre, is still split into
    // quarters while (0, 55) gives 3 on both pucks.
    EXPECT_EQ(TpTransformPuck::kRingRadii[1], 47);
    EXPECT_EQ(TpSelectionPuck::kCloseTab.cornerCentre, 115);
}

TEST_F(TpPuckTest, TheTransformingPucksAskTheActiveToolAboutTheLagoon)
{
    LagoonTransformTool transformTool;
    LagoonSelectTool rectangle(eToolRectSelect), lasso(eToolLassoSelect), crop(eToolCrop);
    for (TpToolRole* tool : std::initializer_list<TpToolRole*>{&transformTool, &rectangle, &lasso, &crop})
        tools.link.addTool(tool);
    // With every flag set, a false answer below can only mean that the puck did not take the
    // active tool's word: the transform puck for the crop tool, and both for the brush, which
    // plays no such role.
    transformTool.overLagoon = rectangle.overLagoon = lasso.overLagoon = crop.overLagoon = true;
    TpTransformPuck transform;
    TpSelectionPuck selection;
    const struct {
        int active;
        bool transform, selection;
    } cases[] = {{eToolTransformLayer, true, true}, {eToolRectSelect, true, true}, {eToolLassoSelect, true, true}, {eToolCrop, false, true}, {eToolBrush, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        tools.link.activeTool = c.active;
        EXPECT_EQ(transform.isCursorInLagoon(), c.transform);
        EXPECT_EQ(selection.isCursorInLagoon(), c.selection);
    }
    tools.link.activeTool = eToolTransformLayer;
    // Activation alone has to work out the area, with no move after it. The pen is on the centre,
    // so without the lagoon an inner area would be expected instead of 0.
    transform.activate(0, 0);
    EXPECT_EQ(transform.highlightArea(), 0);
}

// Each tick takes an eighth off the opacity, so after seven ticks 0.125 is left and the overlay is
// still there. The eighth removes the overlay, the picture and the timer, and sets the opacity
// back to 1 for the next pop.
TEST_F(TpPuckTest, APopFadesOverEightTicksAndLeavesNothing)
{
    TpTransformPuck puck;
    puck.PopAndFade(200, 150);
    ASSERT_NE(puck.popImage(), nullptr);
    ASSERT_NE(TpPuck::sFadeTimerId(), 0);
    EXPECT_EQ(viewer()->manipOverlayCount(), 1);
    int x = 0, y = 0, z = 0;
    ilTile bounds;
    float opacity = 0.0f;
    ASSERT_TRUE(viewer()->getManipOverlayInformation(puck.popImage(), x, y, bounds, opacity, z));
    // The pop is asked for by its centre, but the overlay is placed by its corner, half a picture
    // side lower on both axes.
    EXPECT_EQ(x, 200 - PuckPictures::kSide / 2);
    EXPECT_EQ(y, 150 - PuckPictures::kSide / 2);
    EXPECT_EQ(opacity, 1.0f);
    for (int i = 1; i <= 7; ++i) {
        tick();
        EXPECT_FLOAT_EQ(puck.popOpacity(), 1.0f - 0.125f * i) << "tick " << i;
    }
    EXPECT_EQ(viewer()->manipOverlayCount(), 1);
    tick();
    EXPECT_EQ(TpPuck::sFadeTimerId(), 0) << "the 8th tick ends it";
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
    EXPECT_EQ(puck.popImage(), nullptr);
    EXPECT_EQ(puck.popOpacity(), 1.0f);
}

// There is one fade for all pucks, held in statics, so a new pop has to clean up after the puck
// that was fading. The tick in between lowers the first puck's opacity, which shows that it is set
// back to 1 and not merely left there.
TEST_F(TpPuckTest, OnePopAtATimeAndNoneOverAShownPuck)
{
    TpTransformPuck first;
    TpSelectionPuck second;
    first.PopAndFade(100, 100);
    tick();
    second.PopAndFade(300, 100);
    EXPECT_EQ(first.popImage(), nullptr) << "removed at once";
    EXPECT_EQ(first.popOpacity(), 1.0f);
    EXPECT_EQ(TpPuck::sFadingPuck(), &second);
    EXPECT_EQ(viewer()->manipOverlayCount(), 1);

    second.activate(300, 100);
    EXPECT_EQ(TpPuck::sFadeTimerId(), 0) << "showing a puck cancels the pop";
    first.PopAndFade(100, 100);
    // The second puck is still shown. Its request must end whatever pop is running and start none
    // of its own, leaving neither timer nor overlay.
    second.PopAndFade(300, 100);
    EXPECT_EQ(TpPuck::sFadeTimerId(), 0) << "a shown puck only cancels";
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);

    TpPanZoomPuck panZoom(false);
    first.PopAndFade(100, 100);
    panZoom.PopAndFade(50, 50);
    EXPECT_EQ(TpPuck::sFadeTimerId(), 0) << "the pan/zoom puck never pops";
}

TEST_F(TpPuckTest, InvalidationsGatherUntilAFlush)
{
    TpPanZoomPuck puck(false);
    puck.activate(100, 100);
    // Activation invalidates as well; clearing the record leaves only what happens from here on.
    repainter->invalidated.clear();
    puck.invalidateArea(false);
    puck.invalidateArea(false);
    EXPECT_TRUE(repainter->invalidated.empty());
    puck.move(300, 100); // the centre follows to (238, 100): drawn, so flushed
    ASSERT_EQ(repainter->invalidated.size(), 1u) << "one invalidation";
    // The base radius is 70, so the old square starts at 100 - 70 = 30 and the new one ends at 238
    // + 70 = 308, giving one tile 278 wide and 140 high. The puck position told to the viewer is
    // the corner of the new square, 238 - 70 = 168.
    EXPECT_EQ(repainter->invalidated[0], ilTile(30, 30, 0, 278, 140, 1)) << "the old and new squares";
    int px = 0, py = 0;
    viewer()->GetPuckPosition(px, py);
    EXPECT_EQ(px, 168);
    EXPECT_EQ(py, 30);
    EXPECT_TRUE(puck.damageTile().empty());
}

// The offset is centre minus pen, 138 - 200 = -62, and is added to the next pen position: 400 - 62
// = 338. The puck so comes back on the same side of the pen.
TEST_F(TpPuckTest, HidingRemembersWhereThePuckWasRelativeToThePen)
{
    TpPanZoomPuck puck(false);
    puck.activate(100, 100);
    puck.move(200, 100); // centre 138: the pen 62 to its right
    puck.deactivate();
    EXPECT_EQ(puck.offsetX(), -62);
    puck.activate(400, 300);
    EXPECT_EQ(puck.centerX(), 338);
    EXPECT_EQ(puck.centerY(), 300);
}

TEST_F(TpPuckTest, OutsideInputStaysInRange)
{
    TpPanZoomPuck puck(false);
    puck.setOffset(2000000000, -2000000000);
    EXPECT_EQ(puck.offsetX(), 140) << "held to 2 × S × the base radius";
    EXPECT_EQ(puck.offsetY(), -140);
    // The held offset of 140 and -140 is added to a pen already at the ends of the int range, so
    // the sum has to stop there and not wrap round.
    puck.activate(INT_MAX, INT_MIN);
    EXPECT_EQ(puck.centerX(), INT_MAX);
    EXPECT_EQ(puck.centerY(), INT_MIN);
    // These pens jump from one end of the range to the other, where a difference between pen and
    // centre no longer fits an int. No particular area is expected, just one that is not below -1.
    for (const auto& pen : {std::pair{INT_MIN, INT_MAX}, std::pair{INT_MAX, INT_MAX}, std::pair{0, INT_MIN}}) {
        puck.move(pen.first, pen.second);
        EXPECT_GE(puck.highlightArea(), -1);
    }
    puck.deactivate();
    EXPECT_LE(std::abs(puck.offsetX()), 140);
}

TEST_F(TpPuckTest, APuckDestroyedMidFadeWithoutACanvasLeavesNoTimer)
{
    auto puck = std::make_unique<TpTransformPuck>();
    puck->PopAndFade(50, 50);
    ASSERT_NE(TpPuck::sFadeTimerId(), 0);
    // The canvas goes first, so the puck's destructor has to stop the timer and clear the static
    // fading puck without a viewer to remove the overlay from.
    controller.reset();
    puck.reset();
    EXPECT_EQ(TpPuck::sFadeTimerId(), 0);
    EXPECT_EQ(TpPuck::sFadingPuck(), nullptr);
    CanvasTestSupport::clockNow() += 1.0;
    SID_Timer(CanvasTestSupport::clockNow()); // a stale timer would step the freed puck
}

// The side is 16 times the factor, and a factor of 0 gives an empty reference rather than an empty
// picture.
TEST_F(TpPuckTest, ThePivotMarkIsSixteenPointsSquare)
{
    for (int s : {1, 2}) {
        aw::Reference<TpDrawImage> image = TpPivotOverlay::createPivotOverlayImage(s);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getWidth(), 16 * s);
        EXPECT_EQ(image->getHeight(), 16 * s);
    }
    EXPECT_FALSE(TpPivotOverlay::createPivotOverlayImage(0));
}
