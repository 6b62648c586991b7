// Flips and quarter turns of a large layer (pages of noise, and pages of one value), and the
// stencilled image of a translucent layer. Checked once before timing: a flip mirrors the
// pixels, two flips and a turn there and back give the layer back, and the stencilled image of
// a half-opaque layer holds half its alpha.

#include "Layer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kBenchLayerSide = 4096;
constexpr int kBenchStencilSide = 2048;

// A layer of side by side pixels: noise, or one value on every page.
aw::Reference<Layer> benchLayer(int side, bool noise)
{
    aw::Reference<ilSmartImage> colour(new ilSmartImage(ilPixel(ilUChar, 4)));
    if (noise) {
        std::mt19937 random(7);
        std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
        for (int y = 0; y < side; ++y) {
            for (auto& p : row) {
                const std::uint32_t a = random() & 0xFFu;
                p = (a << 24) | (random() & 0x00FFFFFFu & (a * 0x010101u));
            }
            (void)colour->setTile3D(0, y, 0, side, 1, 1, row.data());
        }
    } else {
        const std::uint32_t value = 0xFF336699u;
        (void)colour->fillTile3D(0, 0, 0, side, side, 1, &value);
    }
    return aw::Reference<Layer>(new Layer(colour.get(), nullptr, false, false, eLayerFlagsNew, 0, 0));
}

// The layer's pixels over side by side pixels from (0, 0), as the layer shows them (its offset
// applied); empty when they cannot be read.
std::vector<std::uint32_t> benchLayerPixels(Layer& layer, int side)
{
    int dx = 0, dy = 0;
    layer.GetOffset(dx, dy);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    if (layer.GetImage()->getTile3D(-dx, -dy, 0, side, side, 1, pixels.data()) != ilStatusOK)
        pixels.clear();
    return pixels;
}

void BM_LayerFlip(benchmark::State& state)
{
    aw::Reference<Layer> layer = benchLayer(kBenchLayerSide, state.range(0) != 0);
    {
        const std::vector<std::uint32_t> before = benchLayerPixels(*layer, kBenchLayerSide);
        layer->Flip(true, false);
        const std::vector<std::uint32_t> once = benchLayerPixels(*layer, kBenchLayerSide);
        layer->Flip(true, false);
        bool mirrored = !before.empty() && once.size() == before.size();
        for (int y = 0; mirrored && y < kBenchLayerSide; y += 511)
            mirrored = std::equal(before.begin() + std::ptrdiff_t(y) * kBenchLayerSide,
                                  before.begin() + std::ptrdiff_t(y + 1) * kBenchLayerSide,
                                  once.rbegin() + std::ptrdiff_t(kBenchLayerSide - 1 - y) * kBenchLayerSide);
        if (!mirrored || benchLayerPixels(*layer, kBenchLayerSide) != before) {
            state.SkipWithError("a flip does not mirror the layer, or two do not give it back");
            return;
        }
    }
    for (auto _ : state)
        layer->Flip(true, false);
    state.SetItemsProcessed(state.iterations() * std::int64_t(kBenchLayerSide) * kBenchLayerSide);
    state.SetLabel(state.range(0) ? "noise pages" : "solid pages");
}
BENCHMARK(BM_LayerFlip)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LayerSimpleRotate(benchmark::State& state)
{
    aw::Reference<Layer> layer = benchLayer(kBenchLayerSide, state.range(0) != 0);
    {
        const std::vector<std::uint32_t> before = benchLayerPixels(*layer, kBenchLayerSide);
        layer->SimpleRotate(true);
        const bool turned = state.range(0) == 0 || benchLayerPixels(*layer, kBenchLayerSide) != before;
        layer->SimpleRotate(false);
        if (before.empty() || !turned || benchLayerPixels(*layer, kBenchLayerSide) != before) {
            state.SkipWithError("a quarter turn there and back does not give the layer back");
            return;
        }
    }
    bool right = true;
    for (auto _ : state) {
        layer->SimpleRotate(right);
        right = !right;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kBenchLayerSide) * kBenchLayerSide);
    state.SetLabel(state.range(0) ? "noise pages" : "solid pages");
}
BENCHMARK(BM_LayerSimpleRotate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Items are pixels: Google Benchmark reports them per second (divide by 1e6 for Mpixel/s).
void BM_LayerMakeStencilledImage(benchmark::State& state)
{
    aw::Reference<Layer> layer = benchLayer(kBenchStencilSide, true);
    layer->SetOpacity(0.5f);
    ilTile tile(0, 0, 0, kBenchStencilSide, kBenchStencilSide, 1);
    {
        const std::vector<std::uint32_t> before = benchLayerPixels(*layer, kBenchStencilSide);
        layer->MakeStencilledImage(&tile);
        std::vector<std::uint32_t> stencilled(before.size());
        const bool read = Layer::StencilledImage &&
                          Layer::StencilledImage->getTile3D(0, 0, 0, kBenchStencilSide, kBenchStencilSide, 1,
                                                            stencilled.data()) == ilStatusOK;
        bool halved = read && !before.empty();
        for (std::size_t i = 0; halved && i < before.size(); i += 997)
            halved = std::abs(int(stencilled[i] >> 24) - int(before[i] >> 24) / 2) <= 1;
        if (!halved) {
            state.SkipWithError("the stencilled image does not hold half the layer's alpha");
            return;
        }
    }
    for (auto _ : state) {
        layer->MakeStencilledImage(&tile);
        benchmark::DoNotOptimize(Layer::StencilledImage);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kBenchStencilSide) * kBenchStencilSide);
}
BENCHMARK(BM_LayerMakeStencilledImage)->Unit(benchmark::kMillisecond);

} // namespace
