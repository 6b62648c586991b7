// The paint manager's canvas work at document size: a 4096 by 4096 canvas of ten layers redrawn
// whole with its composites rebuilt, the image plane brought up to date over the whole canvas
// and over a 256 by 256 region (pixels per second), with only Normal layers and with a Multiply
// layer above the current one (which the above composite cannot hold); and the dabs per second
// of a PaintCore stroke at three radii.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "StampStrokeImpl.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kCanvasSide = 4096;
constexpr int kCanvasLayers = 10;
constexpr int kCurrentLayer = 5;

// Dabs the stroke machinery reports drawn.
std::int64_t dabsCounted = 0;
void countDabs(int count, StrokeFeedbackPoint*) { dabsCounted += count; }

// PaintCore with one canvas in its current slot; the canvas goes (with the host's count on its
// viewer) when the benchmark ends.
struct CanvasInPaintCore {
    int slot = -1;
    void* viewer = nullptr;
    ~CanvasInPaintCore()
    {
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(slot);
        PaintCore.SuspendUndo(suspended);
        if (viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    }
    LayerStack* stack() const { return PaintCore.GetLayerStack(slot); }
};

void startEngine()
{
    FakePaintHost::sInstall();
    PaintCore.InitPaintManager();
    // Strokes leave no records: the benchmarks measure painting, not the history.
    PaintCore.SuspendUndo(true);
}

// Ten layers of translucent noise, each over one half of the canvas (alternately the left and
// the bottom half), the third at opacity 0.5, the fifth current; with multiply, the seventh
// blends by Multiply.
void makeCanvas(CanvasInPaintCore& canvas, int side, bool multiply)
{
    startEngine();
    FakePaintHost::sGet().setDefaultViewerSize(side, side);
    canvas.slot = PaintCore.AddLayerStack(ViewerParms());
    canvas.viewer = PaintCore.GetViewer(canvas.slot);
    LayerStack* stack = canvas.stack();
    std::mt19937 random(5);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
    for (int i = 0; i < kCanvasLayers; ++i) {
        const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        ilImage* image = stack->GetLayerFromIndex(index)->GetImage();
        const bool leftHalf = (i % 2) == 0;
        const int w = leftHalf ? side / 2 : side, h = leftHalf ? side : side / 2;
        row.resize(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (auto& p : row) {
                const std::uint32_t a = random() & 0xFFu;
                p = (a << 24) | (a * 0x010101u & static_cast<std::uint32_t>(random()));
            }
            (void)image->setTile3D(0, y, 0, w, 1, 1, row.data());
        }
        if (i == 2)
            stack->SetLayerOpacity(index, 0.5f);
        if (multiply && i == 6)
            stack->setLayerBlendMode(kPSDMultiply, index);
    }
    stack->SetCurrentLayer(kCurrentLayer, false, false);
    PaintCore.UpdateImagePlaneBits(true, true);
}

void BM_PaintManagerRedrawEntireCanvas(benchmark::State& state)
{
    CanvasInPaintCore canvas;
    makeCanvas(canvas, kCanvasSide, state.range(0) != 0);
    for (auto _ : state)
        canvas.stack()->RedrawEntireCanvas(true, true);
    state.SetItemsProcessed(state.iterations() * std::int64_t(kCanvasSide) * kCanvasSide);
    state.SetLabel(state.range(0) ? "pixels, Multiply above the current layer" : "pixels, all Normal");
}
BENCHMARK(BM_PaintManagerRedrawEntireCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The image plane recomposited from the built composites over a region of side state.range(1)
// (0: the whole canvas).
void BM_PaintManagerUpdateImagePlaneBits(benchmark::State& state)
{
    CanvasInPaintCore canvas;
    makeCanvas(canvas, kCanvasSide, state.range(0) != 0);
    const int side = state.range(1) ? static_cast<int>(state.range(1)) : kCanvasSide;
    const ilTile region(kCanvasSide / 2 - side / 2, kCanvasSide / 2 - side / 2, 0, side, side, 1);
    LayerStack* stack = canvas.stack();
    for (auto _ : state) {
        PaintCore.DamageRegion(region, canvas.slot);
        benchmark::DoNotOptimize(PaintCore.GetUpdateImage(canvas.slot, false));
        PaintCore.EndScreenUpdate(canvas.slot);
    }
    (void)stack;
    state.SetItemsProcessed(state.iterations() * std::int64_t(side) * side);
    state.SetLabel(state.range(0) ? "pixels, Multiply above the current layer" : "pixels, all Normal");
}
BENCHMARK(BM_PaintManagerUpdateImagePlaneBits)
    ->Args({0, 0})
    ->Args({0, 256})
    ->Args({1, 0})
    ->Args({1, 256})
    ->Unit(benchmark::kMillisecond);

// One stroke across a 2048 by 2048 canvas at the radius state.range(0); items are the dabs drawn.
void BM_PaintManagerStroke(benchmark::State& state)
{
    CanvasInPaintCore canvas;
    makeCanvas(canvas, 2048, false);
    const float radius = static_cast<float>(state.range(0));
    BrushParameters brush;
    brush.color[2] = brush.color[3] = 1.0f;
    brush.minRadius = brush.maxRadius = radius;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
    StrokeParameters stroke;
    stroke.largestRadius = radius;
    PaintCore.SetStrokeParameters(stroke);
    dabsCounted = 0;
    for (auto _ : state) {
        PaintCore.m_dabsDrawn = false;
        PaintCore.BeginBrushStroke();
        if (auto* impl = dynamic_cast<StampStrokeImpl*>(PaintCore.m_strokeImpl))
            impl->setFeedback(&countDabs);
        for (int i = 0; i <= 100; ++i)
            PaintCore.AddStrokePoint(200.0f + 16.0f * i, 1024.0f, radius, 1.0f, 1.0f, 0.0f, false, false);
        PaintCore.EndBrushStroke();
    }
    state.SetItemsProcessed(dabsCounted);
    state.SetLabel("dabs");
}
BENCHMARK(BM_PaintManagerStroke)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
