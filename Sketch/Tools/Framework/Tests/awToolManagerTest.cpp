/*
 * Checks the order in which awToolManager calls init, exit, pause and resume on its tools when
 * switching between a current tool and a momentary one that runs on top of it. Logging tools write
 * each call into a shared log, and a table of cases runs short sequences of requests and compares
 * the log and the resulting tools. Further tests cover the first activation, use without a current
 * tool, ownership and deletion of tools, and the default behaviour of awTool. The manager deletes
 * the tools it accepted, so these are created with new.
 */
#include "awToolManager.h"
#include "awTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tool_switching_test {
using Log = std::vector<std::string>;

// Logs every activation call as "<call> <id>", with "m" appended while the tool runs momentary.
class LoggingTool final : public awTool {
public:
    LoggingTool(awToolManager* manager, int id, Log* log, std::uint32_t hotkey = 0, bool acceptsInit = true,
                std::vector<int>* deleted = nullptr)
        : awTool(manager), m_id(id), m_log(log), m_acceptsInit(acceptsInit), m_deleted(deleted)
    {
        // Zero, the default, means that the tool has no hotkey.
        m_hotkey = hotkey;
    }
    ~LoggingTool() override
    {
        // The list is optional; it lets a test see the order of deletion after the tools are gone.
        if (m_deleted)
            m_deleted->push_back(m_id);
    }
    // The attempt is logged even when it is refused, so the log tells a refused start from one
    // that was never tried.
    bool init() override { return note("init"), m_acceptsInit; }
    bool exit() override { return note("exit"), true; }
    void pause() override { note("pause"); }
    bool resume() override { return note("resume"), true; }
    int getToolName() const override { return m_id; }
    awString::IString getToolNameString() const override { return awString::IString(L"LoggingTool"); }

private:
    // The momentary flag is read at the moment of the call. An entry such as "exit 5m" therefore
    // proves that the flag is set before init and cleared only after exit.
    void note(const char* call) { m_log->push_back(std::string(call) + " " + std::to_string(m_id) + (isMomentary() ? "m" : "")); }
    int m_id;
    Log* m_log;
    bool m_acceptsInit;
    std::vector<int>* m_deleted;
};

class TestToolManager final : public awToolManager {
public:
    bool playing = false;

protected:
    // Lets a test switch playback on and off in the middle of a sequence.
    bool isPlayingBack() const override { return playing; }
};

} // namespace tool_switching_test
using namespace tool_switching_test;

// Tools: 0 and 2 plain, 5 on hotkey 2, 9 on hotkey 1, 4 on hotkey 3 refusing to start.
class ToolSwitching : public testing::Test {
protected:
    void SetUp() override
    {
        manager.addTool(new LoggingTool(&manager, 0, &log));
        manager.addTool(new LoggingTool(&manager, 2, &log));
        manager.addTool(new LoggingTool(&manager, 5, &log, 2));
        manager.addTool(new LoggingTool(&manager, 9, &log, 1));
        manager.addTool(new LoggingTool(&manager, 4, &log, 3, false));
    }
    // Declared before the manager, so it is destroyed after it: the tools keep a pointer to this
    // log for as long as the manager owns them.
    Log log;
    TestToolManager manager;
};

namespace tool_switching_test {
// One row of the table: the requests to make, the exact calls they must cause, and the tools that
// must be current and momentary afterwards.
struct SwitchCase {
    const char* name;
    std::function<void(TestToolManager&)> steps;
    Log expected;
    int current;   // id of the current tool after the steps
    int momentary; // -1 for none
};

// Runs the cases one after another on the same manager, so each one begins by undoing what the
// last one left behind. With startWithTool0 set, a case starts with tool 0 current and tool 2 as
// the previous one.
void runCases(ToolSwitching& fixture, TestToolManager& manager, Log& log, const std::vector<SwitchCase>& cases,
              bool startWithTool0)
{
    (void)fixture;
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case: every tool ended, the brush current again.
        manager.deactivateMomentaryTool();
        manager.playing = false;
        if (startWithTool0) {
            // Asking for the current tool does nothing, so going 0, 2, 0 is what fixes the
            // previous tool as 2, whichever tool the last case ended on.
            manager.activateTool(0);
            manager.activateTool(2);
            manager.activateTool(0);
        }
        // The preparation above logs calls too; they must not count towards the case.
        log.clear();
        c.steps(manager);
        EXPECT_EQ(log, c.expected);
        // Stops here on null because the next line dereferences the pointer.
        ASSERT_NE(manager.currentTool(), nullptr);
        EXPECT_EQ(manager.currentTool()->getToolName(), c.current);
        EXPECT_EQ(manager.momentaryTool() ? manager.momentaryTool()->getToolName() : -1, c.momentary);
        // A pending request must be used up or dropped by the end of a case, or it would take
        // effect in a later one.
        EXPECT_EQ(manager.pendingTool(), nullptr);
    }
}
} // namespace tool_switching_test
using namespace tool_switching_test;

TEST_F(ToolSwitching, CallOrderTable)
{
    using M = TestToolManager;
    const std::vector<SwitchCase> cases = {
        {"switch", [](M& m) { m.activateTool(2); }, {"exit 0", "init 2"}, 2, -1},
        {"the current id again", [](M& m) { m.activateTool(0); }, {}, 0, -1},
        {"an id without a tool", [](M& m) { m.activateTool(7); }, {}, 0, -1},
        {"two returns to the last modal tool",
         [](M& m) {
             // Each return swaps current and previous: 0 to 9, back to 0, then to 9 again.
             m.activateTool(9);
             m.activateLastModalTool();
             m.activateLastModalTool();
         },
         {"exit 0", "init 9", "exit 9", "init 0", "exit 0", "init 9"},
         9,
         -1},
        {"momentary",
         [](M& m) {
             // The current tool is paused, not ended, so it receives resume and no second init.
             m.activateMomentaryTool(5);
             m.deactivateMomentaryTool();
         },
         {"pause 0", "init 5m", "exit 5m", "resume 0"},
         0,
         -1},
        {"momentary refused by init", [](M& m) { m.activateMomentaryTool(4); }, {"pause 0", "init 4m", "resume 0"}, 0, -1},
        {"momentary of the current tool", [](M& m) { m.activateMomentaryTool(0); }, {}, 0, -1},
        {"a second momentary request",
         [](M& m) {
             // The second request is ignored while a momentary tool runs: tool 5 stays and tool 9
             // gets no call.
             m.activateMomentaryTool(5);
             m.activateMomentaryTool(9);
         },
         {"pause 0", "init 5m"},
         0,
         5},
        {"another pending tool",
         [](M& m) {
             // The paused tool 0 is ended without being resumed first, since tool 2 replaces it at
             // once.
             m.activateMomentaryTool(5);
             m.activateToolAfterMomentaryToolDeactivates(2);
             m.deactivateMomentaryTool();
         },
         {"pause 0", "init 5m", "exit 5m", "exit 0", "init 2"},
         2,
         -1},
        {"the current tool pending",
         [](M& m) {
             // The pending tool is the paused one, so a plain resume is enough and there is no
             // exit and init.
             m.activateMomentaryTool(5);
             m.activateToolAfterMomentaryToolDeactivates(0);
             m.deactivateMomentaryTool();
         },
         {"pause 0", "init 5m", "exit 5m", "resume 0"},
         0,
         -1},
        {"a pending request without a momentary tool is dropped",
         [](M& m) {
             // The request comes before any momentary tool runs, so it is not kept for the one
             // started next.
             m.activateToolAfterMomentaryToolDeactivates(2);
             m.activateMomentaryTool(5);
             m.deactivateMomentaryTool();
         },
         {"pause 0", "init 5m", "exit 5m", "resume 0"},
         0,
         -1},
        {"a switch under a momentary tool keeps it running",
         [](M& m) {
             // The switch happens underneath: paused tool 0 ends and tool 2 starts while tool 5
             // stays momentary.
             m.activateMomentaryTool(5);
             m.activateTool(2);
         },
         {"pause 0", "init 5m", "exit 0", "init 2"},
         2,
         5},
        {"hotkey, ended by another bound code",
         [](M& m) {
             // Code 1 belongs to tool 9, yet releasing it ends tool 5, which was started by code
             // 2. Any bound code will do.
             m.activateHotkeyTool(2);
             m.deactivateHotkeyTool(1);
         },
         {"pause 0", "init 5m", "exit 5m", "resume 0"},
         0,
         -1},
        {"hotkey 0 and unbound codes",
         [](M& m) {
             // Tools 0 and 2 have hotkey 0, so code 0 must not be matched against them. Code 7
             // belongs to no tool; neither code starts a tool or ends tool 9.
             m.activateHotkeyTool(0);
             m.activateHotkeyTool(7);
             m.activateHotkeyTool(1);
             m.deactivateHotkeyTool(0);
             m.deactivateHotkeyTool(7);
         },
         {"pause 0", "init 9m"},
         0,
         9},
        {"playing back: switches ignored",
         [](M& m) {
             // The previous tool is 2 here, so the return has a target and does nothing only
             // because of the playback.
             m.playing = true;
             m.activateTool(2);
             m.activateLastModalTool();
         },
         {},
         0,
         -1},
        {"playing back: momentary and hotkey tools work",
         [](M& m) {
             m.playing = true;
             m.activateMomentaryTool(5);
             m.deactivateMomentaryTool();
             m.activateHotkeyTool(1);
             m.deactivateHotkeyTool(1);
         },
         {"pause 0", "init 5m", "exit 5m", "resume 0", "pause 0", "init 9m", "exit 9m", "resume 0"},
         0,
         -1},
        {"playing back: a refused pending switch resumes the paused tool",
         [](M& m) {
             // Playback begins after the request was made. The switch to tool 2 is then refused,
             // and tool 0 must be resumed or it would stay paused with no tool running above it.
             m.activateMomentaryTool(5);
             m.activateToolAfterMomentaryToolDeactivates(2);
             m.playing = true;
             m.deactivateMomentaryTool();
         },
         {"pause 0", "init 5m", "exit 5m", "resume 0"},
         0,
         -1},
    };
    runCases(*this, manager, log, cases, true);
}

TEST_F(ToolSwitching, FirstActivationHasNoPreviousTool)
{
    manager.activateTool(2);
    EXPECT_EQ(log, (Log{"init 2"}));
    EXPECT_EQ(manager.previousTool(), nullptr);
    // With no previous tool the return does nothing, so the log stays as it was.
    manager.activateLastModalTool();
    EXPECT_EQ(log, (Log{"init 2"}));
    manager.activateTool(0);
    ASSERT_NE(manager.previousTool(), nullptr);
    EXPECT_EQ(manager.previousTool()->getToolName(), 2);
    // The same id again keeps the previous tool.
    manager.activateTool(0);
    EXPECT_EQ(manager.previousTool()->getToolName(), 2);
}

TEST_F(ToolSwitching, WithoutCurrentToolMomentaryUseNeitherPausesNorResumes)
{
    manager.activateMomentaryTool(5);
    EXPECT_TRUE(manager.isMomentaryToolActive(5));
    manager.deactivateMomentaryTool();
    // A refused tool gets init but no exit, and it does not remain as the momentary tool.
    manager.activateMomentaryTool(4); // refused: nothing to resume either
    EXPECT_EQ(log, (Log{"init 5m", "exit 5m", "init 4m"}));
    EXPECT_EQ(manager.currentTool(), nullptr);
    EXPECT_EQ(manager.momentaryTool(), nullptr);
}

TEST_F(ToolSwitching, MomentaryToolHidesTheCurrentOne)
{
    manager.activateTool(0);
    EXPECT_TRUE(manager.isToolActive(0));
    // Code 2 is the hotkey of tool 5. While that runs, isToolActive answers for it and not for the
    // paused tool 0.
    manager.activateHotkeyTool(2);
    EXPECT_FALSE(manager.isToolActive(0));
    EXPECT_TRUE(manager.isToolActive(5));
    EXPECT_TRUE(manager.isMomentaryToolActive(5));
    EXPECT_TRUE(manager.getTool(5)->isMomentary());
    manager.deactivateHotkeyTool(2);
    // The flag must be cleared when the tool ends, or a later ordinary activation would still
    // count as momentary.
    EXPECT_FALSE(manager.getTool(5)->isMomentary());
    EXPECT_TRUE(manager.isToolActive(0));
    EXPECT_FALSE(manager.isToolActive(5));
    EXPECT_FALSE(manager.isMomentaryToolActive(5));
}

TEST(awToolManager, SecondToolUnderAnIdIsRefusedAndToolsAreDeletedInIdOrder)
{
    Log log;
    // Declared outside the inner block because the tools write their ids here while the manager is
    // being destroyed.
    std::vector<int> deleted;
    {
        awToolManager manager;
        auto* first = new LoggingTool(&manager, 3, &log, 0, true, &deleted);
        ASSERT_TRUE(manager.addTool(first));
        ASSERT_TRUE(manager.addTool(new LoggingTool(&manager, 1, &log, 0, true, &deleted)));
        // Lives on the stack, so the refusal matters for ownership too: a manager that kept it
        // would delete an object not made with new.
        LoggingTool second(&manager, 3, &log);
        EXPECT_FALSE(manager.addTool(&second));
        EXPECT_FALSE(manager.addTool(nullptr));
        EXPECT_EQ(manager.getTool(3), first);
        EXPECT_EQ(manager.getTool(2), nullptr);
    }
    // Tool 3 was added before tool 1, so the order follows the ids and not the order of adding.
    EXPECT_EQ(deleted, (std::vector<int>{1, 3}));

    deleted.clear();
    awToolManager manager;
    manager.addTool(new LoggingTool(&manager, 2, &log, 0, true, &deleted));
    manager.addTool(new LoggingTool(&manager, 0, &log, 0, true, &deleted));
    manager.activateTool(2);
    // Tool 2 is current at this point. The manager has to forget it as well, or currentTool would
    // return a pointer to a deleted object.
    manager.deleteAllTools();
    EXPECT_EQ(deleted, (std::vector<int>{0, 2}));
    EXPECT_EQ(manager.getTool(2), nullptr);
    EXPECT_EQ(manager.currentTool(), nullptr);
}

TEST(awTool, BasePauseAndResumeEndAndStartTheToolAndPerformActionSignalsIt)
{
    // Overrides init and exit but leaves pause and resume to awTool, so the counters show what the
    // base versions call. It is also the signal's receiver, which lets one object play both parts.
    struct Counting final : awTool, awRTB::SignalClient {
        using awTool::awTool;
        bool init() override { return ++inits, true; }
        bool exit() override { return ++exits, true; }
        int getToolName() const override { return 1; }
        awString::IString getToolNameString() const override { return awString::IString(); }
        void onAction(awTool* tool) { acted = tool; }
        int inits = 0, exits = 0;
        awTool* acted = nullptr;
    };
    awToolManager manager;
    Counting tool(&manager);
    tool.pause();
    // The base resume runs init and reports success here, where init returns true; the base pause
    // before it ran exit.
    EXPECT_TRUE(tool.resume());
    EXPECT_EQ(tool.exits, 1);
    EXPECT_EQ(tool.inits, 1);
    tool.m_actionSignal.connect(&tool, &Counting::onAction);
    // The signal passes the tool that performed the action, so a receiver can tell which one it
    // was.
    tool.performAction();
    EXPECT_EQ(tool.acted, &tool);
    tool.setActive();
    EXPECT_TRUE(tool.isActive());
    tool.setInActive();
    EXPECT_FALSE(tool.isActive());
}
