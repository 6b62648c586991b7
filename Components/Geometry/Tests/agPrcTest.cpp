#include "agPrc.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agPow.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestCurves.h"
#include "agSubStr.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The zero search finishes its brackets to the square root of the machine tolerance.
constexpr double kPrcZeroTol = 1e-7;

int& sPrcEvaluations = agTestPrcEvaluations;
int& sPrcDestroyed = agTestPrcDestroyed;

class agPrcTest : public agSplineFixture {
protected:
    void SetUp() override
    {
        agSplineFixture::SetUp();
        sPrcEvaluations = sPrcDestroyed = 0;
    }
    // A three-dimensional cubic of n spans on [0, n] whose control points lie far off (1000): only
    // the record can answer anything right about it.
    ag_spline* farSpline(int n)
    {
        std::vector<double> knots{0, 0};
        for (int i = 0; i <= n; ++i)
            knots.push_back(i);
        knots.push_back(n);
        knots.push_back(n);
        std::vector<double> P(3 * (n + 3), 1000.0);
        return array(3, n, knots.data(), P.data(), 3);
    }
    static ag_prc_bs* attach(ag_spline* bs, const agTestPrcCurve& curve)
    {
        ag_prc_bs* record = agTestAttachPrc(bs, curve);
        EXPECT_NE(record, nullptr);
        return record;
    }
    static agTestPrcCurve arc(double rate, double radius = 10.0) { return agTestPrcCurve{false, radius, rate, 0, 0, false}; }
    static std::array<double, 3> arcPoint(const agTestPrcCurve& c, double t)
    {
        return {c.radius * std::cos(c.rate * t + c.phase), c.radius * std::sin(c.rate * t + c.phase), 0.0};
    }
};

TEST_F(agPrcTest, WithoutRecord)
{
    ag_spline* bs = farSpline(2);
    double P[3] = {0, 0, 0}, N[3] = {1, 0, 0}, t[5], caps[9];
    double* rows[1] = {P};
    ag_mmbox* box = ag_bld_mmbox(3);
    EXPECT_EQ(ag_q_bs_prc(bs), 0);
    EXPECT_EQ(ag_eval_bs_prc(0.5, 0, bs, rows), 2);
    EXPECT_EQ(ag_bs_box_prc(bs, 0, box), 1);
    EXPECT_EQ(ag_Bez_caps_prc(bs, 0, 1, caps), 1);
    EXPECT_EQ(ag_x_ipl_prc_bs(P, N, bs, t, 5), 0);
    EXPECT_EQ(ag_bs_copy_prc(bs, farSpline(1), 0), 1);
    EXPECT_EQ(ag_bs_prc_lin(bs), -1);
    ag_db_mmbox(&box, 3);
}

// Evaluation, the spline's box and the pre-computed box of each span all come from the record.
TEST_F(agPrcTest, EvaluationAndBoxesDivert)
{
    const int spans = 4;
    ag_spline* bs = farSpline(spans);
    const agTestPrcCurve curve = arc(M_PI / 4); // a half circle over [0, 4]
    attach(bs, curve);
    EXPECT_EQ(ag_q_bs_prc(bs), 1);

    double p[3], d[3];
    ASSERT_GE(ag_eval_bs_1(1.5, bs, p, d), 0);
    const auto q = arcPoint(curve, 1.5);
    EXPECT_NEAR(p[0], q[0], 1e-14);
    EXPECT_NEAR(p[1], q[1], 1e-14);
    EXPECT_NEAR(d[0], -10 * M_PI / 4 * std::sin(1.5 * M_PI / 4), 1e-13);

    ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs));
    ASSERT_NE(box, nullptr);
    EXPECT_LT(box->max[0], 11.0); // not the control points' box
    ag_mmbox* spanBox = ag_bld_mmbox(3);
    int span = 0;
    for (ag_cnode* node = bs->node0; node != bs->noden; node = node->next, ++span) {
        SCOPED_TRACE(span);
        bs->node = node;
        sPrcEvaluations = 0;
        ASSERT_EQ(ag_bs_box_prc(bs, 1, spanBox), 0);
        EXPECT_LE(sPrcEvaluations, 17);
        EXPECT_GT(sPrcEvaluations, 2);
        EXPECT_EQ(bs->node, node); // the cursor stays
        for (int i = 0; i <= 1000; ++i) {
            const double t = span + i / 1000.0;
            const auto x = arcPoint(curve, t);
            EXPECT_TRUE(ag_box_Vin(x.data(), spanBox, 3)) << t;
            EXPECT_TRUE(ag_box_Vin(x.data(), box, 3)) << t;
        }
        // The padding stays small: the span box is near the samples' own.
        const auto a = arcPoint(curve, span), b = arcPoint(curve, span + 1);
        EXPECT_LT(spanBox->min[0], std::min(a[0], b[0]) + 1e-9);
        EXPECT_GT(spanBox->min[0], std::min(a[0], b[0]) - 0.5);
    }
    ag_db_mmbox(&spanBox, 3);
}

TEST_F(agPrcTest, FailingEvaluatorFailsTheEvaluation)
{
    ag_spline* bs = farSpline(2);
    agTestPrcCurve curve = arc(1.0);
    curve.fail = true;
    attach(bs, curve);
    double p[3];
    double* rows[1] = {p};
    ASSERT_EQ(ag_find_cnode(0.5, bs), 1);
    EXPECT_EQ(ag_eval_span_n(0.5, 0, bs, rows), -3);
    EXPECT_LT(ag_eval_bs_0(0.5, bs, p), 0);
    EXPECT_EQ(ag_box(reinterpret_cast<ag_ob*>(bs)), nullptr);
}

// A straight curve settles at level 8 (9 points) and is padded by a tenth of the tolerance.
TEST_F(agPrcTest, StraightCurveSettlesEarly)
{
    ag_spline* bs = farSpline(1);
    attach(bs, agTestPrcCurve{true, 0, 0, 0, 0, false});
    double storage[6];
    ag_mmbox box{storage, storage + 3};
    sPrcEvaluations = 0;
    ASSERT_EQ(ag_bs_node_box_f(bs, 0, 1, 3, nullptr, nullptr, 0.01, &box, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sPrcEvaluations, 9);
    EXPECT_DOUBLE_EQ(box.min[0], -0.001);
    EXPECT_DOUBLE_EQ(box.max[0], 1.001);
    EXPECT_DOUBLE_EQ(box.max[1], 1.001);

    double caps[9];
    ASSERT_EQ(ag_Bez_caps_prc(bs, -5, 5, caps), 0); // clipped to the domain
    EXPECT_DOUBLE_EQ(caps[0], 0.0);
    EXPECT_DOUBLE_EQ(caps[1], 1.0);
    EXPECT_DOUBLE_EQ(caps[3], 1.0);
    EXPECT_DOUBLE_EQ(caps[6], 1.0);
    EXPECT_DOUBLE_EQ(caps[7], std::sqrt(AG_tol_dist2 / 10));
    EXPECT_LT(caps[8], 0.001);
}

TEST_F(agPrcTest, CapsOfArcs)
{
    ag_spline* bs = farSpline(1);
    const double radius = 10.0;
    attach(bs, arc(M_PI / 2, radius)); // a quarter circle over [0, 1]
    double caps[9];
    ASSERT_EQ(ag_Bez_caps_prc(bs, 0, 1, caps), 0);
    EXPECT_NEAR(caps[6], radius * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(caps[3], -std::sqrt(0.5), 1e-12);
    // The chord is 45 degrees off the tangents at the ends and the arc bulges r (1 - cos 45).
    EXPECT_GE(caps[8], 0.5);
    EXPECT_LT(caps[8], 0.52);
    EXPECT_GE(caps[7], radius * (1 - std::sqrt(0.5)));
    EXPECT_LT(caps[7], radius * (1 - std::sqrt(0.5)) + 0.01);
    // Over a half circle the tangent turns 90 degrees from the chord: the sampling stops.
    ASSERT_EQ(ag_Bez_caps_prc(bs, 0, 0.5, caps), 0);
    EXPECT_LT(caps[8], 0.2);
    ag_spline* half = farSpline(2);
    attach(half, arc(M_PI / 2, radius));
    ASSERT_EQ(ag_Bez_caps_prc(half, 0, 2, caps), 0);
    EXPECT_EQ(caps[8], 1.0);
}

TEST_F(agPrcTest, PlaneCrossings)
{
    ag_spline* bs = farSpline(4);
    const double rate = 3 * M_PI / 4; // three half turns over [0, 4]
    attach(bs, arc(rate));
    const double P[3] = {3, 0, 0}, N[3] = {1, 0, 0}; // the plane x = 3
    double t[10];
    const int count = ag_x_ipl_prc_bs(P, N, bs, t, 10);
    const double c = std::acos(0.3);
    const double want[3] = {c / rate, (2 * M_PI - c) / rate, (2 * M_PI + c) / rate};
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(t[i], want[i], kPrcZeroTol);
    EXPECT_EQ(ag_x_ipl_prc_bs(P, N, bs, t, 2), 2); // at most the maximum
    EXPECT_EQ(ag_q_prc_bs_pl(P, N, bs, 1), 0);
    const double far[3] = {20, 0, 0};
    EXPECT_EQ(ag_q_prc_bs_pl(far, N, bs, 1), -1);
    const double farLeft[3] = {-20, 0, 0};
    EXPECT_EQ(ag_q_prc_bs_pl(farLeft, N, bs, 1), 1);
}

// A crossing exactly on a split point of the zero search is found from both of its intervals; it is
// one crossing, so the curve crosses the plane once at its middle.
TEST_F(agPrcTest, CrossingOnSplitPointCountsOnce)
{
    ag_spline* bs = farSpline(4);
    attach(bs, agTestPrcCurve{true, 0, 0, 0, 2.0, false}); // x = t - 2
    const double P[3] = {0, 0, 0}, N[3] = {1, 0, 0};
    double t[10];
    ASSERT_EQ(ag_x_ipl_prc_bs(P, N, bs, t, 10), 1);
    EXPECT_EQ(t[0], 2.0);
    EXPECT_EQ(ag_q_prc_bs_pl(P, N, bs, 1), 0);
    // At an end the crossing is allowed for that end's side.
    ag_spline* ends = farSpline(4);
    attach(ends, agTestPrcCurve{true, 0, 0, 0, 0.0, false}); // x = t
    EXPECT_EQ(ag_q_prc_bs_pl(P, N, ends, -1), 1);
    EXPECT_EQ(ag_q_prc_bs_pl(P, N, ends, 1), 0);
}

TEST_F(agPrcTest, ZeroSearch)
{
    ag_spline* bs = farSpline(4);
    attach(bs, arc(3 * M_PI / 4));
    // The first coordinate: cos(rate t) = 0 at three parameters; n = 1 stops after the first.
    double t[10];
    ASSERT_EQ(ag_bs_prc_zero(bs, nullptr, nullptr, 0, 4, 10, t), 3);
    EXPECT_NEAR(t[0], 2.0 / 3.0, kPrcZeroTol);
    EXPECT_NEAR(t[2], 10.0 / 3.0, kPrcZeroTol);
    EXPECT_EQ(ag_bs_prc_zero(bs, nullptr, nullptr, 0, 4, 1, t), 1);
    EXPECT_NEAR(t[0], 2.0 / 3.0, kPrcZeroTol);
    EXPECT_EQ(ag_bs_prc_zero(bs, nullptr, nullptr, 0, 4, 0, t), 0);
}

// The feet of a point on a circle lie on the line through the point and the centre.
TEST_F(agPrcTest, PerpendicularFeet)
{
    ag_spline* bs = farSpline(4);
    const double rate = 3 * M_PI / 8; // 1.5 half turns over [0, 4]
    attach(bs, arc(rate));
    const double P[3] = {0.5 * std::cos(0.3), 0.5 * std::sin(0.3), 0};
    double t[10];
    ASSERT_EQ(ag_prp_prc(P, bs, 0, 4, t, 10), 2);
    EXPECT_NEAR(t[0], 0.3 / rate, kPrcZeroTol);
    EXPECT_NEAR(t[1], (0.3 + M_PI) / rate, kPrcZeroTol);

    // A power-basis span of type POWER01 on [2, 6] takes and gives unit parameters.
    const double knots[6] = {2, 2, 2, 6, 6, 6};
    const double Q[12] = {};
    ag_spline* span = array(3, 1, knots, Q, 3);
    span->ctype = AG_POWER01;
    attach(span, arc(M_PI / 4));
    const double interval[2] = {0, 1};
    const double P2[3] = {0.5 * std::cos(2.0), 0.5 * std::sin(2.0), 0}; // foot at angle 2, t = 8 / pi
    double feet[AG_PRP_PRC_MAX];
    ASSERT_EQ(ag_prp_pow(P2, span, interval, feet), 1);
    EXPECT_NEAR(feet[0], (8 / M_PI - 2) / 4, kPrcZeroTol);
    span->ctype = AG_POWER;
    const double knotInterval[2] = {2, 6};
    ASSERT_EQ(ag_prp_pow(P2, span, knotInterval, feet), 1);
    EXPECT_NEAR(feet[0], 8 / M_PI, kPrcZeroTol);
}

TEST_F(agPrcTest, ControlPointsFromTheCurve)
{
    ag_spline* bs = farSpline(3);
    const agTestPrcCurve curve = arc(0.5);
    attach(bs, curve);
    ASSERT_EQ(ag_bs_prc_lin(bs), 0);
    int i = 0;
    for (ag_cnode* p = bs->node0; i < bs->m + bs->n; p = p->next, ++i) {
        const auto x = arcPoint(curve, *p->t);
        EXPECT_NEAR(p->Pw[0], x[0], 1e-14);
        EXPECT_NEAR(p->Pw[1], x[1], 1e-14);
    }
}

// Copies share the hook data: every record and copy, deleted in every order, destroys it once with
// the last, and each survivor still evaluates (ASan: nothing is read after it is freed).
TEST_F(agPrcTest, CopiesAndDeletionInEveryOrder)
{
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
        sPrcDestroyed = 0;
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        const double P[12] = {};
        int error = 0;
        ag_spline* source = ag_bs_array(3, 1, knots, 0, P, 3, 0, &error);
        ASSERT_NE(source, nullptr);
        source->ctype = AG_BEZIER;
        const agTestPrcCurve curve = arc(1.0);
        attach(source, curve);
        ag_spline* plain = ag_bs_copy(source, nullptr, nullptr);
        EXPECT_EQ(ag_q_bs_prc(plain), 0); // a plain copy has none
        ag_db_bs(&plain);
        ag_spline* copied = ag_bs_array(3, 1, knots, 0, P, 3, 0, &error);
        ASSERT_EQ(ag_bs_copy_prc(source, copied, 0), 0);
        EXPECT_EQ(ag_bs_copy_prc(source, copied, 0), 0); // replaces its record
        ag_spline* bez = ag_Bez_copy(copied, nullptr);
        ASSERT_NE(bez, nullptr);
        EXPECT_EQ(ag_q_bs_prc(bez), 1);
        EXPECT_EQ(ag_get_prc_bs(bez)->owner, bez);
        std::array<ag_spline*, 3> splines{source, copied, bez};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(sPrcDestroyed, 0);
            ag_spline*& gone = splines[order[k]];
            if (gone == bez)
                ag_Bez_ret(&gone);
            else
                ag_db_bs(&gone);
            for (ag_spline* s : splines) {
                if (!s)
                    continue;
                double p[3];
                ASSERT_GE(ag_eval_bs_0(0.25, s, p), 0);
                EXPECT_NEAR(p[0], 10 * std::cos(0.25), 1e-14);
            }
        }
        EXPECT_EQ(sPrcDestroyed, 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Moving the control points drops the record; a replaced record goes at once.
TEST_F(agPrcTest, ClearedWithTheSubStructures)
{
    ag_spline* bs = farSpline(2);
    attach(bs, arc(1.0));
    const double v[3] = {1, 0, 0};
    ASSERT_EQ(ag_translate(reinterpret_cast<ag_ob*>(bs), const_cast<double*>(v)), 0);
    EXPECT_EQ(ag_q_bs_prc(bs), 0);
    EXPECT_EQ(sPrcDestroyed, 1);
    attach(bs, arc(1.0));
    ag_spline* other = farSpline(2);
    attach(other, arc(2.0))->value = 7;
    ASSERT_EQ(ag_bs_copy_prc(other, bs, 0), 0);
    EXPECT_EQ(sPrcDestroyed, 2);
    EXPECT_EQ(ag_get_prc_bs(bs)->value, 7);
}

} // namespace
