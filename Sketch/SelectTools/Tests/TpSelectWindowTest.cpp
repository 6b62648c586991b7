// The rectangle selection tool in the drawing window, tried as a new user would: the mouse drags
// a rectangle over the canvas; the marching ants run round it where the mouse went (not mirrored),
// and the window's picture matches what the memory viewer paints over the same stack. Real
// window, real OpenGL, under Xvfb (label gl).

#include "CanvasQtFixture.h"
#include "PuckTestSupport.h"
#include "SketchWindowTestSupport.h"
#include "ToolWindowFixture.h"

#include "TpRectSelect.h"
#include "TpQtHotkeyHandler.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "ManualRunLoop.h"

#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"

#include "PaintManager.h"
#include "awEventFactory.h"
#include "awTestDisplay.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace sketchwindowtest;

class TpSelectWindowTest : public ToolWindowFixture {
protected:
    void registerTools() override { TpRectSelect::sRegister(); }
    void afterShow() override
    {
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        ASSERT_NE(select(), nullptr);
    }

    TpRectSelect* select() { return dynamic_cast<TpRectSelect*>(tools->getTool(eToolRectSelect)); }
    void hover(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &move);
    }
    // A press at from, moves in steps to to (each handed on by the compressor's tick), a release.
    void dragFromTo(QPoint from, QPoint to)
    {
        hover(from);
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas()->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas(), &move);
            if (EventCompressHelper* compressor = select()->compressor(); compressor && compressor->timer())
                loop.fire(*compressor->timer());
        }
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
    }
    QImage grab()
    {
        PaintCore.UpdateImagePlaneBits(true, true);
        canvas()->redrawAll();
        for (int t = 0; t < 3; ++t)
            canvas()->timerUpdate();
        return canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    }
    // Pure black pixels of the grab within a box of widget positions.
    static int blackIn(const QImage& screen, QRect box)
    {
        int n = 0;
        box = box.intersected(screen.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFFu) == 0u)
                    ++n;
        return n;
    }

    ManualRunLoop loop;
    PuckPictures pictures;
};

TEST_F(TpSelectWindowTest, ADraggedRectangleShowsItsAntsWhereTheMouseWent)
{
    // Over the canvas, in the lower part of the window, so that a mirrored outline would lie higher.
    const ilTile shown = PaintCore.GetCanvasScrnBounds(PaintManager::kCurrentSlot);
    const double ratio = canvas()->devicePixelRatioF();
    const int viewHeight = canvas()->heightInPixel();
    auto widget = [&](double sx, double sy) {
        return QPoint(static_cast<int>(sx / ratio), static_cast<int>((viewHeight - sy) / ratio));
    };
    const QPoint from = widget(shown.x + shown.nx * 0.2, shown.y + shown.ny * 0.35);
    const QPoint to = widget(shown.x + shown.nx * 0.8, shown.y + shown.ny * 0.1);
    dragFromTo(from, to);
    ASSERT_TRUE(select()->isRegionSelected());
    // The transform puck popped at the release fades away; the outline shows without it.
    TpPuck::sCancelFade();
    const QImage screen = grab();
    const QRect drawn(QPoint(static_cast<int>(from.x() * ratio), static_cast<int>(from.y() * ratio)),
                      QPoint(static_cast<int>(to.x() * ratio), static_cast<int>(to.y() * ratio)));
    const QRect topEdge(drawn.left() + 8, drawn.top() - 2, drawn.width() - 16, 5);
    const int mirroredTop = screen.height() - 1 - drawn.top();
    const QRect mirroredEdge(drawn.left() + 8, mirroredTop - 2, drawn.width() - 16, 5);
    EXPECT_GT(blackIn(screen, topEdge), drawn.width() / 4) << "the ants along the dragged edge";
    EXPECT_EQ(blackIn(screen, mirroredEdge), 0) << "nothing where a mirrored outline would be";
    // The outline runs along pixel edges, where OpenGL and the memory viewer may pick the pixel
    // on either side: the two pictures may differ along it, nowhere else.
    int over = 0;
    EXPECT_GE(canvasqt::differenceFromMemoryViewer(*canvas(), screen, {}, 2, &over), 0);
    EXPECT_LE(over, 2 * (drawn.width() + drawn.height() + 2)) << "the window shows what the engine's viewer paints";
}
