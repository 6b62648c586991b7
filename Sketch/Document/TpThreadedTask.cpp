#include "TpThreadedTask.h"

#include "TpThreadedTaskWithProgress.h"
#include "awOSQuitSignals.h"

TpThreadedTask::TpThreadedTask(TpThreadedTaskWithProgress& job) : m_job(&job), m_queued(std::in_place)
{
    m_progress.setEnableCancelButton(job.enableCancelButton());
}

TpThreadedTask::~TpThreadedTask() = default;

void TpThreadedTask::run()
{
    // The main thread waits for this work: a quit signal meanwhile lets it finish while it
    // progresses (awOS::QuitSignals).
    struct Working {
        Working() { awOS::QuitSignals::sWorkStarted(); }
        ~Working() { awOS::QuitSignals::sWorkEnded(); }
    } working;
    m_queued.reset();
    m_job->run(&m_progress);
}

bool TpThreadedTask::showUI() const { return m_job->showUI(m_progress.getTaskInfo()); }
