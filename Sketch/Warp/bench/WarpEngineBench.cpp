// The mesh warp's costs: building the grid (coarse while dragging, fine when baked) for 2048 and
// 4096 pixel quads; one drag step (coarse grid, nearest filter, render and layer write) on a
// 2048 by 2048 layer, which should stay within a 30 Hz frame (33 ms); and the commit render (fine
// grid) of a 4096 by 4096 layer in Mpixel/s of rendered pixels, with the process's peak resident
// memory, for comparison with the resampler's own two-triangle transform of the same size.
// Each grid rebuild and pass prints its timing line on standard output. Compare Release builds
// without sanitizers only.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "WarpEngine.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using awLinear::PointFlt;

// A gently skewed, convex quad over side by side pixels at (x, y): the grid gets perspective.
void warpBenchQuad(WarpEngine& engine, float x, float y, float side)
{
    const float skew = side * 0.05f;
    engine.setBoundaryPoints(PointFlt(x + skew, y + side, 0.0f), PointFlt(x, y, 0.0f), PointFlt(x + side, y + skew, 0.0f),
                             PointFlt(x + side - skew, y + side - skew, 0.0f));
}

double warpPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A canvas whose one layer holds side by side pixels of opaque noise, current in PaintCore.
class WarpBenchCanvas {
public:
    explicit WarpBenchCanvas(int side)
    {
        FakePaintHost& host = FakePaintHost::sInstall();
        PaintCore.InitPaintManager();
        host.setDefaultViewerSize(side, side);
        m_slot = PaintCore.AddLayerStack(ViewerParms());
        LayerStack* stack = PaintCore.GetLayerStack(m_slot);
        m_viewer = stack ? stack->GetViewer() : nullptr;
        m_suspended = PaintCore.SuspendUndo(true);
        if (!stack)
            return;
        const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        ilImage* image = stack->GetLayerFromIndex(index)->GetImage();
        std::mt19937 random(11);
        std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
        for (int y = 0; y < side; ++y) {
            for (auto& p : row)
                p = 0xFF000000u | (static_cast<std::uint32_t>(random()) & 0x00FFFFFFu);
            (void)image->setTile3D(0, y, 0, side, 1, 1, row.data());
        }
    }
    ~WarpBenchCanvas()
    {
        if (m_slot >= 0)
            PaintCore.DeleteLayerStack(m_slot == PaintCore.GetCurrentLayerStack() ? -2 : m_slot);
        (void)PaintCore.SuspendUndo(m_suspended);
        if (m_viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(m_viewer);
    }
    WarpBenchCanvas(const WarpBenchCanvas&) = delete;
    WarpBenchCanvas& operator=(const WarpBenchCanvas&) = delete;

    // An engine started on the layer's content, as the warp tool starts one.
    void begin(WarpEngine& engine, bool interaction, EResampleFilterType filter) const
    {
        ilTile content;
        (void)WarpEngine::getInitWarpImageBounds(content);
        engine.setSampleTile(content);
        warpBenchQuad(engine, float(content.x), float(content.y), float(content.nx));
        engine.setInInteraction(interaction);
        engine.setResampleFilter(filter, 4, 4);
        (void)engine.beginWarp();
    }

private:
    int m_slot = -1;
    void* m_viewer = nullptr;
    bool m_suspended = false;
};

void BM_GenerateGrid(benchmark::State& state)
{
    const float side = static_cast<float>(state.range(0));
    WarpEngine engine;
    engine.setInInteraction(state.range(1) == 0);
    warpBenchQuad(engine, 10.0f, 20.0f, side);
    for (auto _ : state) {
        engine.generateGrid(0, 0);
        benchmark::DoNotOptimize(engine.gridPoints().data());
    }
    state.counters["vertices"] = static_cast<double>(engine.gridPoints().size());
}

void BM_DragStep(benchmark::State& state)
{
    const int side = 2048;
    WarpBenchCanvas canvas(side);
    WarpEngine engine;
    canvas.begin(engine, true, eNearest);
    float dx = 0.0f;
    for (auto _ : state) {
        dx = dx == 0.0f ? 3.0f : 0.0f; // the grip moves every step: the grid is rebuilt
        warpBenchQuad(engine, dx, 0.0f, float(side));
        ilTile tile;
        benchmark::DoNotOptimize(engine.doWarp(tile));
    }
    (void)engine.bakeWarp(false);
}

void BM_CommitRender(benchmark::State& state)
{
    const int side = 4096;
    const auto filter = static_cast<EResampleFilterType>(state.range(0));
    WarpBenchCanvas canvas(side);
    WarpEngine engine;
    canvas.begin(engine, false, filter);
    double pixels = 0.0;
    for (auto _ : state) {
        engine.setResampleFilter(filter, 4, 4); // output dirty: render again on the same grid
        ilTile tile;
        benchmark::DoNotOptimize(engine.doWarp(tile));
        pixels += double(tile.nx) * double(tile.ny);
    }
    (void)engine.bakeWarp(false);
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = warpPeakMegabytes();
}

} // namespace

BENCHMARK(BM_GenerateGrid)
    ->ArgNames({"side", "fine"})
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommitRender)
    ->ArgNames({"filter"})
    ->Arg(eNearest)
    ->Arg(eLanczos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
