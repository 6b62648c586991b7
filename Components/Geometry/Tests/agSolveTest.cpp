/*
 * Checks numerical solvers against fixed tables and against polynomials built from known roots.
 * The tables fix return codes as well as values, because the meaning of 0 and 1 differs from one
 * solver to the next. Both polynomial zero finders run through the same expectations by way of one
 * function pointer type. The random tests multiply out linear factors, run the finders on the
 * coefficients and compare the zeros either with the known roots or with the sign changes seen by
 * an independent scan. The fixture calls ag_init before each test.
 */
#include "agSolve.h"

#include "Intersection/agZeroin.h"
#include "agKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

class agSolveTest : public ::testing::Test {
protected:
    void SetUp() override { ag_init(); }
};

// Travels through the void* argument of ag_zeroin, so a test can count evaluations. The plain
// function pointer accepts only lambdas without captures.
struct agSolveCounted {
    double (*f)(double);
    int calls = 0;
};
double agSolveCall(double x, void* data)
{
    auto* c = static_cast<agSolveCounted*>(data);
    ++c->calls;
    return c->f(x);
}

TEST_F(agSolveTest, RootFinder)
{
    agSolveCounted line{[](double u) { return u - 0.3; }};
    EXPECT_DOUBLE_EQ(ag_zeroin(0, 1, 0, &agSolveCall, &line), 0.3);
    // Two end values and one interior value make three calls: the straight line through (0, -0.3)
    // and (1, 0.7) already meets zero at 0.3.
    EXPECT_EQ(line.calls, 3);
    // The bracket is passed in both orders, since the ends need not be ascending. The tolerance is
    // four machine epsilons scaled by the root, about 1.26.
    for (auto [a, b] : {std::pair{0.0, 2.0}, std::pair{2.0, 0.0}}) {
        agSolveCounted cube{[](double u) { return u * u * u - 2; }};
        EXPECT_NEAR(ag_zeroin(a, b, 0, &agSolveCall, &cube), std::cbrt(2.0), 4 * AG_tol_mach * 1.26);
    }
    // A value of 1e-17 at the first end already counts as zero, so the search stops after one
    // call, although the function has no sign change over the interval.
    agSolveCounted tiny{[](double u) { return u == 5.0 ? 1e-17 : 1.0; }};
    EXPECT_EQ(ag_zeroin(5, 7, 0, &agSolveCall, &tiny), 5.0);
    EXPECT_EQ(tiny.calls, 1);
    // A function 0 exactly at the first interior point.
    agSolveCounted exact{[](double u) { return u < 0.5 ? -1.0 : u == 0.5 ? 0.0 : 1.0; }};
    EXPECT_EQ(ag_zeroin(0, 1, 0, &agSolveCall, &exact), 0.5);
    EXPECT_EQ(exact.calls, 3);
}

TEST_F(agSolveTest, SolverTable)
{
    double x[3] = {9, 9, 9};
    // Arguments go row by row, each with its right side: x + 2y = 3 and 2x + 4y = 6. The
    // determinant is 1 * 4 - 2 * 2 = 0, and the result is 0 with x cleared, even though these
    // equations are consistent. The 9s placed in x beforehand show that it is written.
    EXPECT_EQ(ag_slv_2x2(x, 1, 2, 3, 2, 4, 6), 0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
    // The determinant is 1 and the solution would be (1e11, 0), yet 0 is expected, so a 0 from
    // this solver does not only mean a singular matrix.
    EXPECT_EQ(ag_slv_2x2(x, 1, 1, 1e11, 0, 1, 0), 0);
    EXPECT_EQ(ag_slv_2x2(x, 2, 1, 5, 1, 3, 10), 1);
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], 3.0);
    // U, V and W are the columns of the matrix, not its rows: 2 * U + 1.5 * V + 1 * W = (3, 4, 1).
    // Success is 0 here and a singular matrix gives 1, the reverse of ag_slv_2x2.
    const double U[3] = {1, 0, 0}, V[3] = {0, 2, 0}, W[3] = {1, 1, 1}, r[3] = {3, 4, 1};
    double det = 0;
    EXPECT_EQ(ag_slv_eqn3(U, V, W, r, x, &det), 0);
    EXPECT_DOUBLE_EQ(det, 2.0);
    EXPECT_DOUBLE_EQ(x[0], 2.0);
    EXPECT_DOUBLE_EQ(x[1], 1.5);
    EXPECT_DOUBLE_EQ(x[2], 1.0);
    EXPECT_EQ(ag_slv_eqn3(U, U, W, r, x, &det), 1);
    EXPECT_EQ(det, 0.0);
    // The leading entry is 0, so elimination has to exchange rows before it can divide. Here 1
    // means solved and 0 singular.
    double m0[3] = {0, 1, 2}, m1[3] = {1, 0, 1}, m2[3] = {3, 1, 0};
    double* rows[3] = {m0, m1, m2};
    double rhs[3] = {8, 4, 5};
    ASSERT_EQ(ag_slv_nxn(rows, rhs, x, 3), 1);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 2.0, 1e-14);
    EXPECT_NEAR(x[2], 3.0, 1e-14);
    double s0[2] = {1, 2}, s1[2] = {2, 4};
    double* singular[2] = {s0, s1};
    double rhs2[2] = {1, 2};
    EXPECT_EQ(ag_slv_nxn(singular, rhs2, x, 2), 0);

    double roots[2] = {0, 0};
    struct Quad {
        double a, b, c;
        int count;
        double r0, r1;
    };
    // Coefficients run from the square term down. The count is -1 when all three are zero, a
    // double root is counted once, and two roots come in ascending order: x^2 - 3x + 2 gives 1,
    // then 2.
    const Quad quads[] = {{0, 0, 0, -1, 0, 0}, {0, 0, 1, 0, 0, 0},  {0, 2, -4, 1, 2, 0},
                          {1, -3, 2, 2, 1, 2},  {1, 2, 1, 1, -1, 0}, {1, 0, 1, 0, 0, 0}};
    for (const Quad& q : quads) {
        ASSERT_EQ(ag_quad_zero(q.a, q.b, q.c, roots), q.count) << q.a << " " << q.b << " " << q.c;
        if (q.count >= 1) {
            EXPECT_DOUBLE_EQ(roots[0], q.r0);
        }
        if (q.count == 2) {
            EXPECT_DOUBLE_EQ(roots[1], q.r1);
        }
    }
    double d1[2], d2[2];
    // The form is a x^2 + b x y + c y^2 and the results are directions rather than roots. With
    // only b set, xy = 0 holds along both axes, including (1, 0), which a quotient x / y could not
    // express.
    EXPECT_EQ(ag_slv_quad_hom_tol(0, 1, 0, 0, d1, d2), 2);
    EXPECT_EQ(d1[0], 1.0);
    EXPECT_EQ(d1[1], 0.0);
    EXPECT_EQ(d2[0], 0.0);
    EXPECT_EQ(d2[1], 1.0);
    EXPECT_EQ(ag_slv_quad_hom_tol(1, 0, -1, 0, d1, d2), 2);
    EXPECT_NEAR(d1[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(d1[1], -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(d2[1], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(ag_slv_quad_hom_tol(0, 0, 0, 0, d1, d2), -1);
    EXPECT_EQ(ag_slv_quad_hom_tol(1, 0, 1, 0, d1, d2), 0);
    EXPECT_EQ(ag_sign_tol(0.5, 1), 0);
    EXPECT_EQ(ag_sign_tol(-2, 1), -1);
    // Coefficients ascend by power here: 1 + 2 * 2 + 0 * 4 + 3 * 8 = 29.
    const double cubic[4] = {1, 2, 0, 3};
    EXPECT_DOUBLE_EQ(ag_horner1(cubic, 3, 2), 29.0);
}

TEST_F(agSolveTest, PolynomialZeroTable)
{
    using Finder = int (*)(const double*, int, double, int, double, int, double*);
    for (Finder find : {Finder(&ag_ply_zero), Finder(&ag_ply_zero_x)}) {
        double roots[8];
        const double square[3] = {1, -2, 1};
        ASSERT_EQ(find(square, 2, 0, 1, 2, 1, roots), 1);
        // The tolerance is loose because a double zero is ill-conditioned: a rounding error of
        // 1e-16 in the value shifts it by about the square root, 1e-8.
        EXPECT_NEAR(roots[0], 1.0, 1e-7);
        const double diff[3] = {-1, 0, 1};
        ASSERT_EQ(find(diff, 2, -1, 1, 1, 1, roots), 2);
        EXPECT_EQ(roots[0], -1.0);
        EXPECT_EQ(roots[1], 1.0);
        // The int after each end tells whether a zero exactly at that end counts. Both zeros of
        // t^2 - 1 lie on the ends, so clearing the two flags turns the count from 2 to 0.
        EXPECT_EQ(find(diff, 2, -1, 0, 1, 0, roots), 0);
        const double zero[3] = {0, 0, 0};
        EXPECT_EQ(find(zero, 2, 0, 1, 1, 1, roots), -1);
    }
}

// Sign changes of the polynomial found by a dense long-double scan of its coefficients.
std::vector<std::pair<double, double>> agSolveSignChanges(const std::vector<double>& p, double a, double b)
{
    std::vector<std::pair<double, double>> out;
    const int samples = 20000;
    auto value = [&](double x) {
        long double v = p.back();
        for (int k = static_cast<int>(p.size()) - 2; k >= 0; --k)
            v = v * x + p[k];
        return v;
    };
    double x0 = a;
    long double v0 = value(a);
    for (int i = 1; i <= samples; ++i) {
        const double x1 = a + (b - a) * i / samples;
        const long double v1 = value(x1);
        if ((v0 < 0 && v1 > 0) || (v0 > 0 && v1 < 0))
            out.push_back({x0, x1});
        // A sample that is exactly 0 does not replace the last nonzero one, so a crossing that
        // lands on a sample is still recorded, as a wider interval. A zero where the sign stays
        // the same, such as a double root, yields no entry.
        if (v1 != 0)
            x0 = x1, v0 = v1;
    }
    return out;
}

TEST_F(agSolveTest, RandomPolynomialsAgreeWithADenseScan)
{
    std::mt19937 random(97);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    using Finder = int (*)(const double*, int, double, int, double, int, double*);
    const double a = -1.0, b = 2.0;
    for (int trial = 0; trial < 1000; ++trial) {
        // Roots in [a, b]: simple, some doubled, some clustered, up to degree 20.
        std::vector<double> known;
        const int count = 1 + static_cast<int>(unit(random) * 10);
        // A pass adds at most two roots and starts only below 19, which caps the degree at 20.
        for (int i = 0; i < count && static_cast<int>(known.size()) < 19; ++i) {
            // The margin of 0.05 keeps the roots, including the partner at r + 1e-4, strictly
            // inside [a, b], so the end flags play no part.
            const double r = a + 0.05 + (b - a - 0.1) * unit(random);
            known.push_back(r);
            const double kind = unit(random);
            if (kind < 0.2)
                known.push_back(r);
            else if (kind < 0.3)
                known.push_back(r + 1e-4);
        }
        std::vector<double> p = {1.0 + unit(random)};
        for (double r : known) {
            p.push_back(0.0);
            // Multiplies p by (x - r) in place. Going from the top coefficient down keeps p[k - 1]
            // at its old value until it has been used: {2} with r = 3 becomes {-6, 2}.
            for (std::size_t k = p.size() - 1; k > 0; --k)
                p[k] = p[k - 1] - r * p[k];
            p[0] = -r * p[0];
        }
        const int n = static_cast<int>(p.size()) - 1;
        double L = 0;
        for (double c : p)
            L += std::abs(c);
        const auto changes = agSolveSignChanges(p, a, b);
        for (Finder find : {Finder(&ag_ply_zero), Finder(&ag_ply_zero_x)}) {
            std::vector<double> roots(n + 2);
            const int found = find(p.data(), n, a, 1, b, 1, roots.data());
            ASSERT_GE(found, 0);
            for (int i = 1; i < found; ++i)
                ASSERT_LE(roots[i - 1], roots[i]);
            // Returns |p(z)| together with a bound on the rounding error of evaluating it at this
            // z. The bound grows with |z|, so it is worked out for each point.
            auto residual = [&](double z) {
                double bound = 0, zk = 1;
                for (double c : p) {
                    bound += std::abs(c) * zk;
                    zk *= std::abs(z);
                }
                return std::pair{std::abs(ag_horner1(p.data(), n, z)), 4.0 * n * AG_tol_mach * bound};
            };
            // One zero per sign change: within 1e-9 of it; or, for a cluster that the finder takes
            // for one zero at a critical point, near it where |p| is within the finder's tolerance;
            // a change where |p| is within Horner's rounding bound is no evidence of a zero.
            const double eps = std::max(L * (n + 1) * (std::abs(a) + std::abs(b)) * AG_tol_mach, L * AG_tol_mach10);
            for (auto [x0, x1] : changes) {
                const auto [v0, h0] = residual(x0);
                const auto [v1, h1] = residual(x1);
                // Starts out true when |p| at either end of the interval is within its rounding
                // bound, since the sign there may be noise and no zero can be demanded.
                bool hit = std::min(v0 - h0, v1 - h1) <= 0.0;
                for (int i = 0; i < found && !hit; ++i) {
                    const auto [value, horner] = residual(roots[i]);
                    hit = (roots[i] >= x0 - 1e-9 && roots[i] <= x1 + 1e-9) ||
                          (roots[i] >= x0 - 1e-3 && roots[i] <= x1 + 1e-3 && value <= eps + horner);
                }
                ASSERT_TRUE(hit) << trial << " change at " << x0;
            }
            // No other zero but values within the finder's tolerance.
            for (int i = 0; i < found; ++i) {
                bool atChange = false;
                for (auto [x0, x1] : changes)
                    atChange = atChange || (roots[i] >= x0 - 1e-9 && roots[i] <= x1 + 1e-9);
                const auto [value, horner] = residual(roots[i]);
                if (!atChange) {
                    ASSERT_LE(value, 10 * eps + horner) << trial << " zero " << roots[i];
                }
            }
        }
    }
}

TEST_F(agSolveTest, WellSeparatedSimpleRootsAreExact)
{
    std::mt19937 random(61);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        const int degree = 1 + trial % 6;
        std::vector<double> known;
        while (static_cast<int>(known.size()) < degree) {
            const double r = unit(random);
            bool apart = true;
            // Keeping the roots at least 0.1 apart is what allows an exact count and a tolerance
            // of 1e-10. Doubled or clustered roots would permit neither.
            for (double k : known)
                apart = apart && std::abs(k - r) >= 0.1;
            if (apart)
                known.push_back(r);
        }
        // The finders return zeros in ascending order and the comparison below goes index by
        // index.
        std::sort(known.begin(), known.end());
        std::vector<double> p = {1.0};
        for (double r : known) {
            p.push_back(0.0);
            for (std::size_t k = p.size() - 1; k > 0; --k)
                p[k] = p[k - 1] - r * p[k];
            p[0] = -r * p[0];
        }
        for (auto find : {&ag_ply_zero, &ag_ply_zero_x}) {
            double roots[8];
            ASSERT_EQ(find(p.data(), degree, 0, 1, 1, 1, roots), degree) << trial;
            for (int i = 0; i < degree; ++i)
                EXPECT_NEAR(roots[i], known[i], 1e-10) << trial;
        }
    }
}

// Degree 40: the zero query and the cascade write up to n + 2 zeros, beyond any fixed array of 34.
TEST_F(agSolveTest, HighDegreeZerosStayInTheirArrays)
{
    std::vector<double> p = {-0.5, 1.0};
    p.resize(41, 0.0);
    p[40] = 1e-3; // (t - 0.5) + 1e-3 t^40: one simple zero near 0.5
    // One correction step from 0.5: the extra term there is 1e-3 * 0.5^40, about 9e-16, and the
    // slope is about 1, so the zero moves down by that amount.
    const double z = 0.5 - 1e-3 * std::pow(0.5, 40);
    EXPECT_EQ(ag_q_ply_zero(p.data(), 40, z), 1);
    EXPECT_EQ(ag_q_ply_zero(p.data(), 40, z + 1e-6), 0);
    // Forty zeros spread over [0, 3.9].
    std::vector<double> q = {1.0};
    for (int i = 0; i < 40; ++i) {
        q.push_back(0.0);
        for (std::size_t k = q.size() - 1; k > 0; --k)
            q[k] = q[k - 1] - 0.1 * i * q[k];
        q[0] = -0.1 * i * q[0];
    }
    std::vector<double> roots(42);
    // The range reaches 0.05 past the outermost zeros at 0 and 3.9. Only the upper limit of the
    // count is asserted, the n + 2 = 42 places that roots provides.
    const int found = ag_ply_zero_x(q.data(), 40, -0.05, 1, 3.95, 1, roots.data());
    EXPECT_LE(found, 42);
    const double line[2] = {-0.25, 1};
    EXPECT_EQ(ag_q_ply_zero(line, 1, 0.25), 1);
    EXPECT_EQ(ag_q_ply_zero(line, 1, 0.5), 0);
}

} // namespace
