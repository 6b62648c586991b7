#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ChildProcess, AFileSizeLimitRefusesTheWriteWithoutKillingTheChild)
{
    awTest::TempFolder folder;
    const std::string path = folder / "limited.bin";
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);

    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&path] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return 1;
            const std::string bytes(100, 'x');
            const ssize_t first = ::write(fd, bytes.data(), bytes.size());  // cut at the limit
            const ssize_t second = ::write(fd, bytes.data(), bytes.size()); // refused
            const int error = errno;
            ::close(fd);
            return first == 10 && second < 0 && error == EFBIG ? 0 : 2;
        },
        awTest::ChildLimits{10, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(awTest::readFile(path), std::string(10, 'x'));

    struct rlimit after;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_cur); // the test process keeps its own limit
}

TEST(ChildProcess, ReportsTheAnswerTheSignalAndAnEscapingException)
{
    const struct {
        const char* name;
        std::function<int()> body;
        int exitCode, signal;
    } cases[] = {
        {"answer", [] { return 7; }, 7, 0},
        {"low eight bits", [] { return 0x105; }, 5, 0},
        {"signal", [] { return ::raise(SIGKILL); }, -1, SIGKILL},
        {"exception", []() -> int { throw std::runtime_error("escaped"); }, 126, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const awTest::ChildOutcome outcome = awTest::runInChild(c.body);
        EXPECT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.signal, c.signal);
    }
}

TEST(ChildProcess, AnUnprivilegedChildRunsAsNobodyWhenTheTestIsRoot)
{
    const uid_t expected = ::geteuid() == 0 ? 65534 : ::geteuid();
    const awTest::ChildOutcome outcome =
        awTest::runInChild([expected] { return ::geteuid() == expected && ::getuid() == expected ? 0 : 1; },
                           awTest::ChildLimits{-1, true});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
}

// A child in a PID namespace of its own is process 1 there, and its answer comes back as any
// child's: made so directly, and as an unprivileged user (then in a user namespace of its own too).
TEST(ChildProcess, AChildInItsOwnPidNamespaceIsProcessOne)
{
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged);
        const awTest::ChildOutcome outcome =
            awTest::runInChild([] { return ::getpid() == 1 ? 7 : 1; }, awTest::ChildLimits{-1, unprivileged, true});
        if (!outcome.notRun.empty())
            GTEST_SKIP() << outcome.notRun;
        EXPECT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.exitCode, 7);
    }
}

// A held child stops where its body asks (the first time only) until the test releases it; its
// answer comes back then. One that ends without holding is not waited for.
TEST(ChildProcess, AHeldChildWaitsUntilReleased)
{
    awTest::TempFolder folder;
    const std::string path = folder / "after";
    awTest::HeldChild child([&path] {
        awTest::HeldChild::sHoldHere();
        awTest::writeFile(path, "x");
        awTest::HeldChild::sHoldHere();
        return 3;
    });
    ASSERT_TRUE(child.waitUntilHeld());
    EXPECT_FALSE(awTest::exists(path));
    EXPECT_EQ(child.release().exitCode, 3);
    EXPECT_TRUE(awTest::exists(path));

    awTest::HeldChild quick([] { return 4; });
    EXPECT_FALSE(quick.waitUntilHeld());
    EXPECT_EQ(quick.release().exitCode, 4);
}

// A pid a test keeps names its process only while that process runs: once it has ended (a zombie
// not yet reaped, or reaped and free for another process) or under another name, it is no longer
// the one to signal.
TEST(ChildProcess, AProcessRunsOnlyUnderItsNameAndUntilItEnds)
{
    const std::string ownName = [] {
        std::string comm = awTest::readFile("/proc/self/comm");
        return comm.empty() ? comm : comm.substr(0, comm.size() - 1);
    }();
    const pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0)
        ::_exit(0);
    // Ended, not yet waited for.
    for (int i = 0; i < 200 && awTest::processRunning(zombie, ownName); ++i)
        ::usleep(10000);
    struct Row {
        const char* what;
        pid_t pid;
        std::string name;
        bool running;
    };
    const Row rows[] = {
        {"this process under its name", ::getpid(), ownName, true},
        {"this process under another name", ::getpid(), "openbox", false},
        {"an ended child not yet reaped", zombie, ownName, false},
        {"no pid", 0, ownName, false},
        {"a negative pid", -1, ownName, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(awTest::processRunning(row.pid, row.name), row.running) << row.what;
    ASSERT_EQ(::waitpid(zombie, nullptr, 0), zombie);
    EXPECT_FALSE(awTest::processRunning(zombie, ownName)) << "a reaped child";
}
