#include "TpThreadedTask.h"

#include "TpThreadedTaskWithProgress.h"

TpThreadedTask::TpThreadedTask(TpThreadedTaskWithProgress& job) : m_job(&job)
{
    m_progress.setEnableCancelButton(job.enableCancelButton());
}

TpThreadedTask::~TpThreadedTask() = default;

void TpThreadedTask::run() { m_job->run(&m_progress); }

bool TpThreadedTask::showUI() const { return m_job->showUI(m_progress.getTaskInfo()); }
