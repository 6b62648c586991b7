// The program: reads the command line, chooses the offscreen platform when there is no display
// (or for a test run), starts the paint-core memory manager and runs the Qt application.

#include "PCoreMemMgr.h"
#include "TpBrushEditorController.h"
#include "TpBrushPaneController.h"
#include "TpCommandLine.h"
#include "TpFerloPanelPart.h"
#include "TpHVQInfo.h"
#include "TpLayerPaneController.h"
#include "TpMM.h"
#include "TpPaneMgr.h"
#include "TpQtApplication.h"
#include "TpQtBrushEditorController.h"
#include "TpQtBrushPersistenceHandler.h"
#include "TpQtCanvasFormat.h"
#include "TpQtDialogs.h"
#include "TpQtFerloLibraryController.h"
#include "TpQtGalleryController.h"
#include "TpQtLayerDialogs.h"
#include "TpQtOnline.h"
#include "TpQtPreferencesController.h"
#include "TpSketchLagoon.h"
#include "TpTestHarness.h"
#include "awOSFileSizeSignal.h"
#include "awOSQuitSignals.h"
#include "awUIQtUtil.h"
#include "awUtilStartupTrace.h"

#include <QSurfaceFormat>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    // Before any thread is made: one thread takes the quit signals, whichever thread the kernel
    // would give them to, so that two sent together are one quit.
    (void)awOS::QuitSignals::sTakeOnOneThread();
    awUtil::StartupTrace::mark("main");
    // A write past a file-size limit then fails (a save reports status 4) instead of killing us.
    awOS::ignoreFileSizeSignal();
    const TpCommandLine::Outcome outcome = TpCommandLine::parse(argc, argv, std::cout, std::cerr);
    if (outcome.exitNow)
        return outcome.status;

    const TpTestHarness* harness = TpTestHarness::theOne();
    const bool testRun = !harness->recordingFile().isEmpty() || !harness->saveImageFile().isEmpty();
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    const bool headless = testRun || noDisplay;
    if (headless)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    else
        awUIQtUtil::preferXcbForPanels();

    PCoreMemMgr::startup();
    TpHVQInfo::enableForThisProcess();
    // The canvas's format, set before the application makes any context.
    QSurfaceFormat::setDefaultFormat(TpQtCanvasSurfaceFormat());
    // No OpenGL before the first window shows: the context every other shares with comes with
    // the canvas's (awUIQtUtil::sharedOpenGLContext), and the notice pane's web view, a module
    // loaded when a page is first shown, finds it there.
    TpQtApplication app(argc, argv, headless);
    awUtil::StartupTrace::mark("application made");
    TpQtDialogs::sRegister(headless);
    // The update checks and online notices; a headless run asks nothing of the network.
    TpQtOnline::sRegister(headless);
    if (!headless)
        TpQtPreferencesController::sInstall();
    // The panes' fake main window and the panel link, before the window exists.
    TpPaneMgr::sRegister();
    // The layer actions, before any recording is read, and the layer part of the panel link.
    TpLayerPaneController::sRegister();
    // The layer name and text dialogs and the layers introduction.
    if (!headless)
        TpQtLayerDialogs::sRegister();
    // The marking-menu tool's factory and the lagoon menu file, before the tools and the user
    // data exist.
    TpMM::sRegister();
    // The lagoon, made with the canvas controller and reached through the panel link.
    TpSketchLagoon::sRegister();
    TpFerloPanelPart::sRegister();
    // The marker colour library's window, made with the library; a headless run has none.
    if (!headless)
        TpQtFerloLibraryController::sInstall();
    // The gallery's window for the file questions; asked for only while a cloud service is offered.
    if (!headless)
        TpQtGalleryController::sInstall();
    // The brush pane's file prompts and rename dialog, then its part of the panel link.
    TpQtBrushPersistenceHandler::sRegister();
    TpBrushPaneController::sRegister();
    // The brush editor's part of the panel link, its capture warning and the meta parameters
    // the on-canvas tools change.
    TpBrushEditorController::sRegister();
    // The brush editor's window and its personalisation dialog; a headless run keeps the editor
    // without a window.
    if (!headless)
        TpQtBrushEditorController::sInstall();
    return app.run(outcome.files);
}
