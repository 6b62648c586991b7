#include "awOSQuitSignals.h"

#include "awOSStorage.h"

#include "awTestChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <thread>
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

// Installs the handlers with the grace period; the read end of the wake pipe, -1 when they could
// not be.
int installQuitSignals(int graceMilliseconds)
{
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK) != 0 || !awOS::QuitSignals::sInstall(wake[1], graceMilliseconds))
        return -1;
    return wake[0];
}

// Sends signal to the process; whether the loop's wake came.
bool signalledAndWoken(int wake, int signal = SIGTERM)
{
    (void)::raise(signal);
    return quitSignalsWoken(wake);
}

// A flush to storage that answers only after more grace periods than a busy loop thread is ever
// given, using no processor time meanwhile.
int slowestSync(int)
{
    ::usleep(15 * kGraceMilliseconds * 1000);
    return 0;
}

} // namespace

TEST(awOSQuitSignals, ALoopThatNeverTakesTheSignalIsEndedByIt)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const awTest::ChildOutcome outcome = awTest::runInChild([signal] {
            const int wake = installQuitSignals(kGraceMilliseconds);
            if (wake < 0 || !signalledAndWoken(wake, signal))
                return 1;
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
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0 || !signalledAndWoken(wake))
            return 1;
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
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0)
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
        const int wake = installQuitSignals(60 * 1000);
        if (wake < 0)
            return 1;
        (void)::raise(SIGTERM);
        (void)::raise(SIGTERM);
        return 3;
    });
    ASSERT_TRUE(twice.ran);
    EXPECT_EQ(twice.signal, SIGTERM);
}

// The person asked at the quit answers Cancel: the program keeps running however long it then
// stays idle, and the next signal is a first one again (it asks again instead of ending the
// process). An answer that lets the quit go on brings the grace periods back.
TEST(awOSQuitSignals, AQuitCancelledAtThePromptKeepsTheProgramAndTheNextSignalAsksAgain)
{
    const awTest::ChildOutcome cancelled = awTest::runInChild([] {
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0)
            return 1;
        for (int round = 0; round < 2; ++round) {
            if (!signalledAndWoken(wake))
                return 2;
            // The prompt is up, the loop idle, for longer than a grace period.
            awOS::QuitSignals::sAsking();
            ::usleep(3 * kGraceMilliseconds * 1000);
            awOS::QuitSignals::sQuitCancelled();
            ::usleep(3 * kGraceMilliseconds * 1000);
        }
        awOS::QuitSignals::sUninstall();
        return 0;
    });
    ASSERT_TRUE(cancelled.ran);
    EXPECT_EQ(cancelled.signal, 0);
    EXPECT_EQ(cancelled.exitCode, 0);

    const awTest::ChildOutcome goesOn = awTest::runInChild([] {
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0 || !signalledAndWoken(wake))
            return 1;
        awOS::QuitSignals::sAsking();
        ::usleep(2 * kGraceMilliseconds * 1000);
        awOS::QuitSignals::sQuitGoesOn();
        // The shutdown then blocks for good.
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(goesOn.ran);
    EXPECT_EQ(goesOn.signal, SIGTERM);

    // A second signal while the prompt is up ends the process at once.
    const awTest::ChildOutcome second = awTest::runInChild([] {
        const int wake = installQuitSignals(60 * 1000);
        if (wake < 0 || !signalledAndWoken(wake))
            return 1;
        awOS::QuitSignals::sAsking();
        (void)::raise(SIGTERM);
        return 3;
    });
    ASSERT_TRUE(second.ran);
    EXPECT_EQ(second.signal, SIGTERM);
}

// The loop's thread waits, idle, for work on another thread (a save on the background worker)
// when the signal comes: work that uses processor time, writes, or waits for storage to take a
// flush (slow storage: a USB stick, a network share) is waited for past any number of grace
// periods, then the quit goes on; work that does none of these is taken for blocked.
TEST(awOSQuitSignals, WorkOnAnotherThreadIsWaitedForWhileItProgresses)
{
    enum class Work { eComputing, eWritingSlowly, eFlushingToSlowStorage, eBlocked };
    struct Case {
        Work work;
        int signal;
    };
    for (const Case c : {Case{Work::eComputing, 0}, Case{Work::eWritingSlowly, 0}, Case{Work::eFlushingToSlowStorage, 0},
                         Case{Work::eBlocked, SIGTERM}}) {
        SCOPED_TRACE(static_cast<int>(c.work));
        const awTest::ChildOutcome outcome = awTest::runInChild([&c] {
            const int wake = installQuitSignals(kGraceMilliseconds);
            if (wake < 0)
                return 1;
            const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            (void)awOS::Storage::sSetSyncFunction(slowestSync);
            std::thread worker([&c, sink] {
                awOS::QuitSignals::sWorkStarted();
                // More periods than a busy loop thread is ever given.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(15 * kGraceMilliseconds);
                volatile unsigned spin = 0;
                while (std::chrono::steady_clock::now() < until) {
                    if (c.work == Work::eComputing) {
                        spin = spin + 1;
                    } else if (c.work == Work::eWritingSlowly) {
                        (void)!::write(sink, "row", 3);
                        ::usleep(100 * 1000);
                    } else if (c.work == Work::eFlushingToSlowStorage) {
                        // One flush that storage answers only after the whole time.
                        (void)awOS::Storage::sSync(sink);
                    } else {
                        ::usleep(100 * 1000);
                    }
                }
                awOS::QuitSignals::sWorkEnded();
            });
            (void)::raise(SIGTERM);
            worker.join();
            awOS::QuitSignals::sUninstall();
            return 0;
        });
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(outcome.exitCode, c.signal == 0 ? 0 : -1);
    }
}

// The quit went on and the shutdown writes the user's files on the loop's own thread: a flush
// that storage answers only after many grace periods is waited for; a second signal meanwhile
// still ends the process at once.
TEST(awOSQuitSignals, TheLoopsOwnFlushToSlowStorageIsWaitedFor)
{
    for (const bool secondSignal : {false, true}) {
        SCOPED_TRACE(secondSignal);
        const awTest::ChildOutcome outcome = awTest::runInChild([secondSignal] {
            const int wake = installQuitSignals(kGraceMilliseconds);
            if (wake < 0 || !signalledAndWoken(wake))
                return 1;
            if (secondSignal)
                std::thread([] {
                    ::usleep(3 * kGraceMilliseconds * 1000);
                    (void)::kill(::getpid(), SIGTERM);
                }).detach();
            const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            (void)awOS::Storage::sSetSyncFunction(slowestSync);
            if (!awOS::Storage::sSync(sink))
                return 2;
            awOS::QuitSignals::sUninstall();
            return 0;
        });
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.signal, secondSignal ? SIGTERM : 0);
        EXPECT_EQ(outcome.exitCode, secondSignal ? -1 : 0);
    }
}

// A save in flight when the signal comes, asleep for many grace periods wherever it waits (no
// processor time, no byte written, no storage call: a network share that answers late): the quit
// waits for it on whichever thread it runs, then goes on under the grace periods again with a
// whole period from the save's end, so a loop that then blocks is still ended. A second signal during the save ends the process at once.
TEST(awOSQuitSignals, ASaveInFlightIsWaitedForWhateverItWaitsOn)
{
    enum class Then { eQuits, eBlocks, eSecondSignal };
    struct Case {
        const char* name;
        bool onLoopThread;
        Then then;
        int signal;   // what ends the process; 0: it exits normally
    };
    for (const Case c : {Case{"on a worker, then the quit", false, Then::eQuits, 0},
                         Case{"on the loop's thread, then the quit", true, Then::eQuits, 0},
                         Case{"on a worker, then the loop blocks", false, Then::eBlocks, SIGTERM},
                         Case{"on a worker, a second signal", false, Then::eSecondSignal, SIGTERM},
                         Case{"on the loop's thread, a second signal", true, Then::eSecondSignal, SIGTERM}}) {
        SCOPED_TRACE(c.name);
        const awTest::ChildOutcome outcome = awTest::runInChild([&c] {
            const int wake = installQuitSignals(kGraceMilliseconds);
            if (wake < 0)
                return 1;
            const auto save = [&c] {
                const awOS::QuitSignals::SaveInFlight inFlight;
                if (c.then == Then::eSecondSignal)
                    std::thread([] {
                        ::usleep(3 * kGraceMilliseconds * 1000);
                        (void)::kill(::getpid(), SIGTERM);
                    }).detach();
                // Asleep, using no processor time, for several periods: a program doing nothing
                // else is taken for blocked after one. It ends a quarter period before a period
                // would end (they run from the signal).
                ::usleep((5 * kGraceMilliseconds - kGraceMilliseconds / 4) * 1000);
            };
            if (!signalledAndWoken(wake))
                return 2;
            if (c.onLoopThread) {
                save();
            } else {
                std::thread worker(save);
                worker.join();
            }
            if (c.then == Then::eBlocks)
                for (;;)
                    ::pause();
            // The quit goes on idle for half a period more than was left of the one the save
            // ended in: it has a whole period again.
            ::usleep(kGraceMilliseconds / 2 * 1000);
            awOS::QuitSignals::sUninstall();
            return 0;
        });
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(outcome.exitCode, c.signal == 0 ? 0 : -1);
    }
}

// A hang-up (the terminal closing, the session ending) is a quit signal, but never the one that
// ends the process at once: neither after another quit signal nor together with one (a session's
// stop sends SIGTERM and SIGHUP at once; pending together, SIGHUP is delivered first, and the
// SIGTERM with it is part of the same quit). A signal the person sends after them still ends it
// at once. A program started with hang-ups ignored keeps ignoring them.
TEST(awOSQuitSignals, AHangUpQuitsButNeverInsists)
{
    // Sends the signals at once: each is pending before the first is delivered.
    const auto together = [](std::initializer_list<int> signals) {
        sigset_t blocked, was;
        sigemptyset(&blocked);
        for (const int signal : signals)
            sigaddset(&blocked, signal);
        (void)::pthread_sigmask(SIG_BLOCK, &blocked, &was);
        for (const int signal : signals)
            (void)::pthread_kill(::pthread_self(), signal);
        (void)::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    };
    struct Case {
        const char* name;
        std::function<int(int wake)> body; // after the handlers are installed
        int signal;                        // what ends the process; 0: it exits normally
    };
    const Case table[] = {
        {"a hang-up, the loop blocked",
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP))
                 return 2;
             for (;;)
                 ::pause();
         },
         SIGHUP},
        {"a hang-up after SIGTERM",
         [](int wake) {
             if (!signalledAndWoken(wake, SIGTERM))
                 return 2;
             (void)::raise(SIGHUP);
             return 0;
         },
         0},
        {"a second hang-up",
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP))
                 return 2;
             (void)::raise(SIGHUP);
             return 0;
         },
         0},
        {"SIGTERM and a hang-up together",
         [&together](int wake) {
             together({SIGTERM, SIGHUP});
             return quitSignalsWoken(wake) ? 0 : 2;
         },
         0},
        {"SIGTERM and a hang-up together, then SIGTERM",
         [&together](int wake) {
             together({SIGTERM, SIGHUP});
             if (!quitSignalsWoken(wake))
                 return 2;
             (void)::raise(SIGTERM);
             return 0;
         },
         SIGTERM},
        {"a hang-up, then SIGINT",
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP))
                 return 2;
             (void)::raise(SIGINT);
             return 0;
         },
         SIGINT},
        {"together, cancelled at the prompt, then SIGTERM is a first again",
         [&together](int wake) {
             together({SIGTERM, SIGHUP});
             if (!quitSignalsWoken(wake))
                 return 2;
             awOS::QuitSignals::sAsking();
             awOS::QuitSignals::sQuitCancelled();
             return signalledAndWoken(wake, SIGTERM) ? 0 : 3;
         },
         0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const awTest::ChildOutcome outcome = awTest::runInChild([&c] {
            const int wake = installQuitSignals(kGraceMilliseconds);
            if (wake < 0)
                return 1;
            const int result = c.body(wake);
            if (result != 0)
                return result;
            awOS::QuitSignals::sUninstall();
            return 0;
        });
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(outcome.exitCode, c.signal == 0 ? 0 : -1);
    }

    // The kernel gives a signal sent to the process to any thread that does not block it: each is
    // taken on the loop's thread all the same, so that two sent together are seen together there.
    const awTest::ChildOutcome elsewhere = awTest::runInChild([] {
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0)
            return 1;
        std::atomic<bool> done{false};
        std::thread other([&done] {
            while (!done)
                ::usleep(10000);
        });
        sigset_t quit, was;
        sigemptyset(&quit);
        for (const int signal : {SIGHUP, SIGTERM})
            sigaddset(&quit, signal);
        (void)::pthread_sigmask(SIG_BLOCK, &quit, &was);
        (void)::kill(::getpid(), SIGTERM);
        (void)::kill(::getpid(), SIGHUP);
        pollfd waiting{wake, POLLIN, 0};
        const bool takenElsewhere = ::poll(&waiting, 1, 300) == 1;
        (void)::pthread_sigmask(SIG_SETMASK, &was, nullptr);
        done = true;
        other.join();
        if (takenElsewhere)
            return 2;
        if (!quitSignalsWoken(wake))
            return 3;
        awOS::QuitSignals::sUninstall();
        return 0;
    });
    ASSERT_TRUE(elsewhere.ran);
    EXPECT_EQ(elsewhere.signal, 0);
    EXPECT_EQ(elsewhere.exitCode, 0) << "2: taken on another thread; 3: never taken";

    const awTest::ChildOutcome ignored = awTest::runInChild([] {
        std::signal(SIGHUP, SIG_IGN);
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0)
            return 1;
        (void)::raise(SIGHUP);
        if (quitSignalsWoken(wake))
            return 2;
        awOS::QuitSignals::sUninstall();
        struct sigaction now {};
        return ::sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == SIG_IGN ? 0 : 3;
    });
    ASSERT_TRUE(ignored.ran);
    EXPECT_EQ(ignored.signal, 0);
    EXPECT_EQ(ignored.exitCode, 0);
}
