/*
 * Tests the closed-form signed distance from a point to a plane, cylinder, cone, sphere or torus,
 * and the parameter step that wraps or clamps at the domain border. Distances are checked in two
 * ways: by offsetting surface points along the evaluated normal, and by formulas in the
 * coordinates of the surface's frame. The sign follows the surface's orientation, so the formula
 * tests multiply by the orient value read from the recognised analytic data. Surfaces without such
 * a form must report an error code, since the returned 0.0 alone would look like a point on the
 * surface.
 */
#include "Intersection/agSrfDist.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agSurfaceAnalytic.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agVector.h"

#include <cmath>
#include <random>

namespace {

class agSrfDistTest : public agSurfaceFixture {
protected:
    // A tilted frame about (1, -2, 0.5).
    static agTestFrame tilted()
    {
        agTestFrame f;
        // Z has unit length (0.36 + 0.64 = 1) and is perpendicular to X. The closed-form test
        // relies on this when it takes a dot product with Z as the height along the axis.
        const double O[3] = {1, -2, 0.5}, Z[3] = {0, 0.6, 0.8}, X[3] = {1, 0, 0};
        for (int k = 0; k < 3; ++k) {
            f.O[k] = O[k];
            f.Z[k] = Z[k];
            f.X[k] = X[k];
        }
        return f;
    }
};

// Points off the surface along its own normal: the signed distance is the offset, whichever way
// the surface's parameters orient it.
void expectOffsetsAlongTheNormal(ag_surface* s, double offset)
{
    // Despite the name this holds the whole domain: minimum u and v, then maximum u and v. An
    // ASSERT failing in this helper leaves only the helper, and the calling test carries on.
    double lo[4];
    ASSERT_EQ(ag_domain(reinterpret_cast<ag_ob*>(s), lo), 0);
    for (int i = 1; i < 6; ++i)
        for (int j = 1; j < 6; ++j) {
            // The fractions run from about 0.17 to 0.79 in u and 0.20 to 0.81 in v, so samples
            // keep clear of borders, seams and poles, where the normal may be undefined.
            const double u = lo[0] + (lo[2] - lo[0]) * (i + 0.13) / 6.5, v = lo[1] + (lo[3] - lo[1]) * (j + 0.29) / 6.5;
            double P[3], N[3], G[3];
            ASSERT_EQ(ag_eval2_0normal(u, v, reinterpret_cast<ag_ob*>(s), 1, P, N), 0);
            // The offset must stay smaller than the distance to the axis or tube centre. Beyond
            // that, the inward point would be nearer another part of the surface and the distance
            // would no longer equal the offset.
            for (double d : {offset, -offset}) {
                ag_V_ApbB(P, d, N, G, 3);
                int err = -1;
                EXPECT_NEAR(ag_d_pt_srf_spec(G, s, &err), d, 1e-12) << s->stype << " " << u << " " << v;
                EXPECT_EQ(err, 0);
            }
        }
}

TEST_F(agSrfDistTest, SetDuvWrapsPeriodicStepsAndClampsOpenOnes)
{
    ag_surface* s = keep(agTestBicubicS1()); // [0, 2] x [0, 2]
    struct Case {
        int formu;
        double uv[2];
        double duv[2];
        double expected[2];
    };
    // The period in u is 2: 1.9 + 0.3 = 2.2 wraps to 0.2, 0.1 - 0.3 = -0.2 to 1.8, and 1.0 + 8.5 =
    // 9.5 drops four periods to 1.5.
    const Case cases[] = {
        // Periodic in u: across the seam either way, and many periods away.
        {2, {1.9, 1.0}, {0.3, 0.0}, {0.2, 1.0}},
        {2, {0.1, 1.0}, {-0.3, 0.0}, {1.8, 1.0}},
        {2, {1.0, 1.0}, {8.5, 0.0}, {1.5, 1.0}},
        // v stays open and clamps to the domain widened by the knot tolerance.
        {2, {1.0, 1.5}, {0.0, 0.7}, {1.0, 2.0 + AG_tol_knot}},
        // Open: clamped on both sides.
        {0, {1.9, 0.1}, {0.3, -0.3}, {2.0 + AG_tol_knot, -AG_tol_knot}},
        {0, {1.0, 1.0}, {0.25, -0.5}, {1.25, 0.5}},
    };
    for (const Case& c : cases) {
        s->formu = c.formu;
        // A fresh copy per case, because ag_set_duv writes its result over uv.
        double uv[2] = {c.uv[0], c.uv[1]};
        ag_set_duv(uv, c.duv, nullptr, s);
        EXPECT_NEAR(uv[0], c.expected[0], 1e-14) << c.formu << " " << c.uv[0] << " " << c.duv[0];
        EXPECT_NEAR(uv[1], c.expected[1], 1e-14) << c.formu << " " << c.uv[1] << " " << c.duv[1];
    }
}

TEST_F(agSrfDistTest, SetDuvClampsExactlyToTheParameterBox)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_mmbox* box = ag_bld_mmbox(2);
    box->min[0] = 0.5;
    box->min[1] = 0.25;
    box->max[0] = 1.5;
    box->max[1] = 1.75;
    double uv[2] = {1.4, 0.3};
    const double duv[2] = {0.5, -0.5};
    // 1.4 + 0.5 = 1.9 is cut to 1.5 and 0.3 - 0.5 = -0.2 is raised to 0.25. With a box given there
    // is no widening by the knot tolerance, hence the exact comparisons.
    ag_set_duv(uv, duv, box, s);
    EXPECT_EQ(uv[0], 1.5);
    EXPECT_EQ(uv[1], 0.25);
    // A periodic direction wraps first, then the box clamps.
    s->formu = 2;
    double wrapped[2] = {1.9, 1.0};
    const double step[2] = {0.7, 0.0}; // 2.6 wraps to 0.6
    // The order matters: clamping 2.6 before wrapping would give 1.5 instead of 0.6.
    ag_set_duv(wrapped, step, box, s);
    EXPECT_NEAR(wrapped[0], 0.6, 1e-14);
    ag_db_mmbox(&box, 2);
}

TEST_F(agSrfDistTest, AnalyticDistancesAreTheOffsetsAlongTheSurfaceNormal)
{
    const agTestFrame frame = tilted();
    const double A[3] = {0, 0, 1}, B[3] = {2, 0, 1}, C[3] = {1, 1, 1}, D[3] = {3, 1, 1}, E[3] = {2.5, 1.5, 1};
    // Transposing exchanges the roles of u and v, which turns the normal round; the signed
    // distance has to follow it. The two cones, with their profile ends exchanged, test the same
    // for the profile's direction.
    for (bool transposed : {false, true}) {
        expectOffsetsAlongTheNormal(keep(agTestTurned({{2, 0, 1}, {2, 3, 1}}, 1, {0, 1}, AG_CYLINDER, frame, transposed)), 0.3);
        expectOffsetsAlongTheNormal(keep(agTestTurned({{1, 0, 1}, {3, 2, 1}}, 1, {0, 1}, AG_CONE, frame, transposed)), 0.2);
        expectOffsetsAlongTheNormal(keep(agTestTurned({{3, 2, 1}, {1, 0, 1}}, 1, {0, 1}, AG_CONE, frame, transposed)), 0.2);
        expectOffsetsAlongTheNormal(
            keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE, frame, transposed)), 0.5);
        expectOffsetsAlongTheNormal(
            keep(agTestTurned(agTestRevolve::torusProfile(3.0, 1.0), 2, agTestFullCircleKnots(), AG_TORUS, frame, transposed)),
            0.25);
    }
    expectOffsetsAlongTheNormal(keep(agTestBilinear(A, B, C, D, AG_PLANE)), 0.7);
    // B and C trade places to reverse the plane's normal. The quadrilateral after it ends in E,
    // which is not B + C - A = (3, 1, 1), so it is flat but no parallelogram.
    expectOffsetsAlongTheNormal(keep(agTestBilinear(A, C, B, D, AG_PLANE)), 0.7);
    expectOffsetsAlongTheNormal(keep(agTestBilinear(A, B, C, E, AG_PLNQUAD)), 0.7);
}

TEST_F(agSrfDistTest, AnalyticDistancesMatchTheClosedForms)
{
    // The cone of radius 1 at the origin and 3 at (0, 0, 2): the point (4, 0, 1) lies sqrt(2) off
    // it, measured from either end.
    for (bool swapped : {false, true}) {
        const std::vector<agTestRevolve::ProfilePoint> profile =
            swapped ? std::vector<agTestRevolve::ProfilePoint>{{3, 2, 1}, {1, 0, 1}} : std::vector<agTestRevolve::ProfilePoint>{{1, 0, 1}, {3, 2, 1}};
        ag_surface* cone = keep(agTestTurned(profile, 1, {0, 1}, AG_CONE));
        int err = -1;
        const auto* pro = static_cast<const ag_pro_cne*>(ag_get_srf_pro(cone, &err));
        ASSERT_NE(pro, nullptr);
        const double G[3] = {4, 0, 1};
        // At height 1 the cone's radius is 2, so the point is 2 away radially; the wall slopes at
        // 45 degrees, which makes the perpendicular distance 2 / sqrt(2) = sqrt(2).
        EXPECT_NEAR(ag_d_pt_srf_spec(G, cone, &err), pro->orient * std::sqrt(2.0), 1e-15) << swapped;
        EXPECT_EQ(err, 0);
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-6.0, 6.0);
    const agTestFrame frame = tilted();
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE, frame));
    ag_surface* cylinder = keep(agTestTurned({{1.5, -1, 1}, {1.5, 4, 1}}, 1, {0, 1}, AG_CYLINDER, frame));
    ag_surface* torus = keep(agTestTurned(agTestRevolve::torusProfile(3.0, 1.0), 2, agTestFullCircleKnots(), AG_TORUS, frame));
    int err = 0;
    const int so = static_cast<const ag_pro_sph*>(ag_get_srf_pro(sphere, &err))->orient;
    const int co = static_cast<const ag_pro_cyl*>(ag_get_srf_pro(cylinder, &err))->orient;
    const int to = static_cast<const ag_pro_tor*>(ag_get_srf_pro(torus, &err))->orient;
    for (int i = 0; i < 200; ++i) {
        const double G[3] = {coordinate(random), coordinate(random), coordinate(random)};
        double W[3];
        ag_V_AmB(G, frame.O, W, 3);
        const double h = ag_v_dot(W, frame.Z, 3);
        // Rounding can make the difference slightly negative for a point near the axis, and the
        // square root would then be NaN.
        const double radial = std::sqrt(std::max(0.0, ag_v_dot(W, W, 3) - h * h));
        EXPECT_NEAR(ag_d_pt_srf_spec(G, sphere, &err), so * (ag_v_len(W, 3) - 2.0), 1e-12);
        // The height h plays no part, although the cylinder is built only from -1 to 4 along its
        // axis: the expected distance is that to the unbounded cylinder.
        EXPECT_NEAR(ag_d_pt_srf_spec(G, cylinder, &err), co * (radial - 1.5), 1e-12);
        EXPECT_NEAR(ag_d_pt_srf_spec(G, torus, &err), to * (std::hypot(radial - 3.0, h) - 1.0), 1e-12);
    }
}

TEST_F(agSrfDistTest, OtherKindsHaveNoClosedFormDistance)
{
    const double G[3] = {1, 2, 3};
    ag_surface* revolution = keep(agTestTurned({{1, 0, 1}, {2, 1, 1}, {1, 2, 1}}, 2, {0, 0, 1, 1}, AG_SRF_REV));
    ag_surface* general = keep(agTestBicubicS1());
    ag_surface* declaredCylinder = keep(agTestBicubicS1());
    declaredCylinder->stype = AG_CYLINDER; // a declaration that does not hold
    for (ag_surface* s : {revolution, general, declaredCylinder}) {
        // Starts at 0 so that the expected 1 must have been written by the call.
        int err = 0;
        EXPECT_EQ(ag_d_pt_srf_spec(G, s, &err), 0.0);
        EXPECT_EQ(err, 1);
    }
    int err = 0;
    EXPECT_EQ(ag_d_pt_srf_spec(G, nullptr, &err), 0.0);
    EXPECT_EQ(err, 1);
}

} // namespace
