#include "TpQtSketchWindowController.h"

#include "TpApplication.h"
#include "TpFileMessages.h"
#include "TpQtServiceLink.h"
#include "TpQtSketchMenuDispatcher.h"
#include "TpQtSketchWindow.h"
#include "TpQtSystemFileBrowserControllerImpl.h"
#include "TpSketchDocument.h"
#include "TpSketchWindowTexts.h"
#include "TpVersionManager.h"
#include "awQtString.h"
#include "awUIQtFactory.h"
#include "awUIQtFakeMainWindow.h"
#include "awUserPreference.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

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

// The window's close box quits the application through the save prompt; Cancel keeps it.
class CloseBoxQuits final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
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
    QWidget* window = windowFactory() ? windowFactory()(*this) : new QMainWindow;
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
    TpVersionManager::makeMeTheOne();
    m_menus->prepareAtStartup(awQtString::fromIString(TpVersionManager::_theOne->productName()), QString());
    TpQtSystemFileBrowserControllerImpl::sInstall(window);
    updateWindowTitle();
    // Shown now, so that the canvas has its size (a hidden window lays nothing out) before the
    // first new drawing takes the view's size.
    const bool shown = showWindow();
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
