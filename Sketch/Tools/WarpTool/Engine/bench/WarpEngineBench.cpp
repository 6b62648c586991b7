// The mesh warp's costs: building the grid (coarse while dragging, fine when baked) for 2048 and
// 4096 pixel quads; one drag step (coarse grid, nearest filter, render and layer write) on a
// 2048 by 2048 layer, which should stay within a 30 Hz frame (33 ms); and the commit render (fine
// grid) of a 4096 by 4096 layer in Mpixel/s of rendered pixels, with the process's peak resident
// memory, for comparison with the resampler's own two-triangle transform of the same size.
// Each grid rebuild and pass prints its timing line on standard output. Before timing, each
// benchmark checks its output once: the grid's vertex count and bounds, and a render of the
// unwarped quad, which gives back the layer byte for byte (nearest) or within 1 (Lanczos). The
// drag step runs on one stroke thread and on eight (the render's tiles side by side), and also
// counts the CPU time of all threads a step. Compare Release builds without sanitizers only.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "StrokeThreads.h"
#include "ViewerParms.h"
#include "WarpEngine.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// CPU seconds of every thread of the process so far (user and system).
double warpProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
        m_image = stack->GetLayerFromIndex(index)->GetImage();
        m_side = side;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
        for (int y = 0; y < side; ++y) {
            noiseRow(y, row);
            (void)m_image->setTile3D(0, y, 0, side, 1, 1, row.data());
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

    // An engine started on the layer's content, as the warp tool starts one. Checked on the way:
    // a render of the unwarped quad gives back the layer (within tolerance per channel). False,
    // with why, when it does not.
    bool begin(WarpEngine& engine, bool interaction, EResampleFilterType filter, int tolerance, const char*& why) const
    {
        ilTile content;
        (void)WarpEngine::getInitWarpImageBounds(content);
        if (content != ilTile(0, 0, 0, m_side, m_side, 1)) {
            why = "the layer's content is not the noise square";
            return false;
        }
        engine.setSampleTile(content);
        const float x0 = float(content.x), y0 = float(content.y);
        const float x1 = x0 + float(content.nx), y1 = y0 + float(content.ny);
        engine.setBoundaryPoints(PointFlt(x0, y1, 0.0f), PointFlt(x0, y0, 0.0f), PointFlt(x1, y0, 0.0f),
                                 PointFlt(x1, y1, 0.0f));
        engine.setInInteraction(interaction);
        engine.setResampleFilter(filter, 4, 4);
        (void)engine.beginWarp();
        ilTile tile;
        if (!engine.doWarp(tile) || tile != content) {
            why = "the unwarped quad does not render over the content";
            return false;
        }
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(m_side)), shown(expected.size());
        for (int y = 0; y < m_side; ++y) {
            noiseRow(y, expected);
            if (m_image->getTile3D(0, y, 0, m_side, 1, 1, shown.data()) != ilStatusOK) {
                why = "the layer cannot be read back";
                return false;
            }
            for (std::size_t x = 0; x < shown.size(); ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    if (std::abs(int((shown[x] >> shift) & 0xFFu) - int((expected[x] >> shift) & 0xFFu)) > tolerance) {
                        why = "the unwarped quad does not give back the layer";
                        return false;
                    }
        }
        warpBenchQuad(engine, float(content.x), float(content.y), float(content.nx));
        return true;
    }

private:
    // Row y of the layer's opaque noise (the same for every canvas of a side).
    void noiseRow(int y, std::vector<std::uint32_t>& row) const
    {
        std::mt19937 random(static_cast<std::uint32_t>(11 + y));
        for (auto& p : row)
            p = 0xFF000000u | (static_cast<std::uint32_t>(random()) & 0x00FFFFFFu);
    }

    ilImage* m_image = nullptr;
    int m_side = 0;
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
    // Checked once: (segments + 1) vertices a side, the segments as the tessellation sets them,
    // and bounds around the quad.
    engine.generateGrid(0, 0);
    const ilTile bounds = engine.getBoundTile();
    const auto vertices = static_cast<std::size_t>(engine.rows()) * static_cast<std::size_t>(engine.columns());
    const bool interaction = state.range(1) == 0;
    const int segments = interaction ? std::min(std::max(int(side * 0.0078125f + 0.5f), 50), int(side / 4))
                                     : int(side / WarpEngine::kGridStep);
    if (engine.rows() < 2 || engine.columns() < segments + 1 || engine.rows() < segments + 1 ||
        engine.gridPoints().size() != vertices || std::abs(bounds.x - 10) > 1 || std::abs(bounds.y - 20) > 1 ||
        std::abs(bounds.nx - int(side)) > 2 || std::abs(bounds.ny - int(side)) > 2) {
        state.SkipWithError("the grid is not the quad's");
        return;
    }
    for (auto _ : state) {
        engine.generateGrid(0, 0);
        benchmark::DoNotOptimize(engine.gridPoints().data());
    }
    state.counters["vertices"] = static_cast<double>(engine.gridPoints().size());
}

void BM_DragStep(benchmark::State& state)
{
    const int side = 2048;
    const int savedThreads = StrokeThreadCount();
    SetStrokeThreadCount(static_cast<int>(state.range(0)));
    WarpBenchCanvas canvas(side);
    WarpEngine engine;
    const char* why = nullptr;
    if (!canvas.begin(engine, true, eNearest, 0, why)) {
        SetStrokeThreadCount(savedThreads);
        state.SkipWithError(why);
        return;
    }
    float dx = 0.0f;
    const double cpuBefore = warpProcessSeconds();
    for (auto _ : state) {
        dx = dx == 0.0f ? 3.0f : 0.0f; // the grip moves every step: the grid is rebuilt
        warpBenchQuad(engine, dx, 0.0f, float(side));
        ilTile tile;
        benchmark::DoNotOptimize(engine.doWarp(tile));
    }
    // The CPU time of all threads a step (the CPU column counts the calling thread's only).
    state.counters["all_threads_ms"] =
        (warpProcessSeconds() - cpuBefore) * 1e3 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    (void)engine.bakeWarp(false);
    SetStrokeThreadCount(savedThreads);
}

void BM_CommitRender(benchmark::State& state)
{
    const int side = 4096;
    const auto filter = static_cast<EResampleFilterType>(state.range(0));
    WarpBenchCanvas canvas(side);
    WarpEngine engine;
    const char* why = nullptr;
    if (!canvas.begin(engine, false, filter, filter == eNearest ? 0 : 1, why)) {
        state.SkipWithError(why);
        return;
    }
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
BENCHMARK(BM_DragStep)->ArgNames({"threads"})->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommitRender)
    ->ArgNames({"filter"})
    ->Arg(eNearest)
    ->Arg(eLanczos)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
