/*
 * Checks the vector, scalar, matrix, transform, distance and sorting routines against values
 * worked out by hand or by a plain loop. The inputs are small numbers chosen so that results can
 * be compared exactly where rounding plays no part, with a tolerance where roots, trigonometry or
 * division come in. Several tests reuse outputs of earlier calls, so the order of statements
 * within a test matters. Status codes differ between routines: some return 0 for success, while
 * the normalising ones return 0 for a vector that is too short.
 */
#include "agVector.h"

#include "agKernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class agVectorTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so ag_init runs before every test body and
    // no test relies on another having run.
    void SetUp() override { ag_init(); }
};

TEST_F(agVectorTest, Measures)
{
    const double o[4] = {0, 0, 0, 0}, a[4] = {1, -2, 2, 0};
    EXPECT_EQ(ag_v_dist1(o, a, 3), 5.0);
    EXPECT_EQ(ag_v_dist(o, a, 3), 3.0);
    EXPECT_EQ(ag_v_dist2(o, a, 3), 9.0);
    // Values are multiples of 0.5, so sums carry no rounding and exact comparison holds in
    // whatever order the terms are added. For n = 5 the dot product is 25 and the squared distance
    // 20.25.
    for (int n : {1, 2, 3, 4, 5}) {
        const double x[5] = {1, 2, 3, 4, 5}, y[5] = {-1, 0.5, 2, 1, 3};
        double dot = 0, dist2 = 0;
        for (int i = 0; i < n; ++i) {
            dot += x[i] * y[i];
            dist2 += (x[i] - y[i]) * (x[i] - y[i]);
        }
        EXPECT_EQ(ag_v_dot(x, y, n), dot) << n;
        EXPECT_EQ(ag_v_dist2(x, y, n), dist2) << n;
    }
    EXPECT_EQ(ag_v_dot(a, a, 0), 0.0);
    EXPECT_EQ(ag_v_difdot(a, o, a, 3), 9.0);
}

TEST_F(agVectorTest, CrossProductStatus)
{
    const double x[3] = {1, 0, 0}, x2[3] = {2, 0, 0}, y[3] = {0, 1, 0}, zero[3] = {0, 0, 0};
    double c[3];
    // Parallel nonzero inputs give 4; a zero first input gives 1, a zero second 2, and both
    // together 3.
    EXPECT_EQ(ag_V_AxB_ok(x, x2, c), 4);
    EXPECT_EQ(ag_V_AxB_ok(zero, x, c), 1);
    EXPECT_EQ(ag_V_AxB_ok(x, zero, c), 2);
    EXPECT_EQ(ag_V_AxB_ok(zero, zero, c), 3);
    EXPECT_EQ(ag_V_AxB_ok(x, y, c), 0);
    EXPECT_EQ(c[2], 1.0);
    double a[3] = {1, 0, 0};
    // Writing a[0] = 0 before computing a[2] = a[0] * y[1] - a[1] * y[0] would give 0 instead of
    // 1, so the inputs must be read first.
    ag_V_AxB(a, y, a); // the output may be an input
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[2], 1.0);
    // c still holds x cross y = (0, 0, 1) from the status call above, as the aliased call wrote
    // only to a.
    EXPECT_EQ(ag_v_trip(x, y, c), 1.0);
    EXPECT_EQ(ag_v_trip(x, x2, c), 0.0);
}

TEST_F(agVectorTest, UnitVectors)
{
    const double zero[3] = {0, 0, 0};
    double b[3];
    // Starts at a value that is not the expected status, so the check proves the call wrote it.
    int status = 5;
    ag_V_unit(zero, b, 3, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(b[0], 0.0);
    EXPECT_EQ(b[2], 1.0);
    double v[3] = {3, 0, 4};
    EXPECT_EQ(ag_V_norm(v, 3), 1);
    EXPECT_EQ(v[0], 0.6);
    double tiny[3] = {1e-20, 0, 0};
    EXPECT_EQ(ag_V_norm(tiny, 3), 0);
    EXPECT_EQ(tiny[0], 0.0);
    // v was normalised above, so its length 1 lies below the threshold 2.0 and counts as too
    // short.
    EXPECT_EQ(ag_V_unit_eps(v, b, 3, 2.0), 0);
    const double w[3] = {0, 0, 2};
    double u[3], vv[3], ww[3];
    ag_V_basis_3d(w, u, vv, ww);
    EXPECT_EQ(u[2], 1.0);
    EXPECT_NEAR(ag_v_dot(u, vv, 3), 0.0, 1e-15);
    EXPECT_NEAR(ag_v_len(vv, 3), 1.0, 1e-15);
    EXPECT_NEAR(ag_v_trip(u, vv, ww), 1.0, 1e-15); // right-handed
}

TEST_F(agVectorTest, Scalars)
{
    EXPECT_EQ(ag_pow(2, 10), 1024.0);
    EXPECT_EQ(ag_pow(2, -3), 0.125);
    EXPECT_EQ(ag_pow(0, 0), 1.0);
    for (int k = -40; k <= 40; ++k)
        EXPECT_EQ(ag_pow(2, k), std::ldexp(1.0, k)) << k;
    EXPECT_EQ(ag_pow(3, 13), 1594323.0);
    // The exponent is the smallest int, whose negation does not fit in an int, so flipping its
    // sign to handle negative powers would overflow.
    EXPECT_EQ(ag_pow(2, -2147483647 - 1), 0.0);

    EXPECT_EQ(ag_binom(52, 26), 495918532948104.0);
    EXPECT_EQ(ag_binom(51, 25), 247959266474052.0);
    EXPECT_EQ(ag_binom(5, 7), 0.0);
    EXPECT_EQ(ag_binom(7, 4), ag_binom(7, 3));
    EXPECT_EQ(ag_binom(7, 3), 35.0);
    EXPECT_EQ(ag_binom(60, 2), 1770.0);

    double x = 0;
    // A value lying exactly on the lower bound already reports -1.
    EXPECT_EQ(ag_fn_rtrim(&x, 0, 1), -1);
    x = 2;
    EXPECT_EQ(ag_fn_rtrim(&x, 0, 1), 1);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(ag_fn_rmod(370, 0, 360), 10.0);
    EXPECT_EQ(ag_fn_rmod(-10, 0, 360), 350.0);
    EXPECT_EQ(ag_fn_rlimit(5, 0, 1), 1.0);

    const struct {
        double t, expected;
    } shifts[] = {{1, 1}, {2, 1}, {-0.25, 0.75}, {0.5, 0.5}, {1.25, 0.25}};
    for (const auto& s : shifts) {
        double t = s.t;
        ag_period_shift(0, 1, &t);
        EXPECT_EQ(t, s.expected) << s.t;
    }
    double t = 0.5;
    EXPECT_EQ(ag_01_to_ab(2, 4, &t), 0);
    EXPECT_EQ(t, 3.0);
    // A parameter this far outside [0, 1] is refused with 1 and left unchanged.
    t = 1e15;
    EXPECT_EQ(ag_01_to_ab(2, 4, &t), 1);
    EXPECT_EQ(t, 1e15);
    EXPECT_EQ(ag_01_to_ab(2, 4, nullptr), 1);
}

TEST_F(agVectorTest, MatrixInverse)
{
    // The zero in the top left corner means elimination has to exchange rows; the exchange makes
    // the determinant -1.
    double a0[2] = {0, 1}, a1[2] = {1, 0};
    double* a[2] = {a0, a1};
    double b0[2], b1[2];
    double* b[2] = {b0, b1};
    double det = 0;
    EXPECT_EQ(ag_M_inv(a, 2, b, &det), 0);
    EXPECT_EQ(det, -1.0);
    EXPECT_EQ(b0[1], 1.0);
    EXPECT_EQ(b1[0], 1.0);
    EXPECT_EQ(b0[0], 0.0);

    double m[3][3] = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    double c[3][3];
    double* rows[3] = {m[0], m[1], m[2]};
    double* inv[3] = {c[0], c[1], c[2]};
    // Kept apart from m so that the product check holds even if the inversion overwrites its input
    // rows.
    const double original[3][3] = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    EXPECT_EQ(ag_M_inv(rows, 3, inv, &det), 0);
    EXPECT_NEAR(det, 18.0, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += original[i][k] * c[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-14);
        }
    double s0[2] = {1, 2}, s1[2] = {2, 4};
    double* singular[2] = {s0, s1};
    EXPECT_EQ(ag_M_inv(singular, 2, b, &det), 1);
    EXPECT_EQ(det, 0.0);
    // An empty matrix succeeds with determinant 1, the empty product, replacing the 0 left by the
    // singular case.
    EXPECT_EQ(ag_M_inv(singular, 0, b, &det), 0);
    EXPECT_EQ(det, 1.0);
}

TEST_F(agVectorTest, HomogeneousRotationAndApply)
{
    double m[4][4];
    double* rows[4] = {m[0], m[1], m[2], m[3]};
    const double point[3] = {1, 1, 0}, axis[3] = {0, 0, 1};
    ag_H_rot_pt(point, axis, M_PI / 2, rows);
    // Relative to the axis through (1, 1), the offset (1, 0) turns to (0, 1), giving (1, 2) with
    // height 7 unchanged. p is both input and output.
    double p[3] = {2, 1, 7};
    EXPECT_EQ(ag_H_apply(rows, p, p, 3, 3), 0);
    EXPECT_NEAR(p[0], 1.0, 1e-15);
    EXPECT_NEAR(p[1], 2.0, 1e-15);
    EXPECT_NEAR(p[2], 7.0, 1e-15);
    // At the origin the homogeneous weight is m[3][3] alone, so zero here leaves nothing to divide
    // by.
    m[3][3] = 0.0;
    const double origin[3] = {0, 0, 0};
    double q[3];
    EXPECT_EQ(ag_H_apply(rows, origin, q, 3, 3), -1);
}

TEST_F(agVectorTest, ClosestPointsOfSegments)
{
    const double p[2] = {0, 0}, u[2] = {1, 0}, q[2] = {1, -1}, v[2] = {0, 1};
    double s = -1, t = -1, s2 = -1, t2 = -1;
    int parallel = -1, unique = -1;
    EXPECT_EQ(ag_d2_linlin(p, u, 2, q, v, 2, &s, &t, &s2, &t2, &parallel, &unique, 2), 0.0);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(parallel, 0);
    EXPECT_EQ(unique, 1);

    const double q2[2] = {1, 1};
    // The segments cover x from 0 to 2 and from 1 to 3, one unit apart. They overlap from 1 to 2,
    // so the two parameter pairs mark the ends of that stretch: s 1 to 2, t 0 to 1.
    EXPECT_EQ(ag_d2_linlin(p, u, 2, q2, u, 2, &s, &t, &s2, &t2, &parallel, &unique, 2), 1.0);
    EXPECT_EQ(parallel, 1);
    EXPECT_EQ(unique, 0);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(s2, 2.0);
    EXPECT_EQ(t2, 1.0);

    // Apart along their common line: the nearer ends.
    const double far[2] = {5, 0};
    EXPECT_EQ(ag_d2_linlin(p, u, 2, far, u, 1, &s, &t, &s2, &t2, &parallel, &unique, 2), 9.0);
    EXPECT_EQ(s, 2.0);
    EXPECT_EQ(t, 0.0);
}

TEST_F(agVectorTest, ParallelogramDistances)
{
    const double p0[3] = {0, 0, 0}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0}, n[3] = {0, 0, 1};
    const double above[3] = {0.5, 0.5, 2}, beside[3] = {3, 0.5, 0};
    double st[2];
    EXPECT_EQ(ag_d2_prl_pt(p0, e1, e2, n, 1, 1, above, st), 4.0);
    EXPECT_EQ(st[0], 0.5);
    // The foot at 3 along the first edge is clamped to 1, leaving a gap of 2, squared 4.
    EXPECT_EQ(ag_d2_prl_pt(p0, e1, e2, n, 1, 1, beside, st), 4.0);
    EXPECT_EQ(st[0], 1.0);
    EXPECT_EQ(st[1], 0.5);

    const double down[3] = {0, 0, -1};
    const double through[3] = {0.5, 0.5, 1};
    EXPECT_EQ(ag_d_prl_ln(p0, n, e1, e2, 1, 1, through, down, 2), 0.0);
    const double over[3] = {0.5, 0.5, 3};
    // Unlike ag_d2_prl_pt this returns the plain distance: a line of length 1 from height 3 stops
    // at height 2.
    EXPECT_EQ(ag_d_prl_ln(p0, n, e1, e2, 1, 1, over, down, 1), 2.0);
    const double outside[3] = {3, 0.5, 1};
    EXPECT_NEAR(ag_d_prl_ln(p0, n, e1, e2, 1, 1, outside, down, 2), 2.0, 1e-15);
}

TEST_F(agVectorTest, ArcMidpointAndProjection)
{
    const double p0[2] = {1, 0}, p1[2] = {0, 1};
    double m[2] = {0, 0};
    EXPECT_EQ(ag_2d_arc_center_to_midpoint(p0, p1, m), 0);
    EXPECT_NEAR(m[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(m[1], std::sqrt(0.5), 1e-15);
    // With opposite ends the chord's middle is the centre itself, so it gives no direction towards
    // the arc.
    const double q1[2] = {-1, 0};
    double centre[2] = {0, 0};
    EXPECT_EQ(ag_2d_arc_center_to_midpoint(p0, q1, centre), -1);
    const double p[3] = {3, 4, 5}, q[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    EXPECT_EQ(ag_V_proj_clspt_srf(p, q, n), 5.0);
}

TEST_F(agVectorTest, HeapSorts)
{
    double x[] = {5, -1, 3, 3, 0, 8, 2};
    const double copy[] = {5, -1, 3, 3, 0, 8, 2};
    int key[7];
    ag_heap_sort_dk(x, key, 7);
    // Only the order through key is checked, because the two equal 3s may come out either way
    // round.
    for (int i = 1; i < 7; ++i)
        EXPECT_LE(x[key[i - 1]], x[key[i]]);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(x[i], copy[i]);
    ag_heap_sort_d(x, 7);
    const double sorted[] = {-1, 0, 2, 3, 3, 5, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(x[i], sorted[i]);
    ag_heap_sort_d(x, 0);
}

TEST_F(agVectorTest, CombinationsAndHomogeneousPoints)
{
    const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    double c[3];
    ag_V_aApbBpcC(2, a, -1, b, 0.5, a, c, 3);
    EXPECT_EQ(c[0], 2 - 4 + 0.5);
    ag_V_aA_4sum(1, a, 1, b, 1, a, 1, b, c, 3);
    EXPECT_EQ(c[2], 18.0);
    ag_V_neg(a, c, 3);
    EXPECT_EQ(c[1], -2.0);
    const double zero[1] = {0.0};
    ag_V_neg(zero, c, 1);
    // Negative zero compares equal to 0.0, so only the sign bit tells real negation from
    // subtracting from zero.
    EXPECT_TRUE(std::signbit(c[0]));
    const double pw[3] = {2, 4, 2};
    double real[3], back[3];
    ag_V_Pw_to_real(pw, real, 2);
    // The weight 2 comes last and is kept: (2, 4, 2) becomes (1, 2, 2), and multiplying back
    // restores 4.
    EXPECT_EQ(real[0], 1.0);
    EXPECT_EQ(real[2], 2.0);
    ag_V_Pw_to_hom(real, back, 2);
    EXPECT_EQ(back[1], 4.0);
}

} // namespace
