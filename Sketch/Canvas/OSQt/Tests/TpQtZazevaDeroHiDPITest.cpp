// The canvas view at a scale factor of 2: pen samples in units, backing pixels twice as many,
// and pen-drag compression measuring in backing pixels.

#include "CanvasQtFixture.h"

#include "EventCompressHelper.h"

#include <QMouseEvent>
#include <QTest>

using TpQtZazevaDeroHiDPI = CanvasQtFixture;

TEST_F(TpQtZazevaDeroHiDPI, AUnitIsTwoBackingPixels)
{
    makeCanvas(200, 100);
    // The pixel counts below hold only at a scale of 2, so another scale ends the test here.
    ASSERT_EQ(view->viewScale(), 2.0f);
    EXPECT_EQ(view->widthInPixel(), 400);
    EXPECT_EQ(view->heightInPixel(), 200);
    EXPECT_EQ(controller->widthInPixel(), 400);
    EXPECT_EQ(view->frameBuffer()->getWidth(), 400);

    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(100, 100 - 50));
    ASSERT_EQ(kinds(), (std::vector<std::string>{"down"}));
    // This refers to an element of pens, so it is read before the release below records another
    // event.
    const TpPenEvent& down = pens[0].event;
    EXPECT_EQ(down.viewScale, 2.0f);
    EXPECT_FLOAT_EQ(down.x * down.viewScale, 200.0f) << "(100, 50) in units is pixel (200, 100)";
    EXPECT_FLOAT_EQ(down.y * down.viewScale, 100.0f);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(100, 50));
}

TEST_F(TpQtZazevaDeroHiDPI, TheCompressorDropsLessThanABackingPixel)
{
    makeCanvas(200, 100);
    EventCompressHelper compressor(0.01);
    awRTB::SignalClient listener;
    std::vector<float> delivered;
    compressor.penDragSignal.connect(listener, [&](const TpPenEvent& e) { delivered.push_back(e.x); });
    // Builds a sample from a Qt position without sending the widget an event, so only the
    // compressor decides what the listener receives.
    auto sample = [this](double x) {
        return view->penEvent(QPointF(x, 95.0), 1.0f, {}, TpPenEvent::eDeviceMouse);
    };
    compressor.handlePenDrag(sample(10.0));
    compressor.onTimer();
    compressor.handlePenDrag(sample(10.2)); // 0.4 pixel
    compressor.onTimer();
    // Measured from 10.0, the last delivered sample: 0.6 units * 2 = 1.2 pixels. From the dropped
    // 10.2 it would be 0.8 pixel, and in units 0.6, both below one.
    compressor.handlePenDrag(sample(10.6)); // 1.2 pixels
    // No tick follows the third sample, yet the list must hold it: ending the drag may not lose
    // it.
    compressor.stopDispatchDragEvent();
    EXPECT_EQ(delivered, (std::vector<float>{10.0f, 10.6f}));
}
