// The steady stroke's filter of drag samples: samples within the steady distance of the last
// stroke point lay nothing, farther ones are pulled back to trail the pen by that distance, a
// sample in the pixel of the previous one is ignored; the distance follows the smoothness
// preference, read at the pen-down, whatever the preferences file holds.

#include "RecordingStrokeCalls.h"

#include "TpBrushLink.h"

#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using brushtest::RecordingStrokeCalls;

namespace {
float& smoothness() { return *awUserPreferenceFloat::sCreate(L"Steady Stroke Smoothness", 0.2f); }
} // namespace

class TpBrushSteadyStroke : public ::testing::Test {
protected:
    void SetUp() override { TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B); }
    void TearDown() override
    {
        TpBrushLink::setSteadyStroke(false);
        smoothness() = 0.2f;
    }

    RecordingStrokeCalls engine;
    TpBrush tool;
};

TEST_F(TpBrushSteadyStroke, DragSamplesTrailThePenByTheSteadyDistance)
{
    using Points = std::vector<std::pair<float, float>>;
    const float nan = std::nanf("");
    const struct {
        const char* what;
        bool steady;
        float smoothness, zoom;
        Points samples, laid; // view pixels; the stroke starts at (100, 100)
    } cases[] = {
        {"within 40 pixels nothing is laid", true, 0.2f, 1.0f, {{130, 100}, {100, 139}}, {}},
        {"50 pixels away: 10 towards the pen", true, 0.2f, 1.0f, {{150, 100}}, {{110, 100}}},
        {"the pen's pixel again is ignored", true, 0.2f, 1.0f, {{150, 100}, {150.4f, 100.7f}}, {{110, 100}}},
        {"so is the pen-down's", true, 0.0f, 1.0f, {{100.5f, 100.5f}, {101, 100}}, {{101, 100}}},
        {"the distance in view pixels at any zoom", true, 0.2f, 2.0f, {{100, 150}}, {{100, 110}}},
        {"smoothness 0.5: 100 pixels", true, 0.5f, 1.0f, {{190, 100}, {250, 100}}, {{150, 100}}},
        {"smoothness past 1 is 1", true, 3.0f, 1.0f, {{290, 100}, {350, 100}}, {{150, 100}}},
        {"smoothness not a number is 0.2", true, nan, 1.0f, {{150, 100}}, {{110, 100}}},
        {"off: every sample is laid", false, 0.2f, 1.0f, {{130, 100}, {150, 100}}, {{130, 100}, {150, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpBrushLink::setSteadyStroke(c.steady);
        smoothness() = c.smoothness;
        engine.zoomFactor = c.zoom;
        engine.dabs.clear();
        tool.OnDown(100, 100, 0);
        for (const auto& [x, y] : c.samples)
            tool.OnDrag(x, y, 0.5f);
        ASSERT_EQ(engine.dabs.size(), c.laid.size());
        for (std::size_t i = 0; i < c.laid.size(); ++i) {
            EXPECT_NEAR(engine.dabs[i].x, c.laid[i].first, 1e-3);
            EXPECT_NEAR(engine.dabs[i].y, c.laid[i].second, 1e-3);
        }
        tool.OnUp();
    }
}

TEST_F(TpBrushSteadyStroke, TheSwitchIsTakenAtThePenDown)
{
    tool.OnDown(100, 100, 0);
    TpBrushLink::setSteadyStroke(true);
    tool.OnDrag(110, 100, 0.5f);
    EXPECT_EQ(engine.dabs.size(), 1u) << "a stroke begun without the steady stroke keeps without it";
    tool.OnUp();
    engine.dabs.clear();
    tool.OnDown(100, 100, 0);
    TpBrushLink::setSteadyStroke(false);
    tool.OnDrag(120, 100, 0.5f);
    EXPECT_TRUE(engine.dabs.empty());
    tool.OnUp();
}
