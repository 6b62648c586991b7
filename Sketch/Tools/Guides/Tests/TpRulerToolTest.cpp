// The ruler on a memory canvas with the real engine: snapping, placement, the minimum length,
// its handles' moves, turns and double-clicks, resizing, the HUD; the window segment of a line;
// the guide pen's drawing and the engine state it leaves as it found it.

#include "GuideTestSupport.h"

#include "TpGuideManipulators.h"
#include "TpGuidePen.h"
#include "TpPaintCoreRulerRenderer.h"
#include "TpRulerTool.h"

#include "EventCompressHelper.h"
#include "FakeToolLink.h"
#include "awLinearTolerance.h"

#include "ImageBlender.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <vector>

class TpRulerToolTest : public GuideCanvasFixture {
protected:
    void SetUp() override { makeGuideCanvas(1000, 800); }
    void TearDown() override
    {
        ruler.reset();
        TpSnapTool::deactivate();
        GuideCanvasFixture::TearDown();
    }
    void start()
    {
        ruler = std::make_unique<TpRulerTool>(nullptr);
        ASSERT_TRUE(ruler->init());
        advance(1.0); // past the press the ruler's construction counts
    }
    TpManipPoint handleAt(int index)
    {
        return static_cast<TpGuideHandlesOf<IRulerManipulator>*>(ruler->handles())->at(index)->getPosition();
    }
    // A press, a drag and a release through the ruler as the canvas controller hands them on.
    void dragHandle(int index, int dx, int dy)
    {
        const TpManipPoint p = handleAt(index);
        const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        ASSERT_TRUE(ruler->OnPenDown(guidePen(x, y)));
        ruler->OnPenDrag(guidePen(x + static_cast<float>(dx), y + static_cast<float>(dy)));
        ruler->compressor()->onTimer();
        ruler->OnPenUp(guidePen(x + static_cast<float>(dx), y + static_cast<float>(dy)));
        advance(1.0);
    }
    void doubleClickHandle(int index)
    {
        const TpManipPoint p = handleAt(index);
        const TpPenEvent pen = guidePen(static_cast<float>(p.x), static_cast<float>(p.y));
        ruler->OnPenDown(pen);
        ruler->OnPenUp(pen);
        advance(0.2);
        ruler->OnPenDown(pen);
        ruler->OnPenUp(pen);
        advance(1.0);
    }

    ScopedFakeToolLink tools;
    std::unique_ptr<TpRulerTool> ruler;
};

TEST_F(TpRulerToolTest, SnapsToTheFootOfThePerpendicular)
{
    ruler = std::make_unique<TpRulerTool>(nullptr);
    struct Row {
        float ax, ay, bx, by, x, y, sx, sy;
    };
    const Row rows[] = {
        {400, 400, 700, 700, 600, 400, 500, 500},  // slope 1
        {300, 100, 300, 700, 10, 20, 300, 20},     // vertical
        {100, 250, 900, 250, 10, 20, 10, 250},     // horizontal
        {0, 0, 1e-8f, 50, 10, 20, 0, 20},          // within the vertical tolerance
        {100, 100, 300, 200, 300, 100, 260, 180},  // slope 0.5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sx * 1000 + row.sy);
        ruler->setEnds(row.ax, row.ay, row.bx, row.by);
        float x = row.x, y = row.y;
        ruler->snapTo(x, y);
        EXPECT_NEAR(x, row.sx, 1e-3);
        EXPECT_NEAR(y, row.sy, 1e-3);
    }
    ruler->setEnds(0, 0, 1e-6f, 50);
    EXPECT_FLOAT_EQ(ruler->slope(), 50.0f / 1e-6f);
    EXPECT_EQ(ruler->getInterpType(), 0);
    EXPECT_EQ(ruler->getToolName(), 13);
    EXPECT_EQ(ruler->getToolNameString().asUTF8(), std::string("RulerTool"));
}

TEST_F(TpRulerToolTest, FirstUseCentresItAndHandlesSitBesideIt)
{
    start();
    EXPECT_FLOAT_EQ(ruler->ax(), 350.0f);
    EXPECT_FLOAT_EQ(ruler->ay(), 250.0f);
    EXPECT_FLOAT_EQ(ruler->bx(), 650.0f);
    EXPECT_FLOAT_EQ(ruler->by(), 550.0f);
    EXPECT_EQ(ruler->minimumLength(), 92);
    EXPECT_EQ(TpSnapTool::activeTool(), ruler.get());
    // 40 pixels off the line on the side of (sin t, -cos t), t = 45 degrees.
    EXPECT_EQ(handleAt(TpRulerTool::eRotateA), TpManipPoint(378, 221));
    EXPECT_EQ(handleAt(TpRulerTool::eMove), TpManipPoint(528, 371));
    EXPECT_EQ(handleAt(TpRulerTool::eClose), TpManipPoint(560, 339));
    // The overlay covers the window at (0, 0), with the HUD and four handles.
    int x = -1, y = -1;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(ruler->shownOverlay(), x, y, opacity));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(ruler->shownOverlay()->getWidth(), 1000);
    EXPECT_EQ(viewer()->manipOverlayCount(), 6);
}

TEST_F(TpRulerToolTest, TheOverlayIsTheLineWithDotsAtTheEnds)
{
    pictures.missing.insert("ruler_slice.png"); // the line alone
    start();
    ilSPMemoryImg* full = ruler->shownOverlay();
    const auto* p = static_cast<const std::uint32_t*>(full->getDataPtr());
    auto alpha = [&](int x, int y) { return p[static_cast<std::size_t>(y) * 1000 + static_cast<std::size_t>(x)] >> 24; };
    EXPECT_GT(alpha(500, 400), 0u);          // on the line
    EXPECT_GT(alpha(100, 0) + alpha(101, 1), 0u); // it runs across the window
    EXPECT_EQ(alpha(510, 390), 0u);          // 7 pixels off it
    // The end dots are wider than the line.
    EXPECT_GT(alpha(353, 247), 0u);
    EXPECT_EQ(alpha(503, 397), 0u);
}

TEST_F(TpRulerToolTest, MoveTurnAndTheMinimumLength)
{
    start();
    // Move: the centre at x = 500.5, the pen 3 pixels right: the ruler moves 2.
    ruler->setEnds(450.5f, 400.0f, 550.5f, 400.0f);
    ruler->updateManipulatorsPosition();
    dragHandle(TpRulerTool::eMove, 3, 0);
    EXPECT_FLOAT_EQ(ruler->ax(), 452.5f);
    EXPECT_FLOAT_EQ(ruler->bx(), 552.5f);

    // Turn B around: the ruler follows the handle.
    ruler->setEnds(400.0f, 400.0f, 600.0f, 400.0f);
    ruler->updateManipulatorsPosition();
    dragHandle(TpRulerTool::eRotateB, 0, 100);
    EXPECT_FLOAT_EQ(ruler->bx(), 600.0f);
    EXPECT_FLOAT_EQ(ruler->by(), 500.0f);
    EXPECT_FLOAT_EQ(ruler->slope(), 0.5f);

    // Dragged to within the minimum length of A: refused.
    dragHandle(TpRulerTool::eRotateB, -150, -60);
    EXPECT_FLOAT_EQ(ruler->bx(), 600.0f);
    EXPECT_FLOAT_EQ(ruler->by(), 500.0f);
}

TEST_F(TpRulerToolTest, ADoubleClickOnAnEndStandsItUpOrLaysItLevel)
{
    start();
    const float pi = 3.14159265f;
    struct Row {
        float degrees;
        bool vertical;
    };
    for (const Row& row : {Row{30.0f, true}, Row{20.0f, false}, Row{80.0f, true}}) {
        SCOPED_TRACE(row.degrees);
        const float bx = 400.0f + 200.0f * std::cos(row.degrees * pi / 180.0f);
        const float by = 400.0f + 200.0f * std::sin(row.degrees * pi / 180.0f);
        ruler->setEnds(400.0f, 400.0f, bx, by);
        ruler->updateManipulatorsPosition();
        doubleClickHandle(TpRulerTool::eRotateB);
        if (row.vertical) {
            EXPECT_EQ(ruler->slope(), kTpVerticalSlope);
            EXPECT_FLOAT_EQ(ruler->ax(), bx);
            EXPECT_FLOAT_EQ(ruler->bx(), bx);
            EXPECT_GE(ruler->by() - ruler->ay(), 92.0f);
        } else {
            EXPECT_EQ(ruler->slope(), 0.0f);
            EXPECT_FLOAT_EQ(ruler->ay(), by);
            EXPECT_FLOAT_EQ(ruler->by(), by);
        }
    }
    // Stood up through A, an upright range shorter than the minimum is stretched about its
    // middle with integer halves: 400 to 480 becomes 394 to 486.
    ruler->setEnds(400.0f, 400.0f, 460.0f, 480.0f);
    ruler->updateManipulatorsPosition();
    doubleClickHandle(TpRulerTool::eRotateA);
    EXPECT_FLOAT_EQ(ruler->ax(), 400.0f);
    EXPECT_FLOAT_EQ(ruler->bx(), 400.0f);
    EXPECT_FLOAT_EQ(ruler->ay(), 394.0f);
    EXPECT_FLOAT_EQ(ruler->by(), 486.0f);
    // The Move double-click puts it back in the middle.
    doubleClickHandle(TpRulerTool::eMove);
    EXPECT_FLOAT_EQ(ruler->getCenter().x, 500.0f);
    EXPECT_FLOAT_EQ(ruler->getCenter().y, 400.0f);
}

TEST_F(TpRulerToolTest, AResizeKeepsItAndASwitchOffResizeAndOnCentresIt)
{
    start();
    ruler->setEnds(100.0f, 100.0f, 300.0f, 200.0f);
    controller->setWindowRectangle(0, 0, 1200, 900);
    ruler->OnResize();
    EXPECT_FLOAT_EQ(ruler->ax(), 100.0f);
    EXPECT_EQ(ruler->shownOverlay()->getWidth(), 1200);
    ruler->exit();
    EXPECT_EQ(ruler->rulerStrip(), nullptr);
    controller->setWindowRectangle(0, 0, 800, 600);
    ruler->init();
    EXPECT_FLOAT_EQ(ruler->getCenter().x, 400.0f);
    EXPECT_FLOAT_EQ(ruler->getCenter().y, 300.0f);
    EXPECT_EQ(ruler->shownOverlay()->getWidth(), 800);
}

TEST_F(TpRulerToolTest, TheHUDShowsTheCentreOnTheCanvasAndTheAngle)
{
    start();
    ruler->setEnds(400.0f, 400.0f, 700.0f, 700.0f);
    EXPECT_EQ(ruler->hudText().asUTF8(), std::string("x, y = (  550,   550). Angle = 45\u00B0"));
    ruler->setEnds(0.0f, 10.0f, 25.8f, 10.0f);
    EXPECT_EQ(ruler->hudText().asUTF8(), std::string("x, y = (   12,    10). Angle =  0\u00B0"));
}

TEST(TpGuideWindowSegment, TheLinePartTheWindowShows)
{
    struct Row {
        float px, py, slope;
        float sx, sy, ex, ey;
    };
    const Row rows[] = {
        {120, 300, kTpVerticalSlope, 120, 0, 121, 600},
        {300, 50, 0.0f, 0, 50, 800, 51},
        {100, 0, 1.0f, 100, 0, 700, 600},
        {0, 1000, -1.0f, 400, 600, 800, 200},
        {0, 700, -1.0f, 100, 600, 700, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sx * 1000 + row.ex);
        TpGuidePoint start, end;
        TpWindowSegment(row.px, row.py, row.slope, 800, 600, start, end);
        EXPECT_FLOAT_EQ(start.x, row.sx);
        EXPECT_FLOAT_EQ(start.y, row.sy);
        EXPECT_FLOAT_EQ(end.x, row.ex);
        EXPECT_FLOAT_EQ(end.y, row.ey);
    }
}

TEST_F(TpRulerToolTest, TheGuidePenDrawsDotsOnALineAndLeavesTheEngineAsItWas)
{
    PaintCore.m_xSymmetry = true;
    PaintCore.SetBlurBrush(true, false);
    BrushParameters brush = *PaintCore.GetBrushParameters();
    brush.color[0] = 0.25f;
    PaintCore.SetBrushParameters(brush, false);
    StrokeParameters stroke = *PaintCore.GetStrokeParameters();
    stroke.spacingBias = 3.0f;
    stroke.interpolation = 1;
    PaintCore.SetStrokeParameters(stroke);
    const int stack = PaintCore.GetCurrentLayerStack();
    const int undoRecords = PaintUndoList() != nullptr ? PaintUndoList()->GetCount() : 0;
    const bool undoSuspended = PaintCore.SuspendUndo(false);
    PaintCore.SuspendUndo(undoSuspended);

    TpPaintCoreRulerRenderer renderer;
    renderer.setPointsAndSlope(TpGuidePoint(0.0f, 200.0f), 0.0f);
    aw::Reference<ilSPMemoryImg> image = renderer.render();
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->getWidth(), 1000);

    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), stack);
    EXPECT_TRUE(PaintCore.m_xSymmetry);
    EXPECT_FALSE(PaintCore.m_ySymmetry);
    EXPECT_TRUE(PaintCore.m_blurBrush);
    EXPECT_EQ(PaintCore.GetBrushParameters()->color[0], 0.25f);
    EXPECT_EQ(PaintCore.GetStrokeParameters()->spacingBias, 3.0f);
    EXPECT_EQ(PaintCore.SuspendUndo(undoSuspended), undoSuspended);
    EXPECT_EQ(PaintUndoList() != nullptr ? PaintUndoList()->GetCount() : 0, undoRecords);

    const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
    int white = 0, dark = 0;
    for (int x = 0; x < 1000; ++x) {
        // Premultiplied: the grey level is red over alpha. The pen is soft (opacity 0.4), so the
        // black dots darken the white line rather than cover it.
        const std::uint32_t px = p[200 * 1000 + x];
        const float a = static_cast<float>(px >> 24), level = a > 0.0f ? static_cast<float>(px & 0xFF) / a : 0.0f;
        if (a > 100.0f && level > 0.8f)
            ++white;
        if (a > 100.0f && level < 0.7f)
            ++dark;
        EXPECT_EQ(p[210 * 1000 + x] >> 24, 0u) << x;
    }
    EXPECT_GT(white, 300);
    EXPECT_GT(dark, 80);

    // A wider window: a new image, the line drawn to its end.
    controller->setWindowRectangle(0, 0, 1400, 800);
    aw::Reference<ilSPMemoryImg> wide = renderer.render();
    ASSERT_EQ(wide->getWidth(), 1400);
    EXPECT_GT(static_cast<const std::uint32_t*>(wide->getDataPtr())[200 * 1400 + 1300] >> 24, 0u);
    PaintCore.m_xSymmetry = false;
    PaintCore.SetBlurBrush(false, false);
}

namespace {
// Ends to set, and what the step does to the ruler.
struct RulerStep {
    float ax, ay, bx, by;
    const char* what;
};

std::vector<std::uint32_t> pixelsOf(ilSPMemoryImg* image)
{
    const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
    return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(image->getWidth()) * image->getHeight());
}
} // namespace

// A rebuild keeps what it can from the last one (the turned graphic while the slope holds, the
// plain copy's memory): after moves and turns in any order it draws what a ruler built afresh at
// the same ends draws, within the guide pen's own difference of a few units between two
// drawings of one line.
TEST_F(TpRulerToolTest, ARebuildAfterAMoveOrATurnDrawsWhatAFreshBuildDraws)
{
    start();
    ASSERT_NE(ruler->rulerStrip(), nullptr) << "the graphic is part of the overlay";
    auto pixels = [this] { return pixelsOf(ruler->shownOverlay()); };
    const RulerStep steps[] = {
        {300.0f, 300.0f, 700.0f, 500.0f, "turned"},
        {340.0f, 260.0f, 740.0f, 460.0f, "moved"},
        {341.0f, 261.0f, 741.0f, 461.0f, "moved a pixel"},
        {341.0f, 261.0f, 741.0f, 300.0f, "turned"},
        {300.0f, 300.0f, 700.0f, 500.0f, "back where it was"},
        {200.0f, 400.0f, 800.0f, 400.0f, "level"},
        {200.0f, 420.0f, 800.0f, 420.0f, "level, moved"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ruler->setEnds(step.ax, step.ay, step.bx, step.by);
        ruler->createRulerOverlay();
        const std::vector<std::uint32_t> rebuilt = pixels();
        // Off and on again: the turned graphic is made anew.
        ASSERT_TRUE(ruler->exit());
        ASSERT_TRUE(ruler->init());
        ASSERT_FLOAT_EQ(ruler->bx(), step.bx);
        ASSERT_FLOAT_EQ(ruler->by(), step.by);
        const std::vector<std::uint32_t> fresh = pixels();
        ASSERT_EQ(fresh.size(), rebuilt.size());
        int worst = 0;
        for (std::size_t i = 0; i < fresh.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((fresh[i] >> shift) & 0xFFu) -
                                                 static_cast<int>((rebuilt[i] >> shift) & 0xFFu)));
        EXPECT_LE(worst, 4);
    }
}

// A rebuild renders only the squares its last and its new picture cover, copies only those to
// the plain overlay and turns only the bands of the graphic's box that the strip crosses. After
// moves and turns (steep, level, upright, ends off the window, the line missing it, a handle's
// drag) the plain overlay is byte for byte the same drawing rendered over the whole window, and
// the full one that with the whole strip turned in one read and blended under it. (Two drawings
// of one line differ by a few units: the engine's pen, not the rebuild.)
TEST_F(TpRulerToolTest, ARebuildRendersOnlyWhatChangedYetEqualsAWholeRender)
{
    start();
    using Pixels = std::vector<std::uint32_t>;
    const auto pixels = pixelsOf;
    // The line and dots the last rebuild drew, rendered again over the whole overlay image.
    auto wholeRender = [&] {
        TpGuidePenSession session(0);
        PaintCore.SetCurrentLayerStack(ruler->overlayStack().slot());
        ilSPMemoryImg* image = ruler->overlayStack().image();
        TpGuidePenSession::renderStack(image->getWidth(), image->getHeight());
        return image;
    };
    // A picture with the strip turned whole and blended under it at the ruler's place.
    auto withWholeGraphic = [&](ilSPMemoryImg* plain) {
        aw::Reference<ilSPMemoryImg> expected = plain->Replicate();
        ilSPMemoryImg* strip = ruler->rulerStrip();
        const int sw = strip->getWidth(), sh = strip->getHeight();
        const double degrees = awLinear::toDegrees(std::atan(static_cast<double>(ruler->slope())));
        strip->SetScaleAndRotation(1.0f, 1.0f, static_cast<float>(degrees), sw * 0.5f, sh * 0.5f);
        int tw = 0, th = 0, ox = 0, oy = 0;
        strip->getTargetSizeAndOffset(0, 0, sw, sh, tw, th, ox, oy);
        aw::Reference<ilSPMemoryImg> turned(new ilSPMemoryImg(ilSize(tw, th, 1, 4), ilUChar, ilInterleaved));
        (void)strip->getScaleTile(0.0f, 0.0f, static_cast<float>(sw), static_cast<float>(sh), turned->getDataPtr(),
                                  tw, th);
        ruler->getRulerImageOffset(ox, oy);
        ImageBlender blender(expected.get());
        blender.SetBlendFunc(ImageBlender::eUnder);
        (void)blender.copyTile((expected->getWidth() - tw) / 2 + ox, (expected->getHeight() - th) / 2 + oy, tw, th,
                               turned.get(), 0, 0, nullptr);
        return pixels(expected.get());
    };
    const RulerStep steps[] = {
        {300.0f, 300.0f, 700.0f, 500.0f, "turned"},
        {340.0f, 260.0f, 740.0f, 460.0f, "moved"},
        {480.0f, 100.0f, 530.0f, 700.0f, "steep"},
        {200.0f, 400.0f, 800.0f, 400.0f, "level"},
        {600.0f, 150.0f, 600.0f, 650.0f, "upright"},
        {-300.0f, 120.0f, 1300.0f, 700.0f, "ends off the window"},
        {-500.0f, 900.0f, -400.0f, 1000.0f, "the line misses the window"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ruler->setEnds(step.ax, step.ay, step.bx, step.by);
        ruler->createRulerOverlay();
        ASSERT_NE(ruler->plainPicture(), ruler->shownOverlay());
        const Pixels full = pixels(ruler->shownOverlay()), plain = pixels(ruler->plainPicture());
        ilSPMemoryImg* whole = wholeRender();
        EXPECT_TRUE(plain == pixels(whole)) << "the plain overlay";
        EXPECT_TRUE(full == withWholeGraphic(whole)) << "the full overlay";
    }
    // While a handle is dragged the overlay is the line and dots alone, the last graphic cleared.
    ruler->onManipulateBegin();
    ruler->setEnds(250.0f, 500.0f, 650.0f, 300.0f);
    ruler->createRulerOverlay();
    const Pixels interactive = pixels(ruler->shownOverlay());
    EXPECT_TRUE(interactive == pixels(wholeRender())) << "while dragged";
    ruler->onManipulateEnd();
    const Pixels full = pixels(ruler->shownOverlay()), plain = pixels(ruler->plainPicture());
    ilSPMemoryImg* whole = wholeRender();
    EXPECT_TRUE(plain == pixels(whole)) << "the plain overlay after the drag";
    EXPECT_TRUE(full == withWholeGraphic(whole)) << "the full overlay after the drag";
}
