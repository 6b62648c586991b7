// Undo of a floating selection's steps in the real window, as a person works: velloquine on an X
// server of the test's own with openbox, an empty home, a stroke drawn. The lasso (l) or the
// rectangle (m) selects the stroke's left part, which floats; the pointer over it brings up the
// transform puck, whose move ring moves it and whose inner ring turns it; s (the Paintbrush) puts
// it down. The pictures compared are the copies File > Save a Copy As... writes (every layer and
// the composite). The screenshots go to VQ_KEEP_PICTURES when set.

#include "DrawingSession.h"
#include "LayeredTiffReading.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace selectionundo {

using drawingsession::Session;
using programondisplay::ScreenRect;

struct SelectionTool {
    const char* name;
    KeySym key;
    bool lasso;
};

const SelectionTool kSelectionTools[] = {{"Lasso", XK_l, true}, {"Rectangle", XK_m, false}};

// The screen's pixels in r, row by row (empty when unreadable).
using Pixels = std::vector<std::uint32_t>;
Pixels pixelsIn(Session& s, const ScreenRect& r) { return s.input().pixels(r.x, r.y, r.width, r.height); }

// The pixels of r once two looks 0.3 s apart agree (at most 10 s: then the last look): a busy
// machine draws the program's answer to a step late, and the next step relies on it.
Pixels settled(Session& s, const ScreenRect& r)
{
    Pixels last = pixelsIn(s, r);
    for (int i = 0; i < 33; ++i) {
        ::usleep(300000);
        Pixels now = pixelsIn(s, r);
        if (now == last)
            return now;
        last = std::move(now);
    }
    return last;
}

// Whether r's pixels came to differ from before within 20 s; what step says it waited for is
// recorded as a failure when they did not.
bool changedFrom(Session& s, const ScreenRect& r, const Pixels& before, const char* step)
{
    for (int i = 0; i < 200; ++i) {
        const Pixels now = pixelsIn(s, r);
        if (!now.empty() && now != before)
            return true;
        ::usleep(100000);
    }
    ADD_FAILURE() << "the screen showed " << step << "; " << s.program.shown();
    return false;
}

// The stroke's left part selected with the tool; it floats. Its outline (or the puck popped at
// the release) shows along the selection's left edge, where the paper is blank before.
void selectPart(Session& s, const SelectionTool& tool)
{
    const ScreenRect r = s.selection();
    const ScreenRect edge{r.x - 4, r.y + 40, 16, r.height - 80};
    const Pixels blank = settled(s, edge);
    s.input().key(tool.key);
    ::usleep(500000);
    // The lasso's drags slowly: a busy program hands on only the newest of those that wait, and
    // a loop of a few of its points selects too little.
    if (tool.lasso)
        s.input().path({{r.x, r.y}, {r.x + r.width, r.y + 10}, {r.x + r.width - 10, r.y + r.height},
                        {r.x + 10, r.y + r.height - 10}, {r.x, r.y + 5}},
                       80000);
    else
        s.input().drag(r.x, r.y, r.x + r.width, r.y + r.height);
    (void)changedFrom(s, edge, blank, "the selection");
    (void)s.frame("selected");
}

// The pointer away from the selection puts the puck away (the one popped at the release among
// them); over the selection's middle it brings the transform puck up there. A press at distance
// from its middle (55: the move ring, 35: the turn ring) and a drag through the points given from
// there. Each step waits for the screen to show the one before taken: moves of the pointer that
// reach a busy program together arrive as the last alone.
void dragPuck(Session& s, int distance, const std::vector<std::pair<int, int>>& by)
{
    const ScreenRect r = s.selection();
    const int x = r.x + r.width / 2, y = r.y + r.height / 2;
    // Where the puck shows about the middle (inside the selection's outline), and the
    // selection's inside, which a move or a turn changes.
    const ScreenRect puck{x - 60, y - 60, 120, 120};
    const ScreenRect inside{r.x + 20, r.y + 20, r.width - 40, r.height - 40};
    s.input().move(r.x - 250, y);
    ::usleep(500000);
    const Pixels bare = settled(s, puck);
    const Pixels unmoved = settled(s, inside);
    s.input().move(x - 1, y);
    ::usleep(100000);
    s.input().move(x, y);
    ::usleep(100000);
    s.input().move(x + 1, y);
    if (changedFrom(s, puck, bare, "the puck over the selection")) {
        const Pixels centred = settled(s, puck);
        s.input().move(x + distance, y);
        if (changedFrom(s, puck, centred, "the puck's ring under the pointer lit"))
            (void)settled(s, puck);
    }
    std::vector<std::pair<int, int>> points = {{x + distance, y}};
    for (const auto& [dx, dy] : by)
        points.emplace_back(x + distance + dx, y + dy);
    s.input().path(points);
    if (changedFrom(s, inside, unmoved, "the selection moved or turned"))
        (void)settled(s, inside);
}
void moveSelection(Session& s) { dragPuck(s, 55, {{75, -25}, {150, -50}}); }
void turnSelection(Session& s) { dragPuck(s, 35, {{0, 40}, {-30, 70}}); }

// A copy's pictures: the composite first, then each layer (at its own size and place).
using Pictures = std::vector<layeredtiff::TiffDirectory>;

// File > Save a Copy As... into name; none when it was not written.
Pictures savedCopy(Session& s, const std::string& name)
{
    if (!s.saveACopy() || !s.saveInChooser(name))
        return {};
    return layeredtiff::readDirectories(s.program.dir() + "/" + name, true);
}

// Bytes that differ between the composites of two copies, -1 for composites of different sizes
// or none.
long bytesDiffering(const Pictures& a, const Pictures& b)
{
    if (a.empty() || b.empty() || a.front().rgba.empty() || a.front().rgba.size() != b.front().rgba.size())
        return -1;
    long count = 0;
    for (std::size_t i = 0; i < a.front().rgba.size(); ++i)
        count += a.front().rgba[i] != b.front().rgba[i] ? 1 : 0;
    return count;
}

// Whether two copies hold the same layers: sizes, places and pixels.
bool sameLayers(const Pictures& a, const Pictures& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 1; i < a.size(); ++i)
        if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].x != b[i].x || a[i].y != b[i].y ||
            a[i].rgba != b[i].rgba)
            return false;
    return true;
}

class VelloquineSelectionUndo : public ::testing::TestWithParam<SelectionTool> {};

} // namespace selectionundo

using namespace selectionundo;

// Moved and put down by choosing the Paintbrush: the copy holds the moved piece. Ctrl+Z floats it
// again where it was moved; put down again, the copy holds the same picture.
TEST_P(VelloquineSelectionUndo, APutDownUndoneAndPutDownAgainWritesTheSamePicture)
{
    const SelectionTool& tool = GetParam();
    Session s;
    ASSERT_TRUE(s.start());
    const Pictures unmoved = savedCopy(s, "unmoved.tif");
    ASSERT_FALSE(unmoved.empty());
    selectPart(s, tool);
    moveSelection(s);
    s.input().key(XK_s);
    (void)s.frame("put-down");
    const Pictures first = savedCopy(s, "first.tif");
    ASSERT_GT(bytesDiffering(first, unmoved), 0) << "the move shows in the copy; " << s.program.shown();

    s.input().key(XK_z, true);
    (void)s.frame("floating-again");
    s.input().key(XK_s);
    (void)s.frame("put-down-again");
    const Pictures second = savedCopy(s, "second.tif");
    EXPECT_EQ(bytesDiffering(second, first), 0) << "the second put-down shows what the first did";
    EXPECT_TRUE(sameLayers(second, first)) << "the second put-down wrote what the first did";
    EXPECT_TRUE(s.program.running()) << s.program.shown();
}

// A move or a turn of the floating selection, Save a Copy As..., one Ctrl+Z: the next copy holds
// the picture from before the step, and the one after Ctrl+Shift+Z the step again.
TEST_P(VelloquineSelectionUndo, ASaveBetweenAStepAndItsUndoLeavesTheUndo)
{
    const SelectionTool& tool = GetParam();
    for (const bool turn : {false, true}) {
        SCOPED_TRACE(turn ? "turn" : "move");
        Session s;
        ASSERT_TRUE(s.start());
        selectPart(s, tool);
        const Pictures before = savedCopy(s, "before.tif");
        ASSERT_FALSE(before.empty());
        if (turn)
            turnSelection(s);
        else
            moveSelection(s);
        (void)s.frame("stepped");
        const Pictures stepped = savedCopy(s, "stepped.tif");
        ASSERT_GT(bytesDiffering(stepped, before), 0) << "the step shows in the copy; " << s.program.shown();

        s.input().key(XK_z, true);
        (void)s.frame("undone");
        const Pictures undone = savedCopy(s, "undone.tif");
        EXPECT_EQ(bytesDiffering(undone, before), 0) << "one Ctrl+Z gave the picture back";
        EXPECT_TRUE(sameLayers(undone, before));
        s.input().key(XK_Z, true);
        (void)s.frame("redone");
        const Pictures redone = savedCopy(s, "redone.tif");
        EXPECT_EQ(bytesDiffering(redone, stepped), 0) << "Ctrl+Shift+Z redid the step";
        EXPECT_TRUE(sameLayers(redone, stepped));
        EXPECT_TRUE(s.program.running()) << s.program.shown();
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, VelloquineSelectionUndo, ::testing::ValuesIn(kSelectionTools),
                         [](const ::testing::TestParamInfo<SelectionTool>& info) { return std::string(info.param.name); });
