#include "awUtilIdleTasks.h"

#include "awUtilIdleTasksImpl.h"

namespace awUtil {

IdleTasks::~IdleTasks() = default;

IdleTasks& getIdleTasks()
{
    static IdleTasks* registry = new IdleTasksImpl();
    return *registry;
}

IdleTasksImpl::~IdleTasksImpl()
{
    // Tasks are released by the list; the cursor dies with it.
    m_index.clear();
}

void IdleTasksImpl::add(aw::Reference<IdleTask> const& task)
{
    if (!task || m_index.count(task.get()) != 0)
        return;
    bool const wasEmpty = m_tasks.empty();
    m_tasks.push_back(task);
    TaskList::iterator last = m_tasks.end();
    --last;
    m_index.emplace(task.get(), last);
    if (wasEmpty)
        tasksChanged.send();
}

void IdleTasksImpl::remove(aw::Reference<IdleTask> const& task)
{
    auto found = m_index.find(task.get());
    if (found == m_index.end())
        return;
    TaskList::iterator position = found->second;
    m_index.erase(found);
    if (m_cursor == position)
        ++m_cursor;
    // The caller's reference (or the one runOne holds) keeps the task alive past this erase.
    m_tasks.erase(position);
    if (m_tasks.empty())
        tasksChanged.send();
}

void IdleTasksImpl::runOne()
{
    if (m_tasks.empty())
        return;
    if (m_cursor == m_tasks.end())
        m_cursor = m_tasks.begin();
    aw::Reference<IdleTask> const task = *m_cursor;
    ++m_cursor;
    try {
        task->onIdle();
    } catch (...) {
        // A task that finished before its slice threw is done all the same; the exception is
        // the caller's, as if the slice had been called directly.
        if (task->isFinished())
            remove(task);
        throw;
    }
    if (task->isFinished())
        remove(task);
}

bool IdleTasksImpl::hasTasks() const
{
    return !m_tasks.empty();
}

}  // namespace awUtil
