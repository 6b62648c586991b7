// The layer stack's display work: a stroke's redraw of a damaged rectangle over many layers (it
// must fit one 33 ms tick of the host's pulse), rebuilding the composite below the current layer
// with and without a cached run, and the scaled draw of the image plane into a screen-sized frame
// buffer.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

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

void BM_LayerStackUpdateImagePlaneBits(benchmark::State& state)
{
    BenchCanvas stack{benchStack(kStackBenchSide, kStackBenchLayers)};
    const ilTile region(900, 900, 0, 256, 256, 1);
    aw::Reference<ilSmartImage> above = stack->GetAboveComposite();
    aw::Reference<ilSmartImage> below = stack->GetBelowComposite();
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
