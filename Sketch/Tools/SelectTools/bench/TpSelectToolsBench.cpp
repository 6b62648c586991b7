// The selection tools' heavy steps on a 4096 by 4096 canvas whose layer is filled:
// - updateProxyImage of the whole layer floating, turned by 30 degrees and scaled by 1.5 (the
//   preview every puck drag makes);
// - commitXForm of the same (the put-down's resampling into the layer; enlarged, so bicubic),
//   wall and whole-process CPU time, and the resident memory: how far it peaked above its size at
//   the commit's start, how much of that the commit kept (the larger layer), and the difference,
//   the commit's passing extra; the page memory the commit added (the turned layer's pages less
//   the ones it replaced) and the turned layer's box at 4 bytes a pixel; every commit starts
//   from the same layer at the origin; beside it, when the build has pixman, pixman's affine composite
//   of the same pixels with the same transform as the yardstick, once bilinear and once with a
//   4 by 4 cubic convolution (the work our bicubic does: 16 taps a pixel);
// - the lasso's AddPoint (points per second, through the engine's smoother);
// - the bake-down of the whole layer floating, turned by 30 degrees about its middle by a puck
//   drag (resampled into the temporary layer and merged down);
// - Copy of that selection (the pixels under it resampled and handed to a clipboard).

#include "TpLassoSelect.h"
#include "TpRectSelect.h"

#include "TpCanvasWindow.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "TpClipboard.h"

#include "PaintManager.h"
#include "SmartImageCache.h"
#include "awBenchMemory.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifdef VQ_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {
constexpr int kToolsBenchSide = 4096;
double s_toolsBenchNow = 100.0;
double toolsBenchClock() { return s_toolsBenchNow; }

class ToolsBenchClipboard final : public TpClipboard {
public:
    bool copyImgToClipboard(ilSPMemoryImg* image) override
    {
        bytes = 4.0 * image->getWidth() * image->getHeight();
        return true;
    }
    aw::Reference<ilSPMemoryImg> getImage() override { return {}; }
    bool hasImage() override { return false; }
    double bytes = 0.0;
};

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The process's user and system CPU time in seconds, all threads.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1.0e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ToolsBenchCanvas {
    ToolsBenchCanvas()
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&toolsBenchClock);
        view = std::make_unique<TpMemoryCanvasView>(kToolsBenchSide, kToolsBenchSide);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        aw::Reference<ilSPMemoryImg> seed(
            new ilSPMemoryImg(ilSize(kToolsBenchSide, kToolsBenchSide, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(seed->getDataPtr());
        for (std::size_t i = 0; i < static_cast<std::size_t>(kToolsBenchSide) * kToolsBenchSide; ++i)
            p[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u & 0x00FFFFFFu);
        filled = new ilSmartImage(seed.get(), 0, 0, 0, -1);
        PaintCore.CopyImageToLayer(filled.get());
        rect = std::make_unique<TpRectSelect>(nullptr);
        lasso = std::make_unique<TpLassoSelect>(nullptr);
        TpClipboard::install(&clipboard);
    }
    ~ToolsBenchCanvas() { TpClipboard::install(nullptr); }
    // The layer as it was made, at the origin: the copy alone would leave what an earlier
    // transform put beyond the canvas, and its offset, to the next one.
    void resetLayer()
    {
        constexpr int slot = PaintManager::kCurrentSlot;
        PaintCore.ClearCurrentLayer(slot);
        LayerStackTransform identity;
        identity.RegenMatrix();
        PaintCore.SetCurrentLayerOffset(identity, 0, 0, PaintCore.GetCurrentLayer(slot), slot, false, false);
        PaintCore.CopyImageToLayer(filled.get());
    }
    // The whole layer floating in the rectangle tool.
    bool floatAll()
    {
        const float side = static_cast<float>(kToolsBenchSide);
        const LassoPt corners[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
        rect->setPoints(corners, 4);
        rect->setRegion(ilTile(0, 0, 0, kToolsBenchSide, kToolsBenchSide, 1));
        rect->setMode(TpSelect::eModeSelecting);
        rect->readyXFormSelection(0, 0, 0, 0, false);
        return rect->mode() == TpSelect::eModeFloating;
    }
    // Turned by 30 degrees about the middle, as a puck turn leaves the matrix.
    static TpXFormMatrix turned30()
    {
        const float c = static_cast<float>(kToolsBenchSide) * 0.5f;
        TpXFormMatrix m;
        m.set(TpXFormMatrix::rotateMatrix(c, c, 30.0f));
        return m;
    }
    static TpXFormMatrix turned()
    {
        const float c = static_cast<float>(kToolsBenchSide) * 0.5f;
        TpXFormMatrix m;
        m.set(TpXFormMatrix::rotateMatrix(c, c, 30.0f) * TpXFormMatrix::scaleMatrix(c, c, 1.5f, 1.5f));
        return m;
    }
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    aw::Reference<ilSmartImage> filled;
    std::unique_ptr<TpRectSelect> rect;
    std::unique_ptr<TpLassoSelect> lasso;
    ToolsBenchClipboard clipboard;
    bool ok = false;
};

ToolsBenchCanvas& toolsCanvas()
{
    static ToolsBenchCanvas canvas;
    return canvas;
}

void BM_UpdateProxyImage30(benchmark::State& state)
{
    ToolsBenchCanvas& canvas = toolsCanvas();
    if (!canvas.ok || !canvas.floatAll()) {
        state.SkipWithError("no floating selection");
        return;
    }
    TpXFormMatrix m = ToolsBenchCanvas::turned();
    for (auto _ : state)
        canvas.rect->updateProxyImage(m);
    canvas.rect->performBakeDown();
}
BENCHMARK(BM_UpdateProxyImage30)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CommitXForm30(benchmark::State& state)
{
    ToolsBenchCanvas& canvas = toolsCanvas();
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    double cpu = 0.0, peakGrowth = 0.0, kept = 0.0, pagesKept = 0.0, boxMB = 0.0;
    bool measured = true;
    for (auto _ : state) {
        state.PauseTiming();
        canvas.resetLayer();
        canvas.rect->xform() = ToolsBenchCanvas::turned();
        measured = awBench::resetPeakResident() && measured;
        const double start = awBench::statusMB("VmRSS");
        const double pagesStart = static_cast<double>(SmartImageCache::GetInstance()->GetBytesInUse());
        const double cpuStart = processCpuSeconds();
        state.ResumeTiming();
        canvas.rect->commitXForm();
        state.PauseTiming();
        cpu += processCpuSeconds() - cpuStart;
        pagesKept = std::max(
            pagesKept, (static_cast<double>(SmartImageCache::GetInstance()->GetBytesInUse()) - pagesStart) / 1.0e6);
        int bx = 0, by = 0, bw = 0, bh = 0;
        PaintCore.GetLayerBounds(bx, by, bw, bh, true, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot),
                                  PaintManager::kCurrentSlot, false);
        boxMB = std::max(boxMB, 4.0 * bw * bh / 1.0e6);
        peakGrowth = std::max(peakGrowth, awBench::statusMB("VmHWM") - start);
        kept = std::max(kept, awBench::statusMB("VmRSS") - start);
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = peakResidentMB();
    if (measured) {
        state.counters["peak_growth_MB"] = peakGrowth;
        state.counters["kept_MB"] = kept;
        state.counters["passing_extra_MB"] = peakGrowth - kept;
    }
    state.counters["pages_kept_MB"] = pagesKept;
    state.counters["result_box_MB"] = boxMB;
    state.counters["layer_MB"] = 4.0 * kToolsBenchSide * kToolsBenchSide / 1.0e6;
    canvas.rect->xform().identity();
}
BENCHMARK(BM_CommitXForm30)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

#ifdef VQ_HAVE_PIXMAN
// The same pixels and transform through pixman: a 4000 x 4000 source composited (SRC) into the
// turned and scaled bounding box, with the filter of the argument: 0 bilinear, 1 a separable
// convolution of pixman's cubic kernel, 4 taps a side at 16 phases (reconstruction by the cubic,
// point sampling: what an enlargement takes).
void BM_PixmanAffine30(benchmark::State& state)
{
    constexpr int side = 4000;
    std::vector<std::uint32_t> source(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u & 0x00FFFFFFu);
    const double angle = 30.0 * 3.14159265358979323846 / 180.0, scale = 1.5;
    const double c = std::cos(angle), s = std::sin(angle);
    const int out = static_cast<int>(std::ceil(side * scale * (c + s)));
    std::vector<std::uint32_t> target(static_cast<std::size_t>(out) * out);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, source.data(), side * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, out, out, target.data(), out * 4);
    // Destination to source: about the centres, turned back and scaled down.
    pixman_f_transform forward;
    pixman_f_transform_init_identity(&forward);
    pixman_f_transform_translate(&forward, nullptr, -side * 0.5, -side * 0.5);
    pixman_f_transform_scale(&forward, nullptr, scale, scale);
    pixman_f_transform_rotate(&forward, nullptr, c, s);
    pixman_f_transform_translate(&forward, nullptr, out * 0.5, out * 0.5);
    pixman_f_transform inverse;
    pixman_f_transform_invert(&inverse, &forward);
    pixman_transform fixed;
    pixman_transform_from_pixman_f_transform(&fixed, &inverse);
    pixman_image_set_transform(src, &fixed);
    if (state.range(0) == 0) {
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    } else {
        int count = 0;
        pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
            &count, pixman_double_to_fixed(1.0), pixman_double_to_fixed(1.0), PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC,
            PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, 4, 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
        state.counters["taps_x"] = pixman_fixed_to_double(parameters[0]);
        std::free(parameters);
    }
    const double before = peakResidentMB();
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, out, out);
        cpu += processCpuSeconds() - cpuStart;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_growth_MB"] = peakResidentMB() - before;
    state.counters["target_MB"] = 4.0 * out * out / 1.0e6;
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanAffine30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
#endif

void BM_LassoAddPoint(benchmark::State& state)
{
    ToolsBenchCanvas& canvas = toolsCanvas();
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    TpLassoSelect& lasso = *canvas.lasso;
    std::int64_t added = 0;
    int step = 0;
    lasso.beginSelection(2048, 2048, 2048, 2048);
    for (auto _ : state) {
        if (lasso.pointCount() >= TpLassoSelect::kMaxLassoPoints - 16)
            lasso.beginSelection(2048, 2048, 2048, 2048);
        const double t = step++ * 0.01;
        lasso.AddPoint(static_cast<float>(2048.0 + 1500.0 * std::cos(t)), static_cast<float>(2048.0 + 1500.0 * std::sin(t)));
        ++added;
    }
    state.SetItemsProcessed(added);
}
BENCHMARK(BM_LassoAddPoint);

void BM_BakeDown30(benchmark::State& state)
{
    ToolsBenchCanvas& canvas = toolsCanvas();
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PaintCore.CopyImageToLayer(canvas.filled.get());
        const bool floating = canvas.floatAll();
        TpXFormMatrix m = ToolsBenchCanvas::turned30();
        canvas.rect->xform() = m;
        // Turned: the put-down resamples and merges (an untouched selection would only have its
        // saved pixels put back).
        canvas.rect->updateProxyImage(m);
        state.ResumeTiming();
        if (!floating) {
            state.SkipWithError("no floating selection");
            break;
        }
        canvas.rect->performBakeDown();
    }
    canvas.rect->xform().identity();
}
BENCHMARK(BM_BakeDown30)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Copy30(benchmark::State& state)
{
    ToolsBenchCanvas& canvas = toolsCanvas();
    PaintCore.CopyImageToLayer(canvas.filled.get());
    if (!canvas.ok || !canvas.floatAll()) {
        state.SkipWithError("no floating selection");
        return;
    }
    TpXFormMatrix m = ToolsBenchCanvas::turned30();
    canvas.rect->xform() = m;
    awString::IString message;
    for (auto _ : state) {
        if (!canvas.rect->copySelectionShallow(message)) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    state.counters["copied_MB"] = canvas.clipboard.bytes / 1.0e6;
    canvas.rect->xform().identity();
    canvas.rect->performBakeDown();
}
BENCHMARK(BM_Copy30)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
