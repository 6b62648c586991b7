// The pen pressure and steady stroke panels through panels that count what they are told, with
// the brush tool and the canvas faked.

#include "TpPenPanelsController.h"

#include "FakeLinks.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpServiceLink.h"
#include "TpressureFilter.h"
#include "awBrushPreset.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <string>

namespace penpanelstest {

// Keeps a copy of what a window would display. The slider state and the instructions are read
// inside reset(), so the tests see what the panel showed at its last reset, not what enable()
// would answer now.
class CountingPressurePanel final : public TpPenPressureController {
public:
    static inline int s_made = 0;
    // The comma operator counts the panel and then returns the new one.
    static TpPenPressureController* sMake() { return ++s_made, new CountingPressurePanel; }
    bool init() override { return true; }
    void show() override { ++shows; }
    void reset() override
    {
        ++resets;
        sliderEnabled = enable();
        shownInstructions = instructions().asUTF8();
    }
    int shows = 0;
    int resets = 0;
    bool sliderEnabled = false;
    std::string shownInstructions;
};

// Only needs to exist so that the service link can open it; the smoothness handling under test
// lies in the base class.
class SteadyPanel final : public TpSteadyStrokeController {
public:
    static TpSteadyStrokeController* sMake() { return new SteadyPanel; }
    bool init() override { return true; }
    void show() override { ++shows; }
    void reset() override {}
    int shows = 0;
};

// The canvas controller counting the rebuilds of the tablet's pressure range.
class PressureCanvas final : public TpMemoryZazevaDeroController {
public:
    void resetPressureRange() override { ++rebuilds; }
    int rebuilds = 0;
};

} // namespace penpanelstest

using namespace penpanelstest;

// Gives each test a fake brush with a pressure-sensitive preset. The panels and makers are static,
// so the destructor deletes the panels, removes the makers and sets the multiplier preference back
// to 1.
class TpPenPanelsTest : public ::testing::Test {
protected:
    TpPenPanelsTest()
    {
        pressureSensitive.minRadius = 1.0f;
        pressureSensitive.maxRadius = 10.0f;
        // Equal minimum and maximum for both radius and opacity leave pressure nothing to vary,
        // which is what makes this brush count as insensitive.
        flat.minRadius = flat.maxRadius = 5.0f;
        flat.minOpacity = flat.maxOpacity = 1.0f;
        links.brush.setPreset(&pressureSensitive);
    }
    ~TpPenPanelsTest() override
    {
        // A test usually opens one of the two panels; deleting the other's null pointer does
        // nothing.
        delete TpPenPressureController::sm_theOne;
        delete TpSteadyStrokeController::sm_theOne;
        TpPenPressureController::sInstallMaker(nullptr);
        TpSteadyStrokeController::sInstallMaker(nullptr);
        *awUserPreferenceFloat::sCreate(L"Pen Pressure Multiplier", 1.0f) = 1.0f;
    }

    ScopedFakeLinks links;
    awBrushPreset pressureSensitive;
    awBrushPreset flat;
};

// Until a maker is installed the dialog is not offered. The handler receives 2 minus the slider
// position, so a slider at 1.5 gives a multiplier of 0.5. The upper end of the range is 65535
// divided by the multiplier: 131070 for 0.5 and 43690 for 1.5.
TEST_F(TpPenPanelsTest, TheSliderSetsTheMultiplierAndTheCanvasRebuildsTheRange)
{
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::ePenPressureDialog));
    TpPenPressureController::sInstallMaker(&CountingPressurePanel::sMake);
    CountingPressurePanel::s_made = 0;  // other tests in this process make panels too
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::ePenPressureDialog));
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::ePenPressureDialog));
    auto* panel = dynamic_cast<CountingPressurePanel*>(TpPenPressureController::sm_theOne);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CountingPressurePanel::s_made, 1); // opened twice: one panel
    EXPECT_EQ(panel->shows, 2);

    // The panel is not handed this canvas; constructing it is enough for the multiplier change to
    // reach it.
    PressureCanvas canvas;
    struct Row {
        float slider;
        float multiplier;
        std::int32_t rangeUpper;
    } rows[] = {{1.5f, 0.5f, 131070}, {0.5f, 1.5f, 43690}, {1.0f, 1.0f, 65535}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slider);
        // Comparing with the count before the change shows that each change rebuilds exactly once.
        const int before = canvas.rebuilds;
        panel->onPenPressureMultiplierChanged(2.0f - row.slider);
        EXPECT_FLOAT_EQ(panel->penPressureMultiplier(), row.multiplier);
        EXPECT_EQ(canvas.rebuilds, before + 1);
        EXPECT_EQ(TpressureFilter::sRangeUpper(panel->penPressureMultiplier()), row.rangeUpper);
    }
}

// A reset request is acted on only when the brush's sensitivity differs from what the panel last
// showed. The first request, with the brush unchanged, therefore leaves the count at 0, and each
// swap of preset adds one.
TEST_F(TpPenPanelsTest, ABrushWithoutPressureDisablesTheSliderAndSwapsTheInstructions)
{
    TpPenPressureController::sInstallMaker(&CountingPressurePanel::sMake);
    TpPenPressureController::showDialog();
    auto* panel = dynamic_cast<CountingPressurePanel*>(TpPenPressureController::sm_theOne);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->enable());

    // The brush actions ask for a reset through the service link; only a change resets.
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eResetPenPressure));
    EXPECT_EQ(panel->resets, 0);
    links.brush.setPreset(&flat);
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eResetPenPressure));
    EXPECT_EQ(panel->resets, 1);
    EXPECT_FALSE(panel->sliderEnabled);
    // Only the opening 40 characters are compared, enough to tell the two instructions apart.
    EXPECT_EQ(panel->shownInstructions.substr(0, 40), "You need a pressure-sensitive brush to s");
    links.brush.setPreset(&pressureSensitive);
    // Asks the controller directly, without the service link, and gives the same result.
    TpPenPressureController::sReset();
    EXPECT_EQ(panel->resets, 2);
    EXPECT_TRUE(panel->sliderEnabled);
    EXPECT_EQ(panel->shownInstructions.substr(0, 40), "To make your brush more pressure-sensiti");
}

// The value is printed with two decimals but stored unrounded: 0.456 prints as 0.46 and reads back
// as 0.456. The fixture restores only the pressure multiplier, so this test sets the smoothness
// preference back to 0.2 itself.
TEST_F(TpPenPanelsTest, SteadyStrokeStoresAndPrintsTheSmoothness)
{
    TpSteadyStrokeController::sInstallMaker(&SteadyPanel::sMake);
    ASSERT_TRUE(TpServiceLink::sPerform(TpServiceLink::eSteadyStrokeDialog));
    TpSteadyStrokeController* panel = TpSteadyStrokeController::sm_theOne;
    ASSERT_NE(panel, nullptr);
    testing::internal::CaptureStdout();
    panel->onSteadyStrokeSmoothnessChanged(0.456f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Smoothness: 0.46\n");
    EXPECT_FLOAT_EQ(panel->steadyStrokeSmoothness(), 0.456f);
    *awUserPreferenceFloat::sCreate(L"Steady Stroke Smoothness", 0.2f) = 0.2f;
}
