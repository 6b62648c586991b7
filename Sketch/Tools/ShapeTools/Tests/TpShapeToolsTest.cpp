// The line, rectangle, oval and polyline tools on the real engine, headless: pen samples through
// the canvas controller, the outline the viewer asks for, the painted pixels, the undo step, the
// checks before a shape starts, and a preset no stroke can be made of.

#include "ShapeToolsTestSupport.h"

#include "ActionTestSupport.h"
#include "FakeLinks.h"
#include "RecordingStrokeCalls.h"

#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpDocumentManager.h"
#include "TpHotkeyHandler.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"
#include "TpUndoAction.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

// Distance from (px, py) to the segment a-b.
float distanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float lengthSquared = dx * dx + dy * dy;
    // The fraction of the way from a to b at which the point projects onto the line. A segment of
    // no length would divide by zero, so it takes t = 0 and gives the distance to a.
    float t = lengthSquared > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / lengthSquared : 0.0f;
    // Past either end the distance is to that end point: for (12, 0) and the segment (0, 0)-(10,
    // 0), t is 1.2, clamped to 1, and the result is 2.
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The farthest changed pixel centre from the polyline through xy (x, y pairs).
float farthestFrom(const std::vector<std::pair<int, int>>& pixels, const std::vector<float>& xy)
{
    // With no pixels the result is 0, which passes any upper limit, so a caller has to check
    // separately that something was painted.
    float worst = 0.0f;
    for (const auto& [x, y] : pixels) {
        float nearest = 1e9f;
        // Each pass takes two neighbouring points, four floats, and moves on by one point. Writing
        // i + 3 on the left keeps an empty list from wrapping the unsigned size. A closed shape
        // has to repeat its first point at the end of xy, or its last side is not measured.
        for (std::size_t i = 0; i + 3 < xy.size(); i += 2)
            nearest = std::min(nearest, distanceToSegment(x + 0.5f, y + 0.5f, xy[i], xy[i + 1], xy[i + 2], xy[i + 3]));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// The engine's undo records go into the undo groups of a new document, as start-up arranges.
class DocumentUndo {
public:
    DocumentUndo()
    {
        // Set up only when there is no list yet, so further objects of this class in the same
        // process go on with the existing one.
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    }
    // The document is released first and the engine's undo list flushed after it, so that a later
    // test starts counting from nothing.
    ~DocumentUndo()
    {
        (void)TpDocumentManager::theOne()->releaseSketchDocument(m_document);
        PaintUndoList()->FlushUndoDatabase();
    }
    // The manager is reached through the document, which the destructor releases; don't keep the
    // pointer longer than this object.
    awUndo::Manager* manager() const { return m_document->undoManager(); }

private:
    TpSketchDocument* m_document = nullptr;
};

} // namespace

// A test that needs a second blank canvas calls TearDown and SetUp itself in mid-test. Tool
// pointers taken before that belong to the old set-up and have to be fetched again.
class TpShapeTools : public ShapeToolsFixture {
protected:
    // The brush's half width in pixels with its edge's smoothing.
    static float reach() { return awBrushPreset::pencil2B.maxRadius + 1.5f; }

    // Being a member, it is in place before SetUp and stays until after the final TearDown, so it
    // also spans the extra TearDown and SetUp calls some tests make.
    actiontest::ScopedActionSeams seams;
};

TEST_F(TpShapeTools, ALineIsOneUndoStepPaintedAlongItsSegment)
{
    // Made before the stroke, so that the stroke's undo record has a document to go to.
    DocumentUndo undo;
    ASSERT_NE(undo.manager(), nullptr);
    use(eToolLine);
    ASSERT_TRUE(tool<TpLineTool>(eToolLine)->isOn());
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush) << "the brush stays the current tool";
    const std::vector<unsigned char> before = layerBytes();
    stroke(10, 10, 100, 10);
    const std::vector<unsigned char> after = layerBytes();
    const auto pixels = changed(before, after);
    ASSERT_FALSE(pixels.empty());
    EXPECT_LE(farthestFrom(pixels, {10, 10, 100, 10}), reach());
    EXPECT_GT(alphaAt(after, 10, 10), 0);
    // Pixel 99 covers x 99 to 100, the last one before the line's end at 100.
    EXPECT_GT(alphaAt(after, 99, 10), 0);
    // An assertion that stops the test, because the next line reads group 0.
    ASSERT_EQ(undo.manager()->getNumGroups(false), 1);
    EXPECT_EQ(undo.manager()->getGroup(0)->getNumCommands(), 1);
    EXPECT_FALSE(PaintCore.InBrushStroke());
    EXPECT_FALSE(PaintCore.InOperation());

    TpUndoAction::OnUndo();
    // Undo has to bring back every byte of the layer, not just clear the visible line.
    EXPECT_TRUE(layerBytes() == before);
}

TEST_F(TpShapeTools, ShiftAtPenUpEndsTheLineOnTheStartsHorizontal)
{
    // The level line is drawn first, as the reference for the second canvas.
    use(eToolLine);
    const std::vector<unsigned char> blank = layerBytes();
    stroke(10, 10, 100, 10);
    const std::vector<unsigned char> level = layerBytes();
    TearDown(); // a new canvas

    SetUp();
    use(eToolLine);
    down(10, 10);
    // Dragged without Shift: only the release carries the modifier, so the end point must be
    // worked out again at pen up. From (10, 10) the pen is 90 across and 4 up, so the horizontal
    // wins and y goes back to 10.
    drag(100, 14);
    up(100, 14, TpPenEvent::eModifierShift);
    EXPECT_TRUE(layerBytes() == level) << "the line ends at (100, 10)";
    // Without this, two canvases on which nothing was painted would also compare equal.
    EXPECT_NE(blank, level);
}

TEST_F(TpShapeTools, TheOutlineWhileDraggingHasTheShapesPoints)
{
    // The count is in points, each an x, y pair, so the oval's 181 points are 362 floats. The
    // polyline has two after one press: its first vertex and the end that follows the pen.
    const struct {
        int id;
        int count;
        bool closed;
    } cases[] = {{eToolLine, 2, false}, {eToolRectangle, 4, true}, {eToolOval, 181, true}, {eToolPolyline, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        use(c.id);
        auto* shape = TpToolLink::sTool<TpShapeToolRole>(c.id);
        ASSERT_NE(shape, nullptr);
        down(200, 150);
        drag(260, 190);
        std::vector<float> xy;
        // Starts as the opposite of the expected value, so the check below fails if getOutline
        // leaves it untouched.
        bool closed = !c.closed;
        ASSERT_TRUE(shape->getOutline(xy, closed));
        EXPECT_EQ(static_cast<int>(xy.size()), 2 * c.count);
        EXPECT_EQ(closed, c.closed);
        EXPECT_TRUE(tools->lineShapeToolIsExecuting());
        if (c.id == eToolOval) {
            // The oval repeats its first point as its last, which leaves 180 steps of 2 degrees
            // for the whole turn.
            EXPECT_NEAR(xy[0], xy[xy.size() - 2], 1e-4);
            EXPECT_NEAR(xy[1], xy[xy.size() - 1], 1e-4);
            // Through the sides of the box from the centre to the pen.
            EXPECT_NEAR(xy[0], 260.0f, 1e-3);
            EXPECT_NEAR(xy[1], 150.0f, 1e-3);
            // Floats 90 and 91 are point 45, at 45 * 2 = 90 degrees: straight above the centre
            // (200, 150) by the half height of 40.
            EXPECT_NEAR(xy[90], 200.0f, 1e-3);
            EXPECT_NEAR(xy[91], 190.0f, 1e-3);
        } else {
            EXPECT_EQ(xy[0], 200.0f);
            EXPECT_EQ(xy[1], 150.0f);
            // The corner under the pen is the rectangle's third point, floats 4 and 5; for the
            // line and the polyline it is the second, floats 2 and 3.
            EXPECT_EQ(xy[c.id == eToolRectangle ? 4 : 2], 260.0f);
            EXPECT_EQ(xy[c.id == eToolRectangle ? 5 : 3], 190.0f);
        }
        up(260, 190);
        // Lifting the pen ends the other shapes, but a polyline waits for more vertices and has to
        // be dropped before the next check can hold.
        if (c.id == eToolPolyline)
            tools->commitCommand();
        EXPECT_FALSE(tools->lineShapeToolIsExecuting());
    }
}

TEST_F(TpShapeTools, ARectangleDraggedEitherWayPaintsTheSameBox)
{
    use(eToolRectangle);
    const std::vector<unsigned char> blank = layerBytes();
    down(200, 150);
    drag(100, 50);
    std::vector<float> xy;
    bool closed = false;
    ASSERT_TRUE(tool<TpRectangleTool>(eToolRectangle)->getOutline(xy, closed));
    EXPECT_EQ(std::vector<float>(xy.begin(), xy.begin() + 2), (std::vector<float>{200, 150})) << "from the pen-down corner";
    up(100, 50);
    // The two boxes are compared rather than the bytes, since the strokes start at different
    // corners.
    const ilTile backward = bounds(changed(blank, layerBytes()));

    TearDown();
    SetUp();
    use(eToolRectangle);
    stroke(100, 50, 200, 150);
    const auto pixels = changed(blank, layerBytes());
    EXPECT_EQ(bounds(pixels), backward);
    // The first corner is given again at the end so that the fourth side is measured too.
    EXPECT_LE(farthestFrom(pixels, {100, 50, 100, 150, 200, 150, 200, 50, 100, 50}), reach());
    EXPECT_EQ(alphaAt(layerBytes(), 150, 100), 0) << "an outline, not a filled box";
    EXPECT_NEAR(backward.x, 100 - awBrushPreset::pencil2B.maxRadius, 2);
    EXPECT_NEAR(backward.y + backward.ny, 150 + awBrushPreset::pencil2B.maxRadius, 2);
}

TEST_F(TpShapeTools, AShapePartlyOutsideTheViewIsPaintedWholeAndItsBoxRepaintedAtOnce)
{
    // Canvas x shows 100 pixels further left: canvas x 0 to 99 lies left of the view.
    setView(100, 0);
    use(eToolRectangle);
    // Both flags are turned on beforehand so that the checks after the stroke can tell whether the
    // shape left them on.
    PaintCore.SetDisplayUpdate(PaintManager::kCurrentSlot, true, true);
    const std::vector<unsigned char> blank = layerBytes();
    // Drops the requests made while setting up the view, leaving those of the stroke.
    repainter->invalidated.clear();
    // In view coordinates; with the view moved by 100 the box covers canvas x 50 to 200, and its
    // left edge is out of sight.
    stroke(-50, 100, 100, 200);
    const auto pixels = changed(blank, layerBytes());
    ASSERT_FALSE(pixels.empty());
    EXPECT_NEAR(bounds(pixels).x, 50 - awBrushPreset::pencil2B.maxRadius, 2) << "the off-view edge is painted too";
    EXPECT_TRUE(PaintCore.GetDisplayUpdate(PaintManager::kCurrentSlot));
    EXPECT_TRUE(PaintCore.GetResetDamagedTile(PaintManager::kCurrentSlot));
    ASSERT_FALSE(repainter->invalidated.empty());
    // The box is in view coordinates and counts both edges: 100 - (-50) + 1 = 151 wide and 200 -
    // 100 + 1 = 101 high.
    EXPECT_EQ(repainter->invalidated.back(), ilTile(-50, 100, 0, 151, 101, 1));

    // Wholly in view: the engine repaints what it damaged; no box is asked for.
    repainter->invalidated.clear();
    stroke(200, 100, 300, 200);
    EXPECT_TRUE(repainter->invalidated.empty());
}

TEST_F(TpShapeTools, AnOvalOfNoWidthOrHeightPaintsNothing)
{
    use(eToolOval);
    const std::vector<unsigned char> blank = layerBytes();
    // An oval is dragged from its centre, so this one has a half width of 0 and the next a half
    // height of 0.
    stroke(300, 200, 300, 260);
    stroke(300, 200, 380, 200);
    EXPECT_TRUE(layerBytes() == blank);
    // Half sizes of 40 and 30 give a box of 80 by 60, to which the brush adds its radius on either
    // side.
    stroke(300, 200, 340, 230);
    const auto pixels = changed(blank, layerBytes());
    ASSERT_FALSE(pixels.empty());
    const ilTile box = bounds(pixels);
    EXPECT_NEAR(box.x + box.nx / 2.0f, 300.0f, 1.5f) << "centred on the pen-down point";
    EXPECT_NEAR(box.nx, 80 + 2 * awBrushPreset::pencil2B.maxRadius, 3);
    EXPECT_NEAR(box.ny, 60 + 2 * awBrushPreset::pencil2B.maxRadius, 3);
}

TEST_F(TpShapeTools, APolylineEndsOnReturnOrAQuickTapAndIsDroppedByACommit)
{
    TpHotkeyHandler handler; // the tool manager of the moment
    const std::vector<unsigned char> blank = layerBytes();
    const float taps[3][2] = {{100, 100}, {200, 120}, {150, 220}};
    // The clock moves half a second before each tap, so that none of them is taken for the quick
    // tap that ends a line.
    auto threeTaps = [&] {
        for (const auto& t : taps) {
            advance(0.5);
            tap(t[0], t[1]);
        }
    };

    use(eToolPolyline);
    auto* polyline = tool<TpPolylineTool>(eToolPolyline);
    threeTaps();
    EXPECT_EQ(polyline->vertexCount(), 6) << "each tap leaves its vertex twice";
    EXPECT_TRUE(layerBytes() == blank) << "nothing is painted before the line ends";
    handler.onInstantaneous(43); // Return
    const std::vector<unsigned char> returned = layerBytes();
    const auto pixels = changed(blank, returned);
    EXPECT_LE(farthestFrom(pixels, {100, 100, 200, 120, 150, 220}), reach());
    for (const auto& t : taps)
        EXPECT_GT(alphaAt(returned, static_cast<int>(t[0]), static_cast<int>(t[1])), 0);
    EXPECT_FALSE(polyline->isReady());

    // The same taps ended by a fourth 0.3 s after the third and 6 pixels off it: the same line.
    TearDown();
    SetUp();
    use(eToolPolyline);
    // Fetched again, as the tools were set up anew.
    polyline = tool<TpPolylineTool>(eToolPolyline);
    threeTaps();
    advance(0.3);
    tap(156, 214);
    EXPECT_FALSE(polyline->isReady());
    // Byte equality with the line ended by Return shows that both endings paint the same stroke
    // and that the extra tap left no trace.
    EXPECT_TRUE(layerBytes() == returned) << "the ending tap adds no vertex";
    EXPECT_TRUE(polyline->isOn()) << "the tool stays on for the next line";

    // A fourth tap after 0.5 s adds a vertex instead.
    tools->exitProblemModes(true);
    threeTaps();
    advance(0.5);
    tap(156, 214);
    // Four taps at two entries each; had the last one ended the line, nothing would be pending.
    EXPECT_EQ(polyline->vertexCount(), 8);

    // Escape, and a command's commit, drop the line unpainted.
    const std::vector<unsigned char> painted = layerBytes();
    handler.onInstantaneous(42);
    EXPECT_FALSE(polyline->isReady());
    // Escape has already dropped the previous line, so a new one is needed for the commit to drop.
    threeTaps();
    tools->exitProblemModes(true);
    EXPECT_FALSE(polyline->isReady());
    EXPECT_TRUE(polyline->isOn());
    EXPECT_TRUE(layerBytes() == painted);
    // The handler is a local of this test, so the link is cleared before it goes out of scope.
    TpHotkeyLink::sInstall(nullptr);
}

TEST_F(TpShapeTools, APresetNoStrokeCanBeMadeOfPaintsAndPicksUpNothing)
{
    ScopedFakeLinks links;
    // Every ordered comparison with a NaN is false, so a plain test for "too large" doesn't catch
    // one; infinity is caught by such a test but not by a test for NaN.
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* what;
        float radius, opacity;
    } cases[] = {{"radius not a number", nan, 1.0f},
                 {"opacity not a number", 4.0f, nan},
                 {"infinite radius", inf, 1.0f},
                 {"radius past the canvas limit", 30001.0f, 1.0f}};
    DocumentUndo undo;
    // A copy of the parameters in force, so that only the blend style differs from a normal
    // stroke.
    StrokeParameters smudge = *PaintCore.GetStrokeParameters();
    smudge.stampBlendStyle = StrokeParameters::eSmudge;
    PaintCore.SetStrokeParameters(smudge);
    // Empties the stamp source, so that an image found there later can only have been picked up by
    // a stroke.
    PaintCore.SetStampSourceImage(aw::Reference<ilSPMemoryImg>(), PaintManager::kCurrentSlot);
    use(eToolLine);
    const std::vector<unsigned char> blank = layerBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        awBrushPreset preset = awBrushPreset::pencil2B;
        preset.maxRadius = c.radius;
        preset.maxOpacity = c.opacity;
        // The fake is given the address of a local, so the stroke has to come within the same pass
        // of the loop.
        links.brush.setPreset(&preset);
        stroke(10, 10, 100, 10);
        EXPECT_TRUE(layerBytes() == blank);
        EXPECT_FALSE(PaintCore.GetStampSourceImage(PaintManager::kCurrentSlot)) << "nothing picked up";
        // The groups add up over the rows, so 0 here means that no earlier row left one either.
        EXPECT_EQ(undo.manager()->getNumGroups(false), 0);
        EXPECT_FALSE(PaintCore.InOperation());
    }
    // The same smudge line with a sound preset picks up and paints.
    awBrushPreset sound = awBrushPreset::pencil2B;
    links.brush.setPreset(&sound);
    stroke(10, 10, 100, 10);
    EXPECT_TRUE(PaintCore.GetStampSourceImage(PaintManager::kCurrentSlot));
    // Exactly one, from this stroke alone: the refused ones before it left no undo step.
    EXPECT_EQ(undo.manager()->getNumGroups(false), 1);
}

TEST_F(TpShapeTools, PenDownsTheToolMustNotTake)
{
    ScopedFakeLinks links;
    links.brush.setPreset(&awBrushPreset::pencil2B);
    use(eToolLine);
    auto* line = tool<TpLineTool>(eToolLine);
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    // Each row switches one obstacle on or off. The hidden layer's call takes the opposite flag,
    // because it sets whether the layer is active.
    const struct {
        const char* what;
        std::function<void(bool)> set;
    } cases[] = {
        {"brush-resize pad", [&](bool on) { links.panels.takesPen[TpPanelLink::eBrushResizePadTarget] = on; }},
        {"colour pad", [&](bool on) { links.panels.takesPen[TpPanelLink::eColorPadTarget] = on; }},
        {"locked layer", [&](bool on) { PaintCore.SetLayerLocked(on, layer, PaintManager::kCurrentSlot); }},
        {"hidden layer", [&](bool on) { PaintCore.SetLayerActive(!on, layer, PaintManager::kCurrentSlot, 0); }},
    };
    const std::vector<unsigned char> blank = layerBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(true);
        down(10, 10);
        EXPECT_FALSE(line->isToolExecuting());
        // The rest of the gesture is still sent, to show that a refused press is not taken up
        // later by the drag or the release.
        drag(100, 10);
        up(100, 10);
        // Lifted again before the next row, so that each obstacle is tested on its own.
        c.set(false);
        EXPECT_TRUE(layerBytes() == blank);
    }
    // The same gesture paints once nothing stands in its way, so the blank layers above are due to
    // the obstacles.
    stroke(10, 10, 100, 10);
    EXPECT_FALSE(layerBytes() == blank);
}

TEST_F(TpShapeTools, ATabletDragUnderAPixelLeavesTheOutlineAMouseDragMovesIt)
{
    use(eToolLine);
    auto* line = tool<TpLineTool>(eToolLine);
    const struct {
        TpPenEvent::InputDeviceType device;
        float expectedX;
    } cases[] = {{TpPenEvent::eDeviceTablet, 150.0f}, {TpPenEvent::eDeviceMouse, 150.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        down(100, 100);
        // Sent straight to the controller in order to name the input device.
        controller->penDragInView(pen(150, 100, 0, c.device));
        // Half a pixel on in x and y. The tablet's sample is ignored and the end stays at 150; the
        // mouse's is taken and the end moves to 150.5.
        controller->penDragInView(pen(150.5f, 100.5f, 0, c.device));
        std::vector<float> xy;
        bool closed = false;
        ASSERT_TRUE(line->getOutline(xy, closed));
        EXPECT_EQ(xy[2], c.expectedX);
        up(150, 100);
    }
}

TEST_F(TpShapeTools, WithTheCrashTestSetALineIsPaintedAndTheProcessEndsOnSignal4)
{
    // In this style the child process runs the test again from its start, instead of going on from
    // a fork in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    use(eToolLine);
    // The block runs in the child alone, so the environment variable set there doesn't reach other
    // tests. The exit with 0 at its end is reached only if the signal never came, and then the
    // expectation fails.
    EXPECT_EXIT(
        {
            static std::vector<unsigned char> s_blank;
            s_blank = layerBytes();
            std::signal(SIGILL, [](int) {
                // A signal handler has to be a plain function, so the lambda captures nothing and
                // reads the blank layer from a static.
                const bool painted = !(layerBytes() == s_blank);
                const char message[] = "line painted\n";
                // Plain write is used because stream output is not allowed in a signal handler;
                // the - 1 leaves out the string's closing zero. The text goes to standard error,
                // where the death test looks for it.
                if (painted)
                    (void)!::write(2, message, sizeof message - 1);
                // With the default action back, raising the signal again really ends the process
                // by it, which is what KilledBySignal asks for.
                std::signal(SIGILL, SIG_DFL);
                std::raise(SIGILL);
            });
            ::setenv("QVX_HVQ_TEST", "1", 1);
            stroke(10, 10, 100, 10);
            std::exit(0);
        },
        testing::KilledBySignal(SIGILL), "line painted");
}

TEST_F(TpShapeTools, HotkeysSwitchTheShapeToolOffAndOnAroundTheirTools)
{
    TpHotkeyHandler handler; // the tool manager of the moment
    const std::vector<unsigned char> blank = layerBytes();
    auto* line = tool<TpLineTool>(eToolLine);
    auto* polyline = tool<TpPolylineTool>(eToolPolyline);
    // An empty list stands for "no outline", which differs from the four zeros of a line that is
    // on but not started.
    auto outlineOf = [](TpShapeToolRole* shape) {
        std::vector<float> xy;
        bool closed = false;
        return shape->getOutline(xy, closed) ? xy : std::vector<float>{};
    };
    // The steps are one continuous session: each starts from the state the one before left, so
    // they can't be reordered or run alone. The pen is still down when space is released, for
    // example, and code 18 turns back the 5 degrees that code 19 added.
    const struct {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    } steps[] = {
        {"space held in the middle of a line",
         [&] {
             use(eToolLine);
             down(10, 10);
             drag(60, 40);
             handler.onMomentaryDown(2);
         },
         [&] {
             EXPECT_FALSE(line->isOn());
             EXPECT_FALSE(tools->lineShapeToolIsExecuting()) << "the outline goes";
             EXPECT_EQ(tools->momentaryToolId(), eToolPanZoom);
         }},
        {"space released",
         [&] { handler.onMomentaryUp(2); },
         [&] {
             EXPECT_TRUE(line->isOn());
             // Switching the tool back on doesn't resume the line: both of its ends are at zero
             // again, not at (10, 10) and (60, 40).
             EXPECT_EQ(outlineOf(line), (std::vector<float>{0, 0, 0, 0}));
             EXPECT_EQ(tools->momentaryToolId(), -1);
         }},
        {"the pen lifted after",
         [&] { up(60, 40); },
         [&] { EXPECT_TRUE(layerBytes() == blank) << "the dropped line is not painted"; }},
        {"v held with a polyline pending",
         [&] {
             use(eToolPolyline);
             tap(100, 100);
             tap(200, 100);
             handler.onMomentaryDown(3);
         },
         [&] {
             EXPECT_FALSE(polyline->isReady());
             EXPECT_FALSE(polyline->isOn());
             EXPECT_EQ(tools->momentaryToolId(), eToolTransformLayer);
             EXPECT_TRUE(layerBytes() == blank);
         }},
        {"v released under the brush",
         [&] { handler.onMomentaryUp(3); },
         [&] {
             EXPECT_TRUE(polyline->isOn());
             EXPECT_EQ(tools->momentaryToolId(), -1);
         }},
        {"code 19", [&] { handler.onInstantaneous(19); }, [&] { EXPECT_FLOAT_EQ(transform().rotation, 5.0f); }},
        {"code 18", [&] { handler.onInstantaneous(18); }, [&] { EXPECT_FLOAT_EQ(transform().rotation, 0.0f); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        step.check();
    }
    TpHotkeyLink::sInstall(nullptr);
}

TEST_F(TpShapeTools, TheSmoothToolSteadiesBrushStrokesUntilTheShapeToolsGoOff)
{
    brushtest::RecordingStrokeCalls engine;
    TpBrush brush;
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
    *awUserPreferenceFloat::sCreate(L"Steady Stroke Smoothness", 0.2f) = 0.2f;
    // Draws one short brush stroke and returns how many dabs were laid while the pen was down.
    auto strokeDabs = [&] {
        engine.dabs.clear();
        brush.OnDown(100, 100, 0);
        for (float x : {110.0f, 125.0f, 139.0f})
            brush.OnDrag(x, 100, 0.5f);
        // Counted before the pen goes up, so that dabs laid by the release don't count.
        const std::size_t laid = engine.dabs.size();
        brush.OnUp();
        return laid;
    };
    use(eToolSmooth);
    EXPECT_TRUE(TpBrushLink::steadyStroke());
    EXPECT_TRUE(tools->lineShapeToolIsActive()) << "it counts as a shape tool";
    // The last sample is at x 139, 39 from the press at 100, so the whole stroke stays inside the
    // 40.
    EXPECT_EQ(strokeDabs(), 0u) << "within 40 view pixels of the last point nothing is laid";
    tools->deactivateShapeTools();
    EXPECT_FALSE(TpBrushLink::steadyStroke());
    // Without steadying, each of the three drag samples lays a dab.
    EXPECT_EQ(strokeDabs(), 3u);
    tools->reactivateShapeTools();
    EXPECT_TRUE(TpBrushLink::steadyStroke());
}

TEST_F(TpShapeTools, AShapeCommandSwitchesTheOtherShapeToolOffAndMakesTheBrushCurrent)
{
    // Starts from another tool, so that the brush being current after the first row is the
    // command's doing.
    tools->activateTool(eToolPanZoom);
    const struct {
        int id;
        TpShapeTool* active;
        bool steady;
    } cases[] = {{eToolLine, tool<TpShapeTool>(eToolLine), false},
                 {eToolRectangle, tool<TpShapeTool>(eToolRectangle), false},
                 {eToolSmooth, nullptr, true},
                 {eToolOval, tool<TpShapeTool>(eToolOval), false},
                 {eToolBrush, nullptr, false}}; // not a shape tool: every shape tool only goes off
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        use(c.id);
        EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
        EXPECT_EQ(TpShapeTool::activeTool(), c.active);
        EXPECT_EQ(TpBrushLink::steadyStroke(), c.steady);
        // The true results add up as ones, so two tools left on together would show as 2.
        int on = 0;
        for (int id : {eToolLine, eToolRectangle, eToolOval, eToolPolyline, eToolSmooth})
            on += tools->getTool(id)->isActive();
        EXPECT_EQ(on, c.id == eToolBrush ? 0 : 1);
    }
}

TEST_F(TpShapeTools, ShiftLinesEachPolylineVertexUpWithThePreviousOne)
{
    use(eToolPolyline);
    auto* polyline = tool<TpPolylineTool>(eToolPolyline);
    // Shift keeps the longer of the two distances and drops the other: (200, 104) is 100 across
    // and 4 up from (100, 100), so y becomes 100. The next tap is measured from that corrected
    // vertex, (200, 100), not from where the pen was, so (196, 180) gets x 200.
    const struct {
        float x, y;
        float vx, vy; // the vertex it leaves
    } taps[] = {{100, 100, 100, 100}, {200, 104, 200, 100}, {196, 180, 200, 180}, {120, 183, 120, 180}};
    std::vector<float> expected;
    for (const auto& t : taps) {
        SCOPED_TRACE(t.x);
        // The first without Shift: after init it would line up with (0, 0).
        const unsigned shift = expected.empty() ? 0u : TpPenEvent::eModifierShift;
        // The clock isn't moved between these taps; they lie too far apart for one to end the
        // line.
        down(t.x, t.y, shift);
        up(t.x, t.y, shift);
        expected.insert(expected.end(), {t.vx, t.vy, t.vx, t.vy});
    }
    std::vector<float> xy;
    bool closed = true;
    ASSERT_TRUE(polyline->getOutline(xy, closed));
    EXPECT_FALSE(closed);
    // Four vertices stored twice make 16 floats, and the outline adds two for the end that follows
    // the pen.
    xy.resize(xy.size() - 2); // the rubber band's end
    EXPECT_EQ(xy, expected);
}

TEST_F(TpShapeTools, WithSymmetryTheOvalsStrokeStartsInTheHalfOfItsCentre)
{
    // Mirrored about the vertical middle (x 320): the centre lies left of it and the oval's
    // point at angle 0 right of it; the stroke starting there would paint the right half only.
    PaintCore.m_ySymmetry = true;
    use(eToolOval);
    const std::vector<unsigned char> blank = layerBytes();
    // A half width of 100 puts the oval's ends at x 150 and 350, on both sides of the middle.
    stroke(250, 240, 350, 300);
    PaintCore.m_ySymmetry = false;
    // The range left by the stroke is the left half, 0 to 320, where the centre at 250 lies.
    EXPECT_EQ(PaintCore.m_ySymmetryRange[0], 0);
    EXPECT_EQ(PaintCore.m_ySymmetryRange[1], 320);
    const std::vector<unsigned char> painted = layerBytes();
    EXPECT_GT(alphaAt(painted, 150, 240), 0) << "the oval's left end";
    // The left end at 150 mirrors to 2 * 320 - 150 = 490.
    EXPECT_GT(alphaAt(painted, 490, 240), 0) << "and its mirror image";
}

TEST_F(TpShapeTools, ShiftAloneSquaresTheRectangleAndRoundsTheOval)
{
    // The pen moves 60 across and 20 up. Shift takes the longer distance for both, and Control
    // with it cancels that. The oval's sizes are doubled because it is dragged from its centre,
    // the rectangle's are not.
    const struct {
        int id;
        unsigned modifiers;
        float width, height; // of the outline dragged from (200, 150) to (260, 170)
    } cases[] = {{eToolRectangle, TpPenEvent::eModifierShift, 60, 60},
                 {eToolRectangle, TpPenEvent::eModifierShift | TpPenEvent::eModifierControl, 60, 20},
                 {eToolRectangle, 0, 60, 20},
                 {eToolOval, TpPenEvent::eModifierShift, 120, 120},
                 {eToolOval, TpPenEvent::eModifierShift | TpPenEvent::eModifierControl, 120, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.modifiers);
        use(c.id);
        down(200, 150);
        drag(260, 170, c.modifiers);
        std::vector<float> xy;
        bool closed = false;
        ASSERT_TRUE(TpToolLink::sTool<TpShapeToolRole>(c.id)->getOutline(xy, closed));
        // Seeded from the first point, so that the extent comes from the outline alone and works
        // for its 4 or 181 points alike.
        float left = xy[0], right = xy[0], bottom = xy[1], top = xy[1];
        for (std::size_t i = 0; i < xy.size(); i += 2) {
            left = std::min(left, xy[i]), right = std::max(right, xy[i]);
            bottom = std::min(bottom, xy[i + 1]), top = std::max(top, xy[i + 1]);
        }
        EXPECT_NEAR(right - left, c.width, 1e-3);
        EXPECT_NEAR(top - bottom, c.height, 1e-3);
        // Ends the shape, so that the next row's press starts a new one.
        up(260, 170, c.modifiers);
    }
}
