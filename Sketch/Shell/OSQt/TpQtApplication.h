#pragma once
// The Qt application object: sets up logging, the paint engine (host table, canvas limits, the
// undo bridge), the desktop services and the message pump, drives TpApplication's start-up and
// shutdown around Qt's event loop, and quits through the normal shutdown on SIGINT, SIGTERM and SIGHUP.
//
// With a display and no test option the drawing window is the interactive one
// (TpQtSketchWindowController, once a window factory is installed); without a display (or in a
// test run) it runs offscreen, in memory, with alerts that never block. The
// process status: 0, or the start-up test's status (2, 3 or 4), or 1 when the application
// could not start, or 6 when the X display went away while it ran (TpQtLostDisplay). Main thread only.

#include "awStringIString.h"

#include <QApplication>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TpBrush;
class TpSketchWindowController;
class TpQtMessagePump;
class TpQtQuitSignal;
class TpQtServer;
class TpQtClipboard;
class awConsoleLogWriter;
namespace awUI {
class Factory;
}

class TpQtApplication final : public QApplication {
public:
    TpQtApplication(int& argc, char** argv, bool headless);
    ~TpQtApplication() override;

    // Opens files (the command line's), starts, runs the event loop when the application is to
    // keep running, shuts down; the process status.
    int run(const std::vector<std::string>& files);
    // run() in its steps, for programs that drive the started application themselves (the
    // recording generator of the tests): start() opens the files and runs the start-up, and
    // answers whether the application is to keep running; finish() shuts down and answers the
    // process status.
    bool start(const std::vector<std::string>& files);
    int finish();
    // The drawing window's controller while the application runs, else null.
    TpSketchWindowController* windowController() const { return m_windowController.get(); }
    // Whether the drawing window is the interactive one.
    bool isInteractive() const { return m_interactive; }

    // Routes tablet events and hotkeys first (TpQtEventRouter). An exception thrown while an
    // event is delivered ends that delivery only: it is logged (category "Application") and the
    // application keeps running.
    bool notify(QObject* receiver, QEvent* event) override;

    // The engine's set-up: host table, paint manager, canvas limits, undo records joining the
    // application's undo groups.
    static void initPaintCore();

    // A screen capture is waiting in the capture program's hand-over folder: sender is this
    // application for the check at the end of start-up, the server when the capture program
    // announced it (TpSnapshotHandover says what becomes of it). Nothing without a window
    // controller or a valid capture. An announced capture is left waiting while a modal window
    // is up or a file command has the drawing, and taken once neither is (checked every
    // kSnapshotRetryMilliseconds).
    void onReceivedSnapshot(QObject* sender);
    // The local socket of the companion programs while the application runs (null when it could
    // not listen, and before start and after finish).
    TpQtServer* server() const { return m_server.get(); }
    // When the application was made, in seconds since 1970 (UTC), by the clock.
    std::int64_t startupTime() const { return m_startupTime; }
    // The wall clock the start-up time is read from (seconds since 1970, UTC); null restores the
    // system's. For tests, before the application is made.
    using Clock = std::int64_t (*)();
    static void sSetClock(Clock clock);
    static constexpr int kSnapshotRetryMilliseconds = 250;

private:
    // SIGINT, SIGTERM and SIGHUP quit as Quit in the menu does (TpQtQuitSignal).
    void installSignalHandlers();

    bool m_headless;
    std::unique_ptr<awConsoleLogWriter> m_logWriter;
    // The toolkit's factory of a headless run, which realizes nothing, so that panes made at
    // start-up stay inert. Null when another factory was installed first.
    std::unique_ptr<awUI::Factory> m_uiFactory;
    std::unique_ptr<TpQtMessagePump> m_pump;
    bool makeWindowController();

    bool m_interactive = false;
    std::unique_ptr<TpSketchWindowController> m_windowController;
    std::unique_ptr<TpBrush> m_brushTool;
    std::unique_ptr<TpQtClipboard> m_clipboard;
    std::int64_t m_startupTime = 0;
    std::unique_ptr<TpQtServer> m_server;
    QTimer* m_snapshotRetry = nullptr;
    TpQtQuitSignal* m_quitSignal = nullptr;
    int m_status = 0;
};
