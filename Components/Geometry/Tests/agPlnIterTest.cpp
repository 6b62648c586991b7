#include "Intersection/agPlnIter.h"

#include "agSplineEval.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agPlnIterTest : public agSplineFixture {
protected:
    // A one-dimensional cubic on [a, b] with the values of p and its derivative dp at the ends.
    ag_spline* cubic(double a, double b, double pa, double dpa, double pb, double dpb)
    {
        const double h = b - a;
        const double knots[] = {a, a, a, b, b, b};
        const double P[] = {pa, pa + h * dpa / 3, pb - h * dpb / 3, pb};
        return array(3, 1, knots, P, 1);
    }
};

TEST_F(agPlnIterTest, NewtonFindsTheCrossingOfASpan)
{
    // A 2-D cubic of three spans crossing x = 1.5 in its middle span (x = t there); from the
    // span's start the iteration converges in a few evaluations and leaves the node in place.
    const double knots[] = {0, 0, 0, 1, 2, 3, 3, 3};
    const double P[] = {0, 0, 0.3, 1, 1, -1, 2, 1, 2.7, 0, 3, 0};
    ag_spline* bs = array(3, 3, knots, P, 2);
    ASSERT_EQ(ag_find_cnode(1.2, bs), 1);
    ag_cnode* node = bs->node;
    double t = 1.0;
    const double P0[2] = {1.5, 0}, N[2] = {1, 0};
    double X[2];
    const int count = ag_x_esp_pln_it(bs, &t, P0, N, X, 1e-12);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 5);
    EXPECT_NEAR(X[0], 1.5, 1e-12);
    double check[2];
    ag_eval_bs_0(t, bs, check);
    EXPECT_NEAR(check[0], 1.5, 1e-12);
    EXPECT_NEAR(check[1], X[1], 1e-15);
    EXPECT_EQ(bs->node, node);
}

TEST_F(agPlnIterTest, AStepBelowTheStartJumpsToTheEnd)
{
    // p(t) = (t - 0.2)^2 - 0.5 on [0, 1] against the plane p = 0.1: from 0 Newton points below
    // 0, so the next evaluation is at 1, from where it converges to 0.2 + sqrt(0.6).
    ag_spline* bs = cubic(0, 1, -0.46, -0.4, 0.14, 1.6);
    bs->node = bs->node0;
    double t = 0.0, X[1];
    const double P0[1] = {0.1}, N[1] = {1};
    const int count = ag_x_esp_pln_it(bs, &t, P0, N, X, 1e-13);
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 6);
    EXPECT_NEAR(t, 0.2 + std::sqrt(0.6), 1e-12);
}

TEST_F(agPlnIterTest, TangentialTouchFails)
{
    // p(t) = (t - 0.5)^2 touches p = 0 at 0.5: no crossing can be stepped to there.
    ag_spline* bs = cubic(0, 1, 0.25, -1, 0.25, 1);
    bs->node = bs->node0;
    double t = 0.5, X[1] = {9};
    const double P0[1] = {0}, N[1] = {1};
    EXPECT_EQ(ag_x_esp_pln_it(bs, &t, P0, N, X, 1e-13), 0);
    EXPECT_EQ(t, 0.5);
    EXPECT_NEAR(X[0], 0.0, 1e-15);
}

TEST_F(agPlnIterTest, OscillationHandsOverToTheRootFinder)
{
    // p(t) = t^3 - 5t: Newton from 1 cycles 1, -1, 1, .. across the root 0; the sixth evaluation
    // sees the change of sign and the root finder brackets the root.
    ag_spline* bs = cubic(-1.5, 1.5, -3.375 + 7.5, 3 * 2.25 - 5, 3.375 - 7.5, 3 * 2.25 - 5);
    bs->node = bs->node0;
    double t = 1.0, X[1];
    const double P0[1] = {0}, N[1] = {1};
    EXPECT_EQ(ag_x_esp_pln_it(bs, &t, P0, N, X, 1e-12), 6);
    EXPECT_NEAR(t, 0.0, 1e-11);
    EXPECT_NEAR(X[0], 0.0, 1e-10);
    EXPECT_EQ(bs->node, bs->node0);

    // Without a crossing the budget runs out: 0, t as it came.
    double t2 = 0.3;
    const double far[1] = {100};
    EXPECT_EQ(ag_x_esp_pln_it(bs, &t2, far, N, X, 1e-12), 0);
    EXPECT_EQ(t2, 0.3);
}

} // namespace
