/*
 * Exercises spline surfaces stored as a linked grid of nodes: building, freeing, copying,
 * comparing, pooling, evaluating and iterating over them. A typical test builds a small surface,
 * hands it to keep, and compares results with values known in closed form or computed by a second
 * route. Nodes are joined by unext/uprev and vnext/vprev, and the nodes of a multiple knot share
 * one value by pointer, which the copy and free tests rely on. Tests that count allocations or
 * replace the global memory hooks free their surface by hand, since that must happen before the
 * count is compared or the hook restored. The last part drives ag_gen_iter through callbacks that
 * share a probe by way of rec->data.
 */
#include "agSurfaceFixture.h"

#include "Projection/agGenIter.h"
#include "agBox.h"
#include "agClass.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agTestStream.h"

#include <algorithm>
#include <cmath>

namespace {

class agSurfaceTest : public agSurfaceFixture {};

// Walks the unext links to the null at the row's end, so it counts from p rightwards and gives 0
// for a null p. Starting anywhere but the corner leaves out the nodes to the left.
int countRow(ag_snode* p)
{
    int n = 0;
    for (; p; p = p->unext)
        ++n;
    return n;
}
int countColumn(ag_snode* p)
{
    int n = 0;
    for (; p; p = p->vnext)
        ++n;
    return n;
}

// With degree 3 and one span, a row has 1 + 2 * 3 - 1 = 6 nodes, so the grid has 36. Control
// points sit only from node0 rightwards and upwards, 4 by 4 = 16 of them. The other nodes exist to
// carry knots.
TEST_F(agSurfaceTest, BuilderMakesTheWholeGridWithPointsRightAndAboveNode0)
{
    ag_surface* s = keep(ag_bld_srf(3, 0, 3, 3, 1, 1, 0, 0, 0, 0));
    ag_snode* corner = ag_srf_corner(s);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(countRow(corner), 6);
    EXPECT_EQ(countColumn(corner), 6);
    int points = 0, nodes = 0;
    for (ag_snode* row = corner; row; row = row->vnext)
        for (ag_snode* p = row; p; p = p->unext) {
            ++nodes;
            points += p->Pw ? 1 : 0;
            // The builder links the nodes but leaves the knot pointers null; a caller has to
            // supply knots before the surface can be evaluated.
            EXPECT_EQ(p->u, nullptr);
            // Each forward link must have its matching back link. The last node of a row or column
            // has no neighbour to ask, hence the guards.
            if (p->unext) {
                EXPECT_EQ(p->unext->uprev, p);
            }
            if (p->vnext) {
                EXPECT_EQ(p->vnext->vprev, p);
            }
        }
    EXPECT_EQ(nodes, 36);
    EXPECT_EQ(points, 16);
    // node0 lies degree - 1 = 2 steps in from the corner in both directions, and one span further
    // is noden. The cursor s->node starts at node0.
    EXPECT_EQ(s->node0, ag_srf_step(corner, 2, 2));
    EXPECT_EQ(s->noden, ag_srf_step(s->node0, 1, 1));
    EXPECT_EQ(s->node, s->node0);
    EXPECT_EQ(ag_check(ob(s)), 21);
}

// A refused request gives null, so there is nothing to pass to keep. The cases are dimension 0,
// degree 65, no spans in u, and a node count that does not fit a 32-bit int.
TEST_F(agSurfaceTest, BuilderRefusesWhatItCannotMake)
{
    EXPECT_EQ(ag_bld_srf(0, 0, 1, 1, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(ag_bld_srf(3, 0, 65, 1, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(ag_bld_srf(3, 0, 1, 1, 0, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(ag_bld_srf(3, 0, 1, 1, 100000, 100000, 0, 0, 0, 0), nullptr); // 10^10 nodes
}

// Makes the build fail at a different allocation in each round, so every partly built state within
// the first 40 allocations has to be undone. Rounds where the build succeeds are balanced by
// ag_db_srf.
TEST_F(agSurfaceTest, FailedAllocationLeavesNothing)
{
    agTestCountingAllocator counting;
    for (int k = 0; k < 40; ++k) {
        // Taken afresh in each round, so a leak is reported for the k that caused it and not again
        // for the later ones.
        const int before = agTestCountingAllocator::allocations() - agTestCountingAllocator::frees();
        agTestCountingAllocator::failAfter(k);
        ag_surface* s = ag_bld_srf_Bez(3, 0, 2, 2, 0, 0, 0, 0);
        // Failure is switched off before the clean-up. s may be null here, which ag_db_srf has to
        // accept.
        agTestCountingAllocator::failAfter(-1);
        ag_db_srf(&s);
        EXPECT_EQ(agTestCountingAllocator::allocations() - agTestCountingAllocator::frees(), before) << k;
    }
}

TEST_F(agSurfaceTest, PreAllocationHookSuppliesNodesAndPoints)
{
    // The hooks are plain function pointers, so the lambdas cannot capture anything; static
    // storage is how they reach the blocks and the counter.
    static std::vector<double> sPoints;
    static std::vector<ag_snode> sNodes;
    static int sCalls = 0;
    sCalls = 0;
    // The hook is told how many points and nodes are needed and the number w of doubles per point,
    // and answers with two blocks that the caller goes on owning.
    ag_bld_srf_pre_allocate = [](int points, int nodes, int w, double** pointBlock, ag_snode** nodeBlock) {
        ++sCalls;
        sPoints.assign(static_cast<std::size_t>(points) * w, 0.0);
        sNodes.assign(static_cast<std::size_t>(nodes), ag_snode{});
        *pointBlock = sPoints.data();
        *nodeBlock = sNodes.data();
    };
    static void (*sFree)(void**, std::size_t) = ag_dal_mem;
    sFree = ag_dal_mem;
    // The surface will try to free blocks that belong to the vectors. This replacement recognises
    // a pointer into either vector and only nulls it; handing it to the real deallocator would
    // corrupt the heap. Everything else is passed on to sFree.
    ag_dal_mem = [](void** block, std::size_t bytes) {
        auto* p = static_cast<char*>(*block);
        const auto* pb = reinterpret_cast<const char*>(sPoints.data());
        const auto* nb = reinterpret_cast<const char*>(sNodes.data());
        if ((p >= pb && p < pb + sPoints.size() * sizeof(double)) ||
            (p >= nb && p < nb + sNodes.size() * sizeof(ag_snode)))
            *block = nullptr;
        else
            sFree(block, bytes);
    };
    ag_surface* s = ag_bld_srf_Bez(3, 0, 2, 3, 0, 0, 0, 0);
    // Cleared before the first assertion that can leave the test, so later tests do not build into
    // these vectors.
    ag_bld_srf_pre_allocate = nullptr;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sCalls, 1);
    // Degrees 2 and 3 with one span each give rows of 4 nodes and columns of 6. The points are 3
    // by 4 with 3 doubles each, 36 in all.
    EXPECT_EQ(sNodes.size(), 4u * 6u);
    EXPECT_EQ(sPoints.size(), 3u * 4u * 3u);
    EXPECT_EQ(ag_srf_corner(s), &sNodes[0]);
    EXPECT_EQ(s->node0->Pw, sPoints.data());
    // Must run while the replacement deallocator is still installed, which is also why the surface
    // is not given to keep.
    ag_db_srf(&s);
    ag_dal_mem = sFree;
}

TEST_F(agSurfaceTest, BezierPatchHasFullEndKnotsAndOneSpan)
{
    ag_surface* s = keep(ag_bld_srf_Bez(3, 0, 3, 3, 0, 0, 0, 0));
    double d[4];
    // The domain comes back as both starts followed by both ends: umin, vmin, umax, vmax.
    ASSERT_EQ(ag_domain(ob(s), d), 0);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(d[2], 1.0);
    EXPECT_EQ(d[3], 1.0);
    EXPECT_EQ(ag_mlt_kn_srf(s->node0, 0), 3);
    EXPECT_EQ(ag_mlt_kn_srf(s->noden, 1), 3);
    int cu = 0, cv = 0;
    EXPECT_EQ(ag_span2_count(ob(s), &cu, &cv), 0);
    EXPECT_EQ(cu, 1);
    EXPECT_EQ(cv, 1);
    // One span has two boundaries, so two entries per direction are enough.
    double bu[2], bv[2];
    EXPECT_EQ(ag_span2_vector(ob(s), bu, bv), 0);
    EXPECT_EQ(bu[0], 0.0);
    EXPECT_EQ(bu[1], 1.0);
    EXPECT_EQ(bv[1], 1.0);
    EXPECT_EQ(ag_q_biBez(s), 1);
    EXPECT_EQ(ag_q_srf_mek_u(s), 1);
    EXPECT_EQ(ag_srf_mek_mult(s, 0), 3);
    EXPECT_EQ(ag_srf_mek_mult(s, 1), 3);
}

// Degree 2 puts the corner one step before node0. With node0 at knot 0 the row therefore starts at
// -1 and rises by 1 per node up to its end.
TEST_F(agSurfaceTest, PeriodicSimpleKnotsCountUp)
{
    ag_surface* s = keep(ag_bld_srf(2, 0, 2, 1, 3, 1, 0, 0, 2, 0));
    ASSERT_NE(ag_set_srf_sim_knu(s), nullptr);
    ASSERT_NE(ag_set_srf_sim_knv(s), nullptr);
    double expected = -1;
    for (ag_snode* p = ag_srf_corner(s); p; p = p->unext, expected += 1)
        EXPECT_EQ(*p->u, expected);
}

TEST_F(agSurfaceTest, KnotCurvesCopyValuesAndSharing)
{
    ag_surface* s = keep(agTestBicubicS1());
    // A dimension of 0 takes the surface's own, 3 here. Below, 1 is used as given and -1 is
    // refused.
    ag_spline* bs = ag_bld_bs_srf_u(s, 0);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->m, 3);
    EXPECT_EQ(bs->n, 2);
    EXPECT_EQ(bs->dim, 3);
    EXPECT_EQ(ag_mlt_kn_bs(bs->node0), 3);
    EXPECT_EQ(*bs->noden->t, 2.0);
    ag_db_bs(&bs);
    EXPECT_EQ(ag_bld_bs_srf_v(s, -1), nullptr);
    bs = ag_bld_bs_srf_v(s, 1);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->dim, 1);
    ag_db_bs(&bs);
}

// Evaluation of the bicubic at an interior knot line from both sides: the point and first and
// second partials agree, the third u partial jumps.
TEST_F(agSurfaceTest, BicubicEvaluatesFromBothSidesOfAKnotLine)
{
    ag_surface* s = keep(agTestBicubicS1());
    // Partials up to total order 3 number 4 * 5 / 2 = 10. They are ordered by total order and then
    // by v order, so total order n starts at entry n(n + 1) / 2.
    double v1[10][3], v2[10][3];
    double* r1[10];
    double* r2[10];
    for (int k = 0; k < 10; ++k) {
        r1[k] = v1[k];
        r2[k] = v2[k];
    }
    // Side 1 evaluates from the right of the knot line and side 2 from the left. The knot is
    // simple and the degree 3, so the partials up to order 2, entries 0 to 5, must agree.
    EXPECT_EQ(ag_eval2_n(1.0, 0.5, ob(s), 1, 3, r1), 0);
    EXPECT_EQ(ag_eval2_n(1.0, 0.5, ob(s), 2, 3, r2), 0);
    EXPECT_NEAR(v1[0][0], 2.0, 1e-12);
    EXPECT_NEAR(v1[0][1], 19.0 / 16, 1e-12);
    EXPECT_NEAR(v1[0][2], 119.0 / 64, 1e-12);
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v1[k][c], v2[k][c], 1e-12) << k << " " << c;
    // Entry 6 is the third u partial (total order 3, v order 0).
    EXPECT_NEAR(v1[6][2], 261.0 / 32, 1e-12);
    // The jump is 285/32 - 261/32 = 3/4, far above the tolerance, so using the wrong span cannot
    // pass.
    EXPECT_NEAR(v2[6][2], 285.0 / 32, 1e-12);
}

// Along u the values 0, 1, 4 at knots 0, 1, 2 give slope 1 before the middle knot and 3 after it.
// The answer 1 marks a point on such a line and is still a success, which is why other tests
// accept any result that is not negative.
TEST_F(agSurfaceTest, BilinearOnAnInteriorKnotLineAnswersOne)
{
    ag_surface* s = keep(agTestMakeSurface(1, 1, 1, {0, 1, 2}, {0, 1},
                                           {0, 1, 4, 0, 1, 4}));
    double p[1];
    EXPECT_EQ(ag_eval2_0(1.0, 0.5, ob(s), p), 1);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_EQ(ag_eval2_0(0.5, 0.5, ob(s), p), 0);
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    double d[3][1];
    double* r[3] = {d[0], d[1], d[2]};
    EXPECT_EQ(ag_eval2_n(1.0, 0.5, ob(s), 1, 1, r), 1);
    EXPECT_DOUBLE_EQ(d[1][0], 3.0); // from the right
    // From the left the span before the knot line is used, which ends there.
    EXPECT_EQ(ag_eval2_n(1.0, 0.5, ob(s), 2, 1, r), 0);
    EXPECT_DOUBLE_EQ(d[1][0], 1.0);
}

TEST_F(agSurfaceTest, PeriodicFormWrapsTheParameter)
{
    ag_surface* s = keep(agTestBicubicS1());
    // The period is the domain length 2, so u = 3 must evaluate as u = 1.
    s->formu = 2;
    double a[3], b[3];
    ASSERT_GE(ag_eval2_0(2.0 + 1.0, 0.5, ob(s), a), 0);
    ASSERT_GE(ag_eval2_0(1.0, 0.5, ob(s), b), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 1e-12);
    // From below at the domain start the last span is used at umax.
    double* r[1] = {a};
    ASSERT_GE(ag_eval2_n(0.0, 0.5, ob(s), 2, 0, r), 0);
    ASSERT_GE(ag_eval2_0(2.0, 0.5, ob(s), b), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 1e-12);
}

// A rational quarter cylinder: the fifth u partial is converted by the general quotient rule.
TEST_F(agSurfaceTest, RationalPartialsAreConvertedAtEveryOrder)
{
    const double h = std::sqrt(0.5);
    // u: (1, 0), (1, 1), (0, 1) with weights 1, sqrt(1/2), 1; v: z from 0 to 1.
    ag_surface* s = keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1}, {0, 1},
                                           {1, 0, 0, 1, 1, 1, 0, h, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, h, 0, 1, 1, 1},
                                           1, 0));
    // Total order 5 needs 6 * 7 / 2 = 21 entries, and the pure fifth u partial is entry 5 * 6 / 2
    // = 15.
    const int n = 5, count = (n + 1) * (n + 2) / 2;
    std::vector<double> values(static_cast<std::size_t>(count) * 3);
    std::vector<double*> r(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        r[static_cast<std::size_t>(k)] = &values[static_cast<std::size_t>(k) * 3];
    ASSERT_GE(ag_eval2_n(0.5, 0.5, ob(s), 1, n, r.data()), 0);
    const double* p = r[0];
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-12);
    EXPECT_NEAR(p[2], 0.5, 1e-12);
    const double* d5 = r[15]; // total order 5, v order 0
    const double x = 157440 * std::sqrt(2.0) - 222720;
    EXPECT_NEAR(d5[0], x, 1e-9);
    // Replacing u by 1 - u swaps x and y on this arc, so at u = 0.5 their odd partials are
    // opposite. z depends on v alone, so its u partials vanish.
    EXPECT_NEAR(d5[1], -x, 1e-9);
    EXPECT_NEAR(d5[2], 0.0, 1e-9);
}

// Corner k holds 10k + c in component c. At (0.25, 0.75) that gives 2.5 + 15 + c = 17.5 + c, with
// u partial 10 and v partial 20.
TEST_F(agSurfaceTest, FiveDimensionalBilinearEvaluatesAsItsFormula)
{
    std::vector<double> pts;
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 5; ++c)
            pts.push_back(k * 10 + c);
    // The second round appends weight 1 to each point. The rational path must then give the same
    // numbers as the plain one.
    for (int rat = 0; rat < 2; ++rat) {
        std::vector<double> P;
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 5; ++c)
                P.push_back(pts[static_cast<std::size_t>(k * 5 + c)]);
            if (rat)
                P.push_back(1.0);
        }
        ag_surface* s = keep(agTestMakeSurface(5, 1, 1, {0, 1}, {0, 1}, P, rat, rat));
        double out[3][5];
        double* r[3] = {out[0], out[1], out[2]};
        ASSERT_GE(ag_eval2_n(0.25, 0.75, ob(s), 1, 1, r), 0);
        for (int c = 0; c < 5; ++c) {
            const double P00 = c, P10 = 10 + c, P01 = 20 + c, P11 = 30 + c;
            const double a = 0.25, b = 0.75;
            EXPECT_NEAR(out[0][c], (1 - a) * (1 - b) * P00 + a * (1 - b) * P10 + (1 - a) * b * P01 + a * b * P11,
                        1e-12);
            EXPECT_NEAR(out[1][c], (1 - b) * (P10 - P00) + b * (P11 - P01), 1e-12);
            EXPECT_NEAR(out[2][c], (1 - a) * (P01 - P00) + a * (P11 - P10), 1e-12);
        }
    }
}

TEST_F(agSurfaceTest, PlaneShortcutEvaluatesTheBilinear)
{
    ag_surface* s = unitSquare();
    s->stype = AG_PLANE;
    EXPECT_EQ(ag_q_pln(s), 1);
    double p[3];
    // ag_eval_pln answers 1 when it has evaluated the point and 0 when it has not, unlike
    // ag_eval2_0, where 0 is a success.
    EXPECT_EQ(ag_eval_pln(0.25, 0.5, s, p), 1);
    EXPECT_DOUBLE_EQ(p[0], 0.25);
    EXPECT_DOUBLE_EQ(p[1], 0.5);
    // A parameter past the end by a tenth of the knot tolerance still counts as inside, while 1.5
    // is turned down.
    EXPECT_EQ(ag_eval_pln(0.1 * AG_tol_knot + 1.0, 0.5, s, p), 1);
    EXPECT_EQ(ag_eval_pln(1.5, 0.5, s, p), 0);
    EXPECT_EQ(ag_eval2_0(0.75, 0.25, ob(s), p), 0);
    EXPECT_DOUBLE_EQ(p[0], 0.75);
}

TEST_F(agSurfaceTest, IsoCurvesMatchTheSurface)
{
    ag_surface* s = keep(agTestBicubicS1());
    // The values cover both domain ends, span interiors, the interior knot itself and a value just
    // past it that is within the knot tolerance.
    for (double u : {0.0, 0.3, 1.0, 1.0 + 0.1 * AG_tol_knot, 1.7, 2.0}) {
        ag_spline* bs = ag_bs_srf_u(u, s, nullptr);
        ASSERT_NE(bs, nullptr) << u;
        for (double v : {0.0, 0.4, 1.0, 1.6, 2.0}) {
            double a[3], b[3];
            ASSERT_EQ(ag_eval_bs_0(v, bs, a), 0);
            ASSERT_GE(ag_eval2_0(u, v, ob(s), b), 0);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[c], b[c], 1e-10) << u << " " << v;
        }
        ag_db_bs(&bs);
    }
    // Here 2 selects v as the fixed parameter, so the resulting curve is run by u: its point at
    // 1.2 is the surface at (1.2, 0.6).
    ag_ob* curve = ag_onetwo(ob(s), 0.6, 2);
    ASSERT_NE(curve, nullptr);
    double a[3], b[3];
    ASSERT_EQ(ag_eval1_0(1.2, curve, a), 0);
    ASSERT_GE(ag_eval2_0(1.2, 0.6, ob(s), b), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 1e-10);
    ag_delete(&curve);
    // u = 3 lies outside the domain [0, 2] and this surface is not periodic, so no curve is made.
    EXPECT_EQ(ag_bs_srf_u(3.0, s, nullptr), nullptr);
}

TEST_F(agSurfaceTest, RationalIsoCurveIsExact)
{
    const double h = std::sqrt(0.5);
    ag_surface* s = keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1}, {0, 1},
                                           {1, 0, 0, 1, 1, 1, 0, h, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, h, 0, 1, 1, 1},
                                           1, 0));
    ag_spline* bs = ag_bs_srf_v(0.25, s, nullptr);
    ASSERT_NE(bs, nullptr);
    // Fixing v keeps the weights of the u direction, so the curve has to be rational to reproduce
    // the arc.
    EXPECT_EQ(bs->rat, 1);
    double a[3], b[3];
    ASSERT_EQ(ag_eval_bs_0(0.6, bs, a), 0);
    ASSERT_GE(ag_eval2_0(0.6, 0.25, ob(s), b), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 1e-12);
    ag_db_bs(&bs);
}

TEST_F(agSurfaceTest, CopySharesKnotsWhereTheSourceDoes)
{
    ag_surface* s = keep(agTestMakeSurface(2, 2, 1, {0, 0, 1, 1, 2, 2}, {0, 1},
                                           {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 1, 1, 1, 2, 1, 3, 1, 4, 1}));
    ag_surface* c = keep(reinterpret_cast<ag_surface*>(ag_copy(ob(s))));
    EXPECT_EQ(ag_compare(ob(s), ob(c)), 0);
    ag_snode* p = ag_srf_step(c->node0, 1, 0);
    // This compares pointers, not values: both nodes of the double knot at 1 refer to one number.
    // The copy must repeat that sharing among its own nodes without pointing into the source.
    EXPECT_EQ(p->u, p->unext->u); // the double interior knot
    EXPECT_NE(p->u, ag_srf_step(s->node0, 1, 0)->u);
    EXPECT_EQ(c->node0->uprev->u, c->node0->u);
    c->node0->vnext->unext->Pw[1] += 1e-3;
    EXPECT_EQ(ag_compare(ob(s), ob(c)), 518);
    *ag_srf_step(c->node0, 1, 0)->u = 1.5;
    // The single write above moved both nodes of the double knot from 1 to 1.5, since they share
    // the value. With the point moved back, the comparison reports the knot, 519, instead of the
    // point, 518.
    c->node0->vnext->unext->Pw[1] -= 1e-3;
    EXPECT_EQ(ag_compare(ob(s), ob(c)), 519);
}

// Both directions have multiple knots at the ends and in the middle. Freeing a shared value once
// per node would push the frees past the allocations, and missing one would leave the balance too
// high.
TEST_F(agSurfaceTest, DoubleKnotIsFreedOnce)
{
    agTestCountingAllocator counting;
    const int before = agTestCountingAllocator::allocations() - agTestCountingAllocator::frees();
    ag_surface* s = agTestMakeSurface(2, 2, 2, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2}, {});
    ASSERT_NE(s, nullptr);
    ag_db_srf(&s);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(agTestCountingAllocator::allocations() - agTestCountingAllocator::frees(), before);
}

TEST_F(agSurfaceTest, SingleClampedPatchCopiesThroughThePatchStore)
{
    ag_surface* s = keep(ag_bld_srf_Bez(3, 0, 2, 2, 0, 0, 0, 0));
    ag_surface* c = ag_srf_copy(s, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ag_compare(ob(s), ob(c)), 0);
    ag_ret_bi_Bez(&c);
    EXPECT_EQ(c, nullptr);
    // The store is keyed by both degrees and the number of doubles per point, 3 here for a plain
    // patch in space. The next copy must take this patch out again, so the count falls back to 0.
    EXPECT_EQ(ag_bi_Bez_store_count(2, 2, 3), 1);
    ag_surface* again = keep(ag_srf_copy(s, nullptr));
    EXPECT_EQ(ag_bi_Bez_store_count(2, 2, 3), 0);
    EXPECT_EQ(ag_compare(ob(s), ob(again)), 0);
}

TEST_F(agSurfaceTest, PatchStoreReusesAndKeepsTen)
{
    std::vector<ag_surface*> patches;
    // All eleven are taken before any is returned; otherwise the store would hand the same patch
    // out again and never reach its limit.
    for (int i = 0; i < 11; ++i)
        patches.push_back(ag_get_bi_Bez(2, 3, 1, 0, 2));
    for (ag_surface*& p : patches) {
        ASSERT_NE(p, nullptr);
        *p->noden->u = 7.0;
        // The knot was set to 7 first so that reuse has something to reset. The key's last number
        // is 3 because a rational patch of dimension 2 holds two coordinates and a weight. Ten
        // returns fill the store, and the eleventh is not kept.
        ag_ret_bi_Bez(&p);
    }
    EXPECT_EQ(ag_bi_Bez_store_count(2, 3, 3), 10);
    ag_surface* r = keep(ag_get_bi_Bez(2, 3, -1, 1, 2));
    EXPECT_EQ(ag_bi_Bez_store_count(2, 3, 3), 9);
    EXPECT_EQ(r->dim, 2);
    EXPECT_EQ(r->ratu, -1);
    EXPECT_EQ(r->ratv, 1);
    // A reused patch must look new: knots back to 0 and 1, rational forms and dimension as now
    // asked for, and a box that is present but not valid.
    EXPECT_EQ(*r->node0->u, 0.0);
    EXPECT_EQ(*r->noden->u, 1.0);
    EXPECT_EQ(*r->noden->v, 1.0);
    ASSERT_NE(r->box, nullptr);
    EXPECT_FALSE(ag_q_box_valid(r->box));
    EXPECT_EQ(r->sub_str, nullptr);
    ag_bi_Bez_free();
    EXPECT_EQ(ag_bi_Bez_store_count(2, 3, 3), 0);
}

TEST_F(agSurfaceTest, RationalFormsConvertInPlace)
{
    ag_surface* s = unitSquare();
    EXPECT_EQ(ag_srf_to_rat(s), s);
    EXPECT_EQ(s->ratu, 1);
    EXPECT_EQ(s->node0->unext->Pw[3], 1.0);
    // Weight 2 makes the forms differ: the point x = 1 is stored as 1 * 2 = 2 in the homogeneous
    // form, marked -1, and comes back as 2 / 2 = 1.
    s->node0->unext->Pw[3] = 2.0;
    ag_srf_to_hom(s);
    EXPECT_EQ(s->ratu, -1);
    EXPECT_EQ(s->node0->unext->Pw[0], 2.0);
    s->node0->Pw[3] = 0.0;
    ag_srf_to_real(s);
    EXPECT_EQ(s->ratu, 1);
    EXPECT_EQ(s->node0->unext->Pw[0], 1.0);
    EXPECT_EQ(s->node0->Pw[0], 0.0); // weight 0 left alone
    ag_surface* r = s;
    EXPECT_EQ(ag_srf_to_rat(r), r); // already rational: unchanged
    EXPECT_EQ(r->node0->unext->Pw[3], 2.0);
}

TEST_F(agSurfaceTest, SingularEdgesAndFlags)
{
    // A cone-like patch whose vmax row collapses to one point.
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0.5, 0.5, 1, 0.5, 0.5, 1}));
    EXPECT_EQ(ag_q_srf_sing(s, 2), 1);
    EXPECT_EQ(ag_q_srf_sing(s, 0), 0);
    EXPECT_EQ(ag_q_srf_sing_e(s, 2), 1);
    EXPECT_EQ(ag_check(ob(s)), 50);
    // Declaring the pole quietens ag_q_srf_sing_e, which answered 1 for the undeclared collapse.
    // ag_q_srf_sing still reports the side as singular.
    s->polev = 2;
    EXPECT_EQ(ag_q_srf_sing_e(s, 2), 0);
    EXPECT_EQ(ag_q_srf_sing(s, 2), 1);
    EXPECT_EQ(ag_q_srf_sing(s, 0), 0);
}

TEST_F(agSurfaceTest, BoxFromControlPoints)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_mmbox* box = ag_box(ob(s));
    ASSERT_NE(box, nullptr);
    // The box encloses the control points. For a surface without weights these bound the surface
    // too, though the box may be larger than needed.
    EXPECT_EQ(box->min[0], 0.0);
    EXPECT_EQ(box->max[0], 4.0);
    EXPECT_EQ(box->min[2], 0.0);
    EXPECT_EQ(box->max[2], 4.0);
}

// The generic iteration over a surface pair: the objective is the distance from a goal, the
// targets step from the current values; each trial's patch cursor is recorded.
struct SrfIterProbe {
    double goalU = 0.0, goalV = 0.0;
    double stepU = 0.0, stepV = 0.0;
    bool improving = false; // the objective falls at every trial whatever the values
    int evaluations = 0;
    std::vector<double> us, vs;
    std::vector<ag_snode*> nodes;
};

// Records the values and the cursor of each trial before setting the objective. In goal mode,
// (0.5, 0.25) against (1.5, 1.75) gives 1 + 1.5 = 2.5; in improving mode the objective drops by 1
// per call, so no trial looks worse than the last.
void srfIterEval(ag_gen_iter_rec* rec)
{
    auto* probe = static_cast<SrfIterProbe*>(rec->data);
    ++probe->evaluations;
    probe->us.push_back(rec->srf_u[0]);
    probe->vs.push_back(rec->srf_v[0]);
    probe->nodes.push_back(rec->srf[0]->node);
    rec->f = probe->improving ? 100.0 - probe->evaluations
                              : std::fabs(rec->srf_u[0] - probe->goalU) + std::fabs(rec->srf_v[0] - probe->goalV);
}

void srfIterStep(ag_gen_iter_rec* rec)
{
    auto* probe = static_cast<SrfIterProbe*>(rec->data);
    rec->srf_utarget[0] = probe->improving ? rec->srf_u[0] + probe->stepU : probe->goalU;
    rec->srf_vtarget[0] = probe->improving ? rec->srf_v[0] + probe->stepV : probe->goalV;
}

// The record only points at the caller's arrays and probe, so they must outlive it. The starting
// objective 1e8 is far above what the probe returns, so the first evaluation counts as an
// improvement.
ag_gen_iter_rec srfIterRecord(ag_surface** srf, double* u, double* v, double* ut, double* vt, int* uwrap, int* vwrap,
                              SrfIterProbe* probe, int iterations)
{
    ag_gen_iter_rec rec{};
    rec.f = 1e8;
    rec.nsrf = 1;
    rec.srf = srf;
    rec.srf_u = u;
    rec.srf_v = v;
    rec.srf_utarget = ut;
    rec.srf_vtarget = vt;
    rec.srf_uwrap = uwrap;
    rec.srf_vwrap = vwrap;
    rec.step = &srfIterStep;
    rec.eval = &srfIterEval;
    rec.max_iter = iterations;
    rec.budget = 20;
    rec.data = probe;
    return rec;
}

TEST_F(agSurfaceTest, GenericIterationMovesASurfacePairAcrossKnotLines)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_surface* srf[1] = {s};
    double u[1] = {0.5}, v[1] = {0.25}, ut[1], vt[1];
    int wraps[1] = {0};
    SrfIterProbe probe;
    probe.goalU = 1.5;
    probe.goalV = 1.75;
    ag_gen_iter_rec rec = srfIterRecord(srf, u, v, ut, vt, wraps, wraps, &probe, 10);
    EXPECT_EQ(ag_gen_iter(&rec), 0);
    EXPECT_NEAR(u[0], 1.5, 1e-12);
    EXPECT_NEAR(v[0], 1.75, 1e-12);
    // The cursor follows the pair into the patch [1, 2] x [1, 2].
    ASSERT_NE(s->node, nullptr);
    EXPECT_EQ(*s->node->u, 1.0);
    EXPECT_EQ(*s->node->v, 1.0);
    EXPECT_EQ(*s->node->unext->u, 2.0);
    // Every trial's cursor was the patch holding its values.
    for (std::size_t i = 0; i < probe.nodes.size(); ++i) {
        // Both ends of the span are allowed, since a value on a knot line belongs to the patch on
        // either side.
        EXPECT_LE(*probe.nodes[i]->u, probe.us[i]);
        EXPECT_GE(*probe.nodes[i]->unext->u, probe.us[i]);
        EXPECT_LE(*probe.nodes[i]->v, probe.vs[i]);
        EXPECT_GE(*probe.nodes[i]->vnext->v, probe.vs[i]);
    }
}

TEST_F(agSurfaceTest, GenericIterationWrapsASurfaceParameterOnlyWithItsFlag)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_surface* srf[1] = {s};
    for (int wrap : {0, 1}) {
        SCOPED_TRACE(wrap);
        double u[1] = {1.9}, v[1] = {0.5}, ut[1], vt[1];
        int uwrap[1] = {wrap}, vwrap[1] = {0};
        SrfIterProbe probe;
        probe.improving = true;
        // From 1.9 the first target is 2.5, past the domain end at 2. Without the flag u stops at
        // 2 and stays there; with it the iteration touches 2 and carries on from 0.
        probe.stepU = 0.6;
        ag_gen_iter_rec rec = srfIterRecord(srf, u, v, ut, vt, uwrap, vwrap, &probe, 6);
        // The objective falls at every trial and the target keeps moving ahead, so the run ends at
        // its limit of 6 iterations and answers 1.
        EXPECT_EQ(ag_gen_iter(&rec), 1);
        const bool reachedEnd = std::find(probe.us.begin(), probe.us.end(), 2.0) != probe.us.end();
        const bool wrapped = std::find(probe.us.begin(), probe.us.end(), 0.0) != probe.us.end();
        EXPECT_TRUE(reachedEnd);
        EXPECT_EQ(wrapped, wrap == 1);
        if (!wrap) {
            EXPECT_EQ(u[0], 2.0);
        } else {
            EXPECT_LT(u[0], 2.0);
        }
        EXPECT_EQ(v[0], 0.5);
    }
}

} // namespace
