#pragma once
// The waiting side of a job, on the main thread: it hands the job to the background worker,
// keeps the canvas marked busy, the engine's timers held and the paged images out of
// multithreading mode meanwhile, runs the idle tasks (where the worker's completion arrives)
// between sleeps, and shows the progress dialog when the job turns out to be big. Lives only inside TpThreadedTaskWithProgress::start().

#include "TpProgressDisplay.h"
#include "awRTBSignalClient.h"
#include "awReference.h"

class TpThreadedTask;
class TpThreadedTaskWithProgress;
namespace awThread {
class AsyncTask;
}

class TpThreadedTaskRunner : public awRTB::SignalClient, public TpProgressSource {
public:
    // The pause between polls of the job.
    static constexpr int kPollInterval = 100;
    using SleepFunction = void (*)(int ms);

    explicit TpThreadedTaskRunner(TpThreadedTaskWithProgress& job);
    ~TpThreadedTaskRunner() override;

    // The wait; the job's final status.
    int run();
    void onTaskFinished(awThread::AsyncTask* task);

    // For the progress dialog: the current task's values (0 or false when there is none).
    awString::IString getTitle() const override;
    float getProgress() const override;
    bool isFinished() const override { return m_finished; }
    bool enableCancelButton() const override;
    bool cancelled() const override;
    void cancel() override;
    void tick() override;

    // How the main thread pauses between polls (awOS::sleep unless replaced); answers the
    // previous one. Tests replace it so that nothing waits for the clock.
    static SleepFunction sSetSleep(SleepFunction sleep);

    // Whether a job is under way: some run() has not returned yet (main thread).
    static bool sRunning() { return sm_running > 0; }

private:
    TpThreadedTaskWithProgress& m_job;
    bool m_finished = false;
    TpThreadedTask* m_task = nullptr;
    static int sm_running;
};
