#include "agSpline.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class agSplineGeomTest : public agSplineFixture {
protected:
    static ag_ob* ob(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
    // The straight segment from (0, 0) at t 0 to (2, 0) at t 4.
    ag_spline* segment()
    {
        const double knots[2] = {0, 4};
        const double P[4] = {0, 0, 2, 0};
        return array(1, 1, knots, P, 2);
    }
    static void expectPoint(const ag_cnode* node, double x, double y)
    {
        EXPECT_NEAR(node->Pw[0], x, 1e-12);
        EXPECT_NEAR(node->Pw[1], y, 1e-12);
    }
};

TEST_F(agSplineGeomTest, NegativeWeightsBoxTheCurveNotJustItsControlPoints)
{
    // A homogeneous quadratic Bezier with weights 1, -0.1, 1 over the points (0, 0), (1, 1), (2, 0):
    // its middle point lies below every control point.
    const double P[9] = {0, 0, 1, 1, 1, -0.1, 2, 0, 1};
    ag_spline* bs = array(2, 1, nullptr, P, 2, 1);
    ag_bs_to_hom(bs);
    double mid[2];
    ASSERT_EQ(ag_eval_bs_0(0.5, bs, mid), 0);
    EXPECT_LT(mid[1], -0.1);
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(ob(bs), lo, hi), 0);
    EXPECT_LE(lo[1], mid[1]);
    EXPECT_LE(lo[0], 0.0);
    EXPECT_GE(hi[0], 2.0);

    // End weights of opposite signs have no box.
    bs->noden->Pw[2] = -1.0;
    ag_boxdel(ob(bs));
    EXPECT_EQ(ag_box(ob(bs)), nullptr);
    // Nor has a spline of several spans whose curve runs through infinity (a joint of weight 0).
    const double Q[12] = {0, 0, 1, 1, 1, 1, 2, 0, -1, 3, 0, 1};
    ag_spline* two = array(2, 2, nullptr, Q, 2, 1);
    ag_bs_to_hom(two);
    EXPECT_EQ(ag_box(ob(two)), nullptr);
    // Power coefficients have no box either.
    ag_spline* power = array(3, 1, nullptr, nullptr, 2);
    power->ctype = AG_POWER;
    EXPECT_EQ(ag_box(ob(power)), nullptr);
}

TEST_F(agSplineGeomTest, RationalSpanBoxRefusesSpansThroughInfinity)
{
    const double flip[6] = {0, 1, 1, 0, 2, -1}; // end weights of opposite signs
    double lo[1], hi[1];
    EXPECT_EQ(ag__SPLINE_rat_box(2, 1, flip, lo, hi), -1);
    const double zeroInside[6] = {0, 1, 1, 0, 2, 1};
    // x(t) = 2t / (1 - 2t + 2t^2) peaks at 1 + sqrt 2, beyond its last point 2.
    ASSERT_EQ(ag__SPLINE_rat_box(2, 1, zeroInside, lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_GE(hi[0], 1.0 + std::sqrt(2.0));
    // w(t) = (1 - 2t)^2 reaches 0 at 1/2: the halves end on a weight of 0.
    const double cusp[6] = {0, 1, 1, -1, 2, 1};
    EXPECT_EQ(ag__SPLINE_rat_box(2, 1, cusp, lo, hi), -1);
    EXPECT_GT(lo[0], hi[0]);
}

TEST_F(agSplineGeomTest, ScaleAndTranslateCarryAValidBox)
{
    const double P[8] = {0, 0, 1, 3, 2, -1, 4, 0};
    ag_spline* bs = array(3, 1, nullptr, P, 2);
    ASSERT_NE(ag_box(ob(bs)), nullptr);
    double centre[2] = {1, 1};
    ASSERT_EQ(ag_scale(ob(bs), centre, 2.0), 0);
    double v[2] = {10, -5};
    ASSERT_EQ(ag_translate(ob(bs), v), 0);
    ASSERT_TRUE(ag_q_box_valid(bs->box));
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(ob(bs), lo, hi), 0);
    ag_boxdel(ob(bs));
    double lo2[2], hi2[2];
    ASSERT_EQ(ag_box_get(ob(bs), lo2, hi2), 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_DOUBLE_EQ(lo[k], lo2[k]);
        EXPECT_DOUBLE_EQ(hi[k], hi2[k]);
    }
    expectPoint(bs->node0, 9.0, -6.0);
    // A negative factor turns the box over: it is computed again, not moved.
    ASSERT_EQ(ag_scale(ob(bs), centre, -1.0), 0);
    EXPECT_FALSE(ag_q_box_valid(bs->box));
}

TEST_F(agSplineGeomTest, RotateMirrorAndHomogeneousPointsAgree)
{
    const double P[4] = {1, 0, 2, 0};
    ag_spline* bs = array(1, 1, nullptr, P, 2);
    double origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    ASSERT_EQ(ag_rotate(ob(bs), origin, axis, 90.0), 0);
    expectPoint(bs->node0, 0.0, 1.0);
    expectPoint(bs->node0->next, 0.0, 2.0);

    // The same reflection of a real and a homogeneous rational spline gives the same curve.
    const double R[9] = {0, 0, 1, 1, 1, 0.5, 2, 0, 2};
    ag_spline* real = array(2, 1, nullptr, R, 2, 1);
    ag_spline* hom = array(2, 1, nullptr, R, 2, 1);
    ag_bs_to_hom(hom);
    double point[2] = {3, 0}, normal[2] = {1, 0};
    ASSERT_EQ(ag_mirror(ob(real), point, normal), 0);
    ASSERT_EQ(ag_mirror(ob(hom), point, normal), 0);
    expectPoint(real->node0, 6.0, 0.0);
    for (double t : {0.0, 0.3, 1.0}) {
        double a[2], b[2];
        ASSERT_EQ(ag_eval_bs_0(t, real, a), 0);
        ASSERT_EQ(ag_eval_bs_0(t, hom, b), 0);
        EXPECT_NEAR(a[0], b[0], 1e-12) << t;
        EXPECT_NEAR(a[1], b[1], 1e-12) << t;
    }
}

TEST_F(agSplineGeomTest, TransformsProjectAndScaleByTheWeightRow)
{
    const struct {
        const char* name;
        double last[3]; // the weight row
        int answer, rat;
        double x0, w0; // the first control point (1, 0) afterwards
    } cases[] = {
        {"affine", {0, 0, 1}, 0, 0, 1.0, 1.0},
        {"weight row scales", {0, 0, 2}, 0, 0, 0.5, 1.0},
        {"projective", {1, 0, 1}, 0, 1, 0.5, 2.0},
        {"non-positive weight stays homogeneous", {-1, 0, 1}, 0, -1, 1.0, 0.0},
        {"singular", {0, 0, 0}, -1, 0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double P[4] = {1, 0, 3, 0};
        ag_spline* bs = array(1, 1, nullptr, P, 2);
        double row0[3] = {1, 0, 0}, row1[3] = {0, 1, 0}, row2[3] = {c.last[0], c.last[1], c.last[2]};
        double* matrix[3] = {row0, row1, row2};
        EXPECT_EQ(ag_transform(ob(bs), matrix), c.answer);
        EXPECT_EQ(bs->rat, c.rat);
        EXPECT_DOUBLE_EQ(bs->node0->Pw[0], c.x0);
        if (bs->rat != 0) {
            EXPECT_DOUBLE_EQ(bs->node0->Pw[2], c.w0);
        }
    }
}

TEST_F(agSplineGeomTest, ClosePointAndPointOnAStraightSegment)
{
    ag_spline* bs = segment();
    const struct {
        double x, y, t;
    } closest[] = {{1, 5, 2}, {-1, 0, 0}, {3, 1, 4}, {0.5, -2, 1}};
    for (const auto& c : closest) {
        double P[2] = {c.x, c.y}, t = -1;
        ASSERT_EQ(ag_close_point(ob(bs), P, &t), 0);
        EXPECT_DOUBLE_EQ(t, c.t) << c.x << ", " << c.y;
    }
    const struct {
        double x, y, tol;
        int answer;
    } on[] = {{1, 1e-7, 1e-6, 1}, {1, 0.1, 1e-6, 0}, {5, 0, 1e-6, 0}, {2.5, 0, 1.0, 1}};
    for (const auto& c : on) {
        double P[2] = {c.x, c.y}, t = -1;
        EXPECT_EQ(ag_point_on(ob(bs), P, c.tol, &t), c.answer) << c.x << ", " << c.y;
    }
    // Other splines take the span search for their close point and the span record's capsule
    // tree for point-on.
    ag_spline* cubic = array(3, 1, nullptr, nullptr, 2);
    double P[2] = {1, 0}, t = 0;
    EXPECT_EQ(ag_close_point(ob(cubic), P, &t), 0);
    EXPECT_NEAR(t, 1.0 / 3.0, 1e-12);
    t = 0;
    EXPECT_EQ(ag_point_on(ob(cubic), P, 1e-6, &t), 1);
    EXPECT_NEAR(t, 1.0 / 3.0, 1e-12);
    double far[2] = {1, 50};
    EXPECT_EQ(ag_point_on(ob(cubic), far, 1e-6, &t), 0);
}

} // namespace

namespace {

TEST_F(agSplineGeomTest, DegenerateTangentsFollowThePolygonAtEndsAndTheSecondDerivativeInside)
{
    // A cubic Bezier with doubled end points: the derivative vanishes at both ends.
    const double P[8] = {0, 0, 0, 0, 3, 4, 3, 4};
    double tangent[2];
    // A curve answers through its current spline.
    ag_spline* inCurve = array(3, 1, nullptr, P, 2);
    ag_curve* curve = curveOf(inCurve, 1);
    curve->bs = inCurve;
    EXPECT_GE(ag_eval1_t(0.0, reinterpret_cast<ag_ob*>(curve), tangent), 0);
    EXPECT_NEAR(tangent[0], 0.6, 1e-14);
    ag_spline* bs = array(3, 1, nullptr, P, 2);
    const struct {
        const char* name;
        double t;
        bool fromLeft;
        double x, y;
    } cases[] = {
        {"start", 0.0, false, 0.6, 0.8},
        {"end", 1.0, true, 0.6, 0.8},
        {"end from the right", 1.0, false, 0.6, 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = c.fromLeft ? ag_evalb1_t(c.t, ob(bs), tangent) : ag_eval1_t(c.t, ob(bs), tangent);
        EXPECT_GE(status, 0);
        EXPECT_NEAR(tangent[0], c.x, 1e-14);
        EXPECT_NEAR(tangent[1], c.y, 1e-14);
    }
    // A quadratic that turns back at t = 1/2: the second derivative gives the direction.
    const double Q[6] = {0, 0, 1, 0, 0, 0};
    ag_spline* back = array(2, 1, nullptr, Q, 2);
    EXPECT_EQ(ag_eval1_t(0.5, ob(back), tangent), 0);
    EXPECT_NEAR(tangent[0], -1.0, 1e-14);
    EXPECT_NEAR(tangent[1], 0.0, 1e-14);
    // A point that does not move at all has no tangent.
    const double still[6] = {1, 1, 1, 1, 1, 1};
    ag_spline* dot = array(2, 1, nullptr, still, 2);
    EXPECT_EQ(ag_eval1_t(0.0, ob(dot), tangent), -1);
    EXPECT_EQ(ag_eval1_t(0.5, ob(dot), tangent), -1);
}

} // namespace
