/*
 * Gives the defaults of a task with no children and no work, so a subclass overrides only what it
 * needs.
 */
#include "awUtilThreadedTask.h"

namespace awUtil {

ThreadedTask::~ThreadedTask() = default;

ThreadedTask* ThreadedTask::preExecute(int)
{
    return nullptr;
}

void ThreadedTask::execute(int) {}

ThreadedTask* ThreadedTask::postExecute(int)
{
    return nullptr;
}

} // namespace awUtil
