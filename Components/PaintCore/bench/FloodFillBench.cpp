// The smooth flood fill of a large line drawing: the mask computation over 4000 by 4000 pixels
// of soft circle outlines on white paper, seeded in the paper so that it runs around every
// outline, and its blend into the drawing. Reports the peak size of the seed stack. The outlines
// cross and touch so often that the mask counts as ragged: the thresholded fall-back (edge
// smoothing and blur over the whole fill box) is part of every run. Checked once before timing:
// the mask takes the seed's paper whole and the middle of an outline hardly at all, and the
// blend paints the paper in the fill colour and leaves the ink dark.

#include "SketchFloodFillOperation.h"

#include "ilPixel.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kFloodBenchSide = 4000;
constexpr std::uint8_t kFloodBenchWhite[4] = {255, 255, 255, 255};

// A pixel in the middle of the first outline's ink.
struct FloodBenchInk {
    int x = 0, y = 0;
};

// 400 soft black circle outlines (premultiplied over opaque white) of radius 20 to 150.
aw::Reference<ilSmartImage> floodBenchDrawing(FloodBenchInk* ink = nullptr)
{
    aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4, kFloodBenchWhite)));
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(kFloodBenchSide) * kFloodBenchSide, 0);
    std::mt19937 random(7);
    for (int n = 0; n < 400; ++n) {
        const double cx = random() % kFloodBenchSide, cy = random() % kFloodBenchSide;
        const double r = 20 + random() % 131;
        if (n == 0 && ink) {
            // The ring's darkest pixels lie at distance r from the centre, on the side within the
            // canvas.
            const int side = cx + r < kFloodBenchSide - 1 ? 1 : -1;
            ink->x = static_cast<int>(cx + side * r);
            ink->y = static_cast<int>(cy);
        }
        const int x0 = std::max(0, static_cast<int>(cx - r - 3)), x1 = std::min(kFloodBenchSide - 1, static_cast<int>(cx + r + 3));
        const int y0 = std::max(0, static_cast<int>(cy - r - 3)), y1 = std::min(kFloodBenchSide - 1, static_cast<int>(cy + r + 3));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double a = std::clamp(2.0 - std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r), 0.0, 1.0);
                std::uint8_t& c = coverage[static_cast<std::size_t>(y) * kFloodBenchSide + x];
                c = std::max(c, static_cast<std::uint8_t>(std::lround(a * 255.0)));
            }
    }
    std::vector<std::uint32_t> row(kFloodBenchSide);
    for (int y = 0; y < kFloodBenchSide; ++y) {
        for (int x = 0; x < kFloodBenchSide; ++x) {
            const std::uint32_t paper = 255u - coverage[static_cast<std::size_t>(y) * kFloodBenchSide + x];
            row[static_cast<std::size_t>(x)] = 0xFF000000u | paper * 0x010101u;
        }
        (void)image->setTile3D(0, y, 0, kFloodBenchSide, 1, 1, row.data());
    }
    return image;
}

std::uint32_t floodBenchPixel(ilSmartImage* image, int x, int y)
{
    std::uint32_t word = 0x12345678u;
    (void)image->getTile3D(x, y, 0, 1, 1, 1, &word);
    return word;
}

void BM_FloodFillLineDrawing(benchmark::State& state)
{
    FloodBenchInk ink;
    aw::Reference<ilSmartImage> drawing = floodBenchDrawing(&ink);
    const ilTile canvas(0, 0, 0, kFloodBenchSide, kFloodBenchSide, 1);
    if ((floodBenchPixel(drawing.get(), ink.x, ink.y) & 0xFFu) > 16) {
        state.SkipWithError("the drawing has no ink where its first outline lies");
        return;
    }
    {
        SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
        op.DoFlood(1, 1, 0.1f, drawing.get());
        if (op.IsStopped() || op.GetMaskValue(1, 1) != 255 || op.GetMaskValue(ink.x, ink.y) >= 128) {
            state.SkipWithError("the mask does not take the paper and leave the ink");
            return;
        }
    }
    std::size_t peak = 0;
    for (auto _ : state) {
        SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
        op.DoFlood(1, 1, 0.1f, drawing.get());
        peak = std::max(peak, op.GetPeakSeedCount());
        benchmark::DoNotOptimize(op.GetFillMask());
    }
    state.counters["peak_seeds"] = static_cast<double>(peak);
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFloodBenchSide *
                                                        kFloodBenchSide / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloodFillLineDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FloodFillAndBlend(benchmark::State& state)
{
    const ilTile canvas(0, 0, 0, kFloodBenchSide, kFloodBenchSide, 1);
    FloodBenchInk ink;
    aw::Reference<ilSmartImage> drawing = floodBenchDrawing(&ink);
    {
        aw::Reference<ilSmartImage> target(new ilSmartImage(drawing.get(), 0, 0, 0, -1));
        (void)target->setFill(ilPixel(ilUChar, 4, kFloodBenchWhite));
        SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
        op.DoFlood(1, 1, 0.1f, target.get());
        op.BlendSolidColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, target.get());
        const std::uint32_t paper = floodBenchPixel(target.get(), 1, 1);
        const std::uint32_t inked = floodBenchPixel(target.get(), ink.x, ink.y);
        if (paper != 0xFF0000FFu || (inked & 0xFFu) > 128) {
            state.SkipWithError("the blend does not paint the paper red and leave the ink dark");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time: the blend changes the pixels the next fill would sample.
        aw::Reference<ilSmartImage> target(new ilSmartImage(drawing.get(), 0, 0, 0, -1));
        // The paper goes on beyond the drawing, as in the drawing itself.
        (void)target->setFill(ilPixel(ilUChar, 4, kFloodBenchWhite));
        state.ResumeTiming();
        SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
        op.DoFlood(1, 1, 0.1f, target.get());
        op.BlendSolidColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, target.get());
    }
}
BENCHMARK(BM_FloodFillAndBlend)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
