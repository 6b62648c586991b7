#pragma once
// Pointer input and screen grabs for the window tests of the tools that drag on the canvas. Moves
// are delivered straight to the canvas (not through the X server), and each drag step is handed
// on by the tool's compressor tick from a run loop the test drives by hand, so a test sees every
// step the tool draws. Mix into a window fixture: ToolDragFixture<DocumentToolWindowFixture>.

#include "CanvasQtFixture.h"
#include "ManualRunLoop.h"
#include "ToolWindowFixture.h"

#include "EventCompressHelper.h"
#include "TpPenEvent.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <vector>

namespace sketchwindowtest {

template <class WindowFixture>
class ToolDragFixture : public WindowFixture {
protected:
    // The compressor of the tool under test; null when it has none (or no tool is current).
    virtual EventCompressHelper* dragCompressor() = 0;

    struct ScreenPixel {
        float x, y;
    };
    // The screen pixel (y up) of a widget position, as the tool sees it.
    ScreenPixel pixel(QPoint at)
    {
        const TpPenEvent e = this->canvas()->penEvent(QPointF(at), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        return {e.x * e.viewScale, e.y * e.viewScale};
    }
    // The pointer hovering at a widget position.
    void hover(QPoint at) { sendMove(at, Qt::NoButton); }
    // A press at the first point, moves in four steps to each next one (each handed on by the
    // compressor's tick, midway called after the second step of the first leg), a release at the last.
    void dragThrough(const std::vector<QPoint>& points, const std::function<void()>& midway = {})
    {
        hover(points.front());
        QTest::mousePress(this->canvas(), Qt::LeftButton, {}, points.front());
        for (std::size_t leg = 1; leg < points.size(); ++leg)
            for (int i = 1; i <= 4; ++i) {
                sendMove(points[leg - 1] + (points[leg] - points[leg - 1]) * i / 4, Qt::LeftButton);
                if (EventCompressHelper* compressor = dragCompressor(); compressor && compressor->timer())
                    loop.fire(*compressor->timer());
                if (leg == 1 && i == 2 && midway)
                    midway();
            }
        QTest::mouseRelease(this->canvas(), Qt::LeftButton, {}, points.back());
    }
    void dragFromTo(QPoint from, QPoint to, const std::function<void()>& midway = {}) { dragThrough({from, to}, midway); }
    void click(QPoint at)
    {
        hover(at);
        QTest::mouseClick(this->canvas(), Qt::LeftButton, {}, at);
    }

    // The window's picture once the engine's planes and the view's pending redraws are flushed.
    QImage grab()
    {
        PaintCore.UpdateImagePlaneBits(true, true);
        this->canvas()->redrawAll();
        for (int t = 0; t < 3; ++t)
            this->canvas()->timerUpdate();
        return this->canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    }
    // Pixels of the window's picture that differ from the memory viewer's over the same stack by
    // more than 2 in a channel (-1 when the memory viewer draws nothing).
    int screenDifference()
    {
        const QImage screen = grab();
        int over = 0;
        return canvasqt::differenceFromMemoryViewer(*this->canvas(), screen, {}, 2, &over) < 0 ? -1 : over;
    }
    // Pixels within box (the whole of both pictures when empty) that differ by more than tolerance
    // in some channel.
    static int changedPixels(const QImage& a, const QImage& b, int tolerance = 0, QRect box = {})
    {
        box = (box.isNull() ? a.rect() : box).intersected(a.rect()).intersected(b.rect());
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                     std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance;
            }
        return n;
    }

    ManualRunLoop loop;

private:
    void sendMove(QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), this->canvas()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(this->canvas(), &move);
    }
};

} // namespace sketchwindowtest
