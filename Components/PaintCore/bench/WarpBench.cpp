// The warp's resampling of a 2048 by 2048 image through a fitted spline (Mpixel/s).

#include "WarpSpline.h"

#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kWarpBenchSide = 2048;

void BM_WarpSplineDoWarp(benchmark::State& state)
{
    aw::Reference<ilSPMemoryImg> source(
        new ilSPMemoryImg(ilSize(kWarpBenchSide, kWarpBenchSide, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(source->getDataPtr());
    std::mt19937 random(11);
    for (std::size_t i = 0; i < std::size_t(kWarpBenchSide) * kWarpBenchSide; ++i)
        p[i] = random() | 0xFF000000u;
    // A swirl of 64 pairs around the centre, on the lattice the renderer would set up for a
    // canvas of this size at the default grid size (spacing 204.8, then refined once).
    std::vector<TessPt> anchors, goals;
    for (int i = 0; i < 64; ++i) {
        const float a = static_cast<float>(i) * 0.0982f, r = 300.0f + 10.0f * static_cast<float>(i);
        anchors.push_back({1024.0f + r * std::cos(a), 1024.0f + r * std::sin(a)});
        goals.push_back({1024.0f + r * std::cos(a + 0.2f), 1024.0f + r * std::sin(a + 0.2f)});
    }
    const float h = 204.8f;
    const TessPt origin{-4.0f * h, -4.0f * h};
    const int count = static_cast<int>(kWarpBenchSide / h) + 10;
    WarpSpline spline(h, count, count, origin, goals.data(), anchors.data(), static_cast<int>(anchors.size()));
    spline.refine();
    const ilTile tile(0, 0, 0, kWarpBenchSide, kWarpBenchSide, 1);
    aw::Reference<ilSPMemoryImg> output(
        new ilSPMemoryImg(ilSize(kWarpBenchSide, kWarpBenchSide, 1, 4), ilUChar, ilInterleaved));
    for (auto _ : state) {
        spline.doWarp_c(source.get(), output.get(), tile);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWarpBenchSide) * kWarpBenchSide);
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWarpBenchSide *
                                                        kWarpBenchSide / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WarpSplineDoWarp)->Unit(benchmark::kMillisecond);

} // namespace
