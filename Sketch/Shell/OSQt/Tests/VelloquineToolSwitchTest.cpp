// Changing tools never paints, in the real window: velloquine on an X server of the test's own
// with openbox, an empty home, mouse and keys through the server. A box drawn with the
// Paintbrush is filled with Edit > Flood Fill; then, the pointer over the white canvas, s, the
// other tool keys, the menu and the brush palette change the tool away and back. The canvas shows
// exactly what it showed before each change; a save right after s (its brush preview at the
// pointer) holds no dab; one Ctrl+Z takes the fill away, and a real stroke still paints and goes
// with one Ctrl+Z. The screenshots go to VQ_KEEP_PICTURES when set.

#include "LayeredTiffReading.h"
#include "QuitSignalOnDisplay.h"
#include "ServerView.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using namespace quitondisplay;
using programondisplay::ServerView;

bool isPanel(const std::string& title) { return title.empty() || title == "velloquine"; }

// How many pixels differ by more than a level in a channel between two readings of the same
// rectangle (-1 when unreadable): a region composited again may round a level differently.
int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.empty() || a.size() != b.size())
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a[i] >> shift) & 0xFFu) - int((b[i] >> shift) & 0xFFu)) > 1) {
                ++count;
                break;
            }
    return count;
}

class ToolSwitchSession {
public:
    bool start()
    {
        if (!startWithAPerson(program.run, program.dir(), "", program.pid, program.input))
            return false;
        drawing = programondisplay::shownWindow(display(), isDrawingWindow);
        for (int i = 0; i < 100 && !palette.found; ++i) {
            palette = tallPanel();
            if (!palette.found)
                ::usleep(100000);
        }
        if (!drawing.found || !palette.found) {
            ADD_FAILURE() << "the drawing window and the brush palette; " << program.shown();
            return false;
        }
        midX = drawing.x + drawing.width / 2;
        midY = drawing.y + drawing.height / 2;
        return true;
    }
    // The brush palette: the program's panel without a title of its own that is higher than wide
    // (the tool strip is wide), by the drawing window's left edge.
    ShownWindow tallPanel() const
    {
        for (int k = 0; k < 80; ++k) {
            int seen = 0;
            const ShownWindow panel = programondisplay::shownWindow(
                display(), [&seen, k](const std::string& title) { return isPanel(title) && seen++ == k; });
            if (!panel.found)
                break;
            if (panel.height > 2 * panel.width && panel.height > 200 && panel.x < drawing.x + 100)
                return panel;
        }
        return {};
    }
    ServerInput& input() { return *program.input; }
    const std::string& display() const { return program.run.display; }
    void moveTo(int x, int y)
    {
        input().move(x, y);
        ::usleep(300000);
    }
    // The pointer on the menu bar, off the canvas (no brush preview), the screen let settle, and
    // the canvas's middle read.
    std::vector<std::uint32_t> canvasShown()
    {
        moveTo(drawing.x + drawing.width - 40, drawing.y + 8);
        ::usleep(700000);
        return input().pixels(midX - 300, midY - 250, 600, 500);
    }
    // Edit > Flood Fill: the menu opened by a click on its title (Alt+E is the canvas's hotkey),
    // the item the fourth from the end.
    bool chooseFloodFill()
    {
        const std::vector<std::uint32_t> before = programondisplay::shownPopups(display());
        input().click(drawing.x + 56, drawing.y + 8);
        const std::uint32_t menu = programondisplay::waitForNewPopup(display(), before, 20);
        if (menu == 0) {
            ADD_FAILURE() << "the Edit menu opens; " << program.shown();
            return false;
        }
        ::usleep(300000);
        input().keys({XK_Up, XK_Up, XK_Up, XK_Up, XK_Return});
        if (!programondisplay::waitForPopupGone(display(), menu, 20)) {
            ADD_FAILURE() << "the Edit menu closes; " << program.shown();
            return false;
        }
        ::usleep(300000);
        return true;
    }
    // A palette item by its column and row (from 0) of brushes, below the palette's two buttons.
    void clickPalette(int column, int row)
    {
        input().click(palette.x + 20 + 42 * column, palette.y + 77 + 40 * row);
        ::usleep(500000);
    }
    void screenshot(const std::string& name)
    {
        ServerView view(display());
        (void)view.screenshot(program.dir() + "/" + name, name);
    }

    ProgramWithAStroke program;
    ShownWindow drawing, palette;
    int midX = 0, midY = 0;
};

} // namespace

TEST(VelloquineToolSwitch, ChangingToolsAfterAFloodFillPaintsNothing)
{
    ToolSwitchSession session;
    ASSERT_TRUE(session.start());
    ServerInput& input = session.input();
    const int midX = session.midX, midY = session.midY;
    // A box with the Paintbrush (the palette's third row), filled inside.
    session.clickPalette(1, 2);
    const int left = midX - 150, right = midX + 150, top = midY - 100, bottom = midY + 100;
    input.drag(left - 10, top, right + 10, top);
    input.drag(right, top - 10, right, bottom + 10);
    input.drag(right + 10, bottom, left - 10, bottom);
    input.drag(left, bottom + 10, left, top - 10);
    ASSERT_TRUE(drawingShownEdited(session.display(), 10)) << session.program.shown();
    const std::vector<std::uint32_t> boxed = session.canvasShown();
    ASSERT_TRUE(session.chooseFloodFill());
    input.click(midX, midY);
    const std::vector<std::uint32_t> filled = session.canvasShown();
    ASSERT_GT(differing(filled, boxed), 20000) << "the fill filled the box; " << session.program.shown();

    // Each change ends on the Paintbrush, the pointer over white canvas.
    const int whiteX = midX + 250, whiteY = midY + 180;
    const auto overWhite = [&] { session.moveTo(whiteX, whiteY); };
    struct Change {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Change> changes = {
        {"s: Fill to the Paintbrush", [&] { input.key(XK_s); }},
        {"s: the Paintbrush to Fill", [&] { input.key(XK_s); }},
        {"s again: Fill to the Paintbrush", [&] { input.key(XK_s); }},
        {"m to the rectangle selection, s back", [&] { input.keys({XK_m, XK_s}); }},
        {"l to the lasso, s back", [&] { input.keys({XK_l, XK_s}); }},
        {"Edit > Flood Fill, s back",
         [&] {
             ASSERT_TRUE(session.chooseFloodFill());
             overWhite();
             input.key(XK_s);
         }},
        {"the palette's fill, then its Paintbrush",
         [&] {
             session.clickPalette(0, 5);
             overWhite();
             session.clickPalette(1, 2);
             overWhite();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        overWhite();
        change.act();
        ::usleep(500000);
        EXPECT_EQ(differing(session.canvasShown(), filled), 0) << "the canvas shows what it showed";
    }

    // With an undo in between: Fill, Ctrl+Z takes the fill away, s, Ctrl+Y gives it back.
    ASSERT_TRUE(session.chooseFloodFill());
    input.key(XK_z, true);
    EXPECT_EQ(differing(session.canvasShown(), boxed), 0) << "Ctrl+Z took the fill away";
    overWhite();
    input.key(XK_s);
    ::usleep(500000);
    EXPECT_EQ(differing(session.canvasShown(), boxed), 0) << "s after the undo";
    input.key(XK_y, true);
    EXPECT_EQ(differing(session.canvasShown(), filled), 0) << "Ctrl+Y gave the fill back";

    // Saved right after s, its brush preview at the pointer: no dab where the pointer was.
    ASSERT_TRUE(session.chooseFloodFill());
    overWhite();
    input.key(XK_s);
    ::usleep(800000);
    session.screenshot("tool-switch-before-save.png");
    input.key(XK_s, true);
    const ShownWindow chooser = waitForWindow(session.display(), isChooser, 30);
    ASSERT_TRUE(chooser.found) << "Save As; " << session.program.shown();
    ASSERT_TRUE(programondisplay::waitForFocus(session.display(), chooser.id, 30)) << "the chooser takes the keys";
    ::usleep(500000);
    const std::string file = session.program.dir() + "/switched.tif";
    input.type(file);
    input.key(XK_Return);
    std::vector<layeredtiff::TiffDirectory> saved;
    for (int i = 0; i < 300 && saved.empty(); ++i) {
        ::usleep(100000);
        if (!programondisplay::shownWindow(session.display(), isChooser).found)
            saved = layeredtiff::readDirectories(file, true);
    }
    ASSERT_FALSE(saved.empty()) << "the drawing was saved; " << session.program.shown();
    const layeredtiff::TiffDirectory& picture = saved.front();
    ASSERT_EQ(picture.rgba.size(), std::size_t(picture.width) * picture.height * 4);
    const int atX = whiteX - session.drawing.x, atY = whiteY - session.drawing.y;
    int darkest = 255;
    for (int y = std::max(0, atY - 30); y < std::min(int(picture.height), atY + 30); ++y)
        for (int x = std::max(0, atX - 30); x < std::min(int(picture.width), atX + 30); ++x) {
            const int row = picture.bottomUp ? int(picture.height) - 1 - y : y;
            darkest = std::min(darkest, int(picture.rgba[(std::size_t(row) * picture.width + x) * 4 + 1]));
        }
    EXPECT_GT(darkest, 240) << "the saved picture is white where the pointer was";
    session.screenshot("tool-switch-saved.png");
    EXPECT_EQ(differing(session.canvasShown(), filled), 0) << "the canvas after the save";

    // The fill is the last step: one Ctrl+Z takes it away and leaves the box. A stroke still
    // paints and goes with one Ctrl+Z.
    input.key(XK_z, true);
    EXPECT_EQ(differing(session.canvasShown(), boxed), 0) << "one Ctrl+Z takes the fill away";
    input.drag(midX - 250, midY + 200, midX + 250, midY + 220);
    EXPECT_GT(differing(session.canvasShown(), boxed), 500) << "the stroke paints";
    input.key(XK_z, true);
    EXPECT_EQ(differing(session.canvasShown(), boxed), 0) << "one Ctrl+Z takes the stroke away";
    EXPECT_TRUE(session.program.running()) << session.program.shown();
}
