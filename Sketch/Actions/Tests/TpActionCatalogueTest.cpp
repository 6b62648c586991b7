/*
 * Checks that the registered actions survive being saved and loaded, and that performing them
 * reaches the right collaborator. A table gives one row per action name; build turns a row into an
 * action through the factory, and the round-trip test compares what comes back from a file with a
 * second action built from the same row. The remaining tests perform actions against fake links,
 * logging selection tools or, in the command fixture, a real canvas with its undo history. The
 * action and event factories are global, so both fixtures register the catalogue and install the
 * event factory before a test and uninstall the event factory afterwards.
 */
#include "TpActionCatalogue.h"

#include "ActionTestSupport.h"
#include "CommandTestSupport.h"
#include "LayerTestSupport.h"
#include "LoggingTools.h"
#include "PropertyTestSupport.h"
#include "RecordingTestSupport.h"
#include "TpActualSizeAction.h"
#include "TpClearAction.h"
#include "TpCopyAction.h"
#include "TpCutAction.h"
#include "TpEventFactory.h"
#include "TpFlipAction.h"
#include "TpFlipBrushAction.h"
#include "TpFloodFillAction.h"
#include "TpImageColorAction.h"
#include "TpNubAction.h"
#include "TpRedoAction.h"
#include "TpRotateAction.h"
#include "TpScrollEvent.h"
#include "TpSelectEvent.h"
#include "TpSimpleFloatEvent.h"
#include "TpUndoAction.h"
#include "TpZoomToFitAction.h"
#include "awActionFactory.h"
#include "awActionIO.h"
#include "awArray.h"
#include "awImageValue.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awStringValue.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TpActionCatalogueTestLocal {

using propertytest::dict;
using propertytest::floats;
using recordingtest::difference;
using recordingtest::sameAction;
using recordingtest::wide;

// A whole gesture from begin to finish. With selection set, two events of the derived type
// TpSelectEvent come before the finish, so a loader that rebuilt them as plain float events would
// be noticed.
aw::vector<awActionEvent*> dragEvents(bool selection)
{
    aw::vector<awActionEvent*> events;
    events.push_back(new TpSimpleFloatEvent(TpSimpleFloatEvent::eBegin, 0.0f, 0.0f));
    events.push_back(new TpSimpleFloatEvent(TpSimpleFloatEvent::eDown, 10.5f, -3.25f));
    events.push_back(new TpSimpleFloatEvent(TpSimpleFloatEvent::eDrag, 12.125f, 7.0f));
    // A very small and a large coordinate in one event: 1e-7 would turn into 0 if the file kept a
    // fixed six decimals.
    events.push_back(new TpSimpleFloatEvent(TpSimpleFloatEvent::eUp, 1e-7f, 30000.0f));
    if (selection) {
        events.push_back(new TpSelectEvent(TpSimpleFloatEvent::eBakeDown, 0.0f, 0.0f));
        events.push_back(new TpSelectEvent(TpSimpleFloatEvent::eSelectAll, 0.0f, 0.0f));
    }
    events.push_back(new TpSimpleFloatEvent(TpSimpleFloatEvent::eFinish, 0.0f, 0.0f));
    return events;
}

// The two events differ in every argument, and just the second is given a time stamp, so a stamp
// that is lost or applied to the wrong event shows up in the comparison.
aw::vector<awActionEvent*> scrollEvents()
{
    aw::vector<awActionEvent*> events;
    events.push_back(new TpScrollEvent(1, 20, 0.5f));
    auto* later = new TpScrollEvent(0, 5, -12.75f);
    later->setTimeStamp(0.375);
    events.push_back(later);
    return events;
}

// One registered name with properties other than its load defaults and events where it takes
// them.
struct CatalogueCase {
    const char* name;
    // A function and not a finished dictionary, because the round-trip test needs fresh properties
    // several times per row: for the action, for its twin and for the comparison with what the
    // action reports.
    std::function<awDictionary*()> properties; // null: none
    std::function<aw::vector<awActionEvent*>()> events;
};

// Values are picked to differ from what an action has when loaded without properties. Copy, for
// example, is given copyShallow false because its load default is true; with true, a property
// dropped on the way through the file would go unnoticed. A new catalogue name needs a row here,
// or the round-trip test fails.
std::vector<CatalogueCase> everyName()
{
    const auto none = [] { return aw::vector<awActionEvent*>(); };
    const auto drag = [] { return dragEvents(false); };
    const auto select = [] { return dragEvents(true); };
    // Shared by the pan-zoom and transform rows. Opposite signs and different sizes make a swap of
    // X and Y visible.
    const auto puck = [] { return dict({{L"puckOffsetX", new awNumberValue(-7)}, {L"puckOffsetY", new awNumberValue(9)}}); };
    // The brush type 4000000000 further down lies above 2147483647, the largest signed 32-bit
    // value, so a detour through a signed int would change it.
    return {
        {"ActualSize", nullptr, none},
        {"ZoomToFit", nullptr, none},
        {"Clear", nullptr, none},
        {"Cut", nullptr, none},
        {"Copy", [] { return dict({{L"copyShallow", new awNumberValue(false)}}); }, none},
        {"FlipCanvas",
         [] { return dict({{L"flipVertical", new awNumberValue(false)}, {L"flipLayerOnly", new awNumberValue(true)}}); }, none},
        {"RotateCanvas", [] { return dict({{L"rotateRight", new awNumberValue(false)}}); }, none},
        {"FlipBrush", [] { return dict({{L"flipToEraser", new awNumberValue(true)}}); }, none},
        {"ImageColor",
         [] {
             return dict({{L"type", new awNumberValue(2)},
                          {L"parm1", new awNumberValue(0.25f)},
                          {L"parm2", new awNumberValue(-0.5f)},
                          {L"parm3", new awNumberValue(0.1f)},
                          {L"parm4", new awNumberValue(true)}});
         },
         none},
        {"Nub",
         [] {
             // The flags alternate, so reading one from its neighbour's key gives the wrong value.
             return dict({{L"isNub", new awNumberValue(true)},
                          {L"isFullScreen", new awNumberValue(false)},
                          {L"isLeftHanded", new awNumberValue(true)}});
         },
         none},
        {"FloodFill",
         [] {
             return dict({{L"x", new awNumberValue(12)},
                          {L"y", new awNumberValue(-3)},
                          {L"tolerance", new awNumberValue(0.2f)},
                          {L"color", floats({0.1f, 0.2f, 0.3f, 0.4f})},
                          {L"fillFlag", new awNumberValue(true)}});
         },
         none},
        {"BrushResize", nullptr, drag},
        {"PanZoom", puck, drag},
        {"TransformLayer", puck, drag},
        {"TpWarpAction", nullptr, drag},
        {"Select", nullptr, select},
        {"Lasso", nullptr, select},
        {"Crop", nullptr, select},
        {"Scroll", nullptr, scrollEvents},
        {"ChangeColor", [] { return dict({{L"color", floats({0.1f, 0.2f, 0.3f, 0.4f})}}); }, none},
        {"ChangeBrush", [] { return dict({{L"brushType", new awNumberValue(4000000000u)}}); }, none},
        {"LastBrush", [] { return dict({{L"toggleBrush", new awNumberValue(true)}}); }, none},
        {"DisplayEditors",
         [] { return dict({{L"whichEditor", new awNumberValue(4)}, {L"show", new awNumberValue(false)}}); }, none},
        {"CanvasSize",
         [] {
             // Both pairs hold unequal values, so exchanging width with height or one anchor with
             // the other is caught.
             return dict({{L"width", new awNumberValue(1200)},
                          {L"height", new awNumberValue(801)},
                          {L"anchorX", new awNumberValue(-1)},
                          {L"anchorY", new awNumberValue(1)}});
         },
         none},
        {"GrowCanvas", [] { return dict({{L"dy", new awNumberValue(300)}}); }, none},
        {"ImageSize",
         [] {
             return dict({{L"width", new awNumberValue(500)},
                          {L"height", new awNumberValue(400)},
                          {L"resolution", new awNumberValue(118.5f)},
                          {L"resolutionUnit", new awStringValue(L"pixels/cm")}});
         },
         none},
        {"RenameLayer",
         [] {
             // The layer text ends in a character outside ASCII, which tests the text encoding of
             // the file as well.
             return dict({{L"textVisible", new awNumberValue(true)},
                          {L"thumbnailVisible", new awNumberValue(false)},
                          {L"layerText", new awStringValue(L"Sky \u00e9")},
                          {L"layerImage", new awImageValue(recordingtest::testPicture(24, 8, 3).get())},
                          {L"layerIndex", new awNumberValue(2)}});
         },
         none},
        {"EditTextLayer",
         [] {
             // The doubled backslash is C++ escaping; the text itself starts with {\rtf1. These
             // texts need the fake panels' text converter, which the round-trip test switches on
             // before building any action.
             return dict({{L"oldText", new awStringValue(L"{\\rtf1 before}")},
                          {L"newText", new awStringValue(L"{\\rtf1 after}")}});
         },
         none},
        {"LayerTransparency",
         [] {
             return dict({{L"transparency", new awNumberValue(0.25f)},
                          {L"oldTransparency", new awNumberValue(1.0f)},
                          {L"layerIndex", new awNumberValue(3)}});
         },
         none},
        {"SelectionMask",
         [] {
             return dict({{L"maskImage", new awImageValue(recordingtest::testPicture(24, 8, 5).get())},
                          {L"maskX", new awNumberValue(3)},
                          {L"maskY", new awNumberValue(-2)},
                          {L"maskFill", new awNumberValue(255)},
                          {L"offsetX", new awNumberValue(4)},
                          {L"offsetY", new awNumberValue(0)},
                          {L"maskActive", new awNumberValue(true)}});
         },
         none},
        {"Undo", nullptr, none},
        {"Redo", nullptr, none},
    };
}

// Builds a new action from the row on every call; the result may be null, so callers check it. The
// dictionary from dict carries one reference for this function, which is given back once the
// factory has returned. A row without properties passes null, which is not the same as an empty
// dictionary.
awAction* build(const CatalogueCase& c)
{
    awDictionary* properties = c.properties ? c.properties() : nullptr;
    awAction* action = awActionFactory::instance()->createAction(c.name, properties, c.events());
    if (properties)
        properties->release();
    return action;
}

class TpActionCatalogueTest : public ::testing::Test {
protected:
    // The members below are constructed before this body runs, so the fakes are already in place
    // when the catalogue is registered.
    TpActionCatalogueTest()
    {
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
    }
    // Runs before the members are destroyed, so the event factory goes first and the fakes after
    // it. The registered actions stay registered.
    ~TpActionCatalogueTest() override { awEventFactory::sInstall(nullptr); }

    actiontest::ScopedActionSeams seams;
    ScopedFakeLinks links;
    ScopedFakeToolLink tools;
};

} // namespace TpActionCatalogueTestLocal

using namespace TpActionCatalogueTestLocal;

TEST_F(TpActionCatalogueTest, EveryNameComesBackFromPlainAndPackagedRecordings)
{
    // Linked in by name, as the application does.
    EXPECT_EQ(std::string(TpUndoAction::sName().asChar()), "Undo");
    EXPECT_EQ(std::string(TpRedoAction::sName().asChar()), "Redo");
    const std::vector<CatalogueCase> cases = everyName();
    // This direction finds catalogue names without a row; the isRegistered check further down
    // finds rows whose name the factory does not know. Together they keep the table and the
    // catalogue in step.
    for (const awString::CString& name : TpActionCatalogue::sNames()) {
        bool listed = false;
        for (const CatalogueCase& c : cases)
            listed = listed || name == c.name;
        EXPECT_TRUE(listed) << name.asChar() << " has no row";
    }

    // The text edit's texts go through the layer logic's converter.
    links.panels.textConverter = true;
    awTest::TempFolder tmp;
    for (const char* file : {"all.xml", "all.zip"}) {
        SCOPED_TRACE(file);
        // The reference actions, freed through awAction::destroy when the vector goes out of
        // scope. They stay outside the playback manager, so saving and loading cannot touch them.
        std::vector<std::unique_ptr<awAction, void (*)(awAction*)>> expected;
        awActionList list;
        // Start times run 0.5, 0.75, 1.0 and so on. Steps of a quarter are exact in binary, so the
        // sum gathers no rounding error; after the 32 rows it stands at 8.5, which then serves as
        // the recorded duration.
        float start = 0.5f;
        for (const CatalogueCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(awActionFactory::instance()->isRegistered(c.name));
            awAction* made = build(c);
            ASSERT_NE(made, nullptr);
            ASSERT_EQ(std::string(made->stringName().asChar()), c.name);
            // The given properties are all read: each comes back from the action as given.
            if (c.properties) {
                awDictionary* given = c.properties();
                awDictionary* back = made->properties();
                EXPECT_EQ(difference(given, back), "");
                given->release();
                // An action may report no properties at all, hence the null check.
                if (back)
                    back->release();
            }
            made->setStartTime(start);
            // Built separately from the same row, since the first action goes into the list that
            // is handed to the manager.
            awAction* twin = build(c);
            twin->setStartTime(start);
            expected.emplace_back(twin, &awAction::destroy);
            list.addAction(made);
            start += 0.25f;
        }
        awPlaybackManager* manager = awPlaybackManager::instance();
        manager->startLoadFromFile();
        manager->setActions(list);
        manager->setRecordedDuration(start);
        manager->stopLoadFromFile();

        const awString::IString path = wide(tmp / file);
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
        manager->startLoadFromFile();
        manager->stopLoadFromFile();
        ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
        awActionList& loaded = manager->getActions();
        // Stops the test on a mismatch, because the loop below indexes expected by the position in
        // the loaded list.
        ASSERT_EQ(loaded.numItems(), static_cast<int>(expected.size()));
        for (int i = 0; i < loaded.numItems(); ++i) {
            SCOPED_TRACE(loaded.at(i)->stringName().asChar());
            EXPECT_EQ(sameAction(expected[static_cast<unsigned>(i)].get(), loaded.at(i)), "");
        }
        EXPECT_FLOAT_EQ(manager->recordedDuration(), start);
    }
}

TEST_F(TpActionCatalogueTest, LoadDefaults)
{
    // Null properties and no events leave an action with just its load defaults, as when a
    // recording holds nothing but the name.
    auto make = [](const char* name) {
        return std::unique_ptr<awAction, void (*)(awAction*)>(
            awActionFactory::instance()->createAction(name, nullptr, aw::vector<awActionEvent*>()), &awAction::destroy);
    };
    auto copy = make("Copy");
    // The cast to a reference throws std::bad_cast if the factory made another type, so a wrong
    // registration also fails the test.
    EXPECT_TRUE(dynamic_cast<TpCopyAction&>(*copy).copyShallow());
    auto flip = make("FlipCanvas");
    EXPECT_TRUE(dynamic_cast<TpFlipAction&>(*flip).flipVertical());
    EXPECT_FALSE(dynamic_cast<TpFlipAction&>(*flip).flipLayerOnly());
    auto rotate = make("RotateCanvas");
    EXPECT_TRUE(dynamic_cast<TpRotateAction&>(*rotate).rotateRight());
    auto brush = make("FlipBrush");
    EXPECT_FALSE(dynamic_cast<TpFlipBrushAction&>(*brush).flipToEraser());
    auto fill = make("FloodFill");
    auto& f = dynamic_cast<TpFloodFillAction&>(*fill);
    EXPECT_EQ(f.x(), 0);
    EXPECT_EQ(f.tolerance(), 0.0f);
    EXPECT_EQ(f.color(), PaintColor());
    EXPECT_FALSE(f.fillFlag());

    // A dictionary without the keys leaves the defaults too; a colour of three floats keeps alpha.
    awDictionary* partial = dict({{L"color", floats({0.5f, 0.25f, 1.0f})}, {L"unrelated", new awNumberValue(3)}});
    // Every argument differs from the load defaults checked above, so a setProperties that reset
    // absent keys would be seen: x would turn from 1 to 0 and fillFlag from true to false.
    TpFloodFillAction three(1, 2, 0.5f, PaintColor{0, 0, 0, 0.75f}, true);
    three.setProperties(partial);
    // The three floats replace red, green and blue, and alpha 0.75 remains from the constructor.
    EXPECT_EQ(three.color(), (PaintColor{0.5f, 0.25f, 1.0f, 0.75f}));
    EXPECT_EQ(three.x(), 1);
    EXPECT_TRUE(three.fillFlag());
    partial->release();
    // Starts from false, the opposite of the load default, so the empty dictionary is shown to
    // change nothing.
    TpCopyAction deep(false);
    awDictionary* empty = dict({});
    deep.setProperties(empty);
    EXPECT_FALSE(deep.copyShallow());
    empty->release();

    float values[4];
    // The three parameters are copied in order and the flag becomes the fourth float, 1 for true
    // and 0 for false. The leading 2 is not among the values.
    TpImageColorAction(2, 0.1f, 0.2f, 0.3f, true).commandValues(values);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    TpImageColorAction(2, 0.1f, 0.2f, 0.3f, false).commandValues(values);
    EXPECT_EQ(values[3], 0.0f);
}

TEST_F(TpActionCatalogueTest, ViewActionsNeedTheCanvas)
{
    EXPECT_TRUE(TpActualSizeAction().performAction());
    EXPECT_TRUE(TpZoomToFitAction().performAction());
    EXPECT_TRUE(TpNubAction(true, false, true).performAction());
    EXPECT_EQ(links.canvas.actualSizes, 1);
    EXPECT_EQ(links.canvas.fitsToView, 1);
    EXPECT_EQ(links.canvas.lagoonStates, (std::vector<std::vector<bool>>{{true, false, true}}));
    // The three view actions together cause a single redraw of this kind.
    EXPECT_EQ(links.canvas.undamagedRedraws, 1);

    EXPECT_TRUE(TpFlipBrushAction(true).performAction());
    EXPECT_TRUE(TpFlipBrushAction(false).performAction());
    EXPECT_EQ(links.brush.flips, (std::vector<bool>{true, false}));

    // Without the canvas or the brush tool nothing is done, and playback counts an error.
    TpCanvasLink::sInstall(nullptr);
    // Removed only after the successful calls above, so the same actions are seen both with and
    // without their links.
    TpBrushLink::sInstall(nullptr);
    EXPECT_FALSE(TpActualSizeAction().performAction());
    EXPECT_FALSE(TpZoomToFitAction().performAction());
    EXPECT_FALSE(TpNubAction().performAction());
    EXPECT_FALSE(TpFlipBrushAction(true).performAction());
}

TEST_F(TpActionCatalogueTest, EditActionsActThroughTheLassoUnlessTheRectangleHasARegion)
{
    const struct {
        const char* name;
        bool rectangle, region, lasso;
        const char* via; // the tool id in the log, or null for a refusal
    } rows[] = {
        {"rectangle with a region", true, true, true, "2"},
        {"rectangle with a region, no lasso", true, true, false, "2"},
        {"rectangle without a region", true, false, true, "8"},
        {"lasso only", false, false, true, "8"},
        {"rectangle without a region, no lasso", true, false, false, nullptr},
        {"no selection tool", false, false, false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ToolCallLog log;
        LoggingSelectionTool rectangle(eToolRectSelect, log, row.region);
        // The lasso reports a region in every row; the rows vary the region of the rectangle
        // alone. A lasso without a region is not covered here.
        LoggingSelectionTool lasso(eToolLassoSelect, log, true);
        // Takes the place of the fixture's tool link for one row, so tools do not carry over to
        // the next. Declared after the log and the tools, it is destroyed before them.
        ScopedFakeToolLink link;
        if (row.rectangle)
            link.link.addTool(&rectangle);
        if (row.lasso)
            link.link.addTool(&lasso);
        const bool acted = row.via != nullptr;
        EXPECT_EQ(TpClearAction().performAction(), acted);
        EXPECT_EQ(TpCopyAction().performAction(), acted);
        // False asks for the deep copy, which arrives at the tool as onDeepCopy and not as onCopy.
        EXPECT_EQ(TpCopyAction(false).performAction(), acted);
        EXPECT_EQ(TpCutAction().performAction(), acted);
        if (acted) {
            const std::string by = std::string(" by ") + row.via;
            // Comparing the whole log also proves that the other tool was left alone: with via
            // "2", any call that reached the lasso would add a line ending in "by 8".
            EXPECT_EQ(log.calls, (std::vector<std::string>{"onClear" + by, "onCopy" + by, "onDeepCopy" + by, "onCut" + by}));
        } else {
            EXPECT_TRUE(log.calls.empty());
        }
    }
}

class TpCatalogueCommandTest : public CommandFixture {
protected:
    void SetUp() override
    {
        // The base comes first, as it sets up the engine, the undo list and the document; TearDown
        // goes the other way round and removes the event factory before the base takes those
        // apart.
        CommandFixture::SetUp();
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
    }
    void TearDown() override
    {
        awEventFactory::sInstall(nullptr);
        CommandFixture::TearDown();
    }
    // A canvas of 40 by 30 whose layer has an opaque black bar from x 20 to 22, top to bottom,
    // and a half-transparent grey patch left of it: a fill left of the bar stops at it, and the
    // tolerance decides whether the patch is taken.
    void barredCanvas()
    {
        (void)addCanvas(40, 30);
        // GetRawLayerImage fills in where the layer's image lies on the canvas. Subtracting that
        // turns canvas into image coordinates: with the image at x 2, the bar's canvas column 20
        // is image column 18.
        int x = 0, y = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(1, PaintManager::kCurrentSlot));
        ASSERT_NE(image, nullptr);
        // Three columns over the full height of 30 separate columns 0 to 19 from columns 23 to 39.
        // A shorter bar would let a fill run round its end.
        LayerTestSupport::paint(image, ilTile(20 - x, 0 - y, 0, 3, 30, 1), 0xFF000000u);
        LayerTestSupport::paint(image, ilTile(5 - x, 5 - y, 0, 4, 4, 1), 0x80404040u);
    }

    actiontest::ScopedActionSeams seams;
};

TEST_F(TpCatalogueCommandTest, CanvasActionsOpenTheirCommands)
{
    (void)addCanvas(16, 12);
    // The command's printed line is what tells a flip of the whole canvas from other flips, so
    // standard output is captured around this one action.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(TpFlipAction().performAction());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("FlipCommand::performCommand -- canvas"), std::string::npos); // the whole canvas
    EXPECT_TRUE(TpImageColorAction(4, 0, 0, 0, false).performAction());
    const std::vector<std::string> groups = groupNames();
    // Guards the unsigned subtraction below, which would wrap with fewer than two groups. Just the
    // last two names are compared, so groups from setting up the canvas do not matter.
    ASSERT_GE(groups.size(), 2u);
    EXPECT_EQ(groups[groups.size() - 2], "FlipCommand");
    EXPECT_EQ(groups.back(), "AdjustColor");
}

TEST_F(TpCatalogueCommandTest, AReplayedFillFillsWhatTheLiveOneFilled)
{
    awTest::TempFolder tmp;
    barredCanvas();
    const std::vector<std::uint32_t> unfilled = allLayerPixels(canvasTile());
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    // Passing true performs the action while recording it; the comparison with unfilled below
    // relies on that. This fill starts at x 30, right of the bar, and the next at x 2, left of it,
    // with a different colour and fill flag, so mixing up the two shows in the pixels.
    playback->addAction(new TpFloodFillAction(30, 5, 0.6f, PaintColor{0.9f, 0.2f, 0.1f, 1.0f}, true), true);
    playback->addAction(new TpFloodFillAction(2, 20, 0.6f, PaintColor{0.1f, 0.2f, 0.9f, 1.0f}, false), true);
    playback->stopRecording();
    const std::vector<std::uint32_t> live = allLayerPixels(canvasTile());
    // Without this check, live fills that did nothing would match a replay that did nothing, and
    // the test would pass emptily.
    ASSERT_NE(live, unfilled);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(wide(tmp / "fill.xml")));

    // Replayed on a second canvas like the first.
    barredCanvas();
    // The replay has to start from the same pixels, or equal results at the end would prove
    // nothing about the fill itself.
    ASSERT_EQ(allLayerPixels(canvasTile()), unfilled);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(wide(tmp / "fill.xml")));
    awPlaybackStats stats;
    EXPECT_TRUE(playback->playback(stats));
    // Playback counts actions that fail, so a refused fill is reported here apart from any
    // difference in pixels.
    EXPECT_EQ(stats.numErrors(), 0);
    EXPECT_EQ(allLayerPixels(canvasTile()), live);
}

// No canvas is added in this test, so the fill has nothing to act on and must return false.
TEST_F(TpCatalogueCommandTest, AFillWithoutACanvasRefuses)
{
    EXPECT_FALSE(TpFloodFillAction(1, 1, 0.0f, PaintColor{1, 1, 1, 1}, false).performAction());
}
