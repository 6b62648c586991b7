// Adding a layer as the user does (the request, its recorded action, the engine's layer and its
// layer-stack undo record, the pane refresh) on a 4000 by 3000 canvas of ten layers, each
// holding a 1000 by 1000 patch of opaque noise. The pane is a view that only counts its
// refreshes. Between iterations the addition is undone and its group dropped, outside the timing.

#include "FakeLinks.h"
#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpLayerPaneController.h"
#include "TpLayerPaneView.h"
#include "TpLayersEditorController.h"
#include "TpPaintCoreCommand.h"
#include "ViewerParms.h"
#include "awUndoManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kAddLayerWidth = 4000;
constexpr int kAddLayerHeight = 3000;
constexpr int kAddLayerLayers = 10;
constexpr int kPatchSide = 1000;

// Stands in for the pane so that no drawing is timed. Only updateAllLayout is counted; an
// updateActiveLayer call leaves the count as it was.
class BenchPaneView final : public TpLayerPaneView {
public:
    TpPane* pane() override { return nullptr; }
    bool isVisible() override { return true; }
    void updateAllLayout(bool, bool) override { ++refreshes; }
    void updateActiveLayer(int) override {}
    void getLayerPosition(int, int& x, int& y) override { x = y = 0; }
    long refreshes = 0;
};

void BM_AddLayer(benchmark::State& state)
{
    FakePaintHost& host = FakePaintHost::sInstall();
    PaintCore.InitPaintManager();
    // The benchmark library may call this function several times in one process while it settles
    // the iteration count, so an undo list that is already there is kept.
    if (!PntUndoDB())
        (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
    awUndo::Manager* manager = awUndo::newManager();
    manager->setUndoGroupLimit(0);
    manager->setUndoMemoryLimit(0);
    awUndo::installManager(manager);
    ScopedFakeLinks links;
    TpPanelLink::sInstall(nullptr);

    host.setDefaultViewerSize(kAddLayerWidth, kAddLayerHeight);
    const int slot = PaintCore.AddLayerStack(ViewerParms());
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    // Kept apart from the stack because it is released at the end, after the stack has been
    // deleted.
    void* viewer = stack ? stack->GetViewer() : nullptr;
    host.setCurrentViewer(viewer);
    // Undo is suspended while the ten layers are built and filled; the former state is put back
    // after the loop.
    const bool suspended = PaintCore.SuspendUndo(true);
    // The fixed seed gives the same noise on each call.
    std::mt19937 random(11);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(kPatchSide));
    for (int i = 0; stack && i < kAddLayerLayers; ++i) {
        const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        ilImage* image = stack->GetLayerFromIndex(index)->GetImage();
        // The modulus keeps a whole patch on the canvas. The last layer, i = 9, starts at 2700,
        // 1800 and ends at 3700, 2800, inside 4000 by 3000.
        const int x0 = (i * 300) % (kAddLayerWidth - kPatchSide);
        const int y0 = (i * 200) % (kAddLayerHeight - kPatchSide);
        for (int y = 0; y < kPatchSide; ++y) {
            for (auto& p : row)
                p = 0xFF000000u | (static_cast<std::uint32_t>(random()) & 0x00FFFFFFu);
            (void)image->setTile3D(x0, y0 + y, 0, kPatchSide, 1, 1, row.data());
        }
    }
    (void)PaintCore.SuspendUndo(suspended);
    (void)PaintCore.SetCurrentLayer(5, slot, false, false);

    TpLayerPaneController::sDestroy();
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    BenchPaneView view;
    controller->setView(&view);
    for (auto _ : state) {
        controller->handleMenuSelection(TpLayersEditorController::eAddLayer);
        state.PauseTiming();
        // The count is read before the undo takes the layer away again. SkipWithError does not
        // leave the loop body, so the undo below still runs.
        if (PaintCore.GetLayerCount(slot) != kAddLayerLayers + 1)
            state.SkipWithError("no layer was added");
        (void)manager->undoIt(nullptr);
        // Without this the history would carry over from one iteration to the next.
        manager->clearAllGroups();
        state.ResumeTiming();
    }
    // The total is divided by the iterations. It covers the untimed part too, so a refresh caused
    // by the undo is counted as well.
    state.counters["pane refreshes"] = benchmark::Counter(static_cast<double>(view.refreshes),
                                                          benchmark::Counter::kAvgIterations);
    // The view is a local of this function, so the controller lets go of it before it goes out of
    // scope.
    controller->setView(nullptr);
    TpLayerPaneController::sDestroy();
    awUndo::installManager(nullptr);
    PaintCore.FlushUndoQueue();
    PaintCore.DeleteLayerStack(slot == PaintCore.GetCurrentLayerStack() ? -2 : slot);
    if (viewer)
        host.table().UnReferenceViewer(viewer);
}
BENCHMARK(BM_AddLayer)->Unit(benchmark::kMillisecond);

} // namespace
