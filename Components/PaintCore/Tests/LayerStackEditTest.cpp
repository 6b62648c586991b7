// The layer stack's edits: the brush clipping rectangle, clears (plain, through the selection,
// through the layer's own masks), checkers, offsets, the stack offset, screen points, cropping
// and the mask composite.

#include "LayerStackTestSupport.h"

#include <algorithm>

using namespace LayerStackTestSupport;

namespace {

std::uint32_t editPixel(Layer* layer, int x, int y) { return LayerTestSupport::pixel(layer->GetImage(), x, y); }

} // namespace

class LayerStackEdit : public OneStackFixture {};

TEST_F(LayerStackEdit, BrushClippingRectangleFollowsTheCurrentLayer)
{
    stack = newStack(200, 100);
    addEmptyLayer(stack.get());
    addLayer(
        stack.get(), ilTile(0, 0, 0, 1, 1, 1), [](int, int) { return 0u; }, false, 30, -20);
    PaintOps* painter = stack->GetCurrentLayerPainter();
    EXPECT_EQ(painter->GetBrushClippingRect(), ilTile(-256 - 30, -256 + 20, 0, 712, 612, 1));
    stack->SetCurrentLayer(1, false, false);
    stack->GetCurrentLayerPainter();
    EXPECT_EQ(painter->GetBrushClippingRect(), ilTile(-256, -256, 0, 712, 612, 1));
}

TEST_F(LayerStackEdit, OffsetsKeepTheContentTouchingTheCanvas)
{
    stack = newStack(200, 200);
    addLayer(stack.get(), ilTile(0, 0, 0, 50, 50, 1), [](int, int) { return 0xFF0000FFu; });
    const struct {
        float x;
        bool unconstrained;
        float want;
    } cases[] = {{-80.0f, false, -50.0f}, {300.0f, false, 200.0f}, {-80.0f, true, -80.0f}, {300.0f, true, 300.0f}, {75.0f, false, 75.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), c.x, 0.0f, -2, false, c.unconstrained);
        float x = 1.0f, y = 1.0f;
        stack->GetCurrentLayerOffset(x, y, -2);
        EXPECT_EQ(x, c.want);
        EXPECT_EQ(y, 0.0f);
    }
}

TEST_F(LayerStackEdit, TheSameOffsetAgainDamagesNothing)
{
    stack = newStack(200, 200);
    addLayer(stack.get(), ilTile(0, 0, 0, 50, 50, 1), [](int, int) { return 0xFF0000FFu; });
    addEmptyLayer(stack.get());
    stack->SetCurrentLayer(1, true, false);
    // (Drawing the layer read its pages, which grows its bounds to whole pages.)
    const ilTile bounds = stack->GetCurrentLayerPtr()->getLayerBounds(true);
    stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), 20, 10, -2, false, false);
    // The old and new places, on the canvas.
    EXPECT_EQ(*stack->GetUpdateRegion(), ilTile(0, 0, 0, std::min(20 + bounds.nx, 200), std::min(10 + bounds.ny, 200), 1));
    stack->ResetUpdateRegion();
    host->clearCalls();
    stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), 20, 10, -2, true, false);
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    EXPECT_EQ(host->calls(38), 0);
    // An index that names no layer changes nothing either.
    stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), 5, 5, 7, true, false);
    int x = 0, y = 0;
    stack->GetCurrentLayerOffset(x, y, 7);
    EXPECT_EQ(x, 0);
    stack->GetCurrentLayerOffset(x, y, 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 10);
}

TEST_F(LayerStackEdit, CheckersStartBlackAndCoverTheCanvas)
{
    stack = newStack(100, 70);
    Layer* layer = addEmptyLayer(stack.get());
    stack->FillCurrentLayerWithCheckers(30);
    // 4 columns (the last reaching 20 pixels past the canvas) and 3 rows.
    const std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    const struct {
        int x, y;
        std::uint32_t want;
    } cases[] = {{5, 5, black}, {35, 5, white}, {65, 5, black}, {95, 5, white}, {115, 5, white}, {5, 35, white}, {35, 35, black}, {5, 65, black}, {125, 5, 0u}};
    for (const auto& c : cases)
        EXPECT_EQ(editPixel(layer, c.x, c.y), c.want) << c.x << ", " << c.y;
    EXPECT_EQ(host->calls(1), 1);
    stack->FillCurrentLayerWithCheckers(0); // nothing
    EXPECT_EQ(host->calls(1), 1);
}

TEST_F(LayerStackEdit, ClearWithoutSelectionEmptiesTheLayer)
{
    stack = newStack(100, 100);
    for (bool mask : {false, true}) {
        SCOPED_TRACE(mask);
        Layer* layer = addLayer(
            stack.get(), ilTile(10, 10, 0, 30, 30, 1), [](int, int) { return 0xFF4080C0u; }, mask);
        stack->ClearCurrentLayer();
        EXPECT_TRUE(static_cast<ilSmartImage*>(layer->GetImage())->getBounds().empty());
        EXPECT_EQ(layer->GetImage()->getFill().getNumChans(), mask ? 1 : 4);
        EXPECT_EQ(editPixel(layer, 20, 20), 0u);
    }
    // The display shows the cleared layer.
    EXPECT_EQ(readAll(stack->GetImagePlane())[20 * 100 + 20], 0xFFFFFFFFu);
}

TEST_F(LayerStackEdit, ClearThroughTheSelectionKeepsWhatItProtects)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 100, 100, 1), [](int, int) { return 0xFF4080C0u; });
    // The selection protects the left half (255), leaves the right half open (0).
    LayerTestSupport::paint(stack->GetSelectionMaskLayer()->GetImage(), ilTile(0, 0, 0, 50, 100, 1), 255);
    stack->MakeMaskComposite();
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
    stack->ClearCurrentLayer();
    EXPECT_EQ(editPixel(layer, 10, 10), 0xFF4080C0u);
    EXPECT_EQ(editPixel(layer, 80, 10), 0u);
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    EXPECT_EQ(plane[10 * 100 + 10], 0xFF4080C0u);
    EXPECT_EQ(plane[10 * 100 + 80], 0xFFFFFFFFu);
}

TEST_F(LayerStackEdit, ClearImageThroughTheLayersOwnMasks)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 100, 100, 1), [](int, int) { return 0xFF4080C0u; });
    // A mask layer over the top half protects it.
    addLayer(
        stack.get(), ilTile(0, 50, 0, 100, 50, 1), [](int, int) { return 255u; }, true);
    stack->SetCurrentLayer(1, true, false);
    EXPECT_FALSE(stack->IsSelectionMaskInUse());
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        LayerTestSupport::paint(layer->GetImage(), ilTile(0, 0, 0, 100, 100, 1), 0xFF4080C0u);
        if (whole)
            stack->ClearCurrentLayer();
        else
            stack->ClearCurrentLayerImage();
        EXPECT_EQ(editPixel(layer, 10, 80), 0xFF4080C0u);
        EXPECT_EQ(editPixel(layer, 10, 10), 0u);
        // The display follows (through the painter's modified rectangle for the image clear).
        (void)stack->GetUpdateImage(false);
        stack->EndUpdate();
        EXPECT_EQ(readAll(stack->GetImagePlane())[10 * 100 + 10], 0xFFFFFFFFu);
    }
}

TEST_F(LayerStackEdit, MaskCompositeUsesTheSelectionExceptOnTheSelectionItself)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    stack->MakeMaskComposite();
    EXPECT_FALSE(stack->IsSelectionMaskInUse()); // an empty selection restricts nothing
    EXPECT_EQ(stack->GetMaskComposite(), nullptr);
    LayerTestSupport::paint(stack->GetSelectionMaskLayer()->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 255);
    stack->MakeMaskComposite();
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
    // During a stroke nothing changes.
    ilSmartImage* before = stack->GetMaskComposite();
    PaintCore.m_inBrushStroke = true;
    stack->MakeMaskComposite();
    EXPECT_EQ(stack->GetMaskComposite(), before);
    PaintCore.m_inBrushStroke = false;
    // The selection mask layer current: its own masks (none), not itself.
    stack->SetCurrentLayer(2, false, false);
    EXPECT_FALSE(stack->IsSelectionMaskInUse());
    EXPECT_EQ(stack->GetMaskComposite(), nullptr);
    // Clearing the selection empties it: nothing is left to confine painting.
    stack->SetCurrentLayer(1, false, false);
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
    stack->ClearSelectionMask();
    EXPECT_EQ(LayerTestSupport::pixel(stack->GetSelectionMaskLayer()->GetImage(), 5, 5), 0u);
    EXPECT_EQ(stack->GetMaskComposite(), nullptr);
}

TEST_F(LayerStackEdit, StackOffsetFoldsIntoTheLayers)
{
    stack = newStack(100, 100);
    addLayer(
        stack.get(), ilTile(0, 0, 0, 5, 5, 1), [](int, int) { return 0xFF0000FFu; }, false, 3, 4);
    stack->SetLayerStackOffset(10, 20);
    EXPECT_EQ(*stack->GetCanvasBounds(), ilTile(-10, -20, 0, 100, 100, 1));
    stack->NormalizeLayerStackOffset();
    int x = 0, y = 0;
    stack->GetLayerStackOffset(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    stack->GetCurrentLayerOffset(x, y, 1);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 24);
}

TEST_F(LayerStackEdit, ScreenPointsIntoLayerCoordinates)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), 7, 9, -2, false, true);
    stack->SetLayerStackOffset(2, 3);
    LayerStackTransform t;
    t.scaleX = t.scaleY = 2.0f;
    t.RegenMatrix();
    stack->SetTransform(t);
    float x = 40.0f, y = 60.0f;
    stack->ScreenToCurrentLayerCoords(x, y, -2);
    EXPECT_EQ(x, 20.0f - 2.0f - 7.0f);
    EXPECT_EQ(y, 30.0f - 3.0f - 9.0f);
    // An index that names no layer: canvas coordinates.
    x = 40.0f;
    y = 60.0f;
    stack->ScreenToCurrentLayerCoords(x, y, 9);
    EXPECT_EQ(x, 18.0f);
    EXPECT_EQ(y, 27.0f);
}

TEST_F(LayerStackEdit, CroppingKeepsContentInsideAndDropsTheRest)
{
    stack = newStack(100, 100);
    Layer* inside = addLayer(stack.get(), ilTile(10, 10, 0, 20, 20, 1), [](int, int) { return 0xFF0000FFu; });
    stack->CropLayerToBrushClippingRect(inside->GetLayerHandle());
    EXPECT_EQ(static_cast<ilSmartImage*>(inside->GetImage())->getBounds(), ilTile(10, 10, 0, 20, 20, 1));
    EXPECT_EQ(editPixel(inside, 15, 15), 0xFF0000FFu);

    Layer* wide = addLayer(stack.get(), ilTile(-400, 0, 0, 600, 10, 1), [](int, int) { return 0xFF00FF00u; });
    stack->CropLayerToBrushClippingRect(Layer::sHandleFromId(Layer::kCurrentLayer));
    EXPECT_EQ(editPixel(wide, -300, 5), 0u);
    EXPECT_EQ(editPixel(wide, -200, 5), 0xFF00FF00u); // within the 256-pixel margin
    stack->CropLayerToCanvasBounds(Layer::sHandleFromId(Layer::kCurrentLayer));
    EXPECT_EQ(editPixel(wide, -200, 5), 0u);
    EXPECT_EQ(editPixel(wide, 99, 5), 0xFF00FF00u);
    EXPECT_EQ(editPixel(wide, 100, 5), 0u);
}

TEST_F(LayerStackEdit, DuplicateLeavesOutWhatTheMaskProtects)
{
    stack = newStack(100, 100);
    addLayer(stack.get(), ilTile(0, 0, 0, 100, 100, 1), [](int, int) { return 0xFF4080C0u; });
    LayerTestSupport::paint(stack->GetSelectionMaskLayer()->GetImage(), ilTile(0, 0, 0, 50, 100, 1), 255);
    stack->MakeMaskComposite();
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
    stack->DuplicateCurrentLayer(false);
    ASSERT_EQ(stack->GetLayerCount(), 2);
    Layer* copy = stack->GetCurrentLayerPtr();
    EXPECT_EQ(editPixel(copy, 10, 10), 0u);
    EXPECT_EQ(editPixel(copy, 80, 10), 0xFF4080C0u);
    EXPECT_EQ(editPixel(stack->GetLayerFromIndex(1), 10, 10), 0xFF4080C0u);
}

// A rectangle lassoed into the selection, then the layer's pixels in the selection (what Copy
// takes) and the clear through it (Delete; Cut is the two): a pixel the mask protects (255) is
// left exactly as it was and is not copied, an open one (0) is cleared and copied exactly, and a
// pixel of the soft edge is split between the two. Whole rows are compared: a row with soft
// pixels used to dim every protected or open pixel after them, up to the end of the page.
TEST_F(LayerStackEdit, ClearAndCopyThroughARectangleTakeExactlyTheMaskedPixels)
{
    constexpr int kSize = 300; // pages are 128 wide: the layer spans three
    const struct {
        const char* name;
        float x0, y0, x1, y1;
    } rows[] = {
        {"inside one row of pages", 100, 100, 200, 180},
        {"on page edges", 128, 0, 256, 128},
        {"across a page corner", 120, 120, 140, 140},
        {"one pixel high", 20, 50, 280, 51},
        {"one pixel wide", 127, 10, 128, 290},
        {"at the right and bottom edges", 250, 250, 300, 300},
        {"the whole layer", 0, 0, 300, 300},
        {"soft on every side", 10.3f, 20.6f, 140.7f, 131.2f},
    };
    const ilTile all(0, 0, 0, kSize, kSize, 1);
    const auto colour = [](int x, int y) {
        const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u;
        return 0xFF000000u | (v >> 8);
    };
    // The soft edge: the copy's share and what is left add up to the pixel, each channel within
    // the two rounding steps.
    const auto split = [](std::uint32_t d, std::uint32_t copied, std::uint32_t left) {
        for (int c = 0; c < 32; c += 8) {
            const unsigned whole = (d >> c) & 255u, sum = ((copied >> c) & 255u) + ((left >> c) & 255u);
            if (sum > whole || sum + 2 < whole)
                return false;
        }
        return true;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        stack = newStack(kSize, kSize);
        Layer* layer = addLayer(stack.get(), all, colour);
        stack->FillSelectionMask();
        const float corners[] = {row.x0, row.y0, row.x1, row.y0, row.x1, row.y1, row.x0, row.y1};
        ASSERT_EQ(stack->LassoSelection(corners, 4), 1);
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(kSize) * kSize);
        ASSERT_EQ(stack->GetSelectionMaskLayer()->GetImage()->getTile3D(0, 0, 0, kSize, kSize, 1, mask.data()),
                  ilStatusOK);
        ASSERT_LT(std::count(mask.begin(), mask.end(), std::uint8_t{255}), kSize * kSize) << "something is selected";

        int x = 0, y = 0;
        aw::Reference<ilSmartImage> copy = stack->GetLayerImage(x, y, layer->GetLayerHandle(), false, true, true);
        ASSERT_TRUE(copy);
        std::vector<std::uint32_t> copied(static_cast<std::size_t>(kSize) * kSize);
        ASSERT_EQ(copy->getTile3D(-x, -y, 0, kSize, kSize, 1, copied.data()), ilStatusOK);
        stack->ClearCurrentLayer();
        std::vector<std::uint32_t> left(static_cast<std::size_t>(kSize) * kSize);
        ASSERT_EQ(layer->GetImage()->getTile3D(0, 0, 0, kSize, kSize, 1, left.data()), ilStatusOK);

        int wrongCopies = 0, wrongClears = 0;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                const std::size_t n = static_cast<std::size_t>(j) * kSize + i;
                const std::uint32_t d = colour(i, j);
                const unsigned m = mask[n];
                const bool soft = m != 0 && m != 255;
                const bool copyOk = soft ? split(d, copied[n], left[n]) : copied[n] == (m == 0 ? d : 0u);
                const bool clearOk = soft ? copyOk : left[n] == (m == 255 ? d : 0u);
                if (copyOk + clearOk < 2 && wrongCopies + wrongClears < 3)
                    ADD_FAILURE() << "pixel " << i << "," << j << " mask " << m << std::hex << ": was " << d
                                  << ", copied " << copied[n] << ", left " << left[n];
                wrongCopies += copyOk ? 0 : 1;
                wrongClears += clearOk ? 0 : 1;
            }
        EXPECT_EQ(wrongCopies, 0);
        EXPECT_EQ(wrongClears, 0);
    }
}
