#include "awThreadCondition.h"
#include "awThreadMutexOp.h"
#include "awThreadThread.h"
#include "awThreadThreadImpl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A one-way latch between threads.
class Latch {
public:
    void open()
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        m_open = true;
        m_condition.broadcast();
    }
    void waitOpen()
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        while (!m_open)
            m_condition.wait();
    }

private:
    awThread::Condition m_condition;
    bool m_open = false;
};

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

TEST(awThreadThread, DestroyingARunningThreadLetsItFinish)
{
    struct Shared {
        Latch go;
        Latch finished;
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
    Latch go;
    awThread::Thread thread([](void* latch) { static_cast<Latch*>(latch)->waitOpen(); }, &go);
    ASSERT_EQ(thread.start().code(), 0);
    awUtil::Error const again = thread.start();
    EXPECT_EQ(again.code(), 3);
    EXPECT_STREQ(again.message(), "thread already started");
    go.open();
    EXPECT_EQ(thread.wait().code(), 0);
}
