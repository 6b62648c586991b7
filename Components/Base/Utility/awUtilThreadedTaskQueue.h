#pragma once

// The process-wide runner of task trees (ThreadedTask). The one implementation is a serial
// queue: addTask runs the whole tree at once on the calling thread. A caller brackets its tasks
// with beginBatch/endBatch and then calls reset; the progress set with setProgress is asked
// before each task whether the work was cancelled.
namespace awUtil {

class Progress;
class ThreadedTask;

class ThreadedTaskQueue {
public:
    // The process's one queue (a serial queue that lives as long as the process).
    static ThreadedTaskQueue& get();

    virtual ~ThreadedTaskQueue();

    virtual void beginBatch() = 0;
    // Takes ownership of `task` and runs its tree (children before, execute(0), children after),
    // deleting every task of it. Returns false when the queue was cancelled before the task
    // started (the task is deleted without running), true otherwise.
    virtual bool addTask(ThreadedTask* task) = 0;
    virtual void endBatch() = 0;
    // Makes the queue cancellable again and forgets the progress.
    virtual void reset() = 0;
    virtual bool runsSerially() const = 0;
    // Remembers `progress` (not owned; null clears it) until the next reset.
    virtual void setProgress(const Progress* progress) = 0;
    // True when a progress is set, the queue is cancellable (no uncancellable task has run since
    // the last reset) and the progress reports cancellation.
    virtual bool cancelled() const = 0;

protected:
    ThreadedTaskQueue() = default;
    ThreadedTaskQueue(const ThreadedTaskQueue&) = delete;
    ThreadedTaskQueue& operator=(const ThreadedTaskQueue&) = delete;
};

} // namespace awUtil
