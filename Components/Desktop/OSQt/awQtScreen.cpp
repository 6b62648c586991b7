#include "awQtScreen.h"

#include "awClearPlace.h"
#include "awScreenTitleBar.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace {

awQtScreen::CanvasParts s_canvasParts = nullptr;

awRect rectOf(const QRect& r) { return awRect{r.x(), r.y(), r.width(), r.height()}; }

// The drawing window: the shown main window, else one whose native window is made; null without.
QWidget* drawingWindow()
{
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) != nullptr && w->windowHandle() != nullptr) {
            if (w->isVisible())
                return w;
            hidden = hidden != nullptr ? hidden : w;
        }
    return hidden;
}

// Keeps the floating panels transient for the drawing window (awQtScreen::floatOverDrawingWindow),
// and every modal dialog on top, owned by the window it asks over (awQtScreen::keepWindowsInOrder).
// Qt writes a window's WM_TRANSIENT_FOR only as it maps the window, and a window manager follows
// it only to a window it manages: a panel shown before the drawing window maps (or before it is
// made anew) is sent the hint again once the drawing window is mapped. One per application, an
// application-wide event filter (it looks at the type of every event); main thread.
class PanelOwner final : public QObject {
public:
    static PanelOwner& instance()
    {
        static QPointer<PanelOwner> s_owner;
        if (s_owner == nullptr) {
            s_owner = new PanelOwner(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(s_owner);
        }
        return *s_owner;
    }

    void add(QWidget* panel)
    {
        if (std::find(m_panels.begin(), m_panels.end(), panel) == m_panels.end())
            m_panels.emplace_back(panel);
        if (own(panel) && panel->isVisible())
            sendOwner(panel);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window maps: Qt writes the owner with the map.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->isWindow()) {
                if (qobject_cast<QMainWindow*>(widget) != nullptr) {
                    m_drawing = widget->windowHandle();
                    forEachPanel([this](QWidget* panel) { own(panel); });
                } else if (isPanel(widget)) {
                    own(widget);
                } else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isModal()) {
                    openOnTop(dialog);
                }
            }
            break;
        case QEvent::Expose:
            if (watched == m_drawing && m_drawing != m_mapped && m_drawing->isExposed()) {
                m_mapped = m_drawing;
                forEachPanel([this](QWidget* panel) {
                    own(panel);
                    if (panel->isVisible())
                        sendOwner(panel);
                });
            }
            break;
        case QEvent::Hide:
            if (auto* widget = qobject_cast<QMainWindow*>(watched); widget != nullptr && widget->windowHandle() == m_mapped)
                m_mapped = nullptr;
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit PanelOwner(QObject* parent) : QObject(parent)
    {
        if (QWidget* drawing = drawingWindow()) {
            m_drawing = drawing->windowHandle();
            if (drawing->isVisible() && m_drawing->isExposed())
                m_mapped = m_drawing;
        }
    }

    bool isPanel(const QWidget* widget) const
    {
        return std::find(m_panels.begin(), m_panels.end(), widget) != m_panels.end();
    }

    template <class F>
    void forEachPanel(F f)
    {
        m_panels.erase(std::remove(m_panels.begin(), m_panels.end(), nullptr), m_panels.end());
        for (const QPointer<QWidget>& panel : std::vector<QPointer<QWidget>>(m_panels))
            if (panel != nullptr)
                f(panel.data());
    }

    // The window panel belongs to: its parent's window, else the drawing window.
    static QWindow* ownerOf(const QWidget* panel)
    {
        const QWidget* owner = panel->parentWidget() != nullptr ? panel->parentWidget()->window() : drawingWindow();
        return owner != nullptr && owner != panel ? owner->windowHandle() : nullptr;
    }

    // Qt's transient parent of panel made its owner, once both have native windows; whether it
    // changed.
    static bool own(QWidget* panel)
    {
        QWindow* owner = ownerOf(panel);
        QWindow* window = panel->windowHandle();
        if (owner == nullptr || window == nullptr || window->transientParent() == owner)
            return false;
        window->setTransientParent(owner);
        return true;
    }

    // A modal dialog however it was made (a frame of its own, a chooser, with or without a parent)
    // opens as openOverApplication makes it: on top, and owned by the window it asks over rather
    // than by Qt's hidden group leader, under which a click on the drawing window would bury it.
    static void openOnTop(QDialog* dialog)
    {
        QWindow* window = dialog->windowHandle();
        if (window == nullptr)
            return;
        if (!(window->flags() & Qt::WindowStaysOnTopHint))
            window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
        if (dialog->parentWidget() != nullptr || window->transientParent() != nullptr)
            return;
        QWidget* over = awQtScreen::dialogParent();
        if (over == nullptr || over == dialog)
            over = drawingWindow();
        if (over != nullptr && over != dialog && over->windowHandle() != nullptr)
            window->setTransientParent(over->windowHandle());
    }

    // WM_TRANSIENT_FOR of the shown panel written again, for the window manager to follow.
    static void sendOwner(QWidget* panel)
    {
        auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        QWindow* window = panel->windowHandle();
        QWindow* owner = window != nullptr ? window->transientParent() : nullptr;
        if (connection == nullptr || owner == nullptr || owner->handle() == nullptr)
            return;
        const xcb_window_t ownerId = static_cast<xcb_window_t>(owner->winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                            XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
        xcb_flush(connection);
    }

    std::vector<QPointer<QWidget>> m_panels;
    QPointer<QWindow> m_drawing; // the native window of the drawing window last shown
    QPointer<QWindow> m_mapped;  // the drawing window the shown panels were last sent
};

// X tells the focused window that the keyboard's focus left it while something holds the keyboard
// (the window manager moving or resizing a window by its title bar or border, a global shortcut),
// and that it came back when the grab ends: the focus never went to another window, so the
// program stays active. Taken for a change of focus, the grab made the application inactive, and
// every panel that hides while it is (the pen panels, the marker colour library, the brush editor,
// the introduction) vanished under the pointer dragging it, ending the drag. That notice is
// dropped. The program's own grabs (a menu open) still move the focus: their window is told it
// has it, which Qt follows; a real change of focus, during a grab or not, reaches Qt too.
class KeyboardGrabFocus final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_FOCUS_OUT)
            return false;
        return reinterpret_cast<const xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_GRAB;
    }
};

} // namespace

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

void awQtScreen::installCanvasParts(CanvasParts parts) { s_canvasParts = parts; }

QSize awQtScreen::framedSize(const QWidget* window)
{
    const QSize size = window->frameGeometry().size();
    if (window->frameGeometry() != window->geometry())
        return size;
    // A zoomed main window shows no side or bottom border: a border of up to 2 pixels a side is
    // allowed for whenever the main window is framed.
    constexpr int kBorders = 4;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main != nullptr && main->isVisible()) {
            const QSize frame = main->frameGeometry().size() - main->geometry().size();
            return frame.isNull() ? size : size + frame + QSize(kBorders, kBorders);
        }
    return size;
}

QPoint awQtScreen::clearPlace(const QWidget* window, const QRect& ruled)
{
    const QScreen* screen = QGuiApplication::screenAt(ruled.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return ruled.topLeft();
    std::vector<awRect> keepClear;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (QMenuBar* bar = main->menuBar(); bar != nullptr && bar->isVisible())
                keepClear.push_back(rectOf(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
            continue;
        }
        keepClear.push_back(rectOf(w->frameGeometry()));
    }
    awRect pane{};
    if (s_canvasParts != nullptr)
        s_canvasParts(keepClear, pane);
    const awRect place = awClearPlace::place(rectOf(screen->availableGeometry()), rectOf(ruled), pane, keepClear);
    return QPoint(place.x, place.y);
}

QWidget* awQtScreen::dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
        return modal;
    // A minimised main window would hide its dialogs with it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) != nullptr && w->isVisible() && !w->isMinimized())
            return w;
    return QApplication::activeWindow();
}

void awQtScreen::keepWindowsInOrder()
{
    (void)PanelOwner::instance();
    static KeyboardGrabFocus s_grabFocus;
    static bool s_installed = false;
    if (!s_installed) {
        QCoreApplication::instance()->installNativeEventFilter(&s_grabFocus);
        s_installed = true;
    }
}

void awQtScreen::floatOverDrawingWindow(QWidget* window)
{
    constexpr Qt::WindowFlags kStays = Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint;
    if (window->windowFlags() & kStays)
        window->setWindowFlags(window->windowFlags() & ~kStays);
    PanelOwner::instance().add(window);
}

void awQtScreen::openOverApplication(QWidget* dialog)
{
    dialog->setParent(dialogParent(), dialog->windowFlags() | Qt::WindowStaysOnTopHint);
}

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The window a running window manager names itself by on the X server's root window (its check
// window), 0 when none runs or on other platforms.
xcb_window_t windowManagerWindow(xcb_connection_t* connection)
{
    if (connection == nullptr)
        return 0;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem == 0)
        return 0;
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kCheck - 1, kCheck), nullptr);
    if (atom == nullptr)
        return 0;
    xcb_get_property_reply_t* check = atom->atom == XCB_ATOM_NONE
                                          ? nullptr
                                          : xcb_get_property_reply(connection,
                                                                   xcb_get_property(connection, 0, screens.data->root, atom->atom,
                                                                                    XCB_ATOM_WINDOW, 0, 1),
                                                                   nullptr);
    xcb_window_t window = 0;
    if (check != nullptr && xcb_get_property_value_length(check) == sizeof(xcb_window_t))
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(check));
    std::free(check);
    std::free(atom);
    return window;
}

bool windowManagerRuns() { return windowManagerWindow(x11Connection()) != 0; }

// Whether the keyboard's focus is on a window of another program's. No window, the pointer's
// root, a root window and the window manager's check window (where a window manager puts the
// focus when it gives it to nobody) are nobody's; a window the application's own connection made
// is its own.
bool focusOnAnotherProgram(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (reply == nullptr)
        return false;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if ((focus & ~setup->resource_id_mask) == setup->resource_id_base)
        return false;
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens))
        if (focus == screens.data->root)
            return false;
    return focus != windowManagerWindow(connection);
}

// Follows the application's state and the keyboard's focus for applicationAway(): while the
// application is inactive and not yet away, the focus is looked at a few times a second (one
// round trip each) until another program has it or the application is active again.
class AwayWatch final : public QObject {
public:
    // Follows the application of the moment (a test process may make several in turn).
    static AwayWatch& instance()
    {
        static AwayWatch* s_watch = new AwayWatch; // kept to the process's end
        if (s_watch->m_app != qGuiApp)
            s_watch->follow(qGuiApp);
        return *s_watch;
    }
    bool away() const { return m_away; }
    int add(std::function<void(bool)> follow)
    {
        m_listeners.emplace_back(++m_lastId, std::move(follow));
        return m_lastId;
    }
    void remove(int id)
    {
        m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const auto& l) { return l.first == id; }),
                          m_listeners.end());
    }

private:
    AwayWatch()
    {
        m_look.setInterval(250);
        QObject::connect(&m_look, &QTimer::timeout, this, [this] { lookAt(QGuiApplication::applicationState()); });
    }
    void follow(QGuiApplication* app)
    {
        QObject::disconnect(m_state);
        m_look.stop();
        m_away = false;
        m_app = app;
        if (app != nullptr)
            m_state = QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                                       [this](Qt::ApplicationState state) { lookAt(state); });
    }
    // Active: not away. Otherwise away once another program has the keys (or there is no X to
    // ask), looked at again a few times a second until then.
    void lookAt(Qt::ApplicationState state)
    {
        if (state == Qt::ApplicationActive) {
            m_look.stop();
            set(false);
            return;
        }
        xcb_connection_t* connection = x11Connection();
        if (connection == nullptr || focusOnAnotherProgram(connection)) {
            m_look.stop();
            set(true);
        } else if (!m_look.isActive()) {
            m_look.start();
        }
    }
    void set(bool away)
    {
        if (away == m_away)
            return;
        m_away = away;
        // A listener may add or remove listeners (a panel hidden may go): those there now are
        // called, each while it is still there.
        std::vector<int> ids;
        for (const auto& listener : m_listeners)
            ids.push_back(listener.first);
        for (const int id : ids) {
            const auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const auto& l) { return l.first == id; });
            if (it != m_listeners.end()) {
                const std::function<void(bool)> follow = it->second;
                follow(away);
            }
        }
    }

    QPointer<QGuiApplication> m_app;
    QMetaObject::Connection m_state;
    bool m_away = false;
    QTimer m_look;
    int m_lastId = 0;
    std::vector<std::pair<int, std::function<void(bool)>>> m_listeners;
};

} // namespace

namespace awQtScreen {

KeptPlace::KeptPlace(QWidget* window, Store store) : QObject(window), m_window(window), m_store(std::move(store))
{
    window->installEventFilter(this);
    // Qt sends no event when the window manager frames a window in place: a pending place is
    // looked at a while after it is set too.
    m_check.setInterval(50);
    QObject::connect(&m_check, &QTimer::timeout, this, [this] {
        if (!m_pending || ++m_checks > 100 || placePending())
            m_check.stop();
    });
}

void KeptPlace::place(const QPoint& frameTopLeft)
{
    // A window not yet framed (the window manager has not got to it) is put there again once it
    // is.
    if (m_window->frameGeometry() == m_window->geometry() && windowManagerRuns()) {
        m_pending = frameTopLeft;
        m_checks = 0;
        m_check.start();
    }
    m_placing = true;
    m_window->move(frameTopLeft);
    m_placing = false;
}

bool KeptPlace::placePending()
{
    if (!m_pending || !m_window->isVisible() || m_window->frameGeometry() == m_window->geometry())
        return !m_pending;
    const QPoint wanted = *m_pending;
    m_pending.reset();
    if (m_window->frameGeometry().topLeft() != wanted)
        place(wanted);
    // Placed and framed, it is the window's place, as a move of the person's would be.
    m_store(wanted);
    return true;
}

bool KeptPlace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || (event->type() != QEvent::Move && event->type() != QEvent::Show) || m_placing)
        return QObject::eventFilter(watched, event);
    if (m_pending)
        placePending();
    else if (event->type() == QEvent::Move && m_window->isVisible())
        m_store(m_window->frameGeometry().topLeft());
    return QObject::eventFilter(watched, event);
}

} // namespace awQtScreen

bool awQtScreen::applicationAway() { return AwayWatch::instance().away(); }

int awQtScreen::addAwayListener(std::function<void(bool away)> follow) { return AwayWatch::instance().add(std::move(follow)); }

void awQtScreen::removeAwayListener(int id) { AwayWatch::instance().remove(id); }
