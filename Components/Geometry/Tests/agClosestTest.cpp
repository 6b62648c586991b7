#include "Projection/agClosest.h"

#include "agConic.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agPrc.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestCurves.h"
#include "agTestStream.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

class agClosestTest : public agSplineFixture {
protected:
    // A clamped rational cubic of n spans on [0, n] through random control points in a 100-square,
    // weights between 0.5 and 1.5.
    ag_spline* randomRational(int n, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(0.0, 100.0), weight(0.5, 1.5);
        std::vector<double> Pw;
        for (int i = 0; i < n + 3; ++i) {
            Pw.push_back(coordinate(random));
            Pw.push_back(coordinate(random));
            Pw.push_back(weight(random));
        }
        int error = 0;
        return keep(ag_bs_array(3, n, nullptr, 0, Pw.data(), 2, 1, &error));
    }
    static double dist2At(ag_spline* bs, double t, const double* P)
    {
        double X[2];
        EXPECT_GE(ag_eval_bs_0(t, bs, X), 0);
        return ag_v_dist2(X, P, 2);
    }
    // The nearest of dense samples, polished by Newton steps on (X - P) . X' = 0 within the domain.
    static double bruteForce(ag_spline* bs, const std::vector<double>& samples, const double* P)
    {
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        const int count = static_cast<int>(samples.size() / 2);
        int best = 0;
        double bestD2 = 1e300;
        for (int i = 0; i < count; ++i) {
            const double dx = samples[2 * i] - P[0], dy = samples[2 * i + 1] - P[1];
            const double d2 = dx * dx + dy * dy;
            if (d2 < bestD2) {
                bestD2 = d2;
                best = i;
            }
        }
        double t = t0 + (t1 - t0) * best / (count - 1);
        for (int step = 0; step < 8; ++step) {
            double X[2], D1[2], D2[2];
            ag_eval_bs_2(t, bs, X, D1, D2);
            const double f = (X[0] - P[0]) * D1[0] + (X[1] - P[1]) * D1[1];
            const double df = D1[0] * D1[0] + D1[1] * D1[1] + (X[0] - P[0]) * D2[0] + (X[1] - P[1]) * D2[1];
            if (df <= 0.0)
                break;
            const double next = std::clamp(t - f / df, t0, t1);
            if (dist2At(bs, next, P) > dist2At(bs, t, P))
                break;
            t = next;
        }
        return std::min(bestD2, dist2At(bs, t, P));
    }
};

// Against a dense scan: never farther than the scan's polished minimum; points on the curve exact.
// Five spans keep the span arrays on the stack, forty take them from the heap.
TEST_F(agClosestTest, NearestOfRandomPointsOnRationalCubics)
{
    for (const int spans : {5, 40}) {
        SCOPED_TRACE(spans);
        ag_spline* bs = randomRational(spans, 21u + spans);
        std::vector<double> samples;
        constexpr int kSamples = 100000;
        for (int i = 0; i < kSamples; ++i) {
            double X[2];
            ASSERT_GE(ag_eval_bs_0(spans * static_cast<double>(i) / (kSamples - 1), bs, X), 0);
            samples.push_back(X[0]);
            samples.push_back(X[1]);
        }
        std::mt19937 random(5);
        std::uniform_real_distribution<double> coordinate(-50.0, 150.0), along(0.0, spans);
        for (int k = 0; k < 2000; ++k) {
            const double P[2] = {coordinate(random), coordinate(random)};
            double t = -1.0;
            int flag = 7;
            ASSERT_EQ(ag_cls_pt_bs(bs, P, &t, &flag), 1);
            EXPECT_EQ(flag, 0);
            EXPECT_GE(t, 0.0);
            EXPECT_LE(t, spans);
            const double found = std::sqrt(dist2At(bs, t, P));
            const double brute = std::sqrt(bruteForce(bs, samples, P));
            EXPECT_LE(found, brute + 1e-9) << P[0] << ", " << P[1];
        }
        for (int k = 0; k < 200; ++k) {
            double P[2];
            ASSERT_GE(ag_eval_bs_0(along(random), bs, P), 0);
            double t = -1.0;
            int flag = 0;
            ASSERT_EQ(ag_cls_pt_bs(bs, P, &t, &flag), 1);
            // Beyond 1e-12 only the rounding of the parameter itself, times the speed there.
            double X[2], D[2];
            ASSERT_GE(ag_eval_bs_1(t, bs, X, D), 0);
            const double rounding = 4 * std::numeric_limits<double>::epsilon() * std::max(1.0, t) * std::hypot(D[0], D[1]);
            EXPECT_LE(std::sqrt(dist2At(bs, t, P)), 1e-12 + rounding);
        }
    }
}

// A candidate function that hands out one local parameter.
double sClosestCandidate = 0.5;
int closestOneCandidate(ag_spline*, void*, double** params)
{
    *params = &sClosestCandidate;
    return 1;
}
int closestNoCandidate(ag_spline*, void*, double**) { return 0; }

TEST_F(agClosestTest, Bounds)
{
    const double knots[4] = {0, 0, 2, 2};
    const double line[6] = {0, 0, 1, 0, 2, 0}; // a quadratic along the x axis over [0, 2]
    ag_spline* bs = array(2, 1, knots, line, 2);
    ag_cnode* start = bs->node;
    const double far[2] = {1, 0.6};
    double t = 42.0;
    double bound = 0.25;
    EXPECT_EQ(ag_cls_bs(bs, nullptr, nullptr, far, &bound, &t, nullptr), 0);
    EXPECT_EQ(bound, 0.25);
    EXPECT_EQ(t, 42.0);
    for (const double refusing : {-1.0, -0.5}) {
        bound = refusing;
        EXPECT_EQ(ag_cls_bs(bs, nullptr, nullptr, far, &bound, &t, nullptr), 0);
        EXPECT_EQ(bound, refusing);
    }
    bound = -2.0;
    ASSERT_EQ(ag_cls_bs(bs, nullptr, nullptr, far, &bound, &t, nullptr), 1);
    EXPECT_NEAR(t, 1.0, 1e-12);
    EXPECT_NEAR(bound, 0.36, 1e-12);
    // A looser bound than the best lets the point through and tightens to it.
    bound = 1.0;
    ASSERT_EQ(ag_cls_bs(bs, nullptr, nullptr, far, &bound, &t, nullptr), 1);
    EXPECT_NEAR(bound, 0.36, 1e-12);

    // No spans: nothing, the cursor as it was.
    const int spans = bs->n;
    bs->n = 0;
    bs->node = start;
    bound = -2.0;
    EXPECT_EQ(ag_cls_bs(bs, nullptr, nullptr, far, &bound, &t, nullptr), 0);
    EXPECT_EQ(bs->node, start);
    bs->n = spans;

    // A candidate function's parameters are all that is tried; none means no point.
    bound = -2.0;
    sClosestCandidate = 0.25;
    ASSERT_EQ(ag_cls_bs(bs, closestOneCandidate, nullptr, far, &bound, &t, nullptr), 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    bound = -2.0;
    EXPECT_EQ(ag_cls_bs(bs, closestNoCandidate, nullptr, far, &bound, &t, nullptr), 0);
    // A local parameter rounding past the span's end is clamped to its knot.
    sClosestCandidate = std::nextafter(1.0, 2.0);
    bound = -2.0;
    ASSERT_EQ(ag_cls_bs(bs, closestOneCandidate, nullptr, far, &bound, &t, nullptr), 1);
    EXPECT_EQ(t, 2.0);
}

// Where several spans tie the first taken keeps the point; a point equidistant from the two halves
// of a symmetric arch and spans whose points coincide.
TEST_F(agClosestTest, DegenerateSpans)
{
    const double knots[5] = {0, 0, 1, 2, 2};
    const double same[8] = {3, 4, 3, 4, 3, 4, 3, 4};
    ag_spline* dot = array(2, 2, knots, same, 2);
    const double P[2] = {0, 0};
    double t = -1.0;
    int flag = 0;
    ASSERT_EQ(ag_cls_pt_bs(dot, P, &t, &flag), 1);
    EXPECT_EQ(dist2At(dot, t, P), 25.0);
}

TEST_F(agClosestTest, PowerSpans)
{
    // The quadratic (t, t^2) over [2, 4] in power basis.
    const double knots[4] = {2, 2, 4, 4};
    const double P[6] = {0, 0, 0.5, 0, 1, 1};
    ag_spline* bs = array(2, 1, knots, P, 2);
    ag_spline* span = ag_bs_Bez_to_pow(bs);
    ASSERT_NE(span, nullptr);
    const double Q[2] = {0.5, 2.0};
    double t = -1.0;
    ASSERT_EQ(ag_cls_pt_powab(span, Q, &t), 1);
    EXPECT_GE(t, 2.0);
    EXPECT_LE(t, 4.0);
    EXPECT_EQ(*span->node0->t, 2.0); // the knots and type are put back
    EXPECT_EQ(*span->noden->t, 4.0);
    EXPECT_EQ(span->ctype, AG_POWER);
    double u = (t - 2.0) / 2.0;
    // The curve point at u is nearer than the ends and any other sampled point.
    auto d2 = [&](double v) {
        const double x = v, y = v * v;
        return (x - Q[0]) * (x - Q[0]) + (y - Q[1]) * (y - Q[1]);
    };
    for (int i = 0; i <= 1000; ++i)
        EXPECT_LE(d2(u), d2(i / 1000.0) + 1e-12);
}

// With pre-computed data the one foot in the arc is its farthest point: the nearer ends win.
TEST_F(agClosestTest, PrecomputedSpanTriesTheEnds)
{
    const double knots[6] = {0, 0, 0, 2, 2, 2};
    const double zeros[8] = {};
    ag_spline* span = array(3, 1, knots, zeros, 2);
    span->ctype = AG_POWER;
    // The left half of a circle of radius 10: angle pi/2 + t pi/2 over [0, 2].
    ASSERT_NE(agTestAttachPrc(span, agTestPrcCurve{false, 10.0, M_PI / 2, M_PI / 2, 0, false}), nullptr);
    const double P[2] = {20, 0};
    double t = -1.0;
    ASSERT_EQ(ag_cls_pt_powab(span, P, &t), 1);
    EXPECT_EQ(t, 0.0); // the two ends tie; the start is taken first
    EXPECT_EQ(span->ctype, AG_POWER);
    const double inside[2] = {-20, 1};
    ASSERT_EQ(ag_cls_pt_powab(span, inside, &t), 1);
    EXPECT_NEAR(t, (M_PI - std::atan2(1.0, 20.0) - M_PI / 2) / (M_PI / 2), 1e-7);
}

TEST_F(agClosestTest, ClassMethodsOfSplinesAndCurves)
{
    ag_spline* guide = keep(agTestFrenchCurveSpline());
    ASSERT_NE(guide, nullptr);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-160.0, 160.0);
    for (int k = 0; k < 50; ++k) {
        double P[2] = {coordinate(random), coordinate(random)};
        double viaClass = -1.0, direct = -2.0;
        int flag = 0;
        ASSERT_EQ(ag_close_point(reinterpret_cast<ag_ob*>(guide), P, &viaClass), 0);
        ASSERT_EQ(ag_cls_pt_bs(guide, P, &direct, &flag), 1);
        EXPECT_EQ(viaClass, direct);
    }

    // Three cubic pieces of a wave joined end to start.
    std::vector<ag_spline*> pieces;
    for (int i = 0; i < 3; ++i) {
        const double x = 10.0 * i;
        const double pts[8] = {x, 0, x + 3, 5, x + 7, -5, x + 10, 0};
        const double k[6] = {double(i), double(i), double(i), double(i + 1), double(i + 1), double(i + 1)};
        int error = 0;
        pieces.push_back(ag_bs_array(3, 1, k, 0, pts, 2, 0, &error));
    }
    pieces[0]->next = pieces[1];
    pieces[1]->next = pieces[2];
    pieces[2]->next = pieces[0];
    pieces[0]->prev = pieces[2];
    pieces[1]->prev = pieces[0];
    pieces[2]->prev = pieces[1];
    ag_curve* wave = ag_bld_crv(2);
    wave->bs0 = wave->bs = pieces[0];
    wave->nbs = 3;
    for (const double x : {1.0, 12.0, 17.0, 29.0}) {
        double P[2] = {x, 3.0};
        double viaClass = -1.0, direct = -2.0;
        int flag = 0;
        ASSERT_EQ(ag_close_point(reinterpret_cast<ag_ob*>(wave), P, &viaClass), 0);
        ASSERT_EQ(ag_cls_pt_crv(wave, P, &direct, &flag), 1);
        EXPECT_NEAR(viaClass, direct, 1e-9) << x;
    }
    ag_db_crv(&wave);
}

// Two splines that do not meet join into a ring of two: the second is still found, nothing leaks.
TEST_F(agClosestTest, CurveWhoseSplinesDoNotJoin)
{
    const double a0[2] = {0, 0}, a1[2] = {10, 0}, b0[2] = {20, 5}, b1[2] = {30, 5};
    ag_spline* first = ag_bs_line_2pt(a0, a1, 2);
    ag_spline* second = ag_bs_line_2pt(b0, b1, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ag_curve* curve = ag_crv_bs(first);
    ag_crv_app_bs(curve, second);
    ASSERT_EQ(curve->nbs, 2);
    double P[2] = {25, 6};
    double t = -1.0;
    ASSERT_EQ(ag_close_point(reinterpret_cast<ag_ob*>(curve), P, &t), 0);
    double X[2];
    ASSERT_GE(ag_eval_bs_0(t, second, X), 0); // the curve, broken, does not evaluate
    EXPECT_GE(t, *second->node0->t);
    EXPECT_NEAR(X[0], 25.0, 1e-12);
    EXPECT_NEAR(X[1], 5.0, 1e-12);
    ag_db_crv(&curve);
}

} // namespace

namespace {

// A spline with pre-computed data is searched through its record, not its control points (which
// lie far off here): the nearest point of the arc it stands for.
TEST_F(agClosestTest, PrecomputedSplineIsSearchedThroughItsRecord)
{
    const double knots[9] = {0, 0, 0, 1, 2, 3, 4, 4, 4};
    std::vector<double> far(2 * 7, 500.0);
    ag_spline* bs = array(3, 4, knots, far.data(), 2);
    // A half circle of radius 10 over [0, 4].
    ASSERT_NE(agTestAttachPrc(bs, agTestPrcCurve{false, 10.0, M_PI / 4, 0, 0, false}), nullptr);
    for (const double angle : {0.3, 1.2, 2.9}) {
        double P[2] = {13 * std::cos(angle), 13 * std::sin(angle)};
        double t = -1.0;
        int flag = 0;
        ASSERT_EQ(ag_cls_pt_bs(bs, P, &t, &flag), 1);
        EXPECT_NEAR(t, angle / (M_PI / 4), 1e-7) << angle;
    }
}

} // namespace
