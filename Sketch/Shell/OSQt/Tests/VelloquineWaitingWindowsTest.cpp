// The windows that wait for the person when a quit comes, in the real window: velloquine on an X
// server of the test's own with openbox, an empty home, a stroke drawn, keys and clicks through
// the server. The update check's progress gives way to Quit's question at once, as its Cancel
// does, with no failure message after it; Quit's question opens whole over the drawing window and
// above every panel, whichever window is active. The screenshots go to VQ_KEEP_PICTURES when set.

#include "QuitSignalOnDisplay.h"
#include "ServerView.h"
#include "TpAutoUpdateDialogs.h"
#include "awTestLoopbackHttpServer.h"
#include "awTestProgramLink.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

using namespace quitondisplay;
using programondisplay::ScreenRect;
using programondisplay::ServerView;
using programondisplay::windowsOver;

// The titles of the layers introduction and of the update check's windows.
const char* const kIntroductionTitle = "Layers";
const char* const kUpdateCheckTitle = "Varnholt Velloquine Tenzic";

bool isIntroduction(const std::string& title) { return title == kIntroductionTitle; }
bool isUpdateCheck(const std::string& title) { return title == kUpdateCheckTitle; }
// A question: a titled window of the program other than the drawing, a chooser, a progress
// window or a panel.
bool isQuestion(const std::string& title) { return isPrompt(title) && !isIntroduction(title) && !isUpdateCheck(title); }

// Seconds on a steady clock.
double secondsNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

} // namespace

// Help › Check for Updates… while the update server takes the request and never answers, then
// SIGTERM: the progress window closes at once, as its Cancel would (the check is cancelled: its
// connection closes), and Quit's question follows; no "Failed to check updates!" comes, even past
// the check's time-out. The program reads its link file in resources beside itself: it runs as a
// link whose resources name the server.
TEST(VelloquineWaitingWindows, TheUpdateCheckGivesWayToQuitsQuestionAtOnce)
{
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    server.setReply("/feed", stalled);

    const awTest::ProgramLink link(VQ_VELLOQUINE, "update-check-run");
    ASSERT_EQ(link.error(), "");
    ASSERT_TRUE(link.writeResource("webLinks.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                                   "<userPreferences version=\"1.1\">\n  <string name=\"update feed\" "
                                                   "value=\"" + server.url("/feed") + "\" default=\"\"/>\n</userPreferences>\n"));

    ProgramWithAStroke program;
    program.run.program = link.program();
    ASSERT_TRUE(program.start());
    const std::string& display = program.run.display;
    // Help › Check for Updates…, the item above the last one.
    program.input->key(XK_h, false, true);
    program.input->key(XK_Up);
    program.input->key(XK_Up);
    program.input->key(XK_Return);
    const double checkStarted = secondsNow();
    ASSERT_TRUE(waitForWindow(display, isUpdateCheck, 30).found) << "the check's progress window; " << program.shown();
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(30))) << "the check asks the server";

    ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    const double signalled = secondsNow();
    ShownWindow quits;
    bool progressGone = false;
    for (int i = 0; i < 600 && !(quits.found && progressGone); ++i) {
        ::usleep(100000);
        quits = programondisplay::shownWindow(display, isQuestion);
        progressGone = !programondisplay::shownWindow(display, isUpdateCheck).found;
    }
    const double answered = secondsNow() - signalled;
    ASSERT_TRUE(progressGone) << "the progress window closed; " << program.shown();
    ASSERT_TRUE(quits.found) << "Quit's question; " << program.shown();
    std::printf("Quit's question %.1f s after the signal\n", answered);
    // Far from the time-out: the check did not run out its 40 s.
    EXPECT_LT(answered, 10.0);
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10))) << "the check's connection closed (cancelled)";
    ServerView view(display);
    ASSERT_TRUE(view.ok());
    EXPECT_TRUE(view.screenshot(program.dir() + "/update-check-quit.png", "update-check-quit.png"));

    // Past the check's time-out: Quit's question alone, no failure message.
    const double wait = checkStarted + TpAutoUpdateProgressController::kTimeOutSeconds + 5.0 - secondsNow();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    ASSERT_TRUE(program.running()) << program.shown();
    EXPECT_EQ(programondisplay::shownWindow(display, isQuestion).id, quits.id) << "Quit's question waits; " << program.shown();
    int questions = 0;
    (void)programondisplay::shownWindow(display, [&questions](const std::string& title) {
        questions += isQuestion(title) ? 1 : 0;
        return false;
    });
    EXPECT_EQ(questions, 1) << program.shown();
    EXPECT_TRUE(view.screenshot(program.dir() + "/update-check-later.png", "update-check-later.png"));
    (void)program.status(0);
}

// The layer pane shown from the Window menu on a first start, with its introduction, and the
// pane made the active window by a click; Ctrl+Q: Quit's question lies whole on the screen,
// centred over the drawing window, and no window is over it in the server's stacking order.
// Cancel keeps the program.
TEST(VelloquineWaitingWindows, QuitsQuestionOpensOverTheDrawingAboveEveryPanel)
{
    ProgramWithAStroke program;
    ASSERT_TRUE(program.start());
    const std::string& display = program.run.display;
    ServerView view(display);
    ASSERT_TRUE(view.ok());
    const ShownWindow drawing = programondisplay::shownWindow(display, isDrawingWindow);
    ASSERT_TRUE(drawing.found);
    const std::vector<xcb_window_t> before = view.stacking();

    // Window › Layer Editor, the fifth item.
    program.input->key(XK_w, false, true);
    for (int i = 0; i < 4; ++i)
        program.input->key(XK_Down);
    program.input->key(XK_Return);
    const ShownWindow introduction = waitForWindow(display, isIntroduction, 30);
    ASSERT_TRUE(introduction.found) << "the layers introduction; " << program.shown();
    const xcb_window_t introductionFrame = view.topLevelOf(introduction.id);
    // The layer pane: the other window the menu brought.
    ::usleep(500000);
    xcb_window_t pane = 0;
    const std::set<xcb_window_t> earlier(before.begin(), before.end());
    for (const xcb_window_t window : view.stacking())
        if (earlier.count(window) == 0 && window != introductionFrame && view.frameOf(window).width > 50)
            pane = window;
    ASSERT_NE(pane, 0u) << "the layer pane";
    // A click on the pane's blend mode makes it the active window.
    const ScreenRect paneFrame = view.frameOf(pane);
    program.input->click(paneFrame.centreX(), paneFrame.y + paneFrame.height * 2 / 5);
    ::usleep(500000);
    EXPECT_EQ(view.topLevelOf(view.activeWindow()), pane) << "the layer pane is the active window";
    ASSERT_NE(view.topLevelOf(view.activeWindow()), view.topLevelOf(drawing.id)) << "the drawing window is not active";

    program.input->key(XK_q, true);
    const ShownWindow quits = waitForWindow(display, isQuestion, 30);
    ASSERT_TRUE(quits.found) << "Quit's question; " << program.shown();
    ::usleep(500000);
    EXPECT_TRUE(programondisplay::shownWindow(display, isIntroduction).found) << "the introduction is still up";
    EXPECT_TRUE(view.screenshot(program.dir() + "/quit-question.png", "quit-question.png"));

    const ScreenRect question = view.frameOf(view.topLevelOf(quits.id));
    const ScreenRect drawingFrame = view.frameOf(view.topLevelOf(drawing.id));
    EXPECT_TRUE(view.screen().contains(question)) << "the question " << question << " lies whole on the screen";
    // Centred over the drawing window, give or take the title bar the frame adds.
    EXPECT_NEAR(question.centreX(), drawingFrame.centreX(), 30) << question << " over " << drawingFrame;
    EXPECT_NEAR(question.centreY(), drawingFrame.centreY(), 30) << question << " over " << drawingFrame;
    EXPECT_EQ(windowsOver(view, quits.id), "") << "windows over the question " << question;

    ASSERT_TRUE(programondisplay::waitForFocus(display, quits.id, 30)) << "the question takes the keys";
    program.input->key(XK_Escape);
    for (int i = 0; i < 100 && programondisplay::shownWindow(display, isQuestion).found; ++i)
        ::usleep(100000);
    EXPECT_FALSE(programondisplay::shownWindow(display, isQuestion).found) << "Cancel answered the question";
    EXPECT_TRUE(program.running()) << "Cancel keeps the program; " << program.shown();
    (void)program.status(0);
}
