#include "TpQtApplication.h"

#include "TpQtCloudServiceManager.h"

#include "TpQtTouch.h"

#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "TpActionCatalogue.h"
#include "TpApplication.h"
#include "TpBrush.h"
#include "TpBrushResizePad.h"
#include "TpColorPad.h"
#include "TpBrushResizeTool.h"
#include "TpCanvasLink.h"
#include "TpLassoSelect.h"
#include "TpQtBrushImages.h"
#include "TpQtClipboard.h"
#include "TpQtLostDisplay.h"
#include "TpRectCrop.h"
#include "TpRectSelect.h"
#include "TpEventFactory.h"
#include "TpEyeDropperTool.h"
#include "TpFloodFillTool.h"
#include "TpHVQInfo.h"
#include "TpHeadlessWindowController.h"
#include "TpHostCallbacks.h"
#include "TpModelessDialogManager.h"
#include "TpQtSketchWindow.h"
#include "TpQtSketchWindowController.h"
#include "TpPaintCoreCommand.h"
#include "TpQtDrawImage.h"
#include "TpQtEventRouter.h"
#include "awOSQuitSignals.h"
#include "TpQtHotkeyHandler.h"
#include "TpQtTabletManager.h"
#include "TpQtMessagePump.h"
#include "TpQtQuitSignal.h"
#include "TpQtServer.h"
#include "TpQtSketchSnapshotImage.h"
#include "TpQtVersionManager.h"
#include "TpQtSandboxService.h"
#include "TpQtWeb.h"
#include "TpPanZoomTool.h"
#include "TpEllipseTool.h"
#include "TpFrenchCurveTool.h"
#include "TpRulerTool.h"
#include "TpSymmetryTool.h"
#include "TpShapeTool.h"
#include "TpTransformLayerTool.h"
#include "TpWarpTool.h"
#include "TpSketchToolManager.h"
#include "TpSnapshotHandover.h"
#include "TpZazevaDeroController.h"
#include "TpTestHarness.h"
#include "TpThreadedTaskRunner.h"
#include "awAlertMessage.h"
#include "awConsoleLogWriter.h"
#include "awLog.h"
#include "awQtDesktop.h"
#include "awQtMarkMenu.h"
#include "awQtRunLoop.h"
#include "awStringLocale.h"
#include "awUIFactory.h"
#include "awUIQtFactory.h"
#include "awUtilStartupTrace.h"

#include <cxxabi.h>

#include <QImageReader>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <unistd.h>

namespace {

// How long the event loop has to take a quit signal before the process ends by it anyway, when
// its thread is blocked where no event is seen (a busy one gets more: awOS::QuitSignals).
constexpr int kQuitGraceMilliseconds = 5000;

// The largest canvas: pixels a side and pixels in all.
constexpr int kCanvasMaxSide = 30000;
constexpr int kCanvasMaxArea = 40960000;

// The canvas view of a new interactive window, in view units.
constexpr int kInteractiveViewWidth = 800;
constexpr int kInteractiveViewHeight = 600;

// Status of a start that failed before any test ran.
constexpr int kStartFailed = 1;

std::int64_t systemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TpQtApplication::Clock s_clock = nullptr;

} // namespace

TpQtApplication::TpQtApplication(int& argc, char** argv, bool headless)
    : QApplication(argc, argv), m_headless(headless), m_logWriter(new awConsoleLogWriter())
{
    awUtil::StartupTrace::mark("QApplication made");
    m_startupTime = s_clock ? s_clock() : systemSeconds();
    // Qt refuses to decode pictures past its allocation limit (256 MiB): a capture or a paste of
    // the largest drawing at 16 bits a channel must still decode, to be judged by the canvas
    // limits instead.
    QImageReader::setAllocationLimit(static_cast<int>((std::int64_t(kCanvasMaxArea) * 8 >> 20) + 64));
    awString::setUpProcessLocale();
    awLog::setLogWriter(m_logWriter.get());
    awLog::enable();
    awLog::enableCategory("ZazevaDero");
    awLog::enableCategory("Application");
    // A headless run realizes no toolkit object; a run with windows gets the Qt back end.
    if (headless && !awUI::Factory::getInstance())
        m_uiFactory = std::make_unique<awUI::Factory>(true);
    else if (!headless)
        m_uiFactory = awUI::QtFactory::install();
    awQtDesktop::install(headless);
    // The marking menus pop up as Qt windows from now on.
    awQtMarkMenu::install();
    // Their pictures: the application's, else the brush icons.
    TpQtBrushImages::sInstall();
    awQtRunLoop::sInstall();
    TpQtVersionManager::makeMeTheOne();
    TpQtWeb::makeMeTheOne();
    TpQtSandboxService::makeMeTheOne();
    TpQtCloudServiceManager::sInstall();
    TpEventFactory::sInstall();
    // The recorded actions a recording may hold, registered here so the program keeps them all.
    TpActionCatalogue::sRegisterAll();
    TpHVQInfo::startErrorReport(); // before the engine: a crash while it starts is reported
    initPaintCore();
    awUtil::StartupTrace::mark("paint core");
    m_pump.reset(new TpQtMessagePump());
    awMessagePump::sInstall(m_pump.get());
    // Pen state from the tablet, and the canvas's keyboard.
    TpQtTabletManager::startup();
    // Overlays, value boxes and text layers are drawn with QPainter.
    TpQtDrawImage::sInstall();
    TpQtEventRouter::sSetTabletHandler(&TpQtTabletManager::handleEvent);
    TpQtHotkeyHandler::makeMeTheOne();
    m_clipboard = std::make_unique<TpQtClipboard>();
    TpClipboard::install(m_clipboard.get());
}

TpQtApplication::~TpQtApplication()
{
    TpQtEventRouter::sSetTabletHandler(nullptr);
    TpClipboard::install(nullptr);
    TpDrawImage::sInstallFactory(nullptr);
    TpQtTabletManager::shutdown();
    awMessagePump::sInstall(nullptr);
    m_pump.reset();
    delete m_quitSignal;
    m_quitSignal = nullptr;
    awQtDesktop::uninstall();
    m_uiFactory.reset();
    awLog::disable();
    awLog::setLogWriter(nullptr);
}

void TpQtApplication::initPaintCore()
{
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    PaintCore.SetCanvasLimits(kCanvasMaxSide, kCanvasMaxArea);
    SetupPntUndoList(TpPaintCoreCommand::addUndoOperCallback);
}

void TpQtApplication::installSignalHandlers()
{
    if (m_quitSignal)
        return;
    TpQtQuitSignal::Host host;
    // Without the window nobody is there to answer a prompt: the run quits without one. A test
    // run (whose playback pumps these events before the event loop runs) stops and saves nothing.
    host.nobodyToAsk = [this] {
        TpTestHarness* harness = TpTestHarness::theOne();
        return !m_interactive || harness->haveTestToPerformAtStartup() || harness->testRan();
    };
    host.quitWithoutAsking = [this] {
        TpTestHarness::theOne()->interrupt();
        quit();
    };
    // A job on the worker, or any save in flight (the drawing's, a settings file's): each ends
    // before the quit goes on.
    host.workUnderWay = [] { return TpThreadedTaskRunner::sRunning() || awOS::QuitSignals::sSaveInFlight(); };
    host.drawingBusy = [] { return TpCanvasLink::sLayerStackBusy(); };
    host.askToQuit = [] { return TpApplication::theOne()->shouldTerminate(); };
    host.quit = [this] { quit(); };
    m_quitSignal = new TpQtQuitSignal(std::move(host), this);
    (void)m_quitSignal->install(kQuitGraceMilliseconds);
}

int TpQtApplication::run(const std::vector<std::string>& files)
{
    // The display going away ends the program quietly, not as a crash.
    if (!m_headless)
        TpQtLostDisplay::watch();
    if (start(files)) {
        awUtil::StartupTrace::mark("event loop");
        exec();
    }
    TpQtLostDisplay::stop();
    return finish();
}

bool TpQtApplication::start(const std::vector<std::string>& files)
{
    TpApplication* app = TpApplication::theOne();
    // Files given at launch are opened once the first document exists.
    for (const std::string& file : files)
        app->openFile(awString::IString(file.c_str(), awString::eUTF8));

    TpApplication::Hooks hooks;
    hooks.createWindowController = [this, app] {
        if (!makeWindowController())
            return false;
        app->setWindowController(m_windowController.get());
        // The tools, over the canvas controller just made; the brush tool, which recorded Brush
        // actions paint with.
        TpShapeTool::sRegister();
        TpPanZoomTool::sRegister();
        TpTransformLayerTool::sRegister();
        TpWarpTool::sRegister();
        TpFloodFillTool::sRegister();
        TpEyeDropperTool::sRegister();
        TpBrushResizeTool::sRegister();
        TpRectSelect::sRegister();
        TpLassoSelect::sRegister();
        TpRectCrop::sRegister();
        TpRulerTool::sRegister();
        TpSymmetryTool::sRegister();
        TpEllipseTool::sRegister();
        TpFrenchCurveTool::sRegister();
        TpBrushResizePad::sInstallPanelPart(true);
        TpColorPad::sInstallPanelPart(true);
        TpSketchToolManager::instance();
        m_brushTool = std::make_unique<TpBrush>();
        // The previous run's brush and lagoon state, now that the brush tool can take them (the
        // window's canvas only: recordings set their own brush).
        if (m_interactive)
            if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
                canvas->createLagoon();
        return true;
    };
    hooks.destroyWindowController = [this, app] {
        m_brushTool.reset();
        TpBrushResizePad::sInstallPanelPart(false);
        TpBrushResizePad::sDestroyInstance();
        TpColorPad::sInstallPanelPart(false);
        TpColorPad::sDestroyInstance();
        app->setWindowController(nullptr);
        m_windowController.reset();
    };
    hooks.openFile = [this](const awString::IString& path) {
        return m_windowController && m_windowController->onOpenFile(path);
    };
    // Every quit's question (the menu's, the close box's, a signal's) goes through the quit
    // signal's watch, so that a signal that comes meanwhile joins it.
    hooks.closeForQuit = [this] {
        const auto question = [this] { return !m_windowController || m_windowController->onWindowClose(true); };
        return m_quitSignal ? m_quitSignal->askQuit(question) : question();
    };
    hooks.restorePanels = [] { TpModelessDialogManager::theOne().restoreStatesAtStartup(); };
    hooks.stopEngineTimers = [] { PaintCore.StopTimers(); };
    // Touch screens: the fingers' gestures reach the canvas from the start to the shutdown.
    hooks.connectDevices = [] {
        TpQtGestureNotificationCenter::sInstall();
        TpMultiTouchMgr::theOne().connectDevices();
    };
    hooks.disconnectDevices = [] {
        TpMultiTouchMgr::theOne().disconnectDevices();
        TpGestureNotificationCenter::sDestroy();
    };
    hooks.deleteAllTools = [] {
        if (TpSketchToolManager::inited())
            TpSketchToolManager::instance()->deleteAllTools();
    };
    // Merged: hooks installed by the libraries registered in main (the marking menus') stay.
    app->mergeHooks(std::move(hooks));

    installSignalHandlers();
    TpTestHarness* harness = TpTestHarness::theOne();
    m_status = 0;
    if (!app->startup()) {
        if (harness->testRan()) {
            m_status = harness->status();
        } else {
            std::fprintf(stderr, "velloquine: cannot start: the drawing window could not be made\n");
            m_status = kStartFailed;
        }
        return false;
    }
    // The companion programs' socket, then a capture that waited for the application to start.
    m_server = std::make_unique<TpQtServer>();
    m_server->setSnapshotReceiver([this] { onReceivedSnapshot(m_server.get()); });
    if (!m_server->start())
        m_server.reset();
    onReceivedSnapshot(this);
    return true;
}

void TpQtApplication::sSetClock(Clock clock) { s_clock = clock; }

void TpQtApplication::onReceivedSnapshot(QObject* sender)
{
    if (!m_windowController)
        return;
    // A capture is the person's command: while a recording plays, the playback stops first (as
    // Action > Stop) and the capture is taken once it has ended, asking about the edited drawing
    // as at any other time; until then it stays in its folder.
    if (TpApplication::sDeferUntilPlaybackEnds([this, sender] { onReceivedSnapshot(sender); }))
        return;
    // Taking the capture tells its program it arrived; while the drawing cannot be replaced it
    // would be lost, so it stays in the folder until then.
    if (sender != this && (QApplication::activeModalWidget() || TpCanvasLink::sLayerStackBusy())) {
        if (!m_snapshotRetry) {
            m_snapshotRetry = new QTimer(this);
            m_snapshotRetry->setSingleShot(true);
            m_snapshotRetry->setInterval(kSnapshotRetryMilliseconds);
            connect(m_snapshotRetry, &QTimer::timeout, this, [this] { onReceivedSnapshot(m_snapshotRetry); });
        }
        m_snapshotRetry->start();
        return;
    }
    TpQtSketchSnapshotImage capture;
    if (!capture.isValid()) {
        // A picture left that cannot be taken is said, naming it, never passed over in silence.
        if (!capture.refusal().isEmpty())
            (void)awAlertMessage::showMessageDialog(awString::IString(L"The screen capture could not be opened."),
                                                    awString::IString(capture.refusal().toStdWString().c_str()),
                                                    awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                                                    awAlertMessage::eOK, awString::IString());
        return;
    }
    const auto from = sender == this ? TpSnapshotHandover::eAtLaunch : TpSnapshotHandover::eAnnounced;
    TpSnapshotHandover::handle(*m_windowController, capture, capture.time(), from, m_startupTime, [this] {
        if (!m_interactive)
            return;
        if (QWidget* window = static_cast<TpQtSketchWindowController*>(m_windowController.get())->window()) {
            window->raise();
            window->activateWindow();
        }
    });
}

bool TpQtApplication::makeWindowController()
{
    // The interactive window needs its canvas window (the installed factory's); until one is
    // installed, and without a display or in a test run, the drawing lives in memory.
    if (!m_headless && !TpQtSketchWindowController::sHasWindowFactory())
        TpQtSketchWindowController::sSetWindowFactory([](TpQtSketchWindowController& controller) -> QWidget* {
            // The canvas area; the window controller adds the menu bar's height.
            auto window = std::make_unique<TpQtSketchWindow>(&controller);
            window->resize(kInteractiveViewWidth, kInteractiveViewHeight);
            return window->createWindow() ? window.release() : nullptr;
        });
    m_interactive = !m_headless && TpQtSketchWindowController::sHasWindowFactory();
    if (m_interactive) {
        // Quitting goes through the save prompt (TpApplication::shouldTerminate), never through
        // the last window closing.
        setQuitOnLastWindowClosed(false);
        m_windowController = std::make_unique<TpQtSketchWindowController>();
    } else {
        m_windowController = std::make_unique<TpHeadlessWindowController>(TpTestHarness::theOne()->displayWidth(),
                                                                          TpTestHarness::theOne()->displayHeight());
    }
    if (!m_windowController->init()) {
        m_windowController.reset();
        return false;
    }
    return true;
}

int TpQtApplication::finish()
{
    // The companion programs find nobody from here on.
    m_server.reset();
    if (m_snapshotRetry)
        m_snapshotRetry->stop();
    TpTestHarness* harness = TpTestHarness::theOne();
    if (harness->testRan())
        m_status = harness->status();
    TpApplication::theOne()->shutdown();
    TpHVQInfo::finishErrorReport(); // the clean close, counted once everything is down
    return m_status;
}

bool TpQtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // Tablet events and hotkeys first; what they take goes no further.
        if (event && TpQtEventRouter::sRoute(*event, receiver))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // A failed handler loses its event, not the user's drawing.
        int status = 0;
        char* type = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        awLog::log("Application", "event %d not handled: %s thrown: %s", event ? static_cast<int>(event->type()) : 0,
                   status == 0 && type ? type : typeid(e).name(), e.what());
        std::free(type);
        return false;
    }
}
