// Fingers on a touch screen over the Qt canvas, offscreen: a spread zooms about the fingers'
// middle with the zoom shown, one finger draws nothing, a double tap fits the canvas.

#include "CanvasQtFixture.h"

#include "TpQtTouch.h"

#include "TpHUD.h"

#include <QPointingDevice>
#include <QTest>

namespace qttouchtest {
double s_now = 10.0;
double clock() { return s_now; }
} // namespace qttouchtest

// The messages the canvas shows, noted.
class NotingHUD final : public TpHUD {
public:
    void show(const awString::IString& text) override { shown.push_back(text.asUTF8()); }
    void hide() override { ++hides; }
    std::vector<std::string> shown;
    int hides = 0;
};

class TpQtTouchTest : public CanvasQtFixture {
protected:
    void SetUp() override
    {
        TpQtTouchDevice::sSetClock(&qttouchtest::clock);
        TpQtGestureNotificationCenter::sInstall();
        TpMultiTouchMgr::theOne().connectDevices();
        TpMultiTouchMgr::theOne().resume();
        screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        TpHUD::sInstall(&hud);
    }
    void TearDown() override
    {
        TpMultiTouchMgr::theOne().disconnectDevices();
        TpMultiTouchMgr::sClearDeviceMakers();
        TpGestureNotificationCenter::sDestroy();
        TpGestureNotificationCenter::sInstallMaker(nullptr);
        TpQtTouchDevice::sSetClock(nullptr);
        TpHUD::sInstall(nullptr);
        delete screen;
        CanvasQtFixture::TearDown();
    }
    // Lets time pass for the confidence checker, and the worker and the main thread catch up.
    void settle(double seconds = 0.06)
    {
        qttouchtest::s_now += seconds;
        QTest::qWait(60);
    }
    QPointingDevice* screen = nullptr;
    NotingHUD hud;
};

TEST_F(TpQtTouchTest, ASpreadZoomsAboutTheMiddleAndTheZoomShowsAndGoes)
{
    makeCanvas(400, 300);
    (void)view->winId(); // a window for the touch events, never shown (no OpenGL offscreen)
    // Qt positions: y down. Two fingers 100 px (26 mm at 96 dpi) apart rest, then move out 40 px
    // each (11 mm, enough to start), then on to twice the distance they started at.
    QTest::touchEvent(view.get(), screen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    settle();
    // Resting fingers still report (Qt sends no event of only stationary points).
    QTest::touchEvent(view.get(), screen).move(0, QPoint(150, 151)).move(1, QPoint(250, 151));
    settle();
    QTest::touchEvent(view.get(), screen).move(0, QPoint(110, 150)).move(1, QPoint(290, 150));
    settle(0.02);
    for (int i = 0; i < 50 && !controller->isFreeTransformActive(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(controller->isFreeTransformActive());
    const LayerStackTransform t0 = transform();
    for (int step = 1; step <= 9; ++step) {
        QTest::touchEvent(view.get(), screen).move(0, QPoint(110 - 10 * step, 150)).move(1, QPoint(290 + 10 * step, 150));
        settle(0.02);
    }
    ASSERT_FALSE(hud.shown.empty());
    EXPECT_EQ(hud.shown.back().rfind("Zoom: ", 0), 0u) << hud.shown.back();
    QTest::touchEvent(view.get(), screen).release(0, QPoint(20, 150)).release(1, QPoint(380, 150));
    settle();
    for (int i = 0; i < 50 && controller->isFreeTransformActive(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(controller->isFreeTransformActive());
    EXPECT_GE(hud.hides, 1) << "the zoom goes with the fingers";
    const LayerStackTransform t1 = transform();
    // From 180 px apart to 360: twice the scale, about the middle (200, 150) within a pixel.
    EXPECT_NEAR(t1.scaleX / t0.scaleX, 2.0f, 0.05f);
    float x = 200, y = 150;
    t0.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    t1.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, 200.0f, 1.5f);
    EXPECT_NEAR(y, 150.0f, 1.5f);
}

TEST_F(TpQtTouchTest, OneFingerDrawsNothingAndADoubleTapFits)
{
    makeCanvas(400, 300);
    (void)view->winId(); // a window for the touch events, never shown (no OpenGL offscreen)
    QTest::touchEvent(view.get(), screen).press(0, QPoint(100, 100));
    settle();
    for (int step = 1; step <= 5; ++step) {
        QTest::touchEvent(view.get(), screen).move(0, QPoint(100 + 20 * step, 100));
        settle(0.02);
    }
    QTest::touchEvent(view.get(), screen).release(0, QPoint(200, 100));
    settle();
    EXPECT_TRUE(pens.empty()) << "a finger is no pen";

    // Zoomed away from the fit, then tapped twice with two fingers.
    controller->doZoom(300.0f, 200, 150);
    const float zoomed = transform().scaleX;
    auto tap = [&] {
        QTest::touchEvent(view.get(), screen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
        qttouchtest::s_now += 0.03;
        QTest::touchEvent(view.get(), screen).release(0, QPoint(150, 150)).release(1, QPoint(250, 150));
        qttouchtest::s_now += 0.05;
    };
    tap();
    tap();
    settle();
    for (int i = 0; i < 50 && transform().scaleX == zoomed; ++i)
        QTest::qWait(20);
    EXPECT_NE(transform().scaleX, zoomed);
}
