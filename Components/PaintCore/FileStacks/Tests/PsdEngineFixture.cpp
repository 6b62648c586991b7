/*
 * Puts layer stacks into paint manager slots for a test and reads their layers back by canvas
 * position. The slots it makes are kept in one list, which the release step deletes from and then
 * empties. Undo stays suspended from set-up until the base teardown has run.
 */
#include "PsdEngineFixture.h"

#include "FakePaintHost.h"
#include "ViewerParms.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

namespace PsdTestFiles {

void PsdEngineFixture::SetUp()
{
    LayerStackFixture::SetUp();
    m_undoWasSuspended = PaintCore.SuspendUndo(true);
}

void PsdEngineFixture::TearDown()
{
    LayerStackFixture::TearDown();
    // Restored after the base teardown, so that teardown still runs with undo suspended.
    PaintCore.SuspendUndo(m_undoWasSuspended);
}

void PsdEngineFixture::releaseStacks()
{
    for (int slot : slots)
        PaintCore.DeleteLayerStack(slot);
    slots.clear();
}

int PsdEngineFixture::newSlot(int width, int height)
{
    FakePaintHost::sGet().setDefaultViewerSize(width, height);
    ViewerParms parms;
    const int slot = PaintCore.AddLayerStack(parms);
    EXPECT_GE(slot, 0);
    LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(slot));
    slots.push_back(slot);
    return slot;
}

ilTile PsdEngineFixture::paintedBounds(int slot, int index)
{
    int ox = 0, oy = 0;
    ilSmartImage* image = PaintCore.GetRawLayerImage(ox, oy, PaintCore.GetLayerHandle(index, slot));
    EXPECT_NE(image, nullptr);
    return image ? image->getBounds() : ilTile(0, 0, 0, 0, 0, 1);
}

std::uint32_t PsdEngineFixture::canvasPixel(int slot, int index, int x, int y)
{
    int ox = 0, oy = 0, stackX = 0, stackY = 0;
    ilSmartImage* image = PaintCore.GetRawLayerImage(ox, oy, PaintCore.GetLayerHandle(index, slot));
    PaintCore.GetLayerStackOffset(stackX, stackY, slot);
    std::uint32_t p = 0xDEADBEEF;
    EXPECT_NE(image, nullptr);
    if (image) {
        // Both offsets come off: canvas x 10, with layer offset 3 and stack offset 2, reads image
        // x 5.
        EXPECT_EQ(image->getTile3D(x - ox - stackX, y - oy - stackY, 0, 1, 1, 1, &p), ilStatusOK);
    }
    return p;
}

} // namespace PsdTestFiles
