// The eyedropper tool and its colour source: the sample's arithmetic, a pick on the real
// composite, where the samples and the final colour go, and the tool switches after a modal and
// a momentary pick.

#include "PaintToolsTestSupport.h"

#include "TpBrushPreset.h"
#include "TpBrushPresets.h"
#include "TpEyeDropper.h"
#include "TpEyeDropperTool.h"
#include "TpFloodFillTool.h"
#include "TpHotkeyHandler.h"
#include "awPlaybackManager.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks colorOfPixel on a row of three pixels with four interleaved bytes each. No pixel in it is
// black, so the black expected for a null image or a NaN position cannot have been read from the
// row.
TEST(TpEyeDropperSample, ChannelsOver255SnappedOpaque)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(3, 1, 1, 4), ilUChar, ilInterleaved));
    unsigned char bytes[12] = {255, 128, 0, 10, 0, 1, 255, 0, 7, 7, 7, 7};
    ASSERT_EQ(image->setTile3D(0, 0, 0, 3, 1, 1, bytes), ilStatusOK);
    const PaintColor a = TpEyeDropper::colorOfPixel(image.get(), 0.2f, 0.0f);
    EXPECT_EQ(a.r, 1.0f);
    // Divided in double and then narrowed, because the comparison is exact and a division in float
    // might differ in the last bit.
    EXPECT_EQ(a.g, static_cast<float>(128.0 / 255.0));
    EXPECT_EQ(a.b, 0.0f);
    EXPECT_EQ(a.a, 1.0f) << "the composite's alpha is not the colour's";
    // x + 0.5 truncated: 0.6 reads pixel 1.
    const PaintColor b = TpEyeDropper::colorOfPixel(image.get(), 0.6f, 0.0f);
    EXPECT_EQ(b.g, static_cast<float>(1.0 / 255.0));
    EXPECT_EQ(b.b, 1.0f);
    const PaintColor none = TpEyeDropper::colorOfPixel(nullptr, 0.0f, 0.0f);
    EXPECT_EQ(none.r + none.g + none.b, 0.0f);
    EXPECT_EQ(none.a, 1.0f);
    // Converting NaN to an integer is undefined in C++, so such a position has to be caught before
    // it becomes a pixel index.
    const PaintColor nan = TpEyeDropper::colorOfPixel(image.get(), std::nanf(""), 0.0f);
    EXPECT_EQ(nan.r + nan.g + nan.b, 0.0f);
}

// Sets up a canvas with a red and a clear half and lets the tests pick from its composite. Green
// tells the halves apart, 0 over red and 1 over the white paper; red is 1 in both.
class TpEyeDropperToolTest : public PaintToolsFixture {
protected:
    void registerTools() override
    {
        TpEyeDropperTool::sRegister();
        // Needed because a modal pick can hand over to the flood fill tool as well as to the
        // brush.
        TpFloodFillTool::sRegister();
    }
    void SetUp() override
    {
        PaintToolsFixture::SetUp();
        hotkeys = std::make_unique<TpHotkeyHandler>(tools);
        eyedropper = tool<TpEyeDropperTool>(eToolEyedropper);
        ASSERT_NE(eyedropper, nullptr);
        ASSERT_FALSE(paintTwoRegions().empty());
        // The whole canvas is marked as changed and the update image fetched, so the composite
        // holds both halves before the first pick.
        PaintCore.DamageRegion(ilTile(0, 0, 0, kWidth, kHeight, 1), PaintManager::kCurrentSlot);
        (void)PaintCore.GetUpdateImage(PaintManager::kCurrentSlot, true);
    }
    void TearDown() override
    {
        hotkeys.reset();
        PaintToolsFixture::TearDown();
    }
    // Pen positions over the red and the clear half (the canvas y does not matter).
    static constexpr float kRedX = 10.0f, kClearX = 50.0f, kY = 30.0f;

    // Pen events go out on the shared signals instead of into the tool directly, so a pick also
    // depends on the active tool listening to them.
    void down(float x) { TpToolLink::sPenSignals().penDownSignal.send(pen(x, kY)); }
    void drag(float x) { TpToolLink::sPenSignals().penDragSignal.send(pen(x, kY)); }
    void up(float x) { TpToolLink::sPenSignals().penUpSignal.send(pen(x, kY)); }
    // -1 stands for no current tool.
    int current() const { return tools->currentTool() ? tools->currentTool()->getToolName() : -1; }

    std::unique_ptr<TpHotkeyHandler> hotkeys;
    TpEyeDropperTool* eyedropper = nullptr;
};

TEST_F(TpEyeDropperToolTest, AModalPickSetsTheColourOnceAndHandsOverToTheBrush)
{
    tools->activateTool(eToolEyedropper);
    EXPECT_EQ(controller->currentCursor(), 11);
    EXPECT_EQ(panels.log, std::vector<std::string>{"push"});
    EXPECT_EQ(panels.colorPad, std::vector<bool>{true});
    // Recording starts after the activation and stops right after the pen-up, so the list should
    // hold the colour change alone.
    awPlaybackManager::instance()->startRecording();
    down(kRedX);
    EXPECT_TRUE(eyedropper->isPicking());
    drag(kClearX);
    drag(kRedX);
    up(kRedX);
    awPlaybackManager::instance()->stopRecording();
    EXPECT_FALSE(eyedropper->isPicking());
    // Red, white, red: the pen-up adds no sample of its own, and the white one in the middle must
    // not reach the brush or the recording.
    ASSERT_EQ(panels.samples.size(), 3u) << "the pen-down and each drag";
    EXPECT_EQ(panels.samples[1].g, 1.0f) << "the clear half shows the white paper";
    EXPECT_EQ(panels.samples[2].g, 0.0f);
    ASSERT_EQ(panels.changes.size(), 1u) << "only the recorded colour reaches every panel";
    EXPECT_EQ(panels.changes[0].r, 1.0f);
    EXPECT_EQ(panels.changes[0].g, 0.0f);
    ASSERT_EQ(brush.colours.size(), 1u);
    EXPECT_EQ(brush.colours[0].r, 1.0f);
    awActionList& recorded = awPlaybackManager::instance()->getActions();
    ASSERT_EQ(recorded.numItems(), 1);
    EXPECT_EQ(recorded.at(0)->stringName(), awString::CString("ChangeColor"));
    EXPECT_EQ(current(), eToolBrush);
    EXPECT_EQ(panels.log, (std::vector<std::string>{"push", "pop"}));
    EXPECT_EQ(panels.colorPad, (std::vector<bool>{true, false}));
}

TEST_F(TpEyeDropperToolTest, AModalPickHandsOverToTheToolOfTheSelectedBrush)
{
    TpBrushPresets* presets = TpBrushPresets::theOne();
    presets->clearLibrary();
    // addGroup fills in the index, which then finds the group for each preset.
    int g = -1;
    presets->addGroup(awString::IString(L"Eyedropper test"), g, false);
    auto add = [&](std::uint32_t id, awBrushPreset::eMediaType medium) {
        // A copy of a stock pencil in which only the id and the medium differ, so the tool chosen
        // below depends on nothing else in the preset.
        awBrushPreset p = awBrushPreset::pencil2B;
        p.cmdId = id;
        p.mediaType = medium;
        presets->addPresetToGroup(presets->getGroup(g), new TpBrushPreset(p));
    };
    add(3, awBrushPreset::ePencil);
    add(10001, awBrushPreset::eFloodFill);
    add(10002, awBrushPreset::eFloodFillAll);
    // The head is the id of the selected brush. Its preset's medium decides the tool: flood fill
    // gives 6, flood fill all gives 7 and the pencil gives 0.
    const struct {
        unsigned head;
        int tool;
    } cases[] = {{10001, 6}, {10002, 7}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        brush.head = c.head;
        // Activated again in every round, because the pick before has already switched to another
        // tool.
        tools->activateTool(eToolEyedropper);
        down(kRedX);
        up(kRedX);
        EXPECT_EQ(current(), c.tool);
    }
    // The library is a shared instance, so the presets are taken out again for the tests that
    // follow.
    presets->clearLibrary();
}

TEST_F(TpEyeDropperToolTest, APenDownDuringAPickIsIgnored)
{
    tools->activateTool(eToolEyedropper);
    down(kRedX);
    // Lands on the clear half while the first pick is still running. It must neither take a sample
    // nor start a second pick, so one pen-up ends everything with one change.
    down(kClearX);
    EXPECT_EQ(panels.samples.size(), 1u);
    up(kRedX);
    EXPECT_EQ(panels.changes.size(), 1u);
    EXPECT_EQ(panels.changes[0].r, 1.0f);
}

TEST_F(TpEyeDropperToolTest, AMomentaryPickStaysWhileItsKeyIsHeldAndEndsWithIt)
{
    hotkeys->onMomentaryDown(1);
    ASSERT_TRUE(tools->isMomentaryToolActive(eToolEyedropper));
    down(kRedX);
    drag(kClearX);
    up(kClearX);
    EXPECT_TRUE(tools->isMomentaryToolActive(eToolEyedropper)) << "Alt held at pen-up: another pick";
    ASSERT_EQ(panels.changes.size(), 1u);
    EXPECT_EQ(panels.changes[0].g, 1.0f) << "the paper's white";

    // A second pick under the same held key, this time with no pen-up, so only the key's release
    // can finish it.
    down(kRedX);
    hotkeys->onMomentaryUp(1); // Alt released mid-pick ends it with its last sample
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolEyedropper));
    EXPECT_FALSE(eyedropper->isPicking());
    ASSERT_EQ(panels.changes.size(), 2u);
    EXPECT_EQ(panels.changes[1].g, 0.0f) << "red";
    EXPECT_EQ(current(), eToolBrush);
    // One push and one pop for the whole time the key was held, although two picks were made.
    EXPECT_EQ(panels.log, (std::vector<std::string>{"push", "pop"}));
}

TEST_F(TpEyeDropperToolTest, AMomentaryPickWithoutItsKeyEndsTheMomentaryTool)
{
    // The momentary eyedropper whose key is no longer held at pen-up (the handler let it go
    // while the pick ran): the tool ends itself.
    tools->activateMomentaryTool(eToolEyedropper);
    // The tool was activated directly and the handler saw no key go down, so at the pen-up none
    // counts as held.
    down(kRedX);
    up(kRedX);
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolEyedropper));
    EXPECT_EQ(panels.changes.size(), 1u);
}

TEST_F(TpEyeDropperToolTest, ThroughTheCanvasControllerAModalPickEndsAtThePenUp)
{
    tools->activateTool(eToolEyedropper);
    // Starts on the clear half and ends on the red one, so a green of 0 can only come from a
    // sample taken after the pen-down.
    controller->penDownInView(pen(kClearX, kY));
    EXPECT_TRUE(eyedropper->isPicking());
    controller->penDragInView(pen(kRedX, kY));
    controller->penUpInView(pen(kRedX, kY));
    EXPECT_FALSE(eyedropper->isPicking());
    ASSERT_EQ(panels.changes.size(), 1u);
    EXPECT_EQ(panels.changes[0].g, 0.0f) << "the last sample, red";
    // Only a lower bound, unlike the exact count in the test that sends the signals itself.
    EXPECT_GE(panels.samples.size(), 2u);
    EXPECT_EQ(current(), eToolBrush);
}
