// The free transform's heads-up box on the OpenGL canvas under a real display: the screenshot
// shows what the memory viewer draws over the same stack with the same box.

#include "CanvasQtFixture.h"
#include "TpHUD.h"
#include "TpLSVBase.h"
#include "TpQtDrawImage.h"
#include "awTestDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <cstdint>
#include <cstdlib>

using TpHUDGL = CanvasQtFixture;

TEST_F(TpHUDGL, TheZoomAndAngleBoxOnScreenIsTheMemoryViewersBox)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    TpQtDrawImage::sInstall();
    makeCanvas(640, 480);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    controller->onFreeTransformStart();
    controller->onFreeTransform(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    TpDrawImage* box = TpHUD::theOne().image();
    ASSERT_NE(box, nullptr);
    int boxX = 0, boxY = 0, z = 0;
    ilTile bounds;
    float opacity = 0.0f;
    // The place the live viewer holds for the box is read out so that the memory viewer can be
    // given the same overlay at the same position.
    ASSERT_TRUE(view->viewer()->getManipOverlayInformation(box, boxX, boxY, bounds, opacity, z));
    view->redrawAll();
    for (int t = 0; t < 3; ++t)
        view->timerUpdate();
    const QImage screen = view->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    // The fill count below runs over fixed 640 by 480 bounds, so a grab of another size must stop
    // the test here.
    ASSERT_EQ(screen.width(), 640);
    ASSERT_EQ(screen.height(), 480);
    const char* shot = "/tmp/vq-canvas-hud.png";
    screen.save(QString::fromLatin1(shot));

    ASSERT_TRUE(view->viewerDrawsWithGL());
    const int worst = differenceFromMemoryViewer(
        screen, [&](TpLSVBase& memory) { (void)memory.addManipOverlay(box, boxX, boxY, false, 1.0f, false); });
    int boxFill = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* p = screen.constScanLine(y) + x * 4;
            boxFill += p[0] == 222 && p[1] == 230 && p[2] == 235;
        }
    // Read before the transform ends, as box is a plain pointer that holds no reference here.
    const int boxWidth = box->getWidth();
    controller->onFreeTransformEnd(true);
    TpDrawImage::sInstallFactory(nullptr);
    // A result of -1 means the memory viewer drew nothing, and would pass the upper limit of 1 on
    // its own.
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 1) << "screenshot: " << shot;
    // Two pictures without the box would also agree, so its fill colour must cover more pixels
    // than four rows of its width.
    EXPECT_GT(boxFill, boxWidth * 4) << "the box is on the screen: " << shot;
    // Overlay positions count up from the bottom row, so more than 240 is the upper half.
    EXPECT_GT(boxY, 480 / 2) << "near the top";
}
