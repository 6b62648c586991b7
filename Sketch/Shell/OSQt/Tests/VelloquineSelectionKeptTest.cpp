// The selection and the undo history across the file choosers and the save question, as a person
// works in the real window: velloquine on an X server of the test's own with openbox, an empty
// home, a stroke drawn, a rectangle selected over its left part (m, drag). Each chooser or
// question is opened and cancelled, or completed with a save; then Delete clears the stroke only
// inside the selection, and a clear undone before the chooser is still redone after it. A crop
// undone before a cancelled chooser is redone after it. Pixels are read from the screen. The
// screenshots go to VQ_KEEP_PICTURES when set.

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

// The file choosers, by their titles.
inline bool isFileChooser(const std::string& title) { return isChooser(title) || title == "Save a Copy As"; }

// A person's session: the program with a stroke, the drawing window's middle, screenshots.
struct Session {
    ProgramWithAStroke program;
    int midX = 0, midY = 0;
    int shots = 0;

    bool start()
    {
        if (!program.start())
            return false;
        const ShownWindow drawing = programondisplay::shownWindow(display(), isDrawingWindow);
        if (!drawing.found) {
            ADD_FAILURE() << "the drawing window; " << program.shown();
            return false;
        }
        midX = drawing.x + drawing.width / 2;
        midY = drawing.y + drawing.height / 2;
        // The first seconds the window may still be coming up inactive, its canvas not yet
        // shown: the looks compared start once it is up.
        ::sleep(5);
        if (!canvasShown()) {
            ADD_FAILURE() << "the paper with the stroke on the screen; " << program.shown();
            return false;
        }
        return true;
    }
    // Whether the screen shows the paper (mostly white in the area) with the stroke on it. A loaded
    // machine may show the canvas's first frames, dark or blank, for many seconds, and two such
    // looks agree: a look taken then would count every pixel of the area as changed later.
    bool canvasShown()
    {
        for (int i = 0; i < 30; ++i) {
            const QImage now = frame("shown");
            if (now.isNull())
                return false;
            const ScreenRect a = area();
            int paper = 0, marked = 0;
            for (int y = a.y; y < a.y + a.height; ++y)
                for (int x = a.x; x < a.x + a.width; ++x) {
                    const QRgb p = now.pixel(x, y);
                    (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240 ? paper : marked) += 1;
                }
            if (paper > a.width * a.height / 2 && marked > 0)
                return true;
        }
        return false;
    }
    const std::string& display() const { return program.run.display; }
    ServerInput& input() { return *program.input; }
    // The area the stroke and the selection lie in (screen pixels); the lagoon and the title bar
    // lie outside it.
    ScreenRect area() const { return ScreenRect{midX - 200, midY - 120, 400, 290}; }
    // The rectangle selected: the stroke's left part (every place strokeDrawn may have drawn it).
    ScreenRect selection() const { return ScreenRect{midX - 160, midY - 100, 150, 240}; }

    // The screen once the view has settled (two looks 0.7 s apart agree in the area; marching
    // ants never settle, so at most 15 s), as a picture (kept with name).
    QImage frame(const std::string& name)
    {
        const std::string path = program.dir() + "/" + std::to_string(++shots) + "-" + name + ".png";
        QImage last;
        for (int i = 0; i < 20; ++i) {
            ::usleep(700000);
            ServerView view(display());
            if (!view.ok() || !view.screenshot(path, name + ".png")) {
                ADD_FAILURE() << "a screenshot " << name;
                return {};
            }
            const QImage now = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
            const bool settled = !last.isNull() && now.size() == last.size() &&
                                 now.copy(area().x, area().y, area().width, area().height) ==
                                     last.copy(area().x, area().y, area().width, area().height);
            last = now;
            if (settled)
                break;
        }
        return last;
    }
    void selectRectangle()
    {
        input().key(XK_m);
        ::usleep(500000);
        const ScreenRect r = selection();
        input().drag(r.x, r.y, r.x + r.width, r.y + r.height);
        ::usleep(800000);
    }

    // The chooser shown (Save As or Open), with the keys; false (a failure recorded) when none came.
    bool chooserUp(ShownWindow& chooser)
    {
        chooser = waitForWindow(display(), isFileChooser, 60);
        if (!chooser.found || !programondisplay::waitForFocus(display(), chooser.id, 30)) {
            ADD_FAILURE() << "a chooser with the keys; " << program.shown();
            return false;
        }
        ::sleep(1);
        return true;
    }
    bool cancelChooser()
    {
        ShownWindow chooser;
        if (!chooserUp(chooser))
            return false;
        input().key(XK_Escape);
        return gone(chooser);
    }
    // The chooser answered with file (in the session's folder), and the file written.
    bool saveInChooser(const std::string& name)
    {
        ShownWindow chooser;
        if (!chooserUp(chooser))
            return false;
        const std::string file = program.dir() + "/" + name;
        input().type(file);
        input().key(XK_Return);
        for (int i = 0; i < 300 && !std::filesystem::exists(file); ++i)
            ::usleep(100000);
        if (!std::filesystem::exists(file)) {
            ADD_FAILURE() << "the save wrote " << file << "; " << program.shown();
            return false;
        }
        return gone(chooser);
    }
    // Whether window went within ten seconds (the view then given time to draw).
    bool gone(const ShownWindow& window)
    {
        const std::string title = window.title;
        bool went = false;
        for (int i = 0; i < 100 && !went; ++i) {
            went = programondisplay::shownWindow(display(), [&title](const std::string& t) { return t == title; }).id !=
                   window.id;
            if (!went)
                ::usleep(100000);
        }
        if (!went)
            ADD_FAILURE() << "\"" << title << "\" went; " << program.shown();
        ::usleep(500000);
        return went;
    }
    // File › Save a Copy As…: the fifth item of the untitled, edited drawing's File menu.
    bool saveACopy() { return chooseMenuItem(display(), input(), XK_f, {XK_Down, XK_Down, XK_Down, XK_Down}); }
    // Open's save question (Ctrl+O), shown with the keys.
    bool opensQuestion(ShownWindow& question)
    {
        input().key(XK_o, true);
        question = waitForWindow(display(), isPrompt, 60);
        if (!question.found || !programondisplay::waitForFocus(display(), question.id, 30)) {
            ADD_FAILURE() << "Ctrl+O asks whether to save; " << program.shown();
            return false;
        }
        ::sleep(1);
        return true;
    }
};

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
