/*
 * Stores and loads the job's size field by field and records a cancel request.
 */
#include "awUtilAsyncTaskProgress.h"

namespace awUtil {

void AsyncTaskProgress::start(const TaskInfo& info)
{
    m_width.store(info.width, std::memory_order_relaxed);
    m_height.store(info.height, std::memory_order_relaxed);
    m_layers.store(info.layers, std::memory_order_relaxed);
    m_started.store(true, std::memory_order_relaxed);
}

AsyncTaskProgress::TaskInfo AsyncTaskProgress::getTaskInfo() const
{
    // The fields are loaded one by one, so a call that overlaps start() can combine old and new
    // values.
    return TaskInfo(m_width.load(std::memory_order_relaxed), m_height.load(std::memory_order_relaxed),
                    m_layers.load(std::memory_order_relaxed));
}

void AsyncTaskProgress::cancel()
{
    m_status.store(eCancelled, std::memory_order_relaxed);
    m_cancelButtonEnabled.store(false, std::memory_order_relaxed);
}

} // namespace awUtil
