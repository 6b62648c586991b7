#pragma once
// What every Qt implementation object of the toolkit shares: the Qt object it made. Platform
// code finds the Qt window of a toolkit window by casting the window's implementation to this
// class at run time; a failed cast counts as no Qt window.

class QObject;
class QWidget;

namespace awUI {

class Window;

class QtToolkitImpl {
public:
    virtual ~QtToolkitImpl() = default;
    // The Qt object, or null while it is not made.
    virtual QObject* qtObject() const = 0;
};

// The Qt widget behind window's implementation, or null.
QWidget* qtWidgetOf(Window const* window);

} // namespace awUI
