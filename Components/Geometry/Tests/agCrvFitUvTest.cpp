// (u, v) B-splines mapped through surfaces: exact lines on planes, a cubic on a bicubic split at
// its extremes and within tolerance of the true image (a reference evaluator in long double
// written here), short spans, the caller's B-spline left unchanged, the conic fit of circles
// without a surface, the mapping evaluators, and the closing of a fitted closed image.

#include "agCrvFitUv.h"

#include "Intersection/agCrvSrfXyzUv.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agVector.h"

#include <cmath>
#include <vector>

namespace {

// agTestBicubicS1 in long double: knots 0,0,0,0,1,2,2,2,2 both ways, P(i, j) = (i, j, z[i][j]).
const long double kFitUvZ[5][5] = {{0, 1, 0, 2, 1}, {1, 3, 2, 0, 1}, {0, 2, 4, 1, 0}, {2, 0, 1, 3, 2}, {1, 1, 0, 2, 0}};

void fitUvBasis(long double u, long double* N)
{
    const long double U[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    long double b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = (U[i] <= u && u < U[i + 1]) || (u == 2 && i == 4 && U[i] < U[i + 1]) ? 1 : 0;
    for (int p = 1; p <= 3; ++p)
        for (int i = 0; i + p < 8; ++i) {
            const long double l = U[i + p] > U[i] ? (u - U[i]) / (U[i + p] - U[i]) * b[i] : 0;
            const long double r = U[i + p + 1] > U[i + 1] ? (U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1]) * b[i + 1] : 0;
            b[i] = l + r;
        }
    for (int i = 0; i < 5; ++i)
        N[i] = b[i];
}

void fitUvSurface(long double u, long double v, long double* S)
{
    long double Nu[5], Nv[5];
    fitUvBasis(u, Nu);
    fitUvBasis(v, Nv);
    S[0] = S[1] = S[2] = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const long double w = Nu[i] * Nv[j];
            S[0] += w * i;
            S[1] += w * j;
            S[2] += w * kFitUvZ[i][j];
        }
}

// A (u, v) cubic Bezier on [0, 1].
struct FitUvCubic {
    long double P[4][2];
    void at(long double t, long double* uv) const
    {
        const long double s = 1 - t, b[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
        uv[0] = uv[1] = 0;
        for (int k = 0; k < 4; ++k) {
            uv[0] += b[k] * P[k][0];
            uv[1] += b[k] * P[k][1];
        }
    }
    void image(long double t, long double* S) const
    {
        long double uv[2];
        at(t, uv);
        fitUvSurface(uv[0], uv[1], S);
    }
};

// The distance from X to the image of the cubic: dense samples, then a golden-section search
// about each local minimum, in long double.
double fitUvDistance(const FitUvCubic& c, const double* X)
{
    auto d2 = [&](long double t) {
        long double S[3];
        c.image(t, S);
        return (S[0] - X[0]) * (S[0] - X[0]) + (S[1] - X[1]) * (S[1] - X[1]) + (S[2] - X[2]) * (S[2] - X[2]);
    };
    // The image comes close to itself: every local minimum of the samples is searched.
    const int n = 500;
    std::vector<long double> d(n + 1);
    for (int i = 0; i <= n; ++i)
        d[i] = d2(i / (long double)n);
    long double best = d[0];
    for (int i = 0; i <= n; ++i) {
        if ((i > 0 && d[i - 1] < d[i]) || (i < n && d[i + 1] < d[i]))
            continue;
        // Golden-section search between the neighbours (the image is smooth there: one minimum).
        long double lo = std::fmax(0.0L, (i - 1) / (long double)n), hi = std::fmin(1.0L, (i + 1) / (long double)n);
        const long double g = 0.6180339887498948482L;
        long double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo), f1 = d2(x1), f2 = d2(x2);
        for (int it = 0; it < 100; ++it) {
            if (f1 < f2) {
                hi = x2, x2 = x1, f2 = f1;
                x1 = hi - g * (hi - lo), f1 = d2(x1);
            } else {
                lo = x1, x1 = x2, f1 = f2;
                x2 = lo + g * (hi - lo), f2 = d2(x2);
            }
        }
        best = std::fmin(best, std::fmin(d[i], d2(0.5L * (lo + hi))));
    }
    return double(sqrtl(best));
}

class agCrvFitUvTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        for (ag_spline*& bs : m_splines)
            ag_db_bs(&bs);
        agSurfaceFixture::TearDown();
    }
    ag_curve* keepCurve(ag_curve* c)
    {
        m_curves.push_back(c);
        return c;
    }
    ag_spline* keepSpline(ag_spline* bs)
    {
        EXPECT_NE(bs, nullptr);
        m_splines.push_back(bs);
        return bs;
    }
    ag_spline* array(int m, int n, const std::vector<double>& knots, const std::vector<double>& P, int dim, int rat = 0)
    {
        int error = 0;
        ag_spline* bs = ag_bs_array(m, n, knots.data(), 0, P.data(), dim, rat, &error);
        EXPECT_EQ(error, 0);
        return keepSpline(bs);
    }
    static ag_ob* obc(ag_curve* c) { return reinterpret_cast<ag_ob*>(c); }
    // The curve's points at n parameters spread over its domain.
    static std::vector<std::array<double, 3>> samples(ag_curve* c, int n, int dim)
    {
        double range[2];
        EXPECT_EQ(ag_domain(obc(c), range), 0);
        std::vector<std::array<double, 3>> out;
        for (int i = 0; i < n; ++i) {
            std::array<double, 3> X{0, 0, 0};
            double P[3] = {0, 0, 0};
            EXPECT_GE(ag_eval1_0(range[0] + (range[1] - range[0]) * (i + 0.5) / n, obc(c), P), 0);
            for (int k = 0; k < dim; ++k)
                X[k] = P[k];
            out.push_back(X);
        }
        return out;
    }
    std::vector<ag_curve*> m_curves;
    std::vector<ag_spline*> m_splines;
};

TEST_F(agCrvFitUvTest, LineOnAPlaneIsExactAndOffsetAlongTheNormal)
{
    ag_surface* plane =
        keep(agTestMakeSurface(3, 1, 1, {0, 2}, {0, 2}, {0, 0, 0, 2, 0, 1, 0, 2, 0, 2, 2, 1}));
    plane->stype = AG_PLANE;
    ag_spline* uv = array(1, 1, {0, 1}, {0.2, 0.3, 1.7, 1.1}, 2);
    for (double offset : {0.0, 0.5, -0.25}) {
        int error = -1;
        ag_curve* c = keepCurve(ag_crv_fit_bs_uv(uv, plane, 1e-6, offset, &error));
        ASSERT_NE(c, nullptr) << offset;
        EXPECT_EQ(error, 0);
        ASSERT_EQ(c->nbs, 1);
        EXPECT_EQ(c->bs0->m, 1);
        EXPECT_EQ(c->bs0->n, 1);
        double S0[3], S1[3], N[3], X[3];
        ag_eval_srf_0_n(0.2, 0.3, plane, S0, N);
        ag_eval_srf_0(1.7, 1.1, plane, S1);
        ag_V_peq(offset, N, S0, 3);
        ag_V_peq(offset, N, S1, 3);
        ASSERT_GE(ag_eval1_0(0.0, obc(c), X), 0);
        EXPECT_LT(ag_v_dist(X, S0, 3), 1e-15) << offset;
        ASSERT_GE(ag_eval1_0(1.0, obc(c), X), 0);
        EXPECT_LT(ag_v_dist(X, S1, 3), 1e-15) << offset;
    }
}

TEST_F(agCrvFitUvTest, CubicOnBicubicIsSplitAtItsExtremesAndWithinTolerance)
{
    ag_surface* s = keep(agTestBicubicS1());
    const FitUvCubic cubic{{{0.2L, 0.4L}, {1.9L, 1.9L}, {0.1L, 0.05L}, {1.7L, 1.8L}}};
    std::vector<double> P;
    for (const auto& q : cubic.P) {
        P.push_back(double(q[0]));
        P.push_back(double(q[1]));
    }
    ag_spline* uv = array(3, 1, {0, 0, 0, 1, 1, 1}, P, 2);
    ag_spline* before = keepSpline(ag_bs_copy(uv, nullptr, nullptr));
    // The extremes: zeros of the derivative's quadratic a (1-t)^2 + 2 b t (1-t) + c t^2 in u and v.
    std::vector<double> extremes;
    for (int k = 0; k < 2; ++k) {
        const double a = P[2 + k] - P[k], b = P[4 + k] - P[2 + k], c = P[6 + k] - P[4 + k];
        const double A = a - 2 * b + c, B = 2 * (b - a), C = a;
        const double D = std::sqrt(B * B - 4 * A * C);
        extremes.push_back((-B - D) / (2 * A));
        extremes.push_back((-B + D) / (2 * A));
    }
    for (double t : extremes)
        ASSERT_TRUE(t > 0 && t < 1) << t;
    for (double tol : {1e-3, 1e-6}) {
        int error = -1;
        ag_curve* c = keepCurve(ag_crv_fit_bs_uv(uv, s, tol, 0.0, &error));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(error, 0);
        // Every extreme is a joint of the fitted pieces (their parameters follow the input's).
        std::vector<double> knots;
        ag_spline* bs = c->bs0;
        for (int i = 0; i < c->nbs; ++i, bs = bs->next)
            for (ag_cnode* p = bs->node0; p && p != bs->noden->next; p = p->next)
                knots.push_back(*p->t);
        for (double t : extremes) {
            double nearest = 1.0;
            for (double k : knots)
                nearest = std::fmin(nearest, std::fabs(k - t));
            EXPECT_LT(nearest, 1e-9) << t << " at " << tol;
        }
        double largest = 0.0;
        for (const auto& X : samples(c, 2000, 3))
            largest = std::fmax(largest, fitUvDistance(cubic, X.data()));
        EXPECT_LE(largest, tol);
        // The ends are the surface points of the ends.
        long double S[3];
        double X[3], range[2];
        ag_domain(obc(c), range);
        cubic.image(1.0L, S);
        ag_eval1_0(range[1], obc(c), X);
        EXPECT_LT(std::hypot(X[0] - double(S[0]), X[1] - double(S[1]), X[2] - double(S[2])), 1e-12);
    }
    // The caller's B-spline took no knots.
    EXPECT_EQ(ag_compare(reinterpret_cast<ag_ob*>(uv), reinterpret_cast<ag_ob*>(before)), 0);
    EXPECT_EQ(uv->n, 1);
}

TEST_F(agCrvFitUvTest, SpanShorterThanTheKnotToleranceGivesNoPiece)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_spline* uv = array(1, 3, {0, 0.5, 0.6, 1}, {0.2, 0.2, 1.0, 0.9, 1.0 + 1e-11, 0.9, 1.6, 0.5}, 2);
    // The third knot moved to 5e-11 after the second (the builder refuses such a span).
    *uv->node0->next->next->t = 0.5 + 5e-11;
    int error = -1;
    ag_curve* c = keepCurve(ag_crv_fit_bs_uv(uv, s, 1e-4, 0.0, &error));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(c->nbs, 2);
    EXPECT_EQ(*c->bs0->node0->t, 0.0);
    EXPECT_EQ(*c->bs0->noden->t, 0.5);
    EXPECT_EQ(*c->bs0->next->node0->t, 0.5);
    EXPECT_EQ(*c->bs0->next->noden->t, 1.0);
}

TEST_F(agCrvFitUvTest, CircleOfConicSpansWithoutASurface)
{
    // The unit circle about (cx, cy) (at height 0.5 in 3-D) as four rational quadratic spans.
    const double w = std::sqrt(0.5), cx = 0.3, cy = -1.2, r = 2.5;
    const double corners[9][3] = {{1, 0, 1}, {1, 1, w}, {0, 1, 1}, {-1, 1, w}, {-1, 0, 1},
                                  {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
    for (int dim : {2, 3}) {
        std::vector<double> P;
        for (const auto& q : corners) {
            P.push_back(cx + r * q[0]);
            P.push_back(cy + r * q[1]);
            if (dim == 3)
                P.push_back(0.5);
            P.push_back(q[2]);
        }
        ag_spline* circle = array(2, 7, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, P, dim, 1);
        for (double tol : {1e-3, 1e-7}) {
            int error = -1;
            ag_curve* c = keepCurve(ag_crv_fit_bs_uv(circle, nullptr, tol, 0.0, &error));
            ASSERT_NE(c, nullptr) << dim;
            EXPECT_EQ(error, 0) << dim;
            EXPECT_EQ(c->dim, dim);
            EXPECT_EQ(ag_get_form_crv(c), AG_FORM_CLOSED) << dim;
            double largest = 0.0;
            for (const auto& X : samples(c, 2000, dim)) {
                largest = std::fmax(largest, std::fabs(std::hypot(X[0] - cx, X[1] - cy) - r));
                if (dim == 3)
                    largest = std::fmax(largest, std::fabs(X[2] - 0.5));
            }
            EXPECT_LE(largest, tol) << dim;
        }
    }
}

TEST_F(agCrvFitUvTest, MappingEvaluators)
{
    ag_surface* s = keep(agTestBicubicS1());
    // A (u, v) line starting half a unit outside the domain [0, 2] in u.
    ag_spline* line = array(1, 1, {0, 1}, {-0.5, 1.0, 2.5, 1.2}, 2);
    ag_fit_uv_data data{line, s, 0.0};
    double P[3], T[3], S[3], N[3];
    ag_fit_uv_eval(0.0, &data, P, T);
    ag_eval_srf_0(0.0, 1.0, s, S);
    EXPECT_LT(ag_v_dist(P, S, 3), 1e-15); // clamped onto the edge u = 0
    ag_fit_uv_eval_off(0.0, &data, P, T);
    ag_eval_srf_0(-0.5, 1.0, s, S);
    EXPECT_LT(ag_v_dist(P, S, 3), 1e-12); // the patch's polynomial beyond the edge
    // Inside: the offset point and a tangent along the offset curve (central differences).
    data.offset = 0.3;
    const double t = 0.4, h = 1e-6;
    ag_fit_uv_eval_off(t, &data, P, T);
    ag_eval_srf_0_n(-0.5 + 3.0 * t, 1.0 + 0.2 * t, s, S, N);
    ag_V_peq(0.3, N, S, 3);
    EXPECT_LT(ag_v_dist(P, S, 3), 1e-12);
    double Pa[3], Pb[3], D[3];
    ag_fit_uv_eval_off(t + h, &data, Pa, nullptr);
    ag_fit_uv_eval_off(t - h, &data, Pb, nullptr);
    ag_V_AmB(Pa, Pb, D, 3);
    ag_V_norm(D, 3);
    EXPECT_LT(ag_v_dist(D, T, 3), 1e-6);
    data.offset = 0.0;
    ag_fit_uv_eval(t, &data, Pa, T);
    EXPECT_NEAR(ag_v_len(T, 3), 1.0, 1e-12);
}

TEST_F(agCrvFitUvTest, FittedClosedImageIsClosedAtTheMidpoint)
{
    // A flat bicubic-free surface: the bilinear (u, v, 0) over [0, 2]^2, general type (so every
    // piece is fitted). A closed (u, v) loop of two cubics whose end stops 0.001 short of its
    // start; its image's box has a diagonal of 2.
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 2}, {0, 2}, {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0}));
    const double c = 1.0, r = std::sqrt(0.5), k = 2.0 * r / 3.0; // 2 k = 4 r / 3: a half circle
    int error = 0;
    ag_curve* uv = keepCurve(ag_bld_crv(2));
    const double knots[] = {0, 0, 0, 1, 1, 1};
    const double top[] = {c + r, c, c + r, c + 2 * k, c - r, c + 2 * k, c - r, c};
    const double bottom[] = {c - r, c, c - r, c - 2 * k, c + r, c - 2 * k, c + r - 0.001, c};
    ag_crv_app_bs(uv, ag_bs_array(3, 1, knots, 0, top, 2, 0, &error));
    ag_crv_app_bs(uv, ag_bs_array(3, 1, knots, 0, bottom, 2, 0, &error));
    uv->form = AG_FORM_CLOSED;
    int status = -5;
    ag_curve* xyz = keepCurve(ag_crv_srf_xyz_uv(s, uv, 1e-5, &status));
    ASSERT_NE(xyz, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ag_get_form_crv(xyz), AG_FORM_CLOSED);
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(obc(xyz), lo, hi), 0);
    EXPECT_NEAR(ag_v_dist(lo, hi, 3), 2.0, 0.01);
    double range[2], X0[3], X1[3];
    ag_domain(obc(xyz), range);
    ag_eval1_0(range[0], obc(xyz), X0);
    ag_eval1_0(range[1], obc(xyz), X1);
    EXPECT_NEAR(X0[0], c + r - 0.0005, 1e-12);
    EXPECT_NEAR(X1[0], c + r - 0.0005, 1e-12);
    EXPECT_NEAR(X0[1], c, 1e-12);
}

} // namespace
