// The brush resize tool: its size, opacity and slant steps on the brush's meta parameters, the
// direction choice, the heads-up texts, the "[" and "]" steps, the eraser end, a gesture ended by
// a key before its pen-up, and the recorded gesture's replay.

#include "PaintToolsTestSupport.h"

#include "TpBrushResizeAction.h"
#include "TpBrushResizeTool.h"
#include "TpHUD.h"
#include "TpHotkeyHandler.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTimer.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <string>

// The heads-up display's texts, as the resize tool shows them. (Not file-local: the unity
// build would make a fixture holding a file-local type a warning.)
class BrushResizeRecordingHUD final : public TpHUD {
public:
    void show(const awString::IString& text) override
    {
        // The texts pile up and hide() leaves them alone, so a test can still read the last one
        // with back() after the display has gone. Whether it is up is kept apart, in shown.
        texts.emplace_back(text.asUTF8());
        shown = true;
    }
    void hide() override { shown = false; }
    std::vector<std::string> texts;
    bool shown = false;
};

// Drives the resize tool at two levels: down, drag and up go through its pen handlers, while many
// tests call OnDown, OnDrag and OnUp with plain coordinates. Results are read from the fixture's
// brush and the recording HUD. SetUp and TearDown both put the opacity preference to false, so no
// test inherits it from another.
class TpBrushResizeToolTest : public PaintToolsFixture {
protected:
    void registerTools() override { TpBrushResizeTool::sRegister(); }
    void SetUp() override
    {
        PaintToolsFixture::SetUp();
        // The installed pointer refers to a fixture member, so TearDown has to uninstall it before
        // the fixture is destroyed.
        TpHUD::sInstall(&hud);
        hotkeys = std::make_unique<TpHotkeyHandler>(tools);
        resize = tool<TpBrushResizeTool>(eToolBrushResize);
        ASSERT_NE(resize, nullptr);
        *awUserPreferenceBool::sCreate(L"Enable Brush Resize Opacity", false) = false;
    }
    void TearDown() override
    {
        *awUserPreferenceBool::sCreate(L"Enable Brush Resize Opacity", false) = false;
        hotkeys.reset();
        TpHUD::sInstall(nullptr);
        PaintToolsFixture::TearDown();
    }
    // Size meta parameter 0 with range R from 0 and the maximum M.
    void sizeBrush(float size, float range, float maximum)
    {
        // Written straight into the table as value, lower end and range, so the setup does not
        // pass for a change made by the tool.
        brush.meta[0] = {size, 0.0f, range};
        brush.sizeMax = maximum;
    }
    // Starts the tool over the brush as the pad does.
    void start(int mediaType = 0)
    {
        brush.preset.mediaType = static_cast<awBrushPreset::eMediaType>(mediaType);
        tools->activateMomentaryTool(eToolBrushResize);
        // A failed ASSERT leaves only this helper; the calling test runs on with the tool not
        // active.
        ASSERT_TRUE(tools->isMomentaryToolActive(eToolBrushResize));
    }
    void down(float x, float y, float scale = 1.0f) { resize->OnPenDown(pen(x, y, scale)); }
    void drag(float x, float y, float scale = 1.0f)
    {
        // The same pen sample goes in twice, once as the event and once as the deferred drag, so a
        // gesture takes effect without a timer having to tick.
        resize->OnPenDrag(pen(x, y, scale));
        resize->onHandleDeferPenDrag(pen(x, y, scale)); // what the compressor's timer would hand on
    }
    void up(float x, float y) { resize->OnPenUp(pen(x, y)); }

    BrushResizeRecordingHUD hud;
    std::unique_ptr<TpHotkeyHandler> hotkeys;
    TpBrushResizeTool* resize = nullptr;
};

TEST(TpBrushResizeToolRules, GainsStepsAndMediaTables)
{
    // A range of 20 gives 2.6 even for size 50, which at range 100 would get 3.0.
    EXPECT_FLOAT_EQ(TpBrushResizeTool::sizeGain(50.0f, 20.0f), 2.6f);
    EXPECT_FLOAT_EQ(TpBrushResizeTool::sizeGain(3.0f, 100.0f), 0.2f);
    EXPECT_FLOAT_EQ(TpBrushResizeTool::sizeGain(20.0f, 100.0f), 3.0f);
    // Size 13 lies between the thin and the wide brush: 2 * (0.7 + 0.1) = 1.6, between their gains
    // of 0.2 and 3.0.
    EXPECT_FLOAT_EQ(TpBrushResizeTool::sizeGain(13.0f, 100.0f), 2.0f * (1.4f * 0.5f + 0.1f));
    // -1 means the medium has no such parameter. 23 is the one row here with both, at indices 2
    // and 5.
    const struct {
        int media, opacity, slant;
    } media[] = {{0, -1, -1}, {1, 1, -1}, {4, -1, 1}, {7, -1, 1}, {16, -1, 2}, {22, 1, -1}, {23, 2, 5}, {10, -1, -1}};
    for (const auto& m : media) {
        EXPECT_EQ(TpBrushResizeTool::opacityIndex(m.media), m.opacity) << m.media;
        EXPECT_EQ(TpBrushResizeTool::slantIndex(m.media), m.slant) << m.media;
    }
}

TEST_F(TpBrushResizeToolTest, ADragSizesByItsLargerComponentWithinTheLimits)
{
    // The expected size is the start plus (range / 255) * gain * (distance / 5), so a move of 10
    // counts as 2. For the wide brush that is 100 / 255 * 3 * 2, about 2.35, giving 52.35. In the
    // tie, x would grow the brush and y would shrink it, so the sign of the change shows which one
    // won.
    const struct {
        const char* what;
        float size, range, maximum, dx, dy, expected;
    } cases[] = {
        {"small range: gain 2.6", 10, 20, 255, 10, 0, 10 + (20.0f / 255) * 2.6f * 2},
        {"thin brush: gain 0.2", 2, 100, 255, 10, 0, 2 + (100.0f / 255) * 0.2f * 2},
        {"wide brush: gain 3", 50, 100, 255, 10, 0, 50 + (100.0f / 255) * 3 * 2},
        {"tie goes to x", 50, 100, 255, 10, -10, 50 + (100.0f / 255) * 3 * 2},
        {"larger y shrinks", 50, 100, 255, 3, -10, 50 - (100.0f / 255) * 3 * 2},
        {"not below 0.1", 0.1f, 20, 255, -50, 0, 0.1f},
        {"not above the maximum", 254, 255, 255, 100, 0, 255},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sizeBrush(c.size, c.range, c.maximum);
        resize->OnDown(100, 100);
        resize->OnDrag(100 + c.dx, 100 + c.dy);
        EXPECT_NEAR(brush.meta[0].value, c.expected, 1e-4f);
        resize->OnUp(100 + c.dx, 100 + c.dy);
    }
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with "Size: ".
    EXPECT_EQ(hud.texts.back().rfind("Size: ", 0), 0u) << hud.texts.back();
}

TEST_F(TpBrushResizeToolTest, WithOpacityByDirectionTheFirstClearMoveChoosesAndHolds)
{
    *awUserPreferenceBool::sCreate(L"Enable Brush Resize Opacity", false) = true;
    start(2); // a brush: opacity is meta parameter 1
    // A move of 4 both ways chooses nothing, while 6 in one direction does. The tie falls to
    // opacity here, unlike the sizing drag, where equal components go to x.
    const struct {
        const char* what;
        float dx, dy;
        bool sized, opacity;
    } cases[] = {{"4, 4: undecided", 4, 4, false, false},
                 {"6, 2: size", 6, 2, true, false},
                 {"3, 6: opacity", 3, 6, false, true},
                 {"6, 6: ties go to opacity", 6, 6, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sizeBrush(50, 100, 255);
        brush.meta[1] = {0.5f, 0.0f, 1.0f};
        resize->OnDown(100, 100);
        resize->OnDrag(100 + c.dx, 100 + c.dy);
        EXPECT_EQ(brush.meta[0].value != 50.0f, c.sized);
        EXPECT_EQ(brush.meta[1].value != 0.5f, c.opacity);
        EXPECT_EQ(resize->directionDecided(), c.sized || c.opacity);
        if (c.opacity) {
            // The second drag is measured from the last point and not from the press. After 3, 6
            // it covers 37 sideways, so opacity gains 0.02 * 37 / 5 = 0.148 on top of the first
            // step.
            const float first = brush.meta[1].value;
            resize->OnDrag(140, 102); // now mostly sideways: still opacity
            EXPECT_EQ(brush.meta[0].value, 50.0f);
            EXPECT_NEAR(brush.meta[1].value, first + 0.02f * ((40.0f - c.dx) / 5), 1e-4f);
        }
        // The release point does not matter: the checks have run, and the next case sets both
        // parameters anew.
        resize->OnUp(0, 0);
    }
    *awUserPreferenceBool::sCreate(L"Enable Brush Resize Opacity", false) = false;
    // The tool is still active when the preference goes off, so the new setting has to hold from
    // the next gesture without a restart. The move of 3, 10 would have chosen opacity before.
    sizeBrush(50, 100, 255);
    resize->OnDown(100, 100);
    resize->OnDrag(103, 110);
    EXPECT_NE(brush.meta[0].value, 50.0f) << "without the preference every drag sizes";
}

TEST_F(TpBrushResizeToolTest, HeldOpacityAndSlantKeysFollowTheMediaType)
{
    sizeBrush(50, 100, 255);
    // Parameters 1 and 2 start equal, so a step that lands on the wrong index shows up in the
    // checks below.
    brush.meta[1] = {0.5f, 0.0f, 1.0f};
    brush.meta[2] = {0.5f, 0.0f, 1.0f};
    brush.meta[5] = {350.0f, 0.0f, 360.0f};

    start(0); // pencil: no opacity
    hotkeys->onMomentaryDown(13);
    resize->OnDown(100, 100);
    resize->OnDrag(120, 100);
    EXPECT_EQ(hud.texts.back(), "Cannot change opacity of this brush");
    // With no opacity to change, the drag must not fall back to sizing either.
    EXPECT_TRUE(brush.updates.empty()) << "nothing changed";
    resize->OnUp(120, 100);
    hotkeys->onMomentaryUp(13);
    tools->deactivateMomentaryTool();

    start(23); // custom: opacity 2, slant 5
    hotkeys->onMomentaryDown(13);
    resize->OnDown(100, 100);
    resize->OnDrag(110, 100);
    // A move of 10 is two steps of 0.02, so 0.5 becomes 0.54.
    EXPECT_NEAR(brush.meta[2].value, 0.5f + 0.02f * 2, 1e-5f);
    EXPECT_EQ(brush.meta[1].value, 0.5f);
    EXPECT_EQ(hud.texts.back(), "Opacity: 0.54");
    resize->OnUp(110, 100);
    hotkeys->onMomentaryUp(13);

    hotkeys->onMomentaryDown(14);
    resize->OnDown(100, 100);
    resize->OnDrag(150, 100); // +20 degrees, kept at 360
    EXPECT_EQ(brush.meta[5].value, 360.0f);
    EXPECT_EQ(hud.texts.back(), "Slant: 360.0");
    // The move is -100 from the last point, 20 steps of 2 degrees. It starts from the limited 360
    // and not from 370, hence 320.
    resize->OnDrag(50, 100); // -40
    EXPECT_EQ(brush.meta[5].value, 320.0f);
    resize->OnUp(50, 100);
    hotkeys->onMomentaryUp(14);
}

TEST_F(TpBrushResizeToolTest, BracketStepsAndTheHUDGoesASecondAfterTheLast)
{
    // The step grows with the size: 0.5 goes up by 0.1, 5 goes down by 1 and 300 goes down by 100.
    // Two cases stop at a limit, 250 at the maximum of 255 and 0.1 at the smallest size.
    const struct {
        float size, maximum;
        bool larger;
        float expected;
    } cases[] = {{250, 1000, true, 300}, {300, 1000, false, 200}, {0.5f, 1000, true, 0.6f},
                 {250, 255, true, 255}, {0.1f, 255, false, 0.1f}, {5, 255, false, 4}};
    for (const auto& c : cases) {
        sizeBrush(c.size, 1000, c.maximum);
        // No start() here: the keys step the size without the resize tool having been activated.
        hotkeys->onInstantaneous(c.larger ? 21 : 20);
        EXPECT_NEAR(brush.meta[0].value, c.expected, 1e-5f) << c.size;
    }
    EXPECT_TRUE(hud.shown);
    EXPECT_EQ(hud.texts.back(), "Size:  4.0");
    // Each key press begins a pad resize, even the one at 0.1 that leaves the size as it was.
    const std::size_t pads = std::count(brush.log.begin(), brush.log.end(), "beginPadResize");
    EXPECT_EQ(pads, std::size(cases));
    ASSERT_NE(resize->hideTextTimer(), nullptr);
    ASSERT_TRUE(resize->hideTextTimer()->isRunning());
    EXPECT_EQ(resize->hideTextTimer()->getInterval(), 1000u);
    // Fired by hand, so the test does not wait out the second.
    awTimer::handleTimerCallback(resize->hideTextTimer()->getTimerId());
    EXPECT_FALSE(hud.shown);
}

TEST_F(TpBrushResizeToolTest, TheEraserEndIsChosenForTheGestureAndGivenBack)
{
    sizeBrush(50, 100, 255);
    controller->onPenFlip();
    start();
    down(100, 100);
    drag(120, 100);
    up(120, 100);
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolBrushResize)) << "the pen-up ends the momentary tool";
    // The order matters: the brush is swapped before the pad resize begins and toggled back only
    // after it has ended.
    const std::vector<std::string> expected{"SetAndEnqueueBrush 10", "beginPadResize", "endPadResize", "ToggleBrush"};
    EXPECT_EQ(brush.log, expected);
    // Comes after the log has been compared, so nothing the unflip does can enter into it.
    controller->onPenUnflip();
}

TEST_F(TpBrushResizeToolTest, AKeyEndingTheToolMidGestureEndsTheGesture)
{
    sizeBrush(50, 100, 255);
    controller->onPenFlip();
    start();
    down(100, 100);
    drag(120, 100);
    EXPECT_TRUE(hud.shown);
    tools->deactivateMomentaryTool(); // another key, or the window losing focus
    // The same four entries as after a pen-up: ending the tool without one must still close the
    // resize and give the brush back, once each.
    const std::vector<std::string> expected{"SetAndEnqueueBrush 10", "beginPadResize", "endPadResize", "ToggleBrush"};
    EXPECT_EQ(brush.log, expected);
    EXPECT_FALSE(hud.shown);
    EXPECT_EQ(resize->action(), nullptr);
    controller->onPenUnflip();
}

TEST_F(TpBrushResizeToolTest, ARecordedGestureReplaysToTheSameSize)
{
    sizeBrush(50, 100, 255);
    awPlaybackManager::instance()->startRecording();
    start();
    down(100, 100);
    drag(120, 100);
    drag(140, 110);
    up(140, 110);
    awPlaybackManager::instance()->stopRecording();
    const float live = brush.meta[0].value;
    ASSERT_NE(live, 50.0f);
    awActionList& recorded = awPlaybackManager::instance()->getActions();
    // Counts only the resize actions, so other recorded actions do not disturb the check.
    int resizes = 0;
    for (int i = 0; i < recorded.numItems(); ++i)
        resizes += dynamic_cast<TpBrushResizeAction*>(recorded.at(i)) != nullptr ? 1 : 0;
    EXPECT_GE(resizes, 1);
    // Back to the starting size, since a playback that did nothing would otherwise pass.
    brush.meta[0].value = 50.0f;
    awPlaybackStats stats;
    EXPECT_TRUE(awPlaybackManager::instance()->playback(stats));
    EXPECT_FLOAT_EQ(brush.meta[0].value, live);
}

TEST_F(TpBrushResizeToolTest, AtTwiceTheZoomAHoverCountsDouble)
{
    const auto hoverChange = [&](float scale) {
        LayerStackTransform t;
        t.scaleX = t.scaleY = scale;
        // The matrix is rebuilt from the new scales before the transform is handed over.
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
        sizeBrush(50, 100, 255);
        start();
        down(10, 10);
        resize->OnPenMoveInAir(pen(20, 10));
        // Taken after a first hover, so only the move from 20 to 30 is measured. Each run sets the
        // size to 50 again, which keeps the two comparable.
        const float before = brush.meta[0].value;
        resize->OnPenMoveInAir(pen(30, 10));
        const float change = brush.meta[0].value - before;
        up(30, 10);
        return change;
    };
    const float drag = hoverChange(1.0f);
    const float zoomed = hoverChange(2.0f);
    // Without this, two hovers that changed nothing would satisfy the ratio below.
    EXPECT_GT(drag, 0.0f);
    EXPECT_NEAR(zoomed, 2.0f * drag, 1e-4f);
}
