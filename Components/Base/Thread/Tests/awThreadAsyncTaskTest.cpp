#include "awThreadAsyncTask.h"
#include "awThreadCondition.h"
#include "awThreadMutexOp.h"
#include "awThreadTestSupport.h"
#include "awThreadThreadImpl.h"
#include "awUtilIdleTasks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

void sleepMs(int ms)
{
    timespec duration{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&duration, nullptr);
}

// A log that the worker and the main thread write to.
class SharedLog {
public:
    void add(std::string entry)
    {
        awThread::MutexOp op(m_mutex, true);
        op.lock();
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> entries()
    {
        awThread::MutexOp op(m_mutex, true);
        op.lock();
        return m_entries;
    }

private:
    awThread::Mutex m_mutex;
    std::vector<std::string> m_entries;
};

class FunctionJob final : public awThread::AsyncTask {
public:
    explicit FunctionJob(std::function<void()> work, bool* destroyed = nullptr)
        : m_work(std::move(work)), m_destroyed(destroyed)
    {
    }
    ~FunctionJob() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }
    void run() override
    {
        runThread = std::this_thread::get_id();
        m_work();
    }

    std::thread::id runThread;

private:
    std::function<void()> m_work;
    bool* m_destroyed;
};

// Receives completions and notes the thread they arrive on.
class Receiver : public awRTB::SignalClient {
public:
    void onTaskFinished(awThread::AsyncTask* task)
    {
        finished.push_back(task);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<awThread::AsyncTask*> finished;
    std::vector<std::thread::id> threads;
};

// Waits for the worker to finish a job without pumping the idle tasks.
void waitUntilDone(awThread::AsyncTask const& task)
{
    while (!task.isDone())
        std::this_thread::yield();
}

// Pumps until the registry is empty, so the next test starts clean.
void drainIdleTasks()
{
    while (awUtil::getIdleTasks().hasTasks()) {
        awUtil::getIdleTasks().runOne();
        std::this_thread::yield();
    }
}

}  // namespace

class awThreadAsyncTaskTest : public ::testing::Test {
protected:
    void TearDown() override { drainIdleTasks(); }
};

TEST_F(awThreadAsyncTaskTest, JobsRunOneAtATimeInSubmissionOrder)
{
    SharedLog log;
    threadTest::Latch firstMayEnd;
    aw::Reference<FunctionJob> first(new FunctionJob([&]() {
        log.add("first begins");
        firstMayEnd.waitOpen();
        log.add("first ends");
    }));
    aw::Reference<FunctionJob> second(new FunctionJob([&]() { log.add("second begins"); }));
    first->submit();
    second->submit();

    while (log.entries().empty())
        std::this_thread::yield();
    sleepMs(20);  // room for a wrongly parallel second job to show itself
    EXPECT_EQ(log.entries(), std::vector<std::string>{"first begins"});
    firstMayEnd.open();
    waitUntilDone(*second);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"first begins", "first ends", "second begins"}));
    EXPECT_TRUE(first->isDone());
    EXPECT_NE(first->runThread, std::this_thread::get_id());
    EXPECT_EQ(first->runThread, second->runThread);  // the one worker
    EXPECT_TRUE(awThread::AsyncTask::sWorkerRunning());
    EXPECT_EQ(awThread::AsyncTask::sWorkerStartError().code(), 0);
}

TEST_F(awThreadAsyncTaskTest, CompletionIsAnnouncedOnTheMainThreadAtTheNextIdleTurn)
{
    threadTest::Latch mayEnd;
    aw::Reference<FunctionJob> job(new FunctionJob([&]() { mayEnd.waitOpen(); }));
    Receiver receiver;
    job->finishedSignal.connect(&receiver, &Receiver::onTaskFinished);
    job->submit();

    for (int i = 0; i < 3; ++i)
        awUtil::getIdleTasks().runOne();  // still running: nothing to announce
    EXPECT_TRUE(receiver.finished.empty());

    mayEnd.open();
    waitUntilDone(*job);
    EXPECT_TRUE(receiver.finished.empty());  // done, but nobody has pumped yet

    awUtil::getIdleTasks().runOne();
    ASSERT_EQ(receiver.finished.size(), 1u);
    EXPECT_EQ(receiver.finished[0], job.get());
    EXPECT_EQ(receiver.threads[0], std::this_thread::get_id());
    EXPECT_FALSE(awUtil::getIdleTasks().hasTasks());

    awUtil::getIdleTasks().runOne();
    EXPECT_EQ(receiver.finished.size(), 1u);  // announced once
}

TEST_F(awThreadAsyncTaskTest, JobWithoutReceiversIsFreedAfterItsTurn)
{
    bool destroyed = false;
    auto* job = new FunctionJob([]() {}, &destroyed);
    job->submit();  // the worker's bookkeeping is the only holder
    waitUntilDone(*job);
    EXPECT_FALSE(destroyed);
    awUtil::getIdleTasks().runOne();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(awUtil::getIdleTasks().hasTasks());
}

namespace {

// Time as the shell's wait loop and a job see it, advanced only by the loop's sleeps, so the
// number of turns the loop needs does not depend on how the threads happen to be scheduled. A job
// "works" by waiting until the clock reaches the end of its work; a sleep returns only once the
// job has settled: finished, or waiting for a later time.
class SimulatedClock {
public:
    // On the worker: works for ms of simulated time from now.
    void work(int ms)
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        m_workUntil = m_now + ms;
        m_condition.broadcast();
        while (m_now < m_workUntil)
            m_condition.wait();
        m_workUntil = -1;
    }

    // On the main thread: lets ms of simulated time pass (0 only waits for the job to settle).
    void sleep(int ms, awThread::AsyncTask const& job)
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        m_now += ms;
        m_condition.broadcast();
        // The done flag is set after run() has returned, outside this lock, so it is polled.
        while (!job.isDone() && m_workUntil <= m_now)
            m_condition.wait(awUtil::Interval(0, 1000));
    }

    int now()
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        return m_now;
    }

private:
    awThread::Condition m_condition;
    int m_now = 0;
    int m_workUntil = -1;  // -1: not working
};

}  // namespace

TEST_F(awThreadAsyncTaskTest, ShellWaitLoopSeesAJobFinishAtTheTurnAfterItReturns)
{
    // The shell waits for a job by pumping one idle task and sleeping 100 ms, turn after turn. A
    // 300 ms job must be seen finished within 500 ms: at the first pump after it returned.
    SimulatedClock clock;
    aw::Reference<FunctionJob> job(new FunctionJob([&]() { clock.work(300); }));
    int finishedAt = -1;
    awRTB::SignalClient client;
    job->finishedSignal.connect(client, [&](awThread::AsyncTask*) { finishedAt = clock.now(); });
    job->submit();
    clock.sleep(0, *job);  // the job begins at simulated time 0
    int turns = 0;
    while (finishedAt < 0 && turns < 10) {
        ++turns;
        awUtil::getIdleTasks().runOne();
        if (finishedAt < 0)
            clock.sleep(100, *job);
    }
    EXPECT_EQ(finishedAt, 300);
    EXPECT_EQ(turns, 4);  // pumped at 0, 100, 200 and 300 ms
}

TEST_F(awThreadAsyncTaskTest, ThrowingJobStillCompletesAndTheWorkerGoesOn)
{
    aw::Reference<FunctionJob> failing(new FunctionJob([]() { throw std::runtime_error("job failed"); }));
    aw::Reference<FunctionJob> next(new FunctionJob([]() {}));
    int announced = 0;
    awRTB::SignalClient client;
    failing->finishedSignal.connect(client, [&](awThread::AsyncTask*) { ++announced; });
    next->finishedSignal.connect(client, [&](awThread::AsyncTask*) { ++announced; });
    failing->submit();
    next->submit();
    waitUntilDone(*next);
    EXPECT_TRUE(failing->isDone());
    drainIdleTasks();
    EXPECT_EQ(announced, 2);

    // The receivers can tell the failed job from the finished one.
    EXPECT_EQ(failing->runError().code(), 1);
    EXPECT_STREQ(failing->runError().message(), "job failed");
    EXPECT_EQ(next->runError().code(), 0);

    aw::Reference<FunctionJob> odd(new FunctionJob([]() { throw 42; }));
    odd->submit();
    waitUntilDone(*odd);
    drainIdleTasks();
    EXPECT_EQ(odd->runError().code(), 1);
    EXPECT_STREQ(odd->runError().message(), "the job ended with an exception of unknown type");
}

TEST_F(awThreadAsyncTaskTest, AReceiverThatThrowsHearsOfTheJobOnce)
{
    aw::Reference<FunctionJob> job(new FunctionJob([]() {}));
    int announced = 0;
    awRTB::SignalClient client;
    job->finishedSignal.connect(client, [&](awThread::AsyncTask*) {
        ++announced;
        throw std::runtime_error("receiver failed");
    });
    job->submit();
    waitUntilDone(*job);
    int thrown = 0;
    for (int turn = 0; turn < 5; ++turn) {
        try {
            awUtil::getIdleTasks().runOne();
        } catch (const std::runtime_error&) {
            ++thrown;
        }
    }
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(thrown, 1);   // the receiver's exception reaches the pump, once
    EXPECT_FALSE(awUtil::getIdleTasks().hasTasks());
}

namespace {

int failCreateNoResources(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*)
{
    return EAGAIN;
}

// In a process whose worker has not been started: a submission while threads cannot be made runs
// the job on the submitting thread and says why, its completion still comes at the next idle turn
// (so the shell's wait loop ends), and once threads can be made the next submission starts the worker.
[[noreturn]] void submitWhileThreadsCannotStart()
{
    threadTest::ChildChecks check;
    check.expect(!awThread::AsyncTask::sWorkerRunning(), "no worker before the first submission");

    awThread::ThreadImpl::setCreateFunction(&failCreateNoResources);
    aw::Reference<FunctionJob> job(new FunctionJob([]() {}));
    Receiver receiver;
    job->finishedSignal.connect(&receiver, &Receiver::onTaskFinished);
    job->submit();
    awThread::ThreadImpl::setCreateFunction(nullptr);

    check.expect(job->isDone(), "the job ran although the worker did not start");
    check.expect(job->runThread == std::this_thread::get_id(), "the job ran on the submitting thread");
    check.expect(!awThread::AsyncTask::sWorkerRunning(), "the worker is not running");
    awUtil::Error const error = awThread::AsyncTask::sWorkerStartError();
    check.expect(error.code() == 1, "start error code 1");
    check.expect(std::string(error.message()).rfind("pthread_create() failed: ", 0) == 0, "start error message");
    check.expect(receiver.finished.empty(), "not announced inside submit");
    int turns = 0;
    while (receiver.finished.empty() && turns < 3) {
        ++turns;
        awUtil::getIdleTasks().runOne();
    }
    check.expect(receiver.finished.size() == 1 && turns == 1, "announced at the first idle turn");

    aw::Reference<FunctionJob> later(new FunctionJob([]() {}));
    later->submit();
    waitUntilDone(*later);
    check.expect(later->runThread != std::this_thread::get_id(), "the next job runs on the worker");
    check.expect(awThread::AsyncTask::sWorkerRunning(), "the worker runs now");
    check.expect(awThread::AsyncTask::sWorkerStartError().code() == 0, "no start error once it runs");
    drainIdleTasks();
    check.exit();
}

}  // namespace

TEST(awThreadAsyncTaskWorker, ThatCannotStartRunsTheJobHereAndSaysWhy)
{
    // The worker is made once per process and earlier tests have started it, so this runs in a
    // fresh copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(submitWhileThreadsCannotStart(), testing::ExitedWithCode(0), "all checks held");
}
