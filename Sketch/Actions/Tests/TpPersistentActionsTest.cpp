/*
 * Checks the actions that record a pen gesture as events and later replay it into a tool. Live
 * calls such as begin, down, drag and up reach the tool at once and are stored; playback runs the
 * stored events again through the tool found in the installed tool link. Logging tools write each
 * call as text into one shared log, which the tests compare with expected lists. The tool link,
 * event factory and playback manager are shared state, so the fixture and the tests put them back
 * after changing them.
 */
#include "ActionTestSupport.h"
#include "CommandTestSupport.h"
#include "LayerStack.h"
#include "LoggingTools.h"
#include "TpActionCatalogue.h"
#include "TpBrushResizeAction.h"
#include "TpCropAction.h"
#include "TpEventFactory.h"
#include "TpLassoAction.h"
#include "TpPanZoomAction.h"
#include "TpScrollAction.h"
#include "TpScrollEvent.h"
#include "TpSelectAction.h"
#include "TpSelectEvent.h"
#include "TpSimpleFloatEvent.h"
#include "TpTransformLayerAction.h"
#include "TpWarpAction.h"
#include "awActionFactory.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace TpPersistentActionsTestLocal {

// The engine with a canvas whose view the test scales, the fake links, the seams, and one tool of
// each kind logging what it is told.
class TpPersistentActionsTest : public CommandFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the canvas and the tool link used below depend on
        // it. The catalogue must be registered before a test can create an action by name.
        CommandFixture::SetUp();
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        (void)addCanvas(200, 100);
        for (TpToolRole* tool : std::initializer_list<TpToolRole*>{&rectangle, &lasso, &crop, &panZoom, &transform,
                                                                   &warp, &resize, &scroller})
            tools->link.addTool(tool);
    }
    void TearDown() override
    {
        // The global factory is removed before the base fixture goes, the reverse of the order in
        // SetUp.
        awEventFactory::sInstall(nullptr);
        CommandFixture::TearDown();
    }

    // The view of the current canvas at this zoom, scrolled by (dx, dy) screen pixels.
    static void setView(float zoom, float dx, float dy)
    {
        LayerStackTransform view;
        view.scaleX = view.scaleY = zoom;
        view.offsetX = dx;
        view.offsetY = dy;
        // The matrix is derived from the scale and offsets, so it is rebuilt after they are set
        // and before the view is handed over.
        view.RegenMatrix();
        PaintCore.GetCurrentLayerStackPtr_Private_()->SetTransform(view);
    }

    // Plays action back as the one recorded action (the manager owns it from then on).
    static bool replay(awAction* action) { return actiontest::playAlone(action); }

    actiontest::ScopedActionSeams seams;
    // Declared ahead of the tools because they take it by reference when constructed: members are
    // built in declaration order and destroyed in reverse, so the log outlives them.
    ToolCallLog log;
    LoggingSelectionTool rectangle{eToolRectSelect, log};
    LoggingSelectionTool lasso{eToolLassoSelect, log};
    LoggingSelectionTool crop{eToolCrop, log};
    LoggingPanZoomTool panZoom{log};
    LoggingTransformTool transform{log};
    LoggingWarpTool warp{log};
    LoggingBrushResizeTool resize{log};
    LoggingScrollTool scroller{log};
};

// Extracts the coordinates from logged calls, in order. "onDown 1 2" gives (1, 2), while a bare
// "onStart" matches just the name and is skipped.
std::vector<std::pair<float, float>> points(const std::vector<std::string>& calls)
{
    std::vector<std::pair<float, float>> out;
    for (const std::string& call : calls) {
        float x = 0, y = 0;
        // 31 characters plus the terminator, matching the %31s limit below; the two must change
        // together.
        char name[32];
        if (std::sscanf(call.c_str(), "%31s %f %f", name, &x, &y) == 3)
            out.emplace_back(x, y);
    }
    return out;
}

} // namespace TpPersistentActionsTestLocal

using namespace TpPersistentActionsTestLocal;

TEST_F(TpPersistentActionsTest, ADragReplayedAtAnotherZoomLandsOnTheSameCanvasPositions)
{
    // Zoom 1 without scrolling makes screen and canvas coordinates equal, so the points logged
    // live can serve as the expected canvas positions.
    setView(1.0f, 0.0f, 0.0f);
    auto* action = new TpTransformLayerAction(true);
    action->begin(0, 0);
    action->down(40, 30);
    action->drag(52.5f, 31);
    action->up(60, 44);
    action->finish(0, 0);
    // Live, the tool saw the screen points; at zoom 1 they are the canvas points.
    const std::vector<std::pair<float, float>> live = points(log.calls);
    // Down, drag and up carry a point; this tool's start and finish are logged without one.
    ASSERT_EQ(live.size(), 3u);

    // Zoom and scroll both change between recording and replay, so replaying the raw screen points
    // would land elsewhere on the canvas.
    setView(2.0f, -15.0f, 8.0f);
    log.calls.clear();
    action->setStartTime(0.0f);
    EXPECT_TRUE(replay(action));
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.front(), "onStart");
    EXPECT_EQ(log.calls.back(), "onFinish");
    const std::vector<std::pair<float, float>> replayed = points(log.calls);
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        float x = replayed[i].first, y = replayed[i].second;
        EXPECT_NE(x, live[i].first); // the tool works in the view's coordinates
        // Converts in place, under the view used for the replay, which takes the tool's point back
        // to the canvas. The small tolerance allows for float rounding on the way there and back.
        PaintCore.ScreenToLayerStackCoords(x, y, PaintManager::kCurrentSlot);
        EXPECT_NEAR(x, live[i].first, 1e-3f);
        EXPECT_NEAR(y, live[i].second, 1e-3f);
    }
}

TEST_F(TpPersistentActionsTest, EachActionDrivesItsToolAndHoldsItsGesture)
{
    struct Row {
        const char* name;
        std::vector<std::string> calls;
        // Gesture-open after begin, down, drag, up, finish.
        std::vector<bool> open;
    };
    // Two patterns of holding a gesture open appear. Select, Lasso and Crop hold it from begin
    // until finish, so it is still open after the pen goes up; the others open it on down and
    // close it on up.
    const Row rows[] = {
        {"Select", {"onStart", "onDown 1 2", "onDrag 3 4", "onUp 5 6", "onEnd"}, {true, true, true, true, false}},
        {"Lasso", {"onStart", "onDown 1 2", "onDrag 3 4", "onUp 5 6", "onEnd"}, {true, true, true, true, false}},
        {"Crop", {"onStart", "onDown 1 2", "onDrag 3 4", "onUp 5 6", "onEnd"}, {true, true, true, true, false}},
        {"PanZoom", {"OnBegin", "OnDown 1 2", "OnDrag 3 4", "OnUp 5 6", "OnFinish"}, {false, true, true, false, false}},
        {"TransformLayer", {"onStart", "onDown 1 2", "onDrag 3 4", "onUp 5 6", "onFinish"}, {false, true, true, false, false}},
        {"TpWarpAction", {"onStart", "onDown 1 2", "onDrag 3 4", "onUp 5 6", "onFinish"}, {false, true, true, false, false}},
        // The brush resize begins at the point and has no finish.
        {"BrushResize", {"OnStart 7 8", "OnDown 1 2", "OnDrag 3 4", "OnUp 5 6"}, {false, true, true, false, false}},
    };
    setView(1.0f, 0.0f, 0.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.calls.clear();
        // Created by its registered name with no events, so the row also checks that the name
        // leads to an action of the expected base class.
        auto* action = dynamic_cast<TpPersistentLayerStackAction*>(
            awActionFactory::instance()->createAction(row.name, nullptr, aw::vector<awActionEvent*>()));
        ASSERT_NE(action, nullptr);
        awPlaybackManager* manager = awPlaybackManager::instance();
        std::vector<bool> open;
        // The point 7, 8 differs from the later ones so that it can be recognised: among these
        // tools it shows up just in the brush resize's start call.
        action->begin(7, 8);
        open.push_back(manager->isGestureOpen());
        action->down(1, 2);
        open.push_back(manager->isGestureOpen());
        action->drag(3, 4);
        open.push_back(manager->isGestureOpen());
        action->up(5, 6);
        open.push_back(manager->isGestureOpen());
        action->finish(0, 0);
        open.push_back(manager->isGestureOpen());
        EXPECT_EQ(log.calls, row.calls);
        EXPECT_EQ(open, row.open);
        // All five steps are recorded whether or not the tool hears of them: the brush resize logs
        // four calls but still holds five events, finish included.
        EXPECT_EQ(action->numEvents(), 5u);
        // The gesture flag lives in the shared playback manager, so it is reset before the next
        // row starts.
        manager->setGestureOpen(false);

        // Without its tool the action replays nothing and refuses.
        {
            // Stands in for the fixture's tool link with one that has no tools. The action already
            // holds five events here, so the empty log shows that they were withheld, not that
            // there was nothing to replay.
            ScopedFakeToolLink empty;
            log.calls.clear();
            EXPECT_FALSE(action->performAction());
            EXPECT_TRUE(log.calls.empty());
        }
        // The fixture's link is installed again after the empty one, or the next row would find no
        // tools.
        TpToolLink::sInstall(&tools->link);
        // This action was never handed to the playback manager, so the test must destroy it
        // itself.
        awAction::destroy(action);
    }
    // The count runs over the whole table, so a value of 1 also shows that no other row caused a
    // cull.
    EXPECT_EQ(links->canvas.dragCulls, 1); // after the brush resize's pen up
}

// Feeds single events straight into the actions, without recording or playback. A code the action
// has no route for must neither reach the tool nor open a gesture, whichever of the two event
// classes carries it.
TEST_F(TpPersistentActionsTest, CodesWithoutARouteDoNothing)
{
    setView(1.0f, 0.0f, 0.0f);
    // The codes differ by action: 5, 7, 8 and 9 are listed for PanZoom but not for Select. 127 and
    // -128 are the ends of the signed 8-bit type.
    const struct {
        const char* action;
        std::vector<int> codes;
    } rows[] = {
        {"Select", {6, 10, 11, 127, -1, -128}},
        {"Lasso", {6, 10}},
        {"PanZoom", {5, 6, 7, 8, 9, 10, -1}},
        {"BrushResize", {5, 9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        // The deleter is awAction::destroy, so the action is released properly even if a check
        // ends the test early.
        std::unique_ptr<awAction, void (*)(awAction*)> action(
            awActionFactory::instance()->createAction(row.action, nullptr, aw::vector<awActionEvent*>()), &awAction::destroy);
        auto* persistent = dynamic_cast<awPersistentAction*>(action.get());
        for (int code : row.codes) {
            SCOPED_TRACE(code);
            log.calls.clear();
            TpSimpleFloatEvent plain(static_cast<std::int8_t>(code), 1, 2);
            TpSelectEvent select(static_cast<std::int8_t>(code), 1, 2);
            persistent->executeEvent(&plain);
            persistent->executeEvent(&select);
            EXPECT_TRUE(log.calls.empty());
            EXPECT_FALSE(awPlaybackManager::instance()->isGestureOpen());
        }
    }
}

TEST_F(TpPersistentActionsTest, SelectionCommandsGoToTheTool)
{
    auto* action = new TpLassoAction(true);
    // What baking down does depends on the tool's mode: outside transform mode it ends the pending
    // update, inside it bakes the transform. Either way the work is wrapped in one undo operation
    // named Commit.
    action->bakeDown();
    lasso.transformMode = true;
    action->bakeDown();
    action->paste();
    action->selectAll();
    action->crop();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"newUndoOp Commit", "performEndUpdation", "finishUndoOp",
                                                   "newUndoOp Commit", "performBakeDown", "finishUndoOp",
                                                   "performPaste", "performSelectAll", "performCrop"}));
    // Five commands give five events, although the two bake downs log three calls each.
    ASSERT_EQ(action->numEvents(), 5u);
    for (awActionEvent* event : action->events())
        EXPECT_NE(dynamic_cast<TpSelectEvent*>(event), nullptr);
    // The crop action drives the crop tool, not the lasso.
    log.calls.clear();
    TpCropAction cropAction(false);
    TpSelectEvent selectAll(TpSimpleFloatEvent::eSelectAll, 0, 0);
    cropAction.executeEvent(&selectAll);
    // Logged calls do not name their tool, so the log alone could not tell crop from lasso; the
    // tool pointer is checked as well.
    EXPECT_EQ(cropAction.selectTool(), &crop);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"performSelectAll"}));
    awAction::destroy(action);
}

// Builds two scroll events from dictionaries, as loading would, and replays them in one action.
// The log shows what was performed and the clock shows when.
TEST_F(TpPersistentActionsTest, ScrollEventsReplayAtTheirTimes)
{
    // A loaded scroll event without "timeStamp" runs at the action's start; one with it that many
    // seconds later.
    awDictionary* first = new awDictionary;
    first->retain();
    first->setValueForKey(L"orientation", new awNumberValue(1));
    first->setValueForKey(L"hitPart", new awNumberValue(4));
    first->setValueForKey(L"position", new awNumberValue(0.5f));
    awDictionary* second = new awDictionary;
    second->retain();
    second->setValueForKey(L"position", new awNumberValue(2.0f));
    second->setValueForKey(L"timeStamp", new awNumberValue(1.5));
    aw::vector<awActionEvent*> events;
    for (awDictionary* d : {first, second}) {
        awActionEvent* e = TpEventFactory::instance()->createEvent(TpScrollEvent::kCode);
        e->setProperties(d);
        // The reference taken by retain above is given up as soon as the event has read its
        // values.
        d->release();
        events.push_back(e);
    }
    EXPECT_EQ(events[0]->timeStamp(), 0.0);
    awAction* action = awActionFactory::instance()->createAction("Scroll", nullptr, events);
    ASSERT_NE(action, nullptr);
    action->setStartTime(2.0f);

    // The callback captures nothing, so it reaches the test's list and clock through these
    // statics, which must be set before playback starts.
    static std::vector<double>* times = nullptr;
    static actiontest::ManualTimeSource* clock = nullptr;
    std::vector<double> seen;
    times = &seen;
    clock = &seams.time;
    scroller.onScroll = [] { times->push_back(clock->now()); };
    awActionList list;
    list.addAction(action);
    awPlaybackManager* manager = awPlaybackManager::instance();
    // The action list and duration are set between the start and stop of loading, the state in
    // which the manager takes over a recording.
    manager->startLoadFromFile();
    manager->setActions(list);
    // The last scroll is due at 2.0 + 1.5 = 3.5 s, so 5 s leaves room for both events.
    manager->setRecordedDuration(5.0f);
    manager->stopLoadFromFile();
    const double begin = seams.time.now();
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    // Missing fields read 0.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"performScroll 1 4 0.5", "performScroll 0 0 2"}));
    ASSERT_EQ(seen.size(), 2u);
    // The first scroll is due at the action's start time of 2.0 s; the second is measured from the
    // first, so its 1.5 s is an offset within the action, not a time on the recording.
    EXPECT_NEAR(seen[0] - begin, 2.0, 0.1);
    EXPECT_NEAR(seen[1] - seen[0], 1.5, 0.1);

    // Live, each message is recorded with its time and performed at once.
    log.calls.clear();
    TpScrollAction live(false);
    live.scroll(0, 2, 0.25f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"performScroll 0 2 0.25"}));
    EXPECT_EQ(live.numEvents(), 1u);
}

TEST(TpPersistentEvents, PropertiesAndDefaults)
{
    TpEventFactory* factory = TpEventFactory::instance();
    std::unique_ptr<awActionEvent> simple(factory->createEvent(22));
    std::unique_ptr<awActionEvent> select(factory->createEvent(3));
    std::unique_ptr<awActionEvent> scroll(factory->createEvent(1));
    ASSERT_NE(dynamic_cast<TpSimpleFloatEvent*>(simple.get()), nullptr);
    // Code 22 must give the plain class: an event of the select class here would mean that the two
    // codes are mixed up.
    EXPECT_EQ(dynamic_cast<TpSelectEvent*>(simple.get()), nullptr);
    ASSERT_NE(dynamic_cast<TpSelectEvent*>(select.get()), nullptr);
    ASSERT_NE(dynamic_cast<TpScrollEvent*>(scroll.get()), nullptr);
    EXPECT_EQ(std::string(simple->stringName().asChar()), "SimpleFloat");
    EXPECT_EQ(std::string(select->stringName().asChar()), "Select");
    EXPECT_EQ(std::string(scroll->stringName().asChar()), "Scroll");

    // The drag events keep no time.
    simple->setTimeStamp(4.0);
    EXPECT_EQ(simple->timeStamp(), 0.0);
    scroll->setTimeStamp(4.0);
    EXPECT_EQ(scroll->timeStamp(), 4.0);

    // A negative type survives its properties (it is 8-bit signed), and only present keys are read.
    TpSelectEvent written(-5, 1.25f, -2.5f);
    awDictionary* properties = written.properties();
    TpSelectEvent back;
    back.setProperties(properties);
    EXPECT_EQ(back.type(), -5);
    EXPECT_EQ(back.x(), 1.25f);
    EXPECT_EQ(back.y(), -2.5f);
    properties->release();
    auto* onlyY = new awDictionary;
    onlyY->retain();
    onlyY->setValueForKey(L"y", new awNumberValue(9.0f));
    // The starting values are all non-zero, so a missing key that was read as 0 would show: type 2
    // and x 3 must stay, while y goes from 4 to 9.
    TpSimpleFloatEvent partial(2, 3.0f, 4.0f);
    partial.setProperties(onlyY);
    EXPECT_EQ(partial.type(), 2);
    EXPECT_EQ(partial.x(), 3.0f);
    EXPECT_EQ(partial.y(), 9.0f);
    onlyY->release();
}
