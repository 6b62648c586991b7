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
        EXPECT_EQ(e.timeStamp(), static_cast<double>(static_cast<float>(t.ms) * 0.001f));
    }

    TpStrokePointEvent fixed;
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

    TpStrokeDeltaEvent stroke(-32768, 256, 0.25f, 40);
    running.increment(&stroke);
    EXPECT_EQ(running.x(), 100 * 256 - 32768);  // -128 px
    EXPECT_EQ(running.y(), 50 * 256 + 256);
    EXPECT_EQ(running.pressure(), TpStrokePointEvent::sPressure(0.25f));  // replaced
    EXPECT_EQ(running.time(), 1040u);

    TpPreviewDeltaEvent hover;
    hover.dx = 32767;
    hover.dy = -1;
    hover.dt = 65535;
    running.incrementPreview(&hover);
    EXPECT_EQ(running.x(), 100 * 256 - 1);
    EXPECT_EQ(running.y(), 50 * 256 + 255);
    EXPECT_EQ(running.pressure(), TpStrokePointEvent::sPressure(0.25f));  // kept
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
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\tTpStrokePointEvent{ x=10.500000, y=3.250000, pressure=0.499992, time=1.500000 }\n"
              "\tTpPreviewPointEvent{ x=2.000000, y=4.000000, time=0.000000 }\n"
              "\tTpStrokeDeltaEvent{ dx=-3, dy=4, pressure=1.000000 dt=12}\n"
              "\tTpPreviewDeltaEvent{ dx=1, dy=-2, dt=0.250000}\n"
              "\tStroke Up{ x=7.000000, y=8.000000, time=0.500000 }\n"
              "\tStroke Down{ x=1.000000, y=2.000000, time=0.000000 }\n");
}
