#pragma once
// The carrier of a job on the background worker: the progress record the work writes and the
// runner and the dialog read, and the job (not owned). Reference-counted: the runner and the
// worker's bookkeeping each hold it until they are done with it.

#include "awOSQuitSignals.h"
#include "awThreadAsyncTask.h"
#include "awUtilAsyncTaskProgress.h"

#include <optional>

class TpThreadedTaskWithProgress;

class TpThreadedTask : public awThread::AsyncTask {
public:
    // The record starts with status 3, not started, the cancel button as the job allows.
    explicit TpThreadedTask(TpThreadedTaskWithProgress& job);
    ~TpThreadedTask() override;

    void run() override;

    awUtil::AsyncTaskProgress::Status getStatus() const { return m_progress.getStatus(); }
    float getProgress() const { return m_progress.get(); }
    void cancel() { m_progress.cancel(); }
    bool cancelled() const { return m_progress.cancelled(); }
    bool started() const { return m_progress.started(); }
    bool enableCancelButton() const { return m_progress.enableCancelButton(); }
    // The job's answer for the size its work reported.
    bool showUI() const;

private:
    awUtil::AsyncTaskProgress m_progress;
    TpThreadedTaskWithProgress* m_job;
    // From its making until the worker begins it: a quit meanwhile waits for the worker's turn.
    std::optional<awOS::QuitSignals::WorkQueued> m_queued;
};
