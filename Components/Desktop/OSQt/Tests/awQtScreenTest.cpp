#include "awQtScreen.h"
#include "awTestChildProcess.h"
#include "awTestDisplay.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

TEST(awQtScreen, APointFindsTheScreenHoldingItAndAWindowItsPlace)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect geometry = primary->geometry();
    EXPECT_EQ(awQtScreen::screenForPoint(geometry.center()), primary);
    EXPECT_EQ(awQtScreen::screenForPoint(QPoint(geometry.right() + 100000, geometry.top())), nullptr);

    QWidget window;
    window.resize(200, 100);
    const QRect available = primary->availableGeometry();
    EXPECT_TRUE(awQtScreen::containsTitleBarOfWindow(primary, &window, available.topLeft() + QPoint(10, 10)));
    EXPECT_FALSE(awQtScreen::containsTitleBarOfWindow(primary, &window, available.topLeft() - QPoint(0, 50)));
    EXPECT_FALSE(awQtScreen::containsTitleBarOfWindow(primary, nullptr, available.topLeft()));
}

// Which window a dialog or question opens over, whatever window is active: a small panel at the
// screen's edge (a pane, an introduction) never is one; the drawing window (the main window) is,
// unless a modal dialog waits, whose own question it is, or it is minimised.
TEST(awQtScreen, ADialogOpensOverTheMainWindowOrTheModalDialogNeverAPanel)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(screen.right() - 160, screen.top() + 200, 160, 160);
    panel.show();
    panel.activateWindow();
    QApplication::processEvents();
    // No main window: the active window is all there is.
    EXPECT_EQ(awQtScreen::dialogParent(), &panel);

    QMainWindow drawing;
    drawing.setGeometry(screen);
    drawing.show();
    panel.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &panel);
    EXPECT_EQ(awQtScreen::dialogParent(), &drawing);

    QDialog modal(&drawing);
    modal.setModal(true);
    modal.show();
    QApplication::processEvents();
    EXPECT_EQ(awQtScreen::dialogParent(), &modal);
    modal.hide();

    // Its own flags stay; it stays on top, above every panel.
    QDialog question(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    awQtScreen::openOverApplication(&question);
    EXPECT_EQ(question.parentWidget(), &drawing);
    EXPECT_EQ(question.windowFlags(),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    // A minimised main window would take its dialogs out of sight with it.
    drawing.showMinimized();
    panel.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(awQtScreen::dialogParent(), &panel);
}

// A floating panel belongs to the drawing window (transient for it, so the window manager keeps it
// above it), whichever of the two is made or shown first, and to the new drawing window once it is
// made anew; it never stays on top of other programs, and a panel the person hid stays hidden.
TEST(awQtScreen, AFloatingPanelBelongsToTheDrawingWindowWhicheverComesFirst)
{
    enum Step { eMakePanel,
                eShowPanel,
                eHidePanel,
                eMakeDrawing,
                eShowDrawing,
                eMakeDrawingAnew };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool shown;
    } cases[] = {
        {"the drawing window shown first", {eMakeDrawing, eShowDrawing, eMakePanel, eShowPanel}, true},
        {"the panel shown before the drawing window is made", {eMakePanel, eShowPanel, eMakeDrawing, eShowDrawing}, true},
        {"the panel made first, shown after the drawing window", {eMakePanel, eMakeDrawing, eShowDrawing, eShowPanel}, true},
        {"the panel shown before the drawing window shows", {eMakeDrawing, eMakePanel, eShowPanel, eShowDrawing}, true},
        {"the drawing window made anew", {eMakeDrawing, eShowDrawing, eMakePanel, eShowPanel, eMakeDrawingAnew}, true},
        {"a panel hidden before the drawing window is made anew",
         {eMakeDrawing, eShowDrawing, eMakePanel, eShowPanel, eHidePanel, eMakeDrawingAnew},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMainWindow> drawing;
        std::unique_ptr<QWidget> panel;
        for (const Step step : c.steps) {
            switch (step) {
            case eMakePanel:
                panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
                panel->resize(120, 80);
                awQtScreen::floatOverDrawingWindow(panel.get());
                break;
            case eShowPanel:
                panel->show();
                break;
            case eHidePanel:
                panel->hide();
                break;
            case eMakeDrawing:
                drawing = std::make_unique<QMainWindow>();
                drawing->resize(400, 300);
                // Its native window made, not yet shown.
                (void)drawing->winId();
                break;
            case eShowDrawing:
                drawing->show();
                break;
            case eMakeDrawingAnew:
                drawing = std::make_unique<QMainWindow>();
                drawing->resize(400, 300);
                drawing->show();
                break;
            }
            QApplication::processEvents();
        }
        ASSERT_NE(panel->windowHandle(), nullptr);
        EXPECT_EQ(panel->windowHandle()->transientParent(), drawing->windowHandle());
        EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(panel->windowType(), Qt::Tool);
        EXPECT_EQ(panel->isVisible(), c.shown);
    }
}

// A panel opened from a panel belongs to that one, which belongs to the drawing window.
TEST(awQtScreen, APanelOpenedFromAPanelBelongsToThatOne)
{
    QMainWindow drawing;
    drawing.show();
    QWidget panel(nullptr, Qt::Tool);
    awQtScreen::floatOverDrawingWindow(&panel);
    panel.show();
    QWidget palette(&panel, Qt::Tool);
    awQtScreen::floatOverDrawingWindow(&palette);
    palette.show();
    QApplication::processEvents();
    ASSERT_NE(palette.windowHandle(), nullptr);
    EXPECT_EQ(palette.windowHandle()->transientParent(), panel.windowHandle());
    EXPECT_EQ(panel.windowHandle()->transientParent(), drawing.windowHandle());
}

// Every modal dialog, however it was made, opens on top and owned by the window it asks over: one
// without a parent (a frame an object of the application keeps) by the drawing window, or by the
// dialog that asks it; one with a parent stays its parent's. A dialog that is not modal is left
// as it is.
TEST(awQtScreen, AModalDialogOpensOnTopOwnedByTheWindowItAsksOver)
{
    awQtScreen::keepWindowsInOrder();
    QMainWindow drawing;
    drawing.show();
    QApplication::processEvents();
    QDialog asking;
    asking.setModal(true);
    asking.show();
    QApplication::processEvents();
    struct Case {
        const char* name;
        bool modal;
        QWidget* parent;
        QWindow* owner; // the expected transient parent
        bool onTop;
    };
    const Case table[] = {
        {"modal, no parent, over a modal dialog", true, nullptr, asking.windowHandle(), true},
        {"modal, the drawing window its parent", true, &drawing, drawing.windowHandle(), true},
        {"not modal, no parent", false, nullptr, nullptr, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        QDialog dialog(c.parent);
        dialog.setModal(c.modal);
        dialog.show();
        QApplication::processEvents();
        ASSERT_NE(dialog.windowHandle(), nullptr);
        EXPECT_EQ(dialog.windowHandle()->transientParent(), c.owner);
        EXPECT_EQ(bool(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint), c.onTop);
        dialog.hide();
    }
    asking.hide();
    QApplication::processEvents();
    QDialog alone;
    alone.setModal(true);
    alone.show();
    QApplication::processEvents();
    EXPECT_EQ(alone.windowHandle()->transientParent(), drawing.windowHandle()) << "with no dialog up, the drawing window";
}

namespace {

// The top-level window (the window manager's frame) holding window, on connection.
xcb_window_t frameOf(xcb_connection_t* connection, xcb_window_t window)
{
    while (window != XCB_NONE) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        const xcb_window_t parent = tree != nullptr ? tree->parent : XCB_NONE;
        const bool top = tree != nullptr && parent == tree->root;
        std::free(tree);
        if (top)
            return window;
        window = parent;
    }
    return XCB_NONE;
}

// Whether the frame of upper is above the frame of lower in the root's stacking order.
bool stackedAbove(xcb_connection_t* connection, xcb_window_t upper, xcb_window_t lower)
{
    const xcb_window_t upperFrame = frameOf(connection, upper), lowerFrame = frameOf(connection, lower);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    int upperAt = -1, lowerAt = -1;
    for (int i = 0; tree != nullptr && i < xcb_query_tree_children_length(tree); ++i) {
        upperAt = xcb_query_tree_children(tree)[i] == upperFrame ? i : upperAt;
        lowerAt = xcb_query_tree_children(tree)[i] == lowerFrame ? i : lowerAt;
    }
    std::free(tree);
    return upperAt >= 0 && lowerAt >= 0 && upperFrame != upper && upperAt > lowerAt;
}

// The window window is transient for (WM_TRANSIENT_FOR), XCB_NONE without one.
xcb_window_t transientFor(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_window_t owner = XCB_NONE;
    xcb_get_property_reply_t* hint = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (hint != nullptr && xcb_get_property_value_length(hint) == sizeof(xcb_window_t))
        owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(hint));
    std::free(hint);
    return owner;
}

// openbox on the test's own server while it lives, up once it frames a window (a probe of its
// own); a display without openbox or without X makes no window manager.
class TestWindowManager {
public:
    TestWindowManager()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // The offscreen platform answers with an interface that has no connection.
        connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr || std::system("command -v openbox >/dev/null 2>&1") != 0) {
            connection = nullptr;
            return;
        }
        EXPECT_EQ(std::system(("(openbox --sm-disable >/dev/null 2>&1 & echo $! > '" + m_folder.path() + "/wm.pid')").c_str()),
                  0);
        QWidget probe;
        probe.setGeometry(10, 10, 40, 40);
        probe.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frameOf(connection, static_cast<xcb_window_t>(probe.winId())) !=
                                                 static_cast<xcb_window_t>(probe.winId()); },
                                    10000));
    }
    // Ends it and waits until it has gone, so that the next test's openbox finds no window manager
    // still running (and gives up at once). A pid that no longer names this openbox (it failed to
    // start, or ended) is left alone: it may be another process's by now.
    ~TestWindowManager()
    {
        if (connection == nullptr)
            return;
        const int pid = std::atoi(awTest::readFile(m_folder.path() + "/wm.pid").c_str());
        if (!awTest::processRunning(pid, "openbox"))
            return;
        (void)::kill(pid, SIGTERM);
        for (int i = 0; i < 100 && awTest::processRunning(pid, "openbox"); ++i)
            ::usleep(50000);
    }
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    xcb_connection_t* connection = nullptr; // null: no window manager

private:
    awTest::TempFolder m_folder;
};

} // namespace

// On X with a window manager (openbox, on the test's own server): a panel shown before there is
// a drawing window is sent its owner once the drawing window maps, and stays above the drawing
// window raised over it.
TEST(awQtScreen, OnARealDisplayAPanelShownBeforeTheDrawingWindowStaysAboveIt)
{
    const TestWindowManager wm;
    if (wm.connection == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display and openbox");
    xcb_connection_t* connection = wm.connection;

    QWidget panel(nullptr, Qt::Tool);
    panel.setGeometry(300, 300, 160, 120);
    awQtScreen::floatOverDrawingWindow(&panel);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto panelId = static_cast<xcb_window_t>(panel.winId());
    EXPECT_NE(transientFor(connection, panelId), XCB_NONE) << "Qt's own owner, its hidden leader window";
    QMainWindow drawing;
    drawing.setGeometry(100, 100, 800, 600);
    drawing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drawing));
    const auto drawingId = static_cast<xcb_window_t>(drawing.winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return transientFor(connection, panelId) == drawingId; }, 5000))
        << "the panel's WM_TRANSIENT_FOR";
    // Raised over the panel, as a click on it does: the window manager keeps its panel above it.
    drawing.raise();
    drawing.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&drawing));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stackedAbove(connection, panelId, drawingId); }, 5000))
        << "the panel above the drawing window";
}

// A kept place is the frame's top-left corner both ways: every move of the shown window is
// stored, the moves that place it are not, and a window placed again opens where it was left.
TEST(awQtScreen, AKeptPlaceStoresTheMovesOfTheShownWindowButItsOwn)
{
    QWidget window;
    window.resize(160, 120);
    std::vector<QPoint> stored;
    auto* kept = new awQtScreen::KeptPlace(&window, [&stored](const QPoint& frame) { stored.push_back(frame); });
    kept->place(QPoint(210, 140));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(210, 140));
    kept->place(QPoint(230, 150));
    QApplication::processEvents();
    EXPECT_TRUE(stored.empty()) << "its own placing is not stored";
    window.move(300, 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored.empty(); }, 2000));
    EXPECT_EQ(stored.back(), QPoint(300, 250));
    window.hide();
    window.move(10, 10);
    QApplication::processEvents();
    EXPECT_EQ(stored.back(), QPoint(300, 250)) << "a hidden window's moves are not the person's";
}

// On X with a window manager (openbox, on the test's own server): a window whose native window
// exists before it is placed (Qt then puts its content where its frame should go, until the
// window manager has framed it) opens with its frame where it was left, start after start.
TEST(awQtScreen, OnARealDisplayAKeptPlaceComesBackWithItsFrameWhereItWasLeft)
{
    const TestWindowManager wm;
    if (wm.connection == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display and openbox");
    QPoint stored(240, 180);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Kept"));
        window.resize(200, 150);
        (void)window.winId();
        auto* kept = new awQtScreen::KeptPlace(&window, [&stored](const QPoint& frame) { stored = frame; });
        kept->place(stored);
        const QPoint left = stored;
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 10000)) << "framed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().topLeft() == left; }, 5000))
            << "the frame at " << window.frameGeometry().x() << "," << window.frameGeometry().y();
        QTest::qWait(200);
        EXPECT_EQ(stored, left);
    }
}

namespace {

// Another program on the test's X server: a connection of its own, a window of its own mapped,
// and the keyboard's focus put where the test says, as that program or a window manager would.
class AnotherProgram {
public:
    AnotherProgram() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        root = screen->root;
        window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root, 900, 500, 120, 90, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, window);
        // Off the screen, as a window manager's check window is (mapped: the focus may go there).
        checkWindow = xcb_generate_id(m_connection);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, checkWindow, root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(m_connection, checkWindow);
        sync();
    }
    ~AnotherProgram() { xcb_disconnect(m_connection); }
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

    bool ok() const { return window != 0; }
    void focus(xcb_window_t target)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_NONE, target, XCB_CURRENT_TIME);
        sync();
    }
    // Names checkWindow the window manager's, as a window manager does on the root window, or
    // takes that back.
    void claimWindowManagersCheck(bool claim)
    {
        static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof kCheck - 1, kCheck), nullptr);
        ASSERT_NE(atom, nullptr);
        if (claim)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &checkWindow);
        else
            xcb_delete_property(m_connection, root, atom->atom);
        std::free(atom);
        sync();
    }

    xcb_window_t root = 0, window = 0, checkWindow = 0;

private:
    // Waits until the server has done what was sent.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
};

} // namespace

// On X: the application is away only while another program has the keys. Where the focus goes
// to no window (as a window manager leaves it for a moment while it hands it on late, on a busy
// machine), Qt calls the application inactive, but it is not away: the panels that hide while it
// is stay up. Each row starts from the application's own window active.
TEST(awQtScreen, OnARealDisplayTheApplicationIsAwayOnlyWhileAnotherProgramHasTheKeys)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    AnotherProgram other;
    ASSERT_TRUE(other.ok());
    QWidget ours;
    ours.setGeometry(100, 100, 300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    const auto oursId = static_cast<xcb_window_t>(ours.winId());
    std::vector<bool> heard;
    const int listener = awQtScreen::addAwayListener([&heard](bool away) { heard.push_back(away); });

    struct Row {
        const char* where;
        xcb_window_t focus;
        bool windowManagersCheck; // the focus goes to the window a window manager names its own
        bool away;
    };
    const Row rows[] = {
        {"no window", XCB_NONE, false, false},
        {"the pointer's root", XCB_INPUT_FOCUS_POINTER_ROOT, false, false},
        {"the root window", other.root, false, false},
        {"the window manager's check window", other.checkWindow, true, false},
        {"another program's window", other.window, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        heard.clear();
        other.focus(oursId); // as a window manager hands it back
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000));
        ASSERT_FALSE(awQtScreen::applicationAway());
        if (row.windowManagersCheck)
            other.claimWindowManagersCheck(true);
        other.focus(row.focus);
        // Past Qt's wait for a focus coming back (its 400 ms) and a few looks at the focus: waited
        // for by the clock, not by turns of the loop.
        EXPECT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 5000))
            << "the focus left the application";
        if (row.away)
            EXPECT_TRUE(QTest::qWaitFor([] { return awQtScreen::applicationAway(); }, 5000));
        else
            QTest::qWait(1200);
        EXPECT_EQ(awQtScreen::applicationAway(), row.away);
        EXPECT_EQ(heard, row.away ? std::vector<bool>{true} : std::vector<bool>{});
        if (row.windowManagersCheck)
            other.claimWindowManagersCheck(false);
    }

    // Later another program takes the keys from no window: away then, back with the application.
    heard.clear();
    other.focus(oursId);
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 5000));
    EXPECT_EQ(heard, std::vector<bool>{false}) << "back from the last row";
    heard.clear();
    other.focus(XCB_NONE);
    QTest::qWait(1200);
    EXPECT_FALSE(awQtScreen::applicationAway());
    other.focus(other.window);
    EXPECT_TRUE(QTest::qWaitFor([] { return awQtScreen::applicationAway(); }, 5000)) << "another program took the keys later";
    other.focus(oursId);
    EXPECT_TRUE(QTest::qWaitFor([] { return !awQtScreen::applicationAway(); }, 5000)) << "the application is back";
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    awQtScreen::removeAwayListener(listener);
}
