#include "awThreadAsyncTask.h"
#include "awThreadCondition.h"
#include "awThreadMutexOp.h"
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

// A gate a job waits at until the test opens it.
class Gate {
public:
    void open()
    {
        awThread::MutexOp op(m_condition.getMutex(), true);
        op.lock();
        m_open = true;
        m_condition.broadcast();
    }
    void pass()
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
    Gate firstMayEnd;
    aw::Reference<FunctionJob> first(new FunctionJob([&]() {
        log.add("first begins");
        firstMayEnd.pass();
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
    Gate mayEnd;
    aw::Reference<FunctionJob> job(new FunctionJob([&]() { mayEnd.pass(); }));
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

TEST_F(awThreadAsyncTaskTest, ShellWaitLoopSeesAShortJobFinish)
{
    // The shell's loop: pump one idle task, then sleep 100 ms, until the completion arrives. A
    // 300 ms job must be seen finished within five turns.
    aw::Reference<FunctionJob> job(new FunctionJob([]() { sleepMs(300); }));
    bool finished = false;
    awRTB::SignalClient client;
    job->finishedSignal.connect(client, [&](awThread::AsyncTask*) { finished = true; });
    job->submit();
    int turns = 0;
    while (!finished && turns < 5) {
        ++turns;
        awUtil::getIdleTasks().runOne();
        if (!finished)
            sleepMs(100);
    }
    EXPECT_TRUE(finished) << "after " << turns << " turns";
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
}

namespace {

int failCreateNoResources(pthread_t*, pthread_attr_t const*, void* (*)(void*), void*)
{
    return EAGAIN;
}

}  // namespace

TEST_F(awThreadAsyncTaskTest, WorkerThatCannotStartRunsTheJobHereAndSaysWhy)
{
    if (awThread::AsyncTask::sWorkerRunning())
        GTEST_SKIP() << "the worker was started by an earlier test in this process";

    awThread::ThreadImpl::setCreateFunction(&failCreateNoResources);
    aw::Reference<FunctionJob> job(new FunctionJob([]() {}));
    Receiver receiver;
    job->finishedSignal.connect(&receiver, &Receiver::onTaskFinished);
    job->submit();
    awThread::ThreadImpl::setCreateFunction(nullptr);

    EXPECT_TRUE(job->isDone());
    EXPECT_EQ(job->runThread, std::this_thread::get_id());
    EXPECT_FALSE(awThread::AsyncTask::sWorkerRunning());
    awUtil::Error const error = awThread::AsyncTask::sWorkerStartError();
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(std::string(error.message()).rfind("pthread_create() failed: ", 0), 0u) << error.message();
    EXPECT_TRUE(receiver.finished.empty());  // still announced at the idle turn, not in submit
    awUtil::getIdleTasks().runOne();
    EXPECT_EQ(receiver.finished.size(), 1u);

    // Once threads can be made again, the next submission starts the worker.
    aw::Reference<FunctionJob> later(new FunctionJob([]() {}));
    later->submit();
    waitUntilDone(*later);
    EXPECT_NE(later->runThread, std::this_thread::get_id());
    EXPECT_TRUE(awThread::AsyncTask::sWorkerRunning());
    EXPECT_EQ(awThread::AsyncTask::sWorkerStartError().code(), 0);
}
