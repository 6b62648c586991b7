#pragma once

#include "awList.h"
#include "awUtilIdleTasks.h"

#include <map>

namespace awUtil {

// The registry's one implementation: the tasks in the order they were added, an index from task
// to its place in that list, and the cursor of the next turn (the list's end: start from the
// first). The list's references keep the tasks alive.
class IdleTasksImpl final : public IdleTasks {
public:
    IdleTasksImpl() = default;
    ~IdleTasksImpl() override;

    void add(aw::Reference<IdleTask> const& task) override;
    void remove(aw::Reference<IdleTask> const& task) override;
    void runOne() override;
    bool hasTasks() const override;

private:
    using TaskList = aw::list<aw::Reference<IdleTask>>;

    TaskList m_tasks;
    std::map<IdleTask const*, TaskList::iterator> m_index;
    TaskList::iterator m_cursor = m_tasks.end();
};

}  // namespace awUtil
