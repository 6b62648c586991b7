// SIGTERM to the running program as a session's end or a person's `kill` sends it: velloquine on
// an X server of the test's own with a window manager, an empty home, a stroke drawn and the save
// prompt answered through the server, as a person would.

#include "QuitSignalOnDisplay.h"
#include "awTestChildProcess.h"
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

using namespace quitondisplay;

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
    const ShownWindow prompt = waitForWindow(run.display, isPrompt, 60);
    ASSERT_TRUE(prompt.found) << "SIGTERM asks whether to save";
    ASSERT_TRUE(programondisplay::waitForFocus(run.display, prompt.id, 30)) << "the prompt takes the keys";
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
    const ShownWindow quits = waitForWindow(program.run.display, isPrompt, 30);
    ASSERT_TRUE(quits.found) << "Quit's question; " << program.shown();
    ::sleep(kPastEveryGracePeriod);
    ASSERT_TRUE(program.running()) << program.shown();
    EXPECT_FALSE(programondisplay::shownWindow(program.run.display, isChooser).found) << "the chooser closed";
    EXPECT_TRUE(programondisplay::shownWindow(program.run.display, isPrompt).found) << "Quit's question waits";
    EXPECT_TRUE(drawingShownEdited(program.run.display, 1));

    ASSERT_TRUE(program.cancel(quits)) << "Escape answered the question";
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
    ASSERT_TRUE(programondisplay::waitForFocus(program.run.display, quits.id, 30)) << "the question takes the keys";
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

// A hang-up (the terminal the program was started from closing) asks as Quit does; a second one
// (the shell's, then the terminal's own) brings no second question and never ends the program;
// Cancel keeps the drawing. A hang-up with SIGTERM, in either order (a session's stop sends SIGTERM
// and SIGHUP at once; a terminal hangs up as it ends, the session's SIGTERM following), asks once
// and waits for the person; a SIGTERM the person sends after it ends the program at once.
TEST(VelloquineQuitSignal, AHangUpAsksAsQuitDoesAndNeverEndsTheProgramByItself)
{
    ProgramWithAStroke program;
    ASSERT_TRUE(program.start());

    ASSERT_EQ(::kill(program.pid, SIGHUP), 0);
    const ShownWindow quits = waitForWindow(program.run.display, isPrompt, 60);
    ASSERT_TRUE(quits.found) << "a hang-up asks whether to save; " << program.shown();
    ASSERT_EQ(::kill(program.pid, SIGHUP), 0);
    EXPECT_FALSE(waitForAnotherWindow(program.run.display, isPrompt, quits.id, 5).found) << "no second question";
    ASSERT_TRUE(program.running()) << "a second hang-up never ends the program; " << program.shown();
    ASSERT_TRUE(program.cancel(quits)) << "Escape answered the question";
    ::sleep(6);
    ASSERT_TRUE(program.running()) << "Cancel keeps the program; " << program.shown();
    EXPECT_TRUE(drawingShownEdited(program.run.display, 1)) << "and the drawing";

    struct Stop {
        const char* name;
        int first, then;
        int apartMilliseconds;
    };
    const Stop stops[] = {{"SIGTERM and SIGHUP at once", SIGTERM, SIGHUP, 0},
                          {"SIGHUP, then SIGTERM a second later", SIGHUP, SIGTERM, 1000}};
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        ASSERT_EQ(::kill(program.pid, stop.first), 0);
        ::usleep(static_cast<useconds_t>(stop.apartMilliseconds) * 1000);
        ASSERT_EQ(::kill(program.pid, stop.then), 0);
        const ShownWindow again = waitForWindow(program.run.display, isPrompt, 60);
        ASSERT_TRUE(again.found) << "the stop asks; status \"" << program.status(0) << "\"; " << program.shown();
        ::sleep(6);
        ASSERT_TRUE(program.running()) << "and waits for the person; status \"" << program.status(0) << "\"; "
                                       << program.shown();
        EXPECT_EQ(programondisplay::shownWindow(program.run.display, isPrompt).id, again.id) << "one question";
        if (&stop == &stops[std::size(stops) - 1])
            break;
        ASSERT_TRUE(program.cancel(again)) << "Escape answered the question";
        ASSERT_TRUE(program.running()) << "Cancel keeps the program; " << program.shown();
        EXPECT_TRUE(drawingShownEdited(program.run.display, 1)) << "and the drawing";
    }
    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const std::string status = program.status(10);
    ASSERT_FALSE(status.empty()) << "the person's signal after it ends the program at once";
    EXPECT_EQ(std::atoi(status.c_str()), 128 + SIGTERM);
}

// A session's stop (SIGTERM and SIGHUP sent back to back, nothing between them) with an edited
// drawing asks every time, however often it comes: one thread of the program takes every quit
// signal (each of its threads, the window system's and the renderer's among them, blocks them),
// so the pair is one quit whichever thread the kernel would have given each to. Cancel keeps the
// program and the drawing each time.
TEST(VelloquineQuitSignal, ASessionsStopAsksEveryTime)
{
    constexpr int kStops = 8;
    ProgramWithAStroke program;
    ASSERT_TRUE(program.start());
    EXPECT_EQ(awTest::signalsUnblockedInAThreadOf(program.pid, {SIGHUP, SIGINT, SIGTERM}), 0)
        << "a thread of the program takes quit signals itself (bits by number)";
    for (int stop = 0; stop < kStops; ++stop) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
        ASSERT_EQ(::kill(program.pid, SIGHUP), 0);
        const ShownWindow question = waitForWindow(program.run.display, isPrompt, 60);
        ASSERT_TRUE(question.found) << "the session's stop asks; status \"" << program.status(0) << "\"; "
                                    << program.shown();
        ASSERT_TRUE(program.cancel(question)) << "Escape answered the question";
        ASSERT_TRUE(program.running()) << "Cancel keeps the program; " << program.shown();
        EXPECT_TRUE(drawingShownEdited(program.run.display, 1)) << "and the drawing";
    }
    EXPECT_EQ(awTest::signalsUnblockedInAThreadOf(program.pid, {SIGHUP, SIGINT, SIGTERM}), 0)
        << "nor after the questions";
    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const ShownWindow last = waitForWindow(program.run.display, isPrompt, 60);
    ASSERT_TRUE(last.found) << program.shown();
    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const std::string status = program.status(10);
    ASSERT_FALSE(status.empty()) << "a second SIGTERM ends the program at once";
    EXPECT_EQ(std::atoi(status.c_str()), 128 + SIGTERM);
}
