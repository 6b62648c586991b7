// A newcomer's first start on a real display (label gl): the reach driver (ReachDriver.cpp) uses
// velloquine's start-up and window as a person would, once on a bare X server and once under a
// window manager (openbox), each time a first start and the next one. The screenshots it takes
// are kept in the test output folder.

#include "ProgramRun.h"

#include "awTestDisplay.h"
#include "awTestFiles.h"
#include "awTestImageCompare.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One run of the driver in folder, with its own user data and Qt runtime folder; with a window
// manager started for it and ended after it when wm; on an X server of its own whose screen is
// screen ("1024x768") when one is given, the folder then its home too. Standard error joins
// the output.
ProgramRun runReach(const std::string& folder, const char* phase, bool wm, const std::string& screen = {})
{
    const std::string driver = "env " + (screen.empty() ? std::string() : "HOME='" + folder + "' ") + "XDG_DATA_HOME='" + folder + "/.data' XDG_RUNTIME_DIR='" + folder +
                               "/.run' QT_QPA_PLATFORM=xcb" + (wm ? " VQ_REACH_WM=1" : "") + " '" + VQ_REACH_DRIVER +
                               "' " + phase + " '" + folder + "' 2>&1";
    const std::string command = wm ? windowManagerStarted(folder) + driver +
                                         "; status=$?; kill $wm; wait $wm 2>/dev/null; exit $status"
                                   : driver;
    if (!screen.empty())
        (void)awTest::writeFile(folder + "/run.sh", command + "\n");
    ProgramRun run = runShellCommand("cd '" + folder + "' && mkdir -p -m 700 .run && " +
                                     (screen.empty() ? command
                                                     : "VQ_SCREEN_SIZE=" + screen + " '" + VQ_ON_DISPLAY + "' sh run.sh"));
    // LeakSanitizer's tracer now and then crashes at exit after every check passed (M2Test.cpp).
    if (run.status != 0 && run.out.find("Tracer caught signal") != std::string::npos &&
        run.out.find("FAIL") == std::string::npos &&
        run.out.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos)
        run.status = 0;
    return run;
}

void firstAndNextStart(bool wm)
{
    awTest::TempFolder folder(wm ? "vqReachWm" : "vqReach");
    const ProgramRun first = runReach(folder.path(), "first", wm);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out.find("FAIL"), std::string::npos) << first.out;
    for (const char* wanted : {"ok: the strip lies below the menu bar", "ok: every tool button shows its tooltip",
                               "ok: one wheel notch zooms from 100 % to the next step",
                               "ok: a drag from the puck's ring pans the view",
                               "ok: a drag from the lower part of the puck's inner disc turns the view",
                               "ok: the puck's close button gives the brush back",
                               "ok: the puck names the area under the pointer (puck-zoom: \"Drag to zoom\")",
                               "ok: the puck names the area under the pointer (puck-pan: \"Drag to move the canvas\")",
                               "ok: the puck names the area under the pointer (puck-rotate: \"Drag to rotate the canvas\")",
                               "ok: the puck names the area under the pointer (puck-close: \"Close\")",
                               "ok: the window shows the puck lit where the pointer rests (puck-zoom)",
                               "ok: the window shows the puck lit where the pointer rests (puck-pan)",
                               "ok: the window shows the puck lit where the pointer rests (puck-rotate)",
                               "ok: the window shows the puck lit where the pointer rests (puck-close)",
                               "ok: a click on the strip's Layers button shows the layer pane",
                               "ok: each of the layer pane's", "ok: the layer pane's tooltips show whole",
                               "ok: each of the brush pane's", "ok: the brush pane's tooltips show whole",
                               "ok: the colour pad's centre, ring and close button show their tooltips",
                               "ok: the colour palette's diamond, ring, swatch and pick button show their tooltips",
                               "ok: the introduction", "ok: the Edit menu after the layer pane showed draws its labels"})
        EXPECT_NE(first.out.find(wanted), std::string::npos) << wanted << "\n"
                                                             << first.out;
    const ProgramRun again = runReach(folder.path(), "again", wm);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("FAIL"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("ok: the window comes back at"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("ok: the layer pane shown when the first run ended"), std::string::npos) << again.out;
    awTest::keepPictures(folder.path(), wm ? "reach-wm-" : "reach-");
}

bool haveWindowManager() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(M2Reach, FirstStartOnABareDisplay)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    firstAndNextStart(false);
}

TEST(M2Reach, FirstStartUnderAWindowManager)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_TRUE(haveWindowManager()) << "openbox (scripts/deps.sh installs it)";
    firstAndNextStart(true);
}

// A person who paints the moment the window appears: the stroke made through the X server as
// soon as the window is on the screen (the program has not turned its loop since showing it, so
// what start-up leaves for after the window's first expose is still to come) is on the layer
// whole and the screen shows exactly the engine's picture of it.
TEST(M2Reach, AStrokeMadeTheMomentTheWindowAppearsIsPaintedWhole)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    awTest::TempFolder folder("vqReachAtOnce");
    const ProgramRun run = runReach(folder.path(), "at-once", false);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    for (const char* wanted : {"ok: the layer holds the stroke", "ok: the screen's canvas is the engine's picture"})
        EXPECT_NE(run.out.find(wanted), std::string::npos) << wanted << "\n"
                                                           << run.out;
}

// Each floating panel, at its first opening from an empty home with the layer pane shown, covers
// neither the menu bar, the tool strip, the pads, the lagoon nor a pane, on large and small
// screens alike; moved and opened again it is where it was left.
TEST(M2Reach, FloatingPanelsOpenClearOfWhatAPersonNeeds)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_TRUE(haveWindowManager()) << "openbox (scripts/deps.sh installs it)";
    for (const char* screen : {"1920x1200", "1280x800", "1024x768"}) {
        SCOPED_TRACE(screen);
        awTest::TempFolder folder("vqReachPanels");
        const ProgramRun run = runReach(folder.path(), "panels", true, screen);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
        for (const char* name : {"pen-pressure", "steady-stroke", "brush-editor", "ferlo", "color-editor"}) {
            EXPECT_NE(run.out.find(std::string("ok: ") + name + " opens again where it was left"), std::string::npos)
                << name << "\n"
                << run.out;
        }
        awTest::keepPictures(folder.path(), std::string(screen) + "-");
    }
}

// Every panel comes back where it was at the last quit, start after start with one home, under a
// window manager that frames the drawing window after the panes were placed (the tool strip, the
// brush pane, the layer pane, the pads, the colour library, the colour editor, the brush editor);
// moved by the window manager (the docked panes along their edges), each comes back at its new
// place the same way.
TEST(M2Reach, PanelsComeBackWhereTheyWereLeft)
{
    if (std::getenv("DISPLAY") == nullptr)
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_TRUE(haveWindowManager()) << "openbox (scripts/deps.sh installs it)";
    awTest::TempFolder folder("vqReachPlaces");
    int starts = 0;
    const auto start = [&](const char* phase) {
        const ProgramRun run = runReach(folder.path(), phase, true, "1280x1024");
        ++starts;
        EXPECT_EQ(run.status, 0) << "start " << starts << "\n" << run.out;
        EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << "start " << starts << "\n" << run.out;
        return awTest::readFile(folder / "places.txt");
    };
    const std::string first = start("places");
    for (const char* panel : {"tool-strip", "brush-pane", "layer-pane", "colour-pad", "window \"Brush Editor\""})
        EXPECT_NE(first.find(panel), std::string::npos) << panel << " in\n" << first;
    EXPECT_EQ(first.find("hidden"), std::string::npos) << first;
    EXPECT_GE(linesOf(first).size(), 8u) << first;
    for (int again = 0; again < 3; ++again)
        EXPECT_EQ(start("places"), first) << "start " << starts;

    const std::string moved = start("places-moved");
    const std::vector<std::string> before = linesOf(first), after = linesOf(moved);
    ASSERT_EQ(after.size(), before.size()) << moved;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].rfind("colour-pad", 0) != 0 && before[i].rfind("brush-puck", 0) != 0) {
            EXPECT_NE(after[i], before[i]) << "moved by the window manager";
        }
    }
    for (int again = 0; again < 2; ++again)
        EXPECT_EQ(start("places"), moved) << "start " << starts;
    awTest::keepPictures(folder.path(), "places-");
}
