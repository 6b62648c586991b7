/*
 * Checks the locking, waiting and queueing classes by the error codes they return and by what
 * threads see of shared data. A MutexOp is bound to one mutex, and its second argument decides
 * whether its destructor unlocks. The destroy function set in ThreadImpl and the failure count of
 * Condition outlast a single test, so the test using them puts the first back and compares the
 * second with its earlier value.
 */
#include "awThreadCondition.h"
#include "awThreadMutex.h"
#include "awThreadMutexOp.h"
#include "awThreadQueue.h"
#include "awThreadThreadImpl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

// A second lock by the owning thread returns 0 even with recursiveFlag false. locked() follows the
// operation, not the mutex: inner reports false while outer still holds the lock.
TEST(awThreadMutex, LockingTwiceOnOneThreadDoesNotBlock)
{
    for (bool recursiveFlag : {true, false}) {
        SCOPED_TRACE(recursiveFlag);
        awThread::Mutex mutex(recursiveFlag);
        awThread::MutexOp outer(mutex, true);
        awThread::MutexOp inner(mutex, true);
        EXPECT_EQ(outer.lock(), 0);
        EXPECT_EQ(inner.lock(), 0);
        EXPECT_TRUE(inner.locked());
        EXPECT_EQ(inner.unlock(), 0);
        EXPECT_FALSE(inner.locked());
        EXPECT_EQ(outer.unlock(), 0);
    }
}

TEST(awThreadMutexOp, ReleasesOnlyWhatItHolds)
{
    awThread::Mutex mutex;
    awThread::MutexOp holder(mutex, false);
    ASSERT_EQ(holder.lock(), 0);
    {
        awThread::MutexOp unused(mutex, true);  // never locked: must not unlock the holder's lock
    }
    EXPECT_EQ(holder.unlock(), 0);  // still ours to unlock
    EXPECT_EQ(holder.unlock(), EPERM);  // nothing left
    EXPECT_FALSE(holder.locked());

    {
        awThread::MutexOp scoped(mutex, true);
        ASSERT_EQ(scoped.lock(), 0);
    }
    awThread::MutexOp check(mutex, false);
    EXPECT_EQ(check.unlock(), EPERM);  // the scoped operation released its lock

    {
        awThread::MutexOp kept(mutex, false);
        ASSERT_EQ(kept.lock(), 0);
    }
    // unlock() goes by the calling thread's ownership of the mutex: check never locked it, yet
    // gets 0 here because kept left this thread as owner.
    EXPECT_EQ(check.unlock(), 0);  // without release the lock outlived its operation
}

TEST(awThreadMutex, SerialisesThreads)
{
    awThread::Mutex mutex;
    long counter = 0;
    auto work = [&]() {
        for (int i = 0; i < 20000; ++i) {
            awThread::MutexOp op(mutex, true);
            op.lock();
            // A plain read, add and write: without the lock two threads could both read 5 and both
            // write 6, and the total would fall short of 4 * 20000 = 80000.
            counter = counter + 1;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

TEST(awThreadCondition, SignalWakesAWaiterAndTimedWaitsRunOut)
{
    awThread::Condition condition;
    bool ready = false;
    std::thread producer([&]() {
        awThread::MutexOp op(condition.getMutex(), true);
        op.lock();
        ready = true;
        condition.signal();
    });
    {
        awThread::MutexOp op(condition.getMutex(), true);
        op.lock();
        // If the producer ran first, ready is already true and wait() is skipped, so a signal sent
        // before anyone waits does no harm.
        while (!ready)
            EXPECT_EQ(condition.wait(), 0);
    }
    producer.join();

    awThread::MutexOp op(condition.getMutex(), true);
    op.lock();
    int result = 0;
    do
        result = condition.wait(awUtil::Interval(0, 1000));
    while (result == 0);  // a spurious wake-up is allowed; nobody signals
    EXPECT_EQ(result, ETIMEDOUT);
    EXPECT_EQ(condition.wait(awUtil::Interval(-1, 0)), ETIMEDOUT);  // a deadline already past
}

namespace {

int failDestroyBusy(pthread_cond_t* condition)
{
    // The condition is really destroyed; only the reported result is faked.
    pthread_cond_destroy(condition);
    return EBUSY;
}

}  // namespace

TEST(awThreadCondition, DestroyFailureIsReportedWithoutThrowing)
{
    int const before = awThread::Condition::sDestroyFailures();
    awThread::ThreadImpl::setDestroyConditionFunction(&failDestroyBusy);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW({ awThread::Condition condition; });
    std::string const output = testing::internal::GetCapturedStderr();
    awThread::ThreadImpl::setDestroyConditionFunction(nullptr);
    EXPECT_EQ(awThread::Condition::sDestroyFailures(), before + 1);
    EXPECT_EQ(output, "The pthread condition being destroyed is in use.\n");
}

TEST(awThreadQueue, PopsInArrivalOrderAcrossThreads)
{
    awThread::Queue<int> queue;
    std::thread producer([&]() {
        for (int i = 1; i <= 1000; ++i)
            queue.push(i);
        // Zero ends the pop loop below, which is why the values start at 1.
        queue.push(0);
    });
    std::vector<int> received;
    while (int value = queue.pop())
        received.push_back(value);
    producer.join();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i + 1);
    EXPECT_TRUE(queue.empty());
}
