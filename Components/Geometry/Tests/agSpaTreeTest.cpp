#include "agSurfaceFixture.h"

#include "agBox.h"
#include "agKernel.h"
#include "agSpaTree.h"
#include "agVector.h"

#include <vector>

namespace {

class agSpaTreeTest : public agSurfaceFixture {
protected:
    // A biquadratic of nu by nv unit spans (clamped), P(i, j) = (i, j, i * j); extra doubled u knots
    // at the given interior values.
    ag_surface* grid(int nu, int nv, std::vector<double> uk = {}, std::vector<double> vk = {})
    {
        auto knots = [](int n, std::vector<double> k) {
            if (k.empty()) {
                k.push_back(0);
                for (int i = 0; i <= n; ++i)
                    k.push_back(i);
                k.push_back(n);
            }
            return k;
        };
        uk = knots(nu, uk);
        vk = knots(nv, vk);
        const int cu = static_cast<int>(uk.size()) - 1, cv = static_cast<int>(vk.size()) - 1;
        std::vector<double> pts;
        for (int j = 0; j < cv; ++j)
            for (int i = 0; i < cu; ++i)
                pts.insert(pts.end(), {1.0 * i, 1.0 * j, 1.0 * i * j});
        return keep(agTestMakeSurface(3, 2, 2, uk, vk, pts));
    }
};

TEST_F(agSpaTreeTest, TangentPlaneStep)
{
    const double Q[3] = {0, 0, 0};
    const double P[3] = {0.3, -0.2, 0.7};
    struct Case {
        const char* name;
        double Su[3], Sv[3];
        int result;
        double du, dv;
    } cases[] = {
        {"orthonormal", {1, 0, 0}, {0, 1, 0}, 1, 0.3, -0.2},
        {"skew", {2, 0, 0}, {1, 1, 0}, 1, 0.25, -0.2},
        {"parallel, Su longer", {2, 0, 0}, {1, 0, 0}, 1, 0.3 * 2 / 4, 0},
        {"parallel, Sv longer", {0, 1, 0}, {0, 3, 0}, 1, 0, -0.2 * 3 / 9},
        {"both tiny and parallel", {1e-9, 0, 0}, {2e-9, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double duv[2] = {9, 9};
        EXPECT_EQ(ag_tanpl_duv(P, Q, c.Su, c.Sv, duv), c.result);
        EXPECT_NEAR(duv[0], c.du, 1e-15);
        EXPECT_NEAR(duv[1], c.dv, 1e-15);
    }
}

// Nodes sharing a knot pointer lie within one span: two spans across a double knot take three steps.
TEST_F(agSpaTreeTest, SpanCounting)
{
    ag_surface* s = grid(3, 2, {0, 0, 1, 1, 2, 3, 3});
    EXPECT_EQ(ag_n_snd_in_spu(s->node0, 0, 7), 7);
    EXPECT_EQ(ag_n_snd_in_spu(s->node0, 1, 0), 1);
    EXPECT_EQ(ag_n_snd_in_spu(s->node0, 2, 0), 3);
    EXPECT_EQ(ag_n_snd_in_spu(s->node0, 2, 10), 13);
    EXPECT_EQ(ag_n_snd_in_spv(s->node0, 2, 0), 2);
}

TEST_F(agSpaTreeTest, SplittingTheBlocks)
{
    ag_surface* s = grid(3, 5);
    ag_spa_tr* root = ag_spa_tr_init(s);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->block->nu, 3);
    EXPECT_EQ(root->block->nv, 5);
    EXPECT_EQ(root->block->first, s->node0);
    EXPECT_EQ(root->box->max[2], 4.0 * 6.0);
    int count = 0;
    ag_spa_tr* halves[2] = {nullptr, nullptr};
    ASSERT_EQ(ag_spa_tr_spl(s, root, &count, halves), 0);
    EXPECT_EQ(count, 2);
    // v is longer: 3 by 3 and 3 by 2, the second starting three rows up.
    EXPECT_EQ(halves[0]->block->nv, 3);
    EXPECT_EQ(halves[1]->block->nv, 2);
    EXPECT_EQ(halves[1]->block->nu, 3);
    EXPECT_EQ(*halves[1]->block->first->v, 3.0);
    EXPECT_EQ(halves[0]->parent, root);
    // The first half's box holds the control points of rows 0 .. 4 (3 spans plus degree 2).
    EXPECT_EQ(halves[0]->box->min[1], 0.0);
    EXPECT_EQ(halves[0]->box->max[1], 4.0);
    EXPECT_EQ(halves[1]->box->min[1], 3.0);
    EXPECT_EQ(halves[1]->box->max[1], 6.0);
    // The same halves again.
    ag_spa_tr* again[2] = {nullptr, nullptr};
    ASSERT_EQ(ag_spa_tr_spl(s, root, &count, again), 0);
    EXPECT_EQ(again[0], halves[0]);
    EXPECT_EQ(again[1], halves[1]);
    // 3 by 3 splits in u (a tie): 2 by 3 and 1 by 3.
    ag_spa_tr* q[2];
    ASSERT_EQ(ag_spa_tr_spl(s, halves[0], &count, q), 0);
    EXPECT_EQ(q[0]->block->nu, 2);
    EXPECT_EQ(q[1]->block->nu, 1);
    EXPECT_EQ(*q[1]->block->first->u, 2.0);
    // Down to one patch.
    ag_spa_tr* node = q[1];
    while (ag_spa_tr_spl(s, node, &count, q) == 0)
        node = q[0];
    EXPECT_EQ(count, 1);
    EXPECT_EQ(q[0], node);
    // A half in use survives the root as a root of its own.
    halves[1]->use = 1;
    ag_spa_tr_del(root);
    EXPECT_EQ(halves[1]->parent, nullptr);
    halves[1]->use = 0;
    ag_spa_tr_del(halves[1]);
    EXPECT_EQ(ag_spa_tr_init(nullptr), nullptr);
}

TEST_F(agSpaTreeTest, FourByFourSplitsInU)
{
    ag_surface* s = grid(4, 4);
    ag_spa_tr* root = ag_spa_tr_init(s);
    int count = 0;
    ag_spa_tr* h[2];
    ASSERT_EQ(ag_spa_tr_spl(s, root, &count, h), 0);
    EXPECT_EQ(h[0]->block->nu, 2);
    EXPECT_EQ(h[0]->block->nv, 4);
    EXPECT_EQ(h[1]->block->nu, 2);
    EXPECT_EQ(*h[1]->block->first->u, 2.0);
    // A node with a parent is not deleted on its own.
    ag_spa_tr_del(h[0]);
    EXPECT_EQ(root->half[0], h[0]);
    ag_spa_tr_del(root);
}

} // namespace
