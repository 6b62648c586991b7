#include "Projection/agPrjDerSrf.h"

#include "Projection/agSrfClosest.h"
#include "agCurveQuery.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <cmath>

namespace {

// A rectangular grid of partials up to order 4 in each direction.
struct PrjGrid {
    double v[5][5][3] = {};
    ag_spoint e[5][5] = {};
    PrjGrid()
    {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                e[i][j].P = v[i][j];
                e[i][j].unext = i < 4 ? &e[i + 1][j] : nullptr;
                e[i][j].uprev = i > 0 ? &e[i - 1][j] : nullptr;
                e[i][j].vnext = j < 4 ? &e[i][j + 1] : nullptr;
                e[i][j].vprev = j > 0 ? &e[i][j - 1] : nullptr;
            }
    }
    ag_spoint* g() { return &e[0][0]; }
};

// A chain of count 3-vectors.
struct PrjChain {
    double v[4][3];
    ag_cpoint e[4];
    explicit PrjChain(int n, double fill = 0.0)
    {
        for (auto& row : v)
            for (double& x : row)
                x = fill;
        ag_set_cpn(e, &v[0][0], n, 3);
    }
    ag_cpoint* c() { return e; }
};

double prjFactorial(int k) { return k <= 1 ? 1.0 : k * prjFactorial(k - 1); }

// The derivatives of R K / |K| (the foot of K on the sphere of radius R about the origin) from those
// of K, by Taylor coefficients in long double: r = K . K, q = r^(-1/2) by Miller's recurrence.
void sphereFoot(const double K[4][3], double R, long double P[4][3])
{
    long double k[4][3], r[4] = {}, q[4] = {};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            k[i][c] = K[i][c] / prjFactorial(i);
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i <= m; ++i)
            for (int c = 0; c < 3; ++c)
                r[m] += k[i][c] * k[m - i][c];
    const long double alpha = -0.5L;
    q[0] = 1.0L / std::sqrt(r[0]);
    for (int m = 1; m < 4; ++m) {
        long double sum = 0.0L;
        for (int j = 1; j <= m; ++j)
            sum += ((alpha + 1.0L) * j - m) * r[j] * q[m - j];
        q[m] = sum / (m * r[0]);
    }
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 3; ++c) {
            long double sum = 0.0L;
            for (int i = 0; i <= m; ++i)
                sum += k[i][c] * q[m - i];
            P[m][c] = R * sum * prjFactorial(m);
        }
}

class agPrjDerSrfTest : public agSurfaceFixture {};

// The foot of a space curve on a sphere, orders 0 to 3, against R K / |K| differentiated exactly;
// (u, v)' agrees with P' through the partials, and D = P - K at every order.
TEST_F(agPrjDerSrfTest, NormalProjectionOntoASphereMatchesTheClosedForm)
{
    const double R = 2.0;
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(R), 2, agTestRevolve::kHalfCircle, 0));
    const double t = 0.3;
    const double K[4][3] = {{1.5 + 0.3 * t, 0.2 + 0.5 * t + 0.1 * t * t, 0.7 - 0.2 * t + 0.05 * t * t * t},
                            {0.3, 0.5 + 0.2 * t, -0.2 + 0.15 * t * t},
                            {0.0, 0.2, 0.3 * t},
                            {0.0, 0.0, 0.3}};
    long double expected[4][3];
    sphereFoot(K, R, expected);
    double uv[2];
    int err = 0;
    ASSERT_EQ(ag_cls_pt_srf(sphere, K[0], uv, &err), 1);
    PrjGrid grid;
    ASSERT_GE(ag_eval_srf(uv[0], uv[1], 4, 4, sphere, grid.g()), 0);
    PrjChain k(3), P(3, 7.0), D(3, 7.0), UV(3, 7.0);
    for (int i = 0; i < 4; ++i)
        ag_V_copy(K[i], k.v[i], 3);
    ag_D_prj_cv_sf_nm(k.c(), grid.g(), UV.c(), P.c(), D.c(), 3);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        const double scale = 1.0 + std::sqrt(static_cast<double>(
                                       expected[m][0] * expected[m][0] + expected[m][1] * expected[m][1] +
                                       expected[m][2] * expected[m][2]));
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(P.v[m][c], static_cast<double>(expected[m][c]), 1e-9 * scale);
            EXPECT_NEAR(D.v[m][c], P.v[m][c] - K[m][c], 1e-12 * scale);
        }
    }
    // The chain's first node keeps what it had; P' = u' Su + v' Sv.
    EXPECT_EQ(UV.v[0][0], 7.0);
    double fromUv[3];
    ag_V_aApbB(UV.v[1][0], grid.v[1][0], UV.v[1][1], grid.v[0][1], fromUv, 3);
    EXPECT_LE(ag_v_dist(fromUv, P.v[1], 3), 1e-10);
}

// Order 0 writes the point and D only; later nodes and the (u, v) chain stay as they were.
TEST_F(agPrjDerSrfTest, OrderZeroWritesThePointAndDifferenceOnly)
{
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    ag_surface* plane = keep(agTestPlanePatch(o, a, b));
    PrjGrid grid;
    ASSERT_GE(ag_eval_srf(0.25, 0.5, 2, 2, plane, grid.g()), 0);
    PrjChain k(1), P(1, 7.0), D(1, 7.0), UV(1, 7.0);
    ag_V_set3(k.v[0], 0.25, 0.5, 3.0);
    ag_V_set3(k.v[1], 1.0, 2.0, 3.0);
    ag_D_prj_cv_sf_nm(k.c(), grid.g(), UV.c(), P.c(), D.c(), 0);
    const double footP[3] = {0.25, 0.5, 0.0}, footD[3] = {0.0, 0.0, -3.0};
    EXPECT_EQ(ag_v_dist(P.v[0], footP, 3), 0.0);
    EXPECT_EQ(ag_v_dist(D.v[0], footD, 3), 0.0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(P.v[1][c], 7.0);
        EXPECT_EQ(D.v[1][c], 7.0);
    }
    EXPECT_EQ(UV.v[1][0], 7.0);
    // Order 1 on the plane: (u', v') is K' across the plane, P' its shadow.
    ag_D_prj_cv_sf_nm(k.c(), grid.g(), UV.c(), P.c(), D.c(), 1);
    EXPECT_DOUBLE_EQ(UV.v[1][0], 1.0);
    EXPECT_DOUBLE_EQ(UV.v[1][1], 2.0);
    EXPECT_DOUBLE_EQ(P.v[1][2], 0.0);
    EXPECT_DOUBLE_EQ(D.v[1][2], -3.0);
}

class agSxsTest : public agSurfaceFixture {
protected:
    // The plane z = c over [-2, 2]^2 and the sphere of radius 1 about the origin; their circle has
    // radius sqrt(1 - c^2).
    void SetUp() override
    {
        agSurfaceFixture::SetUp();
        const double o[3] = {-2, -2, c}, a[3] = {4, 0, 0}, b[3] = {0, 4, 0};
        plane = keep(agTestPlanePatch(o, a, b));
        sphere = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, 0));
    }
    // The grids of both surfaces at the circle's point at angle theta.
    void at(double theta)
    {
        const double P[3] = {rho * std::cos(theta), rho * std::sin(theta), c};
        double uv[2];
        int err = 0;
        ASSERT_EQ(ag_cls_pt_srf(sphere, P, uv, &err), 1);
        ASSERT_GE(ag_eval_srf(uv[0], uv[1], 2, 2, sphere, gB.g()), 0);
        ASSERT_GE(ag_eval_srf((P[0] + 2) / 4, (P[1] + 2) / 4, 2, 2, plane, gA.g()), 0);
    }
    const double c = 0.6, rho = 0.8;
    ag_surface* plane = nullptr;
    ag_surface* sphere = nullptr;
    PrjGrid gA, gB;
};

// With the guide y the circle is (sqrt(rho^2 - s^2), s, c): P' = (-s / x, 1, 0) and
// P'' = (-rho^2 / x^3, 0, 0).
TEST_F(agSxsTest, MeetingCurveAgainstTheGuide)
{
    const double theta = 0.3;
    at(theta);
    const double g[3] = {0, 1, 0};
    const double x = rho * std::cos(theta), s = rho * std::sin(theta);
    PrjChain out(2, 7.0);
    int err = -1;
    ag_D_sxs(gA.g(), gB.g(), out.c(), g, 2, &err);
    EXPECT_EQ(err, 0);
    EXPECT_NEAR(out.v[0][0], x, 1e-12);
    EXPECT_NEAR(out.v[0][2], c, 1e-12);
    EXPECT_NEAR(out.v[1][0], -s / x, 1e-10);
    EXPECT_NEAR(out.v[1][1], 1.0, 1e-12);
    EXPECT_NEAR(out.v[1][2], 0.0, 1e-12);
    EXPECT_NEAR(out.v[2][0], -rho * rho / (x * x * x), 1e-9);
    EXPECT_NEAR(out.v[2][1], 0.0, 1e-9);
    EXPECT_NEAR(out.v[2][2], 0.0, 1e-9);
}

// Carried over to a curve running along the same circle at twice the angle rate, the derivatives
// are the curve's own; order 3 is refused with nothing written.
TEST_F(agSxsTest, CarriedOverToTheCircleItself)
{
    const double t = 0.2, theta = 2 * t;
    at(theta);
    const double cs = std::cos(theta), sn = std::sin(theta);
    PrjChain K(3);
    ag_V_set3(K.v[0], rho * cs, rho * sn, c);
    ag_V_set3(K.v[1], -2 * rho * sn, 2 * rho * cs, 0);
    ag_V_set3(K.v[2], -4 * rho * cs, -4 * rho * sn, 0);
    ag_V_set3(K.v[3], 8 * rho * sn, -8 * rho * cs, 0);
    PrjChain out(2, 7.0);
    int err = -1;
    ag_D_sxs_prj_cv(gA.g(), gB.g(), K.c(), out.c(), 2, &err);
    EXPECT_EQ(err, 0);
    for (int m = 0; m < 3; ++m)
        EXPECT_LE(ag_v_dist(out.v[m], K.v[m], 3), 1e-9 * (1 << (2 * m))) << m;
    PrjChain untouched(3, 7.0);
    ag_D_sxs_prj_cv(gA.g(), gB.g(), K.c(), untouched.c(), 3, &err);
    EXPECT_EQ(err, 2);
    for (auto& row : untouched.v)
        for (double v : row)
            EXPECT_EQ(v, 7.0);
}

// Two planes with parallel tangent planes: the system is singular, err 1, nothing written (also
// through the carried-over form); order 0 needs no system.
TEST_F(agSxsTest, ParallelTangentPlanesAreSingular)
{
    const double o1[3] = {0, 0, 0}, o2[3] = {0, 0, 0.5}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    ag_surface* A = keep(agTestPlanePatch(o1, a, b));
    ag_surface* B = keep(agTestPlanePatch(o2, b, a));
    ASSERT_GE(ag_eval_srf(0.5, 0.5, 2, 2, A, gA.g()), 0);
    ASSERT_GE(ag_eval_srf(0.5, 0.5, 2, 2, B, gB.g()), 0);
    const double g[3] = {1, 0, 0};
    PrjChain out(2, 7.0);
    int err = 0;
    ag_D_sxs(gA.g(), gB.g(), out.c(), g, 2, &err);
    EXPECT_EQ(err, 1);
    PrjChain K(3, 1.0);
    ag_D_sxs_prj_cv(gA.g(), gB.g(), K.c(), out.c(), 2, &err);
    EXPECT_EQ(err, 1);
    for (auto& row : out.v)
        for (double v : row)
            EXPECT_EQ(v, 7.0);
    ag_D_sxs(gA.g(), gB.g(), out.c(), g, 0, &err);
    EXPECT_EQ(err, 0);
    const double mid[3] = {0.5, 0.5, 0.25};
    EXPECT_EQ(ag_v_dist(out.v[0], mid, 3), 0.0);
    EXPECT_EQ(out.v[1][0], 7.0);
}

} // namespace
