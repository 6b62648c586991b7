// Start-up of the window's canvas: the previous run's brush and lagoon state recorded as actions.

#include "TpMemoryZazevaDeroController.h"

#include "TpBrushPreset.h"
#include "TpBrushPresets.h"

#include "awActionFactory.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The action makers below are plain functions with no object to write to, so they share this one
// list with the tests.
std::vector<std::string>& recorded()
{
    static std::vector<std::string> s_recorded;
    return s_recorded;
}

// A missing dictionary or value gives "-", so an absent property shows up as a readable mismatch
// in the comparison.
std::string number(awDictionary* properties, const wchar_t* key)
{
    awNumberValue* value = properties ? properties->numberValueForKey(key) : nullptr;
    return value ? std::to_string(value->unsignedIntValue()) : "-";
}

// Records what the start-up asked for and makes no action (nothing is performed).
awAction* noteBrush(awDictionary* properties, const aw::vector<awActionEvent*>&)
{
    recorded().push_back("ChangeBrush " + number(properties, L"brushType"));
    return nullptr;
}
awAction* noteNub(awDictionary* properties, const aw::vector<awActionEvent*>&)
{
    // The three flags are run together in this order, so "Nub 010" means not a nub, full screen,
    // not left-handed.
    recorded().push_back("Nub " + number(properties, L"isNub") + number(properties, L"isFullScreen") +
                         number(properties, L"isLeftHanded"));
    return nullptr;
}

} // namespace

// Gives each test an empty record, recording makers for the two actions, and a small brush library
// of known ids.
class TpCreateLagoonTest : public testing::Test {
protected:
    void SetUp() override
    {
        recorded().clear();
        // Requests for these two action names now end in the list above instead of changing a
        // brush or a window.
        awActionFactory::instance()->registerAction("ChangeBrush", &noteBrush);
        awActionFactory::instance()->registerAction("Nub", &noteNub);
        TpBrushPresets* presets = TpBrushPresets::theOne();
        presets->clearLibrary();
        // Set by addGroup to the index of the new group, which getGroup needs below.
        int g = -1;
        presets->addGroup(awString::IString(L"Start"), g, false);
        // Ids 5 and 12 are the same medium brush and differ in the smear flag, so a different
        // result for 12 comes from that flag or its id, not from the brush type.
        const struct {
            std::uint32_t id;
            const awBrushPreset* preset;
            bool smear;
        } brushes[] = {{0, &awBrushPreset::pencil2B, false},
                       {5, &awBrushPreset::brushMedium, false},
                       {10, &awBrushPreset::eraserMedium, false},
                       {12, &awBrushPreset::brushMedium, true}};
        for (const auto& b : brushes) {
            // A copy, so that the shared stock preset keeps its own id and smear flag.
            awBrushPreset p = *b.preset;
            p.cmdId = b.id;
            p.smear = b.smear;
            presets->addPresetToGroup(presets->getGroup(g), new TpBrushPreset(p));
        }
    }
    // The library and the preferences outlive the fixture, so they are put back for whatever test
    // runs next.
    void TearDown() override
    {
        TpBrushPresets::theOne()->clearLibrary();
        *awTypedUserPreference<bool>::sGet(L"IsFullScreen") = false;
        *awTypedUserPreference<bool>::sGet(L"IsNub") = false;
    }
};

TEST_F(TpCreateLagoonTest, AnEraserOrSmearStartsAsBrushZeroAndTheLagoonStateIsRestored)
{
    const struct {
        unsigned stored;
        const char* brush;
    } cases[] = {{5, "ChangeBrush 5"}, {10, "ChangeBrush 0"}, {12, "ChangeBrush 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        recorded().clear();
        TpMemoryZazevaDeroController controller;
        controller.setInitialBrushId(c.stored);
        *awTypedUserPreference<bool>::sGet(L"IsFullScreen") = true;
        controller.createLagoon();
        // The whole list is compared: the brush must come first, then the nub state, and nothing
        // else. The middle 1 is the full-screen preference set just above.
        EXPECT_EQ(recorded(), (std::vector<std::string>{c.brush, "Nub 010"}));
    }
}

TEST_F(TpCreateLagoonTest, WithTheFactoryLibraryAStoredBrushOutsideItOrAnEraserStartsAsThePencil)
{
    TpBrushPresets* presets = TpBrushPresets::theOne();
    // Removes the four presets from SetUp, so the ids looked up below come from the factory sets
    // alone.
    presets->clearLibrary();
    presets->initStockBrushes();
    presets->initQuickBrushes();
    const struct {
        unsigned stored;
        const char* brush;
    } cases[] = {{400, "ChangeBrush 0"}, {10, "ChangeBrush 0"}, {11, "ChangeBrush 0"}, {7, "ChangeBrush 0"},
                 {5, "ChangeBrush 5"}, {105, "ChangeBrush 105"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        recorded().clear();
        {
            // The controller under test is not told the brush itself. The id has to outlast this
            // object, which is destroyed before the next one is made, as between two runs.
            TpMemoryZazevaDeroController previous; // the last run stored its brush
            previous.setInitialBrushId(c.stored);
        }
        TpMemoryZazevaDeroController controller;
        controller.createLagoon();
        // Stops here when nothing was recorded, since front() on an empty vector is undefined.
        ASSERT_FALSE(recorded().empty());
        EXPECT_EQ(recorded().front(), c.brush);
    }
    EXPECT_NEAR(presets->getPresetById(0).maxRadius, 2.1f, 1e-5) << "the library pencil";
}
