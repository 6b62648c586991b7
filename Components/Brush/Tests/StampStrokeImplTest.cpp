// Strokes and dab spacing: the sample list, the spacing rule, the dab stream with its value
// lines, jitters, rotation and smear, the feedback records and the stroke without a path.

#include "StampStrokeImpl.h"
#include "FltInterpolate2D.h"
#include "Stroke.h"
#include "StrokeTestSupport.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SP = Stroke::Point;

namespace {

// The callback is a plain function pointer with no context argument, so the batch sizes are
// gathered here. The list outlives a test, which is why the feedback test clears it first.
std::vector<int> strokeFeedbackCounts;
void strokeFeedback(int count, StrokeFeedbackPoint*) { strokeFeedbackCounts.push_back(count); }

} // namespace

// The process-wide stroke settings go back to plain strokes after each test.
class StampStrokeImplTest : public ::testing::Test {
protected:
    // Brush strokes give every value with each sample.
    StampStrokeImplTest() { stroke.setOmitted(false, false, false, false); }
    void TearDown() override
    {
        SetStrokeImplParms(0, 0, 0, 0, false);
        // Smear is a static that its test writes directly; left at 1 it would shift the source
        // offsets of strokes in later tests.
        StampStrokeImpl::StampStrokeSmear_ = 0;
    }

    // A stroke with all four values given, through samples (x, y) at the stamp's values.
    void addSample(float x, float y, float radius, float opacity = 1.0f, float squish = 1.0f, float angle = 0.0f)
    {
        (void)stroke.add_point(SP(x, y), radius, opacity, squish, angle);
    }

    // Impls get raw pointers to these two. As fixture members they outlive the impls made in a
    // test body.
    Stroke stroke;
    RecordingPainter painter;
};

TEST(Stroke, SamplesCarryTheValuesNotLeftOutAndTheirMarks)
{
    Stroke s;
    EXPECT_EQ(s.points().getCapacity(), 511);
    EXPECT_TRUE(s.omitsRadius() && s.omitsOpacity() && s.omitsSquish() && s.omitsAngle());
    s.BeginStroke();
    EXPECT_EQ(s.add_point(SP(1, 2), 3, 0.5f, 0.7f, 45), 1);
    s.setOmitted(false, true, false, true);
    EXPECT_EQ(s.add_point(SP(4, 5), 6, 0.5f, 0.7f, 45), 1);
    s.EndStroke();
    ASSERT_EQ(s.count(), 2);
    // A new Stroke leaves out all four values, so which has no bits although 3, 0.5, 0.7 and 45
    // were passed in.
    EXPECT_EQ(s.point(0).which, 0u);
    EXPECT_EQ(s.point(0).mark, StrokePoint::eMarkFirst);
    // The flags run radius, opacity, squish, angle. With the second and fourth left out, which
    // names radius and squish, and the opacity reads back as 0, not the 0.5 passed.
    EXPECT_EQ(s.point(1).which, unsigned(StrokePoint::eRadius | StrokePoint::eSquish));
    EXPECT_EQ(s.point(1).radius, 6.0f);
    EXPECT_EQ(s.point(1).squish, 0.7f);
    EXPECT_EQ(s.point(1).opacity, 0.0f);
    EXPECT_EQ(s.point(1).mark, StrokePoint::eMarkLast);
    Stroke empty;
    empty.EndStroke(); // nothing to mark
    EXPECT_EQ(empty.count(), 0);
}

TEST_F(StampStrokeImplTest, SpacingFollowsRadiusSquishAndBias)
{
    // From radius 20 up the rows give 0.3 of the radius (20 to 6, 30 to 9). Radius 0.2 gets the
    // spacing of radius 1. The bias multiplies: 3.695 becomes 7.390 at bias 2, while 0.39375 times
    // 0.3 is 0.118 and is raised to the floor of 0.125.
    const struct {
        float radius, squish;
        double bias;
        float spacing;
    } cases[] = {
        {1.0f, 1.0f, 1.0, 0.39375f}, {2.0f, 1.0f, 1.0, 0.727f}, {10.0f, 1.0f, 1.0, 3.695f}, {30.0f, 1.0f, 1.0, 9.0f}, {0.2f, 1.0f, 1.0, 0.39375f}, {8.0f, 0.5f, 1.0, 0.727f}, // r s^2 = 2
        {4.0f, 1.0f, 1.0, 1.35988f},
        {20.0f, 1.0f, 1.0, 6.0f},
        {10.0f, 1.0f, 2.0, 7.390f},
        {0.2f, 1.0f, 0.3, 0.125f}, // below the floor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.squish << " " << c.bias);
        aw::Reference<Stamp> stamp = strokeColorStamp(c.radius, BrushProfile::eHardSolid);
        // No sample is added in this test, so the spacing comes from the stamp's own radius and
        // squish.
        stamp->set_squish(c.squish);
        aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
        StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), c.bias);
        EXPECT_NEAR(impl.spacing(), c.spacing, 1e-3);
        // The constructor puts its bias into a process-wide static, so each impl built here
        // overwrites the value of the one before.
        EXPECT_EQ(StampStrokeImpl::StampStrokeSpacingBias_, c.bias);
    }
}

TEST_F(StampStrokeImplTest, DabsStartAtTheFirstSampleAndFollowTheSpacing)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(10.0f, BrushProfile::eHardSolid);
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), 1.0);
    EXPECT_EQ(painter.get_stamp(), stamp.get());
    EXPECT_EQ(impl.connectMode(), 0);
    stroke.BeginStroke();
    addSample(10, 10, 10.0f);
    // One sample gives no segment to lay dabs on, yet it already opens the painter's operation.
    // The update that takes the sample marked last closes it.
    EXPECT_EQ(impl.update(), 0);
    EXPECT_TRUE(painter.dabs.empty());
    EXPECT_EQ(painter.operationsBegun, 1);
    EXPECT_EQ(impl.update(), 0); // no new sample
    addSample(30, 10, 10.0f);
    stroke.EndStroke();
    EXPECT_EQ(impl.update(), 0);
    EXPECT_EQ(painter.operationsEnded, 1);
    // The whole segment goes to the painter as one stream; the updates before it made no draw
    // call.
    EXPECT_EQ(painter.streamDraws, 1);
    // 20 pixels hold 5 whole steps of 3.695, plus the dab at the start: 6. The end sample gets no
    // dab of its own.
    ASSERT_EQ(painter.dabs.size(), 6u); // 10, 13.695, ..., 28.475
    for (std::size_t i = 0; i < painter.dabs.size(); ++i) {
        EXPECT_NEAR(painter.dabs[i].x, 10.0f + 3.6951f * i, 1e-3);
        EXPECT_EQ(painter.dabs[i].y, 10.0f);
    }
    // Equal values: nothing changes along the segment.
    EXPECT_EQ(impl.parameterPointer(), nullptr);
}

TEST_F(StampStrokeImplTest, ValuesFollowTheirLinesAlongASegment)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), 1.0);
    addSample(0, 0, 4.0f, 0.25f, 1.0f, 0.0f);
    addSample(40, 0, 8.0f, 0.75f, 0.5f, 90.0f);
    ASSERT_EQ(impl.update(), 0);
    ASSERT_GT(painter.dabs.size(), 5u);
    EXPECT_NE(impl.parameterPointer(), nullptr);
    for (const RecordedDab& d : painter.dabs) {
        SCOPED_TRACE(d.x);
        // The samples run from x 0 to 40 at y 0, so x / 40 is the share of the segment covered.
        const float t = d.x / 40.0f;
        // The tolerances for radius and opacity are one step of the stamp's own grids, 1/16 and
        // 1/256, since the dab's values are read back from the stamp after it has snapped them.
        EXPECT_NEAR(d.radius, 4.0f + 4.0f * t, 1.0f / 16);
        EXPECT_NEAR(d.opacity, 0.25f + 0.5f * t, 1.0f / 256);
        EXPECT_NEAR(d.squish, 1.0f - 0.5f * t, 1e-5);
        EXPECT_NEAR(d.angle, 90.0f * t, 1e-3);
    }
    // Each step is the spacing of the dab before it (radius 8, squish 0.5 at the end: 0.727).
    const std::size_t n = painter.dabs.size();
    EXPECT_NEAR(painter.dabs[1].x - painter.dabs[0].x, 1.3599f, 1e-3);
    // The bound sits above 0.727 because the dab before the last lies short of the end, where the
    // radius times squish squared is still a little over 2.
    EXPECT_LT(painter.dabs[n - 1].x - painter.dabs[n - 2].x, 0.85f);
    // The base angle ends as the last sample's angle, not the 0 the stamp began with.
    EXPECT_EQ(impl.baseAngle(), 90.0f);
}

TEST_F(StampStrokeImplTest, RotationAndAngleJitter)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    stamp->set_angle(30.0f);
    SetStrokeImplParms(0, 0, 0, 0, true);
    {
        // The block ends this impl before the stamp's angle is read back and before a second impl
        // is built on the same stamp and painter.
        aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
        StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), 1.0);
        // With every value left out, the zero radius handed to addSample is ignored and the stamp
        // keeps its radius 4 and angle 30.
        stroke.setOmitted(true, true, true, true);
        addSample(0, 0, 0);
        addSample(20, 0, 0);
        ASSERT_EQ(impl.update(), 0);
        ASSERT_FALSE(painter.dabs.empty());
        for (const RecordedDab& d : painter.dabs)
            EXPECT_EQ(d.angle, 300.0f); // 270 for a stroke to the right, plus the base angle
    }
    EXPECT_EQ(stamp->get_angle(), 30.0f); // turned back at the end

    SetStrokeImplParms(0, 10, 0, 0, false);
    painter.dabs.clear();
    // The fixture's stroke still holds the samples above. A new one starts empty and leaves out
    // all values by default, so the zeros passed below have no effect.
    Stroke second;
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&second, &painter, stamp.get(), path.get(), 1.0);
    (void)second.add_point(SP(0, 0), 0, 0, 0, 0);
    (void)second.add_point(SP(0, 100), 0, 0, 0, 0);
    ASSERT_EQ(impl.update(), 0);
    ASSERT_GT(painter.dabs.size(), 20u);
    bool varied = false;
    for (const RecordedDab& d : painter.dabs) {
        const float e = d.angle - 30.0f;
        EXPECT_LE(std::fabs(e), 10.0f);
        // Jitter moves in whole steps of 3 degrees within 10 either way: -9, -6 and so on up to 9.
        // These are small whole numbers, so the float remainder is exact.
        EXPECT_EQ(std::fmod(std::fabs(e), 3.0f), 0.0f) << e;
        varied = varied || e != painter.dabs.front().angle - 30.0f;
    }
    // Without this check a stroke with no jitter at all would pass the loop, since an offset of 0
    // meets both limits.
    EXPECT_TRUE(varied);
}

TEST_F(StampStrokeImplTest, OpacityAndRadiusJitterScaleDown)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(8.0f, BrushProfile::eHardSolid);
    stamp->set_opacity(0.8f);
    SetStrokeImplParms(0, 0, 10, 20, false);
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), 1.0);
    stroke.setOmitted(true, true, true, true);
    addSample(0, 0, 0);
    addSample(0, 200, 0);
    ASSERT_EQ(impl.update(), 0);
    ASSERT_GT(painter.dabs.size(), 10u);
    for (const RecordedDab& d : painter.dabs) {
        // Jitter takes the opacity down to no less than half of 0.8. The 1/256 on both limits
        // allows for the stamp's opacity grid.
        EXPECT_GE(d.opacity, 0.8f * 0.5f - 1.0f / 256);
        EXPECT_LE(d.opacity, 0.8f + 1.0f / 256);
        // The radius shrinks from the stamp's 8 and does not grow; the lower limit keeps every dab
        // above radius 0.
        EXPECT_GE(d.radius, 0.01f);
        EXPECT_LE(d.radius, 8.0f);
    }
}

TEST_F(StampStrokeImplTest, SmearDragsTheSourceOnePixelBehind)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    StampStrokeImpl::StampStrokeSmear_ = 1;
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), 1.0);
    stroke.setOmitted(true, true, true, true);
    addSample(5, 5, 0);
    addSample(25, 5, 0);
    ASSERT_EQ(impl.update(), 0);
    ASSERT_GT(painter.dabs.size(), 2u);
    EXPECT_EQ(painter.dabs[0].sourceOffsetX, 0); // the first dab is where the smear began
    // The stroke runs to the right, so behind it is negative x. Both samples share y 5, which
    // leaves the y offset at 0.
    EXPECT_EQ(painter.dabs[1].sourceOffsetX, -1);
    EXPECT_EQ(painter.dabs[1].sourceOffsetY, 0);
}

TEST_F(StampStrokeImplTest, FeedbackRecordsGoOverInFullBatchesThenTheRest)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(1.0f, BrushProfile::eHardSolid);
    strokeFeedbackCounts.clear();
    {
        aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
        StampStrokeImpl impl(&stroke, &painter, stamp.get(), path.get(), 1.0);
        impl.setFeedback(&strokeFeedback);
        stroke.setOmitted(true, true, true, true);
        addSample(0, 0, 0);
        // Radius 1 spaces dabs 0.39375 apart, so steps 0 to 4096 fit. The extra half step keeps
        // rounding at the end from adding or losing a dab.
        addSample(0.39375f * 4096.5f, 0, 0); // 4097 dabs
        ASSERT_EQ(impl.update(), 0);
        EXPECT_EQ(painter.dabs.size(), 4097u);
        // The one record past the full batch stays with the impl and goes over when the block
        // destroys it, which is why the last check stands outside.
        EXPECT_EQ(strokeFeedbackCounts, std::vector<int>{4096});
    }
    EXPECT_EQ(strokeFeedbackCounts, (std::vector<int>{4096, 1}));
}

TEST_F(StampStrokeImplTest, WithoutAPathNothingIsDrawn)
{
    aw::Reference<Stamp> stamp = strokeColorStamp(4.0f, BrushProfile::eHardSolid);
    StampStrokeImpl impl(&stroke, &painter, stamp.get(), nullptr, 1.0);
    stroke.BeginStroke();
    addSample(0, 0, 4.0f);
    addSample(20, 0, 4.0f);
    // The missing path is found before any work: the painter's operation is not even opened, so
    // none is left to close.
    EXPECT_EQ(impl.update(), -1);
    EXPECT_TRUE(painter.dabs.empty());
    EXPECT_EQ(painter.operationsBegun, 0);

    StampStrokeImpl noStroke(nullptr, &painter, stamp.get(), nullptr, 1.0);
    EXPECT_EQ(noStroke.update(), -1);

    // The painter's failure stops the samples and comes back.
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    // Each impl keeps its own place in the stroke, so this one starts again at the sample at x 0.
    StampStrokeImpl failing(&stroke, &painter, stamp.get(), path.get(), 1.0);
    painter.result = 7;
    addSample(40, 0, 4.0f);
    EXPECT_EQ(failing.update(), 7);
    // Sample 0 draws nothing and the segment to sample 1 fails with 7. That sample counts as
    // taken, and sample 2 at x 40 is left waiting.
    EXPECT_EQ(failing.nextSample(), 2);
}
