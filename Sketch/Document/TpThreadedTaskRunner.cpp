#include "TpThreadedTaskRunner.h"

#include "HostTimerTable.h"
#include "TpCanvasLink.h"
#include "TpSketchDocument.h"
#include "TpThreadedTask.h"
#include "TpThreadedTaskWithProgress.h"
#include "awOSSleep.h"
#include "awUtilIdleTasks.h"
#include "ilSmartImage.h"

namespace {
void runnerDefaultSleep(int ms) { awOS::sleep(ms); }
TpThreadedTaskRunner::SleepFunction s_runnerSleep = &runnerDefaultSleep;
} // namespace

int TpThreadedTaskRunner::sm_running = 0;

TpThreadedTaskRunner::TpThreadedTaskRunner(TpThreadedTaskWithProgress& job) : m_job(job) {}

TpThreadedTaskRunner::~TpThreadedTaskRunner() = default;

TpThreadedTaskRunner::SleepFunction TpThreadedTaskRunner::sSetSleep(SleepFunction sleep)
{
    SleepFunction previous = s_runnerSleep;
    s_runnerSleep = sleep ? sleep : &runnerDefaultSleep;
    return previous;
}

int TpThreadedTaskRunner::run()
{
    struct Running {
        Running() { ++sm_running; }
        ~Running() { --sm_running; }
    } running;
    // Paged images take no locks: while the worker writes layers the main thread leaves them
    // alone, and the images must not start threads of their own.
    const bool multiThreading = ilSmartImage::startedMultiThreading();
    ilSmartImage::startMultiThreading(false);
    TpLayerStackBusy busy;
    // The idle tasks run below on this thread; the engine's timers would have them touch the
    // layers the worker is changing.
    const HostTimerTable::Hold timersHeld;

    aw::Reference<TpThreadedTask> task(new TpThreadedTask(m_job));
    m_task = task.get();
    task->finishedSignal.connect(this, &TpThreadedTaskRunner::onTaskFinished);
    task->submit();

    while (!m_finished) {
        if (task->started() && task->showUI()) {
            if (TpProgressDisplay* display = TpProgressDisplay::sInstalled()) {
                display->showDialog(*this);
                break;
            }
        }
        tick();
    }
    // A dialog returns once the job has finished; this is only a guard against one that did not.
    while (!m_finished)
        tick();

    const int status = task->getStatus();
    m_task = nullptr;
    ilSmartImage::startMultiThreading(multiThreading);
    task = nullptr;
    busy.stop();
    // The work may have counted changes off the main thread; the window's edited mark and the
    // undo buttons follow here, once the canvas is no longer busy.
    if (!TpCanvasLink::sLayerStackBusy())
        TpSketchDocument::sSyncCurrentDocument();
    return status;
}

void TpThreadedTaskRunner::onTaskFinished(awThread::AsyncTask*) { m_finished = true; }

void TpThreadedTaskRunner::tick()
{
    awUtil::getIdleTasks().runOne();
    if (!m_finished)
        s_runnerSleep(kPollInterval);
}

awString::IString TpThreadedTaskRunner::getTitle() const { return m_job.getTitle(); }

float TpThreadedTaskRunner::getProgress() const { return m_task ? m_task->getProgress() : 0.0f; }

bool TpThreadedTaskRunner::enableCancelButton() const { return m_task && m_task->enableCancelButton(); }

bool TpThreadedTaskRunner::cancelled() const { return m_task && m_task->cancelled(); }

void TpThreadedTaskRunner::cancel()
{
    if (m_task)
        m_task->cancel();
}
