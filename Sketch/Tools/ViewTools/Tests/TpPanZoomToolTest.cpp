// The pan, zoom and rotate tool on a memory canvas, driven with pen samples through the canvas
// controller: zoom about the press with its axis lock and limits, pan, rotate with its snapping and
// pivot, the close tab, cursors, the display filter, the symmetry overlays, the heads-up text, the
// pivot mark, and recordings replayed headless (also with outside input in them).

#include "ViewToolsTestSupport.h"

#include "TpLSVBase.h"
#include "TpPanZoomAction.h"
#include "TpSimpleFloatEvent.h"

#include "PaintManager.h"
#include "awActionIO.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
float clamped(double scale)
{
    float s = static_cast<float>(scale);
    TpPanZoomTool::clampScale(s);
    return s;
}
} // namespace

class TpPanZoomToolTest : public ViewToolsFixture {
protected:
    // Tool 5 current, the puck brought to (x, y) and the pen then moved to (px, py).
    void start(float x, float y, float px, float py)
    {
        tools->activateTool(static_cast<unsigned>(eToolPanZoom));
        hover(x, y);
        hover(px, py);
    }
    // Where the canvas point under the screen point (x, y) of view `before` shows now.
    static void follow(const LayerStackTransform& before, float& x, float& y)
    {
        before.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
        const LayerStackTransform* now = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
        now->XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    }
};

TEST_F(TpPanZoomToolTest, ZoomKeepsThePressedPointAndLocksAnAxis)
{
    start(100, 100, 100, 100);
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaZoom);
    const LayerStackTransform before = transform();
    down(100, 100);
    drag(200, 100);
    EXPECT_EQ(transform().scaleX, clamped(std::pow(1.005, 100.0)));
    float x = 100, y = 100;
    follow(before, x, y);
    EXPECT_NEAR(x, 100.0f, 1.0f);
    EXPECT_NEAR(y, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ(window.level, transform().scaleX) << "the window shows the level";
    EXPECT_EQ(hud.texts.back(), "164.7% (Zoom)");
    up(200, 100);
    EXPECT_FALSE(hud.shown);

    // Again from the identity view: +(8, 2) is undecided, +(8, 40) locks y.
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    setView(0, 0);
    const float s0 = transform().scaleX;
    start(150, 150, 150, 150);
    down(150, 150);
    drag(158, 152);
    EXPECT_EQ(panZoom()->zoomAxis(), 0);
    EXPECT_EQ(transform().scaleX, clamped(s0 * std::pow(1.005, 10.0)));
    drag(158, 190);
    EXPECT_EQ(panZoom()->zoomAxis(), 2);
    EXPECT_EQ(transform().scaleX, clamped(s0 * std::pow(1.005, 40.0)));
    drag(400, 190);
    EXPECT_EQ(transform().scaleX, clamped(s0 * std::pow(1.005, 40.0))) << "x is ignored once y locked";
    drag(400, 3000);
    EXPECT_EQ(transform().scaleX, 30.0f);
    drag(400, -3000);
    EXPECT_EQ(transform().scaleX, 0.05f);
    up(400, -3000);
}

TEST_F(TpPanZoomToolTest, BeyondTheRingPansAndTheCursorAndFilterFollowTheGesture)
{
    viewtoolstest::SymmetryGuide::on = true;
    // 66 right of the puck's middle, beyond its ring: the puck follows to keep the pen on its edge.
    start(100, 100, 166, 100);
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaPan);
    const int fromPen = 166 - panZoom()->puck().centerX();
    EXPECT_EQ(controller->currentCursor(), TpPanZoomTool::eCursorArrow);
    down(166, 100);
    EXPECT_EQ(controller->currentCursor(), TpPanZoomTool::eCursorPan);
    EXPECT_TRUE(PaintCore.IsDisplayFilterOverridden());
    EXPECT_FALSE(panZoom()->puck().isActive()) << "hidden during the gesture";
    drag(266, 130);
    EXPECT_EQ(transform().offsetX, -100.0f);
    EXPECT_EQ(transform().offsetY, -30.0f);
    drag(266.5f, 130.5f); // under a pixel: nothing
    EXPECT_EQ(transform().offsetX, -100.0f);
    up(266, 130);
    EXPECT_FALSE(PaintCore.IsDisplayFilterOverridden());
    EXPECT_EQ(controller->currentCursor(), TpPanZoomTool::eCursorArrow);
    EXPECT_TRUE(panZoom()->puck().isActive());
    EXPECT_EQ(panZoom()->puck().centerX(), 266 - fromPen) << "back where it was relative to the pen";
    EXPECT_EQ(viewtoolstest::SymmetryGuide::log, (std::vector<std::string>{"hide", "update", "show"}));
}

TEST_F(TpPanZoomToolTest, TheLowerDiscTurnsAboutTheViewCentreSnappingAtRightAngles)
{
    start(320, 400, 320, 375);
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaRotate);
    down(320, 375);
    EXPECT_EQ(controller->currentCursor(), TpPanZoomTool::eCursorRotate);
    ASSERT_NE(panZoom()->pivotImage(), nullptr);
    TpLSVBase* viewer = controller->getLayerStackViewer();
    int x = 0, y = 0, z = 0;
    float opacity = 0;
    ilTile bounds;
    ASSERT_TRUE(viewer->getManipOverlayInformation(panZoom()->pivotImage(), x, y, bounds, opacity, z));
    EXPECT_EQ(x, 320 - 8);
    EXPECT_EQ(y, 240 - 8);
    drag(456, 242); // a quarter turn, give or take a degree
    EXPECT_EQ(transform().rotation, -90.0f);
    EXPECT_EQ(transform().centerX, 320.0f);
    EXPECT_EQ(transform().centerY, 240.0f);
    drag(320, 376);
    EXPECT_EQ(transform().rotation, 0.0f);
    EXPECT_EQ(transform().centerX, 0.0f) << "no turn: the pivot back at the origin";
    view->setSize(800, 600);
    drag(456, 300);
    EXPECT_EQ(panZoom()->pivotX(), 400.0f) << "after a resize: the new centre";
    EXPECT_EQ(transform().centerY, 300.0f);
    up(456, 300);
    EXPECT_EQ(panZoom()->pivotImage(), nullptr);
    EXPECT_EQ(viewer->manipOverlayCount(), 0);
}

TEST(TpPanZoomTool, RotationSnapsNearRightAnglesAndStaysBelowAFullTurn)
{
    const struct {
        float angle, snapped;
    } cases[] = {{88.2f, 90.0f}, {87.1f, 85.0f}, {84.4f, 84.4f}, {452.7f, 95.0f}, {-88.2f, -90.0f}, {2.4f, 0.0f}, {-3.0f, -5.0f}, {45.0f, 45.0f}, {-720.0f, 0.0f}, {359.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(TpPanZoomTool::snapRotation(c.angle), c.snapped);
    }
    EXPECT_EQ(TpPanZoomTool::snapRotation(NAN), 0.0f);
}

TEST_F(TpPanZoomToolTest, WithoutRotationTheLowerDiscZoomsAndTheRingPans)
{
    window.rotation = false;
    start(100, 100, 100, 80);
    EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaZoom);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Outline_2R.png"), 1);
    hover(150, 100);
    EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaPan);
}

// Presses on the puck (its middle at (320, 300), the view's centre at (320, 240)) and the drag
// that follows, from the identity view: the inner disc zooms, the ring pans, the inner disc's part
// more than 17 below the middle turns while rotation is offered, the close button leaves the tool.
// The hovering pen's area is named in the tooltip until the press.
TEST_F(TpPanZoomToolTest, EachAreaOfThePuckDoesWhatItShows)
{
    const struct {
        const char* what;
        bool rotation;
        float pressX, pressY; // from the puck's middle
        int area, cursor;
        float toX, toY; // where the drag ends
        float scale, offsetX, offsetY, turn;
    } cases[] = {
        // 1.005^100 = 1.64667 held to 1.6466; the pressed canvas point stays: 320 - 320 × 1.6466
        // = -206.9 and 300 - 300 × 1.6466 = -193.98, truncated.
        {"the middle zooms", true, 0, 0, TpPanZoomTool::eAreaZoom, TpPanZoomTool::eCursorZoom, 420, 300, 1.6466f, 206, 193, 0},
        {"50 right pans", true, 50, 0, TpPanZoomTool::eAreaPan, TpPanZoomTool::eCursorPan, 470, 330, 1, -100, -30, 0},
        {"50 right pans without rotation", false, 50, 0, TpPanZoomTool::eAreaPan, TpPanZoomTool::eCursorPan, 470, 330, 1, -100, -30, 0},
        {"the ring's outer edge pans", true, -61, 0, TpPanZoomTool::eAreaPan, TpPanZoomTool::eCursorPan, 359, 330, 1, -100, -30, 0},
        // From straight above the view's centre round to 45 degrees right of it.
        {"20 below turns", true, 0, -20, TpPanZoomTool::eAreaRotate, TpPanZoomTool::eCursorRotate, 420, 340, 1, 0, 0, -45},
        // Locked to y: 280 - 280 × 1.6466 = -181.05.
        {"20 below zooms without rotation", false, 0, -20, TpPanZoomTool::eAreaZoom, TpPanZoomTool::eCursorZoom, 320, 380, 1.6466f, 206, 181, 0},
        {"exactly 17 below still zooms", true, 0, -17, TpPanZoomTool::eAreaZoom, TpPanZoomTool::eCursorZoom, 320, 383, 1.6466f, 206, 182, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.rotation = c.rotation;
        setView(0, 0);
        const float x = 320 + c.pressX, y = 300 + c.pressY;
        start(320, 300, x, y);
        ASSERT_EQ(panZoom()->puck().centerX(), 320);
        ASSERT_EQ(panZoom()->puck().centerY(), 300);
        EXPECT_EQ(panZoom()->puck().highlightArea(), c.area);
        EXPECT_TRUE(controller->toolTipShown());
        EXPECT_EQ(std::string(controller->toolTip().asUTF8()), std::string(TpPanZoomTool::areaText(c.area).asUTF8()));
        down(x, y);
        EXPECT_FALSE(controller->toolTipShown()) << "taken down by the press";
        EXPECT_EQ(controller->currentCursor(), c.cursor);
        drag(c.toX, c.toY);
        EXPECT_FLOAT_EQ(transform().scaleX, c.scale);
        EXPECT_EQ(transform().offsetX, c.offsetX);
        EXPECT_EQ(transform().offsetY, c.offsetY);
        EXPECT_FLOAT_EQ(transform().rotation, c.turn);
        up(c.toX, c.toY);
        tools->activateTool(static_cast<unsigned>(eToolBrush));
    }
    // The close button, 45 right of and 45 above the middle, leaves the tool and moves nothing.
    for (bool rotation : {true, false}) {
        SCOPED_TRACE(rotation);
        window.rotation = rotation;
        setView(0, 0);
        tools->activateTool(static_cast<unsigned>(eToolEyedropper));
        start(320, 300, 365, 345);
        EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaClose);
        EXPECT_EQ(std::string(controller->toolTip().asUTF8()), "Close");
        down(365, 345);
        ASSERT_NE(tools->currentTool(), nullptr);
        EXPECT_EQ(tools->currentTool()->getToolName(), eToolEyedropper);
        up(365, 345);
        EXPECT_EQ(transform().offsetX, 0.0f);
        EXPECT_EQ(transform().scaleX, 1.0f);
    }
    // The pictures shown are the two-area ones without rotation, the three-area ones with it.
    EXPECT_GE(pictures.count("Puck_PanZoom_Outline.png"), 1);
    EXPECT_GE(pictures.count("Puck_PanZoom_Outline_2R.png"), 1);
    EXPECT_EQ(pictures.count("Puck_PanZoom_Outline_RT.png"), 0) << "only a replay of a drag marked so";
}

TEST_F(TpPanZoomToolTest, TheCloseTabReturnsToTheToolBefore)
{
    const struct {
        const char* what;
        int before, after;
    } cases[] = {{"after the brush", eToolBrush, eToolBrush},
                 {"after the eyedropper", eToolEyedropper, eToolEyedropper},
                 {"after the layer transform", eToolTransformLayer, eToolBrush}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tools->activateTool(static_cast<unsigned>(c.before));
        start(100, 100, 145, 145);
        ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaClose);
        down(145, 145);
        ASSERT_NE(tools->currentTool(), nullptr);
        EXPECT_EQ(tools->currentTool()->getToolName(), c.after);
        EXPECT_EQ(panZoom()->action(), nullptr);
        up(145, 145);
    }
    // Held as a momentary tool the tab is not offered: the press pans.
    tools->activateMomentaryTool(static_cast<unsigned>(eToolPanZoom));
    hover(100, 100);
    hover(145, 145);
    EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaPan);
    down(145, 145);
    EXPECT_TRUE(panZoom()->isActive());
    up(145, 145);
    tools->deactivateMomentaryTool();
    EXPECT_EQ(tools->momentaryToolId(), -1);
}

TEST_F(TpPanZoomToolTest, OverTheLagoonThePuckShowsNothingAndAPressIsIgnored)
{
    start(100, 100, 100, 100);
    TpToolLink::sPenSignals().penMoveOverLagoonSignal.send(pen(100, 100));
    EXPECT_TRUE(panZoom()->isCursorInLagoon());
    EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaNone);
    EXPECT_FALSE(controller->toolTipShown()) << "the lagoon names its own parts";
    TpToolLink::sPenSignals().penDownSignal.send(pen(100, 100));
    EXPECT_FALSE(panZoom()->isActive());
    hover(100, 100);
    EXPECT_FALSE(panZoom()->isCursorInLagoon());
    EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaZoom);
}

TEST_F(TpPanZoomToolTest, EndingTheToolMidGestureEndsTheGesture)
{
    start(100, 100, 150, 100);
    down(150, 100);
    EXPECT_TRUE(PaintCore.IsDisplayFilterOverridden());
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    EXPECT_FALSE(panZoom()->isActive());
    EXPECT_FALSE(PaintCore.IsDisplayFilterOverridden());
    EXPECT_FALSE(panZoom()->puck().isActive()) << "the finish hides the puck";
    EXPECT_EQ(panZoom()->compressor(), nullptr);
}

TEST_F(TpPanZoomToolTest, ARecordedZoomPanAndTurnReplaysIntoANewCanvas)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    start(100, 100, 100, 100);
    down(100, 100);
    drag(180, 100);
    up(180, 100);
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    start(300, 200, 350, 200);
    down(350, 200);
    drag(300, 260);
    up(300, 260);
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    start(320, 400, 320, 375);
    down(320, 375);
    drag(420, 300);
    up(420, 300);
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    manager->stopRecording();
    const LayerStackTransform live = transform();
    ASSERT_NE(live.rotation, 0.0f);
    ASSERT_NE(live.scaleX, 1.0f);

    awTest::TempFolder folder;
    const awString::IString path((folder / "view.xml").c_str(), awString::eUTF8);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
    EXPECT_EQ(awTest::readFile(folder / "view.xml").find("ringTurns"), std::string::npos)
        << "a new recording carries no mark";
    stopTools();
    ToolCanvasFixture::TearDown();
    makeCanvas(kWidth, kHeight);
    startTools();
    ASSERT_EQ(transform().scaleX, 1.0f);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    const LayerStackTransform replayed = transform();
    EXPECT_EQ(replayed.scaleX, live.scaleX);
    EXPECT_EQ(replayed.offsetX, live.offsetX);
    EXPECT_EQ(replayed.offsetY, live.offsetY);
    EXPECT_EQ(replayed.rotation, live.rotation);
    EXPECT_EQ(replayed.centerX, live.centerX);
    EXPECT_EQ(replayed.centerY, live.centerY);
}

namespace {
// A "PanZoom" action as a recording file would give it: the properties and the events.
awAction* recordedPanZoom(double offsetX, double offsetY, const std::vector<TpSimpleFloatEvent*>& events,
                          bool ringTurns = false)
{
    auto* properties = new awDictionary();
    properties->setValueForKey(L"puckOffsetX", new awNumberValue(offsetX));
    properties->setValueForKey(L"puckOffsetY", new awNumberValue(offsetY));
    if (ringTurns)
        properties->setValueForKey(L"ringTurns", new awNumberValue(1.0));
    aw::vector<awActionEvent*> list;
    for (TpSimpleFloatEvent* event : events)
        list.push_back(event);
    awAction* action = TpPanZoomAction::createInstance(properties, list);
    properties->release();
    return action;
}

} // namespace

// A recording replays on the puck it was made with: one marked "ringTurns" (made while the live
// tool turned the view with the ring) turns on the ring and zooms with the whole inner disc; one
// without the mark, as every new recording is, turns with the inner disc's lower part and pans on
// the ring. From (0, 0) the press 110 or 135 below the view's centre and the end at (456, 242)
// make 89.2 degrees, a right angle when snapped; the pan moves the view by the drag, (-136, 108).
TEST_F(TpPanZoomToolTest, RecordingsReplayOnThePuckTheyWereMadeWith)
{
    using E = TpSimpleFloatEvent;
    const struct {
        const char* what;
        bool ringTurns;
        float pressX, pressY; // from the puck's centre at (320, 400)
        float scale, offsetX, offsetY, turn;
    } cases[] = {
        {"marked: the ring turns", true, 0, -50, 1, 0, 0, -90},
        // 136 right and 133 up: locked to x, 1.005^136 held to 1.9705.
        {"marked: the lower disc zooms", true, 0, -25, 1.9705f, 310, 363, 0},
        {"unmarked: the ring pans", false, 0, -50, 1, -136, 108, 0},
        {"unmarked: the lower disc turns", false, 0, -25, 1, 0, 0, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setView(0, 0);
        const float x = 320 + c.pressX, y = 400 + c.pressY;
        awAction* action = recordedPanZoom(0, 0,
                                           {new E(E::eBegin, 0, 0), new E(E::eDrag, 320, 400), new E(E::eDrag, x, y),
                                            new E(E::eDown, x, y), new E(E::eDrag, 456, 242),
                                            new E(E::eUp, 456, 242), new E(E::eFinish, 456, 242)},
                                           c.ringTurns);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(static_cast<TpPanZoomAction*>(action)->ringTurns(), c.ringTurns);
        ASSERT_TRUE(actiontest::playAlone(action));
        EXPECT_FLOAT_EQ(transform().scaleX, c.scale);
        EXPECT_EQ(transform().offsetX, c.offsetX);
        EXPECT_EQ(transform().offsetY, c.offsetY);
        EXPECT_FLOAT_EQ(transform().rotation, c.turn);
    }
}

TEST_F(TpPanZoomToolTest, PlaybackTakesThePuckOffsetFromTheRecordingAndOffersNoTab)
{
    using E = TpSimpleFloatEvent;
    // The pen at (70, 120) brings the puck up at (100, 100); the pen then on its close button
    // finds the ring there, as playback never offers the tab.
    ASSERT_TRUE(actiontest::playAlone(recordedPanZoom(30, -20, {new E(E::eBegin, 0, 0), new E(E::eDrag, 70, 120), new E(E::eDrag, 145, 145)})));
    EXPECT_EQ(panZoom()->puck().centerX(), 100);
    EXPECT_EQ(panZoom()->puck().centerY(), 100);
    EXPECT_FALSE(panZoom()->puck().isCloseTabEnabled());
    EXPECT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaPan);
}

TEST_F(TpPanZoomToolTest, OutsideInputInARecordingIsHeldOrDropped)
{
    using E = TpSimpleFloatEvent;
    const float nan = std::nanf("");
    EXPECT_TRUE(actiontest::playAlone(recordedPanZoom(2e9, -2e9,
                                                      {new E(E::eBegin, 0, 0), new E(E::eDrag, nan, 10), new E(E::eDrag, 100, 100),
                                                       new E(E::eDown, 100, nan), new E(E::eDown, 100, 100), new E(E::eDrag, 1e30f, 100),
                                                       new E(E::eDrag, nan, nan), new E(E::eUp, -1e30f, 1e30f)})));
    EXPECT_EQ(panZoom()->puck().offsetX(), 140) << "held to 2 × the base radius";
    EXPECT_TRUE(std::isfinite(transform().offsetX));
    EXPECT_TRUE(std::isfinite(transform().scaleX));
}

TEST_F(TpPanZoomToolTest, ThePivotMarkShowsForTheViewsOwnTurn)
{
    TpPanZoomTool::showPivotPoint(true);
    ASSERT_NE(panZoom()->pivotImage(), nullptr);
    EXPECT_EQ(panZoom()->pivotImage()->getWidth(), 16);
    EXPECT_EQ(controller->getLayerStackViewer()->manipOverlayCount(), 1);
    TpPanZoomTool::showPivotPoint(true);
    EXPECT_EQ(controller->getLayerStackViewer()->manipOverlayCount(), 1) << "moved, not added again";
    TpPanZoomTool::showPivotPoint(false);
    EXPECT_EQ(controller->getLayerStackViewer()->manipOverlayCount(), 0);
}

TEST(TpPanZoomToolText, EachAreaIsNamed)
{
    PuckPictures strings; // texts answer their keys
    const struct {
        int area;
        const char* text;
    } cases[] = {{TpPanZoomTool::eAreaZoom, "Drag to zoom"},
                 {TpPanZoomTool::eAreaPan, "Drag to move the canvas"},
                 {TpPanZoomTool::eAreaRotate, "Drag to rotate the canvas"},
                 {TpPanZoomTool::eAreaClose, "Close"},
                 {TpPanZoomTool::eAreaNone, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(TpPanZoomTool::areaText(c.area).asUTF8()), c.text);
}

TEST(TpPanZoomToolText, TheZoomTextHasOneDecimal)
{
    PuckPictures strings; // texts answer their keys
    EXPECT_EQ(std::string(TpPanZoomTool::zoomText(1.0f).asUTF8()), "100.0% (Zoom)");
    EXPECT_EQ(std::string(TpPanZoomTool::zoomText(0.25f).asUTF8()), "25.0% (Zoom)");
}
