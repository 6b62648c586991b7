/*
 * Checks the builders of arcs, conics, lines and cubics, the recognition of conic types, the ray
 * and arc vertex helpers and a numeric integrator against values known in closed form. The tests
 * build from a few simple points, read nodes and weights directly, and evaluate the result.
 * Outputs are usually preset to a value that cannot be the answer, so a call that leaves them
 * unwritten fails. Splines go through keep, while the one curve built here is freed by its own
 * test.
 */
#include "agConic.h"

#include "Intersection/agRayDist.h"
#include "Projection/agArcVertex.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Adds to the spline fixture the two measurements that the arc tests share: distance from a known
// circle and the number of arc pieces.
class agConicTest : public agSplineFixture {
protected:
    // Points of the arc stay on the circle, run from start to end, and pass through through.
    static void expectOnCircle(ag_spline* bs, const double* centre, double r, const double* through)
    {
        // The domain is read from the end nodes, so the check works for whatever parameter range
        // the arc was given.
        const double a = *bs->node0->t, b = *bs->noden->t;
        double p[3], best = 1e9;
        for (int i = 0; i <= 400; ++i) {
            ASSERT_EQ(ag_eval_bs_0(a + (b - a) * i / 400.0, bs, p), 0);
            // Distances use two coordinates although p has room for three. A failed assertion
            // leaves only this helper, and the calling test goes on.
            ASSERT_NEAR(ag_v_dist(p, centre, 2), r, 1e-12) << i;
            best = std::min(best, ag_v_dist(p, through, 2));
        }
        // Sampling hits the through point only nearly. The longest arc used, 359 degrees at radius
        // 2, is about 12.5 long, so 401 samples lie about 0.031 apart and the nearest is normally
        // within half of that.
        EXPECT_LT(best, 0.02);
    }
    // Every joint between two pieces is a double knot, which adds an empty span. So k pieces give
    // n = 2k - 1: n = 3 is two pieces and n = 7 is four.
    static int pieces(const ag_spline* bs) { return (bs->n + 1) / 2; }
};

TEST_F(agConicTest, ArcThroughThreePointsIsACircleOfTwoPieces)
{
    const double P1[2] = {1, 0}, P2[2] = {0, 1}, P3[2] = {-1, 0}, O[2] = {0, 0};
    int error = -1;
    ag_spline* bs = keep(ag_bs_carc_3pt(P1, P2, P3, 2, &error));
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bs->ctype, AG_CIRCLE);
    EXPECT_EQ(bs->n, 3);
    EXPECT_EQ(bs->rat, 1);
    // The weights: 1, w, 1, w, 1 with w = sqrt(2)/2; the middle span is empty (double knot).
    const double w[5] = {1, std::sqrt(0.5), 1, std::sqrt(0.5), 1};
    int i = 0;
    for (ag_cnode* p = bs->node0; p; p = p->next, ++i)
        EXPECT_NEAR(p->Pw[2], w[i], 1e-15) << i;
    // This compares the addresses of the knot values, not the values: both nodes of a double knot
    // must share one stored number.
    EXPECT_EQ(bs->node0->next->t, bs->node0->next->next->t);
    expectOnCircle(bs, O, 1.0, P2);
    double mid[2];
    ASSERT_EQ(ag_set_pt_soe_bs(bs, 1, mid), 0);
    EXPECT_NEAR(mid[0], -1.0, 1e-15);
}

TEST_F(agConicTest, ArcPieceCountsAndDegenerateInput)
{
    const double O[2] = {0, 0};
    struct Case {
        double startDeg, throughDeg, endDeg;
        int pieces;
    };
    // A piece covers at most 90 degrees, so the counts are the sweep over 90 rounded up: 80 gives
    // 1, 270 gives exactly 3 and 359 gives 4.
    const Case cases[] = {{0, 45, 80, 1}, {0, 135, 270, 3}, {0, 180, 359, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endDeg);
        auto at = [](double deg, double* p) {
            p[0] = 2 * std::cos(deg * M_PI / 180);
            p[1] = 2 * std::sin(deg * M_PI / 180);
        };
        double S[2], T[2], E[2];
        at(c.startDeg, S);
        at(c.throughDeg, T);
        at(c.endDeg, E);
        int error = -1;
        ag_spline* bs = keep(ag_bs_carc_3pt(S, T, E, 2, &error));
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(pieces(bs), c.pieces) << c.endDeg;
        expectOnCircle(bs, O, 2.0, T);
        double end[2];
        ASSERT_EQ(ag_set_pt_soe_bs(bs, 1, end), 0);
        EXPECT_NEAR(ag_v_dist(end, E, 2), 0.0, 1e-13);
    }
    // Collinear points have no circle, which is error 2. In the call with dimension 4 the arrays
    // still hold two numbers each, so the dimension has to be refused as error 1 before the points
    // are read.
    const double A[2] = {0, 0}, B[2] = {1, 1}, C[2] = {2, 2};
    int error = 0;
    EXPECT_EQ(ag_bs_carc_3pt(A, B, C, 2, &error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(ag_bs_carc_3pt(A, B, C, 4, &error), nullptr);
    EXPECT_EQ(error, 1);
    double centre[3], r = 5, N[3];
    // Two equal points give status 3, and the radius preset to 5 must come back as 0.
    EXPECT_EQ(ag_cir_CrN_3pt(A, A, C, 2, centre, &r, N), 3);
    EXPECT_EQ(r, 0.0);
}

TEST_F(agConicTest, RayDistancesAndTheArcVertex)
{
    // Parallel lines: the closest points half-way along each projection of the other origin.
    const double A[3] = {0, 0, 0}, D[3] = {1, 0, 0}, B[3] = {4, 3, 0};
    double dist = 0, PA[3], PB[3];
    EXPECT_EQ(ag_dist_ray_ray(A, D, B, D, &dist, PA, PB, 3), 1);
    EXPECT_DOUBLE_EQ(PA[0], 2.0);
    EXPECT_DOUBLE_EQ(PB[0], 2.0);
    EXPECT_DOUBLE_EQ(dist, 3.0);
    // This line runs along y through (1, 0, 5), skew to the x axis. The closest points are (1, 0,
    // 0) and (1, 0, 5), hence the distance 5 and status 0 for lines that are not parallel.
    const double E[3] = {0, 1, 0}, F[3] = {0, 0, 1}, G[3] = {1, 0, 5};
    EXPECT_EQ(ag_dist_ray_ray(A, D, G, E, &dist, PA, PB, 3), 0);
    EXPECT_DOUBLE_EQ(PA[0], 1.0);
    EXPECT_DOUBLE_EQ(dist, 5.0);
    double out[3];
    // The intersection reports 0 for the skew pair and 1 for the two lines that share the origin.
    EXPECT_EQ(ag_x_ray_ray(A, D, G, E, out, 3), 0);
    EXPECT_EQ(ag_x_ray_ray(A, D, A, F, out, 3), 1);
    // The quarter circle's vertex.
    const double P[3] = {1, 0, 0}, Q[3] = {0, 1, 0};
    double V[3] = {9, 9, 9}, w = 0;
    int status = -1;
    ag_pt_elp_vtx_3d(P, Q, A, V, &w, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(V[0], 1.0, 1e-15);
    EXPECT_NEAR(V[1], 1.0, 1e-15);
    EXPECT_NEAR(w, std::sqrt(0.5), 1e-15);
    // Collinear: outputs unchanged.
    const double R[3] = {2, 0, 0};
    // The marks differ from the first results, 1 and about 0.707, so values left over from that
    // call cannot pass as unchanged.
    V[0] = 9;
    w = 7;
    ag_pt_elp_vtx_3d(P, R, A, V, &w, &status);
    EXPECT_EQ(V[0], 9.0);
    EXPECT_EQ(w, 7.0);
}

TEST_F(agConicTest, ConicRecognition)
{
    struct Case {
        double w;
        int type;
    };
    // With equal legs at a right angle, the weight cos 45 = sqrt(0.5) gives the circle. Other
    // weights below 1 give an ellipse, 1 a parabola and larger ones a hyperbola.
    const Case cases[] = {{std::sqrt(0.5), AG_CIRCLE}, {1.0, AG_PARABOLA}, {2.0, AG_HYPERBOLA}, {0.3, AG_ELLIPSE}};
    const double Q0[2] = {1, 0}, Q1[2] = {1, 1}, Q2[2] = {0, 1};
    for (const Case& c : cases) {
        ag_spline* bs = keep(ag_bs_conic_w1(Q0, Q1, Q2, c.w, nullptr, nullptr, 2, 0));
        EXPECT_EQ(ag_type_conic(bs), c.type) << c.w;
    }
    ag_spline* circle = keep(ag_bs_conic_w1(Q0, Q1, Q2, std::sqrt(0.5), nullptr, nullptr, 2, 0));
    ag_conic_sp record{};
    double centre[2], r = 0, N[3];
    ASSERT_EQ(ag_pro_cir(circle, &record, centre, &r, N), 1);
    EXPECT_NEAR(centre[0], 0.0, 1e-15);
    EXPECT_NEAR(centre[1], 0.0, 1e-15);
    EXPECT_NEAR(r, 1.0, 1e-15);
    // Only the size of the normal's z is fixed, so either orientation of the circle is accepted.
    EXPECT_EQ(std::abs(N[2]), 1.0);
    double S[2], X[2], Y[2], chord = 0, sagitta = 0, normal[3];
    ASSERT_EQ(ag_carc_prl(circle, S, X, Y, &chord, &sagitta, normal), 1);
    // The chord joins (1, 0) and (0, 1). Its midpoint lies sqrt(0.5) from the centre, which leaves
    // 1 - 0.7071 = 0.2929 for the sagitta.
    EXPECT_NEAR(chord, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(sagitta, 1.0 - std::sqrt(0.5), 1e-15);
    EXPECT_EQ(ag_type_conic(nullptr), 0);
    // A negative ctype is decided by the weight, within AG_tol_mach10 of 1 a parabola.
    ag_spline* p = keep(ag_bs_conic_w1(Q0, Q1, Q2, 1.0 + 1e-15, nullptr, nullptr, 2, -1));
    EXPECT_EQ(p->ctype, AG_PARABOLA);
}

TEST_F(agConicTest, LinesCubicsAndTheIntegrator)
{
    const double P[2] = {1, 1}, Q[2] = {4, 5}, R[2] = {1, 1 + 1e-7};
    ag_spline* line = keep(ag_bs_line_2pt(P, Q, 2));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ctype, AG_LINE);
    // The last knot is the length of the segment: the step (3, 4) has length 5.
    EXPECT_DOUBLE_EQ(*line->noden->t, 5.0);
    // R is only 1e-7 away from P, and both line builders refuse so short a segment with null.
    EXPECT_EQ(ag_bs_line_2pt(P, R, 2), nullptr);
    EXPECT_EQ(ag_crv_line_2pt(P, R, 2), nullptr);
    ag_curve* curve = ag_crv_line_t2pt(2, 3, P, Q, 2);
    ASSERT_NE(curve, nullptr);
    double p[2];
    EXPECT_GE(ag_eval_crv_0(2.5, curve, p), 0);
    // The domain is [2, 3], so 2.5 is half-way and x = 1 + 0.5 * 3 = 2.5.
    EXPECT_DOUBLE_EQ(p[0], 2.5);
    ag_db_crv(&curve);
    const double C[8] = {0, 0, 1, 1, 2, 1, 3, 0};
    ag_spline* cubic = keep(ag_bs_cub_rB(C, C + 2, C + 4, C + 6, 2.0, 0.5, 1, 3, 2));
    ASSERT_EQ(ag_eval_bs_0(3.0, cubic, p), 0);
    // The parameter 3 ends the domain [1, 3]. The end point does not depend on the inner weights 2
    // and 0.5, so x is that of the last control point.
    EXPECT_DOUBLE_EQ(p[0], 3.0);
    EXPECT_EQ(cubic->node0->next->Pw[2], 2.0);
    double value = 0;
    EXPECT_EQ(ag_integ_fn([](double x, void*) { return x * x; }, nullptr, 0, 1, 0, &value), 0);
    EXPECT_NEAR(value, 1.0 / 3.0, 1e-15);
    // Never converging: status 1, value 0.
    EXPECT_EQ(ag_integ_fn([](double x, void*) { return x > 0.0 ? 1.0 / std::sqrt(x) : 1e30; }, nullptr, 0, 1,
                          0, &value),
              1);
    // The variable still held 1/3 from the integral before, so 0 shows that a failure clears it.
    EXPECT_EQ(value, 0.0);
}

} // namespace
