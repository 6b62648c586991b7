/*
 * Checks the integer forms of the stroke events and the running point that turns a recording back
 * into absolute samples. Positions are held in 1/256 pixel, pressure as 0 to 65535 and time in
 * whole milliseconds. A full point sets the running point, a delta is added to it, and deltaTo()
 * tells whether the next sample can be stored as a delta at all. The trace output of the same
 * events is checked as well.
 */
#include "TpPreviewDeltaEvent.h"
#include "TpPreviewPointEvent.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokeDownEvent.h"
#include "TpStrokePointEvent.h"
#include "TpStrokeUpEvent.h"
#include "awDebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TpStrokePointEvent, QuantisesPositionPressureAndTime)
{
    // Values are scaled and then truncated: 10.5 * 256 = 2688, 0.5 * 65535 = 32767.5 gives 32767,
    // and -0.001 * 256 = -0.256 gives 0. Out-of-range input is clamped first: pressure 1.02 would
    // be 66845, which wraps to 1309 in 16 bits and would turn a hard press into a faint one.
    const struct {
        const char* name;
        float x, y, pressure;
        std::int32_t fx, fy;
        std::uint16_t p;
    } rows[] = {
        {"the worked example", 10.5f, 3.25f, 0.5f, 2688, 832, 32767},
        {"full pressure", 0, 0, 1.0f, 0, 0, 65535},
        {"pressure above 1 clamps, not wraps", 0, 0, 1.02f, 0, 0, 65535},
        {"pressure 1.3", 0, 0, 1.3f, 0, 0, 65535},
        {"negative pressure clamps to 0", 0, 0, -0.2f, 0, 0, 0},
        {"NaN pressure", 0, 0, std::nanf(""), 0, 0, 0},
        {"negative positions truncate toward zero", -1.5f, -0.001f, 0, -384, 0, 0},
        {"sub-pixel", 0.00390625f, 0.99999f, 0, 1, 255, 0},
        {"beyond 32 bits saturates", 1e10f, -1e10f, 0, 2147483647, -2147483647 - 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TpStrokePointEvent e(r.x, r.y, r.pressure);
        EXPECT_EQ(e.x(), r.fx);
        EXPECT_EQ(e.y(), r.fy);
        EXPECT_EQ(e.pressure(), r.p);
        EXPECT_EQ(e.time(), 0u);
    }

    // Unlike pressure and position, time wraps modulo 2^32 milliseconds: -0.5 s is -500, stored as
    // 4294966796, and 5e6 s is 5000000000 - 4294967296 = 705032704.
    const struct {
        double seconds;
        std::uint32_t ms;
    } times[] = {{1.2345, 1234}, {0.0, 0}, {0.0009, 0}, {-0.5, 4294966796u}, {5e6, 705032704u}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.seconds);
        TpStrokePointEvent e;
        e.init(1, 2, 0.25f, t.seconds);
        EXPECT_EQ(e.time(), t.ms);
        e.setTimeStamp(t.seconds);
        EXPECT_EQ(e.time(), t.ms);
        // The time is read back through a float product, so the expected value has to be computed
        // the same way; 1.2345 s returns as about 1.234, not as what was set.
        EXPECT_EQ(e.timeStamp(), static_cast<double>(static_cast<float>(t.ms) * 0.001f));
    }

    TpStrokePointEvent fixed;
    // The coordinates are already in 1/256 pixel and are not scaled again. y is passed as an
    // unsigned bit pattern and must come back negative.
    fixed.initFixed(2688, static_cast<std::uint32_t>(-832), 0.5f, 2.0);
    EXPECT_EQ(fixed.x(), 2688);
    EXPECT_EQ(fixed.y(), -832);
    EXPECT_EQ(fixed.pressure(), 32767);
    EXPECT_EQ(fixed.time(), 2000u);
}

TEST(TpStrokePointEvent, RunningPointFollowsDeltas)
{
    TpPreviewPointEvent running;
    running.init(100.0f, 50.0f, 0.5f, 1.0);

    // The lowest value a 16-bit dx can hold: 25600 - 32768 = -7168, so the running point may leave
    // the canvas on the left.
    TpStrokeDeltaEvent stroke(-32768, 256, 0.25f, 40);
    running.increment(&stroke);
    EXPECT_EQ(running.x(), 100 * 256 - 32768); // -128 px
    EXPECT_EQ(running.y(), 50 * 256 + 256);
    EXPECT_EQ(running.pressure(), TpStrokePointEvent::sPressure(0.25f)); // replaced
    EXPECT_EQ(running.time(), 1040u);

    TpPreviewDeltaEvent hover;
    // The largest steps a delta can hold. The time reaches 1040 + 65535 = 66575, which shows that
    // the running clock is wider than the 16-bit dt.
    hover.dx = 32767;
    hover.dy = -1;
    hover.dt = 65535;
    running.incrementPreview(&hover);
    EXPECT_EQ(running.x(), 100 * 256 - 1);
    EXPECT_EQ(running.y(), 50 * 256 + 255);
    EXPECT_EQ(running.pressure(), TpStrokePointEvent::sPressure(0.25f)); // kept
    EXPECT_EQ(running.time(), 1040u + 65535u);

    // A delta has no time of its own.
    stroke.setTimeStamp(5.0);
    hover.setTimeStamp(5.0);
    EXPECT_EQ(stroke.timeStamp(), 0.0);
    EXPECT_EQ(hover.timeStamp(), 0.0);
    EXPECT_EQ(TpStrokeDeltaEvent(0, 0, 7.0f, 0).pressure(), 65535);
}

TEST(TpStrokeEvents, DescribeOnlyWhileTheTraceIsOn)
{
    // The trace starts switched off, so the first pass over the events has to print nothing.
    awDebugTools::awDebugOutput trace("events", awDebugTools::awDebugOutput::sm_Stderr);
    TpStrokePointEvent point(10.5f, 3.25f, 0.5f);
    point.setTimeStamp(1.5);
    TpPreviewPointEvent hover(2.0f, 4.0f);
    TpStrokeDeltaEvent delta(-3, 4, 1.0f, 12);
    TpPreviewDeltaEvent previewDelta;
    previewDelta.dx = 1;
    previewDelta.dy = -2;
    previewDelta.dt = 250;
    TpStrokeUpEvent up(7.0f, 8.0f);
    up.setTimeStamp(0.5);
    TpStrokeDownEvent down(1.0f, 2.0f, 0);
    awActionEvent* all[] = {&point, &hover, &delta, &previewDelta, &up, &down};

    testing::internal::CaptureStderr();
    for (awActionEvent* e : all)
        e->describe(trace);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    trace.setEnabled(true);
    testing::internal::CaptureStderr();
    for (awActionEvent* e : all)
        e->describe(trace);
    // Pressure 0.5 prints as 0.499992 because it was stored as 32767 of 65535. The stroke delta
    // prints dt in milliseconds (12), the preview delta in seconds (250 becomes 0.250000).
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\tTpStrokePointEvent{ x=10.500000, y=3.250000, pressure=0.499992, time=1.500000 }\n"
              "\tTpPreviewPointEvent{ x=2.000000, y=4.000000, time=0.000000 }\n"
              "\tTpStrokeDeltaEvent{ dx=-3, dy=4, pressure=1.000000 dt=12}\n"
              "\tTpPreviewDeltaEvent{ dx=1, dy=-2, dt=0.250000}\n"
              "\tStroke Up{ x=7.000000, y=8.000000, time=0.500000 }\n"
              "\tStroke Down{ x=1.000000, y=2.000000, time=0.000000 }\n");
}

TEST(TpPreviewPointEvent, FollowsARecordedRun)
{
    // A stroke as the stroke action records it: pen-down, a point, deltas, pen-up, then hover.
    TpStrokeDownEvent down(10.0f, 20.0f, 0);
    down.setTimeStamp(0.0);
    TpStrokePointEvent point(10.5f, 20.25f, 0.5f);
    point.setTimeStamp(0.016);
    TpStrokeDeltaEvent delta(256, -128, 0.75f, 16);
    TpStrokeUpEvent up(11.5f, 19.75f);
    up.setTimeStamp(0.05);
    TpPreviewPointEvent hoverPoint(30.0f, 40.0f);
    hoverPoint.setTimeStamp(0.5);
    TpPreviewDeltaEvent hoverDelta;
    hoverDelta.dx = -256;
    hoverDelta.dt = 20;

    // Expected state after each event. The delta moves 2688 to 2944 and 5184 to 5056 and adds 16
    // ms to 16. Pen-down, pen-up and hover leave the pressure at 0, and the hover point restarts
    // the position at 30 * 256 = 7680, from where its delta goes to 7424.
    struct Step {
        awActionEvent* event;
        std::int32_t x, y;
        std::uint16_t pressure;
        std::uint32_t ms;
    } steps[] = {
        {&down, 2560, 5120, 0, 0},
        {&point, 2688, 5184, 32767, 16},
        {&delta, 2944, 5056, TpStrokePointEvent::sPressure(0.75f), 32},
        {&up, 2944, 5056, 0, 50},
        {&hoverPoint, 7680, 10240, 0, 500},
        {&hoverDelta, 7424, 10240, 0, 520},
    };
    TpPreviewPointEvent running;
    // A stale clock: pen-down has to set the time back to 0, or the steps after it would not
    // match.
    running.setTimeStamp(9.0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event->name());
        EXPECT_TRUE(running.follow(s.event));
        EXPECT_EQ(running.x(), s.x);
        EXPECT_EQ(running.y(), s.y);
        EXPECT_EQ(running.pressure(), s.pressure);
        EXPECT_EQ(running.time(), s.ms);
    }
}

TEST(TpStrokePointEvent, DeltaOnlyWhenEveryDifferenceFits)
{
    TpStrokePointEvent running;
    running.init(100.0f, 100.0f, 0.5f, 1.0); // 25600, 25600 at 1000 ms
    // The limits are those of the delta's fields: dx and dy from -32768 to 32767, so one more unit
    // fits leftward or upward than rightward or downward, and dt from 0 to 65535, so time cannot
    // run backwards.
    const struct {
        const char* name;
        std::int32_t x, y;
        std::uint32_t ms;
        bool fits;
    } rows[] = {
        {"same place and time", 25600, 25600, 1000, true},
        {"32767/256 px right", 25600 + 32767, 25600, 1000, true},
        {"32768/256 px right", 25600 + 32768, 25600, 1000, false},
        {"32768/256 px down", 25600, 25600 - 32768, 1000, true},
        {"32769/256 px down", 25600, 25600 - 32769, 1000, false},
        {"65.535 s later", 25600, 25600, 1000 + 65535, true},
        {"65.536 s later", 25600, 25600, 1000 + 65536, false},
        {"earlier than the running point", 25600, 25600, 999, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Filled with 7 so that "same place and time" passes only if deltaTo() really writes its
        // zeros.
        std::int16_t dx = 7, dy = 7;
        std::uint16_t dt = 7;
        ASSERT_EQ(running.deltaTo(r.x, r.y, r.ms, dx, dy, dt), r.fits);
        if (!r.fits)
            continue;
        // The delta leads exactly to the sample.
        TpPreviewPointEvent next;
        // Following the running point copies its state into a fresh point, which keeps the
        // original unchanged for the next row.
        next.follow(&running);
        TpStrokeDeltaEvent delta(dx, dy, 0.5f, dt);
        next.follow(&delta);
        EXPECT_EQ(next.x(), r.x);
        EXPECT_EQ(next.y(), r.y);
        EXPECT_EQ(next.time(), r.ms);
    }
}
