/*
 * Checks the record that holds one surface patch in its Bezier and power forms, the tree of patch
 * quarters grown from it, and the Newton search for the point where a curve span meets a patch.
 * Tests fill one slot of a record with a store copy, ask for another form or for the root, and
 * then delete the record, which gives back what it holds. Deletion of tree nodes depends on their
 * parent link and reference count, so the order of those calls matters. The intersection tests
 * work on power forms and compare with solutions known by hand.
 */
#include "Intersection/agBiply.h"

#include "Intersection/agCakes.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agBiplyTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        // Taken by reference so that ag_Bez_ret gets the address of the vector's own slot; this
        // runs before the base fixture tears down.
        for (ag_spline*& bs : m_curves)
            ag_Bez_ret(&bs);
        agSurfaceFixture::TearDown();
    }
    // A store copy of a surface (given back by the record that takes it).
    static ag_surface* storeCopy(ag_surface* srf) { return ag_srf_copy(srf, nullptr); }
    // The power form of a one-patch surface (kept by the fixture).
    ag_surface* powerOf(ag_surface* srf) { return keep(ag_srf_Bez_to_pow(ag_srf_copy(srf, nullptr))); }
    // A power-basis curve span of degree m on [0, 1] through the Bezier points (3-D).
    ag_spline* powerCurve(int m, const std::vector<double>& P)
    {
        // A single span needs each end knot m times: degree 1 gives {0, 1}.
        std::vector<double> knots(m, 0.0);
        knots.insert(knots.end(), m, 1.0);
        int error = 0;
        ag_spline* bs = ag_bs_array(m, 1, knots.data(), 0, P.data(), 3, 0, &error);
        // The conversion is given a separate copy, so bs still has to be deleted here, while the
        // power form stays in m_curves until TearDown.
        ag_spline* pow = ag_bs_Bez_to_pow(ag_Bez_copy(bs, nullptr));
        ag_db_bs(&bs);
        m_curves.push_back(pow);
        return pow;
    }
    // A bicubic patch on [0, 2] x [1, 3]. The unequal ranges make a mix-up of u and v, or an
    // assumed [0, 1], show in the tests.
    ag_surface* wavy()
    {
        std::vector<double> P;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                P.insert(P.end(), {1.0 * i, 1.0 * j + 0.2 * i, 0.4 * std::sin(i + 2.0 * j)});
        return keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 2, 2, 2}, {1, 1, 1, 3, 3, 3}, P));
    }
    // Counts the node itself and everything below it; an empty child slot adds 0, so a leaf gives
    // 1.
    static int count(const ag_sp2_tr* node)
    {
        if (!node)
            return 0;
        int n = 1;
        for (const ag_sp2_tr* child : node->child)
            n += count(child);
        return n;
    }
    std::vector<ag_spline*> m_curves;
};

TEST_F(agBiplyTest, OneSurfaceInBothSlotsGoesBackOnce)
{
    ag_biply* record = ag_bld_biply();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->keep, 1);
    record->Bez = storeCopy(unitSquare());
    EXPECT_EQ(ag_Bezh_biply(record), record->Bez);
    const int before = ag_bi_Bez_store_count(1, 1, 3);
    ag_db_biply(&record);
    EXPECT_EQ(record, nullptr);
    // Both slots point at one surface, so the store may grow by one only; a second return would
    // give before + 2.
    EXPECT_EQ(ag_bi_Bez_store_count(1, 1, 3), before + 1);
}

TEST_F(agBiplyTest, ARationalPowerFormYieldsBothBezierForms)
{
    std::vector<double> W;
    // The weights alternate between 1 and 1.5, so the patch is truly rational and its two Bezier
    // forms have to be separate surfaces, told apart by ratu 1 and -1.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            W.insert(W.end(), {1.0 * i, 1.0 * j, 0.3 * i * j, 1.0 + 0.5 * ((i + j) % 2)});
    ag_surface* srf = keep(agTestMakeSurface(3, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, W, 1, 1));
    ag_biply* record = ag_bld_biply();
    record->pow = ag_srf_Bez_to_pow(ag_srf_copy(srf, nullptr));
    ag_surface* Bez = ag_Bez_biply(record);
    ASSERT_NE(Bez, nullptr);
    ASSERT_NE(record->Bezh, nullptr);
    EXPECT_NE(Bez, record->Bezh);
    EXPECT_EQ(Bez->ratu, 1);
    EXPECT_EQ(record->Bezh->ratu, -1);
    for (double u : {0.0, 0.3, 1.0}) {
        double A[3], B[3];
        ag_eval_srf_0(u, 0.6, srf, A);
        ag_eval_srf_0(u, 0.6, Bez, B);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(A[j], B[j], 1e-13);
    }
    EXPECT_EQ(ag_pow_biply(record), record->pow);
    ag_db_biply(&record);
}

TEST_F(agBiplyTest, QuarteredChildrenHoldTheirPieces)
{
    ag_surface* srf = wavy();
    ag_biply* record = ag_bld_biply();
    record->Bez = storeCopy(srf);
    int status = 0;
    ag_sp2_tr* root = ag_tree_biply(record, &status);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->refs, 1);
    EXPECT_EQ(root->umax, 2.0);
    EXPECT_EQ(root->vmin, 1.0);
    ASSERT_EQ(ag_sp2_spl(root, record->Bez), 0);
    ag_sp2_tr* kids[4];
    for (int i = 0; i < 4; ++i)
        kids[i] = root->child[i];
    // The patch is cut at u = 1 and v = 2. The children run around it: low u and low v, then high
    // u, then high v, then back to low u, so child 3 is not the high corner that row order would
    // give.
    EXPECT_EQ(kids[0]->umax, 1.0);
    EXPECT_EQ(kids[0]->vmax, 2.0);
    EXPECT_EQ(kids[1]->umin, 1.0);
    EXPECT_EQ(kids[2]->vmin, 2.0);
    EXPECT_EQ(kids[3]->umax, 1.0);
    EXPECT_EQ(kids[3]->vmin, 2.0);
    // Quartering again keeps the children.
    ag_sp2_spl(root, record->Bez);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(root->child[i], kids[i]);
    // A grandchild cut from the middle of the patch.
    ASSERT_EQ(ag_sp2_spl(kids[2], record->Bez), 0);
    for (const ag_sp2_tr* node : {kids[0], kids[1], kids[2], kids[3], kids[2]->child[0], kids[2]->child[3]}) {
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                const double u = node->umin + (node->umax - node->umin) * i / 8.0;
                const double v = node->vmin + (node->vmax - node->vmin) * j / 8.0;
                double S[3];
                ag_eval_srf_0(u, v, srf, S);
                // The points come from the source surface, not from the node, so each cake is
                // tested against the geometry it must enclose, on a 9 by 9 grid including the
                // borders.
                EXPECT_EQ(ag_q_pt_on_cake(node->cake, S, 1e-12, nullptr), 1) << u << ", " << v;
            }
        }
        EXPECT_LT(node->cake->w1, root->cake->w1);
    }
    // The root, its 4 children and the 4 children of kids[2].
    EXPECT_EQ(count(root), 9);
    ag_db_biply(&record); // the root with all below
}

TEST_F(agBiplyTest, RefsOrAParentProtectANode)
{
    ag_biply* record = ag_bld_biply();
    record->Bez = storeCopy(wavy());
    // With keep at 0 the record does not hold on to the root: it comes back with refs 0, and the
    // test must delete it.
    record->keep = 0;
    int status = 0;
    ag_sp2_tr* root = ag_tree_biply(record, &status);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(record->tree, nullptr); // handed over
    EXPECT_EQ(root->refs, 0);
    ag_sp2_spl(root, record->Bez);
    ag_sp2_tr* child = root->child[1];
    ag_sp2_tr* slot = child;
    ag_db_sp2_tr(&slot);
    EXPECT_EQ(slot, child); // it has a parent
    // This reference lets the child outlive its parent: deleting the root only detaches it, and it
    // goes once the count is back at 0.
    ++child->refs;
    ag_db_sp2_tr(&root);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(child->parent, nullptr);
    ag_db_sp2_tr(&slot);
    EXPECT_EQ(slot, child); // still referenced
    --child->refs;
    ag_db_sp2_tr(&slot);
    EXPECT_EQ(slot, nullptr);

    // A status already set: no root comes back, nothing is kept.
    status = 3;
    // Set back to 1 so that the null tree below results from the status and not from keep being 0.
    record->keep = 1;
    EXPECT_EQ(ag_tree_biply(record, &status), nullptr);
    EXPECT_EQ(record->tree, nullptr);
    ag_db_biply(&record);

    ag_sp2_tr* empty = ag_sub_pat_init(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->umax, 1.0);
    EXPECT_EQ(empty->vmax, 1.0);
    ag_db_sp2_tr(&empty);
}

TEST_F(agBiplyTest, NewtonFindsALineThroughAPatch)
{
    ag_spline* line = powerCurve(1, {0.3, 0.4, -1, 0.3, 0.4, 1});
    ag_surface* plane = powerOf(unitSquare());
    const double range[2] = {0.0, 1.0};
    // The line's height is 2t - 1, which is 0 at t = 0.5, and its fixed x and y give u = 0.3 and v
    // = 0.4.
    double t = 0.2, u = 0.6, v = 0.7, P[3];
    EXPECT_EQ(ag_x_sp_sp2_it(line, plane, 1e-9, 10, range, range, range, &t, &u, &v, P), 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(u, 0.3, 1e-12);
    EXPECT_NEAR(v, 0.4, 1e-12);
    EXPECT_NEAR(P[0], 0.3, 1e-12);
    EXPECT_NEAR(P[2], 0.0, 1e-12);

    // The corrections reach the same point.
    double tc = 0, uc = 0, vc = 0;
    // The results go to fresh variables starting at 0, so values left by the search above cannot
    // satisfy the checks.
    EXPECT_EQ(ag_pt_cor_sp_sp2(line, plane, 3, range, range, range, 0.2, 0.6, 0.7, &tc, &uc, &vc, P), 1);
    EXPECT_NEAR(tc, 0.5, 1e-12);
    EXPECT_NEAR(uc, 0.3, 1e-12);
    EXPECT_NEAR(vc, 0.4, 1e-12);
}

TEST_F(agBiplyTest, AStartWhereTheVPartialVanishesStepsInTAndU)
{
    // S(u, v) = (u, v^2, 0): at v = 0 the v partial vanishes; the line meets it at u 0.3, v 0.5.
    ag_surface* srf = keep(agTestMakeSurface(3, 1, 2, {0, 1}, {0, 0, 1, 1},
                                             {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
    ag_surface* pow = powerOf(srf);
    ag_spline* line = powerCurve(1, {0.3, 0.25, -1, 0.3, 0.25, 1});
    const double range[2] = {0.0, 1.0};
    double t = 0.2, u = 0.6, v = 0.0, P[3];
    // One iteration is allowed, hence the result 0. Neither t nor u can change the y gap of 0.25,
    // so the step closes x and z: in full it would be +0.3 in t and -0.3 in u, and half of it
    // leads from 0.2 to 0.35 and from 0.6 to 0.45.
    EXPECT_EQ(ag_x_sp_sp2_it(line, pow, 1e-9, 1, range, range, range, &t, &u, &v, P), 0);
    EXPECT_NEAR(t, 0.35, 1e-14); // half the (t, u) step
    EXPECT_NEAR(u, 0.45, 1e-14);
    EXPECT_EQ(v, 0.0);
}

} // namespace
