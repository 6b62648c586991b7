#include "Projection/agPointOn.h"

#include "agBezSpanFixture.h"
#include "agConic.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agTestStream.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

const double kR2 = std::sqrt(0.5);

class agPointOnTest : public agBezSpanFixture {
protected:
    // A clamped rational spline of degree m and n spans on [0, n] through random control points in
    // a 100-square, weights between 0.5 and 1.5.
    ag_spline* randomRational(int m, int n, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(0.0, 100.0), weight(0.5, 1.5);
        std::vector<double> Pw;
        for (int i = 0; i < n + m; ++i)
            Pw.insert(Pw.end(), {coordinate(random), coordinate(random), weight(random)});
        int error = 0;
        return keep(ag_bs_array(m, n, nullptr, 0, Pw.data(), 2, 1, &error));
    }
    // The distance from P to the spline by brute force: the nearest of dense samples, polished by
    // Newton steps within the domain.
    static double bruteDistance(ag_spline* bs, const std::vector<double>& samples, const double* P)
    {
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        const int count = static_cast<int>(samples.size() / 2);
        int best = 0;
        double bestD2 = 1e300;
        // Through a plain pointer: this loop runs hundreds of millions of times in an unoptimised,
        // sanitized test build.
        const double* const xy = samples.data();
        for (int i = 0; i < count; ++i) {
            const double dx = xy[2 * i] - P[0], dy = xy[2 * i + 1] - P[1];
            const double d2 = dx * dx + dy * dy;
            if (d2 < bestD2) {
                bestD2 = d2;
                best = i;
            }
        }
        double t = t0 + (t1 - t0) * best / (count - 1);
        for (int step = 0; step < 20; ++step) {
            double X[2], D1[2], D2[2];
            ag_eval_bs_2(t, bs, X, D1, D2);
            const double f = (X[0] - P[0]) * D1[0] + (X[1] - P[1]) * D1[1];
            const double df = D1[0] * D1[0] + D1[1] * D1[1] + (X[0] - P[0]) * D2[0] + (X[1] - P[1]) * D2[1];
            if (df <= 0.0)
                break;
            const double next = std::clamp(t - f / df, t0, t1);
            double Y[2];
            ag_eval_bs_0(next, bs, Y);
            if (std::hypot(Y[0] - P[0], Y[1] - P[1]) > std::hypot(X[0] - P[0], X[1] - P[1]))
                break;
            t = next;
        }
        double X[2];
        ag_eval_bs_0(t, bs, X);
        return std::min(std::sqrt(bestD2), std::hypot(X[0] - P[0], X[1] - P[1]));
    }
    static std::vector<double> samplesOf(ag_spline* bs, int count)
    {
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        std::vector<double> samples;
        for (int i = 0; i < count; ++i) {
            double X[2];
            ag_eval_bs_0(t0 + (t1 - t0) * i / (count - 1), bs, X);
            samples.insert(samples.end(), {X[0], X[1]});
        }
        return samples;
    }
    // A point off the spline at t by offset along its unit normal.
    static void offPoint(ag_spline* bs, double t, double offset, double* P)
    {
        double X[2], D[2];
        ag_eval_bs_1(t, bs, X, D);
        const double speed = std::hypot(D[0], D[1]);
        P[0] = X[0] - offset * D[1] / speed;
        P[1] = X[1] + offset * D[0] / speed;
    }
};

TEST_F(agPointOnTest, BezierZeros)
{
    struct Case {
        std::vector<double> c;
        double a, b;
        int includeA, includeB;
        std::vector<double> zeros;
    };
    // (x - 0.2)(x - 0.5)(x - 0.8) on [0, 1] in Bernstein form, and a degree-7 polynomial with zeros
    // 0.1 .. 0.7 (its tables beyond the stack's degree 5).
    const std::vector<double> cubic = bernstein({-0.08, 0.66, -1.5, 1.0});
    std::vector<double> power{1.0};
    for (int k = 1; k <= 7; ++k) {
        std::vector<double> next(power.size() + 1, 0.0);
        for (std::size_t i = 0; i < power.size(); ++i) {
            next[i] -= 0.1 * k * power[i];
            next[i + 1] += power[i];
        }
        power = next;
    }
    const std::vector<double> seventh = bernstein(power);
    const Case cases[] = {
        {{1.0, -1.0}, 0.0, 2.0, 0, 0, {1.0}},
        {{0.0, 1.0}, 0.0, 1.0, 1, 0, {0.0}},
        {{0.0, 1.0}, 0.0, 1.0, 0, 0, {}},
        {{1.0, 0.0}, 0.0, 1.0, 0, 1, {1.0}},
        {{1.0, 1.0, 1.0}, 0.0, 1.0, 1, 1, {}},
        {{5.0}, 2.0, 3.0, 1, 1, {2.0, 3.0}},
        {cubic, 0.0, 1.0, 0, 0, {0.2, 0.5, 0.8}},
        {cubic, 10.0, 20.0, 0, 0, {12.0, 15.0, 18.0}},
        {seventh, 0.0, 1.0, 0, 0, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
    };
    for (const Case& c : cases) {
        double zeros[12];
        const int n = ag_Bez_zero(c.c.data(), static_cast<int>(c.c.size()) - 1, c.a, c.includeA, c.b, c.includeB,
                                  zeros, 12);
        ASSERT_EQ(n, static_cast<int>(c.zeros.size())) << c.c.size();
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(zeros[i], c.zeros[i], 1e-12) << i;
    }
    // The capacity holds; above degree 32 nothing.
    double few[3] = {0.0, 0.0, 42.0};
    EXPECT_EQ(ag_Bez_zero(seventh.data(), 7, 0.0, 0, 1.0, 0, few, 2), 2);
    EXPECT_EQ(few[2], 42.0);
    std::vector<double> high(34, 1.0);
    high[0] = -1.0;
    EXPECT_EQ(ag_Bez_zero(high.data(), 33, 0.0, 1, 1.0, 1, few, 3), 0);
    // A failed table allocation finds nothing and leaks nothing.
    agTestCountingAllocator counting;
    agTestCountingAllocator::failAfter(0);
    EXPECT_EQ(ag_Bez_zero(seventh.data(), 7, 0.0, 0, 1.0, 0, few, 3), 0);
    agTestCountingAllocator::failAfter(-1);
}

// The conic path: the parameter of a point on the arc, the triangle's centroid off it, a tilted
// three-dimensional copy, and the distance (not the implicit equation's unitless residual) deciding
// at every radius.
TEST_F(agPointOnTest, ConicSpans)
{
    ag_spline* q = quarter(1.0);
    double t = -1.0;
    int status = 7;
    const double mid[2] = {kR2, kR2};
    EXPECT_EQ(ag_pt_on_conic(q, nullptr, mid, &t, 1e-6, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(t, 0.5, 1e-15);
    const double centroid[2] = {2.0 / 3.0, 2.0 / 3.0};
    EXPECT_EQ(ag_pt_on_conic(q, nullptr, centroid, &t, 1e-6, &status), 0);
    EXPECT_EQ(ag_pt_on_bs(q, centroid, &t, 1e-6, &status), 0);

    const double eps = 1e-6;
    struct Radius {
        double r, off;
        int expected;
    };
    for (const Radius& c : {Radius{1000.0, 5e-4, 0}, Radius{0.01, 5e-7, 1}, Radius{1.0, 0.5 * eps, 1},
                            Radius{1.0, -0.5 * eps, 1}, Radius{1.0, 2.0 * eps, 0}}) {
        ag_spline* arc = quarter(c.r);
        const double P[2] = {(c.r + c.off) * kR2, (c.r + c.off) * kR2};
        EXPECT_EQ(ag_pt_on_conic(arc, nullptr, P, &t, eps, &status), c.expected) << c.r << " " << c.off;
        EXPECT_EQ(ag_pt_on_bs(arc, P, &t, eps, &status), c.expected) << c.r << " " << c.off;
        if (c.expected) {
            EXPECT_NEAR(t, 0.5, 1e-6);
        }
    }

    // A tilted copy in space: in its plane 0.5 eps off accepted, 2 eps along the normal rejected on
    // both sides.
    const double u[3] = {0.6, 0.0, 0.8}, v[3] = {0.0, 1.0, 0.0}, n[3] = {-0.8, 0.0, 0.6}, O[3] = {3.0, -2.0, 5.0};
    const auto place = [&](double x, double y, double z, double* out) {
        for (int k = 0; k < 3; ++k)
            out[k] = O[k] + x * u[k] + y * v[k] + z * n[k];
    };
    std::vector<double> Pw;
    const double plane[3][3] = {{1.0, 0.0, 1.0}, {1.0, 1.0, kR2}, {0.0, 1.0, 1.0}};
    for (const auto& p : plane) {
        double X[3];
        place(p[0], p[1], 0.0, X);
        Pw.insert(Pw.end(), {X[0], X[1], X[2], p[2]});
    }
    ag_spline* tilted = span(2, Pw, 3, 1);
    double P[3];
    place((1.0 + 0.5 * eps) * kR2, (1.0 + 0.5 * eps) * kR2, 0.0, P);
    EXPECT_EQ(ag_pt_on_conic(tilted, nullptr, P, &t, eps, &status), 1);
    EXPECT_NEAR(t, 0.5, 1e-6);
    for (const double side : {2.0 * eps, -2.0 * eps}) {
        place(kR2, kR2, side, P);
        EXPECT_EQ(ag_pt_on_conic(tilted, nullptr, P, &t, eps, &status), 0) << side;
        EXPECT_EQ(ag_pt_on_bs(tilted, P, &t, eps, &status), 0) << side;
    }

    // Near an end, just outside the control triangle (beyond the tangent at the start) and farther
    // than eps from the end point, yet within eps of the arc.
    const double theta = 5e-4;
    const double near[2] = {(1.0 + 0.5 * eps) * std::cos(theta), (1.0 + 0.5 * eps) * std::sin(theta)};
    ASSERT_GT(near[0], 1.0);
    EXPECT_EQ(ag_pt_on_conic(q, nullptr, near, &t, eps, &status), 1);
    EXPECT_EQ(ag_pt_on_bs(q, near, &t, eps, &status), 1);

    // A span that is not quadratic.
    EXPECT_EQ(ag_pt_on_conic(span(1, {0.0, 0.0, 1.0, 0.0}, 2), nullptr, mid, &t, eps, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_pt_on_conic(nullptr, nullptr, mid, &t, eps, &status), 0);
    EXPECT_EQ(status, 1);
}

// A kept properties record serves only the span record and node it was computed for.
TEST_F(agPointOnTest, ConicRecordFollowsItsSpan)
{
    ag_spline* small = quarter(1.0);
    ag_spline* large = quarter(2.0);
    ag_conic_sp pro{};
    double t = 0.0;
    int status = 0;
    const double onSmall[2] = {kR2, kR2}, onLarge[2] = {2.0 * kR2, 2.0 * kR2};
    EXPECT_EQ(ag_pt_on_conic(small, &pro, onSmall, &t, 1e-9, &status), 1);
    EXPECT_EQ(pro.bs, small);
    EXPECT_EQ(ag_pt_on_conic(large, &pro, onLarge, &t, 1e-9, &status), 1);
    EXPECT_EQ(pro.bs, large);
    EXPECT_EQ(ag_pt_on_conic(large, &pro, onSmall, &t, 1e-9, &status), 0);
}

TEST_F(agPointOnTest, StraightSpans)
{
    double t = 0.0;
    // The rational segment (0, 0) to (1, 0) with weights 1 and 2 on [2, 5]: (0.5, 0) at 3.
    ag_spline* rational = span(1, {0.0, 0.0, 1.0, 1.0, 0.0, 2.0}, 2, 1, 2.0, 5.0);
    const double half[2] = {0.5, 0.0};
    EXPECT_EQ(ag_pt_on_line(rational, half, &t, 1e-9), 1);
    EXPECT_NEAR(t, 3.0, 1e-14);
    // Near the start, 0.95 eps off the segment and farther than eps from its end point.
    const double eps = 1e-6;
    ag_spline* segment = span(1, {0.0, 0.0, 1.0, 0.0}, 2);
    const double beside[2] = {0.5 * eps, 0.95 * eps};
    EXPECT_EQ(ag_pt_on_line(segment, beside, &t, eps), 1);
    EXPECT_NEAR(t, 0.5 * eps, 1e-15);
    // Coincident control points: the span is its end point, never a NaN parameter.
    for (const int rat : {0, 1}) {
        ag_spline* point = rat ? span(1, {2.0, 3.0, 1.0, 2.0, 3.0, 2.0}, 2, 1, 1.0, 4.0)
                               : span(1, {2.0, 3.0, 2.0, 3.0}, 2, 0, 1.0, 4.0);
        const double at[2] = {2.0, 3.0 + 0.5 * eps}, away[2] = {2.5, 3.0};
        t = 0.0;
        EXPECT_EQ(ag_pt_on_line(point, at, &t, eps), 1);
        EXPECT_EQ(t, 4.0);
        t = 0.0;
        EXPECT_EQ(ag_pt_on_line(point, away, &t, eps), 0);
        EXPECT_FALSE(std::isnan(t));
    }
}

// The exact family against a brute-force distance: for points up to 3 eps from splines of degree 1
// (straight spans), 2 (conic spans, a rational arc chain) and 3 (the general search), the answer
// is 1 exactly when the brute-force distance is within eps (outside a thin band at eps), and the
// parameter's point then lies within eps.
TEST_F(agPointOnTest, ExactFamilyAgainstBruteForce)
{
    int error = 0;
    std::vector<double> polyline;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0), unit(0.0, 1.0);
    for (int i = 0; i < 9; ++i)
        polyline.insert(polyline.end(), {coordinate(random), coordinate(random)});
    ag_spline* lines = keep(ag_bs_array(1, 8, nullptr, 0, polyline.data(), 2, 0, &error));
    const double P1[2] = {0.0, 0.0}, P2[2] = {50.0, 80.0}, P3[2] = {100.0, 10.0};
    ag_spline* arcs = keep(ag_bs_carc_3pt(P1, P2, P3, 2, &error));
    ASSERT_NE(arcs, nullptr);
    ag_spline* quadratic = randomRational(2, 6, 11);
    ag_spline* cubic = randomRational(3, 8, 12);
    const double eps = 1e-3;
    for (ag_spline* bs : {lines, arcs, quadratic, cubic}) {
        SCOPED_TRACE(bs->m);
        const std::vector<double> samples = samplesOf(bs, 200001);
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        int accepted = 0;
        for (int k = 0; k < 400; ++k) {
            double P[2];
            offPoint(bs, t0 + (t1 - t0) * unit(random), (6.0 * unit(random) - 3.0) * eps, P);
            const double brute = bruteDistance(bs, samples, P);
            if (std::abs(brute - eps) < 1e-3 * eps)
                continue;
            double t = 0.0;
            int status = 0;
            ag_cnode* node = bs->node;
            const int on = ag_pt_on_bs(bs, P, &t, eps, &status);
            EXPECT_EQ(bs->node, node);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(on, brute <= eps ? 1 : 0) << P[0] << ", " << P[1] << " brute " << brute;
            if (on) {
                ++accepted;
                double X[2];
                ASSERT_GE(ag_eval_bs_0(t, bs, X), 0);
                EXPECT_LE(std::hypot(X[0] - P[0], X[1] - P[1]), eps * (1.0 + 1e-9));
            }
        }
        EXPECT_GT(accepted, 50);
    }
}

// The start point answers without converting a span; a knot answers with its knot as the earlier
// span's end; the cursor comes back; the store's Beziers go back (a second walk allocates nothing).
TEST_F(agPointOnTest, SplineWalk)
{
    ag_spline* bs = randomRational(3, 5, 4);
    double X[2];
    ASSERT_GE(ag_eval_bs_0(0.0, bs, X), 0);
    bs->node = bs->node0->next->next;
    ag_cnode* const node = bs->node;
    ag__pt_on_spans_converted = 0;
    double t = -1.0;
    int status = 7;
    EXPECT_EQ(ag_pt_on_bs(bs, X, &t, 1e-9, &status), 1);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ag__pt_on_spans_converted, 0);
    EXPECT_EQ(bs->node, node);
    ASSERT_GE(ag_eval_bs_0(2.0, bs, X), 0);
    bs->node = node;
    EXPECT_EQ(ag_pt_on_bs(bs, X, &t, 1e-9, &status), 1);
    EXPECT_EQ(t, 2.0);
    EXPECT_GE(ag__pt_on_spans_converted, 1);
    EXPECT_EQ(bs->node, node);
    ASSERT_GE(ag_eval_bs_0(3.3, bs, X), 0);
    bs->node = node;
    EXPECT_EQ(ag_pt_on_bs(bs, X, &t, 1e-9, &status), 1);
    EXPECT_NEAR(t, 3.3, 1e-9);
    {
        agTestCountingAllocator counting;
        const int before = agTestCountingAllocator::allocations();
        EXPECT_EQ(ag_pt_on_bs(bs, X, &t, 1e-9, &status), 1);
        ag_pocd record{};
        EXPECT_EQ(ag_pt_on_bs_eps(X, bs, 1e-9, &record), 1);
        EXPECT_EQ(agTestCountingAllocator::allocations(), before);
    }
    EXPECT_EQ(bs->node, node);
}

// The tolerance family: the floor AG_tol_dist, one report for a joint, and the nearest of end and
// foot against a brute-force distance.
TEST_F(agPointOnTest, ToleranceFamily)
{
    ag_spline* bs = randomRational(3, 20, 8);
    ag_pocd record{};
    // eps 1e-9 acts as AG_tol_dist.
    double P[2];
    offPoint(bs, 7.3, 0.5 * AG_tol_dist, P);
    EXPECT_EQ(ag_pt_on_bs_eps(P, bs, 1e-9, &record), 1);
    EXPECT_EQ(record.foot_on, 1);
    EXPECT_NEAR(record.foot_dist, 0.5 * AG_tol_dist, 1e-12);
    offPoint(bs, 7.3, 2.0 * AG_tol_dist, P);
    EXPECT_EQ(ag_pt_on_bs_eps(P, bs, 1e-9, &record), 0);
    // Near the joint at 5: the shared end once, the nearer, at the joint's knot.
    offPoint(bs, 5.0, 3e-7, P);
    EXPECT_EQ(ag_pt_on_bs_eps(P, bs, 1e-6, &record), 1);
    EXPECT_EQ(record.end_on, 1);
    EXPECT_EQ(record.end_t, 5.0);
    EXPECT_NEAR(record.end_dist, 3e-7, 1e-12);
    EXPECT_EQ(record.foot_on, 1);
    EXPECT_LE(record.foot_dist, record.end_dist + 1e-12);

    // 2000 points within 1e-3: the smaller of foot_dist and end_dist is the distance.
    const std::vector<double> samples = samplesOf(bs, 400001);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> along(0.0, 20.0), off(-0.999e-3, 0.999e-3);
    ag_cnode* const node = bs->node0->next;
    for (int k = 0; k < 2000; ++k) {
        offPoint(bs, along(random), off(random), P);
        bs->node = node;
        ASSERT_EQ(ag_pt_on_bs_eps(P, bs, 1e-3, &record), 1) << k;
        EXPECT_EQ(bs->node, node);
        const double found = record.foot_on ? std::min(record.foot_dist, record.end_dist) : record.end_dist;
        EXPECT_NEAR(found, bruteDistance(bs, samples, P), 1e-9) << P[0] << ", " << P[1];
        const double* at = record.foot_on && record.foot_dist <= record.end_dist ? record.foot_pt : record.end_pt;
        EXPECT_NEAR(std::hypot(at[0] - P[0], at[1] - P[1]), found, 1e-12);
    }
}

TEST_F(agPointOnTest, CurveOfTwoSplines)
{
    const double a[4] = {0.0, 0.0, 1.0, 0.0}, b[4] = {1.0, 0.0, 1.0, 1.0};
    const double ka[2] = {0.0, 1.0}, kb[2] = {1.0, 2.0};
    ag_spline* first = array(1, 1, ka, a, 2);
    ag_spline* second = array(1, 1, kb, b, 2);
    link(first, second);
    ag_curve* curve = curveOf(first, 2);
    ag_pocd record{};
    const double P[2] = {1.0 + 1e-7, 0.6};
    const double hint = 1.5;
    EXPECT_EQ(ag_pt_on_crv_eps(P, curve, &hint, 1e-6, &record), 1);
    EXPECT_EQ(curve->bs, second);
    EXPECT_NEAR(record.foot_t, 1.6, 1e-12);
    EXPECT_EQ(ag_pt_on_crv_eps(P, curve, nullptr, 1e-6, &record), 1);
    EXPECT_NEAR(record.foot_t, 1.6, 1e-12);
    const double far[2] = {5.0, 5.0};
    EXPECT_EQ(ag_pt_on_crv_eps(far, curve, nullptr, 1e-6, &record), 0);
    EXPECT_EQ(record.end_on, 0);
    EXPECT_EQ(record.foot_on, 0);
}

// The general span test without a chord (a closed loop) and at a tiny scale (its projection's
// coefficients far below the zero finder's absolute sign tolerance): points on it are found.
TEST_F(agPointOnTest, GeneralSpanWithoutChordOrSize)
{
    for (const double scale : {1.0, 1e-9}) {
        SCOPED_TRACE(scale);
        const std::vector<double> loop{0.0, 0.0, 2.0 * scale, 2.0 * scale, -2.0 * scale, 2.0 * scale, 0.0, 0.0};
        for (ag_spline* bez : {span(3, loop, 2), span(3, {0.0, 0.0, scale, 2.0 * scale, 2.0 * scale, -scale,
                                                           3.0 * scale, scale}, 2)}) {
            for (const double s : {0.3, 0.5, 0.85}) {
                double X[2];
                ASSERT_GE(ag_eval_bs_0(s, bez, X), 0);
                double t = -1.0;
                EXPECT_EQ(ag_pt_on_Bez(bez, X, &t, std::pow(1e-3 * scale, 2)), 1) << s;
                EXPECT_NEAR(t, s, 1e-6) << s;
            }
            const double off[2] = {0.0, 3.0 * scale};
            double t = -1.0;
            EXPECT_EQ(ag_pt_on_Bez(bez, off, &t, std::pow(1e-3 * scale, 2)), 0);
        }
    }
}

// Above degree 32 every test refuses: 0, and status 1 where there is one.
TEST_F(agPointOnTest, RefusesDegreeAbove32)
{
    std::vector<double> P;
    for (int i = 0; i <= 33; ++i)
        P.insert(P.end(), {static_cast<double>(i), std::sin(0.3 * i)});
    ag_spline* high = span(33, P, 2);
    ASSERT_NE(high, nullptr);
    double X[2];
    ASSERT_GE(ag_eval_bs_0(0.4, high, X), 0);
    double t = 0.25;
    int status = 0;
    EXPECT_EQ(ag_pt_on_bs(high, X, &t, 1e-6, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_pt_on_Bez(high, X, &t, 1e-12), 0);
    EXPECT_EQ(ag_pt_on_conic(high, nullptr, X, &t, 1e-6, &status), 0);
    EXPECT_EQ(status, 1);
    ag_pocd record{};
    EXPECT_EQ(ag_pt_on_bs_eps(X, high, 1e-6, &record), 0);
    EXPECT_EQ(ag_pt_on_Bez_eps(X, high, 1e-6, &record), 0);
    EXPECT_EQ(t, 0.25);
}

} // namespace
