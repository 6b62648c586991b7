/*
 * Translates Qt mouse and wheel events into toolkit events. Both creators take the event's
 * position in the view, have positionsOf() derive the local, window and screen points from it, and
 * add the modifiers from toModifiers(). Nothing is kept between calls, so click counts and held
 * buttons come from the single event at hand.
 */
#include "awUIQtEventUtil.h"

#include "awUIQtUtil.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace awUIQtEventUtil {

namespace {

awUI::MouseEvent::Button toButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::NoButton:
        return awUI::MouseEvent::eNone;
    case Qt::LeftButton:
        return awUI::MouseEvent::eLeft;
    case Qt::RightButton:
        return awUI::MouseEvent::eRight;
    default:
        return awUI::MouseEvent::eOther;
    }
}

// The one button a drag reports, as the toolkit knows a single dragging button.
int dragButton(Qt::MouseButtons buttons)
{
    // The order decides when several buttons are down: left and right together report left.
    if (buttons & Qt::LeftButton)
        return awUI::MouseEvent::eLeft;
    if (buttons & Qt::RightButton)
        return awUI::MouseEvent::eRight;
    return buttons ? int(awUI::MouseEvent::eOther) : 0;
}

struct Positions {
    awLinear::Point2 local, window, screen;
};

Positions positionsOf(QWidget* view, QPointF const& inView)
{
    Positions p;
    // Without a view the points stay as default-constructed.
    if (!view)
        return p;
    // Qt counts y downwards from the top, the toolkit upwards from the bottom: in a view 400 high,
    // Qt's y of 100 becomes 300.
    p.local = awLinear::Point2(inView.x(), view->height() - inView.y());
    const double backing = view->devicePixelRatioF();
    QWidget* top = view->window();
    const awUI::Rectangle frame = awUIQtUtil::fromQtScreenRect(top->geometry());
    p.window = awLinear::Point2(p.local.x * backing, frame.height() - p.local.y * backing);
    const QPoint topLeftInWindow = view->mapTo(top, QPoint(0, 0));
    // The view's lower left corner in the window, y upwards.
    const double viewX = topLeftInWindow.x();
    // In a window 600 high, a view 400 high whose top is at 50 ends at 450, so its lower edge lies
    // 150 above the window's bottom.
    const double viewY = top->height() - (topLeftInWindow.y() + view->height());
    p.screen = awLinear::Point2(frame.x() + viewX + p.local.x, frame.y() + viewY + p.local.y);
    return p;
}

} // namespace

int toModifiers(Qt::KeyboardModifiers modifiers)
{
    int out = 0;
    if (modifiers & Qt::ShiftModifier)
        out |= awUI::InputEvent::eShift;
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier.
    // The same pairing is used here on every platform.
    if (modifiers & Qt::MetaModifier)
        out |= awUI::InputEvent::eControl;
    if (modifiers & Qt::AltModifier)
        out |= awUI::InputEvent::eOption;
    if (modifiers & Qt::ControlModifier)
        out |= awUI::InputEvent::eCommand;
    return out;
}

awUI::MouseEvent createMouseEvent(awUI::Window*, QWidget* view, QMouseEvent const& event)
{
    awUI::MouseEvent::Button changed = awUI::MouseEvent::eNone;
    int held = 0;
    int clicks = 0;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        changed = toButton(event.button());
        held = changed;
        // Qt sends the third press of a quick series as an ordinary press, so it counts as 1
        // again.
        clicks = event.type() == QEvent::MouseButtonDblClick ? 2 : 1;
        break;
    case QEvent::MouseButtonRelease:
        changed = toButton(event.button());
        clicks = 1;
        break;
    default:
        // Moves land here. With no button down held is 0, which makes the event a plain move
        // rather than a drag.
        held = dragButton(event.buttons());
        break;
    }
    const Positions p = positionsOf(view, event.position());
    return awUI::MouseEvent(p.local, p.window, p.screen, changed, held, clicks, toModifiers(event.modifiers()));
}

awUI::WheelEvent createWheelEvent(awUI::Window*, QWidget* view, QWheelEvent const& event)
{
    // Qt gives 120 for one notch of a common wheel, so 240 becomes 2.0. Finer devices send less,
    // and 30 becomes 0.25; the fraction is kept.
    const double dx = event.angleDelta().x() / 120.0;
    const double dy = event.angleDelta().y() / 120.0;
    // Only the larger part is passed on: dx 0.5 with dy -2 reports -2 vertical and drops the 0.5.
    // Equal parts count as horizontal.
    const bool vertical = std::fabs(dy) > std::fabs(dx);
    const Positions p = positionsOf(view, event.position());
    return awUI::WheelEvent(vertical ? dy : dx, vertical, p.local, p.window, p.screen, 0,
                            toModifiers(event.modifiers()));
}

} // namespace awUIQtEventUtil
