#include "awQtScreen.h"

#include <QGuiApplication>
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
