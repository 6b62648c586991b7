// The engine timers on a test clock: ids, reuse, the scan limit, due times counted from the
// tick that ran a timer, and callbacks that stop or start timers.

#include "TpEngineTimers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Time in seconds as the timers see it; a test moves it by assignment.
double s_now = 0.0;
double testClock() { return s_now; }
} // namespace

class TpEngineTimersTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_now = 0.0;
        TpEngineTimers::sInstallTimeSource(&testClock);
        // The table is shared by all tests, and a timer left in it would shift the ids they
        // expect.
        TpEngineTimers::sTable().clear();
    }
    void TearDown() override
    {
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
    }
};

namespace {
std::vector<double> s_fired;
// Notes the test clock, not the time handed to SID_Timer, so tests set both to the same value.
void recordFire(void*) { s_fired.push_back(s_now); }
void noop(void*) {}
} // namespace

TEST_F(TpEngineTimersTest, IdsFillInOrderThenReuseTheFreedOne)
{
    for (int i = 1; i <= 64; ++i)
        ASSERT_EQ(SID_TP_StartTimer(10, &noop, nullptr), i);
    // All 64 entries are taken, so the start fails with -1.
    EXPECT_EQ(SID_TP_StartTimer(10, &noop, nullptr), -1);
    SID_TP_StopTimer(2);
    SID_TP_StopTimer(5);
    EXPECT_EQ(SID_TP_StartTimer(10, &noop, nullptr), 5) << "the entry freed last is tried first";
    for (int bad : {0, -1, 65, 5 + 100}) {
        SCOPED_TRACE(bad);
        SID_TP_StopTimer(bad);
        // 64 started, two stopped and one restarted leave 63. Ids that name no entry must not
        // change that.
        EXPECT_EQ(TpEngineTimers::sTable().runningCount(), 63);
    }
}

TEST_F(TpEngineTimersTest, StoppingTheOnlyTimerLeavesNothingToScan)
{
    EXPECT_EQ(SID_TP_StartTimer(10, &recordFire, nullptr), 1);
    SID_TP_StopTimer(1);
    // Stopping an id a second time has no effect.
    SID_TP_StopTimer(1);
    EXPECT_EQ(TpEngineTimers::sTable().scanLimit(), -1);
    s_fired.clear();
    s_now = 5.0;
    SID_Timer(s_now);
    EXPECT_TRUE(s_fired.empty());
}

// Intervals are in milliseconds, ticks in seconds. The timer is due at 0.10 and fires on the tick
// at 0.12; the next due time is 0.12 + 0.10 = 0.22, so it fires at 0.24. Counting from the old due
// time would have fired it at 0.20.
TEST_F(TpEngineTimersTest, ATimerFiresOnTheFirstTickAtOrAfterItsDueTime)
{
    s_fired.clear();
    ASSERT_EQ(SID_TP_StartTimer(100, &recordFire, nullptr), 1);
    for (int tick = 1; tick <= 7; ++tick) {
        s_now = tick * 0.04;
        SID_Timer(s_now);
    }
    ASSERT_EQ(s_fired.size(), 2u);
    EXPECT_DOUBLE_EQ(s_fired[0], 0.12);
    EXPECT_DOUBLE_EQ(s_fired[1], 0.24);
}

TEST_F(TpEngineTimersTest, TheClockIsTheInstalledOneAndMonotonicByDefault)
{
    s_now = 1000.0;
    ASSERT_EQ(SID_TP_StartTimer(100, &recordFire, nullptr), 1);
    s_fired.clear();
    // Due at 1000.1, so this tick comes too early.
    SID_Timer(1000.05);
    EXPECT_TRUE(s_fired.empty()) << "started on the installed clock, not the wall clock";
    TpEngineTimers::sInstallTimeSource(nullptr);
    const double a = TpEngineTimers::get_time();
    // The default clock has no known value, so the test can just require that it does not run
    // backwards.
    const double b = TpEngineTimers::get_time();
    EXPECT_LE(a, b);
}

namespace {
int s_selfStopRuns = 0;
int s_selfStopId = 0;
void stopSelf(void*)
{
    ++s_selfStopRuns;
    // Frees its own entry while the table is still being walked.
    SID_TP_StopTimer(s_selfStopId);
}

int s_lateId = 0;
int s_lateRuns = 0;
void late(void*) { ++s_lateRuns; }
// Fires again on later ticks, so the id check keeps it from starting a second timer.
void startLate(void*)
{
    if (s_lateId == 0)
        s_lateId = SID_TP_StartTimer(10, &late, nullptr);
}
} // namespace

TEST_F(TpEngineTimersTest, CallbacksMayStopThemselvesAndStartOthers)
{
    s_selfStopRuns = 0;
    s_selfStopId = SID_TP_StartTimer(10, &stopSelf, nullptr);
    s_lateId = 0;
    s_lateRuns = 0;
    ASSERT_EQ(SID_TP_StartTimer(10, &startLate, nullptr), 2);
    s_now = 1.0;
    // Both timers are due. The first frees entry 1, which the second then reuses for a timer due
    // at 1.01, after this tick.
    SID_Timer(s_now);
    EXPECT_EQ(s_selfStopRuns, 1);
    EXPECT_EQ(s_lateId, 1) << "the freed entry is reused";
    EXPECT_EQ(s_lateRuns, 0) << "a timer started in a callback waits for its interval";
    s_now = 2.0;
    SID_Timer(s_now);
    EXPECT_EQ(s_selfStopRuns, 1);
    EXPECT_EQ(s_lateRuns, 1);
}
