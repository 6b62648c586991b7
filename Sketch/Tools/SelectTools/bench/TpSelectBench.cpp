// The selection tool base's hot paths:
// - inSelection, run on every hover while a puck shows, against a 4000 by 4000 selection mask
//   holding a one-pixel diagonal: a hit (the point itself) and a miss (no probe finds the line,
//   the mask box is read), at zoom 1 and at 0.125 (where the box reaches 512 canvas pixels);
// - the resampling of 4096 by 4096 floating pixels turned by 30 degrees and scaled by 1.5
//   (getXformedImage, bilinear down, bicubic up), time, the size of the result and the
//   allocations per run.
// Checked once before timing: the hit is a hit and the miss a miss.

#include "TpSelect.h"

#include "TpCanvasWindow.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"
#include "awBenchAllocations.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {
double s_selectBenchNow = 100.0;
double selectBenchClock() { return s_selectBenchNow; }

class BenchWindow final : public TpCanvasWindow {
public:
    void setZoomLevel(float scale) override { level = scale; }
    float zoomLevel() const override { return level; }
    bool setFullScreen(bool) override { return true; }
    bool rotateCanvasInForce() override { return false; }
    float level = 1.0f;
};

class BenchSelect final : public TpSelect {
public:
    using TpSelect::TpSelect;
    int getToolName() const override { return eToolRectSelect; }
    awString::IString getToolNameString() const override { return awString::IString(L"BenchSelect"); }
    TpSelectActionBase* createAction() override { return nullptr; }
    void getMoveSelectionImage(aw::Reference<ilSmartImage>&, int&, int&) override {}
    void clearLayerBelow() override {}
    void AddPoint(float, float) override {}
    void onClear() override {}
    void onCopy() override {}
    void onDeepCopy() override {}
    void onCut() override {}
    void onPaste() override {}
    void onSelectAll() override {}
    void onCrop() override {}
    void performPaste(ilSPMemoryImg*) override {}
    void performSelectAll() override {}
    void performCrop() override {}
};

struct SelectBenchCanvas {
    SelectBenchCanvas()
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&selectBenchClock);
        view = std::make_unique<TpMemoryCanvasView>(1600, 1200);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        TpCanvasWindow::sInstall(&window);
        constexpr int side = 4000;
        aw::Reference<ilSPMemoryImg> seed(new ilSPMemoryImg(ilSize(side, side, 1, 1), ilUChar, ilInterleaved));
        auto* bytes = static_cast<unsigned char*>(seed->getDataPtr());
        std::memset(bytes, 255, static_cast<std::size_t>(side) * side);
        for (int i = 0; i < side; ++i)
            bytes[static_cast<std::size_t>(i) * side + i] = 0;
        mask = new ilSmartImage(seed.get(), 0, 0, 0, 0);
        tool = std::make_unique<BenchSelect>(nullptr);
        tool->setSelMaskImg(mask.get());
        tool->setRegion(ilTile(0, 0, 0, side, side, 1));
        tool->setMode(TpSelect::eModeSelected);
    }
    ~SelectBenchCanvas() { TpCanvasWindow::sInstall(nullptr); }
    BenchWindow window;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    aw::Reference<ilSmartImage> mask;
    std::unique_ptr<BenchSelect> tool;
    bool ok = false;
};

SelectBenchCanvas& selectCanvas()
{
    static SelectBenchCanvas canvas;
    return canvas;
}

// range(0): 1 a hit, 0 a miss; range(1): the zoom in thousandths.
void BM_InSelection(benchmark::State& state)
{
    SelectBenchCanvas& canvas = selectCanvas();
    canvas.window.level = static_cast<float>(state.range(1)) / 1000.0f;
    int ox = 0, oy = 0;
    PaintCore.GetSelMaskOffset(ox, oy, PaintManager::kCurrentSlot);
    const bool hit = state.range(0) != 0;
    // A miss lies off the diagonal by more than any probe or box reaches.
    const float x = hit ? 2000.0f - ox : 3000.0f - ox, y = hit ? 2000.0f - oy : 1000.0f - oy;
    if (!canvas.ok || canvas.tool->inSelection(x, y) != hit) {
        state.SkipWithError("the hit test does not answer as set up");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.tool->inSelection(x, y));
}
BENCHMARK(BM_InSelection)->Args({1, 1000})->Args({0, 1000})->Args({1, 125})->Args({0, 125});

void BM_XformedImage30Degrees(benchmark::State& state)
{
    constexpr int side = 4096;
    aw::Reference<ilSPMemoryImg> source(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
    std::memset(source->getDataPtr(), 0x80, static_cast<std::size_t>(side) * side * 4);
    LayerStackTransform t;
    t.scaleX = t.scaleY = 1.5f;
    t.rotation = 30.0f;
    t.RegenMatrix();
    const long before = awBench::allocationCount();
    double made = 0.0;
    for (auto _ : state) {
        aw::Reference<ilSPMemoryImg> out = TpSelect::getXformedImage(source.get(), t, eFilterBilinear, eFilterBicubic);
        made = 4.0 * out->getWidth() * out->getHeight();
        benchmark::DoNotOptimize(out.get());
    }
    // The result image is the run's largest block; the source is held throughout.
    state.counters["result_MB"] = made / 1.0e6;
    state.counters["source_MB"] = 4.0 * side * side / 1.0e6;
    if (awBench::kCountsAllocations)
        state.counters["allocs_per_run"] =
            static_cast<double>(awBench::allocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_XformedImage30Degrees)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
