// The software painter's state: defaults, the write mask, the style predicates, the marker
// state copy, the extra-precision images and the routing of the blend dispatch.

#include "SoftPaintOps.h"
#include "PainterTestSupport.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each call makes a new 8 by 8 image with one layer, and the caller owns it. The tests hand it
// straight to a PainterHeld, whose hold counts as one of the two references checked in the
// low-order image test.
ilSPMemoryImg* softMemory(int channels) { return new ilSPMemoryImg(ilSize(8, 8, 1, channels), ilUChar, ilInterleaved); }

// Opens the stamp-dependent rule to the tests, for a painter that holds no stamp yet.
class SoftPaintOpsProbe : public SoftPaintOps {
public:
    using SoftPaintOps::applyLowOrderBitsRule;
    using SoftPaintOps::prepareStampSourceLowBytes;
    using SoftPaintOps::SoftPaintOps;
};

} // namespace

// The blend factors (one, zero) amount to a plain copy, source * 1 + destination * 0, so a painter
// that has been told nothing replaces what lies beneath. A change to any default here alters what
// callers get when they set nothing first.
TEST(SoftPaintOps, StartsCopyingWithEveryChannelWritable)
{
    PainterHeld<ilSPMemoryImg> image(softMemory(4));
    SoftPaintOps painter(image.get());
    BlendFactor s, d;
    // s and d are uninitialised until this call fills them through its references, so a failure
    // has to end the test before they are read.
    ASSERT_EQ(painter.get_blend_func(s, d), 0);
    EXPECT_EQ(s, eBlendOne);
    EXPECT_EQ(d, eBlendZero);
    EXPECT_EQ(painter.getWriteMask(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(painter.MarkerWetness(), 0.5f);
    EXPECT_FLOAT_EQ(painter.SmudgeStrength(), 0.8f);
    EXPECT_FLOAT_EQ(painter.SmudgeBlending(), 0.95f);
    EXPECT_EQ(painter.GetStampBlendStyle(), StrokeParameters::ePaint);
    EXPECT_EQ(painter.GetLowOrderBitImage(), nullptr);
    EXPECT_EQ(painter.get_stamp(), nullptr);
    EXPECT_EQ(painter.heldPages().getCapacity(), 10);
    EXPECT_EQ(SoftPaintOps::SingleColorStamp_, 1);
    // No stamp, no implementation: nothing to draw with.
    EXPECT_EQ(painter.set_stamp(nullptr, nullptr), 0);
    // With no stamp held, drawing reports -1 even for a null list of length 0; it is not treated
    // as an empty success. Setting a null stamp, in contrast, is accepted with 0.
    EXPECT_EQ(painter.draw_stamps(nullptr, 0, nullptr), -1);
}

// Channel 0 sits in the top byte of the mask and channel 3 in the lowest. The flags {1, 0, 0, 1}
// therefore give 0xFF000000 | 0x000000FF = 0xFF0000FF. A cleared flag clears the whole byte, which
// keeps that channel from being written.
TEST(SoftPaintOps, WriteMaskGivesChannelIByte3MinusI)
{
    // In the one-channel rows the flags of channels the image lacks do not count and their bytes
    // stay 0xFF. So {1, 0, 0, 0} still gives a full mask, which matters because the dispatch sends
    // a partial mask down the general route.
    const struct {
        const char* name;
        int channels;
        int flags[4];
        std::uint32_t mask;
    } cases[] = {
        {"all writable", 4, {1, 1, 1, 1}, 0xFFFFFFFFu},
        {"channel 0 kept", 4, {0, 1, 1, 1}, 0x00FFFFFFu},
        {"channel 3 kept", 4, {1, 1, 1, 0}, 0xFFFFFF00u},
        {"channels 1 and 2 kept", 4, {1, 0, 0, 1}, 0xFF0000FFu},
        {"one channel, the others' flags ignored", 1, {1, 0, 0, 0}, 0xFFFFFFFFu},
        {"one channel kept", 1, {0, 1, 1, 1}, 0x00FFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PainterHeld<ilSPMemoryImg> image(softMemory(c.channels));
        // Two painters are used so that each overload starts from the default mask; with a shared
        // one, the second call could pass on the first one's result.
        SoftPaintOps byValues(image.get()), byArray(image.get());
        EXPECT_EQ(byValues.set_writable(c.flags[0], c.flags[1], c.flags[2], c.flags[3]), 0);
        EXPECT_EQ(byValues.getWriteMask(), c.mask);
        EXPECT_EQ(byArray.set_writable(c.flags), 0);
        EXPECT_EQ(byArray.getWriteMask(), c.mask);
    }
    // A painter can be built without an image. The null flag array is refused with -1, unlike the
    // null stamp above.
    SoftPaintOps painter(nullptr);
    EXPECT_EQ(painter.set_writable(nullptr), -1);
}

// At most one predicate answers true for a style. Paint and oil painting have none of their own,
// so code that tests only these four predicates cannot tell those two apart.
TEST(SoftPaintOps, StylePredicatesAndMarkerState)
{
    const struct {
        StrokeParameters::EStampBlendStyle style;
        bool marker, smudge, acrylic, colourless;
    } cases[] = {
        {StrokeParameters::ePaint, false, false, false, false},
        {StrokeParameters::eMarker, true, false, false, false},
        {StrokeParameters::eSmudge, false, true, false, false},
        {StrokeParameters::eAcrylic, false, false, true, false},
        {StrokeParameters::eMarkerColorless, false, false, false, true},
        {StrokeParameters::eOilPainting, false, false, false, false},
    };
    // One painter runs through the whole table, so every set must fully replace the style before
    // it; a flag left over from the previous row would fail the next.
    SoftPaintOps painter(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        painter.SetStampBlendStyle(c.style);
        EXPECT_EQ(painter.GetStampBlendStyle(), c.style);
        EXPECT_EQ(painter.IsMarkerBlend(), c.marker);
        EXPECT_EQ(painter.IsSmudgeBlend(), c.smudge);
        EXPECT_EQ(painter.IsAcrylicBlend(), c.acrylic);
        EXPECT_EQ(painter.IsMarkerColorlessBlend(), c.colourless);
    }
    painter.SetStampBlendStyle(StrokeParameters::eSmudge);
    // Switching the marker off goes to plain paint even when the current style is smudge, not
    // marker. A caller that wants to keep another style must not make this call.
    painter.SetMarkerBlend(false);
    EXPECT_EQ(painter.GetStampBlendStyle(), StrokeParameters::ePaint);
    painter.SetMarkerBlend(true);
    painter.SetMarkerWetness(0.7f);
    SoftPaintOps other(nullptr);
    // The copy runs from the painter to the argument. The receiver starts at paint and wetness
    // 0.5, so seeing marker and 0.7 there proves that both values were carried over.
    painter.MarkerInfoCopy(&other);
    EXPECT_TRUE(other.IsMarkerBlend());
    EXPECT_FLOAT_EQ(other.MarkerWetness(), 0.7f);
    // Values are stored as given, unclamped.
    painter.SetSmudgeStrength(1.5f);
    EXPECT_FLOAT_EQ(painter.SmudgeStrength(), 1.5f);
}

// The setter returns no status: given a memory image, it leaves the getter at null. A caller has
// to read the image back to learn whether it was taken.
TEST(SoftPaintOps, SavedDestinationCopyMustBePaged)
{
    PainterHeld<ilSPMemoryImg> memory(softMemory(4));
    const std::uint32_t zero = 0;
    PainterHeld<ilSmartImage> paged(new ilSmartImage(ilPixel(ilUChar, 4, &zero)));
    SoftPaintOps painter(memory.get());
    painter.dst_copy_img(memory.get());
    EXPECT_EQ(painter.dst_copy_img(), nullptr);
    painter.dst_copy_img(paged.get());
    EXPECT_EQ(painter.dst_copy_img(), paged.get());
}

// The rule's outcome hangs on the style and the two flags. Marker with (true, false) makes an
// image and paint with (true, false) drops it. A false first flag changes nothing under either
// style, and a true second flag preserves the image under paint.
TEST(SoftPaintOps, LowOrderImageStartsHalfAStepUpAndFollowsTheStamp)
{
    PainterHeld<ilSmartImage> made(SoftPaintOps::sMakeLowOrderBitImage(4));
    std::uint32_t pixel = 0;
    // The tile lies at a negative x and a far y on purpose: the fill value must come back at
    // positions that nothing has written. Each byte is 0x7F = 127, about half of the 256 low-order
    // steps that make up one step of the upper byte.
    ASSERT_EQ(made.get()->getTile3D(-300, 5000, 0, 1, 1, 1, &pixel), 0);
    EXPECT_EQ(pixel, 0x7F7F7F7Fu);

    PainterHeld<ilSPMemoryImg> target(softMemory(4));
    SoftPaintOpsProbe painter(target.get());
    // Without a stamp nothing is made, and an existing image stays.
    painter.SetStampBlendStyle(StrokeParameters::eMarker);
    painter.applyLowOrderBitsRule(false, true);
    EXPECT_EQ(painter.GetLowOrderBitImage(), nullptr);
    painter.applyLowOrderBitsRule(true, false);
    // This is a plain pointer without a reference of its own. It serves for comparison and reading
    // while the painter holds the image, and must not be used after the last rule call below,
    // which makes the painter let go.
    ilSmartImage* low = painter.GetLowOrderBitImage();
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->getNumChans(), 4);
    ASSERT_EQ(low->getTile3D(7, 7, 0, 1, 1, 1, &pixel), 0);
    EXPECT_EQ(pixel, 0x7F7F7F7Fu);
    // Changing the style alone does not touch the image; it takes effect when the rule next runs
    // with a true first flag and a false second one.
    painter.SetStampBlendStyle(StrokeParameters::ePaint);
    painter.applyLowOrderBitsRule(false, false);
    EXPECT_EQ(painter.GetLowOrderBitImage(), low);
    painter.applyLowOrderBitsRule(true, true); // a deferred opacity keeps it
    EXPECT_EQ(painter.GetLowOrderBitImage(), low);
    painter.applyLowOrderBitsRule(true, false);
    EXPECT_EQ(painter.GetLowOrderBitImage(), nullptr);

    // A begun operation leaves a painter without a stamp as it is.
    painter.SetLowOrderBitImage(made.get());
    painter.BeginOperation();
    EXPECT_EQ(painter.GetLowOrderBitImage(), made.get());
    painter.EndOperation();
    // One reference belongs to the test's holder and one to the painter. Setting the same image
    // again must still leave 2: taking a reference without giving back the old one would show 3.
    EXPECT_EQ(made.get()->getRefCount(), 2);
    painter.SetLowOrderBitImage(made.get());
    EXPECT_EQ(made.get()->getRefCount(), 2);
}

// The buffer is reused while the request fits in both directions and replaced once it does not.
// Its contents do not survive a prepare call, so anything needed from it must be read before the
// next one.
TEST(SoftPaintOps, StampSourceLowBytesGrowAndAreCleared)
{
    SoftPaintOpsProbe painter(nullptr);
    painter.prepareStampSourceLowBytes(5, 3);
    ilSPMemoryImg* bytes = painter.getStampSourceLowBytes();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->getWidth(), 5);
    EXPECT_EQ(bytes->getNumChans(), 4);
    EXPECT_EQ(bytes->getDataType(), ilChar);
    auto* data = static_cast<std::uint8_t*>(bytes->getDataPtr());
    // Byte 7 lies inside the smaller request as well, whose 4 by 2 pixels of 4 channels take 32
    // bytes, so the next prepare has to clear it.
    data[7] = 9;
    painter.prepareStampSourceLowBytes(4, 2); // fits: kept and cleared
    EXPECT_EQ(painter.getStampSourceLowBytes(), bytes);
    EXPECT_EQ(data[7], 0);
    // Width 6 exceeds the 5 held, so the buffer must grow although height 2 would fit in 3. The
    // test fetches the image afresh afterwards, because the earlier pointers belong to the old
    // size.
    painter.prepareStampSourceLowBytes(6, 2);
    EXPECT_EQ(painter.getStampSourceLowBytes()->getWidth(), 6);
}

// Checks just the choice of route; no pixels are blended. The row lengths, channel counts, mask
// and coverage are arguments, while the factors, style, alpha image and mask-blend switch come
// from the painter's state.
TEST(SoftPaintOps, DispatchRoutesByPixelTypesMaskAndState)
{
    // Rows that satisfy several conditions fix the precedence. The first has marker style, an
    // alpha image and mask blending, yet its partial mask wins and gives the general route. With a
    // full mask, mask blending then wins over the marker style.
    const struct {
        const char* name;
        BlendFactor sf, df;
        StrokeParameters::EStampBlendStyle style;
        bool alphaImage, maskBlend;
        // A destination row length of 0 forces the general route even with mask blending on. A
        // source row length of 0 does not: the marker and paint rows both use it.
        int dstRow, dstChannels;
        std::uint32_t mask;
        int srcRow, srcChannels;
        // Coverage separates two routes for the same factors: source alpha with one minus source
        // alpha is paint when coverage is given and the factors route when it is not.
        bool coverage;
        SoftPaintOps::BlendRoute route;
    } cases[] = {
        {"partial mask", eBlendOne, eBlendZero, StrokeParameters::eMarker, true, true, 128, 4, 0x00FFFFFFu, 128, 4, true,
         SoftPaintOps::eRouteGeneral},
        {"row length 0", eBlendOne, eBlendZero, StrokeParameters::ePaint, false, true, 0, 4, ~0u, 128, 4, false,
         SoftPaintOps::eRouteGeneral},
        {"mask blend", eBlendOne, eBlendZero, StrokeParameters::eMarker, true, true, 128, 4, ~0u, 128, 1, false,
         SoftPaintOps::eRouteMaskBlend},
        {"marker", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, StrokeParameters::eMarker, true, false, 128, 4, ~0u, 0, 4,
         true, SoftPaintOps::eRouteMarker},
        {"marker without an alpha image paints", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, StrokeParameters::eMarker,
         false, false, 128, 4, ~0u, 0, 4, true, SoftPaintOps::eRoutePaint},
        {"acrylic", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, StrokeParameters::eAcrylic, true, false, 128, 4, ~0u, 9, 4,
         true, SoftPaintOps::eRouteSmudge},
        {"colourless", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, StrokeParameters::eMarkerColorless, true, false, 128, 4,
         ~0u, 9, 4, true, SoftPaintOps::eRouteMarkerColorless},
        {"(6, 1) with coverage", eBlendSrcAlpha, eBlendOne, StrokeParameters::ePaint, false, false, 128, 4, ~0u, 0, 4,
         true, SoftPaintOps::eRouteGeneral},
        {"(6, 7) without coverage", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, StrokeParameters::ePaint, false, false, 128,
         4, ~0u, 0, 4, false, SoftPaintOps::eRouteFactors},
        {"over", eBlendOne, eBlendOneMinusSrcAlpha, StrokeParameters::ePaint, false, false, 128, 4, ~0u, 128, 4, false,
         SoftPaintOps::eRouteFactors},
        {"erase by a mask", eBlendZero, eBlendOneMinusSrcAlpha, StrokeParameters::ePaint, false, false, 128, 4, ~0u,
         128, 1, false, SoftPaintOps::eRouteEraseFromMask},
        {"colour from a mask", eBlendOne, eBlendOneMinusSrcAlpha, StrokeParameters::ePaint, false, false, 128, 4, ~0u,
         128, 1, false, SoftPaintOps::eRouteGeneral},
        {"one-channel paint", eBlendSrcAlpha, eBlendOneMinusSrcAlpha, StrokeParameters::ePaint, false, false, 128, 1,
         ~0u, 0, 4, true, SoftPaintOps::eRouteOneChannelPaint},
        {"one-channel over from colour", eBlendOne, eBlendOneMinusSrcAlpha, StrokeParameters::ePaint, false, false, 128,
         1, ~0u, 0, 4, true, SoftPaintOps::eRouteGeneral},
        {"both one channel", eBlendZero, eBlendSrcAlpha, StrokeParameters::ePaint, false, false, 128, 1, ~0u, 128, 1,
         false, SoftPaintOps::eRouteOneChannel},
        {"three channels", eBlendOne, eBlendZero, StrokeParameters::ePaint, false, false, 128, 3, ~0u, 128, 4, false,
         SoftPaintOps::eRouteGeneral},
    };
    PainterHeld<ilSPMemoryImg> alpha(softMemory(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh painter for each row keeps the style, alpha image and mask-blend switch of one
        // case from leaking into the next.
        SoftPaintOps painter(nullptr);
        painter.blend_func(c.sf, c.df);
        painter.SetStampBlendStyle(c.style);
        painter.src_alpha_img(c.alphaImage ? alpha.get() : nullptr);
        painter.SetMaskBlend(c.maskBlend);
        EXPECT_EQ(painter.blendRoute_(c.dstRow, c.dstChannels, c.mask, c.srcRow, c.srcChannels, c.coverage), c.route);
    }
}
