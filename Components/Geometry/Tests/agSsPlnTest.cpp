#include "Intersection/agSsPln.h"

#include "Intersection/agPecrvPln.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agTedgeIter.h"
#include "agCurveObjects.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agSurfacePoint.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// A surface iteration record over its own buffers, confined to the knot domain.
struct SsPlnRecord {
    double uv[2], P[3], Pu[3], Pv[3], N[3];
    ag_spoint sp[3];
    ag_srfdata sd;
    SsPlnRecord(ag_surface* srf, double u, double v)
    {
        uv[0] = u;
        uv[1] = v;
        ag_set_sp1(&sp[0], &sp[1], &sp[2], P, Pu, Pv);
        ag_set_srfdat(srf, uv, P, Pu, Pv, N, &sp[0], nullptr, &sd);
    }
};

class agSsPlnTest : public agSurfaceFixture {
protected:
    ag_surface* plane(const double* o, const double* a, const double* b) { return keep(agTestPlanePatch(o, a, b)); }
};

// The planes x = 0.3 and y = -0.2 crossing the plane z = 0.7: R is exact after the first iteration,
// which the second confirms.
TEST_F(agSsPlnTest, ThreePlanesMeetInTwoIterations)
{
    const double oA[3] = {0.3, -1, -1}, aA[3] = {0, 2, 0}, bA[3] = {0, 0, 2};
    const double oB[3] = {-1, -0.2, -1}, aB[3] = {2, 0, 0}, bB[3] = {0, 0, 2};
    SsPlnRecord A(plane(oA, aA, bA), 0.1, 0.9), B(plane(oB, aB, bB), 0.8, 0.2);
    const double P[3] = {5, 5, 0.7}, N[3] = {0, 0, 3};
    double R[3];
    EXPECT_EQ(ag_x_sspl_it(&A.sd, &B.sd, P, N, R, 1e-9), 2);
    EXPECT_NEAR(R[0], 0.3, 1e-15);
    EXPECT_NEAR(R[1], -0.2, 1e-15);
    EXPECT_NEAR(R[2], 0.7, 1e-15);
}

// A sphere and a plane meet in a circle; the iteration lands on its crossing with a third plane,
// directly and through the wrapper that builds the records.
TEST_F(agSsPlnTest, SphereAndPlaneCircleCrossingAPlane)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, 0));
    const double o[3] = {-2, -2, 0.6}, a[3] = {4, 0, 0}, b[3] = {0, 4, 0};
    ag_surface* flat = plane(o, a, b);
    // The circle of radius 0.8 at height 0.6 crosses the plane through the origin normal to
    // (-sin 0.5, cos 0.5, 0) at angle 0.5.
    const double P[3] = {0, 0, 0}, N[3] = {-std::sin(0.5), std::cos(0.5), 0};
    const double exact[3] = {0.8 * std::cos(0.5), 0.8 * std::sin(0.5), 0.6};
    const double near[3] = {0.75 * std::cos(0.45), 0.75 * std::sin(0.45), 0.62};
    double uvA[2];
    int err = 0;
    ASSERT_EQ(ag_cls_pt_srf(sphere, near, uvA, &err), 1);
    const double uvB0[2] = {(near[0] + 2) / 4, (near[1] + 2) / 4};
    SsPlnRecord A(sphere, uvA[0], uvA[1]), B(flat, uvB0[0], uvB0[1]);
    double R[3];
    const int n = ag_x_sspl_it(&A.sd, &B.sd, P, N, R, 1e-10);
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 8);
    EXPECT_LE(ag_v_dist(R, exact, 3), 1e-10);
    double S[3];
    ag_eval_srf_0(A.uv[0], A.uv[1], sphere, S);
    EXPECT_LE(ag_v_dist(S, exact, 3), 1e-9);

    double uvB[2] = {uvB0[0], uvB0[1]};
    EXPECT_EQ(ag_x_sspl_itr(sphere, flat, uvA, uvB, P, N, 1e-10), n);
    ag_eval_srf_0(uvB[0], uvB[1], flat, S);
    EXPECT_LE(ag_v_dist(S, exact, 3), 1e-9);
}

// The special endings: tangent surfaces (-1), a plane holding the meeting line (-2), and a
// degenerate normal at the start (0).
TEST_F(agSsPlnTest, SpecialEndings)
{
    // The cylinder of radius 1 about z and the plane x = 1 touch along x = 1, y = 0.
    ag_surface* cylinder = keep(agTestTurned({{1, 0, 1}, {1, 3, 1}}, 1, {0, 1}, AG_CYLINDER));
    const double oT[3] = {1, -1, -1}, aT[3] = {0, 2, 0}, bT[3] = {0, 0, 5};
    const double onLine[3] = {1, 0, 1.5};
    double uvC[2];
    int err = 0;
    ASSERT_EQ(ag_cls_pt_srf(cylinder, onLine, uvC, &err), 1);
    const double Pz[3] = {0, 0, 1.5}, Nz[3] = {0, 0, 1};
    {
        SsPlnRecord A(cylinder, uvC[0], uvC[1]), B(plane(oT, aT, bT), 0.5, 0.5);
        double R[3];
        EXPECT_EQ(ag_x_sspl_it(&A.sd, &B.sd, Pz, Nz, R, 1e-9), -1);
    }
    // Planes x = 0.3 and y = -0.2 meet along z; the plane x = 0 holds that direction.
    const double oA[3] = {0.3, -1, -1}, aA[3] = {0, 2, 0}, bA[3] = {0, 0, 2};
    const double oB[3] = {-1, -0.2, -1}, aB[3] = {2, 0, 0}, bB[3] = {0, 0, 2};
    {
        SsPlnRecord A(plane(oA, aA, bA), 0.5, 0.5), B(plane(oB, aB, bB), 0.5, 0.5);
        const double Nx[3] = {1, 0, 0};
        double R[3];
        EXPECT_EQ(ag_x_sspl_it(&A.sd, &B.sd, Pz, Nx, R, 1e-9), -2);
    }
    // The sphere's south pole (v = 0) has no normal.
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, 0));
    {
        SsPlnRecord A(sphere, 0.5, *sphere->node0->v), B(plane(oB, aB, bB), 0.5, 0.5);
        double R[3];
        EXPECT_EQ(ag_x_sspl_it(&A.sd, &B.sd, Pz, Nz, R, 1e-9), 0);
    }
}

// The pcurve-plane iteration fails where the image runs parallel to the plane, and settles on a
// zero at the start of an open pcurve.
TEST_F(agSsPlnTest, PcurvePlaneIterationRefusesAParallelTangent)
{
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    ag_surface* flat = plane(o, a, b);
    const double Pts[4] = {0, 0.5, 1, 0.5}, knots[2] = {0, 1};
    int err = 0;
    ag_curve* pc = ag_crv_bs(ag_bs_array(1, 1, knots, 0, Pts, 2, 0, &err));
    ASSERT_NE(pc, nullptr);
    const double P0[3] = {0, 0.7, 0}, N[3] = {0, 1, 0};
    double t = 0.4, uv[2], S[3];
    EXPECT_EQ(ag_x_pecrv_pln_it(flat, pc, &t, P0, N, uv, S, 1e-12), 0);
    EXPECT_EQ(t, 0.4);
    // Across the plane x = 0.7 it converges.
    const double Nx[3] = {1, 0, 0}, P1[3] = {0.7, 0, 0};
    EXPECT_GE(ag_x_pecrv_pln_it(flat, pc, &t, P1, Nx, uv, S, 1e-12), 1);
    EXPECT_NEAR(t, 0.7, 1e-14);
    // A zero at the start of the open pcurve whose Newton step points just past it is kept.
    for (double below : {1e-12, 0.0, -1e-12}) {
        const double P2[3] = {below, 0, 0};
        t = 0.0;
        EXPECT_EQ(ag_x_pecrv_pln_it(flat, pc, &t, P2, Nx, uv, S, 1e-9), 1) << below;
        EXPECT_EQ(t, std::max(below, 0.0));
    }
    ag_db_crv(&pc);
}

} // namespace
