#pragma once
// Qt pointer events as toolkit events. Buttons: 1 left, 4 right, 2 any other; a press changes
// and holds its button, a release changes it and holds nothing, a drag holds the dragging button
// (left before right before other) and changes none. Modifiers follow the application's rule:
// Shift 1, Meta 2 (control), Alt 4 (option), Ctrl 8 (command). Positions: local in the view
// with y upwards; window position the local point in device pixels with y from the window's top;
// screen position the window's toolkit frame origin plus the local point. A wheel turns in
// notches (angleDelta / 120) and is vertical when its vertical part is strictly larger.

#include "awUIEvent.h"

#include <qnamespace.h>

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace awUI {
class Window;
}

namespace awUIQtEventUtil {

int toModifiers(Qt::KeyboardModifiers modifiers);
awUI::MouseEvent createMouseEvent(awUI::Window* window, QWidget* view, QMouseEvent const& event);
awUI::WheelEvent createWheelEvent(awUI::Window* window, QWidget* view, QWheelEvent const& event);

} // namespace awUIQtEventUtil
