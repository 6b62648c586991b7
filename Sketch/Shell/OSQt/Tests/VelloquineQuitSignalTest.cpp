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
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>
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
    // symbol pressed and released, with Control held when control.
    void key(KeySym symbol, bool control = false)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    bool m_ok = false;
};

bool isDrawingWindow(const std::string& title)
{
    return title.find("Untitled") != std::string::npos || title.find("big.tif") != std::string::npos;
}

bool isSaving(const std::string& title) { return title == "Saving..."; }

// The save prompt: the program's other titled window.
bool isPrompt(const std::string& title) { return !title.empty() && !isDrawingWindow(title) && !isSaving(title); }

// The titles of the windows shown, for a failure to tell what was on the screen instead.
std::string shownTitles(const std::string& display)
{
    std::string titles;
    (void)programondisplay::shownWindow(display, [&titles](const std::string& title) {
        if (!title.empty())
            titles += "\"" + title + "\" ";
        return false;
    });
    return titles;
}

// A plain RGB TIFF of side by side pixels of noise, uncompressed, in one strip.
bool writeNoiseTiff(const std::string& path, std::uint32_t side)
{
    std::string tiff;
    auto put16 = [&tiff](std::uint32_t v) { tiff += {char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto put32 = [&put16](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const std::uint32_t bytes = side * side * 3;
    const std::uint32_t bitsAt = 8, pixelsAt = 16, ifdAt = pixelsAt + bytes;
    tiff += "II*";
    tiff += '\0';
    put32(ifdAt);
    put16(8), put16(8), put16(8), put16(0); // the bits per sample, at 8
    tiff.resize(pixelsAt + std::size_t(bytes));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = pixelsAt; i < tiff.size(); ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        tiff[i] = char(state >> 24);
    }
    const std::uint32_t entries[][4] = {{256, 4, 1, side},  {257, 4, 1, side}, {258, 3, 3, bitsAt}, {259, 3, 1, 1},
                                        {262, 3, 1, 2},     {273, 4, 1, pixelsAt}, {277, 3, 1, 3},  {278, 4, 1, side},
                                        {279, 4, 1, bytes}, {284, 3, 1, 1}};
    put16(sizeof entries / sizeof entries[0]);
    for (const auto& e : entries) {
        put16(e[0]), put16(e[1]), put32(e[2]);
        if (e[1] == 3 && e[2] == 1)
            put16(e[3]), put16(0);
        else
            put32(e[3]);
    }
    put32(0);
    return awTest::writeFile(path, tiff);
}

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

// A stroke across the middle of the drawing window, where the canvas is; whether the window then
// shows the drawing edited.
bool strokeDrawn(const std::string& display, ServerInput& input)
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
    ServerInput input(run.display);
    ASSERT_TRUE(input.ok()) << "the X server's test extension";
    ASSERT_TRUE(strokeDrawn(run.display, input)) << "the stroke marked the drawing edited";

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

// SIGTERM comes while Ctrl+S saves a big drawing (the progress dialog up): the save finishes and
// puts the file in place, leaving no temporary, then the quit goes on as usual (nothing left to
// ask) and the program ends cleanly.
TEST(VelloquineQuitSignal, ASaveUnderWayFinishesThenTheProgramQuits)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::system("command -v openbox >/dev/null 2>&1") != 0)
        VQ_SKIP_WITHOUT_DISPLAY("no Xvfb and openbox to start a display of the test's own");
    awTest::TempFolder folder, work;
    const std::string dir = folder.path();
    // The drawing: the largest canvas, of noise, so that its save takes long enough for the signal
    // to come while it runs (a plain canvas packs in a moment and its progress dialog may never map).
    const std::string drawing = work / "big.tif";
    ASSERT_TRUE(writeNoiseTiff(drawing, 6400)) << "the drawing is written";
    const std::string before = awTest::readFile(drawing);
    ASSERT_FALSE(before.empty());

    ProgramOnItsOwnDisplay run;
    run.windowManager = true;
    // This run ends through its shutdown with the canvas's OpenGL driver (Mesa) unloaded, whose
    // state LeakSanitizer would then count lost (awTestDisplay.h): the program's own leaks are
    // checked by its runs without a display.
    ASSERT_TRUE(run.start(dir, "HOME='" + dir + "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"",
                          "'" + drawing + "'"));
    ASSERT_TRUE(run.windowCameUp("big.tif")) << "the drawing came up";
    const int program = std::atoi(awTest::readFile(dir + "/run.pid").c_str());
    ASSERT_GT(program, 0);
    ServerInput input(run.display);
    ASSERT_TRUE(input.ok()) << "the X server's test extension";
    ASSERT_TRUE(strokeDrawn(run.display, input)) << "the stroke marked the drawing edited";

    input.key(XK_s, true);
    ASSERT_TRUE(waitForWindow(run.display, isSaving, 60).found)
        << "Ctrl+S saves with the progress dialog; shown: " << shownTitles(run.display) << "\n"
        << awTest::readFile(dir + "/.stderr") << awTest::readFile(dir + "/out.txt");
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const std::string status = ProgramOnItsOwnDisplay::status(dir, 240);
    ASSERT_FALSE(status.empty()) << "the program ended";
    EXPECT_EQ(std::atoi(status.c_str()), 0) << awTest::readFile(dir + "/.stderr") << awTest::readFile(dir + "/out.txt");
    const std::string after = awTest::readFile(drawing);
    EXPECT_EQ(after.substr(0, 2), "II");
    EXPECT_NE(after, before) << "the stroke was saved";
    EXPECT_EQ(work.entries(), std::vector<std::string>{"big.tif"}) << "no temporary left";
}
