// The small dialogs and a pen panel on a real X screen: what the screen shows where the window is
// is compared with the window's own picture, so a panel that should be up is seen, and one that
// should be gone is not.

#include "QtDialogTestSupport.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpQtPenPanels.h"
#include "TpQtSaveOptionController.h"
#include "TpQtSendMailOptionsController.h"
#include "awTestDisplay.h"
#include "awUIQtFakeMainWindow.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace qtondisplaytest {

using qtdialogtest::settle;
using qtdialogtest::shownOnScreen;

// Reports a fixed canvas of 2000 by 1500, so that a size asked of it needs no open document.
class ScreenCanvas final : public TpMemoryZazevaDeroController {
public:
    void getCanvasSize(int& width, int& height) override { width = 2000, height = 1500; }
};

} // namespace qtondisplaytest

using namespace qtondisplaytest;

// Follows one panel through shown, minimised and restored. At each stage Qt's own view of the
// window is backed by a comparison with the pixels on the screen, which also catches a window that
// Qt believes hidden but that is still drawn.
TEST(TpQtDialogsOnDisplay, APenPanelLeavesTheScreenWithTheMinimisedDocumentAndComesBack)
{
    // Other platforms, such as offscreen, have no X screen to compare with, so the test is skipped
    // there and does not fail.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    QWidget document;
    QPalette red = document.palette();
    red.setColor(QPalette::Window, Qt::red);
    document.setPalette(red);
    // A solid red window behind the panel makes sure that what lies under it does not look like
    // the panel's own picture.
    document.setAutoFillBackground(true);
    document.setGeometry(0, 0, 1200, 900);
    document.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document));
    awUI::QtFakeMainWindow main;
    main.init(&document);

    TpQtSteadyStrokePanel::sInstall();
    TpSteadyStrokeController::showDialog();
    auto* panel = dynamic_cast<TpQtSteadyStrokePanel*>(TpSteadyStrokeController::sm_theOne);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
    // An exposed window need not have its final pixels on the screen yet, so the comparison waits
    // a little longer.
    settle();
    // Above 0.95 counts as shown and below 0.5 as gone. The limits are not 1 and 0, since a few
    // pixels may differ while shown and some may match by chance when gone.
    EXPECT_GT(shownOnScreen(panel->window()), 0.95);

    document.setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_FALSE(panel->window()->isVisible());
    EXPECT_LT(shownOnScreen(panel->window()), 0.5);

    // Restored and made active again, as the window manager does when the user brings it back.
    document.setWindowState(Qt::WindowNoState);
    document.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&document));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
    settle();
    EXPECT_GT(shownOnScreen(panel->window()), 0.95);

    // The panel lives on in sm_theOne after showDialog, so the test deletes it, and does so while
    // document and main still exist.
    delete TpSteadyStrokeController::sm_theOne;
    TpSteadyStrokeController::sInstallMaker(nullptr);
}

// Each dialog is measured while it is up and then left by a button: OK makes the save dialog
// return true, Cancel makes the mail dialog return false.
TEST(TpQtDialogsOnDisplay, TheSaveAndMailOptionsOnARealScreen)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    ScreenCanvas canvas;
    TpQtSaveOptionController save(nullptr);
    // Filled in by the handler, since the dialog is gone from the screen once the modal call
    // returns.
    double seen = 0.0;
    EXPECT_TRUE(qtdialogtest::runWhileActing(
        save.sizeDialog(), [&] { return save.showDialog(awString::IString(L"QVX")); }, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(save.sizeDialog()));
            settle();
            seen = shownOnScreen(save.sizeDialog());
            QTest::mouseClick(save.okButton(), Qt::LeftButton);
        }));
    EXPECT_GT(seen, 0.95);

    TpQtSendMailOptionsController mail(nullptr, nullptr);
    // Set back to zero, so that the mail dialog cannot pass on the figure the save dialog left.
    seen = 0.0;
    EXPECT_FALSE(qtdialogtest::runWhileActing(
        mail.dialog(), [&] { return mail.showModalDialog(); }, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(mail.dialog()));
            settle();
            seen = shownOnScreen(mail.dialog());
            QTest::mouseClick(mail.cancelButton(), Qt::LeftButton);
        }));
    EXPECT_GT(seen, 0.95);
}
