/*
 * Checks polynomial arithmetic on plain coefficient arrays, then the same operations on
 * power-basis spline spans, and last the search for perpendicular feet. Coefficients stand in
 * ascending order, so a polynomial of degree d has d + 1 of them, and degree -1 marks the absence
 * of a result. Expected values are worked out independently: by hand for the small arrays, by
 * summing powers and taking differences for the spans, and by densely sampling the B-spline for
 * the feet. The random generators have fixed seeds, which makes a failure repeatable.
 */
#include "agPow.h"

#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

class agPowTest : public agSplineFixture {
protected:
    // The power basis of a cubic Bezier span on [1, 3] (rational when asked).
    ag_spline* powerSpan(int rational)
    {
        static const double P[8] = {0, 0, 1, 2, 3, 1, 4, 0};
        static const double W[12] = {0, 0, 1, 1, 2, 0.5, 3, 1, 2, 4, 0, 1};
        // Each end knot is repeated as often as the degree, three times, with no further knot
        // outside.
        const double knots[6] = {1, 1, 1, 3, 3, 3};
        ag_spline* bs = array(3, 1, knots, rational ? W : P, 2, rational);
        return ag_bs_Bez_to_pow(bs);
    }
};

TEST_F(agPowTest, CoefficientArithmetic)
{
    const double P[3] = {1, 2, 3};
    // The sevens and the degree 9 are markers that show whether a call wrote its outputs.
    double Q[4] = {7, 7, 7, 7};
    int degree = 9;
    // 1 + 2u + 3u^2 has the derivative 2 + 6u.
    EXPECT_EQ(ag_pow_der(P, 2, Q, &degree), 1);
    EXPECT_EQ(Q[0], 2.0);
    EXPECT_EQ(Q[1], 6.0);
    EXPECT_EQ(ag_pow_der(P, 0, Q, &degree), -1);
    Q[0] = 7;
    // A factor of zero reports degree -1 and must leave Q alone, so the marker 7 survives.
    EXPECT_EQ(ag_pow_aP(0.0, P, 2, Q, &degree), -1);
    EXPECT_EQ(degree, -1);
    EXPECT_EQ(Q[0], 7.0);
    EXPECT_EQ(ag_pow_aP(2.0, P, 2, Q, &degree), 2);
    EXPECT_EQ(Q[2], 6.0);
    // A is 1 + u and B is 1 + u + u^2: the difference is -u^2 and the product 1 + 2u + 2u^2 + u^3.
    const double A[2] = {1, 1}, B[3] = {1, 1, 1};
    double R[6];
    EXPECT_EQ(ag_pow_PmQ(A, 1, B, 2, R, &degree), 2);
    EXPECT_EQ(R[0], 0.0);
    EXPECT_EQ(R[1], 0.0);
    EXPECT_EQ(R[2], -1.0);
    EXPECT_EQ(ag_pow_PpP(A, 1, B, 2, R, &degree), 2);
    EXPECT_EQ(R[2], 1.0);
    // An operand of degree -1 makes the product degree -1 too.
    EXPECT_EQ(ag_pow_PQ(A, 1, B, -1, R, &degree), -1);
    EXPECT_EQ(ag_pow_PQ(A, 1, B, 2, R, &degree), 3);
    const double product[4] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(R[i], product[i]);
    EXPECT_EQ(ag_pow_copy(P, 2, Q, &degree), 2);
    EXPECT_EQ(Q[1], 2.0);
}

TEST_F(agPowTest, SpansDotWeightsAndDerivatives)
{
    for (int rational : {0, 1}) {
        ag_spline* A = powerSpan(rational);
        ASSERT_NE(A, nullptr);
        double R[8], W[4];
        int degree = 0, wd = 0;
        // A cubic times a cubic has degree 6, hence seven coefficients in R. The dimension 2
        // leaves the weight out even for the rational span, so the comparison below also uses two
        // coordinates.
        ASSERT_EQ(ag_pow_PdotP(A, A, R, &degree, 2), 6);
        ag_pow_wts(A, W, &wd);
        // Without weights the weight polynomial is a constant, of degree 0.
        EXPECT_EQ(wd, rational ? 3 : 0);
        ag_spline* D = keep(ag_bs_Pow_der(A, nullptr));
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->m, 2);
        // At random local parameters: the dot polynomial is |X w|^2 in homogeneous coordinates, the
        // derivative span differentiates every coordinate.
        std::mt19937 random(130 + rational);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < 50; ++i) {
            const double s = unit(random);
            double value[3] = {0, 0, 0}, slope[3] = {0, 0, 0}, sk = 1;
            const ag_cnode* p = A->node0;
            // Node j holds the coefficient of s^j; sk carries that power along, and each step adds
            // sk * Pw to the sum.
            for (int j = 0; j <= 3; ++j, p = p->next, sk *= s)
                ag_V_peq(sk, p->Pw, value, rational ? 3 : 2);
            sk = 1;
            p = D->node0;
            for (int j = 0; j <= 2; ++j, p = p->next, sk *= s)
                ag_V_peq(sk, p->Pw, slope, rational ? 3 : 2);
            // A forward difference is off by about h times half the second derivative, so the
            // tolerance is far wider than h. The step is taken in s, not in the knot parameter, so
            // the knot span's length of 2 does not enter.
            double h = 1e-6, ahead[3] = {0, 0, 0}, hk = 1;
            p = A->node0;
            for (int j = 0; j <= 3; ++j, p = p->next, hk *= s + h)
                ag_V_peq(hk, p->Pw, ahead, rational ? 3 : 2);
            for (int k = 0; k < (rational ? 3 : 2); ++k)
                EXPECT_NEAR(slope[k], (ahead[k] - value[k]) / h, 1e-4);
            double dot = 0, sj = 1;
            for (int j = 0; j <= 6; ++j, sj *= s)
                dot += R[j] * sj;
            EXPECT_NEAR(dot, ag_v_dot(value, value, 2), 1e-12);
        }
        // The derivative span starts at the same knot as the span it came from.
        EXPECT_EQ(*D->node0->t, *A->node0->t);
    }
    // A degree-1 span: a degree-0 span holding the linear coefficient.
    static const double L[4] = {1, 2, 4, 6};
    // From (1, 2) to (4, 6) the linear coefficient is (3, 4), the only one left after
    // differentiation.
    ag_spline* line = ag_bs_Bez_to_pow(array(1, 1, nullptr, L, 2));
    ag_spline* D = keep(ag_bs_Pow_der(line, nullptr));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->m, 0);
    EXPECT_EQ(D->node0->Pw[0], 3.0);
    EXPECT_EQ(D->node0->Pw[1], 4.0);
    EXPECT_EQ(ag_bs_Pow_der(nullptr, nullptr), nullptr);
}

} // namespace

namespace {

class agPrpPowTest : public agSplineFixture {};

// The feet of perpendiculars from random points onto a polynomial and a rational cubic span: every
// sign change of (X - P) . X' found by dense sampling of the B-spline has a foot.
TEST_F(agPrpPowTest, FindsEverySignChangeOfTheDotProduct)
{
    static const double P[8] = {0, 0, 1, 3, 3, -2, 4, 1};
    // The uneven weights 2.5 and 0.4 make the rational span differ clearly from the polynomial
    // one.
    static const double W[12] = {0, 0, 1, 1, 3, 2.5, 3, -2, 0.4, 4, 1, 1};
    const double knots[6] = {2, 2, 2, 5, 5, 5};
    std::mt19937 random(118);
    std::uniform_real_distribution<double> coordinate(-2.0, 6.0);
    for (int rational : {0, 1}) {
        ag_spline* curve = array(3, 1, knots, rational ? W : P, 2, rational);
        // The conversion changes the spline it is given, so it works on a copy; the original stays
        // a B-spline for the sampling.
        ag_spline* span = keep(ag_bs_copy(curve, nullptr, nullptr));
        ASSERT_NE(ag_bs_Bez_to_pow(span), nullptr);
        for (int trial = 0; trial < 200; ++trial) {
            const double Q[2] = {coordinate(random), coordinate(random)};
            // Given in knot parameters, so the feet can be compared directly with t.
            const double interval[2] = {2, 5};
            double feet[12];
            const int count = ag_prp_pow(Q, span, interval, feet);
            ASSERT_GE(count, 0);
            const int samples = 4000;
            double previous = 0;
            for (int i = 0; i <= samples; ++i) {
                const double t = 2.0 + 3.0 * i / samples;
                double X[2], D[2], d[2];
                ASSERT_EQ(ag_eval_bs_1(t, curve, X, D), 0);
                ag_V_AmB(X, Q, d, 2);
                const double f = ag_v_dot(d, D, 2);
                // Both signs must be strict: a sample of exactly zero counts as no change, neither
                // here nor as the previous value of the next step.
                if (i > 0 && ((previous < 0 && f > 0) || (previous > 0 && f < 0))) {
                    // The sign change lies within the last step, 3 / 4000 = 0.00075 long, so a
                    // foot must fall there, give or take 1e-9. Feet without a sign change are not
                    // held against the search.
                    bool hit = false;
                    for (int k = 0; k < count && !hit; ++k)
                        hit = feet[k] >= t - 3.0 / samples - 1e-9 && feet[k] <= t + 1e-9;
                    ASSERT_TRUE(hit) << rational << " " << trial << " " << t;
                }
                previous = f;
            }
        }
    }
}

} // namespace
