// The meta parameters of the brush in force as the on-canvas tools read and change them through
// the brush link: value and range by index, an update clamped into the range, turned into the
// engine's values and made effective; nothing for a custom brush or a missing parameter.

#include "RecordingStrokeCalls.h"

#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint32_t kBrushId = 40;
constexpr std::uint32_t kCustomId = 41;

} // namespace

class TpBrushMetaParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        TpBrushPresets* registry = TpBrushPresets::theOne();
        int g = 0;
        registry->addGroup(awString::IString(L"Meta"), g, false);
        awBrushPreset brush = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eBrush);
        brush.cmdId = kBrushId;
        registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(brush));
        awBrushPreset custom = brush;
        custom.mediaType = awBrushPreset::eCustom;
        custom.cmdId = kCustomId;
        registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
    }
    void TearDown() override { TpBrush::sResetSwitching(); }
    brushtest::RecordingStrokeCalls engine;
};

TEST_F(TpBrushMetaParameters, AnUpdateClampsStoresAndTakesEffect)
{
    TpBrush tool; // installs the brush link
    TpBrushLink* link = TpBrushLink::sInstalled();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(kBrushId));
    const float range = link->getMetaParameterRange(0);
    EXPECT_GT(range, 0.0f);
    const float radiusBefore = TpBrush::GetBrushPreset().maxRadius;

    link->updateMetaParameter(0, 1e6f, true);
    const float top = link->getMetaParameter(0);
    EXPECT_NE(TpBrush::GetBrushPreset().maxRadius, radiusBefore) << "the engine values follow, effective at once";

    link->updateMetaParameter(0, -1e6f, true);
    EXPECT_FLOAT_EQ(top - link->getMetaParameter(0), range) << "clamped to the maximum and the minimum";
    link->updateMetaParameter(0, std::nanf(""), true);
    EXPECT_FALSE(std::isnan(link->getMetaParameter(0)));

    // Outside 0 to 2, and a custom brush: nothing.
    EXPECT_EQ(link->getMetaParameter(3), 0.0f);
    EXPECT_EQ(link->getMetaParameterRange(-1), 0.0f);
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(kCustomId));
    EXPECT_EQ(link->getMetaParameter(0), 0.0f);
    link->updateMetaParameter(0, 3.0f, true);
    EXPECT_EQ(link->getMetaParameter(0), 0.0f);
    EXPECT_EQ(link->brushSizeRangMax(), 255.0f);
}
