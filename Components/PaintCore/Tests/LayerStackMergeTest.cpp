// The layer stack's merges (one layer into the one below, every layer into the lowest), the full
// composite of the canvas and the bounds of what is visible.

#include "LayerStackTestSupport.h"

#include <algorithm>
#include <vector>

using namespace LayerStackTestSupport;
using LayerTestSupport::pixel;

namespace {

// Side of the square canvas. mergeCanvas reads exactly this many rows and columns, so a stack in
// these tests has to be made with the same side.
constexpr int kMergeSide = 64;
// Every flag bit but the background colour's.
constexpr unsigned kMergeLayersOnly = ~0x8000u;

// An opaque layer covering the canvas with a pattern.
Layer* mergeOpaqueLayer(LayerStack* stack)
{
    return addLayer(stack, ilTile(0, 0, 0, kMergeSide, kMergeSide, 1), LayerTestSupport::patternValue);
}

// A translucent square (premultiplied) at canvas (x, y), side 20.
Layer* mergeTranslucent(LayerStack* stack, int x, int y, std::uint32_t value)
{
    return addLayer(stack, ilTile(x, y, 0, 20, 20, 1), [value](int, int) { return value; });
}

// A stencil layer (one channel, value 255 over tile) above the current layer.
Layer* mergeStencilLayer(LayerStack* stack, const ilTile& tile, std::uint8_t value = 255)
{
    const int index = stack->AddLayer(nullptr, nullptr, false, true, false, false, 0, -2, false, 0, 0, false);
    Layer* layer = stack->GetLayerFromIndex(index);
    EXPECT_NE(layer, nullptr);
    // The EXPECT above does not leave the function, so the pointer is tested again before its
    // image is used.
    if (layer)
        LayerTestSupport::paint(layer->GetImage(), tile, value);
    return layer;
}

// The canvas of a four-channel layer (its pixels at canvas coordinates), or of an image at the
// origin.
std::vector<std::uint32_t> mergeCanvas(ilImage* image, int dx = 0, int dy = 0)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kMergeSide) * kMergeSide);
    // The read starts at minus the offset because canvas pixel c lies at image pixel c - offset:
    // with an offset of 10, canvas x 10 is image x 0. Canvas (x, y) lands at index y * kMergeSide
    // + x. Each element takes one pixel of four 8-bit channels, so a one-channel image must not
    // come here.
    EXPECT_EQ(image->getTile3D(-dx, -dy, 0, kMergeSide, kMergeSide, 1, out.data()), ilStatusOK);
    return out;
}
std::vector<std::uint32_t> mergeCanvas(Layer* layer)
{
    return mergeCanvas(layer->GetImage(), layer->getXOffset(), layer->getYOffset());
}

// CompositeAll of the layers, read over the canvas.
std::vector<std::uint32_t> mergeComposite(LayerStack* stack, unsigned flagMask = kMergeLayersOnly)
{
    // The reference takes its count before unref gives back the one that came with the call; the
    // other way round, the image could be gone before it is read. The reference lets go on return,
    // after mergeCanvas has copied the pixels out.
    aw::Reference<ilSmartImage> all(stack->CompositeAll(flagMask));
    all->unref(); // CompositeAll's count is ours; the reference holds its own
    return mergeCanvas(all.get());
}

// Where two canvases differ first (-1 when they are equal), for a readable failure.
int mergeFirstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    // An index i stands for canvas pixel (i % 64, i / 64). When one vector is the beginning of the
    // other, the shorter length is given as the first difference.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

} // namespace

class LayerStackMerge : public OneStackFixture {};

TEST_F(LayerStackMerge, ASourcePixelLandsAtItsCanvasPlace)
{
    stack = newStack(kMergeSide, kMergeSide);
    Layer* target = addEmptyLayer(stack.get());
    // The pixel is at (0, 0) of the source's own image and the offset of 10 puts it at canvas x
    // 10. A merge that ignored the offset would leave it at (0, 0), which is checked to be clear.
    Layer* source = addLayer(
        stack.get(), ilTile(0, 0, 0, 1, 1, 1), [](int, int) { return 0xFF0000FFu; }, false, 10, 0);
    // Far beyond where a stroke may reach (the canvas and a margin): cropped before the merge.
    LayerTestSupport::paint(source->GetImage(), ilTile(400, 0, 0, 1, 1, 1), 0xFF00FF00u);
    // The source as the current layer, as the paint manager names it.
    stack->MergeLayers(Layer::sHandleFromId(Layer::kCurrentLayer), target->GetLayerHandle(), true);
    EXPECT_EQ(stack->GetLayerCount(), 1);
    EXPECT_EQ(stack->GetCurrentLayerPtr(), target);
    EXPECT_EQ(pixel(target->GetImage(), 10, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(target->GetImage(), 0, 0), 0u);
    EXPECT_EQ(pixel(target->GetImage(), 410, 0), 0u);
}

// With an opaque receiving layer at opacity 1, a merge and a flatten keep exactly the picture the
// layers made, stencil layers or not.
TEST_F(LayerStackMerge, MergesKeepThePicture)
{
    const struct {
        const char* name;
        bool stencilOnTarget; // a stencil layer hides part of the receiving layer
        bool stencilOnSource;
        bool translucentStencil;
        float sourceOpacity;
        PSDBlendMode mode;
        bool filled; // both layers hold a colour beyond their bounds
    } cases[] = {
        {"plain", false, false, false, 1.0f, kPSDNormal, false},
        {"source at half opacity, multiplied", false, false, false, 0.5f, kPSDMultiply, false},
        {"stencil layer above the target", true, false, false, 1.0f, kPSDNormal, false},
        {"translucent stencil above the target", true, false, true, 0.7f, kPSDNormal, false},
        {"stencil layers above both", true, true, false, 1.0f, kPSDNormal, false},
        {"colour beyond the bounds", true, false, false, 0.5f, kPSDNormal, true},
    };
    for (const bool flatten : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (flatten ? "flatten: " : "merge: ") << c.name);
            stack = newStack(kMergeSide, kMergeSide);
            Layer* target = c.filled ? addLayer(stack.get(), ilTile(0, 0, 0, 32, 64, 1), LayerTestSupport::patternValue)
                                     : mergeOpaqueLayer(stack.get());
            if (c.stencilOnTarget)
                mergeStencilLayer(stack.get(), ilTile(5, 5, 0, c.filled ? 50 : 30, 20, 1),
                                  c.translucentStencil ? 100 : 255);
            Layer* source = mergeTranslucent(stack.get(), 20, 10, 0x80402010u);
            if (c.filled) {
                // The grey is opaque, so the receiving layer stays opaque beyond its 32 painted
                // columns too; the faint fill is translucent and premultiplied. The stencil is 50
                // columns wide in this case, 5 to 54, so it also hides part of the fill.
                const std::uint32_t grey = 0xFF808080u, faint = 0x40102030u;
                ASSERT_EQ(target->GetImage()->setFill(ilPixel(ilUChar, 4, &grey)), ilStatusOK);
                ASSERT_EQ(source->GetImage()->setFill(ilPixel(ilUChar, 4, &faint)), ilStatusOK);
            }
            source->SetOpacity(c.sourceOpacity);
            source->SetLayerBlendMode(c.mode);
            if (c.stencilOnSource)
                mergeStencilLayer(stack.get(), ilTile(25, 0, 0, 10, 64, 1));
            // The picture is taken while the layers, opacities, modes and stencils are still
            // apart. Taken after the merge, it would only compare the result with itself.
            const std::vector<std::uint32_t> picture = mergeComposite(stack.get());

            if (flatten)
                stack->MergeAllLayers(true);
            else
                stack->MergeLayers(source->GetLayerHandle(), target->GetLayerHandle(), true);
            EXPECT_EQ(stack->GetLayerCount(), 1);
            // Fatal, because the checks below read through target; had another layer survived
            // instead, that pointer could be dangling.
            ASSERT_EQ(stack->GetCurrentLayerPtr(), target);
            EXPECT_EQ(target->GetOpacity(), 1.0f);
            const std::vector<std::uint32_t> merged = mergeCanvas(target);
            const int at = mergeFirstDifference(merged, picture);
            // The streamed text is evaluated only when the check fails, so -1 is not used as an
            // index here, and as both vectors have 64 * 64 elements any other value is below their
            // size.
            EXPECT_EQ(at, -1) << std::hex << merged[at] << " for " << picture[at];
            EXPECT_EQ(mergeFirstDifference(mergeComposite(stack.get()), picture), -1);
            // Lets go of the stack before the next round; otherwise newStack would build the next
            // one while this one is still alive.
            stack = nullptr;
        }
    }
}

TEST_F(LayerStackMerge, AHiddenSourceIsMergedAndTheViewerUpdated)
{
    stack = newStack(kMergeSide, kMergeSide);
    Layer* target = addEmptyLayer(stack.get());
    Layer* source = mergeTranslucent(stack.get(), 0, 0, 0xFF00FF00u);
    source->SetVisible(false);
    // Forgets the calls made while the layers were set up, so the count below is the merge's own.
    host->clearCalls();
    stack->MergeLayers(Layer::sHandleFromId(Layer::kCurrentLayer), target->GetLayerHandle(), true);
    EXPECT_EQ(pixel(target->GetImage(), 5, 5), 0xFF00FF00u);
    EXPECT_EQ(host->calls(14), 1); // the viewer is asked to update
    EXPECT_TRUE(target->IsVisible());
}

TEST_F(LayerStackMerge, MergesThatCannotHappenChangeNothing)
{
    stack = newStack(kMergeSide, kMergeSide);
    Layer* bottom = mergeTranslucent(stack.get(), 0, 0, 0xFF0000FFu);
    Layer* top = mergeTranslucent(stack.get(), 0, 0, 0xFF00FF00u);
    // Hidden so that the visibility check in the last case means something: it passes only if the
    // refused merge has also shown the layer it made current.
    bottom->SetVisible(false);
    const struct {
        const char* name;
        void* upper;
        void* lower;
        bool targetTurnsCurrent;
    } cases[] = {
        {"no upper layer", Layer::sHandleFromId(Layer::kNoLayer), bottom->GetLayerHandle(), false},
        {"unknown handle", Layer::sHandleFromId(999), bottom->GetLayerHandle(), false},
        {"into itself", top->GetLayerHandle(), top->GetLayerHandle(), false},
        {"into the selection", top->GetLayerHandle(), stack->GetSelectionMaskLayer()->GetLayerHandle(), true},
        {"the selection into a layer", stack->GetSelectionMaskLayer()->GetLayerHandle(), bottom->GetLayerHandle(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused merge that involves the selection makes the lower layer current, so each round
        // puts layer 2 back first.
        stack->SetCurrentLayer(2, false, false);
        stack->MergeLayers(c.upper, c.lower, true);
        EXPECT_EQ(stack->GetLayerCount(), 2);
        EXPECT_EQ(pixel(bottom->GetImage(), 0, 0), 0xFF0000FFu);
        EXPECT_EQ(pixel(top->GetImage(), 0, 0), 0xFF00FF00u);
        if (c.targetTurnsCurrent) {
            EXPECT_EQ(stack->GetCurrentLayerPtr(), stack->GetLayerFromHandle(c.lower));
            EXPECT_TRUE(stack->GetCurrentLayerPtr()->IsVisible());
        }
    }
}

TEST_F(LayerStackMerge, FlatteningVisibleLayersKeepsTheHiddenOnes)
{
    for (const bool visibleOnly : {true, false}) {
        SCOPED_TRACE(visibleOnly);
        stack = newStack(kMergeSide, kMergeSide);
        // The four squares of side 20 do not overlap, so each sample point below belongs to one
        // layer: (45, 5) to shown, (25, 5) to hidden1 and (5, 35) to hidden2.
        Layer* base = mergeTranslucent(stack.get(), 0, 0, 0xFF0000FFu);
        Layer* hidden1 = mergeTranslucent(stack.get(), 20, 0, 0xFF00FF00u);
        Layer* shown = mergeTranslucent(stack.get(), 40, 0, 0xFFFF0000u);
        Layer* hidden2 = mergeTranslucent(stack.get(), 0, 30, 0xFFFFFFFFu);
        hidden1->SetVisible(false);
        hidden2->SetVisible(false);
        (void)shown;
        stack->MergeAllLayers(visibleOnly);
        EXPECT_EQ(stack->GetCurrentLayerPtr(), base);
        EXPECT_EQ(pixel(base->GetImage(), 45, 5), 0xFFFF0000u);
        if (visibleOnly) {
            // Layer indices start at 1 at the bottom. The base keeps its place, the shown layer is
            // gone, and the hidden ones keep their order above the base; their pixels have not
            // gone into it.
            ASSERT_EQ(stack->GetLayerCount(), 3);
            EXPECT_EQ(stack->GetLayerFromIndex(1), base);
            EXPECT_EQ(stack->GetLayerFromIndex(2), hidden1);
            EXPECT_EQ(stack->GetLayerFromIndex(3), hidden2);
            EXPECT_EQ(pixel(base->GetImage(), 25, 5), 0u);
            EXPECT_EQ(pixel(base->GetImage(), 5, 35), 0u);
        } else {
            EXPECT_EQ(stack->GetLayerCount(), 1);
            EXPECT_EQ(pixel(base->GetImage(), 25, 5), 0xFF00FF00u);
            EXPECT_EQ(pixel(base->GetImage(), 5, 35), 0xFFFFFFFFu);
        }
        stack = nullptr;
    }
}

TEST_F(LayerStackMerge, FlatteningSkipsWhatHasNoBaseAndDropsMasks)
{
    stack = newStack(kMergeSide, kMergeSide);
    Layer* a = mergeTranslucent(stack.get(), 0, 0, 0xFF0000FFu);
    Layer* b = mergeTranslucent(stack.get(), 20, 0, 0xFF00FF00u);
    a->SetVisible(false);
    b->SetVisible(false);
    // With both layers hidden there is no visible layer to merge into, so the call leaves the
    // stack alone.
    stack->MergeAllLayers(true);
    EXPECT_EQ(stack->GetLayerCount(), 2);
    EXPECT_EQ(pixel(a->GetImage(), 25, 5), 0u);

    // With every layer merged, a mask goes unmerged: its pixels are no colour.
    Layer* mask = addLayer(
        stack.get(), ilTile(0, 40, 0, 10, 10, 1), [](int, int) { return 255u; }, true);
    ASSERT_TRUE(mask->IsMaskLayer());
    // Now hidden layers take part: b goes into a though neither is shown. The mask is removed with
    // them, and its value 255 must not turn up in a at (5, 45).
    stack->MergeAllLayers(false);
    EXPECT_EQ(stack->GetLayerCount(), 1);
    EXPECT_EQ(pixel(a->GetImage(), 25, 5), 0xFF00FF00u);
    EXPECT_EQ(pixel(a->GetImage(), 5, 45), 0u);
}

TEST_F(LayerStackMerge, CompositeAllDrawsTheFlaggedShownLayers)
{
    stack = newStack(kMergeSide, kMergeSide);
    stack->SetBackgroundColor(PaintColor{0.0f, 0.0f, 1.0f, 1.0f}, false);
    const std::uint32_t background = stack->GetPackedBackgroundColor();
    Layer* red = mergeTranslucent(stack.get(), 0, 0, 0xFF0000FFu);
    Layer* faint = mergeTranslucent(stack.get(), 30, 30, 0xFF00FF00u);
    faint->SetOpacity(0.002f);
    // Bit 0x8000 switches the background, and the other bits choose layers by their flags. With
    // 0x8000 alone no layer is drawn, so the red square's place shows the background too.
    const struct {
        const char* name;
        unsigned mask;
        std::uint32_t atRed, outside;
    } cases[] = {
        {"every bit: over the background", ~0u, 0xFF0000FFu, background},
        {"layers only", kMergeLayersOnly, 0xFF0000FFu, 0u},
        {"a bit no layer has", 0x4000u, 0u, 0u},
        {"the background bit alone", 0x8000u, background, background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> all = mergeComposite(stack.get(), c.mask);
        // The index is row * side + column: (5, 5) is in the red square, (35, 35) in the faint one
        // and (63, 63) in neither.
        EXPECT_EQ(all[5 * kMergeSide + 5], c.atRed);
        // The layer at opacity 0.002 is left out.
        EXPECT_EQ(all[35 * kMergeSide + 35], c.outside);
        EXPECT_EQ(all[63 * kMergeSide + 63], c.outside);
    }
    // The stack is as it was.
    EXPECT_EQ(stack->GetLayerCount(), 2);
    EXPECT_EQ(pixel(red->GetImage(), 5, 5), 0xFF0000FFu);
}

TEST_F(LayerStackMerge, MinimumBoundsUniteTheShownLayers)
{
    stack = newStack(kMergeSide, kMergeSide);
    EXPECT_EQ(stack->getMinimumBounds(), ilTile(0, 0, 0, 0, 0, 1));
    addLayer(
        stack.get(), ilTile(0, 0, 0, 4, 4, 1), [](int, int) { return 0xFF0000FFu; }, false, 10, 5);
    Layer* faint = mergeTranslucent(stack.get(), 40, 40, 0xFF00FF00u);
    Layer* hidden = mergeTranslucent(stack.get(), 0, 40, 0xFF00FF00u);
    hidden->SetVisible(false);
    faint->SetOpacity(0.002f);
    mergeStencilLayer(stack.get(), ilTile(30, 0, 0, 2, 2, 1));
    // The 4 by 4 layer at (10, 5) covers x 10 to 13 and y 5 to 8, the stencil layer x 30 to 31 and
    // y 0 to 1. Together that is x 10 to 31 and y 0 to 8: 22 by 9. The hidden and the faint layer
    // add nothing.
    EXPECT_EQ(stack->getMinimumBounds(), ilTile(10, 0, 0, 22, 9, 1));
    // Just above 0.002 the faint square counts: it reaches x 59 and y 59, so the bounds grow to 59
    // - 10 + 1 = 50 by 60.
    faint->SetOpacity(0.0021f);
    EXPECT_EQ(stack->getMinimumBounds(), ilTile(10, 0, 0, 50, 60, 1));
}

// The current layer merged down may be a one-channel layer of the one below.
TEST_F(LayerStackMerge, OneChannelLayersMergeDown)
{
    for (const bool stencil : {false, true}) {
        SCOPED_TRACE(stencil ? "stencil layer" : "mask layer");
        stack = newStack(kMergeSide, kMergeSide);
        Layer* owner = mergeTranslucent(stack.get(), 0, 0, 0x80808080u);
        Layer* upper = stencil ? mergeStencilLayer(stack.get(), ilTile(0, 0, 0, 10, 10, 1))
                               : addLayer(
                                     stack.get(), ilTile(0, 0, 0, 10, 10, 1), [](int, int) { return 255u; }, true);
        ASSERT_EQ(upper->GetImage()->getNumChans(), 1);
        stack->MergeLayers(upper->GetLayerHandle(), owner->GetLayerHandle(), true);
        EXPECT_EQ(stack->GetLayerCount(), 1);
        EXPECT_EQ(stack->GetCurrentLayerPtr(), owner);
        // The lower layer must survive with its four channels, not take over the format of the
        // one-channel layer merged into it.
        EXPECT_EQ(owner->GetImage()->getNumChans(), 4);
        stack = nullptr;
    }
}
