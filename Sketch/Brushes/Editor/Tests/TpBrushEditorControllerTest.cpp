// The brush editor's controls headless, through a window that records what it is shown: the
// clamps and couplings of each control, the wetness by stamp style, the edge and colourless
// controls, the meta parameters the on-canvas tools use, Cancel and Close, personalisation, and
// an edit reaching the strokes of the real engine.

#include "BrushEditorTestSupport.h"

#include "CanvasTestSupport.h"
#include "PenRowFeeder.h"
#include "RecordingStrokeCalls.h"
#include "TpBrushPersonalizationController.h"

#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"
#include "TpToolLink.h"

#include "ActionTestSupport.h"
#include "PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using brusheditortest::FakeEditorWindow;
using brusheditortest::narrow;

namespace {

// The three ids become the presets' cmdId values, and the tests use them both to put a brush in
// force and to fetch it from the library, so they must stay distinct.
constexpr std::uint32_t kCustomId = 40;
constexpr std::uint32_t kPencilId = 41;
constexpr std::uint32_t kTwoParameterId = 42;

// A custom brush, a pencil and a brush whose media type has two meta parameters, in one group.
void addEditorBrushes()
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    int g = 0;
    registry->addGroup(awString::IString(L"Editor"), g, false);
    awBrushPreset custom = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eCustom);
    custom.mediaType = awBrushPreset::eCustom;
    // TheBrushLinkReachesTheEditor relies on this pair: it reads back 20 and 5, and expects 5 / 20
    // = 0.25 to be kept during a pad resize.
    custom.minRadius = 5.0f;
    custom.maxRadius = 20.0f;
    custom.cmdId = kCustomId;
    registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
    awBrushPreset pencil = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::ePencil);
    pencil.cmdId = kPencilId;
    registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(pencil));
    // The eraser type is picked for its number of meta parameters. MetaParametersOfTheStandardView
    // counts them first and stops if there are not two.
    awBrushPreset two = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eEraser);
    two.cmdId = kTwoParameterId;
    registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(two));
}

} // namespace

// Counts the pen-pressure resets the editor asks for.
class PressureResets final : public TpServiceLink {
public:
    // The object installs itself for its own lifetime. As a fixture member it is in place before
    // SetUp and goes after TearDown, so no edit in a test body escapes the count.
    PressureResets() { TpServiceLink::sInstall(this); }
    ~PressureResets() override { TpServiceLink::sInstall(nullptr); }
    // Only the pressure reset is claimed here. CaptureWarningsWordForWord needs that: once the
    // editor is unregistered, the capture warning must have nobody left to perform it.
    bool canPerform(Service service) override { return service == eResetPenPressure; }
    // The service is not looked at, so the count means pressure resets only as long as callers go
    // through canPerform first.
    void perform(Service, const awString::IString&) override { ++resets; }
    int resets = 0;
};

// Base of the tests that run the editor without a canvas. The members are built before SetUp, so
// the library is cleared first and then filled; they are destroyed after TearDown, so the editor
// goes while the library, the alert log and the service link still exist.
class TpBrushEditorControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        addEditorBrushes();
        TpBrushEditorController::sSetMaker(&FakeEditorWindow::make);
    }
    void TearDown() override
    {
        // The editor is reached through statics and would outlive the test otherwise, carrying its
        // loaded brush into the next one.
        TpBrushEditorController::sDestroy();
        TpBrushEditorController::sSetMaker(nullptr);
    }
    // The editor shown on brush id.
    FakeEditorWindow& open(std::uint32_t id)
    {
        // The brush is put in force before the dialog is shown, because the editor loads the
        // current brush. EXPECT is used since gtest's ASSERT macros return nothing and cannot
        // stand in a function that returns a reference.
        EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(id));
        TpBrushEditorController::showDialog(nullptr);
        FakeEditorWindow* window = FakeEditorWindow::window();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // This is a reference into the library, not a copy. A write through it bypasses the editor, so
    // a test that changes a preset while the editor is open calls setBrush afterwards to have the
    // change loaded.
    awBrushPreset& stored(std::uint32_t id) { return TpBrushPresets::theOne()->getPresetById(id); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    brushtest::RecordingStrokeCalls engine; // clears the library before and after
    brusheditortest::LoggedAlerts alerts;
    PressureResets pressure;
};

// Each control clamps into its range, stores into the library at once and shows the value kept.
TEST_F(TpBrushEditorControls, EachControlClampsStoresAndShows)
{
    FakeEditorWindow& window = open(kCustomId);
    using Update = void (TpBrushEditorController::*)(float);
    // Each case pairs the window call that shows a control with the editor method that changes it
    // and the preset field it must land in, so one loop can check all three.
    struct Case {
        const char* shown;
        Update update;
        float sent;
        float kept;
        std::function<float(const awBrushPreset&)> field;
    };
    // Most values lie just outside the range and come back as its nearer end, such as 300 to 255
    // or 0 to 0.1. The 50 for colorJitterL is inside and must pass unchanged. The maximum comes
    // before the minimum for size and opacity, and neither pair crosses, so no case disturbs the
    // value kept by another.
    const Case cases[] = {
        {"setMaxSize", &TpBrushEditorController::updateMaxSize, 300.0f, 255.0f, [](auto& p) { return p.maxRadius; }},
        {"setMinSize", &TpBrushEditorController::updateMinSize, 0.0f, 0.1f, [](auto& p) { return p.minRadius; }},
        {"setMaxOpacity", &TpBrushEditorController::updateMaxOpacity, 2.0f, 1.0f, [](auto& p) { return p.maxOpacity; }},
        {"setMinOpacity", &TpBrushEditorController::updateMinOpacity, 0.0f, 0.01f, [](auto& p) { return p.minOpacity; }},
        {"setRoundness", &TpBrushEditorController::updateRoundness, 0.0f, 0.01f, [](auto& p) { return p.squish; }},
        {"setSlant", &TpBrushEditorController::updateSlant, 400.0f, 360.0f, [](auto& p) { return p.angle; }},
        {"setStampSpacing", &TpBrushEditorController::updateStampSpacing, 0.0f, 0.1f,
         [](auto& p) { return p.strokeParms.spacingBias; }},
        {"setSpaceNoise", &TpBrushEditorController::updateSpaceNoise, 30.0f, 20.0f,
         [](auto& p) { return p.strokeParms.spacingNoise; }},
        {"setOpacityJitter", &TpBrushEditorController::updateOpacityJitter, -1.0f, 0.0f,
         [](auto& p) { return p.strokeParms.opacityJitter; }},
        {"setRadiusJitter", &TpBrushEditorController::updateRadiusJitter, 21.0f, 20.0f,
         [](auto& p) { return p.strokeParms.radiusJitter; }},
        {"setColorJitterH", &TpBrushEditorController::updateColorJitterH, 200.0f, 180.0f,
         [](auto& p) { return p.strokeParms.colorJitterH; }},
        {"setColorJitterS", &TpBrushEditorController::updateColorJitterS, 101.0f, 100.0f,
         [](auto& p) { return p.strokeParms.colorJitterS; }},
        {"setColorJitterL", &TpBrushEditorController::updateColorJitterL, 50.0f, 50.0f,
         [](auto& p) { return p.strokeParms.colorJitterL; }},
        {"setRotationJitter", &TpBrushEditorController::updateRotationJitter, 181.0f, 180.0f,
         [](auto& p) { return p.strokeParms.rotationJitter; }},
    };
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        (editor->*c.update)(c.sent);
        // The working preset and the library entry are checked separately, since an edit has to
        // reach both without waiting for Close.
        EXPECT_FLOAT_EQ(c.field(editor->workingPreset()), c.kept);
        EXPECT_FLOAT_EQ(c.field(stored(kCustomId)), c.kept) << "in the library at once";
        EXPECT_EQ(window.last(c.shown), brusheditortest::number(c.kept));
        // Not a number changes nothing.
        (editor->*c.update)(std::nanf(""));
        // NaN makes every ordered comparison false, so a clamp written with less-than and
        // greater-than alone could let it through. The library must still hold the value from the
        // call before.
        EXPECT_FLOAT_EQ(c.field(stored(kCustomId)), c.kept);
    }
    // 255 comes from the first case. The later minimum of 0.1 lies below it and so does not push
    // it.
    EXPECT_FLOAT_EQ(TpBrush::GetBrushPreset().maxRadius, 255.0f) << "the brush in force is the edited one";
}

// The size and opacity ends push each other; those four reset the pen pressure, the others not.
TEST_F(TpBrushEditorControls, MinimumAndMaximumPushEachOther)
{
    open(kCustomId);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    // The brush starts at 5 to 20. A minimum of 30 passes the maximum and takes it along, giving
    // 30 to 30; the maximum of 8 sent next pulls the minimum down in the same way, giving 8 to 8.
    editor->updateMinSize(30.0f);
    EXPECT_FLOAT_EQ(editor->workingPreset().maxRadius, 30.0f) << "a minimum above the maximum raises it";
    editor->updateMaxSize(8.0f);
    EXPECT_FLOAT_EQ(editor->workingPreset().minRadius, 8.0f) << "a maximum below the minimum lowers it";
    editor->updateMaxOpacity(0.5f);
    // 0.8 is above the maximum of 0.5 set just before, so the maximum follows it up.
    editor->updateMinOpacity(0.8f);
    EXPECT_FLOAT_EQ(editor->workingPreset().maxOpacity, 0.8f);
    // The exact count is left open; what matters is that it has risen by now and stands still
    // through the roundness and wetness edits.
    const int resets = pressure.resets;
    EXPECT_GT(resets, 0);
    editor->updateRoundness(0.5f);
    editor->updateWetness(0.5f);
    EXPECT_EQ(pressure.resets, resets);
}

// Wetness goes to wetness with marker blend, to strength for the blending styles, to both or
// neither; the label follows the style.
TEST_F(TpBrushEditorControls, WetnessGoesWhereTheStyleSays)
{
    struct Case {
        int style;
        bool markerBlend;
        bool toWetness, toStrength;
        const char* label;
    };
    // The one slider feeds two fields. Styles 1 and 3, the rows with marker blend, write wetness;
    // 2, 3 and 4 write strength; 0 and 5 write neither. With both fields at 0.9, sending 0.25
    // under style 2 leaves wetness at 0.9 and makes strength 0.25.
    const Case cases[] = {
        {0, false, false, false, "Wetness:"},        {1, true, true, false, "Wetness:"},
        {2, false, false, true, "Strength:"},        {3, true, true, true, "Paint Load:"},
        {4, false, false, true, "Colorless blender:"}, {5, false, false, false, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        awBrushPreset& preset = stored(kCustomId);
        preset.strokeParms.stampBlendStyle = StrokeParameters::EStampBlendStyle(c.style);
        preset.strokeParms.useMarkerBlend = c.markerBlend;
        // Both fields start away from the 0.25 sent later, so a field that was wrongly written or
        // wrongly skipped shows up.
        preset.wetness = preset.strength = 0.9f;
        FakeEditorWindow& window = open(kCustomId);
        // Opening the dialog has already recorded calls. Clearing them makes the label check read
        // what updateDialog sends and nothing earlier.
        window.calls.clear();
        TpBrushEditorController::existing()->updateDialog(true);
        EXPECT_EQ(window.last("setAdvParameterText"), c.style == 5 ? "<none>" : std::string("0 ") + c.label);
        TpBrushEditorController::existing()->updateWetness(0.25f);
        EXPECT_FLOAT_EQ(stored(kCustomId).wetness, c.toWetness ? 0.25f : 0.9f);
        EXPECT_FLOAT_EQ(stored(kCustomId).strength, c.toStrength ? 0.25f : 0.9f);
        EXPECT_EQ(window.last("setWetness"), "0.25") << "shown either way";
        // The next pass changes the preset directly in the library, so it needs a new editor that
        // loads the brush from there.
        TpBrushEditorController::sDestroy();
    }
}

// The list index and the stored profile number differ: indexes 0, 1 and 2 store profiles 0, 2 and
// 4. The way back is wider than the way in, since profile 3, which none of the indexes tried here
// stores, shows as index 1 just as 2 does.
TEST_F(TpBrushEditorControls, EdgeTypeAndItsShowingBack)
{
    FakeEditorWindow& window = open(kCustomId);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    const int profiles[3] = {0, 2, 4};
    for (int index = 0; index < 3; ++index) {
        editor->updateBrushEdgeType(index);
        EXPECT_EQ(static_cast<int>(stored(kCustomId).strokeParms.profile), profiles[index]);
    }
    // An index outside the list falls back to profile 2. The loop has just left 4 in place, so
    // reading 2 proves that a value was written and not merely kept.
    editor->updateBrushEdgeType(7);
    EXPECT_EQ(static_cast<int>(stored(kCustomId).strokeParms.profile), 2);
    const std::pair<int, const char*> shownBack[] = {{0, "0"}, {4, "2"}, {3, "1"}, {2, "1"}};
    for (const auto& [profile, index] : shownBack) {
        // The profile is set behind the editor's back; setBrush loads it and updateDialog then
        // shows it. Without setBrush the editor would still hold the earlier profile.
        stored(kCustomId).strokeParms.profile = BrushProfile::BrushProfileType(profile);
        editor->setBrush();
        editor->updateDialog(false);
        EXPECT_EQ(window.last("setBrushEdgeType"), index) << "profile " << profile;
    }
}

// The box changes style and marker blend together: on gives style 4 without marker blend, off
// gives style 1 with it. By the table in WetnessGoesWhereTheStyleSays this also moves the wetness
// slider from strength to wetness.
TEST_F(TpBrushEditorControls, ColorlessBlenderBox)
{
    FakeEditorWindow& window = open(kCustomId);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    editor->updateColorlessBlenderMode(true);
    EXPECT_EQ(stored(kCustomId).strokeParms.stampBlendStyle, 4);
    EXPECT_FALSE(stored(kCustomId).strokeParms.useMarkerBlend);
    EXPECT_EQ(window.last("setColorlessBlenderMode"), "1");
    editor->updateColorlessBlenderMode(false);
    EXPECT_EQ(stored(kCustomId).strokeParms.stampBlendStyle, 1);
    EXPECT_TRUE(stored(kCustomId).strokeParms.useMarkerBlend);
    EXPECT_EQ(window.last("setColorlessBlenderMode"), "0");
}

// A custom brush shows every control; smudging and blending brushes offer shape captures only.
TEST_F(TpBrushEditorControls, TheCustomViewAndItsCaptureTypes)
{
    FakeEditorWindow& window = open(kCustomId);
    EXPECT_EQ(window.shown("showCustomMediaTypeView").size(), 1u);
    EXPECT_EQ(window.last("addCaptureType"), "Shape + Colors");
    EXPECT_EQ(window.last("setBrushName"), narrow(TpBrushPresets::theOne()->getBrushDisplayName(kCustomId)));
    // Style 2 is one of the blending styles, so the entry that takes colours as well has to leave
    // the list when the brush is loaded again.
    stored(kCustomId).strokeParms.stampBlendStyle = StrokeParameters::EStampBlendStyle(2);
    TpBrushEditorController::existing()->setBrush();
    TpBrushEditorController::existing()->updateDialog(false);
    EXPECT_EQ(window.last("deleteCaptureType"), "Shape + Colors");

    // prepareControls gives the ranges of the table.
    window.calls.clear();
    TpBrushEditorController::existing()->prepareControls();
    // A range is recorded as its minimum and maximum in one string. These ends match the clamps
    // checked in EachControlClampsStoresAndShows and have to change together with them.
    EXPECT_EQ(window.last("setMaxSizeRange"), "0.1 255");
    EXPECT_EQ(window.last("setMinOpacityRange"), "0.01 1");
    EXPECT_EQ(window.last("setColorJitterHRange"), "0 180");
    EXPECT_EQ(window.shown("addBrushEdgeType"), (std::vector<std::string>{"Soft", "Solid", "Hard"}));
}

// The other media types through their meta parameters: the range offered ends at 255, a value
// is clamped to the parameter's own range, a type with two parameters reads 0 at index 2 and
// ignores it.
TEST_F(TpBrushEditorControls, MetaParametersOfTheStandardView)
{
    // The range is altered in the library before the editor opens, so the editor loads the altered
    // parameter.
    awBrushPreset& pencil = stored(kPencilId);
    awString::IString label;
    const wchar_t* first = TpBrushPresetEngine::metaParameterForMediaType(pencil.mediaType, 0, label);
    ASSERT_NE(first, nullptr);
    MetaParameter& size = pencil.metaParameters[awString::IString(first)];
    // The maximum is set well above 255 to tell two limits apart: the slider's end at 255 and the
    // parameter's own end at 1000.
    size.min = 1.0f;
    size.max = 1000.0f;
    FakeEditorWindow& window = open(kPencilId);
    // The text starts with the index, the minimum and the maximum. The eighth character is the
    // space after 255, so a longer number such as 2550 would not match.
    EXPECT_EQ(window.shown("setMetaParameterRange").at(0).substr(0, 8), "0 1 255 ") << "the range ends at 255";
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    editor->updateMetaParameter(0, 5000.0f, false);
    // 5000 is cut to 1000 and not to 255: the limit on the range offered does not limit what may
    // be stored.
    EXPECT_FLOAT_EQ(editor->getMetaParameter(0), 1000.0f) << "a value above the maximum is stored as it";
    EXPECT_FLOAT_EQ(stored(kPencilId).metaParameters[awString::IString(first)].value, 1000.0f);
    // The range is the width between the ends, 1000 - 1 = 999, and not the maximum. An index
    // without a parameter gives 0, whether it is too high or negative.
    EXPECT_FLOAT_EQ(editor->getMetaParameterRange(0), 999.0f);
    EXPECT_EQ(editor->getMetaParameter(3), 0.0f);
    EXPECT_EQ(editor->getMetaParameterRange(-1), 0.0f);

    // A type with two meta parameters.
    awBrushPreset& eraser = stored(kTwoParameterId);
    int count = 0;
    // The loop may go up to 3, so a count of 2 means that index 2 was asked for and returned null,
    // not that the counting stopped early.
    while (count < 3 && TpBrushPresetEngine::metaParameterForMediaType(eraser.mediaType, count, label))
        ++count;
    ASSERT_EQ(count, 2) << "the test needs a media type with two meta parameters";
    TpBrushEditorController::sDestroy();
    FakeEditorWindow& second = open(kTwoParameterId);
    EXPECT_EQ(second.last("showStandardMediaTypeView"), "2");
    // The earlier pointer belonged to the editor that sDestroy ended, so it has to be fetched
    // again.
    editor = TpBrushEditorController::existing();
    // A full copy is compared afterwards, so an update at index 2 that landed in some other field
    // would be noticed too.
    const awBrushPreset before = stored(kTwoParameterId);
    EXPECT_EQ(editor->getMetaParameter(2), 0.0f);
    editor->updateMetaParameter(2, 0.5f, true);
    EXPECT_EQ(stored(kTwoParameterId), before);
}

// The on-canvas tools through the brush link: a custom brush's six fixed parameters, their
// ranges, and the pad resize that keeps the minimum in ratio.
TEST_F(TpBrushEditorControls, TheBrushLinkReachesTheEditor)
{
    TpBrush tool; // installs the brush link
    TpBrushEditorController::sRegister();
    TpBrushLink* link = TpBrushLink::sInstalled();
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(kCustomId));
    // No dialog is shown in this test, so the editor is taken through instance and told to load
    // the brush, where the other tests rely on open.
    TpBrushEditorController::instance()->setBrush();
    EXPECT_FLOAT_EQ(link->getMetaParameter(0), 20.0f);
    EXPECT_FLOAT_EQ(link->getMetaParameter(1), 5.0f);
    // Through the link a custom brush answers 1 for an index it does not know, unlike the 0 that
    // the standard view gives above.
    EXPECT_EQ(link->getMetaParameter(9), 1.0f);
    // Indexes 0 and 1 are the maximum and minimum radius, 2 is the maximum opacity, 4 the squish
    // and 5 the angle. Index 6 lies past the six parameters and still reports 100.
    const std::pair<int, float> ranges[] = {{0, 255.0f}, {1, 255.0f}, {2, 1.0f}, {3, 1.0f}, {4, 100.0f}, {5, 100.0f}, {6, 100.0f}};
    for (const auto& [index, range] : ranges)
        EXPECT_EQ(link->getMetaParameterRange(index), range) << index;

    // The ratio holds between begin and end: 5 / 20 = 0.25, so a maximum of 40 gives a minimum of
    // 10. The 60 sent after the end leaves the minimum at 10, where the ratio would have given 15.
    link->beginPadResize();
    link->updateMetaParameter(0, 40.0f, true);
    link->endPadResize();
    EXPECT_FLOAT_EQ(stored(kCustomId).maxRadius, 40.0f);
    EXPECT_FLOAT_EQ(stored(kCustomId).minRadius, 10.0f) << "5 / 20 kept";
    link->updateMetaParameter(0, 60.0f, true);
    EXPECT_FLOAT_EQ(stored(kCustomId).minRadius, 10.0f) << "no ratio outside a pad resize";

    // A minimum at the floor: no coupling.
    TpBrushEditorController::existing()->updateMinSize(0.1f);
    // The maximum drops from 60 to 30 here while the minimum stays at its lowest allowed value,
    // 0.1.
    link->beginPadResize();
    link->updateMetaParameter(0, 30.0f, true);
    link->endPadResize();
    EXPECT_FLOAT_EQ(stored(kCustomId).minRadius, 0.1f);

    // Opacity kept in ratio too, squish and angle clamped.
    TpBrushEditorController::existing()->updateMaxOpacity(0.8f);
    // 0.4 / 0.8 = 0.5, so a maximum of 0.4 brings the minimum to 0.2. The maximum is set first so
    // that the 0.4 lies under it and pushes nothing.
    TpBrushEditorController::existing()->updateMinOpacity(0.4f);
    link->beginPadResize();
    link->updateMetaParameter(2, 0.4f, false);
    link->endPadResize();
    EXPECT_FLOAT_EQ(stored(kCustomId).minOpacity, 0.2f);
    link->updateMetaParameter(4, 7.0f, false);
    // A negative angle is clamped to 0, not wrapped round to 357.
    link->updateMetaParameter(5, -3.0f, false);
    EXPECT_FLOAT_EQ(stored(kCustomId).squish, 1.0f);
    EXPECT_FLOAT_EQ(stored(kCustomId).angle, 0.0f);
    const awBrushPreset before = stored(kCustomId);
    // Neither an index past the last parameter nor NaN on a valid index may touch a field, which
    // the comparison of the whole preset confirms.
    link->updateMetaParameter(6, 3.0f, false);
    link->updateMetaParameter(0, std::nanf(""), false);
    EXPECT_EQ(stored(kCustomId), before);
    TpBrushEditorController::sUnregister();
    // The link itself is still installed by the tool; with the editor unregistered it has nobody
    // to ask and answers 0.
    EXPECT_EQ(link->getMetaParameter(0), 0.0f) << "withdrawn";
}

// Cancel puts the preset loaded back, field by field; Close keeps the edits as the new point to
// go back to; both hide the window.
TEST_F(TpBrushEditorControls, CancelRevertsAndCloseKeeps)
{
    FakeEditorWindow& window = open(kCustomId);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    // This must be a copy, because stored returns a reference that would follow the edits below.
    const awBrushPreset loaded = stored(kCustomId);
    editor->updateMaxSize(90.0f);
    editor->updateSlant(45.0f);
    editor->updateColorJitterS(12.0f);
    // The opposite of the loaded value is sent, so this edit is a real change whatever the default
    // brush holds.
    editor->updateBrushRotate(!loaded.strokeParms.rotateToStroke);
    editor->updateColorlessBlenderMode(true);
    // Without this guard the comparison after Cancel could pass simply because no edit had
    // arrived.
    ASSERT_NE(stored(kCustomId), loaded);
    editor->cancelDialog();
    EXPECT_EQ(stored(kCustomId), loaded);
    EXPECT_EQ(editor->workingPreset(), loaded);
    EXPECT_FALSE(window.visible);

    // Cancel has only hidden the window. The same editor is shown again, so the pointer taken at
    // the start stays in use.
    TpBrushEditorController::showDialog(nullptr);
    editor->updateMaxSize(90.0f);
    editor->closeDialog();
    EXPECT_FLOAT_EQ(stored(kCustomId).maxRadius, 90.0f);
    TpBrushEditorController::showDialog(nullptr);
    // Going back now ends at 90 rather than at the radius first loaded, since the state kept by
    // Close is what revertBrush restores.
    editor->revertBrush();
    EXPECT_FLOAT_EQ(stored(kCustomId).maxRadius, 90.0f) << "Close made the edit the saved state";

    // Reset takes the factory brush.
    editor->resetDialog();
    // Reset ignores both the loaded state and the one kept by Close, and takes the default preset
    // for this id.
    EXPECT_EQ(stored(kCustomId), TpBrushPresets::theOne()->getPresetDefaultById(kCustomId));
}

// While a capture runs, Close, Cancel, Reset and Export warn and do nothing else.
TEST_F(TpBrushEditorControls, TheButtonsRefuseDuringCapture)
{
    FakeEditorWindow& window = open(kCustomId);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    editor->updateMaxSize(90.0f);
    editor->updateCaptureMode(1);
    editor->cancelDialog();
    editor->closeDialog();
    editor->resetDialog();
    // The folder need not exist, as the export is refused before the path matters.
    EXPECT_FALSE(editor->exportDialog(awString::IString(L"/nowhere/brush.xml")));
    EXPECT_TRUE(window.visible);
    // Cancel would have put the loaded radius of 20 back, so 90 shows that the refusal came before
    // any change to the brush.
    EXPECT_FLOAT_EQ(stored(kCustomId).maxRadius, 90.0f);
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{
                                 "Please quit the capture mode before you close the dialog.",
                                 "Please quit the capture mode before you close the dialog.",
                                 "Please quit the capture mode before you reset the current brush.",
                                 "Please quit the capture mode before you export the current brush."}));
    // Hiding the editor ends the capture.
    TpBrushEditorController::hideDialog();
    EXPECT_EQ(TpBrush::sm_captureMode, 0);
}

// The capture warnings word for word, and the service the menus and the brush change ask.
TEST_F(TpBrushEditorControls, CaptureWarningsWordForWord)
{
    // Kinds 0 to 3 name the action that was refused. Other values, here 4 and -1, get the general
    // sentence.
    const std::pair<int, const char*> kinds[] = {
        {0, "Please quit the capture mode before you switch to the other brush."},
        {1, "Please quit the capture mode before you close the dialog."},
        {2, "Please quit the capture mode before you reset the current brush."},
        {3, "Please quit the capture mode before you export the current brush."},
        {4, "Please quit the capture mode."},
        {-1, "Please quit the capture mode."},
    };
    for (const auto& [kind, text] : kinds) {
        alerts.titles.clear();
        TpBrushEditorController::quitCaptureWarning(kind);
        ASSERT_EQ(alerts.titles.size(), 1u);
        EXPECT_EQ(alerts.titles[0], text);
        EXPECT_EQ(alerts.details[0], "");
        EXPECT_EQ(alerts.styles[0], awAlertMessage::eWarning);
        EXPECT_EQ(alerts.buttonCounts[0], 1) << "OK alone";
    }
    TpBrushEditorController::sRegister();
    alerts.titles.clear();
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eBrushCaptureWarning));
    // The kind travels through the service link as text: "0" selects the brush switch warning,
    // while no argument gives the general one.
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eBrushCaptureWarning, awString::IString(L"0")));
    EXPECT_EQ(alerts.titles, (std::vector<std::string>{"Please quit the capture mode.",
                                                       "Please quit the capture mode before you switch to the other brush."}));
    // The menus ask whether a capture runs: the brush link's mode.
    TpBrush tool;
    // The tool created above installs the brush link, and the question goes through that link to
    // this mode.
    TpBrush::sm_captureMode = 2;
    EXPECT_TRUE(pressure.isBrushCaptureRunning());
    TpBrush::sm_captureMode = 0;
    EXPECT_FALSE(pressure.isBrushCaptureRunning());
    TpBrushEditorController::sUnregister();
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eBrushCaptureWarning));
}

namespace {

// A personalisation dialog that answers itself. A test puts the name to enter into typed, installs
// make as the maker, and the editor then gets a new object from it whose doModal returns at once.
class ScriptedPersonalization final : public TpBrushPersonalizationController {
public:
    static ScriptedPersonalization*& last()
    {
        static ScriptedPersonalization* s_last = nullptr;
        return s_last;
    }
    static awString::IString& typed()
    {
        static awString::IString s_typed;
        return s_typed;
    }
    static TpBrushPersonalizationController* make()
    {
        return new ScriptedPersonalization();
    }
    ~ScriptedPersonalization() override { last() = nullptr; }
    // On entry name holds what the caller filled in. It is replaced by the typed text, unfiltered,
    // and returning true counts as accepting, so dropping forbidden characters is left to the
    // editor.
    bool doModal(TpSketchWindowController*) override
    {
        last() = this;
        shownName = name;
        name = typed();
        icon = awString::IString(L"palette_star");
        return true;
    }
    awString::IString shownName;
};

} // namespace

// Personalising: the typed name without the five forbidden characters (an empty result keeps
// the old name), the chosen icon, written into the library.
TEST_F(TpBrushEditorControls, PersonalisingNameAndIcon)
{
    open(kCustomId);
    TpBrushEditorController* editor = TpBrushEditorController::existing();
    editor->onEditButtonClicked(); // no dialog yet: nothing
    EXPECT_TRUE(stored(kCustomId).personalizedName.isEmpty());

    TpBrushPersonalizationController::sSetMaker(&ScriptedPersonalization::make);
    // The characters <, >, &, " and ' are removed and nothing else. The spaces on both sides of
    // the & stay, which is why the expected name has two spaces before Co.
    ScriptedPersonalization::typed() = awString::IString(L"My <Brush> & \"Co'");
    editor->onEditButtonClicked();
    EXPECT_EQ(narrow(stored(kCustomId).personalizedName), "My Brush  Co");
    EXPECT_EQ(narrow(stored(kCustomId).personalizedIcon), "palette_star");

    ScriptedPersonalization::typed() = awString::IString(L"<>&");
    // The icon is emptied in the library and loaded again, so finding palette_star afterwards
    // proves that it was applied anew although the name was rejected.
    stored(kCustomId).personalizedIcon = awString::IString();
    editor->setBrush();
    editor->onEditButtonClicked();
    EXPECT_EQ(narrow(stored(kCustomId).personalizedName), "My Brush  Co") << "an empty name keeps the old one";
    EXPECT_EQ(narrow(stored(kCustomId).personalizedIcon), "palette_star") << "the icon is still applied";
    // The maker is static and would otherwise stay in force for later tests.
    TpBrushPersonalizationController::sSetMaker(nullptr);
}

// --- An edit reaches the strokes of the real engine.

class TpBrushEditorStrokes : public CanvasFixture {
protected:
    void TearDown() override
    {
        // The editor goes before the tool and the library it works on, and the canvas goes last.
        TpBrushEditorController::sDestroy();
        tool.reset();
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
        CanvasFixture::TearDown();
    }
    // The number of rows of the canvas that one more stroke across it at y paints.
    int paintedRows(float y)
    {
        const std::vector<brushtest::PenRow> rows = {
            {100, y, 1.0f, 200}, {150, y, 1.0f, 10}, {200, y, 1.0f, 10}, {250, y, 1.0f, 10}};
        // Both clocks move by the same step: the one behind the action seams and the canvas
        // fixture's own.
        brushtest::feedStroke(*controller, rows, [this](double seconds) {
            seams.time.advance(seconds);
            advance(seconds);
        });
        advance(0.1);
        // m_rows keeps the total of the previous call, and the result is the growth since then.
        // Strokes must therefore lie on separate rows: painting over rows already painted would
        // count as nothing.
        const int before = m_rows;
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        // The size is that of the 400 by 400 canvas the test makes, with four bytes a pixel. A
        // canvas of another size needs this buffer and the loops below changed with it.
        std::vector<unsigned char> bytes(400u * 400u * 4u);
        EXPECT_EQ(image->getTile3D(0, 0, 0, 400, 400, 1, bytes.data()), ilStatusOK);
        m_rows = 0;
        for (int row = 0; row < 400; ++row) {
            // One pixel whose fourth byte, the alpha, is not zero is enough to count the row, so
            // faint edges count as fully as the core of the stroke.
            bool any = false;
            for (int x = 0; x < 400 && !any; ++x)
                any = bytes[(std::size_t(row) * 400 + std::size_t(x)) * 4 + 3] != 0;
            m_rows += any ? 1 : 0;
        }
        return m_rows - before;
    }
    int m_rows = 0;
    actiontest::ScopedActionSeams seams;
    std::unique_ptr<TpBrush> tool;
};

TEST_F(TpBrushEditorStrokes, AWiderMaximumPaintsWider)
{
    makeCanvas(400, 400);
    TpBrushPresets* registry = TpBrushPresets::theOne();
    int g = 0;
    registry->addGroup(awString::IString(L"Strokes"), g, false);
    // A hard round brush of the custom kind.
    awBrushPreset custom = awBrushPreset::brushMedium;
    custom.mediaType = awBrushPreset::eCustom;
    custom.strokeParms.profile = BrushProfile::BrushProfileType(4);
    // Equal ends keep pen pressure from changing the width, so the difference in rows comes from
    // the edit alone.
    custom.minRadius = custom.maxRadius = 2.0f;
    custom.minOpacity = custom.maxOpacity = 1.0f;
    custom.cmdId = 0;
    registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
    tool = std::make_unique<TpBrush>();
    ASSERT_TRUE(tool->init());
    const float black[4] = {0, 0, 0, 1};
    tool->setColor(black);
    PaintCore.SetColor(PaintColor{0, 0, 0, 1}, true);
    ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(0));
    TpBrushEditorController::showDialog(nullptr);
    const int narrowRows = paintedRows(100.0f);
    ASSERT_GT(narrowRows, 0);
    // Both ends are raised, the maximum first, so the brush again has one fixed radius, now 8.
    TpBrushEditorController::existing()->updateMaxSize(8.0f);
    TpBrushEditorController::existing()->updateMinSize(8.0f);
    const int wideRows = paintedRows(300.0f);
    // Going from radius 2 to 8 widens the stroke from about 4 rows to about 16, some 12 more.
    // Asking for more than 6 leaves room for how the edges are rendered.
    EXPECT_GT(wideRows, narrowRows + 6) << narrowRows << " rows, then " << wideRows;
}
