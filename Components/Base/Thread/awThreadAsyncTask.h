#pragma once

#include "awRTBSignal.h"
#include "awReferenceCount.h"
#include "awUtilError.h"

#include <atomic>

namespace awThread {

// A job for the one background worker. The worker runs jobs one at a time in submission order;
// when a job's run() has returned, the next idle turn on the main thread (awUtil::getIdleTasks()
// .runOne()) emits finishedSignal with the job. Reference-counted; the count is touched on the
// main thread only, and the worker's bookkeeping holds a reference until the completion has been
// announced, so a job submitted without other holders is freed after its announcement.
//
//     struct SaveJob : awThread::AsyncTask { void run() override { ... } };
//     aw::Reference<SaveJob> job(new SaveJob);
//     job->finishedSignal.connect(this, &Runner::onTaskFinished);
//     job->submit();
//     while (!finished) { awUtil::getIdleTasks().runOne(); if (!finished) awOS::sleep(100); }
class AsyncTask : public aw::ReferenceCount {
public:
    AsyncTask() = default;
    ~AsyncTask() override;

    // The job's work, on the worker thread. An exception that escapes it ends the job as failed
    // (see runError()); the job still counts as done, and the worker goes on with the next one.
    virtual void run() = 0;

    // Hands the job to the background worker; main thread. The worker thread is made at the
    // first submission. When it cannot be started, the job runs here and now on the calling
    // thread instead (its completion is still announced at the next idle turn), so nobody waits
    // forever; sWorkerStartError() then tells why.
    void submit();

    // run() has returned. Everything the job wrote before is visible to the reader.
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // Once done: code 0 when run() returned, 1 when an exception ended it, with the exception's
    // text ("what()") as the message. Completion receivers ask it to tell a failed job from a
    // finished one.
    awUtil::Error runError() const;

    // Emitted on the main thread, during an idle turn after run() returned, once: a receiver that
    // throws does not bring the announcement back (the exception leaves runOne()).
    awRTB::SignalArg<AsyncTask*> finishedSignal;

    // Why the last attempt to start the worker thread failed; code 0 while the worker runs or
    // before the first submission. Main thread.
    static awUtil::Error sWorkerStartError();
    // The worker thread has been started and serves the queue. Main thread.
    static bool sWorkerRunning();

private:
    friend class AsyncTaskWorkerImpl;

    void runAndMarkDone();

    std::atomic<bool> m_done{false};
    awUtil::Error m_runError;   // written by the worker before m_done, read after it
};

}  // namespace awThread
