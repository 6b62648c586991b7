// The fit of parameter curves by rational cubic pieces: accuracy against a reference written here
// (the true curve sampled densely and polished by Newton steps in long double), the shape of the
// result, straight and closed curves, backward fits, the tolerance floor, and the plane helpers.

#include "agFitPcrv.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A true curve with its first two derivatives in long double.
struct FitTrueCurve {
    const char* name;
    double a, b;
    std::function<void(long double, long double*, long double*, long double*)> eval; // P, P', P''
};

// The kernel's evaluator over a FitTrueCurve.
void fitTrueEval(double t, void* data, double* P, double* T)
{
    const FitTrueCurve* c = static_cast<const FitTrueCurve*>(data);
    long double X[3], D[3], D2[3];
    c->eval(t, X, D, D2);
    for (int k = 0; k < 3; ++k) {
        P[k] = double(X[k]);
        if (T)
            T[k] = double(D[k]);
    }
}

FitTrueCurve fitArc270()
{
    // Radius 2 about (1, 1, 0), three quarters of a turn.
    return {"arc 270", 0.0, 1.5 * M_PI, [](long double t, long double* P, long double* D, long double* D2) {
                const long double c = cosl(t), s = sinl(t);
                P[0] = 1 + 2 * c, P[1] = 1 + 2 * s, P[2] = 0;
                D[0] = -2 * s, D[1] = 2 * c, D[2] = 0;
                D2[0] = -2 * c, D2[1] = -2 * s, D2[2] = 0;
            }};
}

FitTrueCurve fitHelix()
{
    return {"helix", 0.0, 4.0 * M_PI, [](long double t, long double* P, long double* D, long double* D2) {
                const long double c = cosl(t), s = sinl(t);
                P[0] = 3 * c, P[1] = 3 * s, P[2] = 0.5L * t;
                D[0] = -3 * s, D[1] = 3 * c, D[2] = 0.5L;
                D2[0] = -3 * c, D2[1] = -3 * s, D2[2] = 0;
            }};
}

FitTrueCurve fitCubic()
{
    return {"cubic", -1.0, 1.5, [](long double t, long double* P, long double* D, long double* D2) {
                P[0] = t, P[1] = t * t - 0.5L, P[2] = t * t * t - t;
                D[0] = 1, D[1] = 2 * t, D[2] = 3 * t * t - 1;
                D2[0] = 0, D2[1] = 2, D2[2] = 6 * t;
            }};
}

// The distance from X to the true curve over [a, b] (either order): the nearest of a dense
// sampling, polished by Newton steps on (C(s) - X) . C'(s) in long double.
double fitDistanceToCurve(const FitTrueCurve& c, const double* X)
{
    const long double lo = std::fmin(c.a, c.b), hi = std::fmax(c.a, c.b);
    const int n = 1000;
    long double P[3], D[3], D2[3];
    auto dist2 = [&](long double s) {
        c.eval(s, P, D, D2);
        long double d = 0;
        for (int k = 0; k < 3; ++k)
            d += (P[k] - X[k]) * (P[k] - X[k]);
        return d;
    };
    long double best = dist2(lo), bestS = lo;
    for (int i = 1; i <= n; ++i) {
        const long double s = lo + (hi - lo) * i / n;
        const long double d = dist2(s);
        if (d < best)
            best = d, bestS = s;
    }
    long double s = bestS;
    for (int it = 0; it < 30; ++it) {
        c.eval(s, P, D, D2);
        long double f = 0, fp = 0;
        for (int k = 0; k < 3; ++k) {
            f += (P[k] - X[k]) * D[k];
            fp += D[k] * D[k] + (P[k] - X[k]) * D2[k];
        }
        if (fp <= 0)
            break;
        const long double next = std::fmin(hi, std::fmax(lo, s - f / fp));
        if (next == s)
            break;
        s = next;
    }
    return double(sqrtl(std::fmin(dist2(s), best)));
}

class agFitPcrvTest : public agSplineFixture {
protected:
    // The largest distance of 2000 points of the fit from the true curve, and the ends exact.
    static double fitDeviation(const FitTrueCurve& c, ag_spline* bs)
    {
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        double largest = 0.0, X[3];
        for (int i = 0; i < 2000; ++i) {
            EXPECT_GE(ag_eval_bs_0(t0 + (t1 - t0) * (i + 0.5) / 2000.0, bs, X), 0);
            largest = std::fmax(largest, fitDistanceToCurve(c, X));
        }
        double P[3];
        fitTrueEval(c.a, const_cast<FitTrueCurve*>(&c), P, nullptr);
        EXPECT_EQ(ag_eval_bs_0(t0, bs, X), 0);
        EXPECT_LT(ag_v_dist(X, P, 3), 1e-12) << c.name;
        fitTrueEval(c.b, const_cast<FitTrueCurve*>(&c), P, nullptr);
        ag_eval_bs_0(t1, bs, X);
        EXPECT_LT(ag_v_dist(X, P, 3), 1e-12) << c.name;
        return largest;
    }
    // Degree 3, rational, 3-D, of Bezier pieces: every interior knot shared by three nodes; the
    // domain starts at 0. The number of pieces.
    static int expectBezierPieces(ag_spline* bs)
    {
        EXPECT_EQ(bs->m, 3);
        EXPECT_EQ(bs->rat, 1);
        EXPECT_EQ(bs->dim, 3);
        EXPECT_EQ(*bs->node0->t, 0.0);
        EXPECT_EQ(bs->n % 3, 1);
        int run = 0;
        double* knot = bs->node0->t;
        for (ag_cnode* p = bs->node0->next; p && p != bs->noden->next; p = p->next) {
            if (p->t == knot) {
                ++run;
                continue;
            }
            if (knot != bs->node0->t) {
                EXPECT_EQ(run, 3) << *knot;
            }
            EXPECT_GT(*p->t, *knot);
            knot = p->t;
            run = 1;
        }
        return (bs->n + 2) / 3;
    }
};

TEST_F(agFitPcrvTest, CurvesStayWithinTolerance)
{
    const FitTrueCurve curves[] = {fitArc270(), fitHelix(), fitCubic()};
    for (const FitTrueCurve& c : curves) {
        int previous = 0;
        for (double tol : {1e-3, 1e-6}) {
            int error = -1;
            ag_spline* bs = keep(ag_bs_fit_pcrv(c.a, c.b, &fitTrueEval, const_cast<FitTrueCurve*>(&c), tol, &error));
            ASSERT_NE(bs, nullptr) << c.name;
            EXPECT_EQ(error, 0) << c.name;
            const int pieces = expectBezierPieces(bs);
            EXPECT_LE(fitDeviation(c, bs), tol) << c.name << " " << tol << " in " << pieces << " pieces";
            // A planar arc is a conic: its pieces may be exact at every tolerance.
            EXPECT_GE(pieces, previous) << c.name;
            previous = pieces;
            // Chord-length parameter: at least the chord, at most the curve's length.
            double P0[3], P1[3];
            fitTrueEval(c.a, const_cast<FitTrueCurve*>(&c), P0, nullptr);
            fitTrueEval(c.b, const_cast<FitTrueCurve*>(&c), P1, nullptr);
            EXPECT_GE(*bs->noden->t, ag_v_dist(P0, P1, 3)) << c.name;
        }
    }
}

TEST_F(agFitPcrvTest, StraightCurveIsOneExactCubic)
{
    FitTrueCurve line{"line", 0.0, 2.0, [](long double t, long double* P, long double* D, long double* D2) {
                          P[0] = 1 + t, P[1] = 2 - t, P[2] = 3 + 0.5L * t;
                          D[0] = 1, D[1] = -1, D[2] = 0.5L;
                          D2[0] = D2[1] = D2[2] = 0;
                      }};
    int error = -1;
    ag_spline* bs = keep(ag_bs_fit_pcrv(0.0, 2.0, &fitTrueEval, &line, 1e-4, &error));
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bs->n, 1);
    const double P0[3] = {1, 2, 3}, P1[3] = {3, 0, 4}, T[3] = {2.0 / 3.0, -2.0 / 3.0, 1.0 / 3.0};
    const double d = 3.0; // |P1 - P0|
    ag_cnode* inner1 = bs->node0->next;
    ag_cnode* inner2 = inner1->next;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(inner1->Pw[k], P0[k] + 0.3333333333 * d * T[k], 1e-15) << k;
        EXPECT_NEAR(inner2->Pw[k], P1[k] - 0.3333333333 * d * T[k], 1e-15) << k;
    }
    EXPECT_EQ(inner1->Pw[3], 1.0);
    EXPECT_EQ(inner2->Pw[3], 1.0);
}

TEST_F(agFitPcrvTest, ClosedCurveIsTwoHalvesJoined)
{
    FitTrueCurve circle{"circle", 0.0, 2 * M_PI, [](long double t, long double* P, long double* D, long double* D2) {
                            P[0] = cosl(t), P[1] = sinl(t), P[2] = 0.25L;
                            D[0] = -sinl(t), D[1] = cosl(t), D[2] = 0;
                            D2[0] = -cosl(t), D2[1] = -sinl(t), D2[2] = 0;
                        }};
    int error = -1;
    ag_spline* bs = keep(ag_bs_fit_pcrv(0.0, 2 * M_PI, &fitTrueEval, &circle, 1e-5, &error));
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bs->form, AG_FORM_CLOSED);
    expectBezierPieces(bs);
    EXPECT_LE(fitDeviation(circle, bs), 1e-5);
    // The halves meet at the point at pi.
    bool joint = false;
    for (ag_cnode* p = bs->node0; p != bs->noden; p = p->next)
        joint = joint || (std::fabs(p->Pw[0] + 1.0) < 1e-15 && std::fabs(p->Pw[1]) < 1e-15);
    EXPECT_TRUE(joint);

    // Start, middle and end coincide: a figure of eight through the origin at 0, pi and 2 pi.
    FitTrueCurve eight{"eight", 0.0, 2 * M_PI, [](long double t, long double* P, long double* D, long double* D2) {
                           P[0] = sinl(t), P[1] = sinl(2 * t), P[2] = 0;
                           D[0] = cosl(t), D[1] = 2 * cosl(2 * t), D[2] = 0;
                           D2[0] = -sinl(t), D2[1] = -4 * sinl(2 * t), D2[2] = 0;
                       }};
    EXPECT_EQ(ag_bs_fit_pcrv(0.0, 2 * M_PI, &fitTrueEval, &eight, 1e-5, &error), nullptr);
    EXPECT_EQ(error, 8);
}

TEST_F(agFitPcrvTest, BackwardFitThenForwardFit)
{
    const FitTrueCurve arc = fitArc270();
    FitTrueCurve reversed = arc;
    std::swap(reversed.a, reversed.b);
    int error = -1;
    ag_spline* back = keep(ag_bs_fit_pcrv(arc.b, arc.a, &fitTrueEval, &reversed, 1e-6, &error));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(error, 0);
    ag_spline* ahead = keep(ag_bs_fit_pcrv(arc.a, arc.b, &fitTrueEval, const_cast<FitTrueCurve*>(&arc), 1e-6, &error));
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(error, 0);
    // Each runs from its own start (fitDeviation checks the ends) with the tangent of travel.
    EXPECT_LE(fitDeviation(reversed, back), 1e-6);
    EXPECT_LE(fitDeviation(arc, ahead), 1e-6);
    // At 3 pi / 2 the curve moves along +x forwards, so a backward fit leaves along -x.
    double X[3], T[3];
    ag_eval_bs_0_t(0.0, back, X, T);
    EXPECT_NEAR(T[0], -1.0, 1e-9);
    ag_eval_bs_0_t(0.0, ahead, X, T);
    EXPECT_NEAR(T[1], 1.0, 1e-9); // at 0 the curve moves along +y
}

TEST_F(agFitPcrvTest, FitsOnTwoThreadsKeepTheirOwnDirections)
{
    // A backward and a forward fit at the same time give what each gives alone: the direction is
    // each fit's own.
    const FitTrueCurve arc = fitArc270();
    FitTrueCurve reversed = arc;
    std::swap(reversed.a, reversed.b);
    auto points = [](ag_spline* bs) {
        std::vector<double> out;
        for (ag_cnode* p = bs->node0; p && p != bs->noden->next; p = p->next)
            out.insert(out.end(), p->Pw, p->Pw + 4);
        return out;
    };
    auto fit = [](FitTrueCurve* c) {
        int error = 0;
        return ag_bs_fit_pcrv(c->a, c->b, &fitTrueEval, c, 1e-6, &error);
    };
    ag_spline* backAlone = keep(fit(&reversed));
    ag_spline* aheadAlone = keep(fit(const_cast<FitTrueCurve*>(&arc)));
    std::vector<double> back[8], ahead[8];
    std::thread one([&] {
        for (auto& v : back) {
            ag_spline* bs = fit(&reversed);
            v = points(bs);
            ag_db_bs(&bs);
        }
    });
    std::thread two([&] {
        for (auto& v : ahead) {
            ag_spline* bs = fit(const_cast<FitTrueCurve*>(&arc));
            v = points(bs);
            ag_db_bs(&bs);
        }
    });
    one.join();
    two.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(back[i], points(backAlone)) << i;
        EXPECT_EQ(ahead[i], points(aheadAlone)) << i;
    }
}

TEST_F(agFitPcrvTest, ToleranceZeroIsRaisedToTheDistanceTolerance)
{
    const FitTrueCurve arc = fitArc270();
    int e0 = -1, e1 = -1;
    ag_spline* zero = keep(ag_bs_fit_pcrv(arc.a, arc.b, &fitTrueEval, const_cast<FitTrueCurve*>(&arc), 0.0, &e0));
    ag_spline* floor = keep(ag_bs_fit_pcrv(arc.a, arc.b, &fitTrueEval, const_cast<FitTrueCurve*>(&arc), AG_tol_dist, &e1));
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(zero->n, floor->n);
    EXPECT_LT(zero->n, 300);
    EXPECT_LE(fitDeviation(arc, zero), AG_tol_dist);
}

TEST_F(agFitPcrvTest, CornerStopsAtTheKnotTolerance)
{
    // A corner at t = 0.3: the pieces around it never meet the tolerance; refinement stops when
    // the middle parameter comes within AG_tol_knot of an end.
    FitTrueCurve corner{"corner", -1.0, 1.0, [](long double t, long double* P, long double* D, long double* D2) {
                            const long double s = t < 0.3L ? -1 : 1;
                            P[0] = t, P[1] = s * (t - 0.3L), P[2] = 0.1L * t * t;
                            D[0] = 1, D[1] = s, D[2] = 0.2L * t;
                            D2[0] = 0, D2[1] = 0, D2[2] = 0.2L;
                        }};
    int error = -1;
    ag_spline* bs = keep(ag_bs_fit_pcrv(-1.0, 1.0, &fitTrueEval, &corner, 1e-6, &error));
    ASSERT_NE(bs, nullptr);
    const int pieces = expectBezierPieces(bs);
    EXPECT_LT(pieces, 400);
    // Away from the corner the fit holds.
    double X[3];
    ag_eval_bs_0(0.1 * *bs->noden->t, bs, X);
    EXPECT_LT(fitDistanceToCurve(corner, X), 1e-6);
}

TEST_F(agFitPcrvTest, ZeroTangentsAtTheEnds)
{
    FitTrueCurve cusp{"cusp", 0.0, 1.0, [](long double t, long double* P, long double* D, long double* D2) {
                          P[0] = t * t, P[1] = t * t * t, P[2] = 0;
                          D[0] = 2 * t, D[1] = 3 * t * t, D[2] = 0;
                          D2[0] = 2, D2[1] = 6 * t, D2[2] = 0;
                      }};
    int error = -1;
    EXPECT_EQ(ag_bs_fit_pcrv(0.0, 1.0, &fitTrueEval, &cusp, 1e-4, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(ag_bs_fit_pcrv(1.0, 0.0, &fitTrueEval, &cusp, 1e-4, &error), nullptr);
    EXPECT_EQ(error, 2);
}

TEST_F(agFitPcrvTest, DividingPlanes)
{
    const double P0[3] = {0, 0, 0}, P1[3] = {4, 0, 0};
    struct Case {
        const char* what;
        int mode;
        double A[3], B[3], normal[3];
    } cases[] = {
        {"chord", 0, {2, 3, 0}, {2, 3, 0}, {1, 0, 0}},
        // The chord's part perpendicular to the apex direction (2, 3, 0) - (2, 0, 0).
        {"apex above the midpoint", 1, {2, 3, 0}, {2, 3, 0}, {1, 0, 0}},
        {"apex ahead", 1, {3, 1, 0}, {3, 1, 0}, {0.7071067811865476, -0.7071067811865476, 0}},
        // Nearly perpendicular to the chord: the chord's plane instead.
        {"apex far ahead", 1, {100, 0.01, 0}, {100, 0.01, 0}, {1, 0, 0}},
        // Skew apex points: the plane through the midpoint and both.
        {"skew", 2, {1, 1, 1}, {3, 1, -1}, {0.7071067811865476, 0, 0.7071067811865476}},
    };
    for (const Case& c : cases) {
        double mid[3] = {9, 9, 9}, N[3] = {9, 9, 9};
        ASSERT_EQ(ag_pln_quad_midchd(P0, c.A, c.B, P1, c.mode, mid, N), 1) << c.what;
        EXPECT_EQ(mid[0], 2.0) << c.what;
        const double sign = N[0] * c.normal[0] + N[1] * c.normal[1] + N[2] * c.normal[2] < 0 ? -1 : 1;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sign * N[k], c.normal[k], 1e-15) << c.what << " " << k;
    }
    double mid[3] = {7, 7, 7}, N[3];
    EXPECT_EQ(ag_pln_quad_midchd(P0, P0, P0, P0, 0, mid, N), 0);
    EXPECT_EQ(mid[0], 7.0);
}

TEST_F(agFitPcrvTest, PlaneCrossingOfAParameterCurve)
{
    const FitTrueCurve arc = fitArc270();
    ag_pcrv pc{&fitTrueEval, const_cast<FitTrueCurve*>(&arc), 0};
    const double point[3] = {1, 1, 0}, normal[3] = {0, 1, 0};
    double t = -1, P[3], T[3];
    // y = 1 is crossed at pi (x = -1).
    ASSERT_EQ(ag_pcrv_x_pln(&pc, 0.5, 4.0, point, normal, 3, &t, P, T), 1);
    EXPECT_NEAR(t, M_PI, 1e-12);
    EXPECT_NEAR(P[0], -1.0, 1e-12);
    EXPECT_NEAR(T[1], -2.0, 1e-9);
    // A backward fit turns the tangent round.
    pc.reversed = 1;
    ASSERT_EQ(ag_pcrv_x_pln(&pc, 4.0, 0.5, point, normal, 3, &t, P, T), 1);
    EXPECT_NEAR(T[1], 2.0, 1e-9);
    // No change of sign: no crossing.
    EXPECT_EQ(ag_pcrv_x_pln(&pc, 0.5, 2.0, point, normal, 3, &t, P, T), 0);
    // An end on the plane is the answer.
    ASSERT_EQ(ag_pcrv_x_pln(&pc, 0.0, 2.0, point, normal, 3, &t, P, T), 1);
    EXPECT_EQ(t, 0.0);
}

} // namespace
