// The paint manager as the engine object: canvas limits, the 512 stack slots and their
// addressing, and the undo gate.

#include "PaintManagerTestSupport.h"

#include "PntUndoLayerStack.h"
#include "SidHostCallbacks.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace PaintManagerTestSupport;

using PaintManagerTest = PaintManagerFixture;

// The fixture restores the default limits before each test, so these cases run against the default
// side and area. Both rules must hold: 30000 x 1365 = 40,950,000 pixels passes and one row more,
// 40,980,000, fails on area, while 30001 x 1 fails on its side alone.
TEST_F(PaintManagerTest, CanvasSizesWithinTheLimits)
{
    struct Case {
        int w, h;
        bool valid;
    };
    // Zero and negative sides are refused on their own account: -5 x -5 has a positive product, so
    // an area check alone would let it through. 65536 x 65536 is exactly 2^32, which is 0 in 32
    // bits.
    const Case cases[] = {
        {30000, 1365, true},
        {30000, 1366, false},
        {30001, 1, false},
        {0, 5, false},
        {5, 0, false},
        {-5, -5, false},
        {1, 30000, true},
        {30000, 30000, false}, // the product overflows 32 bits
        {65536, 65536, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(PaintCore.isValidSize(c.w, c.h), c.valid);
    }
}

TEST_F(PaintManagerTest, PointsGrowTheCurrentCanvasWithinTheLimits)
{
    // Without a canvas the point alone must fit.
    EXPECT_TRUE(PaintCore.isValidPoint(10.0f, 10.0f));
    // 0.5 truncates to a width of 0, which is no valid size.
    EXPECT_FALSE(PaintCore.isValidPoint(0.5f, 10.0f));
    (void)addCanvas(100, 100);
    // With sides of at most 109 the area never exceeds 11,881, so only the side limit decides
    // below.
    PaintCore.SetCanvasLimits(109, 100000);
    struct Case {
        float x, y;
        bool valid;
    };
    // A point left of or below the canvas adds its distance to the size: -10 gives 10 + 100 = 110,
    // one too many. A point beyond the far side sets the size itself, so 109.9 truncates to 109
    // and fits.
    const Case cases[] = {
        {-10.0f, 5.0f, false}, // 110 by 100
        {-9.0f, 5.0f, true},   // 109 by 100
        {109.9f, 5.0f, true},  // 109 by 100
        {110.0f, 5.0f, false},
        {50.0f, -9.5f, true}, // truncated toward zero: 109 high
        {1e20f, 5.0f, false}, // limited before it is converted
        {-1e20f, 5.0f, false},
        {std::numeric_limits<float>::infinity(), 0.0f, false},
        {std::nanf(""), 5.0f, true}, // counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(PaintCore.isValidPoint(c.x, c.y), c.valid);
    }
}

TEST_F(PaintManagerTest, FiveHundredAndTwelveSlots)
{
    // Slots are handed out from the lowest free one, so in an empty engine the i-th canvas gets
    // slot i.
    for (int i = 0; i < PaintManager::kStackSlots; ++i)
        ASSERT_EQ(addCanvas(4, 4, 0), i);
    EXPECT_EQ(PaintCore.GetStackCount(), PaintManager::kStackSlots);
    host->setDefaultViewerSize(4, 4);
    // Called directly because addCanvas expects a slot and would report the refusal as a failure.
    EXPECT_EQ(PaintCore.AddLayerStack(ViewerParms()), -1);
    EXPECT_EQ(PaintCore.GetStackCount(), PaintManager::kStackSlots);
    // The refused canvas leaves the last one added current.
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), 511);

    PaintCore.DeleteLayerStack(7);
    EXPECT_EQ(PaintCore.GetStackCount(), 511);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), 511) << "deleting another slot keeps the current one";
    EXPECT_TRUE(undoSerials().empty()) << "nor is it recorded";
    // Slot 7 is the only free one, so it must be reused, and the new canvas becomes current.
    EXPECT_EQ(addCanvas(4, 4, 0), 7);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), 7);
}

TEST_F(PaintManagerTest, DeletingTheCurrentCanvasRecordsItAndLeavesNoneCurrent)
{
    const int first = addCanvas(16, 16);
    const int second = addCanvas(16, 16);
    ASSERT_EQ(PaintCore.GetCurrentLayerStack(), second);
    PaintCore.DeleteLayerStack(PaintManager::kCurrentSlot);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), -1);
    EXPECT_EQ(PaintCore.GetCurrentLayerStackPtr_Private_(), nullptr);
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), -1);
    EXPECT_EQ(PaintCore.GetLayerStack(second), nullptr);
    // Only deleting the current canvas leaves an undo record; deleting any other slot leaves none.
    EXPECT_EQ(undoSerials().size(), 1u);
    EXPECT_TRUE(host->lastStructureChanged());

    PaintCore.SetCurrentLayerStack(PaintManager::kCurrentSlot);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), -1) << "-2 names no slot to make current";
    // Compared as a difference, so calls made by the steps above don't matter.
    const int redraws = host->calls(1);
    PaintCore.SetCurrentLayerStack(first);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), first);
    EXPECT_EQ(host->calls(1), redraws + 1);
    PaintCore.SetCurrentLayerStack(first);
    EXPECT_EQ(host->calls(1), redraws + 1) << "already current";
}

TEST_F(PaintManagerTest, SlotsAndHandlesAddressTheirCanvas)
{
    const int a = addCanvas(32, 24, 2);
    const int b = addCanvas(40, 30, 3);
    LayerStack* stackA = PaintCore.GetLayerStack(a);
    // Layer indices count from 1.
    void* handle = stackA->GetLayerHandle(1);

    int layerIndex = 0, slot = 0;
    PaintCore.GetLayerFromHandle(handle, layerIndex, slot);
    EXPECT_EQ(slot, a);
    EXPECT_EQ(layerIndex, 1);
    // The id -2 stands for the current layer of the current canvas: b, whose third and last added
    // layer is current.
    PaintCore.GetLayerFromHandle(Layer::sHandleFromId(-2), layerIndex, slot);
    EXPECT_EQ(slot, b);
    EXPECT_EQ(layerIndex, 3);
    // An unknown handle still leaves a slot number behind, the last one, so callers must test
    // layerIndex and not slot.
    PaintCore.GetLayerFromHandle(Layer::sHandleFromId(987654), layerIndex, slot);
    EXPECT_EQ(layerIndex, -1);
    EXPECT_EQ(slot, PaintManager::kStackSlots - 1);

    // The argument is read and written: -2 goes in and the slot it resolved to comes out.
    int resolved = PaintManager::kCurrentSlot;
    EXPECT_EQ(PaintCore.LayerStackFromHandle(resolved), PaintCore.GetLayerStack(b));
    EXPECT_EQ(resolved, b);
    EXPECT_EQ(PaintCore.GetLayerHandle(1, a), handle);
    EXPECT_EQ(PaintCore.GetLayerCount(a), 2);
    EXPECT_EQ(PaintCore.GetLayerCount(PaintManager::kCurrentSlot), 3);
    int x = -1, y = -1, w = -1, h = -1;
    PaintCore.GetCanvasBounds(x, y, w, h, a);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    EXPECT_NE(PaintCore.GetViewerParms(a), nullptr);
    // Unlike GetLayerCount, GetViewerParms does not resolve kCurrentSlot to the current canvas.
    EXPECT_EQ(PaintCore.GetViewerParms(PaintManager::kCurrentSlot), nullptr);

    // Slots that name nothing answer their empty values.
    for (int bad : {-1, -3, 512, 100}) {
        // 100 is in range but empty, the others are out of range. -2 is left out because it names
        // the current canvas.
        SCOPED_TRACE(bad);
        EXPECT_EQ(PaintCore.GetLayerStack(bad), nullptr);
        EXPECT_EQ(PaintCore.GetCurrentLayer(bad), -1);
        EXPECT_EQ(PaintCore.GetLayerCount(bad), 0);
        EXPECT_EQ(PaintCore.GetViewer(bad), nullptr);
        EXPECT_EQ(PaintCore.GetLayerHandle(1, bad), Layer::sHandleFromId(-1));
        PaintCore.GetCanvasBounds(x, y, w, h, bad);
        // The OR is 0 only when all four are. w and h still held 32 and 24 from canvas a, so the
        // call must have written them.
        EXPECT_EQ(w | h | x | y, 0);
        PaintCore.DeleteLayerStack(bad);
    }
    EXPECT_EQ(PaintCore.GetStackCount(), 2);
}

TEST_F(PaintManagerTest, ReplacingACanvasKeepsItsViewAndMakesItCurrent)
{
    const int slot = addCanvas(32, 32);
    // A bare pointer, not to be used after the replacement, which may release the last reference
    // to it.
    LayerStack* old = PaintCore.GetLayerStack(slot);
    LayerStackTransform view;
    view.offsetX = 7.0f;
    view.RegenMatrix();
    old->SetTransform(view);
    aw::Reference<LayerStack> copy(new LayerStack(old));
    PaintCore.ReplaceLayerStack(copy.get(), slot);
    EXPECT_EQ(PaintCore.GetCurrentLayerStackPtr_Private_(), copy.get());
    EXPECT_EQ(copy->GetTransform().offsetX, 7.0f);
    // One reference is held by the test and one by the slot; being current adds none.
    EXPECT_EQ(copy->getRefCount(), 2);
    // A null canvas or a slot out of range changes nothing.
    PaintCore.ReplaceLayerStack(nullptr, slot);
    PaintCore.ReplaceLayerStack(copy.get(), 512);
    EXPECT_EQ(PaintCore.GetLayerStack(slot), copy.get());
    EXPECT_EQ(PaintCore.GetStackCount(), 1);
}

TEST_F(PaintManagerTest, SuspendedUndoLeavesNoRecord)
{
    (void)addCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    // SuspendUndo returns the previous state, which lets a caller restore it: false here, true on
    // the next call.
    EXPECT_FALSE(PaintCore.SuspendUndo(true));
    EXPECT_TRUE(paintLine(10, 10, 50, 50, 4));
    EXPECT_TRUE(PaintCore.SuspendUndo(false));
    EXPECT_TRUE(undoSerials().empty());
    EXPECT_TRUE(paintLine(10, 50, 50, 10, 4));
    EXPECT_EQ(undoSerials().size(), 1u);
}

TEST_F(PaintManagerTest, UndoDisabledByTheEnvironmentForTheWholeProcess)
{
    // SID_UNDO_DISABLE is read once, so the test runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again, so the variable is set before it is first
    // read. Neither SuspendUndo(false) nor a later "0" may bring undo back, though strokes still
    // paint. Only the exit status reaches the parent, so the results are gathered into one flag
    // instead of separate expectations.
    EXPECT_EXIT(
        {
            setenv("SID_UNDO_DISABLE", "1", 1);
            (void)addCanvas(64, 64);
            setBrush(4, 4, 1, 1);
            bool painted = paintLine(10, 10, 50, 50, 4);
            PaintCore.SuspendUndo(false);
            painted = painted && paintLine(10, 50, 50, 10, 4);
            setenv("SID_UNDO_DISABLE", "0", 1);
            painted = painted && paintLine(30, 10, 30, 50, 4);
            (void)PaintCore.AddUndoLayerStack(PaintManager::kCurrentSlot, true);
            PaintCore.DeleteLayerStack(PaintManager::kCurrentSlot);
            const bool none = undoSerials().empty() && undoList().GetCount() == 0 && !PaintCore.IsUndoAllowed();
            std::exit(painted && none ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PaintManagerTest, StartUpHappensOnce)
{
    ASSERT_TRUE(PaintCore.IsInitialised());
    EXPECT_EQ(PaintCore.m_previewProxySlot, PaintManager::kCurrentSlot);
    // A value other than the start-up one shows whether the second InitPaintManager sets the
    // filters again.
    PaintCore.m_displayFilters[0] = 2;
    PaintCore.InitPaintManager();
    EXPECT_EQ(PaintCore.m_displayFilters[0], 2);
    // resetEngine does not restore the display filters, so a 2 left here would reach later tests.
    PaintCore.m_displayFilters[0] = 1;
}

TEST_F(PaintManagerTest, ScaledReadsSeeTheCurrentCanvasBackground)
{
    const int slot = addCanvas(8, 8);
    PaintCore.GetLayerStack(slot)->SetBackgroundColor(PaintColor{0.0f, 1.0f, 0.0f, 1.0f}, false);
    // Fetched from the callback table, as it is the registered function that is under test, not a
    // method of PaintCore.
    const float* (*background)(int) = SidHostCallbacks::sGet().GetBackgroundColor;
    ASSERT_NE(background, nullptr);
    const float* rgba = background(PaintManager::kCurrentSlot);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba[1], 1.0f);
    EXPECT_EQ(rgba[0], 0.0f);
    // The next slot is empty and gives null, so callers must check before reading a colour.
    EXPECT_EQ(background(slot + 1), nullptr);
    // Green and alpha at 1.0 each give a byte of FF, red and blue at 0.0 each give 00.
    EXPECT_EQ(SidBackgroundWord(), 0xFF00FF00u);
}
