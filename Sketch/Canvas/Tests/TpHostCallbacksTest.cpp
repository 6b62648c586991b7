// The host table as the engine sees it after PntCallBackInitialize: every slot the host's, the
// empty slots empty, new stacks on a white ground, viewers made for stacks without an image, the
// display size covering the largest view, the busy answer, and the swap-file names.

#include "CanvasTestSupport.h"

#include "SidHostCallbacks.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <cstdlib>
#include <cstring>
#include <string>

using TpHostCallbacksTest = CanvasFixture;

TEST_F(TpHostCallbacksTest, TheEngineCallsTheHostsFunctionsAndTheKernels)
{
    PntCallBackInitialize();
    const PntHostCallbacks& host = TpHostCallbacks::sHostTable();
    const PntHostCallbacks& engine = PntHostCallbacks::sGet();
    for (int slot = 0; slot < PntHostCallbacks::kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(engine.slot(slot), host.slot(slot));
        const bool empty = slot == 46 || (slot >= 55 && slot <= 57);
        EXPECT_EQ(host.slot(slot) == nullptr, empty);
    }
    // Image storage asks the same functions for memory sizes, the debug level and swap names.
    const SidHostCallbacks& storage = SidHostCallbacks::sGet();
    EXPECT_EQ(storage.TotalPhysicalMemory, host.TotalPhysicalMemory);
    EXPECT_EQ(storage.AvailablePhysicalMemory, host.AvailablePhysicalMemory);
    EXPECT_EQ(storage.CellDebug, host.CellDebug);
    EXPECT_EQ(storage.GetSwapFileName, host.GetSwapFileName);
    int answer = 7;
    EXPECT_EQ(host.ConfirmBox(0, 0, 0, &answer, nullptr), 1);
    EXPECT_EQ(answer, 7);
}

TEST_F(TpHostCallbacksTest, AStackWithoutImageGetsAWhiteGroundAndAZeroFilledFrameBuffer)
{
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    const int slot = PaintCore.AddLayerStack(ViewerParms());
    ASSERT_GE(slot, 0);
    const PaintColor* ground = PaintCore.GetBackgroundColor(slot);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(*ground, (PaintColor{1.0f, 1.0f, 1.0f, 1.0f}));
    void* viewer = PaintCore.GetViewer(slot);
    void* image = TpHostCallbacks::sHostTable().GetViewerImage(viewer);
    int width = 0, height = 0;
    SID_TP_GetImageSize(image, width, height);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 2048);
    ASSERT_NE(SID_TP_GetImageData(image), nullptr) << "the engine wraps this memory as its frame buffer";
    EXPECT_EQ(SID_TP_GetImageData(image)[2048 * 2048 - 1], 0u);
    SID_TP_GetImageSize(nullptr, width, height);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(SID_TP_GetImageData(nullptr), nullptr);
    EXPECT_EQ(SID_TP_VerifyLSH(slot), 1);
    const bool suspended = PaintCore.SuspendUndo(true);
    PaintCore.DeleteLayerStack(slot);
    PaintCore.SuspendUndo(suspended);
    EXPECT_EQ(SID_TP_VerifyLSH(slot), 0) << "no current stack, no viewer";
}

TEST_F(TpHostCallbacksTest, TheDisplaySizeCoversTheLargestView)
{
    int width = 0, height = 0;
    SID_TP_GetDisplaySize(width, height);
    EXPECT_GE(width, 1920);
    EXPECT_GE(height, 1280);
    TpMemoryCanvasView large(1500, 1000, 2.0f);
    SID_TP_GetDisplaySize(width, height);
    EXPECT_GE(width, 3000);
    EXPECT_GE(height, 2000);
}

TEST_F(TpHostCallbacksTest, BusyFollowsTheCurrentController)
{
    EXPECT_EQ(SID_TP_IsBusy(), 0) << "no controller";
    makeCanvas(64, 64);
    EXPECT_EQ(SID_TP_IsBusy(), 0);
    controller->setLayerStackBusy(true);
    EXPECT_EQ(SID_TP_IsBusy(), 1);
    controller->setLayerStackBusy(false);
}

TEST_F(TpHostCallbacksTest, SwapNamesAreNewAndOursInTheCachesFolder)
{
    awTest::TempFolder caches;
    awTest::ScopedEnv env("XDG_CACHE_HOME", caches.path().c_str());
    char* first = SID_GetSwapFileName();
    char* second = SID_GetSwapFileName();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        const std::string path(name);
        EXPECT_EQ(path.rfind(caches.path() + "/SID", 0), 0u) << path;
    }
    std::free(first); // the caller's
    std::free(second);
}
