#include "Projection/agJoinClosest.h"

#include "agCurveQuery.h"
#include "agFaceShellFixture.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Vec3 = std::array<long double, 3>;

const double kA[3] = {0, 0, 0}, kB[3] = {1, 0, 0};

// A clamped cubic over [0, spans] with knots at the integers, evaluated in long double by de Boor
// on its net and on the nets of its first two derivatives: the reference the searches are held to.
struct RefCubic {
    int spans = 0;
    std::vector<Vec3> P;
    // The derivative nets and their knots, made on first use.
    mutable std::vector<Vec3> Q1, Q2;
    mutable std::vector<long double> k0, k1, k2;

    static Vec3 deBoor(const std::vector<Vec3>& net, const std::vector<long double>& knots, int p, long double t)
    {
        int k = p;
        while (k + 1 < static_cast<int>(net.size()) && t >= knots[k + 1])
            ++k;
        Vec3 d[4];
        for (int j = 0; j <= p; ++j)
            d[j] = net[k - p + j];
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                const int i = k - p + j;
                const long double den = knots[i + p - r + 1] - knots[i];
                const long double a = den > 0 ? (t - knots[i]) / den : 0.0L;
                for (int c = 0; c < 3; ++c)
                    d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
            }
        return d[p];
    }
    void prepare() const
    {
        if (!k0.empty())
            return;
        k0.assign(4, 0.0L);
        for (int i = 1; i < spans; ++i)
            k0.push_back(i);
        k0.insert(k0.end(), 4, static_cast<long double>(spans));
        for (size_t i = 0; i + 1 < P.size(); ++i) {
            const long double s = 3.0L / (k0[i + 4] - k0[i + 1]);
            Q1.push_back({s * (P[i + 1][0] - P[i][0]), s * (P[i + 1][1] - P[i][1]), s * (P[i + 1][2] - P[i][2])});
        }
        k1.assign(k0.begin() + 1, k0.end() - 1);
        for (size_t i = 0; i + 1 < Q1.size(); ++i) {
            const long double s = 2.0L / (k1[i + 3] - k1[i + 1]);
            Q2.push_back({s * (Q1[i + 1][0] - Q1[i][0]), s * (Q1[i + 1][1] - Q1[i][1]), s * (Q1[i + 1][2] - Q1[i][2])});
        }
        k2.assign(k1.begin() + 1, k1.end() - 1);
    }
    // Point and the first two derivatives.
    void eval(long double t, Vec3& C, Vec3& D1, Vec3& D2) const
    {
        prepare();
        C = deBoor(P, k0, 3, t);
        D1 = deBoor(Q1, k1, 2, t);
        D2 = deBoor(Q2, k2, 1, t);
    }
    static long double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
    // The foot of X: the nearest of 64 samples a span, polished by Newton on (C - X) . C' = 0.
    long double foot(const Vec3& X) const
    {
        long double best = 0.0L, bestD = 1e300L;
        Vec3 C, D1, D2;
        for (int i = 0; i <= 64 * spans; ++i) {
            const long double t = i / 64.0L;
            eval(t, C, D1, D2);
            const Vec3 d = minus(C, X);
            if (dot(d, d) < bestD) {
                bestD = dot(d, d);
                best = t;
            }
        }
        for (int it = 0; it < 40; ++it) {
            eval(best, C, D1, D2);
            const Vec3 d = minus(C, X);
            const long double f = dot(d, D1), df = dot(D1, D1) + dot(d, D2);
            long double next = best - f / df;
            next = std::min<long double>(std::max<long double>(next, 0.0L), spans);
            if (next == best)
                break;
            best = next;
        }
        return best;
    }
    long double distance(long double t, const Vec3& X) const
    {
        Vec3 C, D1, D2;
        eval(t, C, D1, D2);
        const Vec3 d = minus(C, X);
        return std::sqrt(dot(d, d));
    }
};

// A spiral staircase of 20 spans: no two parts of it come close.
RefCubic spiralNet()
{
    RefCubic r;
    r.spans = 20;
    for (int i = 0; i < 23; ++i) {
        const double a = 0.35 * i, radius = 5.0 + 0.25 * i;
        r.P.push_back({radius * std::cos(a), radius * std::sin(a), 0.4 * std::sin(0.9 * i)});
    }
    return r;
}

// Twenty spans on a circle of radius 4, the last control point on the first: closed.
RefCubic circleNet()
{
    RefCubic r;
    r.spans = 20;
    for (int i = 0; i < 23; ++i) {
        const double a = 2.0 * M_PI * (i % 22) / 22.0;
        r.P.push_back({4.0 * std::cos(a), 4.0 * std::sin(a), 0.0});
    }
    return r;
}

class agJoinClosestTest : public agFaceShellFixture {
protected:
    ag_spline* splineOf(const RefCubic& r)
    {
        std::vector<double> pts;
        for (const Vec3& p : r.P)
            pts.insert(pts.end(), {double(p[0]), double(p[1]), double(p[2])});
        int err = 0;
        ag_spline* bs = ag_bs_array(3, r.spans, nullptr, 0, pts.data(), 3, 0, &err);
        EXPECT_EQ(err, 0);
        return keep(bs);
    }
    static void point(const RefCubic& r, long double t, double* X)
    {
        Vec3 C, D1, D2;
        r.eval(t, C, D1, D2);
        for (int c = 0; c < 3; ++c)
            X[c] = double(C[c]);
    }
};

TEST_F(agJoinClosestTest, FindsTheFootOfPointsNearACubicFromTheRightSpan)
{
    const RefCubic ref = spiralNet();
    ag_spline* bs = splineOf(ref);
    std::mt19937 random(112);
    std::uniform_real_distribution<double> along(0.0, 20.0), unit(-1.0, 1.0), off(0.0, 0.3);
    const long before = rma__clspt_global_searches;
    int checked = 0;
    double worstNear = 0.0, worstFar = 0.0, worstT = 0.0;
    for (int i = 0; i < 1000; ++i) {
        Vec3 C, D1, D2;
        ref.eval(along(random), C, D1, D2);
        // Off the curve across its tangent.
        Vec3 n = {unit(random), unit(random), unit(random)};
        const long double k = RefCubic::dot(n, D1) / RefCubic::dot(D1, D1);
        for (int c = 0; c < 3; ++c)
            n[c] -= k * D1[c];
        const long double len = std::sqrt(RefCubic::dot(n, n));
        const double h = off(random);
        const Vec3 X = {C[0] + h * n[0] / len, C[1] + h * n[1] / len, C[2] + h * n[2] / len};
        const long double foot = ref.foot(X);
        const double x[3] = {double(X[0]), double(X[1]), double(X[2])};
        const int span = std::min(19, int(std::floor(double(foot))));
        double t = span + 0.999 * unit(random) * 0.5 + 0.5;
        ASSERT_EQ(rma_clspt_crv(ob(bs), x, 40, &t), 0);
        EXPECT_NEAR(t, double(foot), 1e-5) << i;
        const double err = std::fabs(double(ref.distance(t, X) - ref.distance(foot, X)));
        (h < 0.02 ? worstNear : worstFar) = std::max(h < 0.02 ? worstNear : worstFar, err);
        worstT = std::max(worstT, std::fabs(t - double(foot)));
        ++checked;
    }
    EXPECT_EQ(checked, 1000);
    // The parameter stops are sqrt(AG_tol_mach) relative; a point within a few thousandths of the
    // curve on its convex side is settled by the Brent phase at that precision, where the
    // distance is steep in the parameter (2.4e-9 seen at 8e-4 off the curve).
    EXPECT_LT(worstT, 1e-5);
    EXPECT_LT(worstFar, 1e-9);
    EXPECT_LT(worstNear, 1e-8);
    EXPECT_EQ(rma__clspt_global_searches, before) << "every start in the foot's span settles locally";
}

TEST_F(agJoinClosestTest, StartsAreClampedAndFeetBeyondAnOpenEndStopThere)
{
    const RefCubic ref = spiralNet();
    ag_spline* bs = splineOf(ref);
    double end[3], start[3], endD[3], startD[3];
    ASSERT_GE(ag_eval1_1(20.0, ob(bs), end, endD), 0);
    ASSERT_GE(ag_eval1_1(0.0, ob(bs), start, startD), 0);
    double past[3], before[3];
    ag_V_norm(endD, 3);
    ag_V_norm(startD, 3);
    ag_V_ApbB(end, 0.5, endD, past, 3);
    ag_V_ApbB(start, -0.5, startD, before, 3);
    const struct {
        const double* P;
        double start, expected;
    } cases[] = {
        {past, 19.2, 20.0},
        {past, 35.0, 20.0},
        {before, 0.6, 0.0},
        {before, -7.0, 0.0},
        {end, 100.0, 20.0},
    };
    for (const auto& c : cases) {
        double t = c.start;
        EXPECT_EQ(rma_clspt_crv(ob(bs), c.P, 10, &t), 0) << c.start;
        EXPECT_EQ(t, c.expected) << c.start;
    }
    // A start beyond the domain, a foot inside: clamped first, then found.
    double mid[3];
    point(ref, 18.5L, mid);
    double t = 40.0;
    EXPECT_EQ(rma_clspt_crv_local(ob(bs), mid, 20, &t), RMA_CLSPT_SETTLED);
    EXPECT_NEAR(t, 18.5, 1e-7);
}

TEST_F(agJoinClosestTest, AStartFarFromTheFootBracketsAndStillSettles)
{
    // Near the centre of a circle and far outside it Newton's steps overshoot: the halving and
    // Brent phases must end at the true foot.
    const RefCubic ref = circleNet();
    ag_spline* bs = splineOf(ref);
    const long brent = rma__clspt_phases[1];
    for (double a : {0.3, 1.1, 2.0, 4.0})
        for (double r : {0.6, 10.0}) {
            const double X[3] = {r * std::cos(a), r * std::sin(a), 0.0};
            const Vec3 XL = {X[0], X[1], X[2]};
            const long double foot = ref.foot(XL);
            for (double start : {double(foot) + 3.3, double(foot) - 2.6}) {
                if (start < 0.0 || start > 20.0)
                    continue;
                double t = start;
                ASSERT_EQ(rma_clspt_crv(ob(bs), X, 40, &t), 0);
                EXPECT_NEAR(double(ref.distance(t, XL)), double(ref.distance(foot, XL)), 1e-9) << a << " " << start;
            }
        }
    EXPECT_GT(rma__clspt_phases[1], brent) << "the Brent phase ran";
}

TEST_F(agJoinClosestTest, ASeamPointStaysOnTheSideOfTheStart)
{
    const RefCubic ref = circleNet();
    ag_spline* bs = splineOf(ref);
    ag_set_form_bs_invalid(bs);
    ASSERT_EQ(ag_get_form_bs(bs), 1);
    double seam[3];
    point(ref, 0.0L, seam);
    // Near either end, and far enough in that the local iteration gives up and the global search,
    // free to answer either end, decides.
    const struct {
        double start, expected;
        int limit;
    } cases[] = {{19.7, 20.0, 40}, {0.4, 0.0, 40}, {14.0, 20.0, 5}, {6.0, 0.0, 5}, {6.0, 0.0, 0}};
    for (const auto& c : cases) {
        double t = c.start;
        ASSERT_EQ(rma_clspt_crv(ob(bs), seam, c.limit, &t), 0);
        if (c.limit != 0)
            EXPECT_EQ(t, c.expected) << c.start;
        else
            EXPECT_TRUE(t == 0.0 || t == 20.0) << "without iteration no side is kept";
    }
}

TEST_F(agJoinClosestTest, CurvesAndTedgesAnswerInTheirOwnParameter)
{
    const RefCubic ref = spiralNet();
    ag_spline* bs = splineOf(ref);
    ag_spline* copy = ag_bs_copy(bs, nullptr, nullptr);
    ag_curve* edge = ag_crv_bs(copy);
    AG_TEDGE* te = keep(ag_bld_te(nullptr, nullptr, nullptr, edge, 0.0, 1, -1, 1, line2(-20, 0, 0, 0, 1, 1), 0.0,
                                  nullptr));
    double X[3];
    point(ref, 7.25L, X);
    X[2] += 0.01;
    const long double foot = ref.foot({X[0], X[1], X[2]});
    for (int limit : {40, 0}) {
        double t = 7.5;
        EXPECT_EQ(rma_clspt_crv(ob(edge), X, limit, &t), 0);
        EXPECT_NEAR(t, double(foot), 1e-7);
        t = -7.5;
        EXPECT_EQ(rma_clspt_crv(ob(te), X, limit, &t), 0) << limit;
        EXPECT_NEAR(t, -double(foot), 1e-7) << "a revedge tedge answers minus the edge's parameter";
    }
    // What cannot be searched.
    double t = 1.0;
    EXPECT_EQ(rma_clspt_crv(nullptr, X, 10, &t), -1);
    AG_TEDGE* bare = keep(ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, line2(0, 1, 0, 0, 1, 0), 0.0,
                                    nullptr));
    EXPECT_EQ(rma_clspt_crv(ob(bare), X, 10, &t), -1);
    EXPECT_EQ(t, 1.0);
}

TEST_F(agJoinClosestTest, SurfaceSearchSnapsAndReportsPoles)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, 0));
    ASSERT_EQ(sphere->polev, 3);
    rma_srf_search search = rma_srf_search_of(sphere);
    const double south[3] = {0, 0, -2.0}, north[3] = {0, 0, 2.5}, side[3] = {3.0, 0.0, 0.0};
    double uv[2] = {1.3, 0.2};
    EXPECT_EQ(rma_clspt_srf_guts(&search, south, 0, uv), 4);
    EXPECT_EQ(uv[1], 0.0);
    uv[0] = 2.6;
    uv[1] = 1.8;
    EXPECT_EQ(rma_clspt_srf_guts(&search, north, 0, uv), 2);
    EXPECT_EQ(uv[1], 2.0);
    // On the seam of the closed circles the start's side is kept.
    uv[0] = 3.9;
    uv[1] = 1.0;
    EXPECT_EQ(rma_clspt_srf_guts(&search, side, 40, uv), 0);
    EXPECT_EQ(uv[0], 4.0);
    EXPECT_NEAR(uv[1], 1.0, 1e-9);
    uv[0] = 0.1;
    EXPECT_EQ(rma_clspt_srf_guts(&search, side, 40, uv), 0);
    EXPECT_EQ(uv[0], 0.0);
    // A search record without functions finds nothing.
    rma_srf_search none{nullptr, nullptr, sphere};
    EXPECT_EQ(rma_clspt_srf_guts(&none, side, 40, uv), -1);
    EXPECT_EQ(rma_clspt_srf_guts(nullptr, side, 40, uv), -1);
}

TEST_F(agJoinClosestTest, EdgeParameterMapsToExactPedges)
{
    AG_SHELL* strip = keep(agTestStripShell(2));
    AG_TEDGE* te = strip->face0->ob->te0;
    while (!te->twin)
        te = te->next;
    if (!te->edge)
        te = te->twin;
    ASSERT_EQ(te->revedge, 0);
    ASSERT_EQ(te->twin->revedge, 1);
    for (double t : {0.0, 0.3, 0.77, 1.0}) {
        double s = 99.0, w = 99.0;
        EXPECT_EQ(rma_pedge_t_at_edge_t(te, t, &s, &w), 0);
        EXPECT_NEAR(s, t, 1e-12);
        EXPECT_NEAR(w, -t, 1e-12);
        // From the twin's side: the same edge, the same answers the other way round.
        EXPECT_EQ(rma_pedge_t_at_edge_t(te->twin, t, &w, &s), 0);
        EXPECT_NEAR(w, -t, 1e-12);
        EXPECT_NEAR(s, t, 1e-12);
    }
    // A tedge without edge: the parameter itself, and for the twin -t with a failure.
    AG_TEDGE* bare = keep(ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 1, line2(0, 1, 0, 0, 1, 0), 0.0,
                                    nullptr));
    double s = 0.0, w = 0.0;
    EXPECT_EQ(rma_pedge_t_at_edge_t(bare, 0.4, &s, nullptr), 0);
    EXPECT_EQ(s, 0.4);
    EXPECT_EQ(rma_pedge_t_at_edge_t(bare, 0.4, &s, &w), -1);
    EXPECT_EQ(w, -0.4);
    // A tedge outside any face cannot be projected: nothing written.
    AG_TEDGE* loose = keep(ag_bld_te(nullptr, nullptr, nullptr, ag_crv_line_t2pt(0, 1, kA, kB, 3), 0.0, 0, -1, 1,
                                     line2(0, 1, 0, 0, 1, 0), 0.0, nullptr));
    s = 5.0;
    EXPECT_EQ(rma_pedge_t_at_edge_t(loose, 0.4, &s, nullptr), -1);
    EXPECT_EQ(s, 5.0);
}

TEST_F(agJoinClosestTest, OnAPoleTheAlongSideValueOfThePedgeStays)
{
    // A sphere whose poles are its u sides. The tedge's edge runs from the surface point of its
    // pedge's start to a point beyond the south pole, which it reaches halfway along the pedge's
    // parameter (a loose e_tol). There the surface point is the pole, where the projection's v
    // means nothing: the pedge's own v must be kept with u = umin, which puts the answer where the
    // pedge comes nearest (0, 1.5), at 0.75; the pedge's u kept instead would answer 0.5.
    agTestFrame frame;
    ag_surface* sphere = agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, 0, frame, true);
    ASSERT_EQ(sphere->poleu, 3);
    double A[3], below[3];
    ASSERT_GE(ag_eval_srf_0(1.0, 1.0, sphere, A), 0);
    ASSERT_GE(ag_eval_srf_0(0.0, 1.0, sphere, below), 0);
    below[2] -= 0.5;
    AG_TEDGE* te = ag_bld_te(nullptr, nullptr, nullptr, ag_crv_line_t2pt(0, 0.5, A, below, 3), 3.0, 0, -1, 1,
                             line2(0, 1, 1.0, 1.0, 0.0, 2.0), 0.0, nullptr);
    keep(ag_bld_face(nullptr, nullptr, nullptr, sphere, 0, 0, ag_bld_bnd(nullptr, nullptr, nullptr, 0, te)));
    rma_srf_search search = rma_srf_search_of(sphere);
    double uv[2] = {0.5, 1.5};
    ASSERT_EQ(rma_clspt_srf_guts(&search, below, 40, uv), 1);
    double s = -9.0;
    EXPECT_EQ(rma_pedge_t_at_edge_t(te, 0.5, &s, nullptr), 0);
    EXPECT_NEAR(s, 0.75, 1e-9);
}

} // namespace
