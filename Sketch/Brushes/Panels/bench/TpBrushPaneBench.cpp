// The brush pane with its library open over a recording window factory and the interface
// pictures the build draws (read from a folder by the resource manager): a full update pass of the
// pane with the factory library and with 18 full user brush sets, at scale 1 and 2; one drag move
// of a library brush over a quick slot (the drop test, then the pass that draws the preview); and
// opening the library with every icon picture dropped first (a cold cache: each icon is read and
// decoded again).

#include "TpBrushLayouts.h"
#include "TpBrushPane.h"
#include "TpBrushPaneController.h"

#include "PaintManager.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpBrush.h"
#include "TpBrushManager.h"
#include "TpBrushPanePictures.h"
#include "TpBrushPictures.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpLayerPanePictures.h"
#include "TpPaneMgr.h"
#include "TpPanePictures.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"
#include "awBenchAllocations.h"
#include "awFolderResourceManager.h"
#include "awTestTempFolder.h"
#include "awUIImageUtil.h"
#include "awUINativeControl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The pictures of the pane written once per process into a folder, read by a folder manager.
struct BrushPaneBenchPictures {
    BrushPaneBenchPictures()
    {
        const awString::IString path(folder.path().c_str(), awString::eUTF8);
        ok = !TpBrushPanePictures::writeAll(path).failed() && !TpBrushPictures::writeAll(path).failed() &&
             !TpPanePictures::writeAll(path).failed() && !TpLayerPanePictures::writeAll(path).failed();
        manager = std::make_unique<awFolderResourceManager>(path);
    }
    awTest::TempFolder folder;
    std::unique_ptr<awFolderResourceManager> manager;
    bool ok = false;
};

BrushPaneBenchPictures& brushPaneBenchPictures()
{
    static BrushPaneBenchPictures pictures;
    return pictures;
}

double s_brushPaneBenchNow = 0.0;
double brushPaneBenchClock() { return s_brushPaneBenchNow; }

// The engine with a drawing of its own, as the program has it when the pane shows.
struct BrushPaneBenchCanvas {
    void open()
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&brushPaneBenchClock);
        view = std::make_unique<TpMemoryCanvasView>(640, 480);
        (void)view->createCanvas();
    }
    void close()
    {
        const bool suspended = PaintCore.SuspendUndo(true);
        if (view && view->layerStackHandle() >= 0)
            PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
    }
    std::unique_ptr<TpMemoryCanvasView> view;
};

// A realized pane with its library open; userSets full user sets added to the factory library.
struct BrushPaneBench {
    explicit BrushPaneBench(int userSets, float scale)
    {
        canvas.open();
        awResourceManager::installPlatformManager(brushPaneBenchPictures().manager.get());
        awResourceManager::makeMeTheOne();
        TpBrushPresets& store = *TpBrushPresets::theOne();
        store.reset();
        for (int s = 0; s < userSets; ++s) {
            (void)store.insertGroup(awString::IString(), store.getGroupCount() - 1, false);
            const int g = store.getGroupCount() - 1;
            for (int i = 0; i < 36; ++i) {
                awBrushPreset values = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eBrush);
                std::uint32_t id = 0;
                (void)store.createBrush(g, values, values, id, false, false, awString::IString());
            }
        }
        (void)TpBrushManager::instance().getQuickAccessBrushes(true);
        (void)TpBrush::SetAndEnqueueBrush(0);
        world.main.setFrame(awUI::Rectangle(0, 0, 1680, 1050));
        TpBrushPaneController::sDestroy();
        pane = TpPaneMgr::instance()->brushPane();
        world.realize(*pane);
        pane->setScaleFactor(scale);
        pane->onToggleLibrary();
        const awUI::Rectangle f = pane->getFrame();
        target = awUI::awUIImageUtil::create(static_cast<int>(f.width() * scale), static_cast<int>(f.height() * scale), nullptr);
        pass();
    }
    ~BrushPaneBench()
    {
        TpPaneMgr::instance()->closeAllPanes();
        TpBrushPaneController::sDestroy();
        awResourceManager::installPlatformManager(nullptr);
        canvas.close();
    }
    void pass()
    {
        aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(pane, target.get()));
        pane->visit(ctx.get());
    }
    awLinear::Point2 middleOf(awUI::WindowLayoutItem* item)
    {
        awUI::Rectangle r;
        TpPaneUtil::itemRegion(pane, item, r);
        return awLinear::Point2(r.x() + r.width() / 2, r.y() + r.height() / 2);
    }

    BrushPaneBenchCanvas canvas;
    PaneWorld world;
    TpBrushPane* pane = nullptr;
    aw::Reference<awUI::Image> target;
};

void BM_BrushPaneUpdatePass(benchmark::State& state)
{
    if (!brushPaneBenchPictures().ok) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    BrushPaneBench bench(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
    const long before = awBench::allocationCount();
    for (auto _ : state)
        bench.pass();
    state.counters["allocs/pass"] = benchmark::Counter(static_cast<double>(awBench::allocationCount() - before),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["groups"] = static_cast<double>(bench.pane->groupContainer()->groups().size());
}
BENCHMARK(BM_BrushPaneUpdatePass)
    ->ArgsProduct({{0, 18}, {1, 2}})
    ->ArgNames({"userSets", "scale"})
    ->Unit(benchmark::kMillisecond);

// One move of a dragged library brush over the top quick slot: the drop test alone, and with the
// pass that draws the drop preview.
void BM_BrushPaneDragMove(benchmark::State& state)
{
    if (!brushPaneBenchPictures().ok) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    BrushPaneBench bench(0, 1.0f);
    TpBrushPane* pane = bench.pane;
    TpBrushGroupLayout* first = pane->groupContainer()->groups()[0];
    TpBrushLayoutItem* dragged = first->subgroups()[0]->items()[3];
    const awLinear::Point2 from = bench.middleOf(dragged);
    awUI::MouseEvent over = move(from, from);
    pane->onMouseEvent(over);
    awUI::MouseEvent down = press(from, from);
    pane->onMouseEvent(down);
    const awLinear::Point2 slots[2] = {bench.middleOf(pane->brushLines()[0]->items()[0]),
                                       bench.middleOf(pane->brushLines()[0]->items()[1])};
    const bool withPass = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        const awLinear::Point2 to = slots[i++ & 1];
        awUI::MouseEvent step = drag(to, to);
        pane->onMouseEvent(step);
        if (withPass)
            bench.pass();
    }
    if (!pane->isDragOverTarget())
        state.SkipWithError("the drag is not over a quick slot");
    awUI::MouseEvent up = release(slots[0], slots[0]);
    pane->onMouseEvent(up);
}
BENCHMARK(BM_BrushPaneDragMove)->Arg(0)->Arg(1)->ArgName("withPass")->Unit(benchmark::kMicrosecond);

// Opening the library and drawing it with every representation's pictures dropped first.
void BM_BrushPaneOpenLibraryColdIcons(benchmark::State& state)
{
    if (!brushPaneBenchPictures().ok) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    BrushPaneBench bench(0, static_cast<float>(state.range(0)));
    TpBrushPane* pane = bench.pane;
    pane->hideLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        TpPaneUtil::resetLayoutRep(*pane->rootLayout());
        state.ResumeTiming();
        pane->onToggleLibrary();
        bench.pass();
        state.PauseTiming();
        pane->hideLibrary();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrushPaneOpenLibraryColdIcons)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

} // namespace
