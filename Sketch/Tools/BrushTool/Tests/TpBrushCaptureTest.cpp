// A pen-down while the brush editor captures: the tip shape or texture is picked up around the
// pen within the brush's maximum radius instead of a stroke; a locked or hidden layer picks
// nothing; an empty pick puts the previous tip back. Each outcome reaches the editor once.

#include "RecordingStrokeCalls.h"

#include "TpBrush.h"
#include "TpPanelLink.h"

#include <gtest/gtest.h>

#include <vector>

// Installs itself as the process's panel link for as long as it lives, and keeps the outcomes in
// the order they arrive, so a test can check both which came and how many.
class CaptureOutcomes final : public TpPanelLink {
public:
    CaptureOutcomes() { TpPanelLink::sInstall(this); }
    ~CaptureOutcomes() override { TpPanelLink::sInstall(nullptr); }
    void brushCaptured(int outcome) override { outcomes.push_back(outcome); }
    std::vector<int> outcomes;
};

namespace {

// A square, interleaved, one-byte-per-channel image with the same value in every byte; value 0
// gives the image that counts as an empty pick.
aw::Reference<ilSPMemoryImg> filledImage(int side, int channels, unsigned char value)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, channels), ilUChar, ilInterleaved));
    // The buffer must cover the whole tile: side 24 with 4 channels takes 2304 bytes.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(side * side * channels), value);
    (void)image->setTile3D(0, 0, 0, side, side, 1, bytes.data());
    return image;
}

} // namespace

class TpBrushCapture : public ::testing::Test {
protected:
    void SetUp() override { engine.brush.maxRadius = 12.0f; }
    // The capture mode is static and outlives the test; left on, it would turn the next test's
    // pen-down into a capture.
    void TearDown() override { TpBrush::sm_captureMode = 0; }
    brushtest::RecordingStrokeCalls engine;
    CaptureOutcomes editor;
};

TEST_F(TpBrushCapture, AGoodPickStaysInTheEngineToBeKept)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        engine.pickups.clear();
        editor.outcomes.clear();
        // Also static: without the reset, the true left by mode 1 would let mode 2 pass without
        // setting it.
        TpBrush::sm_newCaptured = false;
        // Both images are on offer in both modes and hold non-zero bytes, so neither pick counts
        // as empty and the mode alone decides which is asked for.
        engine.pickedShape = filledImage(24, 1, 200);
        engine.pickedTexture = filledImage(24, 4, 90);
        TpBrush::sm_captureMode = mode;
        TpBrush tool;
        // canDraw is where the pen-down turns into a capture: it does the pick itself and then
        // refuses the stroke.
        EXPECT_FALSE(tool.canDraw(30.0f, 40.0f)) << "no stroke begins";
        ASSERT_EQ(engine.pickups.size(), 1u);
        EXPECT_EQ(engine.pickups[0].x, 30.0f);
        EXPECT_EQ(engine.pickups[0].y, 40.0f);
        EXPECT_EQ(engine.pickups[0].radius, 12.0f) << "the brush's maximum radius";
        // The recorder notes a pickup as a dab, with the capture mode in the opacity field.
        EXPECT_EQ(engine.pickups[0].opacity, static_cast<float>(mode)) << "shape for 1, texture for 2";
        EXPECT_EQ(editor.outcomes, std::vector<int>{TpPanelLink::eCaptured});
        EXPECT_TRUE(TpBrush::sm_newCaptured);
        EXPECT_EQ(TpBrush::sm_captureMode, mode) << "the editor ends the capture mode";
    }
}

TEST_F(TpBrushCapture, ALockedOrHiddenLayerPicksNothing)
{
    TpBrush::sm_captureMode = 2;
    TpBrush tool;
    engine.locked = true;
    tool.doCapture(5.0f, 5.0f);
    // Unlocked again before hiding, so the second refusal can only come from the layer being
    // hidden. Both cases report the same outcome.
    engine.locked = false;
    engine.visible = false;
    tool.doCapture(5.0f, 5.0f);
    EXPECT_TRUE(engine.pickups.empty());
    EXPECT_EQ(editor.outcomes, (std::vector<int>{TpPanelLink::eCaptureLayerLocked, TpPanelLink::eCaptureLayerLocked}));
    EXPECT_EQ(TpBrush::sm_captureMode, 2) << "capture stays on";
    TpBrush::sm_captureMode = 0;
    // With the mode at 0 doCapture returns without telling the editor, so the count stays at the
    // two outcomes from above.
    tool.doCapture(5.0f, 5.0f);
    EXPECT_EQ(editor.outcomes.size(), 2u) << "nothing with capture off";
}

// An empty pick (no image, or every byte 0) puts back the shape when there was one (texture
// cleared), else the texture (shape cleared), else neither; a capture still to be kept stays so.
TEST_F(TpBrushCapture, AnEmptyPickPutsThePreviousTipBack)
{
    // Held here for all rows, so that the image found in the brush afterwards can be compared by
    // pointer with the one put in.
    const aw::Reference<ilSPMemoryImg> oldShape = filledImage(8, 1, 255);
    const aw::Reference<ilSPMemoryImg> oldTexture = filledImage(8, 4, 255);
    struct Case {
        int mode;
        bool shapeBefore, textureBefore, pendingBefore;
        bool pickZeroBytes; // else nothing is picked at all
        bool shapeAfter, textureAfter;
    };
    // What was there before decides the result, not the mode. Row 1 picks a texture over a brush
    // with both: the shape comes back and the texture is cleared. Row 2 has only a texture, which
    // comes back. Row 4 picks a shape, gets no image at all, and the old shape returns.
    const Case cases[] = {
        {2, true, true, false, true, true, false},   {2, false, true, true, true, false, true},
        {1, false, false, false, false, false, false}, {1, true, false, true, false, true, false},
        {2, false, false, false, true, false, false},
    };
    TpBrush tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " shape " << c.shapeBefore << " texture "
                                        << c.textureBefore);
        editor.outcomes.clear();
        // Each row starts from its own tip, so nothing carries over from the row before.
        engine.brush.SetBrushShape(c.shapeBefore ? new ImagePaintObj(oldShape.get()) : nullptr);
        engine.brush.SetBrushTexture(c.textureBefore ? new ImagePaintObj(oldTexture.get()) : nullptr);
        // The two kinds of empty pick: an image whose bytes are all 0, or no image.
        engine.pickedShape = c.pickZeroBytes ? filledImage(24, 1, 0) : nullptr;
        engine.pickedTexture = c.pickZeroBytes ? filledImage(24, 4, 0) : nullptr;
        TpBrush::sm_newCaptured = c.pendingBefore;
        TpBrush::sm_captureMode = c.mode;
        tool.doCapture(1.0f, 1.0f);
        EXPECT_EQ(editor.outcomes, std::vector<int>{TpPanelLink::eCaptureEmpty});
        EXPECT_EQ(engine.brush.GetBrushShape() != nullptr, c.shapeAfter);
        EXPECT_EQ(engine.brush.GetBrushTexture() != nullptr, c.textureAfter);
        if (c.shapeAfter) {
            // Compares the image inside, since the ImagePaintObj around it is made anew for each
            // row.
            EXPECT_EQ(engine.brush.GetBrushShape()->image(0, 0), oldShape.get());
        }
        if (c.textureAfter) {
            EXPECT_EQ(engine.brush.GetBrushTexture()->image(0, 0), oldTexture.get());
        }
        // An empty pick neither sets nor clears the flag, so an earlier capture waiting to be kept
        // is not lost.
        EXPECT_EQ(TpBrush::sm_newCaptured, c.pendingBefore);
    }
}
