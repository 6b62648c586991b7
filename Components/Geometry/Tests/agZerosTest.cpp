#include "agZeros.h"

#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

class agZerosTest : public agSplineFixture {
protected:
    void TearDown() override
    {
        ag_db_bspt(&m_list);
        agSplineFixture::TearDown();
    }
    // The zero list of the function, kept for the tear-down, as a vector.
    std::vector<ag_bspt> zeros(ag_spline* bs, double tol = -1.0)
    {
        ag_db_bspt(&m_list);
        m_list = tol < 0.0 ? ag_zeros_bs(bs) : ag_zeros_bs_tol(bs, tol);
        std::vector<ag_bspt> out;
        for (const ag_bspt* r = m_list; r; r = r->next) {
            if (r->next) {
                EXPECT_EQ(r->next->prev, r);
            }
            out.push_back(*r);
        }
        return out;
    }
    ag_bspt* m_list = nullptr;
};

struct agZerosExpected {
    double t;
    int tangency, before, after, position, isolated;
};

void agZerosExpectRecords(const std::vector<ag_bspt>& got, const std::vector<agZerosExpected>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].t, want[i].t, 1e-12);
        EXPECT_EQ(got[i].tangency, want[i].tangency);
        EXPECT_EQ(got[i].signBefore, want[i].before);
        EXPECT_EQ(got[i].signAfter, want[i].after);
        EXPECT_EQ(got[i].position, want[i].position);
        EXPECT_EQ(got[i].isolated, want[i].isolated);
    }
}

TEST_F(agZerosTest, NullAndEmpty)
{
    EXPECT_EQ(ag_zeros_bs(nullptr), nullptr);
    EXPECT_EQ(ag_zeros_bs_tol(nullptr, 1e-3), nullptr);
    ag_bspt* none = nullptr;
    EXPECT_EQ(ag_db_bspt(&none), 1);
    EXPECT_EQ(ag_db_bspt(nullptr), 1);
}

TEST_F(agZerosTest, FunctionsWithKnownZeros)
{
    const double k3[6] = {0, 0, 0, 1, 1, 1};
    const double k1a[2] = {2, 4};
    const double k1b[3] = {0, 1, 2};
    const double k2[7] = {0, 0, 1, 2, 3, 4, 4};
    // Within tol everywhere: the domain ends, tangency 2.
    const double flat[4] = {1e-12, -1e-12, 2e-12, 0};
    agZerosExpectRecords(zeros(array(3, 1, k3, flat, 1)), {{0, 2, 0, 0, -2, 0}, {1, 2, 0, 0, 2, 0}});
    // All coefficients well above tol: none.
    const double high[4] = {1, 0.5, 2, 3};
    EXPECT_TRUE(zeros(array(3, 1, k3, high, 1)).empty());
    // (2s - 1)^2 (s + 1): an exact double root, equal signs, tangency 1.
    const double dbl[4] = {1, 0, -1, 2};
    agZerosExpectRecords(zeros(array(3, 1, k3, dbl, 1)), {{0.5, 1, 1, 1, 0, 1}});
    // A line crossing in the middle of its span on [2, 4].
    const double line[2] = {-1, 1};
    agZerosExpectRecords(zeros(array(1, 1, k1a, line, 1)), {{3, 0, -1, 1, 0, 1}});
    // A crossing exactly at the interior knot: one record there.
    const double atKnot[3] = {-1, 0, 1};
    agZerosExpectRecords(zeros(array(1, 2, k1b, atKnot, 1)), {{1, 0, -1, 1, 1, 1}});
    // s^3: value and both derivatives vanish at the start, sign before unknown.
    const double cube[4] = {0, 0, 0, 1};
    agZerosExpectRecords(zeros(array(3, 1, k3, cube, 1)), {{0, 2, -99, 1, -2, 1}});
    // Zero on two adjacent spans: one interval.
    const double gap[6] = {1, 0, 0, 0, 0, 1};
    agZerosExpectRecords(zeros(array(2, 4, k2, gap, 1)), {{1, 2, 0, 0, -1, 0}, {3, 2, 0, 0, 1, 0}});
    // Two crossings in two different spans of a quadratic spline.
    const double wave[6] = {1, -1, -1, 1, 1, -1};
    const std::vector<ag_bspt> w = zeros(array(2, 4, k2, wave, 1));
    ASSERT_EQ(w.size(), 3u);
    for (const ag_bspt& r : w) {
        EXPECT_EQ(r.tangency, 0);
        EXPECT_EQ(r.signBefore, -r.signAfter);
    }
}

// A zero at an interior knot is found twice, at the end of the span before it and at the start
// of the span after it. It is kept as one record (the earlier side's position, the sign after
// from the later span): the singular-branch search makes one branch per isolated record, and
// two records would give it the same branch twice, each with a sign left unknown (-99) and so no
// crossing, where the function does cross.
TEST_F(agZerosTest, AZeroAtAnInteriorKnotIsOneRecordWithTheSignsOfBothSides)
{
    // (t - 1)^3 on [0, 2] with a triple knot at 1: value, first and second derivatives vanish at
    // the knot; one crossing from below.
    const double triple[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const double cube[7] = {-1, 0, 0, 0, 0, 0, 1};
    agZerosExpectRecords(zeros(array(3, 4, triple, cube, 1)), {{1, 2, -1, 1, 1, 1}});
    // The same touching from above on both sides: -(t - 1)^2 pieces, signs -1 and -1.
    const double touch[7] = {-1, 0, 0, 0, 0, 0, -1};
    agZerosExpectRecords(zeros(array(3, 4, triple, touch, 1)), {{1, 2, -1, -1, 1, 1}});
}

TEST_F(agZerosTest, RationalFunctionKeepsSignsOfItsValue)
{
    // (x, w) pairs: the value x changes sign between the second and third points.
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    const double P[8] = {-1, 1, -0.5, 4, 0.5, 0.25, 1, 1};
    const std::vector<ag_bspt> r = zeros(array(3, 1, knots, P, 1, 1));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].signBefore, -1);
    EXPECT_EQ(r[0].signAfter, 1);
    double v = 1;
    EXPECT_EQ(ag_eval_bs_0(r[0].t, m_splines.back(), &v), 0);
    EXPECT_NEAR(v, 0.0, 1e-12);
}

TEST_F(agZerosTest, BezierRootsFromKnownRoots)
{
    EXPECT_EQ(ag_Bez_root_step_limit(), 63);
    // Bezier coefficients of prod (s - r_i) by blossoming: the symmetric means of the roots.
    const std::vector<std::vector<double>> cases = {{0.2, 0.5, 0.9}, {0.1, 0.35, 0.6, 0.95}, {0.3}, {0.25, 0.75},
                                                    {0.05, 0.2, 0.4, 0.55, 0.7, 0.99},
                                                    // Above degree 10 the finder's work space comes from the heap.
                                                    {0.04, 0.12, 0.2, 0.28, 0.36, 0.44, 0.52, 0.6, 0.68, 0.76, 0.84,
                                                     0.92}};
    for (const std::vector<double>& known : cases) {
        const int n = static_cast<int>(known.size());
        // Power coefficients, then Bezier by c_i = sum_j C(i, j) / C(n, j) a_j.
        std::vector<double> a(n + 1, 0.0);
        a[0] = 1;
        for (int k = 0; k < n; ++k)
            for (int j = k + 1; j >= 0; --j)
                a[j] = (j > 0 ? a[j - 1] : 0.0) - known[k] * a[j];
        std::vector<double> c(n + 1, 0.0), roots(n + 1);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= i; ++j)
                c[i] += AG_binom[i][j] / AG_binom[n][j] * a[j];
        ASSERT_EQ(ag_Bez_roots(c.data(), n, roots.data()), n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(roots[i], known[i], n > 6 ? 1e-8 : 1e-10);
    }
    // Straight lines answer only a root inside [0, 1].
    const double away[2] = {1, 2}, ends[2] = {3, 0};
    double r[2];
    EXPECT_EQ(ag_Bez_roots(away, 1, r), 0);
    ASSERT_EQ(ag_Bez_roots(ends, 1, r), 1);
    EXPECT_EQ(r[0], 1.0);
}

// Each allocation of the search failing in turn, until one call runs through: the whole list, or
// null with error 1; never a shorter list, nor a null that reads as a function without zeros.
// The cases reach every allocation: the records of a function zero everywhere, the working copy,
// the span Bezier from the store and the records of a spline of several spans, and the work
// space of degree 12 (the root finder's too).
TEST_F(agZerosTest, FailedAllocationIsReportedNotReadAsNoZero)
{
    const double k3[6] = {0, 0, 0, 1, 1, 1};
    const double flat[4] = {1e-12, -1e-12, 2e-12, 0};
    const double k2[7] = {0, 0, 1, 2, 3, 4, 4};
    const double wave[6] = {1, -1, -1, 1, 1, -1};
    std::vector<double> k12(12, 0.0), alternating;
    k12.push_back(1.0);
    k12.insert(k12.end(), 12, 2.0);
    for (int i = 0; i < 14; ++i)
        alternating.push_back(i % 2 ? -1.0 : 1.0);
    struct Case {
        const char* name;
        ag_spline* bs;
    };
    const Case cases[] = {{"zero everywhere", array(3, 1, k3, flat, 1)},
                          {"quadratic of four spans", array(2, 4, k2, wave, 1)},
                          {"degree 12 of two spans", array(12, 2, k12.data(), alternating.data(), 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int err = -1;
        const std::vector<ag_bspt> reference = zeros(c.bs);
        ASSERT_FALSE(reference.empty());
        ag_db_bspt(&m_list);
        bool whole = false;
        for (int n = 0; n < 400 && !whole; ++n) {
            SCOPED_TRACE(n);
            agTestCountingAllocator counting;
            agTestCountingAllocator::failAfter(n);
            err = -1;
            ag_bspt* list = ag_zeros_bs(c.bs, &err);
            agTestCountingAllocator::failAfter(-1);
            whole = agTestCountingAllocator::allocations() < n;
            if (list) {
                EXPECT_EQ(err, 0);
                std::vector<ag_bspt> got;
                for (const ag_bspt* r = list; r; r = r->next)
                    got.push_back(*r);
                ASSERT_EQ(got.size(), reference.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].t, reference[i].t);
                    EXPECT_EQ(got[i].position, reference[i].position);
                    EXPECT_EQ(got[i].signAfter, reference[i].signAfter);
                }
            } else {
                EXPECT_EQ(err, 1);
                EXPECT_FALSE(whole);
            }
            ag_db_bspt(&list);
        }
        EXPECT_TRUE(whole);
        // A call without the error pointer still answers (null on failure).
        agTestCountingAllocator counting;
        agTestCountingAllocator::failAfter(0);
        ag_bspt* none = ag_zeros_bs_tol(c.bs, 1e-9);
        agTestCountingAllocator::failAfter(-1);
        EXPECT_EQ(none, nullptr);
        ag_db_bspt(&none);
    }
}

TEST_F(agZerosTest, RandomFunctionsAgreeWithADenseSignScan)
{
    std::mt19937 random(97);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    const int spans = 6, samples = 6000;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const int m = trial % 40 == 39 ? 12 : 1 + trial % 5;
        std::vector<double> knots, P;
        for (int i = 0; i < m; ++i)
            knots.push_back(0);
        for (int i = 1; i < spans; ++i)
            knots.push_back(i);
        for (int i = 0; i < m; ++i)
            knots.push_back(spans);
        for (int i = 0; i < spans + m; ++i)
            P.push_back(coefficient(random));
        ag_spline* bs = array(m, spans, knots.data(), P.data(), 1);
        const std::vector<ag_bspt> found = zeros(bs, 1e-12);
        for (std::size_t i = 0; i + 1 < found.size(); ++i)
            EXPECT_LT(found[i].t, found[i + 1].t);
        for (const ag_bspt& r : found) {
            double v = 0;
            ag_eval_bs_0(r.t, bs, &v);
            EXPECT_LE(std::abs(v), 1e-9);
        }
        double previous = 0;
        ag_eval_bs_0(0.0, bs, &previous);
        for (int k = 1; k <= samples; ++k) {
            const double t0 = spans * double(k - 1) / samples, t1 = spans * double(k) / samples;
            double v = 0;
            ag_eval_bs_0(t1, bs, &v);
            if ((previous < 0 && v > 0) || (previous > 0 && v < 0)) {
                bool seen = false;
                for (const ag_bspt& r : found)
                    seen = seen || (r.t >= t0 - 1e-9 && r.t <= t1 + 1e-9 && r.signBefore == (previous > 0 ? 1 : -1) &&
                                    r.signAfter == (v > 0 ? 1 : -1));
                EXPECT_TRUE(seen) << "sign change in [" << t0 << ", " << t1 << "]";
            }
            previous = v;
        }
        ag_db_bspt(&m_list);
        EXPECT_EQ(m_list, nullptr);
    }
}

} // namespace
