#pragma once
// Shared by the layer stack tests: a fixture with the fake host installed and the paint manager's
// flags reset, stacks over fake viewers of a chosen size, layers filled from the test's own
// pixel arrays, and pixel reads of the image plane.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "LayerTestSupport.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace LayerStackTestSupport {

// Resets what a test may have left in the paint manager.
inline void resetPaintCore()
{
    PaintCore.m_inBrushStroke = false;
    PaintCore.m_drawingBrushPreview = false;
    PaintCore.m_navigating = false;
    PaintCore.m_displayFilters[0] = PaintCore.m_displayFilters[1] = 1;
    PaintCore.m_displayFilterOverride = false;
    PaintCore.m_dabsDrawn = false;
    PaintCore.m_selectionDrawStyle = 0;
    PaintCore.m_currentStack = nullptr;
}

// The viewers the stacks of a test were given; the test drops the host's own count on each.
inline std::vector<void*>& viewersMade()
{
    static std::vector<void*> viewers;
    return viewers;
}

// A stack over a fake viewer whose viewer image (the image plane) is width by height.
inline aw::Reference<LayerStack> newStack(int width, int height, int slot = 0)
{
    FakePaintHost::sGet().setDefaultViewerSize(width, height);
    ViewerParms parms;
    aw::Reference<LayerStack> stack(new LayerStack(parms, slot));
    viewersMade().push_back(stack->GetViewer());
    return stack;
}

// Drops the host's count on every viewer made (the canvas view's, when its document closes):
// a viewer that no stack holds any more goes.
inline void releaseViewers()
{
    for (void* viewer : viewersMade())
        FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    viewersMade().clear();
}

// A four-channel layer (or one-channel for masks) at offset (x, y), added as the new current
// layer above the current one, its image filled with pixels(x, y) (layer coordinates) over tile.
template <class F>
Layer* addLayer(LayerStack* stack, const ilTile& tile, F pixels, bool mask = false, int x = 0, int y = 0)
{
    const int index = stack->AddLayer(nullptr, nullptr, mask, false, false, false, 0, -2, false, x, y, false);
    Layer* layer = stack->GetLayerFromIndex(index);
    EXPECT_NE(layer, nullptr);
    if (!layer)
        return nullptr;
    LayerTestSupport::writePixels(layer->GetImage(), tile, pixels);
    return layer;
}

// An empty layer (a mask when mask is set) added as the new current layer.
inline Layer* addEmptyLayer(LayerStack* stack, bool mask = false)
{
    return stack->GetLayerFromIndex(
        stack->AddLayer(nullptr, nullptr, mask, false, false, false, 0, -2, false, 0, 0, false));
}

// Every pixel of a four-channel image, row y at [y * width].
inline std::vector<std::uint32_t> readAll(ilImage* image)
{
    const int w = image->getWidth(), h = image->getHeight();
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    EXPECT_EQ(image->getTile3D(0, 0, 0, w, h, 1, out.data()), ilStatusOK);
    return out;
}

// The fake host, installed afresh, and a clean paint manager for every test.
class LayerStackFixture : public testing::Test {
protected:
    void SetUp() override
    {
        host = &FakePaintHost::sInstall();
        resetPaintCore();
    }
    void TearDown() override
    {
        releaseStacks();
        releaseViewers();
        resetPaintCore();
    }
    // A fixture that keeps stacks lets them go here, before the host drops its viewers.
    virtual void releaseStacks() {}

    FakePaintHost* host = nullptr;
};

// The fixture of the suites that work on one stack at a time.
class OneStackFixture : public LayerStackFixture {
protected:
    void releaseStacks() override { stack = nullptr; }
    aw::Reference<LayerStack> stack;
};

} // namespace LayerStackTestSupport
