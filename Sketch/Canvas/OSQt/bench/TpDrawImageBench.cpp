// Drawing on the canvas's overlay pictures with QPainter (offscreen): a heads-up frame that
// reuses its image and its box alone, a pad redrawn while it moves at scales 1 and 2 (both
// frames include the memory canvas's repaint of the screen, which an overlay move forces), the steady stroke's
// indicator per drag sample, the brush outline's rings at the largest forced radius, and a text
// layer of three styled lines at scale 3 laid out and rendered. Microseconds per item, and
// allocations per item where operator new is counted (-DVQ_ROUTE_GLOBAL_NEW=OFF).

#include "TpBrush.h"
#include "TpDrawImage.h"
#include "TpEngineTimers.h"
#include "TpHUD.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpPadView.h"
#include "TpQtDrawImage.h"

#include "LayerTextObj.h"
#include "PaintManager.h"
#include "PictureResources.h"
#include "TxtStyle.h"
#include "awBenchAllocations.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {
// The pad's pictures, made in memory at the resource manager's resolution.
class BenchPadPictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        const int side = mode() == eHighResolution ? 190 : 95;
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
    }
};

class BenchPad final : public TpPadView {
public:
    BenchPad() : TpPadView(Position(100, 100), 1) {}
    std::vector<awString::IString> outerRingImageName() override { return {awString::IString(L"pad.png")}; }
};

// The engine, a memory canvas of 1680 by 1050 at the view scale, and its controller.
struct BenchCanvas {
    explicit BenchCanvas(float viewScale)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        view = std::make_unique<TpMemoryCanvasView>(1680, 1050, viewScale);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
    }
    ~BenchCanvas()
    {
        controller.reset();
        if (view && view->layerStackHandle() >= 0)
            PaintCore.DeleteLayerStack(view->layerStackHandle());
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
    }
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    bool ok = false;
};

void countAllocations(benchmark::State& state, long allocations)
{
    if (awBench::kCountsAllocations)
        state.counters["allocs_per_item"] =
            benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_HUDFrameReusingItsImage(benchmark::State& state)
{
    BenchCanvas canvas(1.0f);
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    const awString::IString texts[2] = {awString::IString(L"Zoom: 150%  Angle: 30\u00B0"),
                                        awString::IString(L"Zoom: 151%  Angle: 31\u00B0")};
    TpHUD& hud = TpHUD::theOne();
    hud.show(texts[0]);
    long allocations = 0;
    int i = 0;
    for (auto _ : state) {
        const long before = awBench::allocationCount();
        hud.show(texts[++i & 1]);
        allocations += awBench::allocationCount() - before;
    }
    hud.hide();
    countAllocations(state, allocations);
}
BENCHMARK(BM_HUDFrameReusingItsImage)->Unit(benchmark::kMicrosecond);

// The heads-up box redrawn into its image alone, without the viewer's repaint that a frame on
// the memory canvas includes.
void BM_HUDBoxRedrawAlone(benchmark::State& state)
{
    const awString::IString text(L"Zoom: 150%  Angle: 30\u00B0");
    aw::Reference<TpDrawImage> image = TpDrawImage::updateTextOverlayImage(nullptr, text, 1.0f);
    long allocations = 0;
    for (auto _ : state) {
        const long before = awBench::allocationCount();
        benchmark::DoNotOptimize(TpDrawImage::updateTextOverlayImage(image.get(), text, 1.0f));
        allocations += awBench::allocationCount() - before;
    }
    countAllocations(state, allocations);
}
BENCHMARK(BM_HUDBoxRedrawAlone)->Unit(benchmark::kMicrosecond);

void BM_PadRedraw(benchmark::State& state)
{
    BenchPadPictures pictures;
    awResourceManager::installPlatformManager(&pictures);
    awResourceManager::makeMeTheOne();
    {
        BenchCanvas canvas(static_cast<float>(state.range(0)));
        BenchPad pad;
        pad.toggle();
        long allocations = 0;
        int step = 0;
        for (auto _ : state) {
            const long before = awBench::allocationCount();
            pad.layout(TpView::Position(100 + (++step & 15), 100));
            pad.update();
            allocations += awBench::allocationCount() - before;
        }
        countAllocations(state, allocations);
    }
    awResourceManager::installPlatformManager(nullptr);
    awResourceManager::_theOne = nullptr;
}
BENCHMARK(BM_PadRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SteadyIndicatorPerDragSample(benchmark::State& state)
{
    BenchCanvas canvas(1.0f);
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    TpBrush tool;
    tool.setSteadyStroke(true);
    tool.OnDown(600.0f, 500.0f, 0);
    long allocations = 0;
    float x = 600.0f;
    for (auto _ : state) {
        x = x > 760.0f ? 600.0f : x + 1.0f;
        const long before = awBench::allocationCount();
        tool.updateSteadyIndicator(x, 540.0f);
        allocations += awBench::allocationCount() - before;
    }
    tool.OnUp();
    countAllocations(state, allocations);
}
BENCHMARK(BM_SteadyIndicatorPerDragSample)->Unit(benchmark::kMicrosecond);

// The outline's two rings as the brush tool draws them, at the largest forced radius.
void BM_OutlineRingsAtRadius896(benchmark::State& state)
{
    constexpr float kRadius = 896.0f;
    const int side = static_cast<int>(2.0f * kRadius + 4.5f) | 1;
    aw::Reference<TpDrawImage> image = TpDrawImage::Create(side, side);
    const PaintColor white{1, 1, 1, 1}, black{0, 0, 0, 1};
    for (auto _ : state) {
        image->fillTile(0, 0, side, side, PaintColor{});
        image->BeginDrawing();
        image->Circle(side * 0.5f, side * 0.5f, kRadius - 0.5f, 0.6f, 30.0f, &white, nullptr, 1.0f, nullptr, 0);
        image->Circle(side * 0.5f, side * 0.5f, kRadius + 0.5f, 0.6f, 30.0f, &black, nullptr, 1.0f, nullptr, 0);
        image->EndDrawing();
        benchmark::DoNotOptimize(image->getDataPtr());
    }
}
BENCHMARK(BM_OutlineRingsAtRadius896)->Unit(benchmark::kMicrosecond);

// A text layer of three lines in three styles, scaled 3: laid out, drawn and given to the layer.
void BM_TextLayerOfThreeStyledLinesAtScale3(benchmark::State& state)
{
    BenchCanvas canvas(1.0f);
    if (!canvas.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    TxtStyle styles[3];
    styles[0].size = 24.0f;
    styles[1].size = 36.0f;
    styles[1].bold = true;
    styles[2].size = 18.0f;
    styles[2].italic = true;
    styles[2].underline = true;
    const char* texts[3] = {"The first line\n", "a bold second one\n", "and a third in italics"};
    aw::Reference<LayerTextObj> text(
        new LayerTextObj(texts, styles, 3, 3.0f, 3.0f, 0.0f, LayerTextObj::Point(0.0f, 0.0f)));
    void* layer = PaintCore.AddTextLayer(text.get(), 40, 40, 0);
    if (!layer) {
        state.SkipWithError("no text layer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TpDrawImage::RenderText(layer));
}
BENCHMARK(BM_TextLayerOfThreeStyledLinesAtScale3)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    TpQtDrawImage::sInstall();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TpDrawImage::sInstallFactory(nullptr);
    return 0;
}
