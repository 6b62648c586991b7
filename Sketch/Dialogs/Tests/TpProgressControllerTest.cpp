/*
 * Tests the progress dialog without a window or a clock, by driving its timer handler from a plain
 * loop. A scripted source plays the job, and a callback before each tick moves it on or clicks
 * Cancel. The controller then reads the source and tells the view the position, the state of the
 * Cancel button and when to close. The view logs these requests as strings, so most tests compare
 * the whole sequence, order included. The dialog factory is static, so the fixture installs it
 * before each test and removes it afterwards.
 */
#include "TpProgressController.h"

#include "TpProgressDisplay.h"
#include "TpScriptedProgressSource.h"
#include "awUtilIdleTask.h"
#include "awUtilIdleTasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The dialog's view: records what the controller asks of it, one string per call; its modal run
// is a loop of ticks (no clock), counted.
class RecordingProgressView final : public TpProgressController {
public:
    std::vector<std::string> calls;
    int ticks = 0;
    // Called before each tick: the test's script (the job advancing, a Cancel click).
    std::function<void(int tick)> beforeTick;

    // Sets the button once before the first tick, then repeats script and timer until exitModal is
    // called. The limit of 100 ticks ends a run whose controller never asks to close, so such a
    // test fails instead of hanging.
    bool doModal(TpSketchWindowController*) override
    {
        m_running = true;
        enableCancelButton(shouldEnableCancelButton());
        while (m_running && ticks < 100) {
            ++ticks;
            if (beforeTick)
                beforeTick(ticks);
            // The script may have ended the run itself, for example through a Cancel click, and a
            // closed dialog gets no more timer calls.
            if (m_running)
                onTimer();
        }
        return true;
    }
    // Only clears the flag; the loop in doModal sees it once the current tick has returned.
    void exitModal() override
    {
        calls.push_back("exit");
        m_running = false;
    }
    void enableCancelButton(bool enable) override { calls.push_back(enable ? "cancel on" : "cancel off"); }
    // The fraction is logged as a whole number on the bar's scale, so 0.25 appears as "at 250".
    void setPosition(float progress) override { calls.push_back("at " + std::to_string(static_cast<int>(progress * kScale))); }

private:
    bool m_running = false;
};

// Writes its name and finishes in the same call, so each task leaves one entry. It holds the log
// by reference, so the log must still exist when the task runs.
class LoggingIdleTask final : public awUtil::IdleTask {
public:
    LoggingIdleTask(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void onIdle() override
    {
        m_log.push_back(m_name);
        setFinished();
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Remembers that the factory was used. The tests only compare it with null and never follow it, so
// it does not matter whether the view still exists.
RecordingProgressView* s_lastView = nullptr;
TpProgressController* makeRecordingView() { return s_lastView = new RecordingProgressView(); }

struct ProgressFixture : ::testing::Test {
    void SetUp() override { TpProgressController::sSetFactory(makeRecordingView); }
    void TearDown() override { TpProgressController::sSetFactory(nullptr); }
};

using TpProgressControllerTest = ProgressFixture;

// The first "cancel on" comes from opening. The single tick then gives the position, the button
// and the exit, in that order: the bar reaches its end before the dialog closes.
TEST_F(TpProgressControllerTest, ASourceFinishedBeforeTheFirstTickEndsTheRunThere)
{
    RecordingProgressView view;
    TpScriptedProgressSource source;
    source.finished = true;
    source.progress = 1.0f;
    view.setRunner(&source);
    EXPECT_TRUE(view.doModal(nullptr));
    EXPECT_EQ(view.ticks, 1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"cancel on", "at 1000", "cancel on", "exit"}));
}

// The script runs before the timer handler, so at tick n the log holds n - 1 names. The progress
// is 0, 0.25 and 0.5 in turn. The third tick also ends the job, yet it still shows its position
// and runs its idle task.
TEST_F(TpProgressControllerTest, ProgressFollowsTheSourceAndEachTickRunsOneIdleTaskInOrder)
{
    std::vector<std::string> idleLog;
    for (const char* name : {"first", "second", "third"})
        awUtil::getIdleTasks().add(aw::Reference<awUtil::IdleTask>(new LoggingIdleTask(idleLog, name)));
    RecordingProgressView view;
    TpScriptedProgressSource source;
    view.beforeTick = [&](int tick) {
        source.progress = 0.25f * static_cast<float>(tick - 1);
        EXPECT_EQ(idleLog.size(), static_cast<std::size_t>(tick - 1)) << "one idle task per tick";
        source.finished = tick == 3;
    };
    view.setRunner(&source);
    view.doModal(nullptr);
    EXPECT_EQ(view.ticks, 3);
    EXPECT_EQ(idleLog, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"cancel on", "at 0", "cancel on", "at 250", "cancel on", "at 500",
                                                    "cancel on", "exit"}));
}

TEST_F(TpProgressControllerTest, CancelStaysDisabledForAJobThatForbidsIt)
{
    RecordingProgressView view;
    TpScriptedProgressSource source;
    source.cancellable = false;
    view.beforeTick = [&](int tick) { source.finished = tick == 2; };
    view.setRunner(&source);
    view.doModal(nullptr);
    for (const std::string& call : view.calls)
        EXPECT_NE(call, "cancel on");
}

// The second click does not reach the source again. After the first click no more positions are
// logged although the source's progress goes on rising. The six "cancel off" entries are the two
// clicks and the four ticks from 2 to 5, and the exit waits for the job to finish at tick 5.
TEST_F(TpProgressControllerTest, CancelAsksOnceFreezesTheBarAndTheRunEndsWhenTheJobHasWoundUp)
{
    RecordingProgressView view;
    TpScriptedProgressSource source;
    view.beforeTick = [&](int tick) {
        source.progress = 0.1f * static_cast<float>(tick);
        if (tick == 2 || tick == 3) {
            view.onCancel(); // a double click
        }
        source.finished = tick == 5;
    };
    view.setRunner(&source);
    view.doModal(nullptr);
    EXPECT_EQ(source.cancels, 1);
    EXPECT_EQ(view.ticks, 5);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"cancel on", "at 100", "cancel on", "cancel off", "cancel off",
                                                    "cancel off", "cancel off", "cancel off", "cancel off", "exit"}));
}

// With no source the getters fall back to neutral answers: no progress, not finished, no title and
// a disabled button. Cancel has no job to wait for, so it closes at once.
TEST_F(TpProgressControllerTest, ShowDialogClearsTheOneAndWithoutASourceCancelEndsTheRun)
{
    TpScriptedProgressSource source;
    source.finished = true;
    EXPECT_TRUE(TpProgressController::showDialog(nullptr, &source));
    EXPECT_EQ(TpProgressController::sm_theOne, nullptr);

    RecordingProgressView lone;
    EXPECT_FALSE(lone.cancelled());
    EXPECT_EQ(lone.getProgress(), 0.0f);
    EXPECT_FALSE(lone.isFinished());
    EXPECT_FALSE(lone.shouldEnableCancelButton());
    EXPECT_EQ(lone.getTitle().length(), 0u);
    lone.onCancel();
    EXPECT_EQ(lone.calls, std::vector<std::string>{"exit"});
}

TEST_F(TpProgressControllerTest, TheDisplayShowsTheDialogForTheJob)
{
    TpScriptedProgressSource source;
    source.finished = true;
    // Cleared first because an earlier test may have left a pointer here, which would satisfy the
    // check below.
    s_lastView = nullptr;
    TpProgressController::sDisplay()->showDialog(source);
    ASSERT_NE(s_lastView, nullptr);
    EXPECT_EQ(TpProgressController::sm_theOne, nullptr);
}

} // namespace
