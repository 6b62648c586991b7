/*
 * Checks spline products, sums, differences, reciprocals and derivatives by evaluating operands
 * and result at the same parameters and comparing with ordinary arithmetic on the values. Operands
 * come from fixed seeds or small hand-written control nets, so a failure repeats. Results pass
 * through the fixture's keep, except in the allocation test, which frees its own. Further tests
 * cover operands that do not fit, the first-derivative continuity query and operations whose
 * allocations fail part way.
 */
#include "agBsArith.h"

#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestStream.h"
#include "agZeros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

class agBsArithTest : public agSplineFixture {
protected:
    // A cubic with two interior knots on [0, 3] in dim coordinates, rational (weights from 0.5 to
    // 2) when asked; coordinates from seed.
    ag_spline* cubic(int dim, int rational, unsigned seed, double end = 3.0)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-2.0, 2.0), weight(0.5, 2.0);
        // End knots are repeated as often as the degree, three times, not degree plus one. A
        // spline of degree m with n spans thus takes n + 2m - 1 knots and m + n control points:
        // here 8 and 6.
        const double knots[8] = {0, 0, 0, end / 3, 2 * end / 3, end, end, end};
        std::vector<double> P;
        for (int i = 0; i < 6; ++i) {
            for (int k = 0; k < dim; ++k)
                P.push_back(value(random));
            // The weight follows the coordinates of its point and is drawn from the same
            // generator, so the rational and polynomial cubics of one seed differ in their
            // coordinates too.
            if (rational)
                P.push_back(weight(random));
        }
        return array(3, 3, knots, P.data(), dim, rational);
    }
    ag_spline* kept(ag_spline* bs) { return keep(bs); }
    static std::vector<double> at(ag_spline* bs, double t)
    {
        std::vector<double> p(bs->dim);
        EXPECT_EQ(ag_eval_bs_0(t, bs, p.data()), 0);
        return p;
    }
};

// Each output is a sum of products of one component of a and one of b. With q as both factors and
// arg 3, the outputs are 3 q0 q1 and q0 squared, the values checked at the end of the parameter
// loop.
void agBsArithCaller(const double* a, const double* b, int arg, double* out)
{
    out[0] = arg * a[0] * b[1];
    out[1] = a[1] - a[1] + b[0] * a[0];
}

TEST_F(agBsArithTest, ProductsAtRandomParameters)
{
    for (int rational = 0; rational < 2; ++rational) {
        SCOPED_TRACE(rational);
        ag_spline* s = cubic(1, rational, 1);
        ag_spline* u = cubic(3, rational, 2);
        // Rational exactly when u is not, so the dot, cross and coordinate products mix a
        // polynomial factor with a rational one in both passes.
        ag_spline* v = cubic(3, 1 - rational, 3);
        // A quadratic factor on other knots.
        const double qk[7] = {0, 0, 1.5, 2, 2.5, 3, 3};
        const double qp[12] = {1, 2, -1, 0, 0.5, 1, 2, -2, 1, 1, -1, 0.5};
        ag_spline* q = array(2, 4, qk, qp, 2);
        ag_spline* scaled = kept(ag_bs_times_bs(u, s)); // the scalar factor second: swapped
        ag_spline* dot = kept(ag_bs_mult_bs(u, v, AG_MULT_DOT, nullptr, 0, 0));
        ag_spline* cross = kept(ag_bs_mult_bs(u, v, AG_MULT_CROSS, nullptr, 0, 0));
        ag_spline* coords = kept(ag_bs_mult_bs(u, v, AG_MULT_COORDS, nullptr, 0, 0));
        // The 3 is handed to the callback as arg; the 2 is the number of coordinates it writes.
        ag_spline* caller = kept(ag_bs_mult_bs(q, q, AG_MULT_CALLER, agBsArithCaller, 3, 2));
        ASSERT_TRUE(scaled && dot && cross && coords && caller);
        EXPECT_EQ(scaled->dim, 3);
        EXPECT_EQ(dot->dim, 1);
        EXPECT_EQ(cross->dim, 3);
        // Degrees add in a product: 3 + 3 here, and 2 + 2 for q times itself.
        EXPECT_EQ(scaled->m, 6);
        EXPECT_EQ(caller->m, 4);
        EXPECT_EQ(scaled->next, nullptr);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> parameter(0.0, 3.0);
        // Random parameters fall inside the spans as well as near the knots, so a product that
        // matched only at the knots would fail.
        for (int i = 0; i < 500; ++i) {
            const double t = parameter(random);
            const std::vector<double> S = at(s, t), U = at(u, t), V = at(v, t), Q = at(q, t);
            const std::vector<double> sc = at(scaled, t), d = at(dot, t), c = at(cross, t), k = at(coords, t),
                                      r = at(caller, t);
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(sc[j], S[0] * U[j], 1e-10);
                EXPECT_NEAR(k[j], U[j] * V[j], 1e-10);
            }
            EXPECT_NEAR(d[0], U[0] * V[0] + U[1] * V[1] + U[2] * V[2], 1e-10);
            EXPECT_NEAR(c[0], U[1] * V[2] - U[2] * V[1], 1e-10);
            EXPECT_NEAR(c[1], U[2] * V[0] - U[0] * V[2], 1e-10);
            EXPECT_NEAR(c[2], U[0] * V[1] - U[1] * V[0], 1e-10);
            EXPECT_NEAR(r[0], 3 * Q[0] * Q[1], 1e-10);
            EXPECT_NEAR(r[1], Q[0] * Q[0], 1e-10);
        }
    }
}

TEST_F(agBsArithTest, FactorsThatDoNotFit)
{
    // Each call breaks one rule and must answer null: a plain product needs a scalar factor, dot
    // and sum need equal dimensions, cross needs three coordinates, a caller product needs at
    // least one output, and a reciprocal needs a scalar spline.
    ag_spline* u = cubic(3, 0, 1);
    ag_spline* w = cubic(2, 0, 2);
    EXPECT_EQ(ag_bs_times_bs(u, w), nullptr);
    EXPECT_EQ(ag_bs_mult_bs(u, w, AG_MULT_DOT, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ag_bs_mult_bs(w, w, AG_MULT_CROSS, nullptr, 0, 0), nullptr);
    EXPECT_EQ(ag_bs_mult_bs(u, u, AG_MULT_CALLER, agBsArithCaller, 0, 0), nullptr);
    EXPECT_EQ(ag_bs_add_bs(u, w, 1, nullptr, 0), nullptr);
    EXPECT_EQ(ag_bs_invert(u), nullptr);
    EXPECT_EQ(ag_bs_mult_bs(nullptr, u, AG_MULT_SCALAR, nullptr, 0, 0), nullptr);
}

TEST_F(agBsArithTest, BezierProductDomains)
{
    const double k01[6] = {0, 0, 0, 1, 1, 1}, k12[6] = {1, 1, 1, 2, 2, 2};
    const double P[4] = {1, 2, 0, 1};
    ag_spline* a = array(3, 1, k12, P, 1);
    ag_spline* b = array(3, 1, k12, P, 1);
    ag_spline* c = array(3, 1, k01, P, 1);
    // Factors that share the domain [1, 2] keep it in the product; with the unlike domains [1, 2]
    // and [0, 1] the result lies on [0, 1].
    ag_spline* same = kept(ag_bs_times_bs(a, b));
    ag_spline* other = kept(ag_bs_times_bs(a, c));
    ASSERT_TRUE(same && other);
    EXPECT_EQ(*same->node0->t, 1.0);
    EXPECT_EQ(*same->noden->t, 2.0);
    EXPECT_EQ(*other->node0->t, 0.0);
    EXPECT_EQ(*other->noden->t, 1.0);
    // a and b have the same control points, so the expected value is the square of a.
    EXPECT_NEAR(at(same, 1.25)[0], at(a, 1.25)[0] * at(a, 1.25)[0], 1e-12);
}

TEST_F(agBsArithTest, SumsAndDifferences)
{
    // Pass 0 pairs a polynomial cubic with a line, pass 1 a rational cubic with the line, and pass
    // 2 a polynomial cubic with a rational one.
    for (int rational = 0; rational < 3; ++rational) {
        SCOPED_TRACE(rational);
        ag_spline* a = cubic(2, rational == 1, 7);
        // A straight line raised first (then refined onto the cubic's knots).
        const double lk[2] = {0, 3};
        const double lp[4] = {-1, 1, 2, 0.5};
        ag_spline* line = rational == 2 ? cubic(2, 1, 8) : array(1, 1, lk, lp, 2);
        ag_spline* sum = kept(ag_bs_add_bs(a, line, 1, nullptr, 0));
        ag_spline* diff = kept(ag_bs_minus_bs(a, line));
        // The lower-degree operand comes first here, so degree raising and knot refinement have to
        // work on either side, and a swapped sign would show.
        ag_spline* back = kept(ag_bs_minus_bs(line, a));
        ag_spline* self = kept(ag_bs_minus_bs(a, a));
        ASSERT_TRUE(sum && diff && back && self);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> parameter(0.0, 3.0);
        for (int i = 0; i < 500; ++i) {
            const double t = parameter(random);
            const std::vector<double> A = at(a, t), L = at(line, t), s = at(sum, t), d = at(diff, t),
                                      e = at(back, t), z = at(self, t);
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(s[k], A[k] + L[k], 1e-10);
                EXPECT_NEAR(d[k], A[k] - L[k], 1e-10);
                EXPECT_NEAR(e[k], L[k] - A[k], 1e-10);
                EXPECT_NEAR(z[k], 0.0, 1e-12);
            }
        }
    }
    // The difference of a polynomial spline and itself: every control point zero.
    ag_spline* a = cubic(2, 0, 9);
    // Equal doubles subtract to exactly zero, so the control points are compared without a
    // tolerance, unlike the evaluated values above.
    ag_spline* zero = kept(ag_bs_minus_bs(a, a));
    for (const ag_cnode* p = zero->node0; p; p = p->next) {
        EXPECT_EQ(p->Pw[0], 0.0);
        EXPECT_EQ(p->Pw[1], 0.0);
    }
}

TEST_F(agBsArithTest, Reciprocals)
{
    const double k[3] = {0, 1, 2};
    const double two[3] = {2, 2, 2};
    ag_spline* c = array(1, 2, k, two, 1);
    ag_spline* half = kept(ag_bs_invert(c));
    ASSERT_NE(half, nullptr);
    // The reciprocal is a rational spline with numerator 1 and the old value as weight: control
    // values 1 and 2 evaluate to 0.5.
    EXPECT_EQ(half->rat, -1);
    for (const ag_cnode* p = half->node0; p; p = p->next) {
        EXPECT_EQ(p->Pw[0], 1.0);
        EXPECT_EQ(p->Pw[1], 2.0);
    }
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.0})
        EXPECT_DOUBLE_EQ(at(half, t)[0], 0.5);
    for (int rational = 0; rational < 2; ++rational) {
        ag_spline* f = cubic(1, rational, 21);
        // Lifts every control value to at least 3. With positive weights the spline then cannot
        // reach zero, and its reciprocal stays finite.
        for (ag_cnode* p = f->node0; p; p = p->next)
            p->Pw[0] = 3.0 + std::abs(p->Pw[0]);
        ag_spline* inv = kept(ag_bs_invert(f));
        for (double t : {0.1, 0.9, 1.5, 2.99})
            EXPECT_NEAR(at(inv, t)[0] * at(f, t)[0], 1.0, 1e-12);
    }
}

TEST_F(agBsArithTest, FirstDerivativeContinuity)
{
    ag_spline* smooth = cubic(2, 0, 3);
    // With a last argument of 1 the tolerance is an angle, and a right angle is refused with -2. A
    // negative tolerance gives -2 as well, and an unknown last argument gives -3.
    EXPECT_EQ(ag_q_bs_c1(smooth, 0.1, 1), 1);
    EXPECT_EQ(ag_q_bs_c1(smooth, M_PI / 2, 1), -2);
    EXPECT_EQ(ag_q_bs_c1(smooth, 0.1, 2), -3);
    EXPECT_EQ(ag_q_bs_c1(smooth, -1.0, 0), -2);
    EXPECT_EQ(ag_q_bs_c1(smooth, 0.0, 0), 1);
    EXPECT_EQ(ag_q_bs_c1(smooth, 0.0, -1), 1);
    // A corner at t = 1 (knot of multiplicity 3): a square's two sides.
    const double ck[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    // The knot at 1 is as multiple as the degree, so only position is continuous there. The
    // derivative jumps from 3 (1, 0) to 3 (0, 1).
    const double cp[14] = {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3, 3};
    ag_spline* corner = array(3, 4, ck, cp, 2);
    // The query keeps its place in node: it leaves it on the break it found, here t = 1. Clearing
    // it makes the next query start afresh.
    corner->node = nullptr;
    EXPECT_EQ(ag_q_bs_c1(corner, 0.0, 0), 0);
    ASSERT_NE(corner->node, nullptr);
    EXPECT_EQ(*corner->node->t, 1.0);
    corner->node = nullptr;
    EXPECT_EQ(ag_q_bs_c1(corner, 0.1, 1), 0);
    // Collinear tangents of different lengths: continuous in direction only.
    const double lp[14] = {0, 0, 1, 0, 2, 0, 3, 0, 5, 0, 7, 0, 9, 0};
    // The derivative is 3 (3 - 2) = 3 before the knot and 3 (5 - 3) = 6 after it, both along x.
    // Comparing vectors finds a break; comparing angles does not.
    ag_spline* kink = array(3, 4, ck, lp, 2);
    kink->node = nullptr;
    EXPECT_EQ(ag_q_bs_c1(kink, 0.0, 0), 0);
    kink->node = nullptr;
    EXPECT_EQ(ag_q_bs_c1(kink, 0.01, 1), 1);
    // A node outside the domain.
    kink->node = kink->noden;
    EXPECT_EQ(ag_q_bs_c1(kink, 0.0, 0), -1);
}

TEST_F(agBsArithTest, DerivativesAtRandomParameters)
{
    const double lk[4] = {0, 1, 2, 3};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // A smooth cubic, a rational cubic, a degree-1 spline with one slope.
        const double slope[8] = {0, 0, 1, 2, 2, 4, 3, 6};
        ag_spline* bs = kind == 2 ? array(1, 3, lk, slope, 2) : cubic(2, kind, 31);
        ag_spline* d = kept(ag_bs_der(bs));
        ASSERT_NE(d, nullptr);
        // No slope jumps at an interior knot in any of the three cases, so the derivative stays a
        // single piece.
        EXPECT_EQ(d->next, nullptr);
        EXPECT_EQ(d->rat, kind == 1 ? -1 : 0);
        std::mt19937 random(13);
        std::uniform_real_distribution<double> parameter(0.0, 3.0);
        for (int i = 0; i < 500; ++i) {
            const double t = parameter(random);
            double p[2], d1[2];
            ASSERT_EQ(ag_eval_bs_1(t, bs, p, d1), 0);
            const std::vector<double> q = at(d, t);
            EXPECT_NEAR(q[0], d1[0], 1e-10);
            EXPECT_NEAR(q[1], d1[1], 1e-10);
        }
    }
}

TEST_F(agBsArithTest, DerivativeOfACornerIsTwoPieces)
{
    const double ck[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const double cp[14] = {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3, 3};
    ag_spline* corner = array(3, 4, ck, cp, 2);
    ag_spline* d = ag_bs_der(corner);
    ASSERT_NE(d, nullptr);
    // The link is read before the pieces are handed to keep, which is done for each of them
    // separately.
    ag_spline* second = d->next;
    ASSERT_NE(second, nullptr);
    keep(d);
    keep(second);
    EXPECT_EQ(second->prev, d);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(d->m, 2);
    EXPECT_EQ(second->m, 2);
    EXPECT_EQ(*d->noden->t, 1.0);
    EXPECT_EQ(*second->node0->t, 1.0);
    // Control points one unit apart along each side make the derivative constant there: degree 3
    // times the unit step.
    EXPECT_NEAR(at(d, 0.5)[0], 3.0, 1e-12);
    EXPECT_NEAR(at(d, 0.5)[1], 0.0, 1e-12);
    EXPECT_NEAR(at(second, 1.5)[0], 0.0, 1e-12);
    EXPECT_NEAR(at(second, 1.5)[1], 3.0, 1e-12);
}

TEST_F(agBsArithTest, DerivativeOfAConicArc)
{
    // A quarter circle: weights 1, sqrt(1/2), 1.
    const double k[4] = {0, 0, 1, 1};
    const double r = std::sqrt(0.5);
    const double P[9] = {1, 0, 1, 1, 1, r, 0, 1, 1};
    ag_spline* arc = array(2, 1, k, P, 2, 1);
    ag_spline* d = kept(ag_bs_der(arc));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rat, -1);
    // By the quotient rule the denominator is the squared weight function, and squaring degree 2
    // gives degree 4.
    EXPECT_EQ(d->m, 4);
    // The weights are the square of the arc's weight function (1, r, 1): its Bezier coefficients.
    const double w2[5] = {1, r, (1 + 2 * r * r) / 3, r, 1};
    int i = 0;
    for (const ag_cnode* p = d->node0; p && p->Pw && i < 5; p = p->next, ++i)
        EXPECT_NEAR(p->Pw[2], w2[i], 1e-14);
    // Without this count a derivative with too few control points would end the loop early and
    // pass.
    EXPECT_EQ(i, 5);
    for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        double p[2], d1[2];
        ag_eval_bs_1(t, arc, p, d1);
        EXPECT_NEAR(at(d, t)[0], d1[0], 1e-12);
        EXPECT_NEAR(at(d, t)[1], d1[1], 1e-12);
    }
}

TEST_F(agBsArithTest, FailedAllocationsLoseNothing)
{
    ag_spline* f = cubic(1, 1, 41);
    ag_spline* g = cubic(1, 0, 42);
    const double ck[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const double cp[21] = {0, 0, 1, 1, 0, 2, 2, 0, 1, 3, 0, 1, 3, 1, 1, 3, 2, 0.5, 3, 3, 1};
    // Rational and with a corner, so its derivative has to build several splines and can fail with
    // some of them already made.
    ag_spline* corner = array(3, 4, ck, cp, 2, 1);
    // The stores are set up (their clean-ups registered) before any allocation fails.
    ag_spline* warm = ag_bs_times_bs(f, g);
    ag_db_bs(&warm);
    // Each operation with the k-th allocation failing, until one runs through: a null answer or a
    // whole one, nothing leaked (LSan) and nothing freed twice (ASan).
    for (int op = 0; op < 5; ++op) {
        SCOPED_TRACE(op);
        bool whole = false;
        for (int k = 0; k < 4000 && !whole; ++k) {
            agTestCountingAllocator counting;
            counting.failAfter(k);
            ag_spline* r = nullptr;
            ag_bspt* zeros = nullptr;
            switch (op) {
            case 0: r = ag_bs_times_bs(f, g); break;
            case 1: r = ag_bs_minus_bs(f, g); break;
            case 2: r = ag_bs_der(corner); break;
            case 3: r = ag_bs_invert(f); break;
            default: zeros = ag_zeros_bs_tol(g, 1e-12); break;
            }
            // An operation that made fewer than k allocations never came to the failing one, so
            // its answer must be complete.
            whole = counting.allocations() < k;
            // Operation 4 delivers its answer in zeros and leaves r null, so it is excluded here.
            if (whole && op < 4) {
                EXPECT_NE(r, nullptr);
            }
            // A derivative can be a chain of pieces; next is saved first because ag_db_bs releases
            // the piece that holds it.
            while (r) {
                ag_spline* next = r->next;
                ag_db_bs(&r);
                r = next;
            }
            ag_db_bspt(&zeros);
        }
        // Fails if the cap of 4000 rounds ended the loop before the operation once ran through.
        EXPECT_TRUE(whole);
    }
    ag_Bez_free();
    ag_free_box_store();
}

} // namespace
