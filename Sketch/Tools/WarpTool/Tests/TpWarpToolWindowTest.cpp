// The warp tool in the drawing window, tried as a new user would: choosing it shows the quad with
// five grips and OK and cancel beside it; dragging a corner bends the layer live; dragging outside
// the quad turns it, with the turning cursor; OK keeps the warp and one Ctrl+Z restores the layer.
// The window's picture is compared with what the memory viewer paints over the same stack. Real
// window, real OpenGL, under Xvfb (gl).

#include "CanvasQtFixture.h"
#include "PuckTestSupport.h"
#include "SketchWindowTestSupport.h"
#include "ToolDragFixture.h"
#include "ToolWindowFixture.h"

#include "TpWarpTool.h"

#include "TpQtHotkeyHandler.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "ManualRunLoop.h"

#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpCoords.h"
#include "TpDocumentManager.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"
#include "TpPuck.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "awEventFactory.h"
#include "awTestDisplay.h"
#include "awTimer.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace sketchwindowtest;

class TpWarpToolWindowTest : public ToolDragFixture<DocumentToolWindowFixture> {
protected:
    void registerTools() override { TpWarpTool::sRegister(); }
    void afterShow() override { paintBlock(); }

    TpWarpTool* warp() { return dynamic_cast<TpWarpTool*>(tools->getTool(eToolWarp)); }
    awUndo::Manager* undo() { return awUndo::getInstalledManager(); }

    // An opaque block with a gradient, 200 by 160 canvas pixels round the canvas point under the
    // middle of the view, on the current layer.
    void paintBlock()
    {
        const TpPenEvent mid = canvas()->penEvent(QPointF(canvas()->width() / 2, canvas()->height() / 2), 1.0f,
                                                  Qt::NoModifier, TpPenEvent::eDeviceMouse);
        float cx = mid.x * mid.viewScale, cy = mid.y * mid.viewScale;
        TpCoords::convertToLayerStackCoords(cx, cy);
        const int w = 200, h = 160, x = static_cast<int>(cx) - w / 2, y = static_cast<int>(cy) - h / 2;
        blockArea = w * h;
        area = ilTile(x - 200, y - 200, 0, w + 400, h + 400, 1);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4u);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(j) * w + i) * 4u];
                p[0] = static_cast<unsigned char>(40 + i), p[1] = static_cast<unsigned char>(j), p[2] = 200, p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->setTile3D(x, y, 0, w, h, 1, bytes.data()), ilStatusOK);
        PaintCore.DamageRegion(area, PaintManager::kCurrentSlot);
    }
    std::vector<unsigned char> layerBytes()
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(area.nx) * area.ny * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        int ox = 0, oy = 0;
        PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
        if (image == nullptr || image->getTile3D(area.x - ox, area.y - oy, 0, area.nx, area.ny, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }

    // The widget point whose pen event lands on the screen pixel (x, y): the mapping is affine
    // per axis, found from two probes.
    QPoint widgetPoint(float x, float y)
    {
        const TpPenEvent a = canvas()->penEvent(QPointF(0, 0), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        const TpPenEvent b = canvas()->penEvent(QPointF(100, 100), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        const float ax = a.x * a.viewScale, ay = a.y * a.viewScale;
        const float sx = (b.x * b.viewScale - ax) / 100.0f, sy = (b.y * b.viewScale - ay) / 100.0f;
        return QPoint(static_cast<int>(std::lround((x - ax) / sx)), static_cast<int>(std::lround((y - ay) / sy)));
    }
    // The widget point over a handle.
    QPoint handlePoint(int id)
    {
        ButtonManipInfo& h = warp()->manip().getButtonManipInfo(id);
        float x = h.x, y = h.y;
        TpCoords::convertToScreenCoords(x, y);
        return widgetPoint(x, y);
    }
    EventCompressHelper* dragCompressor() override { return warp() ? warp()->compressor() : nullptr; }

    PuckPictures pictures;
    int blockArea = 0;
    ilTile area;
};

TEST_F(TpWarpToolWindowTest, ACornerDragBendsTheLayerLiveATurnShowsItsCursorAndOKThenCtrlZAndRedoRestore)
{
    ASSERT_NE(undo(), nullptr);
    const std::vector<unsigned char> original = layerBytes();
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    const QImage before = grab();
    tools->activateTool(static_cast<unsigned>(eToolWarp));
    ASSERT_NE(warp(), nullptr);
    ASSERT_TRUE(warp()->manip().isOpen());
    for (int id : {0, 1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(id);
        EXPECT_NE(warp()->manip().getButtonManipInfo(id).overlayId, 0u) << "shown";
    }
    const QImage quad = grab();
    EXPECT_GT(changedPixels(before, quad), 100) << "the quad, its grips and buttons are drawn";

    // A corner dragged out: the layer bends while the pen moves.
    const QPoint corner = handlePoint(WarpManip::eGrip00);
    hover(corner);
    EXPECT_EQ(warp()->manip().currentId(), WarpManip::eGrip00);
    EXPECT_EQ(window->canvasController()->currentCursor(), TpWarpTool::eCursorArrow);
    bool bendingLive = false;
    dragFromTo(corner, corner + QPoint(-60, -40), [&] { bendingLive = layerBytes() != original; });
    EXPECT_TRUE(bendingLive);
    EXPECT_GT(changedPixels(quad, grab()), blockArea / 20) << "the bend is on screen";

    // Outside the quad, far from the buttons: the turning cursor, and a drag turns the quad.
    const QPoint outside(canvas()->width() - 10, 10);
    hover(outside);
    EXPECT_EQ(warp()->manip().currentId(), WarpManip::eOutside);
    EXPECT_EQ(window->canvasController()->currentCursor(), TpWarpTool::eCursorRotate);
    const ButtonManipInfo grip3 = warp()->manip().getButtonManipInfo(3);
    dragFromTo(outside, outside + QPoint(-40, 60));
    const ButtonManipInfo& turned3 = warp()->manip().getButtonManipInfo(3);
    EXPECT_TRUE(turned3.x != grip3.x || turned3.y != grip3.y) << "the quad turned";

    // OK keeps the warp and leaves the tool; one Ctrl+Z restores the layer.
    const QPoint ok = handlePoint(WarpManip::eOK);
    hover(ok);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, ok);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, ok);
    if (awTimer* timer = warp()->terminationTimer(); timer != nullptr && timer->isRunning())
        loop.fire(*timer);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    EXPECT_FALSE(warp()->isReady());
    const std::vector<unsigned char> committed = layerBytes();
    EXPECT_NE(committed, original);
    awUndo::Group* group = undo()->getGroup(-1);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getName(), "WarpLayer");
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(layerBytes() == original) << "the very bytes from before the warp";
    EXPECT_LE(changedPixels(before, grab(), 2), 60) << "the picture before the warp";
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(layerBytes() == committed) << "the very bytes of the warp";
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(layerBytes() == original);
    const int back = screenDifference();
    EXPECT_GE(back, 0);
    EXPECT_LE(back, 60) << "the window shows what the memory viewer shows";
}
