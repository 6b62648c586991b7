// SIGTERM to the running program as a session's end or a person's `kill` sends it: velloquine on
// an X server of the test's own with a window manager, an empty home, a stroke drawn and the save
// prompt answered through the server, as a person would.

#include "ProgramOnDisplay.h"
#include "awTestDisplay.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using programondisplay::ShownWindow;

// Mouse and keys pressed through the X server's test extension, on a connection of the test's own.
class ServerInput {
public:
    explicit ServerInput(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        m_ok = m_display != nullptr && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    ~ServerInput()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    ServerInput(const ServerInput&) = delete;
    ServerInput& operator=(const ServerInput&) = delete;

    bool ok() const { return m_ok; }
    // A press at (x0, y0), a drag in small steps to (x1, y1), the release (root coordinates).
    void drag(int x0, int y0, int x1, int y1)
    {
        XTestFakeMotionEvent(m_display, -1, x0, y0, CurrentTime);
        XSync(m_display, False);
        ::usleep(100000);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        constexpr int kSteps = 30;
        for (int i = 1; i <= kSteps; ++i) {
            ::usleep(15000);
            XTestFakeMotionEvent(m_display, -1, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps, CurrentTime);
            XSync(m_display, False);
        }
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    void key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    bool m_ok = false;
};

bool isDrawingWindow(const std::string& title) { return title.find("Untitled") != std::string::npos; }

// The save prompt: the program's other titled window.
bool isPrompt(const std::string& title) { return !title.empty() && !isDrawingWindow(title); }

// The window matching within seconds; not found when none did.
ShownWindow waitForWindow(const std::string& display, bool (*matches)(const std::string&), int seconds)
{
    ShownWindow shown;
    for (int i = 0; i < seconds * 10 && !shown.found; ++i) {
        shown = programondisplay::shownWindow(display, matches);
        if (!shown.found)
            ::usleep(100000);
    }
    return shown;
}

// Whether the drawing window's title carries the edited mark within seconds.
bool drawingShownEdited(const std::string& display, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        const ShownWindow drawing = programondisplay::shownWindow(display, isDrawingWindow);
        if (drawing.found && !drawing.title.empty() && drawing.title.back() == '*')
            return true;
        ::usleep(100000);
    }
    return false;
}

} // namespace

// SIGTERM asks, as Quit does, whether to save the edited drawing; Cancel keeps the program running
// with the drawing still edited, long past the five seconds a blocked program is given; a later
// SIGTERM asks again, and one more while that prompt is up ends the program at once.
TEST(VelloquineQuitSignal, CancelAtThePromptKeepsTheProgramAndTheNextSignalAsksAgain)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::system("command -v openbox >/dev/null 2>&1") != 0)
        VQ_SKIP_WITHOUT_DISPLAY("no Xvfb and openbox to start a display of the test's own");
    awTest::TempFolder folder;
    const std::string dir = folder.path();
    ProgramOnItsOwnDisplay run;
    run.windowManager = true;
    ASSERT_TRUE(run.start(dir, "HOME='" + dir + "'"));
    ASSERT_TRUE(run.windowCameUp("Untitled")) << "the drawing window came up";
    const int program = std::atoi(awTest::readFile(dir + "/run.pid").c_str());
    ASSERT_GT(program, 0);
    const ShownWindow drawing = programondisplay::shownWindow(run.display, isDrawingWindow);
    ASSERT_TRUE(drawing.found);

    ServerInput input(run.display);
    ASSERT_TRUE(input.ok()) << "the X server's test extension";
    // A stroke across the middle of the window, where the canvas is.
    const int midX = drawing.x + drawing.width / 2, midY = drawing.y + drawing.height / 2;
    bool edited = false;
    for (int attempt = 0; attempt < 3 && !edited; ++attempt) {
        input.drag(midX - 120, midY - 40 + 30 * attempt, midX + 120, midY + 40 + 30 * attempt);
        edited = drawingShownEdited(run.display, 10);
    }
    ASSERT_TRUE(edited) << "the stroke marked the drawing edited";

    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_TRUE(waitForWindow(run.display, isPrompt, 60).found) << "SIGTERM asks whether to save";
    input.key(XK_Escape);
    bool promptGone = false;
    for (int i = 0; i < 100 && !promptGone; ++i) {
        promptGone = !programondisplay::shownWindow(run.display, isPrompt).found;
        if (!promptGone)
            ::usleep(100000);
    }
    ASSERT_TRUE(promptGone) << "Escape answered the prompt (Cancel)";
    // Idle past the grace periods a blocked program gets.
    ::sleep(20);
    EXPECT_TRUE(awTest::readFile(dir + "/status.txt").empty()) << "the program is still running after Cancel";
    EXPECT_TRUE(drawingShownEdited(run.display, 1)) << "the drawing is still edited";

    ASSERT_EQ(::kill(program, SIGTERM), 0);
    EXPECT_TRUE(waitForWindow(run.display, isPrompt, 60).found) << "a later SIGTERM asks again";
    // One more while the prompt is up: at once.
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const std::string status = ProgramOnItsOwnDisplay::status(dir, 10);
    ASSERT_FALSE(status.empty()) << "a second SIGTERM while asking ends the program";
    EXPECT_EQ(std::atoi(status.c_str()), 128 + SIGTERM);
}
