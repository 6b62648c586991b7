// Conic pieces through shoulder points: the shape from an apex segment, the middle control point
// of a quadratic through a point (checked by evaluating the conic), its 3-D form and the inner
// points of a rational cubic of a given shape (checked by evaluating the cubic).

#include "agConicShoulder.h"

#include "agKernel.h"
#include "agSplineFixture.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int shoulderLastError = 0;
int shoulderErrorCount = 0;

void shoulderHook(int number, int, int, int, int* status)
{
    shoulderLastError = number;
    ++shoulderErrorCount;
    if (status)
        *status = number;
}

class agConicShoulderTest : public agSplineFixture {
protected:
    void SetUp() override
    {
        agSplineFixture::SetUp();
        m_saved = ag_error;
        ag_error = &shoulderHook;
        shoulderLastError = 0;
        shoulderErrorCount = 0;
    }
    void TearDown() override
    {
        ag_error = m_saved;
        agSplineFixture::TearDown();
    }
    void (*m_saved)(int, int, int, int, int*) = nullptr;
};

// The rational quadratic P0-P1-P2 with weights 1, w, 1 at u (2-D).
void quadAt(const double* P0, const double* P1, const double* P2, double w, double u, double* X)
{
    const double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * w, b2 = u * u, s = b0 + b1 + b2;
    for (int k = 0; k < 2; ++k)
        X[k] = (b0 * P0[k] + b1 * P1[k] + b2 * P2[k]) / s;
}

// The rational cubic P0..P3 with weights 1, w1, w2, 1 at u (3-D).
void cubicAt(const double* P0, const double* P1, const double* P2, const double* P3, double w1, double w2, double u,
             double* X)
{
    const double v = 1 - u;
    const double b[4] = {v * v * v, 3 * u * v * v * w1, 3 * u * u * v * w2, u * u * u};
    const double s = b[0] + b[1] + b[2] + b[3];
    for (int k = 0; k < 3; ++k)
        X[k] = (b[0] * P0[k] + b[1] * P1[k] + b[2] * P2[k] + b[3] * P3[k]) / s;
}

TEST_F(agConicShoulderTest, ShapeFromApexSegmentAndShoulder)
{
    struct Case {
        const char* what;
        int mode;
        double A[3], B[3], S[3], tol;
        double rho, s;
        int result;
    } cases[] = {
        // R at the chord midpoint (origin), the apex (0, 2).
        {"symmetric halfway", 1, {0, 2, 0}, {0, 2, 0}, {0, 1, 0}, 0.01, 0.5, 0.5, 1},
        {"symmetric at 0.3", 1, {0, 2, 0}, {0, 2, 0}, {0, 0.6, 0}, 0.01, 0.3, 0.5, 1},
        {"symmetric at 0.95", 1, {0, 2, 0}, {0, 2, 0}, {0, 1.9, 0}, 0.01, 0.5, 0.5, 0},
        {"symmetric off the line keeps rho", 1, {0, 2, 0}, {0, 2, 0}, {0.1, 1, 0}, 0.01, 0.5, 0.5, 0},
        {"shoulder on the reference", 2, {-1, 2, 0}, {1, 2, 0}, {0, 0, 0}, 0.01, 0.5, 0.5, 0},
        {"mode 0", 0, {-1, 2, 0}, {1, 2, 0}, {0.25, 1, 0}, 0.01, 0.5, 0.5, 0},
        // The line from R through S meets the apex segment at (0.5, 2): s 0.75 pulled by 2 tol / 2.
        {"general pulled", 2, {-1, 2, 0}, {1, 2, 0}, {0.25, 1, 0}, 0.01, 0.5, 0.74, 1},
        {"general near the middle stays", 2, {-1, 2, 0}, {1, 2, 0}, {-0.04, 1, 0}, 0.01, 0.5, 0.46, 1},
        {"general pull stops at 0.5", 2, {-1, 2, 0}, {1, 2, 0}, {-0.06, 1, 0}, 0.1, 0.5, 0.5, 1},
        {"general tolerance above the segment", 2, {-1, 2, 0}, {1, 2, 0}, {0.25, 1, 0}, 1.5, 0.5, 0.5, 1},
        {"general rho 0.95", 2, {-1, 2, 0}, {1, 2, 0}, {0.05, 1.9, 0}, 0.01, 0.5, 0.5, 0},
        {"general beyond B", 2, {-1, 2, 0}, {1, 2, 0}, {1.5, 1, 0}, 0.01, 0.5, 0.5, 0},
        {"general parallel", 2, {-1, 2, 0}, {1, 2, 0}, {1, 0, 0}, 0.01, 0.5, 0.5, 0},
    };
    const double R[3] = {0, 0, 0};
    for (const Case& c : cases) {
        double rho = -1, s = -1;
        EXPECT_EQ(ag_set_rho_rs(c.A, c.B, c.mode, R, c.S, c.tol, &rho, &s), c.result) << c.what;
        EXPECT_NEAR(rho, c.rho, 1e-14) << c.what;
        EXPECT_NEAR(s, c.s, 1e-14) << c.what;
    }
}

TEST_F(agConicShoulderTest, QuadraticThroughShoulderOnQuarterCircle)
{
    const double P0[2] = {1, 0}, T0[2] = {0, 1}, P2[2] = {0, 1}, T2[2] = {-1, 0};
    const double M[2] = {std::sqrt(0.5), std::sqrt(0.5)};
    double P1[2] = {0, 0}, w = 0;
    int status = 0;
    EXPECT_NE(ag_set_Pw1_sh2d(P0, T0, M, P2, T2, P1, &w, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(P1[0], 1.0, 1e-15);
    EXPECT_NEAR(P1[1], 1.0, 1e-15);
    EXPECT_NEAR(w, 0.7071067811865476, 1e-15);

    // Lifted to z = 1 and worked in the plane of normal z.
    const double Q0[3] = {1, 0, 1}, U0[3] = {0, 1, 0}, Q2[3] = {0, 1, 1}, U2[3] = {-1, 0, 0};
    const double N[3] = {0, 0, 1}, M3[3] = {M[0], M[1], 1};
    double Q1[3] = {0, 0, 0};
    w = 0;
    EXPECT_EQ(ag_set_Pw1_sh3d(Q0, U0, M3, Q2, U2, N, Q1, &w, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(Q1[0], 1.0, 1e-15);
    EXPECT_NEAR(Q1[1], 1.0, 1e-15);
    EXPECT_NEAR(Q1[2], 1.0, 1e-15);
    EXPECT_NEAR(w, 0.7071067811865476, 1e-15);
    EXPECT_EQ(shoulderErrorCount, 0);
}

TEST_F(agConicShoulderTest, QuadraticPassesThroughItsShoulderPoint)
{
    // Arcs of ellipses (a cos t, b sin t) from t0 to t1, the shoulder at tm anywhere between: the
    // conic from the apex construction meets the shoulder point (its barycentric position fixes
    // the conic parameter).
    struct Case {
        double a, b, t0, tm, t1;
    } cases[] = {
        {1, 1, 0, 0.785398163397448, 1.5707963267948966}, {3, 1, 0.2, 0.5, 1.4}, {1, 4, -0.3, 0.9, 1.1},
        {2, 0.5, 1.0, 1.1, 2.9},                             {5, 5, 0.0, 2.0, 2.5},
    };
    for (const Case& c : cases) {
        const double P0[2] = {c.a * std::cos(c.t0), c.b * std::sin(c.t0)};
        const double P2[2] = {c.a * std::cos(c.t1), c.b * std::sin(c.t1)};
        const double M[2] = {c.a * std::cos(c.tm), c.b * std::sin(c.tm)};
        double T0[2] = {-c.a * std::sin(c.t0), c.b * std::cos(c.t0)};
        double T2[2] = {-c.a * std::sin(c.t1), c.b * std::cos(c.t1)};
        double P1[2], w = 0;
        int status = 0;
        ASSERT_NE(ag_set_Pw1_sh2d(P0, T0, M, P2, T2, P1, &w, &status), 0) << c.a << " " << c.tm;
        // Barycentric (t0, t1, t2) of M in the triangle P0 P1 P2, then u / (1 - u) = sqrt(t2 / t0).
        auto area = [](const double* A, const double* B, const double* C) {
            return (B[0] - A[0]) * (C[1] - A[1]) - (B[1] - A[1]) * (C[0] - A[0]);
        };
        const double total = area(P0, P1, P2);
        const double l0 = area(M, P1, P2) / total, l2 = area(P0, P1, M) / total;
        const double r = std::sqrt(l2 / l0), u = r / (1 + r);
        double X[2];
        quadAt(P0, P1, P2, w, u, X);
        EXPECT_LT(std::hypot(X[0] - M[0], X[1] - M[1]), 1e-12) << c.a << " " << c.tm;
        // An ellipse is a conic: every other point of the arc lies on the quadratic too.
        double Y[2];
        const double tq = c.t0 + 0.3 * (c.t1 - c.t0);
        const double Q[2] = {c.a * std::cos(tq), c.b * std::sin(tq)};
        double best = 1e9;
        for (int i = 0; i <= 20000; ++i) {
            quadAt(P0, P1, P2, w, i / 20000.0, Y);
            best = std::fmin(best, std::hypot(Y[0] - Q[0], Y[1] - Q[1]));
        }
        EXPECT_LT(best, 1e-3 * c.a) << c.a << " " << c.tm;
    }
}

TEST_F(agConicShoulderTest, DegenerateQuadraticsReportAndFallBack)
{
    // A closed chord (P0 = P2): the apex lies on P0 itself and the chord has no length.
    const double P[2] = {1, 0}, T0[2] = {0, 1}, T2[2] = {-1, 0}, M[2] = {0.5, 0.5};
    double P1[2], w = 0;
    int status = 0;
    EXPECT_EQ(ag_set_Pw1_sh2d(P, T0, M, P, T2, P1, &w, &status), 0);
    EXPECT_EQ(status, 1349);
    EXPECT_EQ(shoulderLastError, 1349);

    // Parallel end tangents (a half turn): the symmetric construction, P1 the reflection of M's
    // foot on the chord through M.
    const double A0[2] = {-1, 0}, A2[2] = {1, 0}, D0[2] = {0, 1}, D2[2] = {0, -1}, top[2] = {0, 1};
    status = 0;
    EXPECT_EQ(ag_set_Pw1_sh2d(A0, D0, top, A2, D2, P1, &w, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(P1[0], 0.0);
    EXPECT_DOUBLE_EQ(P1[1], 2.0);
    EXPECT_GE(w, 0.01);
    EXPECT_LE(w, 99.0);
}

TEST_F(agConicShoulderTest, SpatialTangentsThatMiss)
{
    const double N[3] = {0, 0, 1};
    struct Case {
        const char* what;
        double P0[3], T0[3], M[3], P2[3], T2[3];
        int result, error;
        double P1[3];
    } cases[] = {
        // A half turn: P1 = 2 M - mid(P0, P2).
        {"half turn", {-1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, 0, 0, {0, 2, 0}},
        // Straight: M on the line from P0 along the reference.
        {"straight", {0, 0, 0}, {1, 0, 0}, {0.5, 0, 0}, {2, 0, 0}, {1, 0, 0}, 1, 0, {1, 0, 0}},
        // M at the chord midpoint: no reference.
        {"no reference", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0, 1375, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        double P1[3] = {9, 9, 9}, w = 0;
        int status = 0;
        EXPECT_EQ(ag_set_Pw1_sh3d(c.P0, c.T0, c.M, c.P2, c.T2, N, P1, &w, &status), c.result) << c.what;
        EXPECT_EQ(status, c.error) << c.what;
        EXPECT_EQ(w, 1.0) << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(P1[k], c.P1[k], 1e-15) << c.what << " " << k;
    }
}

TEST_F(agConicShoulderTest, RationalCubicOfAGivenShape)
{
    const double P0[3] = {0, 0, 0}, P3[3] = {4, 0, 0}, apex[3] = {2, 3, 0};
    double P1[3], P2[3], w1 = 0, w2 = 0;
    ag_V_copy(apex, P1, 3);
    ag_V_copy(apex, P2, 3);
    ag_set_Pw12_rBez(0.5, 0.5, P0, P1, P2, P3, &w1, &w2);
    EXPECT_NEAR(w1, 1.0, 1e-15);
    EXPECT_NEAR(w2, 1.0, 1e-15);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(P1[k], apex[k] + (P0[k] - apex[k]) / 3.0, 1e-15) << k;
        EXPECT_NEAR(P2[k], apex[k] + (P3[k] - apex[k]) / 3.0, 1e-15) << k;
    }
    // Symmetric shapes are the degree-raised quadratic of middle weight rho / (1 - rho): equal
    // weights (1 + rho) / (3 (1 - rho)), and the middle of the cubic at rho of the way from the
    // chord midpoint to the apex.
    for (double rho : {0.2, 0.35, 0.7, 0.85}) {
        ag_V_copy(apex, P1, 3);
        ag_V_copy(apex, P2, 3);
        ag_set_Pw12_rBez(rho, 0.5, P0, P1, P2, P3, &w1, &w2);
        EXPECT_NEAR(w1, (1 + rho) / (3 * (1 - rho)), 1e-14) << rho;
        EXPECT_NEAR(w2, w1, 1e-14) << rho;
        double X[3];
        cubicAt(P0, P1, P2, P3, w1, w2, 0.5, X);
        EXPECT_NEAR(X[0], 2.0, 1e-14) << rho;
        EXPECT_NEAR(X[1], 3.0 * rho, 1e-14) << rho;
    }
}

} // namespace
