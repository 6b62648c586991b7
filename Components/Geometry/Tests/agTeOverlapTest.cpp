#include "Projection/agTeOverlap.h"

#include "Projection/agJoin.h"
#include "Projection/agTedge.h"
#include "agBox.h"
#include "agCurveQuery.h"
#include "agFaceShellFixture.h"
#include "agGeneric.h"
#include "agTestSurfaces.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

class agTeOverlapTest : public agFaceShellFixture {
protected:
    // The tedge of the face whose 3-D edge passes through the midpoint M.
    static AG_TEDGE* teThrough(AG_FACE* face, const double* M)
    {
        AG_TEDGE* te = face->ob->te0;
        do {
            double d[2], P[3];
            if (te->edge && ag_domain(ob(te->edge), d) == 0 && ag_eval1_0(0.5 * (d[0] + d[1]), ob(te->edge), P) >= 0 &&
                ag_v_dist(P, M, 3) < 1e-9)
                return te;
            te = te->next;
        } while (te != face->ob->te0);
        return nullptr;
    }
    struct Result {
        int n = 0;
        int counts[2] = {};
        int pairs[6] = {};
        double et[8] = {};
        double pt[8] = {};
        double gap = 0.0;
    };
    static Result overlap(AG_TEDGE* a, AG_TEDGE* b, rma_overlap_hook hook = nullptr, int* user = nullptr)
    {
        Result r;
        r.n = rma_get_te_overlap(a, b, r.counts, r.pairs, r.et, r.pt, 0.002, 0.001, 0, 10, a->owner->owner->srf,
                                 b->owner->owner->srf, &r.gap, hook, nullptr, user);
        return r;
    }
};

const double kOvlO[3] = {0, 0, 0}, kOvlX[3] = {1, 0, 0}, kOvlY[3] = {0, 1, 0}, kOvlMinusY[3] = {0, -1, 0};

TEST_F(agTeOverlapTest, PiecesAndPairsOfPlanarNeighbours)
{
    // Face A the unit square; its bottom edge y = 0 against the top edge of a square B below it,
    // B shifted along x and scaled: the same edge, B over A's middle, each sticking out.
    AG_FACE* a = keep(agTestPlaneFace(kOvlO, kOvlX, kOvlY));
    const double bottomA[3] = {0.5, 0, 0};
    AG_TEDGE* ta = teThrough(a, bottomA);
    ASSERT_NE(ta, nullptr);
    struct Case {
        double x0, width;
        int counts[2];
        int pairs[6];
        double cutsA[2];
    };
    const Case cases[] = {
        {0.0, 1.0, {1, 1}, {1, 0, 0, 1, 0, 0}, {}},
        {0.25, 0.5, {3, 1}, {0, 1, 0, 2, 0, 0}, {0.25, 0.75}},
        {0.5, 1.0, {2, 2}, {0, 2, 0, 0, 2, 0}, {0.5, 0}},
    };
    for (const Case& c : cases) {
        const double o[3] = {c.x0, -1, 0}, ax[3] = {c.width, 0, 0};
        AG_FACE* b = keep(agTestPlaneFace(o, ax, kOvlY));
        const double topB[3] = {c.x0 + 0.5 * c.width, 0, 0};
        AG_TEDGE* tb = teThrough(b, topB);
        ASSERT_NE(tb, nullptr);
        const Result r = overlap(ta, tb);
        EXPECT_EQ(r.n, 1) << c.x0;
        EXPECT_EQ(r.counts[0], c.counts[0]) << c.x0;
        EXPECT_EQ(r.counts[1], c.counts[1]) << c.x0;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(r.pairs[k], c.pairs[k]) << c.x0 << " " << k;
        EXPECT_EQ(r.et[0], 0.0);
        EXPECT_EQ(r.et[r.counts[0]], 1.0);
        for (int k = 1; k < r.counts[0]; ++k) {
            EXPECT_NEAR(r.et[k], c.cutsA[k - 1], 1e-9) << c.x0;
            EXPECT_NEAR(r.pt[k], c.cutsA[k - 1], 1e-9) << "pedge and edge agree on a plane square";
            EXPECT_LT(r.et[k - 1], r.et[k]);
        }
        EXPECT_LT(r.gap, 1e-9);
    }
}

TEST_F(agTeOverlapTest, TouchingAtAVertexIsNoOverlap)
{
    AG_FACE* a = keep(agTestPlaneFace(kOvlO, kOvlX, kOvlY));
    const double o[3] = {1, -1, 0};
    AG_FACE* b = keep(agTestPlaneFace(o, kOvlX, kOvlY));
    const double bottomA[3] = {0.5, 0, 0}, rightA[3] = {1, 0.5, 0}, topB[3] = {1.5, 0, 0}, leftB[3] = {1, -0.5, 0};
    for (const double* pa : {bottomA, rightA})
        for (const double* pb : {topB, leftB}) {
            const Result r = overlap(teThrough(a, pa), teThrough(b, pb));
            EXPECT_EQ(r.n, 0);
            EXPECT_EQ(r.counts[0], 0);
            EXPECT_EQ(r.counts[1], 0);
        }
}

// A triangle of the bilinear patch o + u a + v (b - u a) - its side v = 1 collapsed onto o + b -
// with a straight tedge along each side of [0, 1]^2 and an own edge on each: the collapsed side's
// edge is point-like. Returns that tedge.
AG_TEDGE* agTeOverlapPinchedTriangle(const double* o, const double* a, const double* b, AG_FACE** face)
{
    std::vector<double> points;
    for (double v : {0.0, 1.0})
        for (double u : {0.0, 1.0})
            for (int i = 0; i < 3; ++i)
                points.push_back(o[i] + u * (1.0 - v) * a[i] + v * b[i]);
    ag_surface* srf = agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, points);
    const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    AG_TEDGE* first = nullptr;
    AG_TEDGE* pinched = nullptr;
    for (int k = 0; k < 4; ++k) {
        const double* s = uv[k];
        const double* e = uv[(k + 1) % 4];
        double P[3], Q[3];
        ag_eval2_0(s[0], s[1], reinterpret_cast<ag_ob*>(srf), P);
        ag_eval2_0(e[0], e[1], reinterpret_cast<ag_ob*>(srf), Q);
        // A line refuses to join a point to itself: the collapsed side's is a line to a point
        // aside with its end then moved back.
        const bool collapsed = ag_v_dist(P, Q, 3) == 0.0;
        const double aside[3] = {Q[0] + 1, Q[1], Q[2]};
        ag_curve* edge = ag_crv_line_t2pt(0.0, 1.0, P, collapsed ? aside : Q, 3);
        if (collapsed) {
            ag_bs_set_end_point(edge->bs0, 1, Q);
            ag_db_mmbox(&edge->box, 3);
            ag_set_form_crv_invalid(edge);
        }
        AG_TEDGE* te =
            ag_bld_te(first, nullptr, nullptr, edge, 0.0, 0, -1, 1, ag_crv_line_t2pt(0.0, 1.0, s, e, 2), 0.0, nullptr);
        if (!first)
            first = te;
        if (k == 2)
            pinched = te;
    }
    *face = ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, ag_bld_bnd(nullptr, nullptr, nullptr, 0, first));
    return pinched;
}

TEST_F(agTeOverlapTest, TwoPointLikeEdgesAtOnePointDoNotOverlap)
{
    // Two triangles whose collapsed sides sit on one point: each such edge lies wholly on the other
    // and its samples are all at that point, yet nothing runs along anything.
    const double apex[3] = {0, 1, 0}, downY[3] = {0, -1, 0}, o2[3] = {0, 2, 0};
    AG_FACE* a = nullptr;
    AG_FACE* b = nullptr;
    AG_TEDGE* ta = agTeOverlapPinchedTriangle(kOvlO, kOvlX, apex, &a);
    AG_TEDGE* tb = agTeOverlapPinchedTriangle(o2, kOvlX, downY, &b);
    keep(a);
    keep(b);
    double S[3], E[3];
    ag_q_crv_soe(ta->edge, 0, S);
    ag_q_crv_soe(tb->edge, 1, E);
    ASSERT_EQ(ag_v_dist(S, apex, 3), 0.0);
    ASSERT_EQ(ag_v_dist(E, apex, 3), 0.0);
    for (const auto& [x, y] : {std::pair{ta, tb}, std::pair{tb, ta}}) {
        const Result r = overlap(x, y);
        EXPECT_EQ(r.n, 0);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(r.pairs[k], 0) << k;
    }
    // A point-like edge against a whole side through its point is no overlap either.
    const double leftA[3] = {0, 0.5, 0};
    EXPECT_EQ(overlap(teThrough(a, leftA), tb).n, 0);
}

TEST_F(agTeOverlapTest, AFlippedFacePairsStartToStart)
{
    // B mirrored below A (normal -z, flipnorm set): its edge on y = 0 runs the same way as A's.
    AG_FACE* a = keep(agTestPlaneFace(kOvlO, kOvlX, kOvlY));
    const double o[3] = {0.5, 0, 0};
    AG_FACE* b = keep(agTestPlaneFace(o, kOvlX, kOvlMinusY, 1));
    const double bottomA[3] = {0.5, 0, 0}, edgeB[3] = {1.0, 0, 0};
    const Result r = overlap(teThrough(a, bottomA), teThrough(b, edgeB));
    EXPECT_EQ(r.n, 1);
    ASSERT_EQ(r.counts[0], 2);
    ASSERT_EQ(r.counts[1], 2);
    const int pairs[6] = {0, 1, 0, 2, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.pairs[k], pairs[k]) << k;
    // Without the flag the same two run one way: no piece pairs.
    b->flipnorm = 0;
    EXPECT_EQ(overlap(teThrough(a, bottomA), teThrough(b, edgeB)).n, 0);
}

int agTeOverlapHookSeven(int* user, AG_TEDGE*, AG_TEDGE*, int, int, int, int*, int*, double*, double*, double*,
                         int* count)
{
    ++*user;
    *count = 7;
    return 1;
}

TEST_F(agTeOverlapTest, AnOverlapHookAnsweringNonZeroDecidesAlone)
{
    AG_FACE* a = keep(agTestPlaneFace(kOvlO, kOvlX, kOvlY));
    const double o[3] = {5, 5, 0};
    AG_FACE* b = keep(agTestPlaneFace(o, kOvlX, kOvlY));
    const double bottomA[3] = {0.5, 0, 0}, bottomB[3] = {5.5, 5, 0};
    // Far apart: the box test ends first.
    int calls = 0;
    EXPECT_EQ(overlap(teThrough(a, bottomA), teThrough(b, bottomB), agTeOverlapHookSeven, &calls).n, 0);
    EXPECT_EQ(calls, 0);
    // Within reach: the hook's count stands for the one pair the search would find.
    const double near[3] = {0, -1.0015, 0};
    AG_FACE* c = keep(agTestPlaneFace(near, kOvlX, kOvlY));
    const double farEdge[3] = {0.5, -0.0015, 0};
    EXPECT_EQ(overlap(teThrough(a, bottomA), teThrough(c, farEdge)).n, 1);
    EXPECT_EQ(overlap(teThrough(a, bottomA), teThrough(c, farEdge), agTeOverlapHookSeven, &calls).n, 7);
    EXPECT_EQ(calls, 1);
}

// ---- Vertex truing at a cube corner.

class agTrueVertexTest : public agTeOverlapTest {
protected:
    // The owned edges of the shell with an end at V, and which end (1 the end).
    struct EdgeEnd {
        AG_TEDGE* owner;
        int atEnd;
    };
    static std::vector<EdgeEnd> edgesAt(AG_SHELL* shell, const double* V)
    {
        std::vector<EdgeEnd> found;
        AG_FACE* f = shell->face0;
        do {
            AG_TEDGE* te = f->ob->te0;
            do {
                if (te->edge) {
                    double S[3], E[3];
                    ag_q_crv_soe(te->edge, 0, S);
                    ag_q_crv_soe(te->edge, 1, E);
                    if (ag_v_dist(S, V, 3) < 1e-3)
                        found.push_back({te, 0});
                    else if (ag_v_dist(E, V, 3) < 1e-3)
                        found.push_back({te, 1});
                }
                te = te->next;
            } while (te != f->ob->te0);
            f = f->next;
        } while (f != shell->face0);
        return found;
    }
    // The corner at the start of the shell's first tedge and the three edges ending there.
    static std::vector<EdgeEnd> corner(AG_SHELL* cube, double* V)
    {
        AG_TEDGE* te = cube->face0->ob->te0;
        ag_q_crv_soe(ag_edge_of_te(te), te->revedge == 1 ? 1 : 0, V);
        return edgesAt(cube, V);
    }
    static void setTol(AG_TEDGE* te, double tol)
    {
        te->e_tol = tol;
        if (te->twin)
            te->twin->e_tol = tol;
    }
    static void endOf(const EdgeEnd& e, double* P) { ag_q_crv_soe(e.owner->edge, e.atEnd, P); }
    static void moveEnd(const EdgeEnd& e, const double* P)
    {
        ag_curve* edge = e.owner->edge;
        ASSERT_EQ(ag_bs_set_end_point(e.atEnd ? edge->bs0->prev : edge->bs0, e.atEnd, P), 0);
        ag_db_mmbox(&edge->box, 3);
        ag_set_form_crv_invalid(edge);
    }
};

TEST_F(agTrueVertexTest, ThreeEndsMoveOntoTheExactEdge)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_TEDGE* te = cube->face0->ob->te0;
    double V[3];
    std::vector<EdgeEnd> ends = corner(cube, V);
    ASSERT_EQ(ends.size(), 3u);
    // The first exact, the others loose and a little off the corner.
    setTol(ends[0].owner, 0.0);
    for (int k = 1; k < 3; ++k) {
        setTol(ends[k].owner, 1e-3);
        double P[3];
        endOf(ends[k], P);
        P[k] += 2e-4;
        moveEnd(ends[k], P);
    }
    EXPECT_EQ(rma_true_up_vertex(te, 0), 3);
    for (const EdgeEnd& e : ends) {
        double P[3];
        endOf(e, P);
        EXPECT_EQ(P[0], V[0]);
        EXPECT_EQ(P[1], V[1]);
        EXPECT_EQ(P[2], V[2]);
    }
    EXPECT_EQ(ag_check(ob(cube)), 0);
}

TEST_F(agTrueVertexTest, AnEdgeEndingShortOfTheVertexReachesIt)
{
    // V lies beyond the short edge's end: its closest point is its end, where a cut would give
    // the whole edge or nothing; it keeps its whole length and is stretched to V.
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_TEDGE* te = cube->face0->ob->te0;
    double V[3];
    std::vector<EdgeEnd> ends = corner(cube, V);
    ASSERT_EQ(ends.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        setTol(ends[k].owner, k == 0 ? 1e-3 : 0.0);
        double S[3], E[3];
        ag_q_crv_soe(ends[k].owner->edge, 0, S);
        ag_q_crv_soe(ends[k].owner->edge, 1, E);
        if (k != 0)
            continue;
        // Pull the end back along the edge by 1e-4.
        const double* far = ends[k].atEnd ? S : E;
        double P[3];
        for (int i = 0; i < 3; ++i)
            P[i] = V[i] + 1e-4 * (far[i] - V[i]);
        moveEnd(ends[k], P);
    }
    double before[2];
    ASSERT_EQ(ag_domain(ob(ends[0].owner->edge), before), 0);
    EXPECT_EQ(rma_true_up_vertex(te, 0), 3);
    ASSERT_NE(ends[0].owner->edge, nullptr);
    double P[3], d[2];
    endOf(ends[0], P);
    EXPECT_LT(ag_v_dist(P, V, 3), 1e-15);
    ASSERT_EQ(ag_domain(ob(ends[0].owner->edge), d), 0);
    EXPECT_EQ(d[0], before[0]);
    EXPECT_EQ(d[1], before[1]);
    EXPECT_EQ(ag_check(ob(cube)), 0);
}

TEST_F(agTrueVertexTest, AnOpenFanOrAMissingTedgeIsMinusOne)
{
    AG_FACE* lone = keep(agTestPlaneFace(kOvlO, kOvlX, kOvlY));
    EXPECT_EQ(rma_true_up_vertex(lone->ob->te0, 0), -1);
    EXPECT_EQ(rma_true_up_vertex(lone->ob->te0, 1), -1);
    EXPECT_EQ(rma_true_up_vertex(nullptr, 0), -1);
}

} // namespace
