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
#include <cstdint>
#include <filesystem>
#include <memory>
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

// The file choosers: Qt's own, titled by what they do.
bool isChooser(const std::string& title) { return title == "Save As" || title == "Open"; }

// A question (the save prompt among them): the program's other titled windows.
bool isPrompt(const std::string& title)
{
    return !title.empty() && !isDrawingWindow(title) && !isSaving(title) && !isChooser(title);
}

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

// The window matching, other than the one of id other, within seconds; not found when none came.
ShownWindow waitForAnotherWindow(const std::string& display, bool (*matches)(const std::string&), std::uint32_t other,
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
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::system("command -v openbox >/dev/null 2>&1") != 0) {
            ADD_FAILURE() << "no Xvfb and openbox to start a display of the test's own";
            return false;
        }
        run.windowManager = true;
        const std::string leaks = endsThroughShutdown ? " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"" : "";
        if (!run.start(dir(), "HOME='" + dir() + "'" + leaks) || !run.windowCameUp("Untitled")) {
            ADD_FAILURE() << "the drawing window came up";
            return false;
        }
        pid = std::atoi(awTest::readFile(dir() + "/run.pid").c_str());
        input = std::make_unique<ServerInput>(run.display);
        if (pid <= 0 || !input->ok()) {
            ADD_FAILURE() << "the program's id and the X server's test extension";
            return false;
        }
        if (!strokeDrawn(run.display, *input)) {
            ADD_FAILURE() << "the stroke marked the drawing edited";
            return false;
        }
        return true;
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
constexpr int kPastEveryGracePeriod = 65;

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

// SIGTERM while a window waits for the person, as a person drives the window. Each keeps the
// program running past every grace period with the drawing still edited, and leaves Quit's
// question (one only) up, whose answers then do what Quit's do; a second signal ends the program
// at once.

// The Save As chooser of Ctrl+S on the untitled drawing closes as its Cancel would, and Quit's
// question takes its place; Cancel there keeps the program and the drawing; the next signal asks
// again, and one more ends the program at once.
TEST(VelloquineQuitSignal, TheSaveAsChooserGivesWayToQuitsQuestion)
{
    ProgramWithAStroke program;
    ASSERT_TRUE(program.start());
    program.input->key(XK_s, true);
    ASSERT_TRUE(waitForWindow(program.run.display, isChooser, 60).found) << "Ctrl+S shows the chooser; " << program.shown();

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    ASSERT_TRUE(waitForWindow(program.run.display, isPrompt, 30).found) << "Quit's question; " << program.shown();
    ::sleep(kPastEveryGracePeriod);
    ASSERT_TRUE(program.running()) << program.shown();
    EXPECT_FALSE(programondisplay::shownWindow(program.run.display, isChooser).found) << "the chooser closed";
    EXPECT_TRUE(programondisplay::shownWindow(program.run.display, isPrompt).found) << "Quit's question waits";
    EXPECT_TRUE(drawingShownEdited(program.run.display, 1));

    program.input->key(XK_Escape);
    for (int i = 0; i < 100 && programondisplay::shownWindow(program.run.display, isPrompt).found; ++i)
        ::usleep(100000);
    ::sleep(6);
    ASSERT_TRUE(program.running()) << "Cancel keeps the program; " << program.shown();
    EXPECT_TRUE(drawingShownEdited(program.run.display, 1));

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    ASSERT_TRUE(waitForWindow(program.run.display, isPrompt, 30).found) << "the next signal asks again";
    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const std::string status = program.status(10);
    ASSERT_FALSE(status.empty()) << "a second signal ends the program at once";
    EXPECT_EQ(std::atoi(status.c_str()), 128 + SIGTERM);
}

// Open's save question (Ctrl+O on the edited drawing) closes as its Cancel would, and Quit's
// question takes its place: Don't Save there ends the program as Quit does.
TEST(VelloquineQuitSignal, OpensQuestionGivesWayToQuitsQuestion)
{
    ProgramWithAStroke program;
    ASSERT_TRUE(program.start(true));
    program.input->key(XK_o, true);
    const ShownWindow opens = waitForWindow(program.run.display, isPrompt, 60);
    ASSERT_TRUE(opens.found) << "Ctrl+O asks whether to save; " << program.shown();

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const ShownWindow quits = waitForAnotherWindow(program.run.display, isPrompt, opens.id, 30);
    ASSERT_TRUE(quits.found) << "Quit's question in place of Open's; " << program.shown();
    ::sleep(kPastEveryGracePeriod);
    ASSERT_TRUE(program.running()) << program.shown();
    EXPECT_EQ(programondisplay::shownWindow(program.run.display, isPrompt).id, quits.id) << "Quit's question waits";
    EXPECT_FALSE(programondisplay::shownWindow(program.run.display, isChooser).found);
    EXPECT_TRUE(drawingShownEdited(program.run.display, 1));

    // Don't Save: the button after the default one.
    program.input->key(XK_Tab);
    program.input->key(XK_space);
    const std::string status = program.status(60);
    ASSERT_FALSE(status.empty()) << "Don't Save quits; " << program.shown();
    EXPECT_EQ(std::atoi(status.c_str()), 0) << program.shown();
}

// Quit's own question (Ctrl+Q): the signal joins that quit and brings no second question; a
// second signal ends the program at once.
TEST(VelloquineQuitSignal, QuitsOwnQuestionAnswersForTheSignal)
{
    ProgramWithAStroke program;
    ASSERT_TRUE(program.start());
    program.input->key(XK_q, true);
    const ShownWindow quits = waitForWindow(program.run.display, isPrompt, 60);
    ASSERT_TRUE(quits.found) << "Ctrl+Q asks whether to save; " << program.shown();

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    EXPECT_FALSE(waitForAnotherWindow(program.run.display, isPrompt, quits.id, 5).found) << "no second question";
    ::sleep(kPastEveryGracePeriod);
    ASSERT_TRUE(program.running()) << program.shown();
    EXPECT_EQ(programondisplay::shownWindow(program.run.display, isPrompt).id, quits.id) << "the question waits";
    EXPECT_TRUE(drawingShownEdited(program.run.display, 1));

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const std::string status = program.status(10);
    ASSERT_FALSE(status.empty()) << "a second signal ends the program at once";
    EXPECT_EQ(std::atoi(status.c_str()), 128 + SIGTERM);
}
