#include "Intersection/agBezCandidates.h"

#include "agBezSpanFixture.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agTestCurves.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agBezCandidatesTest : public agBezSpanFixture {
protected:
    // The graph (4 s, f(s)) over [0, 1] of a polynomial f of degree 4 given in power basis, as a
    // Bezier of degree 4.
    ag_spline* graph(const std::vector<double>& a)
    {
        const std::vector<double> b = bernstein(a);
        std::vector<double> P;
        for (int i = 0; i <= 4; ++i)
            P.insert(P.end(), {static_cast<double>(i), b[i]});
        return span(4, P, 2);
    }
    static bool contains(const double* list, int n, double value, double tol)
    {
        for (int i = 0; i < n; ++i)
            if (std::abs(list[i] - value) <= tol)
                return true;
        return false;
    }
};

TEST_F(agBezCandidatesTest, LineFinder)
{
    const double P[3] = {0.0, 0.0, 0.0}, D[3] = {3.0, 0.0, 0.0};
    std::vector<double> roots(64);
    // On the line, and parallel to it at distance 1.
    EXPECT_EQ(ag_x_Bez_line_eps1(span(1, {-1.0, 0.0, 2.0, 0.0}, 2), P, D, roots.data(), 64), -1);
    EXPECT_EQ(ag_x_Bez_line_eps1(span(1, {-1.0, 1.0, 2.0, 1.0}, 2), P, D, roots.data(), 64), -1);
    // A quadratic touching the line at its middle: the contact is a zero of g and of h.
    ag_spline* touch = span(2, {0.0, -1.0, 1.0, 1.0, 2.0, -1.0}, 2, 0, 2.0, 4.0);
    const int n = ag_x_Bez_line_eps1(touch, P, D, roots.data(), ag_x_Bez_room(touch));
    ASSERT_GE(n, 2);
    int atMiddle = 0;
    for (int i = 0; i < n; ++i)
        atMiddle += std::abs(roots[i] - 3.0) < 1e-6 ? 1 : 0;
    EXPECT_GE(atMiddle, 2);
    // A cubic crossing the line three times: each crossing among the candidates, every candidate a
    // crossing or a stationary point of the distance.
    const std::vector<double> y = bernstein({-0.2 * 0.5 * 0.8, 0.2 * 0.5 + 0.2 * 0.8 + 0.5 * 0.8, -1.5, 1.0});
    std::vector<double> cubic;
    for (int i = 0; i <= 3; ++i)
        cubic.insert(cubic.end(), {static_cast<double>(i), y[i]});
    ag_spline* cross = span(3, cubic, 2);
    const int c = ag_x_Bez_line_eps1(cross, P, D, roots.data(), 64);
    for (const double s : {0.2, 0.5, 0.8})
        EXPECT_TRUE(contains(roots.data(), c, s, 1e-9)) << s;
    for (int i = 0; i < c; ++i) {
        double X[2], T[2];
        ASSERT_GE(ag_eval_bs_1(roots[i], cross, X, T), 0);
        EXPECT_TRUE(std::abs(X[1]) < 1e-9 || std::abs(X[1] * T[1]) < 1e-9) << roots[i];
    }
    // The capacity holds: nothing beyond it is written.
    roots.assign(64, 42.0);
    EXPECT_EQ(ag_x_Bez_line_eps1(cross, P, D, roots.data(), 2), 2);
    EXPECT_EQ(roots[2], 42.0);
}

TEST_F(agBezCandidatesTest, CircleFinder)
{
    const double Z[3] = {0.0, 0.0, 0.0}, N[3] = {0.0, 0.0, 1.0};
    std::vector<double> roots(64);
    // The rational quarter circle lies on its own circle.
    ag_spline* arc = quarter(1.0);
    EXPECT_EQ(ag_x_Bez_carc_eps1(arc, Z, N, 1.0, roots.data(), ag_x_Bez_room(arc)), -1);
    // A segment through the unit circle meets it at x = -1 and 1, a quarter from each end.
    ag_spline* through = span(1, {-2.0, 0.0, 0.0, 2.0, 0.0, 0.0}, 3, 0, 0.0, 4.0);
    int n = ag_x_Bez_carc_eps1(through, Z, N, 1.0, roots.data(), ag_x_Bez_room(through));
    EXPECT_TRUE(contains(roots.data(), n, 1.0, 1e-7));
    EXPECT_TRUE(contains(roots.data(), n, 3.0, 1e-7));
    // Half a unit above the circle's plane it does not meet the circle: only the extrema of
    // (x^2 - 0.75)^2 + 1, at x = 0 and x = -sqrt(0.75), sqrt(0.75).
    ag_spline* above = span(1, {-2.0, 0.0, 0.5, 2.0, 0.0, 0.5}, 3);
    n = ag_x_Bez_carc_eps1(above, Z, N, 1.0, roots.data(), ag_x_Bez_room(above));
    EXPECT_EQ(n, 3);
    for (const double s : {0.5 - std::sqrt(0.75) / 4, 0.5, 0.5 + std::sqrt(0.75) / 4})
        EXPECT_TRUE(contains(roots.data(), n, s, 1e-9)) << s;
}

TEST_F(agBezCandidatesTest, SphereFinder)
{
    std::vector<double> A(32), B(32);
    int nA = 0, nB = 0;
    // Radius 0, the span starting at the centre: its start is the first pass-through parameter.
    ag_spline* start = span(2, {1.0, 1.0, 2.0, 3.0, 4.0, 1.0}, 2, 0, 5.0, 7.0);
    const double Z[2] = {1.0, 1.0};
    ag_x_Bez_isph_eps(start, Z, 0.0, A.data(), &nA, B.data(), &nB, ag_x_Bez_room(start));
    ASSERT_GE(nA, 1);
    EXPECT_EQ(A[0], 5.0);
    // A segment through the unit sphere: in at 1, out at 3, nearest the centre at 2.
    ag_spline* through = span(1, {-2.0, 0.0, 0.0, 2.0, 0.0, 0.0}, 3, 0, 0.0, 4.0);
    const double O[3] = {0.0, 0.0, 0.0};
    ag_x_Bez_isph_eps(through, O, 1.0, A.data(), &nA, B.data(), &nB, ag_x_Bez_room(through));
    ASSERT_EQ(nA, 2);
    EXPECT_NEAR(A[0], 1.0, 1e-9);
    EXPECT_NEAR(A[1], 3.0, 1e-9);
    ASSERT_EQ(nB, 1);
    EXPECT_NEAR(B[0], 2.0, 1e-9);
    // A span on the sphere: -1.
    ag_spline* onSphere = quarter(1.0);
    ag_x_Bez_isph_eps(onSphere, O, 1.0, A.data(), &nA, B.data(), &nB, ag_x_Bez_room(onSphere));
    EXPECT_EQ(nA, -1);
}

TEST_F(agBezCandidatesTest, EndRuleKeepsTrueEndZerosOnly)
{
    ag_spline* bez = span(1, {0.0, 0.0, 1.0, 0.0}, 2, 0, 10.0, 20.0);
    // s (s - 0.5): zeros 0 and 0.5, both kept and mapped.
    const double F[3] = {0.0, -0.5, 1.0};
    double roots[3] = {0.0, 0.5};
    int count = 2;
    EXPECT_EQ(ag_ply_zero_corr_x(bez, F, 2, 0.0, 1.0, roots, &count), 2);
    EXPECT_EQ(roots[0], 10.0);
    EXPECT_EQ(roots[1], 15.0);
    // (s - 0.3)^2 + 1 has no zero near 0 or 1: roots claimed there are dropped.
    const double G[3] = {1.09, -0.6, 1.0};
    double claimed[3] = {0.0, 0.3, 1.0};
    count = 3;
    EXPECT_EQ(ag_ply_zero_corr_x(bez, G, 2, 0.0, 1.0, claimed, &count), 1);
    EXPECT_EQ(claimed[0], 13.0);
}

// The nearer interior candidate wins; equally far ends give the start.
TEST_F(agBezCandidatesTest, ClosestPointOnSpan)
{
    // f(x) = (x - 1)^2 (x - 3)^2 with x = 4 s: minima 0 at x = 1 and 3, both ends at 9.
    ag_spline* w = graph({9.0, -96.0, 352.0, -512.0, 256.0});
    ag_bez_clspt result{};
    const double nearSecond[2] = {2.9, -0.5};
    ASSERT_EQ(ag_cls_pt_on_Bez_eps(nearSecond, w, &result), 1);
    EXPECT_EQ(result.found, 1);
    EXPECT_GT(result.t, 0.6);
    EXPECT_LT(result.t, 0.8);
    EXPECT_EQ(result.end_ok, 1);
    const double middle[2] = {2.0, 5.0};
    ASSERT_EQ(ag_cls_pt_on_Bez_eps(middle, w, &result), 1);
    EXPECT_EQ(result.end_t, 0.0);
    EXPECT_EQ(result.end_P[0], 0.0);
    EXPECT_NEAR(result.end_dist, std::hypot(2.0, 4.0), 1e-12);
    // A point on the span: the pass-through parameter, distance 0.
    double X[2];
    ASSERT_GE(ag_eval_bs_0(0.3, w, X), 0);
    ASSERT_EQ(ag_cls_pt_on_Bez_eps(X, w, &result), 1);
    EXPECT_NEAR(result.t, 0.3, 1e-7);
    EXPECT_LT(result.dist, 1e-9);
}

// A span with pre-computed data: its feet come from the record (here a circle of radius 2 about the
// origin, angle t), not from its control points.
TEST_F(agBezCandidatesTest, ClosestPointThroughPrecomputedData)
{
    ag_spline* bez = span(1, {2.0, 0.0, 2.0, 1.0}, 2);
    ASSERT_NE(agTestAttachPrc(bez, agTestPrcCurve{false, 2.0, 1.0, 0.0, 0.0, false}), nullptr);
    const double P[2] = {3.0 * std::cos(0.5), 3.0 * std::sin(0.5)};
    ag_bez_clspt result{};
    ASSERT_EQ(ag_cls_pt_on_Bez_eps(P, bez, &result), 1);
    EXPECT_EQ(result.found, 1);
    EXPECT_NEAR(result.t, 0.5, 1e-9);
    EXPECT_NEAR(result.dist, 1.0, 1e-9);
}

TEST_F(agBezCandidatesTest, SampleTable)
{
    double T[4] = {0.2, 0.9}, D[4] = {1.0, 1.0};
    int count = 2;
    EXPECT_EQ(ag_smp_ins(T, 0, 0.5, 7.0, 0.4, D, &count, 4), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(T[1], 0.5);
    EXPECT_EQ(T[2], 0.9);
    EXPECT_EQ(D[1], 0.4);
    // Within AG_tol_knot: only a smaller distance lowers it.
    EXPECT_EQ(ag_smp_ins(T, 0, 0.5 + AG_tol_knot / 2, 0.0, 0.6, D, &count, 4), 0);
    EXPECT_EQ(D[1], 0.4);
    EXPECT_EQ(ag_smp_ins(T, 0, 0.5 + AG_tol_knot / 2, 0.0, 0.1, D, &count, 4), 0);
    EXPECT_EQ(D[1], 0.1);
    EXPECT_EQ(T[1], 0.5);
    EXPECT_EQ(count, 3);
    // The swap flag takes the second parameter; beyond the last it appends.
    EXPECT_EQ(ag_smp_ins(T, 1, 0.0, 1.5, 2.0, D, &count, 4), 1);
    EXPECT_EQ(T[3], 1.5);
    // Full: nothing written.
    EXPECT_EQ(ag_smp_ins(T, 0, 0.1, 0.0, 2.0, D, &count, 4), -1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(T[0], 0.2);
    // An empty table takes the entry.
    double T1[1], D1[1];
    int empty = 0;
    EXPECT_EQ(ag_smp_ins(T1, 0, 0.7, 0.0, 3.0, D1, &empty, 1), 1);
    EXPECT_EQ(T1[0], 0.7);
}

TEST_F(agBezCandidatesTest, CoefficientsAndPowerBasis)
{
    double c[3] = {1.0, 2.0, 4.0};
    ag_get_pow_Bez(c, 2);
    EXPECT_EQ(c[0], 1.0);
    EXPECT_EQ(c[1], 2.0);
    EXPECT_EQ(c[2], 1.0);
    double one[1] = {5.0};
    ag_get_pow_Bez(one, 0);
    EXPECT_EQ(one[0], 5.0);
    ag_spline* rational = span(1, {1.0, 2.0, 0.5, 3.0, 4.0, 2.0}, 2, 1);
    double out[8];
    EXPECT_EQ(ag_get_coef_Bez(rational, out, 1), 0);
    ASSERT_EQ(ag_get_coef_Bez(rational, out, 2), 2);
    const double expected[8] = {1.0, 2.0, 0.5, 0.0, 3.0, 4.0, 2.0, 0.0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(agBezCandidatesTest, CircleCorrection)
{
    const double Z[3] = {0.0, 0.0, 0.0}, N[3] = {0.0, 0.0, 1.0};
    // Started where the span crosses the axis: unchanged.
    ag_spline* across = span(1, {-1.0, 0.0, 0.0, 1.0, 0.0, 0.0}, 3);
    double t = 0.5;
    ag_x_Bez_carc_corr(&t, across, Z, 1.0, N, 1e-9, 6);
    EXPECT_EQ(t, 0.5);
    // Started near where a segment meets the circle (x = sqrt(0.75), y = 0.5): moved onto it.
    ag_spline* chord = span(1, {-2.0, 0.5, 0.0, 2.0, 0.5, 0.0}, 3, 0, 0.0, 4.0);
    t = 2.8;
    ag_x_Bez_carc_corr(&t, chord, Z, 1.0, N, 1e-9, 6);
    EXPECT_NEAR(t, 2.0 + std::sqrt(0.75), 1e-6);
}

// Above degree 32 every finder and tool refuses without writing.
TEST_F(agBezCandidatesTest, RefusesDegreeAbove32)
{
    std::vector<double> P;
    for (int i = 0; i <= 33; ++i)
        P.insert(P.end(), {static_cast<double>(i), std::sin(0.3 * i)});
    ag_spline* high = span(33, P, 2);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(ag_x_Bez_room(high), 0);
    double roots[8] = {42.0};
    const double Z[3] = {0.0, 0.0, 0.0}, D[3] = {1.0, 0.0, 0.0}, N[3] = {0.0, 0.0, 1.0};
    EXPECT_EQ(ag_x_Bez_line_eps1(high, Z, D, roots, 8), 0);
    EXPECT_EQ(ag_x_Bez_carc_eps1(high, Z, N, 1.0, roots, 8), 0);
    int nA = 5, nB = 5;
    ag_x_Bez_isph_eps(high, Z, 1.0, roots, &nA, roots, &nB, 8);
    EXPECT_EQ(nA, 0);
    EXPECT_EQ(nB, 0);
    ag_bez_clspt result{};
    EXPECT_EQ(ag_cls_pt_on_Bez_eps(Z, high, &result), 0);
    EXPECT_EQ(result.end_ok, 0);
    double t = 0.25;
    ag_x_Bez_carc_corr(&t, high, Z, 1.0, N, 1e-9, 6);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(roots[0], 42.0);
}

} // namespace
