/*
 * Checks how a trimmed edge is cut in two within its loop, together with the curve division and
 * plane inversion tested alongside it. A tedge carries a space curve (edge) and a curve in the
 * surface's parameters (pedge), and a cut must divide both so that the pieces meet. Depending on
 * whether the edge runs along or against the tedge, the new piece goes before or after it in the
 * ring. The counter ag__te_div_projections is read before and after a cut to tell whether the cut
 * point was projected onto the surface.
 */
#include "Projection/agTeDivide.h"

#include "Projection/agTedge.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agFaceShellFixture.h"
#include "agSurfaceAlgebra.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const double kDivO[3] = {0, 0, 0}, kDivX[3] = {1, 0, 0}, kDivY[3] = {0, 1, 0};

class agTeDivideTest : public agFaceShellFixture {
protected:
    // The loop is a ring with no null at its end, so the walk stops on meeting te0 again. It needs
    // a boundary with at least one tedge.
    static int loopSize(AG_BOUNDARY* bnd)
    {
        int n = 0;
        AG_TEDGE* te = bnd->te0;
        do {
            ++n;
            te = te->next;
        } while (te != bnd->te0);
        return n;
    }
    // A failed ASSERT here leaves only this helper, not the calling test, and d then holds no
    // usable result.
    static void domain(ag_curve* c, double* d) { ASSERT_EQ(ag_dom_def_crv(c, d), 0); }
    static void endPoint(ag_curve* c, int end, double* p) { ag_q_crv_soe(c, end, p); }
};

TEST_F(agTeDivideTest, ATedgeWithItsEdgeRunningAlongIsCutBeforeItself)
{
    AG_FACE* face = keep(agTestPlaneFace(kDivO, kDivX, kDivY));
    // The second side of the unit square, from (1, 0) up to (1, 1), so the cut at 0.4 falls at (1,
    // 0.4).
    AG_TEDGE* te = face->ob->te0->next;
    AG_TEDGE* prev = te->prev;
    const long projections = ag__te_div_projections;
    ag_ob* added = ag_divide1(ob(te), 0.4);
    ASSERT_NE(added, nullptr);
    AG_TEDGE* first = reinterpret_cast<AG_TEDGE*>(added);
    EXPECT_EQ(loopSize(face->ob), 5);
    // The new piece takes the range [0, 0.4] and is linked in front; te itself keeps [0.4, 1].
    // Pointers held to te therefore stay good but now mean the later part.
    EXPECT_EQ(te->prev, first);
    EXPECT_EQ(first->prev, prev);
    EXPECT_EQ(first->owner, face->ob);
    EXPECT_EQ(first->twin, nullptr);
    double d[2];
    domain(first->edge, d);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 0.4);
    domain(te->edge, d);
    EXPECT_EQ(d[0], 0.4);
    domain(first->pedge, d);
    EXPECT_EQ(d[1], 0.4);
    domain(te->pedge, d);
    EXPECT_EQ(d[0], 0.4);
    // The pieces meet where the cut is, in the plane and in space.
    double a[3], b[3];
    endPoint(first->pedge, 1, a);
    endPoint(te->pedge, 0, b);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_DOUBLE_EQ(a[0], 1.0);
    EXPECT_DOUBLE_EQ(a[1], 0.4);
    endPoint(first->edge, 1, a);
    endPoint(te->edge, 0, b);
    EXPECT_TRUE(ag_q_V_equal(a, b, 3));
    EXPECT_EQ(ag__te_div_projections, projections) << "an exact pedge is not re-projected";
    EXPECT_EQ(ag_check(ob(face)), 0);
}

TEST_F(agTeDivideTest, ATedgeRunningAgainstItsEdgeIsCutAfterItself)
{
    AG_FACE* face = keep(agTestPlaneFace(kDivO, kDivX, kDivY));
    AG_TEDGE* te = face->ob->te0->next->next;
    // Turn the edge round: the tedge now runs against it.
    ag_crv_rev_dir(te->edge);
    // Reversing the curve turns its range [0, 1] into [-1, 0], so the edge parameter is minus the
    // tedge's. The flag has to change with the curve or the two would disagree on direction.
    te->revedge = 1;
    ASSERT_EQ(ag_check(ob(face)), 0);
    AG_TEDGE* next = te->next;
    // The divide method takes the tedge's parameter (the edge's at -0.25) and answers the piece
    // first along the loop, the tedge itself.
    EXPECT_EQ(ag_divide1(ob(te), 0.25), ob(te));
    AG_TEDGE* second = te->next;
    ASSERT_NE(second, next);
    EXPECT_EQ(second->next, next);
    // The new piece inherits the direction flag. The cut at 0.25 is -0.25 on the edge, so te,
    // first along the loop, keeps the edge's upper range [-0.25, 0] and second gets [-1, -0.25].
    EXPECT_EQ(second->revedge, 1);
    double d[2];
    domain(te->pedge, d);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 0.25) << "the pedge is cut at -t";
    domain(second->pedge, d);
    EXPECT_EQ(d[0], 0.25);
    domain(second->edge, d);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[1], -0.25);
    domain(te->edge, d);
    EXPECT_EQ(d[0], -0.25);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(ag_check(ob(face)), 0);
}

TEST_F(agTeDivideTest, AnApproximatePedgeMeetsAtTheSurfacePointOfTheCut)
{
    // An exact edge on a plane and on a cylinder with a pedge off it by up to 1e-5 in v: both
    // pedge pieces must end at one (u, v) whose surface point is the edge's split point.
    struct Case {
        const char* name;
        ag_surface* srf;
        double v, t;
    };
    ag_surface* plane = agTestPlanePatch(kDivO, kDivX, kDivY);
    plane->stype = AG_PLANE;
    ag_surface* cyl = agTestTurned({{2, 0, 1}, {2, 3, 1}}, 1, {0, 1}, AG_CYLINDER);
    const Case cases[] = {{"plane", plane, 0.5, 0.3}, {"cylinder", cyl, 0.5, 1.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        ASSERT_TRUE(ag__srf_domain(c.srf, &u0, &u1, &v0, &v1));
        ag_curve* edge = ag_crv_bs(ag_bs_srf_v(c.v, c.srf, nullptr));
        // The line drifts in v from c.v to c.v + 1e-5 over the domain. On the plane, at t = 0.3,
        // it is 3e-6 off, well above the 1e-9 allowed below, so merely splitting it there would
        // fail.
        ag_curve* pedge = line2(u0, u1, u0, c.v, u1, c.v + 1e-5);
        AG_TEDGE* te = ag_bld_te(nullptr, nullptr, nullptr, edge, 0.0, 0, -1, 1, pedge, 1e-4, nullptr);
        keep(ag_bld_face(nullptr, nullptr, nullptr, c.srf, 0, 0, ag_bld_bnd(nullptr, nullptr, nullptr, 0, te)));
        double X[3];
        ASSERT_GE(ag_eval_crv_0(c.t, edge, X), 0);
        const long projections = ag__te_div_projections;
        int status = 0;
        ag_te_div_cof(c.t, te, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(ag__te_div_projections, projections + 1);
        AG_TEDGE* first = te->prev;
        // The loop starts with this one tedge, whose prev is itself, so a different prev shows
        // that a piece was inserted.
        ASSERT_NE(first, te);
        double a[2], b[2], S[3];
        endPoint(first->pedge, 1, a);
        endPoint(te->pedge, 0, b);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        EXPECT_NEAR(a[1], c.v, 1e-9) << "moved onto the surface point of the cut";
        ASSERT_GE(ag_eval_srf_0(a[0], a[1], c.srf, S), 0);
        EXPECT_LE(ag_v_dist(S, X, 3), 0.01 * AG_tol_dist);
        double d[2];
        domain(first->pedge, d);
        EXPECT_EQ(d[1], c.t);
        domain(te->pedge, d);
        EXPECT_EQ(d[0], c.t);
    }
}

TEST_F(agTeDivideTest, WhatCannotBeCutStaysWhole)
{
    // The ends of the edge, a tedge whose twin owns the edge, a status already set with a stored
    // continuity class (nothing is divided, nothing leaks).
    AG_SHELL* strip = keep(agTestStripShell(2));
    AG_TEDGE* owner = strip->face0->ob->te0;
    // Only the side shared by the two strip faces has a twin. Of the twins one holds the edge and
    // the other has none, so the walk may have to step across to reach the holder.
    while (!owner->twin)
        owner = owner->next;
    if (!owner->edge)
        owner = owner->twin;
    AG_TEDGE* borrower = owner->twin;
    struct Case {
        AG_TEDGE* te;
        double t;
        int preset, status;
    };
    // Parameters at an end, within 1e-11 of it or outside the range all give the same status. In
    // the last case a status that is not zero on entry has to come back untouched.
    const Case cases[] = {
        {owner, 0.0, 0, AG_TE_DIV_AT_END},
        {owner, 1.0 - 1e-11, 0, AG_TE_DIV_AT_END},
        {owner, -0.5, 0, AG_TE_DIV_AT_END},
        {borrower, 0.5, 0, AG_TE_DIV_TWINS_EDGE},
        {owner, 0.5, 77, 77},
    };
    for (const Case& c : cases) {
        int status = c.preset;
        c.te->gcon = c.preset ? 1 : -1;
        c.te->twin->gcon = c.te->gcon;
        c.te->pe_tol = 1e-4;
        const int n = loopSize(c.te->owner);
        ag_te_div_cof(c.t, c.te, &status);
        EXPECT_EQ(status, c.status) << c.t;
        EXPECT_EQ(loopSize(c.te->owner), n);
        double d[2];
        domain(c.te->pedge, d);
        // The pedge still spans its full length of 1, so a refusal must come before either curve
        // is cut.
        EXPECT_EQ(d[1] - d[0], 1.0);
    }
    // Through the divide method, in the tedge's parameter: the twin's edge is not cut.
    EXPECT_EQ(ag_divide1(ob(borrower), -0.5), nullptr);
    // The tolerance and continuity class were set only for the cases above; they are put back so
    // that the check judges the strip as it was built.
    owner->pe_tol = borrower->pe_tol = 0.0;
    owner->gcon = borrower->gcon = -1;
    EXPECT_EQ(ag_check(ob(strip)), 0);
    // A null tedge and a null status pointer must both be tolerated.
    ag_te_div_cof(0.5, nullptr, nullptr);
}

TEST_F(agTeDivideTest, ACurveDividedInItsFirstSplineKeepsTwoRings)
{
    // One spline, and the first of two: the part before t is a curve of its own.
    for (int splines : {1, 2}) {
        const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {1, 1};
        ag_curve* curve = keep(ag_crv_line_t2pt(0, 1, a, b, 2));
        if (splines == 2) {
            ag_curve* more = ag_crv_line_t2pt(1, 2, b, c, 2);
            ag_crv_combine(curve, more);
            ag_db_crv(&more);
        }
        ASSERT_EQ(curve->nbs, splines);
        // The head becomes a ring of one spline whose next is itself. The curve keeps its spline
        // count, because its first spline is shortened to start at 0.25 and not removed.
        ag_curve* head = keep(ag_crv_div(curve, 0.25));
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->nbs, 1);
        EXPECT_EQ(curve->nbs, splines);
        EXPECT_EQ(head->bs0->next, head->bs0);
        EXPECT_EQ(curve->bs0->prev->next, curve->bs0);
        double d[2];
        domain(head, d);
        EXPECT_EQ(d[0], 0.0);
        EXPECT_EQ(d[1], 0.25);
        domain(curve, d);
        EXPECT_EQ(d[0], 0.25);
        EXPECT_EQ(d[1], double(splines));
        EXPECT_EQ(ag_check(ob(head)), 0);
        EXPECT_EQ(ag_check(ob(curve)), 0);
    }
}

// The directions are skew, a . b = 2, so u and v must be solved for together: projecting on a
// alone would give 2.5 / 4 = 0.625 in place of 0.25. The 0.5 added in z is normal to the plane and
// must drop out.
TEST_F(agTeDivideTest, APlanePointInvertsIntoItsParameters)
{
    const double o[3] = {1, 2, 3}, a[3] = {2, 0, 0}, b[3] = {1, 3, 0};
    ag_surface* plane = keep(agTestPlanePatch(o, a, b));
    double uv[2] = {0, 0}, P[3], Pu[3], Pv[3], N[3];
    ag_spoint g00, g10, g01;
    ag_set_sp1(&g00, &g10, &g01, P, Pu, Pv);
    ag_srfdata sd;
    // sd refers to these arrays, so the values written to P afterwards are what the inversion
    // reads, and its answer lands in uv.
    ag_set_srfdat(plane, uv, P, Pu, Pv, N, &g00, nullptr, &sd);
    ASSERT_EQ(ag_srfd_init_pl(&sd), 1);
    for (int k = 0; k < 3; ++k)
        P[k] = o[k] + 0.25 * a[k] + 0.75 * b[k] + (k == 2 ? 0.5 : 0.0);
    int err = 0;
    ag_pVofV_pl(&sd, &err);
    EXPECT_EQ(err, 0);
    EXPECT_NEAR(uv[0], 0.25, 1e-14);
    EXPECT_NEAR(uv[1], 0.75, 1e-14);
    // Partials that do not span a plane: error 6095, the parameters left.
    ag_V_copy(Pu, Pv, 3);
    uv[0] = uv[1] = 9.0;
    // Equal partials leave no unique solution. The 9.0 written beforehand shows that the failed
    // call does not touch uv.
    ag_pVofV_pl(&sd, &err);
    EXPECT_EQ(err, 6095);
    EXPECT_EQ(uv[0], 9.0);
}

} // namespace
