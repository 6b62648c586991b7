// A quit while a long playback runs, as a person meets it: velloquine with its Action menu on an X
// server of the test's own with a window manager, an empty home, three strokes recorded, the loop
// count set to 50, the last stroke undone and Action > Playback chosen, all through the server.
// The quit comes by SIGTERM, by the drawing window's close box or by Ctrl+Q: the playback stops,
// the drawing stays as it is under Quit's question, and the question takes the person's answer.
// So does every other command the person gives meanwhile, however it comes: a menu item, its keys,
// a file dragged from another program onto the canvas, a screen capture handed over.

#include "LayeredTiffReading.h"
#include "ProgramOnDisplay.h"
#include "QuitSignalOnDisplay.h"
#include "ServerInput.h"
#include "awTestChildProcess.h"
#include "awTestDisplay.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Named (not anonymous): the helpers of the other window tests built with this file keep to theirs.
namespace playbackquit {

using programondisplay::ServerInput;
using programondisplay::ShownWindow;
using programondisplay::waitForWindow;

bool isDrawingWindow(const std::string& title) { return title.find("Untitled") != std::string::npos; }
using quitondisplay::isChooser;
bool isLoopParameters(const std::string& title) { return title == "Playback Options"; }
// Another program's window that drags a file (drag_source).
bool isDragSource(const std::string& title) { return title == "Drag Source"; }
// Quit's question: the program's other titled windows.
bool isQuestion(const std::string& title)
{
    return !title.empty() && !isDrawingWindow(title) && !isChooser(title) && !isLoopParameters(title) &&
           !isDragSource(title) && title != "Saving...";
}

// Whether a display of the test's own, with its window manager, can be started.
bool canStartADisplay()
{
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0 && std::system("command -v openbox >/dev/null 2>&1") == 0;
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

// The menus of the drawing window these sessions use, by the letter that opens each with Alt.
enum Menu : KeySym { eFileMenu = XK_f,
                     eImageMenu = XK_i,
                     eActionMenu = XK_a };

// A person's session: velloquine with its Action menu, a recording of three strokes played 50
// times over, the last stroke undone first so that the playback shows on the screen.
class PlaybackSession {
public:
    bool start()
    {
        // Every run ends through its shutdown, with the canvas's OpenGL driver (Mesa) unloaded,
        // whose state LeakSanitizer would then count lost (awTestDisplay.h).
        if (!quitondisplay::startWithAPerson(run, dir(),
                                             " QVX_ACTION=1 ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"", pid,
                                             input))
            return false;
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
    // An item of a menu of the drawing window (quitondisplay::chooseMenuItem), the screen kept
    // with the item chosen.
    bool choose(Menu menu, const std::vector<KeySym>& item)
    {
        return quitondisplay::chooseMenuItem(run.display, *input, menu, item,
                                             [this] { screenshot("menu-" + std::to_string(++menusChosen)); });
    }
    // A stroke across the canvas, at a height of its own.
    void stroke(int n)
    {
        const ShownWindow window = drawing();
        const int midX = window.x + window.width / 2, midY = window.y + window.height / 2;
        input->drag(midX - 150, midY - 40 + 60 * n, midX + 150, midY + 60 * n);
        ::usleep(300000);
    }
    // The pixels of the band stroke n crosses (none of the others reaches it), and of the bands
    // of the strokes after it up to count.
    std::vector<std::uint32_t> strokeBand(int n, int count = 1)
    {
        const ShownWindow window = drawing();
        const int midX = window.x + window.width / 2, midY = window.y + window.height / 2;
        return input->pixels(midX - 160, midY - 50 + 60 * n, 320, 60 * count);
    }
    // The drawing window's pixels.
    std::vector<std::uint32_t> frame()
    {
        const ShownWindow window = drawing();
        return input->pixels(window.x, window.y, window.width, window.height);
    }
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
    std::unique_ptr<ServerInput> input;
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
        session.input->click(window.x + window.width - 10, window.y - 10);
        break;
    }
    case Path::eQuitKeys:
        session.input->key(XK_q, true);
        break;
    }
}

// Whether the drawing window shows the same pixels over a few seconds, once it has settled: the
// last dabs of a replayed stroke that ended just before a question came reach the screen on the
// canvas's next refresh, which the question's own loop runs.
bool drawingStill(PlaybackSession& session, const ShownWindow& dialog = {})
{
    // The drawing window's pixels but those of the dialog over it, frame and all (a field's
    // blinking caret, a late repaint on a loaded machine).
    const auto outsideDialog = [&session, &dialog] {
        const ShownWindow window = session.drawing();
        std::vector<std::uint32_t> pixels = session.frame();
        if (!dialog.found || pixels.size() != std::size_t(window.width) * window.height)
            return pixels;
        constexpr int kFrame = 40;
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x) {
                const int sx = window.x + x, sy = window.y + y;
                if (sx >= dialog.x - kFrame && sx < dialog.x + dialog.width + kFrame && sy >= dialog.y - kFrame &&
                    sy < dialog.y + dialog.height + kFrame)
                    pixels[std::size_t(y) * window.width + x] = 0;
            }
        return pixels;
    };
    std::vector<std::uint32_t> before = outsideDialog();
    for (int i = 0; i < 10; ++i) {
        ::usleep(500000);
        std::vector<std::uint32_t> now = outsideDialog();
        const bool same = now == before;
        before = std::move(now);
        if (same)
            break;
    }
    ::sleep(3);
    return !before.empty() && outsideDialog() == before;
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

// Action > Loop Parameters: 50 runs. False (with a failure recorded) when the dialog did not come
// and go.
bool loopFiftyTimes(PlaybackSession& session)
{
    const std::string display = session.run.display;
    ServerInput& input = *session.input;
    if (!session.choose(eActionMenu, {XK_Up}))
        return false;
    const ShownWindow loop = waitForWindow(display, isLoopParameters, 30);
    if (!loop.found) {
        ADD_FAILURE() << "the loop parameters; " << session.shown();
        return false;
    }
    ::sleep(1);
    // The loop count's field, at the top right (OK has the keys).
    input.click(loop.x + loop.width * 2 / 3, loop.y + 24);
    ::usleep(300000);
    input.key(XK_a, true);
    input.type("50");
    ::sleep(1);
    session.screenshot("1-loop-count");
    // OK, past the speed's slider.
    input.keys({XK_Tab, XK_Tab, XK_space});
    if (!windowGone(display, isLoopParameters, 10)) {
        ADD_FAILURE() << "the loop parameters close; " << session.shown();
        return false;
    }
    return true;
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
    ServerInput& input = *session.input;

    // Action > Start Recording, three strokes, Action > Stop.
    ASSERT_TRUE(session.choose(eActionMenu, {}));
    for (int n = 0; n < 3; ++n)
        session.stroke(n);
    ASSERT_TRUE(session.choose(eActionMenu, {}));
    ASSERT_TRUE(loopFiftyTimes(session));
    // The last stroke undone, then Action > Playback: the playback puts it back.
    input.key(XK_z, true);
    ::sleep(1);
    const std::vector<std::uint32_t> undone = session.frame();
    session.screenshot("2-undone");
    ASSERT_TRUE(session.choose(eActionMenu, {XK_Down}));
    ::sleep(4);
    session.screenshot("3-playing");
    ASSERT_TRUE(session.frame() != undone) << "the playback draws; " << session.shown();

    quit(session, row.path);
    const ShownWindow question = waitForWindow(display, isQuestion, 60);
    ASSERT_TRUE(question.found) << "Quit's question; " << session.shown();
    ::sleep(1);
    session.screenshot("4-question");
    ASSERT_TRUE(programondisplay::waitForFocus(display, question.id, 30)) << "the question takes the keys";
    EXPECT_TRUE(drawingStill(session, question)) << "the playback does not go on under the question";

    switch (row.answer) {
    case Answer::eSave: {
        input.key(XK_Return);
        const ShownWindow chooser = waitForWindow(display, isChooser, 30);
        ASSERT_TRUE(chooser.found) << "Save As follows; " << session.shown();
        ASSERT_TRUE(programondisplay::waitForFocus(display, chooser.id, 30)) << "the chooser takes the keys";
        ::sleep(2);
        session.screenshot("5-chooser");
        const std::string file = session.folder / "played.tif";
        input.type(file);
        input.key(XK_Return);
        const std::string status = session.status(120);
        ASSERT_FALSE(status.empty()) << "the program ended; " << session.shown();
        EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
        expectWholeDrawing(file);
        break;
    }
    case Answer::eDontSave: {
        // The button after the default one.
        input.keys({XK_Tab, XK_space});
        const std::string status = session.status(60);
        ASSERT_FALSE(status.empty()) << "Don't Save quits; " << session.shown();
        EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
        break;
    }
    case Answer::eCancel: {
        input.key(XK_Escape);
        ASSERT_TRUE(windowGone(display, isQuestion, 10)) << "Escape answered the question; " << session.shown();
        ::sleep(1);
        session.screenshot("5-cancelled");
        EXPECT_TRUE(drawingStill(session)) << "the playback stays stopped";
        ASSERT_TRUE(session.running()) << session.shown();
        EXPECT_TRUE(session.drawingEdited());
        // The person has the canvas again (a playback would keep their stroke off), then Ctrl+Q
        // asks and Don't Save quits.
        const std::vector<std::uint32_t> band = session.strokeBand(4);
        session.stroke(4);
        ::sleep(1);
        session.screenshot("6-own-stroke");
        EXPECT_TRUE(session.strokeBand(4) != band) << "the person's stroke is drawn";
        input.key(XK_q, true);
        const ShownWindow again = waitForWindow(display, isQuestion, 30);
        ASSERT_TRUE(again.found) << "Ctrl+Q asks again; " << session.shown();
        ASSERT_TRUE(programondisplay::waitForFocus(display, again.id, 30)) << "the question takes the keys";
        input.keys({XK_Tab, XK_space});
        const std::string status = session.status(60);
        ASSERT_FALSE(status.empty()) << "Don't Save quits; " << session.shown();
        EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
        break;
    }
    }
}

// The Action menu's title on the menu bar, and its Stop item below it, from the drawing window's
// top left (its fonts are the server's own).
constexpr int kActionTitleX = 215, kMenuBarY = 10, kStopItemY = 42;

// A command the person gives while the playback runs.
enum class Command { eNewByMenuKeys,
                     eNewByKeys,
                     eOpen,
                     eInvert,
                     eImageSize,
                     eStopByMouse,
                     eDropFromAnotherProgram,
                     eCaptureHandedOver,
                     eCloseBox };

struct CommandRow {
    const char* name;
    Command command;
};

inline void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.name; }

// A picture file of the test's own, as another program would have it.
bool writePicture(const std::string& path)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 90));
    return picture.save(QString::fromStdString(path), "PNG");
}

// Another program's window that drags a file (drag_source) on the session's display, ended with
// this: it stays up meanwhile, as a file manager does, since the window a file is dropped on reads
// the file's name from it after the drop.
class DragSource {
public:
    DragSource(PlaybackSession& session, const std::string& file) : m_out(session.folder / "drag-source.txt")
    {
        const std::string pid = session.folder / "drag-source.pid";
        const std::string command = "DISPLAY='" + session.run.display + "' QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR='" +
                                    session.folder.path() + "/.run' '" VQ_DRAG_SOURCE "' '" + file + "' >'" + m_out +
                                    "' 2>&1 & echo $! >'" + pid + "'";
        if (std::system(command.c_str()) == 0)
            m_pid = std::atoi(awTest::readFile(pid).c_str());
    }
    ~DragSource()
    {
        if (awTest::processRunning(m_pid, "drag_source"))
            (void)::kill(m_pid, SIGTERM);
    }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    bool started() const { return m_pid > 0; }
    // What it printed of the drag's end ("dropped" or "refused"), once it did within seconds.
    std::string said(int seconds) const
    {
        for (int i = 0; i < seconds * 10 && awTest::readFile(m_out).empty(); ++i)
            ::usleep(100000);
        return awTest::readFile(m_out);
    }

private:
    std::string m_out;
    int m_pid = 0;
};

// The drag source's window dragged onto the drawing window's canvas, as a person drags a file from
// a file manager: its window moved clear of the middle of the canvas, a press in it and the drag in
// small steps to the middle, held there a moment (the windows agree on the drop) before the button
// comes up. What the source printed.
std::string dropFromAnotherProgram(PlaybackSession& session, const DragSource& program)
{
    ShownWindow source = waitForWindow(session.run.display, isDragSource, 30);
    if (!program.started() || !source.found) {
        ADD_FAILURE() << "the drag source's window; " << session.shown() << program.said(0);
        return {};
    }
    const ShownWindow window = session.drawing();
    session.input->moveWindow(source.id, window.x + 20, window.y + window.height - source.height - 60);
    ::sleep(1);
    source = programondisplay::shownWindow(session.run.display, isDragSource);
    session.screenshot("3-drag-source");
    session.input->drag(source.x + source.width / 2, source.y + source.height / 2, window.x + window.width / 2,
                        window.y + window.height / 2 - 150, 40000, 500000);
    return program.said(10);
}

// The screen-capture program's hand-over: a picture left in the capture folder of the program's
// caches, then "receiveSnapshot" written to its socket. Whether the socket took the message.
bool handOverACapture(PlaybackSession& session)
{
    const std::string folder = session.folder / ".cache/com.varnholt.VelloquineSnapshot";
    if (::system(("mkdir -p '" + folder + "'").c_str()) != 0 || !writePicture(folder + "/image.png"))
        return false;
    const std::string path = session.folder / ".run/com.varnholt.VelloquinePro";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const std::string message = "receiveSnapshot\n";
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
    ::close(fd);
    return sent;
}

// Whether the pixels of the bands of strokes n to n + count - 1 change within seconds, looked at
// five times a second.
bool bandChanges(PlaybackSession& session, int n, int seconds, int count = 1)
{
    const std::vector<std::uint32_t> first = session.strokeBand(n, count);
    for (int i = 0; i < seconds * 5; ++i) {
        ::usleep(200000);
        if (session.strokeBand(n, count) != first)
            return true;
    }
    return false;
}

// Quit's question, answered Don't Save: the program ends with status 0.
void quitWithoutSaving(PlaybackSession& session)
{
    session.input->key(XK_q, true);
    const ShownWindow question = waitForWindow(session.run.display, isQuestion, 30);
    ASSERT_TRUE(question.found) << "Ctrl+Q asks; " << session.shown();
    ASSERT_TRUE(programondisplay::waitForFocus(session.run.display, question.id, 30)) << "the question takes the keys";
    session.input->keys({XK_Tab, XK_space});
    const std::string status = session.status(60);
    ASSERT_FALSE(status.empty()) << "Don't Save quits; " << session.shown();
    EXPECT_EQ(std::atoi(status.c_str()), 0) << session.shown();
}

// The question that the person's New or Open asks about the edited drawing, seen with the drawing
// still under it; answered by keys.
void answerTheSaveQuestion(PlaybackSession& session, std::initializer_list<KeySym> answer)
{
    const ShownWindow question = waitForWindow(session.run.display, isQuestion, 30);
    ASSERT_TRUE(question.found) << "the edited drawing is not let go without a question; " << session.shown();
    ASSERT_TRUE(programondisplay::waitForFocus(session.run.display, question.id, 30)) << "the question takes the keys";
    session.screenshot("3-question");
    // The question's own pixels left out: a late repaint of it on a loaded machine is no stroke.
    EXPECT_TRUE(drawingStill(session, question)) << "the playback does not go on under the question";
    session.input->keys(answer);
    ASSERT_TRUE(windowGone(session.run.display, isQuestion, 10)) << session.shown();
}

// A person's session from the start: a recording whose every run draws stroke 1 and takes it away
// again (a stroke, stroke 1 left a second, Ctrl+Z), played 50 times over; while it plays, row's
// command. The playback ends first, the command asks what it always asks, and nothing of the
// recording is drawn after it.
void playAndCommand(const CommandRow& row)
{
    PlaybackSession session;
    session.name = row.name;
    ASSERT_TRUE(session.start());
    const std::string display = session.run.display;
    ServerInput& input = *session.input;

    ASSERT_TRUE(session.choose(eActionMenu, {}));
    session.stroke(0);
    session.stroke(1);
    ::sleep(1);
    input.key(XK_z, true);
    ::sleep(1);
    ASSERT_TRUE(session.choose(eActionMenu, {}));
    ASSERT_TRUE(loopFiftyTimes(session));
    ASSERT_TRUE(session.choose(eActionMenu, {XK_Down}));
    ASSERT_TRUE(bandChanges(session, 1, 30)) << "the playback draws; " << session.shown();
    session.screenshot("2-playing");
    // Stroke 0, the same at every run: only the person's Invert changes it (black to white).
    const std::vector<std::uint32_t> firstStroke = session.strokeBand(0);

    switch (row.command) {
    case Command::eNewByMenuKeys:
    case Command::eNewByKeys:
        if (row.command == Command::eNewByKeys)
            input.key(XK_n, true);
        else
            ASSERT_TRUE(session.choose(eFileMenu, {}));
        // Cancel keeps the drawing.
        answerTheSaveQuestion(session, {XK_Escape});
        break;
    case Command::eOpen: {
        input.key(XK_o, true);
        // Don't Save lets the chooser come; its Cancel keeps the drawing.
        answerTheSaveQuestion(session, {XK_Tab, XK_space});
        const ShownWindow chooser = waitForWindow(display, isChooser, 30);
        ASSERT_TRUE(chooser.found) << "the chooser follows; " << session.shown();
        ASSERT_TRUE(programondisplay::waitForFocus(display, chooser.id, 30)) << "the chooser takes the keys";
        session.screenshot("4-chooser");
        input.key(XK_Escape);
        ASSERT_TRUE(windowGone(display, isChooser, 10)) << session.shown();
        break;
    }
    case Command::eInvert: {
        // Past Canvas Size, Crop Tool (Crop needs a selection) and the colour dialogs.
        ASSERT_TRUE(session.choose(eImageMenu, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down}));
        bool inverted = false;
        for (int i = 0; i < 300 && !inverted; ++i) {
            ::usleep(100000);
            inverted = session.strokeBand(0) != firstStroke;
        }
        EXPECT_TRUE(inverted) << "Invert ran; " << session.shown();
        break;
    }
    case Command::eImageSize: {
        ASSERT_TRUE(session.choose(eImageMenu, {}));
        const ShownWindow dialog = waitForWindow(display, isQuestion, 30);
        ASSERT_TRUE(dialog.found) << "Image Size opens; " << session.shown();
        ASSERT_TRUE(programondisplay::waitForFocus(display, dialog.id, 30)) << "the dialog takes the keys";
        session.screenshot("3-image-size");
        EXPECT_TRUE(drawingStill(session, dialog)) << "the playback does not go on under the dialog";
        input.key(XK_Escape);
        ASSERT_TRUE(windowGone(display, isQuestion, 10)) << session.shown();
        break;
    }
    case Command::eStopByMouse: {
        const ShownWindow window = session.drawing();
        const std::vector<std::uint32_t> before = programondisplay::shownPopups(display);
        input.click(window.x + kActionTitleX, window.y + kMenuBarY);
        const std::uint32_t opened = programondisplay::waitForNewPopup(display, before, 20);
        ASSERT_NE(opened, 0u) << "a click opens the Action menu; " << session.shown();
        ::usleep(300000);
        session.screenshot("3-action-menu");
        // Stop, the second item.
        input.click(window.x + kActionTitleX + 20, window.y + kMenuBarY + kStopItemY);
        ASSERT_TRUE(programondisplay::waitForPopupGone(display, opened, 20)) << session.shown();
        break;
    }
    case Command::eDropFromAnotherProgram: {
        const std::string file = session.folder / "dropped.png";
        ASSERT_TRUE(writePicture(file));
        const DragSource source(session, file);
        // The drop is taken (the file will open once the playback has ended); Cancel at the
        // question about the edited drawing keeps it.
        EXPECT_EQ(dropFromAnotherProgram(session, source), "dropped\n") << session.shown();
        answerTheSaveQuestion(session, {XK_Escape});
        break;
    }
    case Command::eCaptureHandedOver:
        ASSERT_TRUE(handOverACapture(session)) << "the socket took the capture's message; " << session.shown();
        answerTheSaveQuestion(session, {XK_Escape});
        break;
    case Command::eCloseBox: {
        // The window manager's close box, at the right end of the frame's title bar over the window:
        // Quit's question, whose Cancel keeps the program and the drawing.
        const ShownWindow window = session.drawing();
        input.click(window.x + window.width - 10, window.y - 10);
        answerTheSaveQuestion(session, {XK_Escape});
        ASSERT_TRUE(session.running()) << session.shown();
        break;
    }
    }
    ::sleep(1);
    session.screenshot("5-after");
    EXPECT_TRUE(session.drawingEdited()) << "the drawing is kept; " << session.shown();
    EXPECT_FALSE(bandChanges(session, 0, 6, 2)) << "nothing of the recording is drawn after the command";
    if (row.command == Command::eStopByMouse) {
        // Stopped, not spoilt: Action > Playback plays the recording again.
        ASSERT_TRUE(session.choose(eActionMenu, {XK_Down}));
        EXPECT_TRUE(bandChanges(session, 1, 30)) << "the playback draws again; " << session.shown();
    }
    quitWithoutSaving(session);
}

} // namespace playbackquit

class VelloquinePlaybackQuit : public testing::TestWithParam<playbackquit::Row> {};

TEST_P(VelloquinePlaybackQuit, TheQuitStopsThePlaybackAndItsQuestionTakesTheAnswer)
{
    if (!playbackquit::canStartADisplay())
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

class VelloquinePlaybackCommand : public testing::TestWithParam<playbackquit::CommandRow> {};

TEST_P(VelloquinePlaybackCommand, ThePersonsCommandStopsThePlaybackAndAsksItsQuestions)
{
    if (!playbackquit::canStartADisplay())
        VQ_SKIP_WITHOUT_DISPLAY("no Xvfb and openbox to start a display of the test's own");
    playbackquit::playAndCommand(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, VelloquinePlaybackCommand,
                         testing::Values(playbackquit::CommandRow{"NewByMenuKeys", playbackquit::Command::eNewByMenuKeys},
                                         playbackquit::CommandRow{"NewByCtrlN", playbackquit::Command::eNewByKeys},
                                         playbackquit::CommandRow{"OpenThenCancel", playbackquit::Command::eOpen},
                                         playbackquit::CommandRow{"Invert", playbackquit::Command::eInvert},
                                         playbackquit::CommandRow{"ImageSize", playbackquit::Command::eImageSize},
                                         playbackquit::CommandRow{"StopByMouse", playbackquit::Command::eStopByMouse},
                                         playbackquit::CommandRow{"DropFromAnotherProgram",
                                                                  playbackquit::Command::eDropFromAnotherProgram},
                                         playbackquit::CommandRow{"CaptureHandedOver", playbackquit::Command::eCaptureHandedOver},
                                         playbackquit::CommandRow{"CloseBoxThenCancel", playbackquit::Command::eCloseBox}),
                         [](const testing::TestParamInfo<playbackquit::CommandRow>& info) { return std::string(info.param.name); });
