// The scroll tool: started by the tool manager, scroll-bar messages recorded and scrolling, parts
// outside 1 to 6 ignored, nothing after exit, and a recording replayed to the same offsets.

#include "ViewToolsTestSupport.h"

#include "TpScrollAction.h"
#include "TpScrollBarMessage.h"

#include "PaintManager.h"
#include "awActionList.h"
#include "awPersistentAction.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"

#include <gtest/gtest.h>

class TpScrollToolTest : public ViewToolsFixture {
protected:
    // The canvas is larger than the 640 x 480 view, and the view starts away from its edges, so a
    // scroll either way has room to show.
    void SetUp() override
    {
        ViewToolsFixture::SetUp();
        controller->setUseScrollBar(true);
        showCanvas(2000, 1500);
        setView(500, 400);
    }
    // Plain ints are cast to the enums so that a test can also send parts outside 1 to 6.
    static void message(int orientation, int part, float value = 0.0f)
    {
        TpToolLink::sPenSignals().scrollBarSignal.send(
            TpScrollBarMessage(static_cast<TpScrollBar::Orientation>(orientation), static_cast<TpScrollBar::HitPart>(part),
                               value));
    }
};

TEST_F(TpScrollToolTest, TheManagerStartsItAndEachPartScrolls)
{
    ASSERT_NE(scroll(), nullptr);
    EXPECT_EQ(scroll()->panZoomTool(), panZoom());
    ASSERT_NE(scroll()->action(), nullptr) << "started with the tools";
    // The rows run on from one another: each offset is the view after that message and all before
    // it. Part 4 adds the view's width, 500 + 640 = 1140, and part 3 takes it off again; part 5 at
    // 0.5 gives half of 2000 - 640, which is 680.
    const struct {
        int orientation, part;
        float value, offsetX, offsetY;
    } cases[] = {
        {0, 2, 0, 510, 400},
        {0, 1, 0, 500, 400},
        {1, 1, 0, 500, 410},
        {1, 2, 0, 500, 400},
        {0, 4, 0, 1140, 400},
        {0, 3, 0, 500, 400},
        {0, 5, 0.5f, 680, 400},
        {1, 6, 1.0f, 680, 0},
        {0, 0, 0, 680, 0},
        {0, 7, 0.9f, 680, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.part);
        message(c.orientation, c.part, c.value);
        EXPECT_EQ(transform().offsetX, c.offsetX);
        EXPECT_EQ(transform().offsetY, c.offsetY);
    }
}

TEST_F(TpScrollToolTest, RecordedScrollsReplayAndNothingIsRecordedAfterExit)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    // Parts 0 and 7 record nothing: only the three real scrolls are events of the action.
    message(0, 0);
    message(0, 2);
    message(1, 2);
    message(0, 7, 0.5f);
    message(0, 5, 0.25f);
    scroll()->exit();
    EXPECT_EQ(scroll()->action(), nullptr);
    const LayerStackTransform live = transform();
    message(0, 2);
    EXPECT_EQ(transform().offsetX, live.offsetX) << "dropped after exit";
    manager->stopRecording();
    ASSERT_EQ(manager->getActions().numItems(), 1);

    // The arrow steps are relative, so the replay must start from the same offsets as the
    // recording: y goes from 400 to 390 again only if it starts at 400.
    setView(500, 400);
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    EXPECT_EQ(transform().offsetX, live.offsetX);
    EXPECT_EQ(transform().offsetY, live.offsetY);
    scroll()->init();
    EXPECT_NE(scroll()->action(), nullptr);
}

TEST_F(TpScrollToolTest, TheEndOfAViewGestureRefreshesTheScrollBars)
{
    tools->activateTool(static_cast<unsigned>(eToolPanZoom));
    hover(100, 100);
    // The first hover sets the puck's middle at 100, 100; this one, 50 to the right, picks its
    // ring, so the press pans.
    hover(150, 100);
    down(150, 100);
    drag(250, 100);
    // Taken after the drag but before the pen goes up, because the refresh under test belongs to
    // the gesture's end.
    const float before[4] = {controller->scrollBars()[0], controller->scrollBars()[1], controller->scrollBars()[2],
                             controller->scrollBars()[3]};
    up(250, 100);
    EXPECT_NE(controller->scrollBars()[0], before[0]) << "the knob follows the pan";
    EXPECT_GT(controller->scrollBars()[1], 0.0f);
}
