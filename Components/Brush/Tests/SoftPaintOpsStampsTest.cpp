// The software painter's stamps: the choice of implementation, the list and stream draws, the
// brush clipping rectangle, the symmetric copies and the dab cache reset.

#include "FeedbackStampImpl.h"
#include "ILStampImpl.h"
#include "ImagePaintObj.h"
#include "PainterTestSupport.h"
#include "SepILStampImpl.h"
#include "SoftPaintOps.h"
#include "StampDrawContext.h"
#include "StrokeTestSupport.h"

#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Builds a paged image from a pixel of four zero bytes, so that a page nobody has painted starts
// out transparent. The caller takes the new image over; the fixture hands it to a PainterHeld.
ilSmartImage* stampsPaged()
{
    std::uint32_t zero = 0;
    return new ilSmartImage(ilPixel(ilUChar, 4, &zero));
}

class PointList : public PaintOps::PointStream {
public:
    explicit PointList(std::vector<PaintOps::Point> points) : m_points(std::move(points)) {}
    int next(PaintOps::Point& p) override
    {
        // The end of the list is reported with 0 and leaves p untouched. The position never goes
        // back, so a list serves one draw and each case below builds a new one.
        if (m_at >= m_points.size())
            return 0;
        p = m_points[m_at++];
        return 1;
    }

private:
    std::vector<PaintOps::Point> m_points;
    std::size_t m_at = 0;
};

// The painter takes the feedback as a plain function pointer, which cannot carry a list along, so
// the recorded dabs live at namespace scope. SetUp clears them, and a test with several cases must
// clear them between cases.
std::vector<std::pair<float, float>> stampsFeedback;
void stampsRecord(float x, float y, float, float, float, float) { stampsFeedback.emplace_back(x, y); }

// A paint manager with symmetry, offsets and a half-canvas limit on the Y symmetry.
class SymmetricCanvas : public StampDrawContext {
public:
    Geometry geometry() const override { return g; }
    // Only points strictly right of the centre are refused. With a width of 1000, a point at x =
    // 500 still passes and one at 600 does not.
    bool isValidPointForYSymmetry(float x, float) const override { return !(limitYSymmetry && x > g.width / 2); }
    Geometry g;
    bool limitYSymmetry = false;
};

} // namespace

class SoftPaintOpsStampsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dab cache, the recorded dabs and the drawn flag outlive a test. Without this reset
        // the counts and flags checked below would depend on which tests ran before.
        ILStampImpl::reset_cache();
        stampsFeedback.clear();
        StampDrawContext::sGet().clearDabsDrawn();
    }
    void TearDown() override
    {
        // A test may have installed a canvas that is a local of its body and is gone by now, so
        // the pointer must be dropped before anything asks the context again.
        StampDrawContext::sInstall(nullptr);
        SoftPaintOps::SingleColorStamp_ = 1;
    }

    // The image is declared before the painter that points to it, so it is built first and
    // destroyed last.
    PainterHeld<ilSmartImage> image{stampsPaged()};
    SoftPaintOps painter{image.get()};
};

TEST_F(SoftPaintOpsStampsTest, WithoutAStampNothingDraws)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    EXPECT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    EXPECT_EQ(painter.get_stamp(), stamp.get());
    // One count belongs to the test's reference and one to the painter. Setting a null stamp gives
    // the painter's count back, and its return value 0 tells that no stamp is in place.
    EXPECT_EQ(stamp->getRefCount(), 2);
    EXPECT_EQ(painter.set_stamp(nullptr, nullptr), 0);
    EXPECT_EQ(stamp->getRefCount(), 1);
    EXPECT_EQ(painter.currentStampImpl(), nullptr);
    const PaintOps::Point p(10, 10);
    EXPECT_EQ(painter.draw_stamps(&p, 1, nullptr), -1);
    PointList stream({p});
    EXPECT_EQ(painter.draw_stamps(stream, nullptr), -1);
    EXPECT_FALSE(StampDrawContext::sGet().dabsDrawn());
}

TEST_F(SoftPaintOpsStampsTest, TheStampChoosesItsImplementation)
{
    aw::Reference<ImagePaintObj> tip(new ImagePaintObj(new ilSPMemoryImg(ilSize(8, 8, 1, 1), ilUChar, ilInterleaved)));
    aw::Reference<ImagePaintObj> texture(new ImagePaintObj(new ilSPMemoryImg(ilSize(8, 8, 1, 4), ilUChar, ilInterleaved)));
    enum Kind { ePlain,
                eSep,
                eFeedback };
    // The expected choices follow an order. A feedback function selects the feedback form.
    // Sampling from the canvas selects the separate form even with a texture, while a texture
    // alone selects the plain form even when the separate one is forced. A tip selects the plain
    // form only for paint and oil painting without forcing; what remains is separate.
    const struct {
        const char* name;
        bool mask;
        bool textured;
        bool sampled;
        bool force;
        StrokeParameters::EStampBlendStyle style;
        bool feedback;
        Kind expected;
    } cases[] = {
        {"one colour", false, false, false, false, StrokeParameters::ePaint, false, eSep},
        {"one colour with a tip", true, false, false, false, StrokeParameters::ePaint, false, ePlain},
        {"one colour with a tip, forced", true, false, false, true, StrokeParameters::ePaint, false, eSep},
        {"one colour with a tip, marker", true, false, false, false, StrokeParameters::eMarker, false, eSep},
        {"one colour with a tip, colourless", true, false, false, false, StrokeParameters::eMarkerColorless, false, eSep},
        {"oil painting counts as paint", true, false, false, false, StrokeParameters::eOilPainting, false, ePlain},
        {"texture", false, true, false, true, StrokeParameters::ePaint, false, ePlain},
        {"sampled", false, true, true, false, StrokeParameters::ePaint, false, eSep},
        {"feedback", false, false, false, false, StrokeParameters::ePaint, true, eFeedback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own painter, because the forced flag and the blend style would
        // otherwise carry over into the next case.
        SoftPaintOps p(image.get());
        aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
        if (c.mask)
            stamp->set_stamp_mask(tip.get());
        if (c.textured)
            stamp->set_source(texture.get());
        if (c.sampled)
            stamp->set_method(eSrcToStampCanvas);
        p.forceSepIl(c.force);
        p.SetStampBlendStyle(c.style);
        EXPECT_EQ(p.set_stamp(stamp.get(), c.feedback ? &stampsRecord : nullptr), 1);
        StampImpl* expected = c.expected == ePlain ? static_cast<StampImpl*>(p.plainStampImpl())
                              : c.expected == eSep ? static_cast<StampImpl*>(p.sepStampImpl())
                                                   : static_cast<StampImpl*>(p.feedbackStampImpl());
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(p.currentStampImpl(), expected);
        EXPECT_TRUE(expected->implementing(stamp.get()));
    }

    // Switching implementations leaves the old one without the stamp.
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    ASSERT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    SepILStampImpl* sep = painter.sepStampImpl();
    ASSERT_EQ(painter.currentStampImpl(), sep);
    // The same stamp comes back with a tip, which moves it from the separate to the plain
    // implementation, as in the second row of the table.
    stamp->set_stamp_mask(tip.get());
    ASSERT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    EXPECT_EQ(painter.currentStampImpl(), painter.plainStampImpl());
    EXPECT_FALSE(sep->implemented());
}

TEST_F(SoftPaintOpsStampsTest, ListDrawJoinsTheDabsIntoTheModifiedRectangle)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    stamp->set_stamp_mask(nullptr);
    ASSERT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    // The query below asks for what changed since the last reset, so the reset must come before
    // the draw.
    painter.reset_tile_modified();
    const PaintOps::Point points[2] = {{20.5f, 20.5f}, {40.5f, 30.5f}};
    EXPECT_EQ(painter.draw_stamps(points, 2, nullptr), 0);
    EXPECT_TRUE(StampDrawContext::sGet().dabsDrawn());
    ilTile modified;
    ASSERT_TRUE(painter.tile_modified(modified, eModifiedSinceReset, 0, 0));
    // Two shifted 8 by 8 dabs (7 plus one), centred on pixels 20 and 40.
    EXPECT_EQ(modified.x, 17);
    EXPECT_EQ(modified.y, 17);
    // The dab at pixel 40 starts three pixels before it, at 37, and is 8 wide, so the joined
    // rectangle ends at 45. In y the lower dab starts at 27 and ends at 35.
    EXPECT_EQ(modified.x + modified.nx, 45);
    EXPECT_EQ(modified.y + modified.ny, 35);
    // Drawing no points with a stamp in place is a success and returns 0, unlike a draw without a
    // stamp, which returns -1.
    EXPECT_EQ(painter.draw_stamps(points, 0, nullptr), 0);
}

TEST_F(SoftPaintOpsStampsTest, StreamDrawsInsideTheBrushClippingRectangle)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    ASSERT_EQ(painter.set_stamp(stamp.get(), &stampsRecord), 1);
    painter.SetBrushClippingRect(ilTile(0, 0, 0, 100, 50, 1));
    // The rectangle's edges belong to it on all sides: (100, 50) and (0, 0) are drawn, while a
    // hundredth of a pixel beyond an edge drops the point. The feedback reports each point less
    // half a pixel, hence 99.5 for 100.
    PointList stream({{100.0f, 50.0f}, {100.01f, 20.0f}, {20.0f, 50.01f}, {0.0f, 0.0f}, {-0.01f, 3.0f}});
    EXPECT_EQ(painter.draw_stamps(stream, nullptr), 0);
    const std::vector<std::pair<float, float>> expected = {{99.5f, 49.5f}, {-0.5f, -0.5f}};
    EXPECT_EQ(stampsFeedback, expected);
    EXPECT_TRUE(StampDrawContext::sGet().dabsDrawn());
    PointList empty({});
    StampDrawContext::sGet().clearDabsDrawn();
    EXPECT_EQ(painter.draw_stamps(empty, nullptr), 0);
    EXPECT_FALSE(StampDrawContext::sGet().dabsDrawn());
}

TEST_F(SoftPaintOpsStampsTest, SymmetricCopiesMirrorAboutTheCanvasCentre)
{
    SymmetricCanvas canvas;
    StampDrawContext::sInstall(&canvas);
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    ASSERT_EQ(painter.set_stamp(stamp.get(), &stampsRecord), 1);
    // The dabs are compared in order: the point, its copy mirrored in x, the one mirrored in y,
    // then both. Y symmetry mirrors x, 1000 - 100 - 0.5 = 899.5, and X symmetry mirrors y, 800 -
    // 50 - 0.5 = 749.5. The offsets 7 and 20 are each taken off twice, which leaves 695.5.
    const struct {
        const char* name;
        StampDrawContext::Geometry g;
        std::vector<std::pair<float, float>> dabs;
    } cases[] = {
        {"both", {1000, 800, 0, 0, 0, 0, true, true}, {{99.5f, 49.5f}, {899.5f, 49.5f}, {99.5f, 749.5f}, {899.5f, 749.5f}}},
        {"Y only", {1000, 800, 0, 0, 0, 0, false, true}, {{99.5f, 49.5f}, {899.5f, 49.5f}}},
        {"X only, offsets", {1000, 800, 5, 7, 10, 20, true, false}, {{99.5f, 49.5f}, {99.5f, 749.5f - 14.0f - 40.0f}}},
        {"none", {1000, 800, 0, 0, 0, 0, false, false}, {{99.5f, 49.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.g = c.g;
        stampsFeedback.clear();
        PointList stream({{100.0f, 50.0f}});
        EXPECT_EQ(painter.draw_stamps(stream, nullptr), 0);
        EXPECT_EQ(stampsFeedback, c.dabs);
    }
    // A point beyond the centre line of a limited symmetric stroke is refused, mirror and all.
    canvas.g = {1000, 800, 0, 0, 0, 0, false, true};
    canvas.limitYSymmetry = true;
    stampsFeedback.clear();
    // The limit looks at the point itself and not at its copy. The point at 600 goes together with
    // its mirror, though that would land in the allowed half, while the point at 100 keeps its
    // mirror at 899.5.
    PointList stream({{600.0f, 50.0f}, {100.0f, 50.0f}});
    EXPECT_EQ(painter.draw_stamps(stream, nullptr), 0);
    const std::vector<std::pair<float, float>> expected = {{99.5f, 49.5f}, {899.5f, 49.5f}};
    EXPECT_EQ(stampsFeedback, expected);
}

TEST_F(SoftPaintOpsStampsTest, ExtraPrecisionFollowsTheStamp)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    ASSERT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    painter.BeginOperation();
    painter.EndOperation();
    EXPECT_EQ(painter.GetLowOrderBitImage(), nullptr);
    stamp->set_opacity(0.2f, 0.2f, true); // deferred
    const PaintOps::Point p(30.0f, 30.0f);
    ASSERT_EQ(painter.draw_stamps(&p, 1, nullptr), 0); // the list form prepares it
    ASSERT_NE(painter.GetLowOrderBitImage(), nullptr);
    // The low-order image follows the deferred flag in both directions: once the opacity is no
    // longer deferred, the next operation drops the image again.
    stamp->set_opacity(0.2f, 0.2f, false);
    painter.BeginOperation();
    painter.EndOperation();
    EXPECT_EQ(painter.GetLowOrderBitImage(), nullptr);

    // In the smudge style the separate source's low bytes take the source's size.
    painter.SetStampBlendStyle(StrokeParameters::eSmudge);
    stamp->setMaxRadius(10.0f);
    ASSERT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    ASSERT_NE(painter.sepStampImpl(), nullptr);
    // The source must exist before the operation begins, since its low bytes are sized after it. A
    // maximum radius of 10 gives a width of 22, as 3 gives 8 in the next test: twice the radius
    // plus two.
    painter.sepStampImpl()->make_src_img_(-1);
    painter.BeginOperation();
    painter.EndOperation();
    ASSERT_NE(painter.getStampSourceLowBytes(), nullptr);
    EXPECT_EQ(painter.getStampSourceLowBytes()->getWidth(), 22);
    // The smudge style needs the low-order image by itself, as the stamp's opacity is not deferred
    // here.
    EXPECT_NE(painter.GetLowOrderBitImage(), nullptr);
}

TEST_F(SoftPaintOpsStampsTest, StampSourceOperationsGoToTheSeparateSource)
{
    // No stamp has been set yet, so there is no separate source: the getter returns an empty
    // reference, and the other two calls must do nothing.
    EXPECT_FALSE(painter.GetStampSourceImage());
    painter.CleanStampSourceImage();                             // nothing to clean
    painter.SetStampSourceImage(aw::Reference<ilSPMemoryImg>()); // nothing to set
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    stamp->setMaxRadius(3.0f);
    ASSERT_EQ(painter.set_stamp(stamp.get(), nullptr), 1);
    aw::Reference<ilSPMemoryImg> source = painter.GetStampSourceImage();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getWidth(), 8);
    painter.CleanStampSourceImage();
    // The value starts at 1, so a read that left it alone could not pass for a cleaned pixel.
    std::uint32_t px = 1;
    ASSERT_EQ(source->getTile3D(0, 0, 0, 1, 1, 1, &px), 0);
    EXPECT_EQ(px, 0u);
}

TEST_F(SoftPaintOpsStampsTest, ResetEmptiesTheDabCacheAndTheStampTransform)
{
    // This painter is held by an explicit ref and unref pair instead of the fixture.
    PaintOps* owner = new PaintOps(image.get(), 1);
    owner->ref();
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    stamp->setMaxRadius(3.0f);
    ASSERT_EQ(owner->set_stamp(stamp.get(), nullptr), 1);
    // The transform is set on the test's own stamp, and reset must turn that very object back to
    // the identity.
    stamp->set_xform(Matrix2D{2.0f, 0.0f, 0.0f, 2.0f});
    const PaintOps::Point p(30.0f, 30.0f);
    ASSERT_EQ(owner->draw_stamps(&p, 1, nullptr), 0);
    // The cache was emptied in SetUp, so the one entry comes from this draw, and the 0 after the
    // reset shows that it was removed.
    EXPECT_EQ(ILStampImpl::cache_().count(), 1);
    owner->reset();
    EXPECT_EQ(ILStampImpl::cache_().count(), 0);
    EXPECT_TRUE(stamp->get_xform().isIdentity());
    owner->unref();
}
