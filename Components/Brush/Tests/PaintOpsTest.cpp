// The painter handle: forwarding and the answers of a bare handle, the scale-and-offset words,
// the modified rectangles, the operation and stroke counters, retargeting and the shared painter.

#include "PaintOps.h"
#include "PainterCopy.h"
#include "PainterTestSupport.h"
#include "SmartImageFlags.h"
#include "SoftPaintOps.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A painter with its implementation, held like the layers hold theirs.
class PaintOpsHandle {
public:
    // The second argument 1 gives the painter an implementation behind it; the tests pass 0 where
    // they want a bare one. The count taken here is the one the destructor drops.
    explicit PaintOpsHandle(ilImage* target) : m_painter(new PaintOps(target, 1)) { m_painter->ref(); }
    ~PaintOpsHandle() { Resource::unref(m_painter); }
    PaintOpsHandle(const PaintOpsHandle&) = delete;
    // Copying is deleted because two holders would drop the same single count twice.
    PaintOpsHandle& operator=(const PaintOpsHandle&) = delete;
    PaintOps* operator->() const { return m_painter; }
    PaintOps* get() const { return m_painter; }

private:
    PaintOps* m_painter;
};

ilSmartImage* paintOpsPaged(int channels)
{
    const std::uint32_t zero = 0;
    // The image is returned without a count taken here, so callers wrap it in PainterHeld at once.
    // Pixels that nobody wrote read as the fill value 0.
    return new ilSmartImage(ilPixel(ilUChar, channels, &zero));
}

ilSPMemoryImg* paintOpsMemory(int w, int h, int channels)
{
    return new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved);
}

// Compares position and extent in x and y; z and nz are not looked at.
void paintOpsExpectTile(const ilTile& t, int x, int y, int nx, int ny)
{
    EXPECT_EQ(t.x, x);
    EXPECT_EQ(t.y, y);
    EXPECT_EQ(t.nx, nx);
    EXPECT_EQ(t.ny, ny);
}

class PaintOpsObserver : public Observer {
public:
    void update(Observable*) override { ++m_updates; }
    int m_updates = 0;
};

} // namespace

TEST(PaintOps, ScaleAndOffsetAreClampedAndPackedLowestChannelFirst)
{
    PaintOps bare(nullptr, 0);
    PainterHeld<ilSPMemoryImg> image(paintOpsMemory(4, 4, 4));
    PaintOpsHandle handle(image.get());
    // The same values go into a bare painter and into a handle. For the handle they are read back
    // from its implementation, which proves that the setter was forwarded and not just stored in
    // the handle.
    for (PaintOps* painter : {&bare, handle->implementation()}) {
        SCOPED_TRACE(painter == &bare ? "bare painter" : "implementation of a handle");
        if (painter != &bare)
            handle->SetScaleAndOffset(1.5f, -2.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.25f);
        else
            bare.SetScaleAndOffset(1.5f, -2.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.25f);
        // Scale 1.5 is cut to 1 and -2 is raised to 0; the other values are already within 0..1
        // and come back unchanged.
        const float scales[4] = {1.0f, 0.0f, 0.5f, 1.0f}, offsets[4] = {0.0f, 0.0f, 0.0f, 0.25f};
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(painter->getScaleOfScaleAndOffset(c), scales[c]);
            EXPECT_EQ(painter->getOffsetOfScaleAndOffset(c), offsets[c]);
        }
        // Each channel is its value times 255 with the fraction dropped: 0.5 gives 127.5, hence
        // 127, in the third byte.
        EXPECT_EQ(painter->getPackedScale(), 255u | 0u << 8 | 127u << 16 | 255u << 24);
        // 0.25 * 255 = 63.75 becomes 63 in the top byte; the other three offsets are 0.
        EXPECT_EQ(painter->getPackedOffset(), 63u << 24);
    }
}

TEST(PaintOps, BareHandleGivesThePlainAnswers)
{
    PaintOps bare(nullptr, 0);
    std::uint32_t pixel = 0;
    // Both start at a value the test can recognise, so that the check of s after the failed
    // get_blend_func shows the output was left alone.
    BlendFactor s = eBlendDstAlpha, d = eBlendDstAlpha;
    EXPECT_EQ(bare.rect_fill(0, 0, 1, 1, &pixel, nullptr), -1);
    EXPECT_EQ(bare.rect_copy(0, 0, 1, 1, nullptr, 0, 0, nullptr, 1.0f, 1.0f), -1);
    EXPECT_EQ(bare.rect_read(0, 0, 1, 1, &pixel, nullptr), -1);
    EXPECT_EQ(bare.rect_write(0, 0, 1, 1, &pixel, nullptr), -1);
    EXPECT_EQ(bare.blend_func(eBlendOne, eBlendZero), -1);
    EXPECT_EQ(bare.get_blend_func(s, d), -1);
    EXPECT_EQ(s, eBlendDstAlpha);
    EXPECT_EQ(bare.set_writable(1, 1, 1, 1), -1);
    EXPECT_EQ(bare.set_stamp(nullptr, nullptr), -1);
    EXPECT_EQ(bare.draw_stamps(nullptr, 1, nullptr), -1);
    EXPECT_EQ(bare.connect_stamps(0, 0, 0), -1);
    // Without arguments the call answers 0, unlike the three-argument form above, which fails on a
    // bare handle.
    EXPECT_EQ(bare.connect_stamps(), 0);
    EXPECT_EQ(bare.keep_read_valid(1), 0);
    EXPECT_FALSE(bare.is_read_valid());
    EXPECT_FLOAT_EQ(bare.MarkerWetness(), 0.5f);
    EXPECT_FLOAT_EQ(bare.SmudgeStrength(), 0.5f);
    EXPECT_FLOAT_EQ(bare.SmudgeBlending(), 0.5f);
    EXPECT_EQ(bare.GetStampBlendStyle(), StrokeParameters::ePaint);
    EXPECT_FALSE(bare.GetStampSourceImage());
    int count = -1;
    // The array pointer is valid even with nothing to describe, so a caller has to go by the
    // count, which must change here from -1 to 0.
    ASSERT_NE(bare.get_writable(count), nullptr);
    EXPECT_EQ(count, 0);
    // Blend mode and scale are kept by the handle itself, so they can be set and read back with no
    // implementation present.
    bare.SetPSDBlendMode(kPSDScreen);
    EXPECT_EQ(bare.GetPSDBlendMode(), kPSDScreen);
    bare.set_scale(2.0f, 3.0f);
    float x = 0, y = 0;
    bare.get_scale(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 3.0f);
}

TEST(PaintOps, HandleForwardsToItsSoftwarePainter)
{
    PainterHeld<ilSPMemoryImg> image(paintOpsMemory(8, 8, 4));
    PaintOpsHandle handle(image.get());
    // An in-memory target gets the software painter; the cast also gives direct access to it, to
    // compare its answers with the handle's.
    auto* soft = dynamic_cast<SoftPaintOps*>(handle->implementation());
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(handle->target_img(), image.get());
    int count = 0;
    // Equal pointers mean the handle passes on the implementation's own array, not a copy of it.
    EXPECT_EQ(handle->get_writable(count), soft->get_writable());
    EXPECT_EQ(count, 4);

    // Mode 0 is set and read through the handle, while mode 3 below is set through the handle and
    // read from the painter, so both ends must agree on one state.
    handle->set_application_mode(0, nullptr);
    BlendFactor s, d;
    ASSERT_EQ(handle->get_blend_func(s, d), 0);
    EXPECT_EQ(s, eBlendOne);
    EXPECT_EQ(d, eBlendOneMinusSrcAlpha);
    handle->set_application_mode(3, nullptr);
    ASSERT_EQ(soft->get_blend_func(s, d), 0);
    EXPECT_EQ(s, eBlendZero);
    EXPECT_EQ(d, eBlendOneMinusSrcAlpha);

    // transform() hands the implementation over; the handle then answers as a bare one.
    PaintOps* taken = handle->transform();
    EXPECT_EQ(taken, soft);
    EXPECT_EQ(handle->implementation(), nullptr);
    EXPECT_EQ(handle->blend_func(eBlendOne, eBlendZero), -1);
    // After transform() the handle no longer refers to the implementation, so whoever took it has
    // to delete it.
    delete taken;
}

TEST(PaintOps, ModifiedRectanglesGrowAxisByAxis)
{
    PaintOps bare(nullptr, 0);
    const struct {
        const char* name;
        ilTile first, second, expected;
    } cases[] = {
        {"an empty write after a real one changes nothing", {10, 10, 0, 5, 5, 1}, {0, 0, 0, 0, 0, 1}, {10, 10, 0, 5, 5, 1}},
        {"an empty first write is replaced by a real one", {0, 0, 0, 0, 0, 1}, {10, 10, 0, 5, 5, 1}, {10, 10, 0, 5, 5, 1}},
        {"two writes give the span of both", {10, 10, 0, 5, 5, 1}, {2, 20, 0, 3, 1, 1}, {2, 10, 0, 13, 11, 1}},
        {"an axis of extent 0 takes the other's span", {4, 4, 0, 0, 3, 1}, {7, 5, 0, 2, 1, 1}, {7, 4, 0, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh painter for each case, because modified rectangles accumulate and would carry
        // over into the next one.
        PaintOps painter(nullptr, 0);
        painter.tile_was_modified(c.first);
        painter.tile_was_modified(c.second);
        ilTile out;
        (void)painter.tile_modified(out, eModifiedSinceReset, 0, 0);
        // For the third case x runs from min(10, 2) = 2 to max(15, 5) = 15, extent 13, and y from
        // 10 to 21, extent 11. In the last case the first x extent is 0, so x is taken whole from
        // the second write (7, 2), while y still spans 4 to 7.
        paintOpsExpectTile(out, c.expected.x, c.expected.y, c.expected.nx, c.expected.ny);
    }
    ilTile a(5, 5, 0, 2, 2, 1);
    // The first tile is grown in place: x from 0 to 7 and y from 5 to 10.
    bare.update_tile(a, ilTile(0, 9, 0, 1, 1, 1));
    paintOpsExpectTile(a, 0, 5, 7, 5);
}

TEST(PaintOps, ModifiedSinceQueryIsReadOnceAndSinceResetUntilReset)
{
    PainterHeld<ilSmartImage> image(paintOpsPaged(4));
    PaintOpsHandle handle(image.get());
    std::uint32_t red = 0xFF0000FFu;
    ASSERT_EQ(handle->rect_fill(3, 4, 5, 6, &red, nullptr), 0);
    ilTile out;
    // A write is recorded twice, once for each kind of query. Reading the since-query record
    // empties it, so the repeated call below finds nothing, while the since-reset record is
    // untouched.
    EXPECT_TRUE(handle->tile_modified(out, eModifiedSinceQuery, 0, 0));
    paintOpsExpectTile(out, 3, 4, 5, 6);
    EXPECT_FALSE(handle->tile_modified(out, eModifiedSinceQuery, 0, 0));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(handle->tile_modified(out, eModifiedSinceReset, 0, 0));
        paintOpsExpectTile(out, 3, 4, 5, 6);
    }
    // Only this call ends the since-reset record; the three reads above left it as it was.
    handle->reset_tile_modified();
    EXPECT_FALSE(handle->tile_modified(out, eModifiedSinceReset, 0, 0));

    // Merging grows the caller's rectangle by the modified one.
    ASSERT_EQ(handle->rect_fill(20, 20, 2, 2, &red, nullptr), 0);
    out = ilTile(0, 0, 0, 4, 4, 1);
    // With the third argument 1, out is an input as well: 0..4 joined with 20..22 gives 0..22 on
    // both axes, including the gap between them.
    EXPECT_TRUE(handle->tile_modified(out, eModifiedSinceQuery, 1, 0));
    paintOpsExpectTile(out, 0, 0, 22, 22);
}

TEST(PaintOps, ModifiedRectangleReadsBackInCallerUnitsAndClipped)
{
    // Paged target at scale 0.5: target pixels (3, 3, 3, 3) are caller units (6, 6, 6, 6), unclipped.
    PainterHeld<ilSmartImage> paged(paintOpsPaged(4));
    // No implementation is needed here: recording, unit conversion and clipping are done by the
    // painter that holds the target.
    PaintOps onPaged(paged.get(), 0);
    onPaged.set_scale(0.5f, 0.5f);
    onPaged.tile_was_modified(ilTile(3, 3, 0, 3, 3, 1));
    ilTile out;
    // The fourth argument 1 asks for caller units, target pixels divided by the scale: 3 / 0.5 =
    // 6. With 0, as below, the same record comes back in target pixels.
    EXPECT_TRUE(onPaged.tile_modified(out, eModifiedSinceReset, 0, 1));
    paintOpsExpectTile(out, 6, 6, 6, 6);
    EXPECT_TRUE(onPaged.tile_modified(out, eModifiedSinceReset, 0, 0));
    paintOpsExpectTile(out, 3, 3, 3, 3);
    ilTile far(-500, -500, 0, 1000, 1000, 1);
    // A paged image has no fixed edges to cut to, so even negative coordinates pass through
    // unchanged.
    onPaged.clip_tile(far, 0);
    paintOpsExpectTile(far, -500, -500, 1000, 1000);

    // In-memory 100 x 100 target: clipped to its pixels.
    PainterHeld<ilSPMemoryImg> memory(paintOpsMemory(100, 100, 4));
    PaintOps onMemory(memory.get(), 0);
    onMemory.tile_was_modified(ilTile(-5, 90, 0, 20, 20, 1));
    EXPECT_TRUE(onMemory.tile_modified(out, eModifiedSinceQuery, 0, 0));
    // x covers -5..15 and is cut to 0..15; y covers 90..110 and is cut to 90..100.
    paintOpsExpectTile(out, 0, 90, 15, 10);
    // At scale 2 the extent in caller units is 50 x 50.
    onMemory.set_scale(2.0f, 2.0f);
    ilTile t(40, 40, 0, 20, 20, 1);
    onMemory.clip_tile(t, 1);
    // The tile covers 40..60 in caller units and the target ends at 100 / 2 = 50, which leaves 10
    // on each axis.
    paintOpsExpectTile(t, 40, 40, 10, 10);
}

TEST(PaintOps, OperationCounterIsImageStoragesAndNeverNegative)
{
    PainterHeld<ilSPMemoryImg> image(paintOpsMemory(4, 4, 4));
    PaintOpsHandle handle(image.get());
    // The counter is shared by all painters in the process, so an operation left open by an
    // earlier test would show up here.
    ASSERT_EQ(PaintOps::InOperation(), 0);
    PaintOpsObserver observer;
    // The observable is static and the observer a local, so it must be detached before the test
    // returns.
    PaintOps::OperationObservable_.attach(&observer);

    // Through a handle an operation counts twice: once on the handle, once on its painter.
    handle->BeginOperation();
    EXPECT_EQ(PaintOps::InOperation(), 2);
    EXPECT_EQ(PaintOpsActivity::InOperation(), 2);
    handle->EndOperation();
    EXPECT_EQ(PaintOps::InOperation(), 0);
    // A balanced begin and end is silent; the observers hear of the unmatched end below.
    EXPECT_EQ(observer.m_updates, 0);

    // An end without a beginning leaves 0, and says so once.
    handle->EndOperation();
    EXPECT_EQ(PaintOps::InOperation(), 0);
    EXPECT_EQ(PaintOpsActivity::InOperation(), 0);
    EXPECT_EQ(observer.m_updates, 1);
    PaintOps::OperationObservable_.detach(&observer);

    ASSERT_EQ(PaintOps::StrokeCount_, 0);
    handle->BeginStroke();
    // A stroke counts once through a handle, unlike an operation, and the surplus EndStroke below
    // leaves the count at 0.
    EXPECT_EQ(PaintOps::StrokeCount_, 1);
    handle->EndStroke();
    handle->EndStroke();
    EXPECT_EQ(PaintOps::StrokeCount_, 0);
}

TEST(PaintOps, RetargetKeepsWhatItIsAskedToKeep)
{
    PainterHeld<ilSmartImage> first(paintOpsPaged(4));
    PainterHeld<ilSmartImage> second(paintOpsPaged(4));
    // One channel instead of four, for the retarget that has to drop the extra-precision image.
    PainterHeld<ilSmartImage> mask(paintOpsPaged(1));
    PaintOpsHandle handle(first.get());
    // Held by the test as well, so the image outlives each painter that lets go of it and its
    // count can be read at the end.
    PainterHeld<ilSmartImage> lowOrder(SoftPaintOps::sMakeLowOrderBitImage(4));
    handle->SetLowOrderBitImage(lowOrder.get());
    ASSERT_EQ(handle->GetLowOrderBitImage(), lowOrder.get());
    handle->blend_func(eBlendOneMinusDstAlpha, eBlendOne);
    handle->SetStampBlendStyle(StrokeParameters::eMarker);
    handle->SetMarkerWetness(0.25f);
    handle->SetChannelLock(1);
    handle->set_scale(2.0f, 2.0f);
    handle->SetBrushClippingRect(ilTile(1, 2, 0, 3, 4, 1));

    // Both flags: the same painter object, only the target changes.
    PaintOps* before = handle->implementation();
    // The first flag asks to keep the blend state and the second to keep the painter object; the
    // calls below vary them one at a time.
    handle->retarget(second.get(), true, true);
    EXPECT_EQ(handle->implementation(), before);
    EXPECT_EQ(handle->target_img(), second.get());
    EXPECT_EQ(handle->GetChannelLock(), 1u);

    // A new painter inherits the blend state but not the channel lock.
    handle->retarget(first.get(), true, false);
    EXPECT_NE(handle->implementation(), nullptr);
    EXPECT_EQ(handle->target_img(), first.get());
    EXPECT_EQ(handle->GetLowOrderBitImage(), lowOrder.get());
    BlendFactor s, d;
    ASSERT_EQ(handle->get_blend_func(s, d), 0);
    EXPECT_EQ(s, eBlendOneMinusDstAlpha);
    EXPECT_EQ(d, eBlendOne);
    EXPECT_EQ(handle->GetStampBlendStyle(), StrokeParameters::eMarker);
    EXPECT_FLOAT_EQ(handle->MarkerWetness(), 0.25f);
    // The lock set before the first retarget survived there because the painter object was the
    // same; with a new painter it is back to 0.
    EXPECT_EQ(handle->GetChannelLock(), 0u);
    float x = 0, y = 0;
    handle->get_scale(x, y);
    EXPECT_EQ(x, 2.0f);
    paintOpsExpectTile(handle->GetBrushClippingRect(), 1, 2, 3, 4);

    // Another channel count drops the extra-precision image, as does not asking to keep it.
    handle->retarget(mask.get(), true, false);
    EXPECT_EQ(handle->GetLowOrderBitImage(), nullptr);
    EXPECT_EQ(handle->target_img(), mask.get());
    handle->SetLowOrderBitImage(lowOrder.get());
    EXPECT_EQ(handle->GetLowOrderBitImage(), nullptr); // four channels on a one-channel target
    // Returns to a four-channel target so that the image is accepted again, before the next call
    // drops it through the first flag alone, even though the painter object is kept.
    handle->retarget(first.get(), false, false);
    handle->SetLowOrderBitImage(lowOrder.get());
    handle->retarget(second.get(), false, true);
    EXPECT_EQ(handle->GetLowOrderBitImage(), nullptr);
    // The remaining count is the test's own, so every count the handle took over the retargets has
    // been given back.
    EXPECT_EQ(lowOrder.get()->getRefCount(), 1);
}

TEST(PaintOps, FastPainterIsSharedOverA512SquareColourImage)
{
    PaintOps* painter = PaintOps::fast_painter();
    ASSERT_NE(painter, nullptr);
    // A second call returns the same object, so callers share its target and its state, and the
    // test does not release it.
    EXPECT_EQ(PaintOps::fast_painter(), painter);
    ilImage* target = painter->target_img();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWidth(), 512);
    EXPECT_EQ(target->getHeight(), 512);
    EXPECT_EQ(target->getNumChans(), 4);
    EXPECT_EQ(target->getDataType(), ilUChar);
    EXPECT_NE(painter->implementation(), nullptr);
}

TEST(PaintOps, FiltersCompositeThroughAPainterOnceInstalled)
{
    PainterHeld<ilSPMemoryImg> target(paintOpsMemory(4, 4, 4));
    PainterHeld<ilSPMemoryImg> source(paintOpsMemory(4, 4, 4));
    PainterHeld<ilSPMemoryImg> twoChannels(paintOpsMemory(4, 4, 2));
    std::vector<std::uint32_t> pixels(16, 0x80402010u);
    ASSERT_EQ(source->setTile3D(0, 0, 0, 4, 4, 1, pixels.data()), 0);
    // The buffer is reused: first it filled the source with a half-covering colour, now it fills
    // the target with opaque black.
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    ASSERT_EQ(target->setTile3D(0, 0, 0, 4, 4, 1, pixels.data()), 0);

    // The hook is a process-wide pointer, and this test relies on nobody having installed it yet;
    // it is set back to null below so that later tests start the same way.
    ASSERT_EQ(PainterCopy::sm_rectCopy, nullptr);
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 4, 4, twoChannels.get(), 0, 0, 1, 7), -1);
    PaintOps::sInstallPainterCopy();
    ASSERT_NE(PainterCopy::sm_rectCopy, nullptr);
    // The painter reports a format it cannot blend and leaves the pixels; the stand-in refuses.
    testing::internal::CaptureStdout();
    // The same call that gave -1 before the installation now returns 0, so the result alone
    // doesn't tell whether pixels were copied; the printed line does.
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 4, 4, twoChannels.get(), 0, 0, 1, 7), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "SoftPaintOps::rect_copy unable to blend due to image format incompatibilities\n");
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 1, 1, 2, 2, source.get(), 0, 0, 1, 7), 0);
    // Whatever operations the copies began have been ended again.
    EXPECT_EQ(PaintOps::InOperation(), 0);
    PainterCopy::sm_rectCopy = nullptr;
    ASSERT_EQ(target->getTile3D(0, 0, 0, 4, 4, 1, pixels.data()), 0);
    // 0x80 over opaque black: colour 0x10 + 0, alpha 0x80 + (255 * 128 >> 8) = 255.
    EXPECT_EQ(pixels[5], 0xFF402010u);
    // The copy covered (1, 1) to (2, 2). Index 5 is row 1, column 1 of the four-pixel rows and was
    // blended; index 0 lies outside and stays black.
    EXPECT_EQ(pixels[0], 0xFF000000u);
}
