// The pan and zoom tool's hot paths, with allocations counted per sample:
// - one hover sample through tool 5: the controller's pen signal, the "PanZoom" action recording
//   and executing it, the puck following the pen (it circles just outside the outer ring, so the
//   puck moves every sample) and the invalidation of its squares;
// - one zoom step: a drag of the zoom gesture through the action, the new view transform, and the
//   memory viewer's paint of a 1600 by 1200 view over a 4096 by 4096 canvas at the new zoom.
// Checked once before timing: the puck moved, and the zoom changed the scale.

#include "TpPanZoomTool.h"
#include "TpScrollTool.h"
#include "TpSketchToolManager.h"

#include "PictureResources.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpPenEvent.h"

#include "PaintManager.h"
#include "awBenchAllocations.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {
double s_viewToolsNow = 100.0;
double viewToolsClock() { return s_viewToolsNow; }

// Puck pictures of the real size, made once.
class BenchPuckPictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(140, 140, 1, 4), ilUChar, ilInterleaved));
    }
};

struct ViewToolsBenchCanvas {
    ViewToolsBenchCanvas(int width, int height, int canvasSide)
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&viewToolsClock);
        view = std::make_unique<TpMemoryCanvasView>(width, height);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        if (canvasSide > 0) {
            aw::Reference<ilSPMemoryImg> canvas(
                new ilSPMemoryImg(ilSize(canvasSide, canvasSide, 1, 4), ilUChar, ilInterleaved));
            controller->setCanvasImage(canvas.get());
            controller->requestRenewCanvasTextures();
        }
        TpSketchToolManager::sUnregisterAll();
        TpPanZoomTool::sRegister();
        tools = TpSketchToolManager::instance();
        tools->activateTool(static_cast<unsigned>(eToolPanZoom));
        tool = dynamic_cast<TpPanZoomTool*>(tools->getTool(eToolPanZoom));
        ok = ok && tool != nullptr;
    }
    ~ViewToolsBenchCanvas()
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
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
    // A fresh action now and then, so that the recorded events do not pile up without end.
    void restartTool()
    {
        tools->activateTool(static_cast<unsigned>(eToolBrush));
        tools->activateTool(static_cast<unsigned>(eToolPanZoom));
    }

    BenchPuckPictures pictures;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    TpSketchToolManager* tools = nullptr;
    TpPanZoomTool* tool = nullptr;
    bool ok = false;
};

TpPenEvent benchPen(float x, float y) { return TpPenEvent(x, y, 0.0f, 0u, TpPenEvent::eDeviceTablet, 1.0f); }

void BM_PanZoomHoverSample(benchmark::State& state)
{
    ViewToolsBenchCanvas bench(1600, 1200, 0);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    // The pen walks a circle of radius 200 in steps of 6 degrees (21 pixels); the puck, trailing
    // on its outer ring, moves every sample.
    int step = 0;
    auto sample = [&] {
        const double a = (step++ % 60) * 3.141592653589793 / 30.0;
        bench.controller->penMoveInView(benchPen(static_cast<float>(800.0 + 200.0 * std::cos(a)),
                                                 static_cast<float>(600.0 + 200.0 * std::sin(a))));
    };
    sample();
    const int x0 = bench.tool->puck().centerX();
    for (int i = 0; i < 10; ++i)
        sample();
    if (bench.tool->puck().centerX() == x0) {
        state.SkipWithError("the puck did not follow");
        return;
    }
    const auto allocations = awBench::allocationCount();
    std::int64_t samples = 0;
    for (auto _ : state) {
        sample();
        if (++samples % 4096 == 0) {
            state.PauseTiming();
            bench.restartTool();
            state.ResumeTiming();
        }
    }
    state.counters["allocs/sample"] =
        benchmark::Counter(static_cast<double>(awBench::allocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PanZoomHoverSample);

void BM_PanZoomZoomStepWithRedraw(benchmark::State& state)
{
    ViewToolsBenchCanvas bench(1600, 1200, 4096);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    const ilTile screen(0, 0, 0, 1600, 1200, 1);
    bench.view->OurDrawPixels(screen); // the canvas's first full upload is not measured
    TpPanZoomTool& tool = *bench.tool;
    tool.OnDrag(800.0f, 600.0f); // the puck under the pen: the zoom disc
    tool.OnDown(800.0f, 600.0f);
    const float before = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot)->scaleX;
    tool.OnDrag(840.0f, 600.0f);
    if (PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot)->scaleX == before) {
        state.SkipWithError("no zoom");
        return;
    }
    const auto allocations = awBench::allocationCount();
    int step = 0;
    for (auto _ : state) {
        // Between zoom 0.82 and 1.22: every step a new scale.
        const float x = 760.0f + static_cast<float>(step++ % 80);
        tool.OnDrag(x, 600.0f);
        bench.view->OurDrawPixels(screen);
    }
    state.counters["allocs/sample"] =
        benchmark::Counter(static_cast<double>(awBench::allocationCount() - allocations), benchmark::Counter::kAvgIterations);
    tool.OnUp(800.0f, 600.0f);
}
BENCHMARK(BM_PanZoomZoomStepWithRedraw)->Unit(benchmark::kMillisecond);
} // namespace
