// The layer work of the canvas commands on a 4000 by 4000 canvas of four layers of opaque noise:
// the image-size scale by 0.5 and by 1.5, and the quarter turn, each with its paint records
// landing in an undo group as in the application. Reports the time and the bytes the group's
// undo holds ("undo MB"). Runs on the calling thread: the worker only adds the wait. Checked
// once before timing: the command changes the current layer, and undoing its group gives the
// layer back.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpPaintCoreCommand.h"
#include "TpRotateCommand.h"
#include "TpScaleCanvasCommand.h"
#include "ViewerParms.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kCommandsBenchSide = 4000;
constexpr int kCommandsBenchLayers = 4;

class CommandsBenchCanvas {
public:
    CommandsBenchCanvas()
    {
        FakePaintHost& host = FakePaintHost::sInstall();
        PaintCore.InitPaintManager();
        if (!PntUndoDB())
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        awUndo::Manager* manager = awUndo::newManager();
        manager->setUndoGroupLimit(0);
        manager->setUndoMemoryLimit(0);
        awUndo::installManager(manager);
        host.setDefaultViewerSize(kCommandsBenchSide, kCommandsBenchSide);
        m_slot = PaintCore.AddLayerStack(ViewerParms());
        LayerStack* stack = PaintCore.GetLayerStack(m_slot);
        m_viewer = stack ? stack->GetViewer() : nullptr;
        host.setCurrentViewer(m_viewer);
        const bool suspended = PaintCore.SuspendUndo(true);
        std::mt19937 random(7);
        std::vector<std::uint32_t> row(static_cast<std::size_t>(kCommandsBenchSide));
        for (int i = 0; stack && i < kCommandsBenchLayers; ++i) {
            const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
            ilImage* image = stack->GetLayerFromIndex(index)->GetImage();
            for (int y = 0; y < kCommandsBenchSide; ++y) {
                for (auto& p : row)
                    p = 0xFF000000u | (static_cast<std::uint32_t>(random()) & 0x00FFFFFFu);
                (void)image->setTile3D(0, y, 0, kCommandsBenchSide, 1, 1, row.data());
            }
        }
        (void)PaintCore.SuspendUndo(suspended);
    }
    ~CommandsBenchCanvas()
    {
        awUndo::installManager(nullptr);
        PaintCore.FlushUndoQueue();
        if (m_slot >= 0)
            PaintCore.DeleteLayerStack(m_slot == PaintCore.GetCurrentLayerStack() ? -2 : m_slot);
        if (m_viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(m_viewer);
    }
    CommandsBenchCanvas(const CommandsBenchCanvas&) = delete;
    CommandsBenchCanvas& operator=(const CommandsBenchCanvas&) = delete;

    int slot() const { return m_slot; }

    // Row y of the current layer as it shows (its offset applied) over the canvas's width; empty
    // when it cannot be read.
    std::vector<std::uint32_t> currentRow(int y) const
    {
        LayerStack* stack = PaintCore.GetLayerStack(m_slot);
        Layer* layer = stack ? stack->GetCurrentLayerPtr() : nullptr;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(kCommandsBenchSide));
        int dx = 0, dy = 0;
        if (layer)
            layer->GetOffset(dx, dy);
        if (!layer || layer->GetImage()->getTile3D(-dx, y - dy, 0, kCommandsBenchSide, 1, 1, row.data()) != ilStatusOK)
            row.clear();
        return row;
    }

private:
    int m_slot = -1;
    void* m_viewer = nullptr;
};

// Times work with a fresh receiving group; between iterations the group is undone and dropped,
// which puts the canvas back as it was.
void runInGroup(benchmark::State& state, const CommandsBenchCanvas& canvas, const std::function<void()>& work)
{
    awUndo::Manager* manager = awUndo::getInstalledManager();
    {
        const std::vector<std::uint32_t> before = canvas.currentRow(1000);
        awUndo::Group* group = manager->newGroup("Bench", false);
        TpPaintCoreCommand::setUndoGroupNoUpdate(group);
        work();
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
        const bool changed = canvas.currentRow(1000) != before;
        (void)manager->undoIt(nullptr);
        manager->clearAllGroups();
        if (before.empty() || !changed || canvas.currentRow(1000) != before) {
            state.SkipWithError("the command does not change the layer, or its undo does not give it back");
            return;
        }
    }
    double bytes = 0.0;
    for (auto _ : state) {
        awUndo::Group* group = manager->newGroup("Bench", false);
        TpPaintCoreCommand::setUndoGroupNoUpdate(group);
        work();
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
        state.PauseTiming();
        bytes = static_cast<double>(group->getNumBytesUsed());
        (void)manager->undoIt(nullptr);
        manager->clearAllGroups();
        state.ResumeTiming();
    }
    state.counters["undo MB"] = bytes / (1024.0 * 1024.0);
}

void BM_TpScaleCanvasCommandScaleLayers(benchmark::State& state)
{
    CommandsBenchCanvas canvas;
    const float factor = static_cast<float>(state.range(0)) / 10.0f;
    runInGroup(state, canvas, [&] { TpScaleCanvasCommand::scaleLayers(factor, factor, canvas.slot(), nullptr); });
}
// The argument is the factor times 10.
BENCHMARK(BM_TpScaleCanvasCommandScaleLayers)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TpRotateCommandPerform(benchmark::State& state)
{
    CommandsBenchCanvas canvas;
    runInGroup(state, canvas, [] { (void)TpRotateCommand::perform(true, nullptr); });
}
BENCHMARK(BM_TpRotateCommandPerform)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
