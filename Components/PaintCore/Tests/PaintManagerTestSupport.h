#pragma once
// Shared by the tests of the paint manager and paint undo: the fake host installed, PaintCore
// started once and reset to an empty engine around every test, the paint undo list installed
// with a counting callback, canvases made through PaintCore's slots, and pixel reads.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace PaintManagerTestSupport {

// The serial numbers the paint-undo callback was told, in order.
inline std::vector<unsigned>& undoSerials()
{
    static std::vector<unsigned> serials;
    return serials;
}

inline bool countingUndoCallback(unsigned serial)
{
    undoSerials().push_back(serial);
    return true;
}

// The paint undo list with the counting callback, installed on first use. When other tests of
// the process installed a list of their own first, the counting list takes its place, since a
// list's callback is fixed.
inline PntUndoList& undoList()
{
    PntUndoList* list = PaintUndoList();
    if (list && list->GetCallback() == &countingUndoCallback)
        return *list;
    if (!PntUndoDB() && SetupPntUndoList(&countingUndoCallback))
        return *PaintUndoList();
    // Nobody keeps the other list: its users ask PntUndoDB() each time.
    delete PntUndoDB();
    static PntUndoList* const counting = new PntUndoList(&countingUndoCallback);
    SetPntUndoDatabase(counting);
    return *counting;
}

// Every pixel of a four-channel image over tile, row by row from the bottom.
inline std::vector<std::uint32_t> readPixels(ilImage* image, const ilTile& tile)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(tile.nx) * tile.ny);
    EXPECT_EQ(image->getTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, out.data()), ilStatusOK);
    return out;
}

// Pixels of a layer's colour image over tile.
inline std::vector<std::uint32_t> layerPixels(Layer* layer, const ilTile& tile)
{
    return readPixels(layer->GetImage(), tile);
}

inline bool anyNonZero(const std::vector<std::uint32_t>& pixels)
{
    for (std::uint32_t p : pixels)
        if (p != 0)
            return true;
    return false;
}

// The fake host installed afresh and PaintCore back to an empty engine for every test.
class PaintManagerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        host = &FakePaintHost::sInstall();
        PaintCore.InitPaintManager();
        (void)undoList();
        resetEngine();
        undoSerials().clear();
        host->clearCalls();
    }
    void TearDown() override
    {
        resetEngine();
        for (void* viewer : m_viewers)
            host->table().UnReferenceViewer(viewer);
        m_viewers.clear();
    }

    // Nothing of an earlier test survives: no stroke, no stacks, no records, no timers, default
    // brush and stroke settings and flags.
    void resetEngine()
    {
        if (PaintCore.InBrushStroke())
            PaintCore.EndBrushStroke();
        PaintCore.EndCurrentProxy();
        const bool suspended = PaintCore.SuspendUndo(true);
        (void)suspended;
        for (int slot = 0; slot < PaintManager::kStackSlots; ++slot)
            if (slot != PaintCore.GetCurrentLayerStack())
                PaintCore.DeleteLayerStack(slot);
        PaintCore.DeleteLayerStack(PaintManager::kCurrentSlot);
        PaintCore.SuspendUndo(false);
        PaintCore.m_blurBrush = PaintCore.m_sharpenBrush = false;
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
        PaintCore.m_symmetryStopsAtCentre = false;
        PaintCore.m_applicationMethod = 0;
        PaintCore.m_previewProxyPending = false;
        PaintCore.m_dabsDrawn = false;
        PaintCore.m_navigating = false;
        PaintCore.m_swapRedBlue = false;
        PaintCore.SetCanvasLimits(PaintManager::kDefaultLargestSide, PaintManager::kDefaultLargestArea);
        PaintCore.m_strokeParameters = StrokeParameters();
        PaintCore.m_brush = BrushParameters();
        PaintCore.StopTimers();
        undoList().FlushUndoDatabase();
        undoSerials().clear();
    }

    // A canvas of width by height through PaintCore (made current) with layers empty layers;
    // its slot.
    int addCanvas(int width, int height, int layers = 1)
    {
        host->setDefaultViewerSize(width, height);
        const int slot = PaintCore.AddLayerStack(ViewerParms());
        EXPECT_GE(slot, 0);
        if (slot < 0)
            return slot;
        m_viewers.push_back(PaintCore.GetViewer(slot));
        LayerStack* stack = PaintCore.GetLayerStack(slot);
        for (int i = 0; i < layers; ++i)
            (void)stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        return slot;
    }

    // A brush of radius r0..r1 and opacity o0..o1 in colour (r, g, b) with the airbrush profile,
    // and stroke settings that go with it.
    static void setBrush(float r0, float r1, float o0, float o1, float r = 0.0f, float g = 0.0f, float b = 1.0f)
    {
        BrushParameters brush;
        brush.profile.type = BrushProfile::eAirbrush;
        brush.color[0] = r;
        brush.color[1] = g;
        brush.color[2] = b;
        brush.color[3] = 1.0f;
        brush.minRadius = r0;
        brush.maxRadius = r1;
        brush.minOpacity = o0;
        brush.maxOpacity = o1;
        PaintCore.SetBrushParameters(brush, true);
        StrokeParameters stroke;
        stroke.largestRadius = r1;
        stroke.largestOpacity = o1;
        PaintCore.SetStrokeParameters(stroke);
    }

    // One straight stroke of n samples from (x0, y0) to (x1, y1) at a constant radius; false when
    // the stroke did not begin.
    static bool paintLine(float x0, float y0, float x1, float y1, float radius, int n = 8, float opacity = 1.0f)
    {
        PaintCore.BeginBrushStroke();
        if (!PaintCore.InBrushStroke())
            return false;
        for (int i = 0; i < n; ++i) {
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            PaintCore.AddStrokePoint(x0 + t * (x1 - x0), y0 + t * (y1 - y0), radius, opacity, 1.0f, 0.0f, false,
                                     false);
        }
        PaintCore.EndBrushStroke();
        return true;
    }

    FakePaintHost* host = nullptr;

private:
    std::vector<void*> m_viewers;
};

} // namespace PaintManagerTestSupport
