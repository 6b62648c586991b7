// The separate-source stamp: coverage shift, source images, the painter's factors around a dab,
// change notifications, the feedback stamp, and small dabs painted straight into their page.

#include "SepILStampImpl.h"
#include "BlendDither.h"
#include "FeedbackStampImpl.h"
#include "FigureStrokeTestSupport.h"
#include "FltInterpolate2D.h"
#include "ILStampImg.h"
#include "ILStampImpl.h"
#include "ImagePaintObj.h"
#include "PainterTestSupport.h"
#include "Poly1D.h"
#include "SoftPaintOps.h"
#include "SolidProfile.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "StrokeTestSupport.h"

#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

ilSmartImage* sepPaged()
{
    std::uint32_t zero = 0;
    return new ilSmartImage(ilPixel(ilUChar, 4, &zero));
}

// A four-channel in-memory image whose pixel (x, y) is (x, y, 7, 255).
ilSPMemoryImg* sepGradient(int w, int h)
{
    auto* img = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y * w + x)] = 0xFF070000u | (std::uint32_t(y & 255) << 8) | std::uint32_t(x & 255);
    EXPECT_EQ(img->setTile3D(0, 0, 0, w, h, 1, px.data()), 0);
    return img;
}

// Sum and horizontal centroid of a one-channel image.
struct Mass {
    double sum = 0, cx = 0, cy = 0;
};
Mass sepMass(ilImage* img)
{
    const int w = img->getWidth(), h = img->getHeight();
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
    EXPECT_EQ(img->getTile3D(0, 0, 0, w, h, 1, px.data()), 0);
    Mass m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = px[static_cast<std::size_t>(y * w + x)];
            m.sum += v;
            m.cx += v * x;
            m.cy += v * y;
        }
    m.cx /= m.sum;
    m.cy /= m.sum;
    return m;
}

struct FeedbackCall {
    float x, y, radius, opacity, squish, angle;
};
std::vector<FeedbackCall> sepFeedbackCalls;
void sepRecordFeedback(float x, float y, float radius, float opacity, float squish, float angle)
{
    sepFeedbackCalls.push_back({x, y, radius, opacity, squish, angle});
}

} // namespace

class SepILStampImplTest : public ::testing::Test {
protected:
    void SetUp() override { ILStampImpl::reset_cache(); }
    void TearDown() override { SoftPaintOps::SingleColorStamp_ = 1; }

    PainterHeld<ilSmartImage> image{sepPaged()};
    SoftPaintOps painter{image.get()};
};

TEST_F(SepILStampImplTest, SmallCoveragesMoveByTheirSubPixelOffset)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eAirbrush);
    SepILStampImpl impl(stamp.get(), painter);
    ASSERT_TRUE(impl.implemented());
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(10.0f, 10.0f, t), 0);
    ILStampImg* coverage = ILStampImpl::cache_().mostRecent()->image();
    ASSERT_EQ(coverage->getNumChans(), 1);
    ASSERT_EQ(coverage->getWidth(), 9);
    ASSERT_NE(impl.shiftedCoverage(), nullptr);
    EXPECT_EQ(impl.shiftedCoverage()->getWidth(), 10); // one column and one row larger
    EXPECT_EQ(impl.shiftedCoverage()->getHeight(), 10);
    EXPECT_EQ(t, ilTile(6, 6, 0, 10, 10, 0));
    const Mass dab = sepMass(coverage);
    const Mass still = sepMass(impl.shiftedCoverage());
    EXPECT_NEAR(still.cx, dab.cx, 0.01);
    EXPECT_NEAR(still.sum, dab.sum, dab.sum * 0.01);

    // 10.25: bx = 63, a quarter of a pixel along x; y stays.
    ASSERT_EQ(impl.put(10.25f, 10.0f, t), 0);
    const Mass moved = sepMass(impl.shiftedCoverage());
    EXPECT_NEAR(moved.cx - still.cx, 63.0 / 255.0, 0.01);
    EXPECT_NEAR(moved.cy, still.cy, 0.01);
    ASSERT_EQ(impl.put(10.0f, 10.75f, t), 0);
    EXPECT_NEAR(sepMass(impl.shiftedCoverage()).cy - still.cy, 191.0 / 255.0, 0.01);
    EXPECT_EQ(ILStampImpl::cache_().count(), 1); // one coverage for every offset
}

// Every shifted pixel against the mix written out per pixel: the coverage padded with a zero
// border, each output pixel (i, j) the padded pixels (i, j), (i, j + 1), (i + 1, j) and
// (i + 1, j + 1) weighted (bx + 1, 255 - bx) across and (by + 1, 255 - by) down, the across
// mix kept in 16 bits and the whole shifted right by 16. Sides around the group widths of the
// vector code, odd and even, up to the largest shifted dab; offsets at both ends and between.
TEST_F(SepILStampImplTest, ShiftedCoverageIsTheWeightedMixOfItsFourNeighbours)
{
    const float radii[] = {0.6f, 2.0f, 3.0f, 3.5f, 4.0f, 5.0f, 7.5f, 8.0f, 12.0f, 30.0f, 63.0f};
    const float offsets[][2] = {{0.0f, 0.0f}, {0.999f, 0.0f}, {0.0f, 0.999f}, {0.25f, 0.75f}, {0.6f, 0.3f}, {0.999f, 0.999f}};
    for (float radius : radii) {
        aw::Reference<Stamp> stamp = strokeColorStamp(radius, BrushProfile::eAirbrush);
        SepILStampImpl impl(stamp.get(), painter);
        ASSERT_TRUE(impl.implemented());
        (void)impl.begin_put();
        for (const auto& o : offsets) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " offset " << o[0] << ", " << o[1]);
            ilTile t;
            const float x = 300.0f + o[0], y = 300.0f + o[1];
            ASSERT_EQ(impl.put(x, y, t), 0);
            ILStampImg* coverage = ILStampImpl::cache_().mostRecent()->image();
            const int w = coverage->getWidth(), h = coverage->getHeight();
            std::vector<std::uint8_t> in(static_cast<std::size_t>(w * h));
            ASSERT_EQ(coverage->getTile3D(0, 0, 0, w, h, 1, in.data()), 0);
            ASSERT_NE(impl.shiftedCoverage(), nullptr);
            ASSERT_EQ(impl.shiftedCoverage()->getWidth(), w + 1);
            ASSERT_EQ(impl.shiftedCoverage()->getHeight(), h + 1);
            std::vector<std::uint8_t> got(static_cast<std::size_t>((w + 1) * (h + 1)));
            ASSERT_EQ(impl.shiftedCoverage()->getTile3D(0, 0, 0, w + 1, h + 1, 1, got.data()), 0);
            const unsigned bx = static_cast<unsigned>((x - std::floor(x)) * 255.0f);
            const unsigned by = static_cast<unsigned>((y - std::floor(y)) * 255.0f);
            const auto padded = [&](int i, int j) -> unsigned {
                return i >= 1 && i <= h && j >= 1 && j <= w ? in[static_cast<std::size_t>((i - 1) * w + j - 1)] : 0u;
            };
            int wrong = 0;
            for (int i = 0; i <= h; ++i)
                for (int j = 0; j <= w; ++j) {
                    const unsigned above = (padded(i, j) * (bx + 1) + padded(i, j + 1) * (255 - bx)) & 0xFFFFu;
                    const unsigned below = (padded(i + 1, j) * (bx + 1) + padded(i + 1, j + 1) * (255 - bx)) & 0xFFFFu;
                    const unsigned expected = (above * (by + 1) + below * (255 - by)) >> 16;
                    wrong += got[static_cast<std::size_t>(i * (w + 1) + j)] != expected;
                }
            EXPECT_EQ(wrong, 0) << w << " x " << h;
        }
    }
}

namespace {

// A stroke of 80 samples over a 640 x 640 figure that crosses many page borders, its pixels and
// the dither counter after it; the painter's state set by the case.
struct DirectCase {
    float radius;
    bool softEdge;
    int mode; // 0: paint over (application mode 0); 1: the painter's own factors; 2: over with
              // the alpha locked; 3: the marker style
};
FigureStrokeResult directStroke(const DirectCase& c)
{
    constexpr int kSide = 640;
    resetFigureStrokeState();
    std::uint32_t fill = 0x40102030u;
    PainterHeld<ilSmartImage> layer(new ilSmartImage(ilPixel(ilUChar, 4, &fill)));
    aw::Reference<PaintOps> painter(new PaintOps(layer.get(), 1));
    if (c.mode != 1)
        painter->set_application_mode(0, nullptr);
    if (c.mode == 2)
        painter->SetChannelLock(1);
    if (c.mode == 3)
        painter->SetStampBlendStyle(StrokeParameters::eMarker);
    painter->SetBrushClippingRect(ilTile(0, 0, 0, kSide, kSide, 1));
    paintFigureStroke(painter.get(), FigureStroke{kSide, 0.4, 80, c.radius, c.softEdge, 1.0});
    return figureStrokeResult(layer.get(), kSide);
}

} // namespace

// Shifted dabs of one colour go straight to the pages they lie in; the page walk takes the
// rest. Either way every pixel and the dither counter come out as through the walk alone.
TEST(SepILStampImplDirect, DabsStraightIntoTheirPagesLeaveTheWalksBytes)
{
    // Radius 60 makes dabs of 121 pixels a side: most of them meet one or two page borders.
    const DirectCase cases[] = {
        {1.5f, false, 0}, {3.0f, true, 0}, {5.0f, true, 0}, {5.0f, false, 1}, {9.0f, true, 2},
        {5.0f, true, 3},  {20.0f, false, 0}, {30.0f, true, 0}, {60.0f, true, 0},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << (c.softEdge ? " soft" : " hard") << " mode "
                                        << c.mode);
        SoftPaintOps::DirectDabs = false;
        const FigureStrokeResult walked = directStroke(c);
        SoftPaintOps::DirectDabs = true;
        const std::int64_t before = SoftPaintOps::DirectDabsPainted;
        const FigureStrokeResult direct = directStroke(c);
        // The marker style blends into a low-order image: its dabs all take the walk.
        if (c.mode == 3)
            EXPECT_EQ(SoftPaintOps::DirectDabsPainted, before);
        else
            EXPECT_GT(SoftPaintOps::DirectDabsPainted - before, c.radius > 50.0f ? 0 : 50);
        std::size_t painted = 0, differing = 0;
        for (std::size_t i = 0; i < walked.pixels.size(); ++i) {
            painted += walked.pixels[i] != 0x40102030u;
            differing += direct.pixels[i] != walked.pixels[i];
        }
        EXPECT_GT(painted, 500u);
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(direct.ditherCounter, walked.ditherCounter);
    }
}

TEST_F(SepILStampImplTest, CoveragesAbove127AreNotShifted)
{
    const struct {
        float radius;
        int side;
        int modified;
    } cases[] = {{63.0f, 127, 128}, {64.0f, 129, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        aw::Reference<Stamp> stamp = strokeColorStamp(c.radius, BrushProfile::eHardSolid);
        SepILStampImpl impl(stamp.get(), painter);
        (void)impl.begin_put();
        ilTile t;
        ASSERT_EQ(impl.put(200.5f, 200.5f, t), 0);
        EXPECT_EQ(ILStampImpl::cache_().mostRecent()->image()->getWidth(), c.side);
        EXPECT_EQ(t.nx, c.modified);
        EXPECT_EQ(impl.shiftedCoverage() != nullptr, c.modified != c.side);
    }
}

TEST_F(SepILStampImplTest, OneColourAndTextureSources)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(6.0f, BrushProfile::eHardSolid);
    stamp->setMaxRadius(20.0f);
    SoftPaintOps::SingleColorStamp_ = 0;
    SepILStampImpl impl(stamp.get(), painter);
    ASSERT_NE(impl.oneColorSource(), nullptr);
    EXPECT_EQ(impl.sourceImage(), impl.oneColorSource());
    EXPECT_EQ(impl.getStampWidth(), 42);
    EXPECT_EQ(impl.getStampHeight(), 42);
    EXPECT_EQ(SoftPaintOps::SingleColorStamp_, 1);
    EXPECT_EQ(impl.dabSourceBuffer(), nullptr);
    // The coverage stamp paints the constant full value through the stamp's shape.
    ASSERT_NE(impl.coverageStamp(), nullptr);
    EXPECT_EQ(impl.coverageStamp()->get_source(), impl.coverageSource());
    EXPECT_EQ(impl.coverageStamp()->get_radius(), 6.0f);

    // A new colour keeps the one-colour source (it follows its input).
    stamp->set_color(0.0f, 0.0f, 1.0f, 1.0f);
    std::uint32_t px = 0;
    ASSERT_EQ(impl.sourceImage()->getTile3D(41, 41, 0, 1, 1, 1, &px), 0);
    EXPECT_EQ(px, 0xFFFF0000u);

    aw::Reference<ImagePaintObj> texture(new ImagePaintObj(sepGradient(32, 32)));
    stamp->set_source(texture.get());
    EXPECT_EQ(SoftPaintOps::SingleColorStamp_, 0);
    EXPECT_EQ(impl.oneColorSource(), nullptr);
    EXPECT_EQ(impl.sourceImage(), texture->image(0, 0));
    ASSERT_NE(impl.dabSourceBuffer(), nullptr);
    EXPECT_EQ(impl.dabSourceBuffer()->getWidth(), SepILStampImpl::kDabSourceSide);
    EXPECT_EQ(impl.dabSourceBuffer()->getNumChans(), 4);

    // A texture dab is not shifted: the dab is the coverage's size.
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(50.25f, 50.25f, t), 0);
    EXPECT_EQ(t.nx, ILStampImpl::cache_().mostRecent()->image()->getWidth());
}

TEST_F(SepILStampImplTest, TexturesAreScaledToTheDabAndTurnedInStepsOfThreeDegrees)
{
    // A 16 by 16 texture whose red is x * 16 and green y * 16, on a dab of diameter 16.
    auto* tex = new ilSPMemoryImg(ilSize(16, 16, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint32_t> px(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px[static_cast<std::size_t>(y * 16 + x)] = 0xFF000000u | std::uint32_t(y * 16) << 8 | std::uint32_t(x * 16);
    ASSERT_EQ(tex->setTile3D(0, 0, 0, 16, 16, 1, px.data()), 0);
    aw::Reference<ImagePaintObj> texture(new ImagePaintObj(tex));
    aw::Reference<Stamp> stamp = strokeColorStamp(8.0f, BrushProfile::eHardSolid);
    stamp->set_source(texture.get());
    SepILStampImpl impl(stamp.get(), painter);
    (void)impl.begin_put();
    ilTile t;
    const struct {
        float angle;
        int turn;
    } cases[] = {{0.0f, 0}, {1.4f, 0}, {4.0f, 3}, {-4.6f, -6}, {90.0f, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        stamp->set_angle(c.angle);
        ASSERT_EQ(impl.put(64.5f, 64.5f, t), 0);
        EXPECT_EQ(impl.textureTurn(), c.turn);
    }
    // Turned a quarter: red now runs along y, green along x.
    const auto at = [&](int x, int y) {
        std::uint32_t v = 0;
        EXPECT_EQ(impl.dabSourceBuffer()->getTile3D(x, y, 0, 1, 1, 1, &v), 0);
        return v;
    };
    const int redAlongY = std::abs(int(at(8, 13) & 0xFF) - int(at(8, 3) & 0xFF));
    const int redAlongX = std::abs(int(at(13, 8) & 0xFF) - int(at(3, 8) & 0xFF));
    EXPECT_GT(redAlongY, 120);
    EXPECT_LT(redAlongX, 20);
    // Unturned: the other way round.
    stamp->set_angle(0.0f);
    ASSERT_EQ(impl.put(64.5f, 64.5f, t), 0);
    EXPECT_LT(std::abs(int(at(8, 13) & 0xFF) - int(at(8, 3) & 0xFF)), 20);
    EXPECT_GT(std::abs(int(at(13, 8) & 0xFF) - int(at(3, 8) & 0xFF)), 120);
}

TEST_F(SepILStampImplTest, TheDabBlendsThroughItsCoverageAndRestoresTheFactors)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    SepILStampImpl impl(stamp.get(), painter);
    ASSERT_EQ(painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha), 0);
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(30.0f, 30.0f, t), 0);
    BlendFactor s = eBlendZero, d = eBlendZero;
    ASSERT_EQ(painter.get_blend_func(s, d), 0);
    EXPECT_EQ(s, eBlendOne);
    EXPECT_EQ(d, eBlendOneMinusSrcAlpha);
    EXPECT_EQ(painter.src_alpha_img(), nullptr);
    std::uint32_t centre = 0, outside = 0;
    ASSERT_EQ(image->getTile3D(30, 30, 0, 1, 1, 1, &centre), 0);
    ASSERT_EQ(image->getTile3D(40, 30, 0, 1, 1, 1, &outside), 0);
    EXPECT_GT(centre & 0xFFu, 240u);         // red ...
    EXPECT_EQ(centre & 0xFFFF00u, 0u);       // ... alone
    EXPECT_EQ(centre >> 24, centre & 0xFFu); // premultiplied opaque red
    EXPECT_EQ(outside, 0u);

    SepILStampImpl none(nullptr, painter);
    EXPECT_EQ(none.put(1.0f, 1.0f, t), -1);
}

TEST_F(SepILStampImplTest, SampledSourcesAreReadUnderTheDab)
{
    aw::Reference<ilSPMemoryImg> canvas(sepGradient(128, 128));
    aw::Reference<ImagePaintObj> under(new ImagePaintObj(canvas.get()));
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid);
    stamp->set_source(under.get());
    stamp->set_method(eSrcToStampCanvas);
    stamp->set_source_offset(3, -2);
    SepILStampImpl impl(stamp.get(), painter);
    EXPECT_EQ(impl.sourceImage(), canvas.get());
    ASSERT_NE(impl.dabSourceBuffer(), nullptr);
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(40.0f, 50.0f, t), 0);
    // The buffer holds the source from (left + 3, top - 2) on.
    std::uint32_t px = 0;
    ASSERT_EQ(impl.dabSourceBuffer()->getTile3D(2, 1, 0, 1, 1, 1, &px), 0);
    EXPECT_EQ(px, 0xFF070000u | (std::uint32_t(t.y - 2 + 1) << 8) | std::uint32_t(t.x + 3 + 2));
    EXPECT_EQ(SoftPaintOps::SingleColorStamp_, 0);
}

TEST_F(SepILStampImplTest, ChangesReachTheCoverageStamp)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    SepILStampImpl impl(stamp.get(), painter);
    Stamp* cov = impl.coverageStamp();
    stamp->set_radius(9.0f);
    stamp->set_angle(45.0f);
    stamp->set_squish(0.5f);
    stamp->set_opacity(0.5f);
    EXPECT_EQ(cov->get_radius(), 9.0f);
    EXPECT_EQ(cov->get_angle(), 45.0f);
    EXPECT_EQ(cov->get_squish(), 0.5f);
    EXPECT_EQ(cov->get_opacity(), stamp->get_opacity());
    // A tip shape given to the stamp shapes the coverage too.
    aw::Reference<ImagePaintObj> tip(new ImagePaintObj(new ilSPMemoryImg(ilSize(8, 8, 1, 1), ilUChar, ilInterleaved)));
    stamp->set_stamp_mask(tip.get());
    EXPECT_EQ(cov->get_stamp_mask(), tip.get());
    // Everything at once: the coverage stamp is the stamp again, with its full-value source.
    stamp->SuspendNotifies();
    stamp->set_radius(12.0f);
    stamp->ResumeNotifies();
    EXPECT_EQ(cov->get_radius(), 12.0f);
    EXPECT_EQ(cov->get_source(), impl.coverageSource());
    EXPECT_EQ(cov->get_method(), eSrcToStampOwn);
}

TEST_F(SepILStampImplTest, CoverageSourceIsRemadeOnlyWhenItNoLongerFits)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    SepILStampImpl impl(stamp.get(), painter);
    ImagePaintObj* first = impl.coverageSource();
    EXPECT_EQ(impl.make_alpha_source_(), 0);
    EXPECT_EQ(impl.coverageSource(), first);
    painter.SetStampBlendStyle(StrokeParameters::eSmudge);
    EXPECT_EQ(impl.make_alpha_source_(), 1); // every call in the styled blends
    std::uint8_t full = 0;
    ASSERT_EQ(impl.coverageSource()->image(0, 0)->getTile3D(0, 0, 0, 1, 1, 1, &full), 0);
    EXPECT_EQ(full, 255);
}

TEST_F(SepILStampImplTest, StampSourceImageOperations)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    stamp->setMaxRadius(4.0f);
    SepILStampImpl impl(stamp.get(), painter);
    aw::Reference<ilSPMemoryImg> own = impl.getStampSourceImage();
    ASSERT_TRUE(own);
    EXPECT_EQ(own.get(), impl.sourceImage());
    aw::Reference<ilSPMemoryImg> picked(sepGradient(10, 10));
    impl.setStampSourceImage(picked);
    std::uint32_t px = 0;
    ASSERT_EQ(own->getTile3D(3, 2, 0, 1, 1, 1, &px), 0);
    EXPECT_EQ(px, 0xFF070203u);
    impl.cleanStampSourceImage();
    ASSERT_EQ(own->getTile3D(3, 2, 0, 1, 1, 1, &px), 0);
    EXPECT_EQ(px, 0u);
}

// A smear dab past the brush's largest radius grows the one-colour source; the colour the smear
// carries there (here a pickup put back into the source, as the paint manager restores one
// between strokes) is what the grown dab lays down, not the brush's own colour again.
TEST_F(SepILStampImplTest, GrowingTheSourceKeepsTheSmudgePickup)
{
    painter.SetStampBlendStyle(StrokeParameters::eSmudge);
    painter.SetSmudgeStrength(0.8f);
    aw::Reference<Stamp> stamp = strokeColorStamp(3.0f, BrushProfile::eHardSolid, 0.0f, 0.0f, 1.0f);
    stamp->setMaxRadius(4.0f);
    SepILStampImpl impl(stamp.get(), painter);
    ASSERT_EQ(impl.getStampWidth(), 10);
    aw::Reference<ilSPMemoryImg> pickup(new ilSPMemoryImg(ilSize(10, 10, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t green = 0xFF00FF00u;
    ASSERT_EQ(pickup->fillTile3D(0, 0, 0, 10, 10, 1, &green), 0);
    impl.setStampSourceImage(pickup);
    auto greenish = [](std::uint32_t px) { return ((px >> 8) & 0xFFu) > ((px >> 16) & 0xFFu) + 16; };

    // A dab of radius 9 on the clear canvas: the source grows and still holds the pickup.
    stamp->set_radius(9.0f);
    stamp->set_profile(MakeProfile(BrushProfile::eHardSolid, 9.0f));
    (void)impl.begin_put();
    ilTile t;
    ASSERT_EQ(impl.put(40.0f, 40.0f, t), 0);
    EXPECT_GT(impl.getStampWidth(), 10);
    std::uint32_t kept = 0;
    ASSERT_EQ(impl.sourceImage()->getTile3D(4, 4, 0, 1, 1, 1, &kept), 0);
    EXPECT_TRUE(greenish(kept)) << std::hex << kept;
    // The canvas under the grown dab shows the carried green where the old source lay, the
    // brush's blue beyond it.
    int carried = 0, own = 0;
    for (int y = t.y; y < t.y + t.ny; ++y)
        for (int x = t.x; x < t.x + t.nx; ++x) {
            std::uint32_t px = 0;
            ASSERT_EQ(image->getTile3D(x, y, 0, 1, 1, 1, &px), 0);
            carried += greenish(px) ? 1 : 0;
            own += ((px >> 16) & 0xFFu) > ((px >> 8) & 0xFFu) + 16 ? 1 : 0;
        }
    EXPECT_GT(carried, 20);
    EXPECT_GT(own, 20);
}

TEST_F(SepILStampImplTest, FeedbackStampReportsAndDrawsNothing)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(7.0f, BrushProfile::eHardSolid);
    stamp->set_angle(15.0f);
    sepFeedbackCalls.clear();
    FeedbackStampImpl impl(stamp.get(), painter, &sepRecordFeedback);
    ilTile t(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(impl.put(12.5f, 13.5f, t), 0);
    EXPECT_EQ(impl.put(14.5f, 13.5f, t), 0);
    ASSERT_EQ(sepFeedbackCalls.size(), 2u);
    EXPECT_EQ(sepFeedbackCalls[0].x, 12.5f);
    EXPECT_EQ(sepFeedbackCalls[0].y, 13.5f);
    EXPECT_EQ(sepFeedbackCalls[0].radius, 7.0f);
    EXPECT_EQ(sepFeedbackCalls[0].opacity, 1.0f);
    EXPECT_EQ(sepFeedbackCalls[0].squish, 1.0f);
    EXPECT_EQ(sepFeedbackCalls[0].angle, 15.0f);
    EXPECT_EQ(t, ilTile(1, 2, 3, 4, 5, 6));
    ilTile bounds = image->getBounds();
    EXPECT_TRUE(bounds.empty());
}

// A dab whose radius lies past the stamp's maximum (the guide pen's end marks: radius 4 on a
// pen whose largest radius is 1.4) must paint the same round dab as one within it, by either
// path of the painter, and nothing beyond its coverage.
TEST_F(SepILStampImplTest, DabsBeyondTheMaximumRadiusAreRoundNotSquare)
{
    const bool direct = SoftPaintOps::DirectDabs;
    const auto paint = [](float radius, float maxRadius, bool directDabs) {
        SoftPaintOps::DirectDabs = directDabs;
        PainterHeld<ilSmartImage> target{sepPaged()};
        SoftPaintOps p{target.get()};
        aw::Reference<Stamp> stamp = strokeColorStamp(radius, BrushProfile::eHardSolid, 1.0f, 1.0f, 1.0f);
        stamp->setMaxRadius(maxRadius);
        SepILStampImpl impl(stamp.get(), p);
        (void)impl.begin_put();
        ilTile t;
        EXPECT_EQ(impl.put(20.0f, 20.0f, t), 0);
        EXPECT_EQ(impl.put(20.1f, 20.1f, t), 0);
        std::vector<std::uint32_t> px(40 * 40);
        EXPECT_EQ(target->getTile3D(0, 0, 0, 40, 40, 1, px.data()), 0);
        return px;
    };
    for (const float radius : {3.5f, 4.0f, 9.0f})
        for (const bool directDabs : {true, false}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << (directDabs ? " direct" : " walked"));
            ILStampImpl::reset_cache();
            const std::vector<std::uint32_t> small = paint(radius, 1.4f + 1.0f, directDabs);
            ILStampImpl::reset_cache();
            const std::vector<std::uint32_t> roomy = paint(radius, 255.0f, directDabs);
            EXPECT_EQ(small, roomy);
            // Nothing past the dab: the painted pixels lie within its radius, the edge's soft
            // pixel and the sub-pixel shift.
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    if (small[static_cast<std::size_t>(y * 40 + x)] != 0u) {
                        EXPECT_LE(std::hypot(x + 0.5 - 20.1, y + 0.5 - 20.1), radius + 2.0) << x << ", " << y;
                    }
                }
        }
    SoftPaintOps::DirectDabs = direct;
}
