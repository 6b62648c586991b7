#include "awRunLoop.h"
#include "awTimer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace timerTest {

// A run loop the test drives by hand: it records what the timers ask for and delivers a tick
// only when the test fires it.
class FakeRunLoop final : public awRunLoop {
public:
    void scheduleTimer(int timerId, unsigned intervalMs) override
    {
        pending[timerId] = intervalMs;
        log.push_back("schedule " + std::to_string(timerId) + " " + std::to_string(intervalMs));
    }
    void cancelTimer(int timerId) override
    {
        pending.erase(timerId);
        log.push_back("cancel " + std::to_string(timerId));
    }
    // Delivers the pending call for timerId as the platform would; false when none is pending.
    bool fire(int timerId)
    {
        if (pending.erase(timerId) == 0)
            return false;
        awTimer::handleTimerCallback(timerId);
        return true;
    }

    std::map<int, unsigned> pending;
    std::vector<std::string> log;
};

}  // namespace timerTest

using namespace timerTest;

class awTimerTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = awRunLoop::sInstall(&runLoop); }
    void TearDown() override { awRunLoop::sInstall(m_previous); }

    FakeRunLoop runLoop;
    awRTB::SignalClient client;

private:
    awRunLoop* m_previous = nullptr;
};

TEST_F(awTimerTest, StartsTakeTheSmallestFreeId)
{
    awTimer first(10, nullptr, false);
    awTimer second(20, nullptr, false);
    awTimer third(30, nullptr, false);
    first.start();
    second.start();
    third.start();
    EXPECT_EQ(first.getTimerId(), 1);
    EXPECT_EQ(second.getTimerId(), 2);
    EXPECT_EQ(third.getTimerId(), 3);
    EXPECT_EQ(runLoop.pending, (std::map<int, unsigned>{{1, 10}, {2, 20}, {3, 30}}));

    second.stop();
    EXPECT_EQ(second.getTimerId(), 0);
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(runLoop.pending.count(2), 0u);

    awTimer fourth(40, nullptr, false);
    fourth.start();
    EXPECT_EQ(fourth.getTimerId(), 2);  // the freed id is reused
    second.start();
    EXPECT_EQ(second.getTimerId(), 4);

    // Restarting a running timer frees its id first, so it gets the same one back.
    runLoop.log.clear();
    first.start();
    EXPECT_EQ(first.getTimerId(), 1);
    EXPECT_EQ(runLoop.log, (std::vector<std::string>{"cancel 1", "schedule 1 10"}));

    // With 1, 2 and 4 running the next start takes 3; with 1 to 4 running it takes 5.
    third.stop();
    awTimer fifth(50, nullptr, false);
    fifth.start();
    EXPECT_EQ(fifth.getTimerId(), 3);
    third.start();
    EXPECT_EQ(third.getTimerId(), 5);
}

TEST_F(awTimerTest, StopOnAStoppedTimerDoesNothing)
{
    awTimer timer(5, nullptr, false);
    timer.stop();
    EXPECT_TRUE(runLoop.log.empty());
    timer.start();
    timer.stop();
    timer.stop();
    EXPECT_EQ(runLoop.log, (std::vector<std::string>{"schedule 1 5", "cancel 1"}));
}

TEST_F(awTimerTest, OneShotTicksOnceAndKeepsItsIdUntilStopped)
{
    awTimer timer(15, nullptr, false);
    int ticks = 0;
    timer.tickSignal.connect(client, [&]() { ++ticks; });
    timer.start();
    ASSERT_TRUE(runLoop.fire(1));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer.getTimerId(), 1);
    EXPECT_TRUE(runLoop.pending.empty());  // not armed again

    awTimer other(1, nullptr, false);
    other.start();
    EXPECT_EQ(other.getTimerId(), 2);  // 1 is still held
    timer.stop();
    awTimer::handleTimerCallback(1);  // a late call for a freed id is ignored
    EXPECT_EQ(ticks, 1);
}

TEST_F(awTimerTest, RepeatingTimerRearmsUntilItsHandlerStopsIt)
{
    awTimer timer(25, nullptr, true);
    int ticks = 0;
    timer.tickSignal.connect(client, [&]() {
        if (++ticks == 3)
            timer.stop();
    });
    timer.start();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(runLoop.pending, (std::map<int, unsigned>{{1, 25}}));
        ASSERT_TRUE(runLoop.fire(1));
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_TRUE(runLoop.pending.empty());
    EXPECT_FALSE(runLoop.fire(1));
}

TEST_F(awTimerTest, CallbackReplacesTheSignal)
{
    int userData = 7;
    awTimer* timer = new awTimer(5, &userData, false);
    struct Seen {
        awTimer* timer = nullptr;
        void* data = nullptr;
        int calls = 0;
    };
    static Seen seen;
    seen = Seen();
    timer->setCallback([](awTimer* t, void* data) {
        seen.timer = t;
        seen.data = data;
        ++seen.calls;
    });
    int signalTicks = 0;
    int destroyed = 0;
    timer->tickSignal.connect(client, [&]() { ++signalTicks; });
    timer->destroyedSignal.connect(client, [&](awTimer*) { ++destroyed; });
    timer->start();
    ASSERT_TRUE(runLoop.fire(1));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.timer, timer);
    EXPECT_EQ(seen.data, &userData);
    EXPECT_EQ(signalTicks, 0);
    delete timer;
    EXPECT_EQ(destroyed, 0);  // only timers that tick through the signal announce their end
}

TEST_F(awTimerTest, DestroyingARunningTimerCancelsItAndAnnouncesOnce)
{
    auto timer = std::make_unique<awTimer>(50, nullptr, true);
    std::vector<awTimer*> destroyed;
    timer->destroyedSignal.connect(client, [&](awTimer* t) { destroyed.push_back(t); });
    timer->start();
    awTimer* const address = timer.get();
    timer.reset();
    EXPECT_EQ(destroyed, std::vector<awTimer*>{address});
    EXPECT_TRUE(runLoop.pending.empty());
    awTimer::handleTimerCallback(1);  // nothing left to tick

    awTimer next(1, nullptr, false);
    next.start();
    EXPECT_EQ(next.getTimerId(), 1);
}

TEST_F(awTimerTest, HandlerMayDestroyItsRepeatingTimer)
{
    awTimer* timer = new awTimer(5, nullptr, true);
    int ticks = 0;
    timer->tickSignal.connect(client, [&]() {
        ++ticks;
        delete timer;
    });
    timer->start();
    ASSERT_TRUE(runLoop.fire(1));
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(runLoop.pending.empty());
}

TEST_F(awTimerTest, HandlerThatThrowsLeavesTheTimerRepeatingAndLaterTicksSound)
{
    // The exception goes back to the run loop, which must not let it into the platform's event
    // dispatch; the timer itself keeps its schedule, and a tick that follows may still destroy
    // its timer safely.
    auto throwing = std::make_unique<awTimer>(5, nullptr, true);
    int throws = 0;
    throwing->tickSignal.connect(client, [&]() {
        ++throws;
        throw std::runtime_error("tick handler failed");
    });
    throwing->start();
    EXPECT_THROW(runLoop.fire(1), std::runtime_error);
    EXPECT_EQ(throws, 1);
    EXPECT_TRUE(throwing->isRunning());
    EXPECT_EQ(runLoop.pending, (std::map<int, unsigned>{{1, 5}}));  // armed for the next tick

    awTimer* selfDestroying = new awTimer(7, nullptr, true);
    selfDestroying->tickSignal.connect(client, [&]() { delete selfDestroying; });
    selfDestroying->start();
    ASSERT_EQ(selfDestroying->getTimerId(), 2);
    ASSERT_TRUE(runLoop.fire(2));
    EXPECT_EQ(runLoop.pending, (std::map<int, unsigned>{{1, 5}}));
    throwing.reset();
    EXPECT_TRUE(runLoop.pending.empty());
}

TEST_F(awTimerTest, WithoutARunLoopTimersTakeIdsButNeverTick)
{
    awRunLoop* const fake = awRunLoop::sInstall(nullptr);
    {
        awTimer timer(5, nullptr, false);
        timer.start();
        EXPECT_EQ(timer.getTimerId(), 1);
    }
    awRunLoop::sInstall(fake);
    EXPECT_TRUE(runLoop.log.empty());
}

TEST(awRunLoop, ModalSessionsNest)
{
    EXPECT_EQ(awRunLoop::sModalDepth(), 0);
    awRunLoop::sBeginModalSession();
    awRunLoop::sBeginModalSession();
    EXPECT_EQ(awRunLoop::sModalDepth(), 2);
    awRunLoop::sEndModalSession();
    awRunLoop::sEndModalSession();
    EXPECT_EQ(awRunLoop::sModalDepth(), 0);
}
