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
#include <sched.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Sends signal to the process, as kill(1), a terminal or a session's stop does.
void sendToProcess(int signal) { (void)::kill(::getpid(), signal); }

// Waits until no quit signal sent is left in the process's queue: the one taker read them all. A
// signal sent before that could merge with one still waiting there.
bool waitUntilTaken()
{
    for (int i = 0; i < 1000; ++i) {
        sigset_t pending;
        if (::sigpending(&pending) != 0)
            return false;
        if (sigismember(&pending, SIGHUP) != 1 && sigismember(&pending, SIGINT) != 1 && sigismember(&pending, SIGTERM) != 1)
            return true;
        ::usleep(1000);
    }
    return false;
}

// Sends signal to the process; whether the taker then read it from the queue (what it does with it
// is done before it hears the loop's next news).
bool sentAndTaken(int signal)
{
    sendToProcess(signal);
    return waitUntilTaken();
}

// Sends signal to the process; whether the loop's wake came.
bool signalledAndWoken(int wake, int signal = SIGTERM)
{
    sendToProcess(signal);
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
        sendToProcess(SIGTERM);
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
        if (wake < 0 || !signalledAndWoken(wake))
            return 1;
        sendToProcess(SIGTERM);
        ::sleep(60);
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
        sendToProcess(SIGTERM);
        ::sleep(60);
        return 3;
    });
    ASSERT_TRUE(second.ran);
    EXPECT_EQ(second.signal, SIGTERM);
}

// The loop's thread waits, idle, for work on another thread (a save on the background worker)
// when the signal comes: work that uses processor time, writes, or waits for storage to take a
// flush (slow storage: a USB stick, a network share) is waited for past any number of grace
// periods, then the quit goes on; so is work that computes on a machine too busy to give it a
// processor (here it has the lowest priority, on one processor that another thread keeps busy);
// work that does none of these is taken for blocked.
TEST(awOSQuitSignals, WorkOnAnotherThreadIsWaitedForWhileItProgresses)
{
    enum class Work { eComputing, eComputingStarved, eWritingSlowly, eFlushingToSlowStorage, eBlocked };
    struct Case {
        Work work;
        int signal;
    };
    for (const Case c : {Case{Work::eComputing, 0}, Case{Work::eComputingStarved, 0}, Case{Work::eWritingSlowly, 0},
                         Case{Work::eFlushingToSlowStorage, 0}, Case{Work::eBlocked, SIGTERM}}) {
        SCOPED_TRACE(static_cast<int>(c.work));
        const awTest::ChildOutcome outcome = awTest::runInChild([&c] {
            const int wake = installQuitSignals(kGraceMilliseconds);
            if (wake < 0)
                return 1;
            const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            (void)awOS::Storage::sSetSyncFunction(slowestSync);
            // The processor the starved worker and the thread keeping it busy share.
            cpu_set_t one;
            CPU_ZERO(&one);
            if (::sched_getaffinity(0, sizeof one, &one) != 0)
                return 2;
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &one))
                ++first;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            // The busy thread is no work the loop waits for: it ends before the worker says its
            // work ended, so the loop's wait afterwards is for nothing but the worker's thread.
            std::atomic<bool> worked{false}, busyEnded{c.work != Work::eComputingStarved}, started{false};
            std::thread busy;
            if (c.work == Work::eComputingStarved)
                busy = std::thread([&one, &worked, &busyEnded] {
                    (void)::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
                    volatile unsigned spin = 0;
                    while (!worked.load())
                        spin = spin + 1;
                    busyEnded = true;
                });
            std::thread worker([&c, sink, &one, &worked, &busyEnded, &started] {
                awOS::QuitSignals::sWorkStarted();
                started = true;
                if (c.work == Work::eComputingStarved) {
                    sched_param lowest{};
                    if (::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) != 0 ||
                        ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &lowest) != 0)
                        std::_Exit(2);
                }
                // More periods than a busy loop thread is ever given.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(15 * kGraceMilliseconds);
                volatile unsigned spin = 0;
                while (std::chrono::steady_clock::now() < until) {
                    if (c.work == Work::eComputing || c.work == Work::eComputingStarved) {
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
                worked = true;
                while (!busyEnded.load())
                    spin = spin + 1;
                awOS::QuitSignals::sWorkEnded();
            });
            // The signal comes while the work is under way.
            while (!started.load())
                std::this_thread::yield();
            sendToProcess(SIGTERM);
            worker.join();
            if (busy.joinable())
                busy.join();
            awOS::QuitSignals::sUninstall();
            return 0;
        });
        ASSERT_TRUE(outcome.ran);
        EXPECT_EQ(outcome.exitCode == 2, false) << "the worker could not be given the lowest priority";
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

// A hang-up (the terminal closing, the session ending) is a quit signal that neither insists nor
// counts toward insisting: only a SIGTERM or SIGINT after an earlier SIGTERM or SIGINT of the same
// quit (not one pending together with it) ends the process at once. So a hang-up with SIGTERM or
// SIGINT, in either order, together or apart, is one quit; a signal the person sends after them
// still ends it at once. A program started with hang-ups ignored keeps ignoring them.
TEST(awOSQuitSignals, AHangUpQuitsButNeverInsists)
{
    struct Case {
        const char* name;
        std::vector<int> pendingAtStart;   // sent before the handlers are installed: pending together
        std::function<int(int wake)> body; // after the handlers are installed
        int signal;                        // what ends the process; 0: it exits normally
    };
    const Case table[] = {
        {"a hang-up, the loop blocked", {},
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP))
                 return 2;
             for (;;)
                 ::pause();
         },
         SIGHUP},
        {"a hang-up after SIGTERM", {},
         [](int wake) {
             if (!signalledAndWoken(wake, SIGTERM))
                 return 2;
             sendToProcess(SIGHUP);
             return waitUntilTaken() ? 0 : 4;
         },
         0},
        {"a second hang-up", {},
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP))
                 return 2;
             sendToProcess(SIGHUP);
             return waitUntilTaken() ? 0 : 4;
         },
         0},
        {"SIGTERM and a hang-up together", {SIGTERM, SIGHUP},
         [](int wake) { return quitSignalsWoken(wake) && waitUntilTaken() ? 0 : 2; }, 0},
        {"SIGTERM and a hang-up back to back", {},
         [](int wake) {
             sendToProcess(SIGTERM);
             sendToProcess(SIGHUP);
             return quitSignalsWoken(wake) && waitUntilTaken() ? 0 : 2;
         },
         0},
        {"SIGTERM and a hang-up together, then SIGTERM", {SIGTERM, SIGHUP},
         [](int wake) {
             if (!quitSignalsWoken(wake) || !waitUntilTaken())
                 return 2;
             sendToProcess(SIGTERM);
             ::sleep(60);
             return 3;
         },
         SIGTERM},
        // The hang-up already taken (the wake comes after it) when the other is sent.
        {"a hang-up taken, then SIGTERM", {},
         [](int wake) { return signalledAndWoken(wake, SIGHUP) && sentAndTaken(SIGTERM) ? 0 : 2; }, 0},
        {"a hang-up taken, then SIGINT", {},
         [](int wake) { return signalledAndWoken(wake, SIGHUP) && sentAndTaken(SIGINT) ? 0 : 2; }, 0},
        {"a hang-up taken, then SIGTERM, then SIGTERM again", {},
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP) || !sentAndTaken(SIGTERM))
                 return 2;
             sendToProcess(SIGTERM);
             ::sleep(60);
             return 3;
         },
         SIGTERM},
        {"a hang-up, SIGINT and SIGTERM together", {SIGHUP, SIGINT, SIGTERM},
         [](int wake) { return quitSignalsWoken(wake) && waitUntilTaken() ? 0 : 2; }, 0},
        {"a hang-up and SIGTERM, cancelled at the prompt, then SIGTERM is a first again", {},
         [](int wake) {
             if (!signalledAndWoken(wake, SIGHUP) || !sentAndTaken(SIGTERM))
                 return 2;
             awOS::QuitSignals::sAsking();
             awOS::QuitSignals::sQuitCancelled();
             return signalledAndWoken(wake, SIGTERM) && waitUntilTaken() ? 0 : 3;
         },
         0},
        {"together, cancelled at the prompt, then SIGTERM is a first again", {SIGTERM, SIGHUP},
         [](int wake) {
             if (!quitSignalsWoken(wake) || !waitUntilTaken())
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
            if (!c.pendingAtStart.empty()) {
                // Nobody takes them yet: both wait in the process's queue.
                sigset_t quit;
                sigemptyset(&quit);
                for (const int signal : c.pendingAtStart)
                    sigaddset(&quit, signal);
                (void)::pthread_sigmask(SIG_BLOCK, &quit, nullptr);
                for (const int signal : c.pendingAtStart)
                    sendToProcess(signal);
            }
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

    const awTest::ChildOutcome ignored = awTest::runInChild([] {
        std::signal(SIGHUP, SIG_IGN);
        const int wake = installQuitSignals(kGraceMilliseconds);
        if (wake < 0)
            return 1;
        sendToProcess(SIGHUP);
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

// SIGTERM and SIGHUP sent back to back, in either order (a session's stop; a terminal hanging up as
// it ends, then the session's SIGTERM), are one quit every time, whichever thread the kernel would
// give each to and however busy the other threads are: threads made after the signals were taken
// on one thread (as every thread of the program is), and threads made before that do not block
// them. With the first, a SIGTERM sent after the pair still ends the process at once.
TEST(awOSQuitSignals, SignalsSentTogetherAreOneQuitWhateverThreadsThereAre)
{
    constexpr int kRuns = 30;
    constexpr int kBusyThreads = 4;
    struct Case {
        const char* name;
        bool threadsBeforeTaking; // made before the installation, the quit signals unblocked in them
        bool hangUpFirst;         // SIGHUP sent first, then SIGTERM
        int signal;               // what ends the process once the pair was taken and SIGTERM sent; 0: not asked
    };
    for (const Case c : {Case{"threads made after", false, false, SIGTERM},
                         Case{"threads that do not block them", true, false, 0},
                         Case{"threads made after, the hang-up first", false, true, SIGTERM},
                         Case{"threads that do not block them, the hang-up first", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        int ended = 0;
        for (int run = 0; run < kRuns; ++run) {
            const awTest::ChildOutcome outcome = awTest::runInChild([&c] {
                std::atomic<bool> done{false};
                std::vector<std::thread> busy;
                // Busy in and out of the kernel, as a program's threads are: each return from a
                // call may take a signal waiting for the process, when it does not block it.
                const auto spin = [&done] {
                    sigset_t mask;
                    (void)::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
                    while (!done)
                        (void)::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
                };
                if (c.threadsBeforeTaking)
                    for (int i = 0; i < kBusyThreads; ++i)
                        busy.emplace_back(spin);
                const int wake = installQuitSignals(60 * 1000);
                if (wake < 0)
                    return 1;
                if (!c.threadsBeforeTaking)
                    for (int i = 0; i < kBusyThreads; ++i)
                        busy.emplace_back(spin);
                // Sent from another process, as a session's stop sends them, while the loop's
                // thread waits.
                const pid_t self = ::getpid();
                const pid_t sender = ::fork();
                if (sender == 0) {
                    (void)::kill(self, c.hangUpFirst ? SIGHUP : SIGTERM);
                    (void)::kill(self, c.hangUpFirst ? SIGTERM : SIGHUP);
                    ::_exit(0);
                }
                const bool woken = sender > 0 && quitSignalsWoken(wake) && waitUntilTaken();
                if (sender > 0)
                    (void)::waitpid(sender, nullptr, 0);
                // Time for a wrong end to show.
                ::usleep(20 * 1000);
                if (woken && c.signal != 0) {
                    sendToProcess(SIGTERM);
                    ::usleep(2000 * 1000);
                }
                done = true;
                for (std::thread& t : busy)
                    t.join();
                if (!woken)
                    return 2;
                if (c.signal != 0)
                    return 3;
                awOS::QuitSignals::sUninstall();
                return 0;
            });
            ASSERT_TRUE(outcome.ran);
            if (outcome.signal == c.signal && outcome.exitCode == (c.signal == 0 ? 0 : -1))
                continue;
            ++ended;
            ADD_FAILURE() << "run " << run << ": ended by signal " << outcome.signal << ", status "
                          << outcome.exitCode << " (2: never woken; 3: SIGTERM after the pair did not end it)";
        }
        EXPECT_EQ(ended, 0) << "of " << kRuns;
    }
}

// A program this one starts through fork (the desktop's URL opener, a browser, a crash report's
// sender) starts with the quit signals as they were before they were taken: not blocked, so that
// it can be ended and asked to quit as any other.
TEST(awOSQuitSignals, AProgramStartedThroughForkGetsThemUnblocked)
{
    const awTest::ChildOutcome outcome = awTest::runInChild([] {
        if (!awOS::QuitSignals::sTakeOnOneThread())
            return 1;
        sigset_t mine;
        if (::pthread_sigmask(SIG_BLOCK, nullptr, &mine) != 0 || sigismember(&mine, SIGTERM) != 1)
            return 2;
        const pid_t child = ::fork();
        if (child == 0) {
            sigset_t its;
            (void)::pthread_sigmask(SIG_BLOCK, nullptr, &its);
            for (const int signal : {SIGHUP, SIGINT, SIGTERM})
                if (sigismember(&its, signal) == 1)
                    ::_exit(10 + signal);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return 3;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
    });
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0) << "10 + the signal still blocked in the child";
}

// Taken on one thread from the start of the program, before the handlers are installed: a quit
// signal does what it did before, its default action ending the program, an ignored one (SIGINT
// for a program a shell started in the background) changing nothing.
TEST(awOSQuitSignals, BeforeTheInstallationASignalDoesWhatItsDispositionSays)
{
    const awTest::ChildOutcome outcome = awTest::runInChild([] {
        std::signal(SIGINT, SIG_IGN);
        if (!awOS::QuitSignals::sTakeOnOneThread())
            return 1;
        sendToProcess(SIGINT);
        if (!waitUntilTaken())
            return 2;
        ::usleep(200 * 1000);
        sendToProcess(SIGTERM);
        ::sleep(60);
        return 3;
    });
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.signal, SIGTERM) << "status " << outcome.exitCode << " (3: SIGTERM did not end it)";
}
