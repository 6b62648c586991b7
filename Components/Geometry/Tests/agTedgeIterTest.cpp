#include "Projection/agTedgeIter.h"

#include "Projection/agSrfClosest.h"
#include "Projection/agTedgeEval.h"
#include "agClass.h"
#include "agConic.h"
#include "agCurveQuery.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agTestCrease.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <cmath>
#include <deque>

namespace {

class agTedgeIterTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        agSurfaceFixture::TearDown();
    }
    // A tedge of its own exact straight edge from P (t = 0) to Q (t = 1), without face.
    AG_TEDGE* segment(const double* P, const double* Q)
    {
        ag_curve* edge = ag_crv_line_t2pt(0, 1, P, Q, 3);
        EXPECT_NE(edge, nullptr);
        m_curves.push_back(edge);
        AG_TEDGE& te = m_tedges.emplace_back();
        te.type = AG_TEDGE_ID;
        te.next = te.prev = &te;
        te.edge = edge;
        te.gcon = -1;
        return &te;
    }
    std::vector<ag_curve*> m_curves;
    std::deque<AG_TEDGE> m_tedges;
};

// A point over a straight tedge settles within three iterations on its projection; beyond the end
// the iteration sticks to tmax and answers 1; no iterations allowed answers 0 with nothing
// written.
TEST_F(agTedgeIterTest, PointToStraightTedge)
{
    const double A[3] = {0, 0, 0}, B[3] = {2, 0, 0};
    AG_TEDGE* te = segment(A, B);
    const double range[2] = {0, 1};
    struct Case {
        double P[3];
        double start;
        int maxit;
        double expected;
    } cases[] = {
        {{0.7, 0.5, 0.3}, 0.9, 3, 0.35},
        {{1.3, -2, 0}, 0.0, 3, 0.65},
        {{2.5, 0.1, 0}, 0.2, 3, 1.0},
        {{-1, 3, 0}, 0.8, 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        double t = c.start, Q[3];
        int status = -1;
        EXPECT_EQ(ag_md_pt_te_it(c.P, te, c.maxit, range, &t, Q, &status), 1);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(t, c.expected, 1e-12);
        EXPECT_NEAR(Q[0], 2 * c.expected, 1e-12);
    }
    double t = 0.5, Q[3] = {7, 7, 7};
    int status = -1;
    const double P[3] = {1, 1, 1};
    EXPECT_EQ(ag_md_pt_te_it(P, te, 0, range, &t, Q, &status), 0);
    EXPECT_EQ(Q[0], 7.0);
    EXPECT_EQ(t, 0.5);
}

// On a curved tedge (the exact ellipse of the crease) the foot is normal to the tedge.
TEST_F(agTedgeIterTest, PointToCurvedTedge)
{
    agTestCrease crease;
    crease.te.e_tol = 0.0;
    const double range[2] = {0, 4};
    for (double t0 : {0.3, 1.2, 2.9}) {
        double E[3];
        ag_eval_crv_0(t0, crease.edge, E);
        const double P[3] = {1.3 * E[0], 1.3 * E[1], E[2] + 0.2};
        double t = t0 + 0.1, Q[3];
        int status = -1;
        ASSERT_EQ(ag_md_pt_te_it(P, &crease.te, 20, range, &t, Q, &status), 1);
        double X[3], D[3];
        ag_eval_crv_1(t, crease.edge, X, D);
        EXPECT_LE(ag_v_dist(X, Q, 3), 1e-15);
        EXPECT_NEAR(ag_v_difdot(Q, P, D, 3), 0.0, 1e-10);
    }
}

// Crossing tedges meet at their crossing; skew ones at their common perpendicular.
TEST_F(agTedgeIterTest, TedgeToTedge)
{
    const double a0[3] = {0, 0, 0}, a1[3] = {2, 2, 0};
    AG_TEDGE* A = segment(a0, a1);
    struct Case {
        double lift;
        double gap;
    } cases[] = {{0.0, 0.0}, {0.5, 0.5}};
    for (const Case& c : cases) {
        const double b0[3] = {0, 2, c.lift}, b1[3] = {2, 0, c.lift};
        AG_TEDGE* B = segment(b0, b1);
        double tA = 0.1, tB = 0.8, PA[3], PB[3];
        int status = -1;
        ag_md_te_te_it(A, B, &tA, &tB, PA, PB, &status);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(tA, 0.5, 1e-12);
        EXPECT_NEAR(tB, 0.5, 1e-12);
        EXPECT_NEAR(ag_v_dist(PA, PB, 3), c.gap, 1e-12);
        EXPECT_NEAR(PA[0], 1.0, 1e-12);
    }
    // Parallel tedges make the system singular: the parameters stay, the points are written.
    const double c0[3] = {0, 1, 0}, c1[3] = {2, 3, 0};
    AG_TEDGE* C = segment(c0, c1);
    double tA = 0.25, tC = 0.75, PA[3], PC[3];
    int status = -1;
    ag_md_te_te_it(A, C, &tA, &tC, PA, PC, &status);
    EXPECT_EQ(tA, 0.25);
    EXPECT_EQ(tC, 0.75);
    EXPECT_NEAR(PA[0], 0.5, 1e-15);
    EXPECT_NEAR(PC[0], 1.5, 1e-15);
}

// A tedge parallel to a plane at height 0.25: the extremum and the minimum iterations settle with
// the points 0.25 apart (every t serves; t stays).
TEST_F(agTedgeIterTest, TedgeParallelToAPlane)
{
    ag_surface* s = unitSquare();
    const double P[3] = {0.2, 0.3, 0.25}, Q[3] = {0.8, 0.6, 0.25};
    AG_TEDGE* te = segment(P, Q);
    const double tr[2] = {0, 1}, ur[2] = {0, 1}, vr[2] = {0, 1};
    for (auto* it : {&ag_ext_te_srf_it, &ag_md_te_srf_it}) {
        double t = 0.4, u = 0.9, v = 0.1, X[3], S[3];
        int status = -1;
        EXPECT_EQ(it(te, s, 10, tr, ur, vr, &t, &u, &v, X, S, &status), 1);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(ag_v_dist(X, S, 3), 0.25, 1e-12);
        EXPECT_EQ(t, 0.4);
        EXPECT_NEAR(u, X[0], 1e-12);
        EXPECT_NEAR(v, X[1], 1e-12);
    }
}

// A line over the unit sphere: the closest points are the line's point nearest the centre and its
// shadow on the sphere.
TEST_F(agTedgeIterTest, TedgeToSphereMinimum)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, 0));
    const double P[3] = {2, -1, 0.3}, Q[3] = {2, 1, 0.3};
    AG_TEDGE* te = segment(P, Q);
    double dom[4];
    ASSERT_EQ(ag_domain(ob(sphere), dom), 0);
    const double tr[2] = {0, 1}, ur[2] = {dom[0], dom[2]}, vr[2] = {dom[1], dom[3]};
    // Started from the sphere's point nearest the tedge's point at t = 0.3.
    const double start[3] = {2, -0.4, 0.3};
    double uv[2];
    int err = 0;
    ASSERT_EQ(ag_cls_pt_srf(sphere, start, uv, &err), 1);
    double t = 0.3, u = uv[0], v = uv[1], X[3], S[3];
    int status = -1;
    EXPECT_EQ(ag_md_te_srf_it(te, sphere, 20, tr, ur, vr, &t, &u, &v, X, S, &status), 1);
    const double r = std::sqrt(4.09);
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(S[0], 2 / r, 1e-9);
    EXPECT_NEAR(S[2], 0.3 / r, 1e-9);
    EXPECT_NEAR(ag_v_dist(X, S, 3), r - 1, 1e-9);
}

// A tedge that dives through the plane beyond the patch: the iteration sticks at u = 1 and
// finishes one-sidedly with the tedge's point nearest the patch's edge point (-1); an iteration
// stuck at the tedge's end projects the end onto the plane.
TEST_F(agTedgeIterTest, TedgeLeavingTheSurfaceFinishesOneSided)
{
    ag_surface* s = unitSquare();
    const double tr[2] = {0, 1}, ur[2] = {0, 1}, vr[2] = {0, 1};
    {
        const double P[3] = {0.2, 0.5, 1}, Q[3] = {2.2, 0.5, -1};
        AG_TEDGE* te = segment(P, Q);
        double t = 0.2, u = 0.5, v = 0.5, X[3], S[3];
        int status = -1;
        EXPECT_EQ(ag_md_te_srf_it(te, s, 20, tr, ur, vr, &t, &u, &v, X, S, &status), -1);
        EXPECT_EQ(u, 1.0);
        EXPECT_NEAR(S[0], 1.0, 1e-15);
        double D[3];
        ag_V_AmB(Q, P, D, 3);
        EXPECT_NEAR(ag_v_difdot(X, S, D, 3), 0.0, 1e-12);
        EXPECT_NEAR(X[0], 1.1, 1e-9);
    }
    {
        // Above the patch, rising: the closest point of the tedge is its start.
        const double P[3] = {0.3, 0.4, 0.2}, Q[3] = {0.6, 0.5, 1.2};
        AG_TEDGE* te = segment(P, Q);
        double t = 0.5, u = 0.5, v = 0.5, X[3], S[3];
        int status = -1;
        EXPECT_EQ(ag_md_te_srf_it(te, s, 20, tr, ur, vr, &t, &u, &v, X, S, &status), -1);
        EXPECT_EQ(t, 0.0);
        EXPECT_NEAR(u, 0.3, 1e-12);
        EXPECT_NEAR(v, 0.4, 1e-12);
        EXPECT_NEAR(S[2], 0.0, 1e-15);
    }
}

// The foot of a point on the image of the plane's exact pcurve of the crease: a reversed tedge
// with flag 0 answers the pcurve's parameter (the negated edge parameter); with flag 1 the start
// is taken as it is.
TEST_F(agTedgeIterTest, PointOnThePcurveImage)
{
    agTestCrease crease;
    for (double t0 : {0.6, 2.1, 3.4}) {
        SCOPED_TRACE(t0);
        double E[3];
        ag_eval_crv_0(t0, crease.edge, E);
        // Off the ellipse inside the plane, along the plane's normal direction too.
        const double P[3] = {1.2 * E[0], 1.2 * E[1], 0.5 * 1.2 * E[0] + 1 + 0.1};
        for (int flag : {0, 1}) {
            double t = flag ? -(t0 + 0.05) : t0 + 0.05, uv[2];
            ASSERT_EQ(ag_md_pebs_pt_it(P, &crease.tw, &t, uv, flag), 1);
            EXPECT_LT(t, 0.0);
            double c[2], dc[2], S[3], Su[3], Sv[3], d[3];
            ag_eval_crv_1(t, crease.planePcurve, c, dc);
            EXPECT_LE(std::hypot(c[0] - uv[0], c[1] - uv[1]), 1e-15);
            ag_eval_srf_1(uv[0], uv[1], crease.plane, S, Su, Sv);
            ag_V_aApbB(dc[0], Su, dc[1], Sv, d, 3);
            EXPECT_NEAR(ag_v_difdot(P, S, d, 3) / ag_v_dot(d, d, 3), 0.0, 1e-9);
            EXPECT_NEAR(-t, t0, 0.05);
        }
    }
}

} // namespace
