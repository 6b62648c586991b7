// Seconds per image adjustment and per HSV analysis on a 6400 by 6400 layer (the size of a
// large canvas). The adjustments reuse one analysis, as the live preview of the image-colour
// dialog does while a slider moves; the analysis benchmark measures the first call that makes
// it. The layer is a painted-looking image: soft colour gradients with noise and a transparent
// margin. Compare Release builds without sanitizers only.

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "ilColorAdjustImg.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kAdjustBenchSide = 6400;

// Premultiplied RGBA words: gradients in three directions, a little noise, and a 200-pixel
// transparent margin on the left, as an unfinished painting has.
const std::vector<std::uint32_t>& adjustBenchPixels()
{
    static const std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> words(std::size_t(kAdjustBenchSide) * kAdjustBenchSide);
        std::mt19937 random(7);
        for (int y = 0; y < kAdjustBenchSide; ++y)
            for (int x = 0; x < kAdjustBenchSide; ++x) {
                std::uint32_t word = 0;
                if (x >= 200) {
                    const unsigned a = 160 + (x + y) % 96;
                    const unsigned r = (x * 255 / kAdjustBenchSide + random() % 8) % 256;
                    const unsigned g = (y * 255 / kAdjustBenchSide + random() % 8) % 256;
                    const unsigned b = ((x + y) * 127 / kAdjustBenchSide + random() % 8) % 256;
                    word = (r * a / 255) | ((g * a / 255) << 8) | ((b * a / 255) << 16) | (a << 24);
                }
                words[std::size_t(y) * kAdjustBenchSide + x] = word;
            }
        return words;
    }();
    return pixels;
}

std::unique_ptr<ilColorAdjustImg> adjustBenchImage()
{
    auto image = std::make_unique<ilColorAdjustImg>(ilSize(kAdjustBenchSide, kAdjustBenchSide, 1, 4), ilUChar,
                                                    ilInterleaved);
    (void)image->resetCheck();
    const auto& pixels = adjustBenchPixels();
    std::memcpy(image->getDataPtr(), pixels.data(), pixels.size() * 4);
    return image;
}

using AdjustBenchSetup = std::function<void(ColorAdjustParm&)>;

// The adjustment works in place, so every timed call starts again from the layer's pixels
// (restored outside the timer). Checked once before timing: the adjustment changes the layer, and
// two adjustments of the same pixels give the same words.
void BM_ColorAdjust(benchmark::State& state, AdjustBenchSetup setup)
{
    auto image = adjustBenchImage();
    ColorAdjustParm parm;
    setup(parm);
    aw::Reference<ImageAnalysisData> analysis(
        new ImageAnalysisData(static_cast<const unsigned*>(image->getDataPtr()), kAdjustBenchSide, kAdjustBenchSide));
    const auto& original = adjustBenchPixels();
    auto* words = static_cast<std::uint32_t*>(image->getDataPtr());
    const std::size_t bytes = original.size() * 4;
    image->ColorAdjust(&parm, analysis);
    const std::vector<std::uint32_t> first(words, words + original.size());
    std::memcpy(words, original.data(), bytes);
    image->ColorAdjust(&parm, analysis);
    if (first == original) {
        state.SkipWithError("the adjustment changes nothing");
        return;
    }
    if (std::memcmp(words, first.data(), bytes) != 0) {
        state.SkipWithError("the adjustment does not change the same pixels the same way twice");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(words, original.data(), bytes);
        state.ResumeTiming();
        image->ColorAdjust(&parm, analysis);
    }
}

void BM_ImageAnalysis(benchmark::State& state)
{
    const auto& pixels = adjustBenchPixels();
    {
        // Checked once before timing: the analysis covers every pixel of the layer.
        aw::Reference<ImageAnalysisData> analysis(new ImageAnalysisData(pixels.data(), kAdjustBenchSide, kAdjustBenchSide));
        if (!analysis->Matches(kAdjustBenchSide, kAdjustBenchSide) ||
            analysis->GetPixelCount() != std::uint64_t(kAdjustBenchSide) * kAdjustBenchSide) {
            state.SkipWithError("the analysis is not of the layer");
            return;
        }
    }
    for (auto _ : state) {
        aw::Reference<ImageAnalysisData> analysis(new ImageAnalysisData(pixels.data(), kAdjustBenchSide, kAdjustBenchSide));
        benchmark::DoNotOptimize(analysis.get());
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_ColorAdjust, BrightnessContrast, [](ColorAdjustParm& p) {
    p.AccumulateBrightnessAndContrastParm(ColorAdjustParm::eAllRanges, 0.2f, 0.3f);
})->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ColorAdjust, SaturationValue, [](ColorAdjustParm& p) {
    p.SetAdjustType(ColorAdjustParm::eSaturationValue);
    p.m_saturation[1] = 1.4f;
    p.m_value[0] = 0.9f;
})->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ColorAdjust, HueSaturationLightness, [](ColorAdjustParm& p) {
    const float hue[2] = {0, 25}, sat[2] = {0, 0.2f}, light[2] = {0, -0.1f};
    p.AccumulateAllColorParm(true, hue, sat, light);
})->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ColorAdjust, ColorBalance, [](ColorAdjustParm& p) {
    p.AccumulateColorBalanceParm(ColorAdjustParm::eShadows, ColorAdjustParm::eBlue, 0.3f);
})->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ColorAdjust, ColorReplace, [](ColorAdjustParm& p) {
    p.SetAdjustType(ColorAdjustParm::eColorReplace);
})->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ColorAdjust, Invert, [](ColorAdjustParm& p) {
    p.SetAdjustType(ColorAdjustParm::eInvert);
})->Unit(benchmark::kSecond);
BENCHMARK(BM_ImageAnalysis)->Unit(benchmark::kSecond);
