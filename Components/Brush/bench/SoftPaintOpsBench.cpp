// The software painter's general kernels on 128 x 128 blocks (one page), and the page walk per
// dab for dabs of 5 x 5 to 17 x 17 across page corners, at unit scale and scaled. Checked before
// timing: a kernel blends the block as it blends its 16 x 16 pieces one by one (and changes it);
// a dab through the page walk gives the pixels of the same blend straight into one buffer.

#include "BlendDither.h"
#include "SoftPaintOps.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 128;

template <class T>
std::vector<T> benchNoise(std::size_t n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<T> v(n);
    for (auto& p : v)
        p = static_cast<T>(random());
    return v;
}

// Kernel paths: factor pair, pixel types, coverage, one colour.
enum BenchPath { eOver,
                 ePaint,
                 eCopy,
                 eMaskOut,
                 eGeneral };

BlendFactor benchSource(int path)
{
    switch (path) {
    case ePaint:
        return eBlendSrcAlpha;
    case eMaskOut:
        return eBlendZero;
    case eGeneral:
        return eBlendDstAlpha;
    default:
        return eBlendOne;
    }
}

BlendFactor benchDestination(int path)
{
    switch (path) {
    case eCopy:
        return eBlendZero;
    case eGeneral:
        return eBlendOneMinusDstAlpha;
    default:
        return eBlendOneMinusSrcAlpha;
    }
}

template <class Dst, class Src>
void BM_Kernel(benchmark::State& state)
{
    const int path = static_cast<int>(state.range(0));
    const bool coverage = state.range(1) != 0;
    const bool one = state.range(2) != 0;
    auto dst = benchNoise<Dst>(kSide * kSide, 1);
    const auto src = benchNoise<Src>(kSide * kSide, 2);
    const auto cov = benchNoise<std::uint8_t>(kSide * kSide, 3);
    SoftPaintOps painter(nullptr);
    painter.blend_func(benchSource(path), benchDestination(path));
    {
        auto whole = dst, pieces = dst;
        const int srcRow = one ? 0 : kSide;
        const std::uint8_t* c = coverage ? cov.data() : nullptr;
        painter.blend_it_(0, 0, kSide, kSide, whole.data(), kSide, 0xFFFFFFFFu, src.data(), srcRow, 0, 0, c, kSide, 0, 0);
        for (int y = 0; y < kSide; y += 16)
            for (int x = 0; x < kSide; x += 16)
                painter.blend_it_(x, y, 16, 16, pieces.data(), kSide, 0xFFFFFFFFu, src.data(), srcRow, one ? 0 : x,
                                  one ? 0 : y, c, kSide, coverage && !one ? x : 0, coverage && !one ? y : 0);
        if (whole != pieces || whole == dst) {
            state.SkipWithError("the kernel does not blend the block as its pieces");
            return;
        }
    }
    for (auto _ : state) {
        painter.blend_it_(0, 0, kSide, kSide, dst.data(), kSide, 0xFFFFFFFFu, src.data(), one ? 0 : kSide, 0, 0,
                          coverage ? cov.data() : nullptr, kSide, 0, 0);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

void benchKernelArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"path", "coverage", "one"});
    for (int path = eOver; path <= eGeneral; ++path)
        for (int coverage = 0; coverage < 2; ++coverage)
            for (int one = 0; one < 2; ++one)
                b->Args({path, coverage, one});
}

BENCHMARK(BM_Kernel<std::uint32_t, std::uint32_t>)->Apply(benchKernelArgs);
BENCHMARK(BM_Kernel<std::uint32_t, std::uint8_t>)->Apply(benchKernelArgs);
BENCHMARK(BM_Kernel<std::uint8_t, std::uint32_t>)->Apply(benchKernelArgs);
BENCHMARK(BM_Kernel<std::uint8_t, std::uint8_t>)->Apply(benchKernelArgs);

// One dab blended into a paged layer per iteration, its centre walking across the corner where
// four pages meet; the dab has a coverage image like a brush dab. Scaled dabs come from a
// source of the same size at scale 1.3.
void BM_PageWalkPerDab(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool scaled = state.range(1) != 0;
    const std::uint32_t zero = 0;
    auto* layer = new ilSmartImage(ilPixel(ilUChar, 4, &zero));
    layer->ref();
    auto canvas = benchNoise<std::uint32_t>(256 * 256, 4);
    (void)layer->setTile3D(0, 0, 0, 256, 256, 1, canvas.data());
    auto dabPixels = benchNoise<std::uint32_t>(static_cast<std::size_t>(side) * side, 5);
    auto coverage = benchNoise<std::uint8_t>(static_cast<std::size_t>(side) * side, 6);
    auto* dab = new ilSPMemoryImg(dabPixels.data(), ilSize(side, side, 1, 4), ilUChar, ilInterleaved);
    auto* alpha = new ilSPMemoryImg(coverage.data(), ilSize(side, side, 1, 1), ilUChar, ilInterleaved);
    dab->ref();
    alpha->ref();
    SoftPaintOps painter(layer);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    painter.src_alpha_img(alpha);
    const float scale = scaled ? 1.3f : 1.0f;
    const int w = scaled ? static_cast<int>(side * scale) : side;
    {
        // The dab over the corner of four pages, through the walk and straight into a copy of the
        // canvas with the same dither.
        const int at = 128 - w + side / 2;
        auto expected = canvas;
        const std::uint32_t ditherBefore = BlendDitherCounter;
        const bool usedBefore = BlendDitherUsed;
        if (painter.rect_copy(at, at, w, w, dab, 0, 0, nullptr, scale, scale) != 0) {
            state.SkipWithError("the dab was refused");
            return;
        }
        std::vector<std::uint32_t> got(256 * 256);
        (void)layer->getTile3D(0, 0, 0, 256, 256, 1, got.data());
        bool same = got != canvas;
        if (!scaled) {
            BlendDitherCounter = ditherBefore;
            BlendDitherUsed = usedBefore;
            BlendDitherAdvance();
            painter.blend_it_switch_(at, at, w, w, expected.data(), 256, 4, 0xFFFFFFFFu, dabPixels.data(), side, 4, 0, 0,
                                     coverage.data(), side, 0, 0, nullptr, nullptr);
            same = same && got == expected;
        }
        (void)layer->setTile3D(0, 0, 0, 256, 256, 1, canvas.data());
        if (!same) {
            state.SkipWithError("the page walk blends the dab otherwise than one straight blend");
            ilImage::sRelease(alpha);
            ilImage::sRelease(dab);
            ilImage::sRelease(layer);
            return;
        }
    }
    int step = 0;
    for (auto _ : state) {
        const int offset = step++ % side;
        benchmark::DoNotOptimize(
            painter.rect_copy(128 - w + offset, 128 - w + offset, w, w, dab, 0, 0, nullptr, scale, scale));
    }
    state.SetItemsProcessed(state.iterations());
    ilImage::sRelease(alpha);
    ilImage::sRelease(dab);
    ilImage::sRelease(layer);
}

BENCHMARK(BM_PageWalkPerDab)->ArgNames({"side", "scaled"})->ArgsProduct({{5, 9, 13, 17}, {0, 1}});

} // namespace
