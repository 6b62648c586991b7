// The thumbnail watch as the canvas view's tick calls it (PaintManager::WatchThumbnails), on a
// canvas of state.range(0) empty layers: with nothing changed since the last tick, and with one
// pixel of the middle layer written before each tick. Checked once before timing: the watch stays
// quiet without a change and arms the thumbnail timer after one. Beside it, the pen samples of a
// stroke on the middle layer of such a canvas, each followed by a tick's watch (samples per
// second), so that any work per sample that grows with the layers shows.

#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreBenchSupport.h"
#include "PaintManager.h"
#include "ViewerParms.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// PaintCore with a canvas of count empty layers in its current slot, made once per count: the
// largest takes a while to build.
struct ManyLayers {
    int slot = -1;
    int count = 0;
    LayerStack* stack() const { return PaintCore.GetLayerStack(slot); }
};

ManyLayers& canvasOf(int count)
{
    static ManyLayers canvas;
    if (canvas.count == count && canvas.stack())
        return canvas;
    PaintCoreBench::startEngine();
    if (canvas.slot >= 0 && PaintCore.GetLayerStack(canvas.slot)) {
        void* viewer = PaintCore.GetViewer(canvas.slot);
        PaintCore.DeleteLayerStack(canvas.slot);
        FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    }
    FakePaintHost::sGet().setDefaultViewerSize(80, 56);
    canvas.slot = PaintCore.AddLayerStack(ViewerParms());
    canvas.count = count;
    LayerStack* stack = canvas.stack();
    for (int i = 0; i < count; ++i)
        (void)stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    PaintCore.SetCurrentLayerStack(canvas.slot);
    return canvas;
}

void BM_ThumbnailWatchTick(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool change = state.range(1) != 0;
    ManyLayers& canvas = canvasOf(count);
    ilImage* middle = canvas.stack()->GetLayerFromIndex((count + 1) / 2)->GetImage();
    std::uint32_t word = 0xFF000000u;
    const auto write = [&] {
        ++word;
        (void)middle->setTile3D(3, 3, 0, 1, 1, 1, &word);
    };
    PaintCore.WatchThumbnails();
    PaintCore.StopTimers();
    PaintCore.WatchThumbnails();
    const bool quiet = PaintManager::sThumbnailTimer() == -1;
    write();
    PaintCore.WatchThumbnails();
    const bool armed = PaintManager::sThumbnailTimer() != -1;
    PaintCore.StopTimers();
    if (!quiet || !armed) {
        state.SkipWithError("the watch does not arm the timer for a change alone");
        return;
    }
    for (auto _ : state) {
        if (change)
            write();
        PaintCore.WatchThumbnails();
    }
    PaintCore.StopTimers();
    state.SetLabel(change ? "one layer written before each tick" : "nothing changed");
}
BENCHMARK(BM_ThumbnailWatchTick)
    ->ArgsProduct({{1, 100, 10000, 32767}, {0, 1}})
    ->Unit(benchmark::kNanosecond);

void BM_ThumbnailWatchPenSamples(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ManyLayers& canvas = canvasOf(count);
    LayerStack* stack = canvas.stack();
    stack->SetCurrentLayer((count + 1) / 2, false, false);
    PaintCoreBench::useSolidBrush(3.0f);
    constexpr int kSamples = 64;
    const auto stroke = [] {
        PaintCore.BeginBrushStroke();
        for (int i = 0; i < kSamples; ++i) {
            PaintCore.AddStrokePoint(4.0f + static_cast<float>(i), 28.0f, 3.0f, 1.0f, 1.0f, 0.0f, false, false);
            PaintCore.WatchThumbnails();
        }
        PaintCore.EndBrushStroke();
    };
    // Checked once before timing: the stroke paints the current layer, and the first tick after
    // it sees the change.
    PaintCore.StopTimers();
    stroke();
    PaintCore.WatchThumbnails();
    const bool armed = PaintManager::sThumbnailTimer() != -1;
    PaintCore.StopTimers();
    std::uint32_t word = 0;
    (void)stack->GetCurrentLayerPtr()->GetImage()->getTile3D(30, 28, 0, 1, 1, 1, &word);
    if ((word >> 24) < 200 || !armed) {
        state.SkipWithError("the stroke does not paint the current layer, or the watch misses it");
        return;
    }
    std::int64_t samples = 0;
    for (auto _ : state) {
        stroke();
        samples += kSamples;
    }
    PaintCore.StopTimers();
    state.SetItemsProcessed(samples);
    state.SetLabel("pen samples");
}
BENCHMARK(BM_ThumbnailWatchPenSamples)->Arg(1)->Arg(100)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);

} // namespace
