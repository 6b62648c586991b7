// Timed strokes on the fake host's clock: the watchdog, the bleed dabs and their positions, and
// the timers' end.

#include "TimerStampStrokeImpl.h"
#include "FakePaintHost.h"
#include "FltInterpolate2D.h"
#include "StrokeTestSupport.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class TimerStampStrokeImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = &FakePaintHost::sInstall();
        stroke.setOmitted(true, true, true, true);
        impl = std::make_unique<TimerStampStrokeImpl>(&stroke, &painter, stamp.get(), path.get(), 1.0);
    }
    void TearDown() override
    {
        impl.reset();
        EXPECT_EQ(host->timers().runningCount(), 0);
        PntHostCallbacks::sInstall(PntHostCallbacks{});
    }
    void sample(float x, float y)
    {
        (void)stroke.add_point(Stroke::Point(x, y), 0, 0, 0, 0);
        EXPECT_EQ(impl->update(), 0);
    }
    int bleedDabs() const
    {
        int n = 0;
        for (const RecordedDab& d : painter.dabs)
            n += d.listForm ? 1 : 0;
        return n;
    }

    FakePaintHost* host = nullptr;
    Stroke stroke;
    RecordingPainter painter;
    aw::Reference<Stamp> stamp = strokeColorStamp(6.0f, BrushProfile::eAirbrush);
    aw::Reference<Interpolate2D> path{new FltInterpolate2D(true)};
    std::unique_ptr<TimerStampStrokeImpl> impl;
};

TEST_F(TimerStampStrokeImplTest, ARestingPenBleedsAboutOnePixelOff)
{
    EXPECT_EQ(impl->bleedInterval(), 10u);
    EXPECT_EQ(impl->watchdogInterval(), 40);
    sample(50, 60);
    EXPECT_GT(impl->watchdogTimer(), 0);
    EXPECT_EQ(impl->bleedTimer(), 0);
    host->advance(0.039);
    EXPECT_EQ(impl->bleedTimer(), 0);
    host->advance(0.002); // the watchdog: bleeding starts
    ASSERT_GT(impl->bleedTimer(), 0);
    EXPECT_EQ(bleedDabs(), 0);
    host->advance(0.011);
    ASSERT_EQ(bleedDabs(), 1);
    EXPECT_EQ(painter.dabs.back().x, 49.0f); // the count was 0: exactly one pixel up and left
    EXPECT_EQ(painter.dabs.back().y, 59.0f);
    for (int i = 0; i < 2; ++i)
        host->advance(0.011);
    ASSERT_EQ(bleedDabs(), 3);
    EXPECT_EQ(impl->bleedCount(), 3u);
    for (std::size_t i = painter.dabs.size() - 2; i < painter.dabs.size(); ++i) {
        const RecordedDab& d = painter.dabs[i];
        EXPECT_GE(std::fabs(d.x - 50.0f), 1.0f);
        EXPECT_LE(std::fabs(d.x - 50.0f), 1.02f);
        EXPECT_GE(std::fabs(d.y - 60.0f), 1.0f);
        EXPECT_LE(std::fabs(d.y - 60.0f), 1.02f);
        EXPECT_EQ(d.radius, 6.0f); // the stamp's current values
    }
}

TEST_F(TimerStampStrokeImplTest, AMovingPenNeverBleeds)
{
    for (int i = 0; i < 20; ++i) {
        sample(10.0f + 2.0f * i, 10.0f);
        host->advance(0.03);
    }
    EXPECT_EQ(bleedDabs(), 0);
    EXPECT_EQ(impl->bleedTimer(), 0);
    EXPECT_GT(painter.dabs.size(), 0u); // the stroke itself drew
}

TEST_F(TimerStampStrokeImplTest, MovingOnePixelCountsAsResting)
{
    sample(50, 50);
    const int watchdog = impl->watchdogTimer();
    host->advance(0.03);
    sample(51, 51); // not more than a pixel: the watchdog runs on from the first sample
    EXPECT_EQ(impl->watchdogTimer(), watchdog);
    host->advance(0.011);
    EXPECT_GT(impl->bleedTimer(), 0);
    EXPECT_EQ(impl->restingSample().x, 51.0f);
    sample(53, 51); // two pixels: both timers stop, the watchdog starts again
    EXPECT_EQ(impl->bleedTimer(), 0);
    EXPECT_GT(impl->watchdogTimer(), 0);
    EXPECT_EQ(host->timers().runningCount(), 1);
}

TEST_F(TimerStampStrokeImplTest, BleedIntervalZeroDrawsNothing)
{
    EXPECT_EQ(impl->setBleedInterval(0), 0);
    sample(50, 50);
    host->advanceInSteps(0.5, 0.01);
    EXPECT_EQ(bleedDabs(), 0);
    EXPECT_EQ(impl->bleedTimer(), 0);
    EXPECT_GT(impl->watchdogTimer(), 0); // it fires, to no effect
    EXPECT_GT(host->calls(8), 0);
}

TEST_F(TimerStampStrokeImplTest, ANewBleedIntervalRestartsTheBleeding)
{
    EXPECT_EQ(impl->setBleedInterval(15), 0); // not bleeding yet: only stored
    sample(50, 50);
    host->advance(0.041); // the watchdog (next at 0.081)
    host->advance(0.016);
    EXPECT_EQ(impl->bleedCount(), 1u);
    const int id = impl->setBleedInterval(20); // at 0.057: due at 0.077
    EXPECT_GT(id, 0);
    EXPECT_EQ(impl->bleedTimer(), id);
    EXPECT_EQ(impl->bleedCount(), 0u);
    host->advance(0.019);
    EXPECT_EQ(impl->bleedCount(), 0u);
    host->advance(0.002);
    EXPECT_EQ(impl->bleedCount(), 1u);
    EXPECT_EQ(impl->setBleedInterval(0), 0);
    EXPECT_EQ(impl->bleedTimer(), 0);
}

TEST_F(TimerStampStrokeImplTest, DeletionStopsBothTimers)
{
    sample(50, 50);
    host->advance(0.041);
    ASSERT_GT(impl->bleedTimer(), 0);
    ASSERT_GT(impl->watchdogTimer(), 0);
    EXPECT_EQ(host->timers().runningCount(), 2);
    impl.reset();
    EXPECT_EQ(host->timers().runningCount(), 0);
    const std::size_t dabs = painter.dabs.size();
    host->advanceInSteps(0.2, 0.01); // no timer function runs any more
    EXPECT_EQ(painter.dabs.size(), dabs);

    // Without the host's timer slots there are no timers, and nothing bleeds.
    PntHostCallbacks::sInstall(PntHostCallbacks{});
    impl = std::make_unique<TimerStampStrokeImpl>(&stroke, &painter, stamp.get(), path.get(), 1.0);
    sample(80, 80);
    EXPECT_EQ(impl->watchdogTimer(), -1);
    TimerStampStrokeImpl::WatchDogCallbackFnc(nullptr);
    TimerStampStrokeImpl::BleedTimerCallbackFnc(nullptr);
}
