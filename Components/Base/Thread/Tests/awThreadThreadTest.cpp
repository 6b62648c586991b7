#include "awThreadCondition.h"
#include "awThreadMutexOp.h"
#include "awThreadThread.h"
#include "awThreadTestSupport.h"
#include "awThreadThreadImpl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

bool childSignalBlockedHere()
{
    sigset_t set;
    sigemptyset(&set);
    pthread_sigmask(SIG_BLOCK, nullptr, &set);
    return sigismember(&set, SIGCHLD) == 1;
}

int failCreateAgain(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*)
{
    return EAGAIN;
}

}  // namespace

TEST(awThreadThread, WaitOnAThreadNeverStartedFails)
{
    awThread::Thread thread;
    awUtil::Error const error = thread.wait();
    EXPECT_EQ(error.code(), 2);
    EXPECT_STREQ(error.message(), "cannot wait for a stopped thread");
}

TEST(awThreadThread, FunctionBodyRunsWithItsArgumentAndJoinsOnce)
{
    int value = 0;
    awThread::Thread thread([](void* argument) { *static_cast<int*>(argument) = 42; }, &value);
    EXPECT_EQ(thread.getSignal(), nullptr);
    ASSERT_EQ(thread.start().code(), 0);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.wait().code(), 0);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.wait().code(), 2);
}

TEST(awThreadThread, SignalBodyCallsConnectionsNewestFirst)
{
    std::vector<int> calls;
    awRTB::SignalClient client;
    awThread::Thread thread;
    ASSERT_NE(thread.getSignal(), nullptr);
    thread.getSignal()->connect(client, [&]() { calls.push_back(1); });
    thread.getSignal()->connect(client, [&]() { calls.push_back(2); });
    thread.getSignal()->connect(client, [&]() { calls.push_back(3); });
    ASSERT_EQ(thread.start().code(), 0);
    EXPECT_EQ(thread.getSignal(), nullptr);  // handed to the thread
    ASSERT_EQ(thread.wait().code(), 0);
    EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));
}

TEST(awThreadThread, StartedThreadsHaveTheChildSignalBlocked)
{
    bool blockedInThread = false;
    awThread::Thread thread([](void* result) { *static_cast<bool*>(result) = childSignalBlockedHere(); },
                            &blockedInThread);
    EXPECT_TRUE(childSignalBlockedHere());  // the constructing thread, from the first Thread on
    ASSERT_EQ(thread.start().code(), 0);
    ASSERT_EQ(thread.wait().code(), 0);
    EXPECT_TRUE(blockedInThread);
}

namespace {

void unblockChildSignalHere()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// In a process that has made no Thread yet: the first construction blocks SIGCHLD in the
// constructing thread, and later constructions, on any thread, leave the mask alone.
[[noreturn]] void constructThreadsInAFreshProcess()
{
    threadTest::ChildChecks check;
    unblockChildSignalHere();  // the mask is inherited from the parent test process
    check.expect(!childSignalBlockedHere(), "unblocked before the first Thread");
    {
        awThread::Thread first;
        check.expect(childSignalBlockedHere(), "the first Thread blocks SIGCHLD here");
    }
    std::thread([&check]() {
        unblockChildSignalHere();
        awThread::Thread later([](void*) {}, nullptr);
        check.expect(!childSignalBlockedHere(), "a later Thread leaves another thread's mask alone");
    }).join();
    check.exit();
}

}  // namespace

TEST(awThreadThread, OnlyTheFirstThreadMadeInTheProcessBlocksTheChildSignal)
{
    // Earlier tests have made Threads, so this runs in a fresh copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(constructThreadsInAFreshProcess(), testing::ExitedWithCode(0), "all checks held");
}

TEST(awThreadThread, DestroyingARunningThreadLetsItFinish)
{
    struct Shared {
        threadTest::Latch go;
        threadTest::Latch finished;
        bool ran = false;
    } shared;
    {
        awThread::Thread thread(
            [](void* argument) {
                auto* s = static_cast<Shared*>(argument);
                s->go.waitOpen();
                s->ran = true;
                s->finished.open();
            },
            &shared);
        ASSERT_EQ(thread.start().code(), 0);
    }  // destroyed while the body waits
    shared.go.open();
    shared.finished.waitOpen();
    EXPECT_TRUE(shared.ran);
}

TEST(awThreadThread, StartFailureReportsTheSystemError)
{
    awThread::ThreadImpl::setCreateFunction(&failCreateAgain);
    int called = 0;
    awRTB::SignalClient client;
    awThread::Thread thread;
    thread.getSignal()->connect(client, [&]() { ++called; });
    awUtil::Error const error = thread.start();
    awThread::ThreadImpl::setCreateFunction(nullptr);

    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(std::string(error.message()), std::string("pthread_create() failed: ") + std::strerror(EAGAIN));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.wait().code(), 2);
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(client.hasConnections());  // the body signal was released with its connection
}

TEST(awThreadThread, SecondStartWhileRunningIsRefused)
{
    threadTest::Latch go;
    awThread::Thread thread([](void* latch) { static_cast<threadTest::Latch*>(latch)->waitOpen(); }, &go);
    ASSERT_EQ(thread.start().code(), 0);
    awUtil::Error const again = thread.start();
    EXPECT_EQ(again.code(), 3);
    EXPECT_STREQ(again.message(), "thread already started");
    go.open();
    EXPECT_EQ(thread.wait().code(), 0);
}

TEST(awThreadThread, BodiesEndingByPthreadExitOrAnExceptionAreJoinedAndReleased)
{
    // pthread_exit() unwinds the body's frames; the thread layer must let that unwinding through
    // (swallowing it aborts the process) and still release the body signal and its connections.
    bool reached = false;
    awThread::Thread functionThread(
        [](void* flag) {
            *static_cast<bool*>(flag) = true;
            pthread_exit(nullptr);
        },
        &reached);
    ASSERT_EQ(functionThread.start().code(), 0);
    EXPECT_EQ(functionThread.wait().code(), 0);
    EXPECT_TRUE(reached);

    awRTB::SignalClient client;
    awThread::Thread signalThread;
    signalThread.getSignal()->connect(client, []() { pthread_exit(nullptr); });
    ASSERT_EQ(signalThread.start().code(), 0);
    EXPECT_EQ(signalThread.wait().code(), 0);
    EXPECT_FALSE(client.hasConnections());

    // A body that throws loses its work but not the process.
    awThread::Thread throwingThread([](void*) { throw std::runtime_error("body failed"); }, nullptr);
    ASSERT_EQ(throwingThread.start().code(), 0);
    EXPECT_EQ(throwingThread.wait().code(), 0);
}
