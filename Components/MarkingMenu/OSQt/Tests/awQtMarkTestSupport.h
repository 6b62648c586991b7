#pragma once
// Shared pieces of the marking-menu Qt tests: pictures by name, a canvas window that counts what
// reaches it, settings written for one test, and synthesised pen input.

#include "awMarkMenu.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <utility>

namespace awMarkTest {

// "red.png", "green.png", "blue.png": 32-point squares of that colour; anything else is missing.
// Installed as the item image loader for the life of the object; counts the calls.
class ColourLoader {
public:
    ColourLoader();
    ~ColourLoader();
    static int calls();
};

// Eight items on the even compass points; command 500 + compass, tooltip "tip N".
std::unique_ptr<awMarkMenu> eightItemMenu();

// Writes keys into the marking menus' settings and removes them again.
class ScopedSettings {
public:
    ScopedSettings(std::initializer_list<std::pair<QString, QVariant>> values);
    ~ScopedSettings();

private:
    QStringList m_keys;
};

// Counts the presses and releases that reach it.
class CanvasWindow final : public QWidget {
public:
    CanvasWindow();
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

enum class Pen { eMouse, eTablet };
// A press, move or release at a point of the widget (Qt coordinates), from the mouse or a stylus.
void sendPen(QWidget* widget, Pen pen, QEvent::Type mouseType, QPointF at);

// The pen's point on the screen as the canvas gives it: y up from the bottom of the primary screen.
QPointF yUpScreenPoint(QPointF qtGlobal);

bool sameColour(QColor a, QColor b, int tolerance = 1);

}  // namespace awMarkTest
