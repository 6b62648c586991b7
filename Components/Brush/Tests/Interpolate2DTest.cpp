// Pen-sample smoothing and interpolation: straight segments, the smoothing filter, the steady
// stroke interpolator and guide curves (on the fake host's kernel).

#include "CurveInterpolate2D.h"
#include "FakePaintHost.h"
#include "FltInterpolate2D.h"
#include "Smooth.h"
#include "Smooth2D.h"
#include "SmoothInterpolate2D.h"

#include "PntKernelSlots.h"
#include "agKernel.h"
#include "agSpline.h"
#include "awReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using P = Interpolate2D::Point;

namespace {

std::vector<P> drain(Interpolate2D& in, float distance)
{
    std::vector<P> out;
    P p;
    while (in.interpolate(distance, p, nullptr))
        out.push_back(p);
    return out;
}

} // namespace

TEST(FltInterpolate2D, StepsAlongSegmentsCarryingTheRest)
{
    for (bool continuous : {true, false}) {
        SCOPED_TRACE(continuous);
        aw::Reference<FltInterpolate2D> in(new FltInterpolate2D(continuous));
        P p;
        in->add_point(P(0, 0));
        EXPECT_FALSE(in->interpolate(3.0f, p, nullptr)); // one point: no path yet
        in->add_point(P(10, 0));
        float t = -1;
        ASSERT_TRUE(in->interpolate(3.0f, p, &t));
        EXPECT_EQ(p, P(0, 0));
        EXPECT_EQ(t, 0.0f);
        EXPECT_EQ(drain(*in, 3.0f), (std::vector<P>{P(3, 0), P(6, 0), P(9, 0)}));
        in->add_point(P(20, 0));
        ASSERT_TRUE(in->interpolate(3.0f, p, &t));
        EXPECT_FLOAT_EQ(p.x, 12.0f);
        EXPECT_FLOAT_EQ(p.y, 0.0f);
    }

    // Round a corner the distance along the path stays the spacing.
    aw::Reference<FltInterpolate2D> corner(new FltInterpolate2D(true));
    corner->add_point(P(0, 0));
    corner->add_point(P(10, 0));
    std::vector<P> dabs = drain(*corner, 4.0f); // (0,0) (4,0) (8,0): 2 left over
    corner->add_point(P(10, 10));
    std::vector<P> more = drain(*corner, 4.0f);
    ASSERT_FALSE(more.empty());
    EXPECT_FLOAT_EQ(more[0].x, 10.0f);
    EXPECT_FLOAT_EQ(more[0].y, 2.0f);
    float dx = 0, dy = 0;
    ASSERT_TRUE(corner->dir(dx, dy));
    EXPECT_FLOAT_EQ(dx, 0.0f);
    EXPECT_FLOAT_EQ(dy, 1.0f);
}

TEST(FltInterpolate2D, ZeroLengthSegmentsAndSampleSteps)
{
    aw::Reference<FltInterpolate2D> in(new FltInterpolate2D(true));
    float dx = 0, dy = 0;
    EXPECT_FALSE(in->dir(dx, dy));
    in->add_point(P(5, 5));
    in->add_point(P(5, 5));
    EXPECT_FALSE(in->dir(dx, dy));
    P p;
    float t = -1;
    ASSERT_TRUE(in->interpolate(1.0f, p, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(in->interpolate(1.0f, p, &t));

    // One position per input: the start, then each end once.
    aw::Reference<FltInterpolate2D> each(new FltInterpolate2D(false));
    each->add_point(P(0, 0));
    EXPECT_FALSE(each->interpolate(p, &t));
    each->add_point(P(4, 3));
    ASSERT_TRUE(each->interpolate(p, &t));
    EXPECT_EQ(p, P(0, 0));
    ASSERT_TRUE(each->interpolate(p, &t));
    EXPECT_EQ(p, P(4, 3));
    EXPECT_EQ(t, 1.0f);
    EXPECT_FALSE(each->interpolate(p, &t));
    ASSERT_TRUE(each->dir(dx, dy));
    EXPECT_FLOAT_EQ(dx, 0.8f);
    EXPECT_FLOAT_EQ(dy, 0.6f);
}

TEST(Smooth, ApproachesTheTargetReachingTheWantedVelocity)
{
    Smooth s(0.9f, 0.921f);
    float out[6] = {};
    int n = 6;
    s.smooth(10.0f, n, out); // the first call only takes the position
    EXPECT_EQ(n, 0);
    n = 6;
    s.smooth(10.0f, n, out); // at rest on the target: it stays
    ASSERT_EQ(n, 6);
    for (float v : out)
        EXPECT_EQ(v, 10.0f);
    n = 6;
    s.smooth(19.0f, n, out);
    ASSERT_EQ(n, 6);
    const float wanted = ((19.0f - 10.0f) / 0.9f) * (1.0f - 0.921f); // 0.79
    EXPECT_NEAR(s.velocity(), wanted, 1e-5);
    for (int i = 1; i < 6; ++i)
        EXPECT_GT(out[i], out[i - 1]);
    EXPECT_LT(out[5], 19.0f);
    n = 0;
    s.smooth(50.0f, n, out); // n <= 0 restarts at the target
    EXPECT_EQ(s.position(), 50.0f);

    Smooth still(0.0f, 0.5f); // no gain: no pull
    n = 6;
    still.smooth(1.0f, n, out);
    n = 6;
    still.smooth(100.0f, n, out);
    EXPECT_EQ(out[5], 1.0f);
}

TEST(Smooth2D, SixPositionsPerPointAfterTheFirst)
{
    Smooth2D s(0.9f, 0.921f, 6);
    P p;
    EXPECT_EQ(s.add_point(P(0, 0)), 0);
    EXPECT_FALSE(s.interpolate(p));
    EXPECT_EQ(s.add_point(P(10, 20)), 6);
    int count = 0;
    P last;
    while (s.interpolate(p)) {
        ++count;
        EXPECT_GT(p.x, last.x);
        EXPECT_NEAR(p.y, 2.0f * p.x, 1e-4); // both axes follow one filter shape
        last = p;
    }
    EXPECT_EQ(count, 6);
}

TEST(SmoothInterpolate2D, NothingFromTheFirstSampleThenTheSmoothedPath)
{
    aw::Reference<SmoothInterpolate2D> in(new SmoothInterpolate2D(0.9f, 0.921f, 6));
    P p;
    float t = -1;
    in->add_point(P(0, 0));
    EXPECT_FALSE(in->interpolate(0.5f, p, &t));
    EXPECT_EQ(in->waiting(), 0);
    in->add_point(P(60, 0));
    EXPECT_EQ(in->waiting(), 6);
    std::vector<P> dabs;
    std::vector<float> ts;
    while (in->interpolate(0.5f, p, &t)) {
        dabs.push_back(p);
        ts.push_back(t);
    }
    ASSERT_GT(dabs.size(), 2u);
    EXPECT_EQ(in->waiting(), 0);
    for (std::size_t i = 1; i < dabs.size(); ++i) {
        EXPECT_NEAR(dabs[i].x - dabs[i - 1].x, 0.5f, 1e-3);
        EXPECT_GE(ts[i], ts[i - 1] - 1e-6f);
        EXPECT_GE(ts[i], 0.0f);
        EXPECT_LE(ts[i], 1.0f + 1e-6f);
    }
    EXPECT_LT(dabs.back().x, 60.0f); // trailing the pen
    float dx = 0, dy = 0;
    ASSERT_TRUE(in->dir(dx, dy));
    EXPECT_FLOAT_EQ(dx, 1.0f);
}

// The curve wraps the spline it is given (slot 44) and deletes it with itself (slot 42); splines
// the test keeps are those nothing wrapped.
class CurveInterpolate2DTest : public ::testing::Test {
protected:
    void SetUp() override { host = &FakePaintHost::sInstall(); }
    void TearDown() override
    {
        for (ag_spline* s : splines)
            host->freeSpline(s);
        EXPECT_EQ(host->liveCurves(), 0);
        PntHostCallbacks::sInstall(PntHostCallbacks{});
    }
    ag_spline* keep(ag_spline* s)
    {
        splines.push_back(s);
        return s;
    }
    FakePaintHost* host = nullptr;
    std::vector<ag_spline*> splines;
};

TEST_F(CurveInterpolate2DTest, AClosedCurveCrossesTheSeamTheShortWay)
{
    // A square of side 25 from (0, 0): length 100, arc length 95 at (0, 5) and 5 at (5, 0).
    aw::Reference<CurveInterpolate2D> in(new CurveInterpolate2D(host->makePolyline({{0, 0}, {25, 0}, {25, 25}, {0, 25}}, true)));
    ASSERT_TRUE(in->hasCurve());
    EXPECT_TRUE(in->closed());
    in->add_point(P(-1, 5));
    EXPECT_DOUBLE_EQ(in->length(), 100.0);
    EXPECT_DOUBLE_EQ(in->position(), 95.0);
    in->add_point(P(5, -1));
    EXPECT_DOUBLE_EQ(in->segmentStart(), 95.0);
    EXPECT_DOUBLE_EQ(in->segmentEnd(), 105.0); // forward through the seam, not back over 90
    P p;
    float t = -1;
    ASSERT_TRUE(in->interpolate(2.0f, p, &t)); // the current position first
    EXPECT_EQ(p, P(0, 5));
    EXPECT_EQ(t, 0.0f);
    std::vector<P> dabs = drain(*in, 2.0f);
    const std::vector<P> expected = {P(0, 3), P(0, 1), P(1, 0), P(3, 0), P(5, 0)};
    ASSERT_EQ(dabs.size(), expected.size());
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        EXPECT_NEAR(dabs[i].x, expected[i].x, 1e-4);
        EXPECT_NEAR(dabs[i].y, expected[i].y, 1e-4);
    }
    float dx = 0, dy = 0;
    ASSERT_TRUE(in->dir(dx, dy));
    EXPECT_FLOAT_EQ(dx, 1.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);

    // Back the other way: a backward segment, its direction reversed.
    in->add_point(P(1, -1));
    EXPECT_DOUBLE_EQ(in->segmentStart(), 5.0);
    EXPECT_DOUBLE_EQ(in->segmentEnd(), 1.0);
    ASSERT_TRUE(in->interpolate(2.0f, p, &t));
    EXPECT_NEAR(p.x, 3.0f, 1e-5);
    EXPECT_NEAR(t, 0.5f, 1e-6);
    ASSERT_TRUE(in->dir(dx, dy));
    EXPECT_FLOAT_EQ(dx, -1.0f);
    EXPECT_FALSE(in->interpolate(3.0f, p, &t)); // longer than the segment
    ASSERT_TRUE(in->interpolate(p, &t));        // the end itself
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_EQ(t, 1.0f);
    EXPECT_FALSE(in->interpolate(p, &t));
}

TEST_F(CurveInterpolate2DTest, CirclesAndOpenCurves)
{
    const double r = 50.0 / std::numbers::pi; // length 100
    aw::Reference<CurveInterpolate2D> circle(new CurveInterpolate2D(host->makeCircle(0, 0, r)));
    circle->add_point(P(static_cast<float>(r), -0.001f)); // just below the seam: 100
    circle->add_point(P(0, static_cast<float>(r)));       // a quarter round: 25
    EXPECT_GT(circle->segmentStart(), 99.99);
    EXPECT_NEAR(circle->segmentEnd() - circle->segmentStart(), 25.0, 2e-3);

    aw::Reference<CurveInterpolate2D> open(new CurveInterpolate2D(host->makePolyline({{0, 0}, {100, 0}}, false)));
    EXPECT_FALSE(open->closed());
    open->add_point(P(95, 3));
    open->add_point(P(5, 3));
    EXPECT_DOUBLE_EQ(open->segmentEnd(), 5.0); // no seam: the long way back
    P p;
    ASSERT_TRUE(open->interpolate(10.0f, p, nullptr));
    ASSERT_TRUE(open->interpolate(10.0f, p, nullptr));
    EXPECT_NEAR(p.x, 85.0f, 1e-4);

    // Without a kernel in the host table there is no curve and no position.
    PntHostCallbacks::sInstall(PntHostCallbacks{});
    // Nothing wraps the spline then: it stays the test's.
    aw::Reference<CurveInterpolate2D> none(new CurveInterpolate2D(keep(host->makePolyline({{0, 0}, {1, 0}}, false))));
    EXPECT_FALSE(none->hasCurve());
    none->add_point(P(1, 1));
    none->add_point(P(2, 2));
    EXPECT_FALSE(none->interpolate(1.0f, p, nullptr));
    float dx, dy;
    EXPECT_FALSE(none->dir(dx, dy));
    FakePaintHost::sInstall(); // the curves made above are deleted through the kernel
}

// The length slot's status decides whether a pen sample counts: a length that did not settle (-5,
// -6) is still used, any other failure leaves the sample out.
int sCurveInterpolateStatus = 0;
TEST_F(CurveInterpolate2DTest, LengthStatusDecidesWhetherASampleIsUsed)
{
    PntHostCallbacks table = host->table();
    table.Ag_get_crv_length_to_pt = [](ag_ob*, const double* point, const double* parameter, double* length) {
        EXPECT_EQ(parameter, nullptr);
        *length = point[0];
        return sCurveInterpolateStatus;
    };
    PntHostCallbacks::sInstall(table);
    {
        aw::Reference<CurveInterpolate2D> in(new CurveInterpolate2D(host->makePolyline({{0, 0}, {100, 0}}, false)));
        const struct {
            int status;
            float x;
            double position;
        } samples[] = {{-4, 10, 0.0}, {0, 20, 20.0}, {-1, 30, 20.0}, {-5, 40, 40.0}, {-6, 50, 50.0}, {-3, 60, 50.0}};
        for (const auto& s : samples) {
            sCurveInterpolateStatus = s.status;
            in->add_point(P(s.x, 0));
            EXPECT_DOUBLE_EQ(in->segmentEnd(), s.position) << s.status;
        }
    }
    FakePaintHost::sInstall();
}

// The guide through the geometry kernel itself, its slots filled as the canvas host fills them: a
// closed circle of radius 40 about (100, 100), parameter the angle. Every position handed out lies
// on the circle, a segment across the seam takes the short way, and the curve goes with the
// interpolator (LSan).
TEST(CurveInterpolate2DKernel, FollowsAClosedKernelSplineAcrossItsSeam)
{
    ag_init();
    PntHostCallbacks table;
    PntFillKernelSlots(table);
    PntHostCallbacks::sInstall(table);

    const double r = 40.0, c = 100.0, pi = std::numbers::pi;
    ag_spline* circle = FakePaintHostKernelCircle(c, c, r);
    ASSERT_NE(circle, nullptr);
    {
        aw::Reference<CurveInterpolate2D> in(new CurveInterpolate2D(circle));
        ASSERT_TRUE(in->hasCurve());
        EXPECT_TRUE(in->closed());
        auto onCircle = [&](const P& p) { return std::abs(std::hypot(p.x - c, p.y - c) - r); };
        // Pen samples a little off the circle, from 20 degrees below the seam to 20 above.
        const double degrees[] = {-20, -10, -2, 3, 12, 20};
        std::vector<P> dabs;
        for (const double d : degrees) {
            const double a = d * pi / 180.0, off = r + 1.5;
            in->add_point(P(static_cast<float>(c + off * std::cos(a)), static_cast<float>(c + off * std::sin(a))));
            if (d != degrees[0]) {
                EXPECT_LT(std::abs(in->segmentEnd() - in->segmentStart()), r) << "the short way round";
            }
            for (const P& p : drain(*in, 1.5f))
                dabs.push_back(p);
            P end;
            if (in->interpolate(end, nullptr))
                dabs.push_back(end);
        }
        ASSERT_GT(dabs.size(), 20u);
        for (const P& p : dabs)
            EXPECT_LT(onCircle(p), 1e-3) << p.x << ", " << p.y;
        // The dabs run forward through the seam: they start below it and end above it.
        EXPECT_LT(dabs.front().y, c);
        EXPECT_GT(dabs.back().y, c);
        EXPECT_NEAR(in->length(), 2 * pi * r, 1e-3);
        float dx = 0, dy = 0;
        ASSERT_TRUE(in->dir(dx, dy));
        EXPECT_GT(dy, 0.9f);
    }
    PntHostCallbacks::sInstall(PntHostCallbacks{});
}
