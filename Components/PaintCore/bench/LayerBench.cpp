// Flips and quarter turns of a large layer (pages of noise, and pages of one value), and the
// stencilled image of a translucent layer.

#include "Layer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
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

void BM_LayerFlip(benchmark::State& state)
{
    aw::Reference<Layer> layer = benchLayer(kBenchLayerSide, state.range(0) != 0);
    for (auto _ : state)
        layer->Flip(true, false);
    state.SetItemsProcessed(state.iterations() * std::int64_t(kBenchLayerSide) * kBenchLayerSide);
    state.SetLabel(state.range(0) ? "noise pages" : "solid pages");
}
BENCHMARK(BM_LayerFlip)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LayerSimpleRotate(benchmark::State& state)
{
    aw::Reference<Layer> layer = benchLayer(kBenchLayerSide, state.range(0) != 0);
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
    for (auto _ : state) {
        layer->MakeStencilledImage(&tile);
        benchmark::DoNotOptimize(Layer::StencilledImage);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kBenchStencilSide) * kBenchStencilSide);
}
BENCHMARK(BM_LayerMakeStencilledImage)->Unit(benchmark::kMillisecond);

} // namespace
