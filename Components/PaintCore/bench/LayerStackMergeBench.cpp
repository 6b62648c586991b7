// The full composite of a canvas (what the flood fill samples across all layers) and the flatten
// of every layer into one, over ten translucent 4096 by 4096 layers, in canvas pixels blended
// per second (the counter "Mpixel", shown as a rate). Checked once before timing: over
// transparent, the composite's alpha is that of ten layers of the noise's alpha (less what the
// blends' rounding takes), over the
// background it is opaque, and the merged layer holds the composite over transparent.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

constexpr int kMergeBenchCheckRow = 1000;
// Every layer's flags, without the background (composites over transparent).
constexpr unsigned kMergeBenchNoBackground = ~0u & ~0x8000u;

// Row kMergeBenchCheckRow of an image; empty when it cannot be read.
std::vector<std::uint32_t> mergeBenchRow(ilImage* image)
{
    std::vector<std::uint32_t> row(static_cast<std::size_t>(kMergeBenchSide));
    if (!image || image->getTile3D(0, kMergeBenchCheckRow, 0, kMergeBenchSide, 1, 1, row.data()) != ilStatusOK)
        row.clear();
    return row;
}

// The composite's row over transparent and over the background, each released after reading.
std::vector<std::uint32_t> mergeBenchCompositeRow(LayerStack& stack, unsigned flags)
{
    ilSmartImage* all = stack.CompositeAll(flags);
    std::vector<std::uint32_t> row = mergeBenchRow(all);
    ilImage::sRelease(all);
    return row;
}

// Why the composites do not hold what ten layers of noise give, or null.
const char* mergeBenchCompositeFault(LayerStack& stack, ilSmartImage* noise)
{
    const std::vector<std::uint32_t> layer = mergeBenchRow(noise);
    const std::vector<std::uint32_t> clear = mergeBenchCompositeRow(stack, kMergeBenchNoBackground);
    const std::vector<std::uint32_t> over = mergeBenchCompositeRow(stack, ~0u);
    if (layer.empty() || clear.size() != layer.size() || over.size() != layer.size())
        return "the composites cannot be read";
    for (std::size_t x = 0; x < layer.size(); x += 97) {
        const double a = double(layer[x] >> 24) / 255.0;
        const double expected = 255.0 * (1.0 - std::pow(1.0 - a, kMergeBenchLayers));
        // Each of the ten blends rounds its alpha down by up to one step.
        const double alpha = double(clear[x] >> 24);
        if (alpha > expected + 1.0 || alpha < expected - kMergeBenchLayers - 1.0)
            return "the composite's alpha is not that of ten layers";
        if ((over[x] >> 24) != 0xFFu)
            return "the composite over the background is not opaque";
    }
    return nullptr;
}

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
    if (const char* fault = mergeBenchCompositeFault(*canvas.stack, noise.get())) {
        state.SkipWithError(fault);
        return;
    }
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
    {
        MergeBenchCanvas canvas(noise.get());
        const std::vector<std::uint32_t> expected = mergeBenchCompositeRow(*canvas.stack, kMergeBenchNoBackground);
        canvas.stack->MergeAllLayers(false);
        Layer* merged = canvas.stack->GetCurrentLayerPtr();
        int dx = 0, dy = 0;
        if (merged)
            merged->GetOffset(dx, dy);
        std::vector<std::uint32_t> row(expected.size());
        bool same = merged && !expected.empty() &&
                    merged->GetImage()->getTile3D(-dx, kMergeBenchCheckRow - dy, 0, kMergeBenchSide, 1, 1,
                                                  row.data()) == ilStatusOK;
        for (std::size_t x = 0; same && x < row.size(); ++x)
            for (int shift = 0; same && shift < 32; shift += 8)
                same = std::abs(int((row[x] >> shift) & 0xFFu) - int((expected[x] >> shift) & 0xFFu)) <= 1;
        if (!same) {
            state.SkipWithError("the merged layer does not hold the composite of the layers");
            return;
        }
    }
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
