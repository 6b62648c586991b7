// The tablet manager: the pressure range from the multiplier, the pointer and pressure signals,
// and its answers without an instance.

#include "TpTabletManager.h"

#include "TpressureFilter.h"
#include "awRTBSignalClient.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Hands back a writable reference, so a test sets the preference by plain assignment. The range
// test calls resetPressureRange() after each assignment, before it looks at rangeUpper().
float& multiplier() { return *awTypedUserPreference<float>::sCreate(L"Pen Pressure Multiplier", 1.0f); }

} // namespace

class TpTabletManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before startup(), so that a multiplier left by an earlier test cannot enter the
        // range the manager starts with.
        multiplier() = 1.0f;
        TpTabletManager::startup();
        TpTabletManager* tablet = TpTabletManager::instance();
        // The signal carries no values; the handler asks the static getters while it runs, so the
        // state must already be updated when the signal fires.
        tablet->pointerChangedSignal.connect(client, [this] {
            pointer.push_back({TpTabletManager::isPointerInUse(), TpTabletManager::isPointerEraser()});
        });
        tablet->pressureChangedSignal.connect(client, [this] { ++pressureSignals; });
    }
    void TearDown() override
    {
        TpTabletManager::shutdown();
        multiplier() = 1.0f;
    }
    struct State {
        bool inUse, eraser;
        bool operator==(const State&) const = default;
    };
    awRTB::SignalClient client;
    std::vector<State> pointer;
    int pressureSignals = 0;
};

TEST_F(TpTabletManagerTest, TheMultiplierSetsTheRawRangeOfFullPressure)
{
    const struct {
        // The upper end is 65535 divided by the multiplier with the fraction dropped: 65535 / 4 =
        // 16383.75 gives 16383. A multiplier of 0 gives the same range as 1.
        float multiplier;
        int upper;
    } cases[] = {{1.0f, 65535}, {4.0f, 16383}, {0.5f, 131070}, {0.0f, 65535}, {2.0f, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiplier);
        multiplier() = c.multiplier;
        TpTabletManager::resetPressureRange();
        EXPECT_EQ(TpTabletManager::instance()->rangeUpper(), c.upper);
    }
}

TEST_F(TpTabletManagerTest, ProximitySignalsOnlyChanges)
{
    TpTabletManager* tablet = TpTabletManager::instance();
    tablet->handleProximity(true, true);
    // The eraser flag is still true on leaving, yet the recorded state is {false, false}: out of
    // proximity there is no eraser.
    tablet->handleProximity(false, true);
    EXPECT_EQ(pointer, (std::vector<State>{{true, true}, {false, false}})) << "the eraser in, then out";

    pointer.clear();
    tablet->handleProximity(true, false);
    tablet->handleProximity(true, false);
    EXPECT_EQ(pointer, (std::vector<State>{{true, false}})) << "the pen again: nothing";
    tablet->handleProximity(true, true);
    EXPECT_EQ(pointer.back(), (State{true, true})) << "turned round in proximity: the eraser";
    EXPECT_EQ(pointer.size(), 2u);
}

TEST_F(TpTabletManagerTest, EqualFilteredPressureSignalsNothing)
{
    TpTabletManager* tablet = TpTabletManager::instance();
    // The filter smooths: zero raw pressure settles on 0 after the first sample.
    tablet->handlePointer(0);
    const int first = pressureSignals;
    EXPECT_EQ(first, 1) << "1.0 at start, then 0";
    EXPECT_EQ(TpTabletManager::pressure(), 0.0f);
    // The same sample again leaves the filtered value at 0, and the signal follows the filtered
    // value.
    tablet->handlePointer(0);
    EXPECT_EQ(pressureSignals, first);
    tablet->handlePointer(65535);
    EXPECT_EQ(pressureSignals, first + 1);
    // Only the sign is checked, because one full sample need not bring the smoothed value up to 1.
    EXPECT_GT(TpTabletManager::pressure(), 0.0f);
}

TEST(TpTabletManagerWithoutInstance, AnswersTheDefaults)
{
    TpTabletManager::shutdown();
    EXPECT_FALSE(TpTabletManager::isPointerInUse());
    EXPECT_FALSE(TpTabletManager::isPointerEraser());
    EXPECT_EQ(TpTabletManager::pressure(), 1.0f);
    // With no instance the raw value is simply taken as a share of 65535, here just under one
    // half.
    EXPECT_FLOAT_EQ(TpTabletManager::filteredPressureOf(32767), 32767.0f / 65535.0f);
    TpTabletManager::resetPressureRange(); // harmless
    EXPECT_EQ(TpTabletManager::instance(), nullptr);
}
