// The selection and the undo history across the file choosers and the save question, as a person
// works in the real window: velloquine on an X server of the test's own with openbox, an empty
// home, a stroke drawn, a rectangle selected over its left part (m, drag). Each chooser or
// question is opened and cancelled, or completed with a save; then Delete clears the stroke only
// inside the selection, and a clear undone before the chooser is still redone after it. A crop
// undone before a cancelled chooser is redone after it. Pixels are read from the screen. The
// screenshots go to VQ_KEEP_PICTURES when set.

#include "DrawingSession.h"
#include "QuitSignalOnDisplay.h"
#include "ServerView.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace selectionkept {

using namespace quitondisplay;
using programondisplay::ScreenRect;
using programondisplay::ServerView;

using drawingsession::Session;
using drawingsession::isFileChooser;

// How a picture differs from another within the session's area: the pixels that changed, and of
// them those outside the selection (a margin of 3 pixels for its edge).
struct Difference {
    int changed = 0;
    int outside = 0;
};

inline Difference differenceOf(const QImage& before, const QImage& after, const ScreenRect& area, const ScreenRect& selection)
{
    Difference d;
    if (before.size() != after.size() || before.isNull())
        return {-1, -1};
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++d.changed;
            const bool inside = x >= selection.x - 3 && x < selection.x + selection.width + 3 && y >= selection.y - 3 &&
                                y < selection.y + selection.height + 3;
            d.outside += inside ? 0 : 1;
        }
    return d;
}

// A chooser or question, as the person meets it and answers it; second: the time it is met again.
struct Path {
    const char* name;
    std::function<bool(Session&, bool second)> run;
};

inline std::string fileName(const char* base, bool second) { return std::string(second ? "again-" : "") + base; }

inline const Path kPaths[] = {
    {"SaveACopyCancelled", [](Session& s, bool) { return s.saveACopy() && s.cancelChooser(); }},
    {"SaveACopySaved", [](Session& s, bool second) { return s.saveACopy() && s.saveInChooser(fileName("copy.tif", second)); }},
    {"SaveAsCancelled",
     [](Session& s, bool) {
         s.input().key(XK_S, true);
         return s.cancelChooser();
     }},
    // The title then names the file: "big.tif" keeps it the drawing window's.
    {"SaveAsSaved",
     [](Session& s, bool second) {
         s.input().key(XK_S, true);
         return s.saveInChooser(fileName("big.tif", second));
     }},
    {"OpensQuestionCancelled",
     [](Session& s, bool) {
         ShownWindow question;
         if (!s.opensQuestion(question))
             return false;
         s.input().key(XK_Escape);
         return s.gone(question);
     }},
    // Save (the default answer), the drawing saved through Save As, then Open's chooser cancelled.
    // A drawing as saved (the undo back to it) asks nothing: Open's chooser comes at once.
    {"OpensQuestionSavedThenOpenCancelled",
     [](Session& s, bool second) {
         s.input().key(XK_o, true);
         const ShownWindow shown = waitForWindow(
             s.display(), [](const std::string& t) { return isPrompt(t) || isFileChooser(t); }, 60);
         if (!shown.found || (!second && !isPrompt(shown.title))) {
             ADD_FAILURE() << "Ctrl+O asks whether to save; " << s.program.shown();
             return false;
         }
         if (isFileChooser(shown.title))
             return s.cancelChooser();
         if (!programondisplay::waitForFocus(s.display(), shown.id, 30))
             return false;
         ::sleep(1);
         s.input().key(XK_Return);
         return s.saveInChooser(fileName("big.tif", second)) && s.cancelChooser();
     }},
};

inline void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

} // namespace selectionkept

using namespace selectionkept;

class VelloquineSelectionKept : public ::testing::TestWithParam<Path> {};

// Stroke, m and a drag over its left part, Delete: the stroke's part inside the selection goes.
// Ctrl+Z, the chooser or question, Ctrl+Shift+Z: the clear is redone. Ctrl+Z, the chooser or
// question again, Delete: again only the pixels inside the selection go.
TEST_P(VelloquineSelectionKept, DeleteClearsOnlyTheSelectionAndRedoStillRedoes)
{
    const Path& path = GetParam();
    Session s;
    ASSERT_TRUE(s.start());
    const QImage before = s.frame("before");
    s.selectRectangle();
    s.input().key(XK_Delete);
    const QImage deleted = s.frame("deleted");
    const Difference cleared = differenceOf(before, deleted, s.area(), s.selection());
    ASSERT_GT(cleared.changed, 0) << "Delete cleared the stroke's part in the selection; " << s.program.shown();
    ASSERT_EQ(cleared.outside, 0) << "Delete changed " << cleared.outside << " pixels outside the selection";

    s.input().key(XK_z, true);
    const QImage undone = s.frame("undone");
    ASSERT_GT(differenceOf(deleted, undone, s.area(), s.selection()).changed, 0) << "Ctrl+Z brought the pixels back";
    ASSERT_TRUE(path.run(s, false)) << path.name;
    s.input().key(XK_Z, true);
    // The selection ended with the clear: its outline is not on the screen either.
    EXPECT_EQ(differenceOf(deleted, s.frame("redone"), s.area(), s.selection()).changed, 0)
        << "Ctrl+Shift+Z redid the clear";

    s.input().key(XK_z, true);
    (void)s.frame("undone-again");
    ASSERT_TRUE(path.run(s, true)) << path.name << " again";
    s.input().key(XK_Delete);
    const Difference again = differenceOf(before, s.frame("deleted-again"), s.area(), s.selection());
    EXPECT_GT(again.changed, 0) << "Delete cleared the stroke's part in the selection";
    EXPECT_EQ(again.outside, 0) << "Delete changed " << again.outside << " pixels outside the selection (of "
                                << again.changed << ")";
    EXPECT_TRUE(s.program.running()) << s.program.shown();
}

INSTANTIATE_TEST_SUITE_P(Paths, VelloquineSelectionKept, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// c, a drag, Return: the drawing cropped. Ctrl+Z, Save a Copy As… cancelled, Ctrl+Shift+Z: the crop
// is redone, the screen as after the crop.
TEST(VelloquineSelectionKeptCrop, ACropUndoneBeforeACancelledChooserIsRedone)
{
    Session s;
    ASSERT_TRUE(s.start());
    s.input().key(XK_c);
    ::usleep(500000);
    const ScreenRect r = s.selection();
    s.input().drag(r.x, r.y, r.x + r.width, r.y + r.height);
    ::usleep(800000);
    s.input().key(XK_Return);
    const QImage cropped = s.frame("cropped");
    s.input().key(XK_z, true);
    const QImage uncropped = s.frame("uncropped");
    const ScreenRect whole{s.midX - 300, s.midY - 250, 600, 500};
    ASSERT_GT(differenceOf(cropped, uncropped, whole, whole).changed, 0) << "the crop and its undo show";

    ASSERT_TRUE(s.saveACopy());
    ASSERT_TRUE(s.cancelChooser());
    s.input().key(XK_Z, true);
    const QImage redone = s.frame("redone");
    EXPECT_EQ(differenceOf(cropped, redone, whole, whole).changed, 0) << "Ctrl+Shift+Z redid the crop";
    EXPECT_TRUE(s.program.running()) << s.program.shown();
}
