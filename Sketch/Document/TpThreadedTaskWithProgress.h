#pragma once
// A long operation on the open drawing that runs on the background worker while the main thread
// waits: opening a document, saving one, scaling or turning the canvas. The caller builds the job
// (on its stack or the heap), calls start(), which returns only when the job has finished, and
// then reads the job's results. The job's work reports its size and progress through the
// progress record it is given; a big job gets the progress dialog while it runs.

#include "awStringIString.h"
#include "awUtilAsyncTaskProgress.h"

class TpThreadedTaskWithProgress {
public:
    TpThreadedTaskWithProgress() = default;
    virtual ~TpThreadedTaskWithProgress();
    TpThreadedTaskWithProgress(const TpThreadedTaskWithProgress&) = delete;
    TpThreadedTaskWithProgress& operator=(const TpThreadedTaskWithProgress&) = delete;

    // The work, on the worker thread. progress may be null when the work is run directly.
    virtual void run(awUtil::AsyncTaskProgress* progress) = 0;
    // The progress dialog's title.
    virtual awString::IString getTitle() const = 0;
    // Whether the job, as its work described it when it started, deserves the progress dialog.
    virtual bool showUI(const awUtil::AsyncTaskProgress::TaskInfo& info) const = 0;
    // Whether the user may cancel the job.
    virtual bool enableCancelButton() const { return true; }

    // Runs the job on the background worker and waits (main thread only); the final status:
    // 0 finished, 1 failed, 2 cancelled, 3 no result (a failed read or write).
    int start();

    // layers * ((width / side) * height / side) >= 1, in double precision in that order: a job
    // of at least side * side pixel-layers.
    static bool sAtLeast(const awUtil::AsyncTaskProgress::TaskInfo& info, double side);
};
