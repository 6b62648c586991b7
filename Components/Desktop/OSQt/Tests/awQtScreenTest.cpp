#include "awQtScreen.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

    // Its own flags stay; it stays on top, above every panel.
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

// A floating panel belongs to the drawing window (transient for it, so the window manager keeps it
// above it), whichever of the two is made or shown first, and to the new drawing window once it is
// made anew; it never stays on top of other programs, and a panel the person hid stays hidden.
TEST(awQtScreen, AFloatingPanelBelongsToTheDrawingWindowWhicheverComesFirst)
{
    enum Step { eMakePanel,
                eShowPanel,
                eHidePanel,
                eMakeDrawing,
                eShowDrawing,
                eMakeDrawingAnew };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool shown;
    } cases[] = {
        {"the drawing window shown first", {eMakeDrawing, eShowDrawing, eMakePanel, eShowPanel}, true},
        {"the panel shown before the drawing window is made", {eMakePanel, eShowPanel, eMakeDrawing, eShowDrawing}, true},
        {"the panel made first, shown after the drawing window", {eMakePanel, eMakeDrawing, eShowDrawing, eShowPanel}, true},
        {"the panel shown before the drawing window shows", {eMakeDrawing, eMakePanel, eShowPanel, eShowDrawing}, true},
        {"the drawing window made anew", {eMakeDrawing, eShowDrawing, eMakePanel, eShowPanel, eMakeDrawingAnew}, true},
        {"a panel hidden before the drawing window is made anew",
         {eMakeDrawing, eShowDrawing, eMakePanel, eShowPanel, eHidePanel, eMakeDrawingAnew},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMainWindow> drawing;
        std::unique_ptr<QWidget> panel;
        for (const Step step : c.steps) {
            switch (step) {
            case eMakePanel:
                panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
                panel->resize(120, 80);
                awQtScreen::floatOverDrawingWindow(panel.get());
                break;
            case eShowPanel:
                panel->show();
                break;
            case eHidePanel:
                panel->hide();
                break;
            case eMakeDrawing:
                drawing = std::make_unique<QMainWindow>();
                drawing->resize(400, 300);
                // Its native window made, not yet shown.
                (void)drawing->winId();
                break;
            case eShowDrawing:
                drawing->show();
                break;
            case eMakeDrawingAnew:
                drawing = std::make_unique<QMainWindow>();
                drawing->resize(400, 300);
                drawing->show();
                break;
            }
            QApplication::processEvents();
        }
        ASSERT_NE(panel->windowHandle(), nullptr);
        EXPECT_EQ(panel->windowHandle()->transientParent(), drawing->windowHandle());
        EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(panel->windowType(), Qt::Tool);
        EXPECT_EQ(panel->isVisible(), c.shown);
    }
}

// A panel opened from a panel belongs to that one, which belongs to the drawing window.
TEST(awQtScreen, APanelOpenedFromAPanelBelongsToThatOne)
{
    QMainWindow drawing;
    drawing.show();
    QWidget panel(nullptr, Qt::Tool);
    awQtScreen::floatOverDrawingWindow(&panel);
    panel.show();
    QWidget palette(&panel, Qt::Tool);
    awQtScreen::floatOverDrawingWindow(&palette);
    palette.show();
    QApplication::processEvents();
    ASSERT_NE(palette.windowHandle(), nullptr);
    EXPECT_EQ(palette.windowHandle()->transientParent(), panel.windowHandle());
    EXPECT_EQ(panel.windowHandle()->transientParent(), drawing.windowHandle());
}
