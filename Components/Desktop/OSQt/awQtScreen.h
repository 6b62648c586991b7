#pragma once
// The screens as window placement needs them. Main thread only; needs a QGuiApplication.

#include "awRect.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QRect;
class QScreen;
class QSize;
class QWidget;

namespace awQtScreen {
// The first screen, in the order Qt lists them, whose geometry contains the point (global
// coordinates); null when none does.
QScreen* screenForPoint(const QPoint& point);
// Whether window's title bar would be usable on screen with the frame's top-left corner at
// topLeft (awScreenTitleBar::containsTitleBar over the window's frame and the screen's
// available geometry). A null window or screen answers false.
bool containsTitleBarOfWindow(QScreen* screen, const QWidget* window, const QPoint& topLeft);

// What a floating window's first place must leave uncovered beyond the menu bars and the other
// windows, and the pane it goes beside (empty when none is shown), in screen pixels; the
// library that knows the canvas's parts (the pads, the lagoon) and the panes installs it.
using CanvasParts = void (*)(std::vector<awRect>& keepClear, awRect& pane);
void installCanvasParts(CanvasParts parts);
// The window's size with its frame. Before it is first shown the window manager has not framed
// it yet: a shown main window's frame stands in for the one it will get, with a border of up to
// 2 pixels a side (which a zoomed main window does not show) when it has a frame.
QSize framedSize(const QWidget* window);
// Where window's frame goes the first time it opens, its own rule giving ruled (the frame's
// rectangle, global coordinates): awClearPlace::place on the work area of the screen holding
// ruled's centre (else the primary screen), clear of every visible main window's menu bar,
// every other visible window but popups and tooltips, and the installed canvas parts. Returns
// the frame's top-left corner (move() places it); ruled's when there is no screen.
QPoint clearPlace(const QWidget* window, const QRect& ruled);

// From now on every modal dialog (a frame of the application's, a chooser, a question) opens as
// openOverApplication makes it, however it was made: on top, and owned by dialogParent() when it
// has no parent. Floating panels call floatOverDrawingWindow. A keyboard grab (the window manager
// moving a panel by its title bar) no longer counts as the program losing the focus, so the panels
// that hide while it is inactive stay under the person's drag. Once the QApplication exists.
void keepWindowsInOrder();

// Makes window (a floating panel, a palette, an introduction) a panel of the drawing window, the
// application's main window: transient for it, so that the window manager keeps it above the
// drawing window however the person clicks there, and under every question (openOverApplication).
// A window with a parent window (a panel opened from a panel) stays transient for that one. Its
// stays-on-top hints go: a panel does not float over other programs. Call it once, before the
// window first shows; the owner is set again each time the window shows, and sent again to the
// window manager for the shown panels each time a drawing window maps (the first, or one made
// anew), which may be after them. Showing and hiding the window stay its own affair.
void floatOverDrawingWindow(QWidget* window);

// The window a dialog or question of the application opens over: the modal window waiting for
// the person when there is one (a question asked from a dialog is that dialog's), else the shown
// main window (the drawing window) unless it is minimised, else the active window; null without
// any. A pane, a floating
// panel or an introduction may be the active window, but never a question's parent: it may be
// small, at the screen's edge, or hidden while the application is inactive.
QWidget* dialogParent();
// Makes dialog (not shown yet) open over dialogParent(), centred on it, and on top while it is up:
// above every panel (floatOverDrawingWindow), which the window manager may raise over any window
// of the drawing window's that is not. Its other window flags stay.
void openOverApplication(QWidget* dialog);

// Whether the application is away: inactive, with the keyboard's focus on a window of another
// program's. Qt calls the application inactive once the focus has been on none of its windows for
// a moment, and a window manager that hands the focus on late (on a busy machine, as a panel
// closes or a question opens) leaves it on no window meanwhile: that is not another program
// taking over. The panels that hide while the application is away follow this, so they do not
// vanish and come back (in new frames, without the keys) at every such moment. Without X (the
// offscreen platform) inactive is away.
bool applicationAway();
// Calls follow with applicationAway() each time it changes, until removeAwayListener(id) with
// the id it returns. Once the QGuiApplication exists.
int addAwayListener(std::function<void(bool away)> follow);
void removeAwayListener(int id);

// A floating window's place kept from one run to the next, in one geometry both ways: its
// frame's top-left corner, the window manager's title bar and border included. Every move of the
// shown window (the person's, the window manager's) is stored but the ones place() makes; place()
// puts the frame there, and again once the window manager has framed the window: until Qt knows
// the frame around a window whose native window exists, it puts the window's content where the
// frame should go, and the window would come back higher by its title bar. Owned by the window.
class KeptPlace final : public QObject {
public:
    using Store = std::function<void(const QPoint& frameTopLeft)>;
    KeptPlace(QWidget* window, Store store);
    void place(const QPoint& frameTopLeft);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the window at the pending place once it is framed; whether nothing is pending now.
    bool placePending();

    QWidget* m_window;
    Store m_store;
    std::optional<QPoint> m_pending;
    QTimer m_check;
    int m_checks = 0;
    bool m_placing = false;
};
} // namespace awQtScreen
