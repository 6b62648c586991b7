// The order of the program's windows on the screen, in the real window: velloquine on an X server
// of the test's own with openbox, at several screen sizes, an empty home, a stroke drawn, keys and
// clicks through the server. The floating panels and the layers introduction stay above the
// drawing window however the person clicks and paints there, and come back as they were after
// Quit's question; the question opens above every one of them (the top of the server's stacking
// order), whole on the screen, wherever the person moved them, and each of its buttons answers.
// The screenshots go to VQ_KEEP_PICTURES when set.

#include "QuitSignalOnDisplay.h"
#include "ServerView.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace windoworder {

using namespace quitondisplay;
using programondisplay::ScreenRect;
using programondisplay::ServerView;
using programondisplay::windowsOver;

// A floating window of the program, how the person opens it (the keys that reach its item in its
// menu, or a click on a pane's toggle at a place in the drawing window) and its title.
enum class FloatingPanel { eLayers,
                           eColors,
                           eFerlo,
                           ePenPressure,
                           eSteadyStroke,
                           eBrushEditor };

struct PanelWay {
    const char* title;
    KeySym menu;
    std::vector<KeySym> item;
    int clickX = -1, clickY = -1; // from the drawing window's top left corner
};

const PanelWay& wayOf(FloatingPanel panel)
{
    // The layer pane comes with its introduction ("Layers"), on a first start.
    static const std::map<FloatingPanel, PanelWay> ways = {
        {FloatingPanel::eLayers, {"Layers", XK_w, {XK_Down, XK_Down, XK_Down, XK_Down}}},
        {FloatingPanel::eColors, {"Colors", XK_w, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down}}},
        {FloatingPanel::eFerlo, {"Ferlo", XK_w, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down}}},
        // The canvas takes Alt+E: the Edit menu is reached from the Window menu, two to its left.
        // From its end: Preferences, Warp Tool, the two fills, Smudge Tool, then these.
        // The brush palette's properties toggle, at its top left, under the tool strip.
        {FloatingPanel::eBrushEditor, {"Brush Editor", 0, {}, 21, 199}},
        {FloatingPanel::eSteadyStroke, {"Steady Stroke", XK_w, {XK_Left, XK_Left, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up}}},
        {FloatingPanel::ePenPressure,
         {"Pen Pressure", XK_w, {XK_Left, XK_Left, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up}}},
    };
    return ways.at(panel);
}

bool isPanelTitle(const std::string& title)
{
    for (const FloatingPanel panel : {FloatingPanel::eLayers, FloatingPanel::eColors, FloatingPanel::eFerlo,
                                      FloatingPanel::ePenPressure, FloatingPanel::eSteadyStroke, FloatingPanel::eBrushEditor})
        if (title == wayOf(panel).title)
            return true;
    return false;
}

// Quit's question: a titled window of the program other than the drawing, a chooser or a panel.
bool isQuitQuestion(const std::string& title) { return isPrompt(title) && !isPanelTitle(title); }

// The window titled title within seconds (at once with 0); not found when none came.
ShownWindow waitForTitle(const std::string& display, const std::string& title, int seconds)
{
    ShownWindow shown;
    for (int i = 0; i <= seconds * 10 && !shown.found; ++i) {
        if (i > 0)
            ::usleep(100000);
        shown = programondisplay::shownWindow(display, [&title](const std::string& t) { return t == title; });
    }
    return shown;
}

// Quit's buttons, right to left from its default.
enum class QuitAnswer { eSave,
                        eDontSave,
                        eCancel };

struct OrderRow {
    const char* name;
    const char* screen;
    std::vector<FloatingPanel> panels;
    bool movedOverTheDrawing;          // each panel moved over the drawing's middle
    std::vector<FloatingPanel> closed; // closed by the person (their close box) before the quit
    bool signalledAtOnce; // the quit a signal as soon as the panels are up, before any click on the canvas
    QuitAnswer answer;
};

void PrintTo(const OrderRow& row, std::ostream* out) { *out << row.name; }

// The middle of the button of Quit's question that gives answer, from its frame: the buttons sit
// at its bottom right, the default rightmost, each about 90 pixels wide.
void clickAnswer(ServerInput& input, const ScreenRect& question, QuitAnswer answer)
{
    const int fromRight = 50 + 96 * static_cast<int>(answer);
    input.click(question.x + question.width - fromRight, question.y + question.height - 22);
}

// The top-level windows the window manager keeps (its frames), bottom to top: without the ones
// it leaves alone, such as a tooltip the pointer brought up.
std::vector<xcb_window_t> framesStacked(const ServerView& view, const std::string& display)
{
    std::vector<xcb_window_t> frames = view.stacking();
    const std::vector<std::uint32_t> popups = programondisplay::shownPopups(display);
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&popups](xcb_window_t w) {
                                    return std::find(popups.begin(), popups.end(), w) != popups.end();
                                }),
                 frames.end());
    return frames;
}

bool isAbove(const std::vector<xcb_window_t>& stacking, xcb_window_t window, xcb_window_t under)
{
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    const auto below = std::find(stacking.begin(), stacking.end(), under);
    return at != stacking.end() && below != stacking.end() && at > below;
}

// The frames (top-level windows) in over that the server no longer shows, or shows under the
// drawing's frame, as "WxH+X+Y" each; empty when all are above it.
std::string sunkOrGone(const ServerView& view, const std::vector<xcb_window_t>& over, xcb_window_t drawing)
{
    const std::vector<xcb_window_t> stacking = view.stacking();
    std::string wrong;
    for (const xcb_window_t window : over)
        if (!isAbove(stacking, window, drawing)) {
            std::ostringstream text;
            text << view.frameOf(window) << " ";
            wrong += text.str();
        }
    return wrong;
}

// Points of the canvas clear of every window over it: in the drawing's lower half, a grid of
// candidates with the covered ones left out.
std::vector<std::pair<int, int>> clearCanvasPoints(const ServerView& view, const ScreenRect& drawing,
                                                   const std::vector<xcb_window_t>& over)
{
    std::vector<std::pair<int, int>> points;
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column < 8; ++column) {
            const ScreenRect spot{drawing.x + drawing.width * column / 8 - 20,
                                  drawing.y + drawing.height * (5 + row) / 9 - 20, 40, 40};
            bool covered = false;
            for (const xcb_window_t window : over)
                covered = covered || view.frameOf(window).intersects(spot);
            if (!covered)
                points.emplace_back(spot.centreX(), spot.centreY());
        }
    return points;
}

// clang-format off
const std::vector<OrderRow> kRows = {
    {"small_introduction_signal_cancel", "1280x800", {FloatingPanel::eLayers}, false, {}, true, QuitAnswer::eCancel},
    {"small_introduction_cancel", "1280x800", {FloatingPanel::eLayers}, false, {}, false, QuitAnswer::eCancel},
    {"large_introduction_moved_signal_save", "1920x1200", {FloatingPanel::eLayers}, true, {}, true, QuitAnswer::eSave},
    {"small_colours_moved_cancel", "1280x800", {FloatingPanel::eColors, FloatingPanel::eFerlo}, true, {}, false, QuitAnswer::eCancel},
    {"medium_pen_panels_one_closed_dont_save", "1280x1024",
     {FloatingPanel::eBrushEditor, FloatingPanel::ePenPressure, FloatingPanel::eSteadyStroke, FloatingPanel::eColors}, false,
     {FloatingPanel::eSteadyStroke},
     false, QuitAnswer::eDontSave},
    {"large_every_panel_moved_cancel", "1920x1200",
     {FloatingPanel::eLayers, FloatingPanel::eColors, FloatingPanel::eFerlo, FloatingPanel::ePenPressure, FloatingPanel::eSteadyStroke,
      FloatingPanel::eBrushEditor},
     true, {FloatingPanel::eFerlo}, false, QuitAnswer::eCancel},
};
// clang-format on

} // namespace windoworder

class VelloquineWindowOrder : public ::testing::TestWithParam<windoworder::OrderRow> {};

// The panels of the row opened from their menus (and moved over the drawing's middle), then
// clicks on the canvas, a stroke and Ctrl+Q (or at once a quit signal), Quit's question and its
// answer: the panels stay above the drawing window throughout; the question is the topmost
// window, whole on the screen.
TEST_P(VelloquineWindowOrder, PanelsStayAboveTheDrawingAndQuitsQuestionAboveThem)
{
    using namespace windoworder;
    const OrderRow& row = GetParam();
    ProgramWithAStroke program;
    program.run.screen = row.screen;
    ASSERT_TRUE(program.start(row.answer == QuitAnswer::eDontSave));
    const std::string& display = program.run.display;
    ServerView view(display);
    ASSERT_TRUE(view.ok());
    const ShownWindow drawingWindow = programondisplay::shownWindow(display, isDrawingWindow);
    ASSERT_TRUE(drawingWindow.found);
    const xcb_window_t drawing = view.topLevelOf(drawingWindow.id);
    const ScreenRect drawingFrame = view.frameOf(drawing);
    const std::string keep = std::string(row.name) + "-";
    // Stacking means nothing once the window manager has gone: a failure then says so.
    const auto managerNote = [&] { return windowManagerGone(program.dir()); };

    // The frame the window manager keeps the panel in now (a panel shown again gets a new one).
    const auto frameOfPanel = [&](FloatingPanel panel) {
        return view.topLevelOf(waitForTitle(display, wayOf(panel).title, 0).id);
    };
    for (const FloatingPanel panel : row.panels) {
        const PanelWay& way = wayOf(panel);
        // The drawing window's title bar takes the keys from the panel opened before; its menu's
        // keys wait until it has them (a busy window manager may take a while over the click).
        program.input->click(drawingWindow.x + drawingWindow.width / 3, drawingWindow.y - 10);
        ASSERT_TRUE(programondisplay::waitForFocus(display, drawingWindow.id, 30))
            << "the drawing window takes the keys before " << way.title << " opens; " << program.shown();
        ::usleep(300000);
        if (way.clickX >= 0)
            program.input->click(drawingWindow.x + way.clickX, drawingWindow.y + way.clickY);
        else
            ASSERT_TRUE(chooseMenuItem(display, *program.input, way.menu, way.item)) << way.title;
        const ShownWindow opened = waitForTitle(display, way.title, 30);
        ASSERT_TRUE(opened.found) << way.title << "; " << program.shown();
        // It takes the keys, late on a busy machine: a click elsewhere before that would lose them to it.
        ASSERT_TRUE(programondisplay::waitForFocus(display, opened.id, 30)) << way.title << " takes the keys";
        ::usleep(500000);
        EXPECT_TRUE(isAbove(view.stacking(), frameOfPanel(panel), drawing)) << way.title << " opens above the drawing window";
    }
    if (row.movedOverTheDrawing) {
        // Each a little beside the one before, over the drawing's middle.
        int shift = 0;
        for (const FloatingPanel panel : row.panels) {
            const ScreenRect frame = view.frameOf(frameOfPanel(panel));
            program.input->moveWindow(waitForTitle(display, wayOf(panel).title, 0).id,
                                      drawingFrame.centreX() + shift - frame.width / 2,
                                      drawingFrame.centreY() + shift - frame.height / 2);
            ::usleep(500000);
            const ScreenRect moved = view.frameOf(frameOfPanel(panel));
            EXPECT_TRUE(moved.contains({drawingFrame.centreX() + shift, drawingFrame.centreY() + shift, 1, 1}))
                << wayOf(panel).title << " moved to " << moved << " over the drawing's middle";
            shift += 40;
        }
    }
    // Every window the program shows over the drawing window now (the panes with them).
    std::vector<xcb_window_t> over;
    {
        const std::vector<xcb_window_t> stacking = framesStacked(view, display);
        for (auto it = std::find(stacking.begin(), stacking.end(), drawing); it != stacking.end(); ++it)
            if (*it != drawing)
                over.push_back(*it);
    }
    for (const FloatingPanel panel : row.panels)
        EXPECT_NE(std::find(over.begin(), over.end(), frameOfPanel(panel)), over.end()) << wayOf(panel).title << " over the drawing";
    EXPECT_TRUE(view.screenshot(program.dir() + "/opened.png", keep + "opened.png"));

    const std::vector<std::pair<int, int>> points = clearCanvasPoints(view, drawingFrame, over);
    ASSERT_GE(points.size(), 3u) << "the panels leave some canvas clear";
    std::vector<xcb_window_t> closed;
    if (row.signalledAtOnce) {
        ASSERT_EQ(::kill(program.pid, SIGTERM), 0);
    } else {
        // A window manager slow to hand the focus on (on a busy machine, as a panel closes or a
        // question opens) leaves it on no window for a moment, here past Qt's 400 ms: nothing
        // of the program's hides, or comes back in a new frame, meanwhile. Stopped, openbox
        // stands for a busy one: running, it would put the focus back at once.
        const int manager = std::atoi(awTest::readFile(program.dir() + "/.window-manager.pid").c_str());
        ASSERT_TRUE(awTest::processRunning(manager, "openbox"));
        const xcb_window_t focused = view.inputFocus();
        ASSERT_EQ(::kill(manager, SIGSTOP), 0);
        view.focus(XCB_NONE);
        ::usleep(1500000);
        EXPECT_EQ(sunkOrGone(view, over, drawing), "")
            << "windows under the drawing or gone with the focus on no window for a moment" << managerNote();
        view.focus(focused);
        ASSERT_EQ(::kill(manager, SIGCONT), 0);
        ::usleep(300000);
        EXPECT_EQ(sunkOrGone(view, over, drawing), "") << "windows under the drawing or gone once the focus is back" << managerNote();
        // Clicks on the canvas, then a stroke there: the drawing window is raised and active.
        for (std::size_t i = 0; i < 3; ++i) {
            program.input->click(points[i].first, points[i].second);
            ::usleep(300000);
        }
        program.input->drag(points[0].first, points[0].second, points[2].first, points[2].second);
        ::usleep(800000);
        EXPECT_EQ(view.topLevelOf(view.activeWindow()), drawing) << "the canvas's clicks make the drawing window active";
        EXPECT_EQ(sunkOrGone(view, over, drawing), "") << "windows under the drawing or gone after clicks on the canvas" << managerNote();
        EXPECT_TRUE(view.screenshot(program.dir() + "/painted.png", keep + "painted.png"));

        // The person closes some of them.
        for (const FloatingPanel panel : row.closed) {
            const ShownWindow window = waitForTitle(display, wayOf(panel).title, 0);
            ASSERT_TRUE(window.found) << wayOf(panel).title;
            const xcb_window_t frame = view.topLevelOf(window.id);
            // The window manager's close box, at the right end of the title bar over the window.
            program.input->click(window.x + window.width - 10, window.y - 10);
            for (int i = 0; i < 50 && waitForTitle(display, wayOf(panel).title, 0).found; ++i)
                ::usleep(100000);
            closed.push_back(frame);
            over.erase(std::remove(over.begin(), over.end(), frame), over.end());
        }
        for (const xcb_window_t frame : closed) {
            const std::vector<xcb_window_t> stacking = view.stacking();
            EXPECT_EQ(std::find(stacking.begin(), stacking.end(), frame), stacking.end()) << "a closed panel is gone";
        }
        program.input->click(points[1].first, points[1].second);
        ::usleep(300000);
        program.input->key(XK_q, true);
    }
    const ShownWindow quits = waitForWindow(display, isQuitQuestion, 30);
    ASSERT_TRUE(quits.found) << "Quit's question; " << program.shown();
    ::usleep(800000);
    EXPECT_TRUE(view.screenshot(program.dir() + "/question.png", keep + "question.png"));
    const xcb_window_t questionFrame = view.topLevelOf(quits.id);
    const ScreenRect question = view.frameOf(questionFrame);
    EXPECT_EQ(framesStacked(view, display).back(), questionFrame) << "the question " << question << " is the topmost window";
    EXPECT_EQ(windowsOver(view, quits.id), "") << "windows over the question " << question;
    EXPECT_TRUE(view.screen().contains(question)) << "the question " << question << " lies whole on the screen";
    EXPECT_EQ(sunkOrGone(view, over, drawing), "") << "windows under the drawing or gone under the question" << managerNote();

    ASSERT_TRUE(programondisplay::waitForFocus(display, quits.id, 30)) << "the question takes the keys";
    clickAnswer(*program.input, question, row.answer);
    switch (row.answer) {
    case QuitAnswer::eCancel: {
        for (int i = 0; i < 100 && programondisplay::shownWindow(display, isQuitQuestion).found; ++i)
            ::usleep(100000);
        EXPECT_FALSE(programondisplay::shownWindow(display, isQuitQuestion).found) << "Cancel answered the question";
        ::usleep(800000);
        EXPECT_TRUE(program.running()) << "Cancel keeps the program; " << program.shown();
        EXPECT_EQ(sunkOrGone(view, over, drawing), "") << "windows under the drawing or gone after Cancel" << managerNote();
        for (const xcb_window_t frame : closed) {
            const std::vector<xcb_window_t> stacking = view.stacking();
            EXPECT_EQ(std::find(stacking.begin(), stacking.end(), frame), stacking.end())
                << "a closed panel stays closed after the question";
        }
        // A click on the canvas afterwards sends none of them under it either.
        program.input->click(points[2].first, points[2].second);
        ::usleep(800000);
        EXPECT_EQ(sunkOrGone(view, over, drawing), "") << "windows under the drawing or gone after a click after Cancel" << managerNote();
        EXPECT_TRUE(view.screenshot(program.dir() + "/cancelled.png", keep + "cancelled.png"));
        (void)program.status(0);
        break;
    }
    case QuitAnswer::eDontSave:
        EXPECT_EQ(program.status(60), "0\n") << "Don't Save quits; " << program.shown();
        break;
    case QuitAnswer::eSave: {
        const ShownWindow chooser = waitForWindow(display, isChooser, 30);
        ASSERT_TRUE(chooser.found) << "Save brings the Save As chooser; " << program.shown();
        ::usleep(800000);
        EXPECT_TRUE(view.screenshot(program.dir() + "/chooser.png", keep + "chooser.png"));
        const ScreenRect place = view.frameOf(view.topLevelOf(chooser.id));
        EXPECT_EQ(framesStacked(view, display).back(), view.topLevelOf(chooser.id)) << "the chooser " << place << " is the topmost window";
        EXPECT_TRUE(view.screen().contains(place)) << "the chooser " << place << " lies whole on the screen";
        (void)program.status(0);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(ScreensAndPanels, VelloquineWindowOrder, ::testing::ValuesIn(windoworder::kRows),
                         [](const ::testing::TestParamInfo<windoworder::OrderRow>& info) { return std::string(info.param.name); });

// A panel dragged by its title bar, slowly as a person does (the window manager holds the keyboard
// meanwhile): it follows the pointer and stays shown, also the ones that hide while the program
// is inactive.
TEST(VelloquineWindowOrder, APanelDraggedByItsTitleBarFollowsAndStaysShown)
{
    using namespace windoworder;
    ProgramWithAStroke program;
    program.run.screen = "1280x800";
    ASSERT_TRUE(program.start());
    const std::string& display = program.run.display;
    ServerView view(display);
    ASSERT_TRUE(view.ok());
    const ShownWindow drawingWindow = programondisplay::shownWindow(display, isDrawingWindow);
    ASSERT_TRUE(drawingWindow.found);
    const std::vector<FloatingPanel> panels = {FloatingPanel::ePenPressure, FloatingPanel::eFerlo, FloatingPanel::eLayers,
                                               FloatingPanel::eColors};
    // Each opened (on top, its title bar clear) and dragged before the next.
    for (const FloatingPanel panel : panels) {
        const PanelWay& way = wayOf(panel);
        SCOPED_TRACE(way.title);
        program.input->click(drawingWindow.x + drawingWindow.width / 3, drawingWindow.y - 10);
        ::usleep(300000);
        ASSERT_TRUE(chooseMenuItem(display, *program.input, way.menu, way.item));
        const ShownWindow window = waitForTitle(display, way.title, 30);
        ASSERT_TRUE(window.found) << program.shown();
        ::usleep(500000);
        const ScreenRect before = view.frameOf(view.topLevelOf(window.id));
        // Up and to the left when there is room, else down and to the right; about a second long.
        const int dx = before.x > 200 ? -120 : 120, dy = before.y > 200 ? -80 : 80;
        const int fromX = window.x + window.width / 2, fromY = window.y - 8;
        program.input->drag(fromX, fromY, fromX + dx, fromY + dy, 40000);
        ::usleep(800000);
        const ShownWindow after = waitForTitle(display, wayOf(panel).title, 0);
        ASSERT_TRUE(after.found) << "shown after the drag; " << program.shown();
        const ScreenRect moved = view.frameOf(view.topLevelOf(after.id));
        EXPECT_NEAR(moved.x - before.x, dx, 4) << before << " to " << moved;
        EXPECT_NEAR(moved.y - before.y, dy, 4) << before << " to " << moved;
    }
    EXPECT_TRUE(view.screenshot(program.dir() + "/dragged.png", "dragged.png"));
    (void)program.status(0);
}
