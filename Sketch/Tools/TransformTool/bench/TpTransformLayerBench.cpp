// The layer transform tool's costs on a 4096 by 4096 opaque layer under a 1600 by 1200 view:
// - one preview update: updateProxy with the layer turned by 30 degrees and scaled by 1.4 (1.5
//   would pass the 6000-pixel limit), then the memory viewer's composite of the whole view, at
//   zoom 0.25 and 1; it should stay within a 30 Hz frame (33 ms);
// - the commit of that transform: the one resample (bilinear, the filters the tool picks for a
//   scale of 1.4), time, the process's peak resident memory and how far the resident memory grew
//   above its size at the commit's start (its peak taken afresh there). The workload is that of an
//   affine warp of a 4096 by 4096 RGBA8 image with bilinear filtering in an image library, so the
//   two compare.
// Checked once before timing: the proxy shows the transform, the commit changes the layer.
// Compare Release builds without sanitizers only.

#include "TpTransformLayerTool.h"

#include "PictureResources.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpSketchToolManager.h"
#include "TpXFormMatrix.h"

#include "PaintManager.h"
#include "awBenchAllocations.h"
#include "awBenchMemory.h"
#include "awResourceManager.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
double s_xformBenchNow = 100.0;
double xformBenchClock() { return s_xformBenchNow; }

class XFormBenchPictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(140, 140, 1, 4), ilUChar, ilInterleaved));
    }
};

constexpr int kXFormBenchSide = 4096;

struct XFormBenchCanvas {
    XFormBenchCanvas()
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&xformBenchClock);
        view = std::make_unique<TpMemoryCanvasView>(1600, 1200);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        aw::Reference<ilSPMemoryImg> canvas(
            new ilSPMemoryImg(ilSize(kXFormBenchSide, kXFormBenchSide, 1, 4), ilUChar, ilInterleaved));
        controller->setCanvasImage(canvas.get());
        controller->requestRenewCanvasTextures();
        paintLayer();
        TpSketchToolManager::sUnregisterAll();
        TpTransformLayerTool::sRegister();
        tools = TpSketchToolManager::instance();
        tools->activateTool(static_cast<unsigned>(eToolTransformLayer));
        tool = dynamic_cast<TpTransformLayerTool*>(tools->getTool(eToolTransformLayer));
        ok = ok && tool != nullptr;
    }
    ~XFormBenchCanvas()
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        controller.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    static void paintLayer()
    {
        std::vector<std::uint32_t> row(kXFormBenchSide);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr)
            return;
        for (int y = 0; y < kXFormBenchSide; ++y) {
            for (int x = 0; x < kXFormBenchSide; ++x)
                row[static_cast<std::size_t>(x)] = 0xff000000u | (static_cast<std::uint32_t>((x * 7) ^ (y * 13)) & 0xffffffu);
            (void)image->setTile3D(0, y, 0, kXFormBenchSide, 1, 1, row.data());
        }
    }
    // The view at zoom z about the canvas's middle.
    static void setZoom(float z)
    {
        LayerStackTransform t;
        t.scaleX = t.scaleY = z;
        t.offsetX = kXFormBenchSide * 0.5f * z - 800.0f;
        t.offsetY = kXFormBenchSide * 0.5f * z - 600.0f;
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }
    // What the press of a rotate drag does: the untransformed state captured, snapshot, crop,
    // proxy.
    void enterProxy()
    {
        tool->getCurrentLayerOffset();
        tool->beginManipulation(true);
    }
    TpXFormMatrix transform(float degrees) const
    {
        const TpXFormMatrix rotation = TpXFormMatrix::rotateMatrix(tool->pivotX(), tool->pivotY(), degrees);
        const TpXFormMatrix scale = TpXFormMatrix::scaleMatrix(tool->pivotX(), tool->pivotY(), 1.4f, 1.4f);
        return rotation * scale;
    }

    XFormBenchPictures pictures;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    TpSketchToolManager* tools = nullptr;
    TpTransformLayerTool* tool = nullptr;
    bool ok = false;
};

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_TransformLayerPreviewUpdate(benchmark::State& state)
{
    XFormBenchCanvas bench;
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    XFormBenchCanvas::setZoom(static_cast<float>(state.range(0)) / 100.0f);
    const ilTile screen(0, 0, 0, 1600, 1200, 1);
    bench.view->OurDrawPixels(screen);
    bench.enterProxy();
    if (!bench.tool->inProxy()) {
        state.SkipWithError("no proxy");
        return;
    }
    bench.tool->updateProxy(bench.transform(30.0f));
    if (bench.tool->currentMatrix().isIdentity()) {
        state.SkipWithError("no transform shown");
        return;
    }
    const long allocations = awBench::allocationCount();
    int step = 0;
    for (auto _ : state) {
        // A new angle every update, as a drag gives.
        bench.tool->updateProxy(bench.transform(30.0f + static_cast<float>(step++ % 2) * 0.25f));
        if (state.range(1) != 0)
            bench.view->OurDrawPixels(screen);
    }
    if (awBench::kCountsAllocations)
        state.counters["allocs/update"] = benchmark::Counter(static_cast<double>(awBench::allocationCount() - allocations),
                                                             benchmark::Counter::kAvgIterations);
    bench.tool->endProxy(false);
}
// Arguments: zoom in percent; 1 with the view's composite, 0 for updateProxy alone.
BENCHMARK(BM_TransformLayerPreviewUpdate)
    ->Args({25, 1})
    ->Args({25, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

void BM_TransformLayerCommit(benchmark::State& state)
{
    XFormBenchCanvas bench;
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    std::uint32_t before = 0, after = 0;
    double growth = 0.0; // the most the resident size grew during a commit
    bool measured = true;
    for (auto _ : state) {
        state.PauseTiming();
        XFormBenchCanvas::paintLayer();
        LayerStackTransform identity;
        identity.RegenMatrix();
        PaintCore.SetCurrentLayerOffset(identity, 0.0f, 0.0f, -2, PaintManager::kCurrentSlot, false, true);
        image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        (void)image->getTile3D(100, 100, 0, 1, 1, 1, &before);
        bench.enterProxy();
        bench.tool->setXForm(bench.transform(30.0f), 0.0f, 0.0f);
        measured = awBench::resetPeakResident() && measured;
        const double start = awBench::statusMB("VmRSS");
        state.ResumeTiming();
        bench.tool->endProxy(true);
        benchmark::ClobberMemory();
        state.PauseTiming();
        growth = std::max(growth, awBench::statusMB("VmHWM") - start);
        state.ResumeTiming();
    }
    image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    (void)image->getTile3D(100, 100, 0, 1, 1, 1, &after);
    if (after == before || bench.tool->lastEnlargeFilter() != 1) {
        state.SkipWithError("the commit did not resample bilinearly");
        return;
    }
    state.counters["peak_RSS_MB"] = peakResidentMB();
    if (measured)
        state.counters["commit_growth_MB"] = growth;
    state.counters["layer_MB"] = 4.0 * kXFormBenchSide * kXFormBenchSide / 1.0e6;
}
BENCHMARK(BM_TransformLayerCommit)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
