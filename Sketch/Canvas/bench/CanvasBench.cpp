// The canvas's share of drawing: one tick of the engine timers with all 64 running, and one dab
// on a 4000 by 3000 canvas followed by the engine's timed-update check (TimeToUpdate) and the
// memory paint that brings the dab's region to the screen of a 1600 by 1200 view, at radius 5
// and 50, at zoom 1 and at zoom 0.5 turned 30 degrees.

#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryLayerStackView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
double s_now = 0.0;
double benchClock() { return s_now; }
void noop(void*) {}

void BM_EngineTimerTick(benchmark::State& state)
{
    TpEngineTimers::sInstallTimeSource(&benchClock);
    TpEngineTimers::sTable().clear();
    for (int i = 0; i < 64; ++i)
        (void)SID_TP_StartTimer(10, &noop, nullptr);
    for (auto _ : state) {
        s_now += 0.02; // every timer due
        SID_Timer(s_now);
    }
    TpEngineTimers::sTable().clear();
    TpEngineTimers::sInstallTimeSource(nullptr);
}
BENCHMARK(BM_EngineTimerTick);

void BM_DabToScreen(benchmark::State& state)
{
    const float radius = static_cast<float>(state.range(0));
    const bool turned = state.range(1) != 0;
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    TpEngineTimers::sInstallTimeSource(&benchClock);
    auto view = std::make_unique<TpMemoryCanvasView>(1600, 1200);
    if (!view->createCanvas()) {
        state.SkipWithError("no stack");
        return;
    }
    auto controller = std::make_unique<TpMemoryZazevaDeroController>();
    (void)controller->init(view.get());
    aw::Reference<ilSPMemoryImg> canvas(new ilSPMemoryImg(ilSize(4000, 3000, 1, 4), ilUChar, ilInterleaved));
    controller->setCanvasImage(canvas.get());
    controller->requestRenewCanvasTextures();
    if (turned) {
        controller->zoomByFactor(0.5f, 800, 600);
        controller->canvasRotate(true, 30.0f);
    }
    BrushParameters brush = *PaintCore.GetBrushParameters();
    brush.minRadius = brush.maxRadius = radius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.BeginBrushStroke();
    TpLSVBase* viewer = controller->getLayerStackViewer();
    // The canvas's first full upload is not what is measured.
    view->OurDrawPixels(ilTile(0, 0, 0, 1600, 1200, 1));
    float x = 200.0f;
    for (auto _ : state) {
        PaintCore.AddStrokePoint(x, 1500.0f, radius, 1.0f, 1.0f, 0.0f, false, false);
        x = x > 3800.0f ? 200.0f : x + radius;
        s_now += 0.04;
        (void)viewer->TimeToUpdate();
        view->OurDrawPixels(ilTile(0, 0, 0, 1600, 1200, 1));
    }
    PaintCore.EndBrushStroke();
    controller.reset();
    const bool suspended = PaintCore.SuspendUndo(true);
    PaintCore.DeleteLayerStack(view->layerStackHandle());
    PaintCore.SuspendUndo(suspended);
    view.reset();
    PaintCore.StopTimers();
    TpEngineTimers::sTable().clear();
    TpEngineTimers::sInstallTimeSource(nullptr);
}
BENCHMARK(BM_DabToScreen)->Args({5, 0})->Args({50, 0})->Args({5, 1})->Args({50, 1})->Unit(benchmark::kMicrosecond);
} // namespace
