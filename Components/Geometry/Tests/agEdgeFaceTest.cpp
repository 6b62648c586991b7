#include "Intersection/agEdgeFace.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agTestAnalytic.h"
#include "agBox.h"
#include "agTestClasses.h"
#include "agTestCrease.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agEdgeFaceTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_ob*& o : m_kept)
            ag_delete(&o);
        ag_cleanup();
    }
    template <class T>
    T* keep(T* object)
    {
        EXPECT_NE(object, nullptr);
        m_kept.push_back(reinterpret_cast<ag_ob*>(object));
        return object;
    }
    // A face of the whole surface (its natural boundary).
    AG_FACE* face(ag_surface* srf, int flipnorm = 0)
    {
        return keep(ag_bld_face(nullptr, nullptr, nullptr, srf, flipnorm, 0, ag_bld_srf_bnd(srf, 1)));
    }
    // The unit square face o + u a + v b declared a plane.
    AG_FACE* planeFace(const double* o, const double* a, const double* b, int flipnorm = 0)
    {
        AG_FACE* f = keep(agTestPlaneFace(o, a, b, flipnorm));
        f->srf->stype = AG_PLANE;
        return f;
    }
    static void normal(AG_FACE* f, const double* uv, double* N)
    {
        double P[3];
        ASSERT_EQ(ag_eval_srf_0_n(uv[0], uv[1], f->srf, P, N), 0);
    }
    static int tan(AG_FACE* a, const double* uvA, AG_FACE* b, const double* uvB)
    {
        double nA[3], nB[3];
        normal(a, uvA, nA);
        normal(b, uvB, nB);
        return ag_ff_tan(a, uvA, nA, b, uvB, nB);
    }
    std::vector<ag_ob*> m_kept;
};

TEST_F(agEdgeFaceTest, PlanarFaces)
{
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, mid[2] = {0.5, 0.5};
    AG_FACE* base = planeFace(O, X, Y);
    // Coincident, the second's normal flipped: -2; both alike: 2.
    EXPECT_EQ(tan(base, mid, planeFace(O, X, Y, 1), mid), -2);
    EXPECT_EQ(tan(base, mid, planeFace(O, Y, X, 1), mid), 2); // reversed parameters and flipped: alike
    // Meeting at 1 degree: not tangent. At 1e-8 radians over unit faces: tangent.
    const double a = M_PI / 180.0;
    const double tilted[3] = {std::cos(a), 0, std::sin(a)}, slight[3] = {std::cos(1e-8), 0, std::sin(1e-8)};
    EXPECT_EQ(tan(base, mid, planeFace(O, tilted, Y), mid), 0);
    EXPECT_EQ(tan(base, mid, planeFace(O, slight, Y), mid), 2);
    // The tolerance follows the smaller face: 1e-8 radians over a face of 1000 units is an angle.
    const double far[3] = {1000 * std::cos(1e-8), 0, 1000 * std::sin(1e-8)}, wide[3] = {0, 1000, 0};
    const double big[3] = {1000, 0, 0};
    EXPECT_EQ(tan(planeFace(O, big, wide), mid, planeFace(O, far, wide), mid), 0);
    // Null faces or normals.
    double n[3] = {0, 0, 1};
    EXPECT_EQ(ag_ff_tan(nullptr, mid, n, base, mid, n), 0);
    EXPECT_EQ(ag_ff_tan(base, mid, n, base, mid, nullptr), 0);
}

TEST_F(agEdgeFaceTest, CurvedFacesTouchOrOverlap)
{
    using agTestRevolve::sphereProfile;
    // A unit sphere on the plane z = 0 at its south pole's side: the point (1, 0, 0) of a sphere
    // about the origin against the plane x = 1.
    ag_surface* ball = agTestTurned(sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE);
    AG_FACE* sphere = face(ball);
    double d[4];
    ASSERT_EQ(ag_domain(reinterpret_cast<ag_ob*>(ball), d), 0);
    const double equator[2] = {d[0], 0.5 * (d[1] + d[3])}, mid[2] = {0.5, 0.5};
    const double O[3] = {1, -0.5, -0.5}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
    AG_FACE* wall = planeFace(O, Y, Z);     // normal +x, as the sphere's there
    AG_FACE* other = planeFace(O, Z, Y);    // normal -x
    const int alike = tan(sphere, equator, wall, mid), opposed = tan(sphere, equator, other, mid);
    EXPECT_EQ(alike * opposed, -1);
    EXPECT_EQ(std::abs(alike), 1);
    // Two faces of one cylinder (over overlapping heights): they overlap; a flipped one opposes.
    auto cylinder = [](double r, double z0, double z1, double x) {
        agTestFrame f;
        f.O[0] = x;
        return agTestTurned({{r, z0, 1}, {r, z1, 1}}, 1, {0, 1}, AG_CYLINDER, f);
    };
    AG_FACE* low = face(cylinder(1, 0, 2, 0));
    const double uvLow[2] = {0.3, 0.75}, uvHigh[2] = {0.3, 0.25};
    EXPECT_EQ(tan(low, uvLow, face(cylinder(1, 1, 3, 0)), uvHigh), 2);
    EXPECT_EQ(tan(low, uvLow, face(cylinder(1, 1, 3, 0), 1), uvHigh), -2);
    // A cylinder of radius 2 about x = 1 touches the unit one inside along x = -1... at u = 2
    // (the circle's half way round), both normals outward: tangent, alike, not overlapping.
    AG_FACE* wide = face(cylinder(2, 0, 2, 1));
    const double uvIn[2] = {2.0, 0.5};
    EXPECT_EQ(tan(low, uvIn, wide, uvIn), 1);
}

TEST_F(agEdgeFaceTest, CylinderAgainstPlanesAlongTheirCommonEdge)
{
    // A slanted plane crosses the cylinder at an angle; the plane y = 1 touches it along a line.
    struct Case {
        agTestCrease* fixture;
        double uvCylinder[2], uvPlane[2];
    };
    agTestCrease crease, tangent{agTestCrease::Tangent{}};
    const Case cases[] = {{&crease, {0.0, 0.5}, {0.75, 0.5}}, {&tangent, {1.0, 0.5}, {0.5, 0.5}}};
    int classes[2];
    for (int i = 0; i < 2; ++i) {
        agTestCrease& f = *cases[i].fixture;
        double P[3], Q[3], N[3];
        ag_eval_srf_0_n(cases[i].uvCylinder[0], cases[i].uvCylinder[1], f.cylinder, P, N);
        ag_eval_srf_0_n(cases[i].uvPlane[0], cases[i].uvPlane[1], f.plane, Q, N);
        ASSERT_LT(ag_v_dist(P, Q, 3), 1e-12) << i;
        classes[i] = tan(&f.cylinderFace, cases[i].uvCylinder, &f.planeFace, cases[i].uvPlane);
        ag_db_mmbox(&f.cylinderFace.box, 3);
        ag_db_mmbox(&f.planeFace.box, 3);
    }
    EXPECT_EQ(classes[0], 0);
    EXPECT_EQ(std::abs(classes[1]), 1);
}

} // namespace
