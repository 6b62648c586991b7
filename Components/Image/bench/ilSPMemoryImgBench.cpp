// Reads of the in-memory image as the canvas view makes them: time per 1920 by 1080 frame read
// from an 8000 by 5000 RGBA canvas composite at zoom 0.25, 1 and 3.3 with each filter, the
// canvas-rotation read at 30 degrees, and a 2048 by 2048 perspective deformation with and
// without a bias. A bilinear display read must stay well inside one 60 Hz frame (16 ms).
// Compare Release builds without sanitizers only.

#include "ilSPMemoryImg.h"

#include "QuadSolver.h"
#include "ilBands.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSpBenchCanvasW = 8000, kSpBenchCanvasH = 5000;
constexpr int kSpBenchFrameW = 1920, kSpBenchFrameH = 1080;

// An opaque canvas with soft gradients and a fine pattern, so no read takes a uniform shortcut.
std::unique_ptr<ilSPMemoryImg> spBenchCanvas(int w, int h)
{
    auto img = std::make_unique<ilSPMemoryImg>(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    auto* px = static_cast<std::uint32_t*>(img->getDataPtr());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * w + x] = 0xFF000000u | (std::uint32_t((x ^ y) & 0xFF) << 16) |
                                         (std::uint32_t((y * 255) / h) << 8) | std::uint32_t((x * 255) / w);
    (void)img->setAltered(ilAltDataOnly);
    return img;
}

ilSPMemoryImg& spBenchSharedCanvas()
{
    static std::unique_ptr<ilSPMemoryImg> canvas = spBenchCanvas(kSpBenchCanvasW, kSpBenchCanvasH);
    return *canvas;
}

// range(0): zoom in hundredths; range(1): filter (0 point, 1 bilinear, 2 bicubic); range(2), when
// given: the band threads (1: the whole frame on the calling thread, which shows the work a frame
// costs apart from how loaded the machine is). Otherwise the frame is read in bands on every
// processor; before timing it is checked against the frame read on the calling thread alone,
// which the frame tests hold to recorded bytes. At zoom 1 every filter reads the same: a copy,
// labelled so.
void BM_SPMemoryImgScaledFrame(benchmark::State& state)
{
    const float zoom = static_cast<float>(state.range(0)) / 100.0f;
    const auto filter = static_cast<FilterMethod>(state.range(1));
    ilSPMemoryImg& canvas = spBenchSharedCanvas();
    canvas.SetScaleAndRotation(zoom, zoom, 0.0f, 0.0f, 0.0f);
    canvas.setMinFilter(filter);
    canvas.setMagFilter(filter);
    std::vector<std::uint32_t> frame(std::size_t(kSpBenchFrameW) * kSpBenchFrameH);
    // The part of the canvas that fills the frame, from the canvas's middle.
    const float w = kSpBenchFrameW / zoom, h = kSpBenchFrameH / zoom;
    const float x = (kSpBenchCanvasW - w) * 0.5f, y = (kSpBenchCanvasH - h) * 0.5f;
    {
        std::vector<std::uint32_t> oneThread(frame.size(), 0x5A5A5A5Au);
        ilSetBandThreads(1);
        const ilStatus st = canvas.getScaleTile(x, y, w, h, oneThread.data(), 0, 0, kSpBenchFrameW, kSpBenchFrameH);
        ilSetBandThreads(0);
        std::fill(frame.begin(), frame.end(), 0xA5A5A5A5u);
        const ilStatus threaded = canvas.getScaleTile(x, y, w, h, frame.data(), 0, 0, kSpBenchFrameW, kSpBenchFrameH);
        if (st != ilStatusOK || threaded != ilStatusOK || frame != oneThread) {
            state.SkipWithError("the frame read in bands differs from the frame read on one thread");
            return;
        }
    }
    const int threads = static_cast<int>(state.range(2));
    ilSetBandThreads(threads);
    for (auto _ : state) {
        benchmark::DoNotOptimize(canvas.getScaleTile(x, y, w, h, frame.data(), 0, 0, kSpBenchFrameW, kSpBenchFrameH));
        benchmark::ClobberMemory();
    }
    ilSetBandThreads(0);
    state.SetLabel(std::string(zoom == 1.0f                   ? "copy"
                               : filter == eFilterPoint    ? "point"
                               : filter == eFilterBilinear ? "bilinear"
                                                           : "bicubic") +
                   (threads == 1 ? ", one thread" : ""));
}
// Time is the wall time of a frame; CPU the processor time of every thread of the process per
// frame (the band workers' with the caller's), which a loaded machine stretches less than wall.
BENCHMARK(BM_SPMemoryImgScaledFrame)
    ->ArgsProduct({{25, 50, 200, 330}, {0, 1, 2}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_SPMemoryImgScaledFrame)
    ->ArgsProduct({{25, 50, 200, 330}, {1, 2}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// At zoom 1 the filter plays no part: one copy.
BENCHMARK(BM_SPMemoryImgScaledFrame)->Args({100, 0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the angle in degrees (0 as the baseline of the turned view).
void BM_SPMemoryImgCanvasRotation(benchmark::State& state)
{
    ilSPMemoryImg& canvas = spBenchSharedCanvas();
    canvas.SetScaleAndRotation(1.0f, 1.0f, float(state.range(0)), 4000.0f, 2500.0f);
    std::vector<std::uint32_t> frame(std::size_t(kSpBenchFrameW) * kSpBenchFrameH, 0x12345678u);
    {
        // Checked once before timing: the turned view fills the frame (the canvas covers it, and
        // its pixels are opaque).
        (void)canvas.getCanvasRotateScaleTile(3040.0f, 1960.0f, kSpBenchFrameW, kSpBenchFrameH, frame.data(), 0, 0,
                                              kSpBenchFrameW, kSpBenchFrameH, true);
        for (std::uint32_t p : frame) {
            if ((p >> 24) != 0xFFu) {
                state.SkipWithError("the turned view leaves part of the frame unfilled");
                canvas.SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
                return;
            }
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(canvas.getCanvasRotateScaleTile(3040.0f, 1960.0f, kSpBenchFrameW, kSpBenchFrameH,
                                                                 frame.data(), 0, 0, kSpBenchFrameW, kSpBenchFrameH,
                                                                 true));
        benchmark::ClobberMemory();
    }
    canvas.SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}
BENCHMARK(BM_SPMemoryImgCanvasRotation)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

// range(0): the bias of both unit coordinates, in tenths.
void BM_SPMemoryImgDeform(benchmark::State& state)
{
    constexpr int kSide = 2048;
    static std::unique_ptr<ilSPMemoryImg> layer = spBenchCanvas(kSide, kSide);
    layer->setMinFilter(eFilterBilinear);
    const double bias = static_cast<double>(state.range(0)) / 10.0;
    const Rect8f quad{100, 50, 400, 2000, 1700, 1900, 1990, 120}; // a layer seen in perspective
    std::vector<std::uint32_t> out(std::size_t(kSide) * kSide, 0);
    {
        // Checked once before timing: the deformed layer lands inside the quad (the middle of
        // the quad shows an opaque pixel) and not outside it (a corner stays as it was).
        (void)layer->getDeformTile(quad, out.data(), kSide, kSide, 1, bias, bias);
        if ((out[std::size_t(1000) * kSide + 1000] >> 24) != 0xFFu || out[std::size_t(kSide) * kSide - 1] != 0) {
            state.SkipWithError("the deformation does not fill the quad alone");
            return;
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(layer->getDeformTile(quad, out.data(), kSide, kSide, 1, bias, bias));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SPMemoryImgDeform)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
