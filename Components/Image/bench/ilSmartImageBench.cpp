// Dabs per second along a brush stroke in a 4096 by 4096 RGBA layer: each dab is one
// setSubTile3D of a soft round dab (32 by 32 or 64 by 64), spaced a quarter of its side apart
// along a wave across the canvas. With a snapshot, every stroke starts from a fresh paged image
// seeded from the layer (as an undo snapshot is), so the first write into each page copies it;
// without one the pages are written in place. Compare Release builds without sanitizers only.

#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int kSmartBenchCanvas = 4096;

// Premultiplied RGBA words of a soft round dab; the colour varies with tint.
std::vector<std::uint32_t> smartBenchDab(int side, std::uint32_t tint)
{
    std::vector<std::uint32_t> dab(static_cast<std::size_t>(side) * side);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy) / r;
            const std::uint32_t a = d >= 1.0f ? 0u : static_cast<std::uint32_t>(255.0f * (1.0f - d * d));
            dab[static_cast<std::size_t>(y) * side + x] =
                (a << 24) | ((a * (tint & 0xff) / 255) << 16) | ((a * ((tint >> 8) & 0xff) / 255) << 8) | (a / 3);
        }
    return dab;
}

// Dab positions along a wave from left to right, a quarter of a dab apart.
std::vector<std::pair<int, int>> smartBenchStroke(int side)
{
    std::vector<std::pair<int, int>> positions;
    const int step = side / 4;
    for (int x = 64; x + side < kSmartBenchCanvas - 64; x += step) {
        const double t = static_cast<double>(x) / kSmartBenchCanvas;
        const int y = kSmartBenchCanvas / 2 + static_cast<int>(1400.0 * std::sin(t * 6.283185307179586 * 2.0));
        positions.emplace_back(x, y);
    }
    return positions;
}

void BM_SmartImageStrokeDabs(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool snapshot = state.range(1) != 0;
    const std::uint32_t transparent = 0;
    ilSmartImage* layer = new ilSmartImage(ilPixel(ilUChar, 4, &transparent));
    layer->ref();
    const std::uint32_t paper = 0xfff4f0eau;
    (void)layer->fillTile3D(0, 0, 0, kSmartBenchCanvas, kSmartBenchCanvas, 1, &paper);
    const auto positions = smartBenchStroke(side);
    std::vector<std::vector<std::uint32_t>> dabs;
    for (std::uint32_t tint = 0; tint < 8; ++tint)
        dabs.push_back(smartBenchDab(side, 0x203040u * (tint + 1)));

    {
        // Checked once before timing: a dab written lands with its pixels where it was put.
        const auto& [x, y] = positions[positions.size() / 2];
        std::vector<std::uint32_t> back(dabs[0].size());
        (void)layer->setSubTile3D(x, y, 0, side, side, 1, dabs[0].data(), x, y, 0, side, side, 1);
        if (layer->getSubTile3D(x, y, 0, side, side, 1, back.data(), x, y, 0, side, side, 1) != ilStatusOK ||
            back != dabs[0]) {
            state.SkipWithError("a dab does not read back as written");
            ilImage::sRelease(layer);
            return;
        }
    }
    std::int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ilSmartImage* before = nullptr;
        if (snapshot) {
            before = new ilSmartImage(layer, 0, 0, 0, -1);
            before->ref();
        }
        state.ResumeTiming();
        std::size_t n = 0;
        for (const auto& [x, y] : positions) {
            std::uint32_t* dab = dabs[n++ % dabs.size()].data();
            benchmark::DoNotOptimize(layer->setSubTile3D(x, y, 0, side, side, 1, dab, x, y, 0, side, side, 1));
        }
        written += static_cast<std::int64_t>(positions.size());
        state.PauseTiming();
        ilImage::sRelease(before);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(written);
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    ilImage::sRelease(layer);
}

} // namespace

BENCHMARK(BM_SmartImageStrokeDabs)
    ->ArgNames({"side", "snapshot"})
    ->ArgsProduct({{32, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
