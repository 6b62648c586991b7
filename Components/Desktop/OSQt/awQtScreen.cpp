#include "awQtScreen.h"

#include "awScreenTitleBar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QScreen* awQtScreen::screenForPoint(const QPoint& point)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point))
            return screen;
    return nullptr;
}

bool awQtScreen::containsTitleBarOfWindow(QScreen* screen, const QWidget* window, const QPoint& topLeft)
{
    if (!screen || !window)
        return false;
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    const QRect available = screen->availableGeometry();
    return awScreenTitleBar::containsTitleBar(awRect{0, 0, frame.width(), frame.height()}, content.top() - frame.top(),
                                              topLeft.x(), topLeft.y(),
                                              awRect{available.x(), available.y(), available.width(), available.height()});
}
