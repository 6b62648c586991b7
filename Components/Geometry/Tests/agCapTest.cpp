/*
 * Tests capsules around pieces of Bezier curves: an axis with start, direction and length, a
 * radius, and cone, a measure of how far the piece turns from the axis. ag_Bez_caps fills one cap
 * for each pair of neighbouring parameters, and the tests compare fields or sample the curve
 * through expectHolds. Failure tests swap the global ag_error for a recording handler and check
 * that caps made before the failing piece survive. Further tests cover a supplier's caps, point
 * and distance queries on hand-written caps, and copying and deleting.
 */
#include "Intersection/agCap.h"

#include "agKernel.h"
#include "agPrc.h"
#include "agSubStr.h"
#include "agSplineEval.h"
#include "agBezSpanFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Supplies curves and caps for the tests. Caps from make carry a radius of -7, which no computed
// capsule can have, so a cap that was never written can be recognised.
class agCapTest : public agBezSpanFixture {
protected:
    // A one-span Bezier of degree m on [a, b] through the m + 1 points (dim coordinates each, a
    // weight after each when rational).
    // A one-span Bezier of degree m on [a, b] from packed points (a weight after each when rational).
    ag_spline* bezier(int m, const double* P, int dim, double a = 0.0, double b = 1.0, int rational = 0)
    {
        // The array length follows from the degree and the packing: a rational cubic in 3-D reads
        // 4 * (3 + 1) = 16 doubles, so P must hold at least that many.
        return span(m, std::vector<double>(P, P + (m + 1) * (dim + (rational ? 1 : 0))), dim, rational, a, b);
    }
    // The cap of the whole span [0, 1] as one piece; status 0 expected.
    static ag_cap wholeCap(ag_spline* bs)
    {
        ag_cap cap = make();
        ag_cap* caps[] = {&cap};
        const double params[] = {0.0, 1.0};
        // Starts at -1 so that the expected 0 must have been stored by the call.
        int status = -1;
        EXPECT_EQ(ag_Bez_caps(bs, 1, params, caps, &status), 0);
        EXPECT_EQ(status, 0);
        return cap;
    }
    static ag_cap make()
    {
        ag_cap cap{};
        cap.radius = -7.0;
        return cap;
    }
    // Every curve point of [a, b] lies in the cap (within a rounding margin).
    static void expectHolds(ag_spline* bs, const ag_cap& cap, double a, double b)
    {
        for (int k = 0; k <= 64; ++k) {
            const double t = a + (b - a) * k / 64.0;
            // Filled with zeros because a planar curve has only two coordinates to write.
            double X[3] = {0, 0, 0};
            ASSERT_GE(ag_eval_bs_0(t, bs, X), 0);
            // The dimension goes along with the point, so planar curves are compared in two
            // coordinates only.
            EXPECT_EQ(ag_q_pt_on_cap(&cap, X, 1e-12, bs->dim), 1) << "t " << t;
        }
    }
};

TEST_F(agCapTest, QuadraticArchAsOnePiece)
{
    const double P[] = {0, 0, 1, 1, 2, 0};
    ag_spline* bs = bezier(2, P, 2);
    ag_cap cap = wholeCap(bs);
    EXPECT_NEAR(cap.start[0], 0.0, 1e-15);
    // The control heights over the chord are 0, 1 and 0. The axis runs at their mean, 1/3, and not
    // at half height; the middle control point is then 2/3 away, which is the radius.
    EXPECT_NEAR(cap.start[1], 1.0 / 3.0, 1e-15);
    EXPECT_DOUBLE_EQ(cap.dir[0], 1.0);
    EXPECT_DOUBLE_EQ(cap.dir[1], 0.0);
    EXPECT_DOUBLE_EQ(cap.length, 2.0);
    EXPECT_NEAR(cap.radius, 2.0 / 3.0, 1e-15);
    // Both control legs rise or fall at 45 degrees to the chord, and the squared sine of 45
    // degrees is 0.5.
    EXPECT_NEAR(cap.cone, 0.5, 1e-15);
    expectHolds(bs, cap, 0.0, 1.0);
}

TEST_F(agCapTest, StraightAndPointPieces)
{
    const double line[] = {1, 1, 1, 4, 5, 1};
    ag_spline* segment = bezier(1, line, 3);
    ag_cap cap = wholeCap(segment);
    // The ends differ by (3, 4, 0), which gives length 5 and direction (0.6, 0.8).
    EXPECT_DOUBLE_EQ(cap.length, 5.0);
    EXPECT_DOUBLE_EQ(cap.radius, 0.0);
    EXPECT_DOUBLE_EQ(cap.cone, 0.0);
    EXPECT_DOUBLE_EQ(cap.dir[0], 0.6);
    EXPECT_DOUBLE_EQ(cap.dir[1], 0.8);

    const double same[] = {2, 3, 2, 3, 2, 3, 2, 3};
    ag_spline* point = bezier(3, same, 2);
    cap = wholeCap(point);
    EXPECT_EQ(cap.length, 0.0);
    EXPECT_EQ(cap.radius, 0.0);
    EXPECT_EQ(cap.cone, 0.0);
    // Coinciding points leave no chord to take a direction from, so the x axis is used; the cap is
    // the point itself with zero length and radius.
    EXPECT_EQ(cap.dir[0], 1.0);
    EXPECT_EQ(cap.start[0], 2.0);
    EXPECT_EQ(cap.start[1], 3.0);
}

TEST_F(agCapTest, ALoopGetsTheCapsuleOfItsFarthestPoint)
{
    // The ends meet but the piece does not stay there: a point cap would leave (0, 2.25) outside.
    const double P[] = {0, 0, 3, 3, -3, 3, 0, 0};
    ag_spline* bs = bezier(3, P, 2);
    ag_cap cap = wholeCap(bs);
    // 3.0 lies outside the range of a squared sine and marks a piece that does not advance
    // steadily along its axis, so no turning bound can be given.
    EXPECT_EQ(cap.cone, 3.0);
    EXPECT_GT(cap.length, 4.0);
    // The ends coincide, so the axis points from the start to the farthest control point. (3, 3)
    // and (-3, 3) are equally far at about 4.24, and the first one wins.
    EXPECT_NEAR(cap.dir[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(cap.dir[1], std::sqrt(0.5), 1e-15);
    const double onIt[] = {0.0, 2.25};
    EXPECT_EQ(ag_q_pt_on_cap(&cap, onIt, 0.0, 2), 1);
    expectHolds(bs, cap, 0.0, 1.0);
}

TEST_F(agCapTest, APieceDoublingBackSpansItsProjectionRange)
{
    // Along the chord the control points reach 3 and -1: not monotone, the segment covers [-1, 3].
    const double P[] = {0, 0, 3, 0.5, -1, 0.5, 2, 0};
    ag_spline* bs = bezier(3, P, 2);
    ag_cap cap = wholeCap(bs);
    EXPECT_EQ(cap.cone, 3.0);
    // The chord runs along x, and the control points project to 0, 3, -1 and 2. The range from -1
    // to 3 gives a start at -1 and length 4, although the ends are only 2 apart.
    EXPECT_NEAR(cap.length, 4.0, 1e-15);
    EXPECT_NEAR(cap.start[0], -1.0, 1e-15);
    EXPECT_NEAR(cap.start[1], 0.25, 1e-15);
    // Control heights 0, 0.5, 0.5 and 0 have the mean 0.25, and each of them is 0.25 away from it.
    EXPECT_NEAR(cap.radius, 0.25, 1e-15);
    expectHolds(bs, cap, 0.0, 1.0);
}

TEST_F(agCapTest, PiecesOfCurvesHoldTheirArcs)
{
    // A polynomial and a rational cubic in 3-D on [2, 6]; pieces from a cut inside the domain.
    const double P[] = {0, 0, 0, 1, 2, -1, 3, -1, 2, 4, 1, 0};
    const double W[] = {0, 0, 0, 1, 1, 2, -1, 2, 3, -1, 2, 0.5, 4, 1, 0, 1};
    for (int rational = 0; rational < 2; ++rational) {
        ag_spline* bs = rational ? bezier(3, W, 3, 2.0, 6.0, 1) : bezier(3, P, 3, 2.0, 6.0);
        // Five parameters bound four pieces of unequal length. The first one is 2.5 rather than
        // the domain start 2, so the leading part of the curve belongs to no cap.
        const double params[] = {2.5, 3.0, 4.25, 5.0, 6.0};
        ag_cap store[4] = {make(), make(), make(), make()};
        ag_cap* caps[] = {&store[0], &store[1], &store[2], &store[3]};
        int status = 0;
        ag_Bez_caps(bs, 4, params, caps, &status);
        ASSERT_EQ(status, 0);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // Below 1 the tangents stay less than 90 degrees from the axis, so the piece is
            // monotone. The end check further down depends on this.
            EXPECT_LT(store[i].cone, 1.0);
            expectHolds(bs, store[i], params[i], params[i + 1]);
            // The piece's ends sit on the axis ends for a monotone piece.
            double X[3];
            ag_eval_bs_0(params[i + 1], bs, X);
            double end[3];
            for (int j = 0; j < 3; ++j)
                end[j] = store[i].start[j] + store[i].length * store[i].dir[j];
            // Only the part of the offset along the axis has to vanish; sideways the curve end may
            // lie anywhere within the radius.
            const double along = (X[0] - end[0]) * store[i].dir[0] + (X[1] - end[1]) * store[i].dir[1] +
                                 (X[2] - end[2]) * store[i].dir[2];
            EXPECT_NEAR(along, 0.0, 1e-12);
        }
    }
}

int capTestErrorNumber = 0;
int capTestErrorCode1 = 0;
// Stands in for ag_error. It keeps the number and first code for the test to read and stores the
// number as status when a status pointer is given.
void capTestError(int number, int code1, int, int, int* status)
{
    capTestErrorNumber = number;
    capTestErrorCode1 = code1;
    if (status)
        *status = number;
}

TEST_F(agCapTest, AVanishingWeightStopsWithTheEarlierCapsKept)
{
    // Weights 1, 1, 0: the first half is fine, the second ends at weight 0.
    const double W[] = {0, 0, 1, 1, 1, 1, 2, 0, 0};
    ag_spline* bs = bezier(2, W, 2, 0.0, 1.0, 1);
    ag_cap first = make(), second = make();
    ag_cap* caps[] = {&first, &second};
    const double params[] = {0.0, 0.5, 1.0};
    auto* saved = ag_error;
    // ag_error is global, so the saved handler is put back right after the call and before the
    // checks; otherwise later tests would report into this recorder.
    ag_error = &capTestError;
    capTestErrorNumber = 0;
    int status = 0;
    ag_Bez_caps(bs, 2, params, caps, &status);
    ag_error = saved;
    // The status is the reason code 2, while 5010 reaches the handler as the error number.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(capTestErrorNumber, 5010);
    EXPECT_EQ(capTestErrorCode1, 2);
    EXPECT_GE(first.radius, 0.0);
    EXPECT_GT(first.length, 0.0);
    // Still the mark from make: the failing piece leaves its cap untouched.
    EXPECT_EQ(second.radius, -7.0);
}

// A supplier's caps: piece [a, b] starts at (a, b, 0); a piece reaching past 5 fails.
int capTestSupplierCaps(ag_spline*, double a, double b, double* caps)
{
    // Fails before writing anything, so the target of a refused piece keeps its old content.
    if (b > 5.0)
        return 1;
    // Nine packed doubles: three for the start, three for the direction, then length, radius and
    // cone. Piece [1, 4] gives start (1, 4, 0) and length 3.
    const double values[9] = {a, b, 0, 0, 0, 1, b - a, 0.5, 0.25};
    for (int i = 0; i < 9; ++i)
        caps[i] = values[i];
    return 0;
}

TEST_F(agCapTest, ACurveWithPreComputedDataAsksItsSupplier)
{
    const double P[] = {0, 0, 0, 1, 1, 1, 2, 0, 0};
    ag_spline* bs = bezier(2, P, 3, 0.0, 10.0);
    ag_prc_bs* record = ag_prc_bs_bld(bs, 0, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    // The hook is set and the record attached to the curve before caps are requested, so
    // ag_Bez_caps finds the supplier there.
    record->hooks.caps = &capTestSupplierCaps;
    ASSERT_EQ(ag_sub_str_add(&bs->sub_str, record, AG_SUB_STR_BS_PRC, sizeof(ag_prc_bs), 0), 1);
    ag_cap first = make(), second = make();
    ag_cap* caps[] = {&first, &second};
    // Piece [1, 4] is answered; piece [4, 6] reaches past 5 and makes the supplier return 1, which
    // comes back as the status.
    const double params[] = {1.0, 4.0, 6.0};
    auto* saved = ag_error;
    ag_error = &capTestError;
    capTestErrorNumber = 0;
    int status = 0;
    ag_Bez_caps(bs, 2, params, caps, &status);
    ag_error = saved;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(capTestErrorNumber, 5010);
    EXPECT_EQ(capTestErrorCode1, 1);
    EXPECT_EQ(first.start[0], 1.0);
    EXPECT_EQ(first.start[1], 4.0);
    EXPECT_EQ(first.dir[2], 1.0);
    EXPECT_EQ(first.length, 3.0);
    EXPECT_EQ(first.radius, 0.5);
    EXPECT_EQ(first.cone, 0.25);
    EXPECT_EQ(second.radius, -7.0);
}

TEST_F(agCapTest, PointTestMeasuresFromTheNearerEnd)
{
    // Axis from x = 0 to x = 4 with radius 1. The ends are round: (-0.8, 0.7) has squared distance
    // 0.64 + 0.49 = 1.13 and is off, while (-0.6, 0.6) has 0.72 and is on. A box test would accept
    // both.
    ag_cap cap{{0, 0, 0}, {1, 0, 0}, 4.0, 1.0, 0.0};
    struct Case {
        double x, y;
        int on;
    } cases[] = {
        {-0.9, 0.0, 1}, {-0.8, 0.7, 0}, {-0.6, 0.6, 1}, {2.0, 0.99, 1}, {2.0, 1.01, 0},
        {4.9, 0.0, 1},  {4.8, 0.7, 0},  {4.6, 0.6, 1},  {5.1, 0.0, 0},
    };
    for (const Case& c : cases) {
        const double P[] = {c.x, c.y, 0.0};
        EXPECT_EQ(ag_q_pt_on_cap(&cap, P, 0.0, 3), c.on) << c.x << ", " << c.y;
    }
    const double far[] = {5.05, 0.0, 0.0};
    // The point is 1.05 from the axis end, within radius 1 plus tolerance 0.1.
    EXPECT_EQ(ag_q_pt_on_cap(&cap, far, 0.1, 3), 1);
}

TEST_F(agCapTest, DistanceOfTwoCaps)
{
    ag_cap a{{0, 0, 0}, {1, 0, 0}, 4.0, 0.5, 0.0};
    ag_cap crossing{{2, -1, 0}, {0, 1, 0}, 2.0, 0.1, 0.0};
    ag_cap above{{2, 0, 3}, {0, 1, 0}, 2.0, 0.5, 0.0};
    ag_cap touching{{2, 0, 1.5}, {0, 1, 0}, 2.0, 1.5, 0.0};
    EXPECT_EQ(ag_d_cap2(&a, &crossing, 3), 0.0);
    // The axes are 3 apart and the radii sum to 1, so the gap is 2.
    EXPECT_NEAR(ag_d_cap2(&a, &above, 3), 2.0, 1e-15);
    // The axes are 1.5 apart but the radii sum to 2; the result is cut off at 0 and does not
    // become -0.5.
    EXPECT_EQ(ag_d_cap2(&a, &touching, 3), 0.0);
}

TEST_F(agCapTest, CopyAllocatesForANullTarget)
{
    ag_cap source{{1, 2, 3}, {0, 0, 1}, 2.0, 0.25, 0.5};
    ag_cap* copy = ag_cap_copy(&source, nullptr, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->start[2], 3.0);
    EXPECT_EQ(copy->dir[2], 1.0);
    EXPECT_EQ(copy->length, 2.0);
    EXPECT_EQ(copy->radius, 0.25);
    EXPECT_EQ(copy->cone, 0.5);
    ag_db_cap(&copy);
    EXPECT_EQ(copy, nullptr);
    // The first call set the pointer to null, and a second delete must accept that.
    ag_db_cap(&copy);
}

} // namespace
