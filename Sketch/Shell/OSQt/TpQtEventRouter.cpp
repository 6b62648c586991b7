#include "TpQtEventRouter.h"

#include "TpHotkeyKeyMap.h"
#include "TpQtZazevaDero.h"
#include "TpZazevaDeroController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabletEvent>
#include <QTextEdit>
#include <QTimer>

#include <set>

namespace {

TpQtEventRouter::TabletHandler& tabletHandler()
{
    static TpQtEventRouter::TabletHandler s_handler;
    return s_handler;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

std::uint32_t keyCode(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return TpKeyEvent::eKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TpKeyEvent::eKeyReturn;
    case Qt::Key_Escape:
        return TpKeyEvent::eKeyEscape;
    case Qt::Key_Space:
        return TpKeyEvent::eKeySpace;
    case Qt::Key_Delete:
        return TpKeyEvent::eKeyForwardDelete;
    case Qt::Key_Backspace:
        return TpKeyEvent::eKeyBackspace;
    case Qt::Key_PageUp:
        return TpKeyEvent::eKeyPageUp;
    case Qt::Key_PageDown:
        return TpKeyEvent::eKeyPageDown;
    case Qt::Key_Home:
        return TpKeyEvent::eKeyHome;
    case Qt::Key_End:
        return TpKeyEvent::eKeyEnd;
    case Qt::Key_Left:
        return TpKeyEvent::eKeyArrowLeft;
    case Qt::Key_Right:
        return TpKeyEvent::eKeyArrowRight;
    case Qt::Key_Up:
        return TpKeyEvent::eKeyArrowUp;
    case Qt::Key_Down:
        return TpKeyEvent::eKeyArrowDown;
    default:
        break;
    }
    // Letters by their key, whatever Shift or Ctrl made of the text; other keys by the character
    // they type (the digit row, brackets).
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint32_t>('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return static_cast<std::uint32_t>(key);
    const QString text = event.text();
    if (text.size() == 1 && text.at(0).isPrint())
        return text.at(0).toLower().unicode();
    return TpKeyEvent::eKeyOther;
}

std::uint32_t modifierBits(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= TpKeyEvent::eShift;
    if (modifiers & Qt::ControlModifier)
        bits |= TpKeyEvent::eCommand;
    if (modifiers & Qt::AltModifier)
        bits |= TpKeyEvent::eOption;
    if (modifiers & Qt::MetaModifier)
        bits |= TpKeyEvent::eControl;
    return bits;
}

// X11 sends each auto-repeat of a held key as a release and a press with the same time; a busy
// application may read the release before the press is there to mark the two a repeat, and the
// release would end a held hotkey (committing a drag under way). So an unmarked release of a
// hotkey key waits a moment: the press of that key at the same time makes the pair a repeat, and
// anything else that comes first, or the moment passing, lets the release go to the canvas.
// Events without the window system's time (0) are never held: nothing could pair them.
struct HeldRelease {
    bool held = false;
    int qtKey = 0;
    quint64 timestamp = 0;
    TpKeyEvent key;
    unsigned generation = 0;
};
constexpr int kHeldReleaseMilliseconds = 40;

HeldRelease& heldRelease()
{
    static HeldRelease s_held;
    return s_held;
}

void deliverHeldRelease()
{
    HeldRelease& held = heldRelease();
    if (!held.held)
        return;
    held.held = false;
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (canvas && !TpQtEventRouter::sKeysWantedElsewhere())
        (void)canvas->handleKeyEvent(held.key);
}

bool holdRelease(const QKeyEvent& event, const TpKeyEvent& key)
{
    if (event.type() != QEvent::KeyRelease || event.isAutoRepeat() || event.timestamp() == 0 ||
        key.type != TpKeyEvent::eKeyUp || (key.modifiers & TpKeyEvent::eCommand) ||
        TpHotkeyKeyMap::clutchCode(key.key) < 0 || !QCoreApplication::instance())
        return false;
    HeldRelease& held = heldRelease();
    held.held = true;
    held.qtKey = event.key();
    held.timestamp = event.timestamp();
    held.key = key;
    const unsigned generation = ++held.generation;
    QTimer::singleShot(kHeldReleaseMilliseconds, QCoreApplication::instance(), [generation] {
        if (heldRelease().generation == generation)
            deliverHeldRelease();
    });
    return true;
}

// Whether event is the press that pairs with the held release.
bool pairsWithHeldRelease(const QEvent& event)
{
    const HeldRelease& held = heldRelease();
    if (!held.held || (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == held.qtKey && key.timestamp() == held.timestamp;
}

// Events that must not overtake a held release: other keys, pen and mouse presses and releases,
// the window losing the keyboard.
bool endsHeldRelease(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
        return true;
    default:
        return false;
    }
}

} // namespace

void TpQtEventRouter::sSetTabletHandler(TabletHandler handler) { tabletHandler() = std::move(handler); }

bool TpQtEventRouter::sToKeyEvent(const QKeyEvent& event, TpKeyEvent& key)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    key = TpKeyEvent();
    key.modifiers = modifierBits(event.modifiers());
    if (isModifierKey(event.key())) {
        // The modifiers after the change: platforms differ in whether a modifier key's own event
        // already counts it.
        std::uint32_t own = 0;
        switch (event.key()) {
        case Qt::Key_Shift:
            own = TpKeyEvent::eShift;
            break;
        case Qt::Key_Control:
            own = TpKeyEvent::eCommand;
            break;
        case Qt::Key_Alt:
            own = TpKeyEvent::eOption;
            break;
        case Qt::Key_Meta:
            own = TpKeyEvent::eControl;
            break;
        default:
            break;
        }
        key.modifiers = event.type() == QEvent::KeyPress ? key.modifiers | own : key.modifiers & ~own;
        key.type = TpKeyEvent::eModifiersChanged;
        return true;
    }
    key.type = event.type() == QEvent::KeyPress ? TpKeyEvent::eKeyDown : TpKeyEvent::eKeyUp;
    key.key = keyCode(event);
    key.repeat = event.isAutoRepeat();
    return true;
}

bool TpQtEventRouter::sKeysWantedElsewhere()
{
    if (QApplication::activeModalWidget())
        return true;
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
}

namespace {
// An open menu or other pop-up takes the key presses: Esc must close it, not reach the canvas
// and leave the pop-up to swallow the next press on the canvas. Releases still reach the canvas,
// so that a hotkey held while its marking menu shows ends when it is let go.
bool popupTakesPress() { return QApplication::activePopupWidget() != nullptr; }
} // namespace

namespace {
// The keys seen going down and not yet up: a press of one of them is a repeat, marked or not
// (X11 may send a held key's repeats as presses alone).
std::set<int>& keysDown()
{
    static std::set<int> s_down;
    return s_down;
}

// Whether the event may bring a command that must not meet a press under way on the canvas: a
// key going down (modifiers and repeats belong to what is held), or a button pressed on another
// widget (a pane, the tool strip, the menu bar). A window's own copy of a mouse event is left to
// the widget's, which follows it; the canvas's own buttons belong to its press.
bool mayBringCommand(const QEvent& event, const QObject* receiver)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (key.isAutoRepeat() || isModifierKey(key.key()))
            return false;
        // The shortcut check comes before the key's press: only the press counts it down.
        const bool fresh = event.type() == QEvent::KeyPress ? keysDown().insert(key.key()).second
                                                            : keysDown().count(key.key()) == 0;
        return fresh;
    }
    case QEvent::KeyRelease:
        if (!static_cast<const QKeyEvent&>(event).isAutoRepeat())
            keysDown().erase(static_cast<const QKeyEvent&>(event).key());
        return false;
    case QEvent::ApplicationDeactivate:
        // Keys let go elsewhere never come back up here.
        keysDown().clear();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
        return receiver != nullptr && receiver->isWidgetType() && dynamic_cast<const TpQtZazevaDero*>(receiver) == nullptr;
    default:
        return false;
    }
}
} // namespace

bool TpQtEventRouter::sRoute(QEvent& event, QObject* receiver)
{
    // The press of an auto-repeat pair X11 split (see holdRelease) is no new key.
    if (mayBringCommand(event, receiver) && !(heldRelease().held && pairsWithHeldRelease(event)))
        (void)TpZazevaDeroController::sEndHeldPress();
    if (heldRelease().held) {
        if (pairsWithHeldRelease(event)) {
            if (event.type() == QEvent::KeyPress) {
                // The held release and this press are one auto-repeat: the canvas sees a repeat.
                heldRelease().held = false;
                TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
                TpKeyEvent key;
                if (!canvas || sKeysWantedElsewhere() || !sToKeyEvent(static_cast<QKeyEvent&>(event), key))
                    return false;
                key.repeat = true;
                return canvas->handleKeyEvent(key);
            }
        } else if (endsHeldRelease(event.type())) {
            deliverHeldRelease();
        }
    }
    switch (event.type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity: {
        const TabletHandler& handler = tabletHandler();
        return handler && handler(static_cast<QTabletEvent&>(event));
    }
    case QEvent::ShortcutOverride: {
        // Menu shortcuts fire before key delivery: a key the canvas takes as a hotkey is claimed
        // here, so it arrives as a key press (and the menu's shortcut stays quiet).
        if (sKeysWantedElsewhere() || popupTakesPress())
            return false;
        TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
        auto& keyEvent = static_cast<QKeyEvent&>(event);
        TpKeyEvent key;
        if (!canvas || isModifierKey(keyEvent.key()))
            return false;
        key.type = TpKeyEvent::eKeyDown;
        key.key = keyCode(keyEvent);
        key.modifiers = modifierBits(keyEvent.modifiers());
        if (!canvas->wantsKey(key))
            return false;
        event.accept();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (sKeysWantedElsewhere() || (event.type() == QEvent::KeyPress && popupTakesPress()))
            return false;
        TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
        TpKeyEvent key;
        if (!canvas || !sToKeyEvent(static_cast<QKeyEvent&>(event), key))
            return false;
        if (holdRelease(static_cast<QKeyEvent&>(event), key))
            return true;
        return canvas->handleKeyEvent(key);
    }
    default:
        return false;
    }
}
