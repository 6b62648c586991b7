#include "awQtScreen.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

TEST(awQtScreen, APointFindsTheScreenHoldingItAndAWindowItsPlace)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect geometry = primary->geometry();
    EXPECT_EQ(awQtScreen::screenForPoint(geometry.center()), primary);
    EXPECT_EQ(awQtScreen::screenForPoint(QPoint(geometry.right() + 100000, geometry.top())), nullptr);

    QWidget window;
    window.resize(200, 100);
    const QRect available = primary->availableGeometry();
    EXPECT_TRUE(awQtScreen::containsTitleBarOfWindow(primary, &window, available.topLeft() + QPoint(10, 10)));
    EXPECT_FALSE(awQtScreen::containsTitleBarOfWindow(primary, &window, available.topLeft() - QPoint(0, 50)));
    EXPECT_FALSE(awQtScreen::containsTitleBarOfWindow(primary, nullptr, available.topLeft()));
}

// Which window a dialog or question opens over, whatever window is active: a small panel at the
// screen's edge (a pane, an introduction) never is one; the drawing window (the main window) is,
// unless a modal dialog waits, whose own question it is, or it is minimised.
TEST(awQtScreen, ADialogOpensOverTheMainWindowOrTheModalDialogNeverAPanel)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(screen.right() - 160, screen.top() + 200, 160, 160);
    panel.show();
    panel.activateWindow();
    QApplication::processEvents();
    // No main window: the active window is all there is.
    EXPECT_EQ(awQtScreen::dialogParent(), &panel);

    QMainWindow drawing;
    drawing.setGeometry(screen);
    drawing.show();
    panel.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &panel);
    EXPECT_EQ(awQtScreen::dialogParent(), &drawing);

    QDialog modal(&drawing);
    modal.setModal(true);
    modal.show();
    QApplication::processEvents();
    EXPECT_EQ(awQtScreen::dialogParent(), &modal);
    modal.hide();

    // Its own flags stay; it stays on top as the introductions and tips do.
    QDialog question(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    awQtScreen::openOverApplication(&question);
    EXPECT_EQ(question.parentWidget(), &drawing);
    EXPECT_EQ(question.windowFlags(),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    // A minimised main window would take its dialogs out of sight with it.
    drawing.showMinimized();
    panel.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(awQtScreen::dialogParent(), &panel);
}
