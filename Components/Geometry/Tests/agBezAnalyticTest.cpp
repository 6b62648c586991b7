#include "Intersection/agBezAnalytic.h"

#include "Intersection/agCsxdRecords.h"
#include "Intersection/agBezCandidates.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAnalytic.h"
#include "agCsxdFixture.h"
#include "agTestAnalytic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

class agBezAnalyticTest : public agCsxdFixture {
protected:
    // A one-span Bezier of degree m on [t0, t1] through the control points (x, y, z[, w]) held by a
    // curve of its own; the span.
    ag_spline* span(int m, const std::vector<double>& P, bool rational = false, double t0 = 0.0, double t1 = 1.0)
    {
        std::vector<double> knots(2 * m);
        std::fill(knots.begin(), knots.begin() + m, t0);
        std::fill(knots.begin() + m, knots.end(), t1);
        return curve(m, 1, P, knots.data(), rational)->bs0;
    }
    // Intersects the span with the surface into a fresh header; the records.
    std::vector<ag_csxd> run(ag_spline* Bez, ag_surface* srf, int* status = nullptr, double eps = 1e-6)
    {
        setUp(m_curves.back(), srf, eps);
        int st = -1;
        ag_x_Bez_srf_spec_eps(Bez, &m_hdr, &st);
        if (status)
            *status = st;
        return records();
    }
    // The plane z = 0 over [-2, 2]^2, its normal +z.
    ag_surface* plane()
    {
        const double P00[3] = {-2, -2, 0}, P10[3] = {2, -2, 0}, P01[3] = {-2, 2, 0}, P11[3] = {2, 2, 0};
        return keep(agTestBilinear(P00, P10, P01, P11, AG_PLANE));
    }
};

TEST_F(agBezAnalyticTest, SegmentThroughAPlaneGivesOneCrossing)
{
    const double P00[3] = {-1, -1, 0}, P10[3] = {1, -1, 0}, P01[3] = {-1, 1, 0}, P11[3] = {1, 1, 0};
    ag_surface* square = keep(agTestBilinear(P00, P10, P01, P11, AG_PLANE));
    ag_spline* Bez = span(1, {0, 0, -1, 0, 0, 1});
    int status = -1;
    const auto r = run(Bez, square, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].t, 0.5, 1e-12);
    EXPECT_NEAR(r[0].uv[0], 0.5, 1e-12);
    EXPECT_NEAR(r[0].uv[1], 0.5, 1e-12);
    EXPECT_EQ(r[0].from, -1);
    EXPECT_EQ(r[0].to, 1);
    EXPECT_EQ(r[0].parallel, 0);
    EXPECT_LE(r[0].dist, 1e-12);
    EXPECT_EQ(r[0].md_C_to_su, 1);
    EXPECT_EQ(r[0].md_C_to_sv, 1);
}

TEST_F(agBezAnalyticTest, SpanLyingInAPlaneIsRecordedAtItsEndsAndKnotLines)
{
    ag_surface* s = plane();
    // Inside the patch: the two ends, codes -2 outward and 0 inward.
    ag_spline* inside = span(1, {-0.5, 0, 0, 0.5, 0, 0});
    double A[134], B[134];
    int nA = 0, nB = 0;
    const double P0[3] = {0, 0, 0}, N[3] = {0, 0, 1};
    ag_x_Bez_ipln_eps(inside, P0, N, A, &nA, B, &nB);
    EXPECT_EQ(nA, -1);
    auto r = run(inside, s);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].t, 0.0);
    EXPECT_EQ(r[0].from, -2);
    EXPECT_EQ(r[0].to, 0);
    EXPECT_EQ(r[1].t, 1.0);
    EXPECT_EQ(r[1].from, 0);
    EXPECT_EQ(r[1].to, -2);
    EXPECT_EQ(r[0].parallel, 1);

    // Entering the patch across its edge u = 0 (x = -2) at t = 0.5: that crossing is recorded from
    // the knot line, the span arriving through the edge (from 2).
    ag_spline* entering = span(1, {-3, 0, 0, -1, 0, 0});
    r = run(entering, s);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].t, 0.5, 1e-12);
    EXPECT_NEAR(r[0].uv[0], 0.0, 1e-12);
    EXPECT_EQ(r[0].at_u_knot, 1);
    EXPECT_EQ(r[0].from, 2);
    EXPECT_EQ(r[0].to, 0);
    EXPECT_EQ(r[1].t, 1.0);
    EXPECT_EQ(r[1].to, -2);
}

TEST_F(agBezAnalyticTest, ArcInASphereIsRecordedWhereItCrossesTheInnerKnotLine)
{
    // The sphere of radius 2 whose profile is two quarter arcs (a knot circle at the equator), and
    // the meridian arc at azimuth 45 degrees from latitude -45 to 45 degrees lying in it.
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    const double c = std::sqrt(0.5);
    ag_spline* Bez = span(2, {1, 1, -std::sqrt(2.0), 1, 2, 2, 0, c, 1, 1, std::sqrt(2.0), 1}, true);
    double A[134], B[134];
    int nA = 0, nB = 0;
    const double C[3] = {0, 0, 0};
    ag_x_Bez_isph_eps(Bez, C, 2.0, A, &nA, B, &nB, 134);
    EXPECT_EQ(nA, -1);
    int status = -1;
    const auto r = run(Bez, sphere, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].t, 0.0);
    EXPECT_EQ(r[0].from, -2);
    EXPECT_EQ(r[0].to, 0);
    EXPECT_NEAR(r[1].t, 0.5, 1e-9);
    EXPECT_EQ(r[1].at_v_knot, 1);
    EXPECT_EQ(r[1].from, 0);
    EXPECT_EQ(r[1].to, 0);
    EXPECT_EQ(r[2].t, 1.0);
    EXPECT_EQ(r[2].from, 0);
    EXPECT_EQ(r[2].to, -2);
}

TEST_F(agBezAnalyticTest, LineTouchingACylinderKeepsItsSideBothWays)
{
    ag_surface* cyl = keep(agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER));
    const double c = std::sqrt(0.5);
    for (double offset : {0.0, 1e-7, -1e-7}) { // touching, and missing or cutting within eps
        SCOPED_TRACE(offset);
        const double a = c + offset * c;
        ag_spline* Bez = span(1, {a + c, a - c, 1, a - c, a + c, 1});
        int status = -1;
        const auto r = run(Bez, cyl, &status);
        EXPECT_EQ(status, 0);
        ASSERT_GE(r.size(), 1u);
        EXPECT_NEAR(r[0].t, 0.5, 1e-3);
        // The normal of the cylinder points away from the axis or towards it; either way the line
        // stays on the outer side before and after.
        double P[3], N[3];
        ASSERT_GE(ag_eval2_0normal(r[0].uv[0], r[0].uv[1], ob(cyl), 1, P, N), 0);
        const int outer = N[0] * c + N[1] * c > 0 ? 1 : -1;
        // Cutting within eps, the line runs on the surface (0) between its records.
        EXPECT_EQ(r.front().from, outer);
        EXPECT_EQ(r.back().to, outer);
        if (offset >= 0.0) {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].parallel, 1);
            EXPECT_EQ(r[0].to, outer);
        } else {
            EXPECT_EQ(r.front().to, 0);
            EXPECT_EQ(r.back().from, 0);
        }
    }
}

TEST_F(agBezAnalyticTest, SpanAboveTheDegreeLimitStillGetsItsEnds)
{
    // Degree 33 lies past the candidate polynomials' limit: the root stage reports 1, the end
    // points on the plane are still recorded.
    std::vector<double> P;
    for (int i = 0; i <= 33; ++i)
        P.insert(P.end(), {-1.0 + 2.0 * i / 33.0, 0.5 * std::sin(0.3 * i), 0.0});
    ag_spline* Bez = span(33, P);
    EXPECT_EQ(ag_x_Bez_srf_room(Bez), 0);
    int status = -1;
    const auto r = run(Bez, plane(), &status);
    EXPECT_NE(status, 0);
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.front().t, 0.0);
    EXPECT_EQ(r.back().t, 1.0);
}

TEST_F(agBezAnalyticTest, TouchAtAStandstillReadsItsSidesFromTheNeighbouringExtremum)
{
    // (x, y, z) = ((s - 0.5)^3 + 0.5, 0.5, (s - 0.2)(s - 0.5)^2): it crosses z = 0 at s = 0.2 and
    // touches it at s = 0.5, where it also stands still. Before the touch it runs above the plane
    // (its highest point at s = 0.3); at the start it was below. The step of AG_tol_dist along the
    // span is unbounded at a standstill, which put every event out of reach and read the side at
    // the span's start.
    // Bernstein coefficients of x = s^3 - 1.5 s^2 + 0.75 s + 0.375 and z = s^3 - 1.2 s^2 + 0.45 s - 0.05.
    const double xs[4] = {0.375, 0.625, 0.375, 0.625};
    const double a0 = -0.05, a1 = 0.45, a2 = -1.2, a3 = 1.0;
    const double z0 = a0, z1 = a0 + a1 / 3.0, z2 = a0 + 2.0 * a1 / 3.0 + a2 / 3.0, z3 = a0 + a1 + a2 + a3;
    ag_spline* Bez = span(3, {xs[0], 0.5, z0, xs[1], 0.5, z1, xs[2], 0.5, z2, xs[3], 0.5, z3});
    int status = -1;
    const auto r = run(Bez, plane(), &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].t, 0.2, 1e-9);
    EXPECT_EQ(r[0].from, -1);
    EXPECT_EQ(r[0].to, 1);
    EXPECT_NEAR(r[1].t, 0.5, 1e-6);
    EXPECT_EQ(r[1].parallel, 1);
    EXPECT_EQ(r[1].from, 1);
    EXPECT_EQ(r[1].to, 1);
}

TEST_F(agBezAnalyticTest, ConeOfEqualRadiiIsCutAsACylinder)
{
    const double eps = 1e-6;
    ag_surface* cone = keep(agTestTurned({{1, 0, 1}, {1 + 0.5 * eps, 2, 1}}, 1, {0, 1}, AG_CONE));
    int err = 0;
    const auto* pro = static_cast<const ag_pro_cne*>(ag_get_srf_pro(cone, &err));
    if (!pro)
        GTEST_SKIP() << "a cone of nearly equal radii is not recognised";
    ag_spline* Bez = span(3, {-2, 0.1, 0.3, -0.5, 0.4, 0.9, 0.7, -0.2, 1.2, 2, 0.3, 1.7});
    double A[134], B[134], Ac[134], Bc[134];
    int nA = 0, nB = 0, nAc = 0, nBc = 0, status = -1;
    setUp(m_curves.back(), cone, eps);
    ag_x_Bez_cne_eps(Bez, &m_hdr, A, &nA, B, &nB, &status);
    EXPECT_EQ(status, 0);
    ag_x_Bez_icyl_eps(Bez, pro->C0, pro->axis, pro->r0, Ac, &nAc, Bc, &nBc);
    ASSERT_EQ(nA, nAc);
    ASSERT_EQ(nA, 2);
    ASSERT_EQ(nB, nBc);
    // The crossings are polished on the cone itself afterwards; the extrema are the cylinder's.
    for (int i = 0; i < nA; ++i)
        EXPECT_NEAR(A[i], Ac[i], 1e-5);
    for (int i = 0; i < nB; ++i)
        EXPECT_EQ(B[i], Bc[i]);
}

TEST_F(agBezAnalyticTest, SpanThroughThePolesMeetsEachOnce)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    ASSERT_EQ(sphere->polev, 3);
    double dom[4];
    ASSERT_EQ(ag_domain(ob(sphere), dom), 0);
    ag_spline* Bez = span(1, {0, 0, -3, 0, 0, 3});
    int status = -1;
    const auto r = run(Bez, sphere, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].t, 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(r[1].t, 5.0 / 6.0, 1e-12);
    for (const ag_csxd& x : r) {
        EXPECT_DOUBLE_EQ(x.uv[0], 0.5 * (dom[0] + dom[2]));
        EXPECT_TRUE(x.uv[1] == dom[1] || x.uv[1] == dom[3]);
        EXPECT_EQ(std::abs(x.from), 1);
        EXPECT_EQ(x.to, -x.from);
    }
    EXPECT_EQ(r[0].from, -r[1].from);
}

TEST_F(agBezAnalyticTest, SurfacesWithoutAnalyticRecordReportOrPassOver)
{
    ag_spline* Bez = span(1, {0, 0, -1, 0, 0, 1});
    int status = -1;
    EXPECT_TRUE(run(Bez, keep(agTestBicubicS1()), &status).empty());
    EXPECT_EQ(status, 0);
    // A plane routine handed a cylinder has no plane record.
    ag_surface* cyl = keep(agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER));
    setUp(m_curves.back(), cyl);
    double A[134], B[134];
    int nA = 5, nB = 5;
    ag_x_Bez_pln_eps(Bez, &m_hdr, A, &nA, B, &nB, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(nA, 0);
    EXPECT_EQ(m_hdr.csxd0, nullptr);
}

TEST_F(agBezAnalyticTest, RecordsSnapToKnotsAndRefuseOutsideTheDomains)
{
    ag_surface* s = plane();
    ag_spline* Bez = span(1, {0, 0, -1, 0, 0, 1}, false, 2.0, 4.0);
    int status = -1;
    EXPECT_EQ(ag_bld_csxd_Bez(s, Bez, 1.9, 0.5, 0.5, &status), nullptr);
    EXPECT_EQ(ag_bld_csxd_Bez(s, Bez, 3.0, 1.5, 0.5, &status), nullptr);
    status = 0;
    ag_csxd* r = ag_bld_csxd_Bez(s, Bez, 2.0 + 1e-11, 0.5, 1.0 - 1e-11, &status);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r->t, 2.0);
    EXPECT_EQ(r->at_t_knot, 1);
    EXPECT_EQ(r->uv[1], 1.0);
    EXPECT_EQ(r->at_v_knot, 1);
    EXPECT_EQ(r->at_u_knot, 0);
    EXPECT_EQ(r->from, -2);
    EXPECT_EQ(r->to, -2);
    EXPECT_EQ(r->next, r);
    // C (0, 0, -1), S (0, 2, 0): C - S is perpendicular to Su only.
    EXPECT_NEAR(r->dist, std::sqrt(5.0), 1e-12);
    EXPECT_EQ(r->md_C_to_su, 1);
    EXPECT_EQ(r->md_C_to_sv, 0);
    ag_db_csxd_eps(&r);
}

// The reference of the random cases: the sign of the closed-form signed distance along the span,
// sampled densely in long double and each sign change bisected to the last bit.
struct bezAnRef {
    std::vector<long double> P; // 4 per point: x, y, z, w
    int n = 0;
    void eval(long double s, long double* X) const
    {
        std::vector<long double> q(P);
        for (int r = 1; r <= n; ++r)
            for (int i = 0; i <= n - r; ++i)
                for (int k = 0; k < 4; ++k)
                    q[4 * i + k] = (1 - s) * q[4 * i + k] + s * q[4 * (i + 1) + k];
        for (int k = 0; k < 3; ++k)
            X[k] = q[k] / q[3];
    }
    std::vector<double> crossings(const std::function<long double(const long double*)>& f, int samples) const
    {
        std::vector<double> out;
        long double X[3];
        eval(0, X);
        long double prev = f(X), ps = 0;
        for (int i = 1; i <= samples; ++i) {
            const long double s = static_cast<long double>(i) / samples;
            eval(s, X);
            const long double cur = f(X);
            if ((prev < 0) != (cur < 0)) {
                long double a = ps, b = s, fa = prev;
                for (int k = 0; k < 80; ++k) {
                    const long double mid = 0.5L * (a + b);
                    eval(mid, X);
                    const long double fm = f(X);
                    if ((fm < 0) == (fa < 0)) {
                        a = mid;
                        fa = fm;
                    } else {
                        b = mid;
                    }
                }
                out.push_back(static_cast<double>(0.5L * (a + b)));
            }
            prev = cur;
            ps = s;
        }
        return out;
    }
};

TEST_F(agBezAnalyticTest, RandomSpansAgainstEveryKindMatchTheReference)
{
    struct Kind {
        const char* name;
        std::function<ag_surface*()> make;
        std::function<long double(const long double*)> distance; // signed, any scale
        double lo[3], hi[3];                                     // where control points are drawn
    };
    auto rho = [](const long double* X) { return std::sqrt(X[0] * X[0] + X[1] * X[1]); };
    const Kind kinds[] = {
        {"plane", [this] { return plane(); }, [](const long double* X) { return X[2]; }, {-1.5, -1.5, -1}, {1.5, 1.5, 1}},
        {"cylinder", [this] { return keep(agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER)); },
         [rho](const long double* X) { return rho(X) - 1; }, {-2, -2, 0.3}, {2, 2, 1.7}},
        {"cone", [this] { return keep(agTestTurned({{1, 0, 1}, {2, 2, 1}}, 1, {0, 1}, AG_CONE)); },
         [rho](const long double* X) { return rho(X) - (1 + X[2] / 2); }, {-2.5, -2.5, 0.3}, {2.5, 2.5, 1.7}},
        {"sphere",
         [this] { return keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE)); },
         [](const long double* X) { return std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]) - 2; }, {-3, -3, -3}, {3, 3, 3}},
        {"torus",
         [this] { return keep(agTestTurned(agTestRevolve::torusProfile(3.0, 1.0), 2, agTestFullCircleKnots(), AG_TORUS)); },
         [rho](const long double* X) {
             const long double a = rho(X) - 3;
             return std::sqrt(a * a + X[2] * X[2]) - 1;
         },
         {-4.5, -4.5, -1.5},
         {4.5, 4.5, 1.5}},
    };
    std::mt19937 rng(110);
    int compared = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ag_surface* srf = kind.make();
        ASSERT_EQ(ag_get_srf_type(srf), srf->stype);
        for (int trial = 0; trial < 24; ++trial) {
            const bool rational = trial % 2 == 1;
            const int m = trial % 3 == 2 ? 5 : 3;
            bezAnRef ref;
            ref.n = m;
            std::vector<double> P;
            for (int i = 0; i <= m; ++i) {
                const double w = rational ? std::uniform_real_distribution<double>(0.5, 2.0)(rng) : 1.0;
                for (int k = 0; k < 3; ++k) {
                    const double x = std::uniform_real_distribution<double>(kind.lo[k], kind.hi[k])(rng);
                    P.push_back(x);
                    ref.P.push_back(static_cast<long double>(x) * w);
                }
                if (rational)
                    P.push_back(w);
                ref.P.push_back(w);
            }
            const std::vector<double> expected = ref.crossings(kind.distance, 4000);
            // Crossings too close together or too near the ends are left out of the comparison.
            bool clear = true;
            for (std::size_t i = 0; i < expected.size(); ++i)
                clear = clear && expected[i] > 1e-3 && expected[i] < 1 - 1e-3 &&
                        (i == 0 || expected[i] - expected[i - 1] > 1e-3);
            if (!clear)
                continue;
            ag_spline* Bez = span(m, P, rational);
            int status = -1;
            const auto r = run(Bez, srf, &status);
            EXPECT_EQ(status, 0) << trial;
            ASSERT_EQ(r.size(), expected.size()) << trial;
            for (std::size_t i = 0; i < r.size(); ++i) {
                EXPECT_NEAR(r[i].t, expected[i], 1e-9) << trial << " " << i;
                EXPECT_LE(r[i].dist, 1e-6);
                EXPECT_EQ(std::abs(r[i].from), 1) << trial << " " << i;
                EXPECT_EQ(r[i].to, -r[i].from) << trial << " " << i;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 60);
}

TEST_F(agBezAnalyticTest, HighDegreeRationalSpanAgainstATorusFitsItsBuffers)
{
    ag_surface* torus =
        keep(agTestTurned(agTestRevolve::torusProfile(3.0, 1.0), 2, agTestFullCircleKnots(), AG_TORUS));
    // A straight line through the tube on the x axis as a rational span of degree 32 (equal weights,
    // so its power form is exact): G of such a span against a torus has degree 255, past the 134
    // of a polynomial span; the arrays and products are sized from the degree.
    const int m = 32;
    std::vector<double> P;
    for (int i = 0; i <= m; ++i) {
        const double s = static_cast<double>(i) / m, w = 2.0;
        // Along (cos 0.3, sin 0.3) at height 0.1, clear of the surface's seams.
        const double x = -5.0 + 10.0 * s;
        P.insert(P.end(), {x * std::cos(0.3), x * std::sin(0.3), 0.1, w});
    }
    ag_spline* Bez = span(m, P, true);
    EXPECT_EQ(ag_x_Bez_srf_room(Bez), 8 * m + 2);
    int status = -1;
    const auto r = run(Bez, torus, &status);
    // The line meets the tube where its distance from the axis is 3 -+ sqrt(1 - 0.01).
    EXPECT_EQ(status, 0);
    ASSERT_EQ(r.size(), 4u);
    const double a = std::sqrt(0.99), xs[4] = {-3 - a, -3 + a, 3 - a, 3 + a};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(-5.0 + 10.0 * r[i].t, xs[i], 1e-9);
}

} // namespace
