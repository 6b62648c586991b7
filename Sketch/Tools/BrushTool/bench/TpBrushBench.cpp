// The brush tool's cost per pen sample: from the canvas controller's drag through the pen signal,
// the Brush action (stamp, record, execute) and the tool to the engine's stroke point, then the
// engine's update region, on a 4000 by 3000 canvas for three stock presets; with the heap
// allocations made per sample besides the event itself. One hover sample of a brush that shows
// its outline and preview dab, with the paint that shows it, on canvases of 1 to 32,767 empty
// layers (the middle one current), so that any work per hover sample that grows with the layers
// shows. And the bytes a recording file takes for 10000 samples of a live stroke.

#include "TpBrush.h"
#include "TpBrushAction.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"
#include "TpLSVBase.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "LayerStack.h"
#include "PaintManager.h"
#include "awActionIO.h"
#include "awPlaybackManager.h"

#include "awBenchAllocations.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>


namespace {

double s_now = 0.0;
double benchClock() { return s_now; }

// A 4000 by 3000 canvas in a 1600 by 1200 view with the brush tool on and the preset effective.
struct BrushCanvas {
    explicit BrushCanvas(const awBrushPreset& preset)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&benchClock);
        view = std::make_unique<TpMemoryCanvasView>(1600, 1200);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        aw::Reference<ilSPMemoryImg> canvas(new ilSPMemoryImg(ilSize(4000, 3000, 1, 4), ilUChar, ilInterleaved));
        controller->setCanvasImage(canvas.get());
        tool = std::make_unique<TpBrush>();
        ok = ok && tool->init();
        const float black[4] = {0, 0, 0, 1};
        tool->setColor(black);
        TpBrush::SetEffectiveBrushPreset(preset);
    }
    ~BrushCanvas()
    {
        tool.reset();
        controller.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
        TpBrush::sResetSwitching();
    }
    static TpPenEvent pen(float x, float y) { return TpPenEvent(x, y, 0.7f, 0, TpPenEvent::eDeviceTablet, 1.0f); }

    bool ok = false;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    std::unique_ptr<TpBrush> tool;
};

void sampleToUpdateRegion(benchmark::State& state, const awBrushPreset& preset)
{
    BrushCanvas canvas(preset);
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    float x = 200.0f;
    canvas.controller->penDownInView(BrushCanvas::pen(x, 600.0f));
    long allocations = 0;
    for (auto _ : state) {
        x = x > 1400.0f ? 200.0f : x + 3.0f;
        const long before = awBench::allocationCount();
        canvas.controller->penDragInView(BrushCanvas::pen(x, 600.0f + 40.0f * std::sin(x * 0.01f)));
        benchmark::DoNotOptimize(PaintCore.GetUpdateRegion(PaintManager::kCurrentSlot));
        allocations += awBench::allocationCount() - before - 1; // the recorded event itself
    }
    canvas.controller->penUpInView(BrushCanvas::pen(x, 600.0f));
    // Where operator new goes to the paint-core memory manager nothing is counted, and the event
    // taken off would show as -1.
    if (awBench::kCountsAllocations)
        state.counters["allocs_per_sample"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_SamplePencil2B(benchmark::State& state) { sampleToUpdateRegion(state, awBrushPreset::pencil2B); }
void BM_SampleAirbrushLarge(benchmark::State& state) { sampleToUpdateRegion(state, awBrushPreset::airbrushLarge); }
void BM_SampleMarkerFine(benchmark::State& state) { sampleToUpdateRegion(state, awBrushPreset::markerFine); }

// The pen moves in the air over the canvas (the outline overlay and the preview dab move under
// the pen, the dab composited under the viewer's redraw block) and the view paints what waits.
void BM_HoverSampleToScreen(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    BrushCanvas canvas(awBrushPreset::airbrushLarge);
    LayerStack* stack = canvas.ok ? PaintCore.GetLayerStack(canvas.view->layerStackHandle()) : nullptr;
    if (!stack) {
        state.SkipWithError("no canvas");
        return;
    }
    const bool suspended = PaintCore.SuspendUndo(true);
    for (int i = stack->GetLayerCount(); i < layers; ++i)
        (void)stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    PaintCore.SuspendUndo(suspended);
    stack->SetCurrentLayer(layers / 2, false, false);
    canvas.view->redrawAll();
    canvas.view->display();
    TpLSVBase* viewer = canvas.controller->getLayerStackViewer();
    float x = 200.0f;
    const auto hover = [&] {
        x = x > 1400.0f ? 200.0f : x + 3.0f;
        canvas.controller->penMoveInView(BrushCanvas::pen(x, 600.0f + 40.0f * std::sin(x * 0.01f)));
        canvas.view->display();
    };
    const int paints = viewer->paintCount();
    hover();
    if (!canvas.tool->outlineImage() || viewer->paintCount() == paints) {
        state.SkipWithError("the hover shows no outline, or nothing is painted");
        return;
    }
    for (auto _ : state)
        hover();
    state.SetLabel(std::to_string(stack->GetLayerCount()) + " layers");
}

// 10000 live samples recorded and written as a recording file (plain XML): its size.
void BM_RecordingBytesPer10kSamples(benchmark::State& state)
{
    TpEventFactory::sInstall();
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/brush_bench.XXXXXX";
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string file = folder + "/strokes.xml";
    double bytes = 0;
    for (auto _ : state) {
        BrushCanvas canvas(awBrushPreset::pencil2B);
        awPlaybackManager* manager = awPlaybackManager::instance();
        manager->startRecording();
        canvas.controller->penDownInView(BrushCanvas::pen(200, 600));
        for (int i = 0; i < 10000; ++i) {
            s_now += 0.005;
            canvas.controller->penDragInView(
                BrushCanvas::pen(200.0f + 0.12f * static_cast<float>(i), 600.0f + 50.0f * std::sin(i * 0.01f)));
        }
        canvas.controller->penUpInView(BrushCanvas::pen(1400, 600));
        canvas.tool->exit();
        manager->stopRecording();
        if (!awActionIO::instance()->saveActionsToFile(awString::IString(file.c_str(), awString::eUTF8))) {
            state.SkipWithError("the recording could not be written");
            break;
        }
        bytes = static_cast<double>(std::filesystem::file_size(file));
    }
    state.counters["file_bytes"] = bytes;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

BENCHMARK(BM_SamplePencil2B)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleAirbrushLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleMarkerFine)->Unit(benchmark::kMicrosecond);
// Each count's stack is built once: the largest takes a while.
BENCHMARK(BM_HoverSampleToScreen)->Arg(1)->Arg(100)->Arg(10000)->Arg(32767)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordingBytesPer10kSamples)->Iterations(1)->Unit(benchmark::kMillisecond);
