// The memory canvas view and viewer on the engine: what the screen shows, the flush rule of the
// tick, the redraw block, the parked frame buffer, and strokes shown by the timed updates alone.

#include "CanvasTestSupport.h"

#include "BrushParameters.h"
#include "LayerStack.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
std::vector<std::uint32_t> pixelsOf(ilSPMemoryImg* image)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(image->getWidth()) * image->getHeight());
    std::memcpy(out.data(), image->getDataPtr(), out.size() * 4);
    return out;
}

void redBrush(float radius)
{
    BrushParameters brush = *PaintCore.GetBrushParameters();
    brush.color[0] = 1.0f;
    brush.color[1] = brush.color[2] = 0.0f;
    brush.color[3] = 1.0f;
    brush.minRadius = brush.maxRadius = radius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
}

void stroke(float y)
{
    PaintCore.BeginBrushStroke();
    for (int i = 0; i < 40; ++i)
        PaintCore.AddStrokePoint(10.0f + i, y, 3.0f, 1.0f, 1.0f, 0.0f, false, false);
    PaintCore.EndBrushStroke();
}
} // namespace

using TpMemoryCanvasViewTest = CanvasFixture;

TEST_F(TpMemoryCanvasViewTest, AtScaleOneTheScreenIsTheCanvasByteForByte)
{
    makeCanvas(96, 64);
    redBrush(3.0f);
    stroke(20.0f);
    PaintCore.UpdateImagePlaneBits(true, true);
    view->redrawAll();
    TpMemoryLayerStackView* viewer = view->viewer();
    ASSERT_NE(viewer->screen(), nullptr);
    const std::vector<std::uint32_t> screen = pixelsOf(viewer->screen());
    EXPECT_EQ(screen, pixelsOf(viewer->GetCanvasImage()));
    EXPECT_NE(screen[20 * 96 + 30], 0xFFFFFFFFu) << "the stroke is on the screen";
}

TEST_F(TpMemoryCanvasViewTest, ZoomedTheScreenShowsCanvasPixelsThroughTheTransform)
{
    makeCanvas(96, 64);
    redBrush(3.0f);
    stroke(20.0f);
    controller->zoomByFactor(2.0f, 0, 0);
    view->redrawAll();
    TpMemoryLayerStackView* viewer = view->viewer();
    const std::vector<std::uint32_t> canvas = pixelsOf(viewer->GetCanvasImage());
    EXPECT_EQ(pixelsOf(viewer->canvasCopy()), canvas) << "the copy holds canvas pixels, not screen pixels";
    const std::vector<std::uint32_t> screen = pixelsOf(viewer->screen());
    for (const auto& [x, y] : {std::pair{30, 20}, std::pair{5, 5}, std::pair{40, 25}}) {
        SCOPED_TRACE(x * 1000 + y);
        EXPECT_EQ(screen[(2 * y + 1) * 96 + 2 * x + 1], canvas[y * 96 + x]);
    }
}

TEST_F(TpMemoryCanvasViewTest, AtMostOneFlushPerTickAndHeldPaintsAreUnited)
{
    makeCanvas(64, 64);
    const int before = view->flushCount();
    view->damageRegion(ilTile(0, 0, 0, 4, 4, 1), true);
    EXPECT_EQ(view->flushCount(), before) << "the first paint after creation already flushed in init";
    advance(1.0 / 30);
    const int flushes = view->flushCount();
    view->damageRegion(ilTile(0, 0, 0, 4, 4, 1), true);
    view->damageRegion(ilTile(10, 10, 0, 4, 4, 1), true);
    EXPECT_EQ(view->flushCount(), flushes);
    EXPECT_EQ(view->pendingRect(), ilTile(0, 0, 0, 14, 14, 1)) << "united, not the last one";
    advance(1.0 / 30);
    EXPECT_EQ(view->flushCount(), flushes + 1);
    EXPECT_TRUE(view->pendingRect().empty());
}

TEST_F(TpMemoryCanvasViewTest, TheFirstPaintAfterCreationFlushesAtOnce)
{
    makeCanvas(32, 32);
    // init's redraw was the first paint.
    EXPECT_EQ(view->flushCount(), 1);
    view->redrawAllNoDamage();
    EXPECT_EQ(view->flushCount(), 1) << "the second waits for the tick";
    advance(1.0 / 30);
    EXPECT_EQ(view->flushCount(), 2);
}

TEST_F(TpMemoryCanvasViewTest, AResizeMakesTheFrameBufferAgainAndDefersItsFlush)
{
    makeCanvas(64, 48);
    advance(1.0 / 30);
    const int flushes = view->flushCount();
    view->setSize(80, 40);
    EXPECT_EQ(view->flushCount(), flushes) << "the resized paint waits for the tick";
    EXPECT_EQ(view->viewer()->viewerScreenBounds(), ilTile(0, 0, 0, 80, 40, 1));
    ASSERT_NE(view->viewer()->screen(), nullptr);
    EXPECT_EQ(view->viewer()->screen()->getWidth(), 80);
    advance(1.0 / 30);
    EXPECT_EQ(view->flushCount(), flushes + 1);
}

TEST_F(TpMemoryCanvasViewTest, TexturesAreRenewedOnlyWhenAsked)
{
    makeCanvas(32, 32);
    TpMemoryLayerStackView* viewer = view->viewer();
    ilSPMemoryImg* copy = viewer->canvasCopy();
    view->redrawAllNoDamage();
    EXPECT_EQ(viewer->canvasCopy(), copy);
    controller->requestRenewCanvasTextures();
    view->redrawAllNoDamage();
    EXPECT_NE(viewer->canvasCopy(), copy);
    EXPECT_FALSE(controller->renewCanvasTexturesPending());
}

TEST_F(TpMemoryCanvasViewTest, ABlockedViewerKeepsItsCopyAndTransform)
{
    makeCanvas(64, 64);
    TpMemoryLayerStackView* viewer = view->viewer();
    const std::vector<std::uint32_t> copy = pixelsOf(viewer->canvasCopy());
    controller->blockRedraw(true);
    redBrush(3.0f);
    stroke(30.0f);
    controller->zoomByFactor(2.0f, 0, 0);
    view->damageRegion(ilTile(0, 0, 0, 64, 64, 1), true);
    EXPECT_EQ(pixelsOf(viewer->canvasCopy()), copy);
    EXPECT_FLOAT_EQ(viewer->viewTransform().scaleX, 1.0f);
    EXPECT_FALSE(view->pendingRect().empty()) << "a blocked paint is held for the next tick";
    controller->blockRedraw(false);
    view->redrawAll();
    EXPECT_FLOAT_EQ(viewer->viewTransform().scaleX, 2.0f);
    EXPECT_NE(pixelsOf(viewer->canvasCopy()), copy);
}

// A change made in steps under the redraw block (a transform resampled, then moved by its
// offset; a layer merged, then the one below cleared) shows whole at the first paint after the
// block, however its steps damaged and composited: the steps of the fixture leave the square red
// and then blue, the blue written as a later step that damages nothing again.
TEST_F(TpMemoryCanvasViewTest, WhatChangedUnderTheRedrawBlockShowsWholeAtTheFirstPaintAfterIt)
{
    const struct {
        const char* name;
        bool compositedRed, laterBlue, blockedPaint;
    } rows[] = {
        {"composited during the block, then changed without a damage", true, true, false},
        {"damaged during the block, with a paint meanwhile", false, false, true},
        {"composited during the block, with a paint meanwhile", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeCanvas(64, 64);
        const int slot = PaintManager::kCurrentSlot;
        ASSERT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0);
        ilImage* layer = PaintCore.GetCurrentLayerImage(slot);
        ASSERT_NE(layer, nullptr);
        controller->blockRedraw(true);
        const std::uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u;
        (void)layer->fillTile3D(16, 16, 0, 20, 20, 1, &red);
        PaintCore.DamageRegion(ilTile(16, 16, 0, 20, 20, 1), slot);
        if (row.compositedRed)
            PaintCore.ForceUpdate();
        if (row.laterBlue)
            (void)layer->fillTile3D(16, 16, 0, 20, 20, 1, &blue);
        if (row.blockedPaint)
            view->damageRegion(ilTile(0, 0, 0, 64, 64, 1), true);
        controller->blockRedraw(false);
        // The first paint after the block, as the engine's next update asks for it.
        view->viewer()->ForceUpdate();
        EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0);
        EXPECT_TRUE(view->viewer()->heldDamage().empty()) << "the paint took what the block held";
        CanvasFixture::TearDown();
    }
}

TEST_F(TpMemoryCanvasViewTest, ParkingTheFrameBufferGivesItBackUnchanged)
{
    makeCanvas(48, 40);
    redBrush(3.0f);
    stroke(12.0f);
    PaintCore.UpdateImagePlaneBits(true, true);
    TpMemoryLayerStackView* viewer = view->viewer();
    const std::vector<std::uint32_t> before = pixelsOf(viewer->GetCanvasImage());
    const aw::Reference<ilSPMemoryImg> composite = controller->CacheCanvasImage();
    ASSERT_TRUE(composite);
    EXPECT_EQ(pixelsOf(composite.get()), before);
    EXPECT_EQ(viewer->GetCanvasImage()->getWidth(), 1);
    controller->RestoreCanvasImage();
    ASSERT_EQ(viewer->GetCanvasImage()->getWidth(), 48);
    EXPECT_EQ(pixelsOf(viewer->GetCanvasImage()), before);

    controller->ShrinkCanvasImage();
    controller->RestoreCanvasImage();
    EXPECT_EQ(viewer->GetCanvasImage()->getWidth(), 1) << "nothing was parked";
}

// The save parks the frame buffer right after the composites were made for the whole canvas:
// parking makes no others (each draws every layer, and a stack of thousands of layers paged out
// pays a page-in for each), and the canvas comes back as it was.
TEST_F(TpMemoryCanvasViewTest, ParkingTheFrameBufferMakesTheCompositesOnlyForTheWholeCanvas)
{
    makeCanvas(48, 40);
    redBrush(3.0f);
    stroke(12.0f);
    const int slot = controller->GetLayerStackHandle();
    for (float y : {20.0f, 28.0f}) {
        PaintCore.AddLayer(nullptr, nullptr, false, true, false, slot, false, 0, 0, -2, true, false, true);
        stroke(y);
    }
    // The middle layer current: one below it, one above it.
    PaintCore.SetCurrentLayer(2, slot, true, false);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    ASSERT_EQ(stack->GetLayerCount(), 3);
    PaintCore.UpdateImagePlaneBits(true, true);
    TpMemoryLayerStackView* viewer = view->viewer();
    const std::vector<std::uint32_t> before = pixelsOf(viewer->GetCanvasImage());

    const unsigned made = stack->GetCompositesMade();
    const aw::Reference<ilSPMemoryImg> composite = controller->CacheCanvasImage();
    ASSERT_TRUE(composite);
    EXPECT_EQ(pixelsOf(composite.get()), before);
    EXPECT_EQ(stack->GetCompositesMade() - made, 2u) << "below and above, once, for the whole canvas";
    controller->RestoreCanvasImage();
    EXPECT_EQ(stack->GetCompositesMade() - made, 4u);
    ASSERT_EQ(viewer->GetCanvasImage()->getWidth(), 48);
    EXPECT_EQ(pixelsOf(viewer->GetCanvasImage()), before);
    stroke(34.0f);
    PaintCore.UpdateImagePlaneBits(true, true);
    EXPECT_NE(pixelsOf(viewer->GetCanvasImage()), before) << "the restored canvas shows new paint";
}

TEST_F(TpMemoryCanvasViewTest, AStrokeReachesTheScreenByTimedUpdatesAlone)
{
    makeCanvas(96, 64);
    advance(1.0);
    TpMemoryLayerStackView* viewer = view->viewer();
    const std::vector<std::uint32_t> before = pixelsOf(viewer->screen());
    redBrush(3.0f);
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    EXPECT_NE(viewer->updateTimerId(), 0) << "the stroke asked for timed updates";
    for (int i = 0; i < 40; ++i) {
        PaintCore.AddStrokePoint(10.0f + i, 30.0f, 3.0f, 1.0f, 1.0f, 0.0f, false, false);
        advance(1.0 / 30);
    }
    EXPECT_NE(pixelsOf(viewer->screen()), before);
    PaintCore.EndBrushStroke();
    EXPECT_EQ(viewer->updateTimerId(), 0);
}

// A held pen's stroke timer keeps firing. With no dab laid since the last paint it asks for no
// paint and no frame (each such frame redrew and composed the whole window for nothing, keeping
// the next pen sample waiting); the next dabs are shown as before.
TEST_F(TpMemoryCanvasViewTest, AHeldStrokesTimerPaintsOnlyWhatWasLaidSinceTheLastPaint)
{
    makeCanvas(96, 64);
    advance(1.0);
    TpMemoryLayerStackView* viewer = view->viewer();
    redBrush(3.0f);
    PaintCore.BeginBrushStroke();
    ASSERT_NE(viewer->updateTimerId(), 0);
    for (int i = 0; i < 10; ++i)
        PaintCore.AddStrokePoint(10.0f + i, 30.0f, 3.0f, 1.0f, 1.0f, 0.0f, false, false);
    for (int t = 0; t < 6; ++t)
        advance(1.0 / 30);
    const int paints = viewer->paintCount(), flushes = view->flushCount();
    const std::vector<std::uint32_t> shown = pixelsOf(viewer->screen());
    EXPECT_NE(shown[30 * 96 + 15], 0xFFFFFFFFu) << "the first dabs are on the screen";
    for (int t = 0; t < 30; ++t)
        advance(1.0 / 30);
    EXPECT_EQ(viewer->paintCount(), paints) << "a second of the pen held still";
    EXPECT_EQ(view->flushCount(), flushes);
    for (int i = 0; i < 10; ++i)
        PaintCore.AddStrokePoint(50.0f + i, 30.0f, 3.0f, 1.0f, 1.0f, 0.0f, false, false);
    for (int t = 0; t < 6; ++t)
        advance(1.0 / 30);
    EXPECT_GT(viewer->paintCount(), paints);
    EXPECT_GT(view->flushCount(), flushes);
    const std::vector<std::uint32_t> later = pixelsOf(viewer->screen());
    EXPECT_NE(later[30 * 96 + 55], 0xFFFFFFFFu) << "the next dabs are on the screen";
    PaintCore.EndBrushStroke();
}

TEST_F(TpMemoryCanvasViewTest, ATransparentGroundShowsChecksBehindTheCanvas)
{
    makeCanvas(32, 32);
    PaintCore.SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f}, PaintManager::kCurrentSlot, true);
    PaintCore.ClearCurrentLayer(PaintManager::kCurrentSlot);
    controller->requestRenewCanvasTextures();
    view->redrawAll();
    const std::vector<std::uint32_t> screen = pixelsOf(view->viewer()->screen());
    EXPECT_EQ(screen[0], 0xFFFFFFFFu);
    EXPECT_EQ(screen[8], 0xFFBFBFBFu);
    EXPECT_EQ(screen[8 * 32 + 8], 0xFFFFFFFFu);
}

TEST(TpCheckerImageTest, FourCellsLightGreyOnTheDiagonal)
{
    const aw::Reference<ilSPMemoryImg> checker = TpZazevaDeroController::CreateCheckerImage();
    ASSERT_EQ(checker->getWidth(), 20);
    const auto* p = static_cast<const std::uint32_t*>(checker->getDataPtr());
    EXPECT_EQ(p[0], 0xFFCCCCCCu);
    EXPECT_EQ(p[10], 0xFFFFFFFFu);
    EXPECT_EQ(p[10 * 20], 0xFFFFFFFFu);
    EXPECT_EQ(p[19 * 20 + 19], 0xFFCCCCCCu);
}

namespace {
int s_canvasTimerFires = 0;
void countCanvasTimer(void*) { ++s_canvasTimerFires; }
} // namespace

TEST_F(TpMemoryCanvasViewTest, ABusyCanvasNeitherTicksNorDraws)
{
    makeCanvas(32, 32);
    s_canvasTimerFires = 0;
    const int id = SID_TP_StartTimer(10, &countCanvasTimer, nullptr);
    ASSERT_GT(id, 0);
    const int paints = view->viewer()->paintCount();
    controller->setLayerStackBusy(true);
    advance(1.0);
    view->redrawAllNoDamage();
    EXPECT_EQ(s_canvasTimerFires, 0);
    EXPECT_EQ(view->viewer()->paintCount(), paints);
    controller->setLayerStackBusy(false);
    advance(1.0);
    EXPECT_EQ(s_canvasTimerFires, 1);
    SID_TP_StopTimer(id);
}

TEST_F(TpMemoryCanvasViewTest, AntsCrawlAndTheResizeCornerRepaintsOnChange)
{
    makeCanvas(64, 48);
    TpMemoryLayerStackView* viewer = view->viewer();
    const std::uint16_t a = TpLSVBase::sAntsPattern(0), b = TpLSVBase::sAntsPattern(1);
    viewer->marchAntsTrigger();
    EXPECT_EQ(TpLSVBase::sAntsPattern(0), static_cast<std::uint16_t>((a << 1) | (a >> 15)));
    EXPECT_EQ(TpLSVBase::sAntsPattern(1), static_cast<std::uint16_t>((b << 1) | (b >> 15)));
    EXPECT_EQ(TpLSVBase::sAntsPattern(0) ^ TpLSVBase::sAntsPattern(1), 0xFFFFu) << "still complementary";
    // The phase is the process's: fifteen more steps bring it round for the tests after this one.
    for (int step = 1; step < 16; ++step)
        viewer->marchAntsTrigger();
    EXPECT_EQ(TpLSVBase::sAntsPattern(0), a) << "sixteen steps are a whole turn";

    const int paints = viewer->paintCount();
    viewer->setResizeIndicatorVisible(true);
    EXPECT_EQ(viewer->paintCount(), paints) << "not at once";
    viewer->setResizeIndicatorVisible(true);
    advance(1.0 / 30);
    EXPECT_EQ(viewer->paintCount(), paints + 1) << "the corner's repaint comes with the tick's display";
}

// A pen sample's paint shows at once, within the tick as well; a blocked redraw or a resize
// holds it all the same, and the tick's paint that follows is held as before.
TEST(TpCanvasFlushRule, APenSamplesPaintIsNotHeldForTheTick)
{
    const struct {
        bool blocked, resized, penSample;
        bool shown;
    } cases[] = {
        {false, false, false, false}, // a second paint within the tick waits
        {false, false, true, true},   // a pen sample's does not
        {true, false, true, false},   // unless redraw is blocked
        {false, true, true, false},   // or the view was just resized
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "blocked " << c.blocked << ", resized " << c.resized << ", pen sample "
                                          << c.penSample);
        TpCanvasFlushRule rule;
        rule.armFirstPaint();
        ASSERT_TRUE(rule.afterPaint(ilTile(0, 0, 0, 4, 4, 1), false, false));
        EXPECT_EQ(rule.afterPaint(ilTile(10, 10, 0, 4, 4, 1), c.blocked, c.resized, c.penSample), c.shown);
        EXPECT_EQ(rule.hasPending(), !c.shown);
        EXPECT_EQ(rule.flushCount(), c.shown ? 2 : 1);
        // Right after a pen sample's frame, an ordinary paint waits for the tick again.
        EXPECT_FALSE(rule.afterPaint(ilTile(20, 20, 0, 4, 4, 1), false, false));
    }
}
