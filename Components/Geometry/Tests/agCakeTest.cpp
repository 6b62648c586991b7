/*
 * Tests the cake that ag_cake_Bez puts around a Bezier patch: a slab given by a corner, two
 * in-plane directions with widths, a normal with a thickness, and flat, a bound on how far the
 * surface normals turn away from that normal. Tests of computed cakes build a patch, get its cake
 * through cakeOf, then compare fields or pass both to expectHolds, which samples the patch against
 * the cake. The last two tests differ: one queries a hand-written cake with points and capsules,
 * the other attaches a supplier function whose cake must be returned instead of a computed one.
 */
#include "Intersection/agCakes.h"

#include "agSurfaceFixture.h"
#include "agSrfPrc.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class agCakeTest : public agSurfaceFixture {
protected:
    // One-span patch of degree 2 by 2 on the unit square. The nine points are packed with the u
    // index running fastest, which is why the callers loop over j outside and i inside; with
    // rational set, a weight follows the three coordinates.
    ag_surface* biquadratic(const std::vector<double>& points, int rational = 0)
    {
        return keep(agTestMakeSurface(3, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, points, rational, rational));
    }
    static ag_cake cakeOf(ag_surface* srf)
    {
        ag_cake cake{};
        EXPECT_EQ(ag_cake_Bez(srf, &cake), 0);
        return cake;
    }
    // Every sampled point of the patch lies in the cake, and every sampled normal within the cone.
    static void expectHolds(ag_surface* srf, const ag_cake& cake)
    {
        // The domain is read from the first and last knot nodes, so patches that do not live on
        // [0, 1] are sampled over their whole range.
        const double u0 = *srf->node0->u, u1 = *srf->noden->u, v0 = *srf->node0->v, v1 = *srf->noden->v;
        for (int i = 0; i <= 16; ++i) {
            for (int j = 0; j <= 16; ++j) {
                const double u = u0 + (u1 - u0) * i / 16.0, v = v0 + (v1 - v0) * j / 16.0;
                double S[3], Su[3], Sv[3];
                double* result[3] = {S, Su, Sv};
                // Resets the current node so that each of the 289 samples is evaluated from the
                // same starting state.
                srf->node = srf->node0;
                ASSERT_EQ(ag_eval_bisp(u, v, 1, 1, srf, result), 0);
                EXPECT_EQ(ag_q_pt_on_cake(&cake, S, 1e-12, nullptr), 1) << i << ", " << j;
                double N[3];
                ag_V_AxB(Su, Sv, N);
                const double len2 = ag_v_len2(N, 3);
                // Where the partials are parallel or zero there is no normal to compare, and the
                // division by len2 below would fail.
                if (len2 > 0.0) {
                    const double c = ag_v_dot(N, cake.n, 3);
                    // c * c / len2 is the squared cosine between the surface normal and cake.n, so
                    // flat bounds the squared sine. A normal tilted by 30 degrees gives 1 - 0.75 =
                    // 0.25 and needs flat of at least 0.25. Squaring drops the sign, so a reversed
                    // normal passes as well.
                    EXPECT_LE(1.0 - c * c / len2, cake.flat + 1e-12) << i << ", " << j;
                }
            }
        }
    }
};

TEST_F(agCakeTest, AFlatPatchHasNoThicknessAndNoTurn)
{
    ag_cake cake = cakeOf(unitSquare());
    EXPECT_NEAR(cake.thick, 0.0, 1e-15);
    EXPECT_EQ(cake.flat, 0.0);
    EXPECT_NEAR(cake.w1, 1.0, 1e-15);
    EXPECT_NEAR(cake.w2, 1.0, 1e-15);
    EXPECT_NEAR(cake.n[2], 1.0, 1e-15);
    EXPECT_NEAR(cake.corner[0], 0.0, 1e-15);
    EXPECT_NEAR(cake.corner[1], 0.0, 1e-15);

    // A skewed flat biquadratic in the plane x + y + z = 1.
    std::vector<double> P;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Points are evenly spaced in i and j, so the patch is an affine map of the unit
            // square, sheared by 0.3 per row. The plane is tilted against the axes, hence
            // tolerances where the unit square allowed an exact flat of 0.
            const double x = i + 0.3 * j, y = j;
            P.insert(P.end(), {x, y, 1.0 - x - y});
        }
    ag_surface* skew = biquadratic(P);
    cake = cakeOf(skew);
    EXPECT_NEAR(cake.thick, 0.0, 1e-14);
    EXPECT_NEAR(cake.flat, 0.0, 1e-15);
    expectHolds(skew, cake);
}

TEST_F(agCakeTest, AFoldedNetHasNoBound)
{
    // The middle column lies beyond the last one along u.
    std::vector<double> P;
    // With these values x(u) = 4u - 3u^2, which climbs to 4/3 at u = 2/3 and then runs back to 1,
    // so the u partial changes direction inside the patch.
    const double xs[] = {0.0, 2.0, 1.0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            P.insert(P.end(), {xs[i], static_cast<double>(j), 0.1 * i * j});
    ag_surface* srf = biquadratic(P);
    ag_cake cake = cakeOf(srf);
    // A squared sine cannot exceed 1, so 1.0 stands for no bound. The normal check in expectHolds
    // then passes for whatever normal it meets, and that call really tests only that the points
    // lie in the cake.
    EXPECT_EQ(cake.flat, 1.0);
    expectHolds(srf, cake);
}

TEST_F(agCakeTest, VanishingPartialsTakeTheFixedFrame)
{
    // x = (u - 1/2)^2, y = (v - 1/2)^2: both partials vanish at the middle.
    const double c[] = {0.25, -0.25, 0.25};
    std::vector<double> P;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            P.insert(P.end(), {c[i], c[j], c[i] + c[j]});
    ag_cake cake = cakeOf(biquadratic(P));
    // With no usable partial at the middle, the frame must be exactly the coordinate axes. cakeOf
    // starts from a zeroed cake, so these ones must have been written by the call.
    const double e1[] = {1, 0, 0}, e2[] = {0, 1, 0}, n[] = {0, 0, 1};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(cake.e1[j], e1[j]);
        EXPECT_EQ(cake.e2[j], e2[j]);
        EXPECT_EQ(cake.n[j], n[j]);
    }
    EXPECT_EQ(cake.flat, 1.0);
}

TEST_F(agCakeTest, CurvedPatchesHoldTheirSurfaces)
{
    // A gently curved bicubic and a rational biquadratic.
    std::vector<double> P;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            P.insert(P.end(), {1.0 * i, 1.0 * j + 0.2 * i, 0.3 * std::sin(i + 2.0 * j)});
    // The domain is [0, 2] by [1, 3], so a cake that took the parameters to run over [0, 1] would
    // show up here.
    ag_surface* cubic = keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 2, 2, 2}, {1, 1, 1, 3, 3, 3}, P));
    ag_cake cake = cakeOf(cubic);
    // A value below 1 means that a real cone was found, which gives the normal check in
    // expectHolds something to test.
    EXPECT_LT(cake.flat, 1.0);
    EXPECT_GT(cake.thick, 0.0);
    expectHolds(cubic, cake);
}

TEST_F(agCakeTest, AHomogeneousPatchGetsTheCakeOfItsRealCopy)
{
    std::vector<double> W;
    // Weights alternate between 1 and 1.25. They differ, so the patch is truly rational, and they
    // stay positive, so no point divides by zero.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            W.insert(W.end(), {1.0 * i, 1.0 * j, 0.2 * i * j - 0.1 * j * j, 1.0 + 0.25 * ((i + j) % 2)});
    ag_surface* real = biquadratic(W, 1);
    // The conversion below changes its argument in place, so it works on a copy and leaves the
    // real patch for comparison.
    ag_surface* hom = keep(ag_srf_copy(real, nullptr));
    ag_srf_to_hom(hom);
    ASSERT_EQ(hom->ratu, -1);
    const ag_cake a = cakeOf(real);
    const ag_cake b = cakeOf(hom);
    EXPECT_EQ(hom->ratu, -1); // the patch itself stays homogeneous
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(a.corner[j], b.corner[j], 1e-14);
        EXPECT_NEAR(a.n[j], b.n[j], 1e-14);
    }
    EXPECT_NEAR(a.w1, b.w1, 1e-14);
    EXPECT_NEAR(a.thick, b.thick, 1e-14);
    EXPECT_NEAR(a.flat, b.flat, 1e-14);
    expectHolds(real, a);
}

TEST_F(agCakeTest, PointsAndCapsulesAgainstACake)
{
    // Fields in order: corner, e1, e2, n, w1 = 2, w2 = 1, thick = 0.5 and flat. The base is the
    // rectangle [0, 2] by [0, 1] in the plane z = 0.
    ag_cake cake{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.0, 1.0, 0.5, 0.0};
    double foot[3];
    const double inside[] = {1.0, 0.5, 0.4};
    EXPECT_EQ(ag_q_pt_on_cake(&cake, inside, 0.0, foot), 1);
    EXPECT_DOUBLE_EQ(foot[0], 1.0);
    EXPECT_DOUBLE_EQ(foot[1], 0.5);
    // The foot is the nearest point of the base rectangle, not of the slab: the point at height
    // 0.4 is inside, yet its foot is at height 0.
    EXPECT_EQ(foot[2], 0.0);
    const double above[] = {1.0, 0.5, 0.7};
    // Height 0.7 exceeds the thickness by 0.2, so a tolerance of 0.1 refuses the point and 0.2
    // accepts it.
    EXPECT_EQ(ag_q_pt_on_cake(&cake, above, 0.1, nullptr), 0);
    EXPECT_EQ(ag_q_pt_on_cake(&cake, above, 0.2, nullptr), 1);
    const double beside[] = {3.0, 0.5, 0.0};
    EXPECT_EQ(ag_q_pt_on_cake(&cake, beside, 0.4, foot), 0);
    // The foot is filled in even when the answer is 0, with x = 3 cut back to the width 2.
    EXPECT_DOUBLE_EQ(foot[0], 2.0);

    ag_cap through{{1, 0.5, -2}, {0, 0, 1}, 4.0, 0.1, 0.0};
    // The axis runs from z = -2 to z = 2 and pierces the base, so the distance is 0.
    EXPECT_EQ(ag_d_cap_cake(&through, &cake), 0.0);
    ag_cap over{{0, 0.5, 3}, {1, 0, 0}, 2.0, 0.5, 0.0};
    // The axis lies at height 3; less the thickness 0.5 and the radius 0.5, a gap of 2 remains.
    EXPECT_NEAR(ag_d_cap_cake(&over, &cake), 2.0, 1e-15);
}

// Ignores the patch and returns a fixed cake whose values cannot be mistaken for those of the unit
// square, which has its corner at 0 and no thickness.
int cakeTestSupplierCake(ag_surface*, ag_cake* cake)
{
    *cake = ag_cake{{7, 7, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0, 1.0, 0.25, 0.5};
    return 0;
}

TEST_F(agCakeTest, APatchWithPreComputedDataTakesItsSuppliersCake)
{
    ag_surface* srf = unitSquare();
    ag_srf_prc_ops ops{};
    ops.cake = &cakeTestSupplierCake;
    // The supplier has to be attached before ag_cake_Bez is called, since that call is what looks
    // it up.
    ASSERT_NE(ag_bld_srf_prc(srf, &ops), nullptr);
    ag_cake cake{};
    EXPECT_EQ(ag_cake_Bez(srf, &cake), 0);
    EXPECT_EQ(cake.corner[0], 7.0);
    EXPECT_EQ(cake.thick, 0.25);
}

} // namespace
