// The pop-up on a real X display (label gl, under Xvfb): the window the X server shows must hold
// what the view painted, for a quick mark and for a menu opened by a resting pen.
#include "awQtMarkMenu.h"
#include "awQtMarkMenuView.h"
#include "awQtMarkTestSupport.h"
#include "awTestDisplay.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

using namespace awMarkTest;

namespace {

constexpr QPointF kPopUpCentre(320.0, 320.0);

// Screenshots go to VQ_SCREENSHOT_DIR when set (to look at them), else to a folder removed
// after the test.
std::string screenshotPath(const awTest::TempFolder& folder, const char* name)
{
    const char* dir = std::getenv("VQ_SCREENSHOT_DIR");
    return (dir && *dir ? std::string(dir) : folder.path()) + "/" + name;
}

// The screen under the view against what the view paints. Only opaque pixels are compared: with
// no compositor the X server shows a translucent pixel's colour without blending it.
int opaquePixelsDifferingOnScreen(awQtMarkMenuView& view, const std::string& savePath)
{
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage onScreen = QGuiApplication::primaryScreen()
                                ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(onScreen.save(QString::fromStdString(savePath)));
    std::printf("screenshot: %s\n", savePath.c_str());
    int opaque = 0, differing = 0;
    for (int y = 0; y < painted.height() && y < onScreen.height(); ++y) {
        for (int x = 0; x < painted.width() && x < onScreen.width(); ++x) {
            const QColor p = painted.pixelColor(x, y);
            if (p.alpha() != 255)
                continue;
            ++opaque;
            QColor s = onScreen.pixelColor(x, y);
            s.setAlpha(255);
            differing += !sameColour(p, s);
        }
    }
    EXPECT_GT(opaque, 100);
    return differing;
}

// An eight-item menu over a canvas window on the display (filled with paper when given), the pen
// in the canvas's middle. The items show when the test fires the gesture timer, never because
// waiting for the window on a loaded machine took longer than the 0.1 s pause.
struct MenuOverCanvas {
    ColourLoader loader;
    ScopedSettings slowGesture{{QStringLiteral("MMGestureTimeMS"), 60.0}};
    std::unique_ptr<awMarkMenu> menu = eightItemMenu();
    CanvasWindow canvas;
    QPointF pen;

    explicit MenuOverCanvas(QColor paper = QColor())
    {
        if (paper.isValid()) {
            QPalette palette = canvas.palette();
            palette.setColor(QPalette::Window, paper);
            canvas.setPalette(palette);
            canvas.setAutoFillBackground(true);
        }
        canvas.setGeometry(100, 100, 900, 700);
        canvas.show();
        shown = QTest::qWaitForWindowExposed(&canvas);
        awQtMarkMenu::setCanvasWindow(&canvas);
        pen = yUpScreenPoint(canvas.mapToGlobal(QPointF(450, 350)));
    }
    ~MenuOverCanvas()
    {
        awQtMarkMenu::setViewShownHook(nullptr);
        awQtMarkMenu::setCanvasWindow(nullptr);
    }
    bool shown = false;
};

}  // namespace

TEST(awQtMarkMenuOnDisplay, AQuickMarkAndARestingPenOnTheRealPopUp)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqMarkScreens");
    MenuOverCanvas stage;
    ASSERT_TRUE(stage.shown);
    const std::unique_ptr<awMarkMenu>& menu = stage.menu;
    CanvasWindow& canvas = stage.canvas;
    const QPointF pen = stage.pen;

    // A quick mark north-east with the mouse: no items, the line and the chosen item at its end.
    awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& view) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kPopUpCentre);
        sendPen(&view, Pen::eMouse, QEvent::MouseMove, kPopUpCentre + QPointF(60, -60));
        sendPen(&view, Pen::eMouse, QEvent::MouseMove, kPopUpCentre + QPointF(140, -140));
        sendPen(&view, Pen::eMouse, QEvent::MouseButtonRelease, kPopUpCentre + QPointF(140, -140));
        EXPECT_EQ(view.itemsDrawnInLastFrame(), 0);
        EXPECT_EQ(opaquePixelsDifferingOnScreen(view, screenshotPath(folder, "markmenu-quick-mark.png")), 0);
        view.fireTrailingTimer();
    });
    EXPECT_EQ(menu->commandSelectedByUser(float(pen.x()), float(pen.y()), false), 502);
    QCoreApplication::sendPostedEvents(&canvas, QEvent::MouseButtonRelease);
    EXPECT_EQ(canvas.releases, 1);

    // The pen rests, the menu opens, the pen moves onto the north-west item and lifts.
    awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& view) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        sendPen(&view, Pen::eTablet, QEvent::MouseButtonPress, kPopUpCentre);
        view.fireGestureTimer();
        sendPen(&view, Pen::eTablet, QEvent::MouseMove, kPopUpCentre + QPointF(-60, -60));
        view.repaint();
        EXPECT_EQ(view.itemsDrawnInLastFrame(), 8);
        EXPECT_EQ(opaquePixelsDifferingOnScreen(view, screenshotPath(folder, "markmenu-pen-rest.png")), 0);
        sendPen(&view, Pen::eTablet, QEvent::MouseButtonRelease, kPopUpCentre + QPointF(-60, -60));
        EXPECT_TRUE(view.isClosed());
    });
    EXPECT_EQ(menu->commandSelectedByUser(float(pen.x()), float(pen.y()), false), 506);
    QCoreApplication::sendPostedEvents(&canvas, QEvent::MouseButtonRelease);
    EXPECT_EQ(canvas.releases, 2);
}

// With no compositing manager (as here) the X server shows a translucent window's clear pixels
// black: the pop-up must show what lies under it there, not a black square around the rings.
TEST(awQtMarkMenuOnDisplay, ThePopUpShowsTheCanvasAroundTheItems)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqMarkScreens");
    const QColor paper(236, 222, 180);
    MenuOverCanvas stage(paper);
    ASSERT_TRUE(stage.shown);
    QTest::qWait(50);
    const std::unique_ptr<awMarkMenu>& menu = stage.menu;
    const QPointF pen = stage.pen;
    bool looked = false;
    awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& view) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_FALSE(view.backdrop().isNull());
        sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kPopUpCentre);
        view.fireGestureTimer();
        view.repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(opaquePixelsDifferingOnScreen(view, screenshotPath(folder, "markmenu-on-canvas.png")), 0);
        const QImage onScreen = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        // Far from the rings and their labels: the four corners and the middle of each edge.
        for (const QPoint at : {QPoint(5, 5), QPoint(634, 5), QPoint(5, 634), QPoint(634, 634), QPoint(320, 5),
                                QPoint(5, 320), QPoint(634, 320), QPoint(320, 634)}) {
            QColor shown = onScreen.pixelColor(at);
            shown.setAlpha(255);
            EXPECT_TRUE(sameColour(shown, paper, 2)) << at.x() << "," << at.y() << " shows " << shown.name().toStdString();
        }
        looked = true;
        view.cancel();
    });
    EXPECT_EQ(menu->commandSelectedByUser(float(pen.x()), float(pen.y()), false), 0);
    EXPECT_TRUE(looked);
}

// The canvas changes while the menu is up (a redraw that was late when the pen came down, a
// turning view): around the items the screen shows the canvas as it is now, not a still picture
// of it from the moment the pop-up opened.
TEST(awQtMarkMenuOnDisplay, AroundTheItemsTheCanvasShowsAsItIsNow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqMarkScreens");
    const QColor before(120, 120, 120), after(236, 222, 180);
    MenuOverCanvas stage(before);
    ASSERT_TRUE(stage.shown);
    QTest::qWait(50);
    bool looked = false;
    awQtMarkMenu::setViewShownHook([&](awQtMarkMenuView& view) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        sendPen(&view, Pen::eMouse, QEvent::MouseButtonPress, kPopUpCentre);
        view.fireGestureTimer();
        view.repaint();
        EXPECT_FALSE(view.shape().contains(QPoint(5, 5))) << "the window leaves the corners to what lies under it";
        EXPECT_GT(view.shape().boundingRect().width(), 100) << "and covers the items";
        QPalette palette = stage.canvas.palette();
        palette.setColor(QPalette::Window, after);
        stage.canvas.setPalette(palette);
        stage.canvas.repaint();
        QTest::qWait(100);
        const QImage onScreen = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, view.x(), view.y(), view.width(), view.height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        (void)onScreen.save(QString::fromStdString(screenshotPath(folder, "markmenu-canvas-changed.png")));
        int stale = 0, wrong = 0;
        for (int y = 0; y < onScreen.height(); y += 4)
            for (int x = 0; x < onScreen.width(); x += 4) {
                if (view.shape().intersects(QRect(x - 1, y - 1, 3, 3)))
                    continue;
                QColor shown = onScreen.pixelColor(x, y);
                shown.setAlpha(255);
                stale += sameColour(shown, before, 2);
                wrong += !sameColour(shown, after, 2);
            }
        EXPECT_EQ(stale, 0) << "points still showing the canvas as it was";
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(opaquePixelsDifferingOnScreen(view, screenshotPath(folder, "markmenu-canvas-changed-items.png")), 0);
        looked = true;
        view.cancel();
    });
    EXPECT_EQ(stage.menu->commandSelectedByUser(float(stage.pen.x()), float(stage.pen.y()), false), 0);
    EXPECT_TRUE(looked);
}
