// The steady stroke's indicator: drawn from the last stroke point towards the pen, solid white
// under blue dashes, placed about that point, forcing a redraw once per timer tick, and gone with
// its timer at pen-up; the setting comes from "Enable Steady Stroke".

#include "FakeLinks.h"
#include "OverlayViewer.h"
#include "RecordingDrawImage.h"
#include "RecordingStrokeCalls.h"

#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <memory>

using brushtest::RecordingStrokeCalls;

// The tool is declared last and so destroyed first, while the viewer and the engine it uses still
// exist. Both overlays are removed in the destructor body, before any member goes.
class TpBrushSteadyIndicator : public ::testing::Test {
protected:
    TpBrushSteadyIndicator()
    {
        engine.outlineViewer = viewer;
        // At zoom 1 view and canvas lengths are equal, so the expected positions below can be
        // worked out from pen positions directly.
        engine.zoomFactor = 1.0f;
    }
    ~TpBrushSteadyIndicator() override
    {
        tool.removeSteadyIndicator();
        tool.removeOutline();
    }
    bool indicatorAt(int& x, int& y)
    {
        ilTile bounds;
        float opacity = 0.0f;
        int z = 0;
        // Without an indicator the viewer is not asked, and x and y stay as the caller set them.
        return tool.steadyIndicatorImage() &&
               viewer->getManipOverlayInformation(tool.steadyIndicatorImage(), x, y, bounds, opacity, z);
    }

    // Declared first so that it is in place before the tool can make an image and goes after the
    // tool. The cast to RecordingDrawImage in the tests relies on it.
    RecordingDrawImage::Installed recording;
    brushtest::OverlayViewer overlays;
    TpMemoryLayerStackView* viewer = overlays.viewer;
    RecordingStrokeCalls engine;
    TpBrush tool;
};

// The application's steady-stroke flag (the smooth tool's), raised for a scope.
struct SteadyStrokeRaised {
    // The flag is static, so it must be lowered again or later tests would draw steady strokes
    // too.
    SteadyStrokeRaised() { TpBrushLink::setSteadyStroke(true); }
    ~SteadyStrokeRaised() { TpBrushLink::setSteadyStroke(false); }
};

TEST_F(TpBrushSteadyIndicator, ALineFromTheStrokePointToThePenPlacedAboutThatPoint)
{
    EXPECT_FALSE(tool.steadyStroke()) << "off unless the preference is on";
    // Raised before the pen-down, because a stroke takes the switch when it begins.
    SteadyStrokeRaised steady;
    tool.OnDown(300.0f, 300.0f, 0);
    EXPECT_TRUE(tool.steadyTimer().isRunning());
    tool.OnDrag(301.0f, 300.0f, 0.5f); // within the steady distance: only the indicator moves
    auto* image = static_cast<RecordingDrawImage*>(tool.steadyIndicatorImage());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 401);
    int x = 0, y = 0;
    ASSERT_TRUE(indicatorAt(x, y));
    // The image is centred on the stroke point at 300, so its left edge is 300 - 200 = 100; the
    // top lies one pixel lower, at 101.
    EXPECT_EQ(x, 100) << "401 / 2 taken as 200";
    EXPECT_EQ(y, 101);

    // Drops the calls of the first drawing, so that the four counted below belong to this one
    // update.
    image->calls.clear();
    tool.updateSteadyIndicator(340.0f, 330.0f);
    EXPECT_EQ(tool.steadyIndicatorImage(), image) << "reused";
    const auto& calls = image->calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].kind, "polyline");
    EXPECT_EQ(calls[1].strokeColour, (PaintColor{1, 1, 1, 1}));
    EXPECT_EQ(calls[1].dashCount, 0);
    // Drawn after the white line and so on top of it: the white shows through the gaps between the
    // dashes.
    EXPECT_EQ(calls[2].strokeColour, (PaintColor{0.5f, 0.5f, 1, 1}));
    EXPECT_EQ(calls[2].dashCount, 2);
    ASSERT_EQ(calls[2].points.size(), 2u);
    // Points are relative to the image, whose middle pixel centre is 200.5. The drag to 301 laid
    // nothing, so the stroke point is still (300, 300) and the pen at (340, 330) comes out 40
    // right and 30 down, at (240.5, 230.5).
    EXPECT_FLOAT_EQ(calls[2].points[0].x, 200.5f);
    EXPECT_FLOAT_EQ(calls[2].points[1].x, 240.5f);
    EXPECT_FLOAT_EQ(calls[2].points[1].y, 230.5f);
    EXPECT_EQ(viewer->manipOverlayCount(), 1);

    tool.OnUp();
    EXPECT_EQ(tool.steadyIndicatorImage(), nullptr);
    EXPECT_EQ(viewer->manipOverlayCount(), 0);
    EXPECT_FALSE(tool.steadyTimer().isRunning());
}

TEST_F(TpBrushSteadyIndicator, TheRedrawIsForcedOncePerTick)
{
    // Held by pointer so that the flag can be lowered in the middle of the test.
    auto steady = std::make_unique<SteadyStrokeRaised>();
    tool.OnDown(100.0f, 100.0f, 0);
    EXPECT_TRUE(tool.indicatorNeedsUpdate()) << "forced at the start";
    tool.OnDrag(101.0f, 100.0f, 0.5f);
    EXPECT_FALSE(tool.indicatorNeedsUpdate());
    tool.OnDrag(102.0f, 100.0f, 0.5f);
    EXPECT_FALSE(tool.indicatorNeedsUpdate()) << "no tick, no force";
    // Calls the timer's handler by its id, so the tick comes at a known moment and the test waits
    // for no clock. The next drag uses up the force it sets.
    awTimer::handleTimerCallback(tool.steadyTimer().getTimerId());
    EXPECT_TRUE(tool.indicatorNeedsUpdate());
    tool.OnDrag(103.0f, 100.0f, 0.5f);
    EXPECT_FALSE(tool.indicatorNeedsUpdate());
    tool.OnUp();

    steady.reset(); // the smooth tool let go: the next pen-down takes it down
    tool.OnDown(100.0f, 100.0f, 0);
    tool.OnDrag(110.0f, 100.0f, 0.5f);
    EXPECT_EQ(tool.steadyIndicatorImage(), nullptr) << "no indicator without a steady stroke";
    EXPECT_FALSE(tool.steadyTimer().isRunning());
    tool.OnUp();
}

// The constructor copies the preference: a change made while a tool exists leaves that tool alone
// and shows in the next one made. The preference ends as false, which keeps later tools without
// the steady stroke.
TEST(TpBrushSteadyStrokePreference, ReadWhenTheToolIsMade)
{
    RecordingStrokeCalls engine;
    bool* enabled = awUserPreferenceBool::sCreate(L"Enable Steady Stroke", false);
    *enabled = true;
    {
        TpBrush tool;
        EXPECT_TRUE(tool.steadyStroke());
        *enabled = false;
        EXPECT_TRUE(tool.steadyStroke()) << "read once";
    }
    TpBrush later;
    EXPECT_FALSE(later.steadyStroke());
}
