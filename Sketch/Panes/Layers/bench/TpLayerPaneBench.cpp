// The layer pane: a full rebuild of its list (rows, list layout, scroll bar and pane height) for
// 10, 50 and 200 layers at scale 1 and 2 over a recording factory; and one live step of the
// opacity drag (the engine's opacity and the document marked) on a 4000 by 3000 canvas of ten
// layers.

#include "FakeLinks.h"
#include "FakePaintHost.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "TpLayerPane.h"
#include "TpLayerPaneController.h"
#include "TpLayersEditorController.h"
#include "TpLayersLayout.h"
#include "TpPaintCoreCommand.h"
#include "TpPaneMgr.h"
#include "TpPaneTestSupport.h"
#include "ViewerParms.h"
#include "awUndoManager.h"

#include <benchmark/benchmark.h>

namespace {

// A stack of layers of width by height, current, with the engine and an undo manager set up.
struct BenchStack {
    BenchStack(int width, int height, int layers) : host(FakePaintHost::sInstall())
    {
        PaintCore.InitPaintManager();
        if (!PntUndoDB())
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        manager = awUndo::newManager();
        manager->setUndoGroupLimit(0);
        manager->setUndoMemoryLimit(0);
        awUndo::installManager(manager);
        TpPanelLink::sInstall(nullptr);
        host.setDefaultViewerSize(width, height);
        slot = PaintCore.AddLayerStack(ViewerParms());
        LayerStack* stack = PaintCore.GetLayerStack(slot);
        viewer = stack ? stack->GetViewer() : nullptr;
        host.setCurrentViewer(viewer);
        const bool suspended = PaintCore.SuspendUndo(true);
        while (stack && PaintCore.GetLayerCount(slot) < layers)
            (void)stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        (void)PaintCore.SuspendUndo(suspended);
        TpLayerPaneController::sDestroy();
    }
    ~BenchStack()
    {
        TpLayerPaneController::sDestroy();
        awUndo::installManager(nullptr);
        PaintCore.FlushUndoQueue();
        PaintCore.DeleteLayerStack(slot == PaintCore.GetCurrentLayerStack() ? -2 : slot);
        if (viewer)
            host.table().UnReferenceViewer(viewer);
    }
    FakePaintHost& host;
    ScopedFakeLinks links;
    awUndo::Manager* manager = nullptr;
    int slot = -1;
    void* viewer = nullptr;
};

void BM_LayerListRefresh(benchmark::State& state)
{
    TpRecordingResources resources;
    PaneWorld world;
    BenchStack stack(64, 48, static_cast<int>(state.range(0)));
    TpLayerPane* pane = TpPaneMgr::instance()->layerPane();
    world.realize(*pane);
    pane->setScaleFactor(static_cast<float>(state.range(1)));
    for (auto _ : state)
        pane->updateAllLayout(true, true);
    if (pane->list()->numShownRows() != state.range(0))
        state.SkipWithError("the list does not show every layer");
    TpPaneMgr::instance()->closeAllPanes();
}
BENCHMARK(BM_LayerListRefresh)
    ->ArgsProduct({{10, 50, 200}, {1, 2}})
    ->ArgNames({"layers", "scale"})
    ->Unit(benchmark::kMicrosecond);

void BM_OpacityDragStep(benchmark::State& state)
{
    BenchStack stack(4000, 3000, 10);
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    if (!controller->startChangeTransparency())
        state.SkipWithError("the drag did not start");
    float value = 0.0f;
    for (auto _ : state) {
        controller->doChangeTransparency(value, false);
        value = value >= 1.0f ? 0.0f : value + 0.01f;
    }
    controller->stopChangeTransparency();
}
BENCHMARK(BM_OpacityDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
