// Mpixel/s of the convolution loops on a 2048 by 2048 RGBA image of noise and gradients: the
// fixed-point and the floating-point paths at kernel sides 3, 7 and 15, and the fast blur at
// radius 1, 10 and 100 (whose cost should not depend on the radius), for colour and for masks.
// Compare Release builds without sanitizers only.

#include "ConvolutionKernel.h"
#include "ConvolveImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kConvBenchSide = 2048;

std::vector<std::uint32_t> convBenchPixels()
{
    std::vector<std::uint32_t> words(std::size_t(kConvBenchSide) * kConvBenchSide);
    std::mt19937 random(3);
    for (int y = 0; y < kConvBenchSide; ++y)
        for (int x = 0; x < kConvBenchSide; ++x) {
            const unsigned a = 255;
            const unsigned r = (x / 8 + random() % 32) % 256, g = (y / 8 + random() % 32) % 256, b = random() % 256;
            words[std::size_t(y) * kConvBenchSide + x] = r | (g << 8) | (b << 16) | (a << 24);
        }
    return words;
}

void convBenchRate(benchmark::State& state)
{
    const double pixels = double(kConvBenchSide) * kConvBenchSide * double(state.iterations());
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

// range(0): kernel side; range(1): 1 fixed point, 0 floating point.
void BM_ConvolveImage4(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool fixed = state.range(1) != 0;
    const ConvolutionKernel kernel(1.0f, float(side / 2), 0.5f);
    const auto src = convBenchPixels();
    std::vector<std::uint32_t> dst(src.size());
    if (fixed && !kernel.GetFixedWeights()) {
        state.SkipWithError("no fixed weights");
        return;
    }
    {
        // Checked once before timing: the kernel's weights sum to 1, so a uniform image stays
        // as it was (the reference row; within one step for the floating-point path's rounding).
        std::vector<std::uint32_t> other(src.size());
        const std::vector<std::uint32_t> uniform(src.size(), 0xFF405060u);
        if (fixed)
            ConvolveImage4_(other.data(), uniform.data(), kernel.GetFixedWeights(), side, kConvBenchSide, kConvBenchSide);
        else
            ConvolveImage4(other.data(), uniform.data(), kernel.GetWeights(), side, kConvBenchSide, kConvBenchSide);
        const std::size_t middle = std::size_t(kConvBenchSide / 2) * kConvBenchSide + kConvBenchSide / 2;
        bool flat = true;
        for (std::size_t i = middle; i < middle + 64; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                flat = flat && std::abs(int((other[i] >> shift) & 0xFFu) - int((uniform[i] >> shift) & 0xFFu)) <= 1;
        if (!flat) {
            state.SkipWithError("the convolution changes a uniform image");
            return;
        }
    }
    for (auto _ : state) {
        if (fixed)
            ConvolveImage4_(dst.data(), src.data(), kernel.GetFixedWeights(), side, kConvBenchSide, kConvBenchSide);
        else
            ConvolveImage4(dst.data(), src.data(), kernel.GetWeights(), side, kConvBenchSide, kConvBenchSide);
        benchmark::DoNotOptimize(dst.data());
    }
    convBenchRate(state);
}

// range(0): blur radius; range(1): channels (4 colour, 1 mask).
void BM_FastBlurImage(benchmark::State& state)
{
    const int side = 2 * static_cast<int>(state.range(0)) + 1;
    const bool colour = state.range(1) == 4;
    const auto words = convBenchPixels();
    std::vector<std::uint8_t> mask(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(words[i]);
    std::vector<std::uint32_t> dst(words.size());
    std::vector<std::uint8_t> maskOut(words.size());
    {
        // Checked once before timing: a uniform image stays uniform (the reference row).
        const std::vector<std::uint32_t> uniform(words.size(), 0xFF405060u);
        const std::vector<std::uint8_t> uniformMask(words.size(), 0x60);
        const bool done = colour ? FastBlurImage4(dst.data(), uniform.data(), side, kConvBenchSide, kConvBenchSide)
                                 : FastBlurImage1(maskOut.data(), uniformMask.data(), side, kConvBenchSide, kConvBenchSide);
        const std::size_t middle = std::size_t(kConvBenchSide / 2) * kConvBenchSide;
        bool flat = done;
        for (std::size_t i = middle; flat && i < middle + kConvBenchSide; ++i)
            flat = colour ? dst[i] == uniform[i] : maskOut[i] == uniformMask[i];
        if (!flat) {
            state.SkipWithError("the blur changes a uniform image");
            return;
        }
    }
    for (auto _ : state) {
        const bool done = colour ? FastBlurImage4(dst.data(), words.data(), side, kConvBenchSide, kConvBenchSide)
                                 : FastBlurImage1(maskOut.data(), mask.data(), side, kConvBenchSide, kConvBenchSide);
        benchmark::DoNotOptimize(done);
    }
    convBenchRate(state);
}

} // namespace

BENCHMARK(BM_ConvolveImage4)
    ->ArgNames({"side", "fixed"})
    ->ArgsProduct({{3, 7, 15}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastBlurImage)
    ->ArgNames({"radius", "channels"})
    ->ArgsProduct({{1, 10, 100}, {4, 1}})
    ->Unit(benchmark::kMillisecond);
