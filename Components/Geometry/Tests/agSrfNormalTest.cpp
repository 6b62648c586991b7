#include "Projection/agSrfNormal.h"

#include "agGeneric.h"
#include "agSurfaceFixture.h"
#include "agVector.h"

#include <cmath>

namespace {

class agSrfNormalTest : public agSurfaceFixture {
protected:
    // The point S(u, v) + d N(u, v) on the surface's normal line.
    static void offNormal(ag_surface* s, double u, double v, double d, double* X)
    {
        double P[3], N[3];
        ASSERT_GE(ag_eval2_0normal(u, v, ob(s), 1, P, N), 0);
        ag_V_ApbB(P, d, N, X, 3);
    }
    // A flat triangle as a bilinear patch whose u = 0 side collapses to the apex (0, 0, 0); the
    // u = 1 side runs from (1, -1, 0) to (1, 1, 0).
    ag_surface* apexPatch()
    {
        return keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, -1, 0, 0, 0, 0, 1, 1, 0}));
    }
};

TEST_F(agSrfNormalTest, FootOnTheNormalLineIsFoundFromANeighbouringPatch)
{
    ag_surface* s = keep(agTestBicubicS1());
    // The last start lies in another patch than its foot (across u = 1 and v = 1).
    const double foots[][2] = {{0.7, 1.3}, {1.6, 0.2}, {0.3, 1.8}, {0.95, 1.04}};
    for (const auto& foot : foots) {
        double X[3];
        offNormal(s, foot[0], foot[1], 0.2, X);
        const double start[2] = {foot[0] + 0.08, foot[1] - 0.06};
        double uv[2], S[3], N[3], err = -1.0;
        EXPECT_EQ(ag_pt_nrm_srf_it3(s, X, start, nullptr, nullptr, uv, S, N, &err), 0);
        EXPECT_NEAR(uv[0], foot[0], 1e-8);
        EXPECT_NEAR(uv[1], foot[1], 1e-8);
        EXPECT_LT(err, AG_tol_dist);
        EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-14);
        double u = start[0], v = start[1], S2[3];
        EXPECT_EQ(ag_pt_nrm_srf_it2(s, X, &u, &v, S2), 0);
        EXPECT_EQ(u, uv[0]);
        EXPECT_EQ(v, uv[1]);
        // The generic form reaches the same foot.
        u = start[0];
        v = start[1];
        double S3[3];
        EXPECT_GE(ag_pt_nrm_srf_it(s, X, &u, &v, S3), 0);
        EXPECT_NEAR(u, foot[0], 1e-7);
        EXPECT_NEAR(v, foot[1], 1e-7);
        EXPECT_LT(ag_v_dist(S3, S, 3), 1e-7);
    }
}

TEST_F(agSrfNormalTest, PointOnTheSurfaceIsAcceptedAFootHeldOffByTheBoxIsNot)
{
    ag_surface* s = keep(agTestBicubicS1());
    double X[3];
    ASSERT_GE(ag_eval2_0(0.9, 1.1, ob(s), X), 0);
    const double start[2] = {0.5, 1.0};
    double uv[2], N[3], err = -1.0;
    EXPECT_EQ(ag_pt_nrm_srf_it3(s, X, start, nullptr, nullptr, uv, nullptr, N, &err), 0);
    EXPECT_NEAR(uv[0], 0.9, 1e-9);
    EXPECT_NEAR(uv[1], 1.1, 1e-9);
    // On the flat apex patch the foot of X lies at u = 2, beyond the box: the iteration settles on
    // the box's edge, where X - S is not normal.
    ag_surface* flat = apexPatch();
    const double Y[3] = {2.0, 0.0, 1.0}, lo[2] = {0.0, 0.0}, hi[2] = {0.5, 1.0}, from[2] = {0.3, 0.5};
    EXPECT_EQ(ag_pt_nrm_srf_it3(flat, Y, from, lo, hi, uv, nullptr, N, &err), 1);
    EXPECT_EQ(uv[0], 0.5);
    EXPECT_EQ(uv[1], 0.5);
    EXPECT_NEAR(err, 1.5, 1e-12);
}

TEST_F(agSrfNormalTest, SingularStartOnAPoleEdgeMovesOnlyAcrossThePole)
{
    ag_surface* s = apexPatch();
    const double X[3] = {0.5, 0.0, 1.0}; // above the foot (0.5, 0, 0) at (0.5, 0.5)
    const double start[2] = {0.0, 0.5};
    double uv[2], N[3], err = 0.0;
    // Without a pole code the singular system is a failure.
    EXPECT_EQ(ag_pt_nrm_srf_it3(s, X, start, nullptr, nullptr, uv, nullptr, N, &err), 1);
    s->poleu = 1;
    EXPECT_EQ(ag_pt_nrm_srf_it3(s, X, start, nullptr, nullptr, uv, nullptr, N, &err), 0);
    EXPECT_NEAR(uv[0], 0.5, 1e-12);
    EXPECT_EQ(uv[1], 0.5);
    EXPECT_NEAR(std::abs(N[2]), 1.0, 1e-12);
}

TEST_F(agSrfNormalTest, GenericFormStaysAtTheEndOfAnOpenDirection)
{
    ag_surface* s = keep(agTestBicubicS1());
    double P[3];
    ASSERT_GE(ag_eval2_0(2.0, 1.0, ob(s), P), 0);
    const double X[3] = {P[0] + 5.0, P[1], P[2]}; // far beyond the u = 2 side
    double u = 1.7, v = 1.0, S[3];
    EXPECT_GE(ag_pt_nrm_srf_it(s, X, &u, &v, S), 0);
    EXPECT_GT(u, 1.5); // not wrapped to the u = 0 side
    EXPECT_EQ(ag_pt_nrm_srf_it(nullptr, X, &u, &v, S), -1);
}

TEST_F(agSrfNormalTest, StepsThatDoNotSettleEndWithMinusOneInsideTheDomain)
{
    ag_surface* s = keep(agTestWavyBicubic(6));
    const double X[3] = {3.3682810512223655, 1.3498998765600381, -0.42763288245891817};
    const double start[2] = {2.6636303601151474, 1.7102475053212824};
    double uv[2] = {-1.0, -1.0}, N[3], err = 0.0;
    EXPECT_EQ(ag_pt_nrm_srf_it3(s, X, start, nullptr, nullptr, uv, nullptr, N, &err), -1);
    for (double x : uv) {
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 6.0);
    }
    double u = start[0], v = start[1];
    EXPECT_EQ(ag_pt_nrm_srf_it2(s, X, &u, &v, nullptr), -1);
    EXPECT_EQ(u, uv[0]);
    EXPECT_EQ(v, uv[1]);
}

} // namespace
