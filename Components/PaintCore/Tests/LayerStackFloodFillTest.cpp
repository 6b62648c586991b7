// The layer stack's flood fill: empty layers, fills around a drawing to the canvas edges, the
// click's place (canvas edge, layer offsets), the fill colour, the display of the filled
// region and fills of the selection mask.

#include "LayerStackTestSupport.h"
#include "SketchFloodFillOperation.h"

#include <cstdint>
#include <vector>

using namespace LayerStackTestSupport;

namespace {

std::uint32_t fillPixel(Layer* layer, int x, int y) { return LayerTestSupport::pixel(layer->GetImage(), x, y); }

constexpr std::uint32_t kFillRed = 0xFF0000FFu;
constexpr std::uint32_t kFillBlack = 0xFF000000u;
const PaintColor kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Square outlines (opaque black, 2 pixels wide) of side 20 at (60, 50) and (100, 50).
std::uint32_t twoSquares(int x, int y)
{
    for (const int left : {60, 100}) {
        const int i = x - left, j = y - 50;
        if (i >= 0 && i < 20 && j >= 0 && j < 20 && (i < 2 || i >= 18 || j < 2 || j >= 18))
            return kFillBlack;
    }
    return 0;
}

} // namespace

class LayerStackFloodFill : public OneStackFixture {};

TEST_F(LayerStackFloodFill, EmptyLayerFillsTheCanvasWithPremultipliedColour)
{
    // A colour channel above alpha means straight colour; otherwise it is premultiplied already.
    const struct {
        PaintColor given, want;
        std::uint32_t pixel;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f, 0.5f}, 0x80000080u},
        {{0.5f, 0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f, 0.5f}, 0x80000080u},
        // Straight colour: premultiplied, then channels near 0 and 1 snap.
        {{1.5f, 0.5f, 0.00005f, 0.99f}, {1.0f, 0.5f * 0.99f, 0.0f, 0.99f}, 0xFC007EFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        stack = newStack(120, 90);
        Layer* layer = addEmptyLayer(stack.get());
        stack->DoSmoothFloodFill(40, 40, 0.0f, c.given, false, Layer::sHandleFromId(-2));
        EXPECT_EQ(stack->GetFillColor(), c.want);
        EXPECT_EQ(stack->GetFloodOperation(), nullptr);
        for (const auto& p : {std::pair{0, 0}, std::pair{119, 89}, std::pair{60, 2}})
            EXPECT_EQ(fillPixel(layer, p.first, p.second), c.pixel);
        EXPECT_EQ(fillPixel(layer, 120, 45), 0u);
        EXPECT_TRUE(layer->IsThumbnailDirty());
    }
}

TEST_F(LayerStackFloodFill, EmptyLayerFillKeepsOutOfWhatTheSelectionProtects)
{
    stack = newStack(100, 100);
    Layer* layer = addEmptyLayer(stack.get());
    LayerTestSupport::paint(stack->GetSelectionMaskLayer()->GetImage(), ilTile(0, 0, 0, 50, 100, 1), 255);
    stack->MakeMaskComposite();
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
    stack->DoSmoothFloodFill(80, 10, 0.0f, kRed, false, Layer::sHandleFromId(-2));
    EXPECT_EQ(fillPixel(layer, 10, 10), 0u);
    EXPECT_EQ(fillPixel(layer, 80, 10), kFillRed);
    EXPECT_EQ(fillPixel(layer, 99, 99), kFillRed);
}

TEST_F(LayerStackFloodFill, ClickAwayFromDrawingFillsToCanvasEdgesAndSparesClosedShapes)
{
    stack = newStack(200, 150);
    Layer* layer = addLayer(stack.get(), ilTile(60, 50, 0, 60, 20, 1), twoSquares);
    stack->DoSmoothFloodFill(3, 140, 0.0f, kRed, false, Layer::sHandleFromId(-2));
    for (const auto& p : {std::pair{0, 0}, std::pair{199, 149}, std::pair{0, 149}, std::pair{199, 0},
                          std::pair{90, 60}, std::pair{59, 60}, std::pair{80, 49}})
        EXPECT_EQ(fillPixel(layer, p.first, p.second), kFillRed) << p.first << ", " << p.second;
    // The insides stay empty, the lines stay black (their outer pixels tinted by the rim's
    // coverage of 1 at most).
    EXPECT_EQ(fillPixel(layer, 70, 60), 0u);
    EXPECT_EQ(fillPixel(layer, 110, 60), 0u);
    EXPECT_EQ(fillPixel(layer, 61, 60), kFillBlack);
    EXPECT_EQ(fillPixel(layer, 60, 60) & 0xFFFFFF00u, kFillBlack);
    // Nothing beyond the canvas.
    EXPECT_EQ(fillPixel(layer, 201, 75), 0u);
    // The filled region is on its way to the screen: the host was asked to redraw it.
    EXPECT_EQ(*stack->GetUpdateRegion(), ilTile(0, 0, 0, 200, 150, 1));
    EXPECT_GT(host->calls(14), 0);
}

TEST_F(LayerStackFloodFill, ClickInsideShapeFillsOnlyItsInsideAndShowsEveryChange)
{
    stack = newStack(200, 150);
    Layer* layer = addLayer(stack.get(), ilTile(60, 50, 0, 60, 20, 1), twoSquares);
    std::vector<std::uint32_t> before;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            before.push_back(fillPixel(layer, x, y));
    testing::internal::CaptureStdout();
    stack->DoSmoothFloodFill(108, 57, 0.0f, kRed, false, Layer::sHandleFromId(-2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fillPixel(layer, 102, 52), kFillRed);
    EXPECT_EQ(fillPixel(layer, 117, 67), kFillRed);
    // The redraw covers every pixel the fill changed (the lines' inner pixels, visited at the
    // rim, on all four sides) and stays within the square.
    const ilTile update = *stack->GetUpdateRegion();
    EXPECT_TRUE(ilTile(100, 50, 0, 20, 20, 1).contains(update)) << update.x << " " << update.nx;
    int changed = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            if (fillPixel(layer, x, y) != before[static_cast<std::size_t>(y) * 200 + x]) {
                ++changed;
                EXPECT_TRUE(update.contains(ilTile(x, y, 0, 1, 1, 1))) << x << ", " << y;
            }
    EXPECT_EQ(changed, 16 * 16 + 4 * 16); // not the corners: the fill is four-connected
}

TEST_F(LayerStackFloodFill, ClickPlacementFollowsCanvasEdgeAndLayerOffset)
{
    // The layer sits at (30, 20): its pixel (x, y) shows at canvas (x + 30, y + 20). The click
    // is rounded by adding 0.5 and truncating toward zero, so -1 still counts, -2 does not.
    const struct {
        int x, y;
        bool fills;
    } cases[] = {{200, 75, true}, {201, 75, false}, {100, 150, true}, {100, 151, false}, {-1, 10, true}, {-2, 10, false}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        stack = newStack(200, 150);
        Layer* layer = addLayer(
            stack.get(), ilTile(30, 30, 0, 60, 20, 1), [](int x, int y) { return twoSquares(x + 30, y + 20); }, false, 30,
            20);
        stack->DoSmoothFloodFill(c.x, c.y, 0.0f, kRed, false, Layer::sHandleFromId(-2));
        // Canvas (5, 5) is layer pixel (-25, -15).
        EXPECT_EQ(fillPixel(layer, -25, -15), c.fills ? kFillRed : 0u);
        EXPECT_EQ(fillPixel(layer, 45, 35), 0u); // inside the first square (canvas 75, 55)
        if (c.fills) {
            EXPECT_EQ(fillPixel(layer, 169, 129), kFillRed); // canvas (199, 149)
            EXPECT_EQ(*stack->GetUpdateRegion(), ilTile(0, 0, 0, 200, 150, 1));
        }
    }
}

TEST_F(LayerStackFloodFill, TransparentSeedSeesOnlyAlpha)
{
    // Colour left in fully transparent pixels (as an eraser may leave it) does not stop a fill
    // from a transparent seed; the half-transparent frame does.
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(10, 10, 0, 60, 60, 1), [](int x, int y) -> std::uint32_t {
        if (x == 10 || x == 69 || y == 10 || y == 69)
            return 0x80000000u;
        return static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) | 0x00FF0000u;
    });
    stack->DoSmoothFloodFill(40, 40, 0.0f, kRed, false, Layer::sHandleFromId(-2));
    EXPECT_EQ(fillPixel(layer, 11, 11), kFillRed);
    EXPECT_EQ(fillPixel(layer, 68, 68), kFillRed);
    EXPECT_EQ(fillPixel(layer, 40, 25), kFillRed);
    EXPECT_EQ(fillPixel(layer, 5, 5), 0u);
}

TEST_F(LayerStackFloodFill, SelectionMaskFillBlendsSingleBytes)
{
    stack = newStack(300, 280);
    addEmptyLayer(stack.get());
    stack->ClearSelectionMask();
    Layer* selection = stack->GetSelectionMaskLayer();
    ASSERT_NE(selection, nullptr);
    // A selected bar across page borders; the fill goes around it.
    LayerTestSupport::paint(selection->GetImage(), ilTile(120, 0, 0, 20, 200, 1), 255);
    stack->DoSmoothFloodFill(30, 30, 0.0f, PaintColor{1.0f, 0.0f, 0.0f, 0.5f}, false, selection->GetLayerHandle());
    EXPECT_EQ(fillPixel(selection, 30, 30), 128u);
    EXPECT_EQ(fillPixel(selection, 127, 250), 128u);
    EXPECT_EQ(fillPixel(selection, 299, 279), 128u);
    EXPECT_EQ(fillPixel(selection, 130, 100), 255u);
    // The empty current layer was not touched.
    EXPECT_EQ(fillPixel(stack->GetCurrentLayerPtr(), 30, 30), 0u);
}

TEST_F(LayerStackFloodFill, MissingLayerOrSeedOffCanvasDoNothing)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(10, 10, 0, 20, 20, 1), [](int, int) { return kFillBlack; });
    host->clearCalls();
    stack->DoSmoothFloodFill(50, 50, 0.0f, kRed, false, Layer::sHandleFromId(12345));
    stack->DoSmoothFloodFill(-5, 50, 0.0f, kRed, false, Layer::sHandleFromId(-2));
    EXPECT_EQ(fillPixel(layer, 50, 50), 0u);
    EXPECT_EQ(host->calls(14), 0);
    EXPECT_EQ(host->calls(1), 0);
}

TEST_F(LayerStackFloodFill, AllLayersFillSamplesTheCompositeAndRevertsToBasicFill)
{
    // The drawing is on the bottom layer; the fill goes into the layer above it, which sits at
    // (7, 3), and sees the white background where every layer is transparent.
    stack = newStack(200, 150);
    stack->SetBackgroundColor(PaintColor{1.0f, 1.0f, 1.0f, 1.0f}, true);
    addLayer(stack.get(), ilTile(60, 50, 0, 60, 20, 1), twoSquares);
    Layer* target = addLayer(
        stack.get(), ilTile(0, 0, 0, 1, 1, 1), [](int, int) { return 0u; }, false, 7, 3);
    testing::internal::CaptureStdout();
    stack->DoSmoothFloodFill(110, 60, 0.0f, kRed, true, Layer::sHandleFromId(-2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reverting to BasicFill!\n");
    // Canvas (110, 60) is inside the second square: layer pixel (103, 57).
    EXPECT_EQ(fillPixel(target, 103, 57), kFillRed);
    EXPECT_EQ(fillPixel(target, 96, 50), kFillRed); // canvas (103, 53)
    // Not the square's lines, not its outside, not the other square.
    EXPECT_EQ(fillPixel(target, 93, 57), 0u); // canvas (100, 60)
    EXPECT_EQ(fillPixel(target, 20, 20), 0u);
    EXPECT_EQ(fillPixel(target, 63, 57), 0u); // canvas (70, 60)
    // The bottom layer is left alone.
    EXPECT_EQ(fillPixel(stack->GetLayerFromIndex(1), 110, 60), 0u);
    EXPECT_EQ(stack->GetFloodOperation(), nullptr);
}
