#pragma once
// What the programs that use the interactive application on a real display share (the M2
// driver, the reach driver, the brush pane driver): one line per check on standard output
// ("ok: ..." or "FAIL: ..."), message boxes answered from a script (their titles and messages
// kept), the drawing window found and
// made active, its menu items, the pane views and their pictures on the screen, and the program's
// main: the phase and the folder from the command line, the application started as velloquine
// starts it with the parts the phase registers. Main thread only.

#include "PCoreMemMgr.h"
#include "TpQtApplication.h"
#include "TpQtSketchMenuDispatcher.h"
#include "TpQtSketchWindowController.h"
#include "TpQtZazevaDero.h"
#include "awAlertMessage.h"
#include "awUIImage.h"
#include "awUIQtPaneView.h"
#include "awUIQtPanelWindow.h"
#include "ilSPMemoryImg.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace windowdriver {

// The failed checks of the run; the exit status follows it.
inline int& failures()
{
    static int count = 0;
    return count;
}

inline void check(bool ok, const std::string& what)
{
    if (!ok)
        ++failures();
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
}

// Answers message boxes from a script: the queued answers first, then the standing answer when
// there is one, else the box's first button (a button the box lacks gives the first as well).
// Keeps the titles of the boxes it answered.
class ScriptedAlerts final : public awAlertBackend {
public:
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        messages.push_back(request.message.asUTF8());
        // What happens while the box is up, once.
        if (whileAsked) {
            const std::function<void()> now = std::move(whileAsked);
            whileAsked = nullptr;
            now();
        }
        std::optional<awAlertMessage::Button> wanted = standing;
        if (!answers.empty()) {
            wanted = answers.front();
            answers.erase(answers.begin());
        }
        for (int i = 0; wanted && i < request.count; ++i)
            if (request.buttons[i] == *wanted)
                return i;
        return 0;
    }
    void beep() override {}

    std::vector<std::string> titles;
    std::vector<std::string> messages; // the boxes' messages, beside their titles
    std::vector<awAlertMessage::Button> answers;
    std::optional<awAlertMessage::Button> standing;
    std::function<void()> whileAsked;
};

// The part of a driver that finds the drawing window and uses its menus and panes. A driver
// derives from it and gives run(), which driverMain calls once the application's loop turns.
class WindowDriver {
public:
    WindowDriver(TpQtApplication& app, std::string folder) : m_app(app), m_folder(std::move(folder))
    {
        awAlertMessage::setBackend(&m_alerts);
    }
    virtual ~WindowDriver() { awAlertMessage::setBackend(nullptr); }
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

protected:
    // The interactive window with its canvas, shown and made active; with mustBeActive, that it
    // became active is a check. False (and the loop told to end with status 1) without them.
    bool findWindow(bool mustBeActive)
    {
        m_controller = dynamic_cast<TpQtSketchWindowController*>(m_app.windowController());
        check(m_controller != nullptr && m_app.isInteractive(), "the interactive window controller runs");
        m_window = m_controller != nullptr ? m_controller->window() : nullptr;
        m_view = TpQtZazevaDero::sFindIn(m_window);
        check(m_view != nullptr, "the window holds the canvas view");
        if (m_view == nullptr) {
            QCoreApplication::exit(1);
            return false;
        }
        check(QTest::qWaitForWindowExposed(m_window), "the window is shown");
        // Keys reach the menus' shortcuts only in the active window.
        m_window->activateWindow();
        const bool active = QTest::qWaitForWindowActive(m_window);
        if (mustBeActive)
            check(active, "the window is active");
        return true;
    }

    // Turns of the event loop with a pause after each, for what the window does on timers.
    static void settle(int turns = 5, int pauseMs = 20)
    {
        for (int t = 0; t < turns; ++t) {
            QCoreApplication::processEvents();
            QTest::qWait(pauseMs);
        }
    }

    QAction* menuItem(const char* command) const { return m_controller->menus()->action(command); }

    // The item as its menu shows it: the menu's states brought up to date as when it opens.
    QAction* shownItem(const char* command) const
    {
        QAction* item = menuItem(command);
        if (item != nullptr)
            for (QObject* owner : item->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(owner))
                    Q_EMIT menu->aboutToShow();
        return item;
    }

    void quitWithoutSaving()
    {
        m_alerts.answers = {awAlertMessage::eNo};
        if (QAction* quit = menuItem("quit"))
            quit->trigger();
        else
            QCoreApplication::exit(1);
    }

    // The view that shows a pane's picture; null while the pane has no window.
    static awUI::QtPaneView* paneViewOf(awUI::Window* pane)
    {
        auto* impl = pane != nullptr ? dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl()) : nullptr;
        awUI::QtPaneImpl* window = impl != nullptr ? impl->pane() : nullptr;
        return window != nullptr ? window->paneView() : nullptr;
    }

    // A press at from, moves in steps to to (each followed by a pause), the release there: as a
    // person drags in a view (points, y down).
    static void dragInView(QWidget* view, QPoint from, QPoint to, int steps, int pauseMs)
    {
        pressAndDrag(view, from, to, steps, pauseMs);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
    }
    // The left button pressed at from and moved to to in steps, held there.
    static void pressAndDrag(QWidget* view, QPoint from, QPoint to, int steps, int pauseMs)
    {
        QTest::mouseMove(view, from);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QCoreApplication::processEvents();
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + (to - from) * i / steps;
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            QTest::qWait(pauseMs);
        }
    }

    // The screen over the pane's window against the pane's own picture (row 0 its bottom row),
    // every pixel within 1; both are saved into the folder as what.png and what-picture.png.
    // corner: the squares of that many points at the four corners, which a rounded window
    // leaves to what lies behind it, are not compared.
    void checkPaneOnScreen(awUI::QtPaneView* view, const std::string& what, int corner = 0)
    {
        // The pending paint first: it brings the picture up to date and puts it on the screen.
        view->repaint();
        for (int t = 0; t < 5; ++t)
            QCoreApplication::processEvents();
        awUI::Image* picture = view->image();
        if (!picture || !picture->memImg()) {
            check(false, what + ": the pane has its picture");
            return;
        }
        // Only the part on the screen is compared (a pane may reach past the screen's edge).
        const QRect onScreen = QRect(view->mapToGlobal(QPoint(0, 0)), view->size())
                                   .intersected(QGuiApplication::primaryScreen()->geometry());
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGBA8888);
        shot.save(QString::fromStdString(m_folder + "/" + what + ".png"));
        const int w = picture->width(), h = picture->height();
        const QPoint from = view->mapFromGlobal(onScreen.topLeft());
        if (w != view->width() || h != view->height() || shot.size() != onScreen.size() || onScreen.width() < w / 2) {
            check(false, what + ": the screen shows most of the pane at its picture's size (" + std::to_string(w) + " x " +
                             std::to_string(h) + ", on the screen " + std::to_string(onScreen.width()) + " x " +
                             std::to_string(onScreen.height()) + ")");
            return;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(picture->memImg()->getDataPtr());
        QImage mine(w, h, QImage::Format_RGBA8888);
        for (int y = 0; y < h; ++y)
            std::memcpy(mine.scanLine(h - 1 - y), bytes + std::size_t(y) * w * 4, std::size_t(w) * 4);
        mine.save(QString::fromStdString(m_folder + "/" + what + "-picture.png"));
        int worst = 0, wrong = 0, firstX = -1, firstY = -1;
        for (int sy = 0; sy < shot.height(); ++sy) {
            const uchar* row = shot.constScanLine(sy);
            const int y = h - 1 - (from.y() + sy); // the picture's row
            for (int sx = 0; sx < shot.width(); ++sx) {
                const int x = from.x() + sx;
                if ((x < corner || x >= w - corner) && (y < corner || y >= h - corner))
                    continue;
                int here = 0;
                for (int c = 0; c < 3; ++c)
                    here = std::max(here, std::abs(int(row[sx * 4 + c]) - int(bytes[(std::size_t(y) * w + x) * 4 + c])));
                if (here > 1 && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                worst = std::max(worst, here);
            }
        }
        check(worst <= 1, what + ": the screen shows the pane's picture (worst " + std::to_string(worst) + ", " +
                              std::to_string(wrong) + " pixels, first at " + std::to_string(firstX) + "," +
                              std::to_string(firstY) + ")");
    }

    TpQtApplication& m_app;
    const std::string m_folder;
    ScriptedAlerts m_alerts;
    TpQtSketchWindowController* m_controller = nullptr;
    QWidget* m_window = nullptr;
    TpQtZazevaDero* m_view = nullptr;
};

// A driver program's main: "PROGRAM PHASE FOLDER" with PHASE one of phases. registerParts(phase)
// registers what the program's start-up registers for that run, between making the application
// and starting it; then Driver(app, folder, phase).run() once the loop turns. Exit status: 0 when
// every check passed, 1 otherwise, 2 for a wrong command line or an application that did not
// start.
template <class Driver>
int driverMain(int argc, char** argv, const std::vector<std::string>& phases,
               const std::function<void(const std::string& phase)>& registerParts)
{
    const std::string phase = argc == 3 ? argv[1] : "";
    if (std::find(phases.begin(), phases.end(), phase) == phases.end()) {
        std::string all;
        for (const std::string& p : phases)
            all += (all.empty() ? "" : "|") + p;
        std::fprintf(stderr, "usage: %s %s FOLDER\n", argv[0], all.c_str());
        return 2;
    }
    // The software GL driver is unloaded before LeakSanitizer looks at exit, and what it still
    // held from its own globals then looks leaked; kept mapped, it is reached as it should be.
    (void)::dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    int qtArgc = 1;
    PCoreMemMgr::startup();
    TpQtApplication app(qtArgc, argv, false);
    registerParts(phase);
    if (!app.start({}))
        return 2;
    Driver driver(app, argv[2], phase);
    QTimer::singleShot(0, &app, [&driver] { driver.run(); });
    app.exec();
    const int status = app.finish();
    if (status != 0)
        check(false, "the application ended with status " + std::to_string(status));
    return failures() == 0 ? 0 : 1;
}

} // namespace windowdriver
