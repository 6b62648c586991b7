// Point-in-face classification: the parity test against analytic and sampled truths, the inside
// point search and the signed distance to the trimming edges.

#include "Projection/agFaceClassify.h"

#include "agFaceClassifyFixture.h"

#include <random>

namespace {

class agFaceClassifyTest : public agFaceClassifyFixture {
protected:
    // The unit square with the hole [0.4, 0.6]^2 on the plane z = 0.
    AG_FACE* squareWithHole()
    {
        return face(unitPlane(), {polygon({0, 0, 1, 0, 1, 1, 0, 1}, 0), polygon({0.4, 0.4, 0.4, 0.6, 0.6, 0.6, 0.6, 0.4}, 1)});
    }
    // The wavy bicubic on [0, 2]^2 with a hole of rational quadratic quarters, one of two-span
    // cubics, and an outer boundary with a curved side.
    AG_FACE* curvedFace()
    {
        return face(agTestWavyBicubic(2),
                    {loop({line2(0, 0, 2, 0), line2(2, 0, 2, 1.2), cubic2(1.2, 1.2, 0.8, 0, 90), line2(1.2, 2, 0, 2),
                           line2(0, 2, 0, 0)},
                          0),
                     loop({arc2(0.6, 0.6, 0.3, 90, 0), arc2(0.6, 0.6, 0.3, 0, -90), arc2(0.6, 0.6, 0.3, -90, -180),
                           arc2(0.6, 0.6, 0.3, 180, 90)},
                          1),
                     loop({cubic2(1.2, 1.1, 0.35, 90, 0), cubic2(1.2, 1.1, 0.35, 0, -90),
                           cubic2(1.2, 1.1, 0.35, -90, -180), cubic2(1.2, 1.1, 0.35, 180, 90)},
                          1)});
    }
};

TEST_F(agFaceClassifyTest, AGridOverASquareWithAHoleIsClassifiedExactly)
{
    AG_FACE* f = squareWithHole();
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) {
            const double u = i / 100.0, v = j / 100.0;
            const bool onOuter = i == 0 || i == 100 || j == 0 || j == 100;
            const bool inHole = u >= 0.4 && u <= 0.6 && v >= 0.4 && v <= 0.6;
            const bool onHole = inHole && (i == 40 || i == 60 || j == 40 || j == 60);
            int status = -1;
            const int r = ag_q_f_uv_act(f, u, v, &status);
            EXPECT_EQ(status, 0);
            if (onOuter || onHole)
                EXPECT_LT(r, 0) << u << ", " << v;
            else
                EXPECT_EQ(r, inHole ? 0 : 1) << u << ", " << v;
        }
    // Outside the outer box, and outside the hole's box: no counting needed.
    EXPECT_EQ(ag_q_f_uv_act(f, 1.5, 0.5, nullptr), 0);
    EXPECT_EQ(ag_q_uv_bnd(0.2, 0.5, f->ob->next->te0, 0, nullptr), 1);
}

TEST_F(agFaceClassifyTest, CurvedTrimsAgreeWithASampledWindingTruth)
{
    AG_FACE* f = curvedFace();
    Truth truth;
    truth.build(f, 10000, 0.0, 2.0, 2000);
    std::mt19937 rng(4114);
    std::uniform_real_distribution<double> any(-0.1, 2.1);
    int checked = 0;
    auto check = [&](double u, double v) {
        if (truth.distance(u, v) < 1e-6)
            return;
        ++checked;
        int status = 0;
        const int r = ag_q_f_uv_act(f, u, v, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(r, truth.inside(u, v) ? 1 : 0) << u << ", " << v;
    };
    for (int i = 0; i < 10000; ++i)
        check(any(rng), any(rng));
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j)
            check(i / 50.0, j / 50.0);
    EXPECT_GT(checked, 19000);
    // Points on the curved trims themselves: on the boundary.
    AG_TEDGE* te = f->ob->next->te0;
    do {
        for (double t : {0.1, 0.5, 0.77}) {
            double p[2];
            ag_eval1_0(t, ob(te->pedge), p);
            EXPECT_LT(ag_q_f_uv_act(f, p[0], p[1], nullptr), 0);
        }
        te = te->next;
    } while (te != f->ob->next->te0);
}

TEST_F(agFaceClassifyTest, TheInsidePointSitsOffCentreInTheWidestStretch)
{
    AG_FACE* f = squareWithHole();
    double u = 0, v = 0;
    int status = -1;
    ASSERT_EQ(ag_uv_f_act(f, &u, &v, 0.01, &status), 1);
    EXPECT_EQ(status, 0);
    // The first line is u = 0.49 (0.98 of the middle): stretches [0, 0.4] and [0.6, 1].
    EXPECT_DOUBLE_EQ(u, 0.49);
    EXPECT_TRUE(std::fabs(v - 0.52 * 0.4) < 1e-15 || std::fabs(v - (0.48 * 0.6 + 0.52)) < 1e-15) << v;
    EXPECT_EQ(ag_q_f_uv_act(f, u, v, nullptr), 1);
    // Nothing as wide as asked: every line tried, none found.
    EXPECT_EQ(ag_uv_f_act(f, &u, &v, 4.0, &status), 0);
    // A thin face along u: the u lines give short stretches, a v line the long one.
    AG_FACE* thin = face(unitPlane(), {polygon({0, 0.5, 1, 0.5, 1, 0.52, 0, 0.52}, 0)});
    ASSERT_EQ(ag_uv_f_act(thin, &u, &v, 0.25, &status), 1);
    EXPECT_NEAR(v, 0.5 + 0.02 * 0.5 * 0.98, 1e-15);
    EXPECT_NEAR(u, 0.52, 1e-15);
}

TEST_F(agFaceClassifyTest, AFaceWithoutBoundariesIsAllInside)
{
    AG_FACE* f = face(unitPlane(), {});
    EXPECT_EQ(ag_bnd_active(0.3, 0.3, nullptr, nullptr), 1);
    EXPECT_EQ(ag_q_f_uv_act(f, 0.3, 0.3, nullptr), 1);
    int cls = 0, status = -1;
    double distance = 0;
    const double uv[2] = {0.3, 0.3};
    ag_act_pt_face(f, uv, 1e-3, &cls, nullptr, nullptr, nullptr, nullptr, &distance, &status);
    EXPECT_EQ(cls, AG_ACT_IN_NO_EDGE);
    EXPECT_EQ(distance, 1.0);
    EXPECT_EQ(status, 0);
}

TEST_F(agFaceClassifyTest, TheSignedDistanceAcrossTheToleranceBand)
{
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    const double tol = 0.01;
    struct Case {
        double u, v;
        int cls;
        double distance;
        double fu, fv; // the foot on the nearest side
    };
    // Exact edges: an edge is near only within tol, the rest is the parameter test's.
    const Case exact[] = {
        {0.995, 0.5, AG_ACT_IN_NEAR, 0.005, 1, 0.5},      {1.0, 0.5, AG_ACT_IN_NEAR, 0.0, 1, 0.5},
        {1.004, 0.3, AG_ACT_OUT_NEAR, -0.004, 1, 0.3},    {0.5, 0.997, AG_ACT_IN_NEAR, 0.003, 0.5, 1},
        {0.5, -0.002, AG_ACT_OUT_NEAR, -0.002, 0.5, 0},   {0.98, 0.5, AG_ACT_IN_NO_EDGE, 1.0, 0, 0},
        {1.03, 0.5, AG_ACT_OUT_NO_EDGE, -1.0, 0, 0},      {0.5, 0.5, AG_ACT_IN_NO_EDGE, 1.0, 0, 0},
    };
    // Edges with a tolerance of their own (the pedges then define the tedges): the band reaches
    // past tol.
    const Case loose[] = {
        {0.98, 0.5, AG_ACT_IN_FAR, 1.0, 1, 0.5},   {0.995, 0.5, AG_ACT_IN_NEAR, 0.005, 1, 0.5},
        {1.004, 0.3, AG_ACT_OUT_NEAR, -0.004, 1, 0.3}, {1.03, 0.5, AG_ACT_OUT_FAR, -1.0, 1, 0.5},
        {0.5, 0.96, AG_ACT_IN_FAR, 1.0, 0.5, 1},   {0.5, 0.5, AG_ACT_IN_NO_EDGE, 1.0, 0, 0},
    };
    for (int pass = 0; pass < 2; ++pass) {
        AG_FACE* f = keep(agTestPlaneFace(o, a, b));
        if (pass == 1) {
            AG_TEDGE* te = f->ob->te0;
            do {
                te->e_tol = 0.05;
                te = te->next;
            } while (te != f->ob->te0);
        }
        for (const Case& c : pass == 0 ? std::vector<Case>(std::begin(exact), std::end(exact))
                                       : std::vector<Case>(std::begin(loose), std::end(loose))) {
            int cls = 0, status = -1;
            double distance = 9, P[3] = {9, 9, 9}, t = 9, tp = 9;
            AG_TEDGE* te = nullptr;
            const double uv[2] = {c.u, c.v};
            ag_act_pt_face(f, uv, tol, &cls, P, &te, &t, &tp, &distance, &status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(cls, c.cls) << pass << ": " << c.u << ", " << c.v;
            EXPECT_NEAR(distance, c.distance, 1e-9) << pass << ": " << c.u << ", " << c.v;
            if (std::abs(cls) <= 2) {
                ASSERT_NE(te, nullptr);
                EXPECT_NEAR(P[0], c.fu, 1e-9);
                EXPECT_NEAR(P[1], c.fv, 1e-9);
                EXPECT_NEAR(t, tp, 1e-9);
            }
        }
    }
}

TEST_F(agFaceClassifyTest, EquidistantEdgesOnOppositeSidesReportTheOutsideOne)
{
    // A slit from the top down to (0.5, 0.5) and back: its two sides lie on one line, the point
    // at (0.6, 0.7) inside the one and outside the other, 0.1 from both.
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    AG_FACE* f = face(unitPlane(), {agTestPlaneLoop({0, 0, 1, 0, 1, 1, 0.5, 1, 0.5, 0.5, 0.5, 1, 0, 1}, o, a, b, 0)});
    int cls = 0, status = -1;
    double distance = 0;
    AG_TEDGE* te = nullptr;
    const double uv[2] = {0.6, 0.7};
    ag_act_pt_face(f, uv, 0.2, &cls, nullptr, &te, nullptr, nullptr, &distance, &status);
    EXPECT_EQ(cls, AG_ACT_OUT_NEAR);
    EXPECT_NEAR(distance, -0.1, 1e-12);
    ASSERT_NE(te, nullptr);
    double p[2];
    ag_eval1_0(0.5, ob(te->pedge), p);
    EXPECT_NEAR(p[0], 0.5, 1e-15);
}

TEST_F(agFaceClassifyTest, ThePointOnABoundaryWithoutAnEdgeNearIsReportedOnIt)
{
    // Tedges without 3-D edges: nothing to measure, the parameter test decides.
    AG_FACE* f = squareWithHole();
    int cls = 0, status = -1;
    double distance = 9;
    const double uv[2] = {0.4, 0.5};
    ag_act_pt_face(f, uv, 1e-3, &cls, nullptr, nullptr, nullptr, nullptr, &distance, &status);
    EXPECT_EQ(cls, AG_ACT_ON_NO_EDGE);
    EXPECT_EQ(distance, 0.0);
    EXPECT_EQ(status, 1);
    const double hole[2] = {0.5, 0.5};
    ag_act_pt_face(f, hole, 1e-3, &cls, nullptr, nullptr, nullptr, nullptr, &distance, &status);
    EXPECT_EQ(cls, AG_ACT_OUT_NO_EDGE);
    EXPECT_EQ(status, 0);
}

} // namespace

#include "agSurfaceAlgebra.h"
#include "agTestRevolve.h"

namespace {

TEST_F(agFaceClassifyTest, APointOnTheSeamOfAClosedSurfaceIsNotMatchedToTheFarSide)
{
    // A cylinder of radius 1 and height 1, closed in u, bounded by its natural boundary: the seam's
    // two tedges share one edge, and from the point just past u0 the umax tedge sees it outside.
    using namespace agTestRevolve;
    ag_surface* srf = revolve({{1, 0, 1}, {1, 1, 1}}, 1, {0, 1}, AG_SRF_GENERAL);
    ASSERT_NE(srf, nullptr);
    srf->formu = 1;
    AG_FACE* f = keep(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, ag_bld_srf_bnd(srf, 1)));
    double u0, u1, v0, v1;
    ASSERT_TRUE(ag__srf_domain(srf, &u0, &u1, &v0, &v1));
    for (double at : {0.02, 0.98}) {
        const double uv[2] = {u0 + at * (u1 - u0), 0.5 * (v0 + v1)};
        int cls = 0, status = -1;
        double distance = 0;
        AG_TEDGE* te = nullptr;
        ag_act_pt_face(f, uv, 0.2, &cls, nullptr, &te, nullptr, nullptr, &distance, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(cls, AG_ACT_IN_NEAR) << at;
        EXPECT_GT(distance, 0.05) << at;
        ASSERT_NE(te, nullptr);
        // The tedge reported is the seam side on the point's own side of the domain.
        double p[2];
        double d[2];
        ag_domain(ob(te->pedge), d);
        ag_eval1_0(0.5 * (d[0] + d[1]), ob(te->pedge), p);
        EXPECT_LT(std::fabs(p[0] - uv[0]), 0.2 * (u1 - u0)) << at;
    }
}

} // namespace

#include "agTestCrease.h"

namespace {

TEST_F(agFaceClassifyTest, AtACreaseTheDistanceIsToTheSurfacesMeetingCurve)
{
    // The plane z = 0.5 x + 1 meets the cylinder x^2 + y^2 = 1 in an ellipse; the plane face is
    // bounded by it (the cylinder's tedge owns the edge, both tolerances 1e-4: the meeting curve
    // defines the tedge). From (x, 0) on the plane the ellipse is 1.118 |x - 1| away.
    agTestCrease crease;
    AG_FACE* f = &crease.planeFace;
    f->ob = &crease.planeLoop;
    crease.planeLoop.next = crease.planeLoop.prev = &crease.planeLoop;
    for (double x : {0.995, 1.005, 0.999}) {
        const double uv[2] = {(x + 2.0) / 4.0, 0.5};
        int cls = 0, status = -1;
        double distance = 0, P[3];
        AG_TEDGE* te = nullptr;
        double t = 0;
        ag_act_pt_face(f, uv, 0.01, &cls, P, &te, &t, nullptr, &distance, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(te, &crease.tw) << x << " d " << distance << " t " << t;
        EXPECT_NEAR(std::fabs(distance), std::sqrt(1.25) * std::fabs(x - 1.0), 1e-9) << x;
        EXPECT_NEAR(P[0], 1.0, 1e-9);
        EXPECT_NEAR(P[1], 0.0, 1e-9);
        EXPECT_NEAR(P[2], 1.5, 1e-9);
        // The plane's tedge runs against the ellipse (clockwise in (u, v)), so by its direction the
        // face lies outside the ellipse: the sign follows the edge's side, not the parity.
        EXPECT_EQ(cls, x > 1.0 ? AG_ACT_IN_NEAR : AG_ACT_OUT_NEAR) << x;
        EXPECT_EQ(distance > 0.0, x > 1.0) << x;
    }
    ag_db_mmbox(&crease.planeLoop.box, 2);
    ag_db_mmbox(&f->box, 3);
}

} // namespace
