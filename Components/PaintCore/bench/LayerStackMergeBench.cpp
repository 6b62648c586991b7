// The full composite of a canvas (what the flood fill samples across all layers) and the flatten
// of every layer into one, over ten translucent 4096 by 4096 layers, in canvas pixels blended
// per second (the counter "Mpixel", shown as a rate).

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMergeBenchSide = 4096;
constexpr int kMergeBenchLayers = 10;

// One image of translucent premultiplied noise that every layer copies (a layer made from an
// image holds its own copy).
aw::Reference<ilSmartImage> mergeBenchNoise()
{
    const std::uint8_t transparent[4] = {0, 0, 0, 0};
    aw::Reference<ilSmartImage> noise(new ilSmartImage(ilPixel(ilUChar, 4, transparent)));
    std::mt19937 random(27);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(kMergeBenchSide));
    for (int y = 0; y < kMergeBenchSide; ++y) {
        for (auto& p : row) {
            const std::uint32_t a = random() & 0x7Fu;
            p = (a << 24) | (a * 0x010101u & static_cast<std::uint32_t>(random()));
        }
        (void)noise->setTile3D(0, y, 0, kMergeBenchSide, 1, 1, row.data());
    }
    return noise;
}

// A canvas of the benchmark's layers; its viewer goes with it, as when the canvas view closes.
struct MergeBenchCanvas {
    aw::Reference<LayerStack> stack;

    explicit MergeBenchCanvas(ilSmartImage* noise)
    {
        FakePaintHost& host = FakePaintHost::sInstall();
        PaintCore.m_displayFilters[0] = PaintCore.m_displayFilters[1] = 1;
        host.setDefaultViewerSize(kMergeBenchSide, kMergeBenchSide);
        ViewerParms parms;
        stack = new LayerStack(parms, 0);
        for (int i = 0; i < kMergeBenchLayers; ++i)
            (void)stack->AddLayer(noise, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    }
    ~MergeBenchCanvas()
    {
        void* viewer = stack ? stack->GetViewer() : nullptr;
        stack = nullptr;
        if (viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    }
    MergeBenchCanvas(const MergeBenchCanvas&) = delete;
    MergeBenchCanvas& operator=(const MergeBenchCanvas&) = delete;
};

void mergeBenchRate(benchmark::State& state)
{
    const double pixels = double(kMergeBenchLayers) * kMergeBenchSide * kMergeBenchSide;
    state.counters["Mpixel"] =
        benchmark::Counter(double(state.iterations()) * pixels / 1.0e6, benchmark::Counter::kIsRate);
    state.SetLabel("10 layers of 4096 x 4096");
}

void BM_LayerStackCompositeAll(benchmark::State& state)
{
    aw::Reference<ilSmartImage> noise = mergeBenchNoise();
    MergeBenchCanvas canvas(noise.get());
    for (auto _ : state) {
        ilSmartImage* all = canvas.stack->CompositeAll(~0u);
        benchmark::DoNotOptimize(all);
        ilImage::sRelease(all);
    }
    mergeBenchRate(state);
}
BENCHMARK(BM_LayerStackCompositeAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayerStackMergeAllLayers(benchmark::State& state)
{
    aw::Reference<ilSmartImage> noise = mergeBenchNoise();
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<MergeBenchCanvas>(noise.get());
        state.ResumeTiming();
        canvas->stack->MergeAllLayers(false);
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    mergeBenchRate(state);
}
BENCHMARK(BM_LayerStackMergeAllLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
