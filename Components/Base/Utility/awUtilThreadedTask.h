#pragma once

// One node of a task tree run by the ThreadedTaskQueue. A task may hand out child tasks to run
// before (preExecute) and after (postExecute) its own work; the queue takes ownership of every
// task it is given or handed, and deletes each one after running it.
namespace awUtil {

class ThreadedTask {
public:
    ThreadedTask() = default;
    ThreadedTask(const ThreadedTask&) = delete;
    ThreadedTask& operator=(const ThreadedTask&) = delete;
    virtual ~ThreadedTask();

    // The index-th child to run before this task's work, a new object the queue will own, or
    // null when there are no more. Called with 0, 1, 2... until null. The base has none.
    virtual ThreadedTask* preExecute(int index);
    // This task's own work; the queue calls it with 0. The base does nothing.
    virtual void execute(int index);
    // The index-th child to run after this task's work, as preExecute.
    virtual ThreadedTask* postExecute(int index);

    // When set, the queue runs the children but not execute().
    void setSkipExecute(bool skip) { m_skipExecute = skip; }
    bool skipExecute() const { return m_skipExecute; }
    // When set, running this task stops the queue from being cancelled until its next reset,
    // so the rest of the batch completes (for work that must not be left half done).
    void setUncancellable(bool uncancellable) { m_uncancellable = uncancellable; }
    bool uncancellable() const { return m_uncancellable; }

private:
    bool m_skipExecute = false;
    bool m_uncancellable = false;
};

} // namespace awUtil
