// The program end to end: a save in flight when a quit signal comes, its storage answering late at one
// step or another (a network share waiting for its server, a USB stick), each step asleep for
// longer than the grace period after which a blocked program is ended. One signal lets the save
// finish, the new drawing whole at its name and nothing beside it; a second signal ends the
// program at once and leaves the old file whole. The slow steps come from a preloaded library
// (SlowStorageShim.cpp) that says when the save waits there, so each signal comes while it does.

#include "LayeredTiffReading.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Well past the program's grace period (5 s) after which a blocked program is ended.
constexpr int kSlowMilliseconds = 9000;

// A quit signal sent to the program, after the one before it (the first: once the save waits).
struct Send {
    int signal;
    std::chrono::milliseconds after;
};

struct SlowSave {
    const char* call;            // the step whose storage answers late
    std::vector<Send> sends;     // the signals, while it waits
    int endsBy = 0;              // the signal that ends the program at once; 0: the save finishes
    bool hangUpsIgnored = false; // started as nohup starts a program
};

// The program playing a recording and saving it as target (out.tif in folder unless given), its
// user data and caches in folder; with slow.call a step of the save's storage answers late
// (the preloaded library), with none it runs as it is. Its process id, or -1.
pid_t startSave(const std::string& folder, const SlowSave& slow, const std::string& note, std::string target = "out.tif")
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "LD_PRELOAD" ||
            name == "ASAN_OPTIONS" || name.rfind("XDG_", 0) == 0 || name.rfind("VQ_SLOW_", 0) == 0)
            continue;
        env.push_back(entry);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The preloaded library comes before the sanitizer's runtime, which would refuse to start.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : std::string()) +
                  "verify_asan_link_order=0");
    if (std::strcmp(slow.call, "none") != 0)
        env.push_back(std::string("LD_PRELOAD=") + VQ_SLOW_STORAGE_SHIM);
    env.push_back("XDG_DATA_HOME=" + folder + "/.data");
    env.push_back("XDG_CACHE_HOME=" + folder + "/.cache");
    env.push_back("XDG_RUNTIME_DIR=" + folder + "/.run");
    env.push_back(std::string("VQ_SLOW_CALL=") + slow.call);
    // The temporary file the save writes beside out.tif, never the program's other files.
    env.push_back("VQ_SLOW_NAME=/.out-vq");
    env.push_back("VQ_SLOW_MILLISECONDS=" + std::to_string(slow.endsBy != 0 ? 10 * kSlowMilliseconds : kSlowMilliseconds));
    env.push_back("VQ_SLOW_NOTE=" + note);
    const std::string recording = std::string(TESTDATA_DIR) + "/new-strokes.xml";
    std::vector<std::string> args = {VQ_VELLOQUINE, "--testrecording", recording, "--testsaveimage", target};
    if (::mkdir((folder + "/.run").c_str(), 0700) != 0)
        return -1;
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string errors = folder + "/.stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = ::open("/dev/null", O_WRONLY);
        if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(120);
        // An ignored signal stays ignored across exec.
        std::signal(SIGHUP, slow.hangUpsIgnored ? SIG_IGN : SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(121);
    }
    return child;
}

// Whether the program has not ended yet (its end is left for waitForEnd to collect).
bool stillRunning(pid_t child)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits for the program to end; its wait status, or -1 when it was still running after limit.
int waitForEnd(pid_t child, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        if (ended < 0 || std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// The folder's entries but the program's own folders and the test's notes.
std::vector<std::string> drawingsIn(const awTest::TempFolder& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : folder.entries())
        if (name != ".data" && name != ".cache" && name != ".run" && name != ".stderr")
            names.push_back(name);
    return names;
}

// The directories of a layered TIFF with their pixels, for comparing two saves of one drawing.
std::vector<std::vector<uint8_t>> pixelsOf(const std::string& path)
{
    // The layered file's private tags are no news.
    TIFFSetWarningHandler(nullptr);
    std::vector<std::vector<uint8_t>> pixels;
    for (const layeredtiff::TiffDirectory& dir : layeredtiff::readDirectories(path, true))
        pixels.push_back(dir.rgba);
    return pixels;
}

// The drawing as a save no signal comes to writes it: the recording played and saved once for
// every test here; empty when that run failed (its error output in why).
const std::vector<std::vector<uint8_t>>& referenceDrawing(std::string& why)
{
    static std::string failed;
    static const std::vector<std::vector<uint8_t>> drawing = [] {
        static awTest::TempFolder reference("vqSlowSaveRef");
        const pid_t child = startSave(reference.path(), SlowSave{"none", {}}, reference / ".note");
        const int status = child > 0 ? waitForEnd(child, std::chrono::seconds(300)) : -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed = "the save without a signal failed: " + awTest::readFile(reference / ".stderr");
            return std::vector<std::vector<uint8_t>>();
        }
        return pixelsOf(reference / "out.tif");
    }();
    why = failed;
    return drawing;
}

// What became of one row's program.
struct RowEnd {
    bool waited = false;             // the save waited on the slow step, and the signals were sent
    bool runningAtLastSignal = false; // it had not ended yet when its last signal was sent
    int status = -1;                 // its wait status
    long long unblockedSignals = -1; // the quit signals some thread of it did not block while it waited
};

// Every row at once, each in a program of its own, an old file at out.tif: the time is that of
// the slowest. Each row's signals come once its save waits on the slow step.
std::vector<RowEnd> runAtOnce(const std::vector<SlowSave>& table, std::vector<std::unique_ptr<awTest::TempFolder>>& folders)
{
    std::vector<std::unique_ptr<awTest::TempFolder>> notes;
    std::vector<pid_t> children;
    for (const SlowSave& slow : table) {
        folders.push_back(std::make_unique<awTest::TempFolder>("vqSlowSave"));
        notes.push_back(std::make_unique<awTest::TempFolder>("vqSlowNote"));
        EXPECT_TRUE(awTest::writeFile(*folders.back() / "out.tif", "old"));
        children.push_back(startSave(folders.back()->path(), slow, *notes.back() / "waiting"));
    }
    std::vector<RowEnd> ends(table.size());
    std::vector<std::thread> signallers;
    for (std::size_t i = 0; i < table.size(); ++i)
        signallers.emplace_back([&, i] {
            const pid_t child = children[i];
            if (child <= 0)
                return;
            const auto until = std::chrono::steady_clock::now() + 240s;
            while (!awTest::exists(*notes[i] / "waiting") && std::chrono::steady_clock::now() < until &&
                   ::waitpid(child, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(20ms);
            ends[i].waited = awTest::exists(*notes[i] / "waiting");
            if (ends[i].waited) {
                std::vector<int> quit = {SIGINT, SIGTERM};
                if (!table[i].hangUpsIgnored)
                    quit.push_back(SIGHUP);
                ends[i].unblockedSignals = awTest::signalsUnblockedInAThreadOf(child, quit);
                const std::vector<Send>& sends = table[i].sends;
                for (std::size_t s = 0; s < sends.size(); ++s) {
                    if (sends[s].after.count() > 0)
                        std::this_thread::sleep_for(sends[s].after);
                    if (s + 1 == sends.size())
                        ends[i].runningAtLastSignal = stillRunning(child);
                    ::kill(child, sends[s].signal);
                }
            }
            ends[i].status = waitForEnd(child, 240s);
        });
    for (std::thread& t : signallers)
        t.join();
    return ends;
}

// What is expected of a row's end: ended by slow.endsBy (at its last signal, not before) with the
// old file whole, or status 0 with the new drawing whole at its name and nothing beside it. Every
// thread of the program blocked the quit signals while it waited: one thread takes them all.
void expectRowEnd(const SlowSave& slow, const RowEnd& end, const awTest::TempFolder& folder,
                  const std::vector<std::vector<uint8_t>>& drawing)
{
    ASSERT_TRUE(end.waited) << "the save never waited there: " << awTest::readFile(folder / ".stderr");
    EXPECT_EQ(end.unblockedSignals, 0) << "a thread of the program took quit signals (bits by number)";
    EXPECT_TRUE(end.runningAtLastSignal) << "the program ended before its last signal, status " << end.status;
    const int status = end.status;
    if (slow.endsBy != 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == slow.endsBy) << "status " << status;
        EXPECT_EQ(awTest::readFile(folder / "out.tif"), "old") << "the old file whole";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << ": " << awTest::readFile(folder / ".stderr");
        EXPECT_EQ(pixelsOf(folder / "out.tif"), drawing) << "the new drawing whole at its name";
        EXPECT_EQ(drawingsIn(folder), std::vector<std::string>{"out.tif"}) << "nothing beside it";
    }
}

std::string describe(const SlowSave& slow)
{
    std::string sent;
    for (const Send& send : slow.sends) {
        const char* name = send.signal == SIGHUP ? "HUP" : send.signal == SIGINT ? "INT"
                                                                                 : "TERM";
        sent += std::string(", ") + name + " after " + std::to_string(send.after.count()) + " ms";
    }
    return slow.call + sent + (slow.hangUpsIgnored ? ", hang-ups ignored" : "");
}

} // namespace

// A hang-up (the terminal closing, the session ending) is a quit signal like SIGTERM that neither
// ends the program at once nor counts toward it: alone, right after SIGTERM as a session's stop
// sends them, or before SIGTERM; only a SIGTERM after the quit's first SIGTERM ends it at once. A
// program started with hang-ups ignored keeps ignoring them.
TEST(SaveUnderQuitSignal, ASaveWaitingOnStorageFinishesUnderOneSignalAndASecondEndsTheProgram)
{
    const std::vector<Send> term = {{SIGTERM, 0ms}};
    const std::vector<Send> termTwice = {{SIGTERM, 0ms}, {SIGTERM, 2s}};
    const std::vector<Send> hangUp = {{SIGHUP, 0ms}};
    const std::vector<Send> sessionStop = {{SIGTERM, 0ms}, {SIGHUP, 5ms}};
    const std::vector<SlowSave> table = {
        {"create", term},
        {"write", term},
        {"fsync", term},
        {"chmod", term},
        {"rename", term},
        {"create", termTwice, SIGTERM},
        {"write", termTwice, SIGTERM},
        {"fsync", termTwice, SIGTERM},
        {"chmod", termTwice, SIGTERM},
        {"rename", termTwice, SIGTERM},
        {"write", hangUp},
        {"rename", hangUp},
        {"write", sessionStop},
        {"write", {{SIGHUP, 0ms}, {SIGHUP, 5ms}}},
        {"write", {{SIGTERM, 0ms}, {SIGHUP, 5ms}, {SIGTERM, 2s}}, SIGTERM},
        {"write", {{SIGHUP, 0ms}, {SIGTERM, 2s}}},
        {"write", {{SIGHUP, 0ms}, {SIGTERM, 500ms}, {SIGTERM, 2s}}, SIGTERM},
        {"write", hangUp, 0, true},
    };
    std::vector<std::unique_ptr<awTest::TempFolder>> folders;
    std::vector<RowEnd> ends;
    std::thread rows([&] { ends = runAtOnce(table, folders); });
    // The same drawing saved without a signal, while the rows wait on their slow storage.
    std::string why;
    const std::vector<std::vector<uint8_t>>& drawing = referenceDrawing(why);
    rows.join();
    ASSERT_GE(drawing.size(), 2u) << why;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(describe(table[i]));
        expectRowEnd(table[i], ends[i], *folders[i], drawing);
    }
}

// A hang-up with SIGTERM or SIGINT, in either order, back to back or apart, is one quit to a program
// whose threads are busy (dozens of them at once, each saving): a session's stop sends SIGTERM and
// SIGHUP with nothing between them; a terminal hangs up as it ends, the session's SIGTERM following.
// Every time the save finishes and the drawing is whole, whichever signal is taken first; a SIGTERM
// after the quit's SIGTERM ends the program at once, the old file whole.
TEST(SaveUnderQuitSignal, AHangUpWithSIGTERMOrSIGINTIsOneQuitEveryTime)
{
    struct Kind {
        SlowSave slow;
        int programs;
    };
    const Kind kinds[] = {
        {{"write", {{SIGTERM, 0ms}, {SIGHUP, 0ms}}}, 24},
        {{"write", {{SIGHUP, 0ms}, {SIGTERM, 0ms}}}, 6},
        {{"write", {{SIGHUP, 0ms}, {SIGINT, 0ms}}}, 6},
        {{"write", {{SIGHUP, 0ms}, {SIGTERM, 500ms}}}, 4},
        {{"write", {{SIGHUP, 0ms}, {SIGTERM, 0ms}, {SIGTERM, 2s}}, SIGTERM}, 6},
    };
    std::vector<SlowSave> table;
    for (const Kind& kind : kinds)
        table.insert(table.end(), kind.programs, kind.slow);
    std::string why;
    const std::vector<std::vector<uint8_t>>& drawing = referenceDrawing(why);
    ASSERT_GE(drawing.size(), 2u) << why;
    std::vector<std::unique_ptr<awTest::TempFolder>> folders;
    const std::vector<RowEnd> ends = runAtOnce(table, folders);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(describe(table[i]) + ", program " + std::to_string(i));
        expectRowEnd(table[i], ends[i], *folders[i], drawing);
    }
}

namespace {

// Whether path is a mount point now, as the kernel's table of this process's mounts says.
bool mounted(const std::string& path)
{
    const std::string table = awTest::readFile("/proc/self/mountinfo");
    return table.find(" " + path + " ") != std::string::npos;
}

} // namespace

// The same through a real network-like file system (FUSE): the first write into the save's
// temporary waits for its server longer than the grace period, the writing thread asleep in the
// kernel. One signal: the save finishes, the drawing whole at its name on the share.
TEST(SaveUnderQuitSignal, ASaveToASlowShareFinishesUnderOneSignal)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no FUSE here: /dev/fuse cannot be opened";
    if (std::system("command -v fusermount3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no FUSE here: fusermount3 is not installed (Debian package fuse3)";
    awTest::TempFolder backing("vqSlowShareBacking"), mountPoint("vqSlowShareMount"), home("vqSlowShareHome"),
        notes("vqSlowShareNote");
    std::string why;
    const std::vector<std::vector<uint8_t>>& drawing = referenceDrawing(why);
    ASSERT_GE(drawing.size(), 2u) << why;
    ASSERT_TRUE(awTest::writeFile(backing / "out.tif", "old"));

    const std::string note = notes / "waiting";
    const pid_t share = ::fork();
    if (share == 0) {
        const int err = ::open((notes / "share.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            ::dup2(err, 2);
        ::execl(VQ_SLOW_SHARE_FUSE, VQ_SLOW_SHARE_FUSE, backing.path().c_str(), mountPoint.path().c_str(), "/.out-vq",
                std::to_string(kSlowMilliseconds).c_str(), note.c_str(), static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ASSERT_GT(share, 0);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!mounted(mountPoint.path()) && ::waitpid(share, nullptr, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    if (!mounted(mountPoint.path())) {
        ::kill(share, SIGKILL);
        ::waitpid(share, nullptr, 0);
        GTEST_SKIP() << "no FUSE here: the share could not be mounted: " << awTest::readFile(notes / "share.stderr");
    }
    const auto unmount = [&] {
        (void)std::system(("fusermount3 -u '" + mountPoint.path() + "'").c_str());
        (void)waitForEnd(share, 30s);
    };

    const pid_t child = startSave(home.path(), SlowSave{"none", {}}, note, mountPoint / "out.tif");
    ASSERT_GT(child, 0);
    const auto noteUntil = std::chrono::steady_clock::now() + 240s;
    while (!awTest::exists(note) && std::chrono::steady_clock::now() < noteUntil &&
           ::kill(child, 0) == 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(20ms);
    const bool waited = awTest::exists(note);
    if (waited)
        ::kill(child, SIGTERM);
    const int status = waitForEnd(child, 240s);
    unmount();
    ASSERT_TRUE(waited) << "the save never wrote to the share: " << awTest::readFile(home / ".stderr");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": " << awTest::readFile(home / ".stderr");
    EXPECT_EQ(pixelsOf(backing / "out.tif"), drawing) << "the new drawing whole at its name";
    EXPECT_EQ(backing.entries(), std::vector<std::string>{"out.tif"}) << "nothing beside it";
}
