#include "Projection/agD2.h"

#include "agKernel.h"
#include "agSplineFixture.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A grid of 3-vectors up to order 4 in u and v, linked as a rectangle, for the tests.
struct D2TestGrid {
    double v[5][5][3] = {};
    ag_spoint e[5][5];
    D2TestGrid()
    {
        for (int k = 0; k < 5; ++k)
            for (int l = 0; l < 5; ++l)
                e[k][l] = {k < 4 ? &e[k + 1][l] : nullptr, k > 0 ? &e[k - 1][l] : nullptr,
                           l < 4 ? &e[k][l + 1] : nullptr, l > 0 ? &e[k][l - 1] : nullptr, v[k][l]};
    }
    ag_spoint* root() { return &e[0][0]; }
    void set(int k, int l, double x, double y, double z) { ag_V_set3(v[k][l], x, y, z); }
};

// The sphere R (cos u cos v, sin u cos v, sin v) with its partials to order 2.
void d2TestSphere(double R, double u, double v, ag_spts2* s)
{
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    ag_V_set3(s->P, R * cu * cv, R * su * cv, R * sv);
    ag_V_set3(s->Pu, -R * su * cv, R * cu * cv, 0);
    ag_V_set3(s->Pv, -R * cu * sv, -R * su * sv, R * cv);
    ag_V_set3(s->Puu, -R * cu * cv, -R * su * cv, 0);
    ag_V_set3(s->Puv, R * su * sv, -R * cu * sv, 0);
    ag_V_set3(s->Pvv, -R * cu * cv, -R * su * cv, -R * sv);
}

class agD2Test : public agSplineFixture {};

TEST_F(agD2Test, SphereHeightOverATangentFrame)
{
    const double R = 2.5;
    ag_spts2 s;
    ag_spoint* S = ag_init_spts2(&s);
    d2TestSphere(R, 0.3, 0.4, &s);
    // A frame turned by 0.7 in the tangent plane; outward normal, then inward.
    double E1[3], E2[3], e1[3], e2[3], n[3];
    int status = 0;
    ag_V_unit(s.Pu, E1, 3, &status);
    ag_V_unit(s.Pv, E2, 3, &status);
    ag_V_aApbB(std::cos(0.7), E1, std::sin(0.7), E2, e1, 3);
    ag_V_aApbB(-std::sin(0.7), E1, std::cos(0.7), E2, e2, 3);
    for (int side : {1, -1}) {
        SCOPED_TRACE(side);
        const double* first = side > 0 ? e1 : e2;
        const double* second = side > 0 ? e2 : e1;
        ag_V_AxB(first, second, n);
        double out[3][3];
        for (auto& row : out)
            row[0] = row[1] = row[2] = 9.0;
        double* rows[3] = {out[0], out[1], out[2]};
        EXPECT_EQ(ag_der2_srf_tan_fr(S, first, second, n, rows), 0);
        EXPECT_NEAR(out[2][0], -side / R, 1e-14); // h_xx
        EXPECT_NEAR(out[1][1], 0.0, 1e-14);       // h_xy
        EXPECT_NEAR(out[0][2], -side / R, 1e-14); // h_yy
        EXPECT_EQ(out[0][0], 0.0);
        EXPECT_EQ(out[2][2], 0.0);
        EXPECT_EQ(out[1][0], 0.0);
    }
}

TEST_F(agD2Test, OffsetOfASphereScalesItsPartials)
{
    const double R = 2.0, d = 0.5;
    ag_spts2 s;
    ag_spoint* S = ag_init_spts2(&s);
    d2TestSphere(R, 0.3, 0.4, &s);
    for (int flip : {0, 1}) {
        SCOPED_TRACE(flip);
        ag_spts1 o;
        ag_spoint* O = ag_init_spts1(&o);
        int err = 0;
        ag_D2_off(S, d, flip, O, 1, 1, &err);
        EXPECT_EQ(err, 0);
        const double scale = 1.0 + (flip ? -d : d) / R;
        const double* in[3] = {s.P, s.Pu, s.Pv};
        const double* out[3] = {o.P, o.Pu, o.Pv};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(out[k][i], scale * in[k][i], 1e-14) << k << " " << i;
    }
}

TEST_F(agD2Test, VanishingNormalOrDivisorIsReported)
{
    // Su parallel to Sv: no normal, error 4195 from the offset, the output untouched.
    ag_spts2 s;
    ag_spoint* S = ag_init_spts2(&s);
    for (double* p : {s.P, s.Puu, s.Puv, s.Pvv})
        ag_V_zero(p, 3);
    ag_V_set3(s.Pu, 1, 0, 0);
    ag_V_set3(s.Pv, 2, 0, 0);
    ag_spts1 o;
    ag_spoint* O = ag_init_spts1(&o);
    o.P[0] = 42;
    int err = 0;
    ag_D2_off(S, 1.0, 0, O, 1, 1, &err);
    EXPECT_EQ(err, 4195);
    EXPECT_EQ(o.P[0], 42);

    // A zero divisor: 4191.
    D2TestGrid A;
    A.set(0, 0, 1, 2, 3);
    double f[5][5] = {};
    double* rows[5] = {f[0], f[1], f[2], f[3], f[4]};
    err = 0;
    ag_D2_Adf(A.root(), rows, A.root(), 1, 1, 3, &err);
    EXPECT_EQ(err, 4191);
    EXPECT_EQ(A.v[0][0][0], 1.0);
}

TEST_F(agD2Test, SquareRootAndQuotientInvertProducts)
{
    // f = |A|^2 with A = (u + 2v + uv, 1 + u^2, v^3): sqrt(f)^2 and (A / sqrt f) sqrt f give back
    // f and A, checked on the grid of orders (3, 3).
    D2TestGrid A;
    const double u = 0.4, v = -0.3;
    A.set(0, 0, u + 2 * v + u * v, 1 + u * u, v * v * v);
    A.set(1, 0, 1 + v, 2 * u, 0);
    A.set(0, 1, 2 + u, 0, 3 * v * v);
    A.set(2, 0, 0, 2, 0);
    A.set(1, 1, 1, 0, 0);
    A.set(0, 2, 0, 0, 6 * v);
    A.set(0, 3, 0, 0, 6);
    double f[5][5] = {}, g[5][5] = {}, back[5][5] = {};
    double* fr[5] = {f[0], f[1], f[2], f[3], f[4]};
    double* gr[5] = {g[0], g[1], g[2], g[3], g[4]};
    double* br[5] = {back[0], back[1], back[2], back[3], back[4]};
    ag_D2_len2(A.root(), fr, 3, 3, 3);
    int err = 0;
    ag_D2_sqrt(fr, gr, 3, 3, &err);
    ASSERT_EQ(err, 0);
    // g . g by the Leibniz rule through a one-dimensional grid.
    D2TestGrid G;
    for (int k = 0; k <= 3; ++k)
        for (int l = 0; k + l <= 3; ++l)
            G.v[k][l][0] = g[k][l];
    ag_D2_len2(G.root(), br, 3, 3, 1);
    D2TestGrid R;
    ag_D2_Adf(A.root(), gr, R.root(), 3, 3, 3, &err);
    ASSERT_EQ(err, 0);
    for (int k = 0; k <= 3; ++k) {
        for (int l = 0; k + l <= 3; ++l) {
            EXPECT_NEAR(back[k][l], f[k][l], 1e-12) << k << l;
            // (R g)_kl by the Leibniz rule equals A_kl.
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int i = 0; i <= k; ++i)
                    for (int j = 0; j <= l; ++j)
                        sum += AG_binom[k][i] * AG_binom[l][j] * g[i][j] * R.v[k - i][l - j][c];
                EXPECT_NEAR(sum, A.v[k][l][c], 1e-12) << k << l << c;
            }
        }
    }
    // The in-place quotient gives the same.
    ag_D2_Adf(A.root(), gr, A.root(), 3, 3, 3, &err);
    for (int k = 0; k <= 3; ++k)
        for (int l = 0; k + l <= 3; ++l)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(A.v[k][l][c], R.v[k][l][c], 1e-14);
}

TEST_F(agD2Test, OrdersAboveFourAreCapped)
{
    // Scalar grids of exactly five rows of five doubles on the heap: an order of 5 or 6 must stop
    // at 4 (AddressSanitizer reports any access past them).
    D2TestGrid A, B, R;
    for (int k = 0; k < 5; ++k)
        for (int l = 0; l < 5; ++l)
            A.set(k, l, 1 + k, 2 - l, 0.5), B.set(k, l, l, k, 1);
    std::vector<std::vector<double>> f(5, std::vector<double>(5, 0.0)), g(5, std::vector<double>(5, 0.0));
    std::vector<double*> fr(5), gr(5);
    for (int k = 0; k < 5; ++k)
        fr[k] = f[k].data(), gr[k] = g[k].data();
    ag_D2_len2(A.root(), fr.data(), 5, 5, 3);
    EXPECT_NEAR(f[0][0], 1 + 4 + 0.25, 1e-15);
    int err = 0;
    ag_D2_sqrt(fr.data(), gr.data(), 6, 5, &err);
    EXPECT_EQ(err, 0);
    ag_D2_Adf(A.root(), gr.data(), R.root(), 5, 6, 3, &err);
    EXPECT_EQ(err, 0);
    ag_D2_AxB(A.root(), B.root(), R.root(), 5, 5);
    EXPECT_EQ(err, 0);
    ag_spts3 o;
    ag_D2_off(A.root(), 1.0, 0, ag_init_spts3(&o), 6, 6, &err);
}

TEST_F(agD2Test, CurveOnASurfaceToOrderFour)
{
    // S(u, v) = (u, v, u^2 v) along (u, v) = (t, t^2): Q = (t, t^2, t^4).
    const double t = 0.7, u = t, v = t * t;
    D2TestGrid S;
    S.set(0, 0, u, v, u * u * v);
    S.set(1, 0, 1, 0, 2 * u * v);
    S.set(0, 1, 0, 1, u * u);
    S.set(2, 0, 0, 0, 2 * v);
    S.set(1, 1, 0, 0, 2 * u);
    S.set(2, 1, 0, 0, 2);
    double uv[7][2] = {{u, v}, {1, 2 * t}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    ag_cpoint in[7], out[7];
    double q[7][3];
    for (int k = 0; k < 7; ++k) {
        in[k] = {k < 6 ? &in[k + 1] : nullptr, k > 0 ? &in[k - 1] : nullptr, uv[k]};
        out[k] = {k < 6 ? &out[k + 1] : nullptr, k > 0 ? &out[k - 1] : nullptr, q[k]};
        q[k][0] = q[k][1] = q[k][2] = 777;
    }
    ag_D2_crv_srf(in, S.root(), out, 6, 3);
    const double expected[5][3] = {{t, t * t, std::pow(t, 4)},
                                   {1, 2 * t, 4 * std::pow(t, 3)},
                                   {0, 2, 12 * t * t},
                                   {0, 0, 24 * t},
                                   {0, 0, 24}};
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(q[k][c], expected[k][c], 1e-13) << k << c;
    for (int k = 5; k < 7; ++k)
        EXPECT_EQ(q[k][0], 777);
}

TEST_F(agD2Test, InverseOfThePolarMap)
{
    // x = u cos v, y = u sin v, inverted: (r, theta) differentiated by x and y.
    const double u = 1.5, v = 0.6, c = std::cos(v), s = std::sin(v);
    ag_spts2 F, G;
    ag_init_spts2(&F);
    ag_init_spts2(&G);
    ag_V_set3(F.P, u * c, u * s, 0);
    ag_V_set3(F.Pu, c, s, 0);
    ag_V_set3(F.Pv, -u * s, u * c, 0);
    ag_V_set3(F.Puu, 0, 0, 0);
    ag_V_set3(F.Puv, -s, c, 0);
    ag_V_set3(F.Pvv, -u * c, -u * s, 0);
    ASSERT_EQ(ag_D2_inv2(F.s, G.s), 0);
    const double expected[5][2] = {{c, -s / u},
                                   {s, c / u},
                                   {s * s / u, 2 * s * c / (u * u)},
                                   {-s * c / u, (s * s - c * c) / (u * u)},
                                   {c * c / u, -2 * s * c / (u * u)}};
    const double* got[5] = {G.Pu, G.Pv, G.Puu, G.Puv, G.Pvv};
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(got[k][i], expected[k][i], 1e-14) << k << i;
    // At the origin of the polar map the Jacobian vanishes.
    ag_V_set3(F.Pv, 0, 0, 0);
    EXPECT_EQ(ag_D2_inv2(F.s, G.s), 1);
}

} // namespace
