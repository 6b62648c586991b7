#include "awUIQtFakeMainWindow.h"

#include "awQtScreen.h"
#include "awUIQtUtil.h"
#include "awUIWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>

namespace awUI {

namespace {
QtFakeMainWindow* g_current = nullptr;

// Points from the top of the window's inside to the top of what lies under its bars: in a main
// window its menu bar (and tool bars). Panes dock below them, so that the menus stay in reach.
// 0 when the window cannot tell yet.
int barsAbove(const QWidget& window)
{
    if (const auto* main = qobject_cast<const QMainWindow*>(&window))
        if (const QWidget* centre = main->centralWidget())
            return centre->mapTo(main, QPoint(0, 0)).y();
    return 0;
}
} // namespace

QtFakeMainWindow::QtFakeMainWindow()
{
    g_current = this;
}

QtFakeMainWindow::~QtFakeMainWindow()
{
    m_center.reset();
    m_window = nullptr;
    m_fakeMain = nullptr;
    if (g_current == this)
        g_current = nullptr;
}

QtFakeMainWindow* QtFakeMainWindow::instance()
{
    return g_current;
}

void QtFakeMainWindow::init(QWidget* window)
{
    m_window = window;
    m_center = window ? std::make_unique<MainWindowNotificationCenter>(window, this) : nullptr;
    if (!m_fakeMain)
        return;
    m_fakeMain->realizeWindow();
    m_fakeMain->raiseWindow();
    frameUpdate(false);
}

void QtFakeMainWindow::setFakeMainWindow(FakeMainWindow* window)
{
    m_fakeMain = window;
    if (window)
        window->setToolkitImpl(this);
}

void QtFakeMainWindow::frameUpdate(bool resized)
{
    // The window's inside stands for its frame: the title bar is the window manager's, which may
    // add it after the panes were placed (the inside then moves down, and they with it).
    const Rectangle frame = m_window ? awUIQtUtil::fromQtScreenRect(m_window->geometry()) : Rectangle(0, 0, 0, 0);
    if (!m_fakeMain || static_cast<int>(frame.width()) < 20 || static_cast<int>(frame.height()) < 20 || m_inFrameUpdate)
        return;
    m_inFrameUpdate = true;
    // The dock region ends a point above the bar height (its last row is the bars' edge): one
    // more keeps a docked pane off the menu bar's bottom row.
    if (const int bars = barsAbove(*m_window); bars > 0)
        m_fakeMain->setBarHeight(bars + 1);
    Rectangle proposed = frame;
    if (resized)
        m_fakeMain->handleResize(m_fakeMain->getFrame(), proposed);
    m_fakeMain->setFrame(frame);
    m_inFrameUpdate = false;
}

void QtFakeMainWindow::attach(QWidget* panel)
{
    // A hidden panel is attached when it is raised again.
    if (!panel->isVisible())
        return;
    panel->raise();
    m_attached[panel] = true;
}

void QtFakeMainWindow::detach(QWidget* panel)
{
    m_attached.erase(panel);
}

void QtFakeMainWindow::followMoving(QWidget* panel, bool follow, bool record)
{
    if (!panel)
        return;
    detach(panel);
    if (follow)
        attach(panel);
    if (record)
        m_followers[panel] = follow;
}

void QtFakeMainWindow::updateFollower(QWidget* panel)
{
    auto it = m_followers.find(panel);
    if (it != m_followers.end())
        followMoving(panel, it->second, false);
}

void QtFakeMainWindow::removeChild(QWidget* panel)
{
    detach(panel);
    m_followers.erase(panel);
    m_panels.erase(panel);
    m_hiddenOnDeactivate.erase(panel);
}

bool QtFakeMainWindow::isFollowing(QWidget* panel) const
{
    auto it = m_followers.find(panel);
    return it != m_followers.end() && it->second;
}

bool QtFakeMainWindow::hasFollowerEntry(QWidget* panel) const
{
    return m_followers.count(panel) != 0;
}

bool QtFakeMainWindow::isAttached(QWidget* panel) const
{
    return m_attached.count(panel) != 0;
}

void QtFakeMainWindow::registerPanel(QWidget* panel)
{
    m_panels[panel] = panel;
}

void QtFakeMainWindow::onApplicationActive(bool active)
{
    if (!active) {
        for (auto& [panel, follow] : m_followers)
            if (follow)
                detach(panel);
        // An inactive application's panels hide, as tool windows do, and come back with it.
        for (auto& [key, panel] : m_panels) {
            if (panel && panel->isVisible()) {
                m_hiddenOnDeactivate[key] = panel;
                panel->hide();
            }
        }
        return;
    }
    auto hidden = std::move(m_hiddenOnDeactivate);
    m_hiddenOnDeactivate.clear();
    for (auto& [key, panel] : hidden)
        if (panel)
            panel->show();
    for (auto& [panel, follow] : m_followers)
        if (follow) {
            detach(panel);
            attach(panel);
        }
}

void QtFakeMainWindow::onMinimized(bool minimized)
{
    if (minimized == m_documentMinimized)
        return;
    m_documentMinimized = minimized;
    // A copy: a listener may remove itself.
    auto listeners = m_minimizeListeners;
    for (auto& [id, listener] : listeners)
        if (m_minimizeListeners.count(id))
            listener(minimized);
    if (!minimized)
        for (auto& [panel, follow] : m_followers)
            if (follow) {
                detach(panel);
                attach(panel);
            }
}

int QtFakeMainWindow::addMinimizeListener(MinimizeListener listener)
{
    const int id = m_nextListener++;
    m_minimizeListeners[id] = std::move(listener);
    return id;
}

void QtFakeMainWindow::removeMinimizeListener(int id)
{
    m_minimizeListeners.erase(id);
}

void QtFakeMainWindow::hideHandingBackActivation(QWidget* window)
{
    const bool wasActive = window->isActiveWindow();
    window->hide();
    QtFakeMainWindow* main = instance();
    QWidget* document = main != nullptr ? main->documentWindow() : nullptr;
    if (wasActive && document != nullptr && document != window && document->isVisible() && !document->isMinimized())
        document->activateWindow();
}

void QtFakeMainWindow::getWorkScreenFrame(Rectangle& frame) const
{
    awUIQtUtil::screenFrame(m_window.data(), frame);
}

void QtFakeMainWindow::getWorkScreenSize(int& width, int& height) const
{
    awUIQtUtil::screenSize(width, height);
}

MainWindowNotificationCenter::MainWindowNotificationCenter(QWidget* window, QtFakeMainWindow* fakeWindow)
    : m_window(window), m_fakeWindow(fakeWindow)
{
    window->installEventFilter(this);
    // Away, not merely inactive: a moment with the focus on no window leaves the panels up.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        m_awayListener = awQtScreen::addAwayListener([this](bool away) { m_fakeWindow->onApplicationActive(!away); });
}

MainWindowNotificationCenter::~MainWindowNotificationCenter()
{
    if (m_awayListener != 0)
        awQtScreen::removeAwayListener(m_awayListener);
    if (m_window)
        m_window->removeEventFilter(this);
}

bool MainWindowNotificationCenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
            m_fakeWindow->frameUpdate(false);
            break;
        case QEvent::Resize:
            m_fakeWindow->frameUpdate(true);
            break;
        case QEvent::WindowStateChange:
            m_fakeWindow->onMinimized(m_window->isMinimized());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace awUI
