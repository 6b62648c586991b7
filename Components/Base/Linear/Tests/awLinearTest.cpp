/*
 * Pins down what the linear algebra types answer on ordinary and on degenerate input: zero
 * vectors, parallel lines, collinear axes and inverted boxes. Points are row vectors multiplied
 * from the left, so in a product of matrices the left one acts first. Where a function reports
 * failure, the tests also check what it leaves in its outputs or its object.
 */
#include "awLinear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace awLinear;

namespace {

// The tolerance is absolute and applies to each axis separately.
void expectPoint(const Point& p, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

}  // namespace

TEST(awLinearNormal, ZeroVectorGivesInvalidNormalAndRightAngle)
{
    const Normal zero(0, 0, 0);
    EXPECT_FALSE(zero.valid);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
    EXPECT_EQ(zero.z, 0.0);

    // Starts at an impossible angle, so the check below proves that a right angle is written even
    // though the function answers false.
    double a = -1;
    EXPECT_FALSE(angle(zero, Normal(1, 0, 0), a));
    EXPECT_DOUBLE_EQ(a, kPi / 2);
    EXPECT_FALSE(angle(Normal(1, 0, 0), zero, a));

    // Just above the squared-length tolerance a normal is still made.
    const Normal tiny(2e-12, 0, 0);
    // The squared length is 4e-24, yet the result is still scaled to full unit length.
    EXPECT_TRUE(tiny.valid);
    EXPECT_DOUBLE_EQ(tiny.x, 1.0);

    Normal n;
    // Assigning a vector normalizes it: the length of (0, 3, 4) is 5, which gives 0.6 and 0.8.
    n = Vector(0, 3, 4);
    EXPECT_TRUE(n.valid);
    EXPECT_DOUBLE_EQ(n.y, 0.6);
    EXPECT_DOUBLE_EQ(n.z, 0.8);
    EXPECT_TRUE(angle(Normal(1, 0, 0), Normal(-1, 0, 0), a));
    EXPECT_DOUBLE_EQ(a, kPi);
}

TEST(awLinearVector2Flt, AngleIsMeasuredCounterClockwiseInZeroToTwoPi)
{
    // The angle runs from a to b. In the eighth turn, a points at 90 degrees and b at 45, a
    // clockwise turn of 45 that counts as 315. Lengths do not matter, and a zero vector gives a
    // right angle, as it does for normals.
    const struct { const char* name; Vector2Flt a, b; double expected; } cases[] = {
        {"quarter turn left", {1, 0}, {0, 1}, kPi / 2},
        {"quarter turn right", {1, 0}, {0, -1}, 3 * kPi / 2},
        {"half turn", {1, 0}, {-1, 0}, kPi},
        {"same direction, other length", {2, 0}, {5, 0}, 0.0},
        {"eighth turn right", {0, 3}, {1, 1}, 2 * kPi - kPi / 4},
        // A clockwise turn counts only once its cross product is below -1e-6; a hair's turn to
        // the right is no turn, not nearly a whole one.
        {"barely right of a", {1, 0}, {1, -1e-7f}, 0.0},
        {"zero vector", {0, 0}, {1, 0}, kPi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(angle(c.a, c.b), c.expected, 1e-5);
    }
}

TEST(awLinearVector2, NormalizeRefusesShortVectors)
{
    Vector2Flt zf(0, 0);
    EXPECT_FALSE(zf.normalize());
    EXPECT_EQ(zf.x, 0.0f);
    EXPECT_EQ(zf.y, 0.0f);
    Vector2Flt small(1e-7f, 0);  // squared length 1e-14, not above 1e-12
    EXPECT_FALSE(small.normalize());
    // The refused float vector is cleared from 1e-7 to 0, while the double one below keeps its
    // 1e-13. Callers cannot count on one rule for both types.
    EXPECT_EQ(small.x, 0.0f);

    Vector2 zd(1e-13, 0);
    EXPECT_FALSE(zd.normalize());
    EXPECT_EQ(zd.x, 1e-13);  // unchanged
    Vector2 v(3, 4);
    EXPECT_TRUE(v.normalize());
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.length(), 1.0);
}

TEST(awLinearTuple2, EqualityTreatsNaNAsUnequal)
{
    // A NaN makes == false and != true, even between two tuples built from the same values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Point2(1, 2) == Point2(1, 2));
    EXPECT_TRUE(Point2(1, 2) != Point2(1, 3));
    EXPECT_FALSE(Point2(nan, 2) == Point2(nan, 2));
    EXPECT_TRUE(Tuple2(nan, 0) != Tuple2(nan, 0));
    EXPECT_TRUE(Point2::origin == Point2(0, 0));
    EXPECT_TRUE(Tuple2::zero == Tuple2(0, 0));
}

TEST(awLinearParamLine2, IntersectReportsParametersAndWhetherSegmentsCross)
{
    // s runs along a and t along b, 0 at the first point and 1 at the second. In the second row
    // the lines meet at (2, 2): twice the length of a, so s = 2, and the middle of b, so t = 0.5.
    // They cross, but outside a's segment, so within is false.
    const struct {
        const char* name;
        ParamLine2 a, b;
        bool result, within;
        double s, t;
    } cases[] = {
        {"crossing inside both", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true, true, 0.5, 0.5},
        {"crossing beyond a's end", {{0, 0}, {1, 1}}, {{0, 4}, {4, 0}}, true, false, 2.0, 0.5},
        {"crossing before b's start", {{0, 0}, {4, 0}}, {{1, 1}, {1, 2}}, true, false, 0.25, -1.0},
        {"parallel", {{0, 0}, {1, 1}}, {{0, 1}, {1, 2}}, false, false, 0.0, 0.0},
        {"same line", {{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, false, false, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with wrong values, so the parallel rows prove that s, t and within are
        // written as 0, 0 and false even when the answer is false.
        double s = 99, t = 99;
        bool within = true;
        EXPECT_EQ(intersect(c.a, c.b, s, t, within), c.result);
        EXPECT_EQ(within, c.within);
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(t, c.t, 1e-12);
        // Both parameters must lead to the same point; parallel lines have no such point to
        // compare.
        if (c.result) {
            const Point2 pa = c.a.eval(s), pb = c.b.eval(t);
            EXPECT_NEAR(pa.x, pb.x, 1e-12);
            EXPECT_NEAR(pa.y, pb.y, 1e-12);
        }
    }
}

TEST(awLinearLine, IntersectFindsCrossingClosestPointOrReportsParallel)
{
    bool found = false;
    // Crossing lines meet in their crossing point.
    Point p = intersect(Line(Point(0, 0, 0), Point(1, 0, 0)), Line(Point(2, -1, 0), Point(2, 1, 0)), found, epsilonTol);
    EXPECT_TRUE(found);
    expectPoint(p, 2, 0, 0);

    // Skew lines: the answer is b's point closest to a.
    p = intersect(Line(Point(0, 0, 0), Point(1, 0, 0)), Line(Point(3, 5, 2), Point(3, 6, 2)), found, epsilonTol);
    EXPECT_TRUE(found);
    // The closest point on a would be (3, 0, 0). The z of 2 shows that the answer lies on b, so
    // the order of the arguments matters.
    expectPoint(p, 3, 0, 2);

    // Parallel lines answer a's point.
    p = intersect(Line(Point(1, 2, 3), Point(2, 2, 3)), Line(Point(0, 5, 0), Point(-4, 5, 0)), found, epsilonTol);
    // found is still true from the case before, so this shows that the call writes false.
    EXPECT_FALSE(found);
    expectPoint(p, 1, 2, 3);
}

TEST(awLinearLine, DistanceAndProjection)
{
    // The line runs along z, so only the x and y offsets 3 and 4 count.
    EXPECT_DOUBLE_EQ(distance(Point(3, 4, 7), Line(Point(0, 0, 7), Point(0, 0, 9))), 5.0);
    EXPECT_DOUBLE_EQ(distance(Point(1, 1, 1), Point(1, 4, 5)), 5.0);
    EXPECT_FLOAT_EQ(distance(Point2Flt(0, 0), Point2Flt(3, 4)), 5.0f);

    // (5 - 1) / (3 - 1) = 2: the parameter is not clamped to the segment. A line of zero length,
    // next, gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(projectParam(Point(5, 9, 0), ParamLine(Point(1, 0, 0), Point(3, 0, 0))), 2.0);
    EXPECT_EQ(projectParam(Point(5, 9, 0), ParamLine(Point(1, 0, 0), Point(1, 0, 0))), 0.0);

    double t = -1;
    const Point2 q = project(Point2(2, 7), ParamLine2(Point2(0, 0), Point2(4, 0)), t);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_TRUE(q == Point2(2, 0));

    // Normal scales (0, 0, 2) to unit length, so the result is -3 and not -6.
    EXPECT_DOUBLE_EQ(Plane(Point(0, 0, 3), Normal(0, 0, 2)).calculateD(), -3.0);
    EXPECT_TRUE(equivalent(PointFlt(1, 2, 3), PointFlt(1.05f, 2.0f, 3.0f), 0.1f));
    // In float, 1.1f - 1 comes out a shade above 0.1f, so this pair lies just outside the
    // tolerance.
    EXPECT_FALSE(equivalent(Point2Flt(1, 2), Point2Flt(1.1f, 2), 0.1f));
}

TEST(awLinearAffineMatrix, RotateTranslateAndProductApplyInOrder)
{
    AffineMatrix r;
    r.rotate(kPi / 2, Normal(0, 0, 1));
    expectPoint(Point(1, 0, 0) * r, 0, 1, 0);  // right-handed about +z
    expectPoint(Point(0, 1, 0) * r, -1, 0, 0);

    // translate() puts the translation before the rotation.
    AffineMatrix tr = r;
    tr.translate(1, 0, 0);
    // The origin moves to (1, 0, 0) and then turns to (0, 1, 0); turning first would have left it
    // at (1, 0, 0).
    expectPoint(Point(0, 0, 0) * tr, 0, 1, 0);

    AffineMatrix t;
    t.translate(5, 0, 0);
    // (1, 0, 0) turns to (0, 1, 0) and then moves to (5, 1, 0). The other order would turn (6, 0,
    // 0) into (0, 6, 0).
    AffineMatrix rotateThenMove = r * t;
    expectPoint(Point(1, 0, 0) * rotateThenMove, 5, 1, 0);
    AffineMatrix out;
    t.preMult(out, r);  // r first, then t
    expectPoint(Point(1, 0, 0) * out, 5, 1, 0);

    AffineMatrix about;
    about.rotate(toRadians(120), Normal(1, 1, 1));  // cycles the axes
    expectPoint(Point(1, 0, 0) * about, 0, 1, 0, 1e-12);
    EXPECT_NEAR(toDegrees(kPi), 180.0, 1e-12);
}

TEST(awLinearAffineMatrix2, InvertRoundTripsAndRefusesCollinearAxes)
{
    AffineMatrix2 m;
    m.setFrame(Point2(10, -3), Vector2(2, 1), Vector2(-1, 3));
    const AffineMatrix2 inv = m.inverse();
    const Point2 p(4.5, -7.25);
    const Point2 back = (p * m) * inv;
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);

    // A zero first pivot needs the row exchange.
    AffineMatrix2 swapped;
    swapped.setFrame(Point2(1, 2), Vector2(0, 1), Vector2(1, 0));
    ASSERT_TRUE(swapped.invert());
    const Point2 q = Point2(1, 2) * swapped;  // the frame origin goes back to (0, 0)
    EXPECT_NEAR(q.x, 0.0, 1e-15);
    EXPECT_NEAR(q.y, 0.0, 1e-15);

    AffineMatrix2 singular;
    // The second axis is twice the first, so the determinant 1 * 4 - 2 * 2 is 0. The copy kept
    // below shows that a refused inversion changes no element.
    singular.setFrame(Point2(1, 1), Vector2(1, 2), Vector2(2, 4));
    const AffineMatrix2 before = singular;
    EXPECT_FALSE(singular.invert());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(singular.m[i][j], before.m[i][j]);
    // inverse() has no way to report failure; here it still shows the original 4, the y of the
    // second axis.
    EXPECT_EQ(singular.inverse().m[1][1], 4.0);
}

TEST(awLinearRange2d, IncludeGrowsSetBoxAndIgnoresInvertedBox)
{
    Range2d r;
    // set() makes the box a single point. Each include() then moves only the sides it passes: (-2,
    // 5) moves minX and maxY, (4, -3) moves maxX and minY.
    r.set(1, 1);
    r.include(-2, 5);
    r.include(4, -3);
    EXPECT_EQ(r.minX, -2.0);
    EXPECT_EQ(r.minY, -3.0);
    EXPECT_EQ(r.maxX, 4.0);
    EXPECT_EQ(r.maxY, 5.0);

    // minX 3 lies above maxX 1, which is enough to make the box inverted although its y range is
    // in order.
    Range2d inverted(3, 0, 1, 1);
    inverted.include(10, 10);
    EXPECT_EQ(inverted.minX, 3.0);
    EXPECT_EQ(inverted.maxX, 1.0);
    EXPECT_EQ(Range2d::unitSquare.maxX, 1.0);
    EXPECT_EQ(Range2d::unitSquare.minY, 0.0);
}
