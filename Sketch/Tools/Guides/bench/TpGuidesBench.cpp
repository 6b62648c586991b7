// The guide handles' hot paths, with allocations counted per call:
// - one hover sample over the French curve's six handles, as the guide frame handles it (each
//   handle hit-tested and shown in its state; the pen walks a circle, so handles light and go
//   dark as it passes);
// - one turn of the ellipse's Proportion handle (its three pictures turned and cut back to
//   size) in display mode 0 (42-pixel pictures) and mode 1 (84 pixels).
// - snapTo per call: the ruler's projection and the ellipse's ray snap;
// - the overlay rebuilt with the engine's pen: the ruler's full one (line, dots, graphic, plain
//   copy) and its interactive one (line and dots only), and the symmetry axes, at 1920 x 1080
//   and 3840 x 2160; the ruler's full one also after a move and after a turn, at both sizes.
// - the overlay rebuilt for the ellipse: full (line, dots, template picture, plain copy) and
//   interactive (line and dots only), at the same sizes;
// - one pen sample of a pencil stroke, from the canvas controller's drag through the brush to the
//   engine's update region, on a 4000 x 3000 canvas (the brush tool's own workload), with no
//   guide, the ruler, the ellipse and X symmetry on.
// - the French curve: snapTo per call for each stock curve (10 000 random window points, the
//   pen's hot path), its overlay rendered full and interactive, and a pen sample along it.
// Checked once before timing: the hover lit a handle, the turn made pictures, the overlays have
// paint, the stroke painted.

#include "TpEllipseDefinition.h"
#include "TpEllipseTool.h"
#include "TpFrenchCurveTool.h"
#include "TpGuideManipulators.h"
#include "TpRulerTool.h"
#include "TpSnapGuideFrame.h"
#include "TpSymmetryTool.h"

#include "PictureResources.h"
#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"
#include "awBenchAllocations.h"
#include "awBrushPreset.h"
#include "awResourceManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {
// Handle pictures of the real size: 42 pixels, 84 in high resolution.
class BenchGuidePictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        const int side = mode() == eHighResolution ? 84 : 42;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < side * side; ++i)
            p[i] = (i % side) < side / 2 ? 0xFF303030u : 0xFFE0E0E0u;
        return image;
    }
};

double s_guidesNow = 100.0;
double guidesClock() { return s_guidesNow; }

struct GuidesBenchCanvas {
    explicit GuidesBenchCanvas(float scale, int width = 1600, int height = 1200)
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&guidesClock);
        view = std::make_unique<TpMemoryCanvasView>(width, height, scale);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        controller->setWindowRectangle(0, 0, width, height);
    }
    ~GuidesBenchCanvas()
    {
        controller.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }

    BenchGuidePictures pictures;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    bool ok = false;
};

// A French curve's handler that does nothing: the bench measures the handles.
class IdleCurveHandler final : public IFrenchCurveManipulatorHandler {
public:
    TpManipPoint getCenter() const override { return TpManipPoint(800, 600); }
    void onManipulateBegin() override {}
    void onManipulateEnd() override {}
    void onMove(const TpManipPoint&) override {}
    void onMoveBegin() override {}
    void onMoveEnd() override {}
    float getRotate() const override { return 0.0f; }
    float getScale() const override { return 1.0f; }
    void onRotate(float) override {}
    void onResetRotate() override {}
    void onScale(float) override {}
    void onResetScale() override {}
    void onSwitchCurve() override {}
    void onFlip() override {}
    void onClose() override {}
};

class IdleEllipseHandler final : public IEllipseManipulatorHandler {
public:
    ilXYobj<ilXYstruct<float>, float> getCenter() const override { return {800.0f, 600.0f}; }
    void onManipulateBegin() override {}
    void onManipulateEnd() override {}
    void onMove(const TpManipPoint&) override {}
    void onMoveBegin() override {}
    void onMoveEnd() override {}
    float getRotate() const override { return 0.0f; }
    float getScale() const override { return 1.0f; }
    void onRotate(float) override {}
    void onScale(float) override {}
    void onNonProportionChange(float) override {}
    void onResetNonProportion() override {}
    void onResetScale() override {}
    void onResetPosition() override {}
    void onResetRotate() override {}
    void onClose() override {}
};

void BM_GuideHoverSampleSixHandles(benchmark::State& state)
{
    GuidesBenchCanvas bench(1.0f);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    IdleCurveHandler handler;
    std::vector<IFrenchCurveManipulator*> made{
        new TpFrenchCurveMoveManipulator(&handler),   new TpFrenchCurveRotateManipulator(&handler),
        new TpFrenchCurveScaleManipulator(&handler),  new TpFrenchCurveSwitchManipulator(&handler),
        new TpFrenchCurveCloseManipulator(&handler),  new TpFrenchCurveFlipManipulator(&handler)};
    TpGuideHandlesOf<IFrenchCurveManipulator> handles(made);
    for (int i = 0; i < 6; ++i) {
        const double a = i * 3.141592653589793 / 3.0;
        made[static_cast<std::size_t>(i)]->create();
        made[static_cast<std::size_t>(i)]->setPosition(TpManipPoint(static_cast<int>(800 + 200 * std::cos(a)),
                                                                    static_cast<int>(600 + 200 * std::sin(a))));
    }
    int step = 0;
    auto sample = [&] {
        const double a = (step++ % 120) * 3.141592653589793 / 60.0;
        const TpPenEvent pen(static_cast<float>(800.0 + 200.0 * std::cos(a)),
                             static_cast<float>(600.0 + 200.0 * std::sin(a)), 0.0f, 0u, TpPenEvent::eDeviceTablet,
                             1.0f);
        for (int i = 0; i < handles.count(); ++i)
            handles.updateState(i, handles.hitTest(i, pen) ? IFrenchCurveManipulator::eOver
                                                           : IFrenchCurveManipulator::eDefault);
    };
    sample();
    if (static_cast<TpFrenchCurveMoveManipulator*>(made[0])->state() != IFrenchCurveManipulator::eOver) {
        state.SkipWithError("the hover lit nothing");
        return;
    }
    const auto allocations = awBench::allocationCount();
    for (auto _ : state)
        sample();
    state.counters["allocs/sample"] = benchmark::Counter(
        static_cast<double>(awBench::allocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GuideHoverSampleSixHandles);

void BM_EllipseHandleSetRotation(benchmark::State& state)
{
    GuidesBenchCanvas bench(state.range(0) == 1 ? 2.0f : 1.0f);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    IdleEllipseHandler handler;
    TpEllipseProportionManipulator handle(&handler);
    handle.create();
    handle.setPosition(TpManipPoint(800, 600));
    float angle = 10.0f;
    handle.setRotation(angle);
    if (handle.core().rotated[0].get() == nullptr) {
        state.SkipWithError("no turned pictures");
        return;
    }
    const auto allocations = awBench::allocationCount();
    for (auto _ : state) {
        angle = angle > 300.0f ? 10.0f : angle + 7.0f;
        handle.setRotation(angle);
    }
    state.counters["allocs/turn"] = benchmark::Counter(
        static_cast<double>(awBench::allocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EllipseHandleSetRotation)->Arg(0)->Arg(1)->ArgName("mode");

void BM_GuideSnapTo(benchmark::State& state)
{
    TpRulerTool ruler(nullptr);
    ruler.setEnds(400.0f, 300.0f, 900.0f, 650.0f);
    TpEllipseDefinition ellipse;
    ellipse.init();
    ellipse.setRotate(25.0f);
    int w = 0, h = 0;
    ellipse.getEllipseSize(w, h);
    ellipse.calculateEllipseOffset();
    const bool onRuler = state.range(0) == 0;
    float sink = 0.0f;
    int step = 0;
    for (auto _ : state) {
        float x = static_cast<float>(step % 1000), y = static_cast<float>((step * 7) % 700);
        ++step;
        if (onRuler)
            ruler.snapTo(x, y);
        else
            ellipse.calculateSnapPoint(x, y, 0.0f);
        sink += x + y;
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_GuideSnapTo)->Arg(0)->Arg(1)->ArgName("ellipse");

// The French curve's snap of one pen point, stock curve 0 to 2 at (800, 600), scale 12, turned
// 0.7 and flipped, over 10 000 random window points in turn.
void BM_FrenchCurveSnapTo(benchmark::State& state)
{
    GuidesBenchCanvas bench(1.0f);
    TpFrenchCurveTool curve(nullptr);
    curve.init();
    for (int i = 0; i < static_cast<int>(state.range(0)) + 2; ++i)
        curve.onSwitchCurve(); // 1 -> 0, 1 or 2
    curve.definition().setScale(12.0f);
    curve.onRotate(0.7f);
    curve.onFlip();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wx(0.0f, 1600.0f), wy(0.0f, 1200.0f);
    std::vector<float> points;
    for (int i = 0; i < 10000; ++i) {
        points.push_back(wx(random));
        points.push_back(wy(random));
    }
    float check = points[0], checkY = points[1];
    curve.snapTo(check, checkY);
    if (check == points[0] && checkY == points[1]) {
        state.SkipWithError("the first point did not move onto the curve");
        return;
    }
    float sink = 0.0f;
    std::size_t i = 0;
    for (auto _ : state) {
        float x = points[i], y = points[i + 1];
        i = (i + 2) % points.size();
        curve.snapTo(x, y);
        sink += x + y;
    }
    benchmark::DoNotOptimize(sink);
    curve.exit();
}
BENCHMARK(BM_FrenchCurveSnapTo)->Arg(0)->Arg(1)->Arg(2)->ArgName("curve")->Unit(benchmark::kMicrosecond);

// The ruler's overlay rebuilt (interactive: as while a handle is dragged) and the symmetry axes.
void BM_GuideOverlayRebuild(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = width * 9 / 16;
    // 0 ruler full, 1 ruler interactive, 2 symmetry, 3 ellipse full, 4 ellipse interactive,
    // 5 French curve full, 6 French curve interactive (its render alone), 7 ruler full after a
    // move, 8 ruler full after a turn
    const int kind = static_cast<int>(state.range(1));
    GuidesBenchCanvas bench(1.0f, width, height);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    TpRulerTool ruler(nullptr);
    TpSymmetryTool symmetry(nullptr);
    TpEllipseTool ellipse(nullptr);
    TpFrenchCurveTool curve(nullptr);
    if (kind == 5 || kind == 6) {
        curve.init();
        curve.renderer().setInInteractive(kind == 6);
        if (curve.renderer().render().get() == nullptr) {
            state.SkipWithError("the curve rendered nothing");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(curve.renderer().render());
        curve.exit();
        return;
    }
    if (kind < 2 || kind >= 7) {
        ruler.init();
        if (kind == 1)
            ruler.onManipulateBegin();
    } else if (kind == 2) {
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = true;
        symmetry.init();
    } else {
        ellipse.init();
        if (kind == 4)
            ellipse.onManipulateBegin();
    }
    const float ax = ruler.ax(), ay = ruler.ay(), bx = ruler.bx(), by = ruler.by();
    int step = 0;
    for (auto _ : state) {
        // 7: the ruler moved a pixel before each full rebuild; 8: turned (its B end moved).
        const float d = static_cast<float>(++step % 2);
        if (kind == 7)
            ruler.setEnds(ax + d, ay + d, bx + d, by + d);
        else if (kind == 8)
            ruler.setEnds(ax, ay, bx + 20.0f * d, by);
        if (kind < 2 || kind >= 7)
            ruler.createRulerOverlay();
        else if (kind == 2)
            symmetry.createSymmetryOverlay();
        else
            ellipse.updateEllipseImage();
    }
    PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
    if (kind == 4)
        ellipse.onManipulateEnd();
    ruler.exit();
    symmetry.exit();
    ellipse.exit();
}
BENCHMARK(BM_GuideOverlayRebuild)
    ->Args({1920, 0})->Args({1920, 1})->Args({1920, 2})->Args({1920, 3})->Args({1920, 4})
    ->Args({3840, 0})->Args({3840, 1})->Args({3840, 2})->Args({3840, 3})->Args({3840, 4})
    ->Args({1920, 5})->Args({1920, 6})->Args({1920, 7})->Args({1920, 8})->Args({3840, 7})->Args({3840, 8})
    ->ArgNames({"width", "kind"})->Unit(benchmark::kMillisecond);

bool layerHasPaint()
{
    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    if (image == nullptr)
        return false;
    const int w = image->getWidth(), h = image->getHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (image->getTile3D(0, 0, 0, w, h, 1, pixels.data()) != ilStatusOK)
        return false;
    for (std::uint32_t p : pixels)
        if ((p >> 24) != 0)
            return true;
    return false;
}

// One pen sample of a pencil stroke with a guide (0 none, 1 ruler, 2 ellipse, 3 X symmetry, 4 the
// French curve, whose stroke the engine lays along the kernel curve): the
// controller offers the pen to the guide, the brush snaps the point and adds it, the engine
// lays the dabs (mirrored with symmetry); timed up to the engine's update region.
void BM_GuidePenSample(benchmark::State& state)
{
    const int guide = static_cast<int>(state.range(0));
    GuidesBenchCanvas bench(1.0f);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    aw::Reference<ilSPMemoryImg> page(new ilSPMemoryImg(ilSize(4000, 3000, 1, 4), ilUChar, ilInterleaved));
    bench.controller->setCanvasImage(page.get());
    auto brush = std::make_unique<TpBrush>();
    if (!brush->init()) {
        state.SkipWithError("no brush");
        return;
    }
    const float black[4] = {0, 0, 0, 1};
    brush->setColor(black);
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
    TpRulerTool ruler(nullptr);
    TpEllipseTool ellipse(nullptr);
    TpSymmetryTool symmetry(nullptr);
    TpFrenchCurveTool curve(nullptr);
    if (guide == 4) {
        curve.init();
    } else if (guide == 1) {
        ruler.init();
        ruler.setEnds(300.0f, 500.0f, 1300.0f, 700.0f);
        ruler.updateManipulatorsPosition();
    } else if (guide == 2) {
        ellipse.init();
    } else if (guide == 3) {
        PaintCore.m_xSymmetry = true;
        symmetry.init();
    }
    s_guidesNow += 1.0;
    auto pen = [](float x, float y) { return TpPenEvent(x, y, 0.7f, 0, TpPenEvent::eDeviceTablet, 1.0f); };
    float x = 200.0f;
    bench.controller->penDownInView(pen(x, 400.0f));
    long allocations = 0;
    for (auto _ : state) {
        x = x > 1400.0f ? 200.0f : x + 3.0f;
        const long before = awBench::allocationCount();
        bench.controller->penDragInView(pen(x, 400.0f + 40.0f * std::sin(x * 0.01f)));
        benchmark::DoNotOptimize(PaintCore.GetUpdateRegion(PaintManager::kCurrentSlot));
        allocations += awBench::allocationCount() - before - 1; // the recorded event itself
    }
    bench.controller->penUpInView(pen(x, 400.0f));
    if (!layerHasPaint())
        state.SkipWithError("the stroke painted nothing");
    if (awBench::kCountsAllocations)
        state.counters["allocs_per_sample"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    PaintCore.m_xSymmetry = false;
    curve.exit();
    symmetry.exit();
    ellipse.exit();
    ruler.exit();
    brush.reset();
    TpBrush::sResetSwitching();
    TpBrushPresets::theOne()->clearLibrary();
}
BENCHMARK(BM_GuidePenSample)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->ArgName("guide")->Unit(benchmark::kMicrosecond);
} // namespace
