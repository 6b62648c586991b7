// The layer stack's display work: a stroke's redraw of a damaged rectangle over many layers (it
// must fit one 33 ms tick of the host's pulse), rebuilding the composite below the current layer
// with and without a cached run, and the scaled draw of the image plane into a screen-sized frame
// buffer. Checked once before timing: the redrawn rectangle shows what a redraw of the whole
// canvas shows there, a cached composite is the one built afresh, and the scaled draw fills the
// frame buffer where the canvas lies.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kStackBenchSide = 2048;
constexpr int kStackBenchLayers = 20;

// A canvas and its viewer; the host's count on the viewer goes with it, as when the canvas view
// closes its document.
struct BenchCanvas {
    aw::Reference<LayerStack> stack;
    ~BenchCanvas()
    {
        void* viewer = stack ? stack->GetViewer() : nullptr;
        stack = nullptr;
        if (viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    }
    LayerStack* operator->() const { return stack.get(); }
};

// A stack of layers of translucent noise over a canvas of side by side pixels, the current layer
// in the middle, composites built.
aw::Reference<LayerStack> benchStack(int side, int layers)
{
    FakePaintHost& host = FakePaintHost::sInstall();
    PaintCore.m_displayFilters[0] = PaintCore.m_displayFilters[1] = 1;
    host.setDefaultViewerSize(side, side);
    ViewerParms parms;
    aw::Reference<LayerStack> stack(new LayerStack(parms, 0));
    std::mt19937 random(11);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
    for (int i = 0; i < layers; ++i) {
        const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        ilImage* image = stack->GetLayerFromIndex(index)->GetImage();
        for (int y = 0; y < side; ++y) {
            for (auto& p : row) {
                const std::uint32_t a = random() & 0x7Fu;
                p = (a << 24) | (a * 0x010101u & static_cast<std::uint32_t>(random()));
            }
            (void)image->setTile3D(0, y, 0, side, 1, 1, row.data());
        }
    }
    stack->SetCurrentLayer(layers / 2, true, false);
    return stack;
}

// The pixels of tile in image; empty when they cannot be read.
std::vector<std::uint32_t> stackBenchPixels(ilImage* image, const ilTile& tile)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(tile.nx) * tile.ny);
    if (!image || image->getTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, pixels.data()) != ilStatusOK)
        pixels.clear();
    return pixels;
}

void BM_LayerStackUpdateImagePlaneBits(benchmark::State& state)
{
    BenchCanvas stack{benchStack(kStackBenchSide, kStackBenchLayers)};
    const ilTile region(900, 900, 0, 256, 256, 1);
    aw::Reference<ilSmartImage> above = stack->GetAboveComposite();
    aw::Reference<ilSmartImage> below = stack->GetBelowComposite();
    {
        stack->DamageRegion(region);
        stack->UpdateImagePlaneBits(above, below, true, stack->GetImagePlanePainter());
        stack->ResetUpdateRegion();
        const std::vector<std::uint32_t> updated = stackBenchPixels(stack->GetImagePlane(), region);
        stack->RedrawEntireCanvas(true, true);
        if (updated.empty() || stackBenchPixels(stack->GetImagePlane(), region) != updated) {
            state.SkipWithError("the redrawn rectangle is not what a redraw of the canvas shows");
            return;
        }
        above = stack->GetAboveComposite();
        below = stack->GetBelowComposite();
    }
    for (auto _ : state) {
        stack->DamageRegion(region);
        stack->UpdateImagePlaneBits(above, below, true, stack->GetImagePlanePainter());
        stack->ResetUpdateRegion();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(region.nx) * region.ny);
    state.SetLabel("256 x 256 over 20 layers");
}
BENCHMARK(BM_LayerStackUpdateImagePlaneBits)->Unit(benchmark::kMillisecond);

void BM_LayerStackMakeBelow(benchmark::State& state)
{
    BenchCanvas stack{benchStack(1024, kStackBenchLayers)};
    const bool cached = state.range(0) != 0;
    stack->SetCurrentLayer(kStackBenchLayers, true, false);
    {
        const ilTile all(0, 0, 0, 1024, 1024, 1);
        stack->MakeBelow();
        stack->MakeBelow();
        const std::vector<std::uint32_t> kept = stackBenchPixels(stack->GetBelowComposite(), all);
        stack->GetBlendCache().Clear();
        stack->MakeBelow();
        if (kept.empty() || stackBenchPixels(stack->GetBelowComposite(), all) != kept) {
            state.SkipWithError("the composite from the cache is not the one built afresh");
            return;
        }
    }
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            stack->GetBlendCache().Clear();
            state.ResumeTiming();
        }
        stack->MakeBelow();
    }
    state.SetLabel(cached ? "cache hit" : "cache miss");
}
BENCHMARK(BM_LayerStackMakeBelow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LayerStackGetUpdateImageScaled(benchmark::State& state)
{
    BenchCanvas stack{benchStack(kStackBenchSide, 4)};
    std::vector<std::uint32_t> frame(1920u * 1280u);
    stack->SetVirtualFrameBuffer(frame.data(), 1920, 1280);
    LayerStackTransform view;
    view.scaleX = view.scaleY = 0.6f;
    view.RegenMatrix();
    stack->SetTransform(view);
    {
        // The canvas lands in the frame's top left 1228 by 1228 pixels, its noise over the paper.
        std::fill(frame.begin(), frame.end(), 0x5A5A5A5Au);
        stack->DamageVFBRegion(*stack->GetCanvasBounds());
        (void)stack->GetUpdateImage(true);
        stack->EndUpdate();
        bool drawn = true;
        for (int y = 10; drawn && y < 1200; y += 97)
            for (int x = 10; drawn && x < 1200; x += 89)
                drawn = frame[std::size_t(y) * 1920 + std::size_t(x)] != 0x5A5A5A5Au;
        if (!drawn) {
            state.SkipWithError("the scaled draw leaves the canvas's part of the frame buffer unfilled");
            return;
        }
    }
    for (auto _ : state) {
        stack->DamageVFBRegion(*stack->GetCanvasBounds());
        benchmark::DoNotOptimize(stack->GetUpdateImage(true));
        stack->EndUpdate();
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1280);
    state.SetLabel("2048 canvas at 0.6 into 1920 x 1280");
}
BENCHMARK(BM_LayerStackGetUpdateImageScaled)->Unit(benchmark::kMillisecond);

} // namespace
