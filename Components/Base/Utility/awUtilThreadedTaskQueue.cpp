#include "awUtilThreadedTaskQueue.h"

#include "awUtilProgress.h"
#include "awUtilThreadedTask.h"

#include <atomic>
#include <memory>

namespace awUtil {

namespace {

// Runs every task at once on the submitting thread. The flag and the progress pointer are
// atomic only so that a queue shared by the whole process stays race-free; tasks of one batch
// come from one thread.
class SerialThreadedTaskQueueImpl final : public ThreadedTaskQueue {
public:
    void beginBatch() override {}
    bool addTask(ThreadedTask* task) override { return runTree(task); }
    void endBatch() override {}
    void reset() override
    {
        m_cancellable.store(true, std::memory_order_relaxed);
        m_progress.store(nullptr, std::memory_order_relaxed);
    }
    bool runsSerially() const override { return true; }
    void setProgress(const Progress* progress) override
    {
        m_progress.store(progress, std::memory_order_relaxed);
    }
    bool cancelled() const override
    {
        const Progress* progress = m_progress.load(std::memory_order_relaxed);
        return progress && m_cancellable.load(std::memory_order_relaxed) && progress->cancelled();
    }

private:
    bool runTree(ThreadedTask* task)
    {
        std::unique_ptr<ThreadedTask> owned(task);
        if (!task)
            return true;
        if (cancelled())
            return false;
        if (task->uncancellable())
            m_cancellable.store(false, std::memory_order_relaxed);
        for (int i = 0;; ++i) {
            ThreadedTask* child = task->preExecute(i);
            if (!child || !runTree(child))
                break;
        }
        if (!task->skipExecute() && !cancelled())
            task->execute(0);
        for (int i = 0;; ++i) {
            ThreadedTask* child = task->postExecute(i);
            if (!child || !runTree(child))
                break;
        }
        return true;
    }

    std::atomic<bool> m_cancellable{true};
    std::atomic<const Progress*> m_progress{nullptr};
};

} // namespace

ThreadedTaskQueue::~ThreadedTaskQueue() = default;

ThreadedTaskQueue& ThreadedTaskQueue::get()
{
    static SerialThreadedTaskQueueImpl queue;
    return queue;
}

} // namespace awUtil
