#include "TpQtLostDisplay.h"

#include "TpHVQInfo.h"
#include "awHVQHVQClientOSLinux.h"

#include <QGuiApplication>
#include <QString>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

xcb_connection_t* s_connection = nullptr;
QtMessageHandler s_previousHandler = nullptr;
std::atomic<bool> s_ending{false};
bool s_watching = false;

bool displayLost() { return s_connection != nullptr && xcb_connection_has_error(s_connection) != 0; }

[[noreturn]] void endForLostDisplay()
{
    if (s_ending.exchange(true)) {
        // Another thread is ending the process.
        for (;;)
            ::pause();
    }
    const char* text = TpQtLostDisplay::kMessage;
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
    // The session ended, not by a fault of the program: no report, and a fault from here on is no
    // crash of it.
    TpHVQInfo::finishErrorReport();
    ::_exit(TpQtLostDisplay::kStatus);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's warning that the connection broke comes just before it (or Xlib) calls exit(); when
    // Xlib finds the broken connection first the XCB connection may not know it yet.
    if (type != QtDebugMsg && type != QtInfoMsg &&
        (displayLost() || message.startsWith(QLatin1String("The X11 connection broke"))))
        endForLostDisplay();
    if (s_previousHandler != nullptr)
        s_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void onExit()
{
    if (displayLost())
        endForLostDisplay();
}

} // namespace

void TpQtLostDisplay::watch()
{
    if (s_watching || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    s_connection = x11->connection();
    s_watching = true;
    // The OpenGL driver, for one, faults on a connection that broke beneath it (while it sets
    // itself up for the display): that ends the program as the display's loss, not as a crash.
    awHVQ::HVQClientOSLinux::sSetSessionLostCheck([] {
        if (displayLost())
            endForLostDisplay();
    });
    s_previousHandler = qInstallMessageHandler(onMessage);
    static const bool registered = std::atexit(onExit) == 0;
    (void)registered;
}

void TpQtLostDisplay::stop()
{
    if (!s_watching)
        return;
    (void)qInstallMessageHandler(s_previousHandler);
    awHVQ::HVQClientOSLinux::sSetSessionLostCheck(nullptr);
    s_connection = nullptr;
    s_watching = false;
}
