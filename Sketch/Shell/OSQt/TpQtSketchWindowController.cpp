#include "TpQtSketchWindowController.h"

#include "TpApplication.h"
#include "TpFileMessages.h"
#include "TpQtServiceLink.h"
#include "TpQtSketchMenuDispatcher.h"
#include "TpQtSketchWindow.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "TpSketchDocument.h"
#include "TpSketchWindowPlacement.h"
#include "TpSketchWindowTexts.h"
#include "TpVersionManager.h"
#include "awQtScreen.h"
#include "awQtString.h"
#include "awUIQtFactory.h"
#include "awUIQtFakeMainWindow.h"
#include "awUserPreference.h"
#include "awUtilStartupTrace.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

#include <vector>

namespace {

TpQtSketchWindowController::WindowFactory& windowFactory()
{
    static TpQtSketchWindowController::WindowFactory factory;
    return factory;
}

std::function<void(QWidget&)>& recordingPanelHook()
{
    static std::function<void(QWidget&)> hook;
    return hook;
}

bool s_keepFactorySize = false;

constexpr const wchar_t* kFrameKey = L"Sketch Window Frame";
constexpr const wchar_t* kZoomedKey = L"Sketch Window Zoomed";

awRect toRect(const QRect& r) { return awRect{r.x(), r.y(), r.width(), r.height()}; }
QRect fromRect(const awRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Keeps the window's place in the preferences as it moves, resizes and zooms: the inside of a
// window in its normal state, and whether it is zoomed (maximised). Full screen and minimised
// states are not a place to come back to (full screen is kept on its own, "IsFullScreen").
class FrameKeeper final : public QObject {
public:
    FrameKeeper(QWidget* window)
        : QObject(window), m_frame(awUserPreferenceRect::sCreate(kFrameKey, awRect{})),
          m_zoomed(awUserPreferenceBool::sCreate(kZoomedKey, true))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
            if (auto* window = qobject_cast<QWidget*>(watched); window != nullptr && window->isVisible())
                keep(*window);
        return QObject::eventFilter(watched, event);
    }

private:
    void keep(const QWidget& window)
    {
        const Qt::WindowStates state = window.windowState();
        if (state & (Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        *m_zoomed = (state & Qt::WindowMaximized) != 0;
        if (!*m_zoomed)
            *m_frame = toRect(window.geometry());
    }
    awRect* m_frame;
    bool* m_zoomed;
};

// The window's close box quits the application through the save prompt; Cancel keeps it. As
// File > Quit does, it stops a playback first and asks once the playback has ended.
class CloseBoxQuits final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        if (TpApplication::sDeferUntilPlaybackEnds([] {
                if (TpApplication::theOne()->shouldTerminate())
                    QCoreApplication::quit();
            })) {
            event->ignore();
            return true;
        }
        if (TpApplication::theOne()->shouldTerminate()) {
            QCoreApplication::quit();
            return false;
        }
        event->ignore();
        return true;
    }
};

} // namespace

bool TpQtSketchWindowController::sHasWindowFactory() { return static_cast<bool>(windowFactory()); }

void TpQtSketchWindowController::sSetWindowFactory(WindowFactory factory) { windowFactory() = std::move(factory); }

void TpQtSketchWindowController::sSetRecordingPanelHook(std::function<void(QWidget&)> hook)
{
    recordingPanelHook() = std::move(hook);
}

void TpQtSketchWindowController::sKeepFactorySize(bool keep) { s_keepFactorySize = keep; }

void TpQtSketchWindowController::placeAtStart(QWidget& window)
{
    // Only the drawing window has a place of its own; a plain stand-in window keeps its size.
    if (s_keepFactorySize || sketchWindow() == nullptr)
        return;
    std::vector<awRect> workAreas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        workAreas.push_back(toRect(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            workAreas.push_back(toRect(screen->availableGeometry()));
    const awRect kept = *awUserPreferenceRect::sCreate(kFrameKey, awRect{});
    const bool zoomed = *awUserPreferenceBool::sCreate(kZoomedKey, true);
    const bool usable = TpSketchWindowPlacement::sUsable(workAreas, kept);
    const awRect frame = TpSketchWindowPlacement::sFrameAtStart(workAreas, kept);
    if (frame.width > 0 && frame.height > 0)
        window.setGeometry(fromRect(frame));
    // A first start opens zoomed over the work area; a window manager then fits its title bar in
    // too. Without one, the geometry above already is the work area.
    if (!usable || zoomed)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.installEventFilter(new FrameKeeper(&window));
}

TpQtSketchWindowController::TpQtSketchWindowController() : m_services(std::make_unique<TpQtServiceLink>())
{
    // Which panel (the system's or the gallery's) asked last; kept for the gallery.
    (void)awUserPreferenceInt::sCreate(L"Last Open Save Panel", 1);
}

void TpQtSketchWindowController::OnToUpdateUI(awPersistentData::PrefResetType type)
{
    if ((type & 8) == 0 || !m_window)
        return;
    setFullScreen(false);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(screen->availableGeometry());
}

TpQtSketchWindowController::~TpQtSketchWindowController()
{
    TpQtSystemFileBrowserControllerImpl::sUninstall();
    // The panes docked on the window go with it.
    if (m_window)
        if (awUI::QtFactory* factory = awUI::QtFactory::getInstance())
            factory->destroyQtFakeMainWindow();
    m_window.reset();
}

bool TpQtSketchWindowController::init()
{
    awUtil::StartupTrace::mark("window controller init");
    QWidget* window = windowFactory() ? windowFactory()(*this) : new QMainWindow;
    awUtil::StartupTrace::mark("window made");
    if (window == nullptr)
        return false;
    m_window.reset(window);
    window->installEventFilter(new CloseBoxQuits(window));
    auto* bar = new QMenuBar(window);
    if (auto* main = qobject_cast<QMainWindow*>(window))
        main->setMenuBar(bar);
    else if (window->layout() != nullptr)
        window->layout()->setMenuBar(bar);
    m_menus = new TpQtSketchMenuDispatcher(bar);
    // The canvas keeps the size it was given: the window grows by the menu bar.
    window->resize(window->width(), window->height() + bar->sizeHint().height());
    placeAtStart(*window);
    TpVersionManager::makeMeTheOne();
    m_menus->prepareAtStartup(awQtString::fromIString(TpVersionManager::_theOne->productName()), QString());
    TpQtSystemFileBrowserControllerImpl::sInstall(window);
    updateWindowTitle();
    // Shown now, so that the canvas has its size (a hidden window lays nothing out) before the
    // first new drawing takes the view's size.
    awUtil::StartupTrace::mark("menus prepared");
    const bool shown = showWindow();
    awUtil::StartupTrace::mark("window shown");
    // The panes dock on this window from now on.
    if (awUI::QtFactory* factory = awUI::QtFactory::getInstance())
        factory->qtFakeMainWindow()->init(window);
    return shown;
}

TpQtSketchWindow* TpQtSketchWindowController::sketchWindow() const
{
    return dynamic_cast<TpQtSketchWindow*>(m_window.get());
}

bool TpQtSketchWindowController::showWindow()
{
    if (!m_window)
        return false;
    if (m_window->isVisible())
        return true;
    if (TpQtSketchWindow* sketch = sketchWindow())
        return sketch->showWindow();
    m_window->show();
    return true;
}

void TpQtSketchWindowController::setFocus()
{
    if (TpQtSketchWindow* sketch = sketchWindow()) {
        sketch->setCanvasFocus();
    } else if (m_window) {
        m_window->raise();
        m_window->activateWindow();
    }
}

int TpQtSketchWindowController::promptToSaveChanges(CloseDocumentReason reason)
{
    return TpSketchWindowTexts::askSaveChanges(reason);
}

bool TpQtSketchWindowController::makeWindowFullScreen(bool fullScreen)
{
    if (!m_window)
        return false;
    if (TpQtSketchWindow* sketch = sketchWindow()) {
        (void)(fullScreen ? sketch->setFullScreenOn() : sketch->setFullScreenOff());
        return sketch->isFullScreenOn() == fullScreen;
    }
    if (fullScreen != m_window->isFullScreen()) {
        if (fullScreen)
            m_window->showFullScreen();
        else
            m_window->showNormal();
    }
    return m_window->isFullScreen() == fullScreen;
}

void TpQtSketchWindowController::updateWindowTitle()
{
    if (!m_window)
        return;
    // Qt shows the edited mark where the title holds "[*]".
    m_window->setWindowTitle(awQtString::fromIString(windowTitleText()) + QStringLiteral("[*]"));
    TpSketchDocument* current = document();
    m_window->setWindowFilePath(current != nullptr ? awQtString::fromIString(current->path()) : QString());
    m_window->setWindowModified(current != nullptr && current->isDirty());
}

void TpQtSketchWindowController::setDocumentEdited(bool edited)
{
    if (m_window)
        m_window->setWindowModified(edited);
}

bool TpQtSketchWindowController::runRecordingPanel(bool save, awString::IString& path)
{
    QFileDialog panel(m_window.get());
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    awQtScreen::openOverApplication(&panel);
    panel.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    panel.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    panel.setNameFilter(awQtString::fromIString(TpFileMessages::sLocalized("Recordings")) +
                        QStringLiteral(" (*.zip *.xml *.ZIP *.XML)"));
    if (save)
        panel.setDefaultSuffix(QStringLiteral("xml"));
    if (recordingPanelHook())
        recordingPanelHook()(panel);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return false;
    path = awQtString::toIString(panel.selectedFiles().first());
    return !path.isEmpty();
}

bool TpQtSketchWindowController::promptForOpenRecordingFile(awString::IString& path)
{
    return runRecordingPanel(false, path);
}

bool TpQtSketchWindowController::promptForSaveRecordingFile(awString::IString& path)
{
    return runRecordingPanel(true, path);
}
