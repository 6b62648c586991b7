/*
 * Builds curves from linked spline pieces, then joins, splits, reverses, copies and
 * re-parametrises them. Control points go through bezier or array into splines on the fixture's
 * kept list; ag_crv_bs wraps a spline or a linked chain in a curve, and own takes that curve over.
 * Shape checks sample at even steps before and after an operation and compare the two lists, so
 * the first samples have to be taken early: an operation may change its argument in place.
 * Ownership must follow along, because a spline held by a curve or used up by a merge would
 * otherwise be freed a second time at tear-down.
 */
#include "agCurveObjects.h"

#include "agBox.h"
#include "agCurve.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agSubStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Two lists decide who frees what: m_splines from the base fixture holds loose splines, m_owned
// holds curves together with their splines. A spline must be reachable from one of them only.
class agCurveObjectsTest : public agSplineFixture {
protected:
    // A curve owned by the test (the fixture frees it); the splines it holds leave the kept list.
    ag_curve* own(ag_curve* curve)
    {
        // The walk counts nbs steps instead of looking for a null next, because the pieces may
        // form a ring. Entries are set to null, not erased, so the list keeps its length while it
        // is being iterated.
        for (ag_spline*& bs : m_splines) {
            ag_spline* p = curve->bs0;
            for (int i = 0; i < curve->nbs; ++i, p = p->next)
                if (p == bs)
                    bs = nullptr;
        }
        m_owned.push_back(curve);
        return curve;
    }
    void TearDown() override
    {
        // Curves go first, taking their splines with them; the base class then handles what is
        // still on the kept list.
        for (ag_curve*& curve : m_owned)
            ag_db_crv(&curve);
        agSplineFixture::TearDown();
    }
    // Takes bs off the kept list without freeing it, for a spline that a merge has used up. Only
    // pointer values are compared, so bs may already be gone when this is called.
    ag_spline* release(ag_spline* bs)
    {
        for (ag_spline*& kept : m_splines)
            if (kept == bs)
                kept = nullptr;
        return bs;
    }
    // A clamped polynomial cubic Bezier from P over [a, b].
    ag_spline* bezier(const double* P, double a, double b, int rational = 0)
    {
        // One span of degree 3 needs 1 + 2*3 - 1 = 6 knots, three at either end; that multiplicity
        // makes the curve start and end on its first and last control points.
        const double knots[6] = {a, a, a, b, b, b};
        return array(3, 1, knots, P, 2, rational);
    }
    // Points at even steps over the curve's own domain, flattened to dim numbers per point. count
    // must be at least 2 because of the division by count - 1, and dim at most 3 because of p.
    // EXPECT is used since ASSERT cannot return from a function with a result.
    static std::vector<double> crvSamples(ag_curve* curve, int count)
    {
        double d[2];
        EXPECT_EQ(ag_dom_def_crv(curve, d), 0);
        std::vector<double> out;
        double p[3];
        for (int i = 0; i < count; ++i) {
            EXPECT_GE(ag_eval_crv_0(d[0] + (d[1] - d[0]) * i / (count - 1), curve, p), 0);
            out.insert(out.end(), p, p + curve->dim);
        }
        return out;
    }
    static std::vector<double> bsSamples(ag_spline* bs, int count)
    {
        std::vector<double> out;
        // The domain runs from node0 to noden; knots beyond those two only shape the ends and are
        // not sampled.
        const double a = *bs->node0->t, b = *bs->noden->t;
        double p[3];
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(ag_eval_bs_0(a + (b - a) * i / (count - 1), bs, p), 0);
            out.insert(out.end(), p, p + bs->dim);
        }
        return out;
    }
    static void crvExpectNear(const std::vector<double>& a, const std::vector<double>& b, double tol)
    {
        // The sizes are checked first, as b is indexed by a's length. A failed ASSERT leaves only
        // this helper, and the calling test carries on.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], tol) << i;
    }

    std::vector<ag_curve*> m_owned;
};

TEST_F(agCurveObjectsTest, CurveObjectTable)
{
    // A ends at (3, 0) where B starts, and B ends at (6, 0) where C starts, so the pieces can be
    // chained in this order.
    static const double A[8] = {0, 0, 1, 2, 2, 2, 3, 0};
    static const double B[8] = {3, 0, 4, -2, 5, -1, 6, 0};
    static const double C[8] = {6, 0, 7, 1, 8, 3, 9, 0};
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a ring of three continues its parameter",
         [&] {
             ag_spline* a = bezier(A, 0, 1);
             ag_spline* b = bezier(B, 10, 12);
             ag_spline* c = bezier(C, -5, -4);
             // The links are set in both directions before ag_crv_bs, which finds the pieces by
             // following them from a.
             a->next = b, b->next = c, c->next = a;
             a->prev = c, b->prev = a, c->prev = b;
             ag_curve* curve = own(ag_crv_bs(a));
             ASSERT_NE(curve, nullptr);
             EXPECT_EQ(curve->nbs, 3);
             EXPECT_EQ(curve->bs0, a);
             // Only the lengths 1, 2 and 1 of the given ranges survive: [0, 1] stays, [10, 12]
             // becomes [1, 3] and [-5, -4] becomes [3, 4].
             EXPECT_DOUBLE_EQ(*a->node0->t, 0.0);
             EXPECT_DOUBLE_EQ(*b->node0->t, 1.0);
             EXPECT_DOUBLE_EQ(*b->noden->t, 3.0);
             EXPECT_DOUBLE_EQ(*c->node0->t, 3.0);
             EXPECT_DOUBLE_EQ(*c->noden->t, 4.0);
         }},
        {"tmerge refuses ends 2e-6 apart and merges 1e-7 apart",
         [&] {
             for (double gap : {2e-6, 1e-7}) {
                 double moved[8];
                 for (int i = 0; i < 8; ++i)
                     moved[i] = B[i];
                 // Shifts only the y of the first control point, so the ends at the joint are
                 // exactly gap apart.
                 moved[1] += gap;
                 ag_spline* a = bezier(A, 0, 1);
                 ag_spline* b = bezier(moved, 1, 2);
                 ag_spline* bp = b;
                 const int result = ag_bs_tmerge(a, &bp);
                 // A refusal leaves both splines as they were, still on the kept list. A merge
                 // nulls bp, and b must then be released. The count 4 is one span from each side
                 // plus two empty spans inside the triple joint knot.
                 if (gap > 1e-6) {
                     EXPECT_EQ(result, -2);
                     EXPECT_EQ(bp, b);
                     EXPECT_EQ(a->n, 1);
                 } else {
                     EXPECT_EQ(result, AG_FORM_OPEN);
                     EXPECT_EQ(bp, nullptr);
                     release(b);
                     EXPECT_EQ(a->n, 4);
                 }
             }
         }},
        {"rational joint weights 2 and 1 merge keeping the shape",
         [&] {
             static const double WA[12] = {0, 0, 1, 1, 2, 3, 2, 1, 0.5, 3, 0, 2};
             static const double WB[12] = {3, 0, 1, 4, -2, 2, 5, -1, 0.7, 6, 0, 1};
             ag_spline* a = bezier(WA, 0, 1, 1);
             ag_spline* b = bezier(WB, 1, 2, 1);
             // Both pieces are sampled before the merge, since afterwards a covers [0, 2] and b is
             // used up. The joint appears twice in either list, as the end of one half and the
             // start of the next.
             const std::vector<double> sa = bsSamples(a, 250), sb = bsSamples(b, 250);
             ag_spline* bp = b;
             ASSERT_EQ(ag_bs_tmerge(a, &bp), AG_FORM_OPEN);
             release(b);
             std::vector<double> merged;
             double p[2];
             for (int i = 0; i < 250; ++i) {
                 ASSERT_EQ(ag_eval_bs_0(i / 249.0, a, p), 0);
                 merged.insert(merged.end(), p, p + 2);
             }
             for (int i = 0; i < 250; ++i) {
                 ASSERT_EQ(ag_eval_bs_0(1.0 + i / 249.0, a, p), 0);
                 merged.insert(merged.end(), p, p + 2);
             }
             std::vector<double> both = sa;
             both.insert(both.end(), sb.begin(), sb.end());
             crvExpectNear(merged, both, 1e-12);
         }},
        {"two clamped cubic Beziers merge to four spans, joint multiplicity 3",
         [&] {
             ag_spline* a = bezier(A, 0, 1);
             ag_spline* b = bezier(B, 1, 2);
             ag_spline* bp = b;
             ag_bs_merge_no_form(a, &bp);
             release(b);
             EXPECT_EQ(a->n, 4);
             // Multiplicity 3 equals the degree, which is what lets the merged spline keep an
             // arbitrary change of derivative at t = 1.
             EXPECT_EQ(ag_mlt_kn_bs(a->node0->next), 3);
             EXPECT_DOUBLE_EQ(*a->noden->t, 2.0);
         }},
        {"dir_rev keeps [2, 5], rev_dir gives [-5, -2]",
         [&] {
             for (bool keepDomain : {true, false}) {
                 ag_spline* a = bezier(A, 2, 4);
                 ag_spline* b = bezier(B, 4, 5);
                 link(a, b);
                 ag_curve* curve = own(ag_crv_bs(a));
                 const std::vector<double> before = crvSamples(curve, 101);
                 if (keepDomain)
                     ag_crv_dir_rev(curve);
                 else
                     ag_crv_rev_dir(curve);
                 double d[2];
                 ASSERT_EQ(ag_dom_def_crv(curve, d), 0);
                 // Reversing while keeping the domain maps t to 7 - t here, whereas rev_dir maps t
                 // to -t, so [2, 5] turns into [-5, -2]. Either way the last piece b becomes the
                 // first.
                 EXPECT_DOUBLE_EQ(d[0], keepDomain ? 2.0 : -5.0);
                 EXPECT_DOUBLE_EQ(d[1], keepDomain ? 5.0 : -2.0);
                 EXPECT_EQ(curve->bs0, b);
                 std::vector<double> after = crvSamples(curve, 101);
                 // The reversed sequence of points.
                 for (int i = 0; i < 101; ++i)
                     for (int k = 0; k < 2; ++k)
                         ASSERT_NEAR(after[2 * i + k], before[2 * (100 - i) + k], 1e-12);
             }
         }},
        {"split_bs_G1: a degree-1 corner splits once, simple cubic knots never",
         [&] {
             // The polygon turns by a right angle at (1, 0), its one inner knot, hence one split
             // and two pieces.
             static const double L[6] = {0, 0, 1, 0, 1, 1};
             ag_spline* corner = array(1, 2, nullptr, L, 2);
             ag_curve* c1 = own(ag_crv_bs(corner));
             EXPECT_EQ(ag_crv_split_bs_G1(c1), 1);
             EXPECT_EQ(c1->nbs, 2);
             EXPECT_EQ(ag_set_nbs(c1), 2);
             // The inner knots 1 and 2 are simple, so a cubic has continuous second derivatives
             // there and offers no place to split.
             static const double knots[8] = {0, 0, 0, 1, 2, 3, 3, 3};
             static const double P[12] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1};
             ag_curve* c2 = own(ag_crv_bs(array(3, 3, knots, P, 2)));
             EXPECT_EQ(ag_crv_split_bs_G1(c2), 0);
             EXPECT_EQ(c2->nbs, 1);
         }},
    };
    // An ASSERT inside a row returns from that row's lambda only, so the later rows still run; the
    // trace names the row that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// Degree raising is right only from a clamped start: an unclamped quadratic is clamped first.
TEST_F(agCurveObjectsTest, JoinedSplineRaisesAnUnclampedQuadraticWithoutChangingIt)
{
    // With degree 2 and three spans the domain is [-1, 2]; the knots -2 and 3 lie outside it,
    // which makes both ends unclamped.
    static const double uk[6] = {-2, -1, 0, 1, 2, 3};
    static const double Q[10] = {0, 0, 1, 1, 2, -1, 3, 1, 4, 0};
    ag_spline* quad = array(2, 3, uk, Q, 2);
    // A cubic continuing the quadratic's end point.
    double end[2];
    // The end has to be computed, because an unclamped curve does not reach its last control
    // point. With uniform knots it is the midpoint of the last two, (3, 1) and (4, 0), giving
    // (3.5, 0.5).
    ASSERT_EQ(ag_set_pt_soe_bs(quad, 1, end), 0);
    const double P[8] = {end[0], end[1], end[0] + 1, end[1] + 1, end[0] + 2, end[1] - 1, end[0] + 3, end[1]};
    ag_spline* cubic = bezier(P, 1, 2);
    link(quad, cubic);
    ag_curve* curve = own(ag_crv_bs(quad));
    const std::vector<double> before = crvSamples(curve, 400);
    ag_spline* joined = ag_bs_crv(curve);
    ASSERT_NE(joined, nullptr);
    // The joined spline is a new object outside the curve, so it goes on the kept list to be
    // freed.
    keep(joined);
    EXPECT_EQ(joined->m, 3);
    EXPECT_EQ(joined->next, joined);
    crvExpectNear(bsSamples(joined, 400), before, 1e-12);
    // The curve is unchanged.
    EXPECT_EQ(quad->m, 2);
    // A tolerance of 0.0 demands identical numbers: the degree raising must work on a copy and not
    // on the curve's own pieces.
    crvExpectNear(crvSamples(curve, 400), before, 0.0);
}

TEST_F(agCurveObjectsTest, CopyIntoATargetReplacesItsSplines)
{
    static const double A[8] = {0, 0, 1, 2, 2, 2, 3, 0};
    static const double B[8] = {3, 0, 4, -2, 5, -1, 6, 0};
    ag_curve* source = own(ag_crv_bs(bezier(A, 0, 1)));
    ag_curve* target = own(ag_crv_bs(bezier(B, 0, 1)));
    // The box is computed before copying, so that the copy has a valid one to take over.
    ASSERT_NE(ag_box(reinterpret_cast<ag_ob*>(source)), nullptr);
    EXPECT_EQ(ag_crv_copy(source, target), target);
    EXPECT_EQ(target->nbs, 1);
    EXPECT_NE(target->bs0, source->bs0);
    crvExpectNear(crvSamples(target, 50), crvSamples(source, 50), 0.0);
    ASSERT_TRUE(ag_q_box_valid(target->box));
    // B lies on or below the x axis and A rises above it, so a box left from the target's old
    // spline could not match here.
    EXPECT_DOUBLE_EQ(target->box->max[1], source->box->max[1]);
    ag_curve* fresh = own(ag_crv_copy(source, nullptr));
    EXPECT_EQ(fresh->nbs, 1);
    EXPECT_EQ(ag_crv_copy(nullptr, nullptr), nullptr);
}

TEST_F(agCurveObjectsTest, BsMergeOfARingSetsFormAndStart)
{
    static const double A[8] = {0, 0, 1, 2, 2, 2, 3, 0};
    static const double B[8] = {3, 0, 4, -2, 5, -1, 0, 0};
    ag_spline* a = bezier(A, 0, 1);
    ag_spline* b = bezier(B, 1, 2);
    link(a, b);
    ag_curve* curve = own(ag_crv_bs(a));
    const std::vector<double> before = crvSamples(curve, 100);
    // The first argument becomes the start parameter. Samples are spread over whatever domain the
    // curve has, so moving its start from 0 to 7 does not disturb the comparison.
    ag_crv_bs_merge(7.0, curve);
    EXPECT_EQ(curve->nbs, 1);
    EXPECT_EQ(curve->form, AG_FORM_CLOSED);
    EXPECT_DOUBLE_EQ(*curve->bs0->node0->t, 7.0);
    EXPECT_EQ(curve->bs, curve->bs0);
    crvExpectNear(crvSamples(curve, 100), before, 1e-13);
}

TEST_F(agCurveObjectsTest, G1MergeJoinsSmoothJointsOnly)
{
    // a and b meet smoothly (collinear legs), b and c at a corner; the cursor on b moves to bs0.
    static const double A[6] = {0, 0, 1, 1, 2, 1};
    static const double B[8] = {2, 1, 3, 1, 4, 0, 5, 0};
    static const double C[8] = {5, 0, 5, 1, 6, 2, 7, 2};
    const double ka[4] = {0, 0, 1, 1};
    // The legs at the joint of a and b both point along (1, 0). At the joint of b and c they are
    // (1, 0) and (0, 1), and c's end (7, 2) is far from a's start, so only the first joint can
    // merge.
    ag_spline* a = array(2, 1, ka, A, 2);
    ag_spline* b = bezier(B, 1, 2);
    ag_spline* c = bezier(C, 2, 3);
    a->next = b, b->next = c, c->next = a;
    a->prev = c, b->prev = a, c->prev = b;
    ag_curve* curve = own(ag_crv_bs(a));
    const std::vector<double> before = crvSamples(curve, 300);
    curve->bs = b;
    ag_crv_merge_bs_G1(curve);
    EXPECT_EQ(curve->nbs, 2);
    EXPECT_EQ(curve->bs, curve->bs0);
    // The quadratic a had to be raised to b's degree before the two could share one spline.
    EXPECT_EQ(curve->bs0->m, 3);
    crvExpectNear(crvSamples(curve, 300), before, 1e-12);
}

TEST_F(agCurveObjectsTest, CombineReParAndDomain)
{
    static const double A[8] = {0, 0, 1, 2, 2, 2, 3, 0};
    static const double B[8] = {3, 0, 4, -2, 5, -1, 6, 0};
    ag_curve* a = own(ag_crv_bs(bezier(A, 0, 1)));
    ag_curve* b = own(ag_crv_bs(bezier(B, 10, 11)));
    // Combining moves b's spline into a and shifts [10, 11] to [1, 2]. The emptied b remains a
    // valid object that tear-down still frees, without touching the moved spline.
    EXPECT_EQ(ag_crv_combine(a, b), a);
    EXPECT_EQ(a->nbs, 2);
    EXPECT_EQ(b->nbs, 0);
    EXPECT_EQ(b->bs0, nullptr);
    double d[2];
    ASSERT_EQ(ag_dom_def_crv(a, d), 0);
    EXPECT_DOUBLE_EQ(d[1], 2.0);
    ag_crv_re_par(-3.0, a);
    ASSERT_EQ(ag_dom_def_crv(a, d), 0);
    EXPECT_DOUBLE_EQ(d[0], -3.0);
    EXPECT_DOUBLE_EQ(d[1], -1.0);
    EXPECT_EQ(ag_dom_def_crv(nullptr, d), -1);
    EXPECT_EQ(ag_dom_def_crv(b, d), -1);
    // Each of the two calls negates the parameter range, [-3, -1] to [1, 3] and back, so the pair
    // restores the domain.
    ag_crv_rev_dir(a);
    ag_crv_rev_par(a);
    ASSERT_EQ(ag_dom_def_crv(a, d), 0);
    EXPECT_DOUBLE_EQ(d[0], -3.0);
    EXPECT_DOUBLE_EQ(d[1], -1.0);
    EXPECT_EQ(ag_bs_rev_dir(nullptr), -1);
}

TEST_F(agCurveObjectsTest, SpanSteppingOnOpenAndClosedCurves)
{
    // Three spans result: [0, 1], the empty [1, 1] and [1, 2]. Stepping starts from the spline's
    // own cursor, which the test therefore sets by hand.
    static const double knots[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    static const double P[12] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 0, 0};
    ag_spline* bs = array(3, 3, knots, P, 2);
    ag_curve* curve = own(ag_crv_bs(bs));
    ag_spline* q = nullptr;
    ag_cnode* node = nullptr;
    // Open: nothing before the first span; the empty span at the double knot is skipped.
    curve->form = AG_FORM_OPEN;
    bs->node = bs->node0;
    EXPECT_EQ(ag_prev_span_crv(curve, &q, &node), 0);
    ASSERT_EQ(ag_next_span_crv(curve, &q, &node), 1);
    EXPECT_DOUBLE_EQ(*node->t, 1.0);
    EXPECT_EQ(bs->node, bs->node0); // cursors unchanged
    // Stepping reports the new span without moving there, so the cursor is advanced here to ask
    // again from the last span.
    bs->node = node;
    EXPECT_EQ(ag_next_span_crv(curve, &q, &node), 0);
    // Closed single spline: the step wraps to its own last span.
    curve->form = AG_FORM_CLOSED;
    bs->node = bs->node0;
    ASSERT_EQ(ag_prev_span_crv(curve, &q, &node), 1);
    EXPECT_EQ(q, bs);
    EXPECT_DOUBLE_EQ(*node->t, 1.0);
}

} // namespace
