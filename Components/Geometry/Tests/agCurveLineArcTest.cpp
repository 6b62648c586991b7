#include "Intersection/agCurveLineArc.h"

#include "Intersection/agCurveCurve.h"
#include "agConic.h"
#include "agCurveQuery.h"
#include "agCurveObjects.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agCurveIntersectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class agCurveLineArcTest : public agCurveIntersectFixture {
protected:
    ag_curve* segment(double x0, double y0, double x1, double y1)
    {
        const double P[4] = {x0, y0, x1, y1};
        return curve(1, 1, P);
    }
    ag_curve* arc(const double* P1, const double* P2, const double* P3)
    {
        int error = 0;
        ag_spline* bs = ag_bs_carc_3pt(P1, P2, P3, 2, &error);
        EXPECT_EQ(error, 0);
        return own(bs);
    }
};

// Two segments: the records with their parameters, points and neighbourhood flags.
TEST_F(agCurveLineArcTest, SegmentPairs)
{
    struct Expected {
        double s, t;
        int from, to;
    };
    struct Case {
        const char* name;
        double a[4], b[4];
        int parallel;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"crossing", {0, 0, 2, 2}, {0, 2, 2, 0}, 0, {{0.5, 0.5, 1, 1}}},
        {"collinear overlap", {0, 0, 2, 0}, {1, 0, 3, 0}, 1, {{0.5, 0.0, 1, 0}, {1.0, 0.5, 0, -1}}},
        {"end to end", {0, 0, 1, 0}, {1, 0, 2, 1}, 0, {{1.0, 0.0, 1, -1}}},
        {"crossing at B's end", {0, 0, 2, 0}, {1, 1, 1, 0}, 0, {{0.5, 1.0, 1, 1}}},
        {"apart", {0, 0, 1, 0}, {0, 0.5, 1, 0.7}, 1, {}},
        {"reversed overlap", {0, 0, 2, 0}, {3, 0, 1, 0}, -1, {{0.5, 1.0, 1, 0}, {1.0, 0.5, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_db_ccxdl_eps(&m_header.ccxd0);
        const std::uint64_t walks = ag_ccx_tree_walks();
        EXPECT_EQ(intersect(segment(c.a[0], c.a[1], c.a[2], c.a[3]), segment(c.b[0], c.b[1], c.b[2], c.b[3])), 0);
        EXPECT_EQ(ag_ccx_tree_walks(), walks); // two lines never reach the tree walk
        const auto got = records();
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i]->s, c.expected[i].s, 1e-12);
            EXPECT_NEAR(got[i]->t, c.expected[i].t, 1e-12);
            EXPECT_EQ(got[i]->from, c.expected[i].from) << i;
            EXPECT_EQ(got[i]->to, c.expected[i].to) << i;
            EXPECT_EQ(got[i]->parallel, c.parallel);
            EXPECT_LE(got[i]->dist, m_header.eps);
        }
    }
}

// The crossing's points are the lines' points; the header's eps is raised from -1.
TEST_F(agCurveLineArcTest, CrossingPointsAndEps)
{
    EXPECT_EQ(intersect(segment(0, 0, 2, 2), segment(0, 2, 2, 0)), 0);
    EXPECT_EQ(m_header.eps, AG_tol_dist);
    const auto got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0]->A[0], 1.0, 1e-15);
    EXPECT_NEAR(got[0]->A[1], 1.0, 1e-15);
    EXPECT_NEAR(got[0]->B[0], 1.0, 1e-15);
    EXPECT_NEAR(got[0]->B[1], 1.0, 1e-15);
    EXPECT_EQ(got[0]->A[2], 0.0);
}

// A line against a polyline: its straight spans go through the line-line solver, and the records
// speak of the header's A whichever curve is the line.
TEST_F(agCurveLineArcTest, LineAgainstStraightSpans)
{
    const double P[6] = {0, 0, 1, 1, 2, 0};
    ag_curve* poly = curve(1, 2, P);
    ag_curve* line = segment(0, 0.5, 2, 0.5);
    EXPECT_EQ(intersect(poly, line), 0);
    auto got = records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0]->s, 0.5, 1e-12);
    EXPECT_NEAR(got[0]->t, 0.25, 1e-12);
    EXPECT_NEAR(got[1]->s, 1.5, 1e-12);
    EXPECT_NEAR(got[1]->t, 0.75, 1e-12);
    for (const ag_ccxd* r : got) {
        EXPECT_EQ(r->from, 1);
        EXPECT_EQ(r->to, 1);
    }
    ag_db_ccxdl_eps(&m_header.ccxd0);
    EXPECT_EQ(intersect(line, poly), 0);
    got = records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0]->s, 0.25, 1e-12);
    EXPECT_NEAR(got[0]->t, 0.5, 1e-12);
    EXPECT_NEAR(got[1]->s, 0.75, 1e-12);
    EXPECT_NEAR(got[1]->t, 1.5, 1e-12);
}

// A cubic against a line: the crossings where the cubic meets y = 0, in order along the cubic,
// and a touching point kept once.
TEST_F(agCurveLineArcTest, CubicAgainstLine)
{
    // x = t, y = (t - 1)(t - 2)(t - 3) / 4 over [0, 4] as a Bezier (control points by the end
    // derivatives).
    auto y = [](double t) { return (t - 1) * (t - 2) * (t - 3) / 4.0; };
    auto dy = [](double t) { return ((t - 2) * (t - 3) + (t - 1) * (t - 3) + (t - 1) * (t - 2)) / 4.0; };
    const double h = 4.0;
    const double P[8] = {0, y(0), h / 3, y(0) + h / 3 * dy(0), 2 * h / 3, y(h) - h / 3 * dy(h), h, y(h)};
    const double knots[6] = {0, 0, 0, 4, 4, 4};
    ag_curve* cubic = curve(3, 1, P, 2, knots);
    EXPECT_EQ(intersect(cubic, segment(-1, 0, 5, 0)), 0);
    const auto got = records();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i]->s, 1.0 + i, 1e-9);
        EXPECT_NEAR(got[i]->t, (2.0 + i) / 6.0, 1e-9);
        EXPECT_LE(got[i]->dist, m_header.eps);
        EXPECT_EQ(got[i]->from, 1);
        EXPECT_EQ(got[i]->to, 1);
    }
    // The tangent at the cubic's local maximum: records only where the two lie within eps (about
    // 1.5e-3 either side of the maximum), one of them at the maximum itself.
    ag_db_ccxdl_eps(&m_header.ccxd0);
    const double tmax = 2.0 - 1.0 / std::sqrt(3.0);
    EXPECT_EQ(intersect(cubic, segment(0, y(tmax), 3, y(tmax))), 0);
    const auto touch = records();
    ASSERT_GE(touch.size(), 1u);
    double nearest = 1.0;
    for (const ag_ccxd* r : touch) {
        EXPECT_NEAR(r->s, tmax, 1.6e-3);
        EXPECT_LE(r->dist, m_header.eps);
        EXPECT_EQ(r->parallel, 1);
        nearest = std::min(nearest, std::abs(r->s - tmax));
    }
    EXPECT_LT(nearest, 1e-6);
}

// Arcs: a line across an arc, two crossing arcs, and two arcs on circles well apart, rejected by
// their parallelograms without the general route.
TEST_F(agCurveLineArcTest, Arcs)
{
    const double r = std::sqrt(0.5);
    const double a1[2] = {1, 0}, a2[2] = {r, r}, a3[2] = {0, 1};
    ag_curve* quarter = arc(a1, a2, a3);
    EXPECT_EQ(intersect(quarter, segment(-2, 0.5, 2, 0.5)), 0);
    auto got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0]->A[0], std::sqrt(0.75), 1e-9);
    EXPECT_NEAR(got[0]->A[1], 0.5, 1e-9);
    EXPECT_NEAR(got[0]->B[0], std::sqrt(0.75), 1e-9);
    EXPECT_EQ(got[0]->from, 1);
    EXPECT_EQ(got[0]->to, 1);

    // The unit circle about (1, 0) crosses it at (0.5, sqrt(3) / 2).
    ag_db_ccxdl_eps(&m_header.ccxd0);
    const double b1[2] = {1, 1}, b2[2] = {1 - r, r}, b3[2] = {0, 0};
    EXPECT_EQ(intersect(quarter, arc(b1, b2, b3)), 0);
    got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0]->A[0], 0.5, 1e-9);
    EXPECT_NEAR(got[0]->A[1], std::sqrt(0.75), 1e-9);
    EXPECT_LE(got[0]->dist, m_header.eps);

    ag_db_ccxdl_eps(&m_header.ccxd0);
    const std::uint64_t fallbacks = ag_x_bs_carc_fallbacks();
    const std::uint64_t walks = ag_ccx_tree_walks();
    const double c1[2] = {0.5, 1.5}, c2[2] = {1.5 - r, 1.5 - r}, c3[2] = {1.5, 0.5};
    EXPECT_EQ(intersect(quarter, arc(c1, c2, c3)), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(ag_x_bs_carc_fallbacks(), fallbacks);
    EXPECT_EQ(ag_ccx_tree_walks(), walks);
}

// A span marked as an arc that is no circle goes the general way: the same records as for the
// unmarked span, its type and its ring links restored, the wrapper curves freed (LSan).
TEST_F(agCurveLineArcTest, ArcThatIsNoCircle)
{
    // A parabola y = x^2 - 1 over x in [-1, 1] as a quadratic, followed by a segment in the same ring.
    const double Q[6] = {-1, 0, 0, -2, 1, 0};
    const double S[4] = {1, 0, 2, 1};
    int error = 0;
    ag_spline* parabola = keep(ag_bs_array(2, 1, nullptr, 0, Q, 2, 0, &error));
    ag_spline* tail = keep(ag_bs_array(1, 1, nullptr, 0, S, 2, 0, &error));
    link(parabola, tail);
    const double P[8] = {-2, -0.5, -1, -0.5, 1, -0.5, 2, -0.5}; // the line y = -1/2 as a cubic
    ag_curve* cubic = curve(3, 1, P);
    ag_curve ring{};
    ring.type = cubic->type;
    ring.dim = 2;
    ring.nbs = 2;
    ring.form = AG_FORM_INVALID;
    ring.bs0 = ring.bs = parabola;

    std::vector<std::pair<double, double>> found[2];
    for (int marked = 0; marked < 2; ++marked) {
        parabola->ctype = marked ? AG_CIRCLE : 0;
        cubic->bs = cubic->bs0;
        AG_XCC_HEADER h{14, AG_tol_dist, &ring, cubic, nullptr};
        const std::uint64_t fallbacks = ag_x_bs_carc_fallbacks();
        int err = -1;
        if (marked) {
            EXPECT_EQ(ag_x_bs_bs_spec_eps(&h, &err), 1);
            EXPECT_EQ(ag_x_bs_carc_fallbacks(), fallbacks + 1);
        } else {
            // The unmarked pair through the general route on one-spline curves.
            ag_spline* lone = ag_bs_copy(parabola, nullptr, nullptr);
            ag_curve* single = own(lone);
            h.crvA = single;
            ag_x_crv_crv_eps(&h, &err);
        }
        EXPECT_EQ(err, 0);
        EXPECT_EQ(parabola->ctype, marked ? AG_CIRCLE : 0);
        EXPECT_EQ(parabola->next, tail);
        EXPECT_EQ(parabola->prev, tail);
        EXPECT_EQ(tail->next, parabola);
        if (ag_ccxd* r = h.ccxd0) {
            do {
                found[marked].push_back({r->s, r->t});
                r = r->next;
            } while (r != h.ccxd0);
        }
        ag_db_ccxdl_eps(&h.ccxd0);
    }
    parabola->next = parabola->prev = parabola; // each freed on its own
    tail->next = tail->prev = tail;
    // y = x^2 - 1 meets y = -1/2 at x = -+sqrt(1/2); the parabola's parameter runs over [0, 1].
    ASSERT_EQ(found[1].size(), 2u);
    ASSERT_EQ(found[0].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(found[1][i].first, found[0][i].first, 1e-9);
        EXPECT_NEAR(found[1][i].second, found[0][i].second, 1e-9);
    }
    EXPECT_NEAR(found[1][0].first, 0.5 - std::sqrt(0.125), 1e-9);
}

// The dispatcher: a pair with neither line nor arc is left alone; splines of different dimensions
// are a failure of the solver.
TEST_F(agCurveLineArcTest, Dispatch)
{
    const double P[8] = {0, 0, 1, 1, 2, -1, 3, 0};
    const double Q[8] = {0, 1, 1, 0, 2, 2, 3, 1};
    ag_curve* A = curve(3, 1, P);
    ag_curve* B = curve(3, 1, Q);
    A->bs = A->bs0;
    B->bs = B->bs0;
    AG_XCC_HEADER h{14, AG_tol_dist, A, B, nullptr};
    int err = -1;
    EXPECT_EQ(ag_x_bs_bs_spec_eps(&h, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(h.ccxd0, nullptr);

    const double L3[6] = {0, 0, 0, 1, 1, 0};
    ag_curve* line3 = curve(1, 1, L3, 3);
    line3->bs = line3->bs0;
    h.crvB = line3;
    EXPECT_EQ(ag_x_bs_bs_spec_eps(&h, &err), 1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(h.ccxd0, nullptr);
}

// The arc-arc rejection: two parallelograms within the tolerance, decided by the centres, the
// separating axis between them, or an edge of one against the other.
TEST(agCurveLineArcPrlTest, ParallelogramsWithinTolerance)
{
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    const double r = std::sqrt(0.5);
    const double d1[3] = {r, r, 0}, d2[3] = {-r, r, 0};
    const double o[3] = {0, 0, 0};
    struct Case {
        const char* name;
        double O2[3];
        const double *U2, *V2, *N2;
        double a2, b2, tol;
        int expected;
    };
    const Case cases[] = {
        {"same centre, turned", {0.5, 0.5 - r, 0}, d1, d2, z, 1, 1, 1e-6, 1},
        {"far along the centre axis", {3, 0, 0}, x, y, z, 1, 1, 0.1, 0},
        {"corners within the tolerance", {1.05, 1.05, 0}, x, y, z, 1, 1, 0.1, 1},
        {"corners beyond the tolerance", {1.05, 1.05, 0}, x, y, z, 1, 1, 0.05, 0},
        {"an edge pierces the other", {0.5, -1, -1}, y, z, x, 3, 4, 1e-6, 1},
        {"parallel planes apart", {0, 0, 0.2}, x, y, z, 1, 1, 0.1, 0},
        {"parallel planes within", {0.2, 0.2, 0.05}, x, y, z, 1, 1, 0.1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ag_q_prl_prl_eps(o, x, y, 1, 1, z, c.O2, c.U2, c.V2, c.a2, c.b2, c.N2, c.tol), c.expected) << c.name;
}

} // namespace
