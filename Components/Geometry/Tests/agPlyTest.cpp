/*
 * Exercises the record that holds one Bezier span in several forms together with a cached tree of
 * capsules used to decide whether a point lies on the span. Tests lend a spline to a record, ask
 * for forms, a tree or a point, then check the answer along with who owns what afterwards. Trees
 * are also built and split directly, without a record, to pin down their reference counts and
 * parent links. The spline-level query is checked against the same shapes, including multi-span
 * and rational input.
 */
#include "Intersection/agPly.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agBezSpanFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agPlyTest : public agBezSpanFixture {
protected:
    // A one-span Bezier of degree m on [a, b] from packed points (a weight after each when rational).
    ag_spline* bezier(int m, const double* P, int dim, double a = 0.0, double b = 1.0, int rational = 0)
    {
        // The count of doubles copied follows the packing: degree 2 in the plane takes 3 * 2 = 6
        // values, or 3 * 3 = 9 when rational, so P must hold at least that many.
        return span(m, std::vector<double>(P, P + (m + 1) * (dim + (rational ? 1 : 0))), dim, rational, a, b);
    }
    // A record lending bs in its real slot (cleared again by release).
    ag_ply* lend(ag_spline* bs)
    {
        ag_ply* ply = ag_bld_ply(bs->dim);
        ply->Bez = bs;
        return ply;
    }
    // Both form slots are cleared first because a non-rational spline can sit in Bez and hBez at
    // once, and destroying the record gives back the forms it still holds. The spline itself was
    // only lent.
    static void release(ag_ply*& ply)
    {
        ply->Bez = nullptr;
        ply->hBez = nullptr;
        ag_db_ply(&ply);
    }
    // Counts the subtree recursively: a null child adds 0, so an unsplit node counts 1 and a node
    // split once counts 3.
    static int nodes(const ag_ss_tr* node)
    {
        return node ? 1 + nodes(node->child[0]) + nodes(node->child[1]) : 0;
    }
};

TEST_F(agPlyTest, ARationalPowerFormYieldsBothBezierForms)
{
    const double W[] = {0, 0, 1, 1, 2, 2, 2, 0, 1};
    ag_spline* bs = bezier(2, W, 2, 1.0, 3.0, 1);
    ag_ply* ply = ag_bld_ply(2);
    // Converts a copy, since bs is still needed below as the reference curve.
    ply->pow = ag_bs_Bez_to_pow(ag_Bez_copy(bs, nullptr));
    ASSERT_NE(ply->pow, nullptr);
    ag_spline* Bez = ag_Bez_ply(ply);
    ASSERT_NE(Bez, nullptr);
    ASSERT_NE(ply->hBez, nullptr);
    EXPECT_NE(Bez, ply->hBez);
    EXPECT_EQ(Bez->rat, 1);
    // A rat of 1 marks the real rational form and -1 the homogeneous one, so the two slots must
    // hold different objects here.
    EXPECT_EQ(ply->hBez->rat, -1);
    EXPECT_EQ(ag_Bez_ply(ply), Bez);
    for (double t : {1.0, 1.7, 3.0}) {
        double X[2], Y[2];
        ag_eval_bs_0(t, bs, X);
        ag_eval_bs_0(t, Bez, Y);
        EXPECT_NEAR(X[0], Y[0], 1e-14);
        EXPECT_NEAR(X[1], Y[1], 1e-14);
    }
    ag_db_ply(&ply);
    EXPECT_EQ(ply, nullptr);
}

TEST_F(agPlyTest, ARecordHoldingOneFormTwiceGivesItBackOnce)
{
    const int before = ag_Bez_store_count(2, 2);
    ag_ply* ply = ag_bld_ply(2);
    ply->Bez = ag_Bez_get(2, 0, AG_BEZIER, 2);
    ASSERT_NE(ply->Bez, nullptr);
    const int taken = ag_Bez_store_count(2, 2);
    EXPECT_EQ(ag_hBez_ply(ply), ply->Bez);
    ag_db_ply(&ply);
    // Exactly one more than after the take: returning the shared form through both slots would
    // make it two.
    EXPECT_EQ(ag_Bez_store_count(2, 2), taken + 1);
    EXPECT_GE(taken + 1, before);
}

TEST_F(agPlyTest, APointOffTheBoxBuildsNoTree)
{
    const double P[] = {0, 0, 1, 1, 2, 0};
    ag_ply* ply = lend(bezier(2, P, 2));
    // The y is 1.000002, just above the control points' top at 1, although the curve itself peaks
    // at 0.5.
    const double off[] = {1.0, 0.5 + 2e-6 + 0.5};
    double t = -5.0;
    // Starts nonzero so that the check for 0 proves the call wrote it.
    int error = 3;
    EXPECT_EQ(ag_pt_on_ply(ply, off, &t, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ply->tree, nullptr);
    EXPECT_EQ(t, -5.0);
    release(ply);
}

TEST_F(agPlyTest, PointsOnSpans)
{
    // Here t is the expected parameter on [a, b], ignored when on is 0. For the parabola on [2,
    // 4], 3.5 is the fraction 0.75, giving x = 0.375 + 1.125 = 1.5 and y = 0.375. The cubic starts
    // and ends at the origin and reaches (0, 2.25) at its middle.
    struct Case {
        int m;
        std::vector<double> P;
        double a, b;
        double x, y, t;
        int on;
    } cases[] = {
        {1, {0, 0, 4, 0}, 0, 2, 1.0, 0.0, 0.5, 1},
        {1, {0, 0, 4, 0}, 0, 2, 1.0, 2e-6, 0, 0},
        {3, {0, 0, 3, 3, -3, 3, 0, 0}, 0, 1, 0.0, 2.25, 0.5, 1},
        {3, {0, 0, 3, 3, -3, 3, 0, 0}, 0, 1, 0.0, 2.2, 0, 0},
        {2, {0, 0, 1, 1, 2, 0}, 2, 4, 1.5, 0.375, 3.5, 1},
        {2, {0, 0, 1, 1, 2, 0}, 2, 4, 1.5, 0.3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + c.y);
        ag_ply* ply = lend(bezier(c.m, c.P.data(), 2, c.a, c.b));
        const double point[] = {c.x, c.y};
        double t = -1.0;
        int error = 0;
        EXPECT_EQ(ag_pt_on_ply(ply, point, &t, &error), c.on);
        EXPECT_EQ(error, 0);
        if (c.on) {
            EXPECT_NEAR(t, c.t, 1e-9);
        }
        // A second ask reuses the cached tree and answers alike.
        double again = -1.0;
        EXPECT_EQ(ag_pt_on_ply(ply, point, &again, &error), c.on);
        if (c.on) {
            EXPECT_NEAR(again, c.t, 1e-9);
        }
        release(ply);
    }
}

TEST_F(agPlyTest, TheSplineClassAsksTheSpanTree)
{
    // The loop that a point cap lost, as a spline object, and a two-span spline through its spans.
    const double P[] = {0, 0, 3, 3, -3, 3, 0, 0};
    ag_spline* loop = bezier(3, P, 2);
    double point[] = {0.0, 2.25};
    double t = -1.0;
    EXPECT_EQ(ag_point_on(reinterpret_cast<ag_ob*>(loop), point, 1e-6, &t), 1);
    EXPECT_NEAR(t, 0.5, 1e-9);
    double off[] = {0.0, 2.2};
    EXPECT_EQ(ag_point_on(reinterpret_cast<ag_ob*>(loop), off, 1e-6, &t), 0);

    const double knots[] = {0, 0, 1, 2, 2};
    const double Q[] = {0, 0, 1, 2, 3, 2, 4, 0};
    // Degree 2 with two spans, [0, 1] and [1, 2], so the point at 1.6 can only be reached through
    // the second one.
    ag_spline* two = array(2, 2, knots, Q, 2);
    double X[2];
    ag_eval_bs_0(1.6, two, X);
    // Read after the evaluation, so the later comparison covers the point query alone.
    ag_cnode* cursor = two->node;
    EXPECT_EQ(ag_point_on(reinterpret_cast<ag_ob*>(two), X, 1e-6, &t), 1);
    EXPECT_NEAR(t, 1.6, 1e-9);
    EXPECT_EQ(two->node, cursor);

    // Rational circles, real and homogeneous: the forms made from them go back to the store.
    for (int homogeneous = 0; homogeneous < 2; ++homogeneous) {
        ag_spline* arc = quarter(2.0);
        if (homogeneous)
            ag_bs_to_hom(arc);
        double onArc[] = {std::sqrt(2.0), std::sqrt(2.0)};
        EXPECT_EQ(ag_point_on(reinterpret_cast<ag_ob*>(arc), onArc, 1e-6, &t), 1);
        EXPECT_NEAR(t, 0.5, 1e-9);
        // About 2.008 from the centre, so some 0.008 outside the radius of 2.
        double offArc[] = {1.42, 1.42};
        EXPECT_EQ(ag_point_on(reinterpret_cast<ag_ob*>(arc), offArc, 1e-6, &t), 0);
        EXPECT_EQ(arc->rat, homogeneous ? -1 : 1);
    }

    // The capsules serve up to three dimensions: a four-dimensional Bezier cannot be searched.
    const double F[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 0, 0, 0};
    ag_spline* four = bezier(2, F, 4);
    double Y[4];
    ag_eval_bs_0(0.5, four, Y);
    // The point does lie on the curve, so -1 reports a search that cannot be made, as distinct
    // from 0 for a miss.
    EXPECT_EQ(ag_point_on(reinterpret_cast<ag_ob*>(four), Y, 1e-6, &t), -1);
}

TEST_F(agPlyTest, SplittingASplitNodeChangesNothing)
{
    const double P[] = {0, 0, 3, 3, -3, 3, 0, 0};
    ag_spline* bs = bezier(3, P, 2);
    ag_ss_tr* root = ag_bld_ss_tr(0.0, 1.0, 0, nullptr, nullptr, 2);
    int error = 5;
    ag_ss_tr_spl(root, bs, &error);
    EXPECT_EQ(error, 0);
    ag_ss_tr* low = root->child[0];
    ag_ss_tr* high = root->child[1];
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->t1, 0.5);
    EXPECT_EQ(high->t0, 0.5);
    EXPECT_EQ(low->parent, root);
    // Copied by value, so a cap recomputed in place by the second split would show up too.
    const ag_cap lowCap = *low->cap;
    ag_ss_tr_spl(root, bs, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(root->child[0], low);
    EXPECT_EQ(root->child[1], high);
    EXPECT_EQ(low->cap->length, lowCap.length);
    ag_db_ss_tr(&root);
    EXPECT_EQ(root, nullptr);
}

TEST_F(agPlyTest, AHeldChildOutlivesItsParent)
{
    const double P[] = {0, 0, 1, 1, 2, 0};
    ag_spline* bs = bezier(2, P, 2);
    ag_ss_tr* root = ag_bld_ss_tr(0.0, 1.0, 0, nullptr, nullptr, 2);
    int error = 0;
    ag_ss_tr_spl(root, bs, &error);
    ag_ss_tr* held = root->child[1];
    // The extra use keeps this child alive when the root is destroyed; it is then detached, with
    // its parent link nulled.
    ++held->uses;
    ag_ss_tr_spl(held, bs, &error);
    ag_db_ss_tr(&root);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(held->parent, nullptr);
    ASSERT_NE(held->child[0], nullptr);
    EXPECT_EQ(held->child[0]->parent, held);
    ag_ss_tr* keep = held;
    ag_db_ss_tr(&keep);
    // The pointer is nulled only when the node is really freed, so an unchanged pointer means the
    // use count held it.
    EXPECT_EQ(keep, held); // still used
    --held->uses;
    ag_db_ss_tr(&keep);
    EXPECT_EQ(keep, nullptr); // gone with its children (LeakSanitizer checks them)
}

TEST_F(agPlyTest, ATreeWithoutCachingBelongsToTheCaller)
{
    const double P[] = {0, 0, 1, 1, 2, 0};
    ag_ply* ply = lend(bezier(2, P, 2));
    // With tree_uses at 0 the tree is returned without being stored in the record, so the test
    // must destroy it.
    ply->tree_uses = 0;
    int error = 0;
    ag_ss_tr* tree = ag_tree_ply(ply, &error);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(ply->tree, nullptr);
    EXPECT_EQ(tree->uses, 0);
    EXPECT_EQ(tree->t0, 0.0);
    EXPECT_EQ(tree->t1, 1.0);
    // Lies between the curve's height of 0.5 over its chord and the middle control point's height
    // of 1.
    EXPECT_NEAR(tree->cap->radius, 2.0 / 3.0, 1e-15);
    ag_db_ss_tr(&tree);

    ply->tree_uses = 1;
    ag_ss_tr* cached = ag_tree_ply(ply, &error);
    EXPECT_EQ(ply->tree, cached);
    EXPECT_EQ(cached->uses, 1);
    EXPECT_EQ(ag_tree_ply(ply, &error), cached);
    const double point[] = {1.0, 0.5};
    double t = 0.0;
    EXPECT_EQ(ag_pt_on_ply(ply, point, &t, &error), 1);
    EXPECT_GT(nodes(cached), 1); // the walk's splits stay for the next one
    release(ply);
}

} // namespace
