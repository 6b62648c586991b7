// The layer pane: a full rebuild of its list (rows, list layout, scroll bar and pane height) for
// 10, 50 and 200 layers at scale 1 and 2 over a recording factory; the pane's update after each
// change a person makes, from 1 to 32,767 layers (the most a file holds): a newly opened stack,
// a layer added, deleted or moved, a scroll by a step and by a page, the thumbnail refresh, the
// first refresh of a loaded stack (every layer given its flags and name card), a step of a thumb
// drag down the scroll bar through the pane's events; and
// one live step of the opacity drag (the engine's opacity and the document marked) on a 4000 by
// 3000 canvas of ten layers.

#include "FakeLinks.h"
#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "TpLayerLayout.h"
#include "TpLayerPane.h"
#include "TpLayerPaneController.h"
#include "TpLayersEditorController.h"
#include "TpLayersLayout.h"
#include "TpPaintCoreCommand.h"
#include "TpPaneMgr.h"
#include "TpPaneScrollBar.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"
#include "ViewerParms.h"
#include "awUndoManager.h"

#include <benchmark/benchmark.h>

#include <string>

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

// Each row on the screen names its own layer, and there is one.
bool rowsNameTheirLayers(TpLayerPane* pane)
{
    int shown = 0;
    for (TpLayerLayout* row : pane->list()->rows()) {
        if (!row->isVisible())
            continue;
        ++shown;
        const std::string name = "LayerPane.layerLayout" + std::to_string(row->getLayerIndex());
        if (name != row->name().asChar())
            return false;
    }
    return shown > 0;
}

enum PaneStep { eOpen,
                eAdd,
                eDelete,
                eMove,
                eScrollStep,
                eScrollPage,
                eThumbnails,
                eFirstOpen,
                eThumbDrag };

// A thumb drag down the pane's scroll bar as the pointer makes it: pressed at the thumb's middle
// with the list at its top, then a point down at each step until the bar's end. The bar is laid
// out at each step, as drawing it does.
class ThumbDrag {
public:
    explicit ThumbDrag(TpLayerPane* pane) : m_pane(pane) {}
    void pressAtTheTop()
    {
        m_pane->onSliderScroll(nullptr, 0.0);
        TpPaneScrollBar* bar = m_pane->scrollBar();
        bar->update();
        awUI::Rectangle thumb, track;
        (void)TpPaneUtil::itemRegion(m_pane, bar->slider(), thumb);
        (void)TpPaneUtil::itemRegion(m_pane, bar->container(), track);
        m_at = awLinear::Point2(thumb.x() + thumb.width() / 2, thumb.y() + thumb.height() / 2);
        m_end = track.y() - 1;
        send(move(m_at));
        send(press(m_at, m_at));
    }
    // False once the pointer has passed the bar's end (the drag released).
    bool step()
    {
        m_at.y -= 1;
        send(drag(m_at, m_at));
        if (m_at.y >= m_end)
            return true;
        send(release(m_at, m_at));
        return false;
    }

private:
    void send(awUI::MouseEvent e)
    {
        m_pane->onMouseEvent(e);
        m_pane->scrollBar()->update();
    }
    TpLayerPane* m_pane;
    awLinear::Point2 m_at;
    double m_end = 0;
};

// Every layer as a file loads it: without the flags and name card its row's first drawing gives.
void forgetRowState(int slot)
{
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    for (int i = 1; stack != nullptr && i <= stack->GetLayerCount(); ++i)
        if (Layer* layer = stack->GetLayerFromIndex(i)) {
            layer->SetAuxImage(nullptr);
            layer->SetEdited(false);
        }
}

// One step of kind, alternating its direction with odd so that the stack stays as it was.
void paneStep(TpLayerPane* pane, int kind, bool odd)
{
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    switch (kind) {
    case eOpen:
    case eFirstOpen: pane->updateAllLayout(true, true); break;
    case eAdd:
    case eDelete:
        controller->handleMenuSelection((kind == eAdd) != odd ? TpLayersEditorController::eAddLayer
                                                              : TpLayersEditorController::eDeleteLayer);
        break;
    case eMove: {
        const int current = controller->displayedCurrentLayer();
        controller->reorderLayers(current, odd ? current + 1 : current - 1);
        break;
    }
    case eScrollStep:
        if (odd)
            pane->onScrollUp(nullptr, 0);
        else
            pane->onScrollDown(nullptr, 0);
        break;
    case eScrollPage: pane->onSliderScroll(nullptr, odd ? 0.45 : 0.55); break;
    // Where the engine's thumbnail delay ends (the layer panel's refresh).
    case eThumbnails: controller->updateLayerPane(false); break;
    }
}

// The pane shown over a stack of range(0) layers, the middle layer current and the list
// scrolled to it; then the step of range(1), timed (the add and delete steps time only their own
// kind, the step undoing it untimed; the first open times a refresh after every layer's name
// card and flags were dropped, untimed).
void BM_LayerPaneUpdate(benchmark::State& state)
{
    TpRecordingResources resources;
    PaneWorld world;
    const int layers = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    BenchStack stack(64, 48, layers);
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    TpLayerPane* pane = TpPaneMgr::instance()->layerPane();
    world.realize(*pane);
    (void)PaintCore.SetCurrentLayer((layers + 1) / 2, stack.slot, true, false);
    controller->updateLayerPane(true);
    pane->onSliderScroll(nullptr, 0.5);
    // The delete step deletes a layer added first.
    paneStep(pane, kind, kind == eDelete);
    paneStep(pane, kind, kind != eDelete);
    if (!rowsNameTheirLayers(pane) || PaintCore.GetLayerCount(stack.slot) != layers) {
        state.SkipWithError("the rows do not show their own layers");
        return;
    }
    ThumbDrag thumbDrag(pane);
    if (kind == eThumbDrag) {
        // Once down the whole bar: the list ends at its last row, each row showing its layer.
        thumbDrag.pressAtTheTop();
        while (thumbDrag.step()) {
        }
        if (!rowsNameTheirLayers(pane) || pane->list()->getVisibleRect().y() != 0 || pane->list()->getLayer(1) == nullptr) {
            state.SkipWithError("the drag does not bring the last row");
            return;
        }
        thumbDrag.pressAtTheTop();
    }
    bool odd = false;
    for (auto _ : state) {
        if (kind == eThumbDrag) {
            if (!thumbDrag.step()) {
                state.PauseTiming();
                thumbDrag.pressAtTheTop();
                state.ResumeTiming();
            }
            continue;
        }
        if (kind == eDelete || kind == eFirstOpen) {
            state.PauseTiming();
            if (kind == eDelete)
                paneStep(pane, kind, true);
            else
                forgetRowState(stack.slot);
            state.ResumeTiming();
        }
        paneStep(pane, kind, odd);
        if (kind == eAdd) {
            state.PauseTiming();
            paneStep(pane, kind, !odd);
            state.ResumeTiming();
        } else if (kind != eDelete) {
            odd = !odd;
        }
    }
    TpPaneMgr::instance()->closeAllPanes();
}
BENCHMARK(BM_LayerPaneUpdate)
    ->ArgsProduct({{1, 10, 1000, 2048, 32767},
                   {eOpen, eAdd, eDelete, eMove, eScrollStep, eScrollPage, eThumbnails, eFirstOpen, eThumbDrag}})
    ->ArgNames({"layers", "step"})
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
