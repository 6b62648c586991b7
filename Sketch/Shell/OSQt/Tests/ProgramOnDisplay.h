#pragma once
// The program velloquine running in the background on an X server of the test's own (Xvfb), with
// a window manager (openbox) when asked, and the windows it shows there found by their titles.

#include "ProgramRun.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace programondisplay {

// The title of window (its WM_NAME), "" when it has none.
inline std::string windowTitle(xcb_connection_t* connection, xcb_window_t window)
{
    std::string title;
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (name != nullptr)
        title.assign(static_cast<const char*>(xcb_get_property_value(name)), std::size_t(xcb_get_property_value_length(name)));
    std::free(name);
    return title;
}

// The first mapped window under parent (at most depth levels down: a window manager puts each
// top-level window in a frame of its own) whose title matches; 0 when none does.
inline xcb_window_t findWindow(xcb_connection_t* connection, xcb_window_t parent, int depth,
                               const std::function<bool(const std::string&)>& matches)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    const int count = tree ? xcb_query_tree_children_length(tree) : 0;
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    xcb_window_t found = 0;
    for (int i = 0; i < count && found == 0; ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool mapped = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!mapped)
            continue;
        if (matches(windowTitle(connection, children[i])))
            found = children[i];
        else if (depth > 1)
            found = findWindow(connection, children[i], depth - 1, matches);
    }
    std::free(tree);
    return found;
}

// A window on the display's screen whose title matches: its place on the screen (root
// coordinates) and size, and its id (which tells a window from another of the same title). found
// false without one, or without the display.
struct ShownWindow {
    bool found = false;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t id = 0;
};

inline ShownWindow shownWindow(const std::string& display, const std::function<bool(const std::string&)>& matches)
{
    ShownWindow shown;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        if (screens.rem > 0) {
            const xcb_window_t root = screens.data->root;
            if (const xcb_window_t window = findWindow(connection, root, 3, matches)) {
                xcb_get_geometry_reply_t* geometry =
                    xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
                xcb_translate_coordinates_reply_t* place =
                    xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
                if (geometry != nullptr && place != nullptr) {
                    shown = {true,           windowTitle(connection, window), place->dst_x, place->dst_y,
                             geometry->width, geometry->height,                 window};
                }
                std::free(geometry);
                std::free(place);
            }
        }
    }
    xcb_disconnect(connection);
    return shown;
}

// Whether a window titled with text is on the X display's screen; false without the display.
inline bool windowShown(const std::string& display, const std::string& text)
{
    return shownWindow(display, [&text](const std::string& title) { return title.find(text) != std::string::npos; }).found;
}

// The window matching within seconds; not found when none did.
inline ShownWindow waitForWindow(const std::string& display, bool (*matches)(const std::string&), int seconds)
{
    ShownWindow shown;
    for (int i = 0; i < seconds * 10 && !shown.found; ++i) {
        shown = shownWindow(display, matches);
        if (!shown.found)
            ::usleep(100000);
    }
    return shown;
}

// Whether the keyboard's focus is in window (on it or on a window inside it) within seconds: a
// question is seen some moments before the window manager gives it the keys, and keys sent
// meanwhile go to the window under it.
inline bool waitForFocus(const std::string& display, std::uint32_t window, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        bool focused = false;
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        if (!xcb_connection_has_error(connection)) {
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            xcb_window_t at = focus != nullptr ? focus->focus : XCB_NONE;
            std::free(focus);
            // Up from the focus to the root.
            for (int depth = 0; depth < 16 && at != XCB_NONE && !focused; ++depth) {
                focused = at == window;
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr);
                at = tree != nullptr && tree->parent != tree->root ? tree->parent : XCB_NONE;
                std::free(tree);
            }
        }
        xcb_disconnect(connection);
        if (focused)
            return true;
        ::usleep(100000);
    }
    return false;
}

// The shown windows that the window manager leaves alone (override-redirect: an open menu, a
// tooltip, the manager's own), directly under the root, bottom to top; empty without the display.
inline std::vector<std::uint32_t> shownPopups(const std::string& display)
{
    std::vector<std::uint32_t> popups;
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!xcb_connection_has_error(connection) && screens.rem > 0) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screens.data->root), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < count; ++i) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            if (attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->override_redirect)
                popups.push_back(children[i]);
            std::free(attributes);
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return popups;
}

// A popup shown within seconds that is not among before (a menu that opened); 0 when none was.
inline std::uint32_t waitForNewPopup(const std::string& display, const std::vector<std::uint32_t>& before, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        for (const std::uint32_t popup : shownPopups(display))
            if (std::find(before.begin(), before.end(), popup) == before.end())
                return popup;
        ::usleep(100000);
    }
    return 0;
}

// Whether popup is no longer shown within seconds.
inline bool waitForPopupGone(const std::string& display, std::uint32_t popup, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        const std::vector<std::uint32_t> shown = shownPopups(display);
        if (std::find(shown.begin(), shown.end(), popup) == shown.end())
            return true;
        ::usleep(100000);
    }
    return false;
}

} // namespace programondisplay

// An X server of the test's own with the program running on it in the background (its status
// goes to status.txt in dir once it ends). env: variables for the program, "NAME=value ..."; args:
// its arguments (shell words). With windowManager set, openbox runs on the server before the
// program starts; program: another path of the program to run; screen: the screen's size, "WxH".
struct ProgramOnItsOwnDisplay {
    std::string display;
    int xvfb = 0;
    bool windowManager = false;
    std::string screen = "1280x1024";
    std::string program = VQ_VELLOQUINE;

    // False (with a failure recorded) when the server did not come up.
    bool start(const std::string& dir, const std::string& env, const std::string& args = "")
    {
        // A display of its own, whose number the server chooses; -noreset: without it the server
        // resets when the probe below disconnects, and the program may meet it mid-reset.
        const std::string server = "Xvfb -displayfd 3 -screen 0 " + screen + "x24 -nolisten tcp -noreset";
        EXPECT_EQ(std::system(("cd '" + dir + "' && (" + server + " 3>display.txt >/dev/null 2>&1 & echo $! > xvfb.pid)").c_str()),
                  0);
        std::string number;
        for (int i = 0; i < 1000 && number.empty(); ++i) {
            const std::string text = awTest::readFile(dir + "/display.txt");
            if (!text.empty() && text.back() == '\n')
                number = text.substr(0, text.size() - 1);
            else
                ::usleep(10000);
        }
        xvfb = std::atoi(awTest::readFile(dir + "/xvfb.pid").c_str());
        if (number.empty() || xvfb <= 0) {
            ADD_FAILURE() << "the X server did not start";
            return false;
        }
        display = ":" + number;
        bool answers = false;
        for (int i = 0; i < 100 && !answers; ++i) {
            xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
            answers = !xcb_connection_has_error(connection);
            xcb_disconnect(connection);
            if (!answers)
                ::usleep(100000);
        }
        if (!answers) {
            ADD_FAILURE() << "the X server on " << display << " does not answer";
            return false;
        }
        // The window manager ends with the server.
        if (windowManager) {
            EXPECT_EQ(std::system(("cd '" + dir + "' && export DISPLAY='" + display + "' && " + windowManagerStarted(dir) +
                                   "true")
                                      .c_str()),
                      0);
            EXPECT_TRUE(awTest::exists(dir + "/.window-manager-up")) << "the window manager came up";
        }
        EXPECT_EQ(std::system(("cd '" + dir + "' && mkdir -p -m 700 .run && (LP_NUM_THREADS=0 " + env + " " +
                               velloquineCommand(dir, args + " >out.txt", display, program) +
                               " & echo $! > run.pid; wait $!; echo $? > status.txt) >/dev/null 2>&1 &")
                                  .c_str()),
                  0);
        return true;
    }
    // Whether a window titled with text shows on the display within two minutes.
    bool windowCameUp(const std::string& text) const
    {
        for (int i = 0; i < 1200; ++i) {
            if (programondisplay::windowShown(display, text))
                return true;
            ::usleep(100000);
        }
        return false;
    }
    // The program's exit status once it has ended, within seconds; "" when it has not (it is then
    // killed).
    static std::string status(const std::string& dir, int seconds)
    {
        std::string status;
        for (int i = 0; i < seconds * 10 && status.empty(); ++i) {
            status = awTest::readFile(dir + "/status.txt");
            if (status.empty())
                ::usleep(100000);
        }
        if (const int program = std::atoi(awTest::readFile(dir + "/run.pid").c_str()); status.empty() && program > 0)
            (void)::kill(program, SIGKILL);
        return status;
    }
    ~ProgramOnItsOwnDisplay()
    {
        // Only while the pid is still that server's: once it has ended it may be another process's.
        if (awTest::processRunning(xvfb, "Xvfb"))
            (void)::kill(xvfb, SIGKILL);
    }
};
