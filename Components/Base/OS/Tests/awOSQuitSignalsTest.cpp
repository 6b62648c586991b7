#include "awOSQuitSignals.h"

#include "awTestChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kGraceMilliseconds = 300;

// Waits up to a second for the wake byte on fd; true when it came.
bool quitSignalsWoken(int fd)
{
    pollfd waiting{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&waiting, 1, 1000) == 1 && ::read(fd, &byte, 1) == 1;
}

} // namespace

TEST(awOSQuitSignals, ALoopThatNeverTakesTheSignalIsEndedByIt)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const awTest::ChildOutcome outcome = awTest::runInChild([signal] {
            int wake[2];
            if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], kGraceMilliseconds))
                return 1;
            (void)::raise(signal);
            if (!quitSignalsWoken(wake[0]))
                return 2;
            // The main thread blocked for good, as on a FIFO nobody writes.
            for (;;)
                ::pause();
        });
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.signal, signal);
    }
}

TEST(awOSQuitSignals, AQuitTakenInTimeEndsNormallyAndASecondSignalAtOnce)
{
    const awTest::ChildOutcome taken = awTest::runInChild([] {
        int wake[2];
        if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], kGraceMilliseconds))
            return 1;
        (void)::raise(SIGTERM);
        if (!quitSignalsWoken(wake[0]))
            return 2;
        awOS::QuitSignals::sUninstall();
        // Past the grace period: the watchdog was stopped with the quit.
        ::usleep(2 * kGraceMilliseconds * 1000);
        return 0;
    });
    ASSERT_TRUE(taken.ran);
    EXPECT_EQ(taken.signal, 0);
    EXPECT_EQ(taken.exitCode, 0);

    // A loop thread still working past the grace period (a slow start) is given more time.
    const awTest::ChildOutcome busy = awTest::runInChild([] {
        int wake[2];
        if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], kGraceMilliseconds))
            return 1;
        (void)::raise(SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kGraceMilliseconds);
        volatile unsigned spin = 0;
        while (std::chrono::steady_clock::now() < until)
            spin = spin + 1;
        awOS::QuitSignals::sUninstall();
        return 0;
    });
    ASSERT_TRUE(busy.ran);
    EXPECT_EQ(busy.signal, 0);
    EXPECT_EQ(busy.exitCode, 0);

    const awTest::ChildOutcome twice = awTest::runInChild([] {
        int wake[2];
        if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], 60 * 1000))
            return 1;
        (void)::raise(SIGTERM);
        (void)::raise(SIGTERM);
        return 3;
    });
    ASSERT_TRUE(twice.ran);
    EXPECT_EQ(twice.signal, SIGTERM);
}
