#pragma once
// Shared by the tests of the layer operations: canvases added to the global paint manager over
// the fake host, with its paint undo list installed and emptied around every test.

#include "LayerStackTestSupport.h"
#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "PntUndoOper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace LayerOpsTestSupport {

class PaintCoreFixture : public LayerStackTestSupport::LayerStackFixture {
protected:
    void SetUp() override
    {
        LayerStackFixture::SetUp();
        (void)SetupPntUndoList(nullptr);
        PaintCore.FlushUndoQueue();
        (void)PaintCore.SuspendUndo(false);
    }
    void releaseStacks() override
    {
        PaintCore.FlushUndoQueue();
        const bool suspended = PaintCore.SuspendUndo(true);
        for (int slot = 0; slot < PaintManager::kStackSlots; ++slot)
            if (PaintCore.GetLayerStack(slot))
                PaintCore.DeleteLayerStack(slot == PaintCore.GetCurrentLayerStack() ? -2 : slot);
        (void)PaintCore.SuspendUndo(suspended);
        PaintCore.FlushUndoQueue();
    }
    // A new current canvas of width by height over a fake viewer; its slot.
    int newCanvas(int width, int height)
    {
        host->setDefaultViewerSize(width, height);
        ViewerParms parms;
        const int slot = PaintCore.AddLayerStack(parms);
        EXPECT_GE(slot, 0);
        if (LayerStack* stack = PaintCore.GetLayerStack(slot)) {
            LayerStackTestSupport::viewersMade().push_back(stack->GetViewer());
            // The host shows the new canvas: whole-canvas undo records act only on it.
            host->setCurrentViewer(stack->GetViewer());
        }
        return slot;
    }
    LayerStack* current() const { return PaintCore.GetCurrentLayerStackPtr_Private_(); }
    // Records in the paint undo list.
    static int records() { return PntUndoDB() ? PntUndoDB()->GetCount() : 0; }
    // The newest record's name ("SidStroke", "SidLayerStack", "SidCombo"), "" without one.
    static std::string newestName()
    {
        if (!PntUndoDB() || PntUndoDB()->GetRecords().empty())
            return "";
        return PntUndoDB()->GetRecords().back()->getName();
    }
    // Undoes the newest record.
    static void undoNewest()
    {
        ASSERT_TRUE(PntUndoDB() && !PntUndoDB()->GetRecords().empty());
        PntUndoDB()->GetRecords().back()->UndoOper(nullptr);
    }
    // Undoes the records after the first count, newest first.
    static void undoSince(int count)
    {
        ASSERT_NE(PntUndoDB(), nullptr);
        const auto& list = PntUndoDB()->GetRecords();
        int left = static_cast<int>(list.size()) - count;
        for (auto it = list.rbegin(); it != list.rend() && left > 0; ++it, --left)
            (*it)->UndoOper(nullptr);
    }
    // The full composite of the current canvas.
    static std::vector<std::uint32_t> composite()
    {
        aw::Reference<ilSPMemoryImg> image = PaintCore.GetCompositeImage(-2);
        EXPECT_NE(image.get(), nullptr);
        return image ? LayerStackTestSupport::readAll(image.get()) : std::vector<std::uint32_t>();
    }
};

} // namespace LayerOpsTestSupport
