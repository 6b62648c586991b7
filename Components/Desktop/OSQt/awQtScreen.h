#pragma once
// The screens as window placement needs them. Main thread only; needs a QGuiApplication.

class QPoint;
class QScreen;
class QWidget;

namespace awQtScreen {
// The first screen, in the order Qt lists them, whose geometry contains the point (global
// coordinates); null when none does.
QScreen* screenForPoint(const QPoint& point);
// Whether window's title bar would be usable on screen with the frame's top-left corner at
// topLeft (awScreenTitleBar::containsTitleBar over the window's frame and the screen's
// available geometry). A null window or screen answers false.
bool containsTitleBarOfWindow(QScreen* screen, const QWidget* window, const QPoint& topLeft);
} // namespace awQtScreen
