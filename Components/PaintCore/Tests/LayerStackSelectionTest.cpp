// The layer stack's selection: subtracting coverage, protecting everything, showing and hiding,
// the display opacity, cropping a layer.

#include "LayerStackTestSupport.h"
#include "awMemAllocator.h"

#include <cmath>
#include <cstdlib>

using namespace LayerStackTestSupport;
using LayerTestSupport::paint;
using LayerTestSupport::pixel;

namespace {

// A one-channel coverage image with 255 over tile.
aw::Reference<ilSmartImage> selectionCoverage(const ilTile& tile)
{
    aw::Reference<ilSmartImage> image = LayerTestSupport::image(1);
    paint(image.get(), tile, 255u);
    return image;
}

// Every byte of the selection mask over tile.
std::vector<std::uint8_t> selectionBytes(LayerStack* stack, const ilTile& tile)
{
    // One byte is kept per pixel, so this suits one-channel images only. Rows follow each other:
    // pixel (x, y) lies at (y - tile.y) * tile.nx + (x - tile.x).
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tile.nx) * tile.ny);
    // A check that does not stop is needed here, since the stopping ASSERT form returns without a
    // value and cannot be used in a function that has a result.
    EXPECT_EQ(stack->GetSelectionMaskLayer()->GetImage()->getTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1,
                                                                    out.data()),
              ilStatusOK);
    return out;
}

// The largest block asked of awMemAllocator while installed.
unsigned long selectionLargestBlock = 0;
// The hooks are plain function pointers and carry no state of their own, which is why the
// high-water mark is a variable of the file.
void* selectionAlloc(unsigned long size)
{
    selectionLargestBlock = std::max(selectionLargestBlock, size);
    return std::malloc(size);
}
void* selectionRealloc(void* p, unsigned long size)
{
    // The new total size counts, not the growth, so a buffer enlarged in small steps still shows
    // its full size.
    selectionLargestBlock = std::max(selectionLargestBlock, size);
    return std::realloc(p, size);
}
// Blocks allocated before the watch may be released through this hook, and blocks allocated during
// it may be released after it. The hooks it replaces must therefore use the malloc heap too.
bool selectionFree(void* p, unsigned long)
{
    std::free(p);
    return true;
}

// The hooks above, installed for a scope.
class SelectionAllocatorWatch {
public:
    SelectionAllocatorWatch()
    {
        // The hooks in force are saved before the new ones go in, or the destructor would have
        // nothing to put back. The mark is cleared in between, so it holds only requests made in
        // this scope.
        awMemAllocator::getMemAllocator(m_alloc, m_realloc, m_free);
        selectionLargestBlock = 0;
        awMemAllocator::setMemAllocator(selectionAlloc, selectionRealloc, selectionFree);
    }
    // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
    ~SelectionAllocatorWatch() { awMemAllocator::setMemAllocator(m_alloc, m_realloc, m_free); }

private:
    awMemAllocator::AllocFunction m_alloc = nullptr;
    awMemAllocator::ReallocFunction m_realloc = nullptr;
    awMemAllocator::FreeFunction m_free = nullptr;
};

} // namespace

class LayerStackSelection : public OneStackFixture {};

TEST_F(LayerStackSelection, SubtractRoundsTheMoveHalfAwayFromZero)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    stack->ClearSelectionMask();
    Layer* selection = stack->GetSelectionMaskLayer();
    ASSERT_NE(selection, nullptr);
    aw::Reference<ilSmartImage> coverage = selectionCoverage(ilTile(20, 20, 0, 4, 4, 1));
    // The halves tell the rounding rules apart: rounding to even would give 0 for 0.5 and -2 for
    // -2.5, and adding a half and taking the floor would give 0 for -0.5.
    const struct {
        float dx;
        int moved;
    } cases[] = {{0.5f, 1}, {-0.5f, -1}, {0.49f, 0}, {-0.49f, 0}, {1.5f, 2}, {-2.5f, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        // Subtractions add up in the mask, so each case starts from a full one; otherwise the area
        // opened by the case before would still read 0.
        stack->FillSelectionMask();
        // The y move is the opposite of the x move, so each case tries both signs. For 1.5 the
        // tile at 20 to 23 opens columns 22 to 25 and rows 18 to 21.
        stack->SubtractFromSelection(coverage.get(), c.dx, -c.dx);
        // The scan takes the second row of the moved tile and reaches past both its ends for each
        // case: the open columns lie between 17 (move -3) and 25 (move 2).
        for (int i = 15; i < 30; ++i) {
            const bool open = i >= 20 + c.moved && i < 24 + c.moved;
            ASSERT_EQ(pixel(selection->GetImage(), i, 21 - c.moved), open ? 0u : 255u) << i;
        }
    }
}

TEST_F(LayerStackSelection, FillProtectsThePlaneAndASubtractionOpensExactlyTheErasedArea)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    stack->ClearSelectionMask();
    Layer* selection = stack->GetSelectionMaskLayer();
    stack->FillSelectionMask();
    // The point is far off the 100 by 100 canvas: filling protects the whole plane, not only the
    // canvas. In the mask 255 protects and 0 is open.
    EXPECT_EQ(pixel(selection->GetImage(), -5000, 7000), 255u);
    // Partial coverage opens partly.
    aw::Reference<ilSmartImage> coverage = selectionCoverage(ilTile(10, 10, 0, 5, 3, 1));
    paint(coverage.get(), ilTile(15, 10, 0, 1, 3, 1), 128u);
    stack->SubtractFromSelection(coverage.get(), 0.0f, 0.0f);
    // The window leaves a margin around the coverage, which spans columns 10 to 15 and rows 10 to
    // 12, so a spill by one pixel on a side would show.
    for (int j = 8; j < 15; ++j)
        for (int i = 8; i < 18; ++i) {
            const bool inside = j >= 10 && j < 13 && i >= 10 && i < 15;
            // Column 15 was painted with 128, so 255 - 128 = 127 remains; the check allows 1
            // either way for rounding.
            const bool half = j >= 10 && j < 13 && i == 15;
            const std::uint32_t v = pixel(selection->GetImage(), i, j);
            if (half)
                EXPECT_NEAR(static_cast<int>(v), 127, 1);
            else
                ASSERT_EQ(v, inside ? 0u : 255u) << i << "," << j;
        }
    // A subtraction must leave the value outside the coverage alone, even far from it.
    EXPECT_EQ(pixel(selection->GetImage(), 5000, -7000), 255u);
    // The selection now confines painting.
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
}

TEST_F(LayerStackSelection, ActiveStateShowsAndConfines)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    stack->ClearSelectionMask();
    stack->FillSelectionMask();
    aw::Reference<ilSmartImage> coverage = selectionCoverage(ilTile(10, 10, 0, 5, 5, 1));
    stack->SubtractFromSelection(coverage.get(), 0.0f, 0.0f);
    Layer* selection = stack->GetSelectionMaskLayer();
    ASSERT_NE(stack->GetSelMaskImg(), nullptr);
    // This is the selection layer's own image, not a copy, so later changes of the mask show
    // through the pointer.
    EXPECT_EQ(stack->GetSelMaskImg(), selection->GetImage());

    // Switching off clears both states of the layer, active and visible, and the stack then gives
    // out no selection image.
    stack->SetSelectionMaskActive(false);
    EXPECT_FALSE(selection->IsMaskActive());
    EXPECT_FALSE(selection->IsVisible());
    EXPECT_EQ(stack->GetSelMaskImg(), nullptr);
    EXPECT_FALSE(stack->IsSelectionMaskInUse());

    // Active again while already shown: painting is confined again all the same.
    selection->SetVisible(true);
    // The layer is visible already, so this call changes only the active state; the mask composite
    // must not depend on a change of visibility to come back.
    stack->SetSelectionMaskActive(true);
    EXPECT_TRUE(selection->IsMaskActive());
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
    EXPECT_NE(stack->GetMaskComposite(), nullptr);

    selection->SetOffset(3.0f, -4.0f);
    int x = 0, y = 0;
    stack->GetSelMaskOffset(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
}

TEST_F(LayerStackSelection, DisplayOpacityAppliesOnlyToAShownSelection)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    stack->ClearSelectionMask();
    Layer* selection = stack->GetSelectionMaskLayer();
    // Hiding comes first, as the new default must then be stored without reaching the layer.
    selection->SetVisible(false);
    const float before = selection->GetMaskDisplayOpacity();
    // Emptied here so that the check below sees only what the opacity call adds: a hidden
    // selection needs no redraw.
    stack->ResetUpdateRegion();
    stack->SetSelectionDefaultDisplayOpacity(0.25f);
    // Exact comparison is fine, since 0.25 and 0.75 have exact float values.
    EXPECT_EQ(stack->GetSelectionDefaultDisplayOpacity(), 0.25f);
    EXPECT_EQ(selection->GetMaskDisplayOpacity(), before);
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    selection->SetVisible(true);
    stack->SetSelectionDefaultDisplayOpacity(0.75f);
    EXPECT_EQ(selection->GetMaskDisplayOpacity(), 0.75f);
}

TEST_F(LayerStackSelection, CropKeepsOnlyTheTileInCanvasCoordinates)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(
        stack.get(), ilTile(0, 0, 0, 40, 40, 1), [](int, int) { return 0xFF00FF00u; }, false, 10, 20);
    // The added layer becomes the current one, so the crops below must find their layer by its
    // handle.
    addEmptyLayer(stack.get());
    // A tile that covers the content changes nothing.
    stack->CropLayer(ilTile(0, 0, 0, 100, 100, 1), layer->GetLayerHandle());
    EXPECT_EQ(pixel(layer->GetImage(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(layer->GetImage(), 39, 39), 0xFF00FF00u);
    // Canvas (20, 30) to (30, 40) is layer (10, 10) to (20, 20).
    stack->CropLayer(ilTile(20, 30, 0, 10, 10, 1), layer->GetLayerHandle());
    // The points lie on both sides of the edges: 10 and 19 are the first and last kept, while 9
    // and 20 are just outside. Cropped pixels read 0.
    const struct {
        int x, y;
        bool kept;
    } cases[] = {{10, 10, true}, {19, 19, true}, {9, 10, false}, {20, 15, false}, {15, 9, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(pixel(layer->GetImage(), c.x, c.y), c.kept ? 0xFF00FF00u : 0u);
    }
    // A handle that names no layer does nothing.
    stack->CropLayer(ilTile(0, 0, 0, 1, 1, 1), Layer::sHandleFromId(123456));
    EXPECT_EQ(pixel(layer->GetImage(), 10, 10), 0xFF00FF00u);
}

TEST_F(LayerStackSelection, LassoOpensTheEnclosedArea)
{
    stack = newStack(100, 80);
    addEmptyLayer(stack.get());
    stack->FillSelectionMask();
    const float square[] = {10.0f, 10.0f, 40.0f, 10.0f, 40.0f, 30.0f, 10.0f, 30.0f};
    // The count is in points, not floats: 8 floats make 4 points. The first point is not repeated
    // at the end; the outline closes by itself.
    EXPECT_EQ(stack->LassoSelection(square, 4), 1);
    Layer* selection = stack->GetSelectionMaskLayer();
    EXPECT_TRUE(selection->IsMaskActive());
    EXPECT_TRUE(selection->IsVisible());
    EXPECT_EQ(pixel(selection->GetImage(), 20, 20), 0u);
    EXPECT_EQ(pixel(selection->GetImage(), 5, 5), 255u);
    EXPECT_EQ(pixel(selection->GetImage(), 45, 20), 255u);
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
}

TEST_F(LayerStackSelection, LassoAtWholeCoordinatesEqualsTheLassoMovedByANudge)
{
    stack = newStack(100, 80);
    addEmptyLayer(stack.get());
    const float nudge = 0.003921569f;
    const ilTile area(0, 0, 0, 100, 80, 1);
    const float whole[] = {10.0f, 12.0f, 52.5f, 20.25f, 30.75f, 60.0f};
    float moved[6];
    for (int i = 0; i < 6; ++i)
        moved[i] = whole[i] + nudge;
    stack->FillSelectionMask();
    ASSERT_EQ(stack->LassoSelection(whole, 3), 1);
    const std::vector<std::uint8_t> first = selectionBytes(stack.get(), area);
    // The second lasso needs the same full mask as the first, or the two results would not be
    // comparable.
    stack->FillSelectionMask();
    ASSERT_EQ(stack->LassoSelection(moved, 3), 1);
    EXPECT_EQ(selectionBytes(stack.get(), area), first);
    // Pixel (30, 30) lies inside the triangle, which at that height runs from about x = 18 to 47.
    // Without this check two untouched masks would also compare equal.
    EXPECT_LT(first[static_cast<std::size_t>(30) * 100 + 30], 255u);
}

TEST_F(LayerStackSelection, LassoFarOffTheCanvasOrWithoutPointsStaysWithinTheClippingArea)
{
    const int width = 120, height = 90;
    stack = newStack(width, height);
    addEmptyLayer(stack.get());
    stack->FillSelectionMask();
    const ilTile area(0, 0, 0, width, height, 1);
    const std::vector<std::uint8_t> full = selectionBytes(stack.get(), area);
    // Installed after the stack and the reference bytes are made, so their allocations do not
    // count towards the limit checked at the end.
    SelectionAllocatorWatch watch;
    // No points: nothing happens.
    EXPECT_EQ(stack->LassoSelection(nullptr, 0), 0);
    const float one[] = {5.0f, 5.0f};
    EXPECT_EQ(stack->LassoSelection(one, 0), 0);
    EXPECT_EQ(selectionBytes(stack.get(), area), full);
    // One point: an 8 by 8 tile whose coverage is 0 changes nothing.
    EXPECT_EQ(stack->LassoSelection(one, 1), 1);
    // The call reports 1 although no byte changed, so the result does not tell whether the
    // selection differs.
    EXPECT_EQ(selectionBytes(stack.get(), area), full);
    // A triangle reaching a billion pixels out covers the canvas's lower right part.
    // (The scan never sees the far coordinates, so it never miscounts a crossing and complains.)
    const float far[] = {20.0f, 20.0f, 1e9f, 20.0f, 20.0f, 1e9f};
    testing::internal::CaptureStdout();
    EXPECT_EQ(stack->LassoSelection(far, 3), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The triangle's corner is at (20, 20) and it opens to the lower right, so (60, 60) is inside
    // and (10, 10) is not.
    EXPECT_EQ(pixel(stack->GetSelectionMaskLayer()->GetImage(), 60, 60), 0u);
    EXPECT_EQ(pixel(stack->GetSelectionMaskLayer()->GetImage(), 10, 10), 255u);
    // And one that encloses the whole area from far outside it.
    stack->FillSelectionMask();
    const float around[] = {-1e9f, -1e9f, 1e9f, -1e9f, 1e9f, 1e9f, -1e9f, 1e9f};
    EXPECT_EQ(stack->LassoSelection(around, 4), 1);
    EXPECT_EQ(pixel(stack->GetSelectionMaskLayer()->GetImage(), 0, 0), 0u);
    EXPECT_EQ(pixel(stack->GetSelectionMaskLayer()->GetImage(), width - 1, height - 1), 0u);
    // A point that is not a number is left out: the others still make a polygon.
    stack->FillSelectionMask();
    const float odd[] = {10.0f, 10.0f, std::nanf(""), 50.0f, 50.0f, 10.0f, 50.0f, 50.0f};
    EXPECT_EQ(stack->LassoSelection(odd, 4), 1);
    // Without its second point the polygon is (10, 10), (50, 10), (50, 50), which contains (40,
    // 20).
    EXPECT_EQ(pixel(stack->GetSelectionMaskLayer()->GetImage(), 40, 20), 0u);
    // The limit is (120 + 512) * (90 + 512) = 380464 bytes and holds for every lasso above, since
    // the mark only grows. A buffer as large as the far polygons' bounds would exceed it by many
    // orders of magnitude.
    EXPECT_LE(selectionLargestBlock, static_cast<unsigned long>(width + 512) * (height + 512));
}
