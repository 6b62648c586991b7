// The colour, brush and panel actions: what their recordings hold and load, and what they ask of
// the brush tool and the panels through the fake links.

#include "ActionTestSupport.h"
#include "FakeLinks.h"
#include "PaintManager.h"
#include "PropertyTestSupport.h"
#include "TpActionCatalogue.h"
#include "TpChangeBrushAction.h"
#include "TpChangeColorAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpLastBrushAction.h"
#include "TpServiceLink.h"
#include "awActionFactory.h"
#include "awArray.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awStringValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace TpColorBrushActionsTestLocal {

using ActionPtr = std::unique_ptr<awAction, void (*)(awAction*)>;

// Counts the capture warnings and keeps the kind asked for; every other service is refused.
class CaptureWarningServices final : public TpServiceLink {
public:
    // Only the capture warning is offered here. perform() does not look at its service argument,
    // so the count stands for capture warnings only because a caller is expected to ask canPerform
    // first.
    bool canPerform(Service service) override { return service == eBrushCaptureWarning; }
    void perform(Service, const awString::IString& argument) override
    {
        ++warnings;
        kind = argument.asUTF8();
    }
    int warnings = 0;
    // Holds the argument of the last call only; a second warning overwrites the first, so a test
    // that cares about the kind checks the count as well.
    std::string kind;
};

using propertytest::dict;
using propertytest::floats;

// The recorded "color" of action as floats, or {-1} when it is not an array of numbers.
std::vector<float> recordedColor(awAction& action)
{
    // properties() hands over a reference that is released at the end. Without a dictionary, or
    // when arrayForKey finds no array, the loop does not run and the result is empty; {-1} marks
    // an element that is not a number.
    awDictionary* properties = action.properties();
    std::vector<float> out;
    awArray* channels = properties ? properties->arrayForKey(L"color") : nullptr;
    for (unsigned i = 0; channels && i < channels->count(); ++i) {
        awNumberValue* number = channels->numberValueAtIndex(i);
        if (!number) {
            // Replaces the channels gathered so far, so that an array with a bad element cannot
            // pass for a shorter colour.
            out = {-1.0f};
            break;
        }
        out.push_back(number->floatValue());
    }
    // Released only after the loop, because the array and its numbers are reached through the
    // dictionary and are not retained here.
    if (properties)
        properties->release();
    return out;
}

// Registers the action catalogue before each test so that make() can find actions by name, and
// surrounds the test with action seams and fake links. Members are built in declaration order, so
// the seams go up before the links and come down after them.
class TpColorBrushActions : public ::testing::Test {
protected:
    TpColorBrushActions() { TpActionCatalogue::sRegisterAll(); }
    // Tests install a CaptureWarningServices that lives on their own stack. It is gone by the time
    // the fixture is destroyed, so the global pointer has to be cleared before another test can
    // follow it.
    ~TpColorBrushActions() override { TpServiceLink::sInstall(nullptr); }

    // Builds an action by name, as loading a recording does, with no events. With null properties
    // the result shows the load defaults. The caller still owns its dictionary and releases it;
    // the action is freed by awAction::destroy rather than by delete.
    static ActionPtr make(const char* name, awDictionary* properties = nullptr)
    {
        return ActionPtr(awActionFactory::instance()->createAction(name, properties, aw::vector<awActionEvent*>()),
                         &awAction::destroy);
    }

    actiontest::ScopedActionSeams seams;
    ScopedFakeLinks links;
};

} // namespace TpColorBrushActionsTestLocal

using namespace TpColorBrushActionsTestLocal;

TEST_F(TpColorBrushActions, AColourLoadsFromOpaqueBlackWithItsEndsSnapped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Four elements of which only the middle two are numbers: a string at red and a null at alpha.
    // Red therefore stays at the starting 0 and alpha at the starting 1, giving {0, 0.5, 0.25, 1}.
    auto mixed = [] {
        auto* array = new awArray;
        array->addValue(new awStringValue(awString::IString(L"red")));
        array->addValue(new awNumberValue(0.5f));
        array->addValue(new awNumberValue(0.25f));
        array->addValue(nullptr);
        return array;
    };
    // Each channel is handled by itself. Values at or near an end snap to it: 0.00005 and -3
    // become 0, 0.99995 and 7 become 1, while 0.2 or 0.6 pass unchanged. NaN or a missing element
    // leaves that channel of opaque black as it was, so {nan, 0.5, nan, nan} loads as {0, 0.5, 0,
    // 1}.
    const struct {
        const char* name;
        awArray* channels; // null: no "color" key
        PaintColor expected;
    } rows[] = {
        {"three numbers are opaque", floats({1, 0, 0}), {1, 0, 0, 1}},
        {"near the ends", floats({0.00005f, 0.99995f, 0.5f, 0.99999f}), {0, 1, 0.5f, 1}},
        {"translucent", floats({0.2f, 0.4f, 0.6f, 0.5f}), {0.2f, 0.4f, 0.6f, 0.5f}},
        {"more than four: the first four", floats({0.1f, 0.2f, 0.3f, 0.4f, 0.9f}), {0.1f, 0.2f, 0.3f, 0.4f}},
        {"two numbers", floats({0.5f, 0.25f}), {0.5f, 0.25f, 0, 1}},
        {"empty", floats({}), {0, 0, 0, 1}},
        {"not numbers keep the start", mixed(), {0, 0.5f, 0.25f, 1}},
        {"out of range", floats({-3, 7, 0.5f, 2}), {0, 1, 0.5f, 1}},
        {"infinities snap", floats({-inf, inf, 0.5f, inf}), {0, 1, 0.5f, 1}},
        {"NaN keeps the start", floats({nan, 0.5f, nan, nan}), {0, 0.5f, 0, 1}},
        {"no key", nullptr, {0, 0, 0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        awDictionary* properties = row.channels ? dict({{L"color", row.channels}}) : dict({});
        // The start of 0.3 in every channel appears in no expected colour, so a load that left a
        // channel untouched instead of beginning from black would show up as 0.3.
        TpChangeColorAction action(PaintColor{0.3f, 0.3f, 0.3f, 0.3f}, nullptr);
        action.setProperties(properties);
        EXPECT_EQ(action.color(), row.expected);
        // Through the factory, as a recording is read.
        ActionPtr loaded = make("ChangeColor", properties);
        // The cast is to a reference, so a factory that built another type throws std::bad_cast
        // and fails the test instead of yielding a null pointer.
        EXPECT_EQ(dynamic_cast<TpChangeColorAction&>(*loaded).color(), row.expected);
        // One dictionary serves both the direct load and the factory load, so it is released after
        // the second.
        properties->release();
    }
    // "color" that is no array: opaque black.
    awDictionary* d = dict({{L"color", new awNumberValue(0.5f)}});
    TpChangeColorAction action(PaintColor{0.3f, 0.3f, 0.3f, 0.3f}, nullptr);
    action.setProperties(d);
    EXPECT_EQ(action.color(), (PaintColor{0, 0, 0, 1}));
    d->release();
}

TEST_F(TpColorBrushActions, AColourIsRecordedWithAlphaOnlyWhenNotOpaque)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        PaintColor colour;
        std::vector<float> recorded;
    } rows[] = {
        {"opaque", {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f}},
        {"translucent", {0.25f, 0.5f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f, 0.5f}},
        {"almost opaque", {0, 0, 0, 0.99999f}, {0, 0, 0, 0.99999f}},
        {"clear", {1, 1, 1, 0}, {1, 1, 1, 0}},
    };
    // Alpha is left out only when it is exactly 1. The row with 0.99999 is still recorded with
    // four channels, although loading it snaps alpha to 1.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TpChangeColorAction action(row.colour, nullptr);
        EXPECT_EQ(recordedColor(action), row.recorded);
        // Read back: the same colour, but for the snapped ends.
        awDictionary* properties = action.properties();
        TpChangeColorAction back;
        back.setProperties(properties);
        properties->release();
        // 0.99999 comes back as 1, so that row cannot equal its source colour. The exact float
        // comparison works because both sides come from the same literal.
        if (row.colour.a != 0.99999f) {
            EXPECT_EQ(back.color(), row.colour);
        }
    }
    // NaN is not equal to 1, so alpha counts as not opaque and is recorded. The check goes through
    // isnan because NaN compares unequal even to itself, which rules out comparing whole vectors.
    TpChangeColorAction notANumber(PaintColor{0, 0, 0, nan}, nullptr);
    const std::vector<float> recorded = recordedColor(notANumber);
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_TRUE(std::isnan(recorded[3]));

    // The load defaults, and the source stays the caller's without being recorded.
    ActionPtr loaded = make("ChangeColor");
    EXPECT_EQ(dynamic_cast<TpChangeColorAction&>(*loaded).color(), PaintColor());
    int control = 0;
    // Only the address of control matters: the action hands it back as its source. The colour is
    // opaque and the dictionary holds one key, "color"; a recorded source would make it two.
    TpChangeColorAction fromControl(PaintColor{0, 0, 0, 1}, &control);
    EXPECT_EQ(fromControl.source(), &control);
    awDictionary* properties = fromControl.properties();
    EXPECT_EQ(properties->count(), 1u);
    properties->release();
}

TEST_F(TpColorBrushActions, AColourReachesTheBrushToolAndTheEngine)
{
    const PaintColor colour{0.25f, 0.5f, 0.75f, 1.0f};
    int picker = 0; // the control that made the change
    EXPECT_TRUE(TpChangeColorAction(colour, &picker).performAction());
    // The fake logs its calls in sequence, so this comparison fixes the order as well as the
    // arguments: the colour is set first, then the tool is told about the last brush that is no
    // eraser.
    EXPECT_EQ(links.brush.choices, (std::vector<std::string>{"setColor 0.25 0.5 0.75 1", "setLastNonEraser"}));
    // The panels are told, with the control that changed the colour.
    ASSERT_EQ(links.panels.colorChanges.size(), 1u);
    EXPECT_EQ(links.panels.colorChanges[0].first, colour);
    EXPECT_EQ(links.panels.colorChanges[0].second, &picker);
    const float* engine = PaintCore.GetBrushParameters()->color;
    EXPECT_EQ((PaintColor{engine[0], engine[1], engine[2], engine[3]}), colour);

    // Without the brush tool nothing changes.
    TpBrushLink::sInstall(nullptr);
    // Red is refused, and the engine's parameters are fetched again to show that they still hold
    // the colour from the successful call. The brush tool is therefore a precondition for the
    // engine update too.
    EXPECT_FALSE(TpChangeColorAction(PaintColor{1, 0, 0, 1}, nullptr).performAction());
    engine = PaintCore.GetBrushParameters()->color;
    EXPECT_EQ((PaintColor{engine[0], engine[1], engine[2], engine[3]}), colour);
}

TEST_F(TpColorBrushActions, ABrushChoiceQueuesTheBrushUnlessACaptureRuns)
{
    // Loaded without "brushType": the id no brush has.
    ActionPtr loaded = make("ChangeBrush");
    // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value. The action does not reject it:
    // the id goes to the brush tool like any other and appears as the first logged choice below.
    EXPECT_EQ(dynamic_cast<TpChangeBrushAction&>(*loaded).brushId(), 4294967295u);
    EXPECT_TRUE(loaded->performAction());
    // An id above the signed range keeps its value through the recording.
    TpChangeBrushAction large(4000000000u);
    awDictionary* properties = large.properties();
    awNumberValue* recorded = properties->numberValueForKey(L"brushType");
    ASSERT_NE(recorded, nullptr);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so a signed record would
    // turn it negative. The unsigned kind is what keeps the id intact.
    EXPECT_EQ(recorded->kind(), awNumberValue::eUnsigned);
    // Starts from brush 3 so that a load that did nothing would be seen as 3.
    TpChangeBrushAction back(3);
    back.setProperties(properties);
    EXPECT_EQ(back.brushId(), 4000000000u);
    properties->release();

    EXPECT_TRUE(TpChangeBrushAction(7).performAction());
    EXPECT_EQ(links.brush.choices, (std::vector<std::string>{"SetAndEnqueueBrush 4294967295", "SetAndEnqueueBrush 7"}));
    EXPECT_EQ(links.panels.brushChanges, 2) << "the brush panels show each choice";

    // The library lacks the brush and brush 0: refused, and the panels keep what they show.
    links.brush.brushAnswer = false;
    // The tool's refusal comes back as the result, and the count staying at 2 shows that the
    // panels are told only after the tool has accepted.
    EXPECT_FALSE(TpChangeBrushAction(7).performAction());
    EXPECT_EQ(links.panels.brushChanges, 2);

    // A capture runs: the warning, and the brush stays.
    links.brush.brushAnswer = true;
    // Emptied so that the check below speaks only of the attempt made during the capture.
    links.brush.choices.clear();
    CaptureWarningServices services;
    TpServiceLink::sInstall(&services);
    // The capture mode is 2 here and 1 in the replay test; either value blocks the change.
    links.brush.captureMode = 2;
    EXPECT_FALSE(TpChangeBrushAction(7).performAction());
    EXPECT_EQ(services.warnings, 1);
    EXPECT_EQ(services.kind, "0") << "the warning of a brush change";
    EXPECT_TRUE(links.brush.choices.empty());

    // Without the brush tool: refused.
    TpBrushLink::sInstall(nullptr);
    EXPECT_FALSE(TpChangeBrushAction(7).performAction());
}

TEST_F(TpColorBrushActions, AReplayedBrushChoiceDuringACaptureWarnsNobody)
{
    CaptureWarningServices services;
    TpServiceLink::sInstall(&services);
    links.brush.captureMode = 1;
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    // addAction performs the action at once, which is where the one live warning comes from. The
    // refused action still stays in the recording, so the playback below has something to fail on.
    manager->addAction(new TpChangeBrushAction(5), true);
    manager->stopRecording();
    EXPECT_EQ(services.warnings, 1);
    awPlaybackStats stats;
    // The replay meets the same running capture. It reports the refusal through its return value
    // and one counted error, and the warning count stays at 1.
    EXPECT_FALSE(manager->playback(stats));
    EXPECT_EQ(stats.numErrors(), 1);
    EXPECT_EQ(services.warnings, 1);
    EXPECT_TRUE(links.brush.choices.empty());
}

TEST_F(TpColorBrushActions, LastBrushTogglesOnlyWhenAsked)
{
    ActionPtr loaded = make("LastBrush");
    EXPECT_FALSE(dynamic_cast<TpLastBrushAction&>(*loaded).toggleBrush());
    awDictionary* d = dict({{L"toggleBrush", new awNumberValue(true)}});
    ActionPtr toggling = make("LastBrush", d);
    // Can be released right after loading: the toggle flag is read from the action afterwards, not
    // from the dictionary.
    d->release();
    EXPECT_TRUE(dynamic_cast<TpLastBrushAction&>(*toggling).toggleBrush());

    // Without the flag the action does not call the brush tool, yet it succeeds and refreshes the
    // displays. That is also why it still succeeds at the end, when no brush tool is installed and
    // the toggling one fails.
    EXPECT_TRUE(loaded->performAction());
    EXPECT_TRUE(links.brush.choices.empty());
    EXPECT_EQ(links.panels.brushChanges, 1) << "the brush displays are refreshed either way";
    EXPECT_TRUE(toggling->performAction());
    EXPECT_EQ(links.brush.choices, std::vector<std::string>{"ToggleBrush"});
    EXPECT_EQ(links.panels.brushChanges, 2);
    links.brush.brushAnswer = false;
    EXPECT_FALSE(toggling->performAction());

    TpBrushLink::sInstall(nullptr);
    EXPECT_FALSE(toggling->performAction());
    EXPECT_TRUE(loaded->performAction());
}

TEST_F(TpColorBrushActions, EditorNumbersNameTheirWindows)
{
    // The answer and the window are separate: 0 and 6 succeed without showing anything, 1 to 5
    // each show one window, and -1 is refused.
    const struct {
        std::int32_t which;
        bool answer;
        int panel; // -1: none
    } rows[] = {
        {-1, false, -1},
        {0, true, -1},
        {1, true, TpPanelLink::eLayersEditor},
        {2, true, TpPanelLink::eBrushPalette},
        {3, true, TpPanelLink::eToolPalette},
        {4, true, TpPanelLink::eColorEditor},
        {5, true, TpPanelLink::eMarkerColorLibrary},
        {6, true, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.which);
        // A fresh fake for each row starts with its windows hidden, so the first performance shows
        // the window. It is uninstalled before the end of the row, where it goes out of scope.
        FakePanelLink panels;
        TpPanelLink::sInstall(&panels);
        TpDisplayEditorsAction action(row.which);
        EXPECT_EQ(action.performAction(), row.answer);
        // Checks each panel, not just the expected one, so that opening a second window by mistake
        // fails too.
        for (int p = 0; p < TpPanelLink::ePanelCount; ++p)
            EXPECT_EQ(panels.visible[p], p == row.panel) << "panel " << p;
        if (row.panel >= 0) {
            // show() follows the outcome of the live toggle: true after the first performance,
            // false after the second. This is the value that a recording keeps.
            EXPECT_TRUE(action.show());
            // Performed again, live: hidden again, and recorded so.
            EXPECT_TRUE(action.performAction());
            EXPECT_FALSE(panels.visible[row.panel]);
            EXPECT_FALSE(action.show());
        }
        // Without the panels a window cannot be shown: refused.
        TpPanelLink::sInstall(nullptr);
        // Numbers without a window answer as before, since they need no panels: 0 and 6 succeed
        // and -1 fails. Numbers 1 to 5 now fail, because row.panel < 0 is false for them.
        EXPECT_EQ(TpDisplayEditorsAction(row.which).performAction(), row.answer && row.panel < 0);
    }

    // The load defaults and the recorded keys.
    ActionPtr loaded = make("DisplayEditors");
    auto& defaults = dynamic_cast<TpDisplayEditorsAction&>(*loaded);
    EXPECT_EQ(defaults.whichEditor(), -1);
    EXPECT_TRUE(defaults.show());
    EXPECT_FALSE(loaded->performAction());
}

TEST_F(TpColorBrushActions, AReplayLeavesTheWindowAsTheLiveActionDid)
{
    // The window starts out shown, so the live toggle hides it and "show" is recorded as false.
    links.panels.visible[TpPanelLink::eLayersEditor] = true;
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    manager->addAction(new TpDisplayEditorsAction(TpDisplayEditorsAction::eLayers), true);
    manager->stopRecording();
    EXPECT_FALSE(links.panels.visible[TpPanelLink::eLayersEditor]);
    ASSERT_EQ(manager->getActions().numItems(), 1);
    awDictionary* properties = manager->getActions().at(0)->properties();
    ASSERT_NE(properties->numberValueForKey(L"show"), nullptr);
    EXPECT_FALSE(properties->numberValueForKey(L"show")->booleanValue());
    EXPECT_EQ(properties->numberValueForKey(L"whichEditor")->intValue(), 1);
    properties->release();

    // Hidden stays hidden and shown is hidden: the replay does not toggle.
    for (bool shownBefore : {false, true, false}) {
        SCOPED_TRACE(shownBefore);
        // The state is set anew before each playback. A replay that toggled would show the window
        // in the first and third rounds, where it starts hidden; applying the recorded false gives
        // hidden in all three.
        links.panels.visible[TpPanelLink::eLayersEditor] = shownBefore;
        awPlaybackStats stats;
        EXPECT_TRUE(manager->playback(stats));
        EXPECT_FALSE(links.panels.visible[TpPanelLink::eLayersEditor]);
    }
}
