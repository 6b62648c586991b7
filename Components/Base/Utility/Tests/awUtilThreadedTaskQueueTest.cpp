/*
 * Drives the process-wide task queue with tasks that write to a log, so that the order of work and
 * the moment of each deletion can be compared as one list of strings. Cancellation comes from a
 * record or a query wrapped in a Progress, which the tests change between tasks or from inside
 * one. The last test checks the progress record alone, without the queue.
 */
#include "awUtilAsyncTaskProgress.h"
#include "awUtilProgress.h"
#include "awUtilThreadedTask.h"
#include "awUtilThreadedTaskQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A task that logs its work, its children's creation order and its own deletion. Its pre and
// post children are described by name; the queue owns every child once handed out.
class LoggingTask : public awUtil::ThreadedTask {
public:
    LoggingTask(std::string name, Log& log, std::vector<LoggingTask*> pre = {}, std::vector<LoggingTask*> post = {})
        : m_name(std::move(name)), m_log(log), m_pre(std::move(pre)), m_post(std::move(post))
    {
    }
    ~LoggingTask() override
    {
        // The name is logged before leftover children are deleted, so a child still owned here
        // would show up after its parent in the log.
        m_log.push_back("~" + m_name);
        // Children never handed out (the walk stopped early) are still ours.
        for (size_t i = m_preGiven; i < m_pre.size(); ++i)
            delete m_pre[i];
        for (size_t i = m_postGiven; i < m_post.size(); ++i)
            delete m_post[i];
    }
    awUtil::ThreadedTask* preExecute(int index) override
    {
        if (static_cast<size_t>(index) >= m_pre.size())
            return nullptr;
        // Counts the children handed out, which from then on belong to the queue. The destructor
        // starts its deletions at this count; without it a child would be deleted twice.
        m_preGiven = static_cast<size_t>(index) + 1;
        return m_pre[index];
    }
    void execute(int index) override
    {
        // An index other than 0 adds a "?" to the entry, so an unexpected extra call makes the log
        // comparison fail.
        m_log.push_back(m_name + (index == 0 ? "" : "?"));
        if (m_onExecute)
            m_onExecute();
    }
    awUtil::ThreadedTask* postExecute(int index) override
    {
        if (static_cast<size_t>(index) >= m_post.size())
            return nullptr;
        m_postGiven = static_cast<size_t>(index) + 1;
        return m_post[index];
    }

    // Optional hook run at the end of execute(), used to cancel the record while a tree is in
    // progress.
    std::function<void()> m_onExecute;

private:
    std::string m_name;
    // Held by reference and written to in the destructor, so the log must outlive the task.
    Log& m_log;
    std::vector<LoggingTask*> m_pre, m_post;
    size_t m_preGiven = 0, m_postGiven = 0;
};

// Each test leaves the process-wide queue as it found it.
class awUtilThreadedTaskQueue : public testing::Test {
protected:
    // Resetting on both sides also drops the progress pointer and the effect of an uncancellable
    // task, so neither carries over into another test.
    void SetUp() override { queue.reset(); }
    void TearDown() override { queue.reset(); }

    awUtil::ThreadedTaskQueue& queue = awUtil::ThreadedTaskQueue::get();
    Log log;
};

TEST_F(awUtilThreadedTaskQueue, RunsATreeInPrePreExecutePostOrder)
{
    EXPECT_EQ(&queue, &awUtil::ThreadedTaskQueue::get());
    // The exact order expected below holds only when tasks run one at a time.
    EXPECT_TRUE(queue.runsSerially());
    auto* skipped = new LoggingTask("skipped", log, {new LoggingTask("s.pre", log)});
    skipped->setSkipExecute(true);
    auto* root = new LoggingTask("root", log,
                                 {new LoggingTask("pre0", log, {new LoggingTask("pre0.pre", log)}),
                                  new LoggingTask("pre1", log)},
                                 {skipped, new LoggingTask("post1", log, {}, {new LoggingTask("post1.post", log)})});
    queue.beginBatch();
    EXPECT_TRUE(queue.addTask(root));
    queue.endBatch();
    // The task "skipped" logs no work of its own, yet its child s.pre still runs. Each task is
    // deleted after its own post children, so "~post1" follows "~post1.post" and "~root" comes
    // last.
    EXPECT_EQ(log, (Log{"pre0.pre", "~pre0.pre", "pre0", "~pre0", "pre1", "~pre1", "root", "s.pre", "~s.pre",
                        "~skipped", "post1", "post1.post", "~post1.post", "~post1", "~root"}));
}

TEST_F(awUtilThreadedTaskQueue, CancelledProgressStopsTheNextTree)
{
    awUtil::AsyncTaskProgress record;
    const awUtil::Progress progress(&record);
    queue.setProgress(&progress);
    EXPECT_TRUE(queue.addTask(new LoggingTask("first", log)));
    record.cancel();
    EXPECT_TRUE(queue.cancelled());
    // A refused task still belongs to the queue: the log shows "~second" with no "second" before
    // it, so the caller must not delete it.
    EXPECT_FALSE(queue.addTask(new LoggingTask("second", log)));
    EXPECT_EQ(log, (Log{"first", "~first", "~second"}));

    queue.reset(); // forgets the progress
    EXPECT_FALSE(queue.cancelled());
    EXPECT_TRUE(queue.addTask(new LoggingTask("third", log)));
}

TEST_F(awUtilThreadedTaskQueue, CancellingDuringATreeSkipsTheRest)
{
    awUtil::AsyncTaskProgress record;
    const awUtil::Progress progress(&record);
    queue.setProgress(&progress);
    auto* pre0 = new LoggingTask("pre0", log);
    pre0->m_onExecute = [&] { record.cancel(); };
    auto* root = new LoggingTask("root", log, {pre0, new LoggingTask("pre1", log)}, {new LoggingTask("post0", log)});
    EXPECT_TRUE(queue.addTask(root)); // it had started
    // After the cancel, pre1, root and post0 do no work. Both children are deleted before "~root",
    // which shows that the queue still collected them: had they been left to root's destructor,
    // they would follow "~root".
    EXPECT_EQ(log, (Log{"pre0", "~pre0", "~pre1", "~post0", "~root"}));
}

TEST_F(awUtilThreadedTaskQueue, UncancellableTaskKeepsTheQueueRunningUntilReset)
{
    awUtil::AsyncTaskProgress record;
    const awUtil::Progress progress(&record);
    queue.setProgress(&progress);
    auto* pinned = new LoggingTask("pinned", log);
    pinned->setUncancellable(true);
    // The record is cancelled during the pinned task's own work, yet the queue goes on to report
    // not cancelled and accepts "after".
    pinned->m_onExecute = [&] { record.cancel(); };
    EXPECT_TRUE(queue.addTask(pinned));
    EXPECT_FALSE(queue.cancelled());
    EXPECT_TRUE(queue.addTask(new LoggingTask("after", log)));
    EXPECT_EQ(log, (Log{"pinned", "~pinned", "after", "~after"}));

    queue.reset();
    // The reset forgot the progress, so it is set again. The record is still cancelled, and with
    // the uncancellable state gone the queue now refuses work.
    queue.setProgress(&progress);
    EXPECT_TRUE(queue.cancelled());
    EXPECT_FALSE(queue.addTask(new LoggingTask("late", log)));
}

TEST_F(awUtilThreadedTaskQueue, ProgressQueries)
{
    bool stop = false;
    const awUtil::Progress query([&] { return stop; });
    EXPECT_FALSE(awUtil::Progress().cancelled());
    EXPECT_FALSE(awUtil::Progress(static_cast<const awUtil::AsyncTaskProgress*>(nullptr)).cancelled());
    queue.setProgress(&query);
    EXPECT_FALSE(queue.cancelled());
    // The query captured this variable by reference, so the change shows that the queue asks again
    // on each call and keeps no earlier answer.
    stop = true;
    EXPECT_TRUE(queue.cancelled());
    queue.setProgress(nullptr);
    EXPECT_FALSE(queue.cancelled());
}

TEST(awUtilAsyncTaskProgress, StartsUnfinishedAndCancelTurnsTheButtonOff)
{
    awUtil::AsyncTaskProgress record;
    EXPECT_FALSE(record.started());
    EXPECT_EQ(record.get(), 0.0f);
    EXPECT_EQ(record.getStatus(), awUtil::AsyncTaskProgress::eNotFinished);
    EXPECT_TRUE(record.enableCancelButton());
    EXPECT_FALSE(record.cancelled());
    EXPECT_EQ(record.getTaskInfo().width, 0);

    record.start(awUtil::AsyncTaskProgress::TaskInfo(4000, 3000, 5));
    record.set(0.25f);
    EXPECT_TRUE(record.started());
    EXPECT_EQ(record.getTaskInfo().width, 4000);
    EXPECT_EQ(record.getTaskInfo().height, 3000);
    EXPECT_EQ(record.getTaskInfo().layers, 5);
    EXPECT_EQ(record.get(), 0.25f);

    record.cancel();
    EXPECT_TRUE(record.cancelled());
    EXPECT_EQ(record.getStatus(), awUtil::AsyncTaskProgress::eCancelled);
    EXPECT_FALSE(record.enableCancelButton());

    // Status is a single field, so a later status replaces eCancelled and cancelled() turns false
    // again.
    record.setStatus(awUtil::AsyncTaskProgress::eSucceeded);
    EXPECT_FALSE(record.cancelled());
    EXPECT_EQ(static_cast<int>(awUtil::AsyncTaskProgress::eFailed), 1);
}

} // namespace
