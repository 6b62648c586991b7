// Layer attributes through the stack: getters and setters of unnamed layers, what each setter
// notifies, drops from the blend cache and rebuilds, locks, indices and text objects.

#include "LayerStackTestSupport.h"

#include "LayerTextObj.h"

using namespace LayerStackTestSupport;

// Calls the attribute setters of a LayerStack and checks three kinds of effect: the value read
// back, the host callbacks counted by slot number, and whether cached runs and composites survive.
// build() clears the call counts last, so a test counts only its own calls; they add up until the
// next clearCalls(). Composites are compared by address, which means something only while the old
// one is still held. Index -2 is the current layer, and the layer count plus one is the selection
// mask layer.
class LayerStackAttributes : public OneStackFixture {
protected:
    // Five layers with content, layer 3 current, composites and one cached run built.
    void build()
    {
        stack = newStack(64, 64);
        for (int i = 0; i < 5; ++i)
            addLayer(stack.get(), ilTile(i * 10, 0, 0, 10, 10, 1), [](int, int) { return 0xFF808080u; });
        // Layer 5 has four layers below it, layer 3 only two. Going through 5 first leaves the
        // single cached run that the tests count as entryCount() 1.
        stack->SetCurrentLayer(5, true, false);
        stack->SetCurrentLayer(3, true, false);
        host->clearCalls();
    }
};

TEST_F(LayerStackAttributes, IndicesThatNameNoLayerChangeAndNotifyNothing)
{
    build();
    aw::Reference<LayerStack> empty = newStack(16, 16, 1);
    struct Receiver : awRTB::SignalClient {
        void changed(bool) { ++count; }
        int count = 0;
    } receiver;
    // Connected after build(), so that the changes made while building are not counted.
    PaintCore.m_changeSignal.connect(&receiver, &Receiver::changed);
    aw::Reference<LayerTextObj> text(new LayerTextObj());
    host->clearCalls();

    // With five layers, 6 would still name the selection mask layer, so the first index past
    // everything is 7. -2 names nothing in the second stack because it has no layers.
    const struct {
        LayerStack* stack;
        int index;
    } cases[] = {{stack.get(), 0}, {stack.get(), stack->GetLayerCount() + 2}, {empty.get(), -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        LayerStack* s = c.stack;
        EXPECT_EQ(s->GetLayerName(c.index), nullptr);
        EXPECT_EQ(s->getLayerMetadataStr(c.index), nullptr);
        EXPECT_EQ(s->getLayerFlags(c.index), 0u);
        EXPECT_EQ(s->getLayerBlendMode(c.index), kPSDNormal);
        EXPECT_EQ(s->getLayerColorLabel(c.index), eLabelNone);
        EXPECT_EQ(s->GetLayerOpacity(c.index), 0.0f);
        EXPECT_FALSE(s->isLayerActive(c.index) || s->isLayerLocked(c.index) || s->isLayerEdited(c.index) ||
                     s->isLayerMask(c.index) || s->isMaskActive(c.index) || s->isLayerThumbnailDirty(c.index));
        EXPECT_EQ(s->GetChannelLock(c.index), 0u);
        EXPECT_EQ(s->GetLayerTextObject(c.index), nullptr);
        EXPECT_EQ(s->getLayerThumbnailImage(c.index, 1.0f), nullptr);

        s->SetLayerName("x", c.index);
        s->setLayerMetadataStr("x", c.index);
        s->setLayerFlags(0x40, c.index);
        s->setLayerBlendMode(kPSDMultiply, c.index);
        s->setLayerColorLabel(eLabelRed, c.index);
        s->SetLayerOpacity(c.index, 0.5f);
        s->SetLayerActive(c.index, false, 0);
        s->SetLayerLocked(c.index, true);
        s->SetLayerEdited(c.index, false);
        s->SetChannelLock(c.index, 1);
        s->setLayerThumbnailDirty(c.index);
        s->SetMaskActive(false, c.index);
        s->SetLayerTextObject(text.get(), c.index);
    }
    for (int slot = 0; slot < PntHostCallbacks::kSlotCount; ++slot)
        EXPECT_EQ(host->calls(slot), 0) << "slot " << slot;
    EXPECT_EQ(receiver.count, 0);
    // Only the test's own reference is left: a refused index must not keep the text object.
    EXPECT_EQ(text->getRefCount(), 1);
    // The setters above were given values unlike these, so a write that landed on a real layer
    // instead of being dropped would show here. The cached run must survive as well, since a blend
    // mode set on a real layer drops it.
    for (int i = 1; i <= stack->GetLayerCount(); ++i) {
        EXPECT_EQ(stack->GetLayerOpacity(i), 1.0f);
        EXPECT_TRUE(stack->isLayerActive(i));
        EXPECT_EQ(stack->getLayerFlags(i), 0x0A1u);
    }
    EXPECT_EQ(stack->GetBlendCache().entryCount(), 1);
}

TEST_F(LayerStackAttributes, StoringSettersNotifyEveryTime)
{
    build();
    stack->SetLayerName(nullptr, 2);
    EXPECT_STREQ(stack->GetLayerName(2), "__NULL LAYER NAME__");
    stack->SetLayerName("Ink", 2);
    stack->SetLayerName("Ink", 2);
    // One call for each of the three names, the repeated "Ink" included: the setter does not
    // compare with the old value.
    EXPECT_EQ(host->calls(36), 3);
    stack->setLayerMetadataStr("m", 2);
    EXPECT_STREQ(stack->getLayerMetadataStr(2), "m");
    // A label out of range is stored as eLabelNone and still notifies, which makes six calls in
    // all: three names, the metadata and two labels.
    stack->setLayerColorLabel(static_cast<LayerColorLabel>(9), 2);
    EXPECT_EQ(stack->getLayerColorLabel(2), eLabelNone);
    stack->setLayerColorLabel(eLabelBlue, 2);
    EXPECT_EQ(stack->getLayerColorLabel(2), eLabelBlue);
    EXPECT_EQ(host->calls(36), 6);
    // Store only: no notification.
    stack->SetLayerEdited(2, false);
    stack->SetChannelLock(2, 1);
    stack->setLayerThumbnailDirty(2);
    EXPECT_EQ(host->calls(36), 6);
    EXPECT_FALSE(stack->isLayerEdited(2));
    EXPECT_EQ(stack->GetChannelLock(2), 1u);
}

TEST_F(LayerStackAttributes, BlendModeDropsCachedRunsButRedrawsNothing)
{
    build();
    // Without a run to begin with, the count of 0 below would prove nothing.
    ASSERT_EQ(stack->GetBlendCache().entryCount(), 1);
    stack->setLayerBlendMode(kPSDMultiply, 2);
    EXPECT_EQ(stack->getLayerBlendMode(2), kPSDMultiply);
    EXPECT_EQ(stack->GetBlendCache().entryCount(), 0);
    EXPECT_EQ(host->calls(38), 0);
    EXPECT_EQ(host->calls(36), 1);
}

TEST_F(LayerStackAttributes, OpacityRebuildsTheCompositeItLiesIn)
{
    build();
    // Held, so that a rebuilt composite cannot reuse the old one's address.
    aw::Reference<ilSmartImage> below = stack->GetBelowComposite();
    aw::Reference<ilSmartImage> above = stack->GetAboveComposite();
    // Layer 3 is current, so layer 1 lies in the below composite and layer 5 in the above one.
    // Layer 3 itself is in neither: its opacity needs a redraw but no rebuilding.
    const struct {
        int index;
        bool belowRebuilt, aboveRebuilt;
    } cases[] = {{1, true, false}, {5, false, true}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        host->clearCalls();
        stack->SetLayerOpacity(c.index, 0.5f);
        EXPECT_EQ(stack->GetBelowComposite() != below.get(), c.belowRebuilt);
        EXPECT_EQ(stack->GetAboveComposite() != above.get(), c.aboveRebuilt);
        EXPECT_EQ(host->calls(38), 1); // the whole canvas redrawn
        below = stack->GetBelowComposite();
        above = stack->GetAboveComposite();
        // The same opacity again: nothing at all.
        const int entries = stack->GetBlendCache().entryCount();
        host->clearCalls();
        stack->SetLayerOpacity(c.index, 0.5f);
        EXPECT_EQ(host->calls(38), 0);
        EXPECT_EQ(stack->GetBlendCache().entryCount(), entries);
        EXPECT_EQ(stack->GetBelowComposite(), below.get());
    }
}

TEST_F(LayerStackAttributes, HidingTheCurrentLayerRebuildsAboveOnlyUnderAMask)
{
    build();
    aw::Reference<ilSmartImage> above = stack->GetAboveComposite();
    stack->SetLayerActive(-2, false, 0);
    // The current layer is drawn between the two composites, so hiding it leaves the above one
    // valid.
    EXPECT_EQ(stack->GetAboveComposite(), above.get());
    EXPECT_EQ(host->calls(38), 1);
    EXPECT_FALSE(stack->isLayerActive(3));

    // With a mask directly above the current layer the above composite is rebuilt.
    addEmptyLayer(stack.get(), true);
    // The mask went in above layer 3, so 3 is made current again and the composite is fetched anew
    // as the one to compare with.
    stack->SetCurrentLayer(3, true, false);
    above = stack->GetAboveComposite();
    stack->SetLayerActive(-2, true, 0);
    EXPECT_NE(stack->GetAboveComposite(), above.get());

    // The selection mask layer: a full host redraw.
    host->clearCalls();
    stack->SetLayerActive(stack->GetLayerCount() + 1, false, 0);
    EXPECT_EQ(host->calls(1), 1);
}

TEST_F(LayerStackAttributes, BackgroundLayerStaysLocked)
{
    build();
    stack->setLayerFlags(eLayerFlagsNew | eLayerBackground, 1);
    stack->SetLayerLocked(1, true);
    stack->SetLayerLocked(1, false);
    EXPECT_TRUE(stack->isLayerLocked(1));
    // The same two calls on a layer without the background flag do unlock it, so it is the flag
    // that keeps layer 1 locked.
    stack->SetLayerLocked(2, true);
    stack->SetLayerLocked(2, false);
    EXPECT_FALSE(stack->isLayerLocked(2));
}

TEST_F(LayerStackAttributes, LayerIndexOfTheSelectionAndOfTheCurrentLayer)
{
    build();
    EXPECT_EQ(stack->GetLayerIndex(Layer::sHandleFromId(-2)), 3);
    EXPECT_EQ(stack->GetLayerIndex(Layer::sHandleFromId(-1)), -1);
    void* selection = stack->GetSelectionMaskLayer()->GetLayerHandle();
    // With the selection mask layer current, the handle of -2 answers -1 and not 6; only the
    // layer's own handle finds that index.
    stack->SetCurrentLayer(stack->GetLayerCount() + 1, false, false);
    EXPECT_EQ(stack->GetLayerIndex(Layer::sHandleFromId(-2)), -1);
    EXPECT_EQ(stack->GetLayerIndex(selection), stack->GetLayerCount() + 1);
    EXPECT_EQ(stack->GetLayerIndex(stack->GetLayerHandle(4)), 4);
    EXPECT_EQ(stack->GetLayerIndex(Layer::sHandleFromId(987654)), -1);
    EXPECT_EQ(stack->GetBottomLayerHandle(), stack->GetLayerHandle(1));
}

TEST_F(LayerStackAttributes, TextObjectIsReferencedOnce)
{
    build();
    aw::Reference<LayerTextObj> text(new LayerTextObj());
    stack->SetLayerTextObject(text.get(), 2);
    // One reference is the test's and one the stack's. Setting the same object again must neither
    // add a second nor let go of the first.
    EXPECT_EQ(text->getRefCount(), 2);
    stack->SetLayerTextObject(text.get(), 2);
    EXPECT_EQ(text->getRefCount(), 2);
    EXPECT_EQ(stack->GetLayerTextObject(2), text.get());
    EXPECT_EQ(stack->getLayerFlags(2) & eLayerText, 0u);
}

TEST_F(LayerStackAttributes, ThumbnailsCountOnlyLayersThatShowThem)
{
    build();
    EXPECT_EQ(stack->GetThumbnailNotReadyLayerCount(), 5);
    aw::Reference<ilSPMemoryImg> thumbnail;
    ilSPMemoryImg* raw = stack->getLayerThumbnailImage(2, 2.0f);
    ASSERT_NE(raw, nullptr);
    // The returned image carries a reference the caller has to give back. The holder takes its own
    // first, so the image outlives the unref() that follows.
    thumbnail = raw;
    raw->unref();
    EXPECT_EQ(stack->GetThumbnailNotReadyLayerCount(), 4);
    // Layer 1 leaves the count through its flags, although no thumbnail was made for it: 5, then
    // 4, then 3.
    stack->setLayerFlags(eLayerRaster, 1);
    EXPECT_EQ(stack->GetThumbnailNotReadyLayerCount(), 3);
}

TEST_F(LayerStackAttributes, ShowingTheSelectionRedrawsAtOnceEvenWhenDeferred)
{
    build();
    stack->SetDeferredUpdate(true);
    const int selection = stack->GetLayerCount() + 1;
    // The selection needs content here: IsSelectionMaskInUse() can then turn false only because
    // the mask was switched off, and true again when it is switched on.
    LayerTestSupport::paint(stack->GetSelectionMaskLayer()->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 255);
    host->clearCalls();
    stack->SetMaskActive(false, selection);
    EXPECT_FALSE(stack->isMaskActive(selection));
    EXPECT_FALSE(stack->IsSelectionMaskInUse());
    EXPECT_EQ(host->calls(38), 1); // recomposited now
    EXPECT_EQ(host->calls(14), 0); // not left to the host
    EXPECT_EQ(host->calls(1), 1);
    // Nothing is left waiting for a later update, even though updates are deferred.
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    stack->SetMaskActive(true, selection);
    EXPECT_TRUE(stack->IsSelectionMaskInUse());
    ASSERT_NE(stack->GetMaskComposite(), nullptr);
    // An ordinary layer only rebuilds the mask composite.
    host->clearCalls();
    stack->SetMaskActive(false, 2);
    EXPECT_EQ(host->calls(38) + host->calls(1), 0);
}
