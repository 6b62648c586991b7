// The layer name dialog on a real display (label gl): written in with the mouse as a person
// would, the ink shows on the screen where the pointer went; the screenshot is kept.

#include "TpQtRenameLayerDialog.h"
#include "awTestDisplay.h"
#include "awTestImageCompare.h"
#include "ilSPMemoryImg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(TpQtLayerDialogsOnDisplay, HandwritingShowsOnTheScreenAndComesBackOnOk)
{
    // Only a real X display will do here: on another platform, such as offscreen, the test is
    // skipped rather than failed.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(150, 66, 1, 4), ilUChar, ilInterleaved));
    // Zeroing all 39600 bytes gives an empty picture, so whatever is found in it afterwards is
    // ink.
    std::memset(image->getDataPtr(), 0, 150 * 66 * 4);
    TpQtRenameLayerDialog dialog;
    dialog.init(true, false, L"Layer 01", image.get(), -1);
    int inkOnScreen = 0, inkBefore = 0;
    // doModalAt blocks, so the steps are queued first and run from the dialog's own event loop.
    // Capturing the locals by reference works because they outlive that call.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QWidget* surface = dialog.surface();
        auto dark = [surface] {
            const QImage shot = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int n = 0;
            // Two pixels on each side are left out, so that the surface's edge is not counted as
            // ink.
            for (int y = 2; y < shot.height() - 2; ++y)
                for (int x = 2; x < shot.width() - 2; ++x)
                    n += qGray(shot.pixel(x, y)) < 120 ? 1 : 0;
            return n;
        };
        inkBefore = dark();
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
        // The pointer zigzags to the right: x goes from 40 to 270, y climbs from 40 to 80 and
        // drops back at every sixth step. Step 24 ends at (270, 40), where the button is released.
        for (int i = 1; i <= 24; ++i)
            QTest::mouseMove(surface, QPoint(30 + i * 10, 40 + (i % 6) * 8));
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, QPoint(270, 40));
        // Waiting runs the event loop, which lets pending repaints happen before the surface is
        // grabbed again.
        QTest::qWait(50);
        inkOnScreen = dark();
        const QImage window = dialog.grab().toImage();
        window.save(QString::fromStdString(awTest::testOutputFolder() + "/rename-layer-dialog.png"));
        // OK ends the modal loop; without this click doModalAt would go on waiting.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.doModalAt(200, QGuiApplication::primaryScreen()->geometry().height() - 200));
    EXPECT_EQ(inkBefore, 0);
    EXPECT_GT(inkOnScreen, 150) << "the handwriting is drawn where the pointer went";
    int inked = 0;
    const auto* px = static_cast<const std::uint8_t*>(dialog.drawing()->getDataPtr());
    // The fourth byte of each pixel started at 0, so a value above 0 marks a pixel the pen
    // reached.
    for (int i = 0; i < 150 * 66; ++i)
        inked += px[i * 4 + 3] > 0 ? 1 : 0;
    EXPECT_GT(inked, 100);
}
