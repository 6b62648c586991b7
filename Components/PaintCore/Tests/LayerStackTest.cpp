// The layer stack's structure: construction and copies, where layers go, deleting, duplicating
// and moving them, the current layer, addressing and the flag words.

#include "LayerStackTestSupport.h"

#include <string>
#include <vector>

using namespace LayerStackTestSupport;

namespace {

// The layers of the list, bottom first.
std::vector<Layer*> stackLayers(LayerStack* stack)
{
    // The walk ends at the layer with nothing above it. The selection mask layer is not linked
    // into the list, so it does not appear here.
    std::vector<Layer*> out;
    for (Layer* l = stack->GetBottomLayer(); l; l = l->GetLayerAbove())
        out.push_back(l);
    return out;
}

// The links agree with the ends and the count.
void expectConsistentList(LayerStack* stack)
{
    // The list is walked once in each direction over separate links. Putting each layer of the
    // downward walk in front makes both vectors run bottom first, so one wrong link shows as a
    // difference.
    const std::vector<Layer*> up = stackLayers(stack);
    EXPECT_EQ(static_cast<int>(up.size()), stack->GetLayerCount());
    std::vector<Layer*> down;
    for (Layer* l = stack->GetTopLayer(); l; l = l->GetLayerBelow())
        down.insert(down.begin(), l);
    EXPECT_EQ(up, down);
}

// The layer belongs to no stack and the returned reference holds its one count. AddLayerToStack
// takes over a count, so callers add one with ref() first; AddLayer is given the bare pointer
// without that.
aw::Reference<Layer> looseLayer(bool mask = false)
{
    return LayerTestSupport::layer(eLayerFlagsNew, mask);
}

} // namespace

class LayerStackStructure : public OneStackFixture {};

TEST_F(LayerStackStructure, NewStackIsEmptyWithAnEmptySelectionMaskLayer)
{
    stack = newStack(100, 80);
    // The selection mask layer exists from the start but is not counted, and with no layer in the
    // list the current index is -1.
    EXPECT_EQ(stack->GetLayerCount(), 0);
    EXPECT_EQ(stack->GetCurrentLayer(), -1);
    Layer* selection = stack->GetSelectionMaskLayer();
    ASSERT_NE(selection, nullptr);
    EXPECT_STREQ(selection->GetLayerName(), "Selection");
    EXPECT_TRUE(selection->IsMaskLayer());
    EXPECT_EQ(selection->GetImage()->getNumChans(), 1);
    EXPECT_EQ(selection->GetMaskDisplayColor()[0], 0.7245f);
    EXPECT_EQ(selection->GetMaskDisplayOpacity(), 0.5f);
    EXPECT_EQ(*stack->GetCanvasBounds(), ilTile(0, 0, 0, 100, 80, 1));
    EXPECT_EQ(host->viewerRefCount(stack->GetViewer()), 1); // the stack's
    EXPECT_EQ(host->calls(36), 1);                          // notified once, structure changed
    EXPECT_TRUE(host->lastStructureChanged());
    // The host's opaque white background, exactly.
    EXPECT_EQ(stack->GetBackgroundColor(), (PaintColor{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_NE(LayerStack::sSharedDisplayBuffer(), nullptr);
}

TEST_F(LayerStackStructure, BackgroundBytesOfZeroAndFullAreExact)
{
    PntHostCallbacks table = host->table();
    // The table must be changed and installed before the stack is made, because the stack takes
    // its background from the host at construction. The lambda captures nothing, so it converts to
    // the plain function pointer the table holds.
    table.GetBackgroundColor = [] { return static_cast<int>(0xFF00FF00u); };
    PntHostCallbacks::sInstall(table);
    stack = newStack(10, 10);
    // Byte 0 must become exactly 0.0f and byte 255 exactly 1.0f, so that packing the colour again
    // gives the same word.
    EXPECT_EQ(stack->GetBackgroundColor(), (PaintColor{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(stack->GetPackedBackgroundColor(), 0xFF00FF00u);
}

TEST_F(LayerStackStructure, PositionsThatNameNoLayerInsertAtTheBottom)
{
    stack = newStack(50, 50);
    addEmptyLayer(stack.get());
    addEmptyLayer(stack.get());
    // The positions are worked out once, before the loop, as 0, -5 and 2 + 5 = 7. On the third
    // pass the list holds 4 layers and 5 names the selection mask layer, so 7 still names none.
    for (int position : {0, -5, stack->GetLayerCount() + 5}) {
        SCOPED_TRACE(position);
        aw::Reference<Layer> l = looseLayer();
        l->ref(); // the stack's count
        stack->AddLayerToStack(l.get(), false, position);
        EXPECT_EQ(stack->GetBottomLayer(), l.get());
        expectConsistentList(stack.get());
    }
    EXPECT_EQ(stack->GetLayerCount(), 5);
}

TEST_F(LayerStackStructure, ColourLayersGoAboveTheMasksAndMasksDirectlyAboveTheOwner)
{
    stack = newStack(50, 50);
    Layer* owner = addEmptyLayer(stack.get());
    Layer* mask1 = addEmptyLayer(stack.get(), true);
    Layer* mask2 = addEmptyLayer(stack.get(), true);
    ASSERT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{owner, mask1, mask2}));
    // A mask layer added gets the stack's mask display colour and opacity.
    EXPECT_EQ(mask2->GetMaskDisplayColor()[0], 1.0f);
    EXPECT_EQ(mask2->GetMaskDisplayOpacity(), 0.5f);

    // The layer is asked for at position 1, right above the owner, but a colour layer there would
    // part the owner from its masks. It goes above both of them instead: 1 + 2 + 1 = 4.
    const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, 1, false, 0, 0, false);
    EXPECT_EQ(index, 4);
    Layer* colour = stack->GetLayerFromIndex(4);
    // The same position with the mask argument set gives 2, directly above the owner. The older
    // masks move up to 3 and 4 and the colour layer to 5.
    const int maskIndex = stack->AddLayer(nullptr, nullptr, true, false, false, false, 0, 1, false, 0, 0, false);
    EXPECT_EQ(maskIndex, 2);
    Layer* mask3 = stack->GetLayerFromIndex(2);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{owner, mask3, mask1, mask2, colour}));
    expectConsistentList(stack.get());
}

TEST_F(LayerStackStructure, AddingBelowSelectionCurrentLeavesTheSelectionOutOfTheList)
{
    stack = newStack(50, 50);
    addEmptyLayer(stack.get());
    // The index one past the top layer names the selection mask layer: with one layer in the list
    // that is 2.
    stack->SetCurrentLayer(stack->GetLayerCount() + 1, false, false);
    EXPECT_EQ(stack->GetCurrentLayerPtr(), stack->GetSelectionMaskLayer());
    Layer* added = addEmptyLayer(stack.get());
    EXPECT_EQ(stack->GetLayerCount(), 2);
    EXPECT_EQ(stack->GetTopLayer(), added);
    // Had the new layer been linked to the current one, the selection would have become part of
    // the list; both its links must stay null.
    EXPECT_EQ(stack->GetSelectionMaskLayer()->GetLayerAbove(), nullptr);
    EXPECT_EQ(stack->GetSelectionMaskLayer()->GetLayerBelow(), nullptr);
    // Placed relative to the selection mask layer, a layer goes to the top.
    aw::Reference<Layer> l = looseLayer();
    l->ref();
    stack->AddLayerToStack(l.get(), false, stack->GetLayerCount() + 1);
    EXPECT_EQ(stack->GetTopLayer(), l.get());
    expectConsistentList(stack.get());
}

TEST_F(LayerStackStructure, DeletingTheOnlyLayerEmptiesIt)
{
    stack = newStack(50, 50);
    Layer* only = addLayer(stack.get(), ilTile(0, 0, 0, 20, 20, 1), [](int, int) { return 0xFF112233u; });
    // A stencil value other than 255 is painted so that the reset checked below can be seen.
    LayerTestSupport::paint(only->GetStencilImage(), ilTile(0, 0, 0, 5, 5, 1), 7);
    stack->DeleteCurrentLayer(Layer::sHandleFromId(Layer::kCurrentLayer), true);
    ASSERT_EQ(stack->GetLayerCount(), 1);
    // The same Layer object stays in the list, so pointers and handles to it remain good; only its
    // content goes.
    EXPECT_EQ(stack->GetBottomLayer(), only);
    EXPECT_TRUE(static_cast<ilSmartImage*>(only->GetImage())->getBounds().empty());
    EXPECT_EQ(LayerTestSupport::pixel(only->GetImage(), 3, 3), 0u);
    // An emptied stencil reads 255, while the emptied image reads 0.
    EXPECT_EQ(LayerTestSupport::pixel(only->GetStencilImage(), 1, 1), 255u);
}

TEST_F(LayerStackStructure, DeletingALayerTakesItsMasksAndStencils)
{
    stack = newStack(50, 50);
    Layer* below = addEmptyLayer(stack.get());
    Layer* owner = addEmptyLayer(stack.get());
    addEmptyLayer(stack.get(), true);
    // Position -2 stands for the current layer, here the owner's mask, so the stencil layer joins
    // the owner's group.
    stack->AddLayer(nullptr, nullptr, false, true, false, false, 0, -2, false, 0, 0, false);
    Layer* above = addEmptyLayer(stack.get());
    ASSERT_EQ(stack->GetLayerCount(), 5);
    // The layer on top is current now, so the handle decides what is deleted, not the current
    // layer. Three of the five layers go: the owner, its mask and its stencil layer.
    stack->DeleteCurrentLayer(owner->GetLayerHandle(), true);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{below, above}));
    expectConsistentList(stack.get());
}

TEST_F(LayerStackStructure, DuplicateNamesTheCopyAfterItsSource)
{
    stack = newStack(50, 50);
    const char* names[] = {"Paint", "Paint-1", "Paint-2"};
    for (const char* name : names) {
        addLayer(stack.get(), ilTile(0, 0, 0, 10, 10, 1), [](int, int) { return 0xFF0000FFu; });
        stack->SetLayerName(name, -2);
    }
    // The first free number is appended to the whole source name. For "Paint" the numbers 1 and 2
    // are taken, which gives 3; "Paint-1" is not shortened to "Paint" first, so its copy is
    // "Paint-1-1".
    const struct {
        const char* source;
        const char* copy;
    } cases[] = {{"Paint", "Paint-3"}, {"Paint-1", "Paint-1-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        // The source is looked up by name each time, since every duplicate shifts the indexes of
        // the layers above it.
        for (Layer* l : stackLayers(stack.get()))
            if (std::string(l->GetLayerName()) == c.source)
                stack->SetCurrentLayer(stack->GetIndexFromLayer(l), false, false);
        ASSERT_STREQ(stack->GetLayerName(-2), c.source);
        const int source = stack->GetCurrentLayer();
        stack->DuplicateCurrentLayer(false);
        // The copy goes directly above its source and becomes current, so the source's own index
        // does not change.
        EXPECT_EQ(stack->GetCurrentLayer(), source + 1);
        EXPECT_STREQ(stack->GetLayerName(-2), c.copy);
        EXPECT_EQ(LayerTestSupport::pixel(stack->GetCurrentLayerPtr()->GetImage(), 5, 5), 0xFF0000FFu);
    }
    // A name of 127 characters: every candidate is longer than any stored name, so the copy's
    // stored name (cut to 127) is its source's.
    const std::string longName(127, 'x');
    stack->SetLayerName(longName.c_str(), -2);
    stack->DuplicateCurrentLayer(false);
    EXPECT_EQ(std::string(stack->GetLayerName(-2)), longName);
}

TEST_F(LayerStackStructure, DuplicateKeepsTheSourceAttributes)
{
    stack = newStack(50, 50);
    addLayer(
        stack.get(), ilTile(0, 0, 0, 10, 10, 1), [](int, int) { return 0xFF0000FFu; }, false, 4, 6);
    stack->SetLayerOpacity(-2, 0.25f);
    stack->setLayerBlendMode(kPSDScreen, -2);
    stack->DuplicateCurrentLayer(false);
    // The copy is current after the call, so the queries with -2 below read the copy and not the
    // source.
    ASSERT_EQ(stack->GetLayerCount(), 2);
    int x = 0, y = 0;
    stack->GetCurrentLayerOffset(x, y, -2);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(stack->GetLayerOpacity(-2), 0.25f);
    EXPECT_EQ(stack->getLayerBlendMode(-2), kPSDScreen);
    // Nothing happens with the selection mask layer current.
    stack->SetCurrentLayer(3, false, false);
    // With two layers, index 3 is the selection mask layer, which cannot be duplicated into the
    // list.
    stack->DuplicateCurrentLayer(false);
    EXPECT_EQ(stack->GetLayerCount(), 2);
}

TEST_F(LayerStackStructure, MoveCurrentLayerTakesItsMasksAlong)
{
    stack = newStack(50, 50);
    Layer* a = addEmptyLayer(stack.get());
    Layer* b = addEmptyLayer(stack.get());
    Layer* bMask = addEmptyLayer(stack.get(), true);
    // The list is now a, b, bMask, c at 1 to 4, and bMask belongs to b because it lies directly
    // above it.
    Layer* c = addEmptyLayer(stack.get());

    // A mask current, moved to 1: it lands at 2 at least.
    stack->SetCurrentLayer(3, false, false);
    stack->MoveCurrentLayer(1);
    // At the bottom a mask would have no layer under it to belong to, so position 1 becomes 2.
    // There it lies above a, and b moves up to 3.
    EXPECT_EQ(stack->GetCurrentLayer(), 2);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{a, bMask, b, c}));

    // b back below its mask (moved to just below index 2), then b with its mask to the top.
    stack->SetCurrentLayer(3, false, false);
    // The mask is below b at this point and so not in its group; b moves alone.
    stack->MoveCurrentLayer(2);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{a, b, bMask, c}));
    stack->SetCurrentLayer(2, false, false);
    // One past the top is 5 here. The group b, bMask moves as a whole and keeps its order.
    stack->MoveCurrentLayer(stack->GetLayerCount() + 1);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{a, c, b, bMask}));
    // Moving changes the index but not which layer is current.
    EXPECT_EQ(stack->GetCurrentLayerPtr(), b);
    // To the bottom.
    stack->MoveCurrentLayer(1);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{b, bMask, a, c}));
    expectConsistentList(stack.get());
}

TEST_F(LayerStackStructure, MovingALayerOntoItsOwnMaskMovesNothing)
{
    stack = newStack(50, 50);
    Layer* a = addEmptyLayer(stack.get());
    Layer* b = addEmptyLayer(stack.get());
    Layer* bMask = addEmptyLayer(stack.get(), true);
    Layer* c = addEmptyLayer(stack.get());
    // Current is b at index 2, whose group is b and the mask above it.
    stack->SetCurrentLayer(2, false, false);
    // Index 3 is b's own mask: the group already lies directly below it.
    stack->MoveCurrentLayer(3);
    EXPECT_EQ(stackLayers(stack.get()), (std::vector<Layer*>{a, b, bMask, c}));
    // The target is itself part of the group to be moved. Were the group unlinked first, the layer
    // it should go under would be missing from the list, so this has to be caught beforehand.
    EXPECT_EQ(stack->GetCurrentLayerPtr(), b);
    expectConsistentList(stack.get());
}

TEST_F(LayerStackStructure, SetCurrentLayerClampsAndNotifies)
{
    stack = newStack(50, 50);
    Layer* bottom = addEmptyLayer(stack.get());
    addEmptyLayer(stack.get());
    host->clearCalls();
    // For this call -2 is not the current layer but simply a number too low, which is brought up
    // to 1. The top layer was current, so the change is a real one and the host is notified.
    stack->SetCurrentLayer(-2, false, false);
    EXPECT_EQ(stack->GetCurrentLayerPtr(), bottom);
    EXPECT_EQ(host->calls(37), 1);
    EXPECT_EQ(host->calls(1), 0);
    // With two layers the highest index is 3, the selection mask layer, so 99 comes down to that.
    stack->SetCurrentLayer(99, true, false);
    EXPECT_EQ(stack->GetCurrentLayerPtr(), stack->GetSelectionMaskLayer());
    EXPECT_EQ(host->calls(1), 1); // redraw asks the host for a full redraw
    // The same layer again does nothing unless forced.
    host->clearCalls();
    stack->SetCurrentLayer(3, false, false);
    EXPECT_EQ(host->calls(37), 0);
    // The third argument forces the notification even though the layer is already current.
    stack->SetCurrentLayer(3, false, true);
    EXPECT_EQ(host->calls(37), 1);
}

TEST_F(LayerStackStructure, AddressingByIndexAndHandle)
{
    stack = newStack(50, 50);
    Layer* a = addEmptyLayer(stack.get());
    Layer* b = addEmptyLayer(stack.get());
    Layer* selection = stack->GetSelectionMaskLayer();
    EXPECT_EQ(stack->GetLayerFromIndex(-2), b);
    EXPECT_EQ(stack->GetLayerFromIndex(1), a);
    EXPECT_EQ(stack->GetLayerFromIndex(3), selection);
    // With two layers, 1 and 2 name them and 3 the selection, so 4 is the first index past the
    // end. Of the negative numbers only -2 has a meaning here.
    for (int none : {0, -1, 4, -3})
        EXPECT_EQ(stack->GetLayerFromIndex(none), nullptr) << none;
    EXPECT_EQ(stack->GetLayerFromHandle(a->GetLayerHandle()), a);
    EXPECT_EQ(stack->GetLayerFromHandle(selection->GetLayerHandle()), selection);
    EXPECT_EQ(stack->GetLayerFromHandle(Layer::sHandleFromId(-2)), b);
    EXPECT_EQ(stack->GetLayerFromHandle(Layer::sHandleFromId(-1)), nullptr);
    // An index without a layer gives the handle of id -1, and that handle leads back to no layer,
    // as the line above shows.
    EXPECT_EQ(stack->GetLayerHandle(5), Layer::sHandleFromId(-1));
    EXPECT_EQ(stack->GetIndexFromLayer(selection), 3);
    // A layer that is in no list must give -1, and so must null.
    aw::Reference<Layer> outside = looseLayer();
    EXPECT_EQ(stack->GetIndexFromLayer(outside.get()), -1);
    EXPECT_EQ(stack->GetIndexFromLayer(nullptr), -1);
}

TEST_F(LayerStackStructure, UpdateLayerFlagsAroundABackgroundLayer)
{
    stack = newStack(50, 50);
    // The rows are the layers, bottom first, with the background fourth. Bit 0x02 marks the
    // background, 0x01 raster, 0x04 text, 0x08 above, 0x10 below and 0x40 hidden. For example
    // 0x0A0 gains 0x01 and 0x10 and becomes 0x0B1; 0x0BB loses 0x01, 0x08 and 0x10 and becomes
    // 0x0A2. A hidden layer above the background ends as 0x40 alone, without the above bit.
    const struct {
        unsigned before;
        unsigned after;
    } rows[] = {
        // Below the background: raster (or text, or hidden alone), marked below.
        {0x0A0, 0x0B1},
        {0x0AC, 0x0B4}, // text: not raster
        {0x061, 0x050}, // hidden: the word becomes 0x40, then below
        // The background itself: no raster, above or below bits.
        {0x0BB, 0x0A2},
        // Above: above bit, the same raster rule.
        {0x0B0, 0x0A9},
        {0x0A5, 0x0AC},
        {0x048, 0x040},
    };
    for (const auto& r : rows) {
        addEmptyLayer(stack.get());
        stack->setLayerFlags(r.before, -2);
    }
    // All words are set before the one update, because a layer's marks depend on where the
    // background lies in the finished list.
    stack->updateLayerFlags();
    int i = 1;
    for (const auto& r : rows) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stack->getLayerFlags(i++), r.after);
    }
    // Without a background no layer is marked above or below.
    stack->setLayerFlags(0x0A0, 4);
    // Layer 4 has just lost the background bit. The marks from the first update must go again:
    // layer 1 falls from 0x0B1 to 0x0A1 and layer 5 from 0x0A9 to 0x0A1.
    stack->updateLayerFlags();
    EXPECT_EQ(stack->getLayerFlags(1), 0x0A1u);
    EXPECT_EQ(stack->getLayerFlags(5), 0x0A1u);
}

TEST_F(LayerStackStructure, CopyClonesLayersAndSharesComposites)
{
    stack = newStack(60, 40);
    for (int i = 0; i < 3; ++i)
        addLayer(stack.get(), ilTile(i * 10, 0, 0, 10, 10, 1), [](int, int) { return 0xFF102030u; });
    addEmptyLayer(stack.get(), true);
    // The redraw builds the composite of what lies below the current layer. Layer 2 is chosen so
    // that there is a layer below it; otherwise there would be nothing to share.
    stack->SetCurrentLayer(2, true, false);
    stack->SetLayerStackMetadata("meta");
    ASSERT_NE(stack->GetBelowComposite(), nullptr);

    aw::Reference<LayerStack> copy(new LayerStack(stack.get()));
    EXPECT_EQ(copy->GetLayerCount(), 4);
    EXPECT_EQ(copy->GetCurrentLayer(), 2);
    EXPECT_EQ(copy->GetViewer(), stack->GetViewer());
    // Both stacks show in the same viewer and each holds a count on it; the copy's is given back
    // when it goes.
    EXPECT_EQ(host->viewerRefCount(stack->GetViewer()), 2);
    EXPECT_STREQ(copy->GetLayerStackMetadata(), "meta");
    EXPECT_EQ(copy->GetBelowComposite(), stack->GetBelowComposite());
    for (int i = 1; i <= 4; ++i) {
        Layer* original = stack->GetLayerFromIndex(i);
        Layer* clone = copy->GetLayerFromIndex(i);
        // Each clone is a Layer of its own with the same id, while the pixels are shared: both
        // layers point at the same image.
        EXPECT_NE(clone, original);
        EXPECT_EQ(clone->GetLayerID(), original->GetLayerID());
        EXPECT_EQ(clone->GetImage(), original->GetImage());
    }
    EXPECT_NE(copy->GetSelectionMaskLayer(), stack->GetSelectionMaskLayer());
    expectConsistentList(copy.get());
    // Destroying the copy must release only its own counts and leave the source's layers, images
    // and painter as they were.
    copy = nullptr;
    EXPECT_EQ(host->viewerRefCount(stack->GetViewer()), 1);
    EXPECT_EQ(stack->GetLayerCount(), 4);
    // The source still paints on its own layer.
    PaintOps* painter = stack->GetCurrentLayerPainter();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->target_img(), stack->GetCurrentLayerPtr()->GetImage());
}

TEST_F(LayerStackStructure, TargetStencilPointsThePainterAtTheStencil)
{
    stack = newStack(50, 50);
    Layer* layer = addEmptyLayer(stack.get());
    stack->TargetStencil(true);
    EXPECT_EQ(stack->GetCurrentLayerPainter()->target_img(), layer->GetStencilImage());
    // The flag is global, so it has to be cleared again below. Only checks that carry on after a
    // failure stand between the two, since one that returned early would leave it set for later
    // tests.
    PaintCore.m_inBrushStroke = true;
    stack->TargetStencil(false); // ignored during a stroke
    EXPECT_TRUE(stack->IsTargetStencil());
    PaintCore.m_inBrushStroke = false;
    stack->TargetStencil(false);
    EXPECT_EQ(stack->GetCurrentLayerPainter()->target_img(), layer->GetImage());
}

TEST_F(LayerStackStructure, DeleteAllLayersKeepsTheSelection)
{
    stack = newStack(50, 50);
    addEmptyLayer(stack.get());
    addEmptyLayer(stack.get(), true);
    // The redraw builds the composites first, so that the null check on the one below shows they
    // are dropped along with the layers.
    stack->SetCurrentLayer(1, true, false);
    stack->DeleteAllLayers();
    EXPECT_EQ(stack->GetLayerCount(), 0);
    EXPECT_EQ(stack->GetCurrentLayer(), -1);
    EXPECT_NE(stack->GetSelectionMaskLayer(), nullptr);
    EXPECT_EQ(stack->GetBelowComposite(), nullptr);
    // Still usable.
    addEmptyLayer(stack.get());
    // The painter pointed at an image of a deleted layer; adding a layer must aim it at the new
    // one.
    EXPECT_EQ(stack->GetCurrentLayerPainter()->target_img(), stack->GetLayerFromIndex(1)->GetImage());
}

TEST_F(LayerStackStructure, AddLayerCopiesTheImageAndItsKind)
{
    stack = newStack(50, 50);
    aw::Reference<ilSmartImage> source = LayerTestSupport::image(4);
    LayerTestSupport::paint(source.get(), ilTile(5, 5, 0, 4, 4, 1), 0x80402010u);
    // The third argument asks for a mask, but the number of channels decides. The offset is (3,
    // 2), and the argument before it asks for a rebuild at once.
    const int index = stack->AddLayer(source.get(), nullptr, true, false, false, false, 0, -2, true, 3, 2, false);
    Layer* layer = stack->GetLayerFromIndex(index);
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->GetImage(), source.get());
    EXPECT_FALSE(layer->IsMaskLayer()); // four channels: not a mask, whatever was asked
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 6, 6), 0x80402010u);
    // Painting over the source shows whether the layer has pixels of its own; a shared image would
    // now read 0.
    LayerTestSupport::paint(source.get(), ilTile(5, 5, 0, 4, 4, 1), 0u);
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 6, 6), 0x80402010u);
    int x = 0, y = 0;
    layer->GetOffset(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
    // Rebuilt and shown at once; the regions are reset.
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    // Canvas pixel (9, 8) is layer pixel (6, 6) moved by (3, 2), inside the painted square, so it
    // can no longer be plain white.
    EXPECT_NE(plane[8 * 50 + 9], 0xFFFFFFFFu);

    aw::Reference<ilSmartImage> oneChannel = LayerTestSupport::image(1);
    const int maskIndex = stack->AddLayer(oneChannel.get(), nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    // The mask argument was false this time, and still one channel makes a mask.
    EXPECT_TRUE(stack->isLayerMask(maskIndex));
}

TEST_F(LayerStackStructure, BackgroundColourChangeDropsTheCachedRuns)
{
    stack = newStack(40, 40);
    for (int i = 0; i < 5; ++i)
        addLayer(stack.get(), ilTile(i * 8, 0, 0, 8, 8, 1), [](int, int) { return 0x80000080u; });
    stack->SetCurrentLayer(5, true, false);
    // The layers under the current one were blended as one run, which is the single entry.
    ASSERT_EQ(stack->GetBlendCache().entryCount(), 1);
    // The same bytes: the cache stays.
    stack->SetBackgroundColor(PaintColor{1.0f, 1.0f, 0.9999f, 1.0f}, false);
    // The blue part 0.9999 * 255 is about 254.97, which still gives byte 255, so the cached pixels
    // remain right.
    EXPECT_EQ(stack->GetBlendCache().entryCount(), 1);
    stack->SetBackgroundColor(PaintColor{0.0f, 0.0f, 0.0f, 1.0f}, true);
    EXPECT_EQ(stack->GetBlendCache().entryCount(), 1); // the rebuild offered its runs again
    // The count is 1 before and after the change, so only the pixels can show that the run was
    // blended anew.
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    EXPECT_EQ(plane[20 * 40 + 20], 0xFF000000u);
    // The layer's 0x80 is added as it stands to what the background leaves through. Over black
    // that is 0x80; a run kept from the white background would show 0xFF there.
    EXPECT_EQ(plane[4 * 40 + 4], 0xFF000080u);
}

TEST_F(LayerStackStructure, ReplacedViewerImageIsWrappedAgain)
{
    stack = newStack(30, 20);
    // The layer is larger than the 30 by 20 canvas on purpose, so that there is content to show
    // once the image grows.
    addLayer(stack.get(), ilTile(0, 0, 0, 60, 40, 1), [](int, int) { return 0xFF00FF00u; });
    ViewerParms* parms = stack->GetViewerParms();
    ASSERT_NE(parms, nullptr);
    // The parameters are copied and only the image is exchanged, so the other settings carry over.
    ViewerParms bigger = *parms;
    bigger.viewerImage = new ilSPMemoryImg(ilSize(60, 40, 1, 4), ilUChar, ilInterleaved);
    stack->SetViewerParms(bigger);
    // The stack picks up the replaced image in this call: the image plane and the canvas bounds
    // both take the new size.
    stack->NotifyImagePlaneResize();
    EXPECT_EQ(stack->GetImagePlane()->getWidth(), 60);
    EXPECT_EQ(*stack->GetCanvasBounds(), ilTile(0, 0, 0, 60, 40, 1));
    // This is the last pixel, (59, 39), which lay outside the old canvas.
    EXPECT_EQ(readAll(stack->GetImagePlane())[39 * 60 + 59], 0xFF00FF00u);
}

TEST_F(LayerStackStructure, IndexesFollowEveryChangeOfTheList)
{
    // Each step changes the list, then every position must name the layer the links put there
    // and every layer its own position, whatever the lookups kept from before the change.
    stack = newStack(50, 50);
    aw::Reference<LayerStack> other = newStack(50, 50, 1);
    // It is at position 1 in its own list, a position that mostly exists in the tested list too. A
    // lookup that trusted the remembered number without comparing the layer would return 1.
    Layer* foreign = addEmptyLayer(other.get());
    // The links are taken as the truth and both directions of lookup are compared with them. A
    // failed ASSERT leaves only this lambda, so the remaining steps still run.
    const auto expectIndexesMatchLinks = [&] {
        const std::vector<Layer*> up = stackLayers(stack.get());
        ASSERT_EQ(static_cast<int>(up.size()), stack->GetLayerCount());
        for (int i = 1; i <= stack->GetLayerCount(); ++i) {
            EXPECT_EQ(stack->GetLayerFromIndex(i), up[static_cast<std::size_t>(i) - 1]) << i;
            EXPECT_EQ(stack->GetIndexFromLayer(up[static_cast<std::size_t>(i) - 1]), i) << i;
        }
        // One past the top must follow the count at once, also when the list is empty and the
        // index is 1.
        EXPECT_EQ(stack->GetLayerFromIndex(stack->GetLayerCount() + 1), stack->GetSelectionMaskLayer());
        // A layer of another list whose remembered position names a layer here.
        EXPECT_EQ(stack->GetIndexFromLayer(foreign), -1);
        expectConsistentList(stack.get());
    };
    struct Step {
        const char* what;
        void (*change)(LayerStack*);
    };
    // The steps build on each other, so their order matters. The list grows to 6 layers, is moved
    // about twice, falls to 3 by deletions at the top, middle and bottom, then goes to 4, to none
    // and back to 2.
    const Step steps[] = {
        {"four on top", [](LayerStack* s) { for (int i = 0; i < 4; ++i) (void)addEmptyLayer(s); }},
        {"one in the middle", [](LayerStack* s) { s->SetCurrentLayer(2, false, false); (void)addEmptyLayer(s); }},
        {"one at the bottom", [](LayerStack* s) { (void)s->AddLayer(looseLayer().get(), 0, false); }},
        {"the current one moved down", [](LayerStack* s) { s->MoveCurrentLayer(1); }},
        {"the bottom one moved to the top", [](LayerStack* s) { s->SetCurrentLayer(1, false, false);
                                                                s->MoveCurrentLayer(s->GetLayerCount() + 1); }},
        {"the top one deleted", [](LayerStack* s) { s->DeleteLayer(s->GetTopLayer()); }},
        {"a middle one deleted", [](LayerStack* s) { s->DeleteLayer(s->GetLayerFromIndex(3)); }},
        {"the bottom one deleted", [](LayerStack* s) { s->DeleteLayer(s->GetBottomLayer()); }},
        {"another on top", [](LayerStack* s) { (void)addEmptyLayer(s); }},
        {"all deleted", [](LayerStack* s) { s->DeleteAllLayers(); }},
        {"two on top again", [](LayerStack* s) { (void)addEmptyLayer(s); (void)addEmptyLayer(s); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Lookups first, so that what they kept is in place when the list changes.
        for (int i = 1; i <= stack->GetLayerCount(); ++i)
            (void)stack->GetIndexFromLayer(stack->GetLayerFromIndex(i));
        // Nothing may look up an index between the change and the check, or the lookup could
        // refresh what was kept and hide a stale position.
        step.change(stack.get());
        expectIndexesMatchLinks();
    }
    // A copy's clones have positions of their own.
    aw::Reference<LayerStack> copy(new LayerStack(stack.get()));
    ASSERT_EQ(copy->GetLayerCount(), stack->GetLayerCount());
    for (int i = 1; i <= copy->GetLayerCount(); ++i) {
        EXPECT_EQ(copy->GetIndexFromLayer(copy->GetLayerFromIndex(i)), i);
        // The source's layer has the same position and id as the clone but is another object, so
        // the copy must not take it for its own.
        EXPECT_EQ(copy->GetIndexFromLayer(stack->GetLayerFromIndex(i)), -1);
    }
    copy = nullptr;
    other = nullptr;
}

TEST_F(LayerStackStructure, LayerAddedOnTopGetsTheFlagsAWholeUpdateGives)
{
    // Only the new top layer's word is set when a layer is added on top; the words must be
    // those a full update of every layer gives, with and without a background under it.
    const struct {
        const char* what;
        std::vector<unsigned> below; // words of the layers under the new one, bottom first
        unsigned added;              // the new layer's word before it is added
    } cases[] = {
        {"no background", {0x0A0, 0x0A0}, 0x0A0},
        {"background at the bottom", {0x0BB, 0x0A0}, 0x0A0},
        {"background in the middle", {0x0A0, 0x0BB, 0x0A5}, 0x0A0},
        {"background right under it", {0x0A0, 0x0BB}, 0x0AC},
        {"hidden layer over a background", {0x0BB}, 0x061},
        {"text without a background", {0x0A0}, 0x0AC},
        {"a second background on top", {0x0BB, 0x0A0}, 0x0BB},
        {"a background on an empty list", {}, 0x0BB},
    };
    // Each case gets a new stack, so no words or positions carry over from the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stack = newStack(50, 50);
        for (unsigned word : c.below) {
            (void)addEmptyLayer(stack.get());
            stack->setLayerFlags(word, -2);
        }
        // The layers below are brought to their final words first. What remains to be tested is
        // the step taken by the add alone.
        stack->updateLayerFlags();
        aw::Reference<Layer> layer = looseLayer();
        layer->SetLayerFlags(c.added);
        // The top layer is current, so -2 puts the new one above it, at the number of layers below
        // plus one. On the empty list that is index 1.
        ASSERT_EQ(stack->AddLayer(layer.get(), -2, false), static_cast<int>(c.below.size()) + 1);
        // The words are read as the add left them, before the full update below can correct them.
        std::vector<unsigned> added;
        for (int i = 1; i <= stack->GetLayerCount(); ++i)
            added.push_back(stack->getLayerFlags(i));
        stack->updateLayerFlags();
        std::vector<unsigned> whole;
        for (int i = 1; i <= stack->GetLayerCount(); ++i)
            whole.push_back(stack->getLayerFlags(i));
        // By the rules tested above, a new 0x0A0 becomes 0x0A1 without a background and 0x0A9 over
        // one, and the hidden 0x061 over a background becomes 0x040. The comparison covers the
        // layers below as well, whose words the add must not disturb.
        EXPECT_EQ(added, whole);
    }
}
