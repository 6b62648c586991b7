/*
 * Drives a registry of idle tasks by hand, one slice per runOne(), and reads the resulting order
 * from a log that the tasks share. Tests give a task an action to make it finish, throw or remove
 * tasks in the middle of its slice. Destruction counters show when the last reference to a task is
 * gone, and tasksChanged is counted to see when the registry turns from empty to filled and back.
 */
#include "awUtilIdleTasks.h"
#include "awUtilIdleTasksImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace idleTasksTest {

// A task that logs its slices under its name and runs an optional action in each.
class LoggingTask final : public awUtil::IdleTask {
public:
    LoggingTask(std::string name, std::vector<std::string>& log, int* destroyed = nullptr)
        : m_name(std::move(name)), m_log(log), m_destroyed(destroyed)
    {
    }
    // Touches only the counter, never the log: the fixture destroys log before registry, and tasks
    // still registered go with the registry. The counter is a local of the test body, so a task
    // given one must be released before that local ends.
    ~LoggingTask() override
    {
        if (m_destroyed != nullptr)
            ++*m_destroyed;
    }
    void onIdle() override
    {
        // Logged before the action, so a slice that throws still shows up.
        m_log.push_back(m_name);
        if (action)
            action(*this);
    }

    // Receives the task as an argument: an action that captured a Reference to its own task would
    // keep that task alive for good.
    std::function<void(LoggingTask&)> action;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    int* m_destroyed;
};

}  // namespace idleTasksTest

using namespace idleTasksTest;

class awUtilIdleTasksTest : public ::testing::Test {
protected:
    aw::Reference<LoggingTask> task(char const* name, int* destroyed = nullptr)
    {
        return aw::Reference<LoggingTask>(new LoggingTask(name, log, destroyed));
    }
    void run(int times)
    {
        for (int i = 0; i < times; ++i)
            registry.runOne();
    }

    awUtil::IdleTasksImpl registry;
    std::vector<std::string> log;
};

TEST_F(awUtilIdleTasksTest, EmptyRegistryRunsNothing)
{
    int changes = 0;
    awRTB::SignalClient client;
    registry.tasksChanged.connect(client, [&]() { ++changes; });
    registry.runOne();
    EXPECT_FALSE(registry.hasTasks());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(awUtilIdleTasksTest, TasksTakeTurnsInTheOrderAdded)
{
    auto a = task("A");
    auto b = task("B");
    registry.add(a);
    registry.add(b);
    run(4);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(awUtilIdleTasksTest, AddingTwiceRegistersOnceAndSignalsOnlyAtEmptyEdges)
{
    int changes = 0;
    awRTB::SignalClient client;
    registry.tasksChanged.connect(client, [&]() { ++changes; });
    auto a = task("A");
    auto b = task("B");
    registry.add(a);
    // A second entry for A would show in the run below as A, A, B.
    registry.add(a);
    registry.add(b);
    EXPECT_EQ(changes, 1);
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
    registry.remove(a);
    EXPECT_EQ(changes, 1);
    registry.remove(b);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(registry.hasTasks());
    registry.remove(b);  // not registered: nothing
    EXPECT_EQ(changes, 2);
}

TEST_F(awUtilIdleTasksTest, FinishedTaskLeavesAfterItsSliceAndIsFreed)
{
    int destroyed = 0;
    {
        auto a = task("A", &destroyed);
        a->action = [](LoggingTask& self) { self.setFinished(); };
        registry.add(a);
    }
    auto b = task("B");
    registry.add(b);
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "B"}));
    EXPECT_EQ(destroyed, 1);  // the registry held the last reference

    b->action = [](LoggingTask& self) { self.setFinished(); };
    registry.runOne();
    EXPECT_FALSE(registry.hasTasks());
    registry.runOne();
    EXPECT_EQ(log.size(), 4u);
}

// The turn moves on even when a slice throws: after A comes B, and with B gone the turn returns to
// A.
TEST_F(awUtilIdleTasksTest, ASliceThatThrowsPassesItOnAndAFinishedTaskStillLeaves)
{
    auto a = task("A");
    a->action = [](LoggingTask&) { throw std::runtime_error("slice failed"); };
    auto b = task("B");
    b->action = [](LoggingTask& self) {
        self.setFinished();
        throw std::runtime_error("after finishing");
    };
    registry.add(a);
    registry.add(b);
    EXPECT_THROW(registry.runOne(), std::runtime_error);   // A throws and stays registered
    EXPECT_THROW(registry.runOne(), std::runtime_error);   // B had finished: it leaves
    EXPECT_THROW(registry.runOne(), std::runtime_error);   // A again
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
    a->action = nullptr;
    run(2);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A", "A", "A"}));
}

TEST_F(awUtilIdleTasksTest, RemovingTheTaskUnderTheCursorRunsTheNextOne)
{
    auto a = task("A");
    auto b = task("B");
    auto c = task("C");
    registry.add(a);
    registry.add(b);
    registry.add(c);
    registry.runOne();  // A; B is next
    // The cursor stands on B and has to pass to C; going back to A instead would log A, A, C, A.
    registry.remove(b);
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "A", "C"}));
}

TEST_F(awUtilIdleTasksTest, TasksMayRemoveThemselvesOrOthersDuringTheirSlice)
{
    int destroyed = 0;
    auto b = task("B", &destroyed);
    auto c = task("C");
    {
        auto a = task("A", &destroyed);
        // The action is a member of the task it removes, so the registry must keep that task until
        // the slice ends; otherwise the captured b would be gone before the second remove().
        a->action = [this, b](LoggingTask& self) {
            registry.remove(aw::Reference<awUtil::IdleTask>(&self));
            registry.remove(b);
        };
        registry.add(a);
    }
    registry.add(b);
    registry.add(c);
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "C"}));
    EXPECT_EQ(destroyed, 1);  // A; B is still held by the test
}

TEST_F(awUtilIdleTasksTest, TaskAddedLaterWaitsForItsTurn)
{
    auto a = task("A");
    auto b = task("B");
    auto c = task("C");
    registry.add(a);
    registry.add(b);
    registry.runOne();
    // C joins at the end of the round, not at the cursor, which stands on B: the four slices are
    // B, C, A, B.
    registry.add(c);
    run(4);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "A", "B"}));
}

TEST(awUtilGetIdleTasks, IsOneProcessWideRegistry)
{
    EXPECT_EQ(&awUtil::getIdleTasks(), &awUtil::getIdleTasks());
}
