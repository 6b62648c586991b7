// The host's timer table: slot choice, the scan limit, and what a tick runs.

#include "HostTimerTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void noop(void*) {}

void timerCount(void* data) { ++*static_cast<int*>(data); }

struct TimerCtx {
    HostTimerTable* table = nullptr;
    int id = 0;
    int runs = 0;
    int startedId = 0;
    int startedRuns = 0;
};

void timerStopSelf(void* data)
{
    auto* c = static_cast<TimerCtx*>(data);
    ++c->runs;
    c->table->stop(c->id);
}

void timerStarted(void* data) { ++static_cast<TimerCtx*>(data)->startedRuns; }

// Starts one timer, at the tick's time (1.0), the first time it runs.
void timerStartAnother(void* data)
{
    auto* c = static_cast<TimerCtx*>(data);
    if (c->startedId == 0)
        c->startedId = c->table->start(1.0, 10, &timerStarted, data);
}

} // namespace

TEST(HostTimerTable, SixtyFourTimersThenNone)
{
    HostTimerTable table;
    for (int i = 1; i <= HostTimerTable::kTimers; ++i)
        ASSERT_EQ(table.start(0.0, 10, &noop, nullptr), i);
    EXPECT_EQ(table.start(0.0, 10, &noop, nullptr), -1);
    EXPECT_EQ(table.runningCount(), 64);
    EXPECT_EQ(table.scanLimit(), 63);
}

TEST(HostTimerTable, TheEntryFreedLastIsReusedFirst)
{
    HostTimerTable table;
    for (int i = 0; i < 8; ++i)
        (void)table.start(0.0, 10, &noop, nullptr);
    table.stop(2);
    table.stop(5);
    EXPECT_EQ(table.start(0.0, 10, &noop, nullptr), 5); // though entry 1 (id 2) is free too
    EXPECT_EQ(table.start(0.0, 10, &noop, nullptr), 2); // then the lowest free one
}

TEST(HostTimerTable, StoppingMovesTheScanLimit)
{
    HostTimerTable table;
    (void)table.start(0.0, 10, &noop, nullptr);
    (void)table.start(0.0, 10, &noop, nullptr);
    (void)table.start(0.0, 10, &noop, nullptr);
    EXPECT_EQ(table.scanLimit(), 2);
    table.stop(3); // at the limit: lowered by exactly one
    EXPECT_EQ(table.scanLimit(), 1);
    table.stop(1); // below the limit: the highest entry in use
    EXPECT_EQ(table.scanLimit(), 1);
    table.stop(2);
    EXPECT_EQ(table.scanLimit(), 0);

    HostTimerTable single;
    (void)single.start(0.0, 10, &noop, nullptr);
    single.stop(1);
    EXPECT_EQ(single.scanLimit(), -1);
    single.tick(100.0); // examines nothing
    EXPECT_EQ(single.runningCount(), 0);
}

TEST(HostTimerTable, IgnoresIdsItDidNotHandOut)
{
    HostTimerTable table;
    (void)table.start(0.0, 10, &noop, nullptr);
    for (int id : {0, -1, 65, 2}) {
        SCOPED_TRACE(id);
        table.stop(id);
        EXPECT_TRUE(table.isRunning(1));
        EXPECT_EQ(table.scanLimit(), 0);
    }
    table.stop(1);
    table.stop(1);
    EXPECT_EQ(table.runningCount(), 0);
}

TEST(HostTimerTable, FiresOncePerTickCountingFromTheTickThatRanIt)
{
    HostTimerTable table;
    int fired = 0;
    (void)table.start(0.0, 110, &timerCount, &fired);
    // Ticks every 1/30 s: due at 0.11, first reached at 4/30 = 0.1333; then due 0.2433, reached
    // at 8/30 = 0.2667: the period stretches to four ticks.
    std::vector<int> firingTicks;
    for (int t = 1; t <= 12; ++t) {
        const int before = fired;
        table.tick(t / 30.0);
        if (fired != before)
            firingTicks.push_back(t);
    }
    EXPECT_EQ(firingTicks, (std::vector<int>{4, 8, 12}));
    // A long pause does not make up missed periods.
    table.tick(10.0);
    EXPECT_EQ(fired, 4);
}

TEST(HostTimerTable, CallbacksMayStopThemselvesAndStartOthers)
{
    HostTimerTable stopping;
    TimerCtx a;
    a.table = &stopping;
    a.id = stopping.start(0.0, 10, &timerStopSelf, &a);
    stopping.tick(1.0);
    stopping.tick(2.0);
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(stopping.runningCount(), 0);

    HostTimerTable starting;
    TimerCtx b;
    b.table = &starting;
    (void)starting.start(0.0, 10, &timerStartAnother, &b);
    starting.tick(1.0);
    EXPECT_EQ(b.startedId, 2);
    EXPECT_EQ(b.startedRuns, 0); // examined in the same walk, but not yet due
    starting.tick(1.01);
    starting.tick(1.02);
    EXPECT_EQ(b.startedRuns, 2);
}

// While a job owns the engine no timer runs, on any table; what fell due runs at the first tick
// after the last hold, once.
TEST(HostTimerTable, HeldTablesRunNothingUntilTheLastHoldEnds)
{
    HostTimerTable table, other;
    int runs = 0, otherRuns = 0;
    (void)table.start(0.0, 10, &timerCount, &runs);
    (void)other.start(0.0, 10, &timerCount, &otherRuns);
    {
        const HostTimerTable::Hold outer;
        {
            const HostTimerTable::Hold inner;
            EXPECT_TRUE(HostTimerTable::sHeld());
            table.tick(1.0);
        }
        table.tick(2.0);
        other.tick(2.0);
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(otherRuns, 0);
    }
    EXPECT_FALSE(HostTimerTable::sHeld());
    table.tick(3.0);
    other.tick(3.0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(otherRuns, 1);
}
