/*
 * Tests raising the degree of splines and bringing two splines to a common degree, domain and set
 * of knots. The main measure is shape: points are sampled before and after a change and must agree
 * within a tolerance. Samples are placed by their fraction of the domain, so the comparison still
 * holds when the domain itself has been rescaled. Exact control points, knot multiplicities, span
 * counts and answer codes are checked beside that.
 */
#include "agCurveObjects.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agDegreeTest : public agSplineFixture {
protected:
    ag_spline* cubic()
    {
        // A spline of degree m with n spans takes 2m + n - 1 knots, the end knots m times each,
        // and m + n points: here 8 knots and 6 points.
        static const double knots[8] = {0, 0, 0, 1, 2, 3, 3, 3};
        static const double P[12] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1};
        return array(3, 3, knots, P, 2);
    }
    // count must be at least 2, because the step divides by count - 1; the first sample then falls
    // on the start and the last on the end of the domain. The buffer p limits dim to 4.
    static std::vector<double> degSamples(ag_spline* bs, int count)
    {
        std::vector<double> out;
        const double a = *bs->node0->t, b = *bs->noden->t;
        double p[4];
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(ag_eval_bs_0(a + (b - a) * i / (count - 1), bs, p), 0);
            out.insert(out.end(), p, p + bs->dim);
        }
        return out;
    }
    static void degExpectNear(const std::vector<double>& a, const std::vector<double>& b, double tol)
    {
        // An ASSERT in a helper leaves only the helper, so the calling test goes on after a
        // mismatch.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], tol) << i;
    }
};

TEST_F(agDegreeTest, RaisedCubicHasTheExactElevatedPoints)
{
    ag_spline* bs = cubic();
    const std::vector<double> before = degSamples(bs, 1000);
    ag_spline* up = keep(ag_bs_deg_up(bs));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->m, 4);
    // Raising the degree doubles the inner knots 1 and 2 to keep the smoothness there. Spans
    // between equal knots are counted too, so four inner knots give n = 5 and 4 + 5 = 9 points.
    EXPECT_EQ(up->n, 5);
    // Exact degree elevation (collocation in rationals): knots 0^5 1^2 2^2 3^5.
    const double expected[9][2] = {{0, 0},           {3. / 4, 3. / 2}, {5. / 4, 5. / 4},
                                   {47. / 24, -7. / 24}, {5. / 2, 1},     {73. / 24, 55. / 24},
                                   {15. / 4, 3. / 4}, {17. / 4, 1. / 4}, {5, 1}};
    int i = 0;
    for (ag_cnode* p = up->node0; p; p = p->next, ++i) {
        // Keeps a spline with too many points from reading past the table; the count after the
        // loop catches one with too few.
        ASSERT_LT(i, 9);
        EXPECT_NEAR(p->Pw[0], expected[i][0], 1e-14) << i;
        EXPECT_NEAR(p->Pw[1], expected[i][1], 1e-14) << i;
    }
    EXPECT_EQ(i, 9);
    EXPECT_EQ(ag_mlt_kn_bs(up->node0), 4);
    EXPECT_EQ(ag_mlt_kn_bs(up->node0->next), 2);
    degExpectNear(degSamples(up, 1000), before, 1e-13);
}

TEST_F(agDegreeTest, RationalSplineKeepsItsShape)
{
    static const double knots[6] = {0, 0, 1, 2, 3, 3};
    static const double W[15] = {0, 0, 1, 1, 2, 2, 3, -1, 0.5, 4, 1, 1.5, 5, 0, 1};
    ag_spline* bs = array(2, 3, knots, W, 2, 1);
    const std::vector<double> before = degSamples(bs, 500);
    // Works on the spline in place and raises it by three degrees in one call, unlike
    // ag_bs_deg_up, which returns a new spline.
    ASSERT_EQ(ag_set_deg_bs(bs, 5), 0);
    EXPECT_EQ(bs->m, 5);
    degExpectNear(degSamples(bs, 500), before, 1e-12);
}

// Degree 40 and 41 lie beyond any fixed working rows.
TEST_F(agDegreeTest, HighDegreeRaisesKeepTheirPoints)
{
    std::vector<double> P;
    for (int i = 0; i < 41; ++i) {
        P.push_back(i);
        P.push_back(std::sin(0.3 * i));
        P.push_back(std::cos(0.2 * i));
    }
    // One span of degree 40 takes 40 + 1 = 41 points.
    ag_spline* bs = array(40, 1, nullptr, P.data(), 3);
    ASSERT_NE(bs, nullptr);
    const std::vector<double> before = degSamples(bs, 200);
    ASSERT_EQ(ag_set_deg_bs(bs, 42), 0);
    EXPECT_EQ(bs->m, 42);
    degExpectNear(degSamples(bs, 200), before, 1e-9);
}

TEST_F(agDegreeTest, SetDegreeAnswers)
{
    ag_spline* bs = cubic();
    ag_cnode* node0 = bs->node0;
    EXPECT_EQ(ag_set_deg_bs(bs, 3), 0);
    // Asking for the degree the spline already has must leave its nodes as they are, not rebuild
    // them.
    EXPECT_EQ(bs->node0, node0);
    EXPECT_EQ(ag_set_deg_bs(bs, 2), -1);
    EXPECT_EQ(ag_set_deg_bs(nullptr, 4), 2);
    EXPECT_EQ(ag_bs_deg_up(nullptr), nullptr);
}

TEST_F(agDegreeTest, FlagsMakeNegativeWeightsPositive)
{
    // The last number of each triple is the weight, and all three are negative.
    static const double W[9] = {0, 0, -1, 1, 1, -0.7, 2, 0, -1};
    ag_spline* bs = array(2, 1, nullptr, W, 2, 1);
    ag_set_flags_bs(bs);
    EXPECT_EQ(bs->ctype, AG_BEZIER);
    for (ag_cnode* p = bs->node0; p; p = p->next)
        EXPECT_GT(p->Pw[2], 0.0);
    static const double L[4] = {0, 0, 1, 1};
    ag_spline* line = array(1, 1, nullptr, L, 2);
    ag_set_flags_bs(line);
    EXPECT_EQ(line->ctype, AG_LINE);
}

TEST_F(agDegreeTest, CompatMapsBothDomainsOntoTheirMean)
{
    static const double kb[6] = {0, 0, 0, 2, 2, 2};
    static const double P[8] = {0, 0, 1, 1, 2, 0, 3, 1};
    ag_spline* a = array(2, 1, nullptr, P, 2);
    *a->node0->t = 0;
    *a->noden->t = 1;
    ag_spline* b = array(3, 1, kb, P, 2);
    const std::vector<double> sa = degSamples(a, 100), sb = degSamples(b, 100);
    // The domains [0, 1] and [0, 2] have the mean [0, 1.5], and a is also raised to the degree of
    // b. Both splines are changed, so both are compared with their earlier samples.
    ASSERT_EQ(ag_bs_compat(a, b), 0);
    EXPECT_EQ(a->m, 3);
    EXPECT_DOUBLE_EQ(*a->node0->t, 0.0);
    EXPECT_DOUBLE_EQ(*a->noden->t, 1.5);
    EXPECT_DOUBLE_EQ(*b->node0->t, 0.0);
    EXPECT_DOUBLE_EQ(*b->noden->t, 1.5);
    degExpectNear(degSamples(a, 100), sa, 1e-13);
    degExpectNear(degSamples(b, 100), sb, 1e-13);
    EXPECT_EQ(ag_bs_compat(nullptr, b), 1);
}

TEST_F(agDegreeTest, RefineTakesTheUnionOfKnots)
{
    struct Case {
        double knotA, knotB;
        int insertedEach;
    };
    // Knots 0.5e-10 apart count as one under AG_tol_knot, and nothing is inserted. With 0.5 and
    // 0.6 each spline receives the other's knot, so n goes from 2 to 3 in both.
    const Case cases[] = {{0.5, 0.5 + 0.5e-10, 0}, {0.5, 0.6, 1}};
    for (const Case& c : cases) {
        const double ka[7] = {0, 0, 0, c.knotA, 1, 1, 1};
        const double kb[7] = {0, 0, 0, c.knotB, 1, 1, 1};
        static const double P[10] = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0};
        ag_spline* a = array(3, 2, ka, P, 2);
        ag_spline* b = array(3, 2, kb, P, 2);
        const std::vector<double> sa = degSamples(a, 100), sb = degSamples(b, 100);
        ASSERT_EQ(ag_bs_kn_refine_eps(a, b, AG_tol_knot), 0);
        EXPECT_EQ(a->n, 2 + c.insertedEach) << c.knotB;
        EXPECT_EQ(b->n, 2 + c.insertedEach) << c.knotB;
        degExpectNear(degSamples(a, 100), sa, 1e-13);
        degExpectNear(degSamples(b, 100), sb, 1e-13);
    }
    ag_spline* a = cubic();
    // A missing spline and a negative tolerance get the same answer.
    EXPECT_EQ(ag_bs_kn_refine_eps(a, nullptr, 0.0), 1);
    EXPECT_EQ(ag_bs_kn_refine_eps(a, a, -1.0), 1);
}

TEST_F(agDegreeTest, MultiplicitiesAreMatched)
{
    static const double ka[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    static const double kb[7] = {0, 0, 0, 1, 2, 2, 2};
    static const double P[14] = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 2, 6, 1};
    ag_spline* a = array(3, 3, ka, P, 2);
    ag_spline* b = array(3, 2, kb, P, 2);
    const std::vector<double> sb = degSamples(b, 100);
    ASSERT_EQ(ag_bs_knmlt_compat_eps(a, b, AG_tol_knot), 0);
    // The knot 1 is double in a and single in b, so b receives it once more: n goes from 2 to 3
    // and the shape stays.
    EXPECT_EQ(b->n, 3);
    EXPECT_EQ(ag_mlt_kn_bs(b->node0->next), 2);
    degExpectNear(degSamples(b, 100), sb, 1e-13);
}

TEST_F(agDegreeTest, CompatWithAnEmptyDomainKeepsItsTolerance)
{
    static const double P[10] = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0};
    ag_spline* a = array(3, 2, nullptr, P, 2);
    ag_spline* b = array(3, 1, nullptr, P, 2);
    // b's domain collapsed to one value: the tolerance scale has no length to divide by.
    *b->noden->t = *b->node0->t;
    EXPECT_EQ(ag_bs_compat_eps(a, AG_tol_knot, b, AG_tol_knot), 0);
    // Starts at the leftmost node instead of node0 to take in the outer knots as well. A division
    // by the empty length would leave an infinity or a NaN in one of them.
    for (ag_spline* bs : {a, b})
        for (ag_cnode* p = ag_cnd_bs_left(bs); p; p = p->next)
            EXPECT_TRUE(std::isfinite(*p->t));
}

} // namespace
