// A quit while a long playback runs, as a person meets it: velloquine with its Action menu on an X
// server of the test's own with a window manager, an empty home, three strokes recorded, the loop
// count set to 50, the last stroke undone and Action › Playback chosen, all through the server.
// The quit comes by SIGTERM, by the drawing window's close box or by Ctrl+Q: the playback stops,
// the drawing stays as it is under Quit's question, and the question takes the person's answer.

#include "LayeredTiffReading.h"
#include "ProgramOnDisplay.h"
#include "awTestDisplay.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <unistd.h>

// Named (not anonymous): the helpers of the other window tests built with this file keep to theirs.
namespace playbackquit {

using programondisplay::ShownWindow;

// The person at the X server: mouse and keys through its test extension, and the screen's pixels,
// on a connection of the test's own.
class Person {
public:
    explicit Person(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        m_ok = m_display != nullptr && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    ~Person()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

    bool ok() const { return m_ok; }
    void click(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
        ::usleep(150000);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
        ::usleep(300000);
    }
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
        ::usleep(300000);
    }
    // symbol pressed and released, with Control held when control (Shift too when the symbol
    // needs it).
    void key(KeySym symbol, bool control = false)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol;
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode shiftKey = XKeysymToKeycode(m_display, XK_Shift_L);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftKey, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftKey, False, CurrentTime);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
        XSync(m_display, False);
        ::usleep(80000);
    }
    void keys(std::initializer_list<KeySym> symbols)
    {
        for (KeySym symbol : symbols)
            key(symbol);
    }
    // Printable ASCII typed key by key (its keysyms are its codes).
    void type(const std::string& text)
    {
        for (char c : text)
            key(static_cast<KeySym>(static_cast<unsigned char>(c)));
    }
    // The screen's pixels in a rectangle (root coordinates), row by row; empty when unreadable.
    std::vector<std::uint32_t> pixels(const ShownWindow& area)
    {
        std::vector<std::uint32_t> out;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y, unsigned(area.width),
                                  unsigned(area.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return out;
        out.reserve(std::size_t(area.width) * std::size_t(area.height));
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                out.push_back(std::uint32_t(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }

private:
    Display* m_display;
    bool m_ok = false;
};

bool isDrawingWindow(const std::string& title) { return title.find("Untitled") != std::string::npos; }
bool isChooser(const std::string& title) { return title == "Save As"; }
bool isLoopParameters(const std::string& title) { return title == "Playback Options"; }
// Quit's question: the program's other titled windows.
bool isQuestion(const std::string& title)
{
    return !title.empty() && !isDrawingWindow(title) && !isChooser(title) && !isLoopParameters(title) &&
           title != "Saving...";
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

// Whether no window matching is shown within seconds.
bool windowGone(const std::string& display, bool (*matches)(const std::string&), int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (!programondisplay::shownWindow(display, matches).found)
            return true;
        ::usleep(100000);
    }
    return false;
}

enum class Path { eSignal, eCloseBox, eQuitKeys };
enum class Answer { eSave, eDontSave, eCancel };

struct Row {
    const char* name;
    Path path;
    Answer answer;
};

inline void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The menus of the drawing window, left to right.
enum Menu { eFileMenu = 0, eActionMenu = 4 };

// A person's session: velloquine with its Action menu, a recording of three strokes played 50
// times over, the last stroke undone first so that the playback shows on the screen.
class PlaybackSession {
public:
    bool start()
    {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::system("command -v openbox >/dev/null 2>&1") != 0) {
            ADD_FAILURE() << "no Xvfb and openbox to start a display of the test's own";
            return false;
        }
        run.windowManager = true;
        // Every run ends through its shutdown, with the canvas's OpenGL driver (Mesa) unloaded,
        // whose state LeakSanitizer would then count lost (awTestDisplay.h).
        if (!run.start(dir(), "HOME='" + dir() + "' QVX_ACTION=1 ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"") ||
            !run.windowCameUp("Untitled")) {
            ADD_FAILURE() << "the drawing window came up";
            return false;
        }
        pid = std::atoi(awTest::readFile(dir() + "/run.pid").c_str());
        person = std::make_unique<Person>(run.display);
        if (pid <= 0 || !person->ok()) {
            ADD_FAILURE() << "the program's id and the X server's test extension";
            return false;
        }
        // A first stroke, before the recording, once the canvas takes the pen.
        for (int attempt = 0; attempt < 3; ++attempt) {
            stroke(-1);
            for (int i = 0; i < 100 && !drawingEdited(); ++i)
                ::usleep(100000);
            if (drawingEdited())
                return true;
        }
        ADD_FAILURE() << "a stroke marked the drawing edited; " << shown();
        return false;
    }

    ShownWindow drawing() const { return programondisplay::shownWindow(run.display, isDrawingWindow); }
    bool drawingEdited() const
    {
        const std::string title = drawing().title;
        return !title.empty() && title.back() == '*';
    }
    // An item of a menu of the drawing window: the leftmost title clicked, the arrows to the menu
    // (which opens on its first enabled item), then the keys that move to the item (disabled
    // items are passed over).
    void choose(Menu menu, std::initializer_list<KeySym> item)
    {
        const ShownWindow window = drawing();
        person->click(window.x + 18, window.y + 10);
        ::usleep(500000);
        for (int i = 0; i < int(menu); ++i)
            person->key(XK_Right);
        ::usleep(500000);
        person->keys(item);
        screenshot("menu-" + std::to_string(++menusChosen));
        person->key(XK_Return);
        ::usleep(500000);
    }
    // A stroke across the canvas, at a height of its own.
    void stroke(int n)
    {
        const ShownWindow window = drawing();
        const int midX = window.x + window.width / 2, midY = window.y + window.height / 2;
        person->drag(midX - 150, midY - 40 + 60 * n, midX + 150, midY + 60 * n);
    }
    // The drawing window's pixels.
    std::vector<std::uint32_t> frame() { return person->pixels(drawing()); }
    // VQ_SCREENSHOT_DIR: the screen kept there as <row>-<moment>.png, to be looked at.
    void screenshot(const std::string& moment) const
    {
        if (const char* folder = std::getenv("VQ_SCREENSHOT_DIR"))
            (void)std::system(("import -display '" + run.display + "' -window root '" + folder + "/" + name + "-" +
                               moment + ".png' >/dev/null 2>&1")
                                  .c_str());
    }
    std::string dir() const { return folder.path(); }
    bool running() const { return awTest::readFile(dir() + "/status.txt").empty(); }
    std::string status(int seconds) const { return ProgramOnItsOwnDisplay::status(dir(), seconds); }
    // What was on the screen and what the program printed, for a failure.
    std::string shown() const
    {
        std::string titles;
        (void)programondisplay::shownWindow(run.display, [&titles](const std::string& title) {
            if (!title.empty())
                titles += "\"" + title + "\" ";
            return false;
        });
        return "shown: " + titles + "\n" + awTest::readFile(dir() + "/.stderr") + awTest::readFile(dir() + "/out.txt");
    }

    std::string name;
    int menusChosen = 0;
    awTest::TempFolder folder;
    ProgramOnItsOwnDisplay run;
    int pid = 0;
    std::unique_ptr<Person> person;
};

// The quit of path.
void quit(PlaybackSession& session, Path path)
{
    switch (path) {
    case Path::eSignal:
        EXPECT_EQ(::kill(session.pid, SIGTERM), 0);
        break;
    case Path::eCloseBox: {
        // The window manager's close box, at the right end of the frame's title bar over the window.
        const ShownWindow window = session.drawing();
        session.person->click(window.x + window.width - 10, window.y - 10);
        break;
    }
    case Path::eQuitKeys:
        session.person->key(XK_q, true);
        break;
    }
}

// Whether the drawing window shows the same pixels over a few seconds.
bool drawingStill(PlaybackSession& session)
{
    const std::vector<std::uint32_t> before = session.frame();
    ::sleep(3);
    return !before.empty() && session.frame() == before;
}

// Whether the drawing is a whole layered TIFF: every directory read with its pixels, the
// composite the canvas's size with strokes on it (not all one colour).
void expectWholeDrawing(const std::string& path)
{
    const std::vector<layeredtiff::TiffDirectory> directories = layeredtiff::readDirectories(path, true);
    ASSERT_FALSE(directories.empty()) << path;
    for (const layeredtiff::TiffDirectory& directory : directories) {
        EXPECT_GT(directory.width, 0u);
        EXPECT_EQ(directory.rgba.size(), std::size_t(directory.width) * directory.height * 4) << "every directory reads";
    }
    const std::vector<std::uint8_t>& composite = directories.front().rgba;
    bool painted = false;
    for (std::size_t i = 4; i + 4 <= composite.size() && !painted; i += 4)
        painted = std::memcmp(&composite[i], &composite[0], 4) != 0;
    EXPECT_TRUE(painted) << "the strokes are in the file";
}

// A person's session from the start, with the path of row's quit and the answer at its question.
// Save: the Save As chooser follows, the name typed there gets the whole drawing and the program
// ends with status 0; Don't Save ends it with status 0; Cancel keeps it running with the playback
// stopped (the drawing stays as it is) and a later Ctrl+Q asks again.
void playAndQuit(const Row& row)
{
    PlaybackSession session;
    session.name = row.name;
    ASSERT_TRUE(session.start());
    const std::string display = session.run.display;
    Person& person = *session.person;

    // Action › Start Recording, three strokes, Action › Stop.
    session.choose(eActionMenu, {});
    for (int n = 0; n < 3; ++n)
        session.stroke(n);
    session.choose(eActionMenu, {});
    // Action › Loop Parameters: 50 runs.
    session.choose(eActionMenu, {XK_Up});
    const ShownWindow loop = waitForWindow(display, isLoopParameters, 30);
    ASSERT_TRUE(loop.found) << "the loop parameters; " << session.shown();
    ::sleep(1);
    // The loop count's field, at the top right (OK has the keys).
    person.click(loop.x + loop.width * 2 / 3, loop.y + 24);
    person.key(XK_a, true);
    person.type("50");
    ::sleep(1);
    session.screenshot("1-loop-count");
    // OK, past the speed's slider.
    person.keys({XK_Tab, XK_Tab, XK_space});
    ASSERT_TRUE(windowGone(display, isLoopParameters, 10)) << session.shown();
    // The last stroke undone, then Action › Playback: the playback puts it back.
    person.key(XK_z, true);
    ::sleep(1);
    const std::vector<std::uint32_t> undone = session.frame();
    session.screenshot("2-undone");
    session.choose(eActionMenu, {XK_Down});
    ::sleep(4);
    session.screenshot("3-playing");
    ASSERT_NE(session.frame(), undone) << "the playback draws; " << session.shown();

    quit(session, row.path);
    const ShownWindow question = waitForWindow(display, isQuestion, 60);
    ASSERT_TRUE(question.found) << "Quit's question; " << session.shown();
    ::sleep(1);
    session.screenshot("4-question");
    EXPECT_TRUE(drawingStill(session)) << "the playback does not go on under the question";

    switch (row.answer) {
    case Answer::eSave: {
        person.key(XK_Return);
        ASSERT_TRUE(waitForWindow(display, isChooser, 30).found) << "Save As follows; " << session.shown();
        ::sleep(2);
        session.screenshot("5-chooser");
        const std::string file = session.folder / "played.tif";
        person.type(file);
        person.key(XK_Return);
        const std::string status = session.status(120);
        ASSERT_FALSE(status.empty()) << "the program ended; " << session.shown();
        EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
        expectWholeDrawing(file);
        break;
    }
    case Answer::eDontSave: {
        // The button after the default one.
        person.keys({XK_Tab, XK_space});
        const std::string status = session.status(60);
        ASSERT_FALSE(status.empty()) << "Don't Save quits; " << session.shown();
        EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
        break;
    }
    case Answer::eCancel: {
        person.key(XK_Escape);
        ASSERT_TRUE(windowGone(display, isQuestion, 10)) << "Escape answered the question; " << session.shown();
        ::sleep(1);
        session.screenshot("5-cancelled");
        EXPECT_TRUE(drawingStill(session)) << "the playback stays stopped";
        ASSERT_TRUE(session.running()) << session.shown();
        EXPECT_TRUE(session.drawingEdited());
        // The person has the window again: Ctrl+Q asks, Don't Save quits.
        person.key(XK_q, true);
        ASSERT_TRUE(waitForWindow(display, isQuestion, 30).found) << "Ctrl+Q asks again; " << session.shown();
        person.keys({XK_Tab, XK_space});
        const std::string status = session.status(60);
        ASSERT_FALSE(status.empty()) << "Don't Save quits; " << session.shown();
        EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
        break;
    }
    }
}

} // namespace playbackquit

class VelloquinePlaybackQuit : public testing::TestWithParam<playbackquit::Row> {};

TEST_P(VelloquinePlaybackQuit, TheQuitStopsThePlaybackAndItsQuestionTakesTheAnswer)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || std::system("command -v openbox >/dev/null 2>&1") != 0)
        VQ_SKIP_WITHOUT_DISPLAY("no Xvfb and openbox to start a display of the test's own");
    playbackquit::playAndQuit(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, VelloquinePlaybackQuit,
                         testing::Values(playbackquit::Row{"SignalThenSave", playbackquit::Path::eSignal, playbackquit::Answer::eSave},
                                         playbackquit::Row{"CloseBoxThenSave", playbackquit::Path::eCloseBox, playbackquit::Answer::eSave},
                                         playbackquit::Row{"QuitKeysThenDontSave", playbackquit::Path::eQuitKeys,
                                                           playbackquit::Answer::eDontSave},
                                         playbackquit::Row{"SignalThenCancel", playbackquit::Path::eSignal, playbackquit::Answer::eCancel}),
                         [](const testing::TestParamInfo<playbackquit::Row>& info) { return std::string(info.param.name); });
