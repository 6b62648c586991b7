// The layer cursors: LayerIterator over a whole stack and MaskIterator over the masks of one
// layer, in both directions and with the layers they pass over.

#include "LayerIterator.h"
#include "LayerOpsTestSupport.h"

#include <utility>
#include <vector>

using namespace LayerOpsTestSupport;

namespace {

// Builds small stacks from a list of layer kinds and compares what the cursors return with
// (handle, index) pairs written out by hand. iteratorBuild returns the handles bottom up, so h[i]
// is the layer at index i + 1. A cursor is used in a fixed order: its fields are set, Reset()
// works out the run and its count, and Next() is called until it answers the handle of id -1, the
// end mark both cursors share.
enum class IteratorKind { eImage,
                          eMask,
                          eStencil };

// Adds layers bottom up (each above the current one) and answers their handles.
std::vector<void*> iteratorBuild(LayerStack* stack, std::initializer_list<IteratorKind> kinds)
{
    std::vector<void*> handles;
    for (IteratorKind k : kinds) {
        const int index = stack->AddLayer(nullptr, nullptr, k == IteratorKind::eMask, k == IteratorKind::eStencil, false, false, 0,
                                          -2, false, 0, 0, false);
        handles.push_back(stack->GetLayerHandle(index));
    }
    // Checked again once the whole stack stands: a later layer slipped in below an earlier one
    // would shift the indices the tests write out.
    for (std::size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(stack->GetLayerHandle(static_cast<int>(i) + 1), handles[i]) << "the layers are not in order";
    return handles;
}

// Every (handle, index) a walk returns, and the end's answer.
template <class It>
std::vector<std::pair<void*, int>> iteratorWalk(It& it, int wantSlot)
{
    std::vector<std::pair<void*, int>> out;
    // At most 20 steps, where the longest walk here returns 4 layers, so a cursor that never ends
    // fails the comparison instead of hanging the test.
    for (int guard = 0; guard < 20; ++guard) {
        // No test expects -7, so a Next() that returns a layer without writing both numbers is
        // caught.
        int slot = -7, index = -7;
        void* h = it.Next(slot, index);
        if (h == Layer::sHandleFromId(-1))
            break;
        EXPECT_EQ(slot, wantSlot);
        out.emplace_back(h, index);
    }
    return out;
}

} // namespace

class LayerIterators : public PaintCoreFixture {};

TEST_F(LayerIterators, WalksInEitherDirectionPassingOverWhatItIsAskedTo)
{
    const int slot = newCanvas(64, 64);
    const std::vector<void*> h = iteratorBuild(current(), {IteratorKind::eImage, IteratorKind::eMask, IteratorKind::eImage, IteratorKind::eStencil});
    void* const a = h[0];
    void* const m = h[1];
    void* const b = h[2];
    void* const s = h[3];
    // An index is the layer's place in the stack, not in the walk: with masks and stencils passed
    // over, the first case still gives 3 and 1.
    const struct {
        bool topDown, skipMasks, skipStencils;
        std::vector<std::pair<void*, int>> want;
    } cases[] = {
        {true, true, true, {{b, 3}, {a, 1}}},
        {false, false, false, {{a, 1}, {m, 2}, {b, 3}, {s, 4}}},
        {true, false, true, {{b, 3}, {m, 2}, {a, 1}}},
        {false, true, false, {{a, 1}, {b, 3}, {s, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.topDown << c.skipMasks << c.skipStencils);
        LayerIterator it;
        it.m_stackSlot = -2;
        it.m_topDown = c.topDown;
        it.m_skipMaskLayers = c.skipMasks;
        it.m_skipStencilLayers = c.skipStencils;
        it.Reset();
        EXPECT_EQ(it.m_stackSlot, slot);
        EXPECT_EQ(it.m_count, static_cast<int>(c.want.size()));
        EXPECT_EQ(iteratorWalk(it, slot), c.want);
        EXPECT_EQ(it.m_remaining, 0);
        // The end leaves the arguments alone.
        int outSlot = 99, outIndex = 99;
        EXPECT_EQ(it.Next(outSlot, outIndex), Layer::sHandleFromId(-1));
        EXPECT_EQ(outSlot, 99);
        EXPECT_EQ(outIndex, 99);
    }
}

TEST_F(LayerIterators, EmptyStackAndEmptySlotReturnNothing)
{
    newCanvas(16, 16);
    // -2 stands for the current canvas, which has no layers yet; slot 77 holds no canvas.
    for (int slot : {-2, 77}) {
        SCOPED_TRACE(slot);
        LayerIterator it;
        it.m_stackSlot = slot;
        it.m_topDown = true;
        it.Reset();
        EXPECT_EQ(it.m_count, 0);
        int outSlot = 5, outIndex = 5;
        EXPECT_EQ(it.Next(outSlot, outIndex), Layer::sHandleFromId(-1));
        EXPECT_EQ(outIndex, 5);
    }
}

TEST_F(LayerIterators, MaskRunPassesStencilsAndStopsAtTheNextImageLayer)
{
    const int slot = newCanvas(64, 64);
    const std::vector<void*> h =
        iteratorBuild(current(), {IteratorKind::eImage, IteratorKind::eMask, IteratorKind::eStencil, IteratorKind::eMask, IteratorKind::eImage});
    // The run of the image layer at 1 covers 2 to 4: the stencil at 3 is stepped over without
    // ending it, the image layer at 5 ends it. Top down starts at the far mask, 4.
    const struct {
        bool topDown;
        std::vector<std::pair<void*, int>> want;
    } cases[] = {{false, {{h[1], 2}, {h[3], 4}}}, {true, {{h[3], 4}, {h[1], 2}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topDown);
        MaskIterator it;
        it.m_stackSlot = -2;
        it.m_startIndex = 1;
        it.m_topDown = c.topDown;
        it.Reset();
        EXPECT_EQ(it.m_count, 2);
        EXPECT_EQ(iteratorWalk(it, slot), c.want);
        int outSlot = 0, outIndex = 0;
        EXPECT_EQ(it.Next(outSlot, outIndex), Layer::sHandleFromId(-1));
        // Here the end does write the arguments, index -1 and the slot, where LayerIterator leaves
        // them as they were.
        EXPECT_EQ(outIndex, -1);
        EXPECT_EQ(outSlot, slot);
    }
    // B has no masks.
    for (bool topDown : {false, true}) {
        MaskIterator it;
        it.m_stackSlot = slot;
        it.m_startIndex = 5;
        it.m_topDown = topDown;
        it.Reset();
        EXPECT_EQ(it.m_count, 0);
        int outSlot = 0, outIndex = 0;
        EXPECT_EQ(it.Next(outSlot, outIndex), Layer::sHandleFromId(-1));
    }
    // The answer is the nearest image layer at or below the given one: h[3] passes h[2] and h[1]
    // to reach h[0]. An id no layer has gives the handle of -1.
    EXPECT_EQ(MaskIterator::GetAssociateImageLayer(h[3]), h[0]);
    EXPECT_EQ(MaskIterator::GetAssociateImageLayer(h[2]), h[0]);
    EXPECT_EQ(MaskIterator::GetAssociateImageLayer(h[0]), h[0]);
    EXPECT_EQ(MaskIterator::GetAssociateImageLayer(h[4]), h[4]);
    EXPECT_EQ(MaskIterator::GetAssociateImageLayer(Layer::sHandleFromId(987654)), Layer::sHandleFromId(-1));
}

TEST_F(LayerIterators, MaskRunThatBeginsOrEndsWithAStencilIsStillWalked)
{
    const int slot = newCanvas(64, 64);
    const std::vector<void*> h =
        iteratorBuild(current(), {IteratorKind::eImage, IteratorKind::eStencil, IteratorKind::eMask, IteratorKind::eStencil});
    // Either direction meets a stencil first (2 going up, 4 going down), so a walk that gave up at
    // the first layer that is no mask would return nothing.
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        MaskIterator it;
        it.m_stackSlot = slot;
        it.m_startIndex = 1;
        it.m_topDown = topDown;
        it.Reset();
        EXPECT_EQ(it.m_count, 1);
        const std::vector<std::pair<void*, int>> want = {{h[2], 3}};
        EXPECT_EQ(iteratorWalk(it, slot), want);
    }
}
