#include "Projection/agPrjDer.h"

#include "agCurveQuery.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A point list of the unit circle (cos t, sin t) and its derivatives up to order n.
struct PrjDerCircle {
    std::vector<double> data;
    std::vector<ag_cpoint> entries;
    PrjDerCircle(double t, int n) : data(2 * (n + 1)), entries(n + 1)
    {
        for (int k = 0; k <= n; ++k) {
            data[2 * k] = std::cos(t + k * M_PI / 2);
            data[2 * k + 1] = std::sin(t + k * M_PI / 2);
        }
        ag_set_cpn(entries.data(), data.data(), n, 2);
    }
    ag_cpoint* list() { return entries.data(); }
};

TEST(agPrjDerTest, CircleAsTheGraphOfItsUpperHalf)
{
    // y = sqrt(1 - x^2) at x = cos(pi / 4): y, -x / y, -1 / y^3, -3x / y^5, -3 (1 + 4x^2) / y^7.
    const double x0 = std::cos(M_PI / 4), y0 = std::sin(M_PI / 4);
    const double expected[5] = {y0, -x0 / y0, -1 / std::pow(y0, 3), -3 * x0 / std::pow(y0, 5),
                                -3 * (1 + 4 * x0 * x0) / std::pow(y0, 7)};
    PrjDerCircle circle(M_PI / 4, 6);
    const double P[2] = {0, 0}, q[2] = {1, 0}, r[2] = {0, 1};
    // Asked for order 6, it writes orders 0 to 4 only (the arrays hold exactly five doubles).
    std::vector<double> y(5, 0.0), x(5, 0.0);
    ag_der1_crv_xy(circle.list(), 6, P, q, r, y.data(), x.data(), 2);
    EXPECT_NEAR(y[0], 0.70710678, 1e-8);
    EXPECT_NEAR(y[1], -1.0, 1e-9);
    EXPECT_NEAR(y[2], -2.82842712, 1e-8);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(y[i], expected[i], 1e-9 * std::fabs(expected[i])) << i;
    EXPECT_NEAR(x[0], x0, 1e-15);
    EXPECT_NEAR(x[1], -1 / y0, 1e-12); // dt/dx = 1 / (dx/dt)

    // A frame away from the origin, its axes turned by a quarter turn: the point's coordinates
    // are taken from P, and the slope follows the turn.
    const double P2[2] = {0.25, -0.5}, q2[2] = {0, 1}, r2[2] = {-1, 0};
    double y2[3];
    ag_der1_crv_xy(circle.list(), 2, P2, q2, r2, y2, nullptr, 2);
    // New coordinates: X = y_old + 0.5, Y = -(x_old - 0.25); dY/dX = -(dx/dy) = y / x.
    EXPECT_NEAR(y2[0], -(x0 - 0.25), 1e-15);
    EXPECT_NEAR(y2[1], y0 / x0, 1e-12);
}

TEST(agPrjDerTest, FootPointDerivatives)
{
    // A curve on itself: g = 1 and the derivatives of A in variant 1; variant 2 gives A' and A''.
    PrjDerCircle A(0.4, 2), B(0.4, 3);
    double o[3][2];
    std::vector<ag_cpoint> out(3);
    ag_set_cpn(out.data(), &o[0][0], 2, 2);
    for (int variant : {1, 2}) {
        SCOPED_TRACE(variant);
        for (auto& row : o)
            row[0] = row[1] = 99;
        int status = -1;
        ag_D_cv_prj_cv(A.list(), B.list(), out.data(), 2, 2, variant, &status);
        EXPECT_EQ(status, 0);
        for (int k = variant == 1 ? 0 : 1; k <= 2; ++k)
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(o[k][i], A.data[2 * k + i], 1e-15) << k << i;
        if (variant == 2) {
            EXPECT_EQ(o[0][0], 99);
        }
    }

    // A(t) = (t + t^2, sin t) over the x axis: its foot parameter is tau = t + t^2, so variant 1
    // gives dA/dtau = A' / x' and d2A/dtau2 = A'' / x'^2 - A' x'' / x'^3.
    const double t = 0.3, xp = 1 + 2 * t, xpp = 2;
    double a[3][2] = {{t + t * t, std::sin(t)}, {xp, std::cos(t)}, {xpp, -std::sin(t)}};
    double b[4][2] = {{t + t * t, 0}, {1, 0}, {0, 0}, {0, 0}};
    std::vector<ag_cpoint> la(3), lb(4);
    ag_set_cpn(la.data(), &a[0][0], 2, 2);
    ag_set_cpn(lb.data(), &b[0][0], 3, 2);
    int status = -1;
    ag_D_cv_prj_cv(la.data(), lb.data(), out.data(), 2, 2, 1, &status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(o[1][i], a[1][i] / xp, 1e-15);
        EXPECT_NEAR(o[2][i], a[2][i] / (xp * xp) - a[1][i] * xpp / (xp * xp * xp), 1e-15);
    }
    // A tangent normal to B's: the denominator A' . B' vanishes.
    a[1][0] = 0;
    ag_D_cv_prj_cv(la.data(), lb.data(), out.data(), 2, 2, 1, &status);
    EXPECT_EQ(status, 1);
}

} // namespace
