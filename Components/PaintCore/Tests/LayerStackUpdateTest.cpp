// The layer stack's update regions: growth by the painter's modified rectangle, clipping, the
// brush preview region, forced updates (immediate and deferred), timed updates and the
// marching-ants timer.

#include "LayerStackTestSupport.h"

#include "PntHostCallbacks.h"

using namespace LayerStackTestSupport;

class LayerStackUpdate : public OneStackFixture {
protected:
    // A 200 by 100 canvas with one layer at offset (x, y) and a clean update state.
    void build(int x = 0, int y = 0)
    {
        stack = newStack(200, 100);
        addLayer(
            stack.get(), ilTile(0, 0, 0, 10, 10, 1), [](int, int) { return 0xFF203040u; }, false, x, y);
        stack->RedrawEntireCanvas(true, true);
        stack->ResetUpdateRegion();
        host->clearCalls();
    }
};

TEST_F(LayerStackUpdate, ModifiedTileGrowsByOnePixelInCanvasCoordinatesClippedToTheCanvas)
{
    const struct {
        const char* name;
        int layerX, layerY;
        ilTile painted; // layer pixels
        ilTile want;    // canvas
    } cases[] = {
        {"inside", 0, 0, ilTile(10, 10, 0, 5, 5, 1), ilTile(9, 9, 0, 7, 7, 1)},
        {"moved layer", 20, 30, ilTile(10, 10, 0, 5, 5, 1), ilTile(29, 39, 0, 7, 7, 1)},
        {"at the corner", 0, 0, ilTile(0, 0, 0, 3, 3, 1), ilTile(0, 0, 0, 4, 4, 1)},
        {"past the right edge", 0, 0, ilTile(195, 50, 0, 20, 2, 1), ilTile(194, 49, 0, 6, 4, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.layerX, c.layerY);
        std::uint32_t paint = 0xFFFFFFFFu;
        PaintOps* painter = stack->GetCurrentLayerPainter();
        ASSERT_EQ(painter->rect_fill(c.painted.x, c.painted.y, c.painted.nx, c.painted.ny, &paint, nullptr), 0);
        EXPECT_EQ(*stack->GetUpdateRegion(), c.want);
        // Unclipped, as last computed.
        EXPECT_EQ(stack->GetLastUpdateRegion().nx, c.painted.nx + 2);
    }
}

TEST_F(LayerStackUpdate, EmptyModifiedTileLeavesTheRegionAsItIs)
{
    build();
    const ilTile damaged(5, 6, 0, 10, 12, 1);
    stack->DamageRegion(damaged);
    EXPECT_EQ(*stack->GetUpdateRegion(), damaged);
    EXPECT_EQ(*stack->GetUpdateRegion(), damaged);
    // Reset: empty with depth 0; computed again: still empty, depth 1.
    stack->ResetUpdateRegion();
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    EXPECT_EQ(stack->GetUpdateRegion()->nz, 1);
}

TEST_F(LayerStackUpdate, RegionOutsideTheCanvasReadsEmptyAndUpdatesNothing)
{
    build();
    stack->DamageRegion(ilTile(300, 10, 0, 20, 20, 1));
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    stack->ForceUpdate();
    EXPECT_EQ(host->calls(38), 0); // nothing recomposited
}

TEST_F(LayerStackUpdate, BrushPreviewRegionGrowsMoreBelowUnitScale)
{
    build();
    const struct {
        float scale;
        int grow;
    } cases[] = {{0.25f, 3}, {0.5f, 2}, {1.0f, 1}, {2.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        LayerStackTransform t;
        t.scaleX = t.scaleY = c.scale;
        t.RegenMatrix();
        stack->SetTransform(t);
        stack->ResetUpdateRegion();
        stack->SetBrushPreviewRegion(ilTile(50, 40, 0, 4, 4, 1));
        stack->DamageBrushPreviewRegion();
        EXPECT_EQ(*stack->GetUpdateRegion(), ilTile(50 - c.grow, 40 - c.grow, 0, 4 + 2 * c.grow, 4 + 2 * c.grow, 1));
    }
    // An empty preview region adds nothing.
    stack->ResetUpdateRegion();
    stack->ResetBrushPreviewRegion();
    stack->DamageBrushPreviewRegion();
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
}

TEST_F(LayerStackUpdate, ImmediateForceUpdateRecompositesAndResets)
{
    build();
    stack->DamageRegion(ilTile(0, 0, 0, 20, 20, 1));
    stack->ForceUpdate();
    EXPECT_EQ(host->calls(38), 1);
    EXPECT_EQ(host->calls(14), 0);
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    EXPECT_EQ(plane[5 * 200 + 5], 0xFF203040u);
    // Without reset after update the region stays for the next redraw.
    stack->SetResetAfterUpdate(false);
    stack->DamageRegion(ilTile(0, 0, 0, 20, 20, 1));
    stack->ForceUpdate();
    EXPECT_FALSE(stack->GetUpdateRegion()->empty());
}

TEST_F(LayerStackUpdate, DeferredForceUpdateOnlyAsksTheHostWhenItIsNotBusy)
{
    build();
    stack->SetDeferredUpdate(true);
    // The layer changes behind the display's back: a deferred update must not show it yet.
    LayerTestSupport::paint(stack->GetCurrentLayerPtr()->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 0xFF0000FFu);
    stack->DamageRegion(ilTile(0, 0, 0, 20, 20, 1));
    stack->ForceUpdate();
    EXPECT_EQ(host->calls(14), 1);
    EXPECT_EQ(host->calls(38), 0);
    EXPECT_EQ(readAll(stack->GetImagePlane())[5 * 200 + 5], 0xFF203040u);
    EXPECT_FALSE(stack->GetUpdateRegion()->empty()); // kept for the host's redraw

    host->setBusy(true);
    stack->ForceUpdate();
    EXPECT_EQ(host->calls(14), 1);

    // The host's redraw composites what waited.
    host->setBusy(false);
    stack->BeginUpdate();
    (void)stack->GetUpdateImage(false);
    stack->EndUpdate();
    EXPECT_EQ(readAll(stack->GetImagePlane())[5 * 200 + 5], 0xFF0000FFu);
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());
}

TEST_F(LayerStackUpdate, SuspendedCompositesUpdateNothingUntilResumed)
{
    build();
    stack->SuspendComposites();
    stack->SuspendComposites();
    LayerTestSupport::paint(stack->GetCurrentLayerPtr()->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 0xFF0000FFu);
    stack->DamageRegion(ilTile(0, 0, 0, 20, 20, 1));
    stack->ForceUpdate();
    EXPECT_EQ(host->calls(38), 0);
    stack->ResumeComposites();
    EXPECT_EQ(stack->GetCompositesSuspended(), 1);
    stack->ResumeComposites();
    stack->ResumeComposites(); // once too often: stays at 0
    EXPECT_EQ(stack->GetCompositesSuspended(), 0);
    stack->ForceUpdate();
    EXPECT_EQ(readAll(stack->GetImagePlane())[5 * 200 + 5], 0xFF0000FFu);
}

TEST_F(LayerStackUpdate, TimedUpdatesGoToTheViewer)
{
    build();
    stack->BeginTimerBasedUpdate(37);
    EXPECT_NE(host->viewerTimerId(stack->GetViewer()), 0);
    stack->CheckTimerBasedUpdate();
    EXPECT_EQ(host->calls(20), 1);
    stack->EndTimerBasedUpdate();
    EXPECT_EQ(host->viewerTimerId(stack->GetViewer()), 0);
}

TEST_F(LayerStackUpdate, NotifyReachesTheHostAndThePaintManagerSignal)
{
    build();
    struct Receiver : awRTB::SignalClient {
        void changed(bool structure)
        {
            ++count;
            last = structure;
        }
        int count = 0;
        bool last = true;
    } receiver;
    PaintCore.m_changeSignal.connect(&receiver, &Receiver::changed);
    stack->Notify(false);
    EXPECT_EQ(host->calls(36), 1);
    EXPECT_FALSE(host->lastStructureChanged());
    EXPECT_EQ(receiver.count, 1);
    EXPECT_FALSE(receiver.last);
}

TEST_F(LayerStackUpdate, MarchingAntsRunOnlyUnderDrawStyleOne)
{
    // Style 0 (the paint manager's): no timer.
    build();
    EXPECT_EQ(stack->GetMarchingAntsTimer(), 0);
    stack = nullptr;

    PaintCore.m_selectionDrawStyle = 1;
    stack = newStack(50, 50);
    const int timer = stack->GetMarchingAntsTimer();
    EXPECT_GT(timer, 0);
    // The timer re-arms itself; without an ants region the phase stays.
    host->advance(0.1);
    EXPECT_GT(stack->GetMarchingAntsTimer(), 0);
    EXPECT_EQ(stack->GetMarchingAntsPhase(), 2147483647u);
    // A copy takes the timer over; destruction stops it.
    aw::Reference<LayerStack> copy(new LayerStack(stack.get()));
    EXPECT_EQ(stack->GetMarchingAntsTimer(), 0);
    EXPECT_GT(copy->GetMarchingAntsTimer(), 0);
    copy = nullptr;
    EXPECT_EQ(host->timers().runningCount(), 0);
    // A null stack is ignored.
    LayerStack::MarchingAntsTimerFunc(nullptr);
}

TEST_F(LayerStackUpdate, CanvasOnScreenFollowsTheViewAndIsCutToTheScreen)
{
    build();
    std::vector<std::uint32_t> screen(150 * 80);
    stack->SetVirtualFrameBuffer(screen.data(), 150, 80);
    EXPECT_EQ(stack->GetCanvasScrnBounds(), ilTile(0, 0, 0, 150, 80, 1));
    LayerStackTransform t;
    t.scaleX = t.scaleY = 0.5f;
    t.offsetX = -10.0f;
    t.RegenMatrix();
    stack->SetTransform(t);
    EXPECT_EQ(stack->GetCanvasScrnBounds(), ilTile(10, 0, 0, 100, 50, 1));
}

// A layer change that redraws resets the update region at once: on a stack with deferred updates
// (after a flood fill or a colour adjustment) the host's paint came after the reset and the image
// plane kept what it held (after a canvas size, a new plane never composited: black).
TEST_F(LayerStackUpdate, ADeferredStackCompositesWhatARedrawingLayerChangeResets)
{
    build();
    stack->SetDeferredUpdate(true);
    LayerTestSupport::paint(stack->GetCurrentLayerPtr()->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 0xFF0000FFu);
    stack->SetCurrentLayer(stack->GetCurrentLayer(), true, true);
    EXPECT_EQ(readAll(stack->GetImagePlane())[5 * 200 + 5], 0xFF0000FFu);
    EXPECT_GE(host->calls(38), 1) << "the host hears that the image plane changed";
    EXPECT_TRUE(stack->GetUpdateRegion()->empty());

    // Without a redraw nothing is composited and the damage waits.
    LayerTestSupport::paint(stack->GetCurrentLayerPtr()->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 0xFF00FF00u);
    stack->DamageRegion(ilTile(0, 0, 0, 20, 20, 1));
    stack->SetCurrentLayer(stack->GetCurrentLayer(), false, true);
    EXPECT_EQ(readAll(stack->GetImagePlane())[5 * 200 + 5], 0xFF0000FFu);
    EXPECT_FALSE(stack->GetUpdateRegion()->empty());
}
