// The paint manager's flood fill: the undo record around the stack's fill, fills during a proxy
// (no record; the operation stays on the stack until the next fill) and an empty slot.

#include "LayerStackTestSupport.h"
#include "PntUndoDatabase.h"
#include "PntUndoStroke.h"
#include "ProxyParameters.h"
#include "SketchFloodFillOperation.h"

#include <cstdint>

using namespace LayerStackTestSupport;

namespace {

bool floodUndoCallback(unsigned int) { return true; }

// A closed square outline (opaque black, 2 pixels wide) of side 20 at (40, 40).
std::uint32_t floodSquare(int x, int y)
{
    const int i = x - 40, j = y - 40;
    return (i >= 0 && i < 20 && j >= 0 && j < 20 && (i < 2 || i >= 18 || j < 2 || j >= 18)) ? 0xFF000000u : 0u;
}

constexpr std::uint32_t kManagerRed = 0xFF0000FFu;

} // namespace

class PaintManagerFloodFill : public LayerStackFixture {
protected:
    void SetUp() override
    {
        LayerStackFixture::SetUp();
        (void)SetupPntUndoList(&floodUndoCallback);
        ASSERT_NE(PntUndoDB(), nullptr);
        PntUndoDB()->FlushUndoDatabase();
        host->setDefaultViewerSize(120, 100);
        ViewerParms parms;
        slot = PaintCore.AddLayerStack(parms);
        ASSERT_GE(slot, 0);
        stack = PaintCore.GetLayerStack(slot);
        viewersMade().push_back(stack->GetViewer());
        layer = addLayer(stack, ilTile(40, 40, 0, 20, 20, 1), floodSquare);
    }
    void releaseStacks() override
    {
        if (slot >= 0)
            PaintCore.DeleteLayerStack(slot);
        PntUndoDB()->FlushUndoDatabase();
    }

    int slot = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

TEST_F(PaintManagerFloodFill, FillIsRecordedAndUndoes)
{
    const int before = PntUndoDB()->GetCount();
    PaintCore.DoSmoothFloodFill(50, 50, 0.0f, PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, false, Layer::sHandleFromId(-2), slot);
    ASSERT_EQ(PntUndoDB()->GetCount(), before + 1);
    PntUndoStroke* record = PaintCore.GetPendingFillRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(PntUndoDB()->GetRecords().back().get(), record);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 50, 50), kManagerRed);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 10, 10), 0u);

    bool redraw = false;
    record->UndoOper(&redraw);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 50, 50), 0u);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 40, 45), 0xFF000000u);
    record->RedoOper(&redraw);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 50, 50), kManagerRed);
}

TEST_F(PaintManagerFloodFill, FillDuringProxyKeepsOperationAndMakesNoRecord)
{
    ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
    int index = -2;
    stack->BeginProxy(parameters, 1, &index);
    ASSERT_TRUE(stack->InProxy());
    const int before = PntUndoDB()->GetCount();
    PaintCore.DoSmoothFloodFill(50, 50, 0.0f, PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, false, Layer::sHandleFromId(-2), slot);
    EXPECT_EQ(PntUndoDB()->GetCount(), before);
    // The operation stays for the proxy's display until the next fill replaces it.
    SketchFloodFillOperation* first = stack->GetFloodOperation();
    ASSERT_NE(first, nullptr);
    // The region is in the pixels of the layer's working image; on the canvas it is the inside
    // of the square with the lines' inner pixels, visited at the rim.
    const auto onCanvas = [this](SketchFloodFillOperation* operation) {
        ilTile region;
        operation->GetFillBoundingRegion(region);
        region.x += layer->getXOffset();
        region.y += layer->getYOffset();
        return region;
    };
    EXPECT_EQ(onCanvas(first), ilTile(41, 41, 0, 17, 17, 1));
    PaintCore.DoSmoothFloodFill(5, 5, 0.0f, PaintColor{0.0f, 0.0f, 1.0f, 1.0f}, false, Layer::sHandleFromId(-2), slot);
    ASSERT_NE(stack->GetFloodOperation(), nullptr);
    EXPECT_EQ(onCanvas(stack->GetFloodOperation()), ilTile(0, 0, 0, 120, 100, 1));
    stack->EndProxy();
    EXPECT_EQ(PntUndoDB()->GetCount(), before);
}

TEST_F(PaintManagerFloodFill, EmptySlotOnlyTellsTheUser)
{
    host->clearCalls();
    const int before = PntUndoDB()->GetCount();
    PaintCore.DoSmoothFloodFill(50, 50, 0.0f, PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, false, Layer::sHandleFromId(-2), 77);
    EXPECT_EQ(host->calls(40), 1);
    EXPECT_EQ(host->lastStatusText(), "No image layer present. Please create a new Image Layer before using Floodfill.");
    EXPECT_EQ(PntUndoDB()->GetCount(), before);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 50, 50), 0u);
}
