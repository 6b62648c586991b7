/*
 * Feeds a TpBrushAction pen samples under a clock that the tests advance themselves, with
 * RecordingStrokeCalls noting what reaches the engine. The tests then look at two results: the
 * event list the action built, read back by event codes, and the dabs, strokes and previews the
 * engine received. Replay tests record first, clear the engine's notes, then call performAction
 * and compare. The last test has no fixture: it works through a tool's own action and the playback
 * manager, because it checks what ends up in the manager's recording.
 */
#include "RecordingStrokeCalls.h"

#include "ActionTestSupport.h"
#include "FakeLinks.h"
#include "TpBrushAction.h"
#include "TpPreviewDeltaEvent.h"
#include "TpStrokeDeltaEvent.h"
#include "TpStrokeDownEvent.h"

#include "awActionFactory.h"
#include "awPlaybackManager.h"

#include <gtest/gtest.h>

using brushtest::Dab;
using brushtest::RecordingStrokeCalls;

class TpBrushActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The link is process-wide, so it goes in before the action is made and comes out only
        // after the action is deleted.
        TpPaintEngineLink::sInstall(&paintColour);
        action = new TpBrushAction(true);
    }
    void TearDown() override
    {
        delete action;
        TpPaintEngineLink::sInstall(nullptr);
    }
    // Unchecked: i must be below the action's numEvents().
    std::uint16_t code(unsigned i) { return action->events()[i]->name(); }

    // Members are built before SetUp makes the action and destroyed after TearDown deletes it, so
    // the clock and engine are in place for its whole life.
    actiontest::ScopedActionSeams seams;
    RecordingStrokeCalls engine;
    FakePaintEngineLink paintColour;
    TpBrush tool;
    TpBrushAction* action = nullptr;
};

TEST_F(TpBrushActionTest, SamplesNearTheRunningPointAreKeptAsDeltas)
{
    action->down(0, 0, 0);
    seams.time.advance(0.010);
    action->drag(0.5f, 0, 0.5f);
    ASSERT_EQ(code(1), TpStrokeDeltaEvent::kCode);
    auto* delta = static_cast<TpStrokeDeltaEvent*>(action->events()[1]);
    // Deltas count in 1/256 pixel and in milliseconds: 0.5 px is 128, and 0.010 s is 10.
    EXPECT_EQ(delta->dx(), 128);
    EXPECT_EQ(delta->dy(), 0);
    EXPECT_EQ(delta->dt(), 10);
    EXPECT_EQ(delta->pressure(), TpStrokePointEvent::sPressure(0.5f));

    // Each row breaks one limit. The first drag goes from x 0.5 to 130, and 129.5 px times 256 is
    // 33152, more than a signed 16-bit value holds. The second stays at 130, so only the time
    // counts: 65536 ms, one more than an unsigned 16-bit value holds.
    const struct {
        const char* name;
        float x;
        double wait;
    } far[] = {{"129 px away", 130.0f, 0.001}, {"65.536 s later", 130.0f, 65.536}};
    for (const auto& row : far) {
        SCOPED_TRACE(row.name);
        seams.time.advance(row.wait);
        action->drag(row.x, 0, 0.5f);
        EXPECT_EQ(code(action->numEvents() - 1), TpStrokePointEvent::kCode);
    }
    // The next difference in time counts from the point's own stamp.
    seams.time.advance(0.005);
    action->drag(130.0f, 1.0f, 0.5f);
    ASSERT_EQ(code(action->numEvents() - 1), TpStrokeDeltaEvent::kCode);
    EXPECT_EQ(static_cast<TpStrokeDeltaEvent*>(action->events()[action->numEvents() - 1])->dt(), 5);
}

TEST_F(TpBrushActionTest, FirstHoverAfterADownIsAFullPoint)
{
    action->preview(1, 1);
    action->preview(2, 1);
    // The very first hover has nothing to be measured from, so it is a full point; the second is
    // stored relative to it.
    EXPECT_EQ(code(0), TpPreviewPointEvent::kCode);
    EXPECT_EQ(code(1), TpPreviewDeltaEvent::kCode);
    action->down(2, 1, 0);
    action->up(2, 1);
    action->preview(3, 1);
    // Looked up from the end of the list, since the down and up have added events of their own in
    // between.
    EXPECT_EQ(code(action->numEvents() - 1), TpPreviewPointEvent::kCode);
    action->preview(4, 1);
    EXPECT_EQ(code(action->numEvents() - 1), TpPreviewDeltaEvent::kCode);
    // One engine preview for each of the four preview calls; the down and up add none.
    EXPECT_EQ(engine.previews.size(), 4u);
}

TEST_F(TpBrushActionTest, TheToolGetsTheCentreOfTheSamplePixel)
{
    engine.zoomFactor = 2.0f;
    action->down(20.0f, 40.0f, 0); // canvas (10, 20)
    action->up(20.0f, 40.0f);
    ASSERT_EQ(engine.dabs.size(), 2u); // the tap
    // Half a canvas pixel is added before going back to the screen: canvas (10, 20) becomes (10.5,
    // 20.5), which at zoom 2 is (21, 41).
    EXPECT_EQ(engine.dabs[0].x, 21.0f);
    EXPECT_EQ(engine.dabs[0].y, 41.0f);
}

TEST_F(TpBrushActionTest, ReplayRepeatsTheLiveStrokeWithItsOwnBrush)
{
    brushtest::registerStockBrushes();
    TpBrush::SetAndEnqueueBrush(5);
    paintColour.setColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f});
    const float red[4] = {1, 0, 0, 1};
    tool.setColor(red);
    action->down(10.3f, 20.7f, 0);
    // Positions that are not whole multiples of 1/256, so the recording has to round them.
    const float xs[3] = {11.1f, 13.9f, 17.2f};
    for (float x : xs) {
        seams.time.advance(0.25);
        action->drag(x, 21.33f, 0.6f);
    }
    seams.time.advance(0.25);
    action->up(17.2f, 21.33f);
    // Copies, because the dabs are cleared below and the replay sets the engine's brush again.
    const std::vector<Dab> live = engine.dabs;
    const BrushParameters liveBrush = engine.brush;
    ASSERT_GE(live.size(), 3u);

    // Another brush and colour in force: the replay paints with the recorded ones.
    TpBrush::SetAndEnqueueBrush(3);
    const float blue[4] = {0, 0, 1, 1};
    tool.setColor(blue);
    engine.dabs.clear();
    awPlaybackManager::instance()->setPlaybackSpeed(2.0f);
    // The elapsed time is read from the test clock, which the playback's waits move on.
    const double start = seams.time.now();
    EXPECT_TRUE(action->performAction());
    const double took = seams.time.now() - start;

    ASSERT_EQ(engine.dabs.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        // Positions may be off by the recorded step of 1/256 pixel; radius and opacity must match
        // exactly.
        EXPECT_NEAR(engine.dabs[i].x, live[i].x, 1.0 / 256);
        EXPECT_NEAR(engine.dabs[i].y, live[i].y, 1.0 / 256);
        EXPECT_EQ(engine.dabs[i].radius, live[i].radius);
        EXPECT_EQ(engine.dabs[i].opacity, live[i].opacity);
    }
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(engine.brush.color[c], liveBrush.color[c]);
    // The replay puts the recorded brush 5 in force without queueing it, so the queue head is
    // still the 3 chosen above.
    EXPECT_EQ(TpBrush::GetBrushPreset(), TpBrushPresets::theOne()->getPresetById(5));
    EXPECT_EQ(TpBrush::queueHead(), 3u) << "the queue stays the user's";
    // One second recorded, half of it at speed 2 (to the pause of 1 ms).
    EXPECT_GE(took, 0.5 - 1e-9);
    EXPECT_LT(took, 0.503);
}

TEST_F(TpBrushActionTest, ASingleEventReplaysNothing)
{
    action->down(1, 1, 0);
    // Clears what the live down caused, so that anything counted afterwards comes from the replay.
    engine.strokes = 0;
    engine.log.clear();
    action->performAction();
    EXPECT_EQ(engine.strokes, 0);
    EXPECT_TRUE(engine.log.empty());
}

TEST_F(TpBrushActionTest, TheFactoryKnowsTheBrushAction)
{
    awAction* made = awActionFactory::instance()->createAction("Brush", nullptr, {});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->stringName(), awString::CString("Brush"));
    EXPECT_TRUE(awPlaybackManager::instance()->isRegistered(made));
    // The test owns the action it had made and gives it back through destroy rather than delete.
    awAction::destroy(made);
}

TEST(TpBrushRecording, TheToolLeavesNoEmptyBrushActionInTheRecording)
{
    actiontest::ScopedActionSeams seams;
    RecordingStrokeCalls engine;
    FakePaintEngineLink paintColour;
    TpPaintEngineLink::sInstall(&paintColour);
    actiontest::ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    TpBrush tool;
    ASSERT_TRUE(tool.init());
    manager->startRecording();
    // A stroke, a command that ends its run, and the tool put away with nothing drawn since.
    tool.action()->down(10, 10, 0);
    seams.time.advance(0.01);
    tool.action()->drag(12, 10, 0.5f);
    tool.action()->up(12, 10);
    manager->addAction(new actiontest::FakeAction(&log, "command"), true);
    ASSERT_TRUE(tool.exit());
    // And a tool that drew nothing at all while recording.
    ASSERT_TRUE(tool.init());
    ASSERT_TRUE(tool.exit());
    manager->stopRecording();
    std::vector<std::string> recorded;
    for (int i = 0; i < manager->getActions().numItems(); ++i) {
        awAction* a = manager->getActions().at(i);
        recorded.push_back(std::string(a->stringName().asChar()) + " " + std::to_string(a->numEvents()));
    }
    // The three events are the down, the drag and the up. An action left behind by either exit
    // would show as a further "Brush 0" entry.
    EXPECT_EQ(recorded, (std::vector<std::string>{"Brush 3", "FakeAction 0"}));
    manager->startRecording(); // drops the recording
    manager->stopRecording();
    TpPaintEngineLink::sInstall(nullptr);
}
