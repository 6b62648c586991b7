// The paint manager's canvas work at document size: a 4096 by 4096 canvas of ten layers redrawn
// whole with its composites rebuilt, the image plane brought up to date over the whole canvas
// and over a 256 by 256 region (pixels per second), with only Normal layers and with a Multiply
// layer above the current one (which the above composite cannot hold); and the dabs per second
// of a PaintCore stroke at three radii. Checked once before timing: the image plane shows the
// paper where no layer lies and the layers where they lie, and the same after the timed
// operation's first run; the stroke paints its colour along its path.

#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreBenchSupport.h"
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

using PaintCoreBench::startEngine;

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

// A pixel of the image plane; 0x12345678 when there is none.
std::uint32_t imagePlanePixel(LayerStack* stack, int x, int y)
{
    std::uint32_t word = 0x12345678u;
    ilSPMemoryImg* plane = stack ? stack->GetImagePlane() : nullptr;
    if (plane)
        (void)plane->getTile3D(x, y, 0, 1, 1, 1, &word);
    return word;
}

// Why the image plane does not show the canvas, or null: where no layer lies (the far corner)
// it shows what the canvas shows without layers, where all of them lie something else, and
// the rest of the canvas as it showed before.
const char* imagePlaneFault(LayerStack* stack, std::uint32_t paper, std::uint32_t covered)
{
    const std::uint32_t corner = imagePlanePixel(stack, kCanvasSide - 10, kCanvasSide - 10);
    const std::uint32_t layered = imagePlanePixel(stack, 100, 100);
    if (corner == 0x12345678u || layered == 0x12345678u)
        return "the image plane cannot be read";
    if (corner != paper || layered != covered || layered == paper)
        return "the image plane does not show the layers over the paper";
    return nullptr;
}

void BM_PaintManagerRedrawEntireCanvas(benchmark::State& state)
{
    CanvasInPaintCore canvas;
    makeCanvas(canvas, kCanvasSide, state.range(0) != 0);
    {
        const std::uint32_t paper = imagePlanePixel(canvas.stack(), kCanvasSide - 10, kCanvasSide - 10);
        const std::uint32_t covered = imagePlanePixel(canvas.stack(), 100, 100);
        canvas.stack()->RedrawEntireCanvas(true, true);
        if (const char* fault = imagePlaneFault(canvas.stack(), paper, covered)) {
            state.SkipWithError(fault);
            return;
        }
    }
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
    {
        const std::uint32_t paper = imagePlanePixel(stack, kCanvasSide - 10, kCanvasSide - 10);
        const std::uint32_t covered = imagePlanePixel(stack, 100, 100);
        PaintCore.DamageRegion(ilTile(0, 0, 0, kCanvasSide, kCanvasSide, 1), canvas.slot);
        (void)PaintCore.GetUpdateImage(canvas.slot, false);
        PaintCore.EndScreenUpdate(canvas.slot);
        if (const char* fault = imagePlaneFault(stack, paper, covered)) {
            state.SkipWithError(fault);
            return;
        }
    }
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
    PaintCoreBench::useSolidBrush(radius);
    const auto paint = [&] {
        PaintCore.m_dabsDrawn = false;
        PaintCore.BeginBrushStroke();
        if (auto* impl = dynamic_cast<StampStrokeImpl*>(PaintCore.m_strokeImpl))
            impl->setFeedback(&countDabs);
        for (int i = 0; i <= 100; ++i)
            PaintCore.AddStrokePoint(200.0f + 16.0f * i, 1024.0f, radius, 1.0f, 1.0f, 0.0f, false, false);
        PaintCore.EndBrushStroke();
    };
    {
        // The stroke's middle turns opaque blue; a pixel beyond its reach keeps its noise.
        Layer* layer = canvas.stack()->GetCurrentLayerPtr();
        const auto pixel = [&](int x, int y) {
            std::uint32_t word = 0x12345678u;
            int dx = 0, dy = 0;
            if (layer) {
                layer->GetOffset(dx, dy);
                (void)layer->GetImage()->getTile3D(x - dx, y - dy, 0, 1, 1, 1, &word);
            }
            return word;
        };
        const int farY = 1024 + 2 * static_cast<int>(radius) + 4;
        const std::uint32_t before = pixel(1000, farY);
        dabsCounted = 0;
        paint();
        const std::uint32_t middle = pixel(1000, 1024);
        const unsigned red = middle & 0xFFu, green = (middle >> 8) & 0xFFu, blue = (middle >> 16) & 0xFFu;
        if (dabsCounted <= 0 || blue < 250 || (middle >> 24) < 250 || red > 5 || green > 5 ||
            pixel(1000, farY) != before) {
            state.SkipWithError("the stroke does not paint its colour along its path alone");
            return;
        }
    }
    dabsCounted = 0;
    for (auto _ : state)
        paint();
    state.SetItemsProcessed(dabsCounted);
    state.SetLabel("dabs");
}
BENCHMARK(BM_PaintManagerStroke)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
