/*
 * Exercises the bounding-box trees over curves and surfaces, and the steps that work on their
 * nodes. The tree tests split a root down to single spans, then turn a leaf into a Bezier record,
 * which shrinks the leaf's box the first time only. Another test derives starting parameters from
 * a curve segment and a surface patch, and the last two run the curve-to-surface extremum
 * iteration from such a start. Split results come back in a caller's array that the next split
 * overwrites, so nodes needed later are saved first.
 */
#include "Intersection/agScvTree.h"

#include "Intersection/agCakes.h"
#include "agBox.h"
#include "agKnots.h"
#include "agSurfaceAlgebra.h"
#include "agTestSurfaces.h"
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
        // The end knots are repeated three times, as often as the degree, so five spans take 5 + 3
        // = 8 control points.
        const double knots[] = {0, 0, 0, 1, 2, 3, 4, 5, 5, 5};
        std::vector<double> P;
        for (int i = 0; i < 8; ++i) {
            P.push_back(i);
            P.push_back(i % 2 ? -i : i);
        }
        return array(3, 5, knots, P.data(), 2);
    }
    // For a node inside one spline the count is in spans; for a root over several splines it is
    // the number of splines, and rng->node is null, so knotOf must not be called on it.
    static int spans(const ag_scv_tr* node) { return node->rng->count; }
    static double knotOf(const ag_scv_tr* node) { return *node->rng->node->t; }
};

TEST_F(agScvTreeTest, OneSplineIsHalvedSpanBySpan)
{
    ag_curve* curve = curveOf(fiveSpans(), 1);
    // The lone spline is linked to itself, so next and prev form a ring of one.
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
    // An odd count leaves the extra span on the left: 5 gives 3 and 2, and 3 gives 2 and 1. The
    // right part therefore starts at knot 3.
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
    // A single span cannot be halved: the answer is 1 and the node itself comes back as the only
    // part.
    EXPECT_EQ(ag_scv_tr_spl(leaf, &n, parts, 2), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(parts[0], leaf);

    // A child is not deleted directly, nor a root in use.
    EXPECT_EQ(ag_scv_tr_del(left, 2), 0);
    // The count is raised by hand to act as another user of the tree. It must return to 0, or the
    // final delete would be refused too.
    root->refs = 1;
    EXPECT_EQ(ag_scv_tr_del(root, 2), 0);
    root->refs = 0;
    EXPECT_EQ(ag_scv_tr_del(root, 2), 1);
}

TEST_F(agScvTreeTest, TwoSplinesSplitIntoTheirSpans)
{
    // The splines join at parameter 2 in the point (3, 0). The first has two spans and the second
    // one, which makes the root's count of 2 a count of splines, not of the three spans.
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
    // The box encloses control points, not the curve: -2 is the y of the second spline's middle
    // point, while the curve itself only goes down to -1.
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
    // Starts at a nonzero value so that the 0 checked below must have been written by the call.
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
    // The call also leaves marks outside the record: the spline's current node moves to the leaf's
    // span, and the leaf's count drops to 0.
    EXPECT_EQ(curve->bs0->node, leaf->rng->node);
    EXPECT_EQ(leaf->rng->count, 0);
    // The Bezier's hull is tighter than the B-spline's control points: x from 5.5 on.
    EXPECT_GT(leaf->box->min[0], 4.0);
    // The curve ends in its last control point (7, ...), which belongs to both hulls, so this side
    // cannot shrink.
    EXPECT_EQ(leaf->box->max[0], 7.0);
    const double min0 = leaf->box->min[0];
    ag_db_ply(&ply);
    // The tightening belongs to the leaf and outlasts the released record: a second call still
    // delivers a record but answers 0 and leaves the box alone.
    EXPECT_EQ(ag_pdat_c_init(leaf, &ply, &error), 0);
    EXPECT_EQ(leaf->box->min[0], min0);
    ag_db_ply(&ply);
    ag_scv_tr_del(root, 2);
}

TEST_F(agScvTreeTest, APairStartsWhereTheSegmentMeetsTheParallelogram)
{
    // A cap along x from (1, 0.5, 1) of length 2 over [10, 12]; a cake over [0, 2] x [0, 1] in
    // z = 0 for the patch rectangle [0, 1] x [5, 7].
    ag_cap cap{{1, 0.5, 1}, {1, 0, 0}, 2.0, 0.1, 0.0};
    // The node holds the cap by address, so the later changes to cap.start and cap.length take
    // effect without rebuilding span.
    ag_ss_tr span{10.0, 12.0, 0, nullptr, {nullptr, nullptr}, &cap};
    ag_cake cake{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0, 1.0, 0.0, 0.0};
    ag_sp2_tr patch{0.0, 1.0, 5.0, 7.0, 0, nullptr, {nullptr, nullptr, nullptr, nullptr}, &cake};
    double t = 0, u = 0, v = 0;
    // Inside: the fraction stays.
    ag_nodepair_tuv(&span, &patch, 0.0, &t, &u, &v);
    // The start point (1, 0.5) lies halfway along both sides of the parallelogram, which maps to u
    // = 0.5 in [0, 1] and v = 5 + 0.5 * 2 = 6.
    EXPECT_DOUBLE_EQ(t, 10.0);
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 6.0);
    ag_nodepair_tuv(&span, &patch, 0.5, &t, &u, &v);
    EXPECT_DOUBLE_EQ(t, 11.0);
    EXPECT_DOUBLE_EQ(u, 1.0);
    // Fraction 1 projects to x = 3, beyond the parallelogram: clamped to x = 2, whose projection
    // on the segment is its middle.
    ag_nodepair_tuv(&span, &patch, 1.0, &t, &u, &v);
    EXPECT_DOUBLE_EQ(u, 1.0);
    EXPECT_DOUBLE_EQ(v, 6.0);
    EXPECT_DOUBLE_EQ(t, 11.0);
    // Fraction 0 of a segment starting left of the parallelogram.
    cap.start[0] = -1.0;
    ag_nodepair_tuv(&span, &patch, 0.0, &t, &u, &v);
    EXPECT_DOUBLE_EQ(u, 0.0);
    // The segment now runs from x = -1 to 1. Its start is clamped to x = 0, which lies at fraction
    // (0 + 1) / 2 = 0.5, hence t = 11.
    EXPECT_DOUBLE_EQ(t, 11.0);
    // A point cap keeps its fraction.
    cap.length = 0.0;
    ag_nodepair_tuv(&span, &patch, 1.0, &t, &u, &v);
    EXPECT_DOUBLE_EQ(t, 12.0);
    EXPECT_DOUBLE_EQ(u, 0.0);
}

TEST_F(agScvTreeTest, ThePatchRecordOfALeafTightensItsBoxOnce)
{
    ag_surface* srf = agTestWavyBicubic(2);
    ASSERT_NE(srf, nullptr);
    ag_spa_tr* root = ag_spa_tr_init(srf);
    ASSERT_NE(root, nullptr);
    ag_spa_tr* node = root;
    int count = 0;
    ag_spa_tr* halves[2];
    // Follows the second half down until a split is refused; the check on nu then makes sure that
    // halves[0] is a single span wide in u.
    while (ag_spa_tr_spl(srf, node, &count, halves) == 0)
        node = halves[1];
    ag_spa_tr* leaf = halves[0];
    ASSERT_EQ(leaf->block->nu, 1);
    const double u0 = *leaf->block->first->u, v0 = *leaf->block->first->v;
    ag_biply* record = nullptr;
    int status = 5;
    EXPECT_EQ(ag_pdat_s_init(leaf, srf, &record, &status), 1);
    EXPECT_EQ(status, 0);
    ASSERT_NE(record, nullptr);
    ag_surface* Bez = record->Bez;
    ASSERT_NE(Bez, nullptr);
    EXPECT_EQ(Bez->stype, AG_BEZIER);
    EXPECT_EQ(*Bez->node0->u, u0);
    EXPECT_EQ(*Bez->noden->u, u0 + 1.0);
    EXPECT_EQ(*Bez->noden->v, v0 + 1.0);
    EXPECT_EQ(srf->node, leaf->block->first);
    EXPECT_EQ(leaf->block->nu, 0);
    const ag_mmbox* box = ag_set_box_srf(Bez);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(leaf->box->min[j], box->min[j]);
        EXPECT_EQ(leaf->box->max[j], box->max[j]);
    }
    double A[3], B[3];
    ag_eval_srf_0(u0 + 0.3, v0 + 0.7, srf, A);
    ag_eval_srf_0(u0 + 0.3, v0 + 0.7, Bez, B);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(A[j], B[j], 1e-13);
    ag_db_biply(&record);
    EXPECT_EQ(ag_pdat_s_init(leaf, srf, &record, &status), 0);
    ag_db_biply(&record);
    // The tree's blocks point at nodes of the surface, so the tree is deleted before it.
    ag_spa_tr_del(root);
    ag_db_srf(&srf);
}

class agExtremumTest : public agScvTreeTest {
protected:
    void TearDown() override
    {
        // Both loops take references because the release functions want the address of the stored
        // pointer. The base class is torn down last.
        for (ag_spline*& bs : m_pow)
            ag_Bez_ret(&bs);
        for (ag_surface*& srf : m_srf)
            ag_db_srf(&srf);
        agScvTreeTest::TearDown();
    }
    // Builds a Bezier curve of degree m on [0, 1] from 3 (m + 1) coordinates and converts a copy
    // of it to power form; only the converted copy is recorded in m_pow.
    ag_spline* powerCurve(int m, const std::vector<double>& P)
    {
        std::vector<double> knots(m, 0.0);
        knots.insert(knots.end(), m, 1.0);
        ag_spline* bs = array(m, 1, knots.data(), P.data(), 3);
        m_pow.push_back(ag_bs_Bez_to_pow(ag_Bez_copy(bs, nullptr)));
        return m_pow.back();
    }
    ag_surface* powerPlane()
    {
        // The corners are those of the unit square in z = 0, so S(u, v) = (u, v, 0) and the
        // expected u and v can be read off as x and y.
        ag_surface* plane = agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
        m_srf.push_back(plane);
        m_srf.push_back(ag_srf_Bez_to_pow(ag_srf_copy(plane, nullptr)));
        return m_srf.back();
    }
    std::vector<ag_spline*> m_pow;
    std::vector<ag_surface*> m_srf;
};

TEST_F(agExtremumTest, TheParabolaFindsItsLowestPointOverThePlane)
{
    // z = 1 + (t - 0.4)^2 over the plane z = 0 along y = 0.5: the extremum at t = 0.4, 1.0 apart.
    ag_spline* C = powerCurve(2, {0, 0.5, 1.16, 0.5, 0.5, 0.76, 1, 0.5, 1.36});
    ag_surface* S = powerPlane();
    const double box[2] = {0.0, 1.0};
    double t = 0.9, u = 0.1, v = 0.2, Sp[3];
    EXPECT_EQ(ag_ext_crv_srf_it(C, S, 1.0 + 1e-9, 20, box, box, box, &t, &u, &v, Sp), 1) << t << " " << u << " " << v << " " << Sp[2];
    EXPECT_NEAR(t, 0.4, 1e-12);
    EXPECT_NEAR(u, 0.4, 1e-12);
    EXPECT_NEAR(v, 0.5, 1e-12);
    EXPECT_NEAR(Sp[0], 0.4, 1e-12);
    t = 0.9;
    // The same extremum, 1.0 apart, now exceeds the limit of 0.5, so it is not accepted. Only t is
    // reset; u and v start from the previous result.
    EXPECT_EQ(ag_ext_crv_srf_it(C, S, 0.5, 20, box, box, box, &t, &u, &v, Sp), 0);
}

TEST_F(agExtremumTest, HeldAtTheSameEdgesItGivesUpFromTheFourthStep)
{
    // z = 1 + (t - 2)^2: the extremum lies at t = 2, beyond the box; t and u stay at 1.
    ag_spline* C = powerCurve(2, {0, 0.5, 5, 0.5, 0.5, 3, 1, 0.5, 2});
    ag_surface* S = powerPlane();
    const double box[2] = {0.0, 1.0};
    double t = 0.5, u = 0.5, v = 0.5, Sp[3];
    // The curve stays at least 2 above the plane on [0, 1], so the limit of 1e-6 can never be met.
    // Three steps end with 0, a fourth brings -1, and with no steps allowed t keeps its starting
    // value.
    EXPECT_EQ(ag_ext_crv_srf_it(C, S, 1e-6, 3, box, box, box, &t, &u, &v, Sp), 0);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(u, 1.0);
    t = u = v = 0.5;
    EXPECT_EQ(ag_ext_crv_srf_it(C, S, 1e-6, 4, box, box, box, &t, &u, &v, Sp), -1);
    t = u = v = 0.5;
    EXPECT_EQ(ag_ext_crv_srf_it(C, S, 1e-6, 0, box, box, box, &t, &u, &v, Sp), 0);
    EXPECT_EQ(t, 0.5);
}

} // namespace
