#pragma once
// What the tests of the quit signal in the real window share: velloquine on an X server of the
// test's own with a window manager and an empty home, mouse and keys through the server's test
// extension, the program's windows told apart by their titles, and a stroke drawn so that Quit
// asks whether to save.

#include "ProgramOnDisplay.h"
#include "ServerInput.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace quitondisplay {

using programondisplay::ServerInput;
using programondisplay::ShownWindow;
using programondisplay::waitForWindow;

inline bool isDrawingWindow(const std::string& title)
{
    return title.find("Untitled") != std::string::npos || title.find("big.tif") != std::string::npos;
}

inline bool isSaving(const std::string& title) { return title == "Saving..."; }

// The file choosers: Qt's own, titled by what they do.
inline bool isChooser(const std::string& title) { return title == "Save As" || title == "Open"; }

// A question (the save prompt among them): the program's other titled windows.
inline bool isPrompt(const std::string& title)
{
    return !title.empty() && !isDrawingWindow(title) && !isSaving(title) && !isChooser(title);
}

// The titles of the windows shown, for a failure to tell what was on the screen instead.
inline std::string shownTitles(const std::string& display)
{
    std::string titles;
    (void)programondisplay::shownWindow(display, [&titles](const std::string& title) {
        if (!title.empty())
            titles += "\"" + title + "\" ";
        return false;
    });
    return titles;
}

// Whether the drawing window's title carries the edited mark within seconds.
inline bool drawingShownEdited(const std::string& display, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        const ShownWindow drawing = programondisplay::shownWindow(display, isDrawingWindow);
        if (drawing.found && !drawing.title.empty() && drawing.title.back() == '*')
            return true;
        ::usleep(100000);
    }
    return false;
}

// A stroke across the middle of the drawing window, where the canvas is; whether the window then
// shows the drawing edited.
inline bool strokeDrawn(const std::string& display, ServerInput& input)
{
    const ShownWindow drawing = programondisplay::shownWindow(display, isDrawingWindow);
    if (!drawing.found)
        return false;
    const int midX = drawing.x + drawing.width / 2, midY = drawing.y + drawing.height / 2;
    for (int attempt = 0; attempt < 3; ++attempt) {
        input.drag(midX - 120, midY - 40 + 30 * attempt, midX + 120, midY + 40 + 30 * attempt);
        if (drawingShownEdited(display, 10))
            return true;
    }
    return false;
}

// The window matching, other than the one of id other, within seconds; not found when none came.
inline ShownWindow waitForAnotherWindow(const std::string& display, bool (*matches)(const std::string&), std::uint32_t other,
                                 int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        const ShownWindow shown = programondisplay::shownWindow(display, matches);
        if (shown.found && shown.id != other)
            return shown;
        ::usleep(100000);
    }
    return {};
}

// An item of a menu of the drawing window: the menu opened with its Alt key (on its first enabled
// item) and seen open, the keys that move to the item (disabled items are passed over), then
// beforeReturn (when given) and Return, and the menu seen closed. False (with a failure recorded)
// when it never opened or closed: keys sent to a menu not yet shown would choose another item.
inline bool chooseMenuItem(const std::string& display, ServerInput& input, KeySym menu, const std::vector<KeySym>& item,
                           const std::function<void()>& beforeReturn = {})
{
    const std::vector<std::uint32_t> before = programondisplay::shownPopups(display);
    input.key(menu, false, true);
    const std::uint32_t opened = programondisplay::waitForNewPopup(display, before, 20);
    if (opened == 0) {
        ADD_FAILURE() << "the menu opens; shown: " << shownTitles(display);
        return false;
    }
    ::usleep(300000);
    input.keys(item);
    if (beforeReturn)
        beforeReturn();
    input.key(XK_Return);
    if (!programondisplay::waitForPopupGone(display, opened, 20)) {
        ADD_FAILURE() << "the menu closes; shown: " << shownTitles(display);
        return false;
    }
    ::usleep(300000);
    return true;
}

// Starts velloquine in dir on an X server of its own with a window manager, HOME the empty dir
// and the environment words env besides, and opens the server's test extension for the person's
// mouse and keys: false (with a failure recorded) when any of it did not come about.
inline bool startWithAPerson(ProgramOnItsOwnDisplay& run, const std::string& dir, const std::string& env, int& pid,
                             std::unique_ptr<ServerInput>& input)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::system("command -v openbox >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "no Xvfb and openbox to start a display of the test's own";
        return false;
    }
    run.windowManager = true;
    if (!run.start(dir, "HOME='" + dir + "'" + env) || !run.windowCameUp("Untitled")) {
        ADD_FAILURE() << "the drawing window came up";
        return false;
    }
    pid = std::atoi(awTest::readFile(dir + "/run.pid").c_str());
    input = std::make_unique<ServerInput>(run.display);
    if (pid <= 0 || !input->ok()) {
        ADD_FAILURE() << "the program's id and the X server's test extension";
        return false;
    }
    return true;
}

// A person's session with the program: velloquine on an X server of its own with a window
// manager, an empty home, a stroke drawn on the new drawing.
class ProgramWithAStroke {
public:
    // False (with a failure recorded) when any of it did not come about. A run that is to end
    // through its shutdown does so with the canvas's OpenGL driver (Mesa) unloaded, whose state
    // LeakSanitizer would then count lost (awTestDisplay.h): the program's own leaks are checked
    // by its runs without a display.
    bool start(bool endsThroughShutdown = false)
    {
        const std::string leaks = endsThroughShutdown ? " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"" : "";
        if (!startWithAPerson(run, dir(), leaks, pid, input))
            return false;
        if (!strokeDrawn(run.display, *input)) {
            ADD_FAILURE() << "the stroke marked the drawing edited";
            return false;
        }
        return true;
    }
    // Answers question Cancel by its Escape, once it has the keys: whether it then went.
    bool cancel(const ShownWindow& question)
    {
        if (!programondisplay::waitForFocus(run.display, question.id, 30)) {
            ADD_FAILURE() << "the question takes the keys; " << shown();
            return false;
        }
        input->key(XK_Escape);
        for (int i = 0; i < 100; ++i) {
            if (programondisplay::shownWindow(run.display, isPrompt).id != question.id)
                return true;
            ::usleep(100000);
        }
        return false;
    }
    std::string dir() const { return folder.path(); }
    // The program's status once it ended within seconds, else "".
    std::string status(int seconds) const { return ProgramOnItsOwnDisplay::status(dir(), seconds); }
    bool running() const { return awTest::readFile(dir() + "/status.txt").empty(); }
    // What was on the screen and what the program printed, for a failure.
    std::string shown() const
    {
        return "shown: " + shownTitles(run.display) + "\n" + awTest::readFile(dir() + "/.stderr") +
               awTest::readFile(dir() + "/out.txt");
    }

    awTest::TempFolder folder;
    ProgramOnItsOwnDisplay run;
    int pid = 0;
    std::unique_ptr<ServerInput> input;
};

// Past the minute of grace periods a busy program gets: a quit that waits for a person outlasts it.
inline constexpr int kPastEveryGracePeriod = 65;

} // namespace quitondisplay
