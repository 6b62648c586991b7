// The free transform's heads-up box on the OpenGL canvas under a real display: the screenshot
// shows what the memory viewer draws over the same stack with the same box.

#include "CanvasQtFixture.h"
#include "TpHUD.h"
#include "TpLSVBase.h"
#include "TpMemoryLayerStackView.h"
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
    ASSERT_TRUE(view->viewer()->getManipOverlayInformation(box, boxX, boxY, bounds, opacity, z));
    view->redrawAll();
    for (int t = 0; t < 3; ++t)
        view->timerUpdate();
    const QImage screen = view->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(screen.width(), 640);
    ASSERT_EQ(screen.height(), 480);
    const char* shot = "/tmp/vq-canvas-hud.png";
    screen.save(QString::fromLatin1(shot));

    ASSERT_TRUE(view->viewerDrawsWithGL());
    auto* memory = new TpMemoryLayerStackView(view->layerStackHandle(), view->viewer()->parms());
    memory->ref();
    memory->renewCanvasTextures();
    (void)memory->addManipOverlay(box, boxX, boxY, false, 1.0f, false);
    PaintCore.DamageRegion(ilTile(0, 0, 0, 640, 480, 1), PaintManager::kCurrentSlot);
    ilTile all;
    memory->PaintHandler(all, false, false);
    ilSPMemoryImg* frame = memory->screen();
    ASSERT_NE(frame, nullptr);
    const auto* pixels = static_cast<const std::uint8_t*>(frame->getDataPtr());
    int worst = 0, boxFill = 0;
    for (int y = 0; y < 480; ++y) {
        const std::uint8_t* row = screen.constScanLine(479 - y); // the frame buffer's row 0 is the bottom
        for (int x = 0; x < 640 * 4; ++x)
            worst = std::max(worst, (x % 4 == 3) ? 0 : std::abs(int(row[x]) - int(pixels[(y * 640) * 4 + x])));
        for (int x = 0; x < 640; ++x)
            boxFill += row[x * 4] == 222 && row[x * 4 + 1] == 230 && row[x * 4 + 2] == 235;
    }
    const int boxWidth = box->getWidth();
    memory->removeAllManipOverlays();
    memory->unref();
    controller->onFreeTransformEnd(true);
    TpDrawImage::sInstallFactory(nullptr);
    EXPECT_LE(worst, 1) << "screenshot: " << shot;
    EXPECT_GT(boxFill, boxWidth * 4) << "the box is on the screen: " << shot;
    EXPECT_GT(boxY, 480 / 2) << "near the top";
}
