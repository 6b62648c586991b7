#include "Intersection/agScvTree.h"

#include "agBox.h"
#include "agKernel.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class agScvTreeTest : public agSplineFixture {
protected:
    // A 2-D cubic of five spans on [0, 5] whose control point i is (i, (-1)^i i).
    ag_spline* fiveSpans()
    {
        const double knots[] = {0, 0, 0, 1, 2, 3, 4, 5, 5, 5};
        std::vector<double> P;
        for (int i = 0; i < 8; ++i) {
            P.push_back(i);
            P.push_back(i % 2 ? -i : i);
        }
        return array(3, 5, knots, P.data(), 2);
    }
    static int spans(const ag_scv_tr* node) { return node->rng->count; }
    static double knotOf(const ag_scv_tr* node) { return *node->rng->node->t; }
};

TEST_F(agScvTreeTest, OneSplineIsHalvedSpanBySpan)
{
    ag_curve* curve = curveOf(fiveSpans(), 1);
    curve->bs0->next = curve->bs0->prev = curve->bs0;
    ag_scv_tr* root = ag_scv_tr_init(curve);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->rng->node, curve->bs0->node0);
    EXPECT_EQ(spans(root), 5);
    EXPECT_EQ(root->rng->index, 1);

    int n = 0;
    ag_scv_tr* parts[2];
    EXPECT_EQ(ag_scv_tr_spl(root, &n, parts, 2), 0);
    ASSERT_EQ(n, 2);
    ag_scv_tr* left = parts[0];
    ag_scv_tr* right = parts[1];
    EXPECT_EQ(spans(left), 3);
    EXPECT_EQ(spans(right), 2);
    EXPECT_EQ(knotOf(right), 3.0);
    EXPECT_EQ(left->parent, root);
    // Splitting again hands out the same children.
    EXPECT_EQ(ag_scv_tr_spl(root, &n, parts, 2), 0);
    EXPECT_EQ(parts[0], left);
    EXPECT_EQ(parts[1], right);

    ag_scv_tr_spl(left, &n, parts, 2);
    EXPECT_EQ(spans(parts[0]), 2);
    EXPECT_EQ(spans(parts[1]), 1);
    EXPECT_EQ(knotOf(parts[1]), 2.0);
    ag_scv_tr_spl(right, &n, parts, 2);
    EXPECT_EQ(spans(parts[0]), 1);
    EXPECT_EQ(spans(parts[1]), 1);
    EXPECT_EQ(knotOf(parts[0]), 3.0);
    EXPECT_EQ(knotOf(parts[1]), 4.0);
    // The leaf of span [4, 5] boxes the control points 4 to 7: x 4..7, y -7..6.
    ag_scv_tr* leaf = parts[1];
    EXPECT_EQ(leaf->box->min[0], 4.0);
    EXPECT_EQ(leaf->box->max[0], 7.0);
    EXPECT_EQ(leaf->box->min[1], -7.0);
    EXPECT_EQ(leaf->box->max[1], 6.0);
    EXPECT_EQ(ag_scv_tr_spl(leaf, &n, parts, 2), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(parts[0], leaf);

    // A child is not deleted directly, nor a root in use.
    EXPECT_EQ(ag_scv_tr_del(left, 2), 0);
    root->refs = 1;
    EXPECT_EQ(ag_scv_tr_del(root, 2), 0);
    root->refs = 0;
    EXPECT_EQ(ag_scv_tr_del(root, 2), 1);
}

TEST_F(agScvTreeTest, TwoSplinesSplitIntoTheirSpans)
{
    const double k1[] = {0, 0, 1, 2, 2};
    const double P1[] = {0, 0, 1, 1, 2, 1, 3, 0};
    const double k2[] = {2, 2, 4, 4};
    const double P2[] = {3, 0, 4, -2, 5, 0};
    ag_spline* a = array(2, 2, k1, P1, 2);
    ag_spline* b = array(2, 1, k2, P2, 2);
    link(a, b);
    ag_curve* curve = curveOf(a, 2);
    ag_scv_tr* root = ag_scv_tr_init(curve);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->rng->node, nullptr);
    EXPECT_EQ(spans(root), 2);
    EXPECT_EQ(root->box->min[1], -2.0);
    int n = 0;
    ag_scv_tr* parts[2];
    EXPECT_EQ(ag_scv_tr_spl(root, &n, parts, 2), 0);
    EXPECT_EQ(parts[0]->rng->bs, a);
    EXPECT_EQ(parts[0]->rng->node, a->node0);
    EXPECT_EQ(spans(parts[0]), 2);
    EXPECT_EQ(parts[0]->rng->index, 1);
    EXPECT_EQ(parts[1]->rng->bs, b);
    EXPECT_EQ(parts[1]->rng->node, b->node0);
    EXPECT_EQ(spans(parts[1]), 1);
    EXPECT_EQ(parts[1]->rng->index, 2);
    EXPECT_EQ(parts[0]->box->max[0], 3.0);
    EXPECT_EQ(parts[1]->box->min[1], -2.0);
    EXPECT_EQ(ag_scv_tr_spl(parts[1], &n, parts, 2), 1);
    EXPECT_EQ(ag_scv_tr_del(root, 2), 1);
}

TEST_F(agScvTreeTest, TheSpanRecordOfALeafTightensItsBoxOnce)
{
    ag_curve* curve = curveOf(fiveSpans(), 1);
    curve->bs0->next = curve->bs0->prev = curve->bs0;
    ag_scv_tr* root = ag_scv_tr_init(curve);
    int n = 0;
    ag_scv_tr* parts[2];
    ag_scv_tr_spl(root, &n, parts, 2);
    ag_scv_tr_spl(parts[1], &n, parts, 2);
    ag_scv_tr* leaf = parts[1]; // span [4, 5]
    ag_ply* ply = nullptr;
    int error = 7;
    EXPECT_EQ(ag_pdat_c_init(leaf, &ply, &error), 1);
    EXPECT_EQ(error, 0);
    ASSERT_NE(ply, nullptr);
    ASSERT_NE(ply->Bez, nullptr);
    EXPECT_EQ(ply->Bez->ctype, AG_BEZIER);
    EXPECT_EQ(ply->dim, 2);
    EXPECT_EQ(ply->tree_uses, 1);
    EXPECT_EQ(*ply->Bez->node0->t, 4.0);
    EXPECT_EQ(*ply->Bez->noden->t, 5.0);
    EXPECT_EQ(curve->bs0->node, leaf->rng->node);
    EXPECT_EQ(leaf->rng->count, 0);
    // The Bezier's hull is tighter than the B-spline's control points: x from 5.5 on.
    EXPECT_GT(leaf->box->min[0], 4.0);
    EXPECT_EQ(leaf->box->max[0], 7.0);
    const double min0 = leaf->box->min[0];
    ag_db_ply(&ply);
    EXPECT_EQ(ag_pdat_c_init(leaf, &ply, &error), 0);
    EXPECT_EQ(leaf->box->min[0], min0);
    ag_db_ply(&ply);
    ag_scv_tr_del(root, 2);
}

} // namespace
