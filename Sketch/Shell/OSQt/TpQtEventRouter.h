#pragma once
// What the application does with an event before Qt delivers it: tablet events go to the tablet
// handler first (the tablet manager, once installed), and keys to the current canvas controller
// as hotkeys, except while a modal window is up or the focused widget takes typed text itself. An
// event taken there goes no further. A key the canvas would take is claimed at its shortcut
// check, so that menu shortcuts (Ctrl+Z) do not fire before it arrives. An unmarked release of a
// hotkey key that X11's auto-repeat may have sent waits a moment for the press that would make it
// a repeat. Whatever may bring a command (a key, a click elsewhere) lets a press held on the
// canvas go first. Main thread only.

#include "TpKeyEvent.h"

#include <functional>

class QEvent;
class QObject;
class QKeyEvent;
class QTabletEvent;

class TpQtEventRouter {
public:
    // True when the handler took the event. An empty function removes the handler.
    using TabletHandler = std::function<bool(QTabletEvent&)>;
    static void sSetTabletHandler(TabletHandler handler);

    // True when the event was taken and must not be delivered. receiver is where Qt delivers it
    // (null: unknown). A key pressed (not a modifier, not a repeat), or a button pressed on any
    // widget but the canvas, first ends a press held on the canvas as if let go there
    // (TpZazevaDeroController::endHeldPress): it may bring a command.
    static bool sRoute(QEvent& event, QObject* receiver = nullptr);

    // The canvas's view of a key event; false for events that are not key events.
    static bool sToKeyEvent(const QKeyEvent& event, TpKeyEvent& key);
    // Whether the keys belong to a window rather than to the canvas: a modal window is up, or the
    // focused widget is a text field.
    static bool sKeysWantedElsewhere();
};
