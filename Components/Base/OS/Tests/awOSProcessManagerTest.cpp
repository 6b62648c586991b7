/*
 * Starts real programs, chiefly sh one-liners and small scripts in a temporary folder, through
 * awOS::ProcessManager. startSync() answers with an error and an exit status, startAsync() with an
 * error alone. A program that ran and failed shows in the exit status with error code 0; one that
 * could not start shows in the error code. Several tests end with hasChildren(), which tells
 * whether a process was left unreaped. Signal masks and handlers outlive a single call, so the
 * tests that change them save the old ones and put them back.
 */
#include "awOSProcessManager.h"

#include "awOSProcessManagerImpl.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The first item names the program, the rest are its arguments. The strings are read as UTF-8.
aw::vector<awString::IString> argv(std::initializer_list<std::string> items)
{
    aw::vector<awString::IString> out;
    for (const std::string& s : items)
        out.push_back(awString::IString(s.c_str(), awString::eUTF8));
    return out;
}

awOS::Filename pmFolder(const std::string& s)
{
    return awOS::Filename(awString::IString(s.c_str(), awString::eUTF8));
}

awOS::ProcessManager& manager()
{
    return awOS::ProcessManager::getInstance();
}

// Empty when getcwd() fails, for instance because the path and its closing null do not fit into
// the buffer.
std::string cwd()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The mode is set by chmod() after the file is written because chmod() is not subject to the
// umask: 0755 and 0644 come out exactly so.
void writeScript(const std::string& path, const std::string& body, mode_t mode)
{
    awTest::writeFile(path, body);
    ::chmod(path.c_str(), mode);
}

// Whether this process has any child left, running or not yet reaped.
bool hasChildren()
{
    // With WNOHANG, waitpid() gives 0 for a child still running, a pid for one that has ended, and
    // -1 with ECHILD when there is none. An ended child is reaped by this very look and its status
    // is lost, so call it only after the results are in.
    int status;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    return !(pid < 0 && errno == ECHILD);
}

void sleepBriefly()
{
    // Ten milliseconds. A signal may cut the pause short, which does no harm as the callers loop
    // on a condition of their own.
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
}

} // namespace

TEST(awOSProcessManager, ReportsExitStatus)
{
    // "$$" is the shell's own pid, so the last two scripts end by a signal. That is reported as
    // -1, which no exit status from 0 to 255 can be mistaken for.
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", -1},
        {"kill -TERM $$", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const awOS::ProcessManager::SyncResult r = manager().startSync(argv({"sh", "-c", c.script}), awOS::Filename());
        EXPECT_EQ(r.error.code(), 0) << r.error.message();
        EXPECT_EQ(r.exitStatus, c.status);
    }
    EXPECT_FALSE(hasChildren());
}

TEST(awOSProcessManager, PassesTheArgumentVectorUnchanged)
{
    awTest::TempFolder dir;
    const std::string out = dir / "args";
    // After "-c" and the script, sh takes the next argument as $0, here the output file, and the
    // rest as "$@". printf repeats its format for each argument, so every one ends in "|". The
    // space and the "%s" would show any splitting or formatting on the way.
    const awOS::ProcessManager::SyncResult r = manager().startSync(
        argv({"sh", "-c", "printf '%s|' \"$0\" \"$@\" > \"$0\"", out, "two words", "%s"}), awOS::Filename());
    ASSERT_EQ(r.error.code(), 0) << r.error.message();
    EXPECT_EQ(awTest::readFile(out), out + "|two words|%s|");
}

TEST(awOSProcessManager, ReportsWhyAProgramDidNotStart)
{
    awTest::TempFolder dir;
    // A sound script without the execute bit: the search passes over it, so it is reported as not
    // found.
    writeScript(dir / "noexec", "#!/bin/sh\nexit 0\n", 0644);
    // This one has the execute bit, so it is found and only exec() refuses it. The literal is in
    // two pieces because the "E" would otherwise be read as another hex digit of \x7f.
    writeScript(dir / "garbage", "\x7f" "ELF not really\n", 0755);
    ::mkdir((dir / "folder").c_str(), 0755);

    // The code tells how far the start came: 2 with nothing to run, 3 when the search failed, 6
    // when exec() failed.
    const struct {
        aw::vector<awString::IString> args;
        int code;
        std::string message;
    } cases[] = {
        {aw::vector<awString::IString>(), 2, "no executable specified"},
        {argv({"no-such-program-vq"}), 3, "no-such-program-vq: program not found."},
        {argv({dir / "missing"}), 3, (dir / "missing") + ": program not found."},
        {argv({dir / "noexec"}), 3, (dir / "noexec") + ": program not found."},
        {argv({dir / "folder"}), 3, (dir / "folder") + ": program not found."},
        {argv({dir / "garbage"}), 6, "exec() failed: Exec format error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const awOS::ProcessManager::SyncResult r = manager().startSync(c.args, awOS::Filename());
        EXPECT_EQ(r.error.code(), c.code);
        EXPECT_EQ(std::string(r.error.message()), c.message);
        EXPECT_EQ(r.exitStatus, 0);
        // startAsync() must give the same answers, so it cannot return before the outcome of
        // exec() is known.
        const awUtil::Error e = manager().startAsync(c.args, awOS::Filename());
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(std::string(e.message()), c.message);
    }
    EXPECT_FALSE(hasChildren());
}

// Such an argument would reach the program empty: nothing starts.
TEST(awOSProcessManager, RefusesArgumentsThatCannotReachTheProgramWhole)
{
    awTest::TempFolder dir;
    // The script would create this file, so its absence shows that no program ran, whatever the
    // call returned.
    const std::string marker = dir / "started";
    // Puts the character in the middle of the text, before a "z", so that a check of only the last
    // character would miss it.
    const auto withCharacter = [](const wchar_t* text, wchar_t c) {
        awString::IString s(text);
        s.append(c);
        s.append(L"z");
        return s;
    };
    const struct {
        const char* name;
        // 0xD800 is the first surrogate, which stands for no character alone; 0x110000 is one past
        // the last code point, 0x10FFFF.
        awString::IString argument;
    } cases[] = {
        {"lone surrogate", withCharacter(L"a", wchar_t(0xD800))},
        {"beyond Unicode", withCharacter(L"", wchar_t(0x110000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::vector<awString::IString> args = argv({"sh", "-c", "touch \"$0\"", marker});
        // The message counts from 0 with the program itself: "sh", "-c", the script and the marker
        // are 0 to 3, so this is argument 4.
        args.push_back(c.argument);
        const awOS::ProcessManager::SyncResult r = manager().startSync(args, awOS::Filename());
        EXPECT_EQ(r.error.code(), 8);
        EXPECT_EQ(std::string(r.error.message()), "Argument 4 is not valid Unicode text.");
        EXPECT_EQ(r.exitStatus, 0);
        const awUtil::Error e = manager().startAsync(args, awOS::Filename());
        EXPECT_EQ(e.code(), 8);
        EXPECT_EQ(std::string(e.message()), "Argument 4 is not valid Unicode text.");
        EXPECT_FALSE(awTest::exists(marker));
    }
    // The same start with a sound last argument goes through.
    const awOS::ProcessManager::SyncResult r =
        manager().startSync(argv({"sh", "-c", "touch \"$0\"", marker, "fine"}), awOS::Filename());
    EXPECT_EQ(r.error.code(), 0);
    EXPECT_TRUE(awTest::exists(marker));
    EXPECT_FALSE(hasChildren());
}

TEST(awOSProcessManager, SearchesPath)
{
    awTest::TempFolder dir;
    ::mkdir((dir / "bin1").c_str(), 0755);
    ::mkdir((dir / "bin2").c_str(), 0755);
    ::mkdir((dir / "bin1/tool").c_str(), 0755);        // a folder is not a program
    // The status 7 tells this tool from any other the search might hit.
    writeScript(dir / "bin2/tool", "#!/bin/sh\nexit 7\n", 0755);
    // The empty entries, at the front and between the folders, must not end the search.
    const std::string path = "::" + (dir / "bin1") + "::" + (dir / "bin2") + ":/bin:/usr/bin";
    {
        awTest::ScopedEnv env("PATH", path.c_str());
        const awOS::ProcessManager::SyncResult r = manager().startSync(argv({"tool"}), awOS::Filename());
        EXPECT_EQ(r.error.code(), 0) << r.error.message();
        EXPECT_EQ(r.exitStatus, 7);

        auto* impl = dynamic_cast<awOS::ProcessManagerImpl*>(&manager());
        ASSERT_NE(impl, nullptr);
        awOS::Filename found;
        // The exit status shows that the right program ran; this shows the full path the search
        // settled on.
        ASSERT_EQ(impl->findExecutable(argv({"tool"}), found).code(), 0);
        EXPECT_EQ(std::string(found.path().asUTF8()), dir / "bin2/tool");
    }
    // Unset and empty are reported alike, while ":::" is set but names no folder. In each case
    // even "sh" is not found: there is no built-in search path to fall back on.
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {nullptr, "PATH environment variable not set."},
        {"", "PATH environment variable not set."},
        {":::", "PATH environment variable is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        awTest::ScopedEnv env("PATH", c.path);
        const awOS::ProcessManager::SyncResult r = manager().startSync(argv({"sh", "-c", "exit 0"}), awOS::Filename());
        EXPECT_EQ(r.error.code(), 3);
        EXPECT_EQ(std::string(r.error.message()), c.message);
        EXPECT_EQ(manager().startAsync(argv({"sh"}), awOS::Filename()).code(), 3);
    }
}

TEST(awOSProcessManager, RunsInTheWorkingFolderWithoutMovingTheCaller)
{
    awTest::TempFolder dir;
    ::mkdir((dir / "work").c_str(), 0755);
    // "where" is a relative name, so the file lands in the folder the script runs in, and its
    // content names that folder as well.
    writeScript(dir / "work/here", "#!/bin/sh\npwd > where\nexit 4\n", 0755);
    const std::string before = cwd();

    // A relative program is found from the working folder, as the child sees it.
    awOS::ProcessManager::SyncResult r = manager().startSync(argv({"./here"}), pmFolder(dir / "work"));
    EXPECT_EQ(r.error.code(), 0) << r.error.message();
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(awTest::readFile(dir / "work/where"), (dir / "work") + "\n");
    EXPECT_EQ(cwd(), before);

    // "sh" can be found, so the error can only come from the folder.
    r = manager().startSync(argv({"sh", "-c", "exit 0"}), pmFolder(dir / "missing"));
    EXPECT_EQ(r.error.code(), 7);
    EXPECT_EQ(std::string(r.error.message()),
              "Can't chdir() to " + (dir / "missing") + ".  Reason: No such file or directory");
    EXPECT_EQ(manager().startAsync(argv({"sh"}), pmFolder(dir / "missing")).code(), 7);
    EXPECT_EQ(cwd(), before);
}

TEST(awOSProcessManager, AsyncProgramsRunOnWithoutAParent)
{
    awTest::TempFolder dir;
    // The script writes the pid under a temporary name and renames it, so the file is complete
    // once it exists. "exec" lets sleep take over the shell's process, so "$$" stays the pid of
    // the running program. The 60 seconds bound how long it could linger.
    const std::string pidFile = dir / "pid";
    const awUtil::Error e = manager().startAsync(
        argv({"sh", "-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 60", pidFile}),
        awOS::Filename());
    ASSERT_EQ(e.code(), 0) << e.message();
    // The middle process is reaped and the program is nobody's child here.
    EXPECT_FALSE(hasChildren());

    // Up to 1000 pauses of 10 ms, about ten seconds; startAsync() does not wait for the script to
    // get this far.
    for (int i = 0; i < 1000 && !awTest::exists(pidFile); ++i)
        sleepBriefly();
    ASSERT_TRUE(awTest::exists(pidFile));
    const pid_t program = static_cast<pid_t>(std::stoi(awTest::readFile(pidFile)));
    ASSERT_GT(program, 0);
    // Signal 0 sends nothing; it only checks that the process exists and may be signalled.
    EXPECT_EQ(::kill(program, 0), 0);   // still running
    const std::string stat = awTest::readFile("/proc/" + std::to_string(program) + "/stat");
    // The name in parentheses may hold spaces and parentheses itself, so the fields are counted
    // from the last ")". From "42 (sleep) S 1 ..." this leaves "S 1 ...", and skipping two more
    // characters leaves the parent's pid, 1.
    const std::string afterName = stat.substr(stat.rfind(')') + 2);   // "S <ppid> ..."
    // Compared with this process rather than with 1, as an orphan may also be adopted by a
    // subreaper.
    EXPECT_NE(std::stoi(afterName.substr(2)), ::getpid());
    ::kill(program, SIGKILL);
}

TEST(awOSProcessManager, StartChildLeavesTheChildToTheCaller)
{
    auto* impl = dynamic_cast<awOS::ProcessManagerImpl*>(&manager());
    ASSERT_NE(impl, nullptr);
    int pid = -1;
    ASSERT_EQ(impl->startChild(argv({"sh", "-c", "exit 9"}), awOS::Filename(), pid).code(), 0);
    ASSERT_GT(pid, 0);
    int status = 0;
    // This works only for a direct child that nobody has reaped: otherwise waitpid() would fail
    // with ECHILD. The status is the raw one, to be taken apart with the macros.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
}

TEST(awOSProcessManager, FailedChildDoesNotFlushTheParentsBuffers)
{
    awTest::TempFolder dir;
    // It has the execute bit, so the search accepts it and the failure comes in exec(), when the
    // child already exists and has to end by itself.
    writeScript(dir / "garbage", "not a program\n", 0755);
    const std::string log = dir / "log";
    std::FILE* f = std::fopen(log.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("written once", f);   // still in the stream's buffer when the child is made
    const awOS::ProcessManager::SyncResult r = manager().startSync(argv({dir / "garbage"}), awOS::Filename());
    EXPECT_EQ(r.error.code(), 6);
    const awUtil::Error e = manager().startAsync(argv({dir / "garbage"}), awOS::Filename());
    EXPECT_EQ(e.code(), 6);
    std::fclose(f);
    // A forked child holds a copy of the unwritten buffer. If it left through exit(), that copy
    // would be flushed into the same file and the text would appear again for each failed start;
    // _exit() leaves it alone.
    EXPECT_EQ(awTest::readFile(log), "written once");
}

TEST(awOSProcessManager, WorksWhileAnotherThreadTakesChildSignals)
{
    // The thread layer blocks SIGCHLD in the main thread; a thread that runs with it unblocked
    // (and a handler installed) receives every SIGCHLD of the process.
    static std::atomic<int> signals{0};
    struct sigaction counting {}, previous {};
    // A lambda turns into a plain function pointer only without captures, which is why the counter
    // is static.
    counting.sa_handler = [](int) { signals.fetch_add(1); };
    ::sigemptyset(&counting.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &counting, &previous), 0);

    sigset_t chld, old;
    ::sigemptyset(&chld);
    ::sigaddset(&chld, SIGCHLD);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &chld, &old), 0);

    std::atomic<bool> stop{false};
    // A new thread inherits its creator's mask, here with SIGCHLD blocked, so the taker has to
    // unblock it for itself.
    std::thread taker([&stop] {
        sigset_t set;
        ::sigemptyset(&set);
        ::sigaddset(&set, SIGCHLD);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        while (!stop.load())
            sleepBriefly();
    });

    // A wait that relied on SIGCHLD reaching this thread could hang or lose the status here, since
    // the taker gets the signal first.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const awOS::ProcessManager::SyncResult r = manager().startSync(argv({"sh", "-c", "exit 3"}), awOS::Filename());
        EXPECT_EQ(r.error.code(), 0);
        EXPECT_EQ(r.exitStatus, 3);
    }
    awTest::TempFolder dir;
    ASSERT_EQ(manager().startAsync(argv({"sh", "-c", "exit 0"}), awOS::Filename()).code(), 0);

    // And from a thread that has SIGCHLD unblocked while the main thread has it blocked.
    awOS::ProcessManager::SyncResult fromThread;
    std::thread starter([&fromThread] {
        fromThread = manager().startSync(argv({"sh", "-c", "exit 5"}), awOS::Filename());
    });
    starter.join();
    // The join() above makes the other thread's write to fromThread visible here.
    EXPECT_EQ(fromThread.exitStatus, 5);

    // The taker sees this after at most one pause. It holds a reference to stop, so it has to be
    // joined while stop still exists.
    stop = true;
    taker.join();
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_FALSE(hasChildren());
}

TEST(awOSProcessManager, ProgramsStartWithNoSignalBlocked)
{
    // The calling thread blocks signals of its own; the program must not inherit them.
    sigset_t blocked, old;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGCHLD);
    ::sigaddset(&blocked, SIGTERM);
    ::sigaddset(&blocked, SIGUSR1);
    // A signal mask survives both fork() and exec(), so without a reset on the way the program
    // would start with these three blocked.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    awTest::TempFolder dir;
    const std::string out = dir / "mask";
    // "$$" is put in before exec replaces the shell with grep, which keeps the pid: grep reads the
    // status of its own process.
    const awOS::ProcessManager::SyncResult r =
        manager().startSync(argv({"sh", "-c", "exec grep SigBlk /proc/$$/status > \"$0\"", out}), awOS::Filename());
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The mask is already restored, so leaving the test here does not affect later ones.
    ASSERT_EQ(r.error.code(), 0) << r.error.message();
    // Signal n is bit n - 1 of the hexadecimal mask. With the usual Linux numbers SIGUSR1 (10),
    // SIGTERM (15) and SIGCHLD (17), an inherited mask would read 14200 at the end.
    EXPECT_EQ(awTest::readFile(out), "SigBlk:\t0000000000000000\n");
}

TEST(awOSProcessManager, WorksWhenChildSignalsAreIgnored)
{
    struct sigaction ignore {}, previous {}, after {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    // While SIGCHLD is ignored the kernel discards ended children and waitpid() fails with ECHILD.
    // Getting the 3 therefore takes another disposition during the call, and the sigaction() that
    // follows reads into "after" what the call left in force.
    const awOS::ProcessManager::SyncResult r = manager().startSync(argv({"sh", "-c", "exit 3"}), awOS::Filename());
    ::sigaction(SIGCHLD, &previous, &after);
    EXPECT_EQ(r.error.code(), 0);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(after.sa_handler, SIG_IGN);   // put back as it was
}
