#include "agSplineEval.h"

#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineFixture.h"
#include "agSurface.h"
#include "agTestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

class agSplineEvalTest : public agSplineFixture {
protected:
    // The cubic of the hand-worked example: clamped knots 0,0,0,1,2,3,4,4,4.
    ag_spline* handCubic()
    {
        static const double P[14] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1, 6, 2};
        return array(3, 4, nullptr, P, 2);
    }
    // A periodic cubic on [0, 4]: knots continue by 1, the last three points repeat the first.
    ag_spline* periodicCubic()
    {
        // Built as form 2 for the continued outer knots, then left for the queries to compute.
        ag_spline* bs = keep(ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 4, 0, AG_FORM_PERIODIC, 1));
        const double P[4][2] = {{0, 0}, {2, 1}, {3, 3}, {-1, 2}};
        int i = 0;
        for (ag_cnode* p = bs->node0; p; p = p->next, ++i) {
            p->Pw[0] = P[i % 4][0];
            p->Pw[1] = P[i % 4][1];
        }
        bs->form = AG_FORM_INVALID;
        return bs;
    }
};

TEST_F(agSplineEvalTest, DeBoorMatchesTheHandWorkedCubicFromBothSides)
{
    ag_spline* bs = handCubic();
    auto* ob = reinterpret_cast<ag_ob*>(bs);
    double p[2], d1[2], d2[2], d3[2];
    double* result[4] = {p, d1, d2, d3};
    const double eps = 1e-15 * 16;
    for (int side : {1, -1}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(ag_eval1_n(2.0, ob, side, 3, result), 1);
        EXPECT_NEAR(p[0], 3.0, eps);
        EXPECT_NEAR(p[1], 11.0 / 6.0, eps);
        EXPECT_NEAR(d1[0], 1.0, eps);
        EXPECT_NEAR(d1[1], 0.5, eps);
        EXPECT_NEAR(d2[0], 0.0, eps);
        EXPECT_NEAR(d2[1], -7.0, eps);
        EXPECT_NEAR(d3[0], 0.5, eps);
        EXPECT_NEAR(d3[1], side > 0 ? 23.0 / 2.0 : -31.0 / 2.0, eps);
    }
    // The same from the span entry at both cursors, whichever end de Boor starts from.
    ASSERT_EQ(ag_find_cnode(1.5, bs), 1);
    EXPECT_EQ(ag_eval_span_n(2.0, 3, bs, result), 0);
    EXPECT_NEAR(d3[1], -31.0 / 2.0, eps);
    EXPECT_NEAR(p[1], 11.0 / 6.0, eps);
}

TEST_F(agSplineEvalTest, OrdersAboveTheDegreeAreZeroOnlyForPolynomials)
{
    ag_spline* bs = handCubic();
    ag_find_cnode(2.5, bs);
    double v[6][2];
    for (auto& row : v)
        row[0] = row[1] = 99.0;
    double* result[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    ASSERT_EQ(ag_eval_span_n(2.5, 5, bs, result), 0);
    for (int k = 4; k <= 5; ++k) {
        EXPECT_EQ(v[k][0], 0.0);
        EXPECT_EQ(v[k][1], 0.0);
    }

    const double h = std::sqrt(0.5);
    const double arc[9] = {1, 0, 1, 1, 1, h, 0, 1, 1};
    ag_spline* circle = array(2, 1, nullptr, arc, 2, 1);
    ASSERT_EQ(ag_eval_span_n(0.5, 5, circle, result), 0);
    EXPECT_NEAR(v[0][0], h, 1e-15);
    EXPECT_NEAR(v[0][1], h, 1e-15);
    EXPECT_NEAR(v[1][0] * v[0][0] + v[1][1] * v[0][1], 0.0, 1e-14); // tangent orthogonal to radius
    EXPECT_GT(std::abs(v[4][0]) + std::abs(v[4][1]), 1e-3);
}

TEST_F(agSplineEvalTest, PointListAskingForMoreOrdersThanTheWorkRowsIsSafe)
{
    // nd = 8 on a cubic: the working rows must be sized by nd as well.
    ag_spline* bs = handCubic();
    double data[9][2];
    ag_cpoint entries[9];
    ag_set_cpn(entries, &data[0][0], 8, 2);
    ag_find_cnode(1.5, bs);
    ASSERT_EQ(ag_eval_span(1.5, 8, bs, entries), 0);
    for (int k = 4; k <= 8; ++k)
        EXPECT_EQ(data[k][0], 0.0);
    const double arc[9] = {1, 0, 1, 1, 1, std::sqrt(0.5), 0, 1, 1};
    ag_spline* circle = array(2, 1, nullptr, arc, 2, 1);
    ASSERT_EQ(ag_eval_span(0.25, 8, circle, entries), 0);
    EXPECT_NEAR(data[0][0] * data[0][0] + data[0][1] * data[0][1], 1.0, 1e-14);
}

TEST_F(agSplineEvalTest, SpanEvaluationFailures)
{
    double p[2] = {7, 7};
    double* result[1] = {p};
    EXPECT_EQ(ag_eval_span_n(0.5, 0, nullptr, result), -4);
    ag_cpoint entry{nullptr, nullptr, p};
    EXPECT_EQ(ag_eval_span(0.5, 0, nullptr, &entry), -4);

    // A cursor on an empty span writes nothing.
    const double knots[6] = {0, 0, 1, 1, 2, 2};
    ag_spline* bs = array(2, 3, knots, nullptr, 2);
    bs->node = bs->node0->next;
    EXPECT_EQ(ag_eval_span_n(1.0, 0, bs, result), -1);
    EXPECT_EQ(p[0], 7.0);

    // A weight of 0 at t: the homogeneous values come out undivided.
    const double P[9] = {1, 0, 1, 5, 5, -1, 0, 1, 1};
    ag_spline* zero = array(2, 1, nullptr, P, 2, 1);
    EXPECT_EQ(ag_eval_span_n(0.5, 0, zero, result), -1);
}

TEST_F(agSplineEvalTest, WideSplinesWorkOutsideTheStackBlock)
{
    // 2000 coordinates: the working rows exceed 64 KiB and come from the scratch hook.
    const int dim = 2000;
    std::vector<double> P(2 * dim);
    for (int i = 0; i < dim; ++i) {
        P[i] = i;
        P[dim + i] = -i;
    }
    ag_spline* bs = array(1, 1, nullptr, P.data(), dim);
    std::vector<double> p(dim), d(dim);
    double* result[2] = {p.data(), d.data()};
    ASSERT_EQ(ag_eval_span_n(0.25, 1, bs, result), 0);
    EXPECT_DOUBLE_EQ(p[1999], 1999 * 0.5);
    EXPECT_DOUBLE_EQ(d[1999], -2 * 1999.0);
}

TEST_F(agSplineEvalTest, HomogeneousAndRealRationalSplinesAgree)
{
    const double P[12] = {0, 0, 1, 1, 2, 0.5, 3, 1, 2, 4, 0, 1};
    ag_spline* real = array(3, 1, nullptr, P, 2, 1);
    auto* hom = reinterpret_cast<ag_spline*>(ag_copy(reinterpret_cast<ag_ob*>(real)));
    keep(hom);
    ag_bs_to_hom(hom);
    double a[3][2], b[3][2];
    double* ra[3] = {a[0], a[1], a[2]};
    double* rb[3] = {b[0], b[1], b[2]};
    for (double t : {0.0, 0.3, 0.5, 0.9, 1.0}) {
        ASSERT_EQ(ag_eval_span_n(t, 2, real, ra), 0);
        ASSERT_EQ(ag_eval_span_n(t, 2, hom, rb), 0);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(a[k][c], b[k][c], 1e-12) << t << " " << k;
    }
}

TEST_F(agSplineEvalTest, EvalMethodReportsJumpsAtKnotsAndWrapsPeriodicSplines)
{
    auto* ob = reinterpret_cast<ag_ob*>(handCubic());
    double p[2], d1[2], d2[2], d3[2];
    double* result[4] = {p, d1, d2, d3};
    EXPECT_EQ(ag_eval1_n(1.0, ob, 1, 3, result), 1);
    EXPECT_EQ(ag_eval1_n(1.0, ob, 1, 2, result), 0);
    EXPECT_EQ(ag_eval1_n(1.5, ob, 1, 3, result), 0);

    ag_spline* periodic = periodicCubic();
    EXPECT_EQ(ag_get_form_bs(periodic), AG_FORM_PERIODIC);
    double a[2], b[2];
    ASSERT_GE(ag_eval1_0(5.0, reinterpret_cast<ag_ob*>(periodic), a), 0);
    ASSERT_GE(ag_eval1_0(1.0, reinterpret_cast<ag_ob*>(periodic), b), 0);
    EXPECT_NEAR(a[0], b[0], 1e-14);
    EXPECT_NEAR(a[1], b[1], 1e-14);

    // From the left at the start of a closed spline: the end of its last span.
    double left[2], end[2];
    ASSERT_GE(ag_evalb1_0(0.0, reinterpret_cast<ag_ob*>(periodic), left), 0);
    ASSERT_GE(ag_eval1_0(4.0 - 1e-9, reinterpret_cast<ag_ob*>(periodic), end), 0);
    EXPECT_NEAR(left[0], end[0], 1e-7);
    EXPECT_NEAR(left[1], end[1], 1e-7);
}

TEST_F(agSplineEvalTest, SpanLookupKeepsTheCursorAndFollowsTheTieRules)
{
    // Degree 2, knots 0, 0, 1, 2, 3, 3: spans [0, 1], [1, 2], [2, 3].
    const double P[10] = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0};
    ag_spline* bs = array(2, 3, nullptr, P, 2);
    ag_cnode* span01 = bs->node0;
    ag_cnode* span12 = span01->next;
    ag_cnode* span23 = span12->next;
    bs->node = span12;
    EXPECT_EQ(ag_find_cnode(2.0, bs), 1);
    EXPECT_EQ(bs->node, span12);
    bs->node = span23;
    EXPECT_EQ(ag_find_cnode(2.0, bs), 1);
    EXPECT_EQ(bs->node, span23);
    bs->node = span01;
    EXPECT_EQ(ag_find_cnode(2.0, bs), 1);
    EXPECT_EQ(bs->node, span12);
    EXPECT_EQ(ag_find_cnode(-0.5, bs), 0);
    EXPECT_EQ(bs->node, bs->node0);
    EXPECT_EQ(ag_find_cnode(7.0, bs), 0);
    EXPECT_EQ(bs->node, bs->noden->prev);
    EXPECT_EQ(ag_find_cnode(std::numeric_limits<double>::quiet_NaN(), bs), 0);
    EXPECT_EQ(ag_find_cnode(1.5, nullptr), 0);

    EXPECT_EQ(ag_n_sp_in_bs(bs), 3);
    EXPECT_EQ(ag_Pw_bsk(bs)[0], 4.0);
    EXPECT_EQ(ag_f_bs_cnd_k(bs)->next, nullptr);
    EXPECT_EQ(ag_n_node_sp(bs->node0->prev, 2, 10), 13); // past the shared start knot
    EXPECT_EQ(ag_n_node_sp(bs->node0, 0, 4), 4);
}

// A surface grid of degrees 2 and 1: u knots 0, 0, 1, 2, 2, 3, 3 (a double knot at 2, so the
// column starting at the first 2 begins an empty span), v knots 0, 1, 2. Only links and knots.
struct SurfaceGrid {
    static constexpr int kColumns = 7, kRows = 3;
    double uKnots[5] = {0, 1, 2, 3};
    double vKnots[3] = {0, 1, 2};
    ag_snode nodes[kRows][kColumns] = {};
    ag_surface srf{};

    SurfaceGrid()
    {
        double* const u[kColumns] = {&uKnots[0], &uKnots[0], &uKnots[1], &uKnots[2],
                                     &uKnots[2], &uKnots[3], &uKnots[3]};
        for (int j = 0; j < kRows; ++j)
            for (int c = 0; c < kColumns; ++c) {
                ag_snode& n = nodes[j][c];
                n.u = u[c];
                n.v = &vKnots[j];
                n.unext = c + 1 < kColumns ? &nodes[j][c + 1] : nullptr;
                n.uprev = c > 0 ? &nodes[j][c - 1] : nullptr;
                n.vnext = j + 1 < kRows ? &nodes[j + 1][c] : nullptr;
                n.vprev = j > 0 ? &nodes[j - 1][c] : nullptr;
            }
        srf.mu = 2;
        srf.mv = 1;
        srf.nu = 4;
        srf.nv = 2;
        srf.node0 = at(0, 0);
        srf.noden = at(4, 2);
    }
    // Node (i, j): column i counted from node0's column.
    ag_snode* at(int i, int j) { return &nodes[j][i + 1]; }
};

TEST_F(agSplineEvalTest, PatchLookupFollowsTheSpanRulesInBothDirections)
{
    SurfaceGrid g;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int fromI, fromJ; // cursor (-9: none)
        double u, v;
        int i, j, answer;
    } cases[] = {
        {1, 0, 2.0, 0.5, 1, 0, 1},  // inside the cursor's patch, its edge included
        {0, 0, 2.0, 0.5, 1, 0, 1},  // searching right ends on the patch that ends at 2
        {3, 1, 2.0, 1.5, 3, 1, 1},  // [2, 3] holds 2 too
        {3, 0, 1.0, 1.0, 1, 0, 1},  // searching left ends on the patch that starts at 1
        {-9, 0, 2.5, 0.0, 3, 0, 1}, // no cursor: from node0, over the empty span
        {2, 0, 2.0, 0.5, 1, 0, 1},  // a cursor on the empty span starts again from node0
        {4, 2, 0.5, 1.5, 0, 1, 1},  // nor does noden begin a patch
        {1, 0, -1.0, 0.5, 0, 0, 0}, // below umin: node0's column
        {0, 0, 7.0, 0.5, 3, 0, 0},  // beyond umax: the last patch column
        {0, 0, 0.5, 5.0, 0, 1, 0},  // above vmax: the top patch row
        {0, 1, 0.5, -1.0, 0, 0, 0}, // below vmin: the bottom one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from (" << c.fromI << ", " << c.fromJ << ") at (" << c.u << ", " << c.v
                                        << ")");
        g.srf.node = c.fromI == -9 ? nullptr : g.at(c.fromI, c.fromJ);
        EXPECT_EQ(ag_find_snode(c.u, c.v, &g.srf), c.answer);
        EXPECT_EQ(g.srf.node, g.at(c.i, c.j));
    }
    g.srf.node = g.at(1, 1);
    EXPECT_EQ(ag_find_snode(nan, 0.5, &g.srf), 0);
    EXPECT_EQ(ag_find_snode(0.5, std::numeric_limits<double>::infinity(), &g.srf), 0);
    EXPECT_EQ(g.srf.node, g.at(1, 1));
    EXPECT_EQ(ag_find_snode(0.5, 0.5, nullptr), 0);
}

TEST_F(agSplineEvalTest, PeriodicLookupWrapsEvenFarAndInfiniteParameters)
{
    ag_spline* bs = periodicCubic();
    // From a cursor on [2, 3], 9 is found as 1 searching left; from [1, 2], -1 as 3 searching right.
    bs->node = bs->node0->next->next;
    EXPECT_EQ(ag_find_cnode(9.0, bs), 1);
    EXPECT_EQ(*bs->node->t, 1.0);
    EXPECT_EQ(ag_find_cnode(-1.0, bs), 1);
    EXPECT_EQ(*bs->node->t, 2.0);
    // Far values: t - 4 rounds to t, so stepping by periods alone would never end.
    EXPECT_EQ(ag_find_cnode(1e17, bs), 1);
    EXPECT_EQ(ag_find_cnode(-1e300, bs), 1);
    EXPECT_EQ(ag_find_cnode(std::numeric_limits<double>::infinity(), bs), 0);
    EXPECT_EQ(ag_find_cnode(-std::numeric_limits<double>::infinity(), bs), 0);

    // The same for the curve lookups.
    ag_curve* curve = curveOf(bs, 1);
    EXPECT_EQ(ag_find_bs(1e17, curve), 1);
    EXPECT_EQ(ag_find_bs_l(std::numeric_limits<double>::infinity(), curve), 0);
    EXPECT_EQ(ag_find_bs_r(-std::numeric_limits<double>::infinity(), curve), 0);
    double t = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ag_set_crv_t(curve, &t), -1);
}

TEST_F(agSplineEvalTest, CurveLookupsPreferTheAskedSideAtJoints)
{
    const double first[2] = {0, 1}, second[2] = {1, 2};
    const double P1[4] = {0, 0, 1, 0}, P2[4] = {1, 0, 2, 1};
    ag_spline* a = array(1, 1, first, P1, 2);
    ag_spline* b = array(1, 1, second, P2, 2);
    link(a, b);
    ag_curve* curve = curveOf(a, 2);
    curve->bs = b;
    EXPECT_EQ(ag_find_bs_l(1.0, curve), 1);
    EXPECT_EQ(curve->bs, a);
    EXPECT_EQ(ag_find_bs_r(1.0, curve), 1);
    EXPECT_EQ(curve->bs, b);
    EXPECT_EQ(ag_find_bs_l(0.0, curve), 0);
    EXPECT_EQ(curve->bs, a);
    curve->bs = b;
    EXPECT_EQ(ag_find_bs_r(2.0, curve), 0);
    curve->bs = a;
    EXPECT_EQ(ag_find_bs(5.0, curve), 0);
    EXPECT_EQ(curve->bs, b);
    EXPECT_EQ(ag_find_bs(0.5, curve), 1);
    EXPECT_EQ(curve->bs, a);
    EXPECT_EQ(ag_find_bs(0.5, nullptr), 0);

    // Without a cursor the joint goes to the right spline; with one on the left, it stays.
    double t = 1.0;
    curve->bs = nullptr;
    EXPECT_EQ(ag_set_crv_t(curve, &t), 1);
    EXPECT_EQ(curve->bs, b);
    curve->bs = a;
    EXPECT_EQ(ag_set_crv_t(curve, &t), 1);
    EXPECT_EQ(curve->bs, a);
    double p[2], d[2];
    ag_cpoint entries[2];
    EXPECT_EQ(ag_eval_crv(1.5, 1, curve, ag_set_cp1(&entries[0], &entries[1], p, d)), 1);
    EXPECT_EQ(p[0], 1.5);
    EXPECT_EQ(d[1], 1.0);
}

TEST_F(agSplineEvalTest, SetCrvTWrapsClosedCurvesAndKeepsOpenOnes)
{
    std::vector<double> P(2 * 13);
    for (int i = 0; i < 13; ++i) {
        P[2 * i] = std::cos(i * 0.5);
        P[2 * i + 1] = std::sin(i * 0.5);
    }
    P[24] = P[0];
    P[25] = P[1];
    ag_spline* closed = array(3, 10, nullptr, P.data(), 2);
    ag_set_form_bs_invalid(closed); // the array builder leaves every spline open
    ag_curve* curve = curveOf(closed, 1);
    double t = 23.0;
    EXPECT_EQ(ag_get_form_bs(closed), AG_FORM_CLOSED);
    EXPECT_EQ(ag_get_form_crv(curve), AG_FORM_CLOSED);
    EXPECT_EQ(ag_set_crv_t(curve, &t), 1);
    EXPECT_EQ(t, 3.0);
    EXPECT_EQ(*closed->node->t, 3.0);
    ag_db_crv(&m_curve);

    P[24] = 7.0;
    ag_spline* open = array(3, 10, nullptr, P.data(), 2);
    curve = curveOf(open, 1);
    t = 23.0;
    EXPECT_EQ(ag_set_crv_t(curve, &t), 0);
    EXPECT_EQ(t, 23.0);
    EXPECT_EQ(open->node, open->noden->prev);
    EXPECT_EQ(ag_set_crv_t(nullptr, &t), -1);
    EXPECT_EQ(ag_set_crv_t(curve, nullptr), -1);
}

TEST_F(agSplineEvalTest, BezierPowerTaylorAndHomogeneousEntries)
{
    const double knots[4] = {5, 5, 7, 7};
    const double P[6] = {0, 0, 1, 2, 2, 0};
    ag_spline* bez = array(2, 1, knots, P, 2);
    bez->ctype = AG_BEZIER01;
    double p[2], d[2];
    ag_cpoint entries[3];
    EXPECT_EQ(ag_eval_Bez(0.5, 0, bez, ag_set_cp1(&entries[0], &entries[1], p, d)), 1);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[1], 1.0);
    EXPECT_EQ(*bez->node0->t, 5.0);
    EXPECT_EQ(*bez->noden->t, 7.0);
    EXPECT_EQ(ag_eval_Bez(1.5, 0, bez, entries), 0);
    EXPECT_EQ(ag_eval_Bez(0.5, 0, nullptr, entries), -2);

    const double taylor[3] = {1, 1, 1};
    EXPECT_DOUBLE_EQ(ag_eval_taylor_fn_0(1.0, taylor, 2), 2.5);

    // p(s) = 1 + 2s + 3s^2 on knots [2, 4] in the unit basis: no chain-rule factor.
    const double pknots[4] = {2, 2, 4, 4};
    const double coefficients[3] = {1, 2, 3};
    ag_spline* power = array(2, 1, pknots, coefficients, 1);
    power->ctype = AG_POWER01;
    double v0, v1, v2;
    ag_set_cp2(&entries[0], &entries[1], &entries[2], &v0, &v1, &v2);
    EXPECT_EQ(ag_eval_pow(0.5, 2, power, entries), 0);
    EXPECT_DOUBLE_EQ(v0, 2.75);
    EXPECT_DOUBLE_EQ(v1, 5.0);
    EXPECT_DOUBLE_EQ(v2, 6.0);
    double dP;
    EXPECT_EQ(ag_eval_pow_dP(0.5, power, &dP), 0);
    EXPECT_DOUBLE_EQ(dP, 5.0);
    // POWER: normalised on the span, derivatives in t carry 1/2 per order.
    power->ctype = AG_POWER;
    EXPECT_EQ(ag_eval_pow(3.0, 2, power, entries), 0);
    EXPECT_DOUBLE_EQ(v0, 2.75);
    EXPECT_DOUBLE_EQ(v1, 2.5);
    EXPECT_DOUBLE_EQ(v2, 1.5);
    EXPECT_EQ(ag_eval_pow_dP(3.0, power, &dP), 0);
    EXPECT_DOUBLE_EQ(dP, 2.5);

    const double arc[9] = {1, 0, 1, 1, 1, 0.5, 0, 1, 1};
    ag_spline* rational = array(2, 1, nullptr, arc, 2, 1);
    double h[3], hd[3];
    ag_set_cp1(&entries[0], &entries[1], h, hd);
    ASSERT_EQ(ag_eval_hspan(0.5, 1, rational, entries), 0);
    EXPECT_DOUBLE_EQ(h[2], 0.75); // the weight function at the middle
    EXPECT_EQ(rational->dim, 2);
    EXPECT_EQ(rational->rat, 1);
}

TEST_F(agSplineEvalTest, IncreasingEvaluationTakesAtMostTwoNodeStepsEach)
{
    std::vector<double> P(2 * 53);
    for (int i = 0; i < 53; ++i) {
        P[2 * i] = i;
        P[2 * i + 1] = (i % 3) - 1.0;
    }
    ag_spline* bs = array(3, 50, nullptr, P.data(), 2);
    auto* ob = reinterpret_cast<ag_ob*>(bs);
    double p[2];
    // Each entry keeps its own cursor walk short: at most 2 node steps per call.
    const struct {
        const char* name;
        int (*eval)(double t, ag_spline* bs, ag_ob* ob, double* p);
    } entries[] = {
        {"eval method", [](double t, ag_spline*, ag_ob* ob, double* p) { return ag_eval1_0(t, ob, p); }},
        {"ag_eval_bs",
         [](double t, ag_spline* bs, ag_ob*, double* p) {
             ag_cpoint entry{nullptr, nullptr, p};
             return ag_eval_bs(t, 0, bs, &entry);
         }},
        {"ag_find_cnode", [](double t, ag_spline* bs, ag_ob*, double*) { return ag_find_cnode(t, bs); }},
    };
    for (const auto& entry : entries) {
        bs->node = bs->node0;
        long worst = 0;
        for (int i = 0; i < 10000; ++i) {
            ag__span_steps = 0;
            ASSERT_GE(entry.eval(50.0 * i / 9999.0, bs, ob, p), 0) << entry.name;
            worst = std::max(worst, ag__span_steps);
        }
        EXPECT_LE(worst, 2) << entry.name;
    }
}

} // namespace
