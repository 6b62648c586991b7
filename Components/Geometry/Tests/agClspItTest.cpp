// The patch closest-point iteration: stops on the surface, boundary and corner endings, the axis
// moves at the box's edges and corners, and a start that cannot be evaluated.

#include "Projection/agClspIt.h"

#include "agGeneric.h"
#include "agSurfaceFixture.h"

#include <cmath>
#include <limits>

namespace {

class agClspItTest : public agSurfaceFixture {
protected:
    // A bicubic Bezier patch on [0, 1]^2 with a bump: P(i, j) = (i / 3, j / 3, z(i, j)).
    ag_surface* bump()
    {
        const double z[4][4] = {{0, 0.2, 0.1, 0}, {0.1, 0.8, 0.6, 0.2}, {0, 0.5, 0.9, 0.1}, {0.2, 0.1, 0.3, 0}};
        std::vector<double> pts;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                pts.push_back(i / 3.0);
                pts.push_back(j / 3.0);
                pts.push_back(z[i][j]);
            }
        return keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, pts));
    }
    static double distAt(ag_surface* s, double u, double v, const double* P)
    {
        double S[3];
        EXPECT_GE(ag_eval2_0(u, v, ob(s), S), 0);
        return std::sqrt((S[0] - P[0]) * (S[0] - P[0]) + (S[1] - P[1]) * (S[1] - P[1]) + (S[2] - P[2]) * (S[2] - P[2]));
    }
    const double box[4] = {0, 0, 1, 1};
};

TEST_F(agClspItTest, StartOnTheSurfaceStopsAtOnceWithDistanceZero)
{
    ag_surface* s = bump();
    double P[3];
    ASSERT_GE(ag_eval2_0(0.3, 0.6, ob(s), P), 0);
    double u = 0.3, v = 0.6, d = 7.0;
    EXPECT_EQ(as_clsp_bisp_it(s, box, P, &u, &v, 2, &d), 1);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.6);
}

TEST_F(agClspItTest, InteriorFootIsReachedFromAFarStart)
{
    ag_surface* s = bump();
    // A point straight above the surface along its normal at (0.45, 0.55).
    double S[3], Su[3], Sv[3], N[3];
    ASSERT_GE(ag_eval2_1normal(0.45, 0.55, ob(s), 1, S, Su, Sv, N), 0);
    const double P[3] = {S[0] + 0.05 * N[0], S[1] + 0.05 * N[1], S[2] + 0.05 * N[2]};
    for (const auto& start : {std::pair{0.0, 0.0}, std::pair{1.0, 1.0}, std::pair{0.9, 0.1}, std::pair{0.5, 0.5}}) {
        double u = start.first, v = start.second, d = -1.0;
        ASSERT_EQ(as_clsp_bisp_it(s, box, P, &u, &v, 2, &d), 1) << start.first << " " << start.second;
        EXPECT_NEAR(u, 0.45, 1e-6);
        EXPECT_NEAR(v, 0.55, 1e-6);
        EXPECT_NEAR(d, 0.05, 1e-9);
        EXPECT_NEAR(d, distAt(s, u, v, P), 1e-12);
    }
}

TEST_F(agClspItTest, FootOutsideThePatchEndsOnTheBoundary)
{
    ag_surface* s = unitSquare();
    struct Case {
        double P[3];
        double u, v; // expected end
        int code;    // expected position code there
    } cases[] = {
        {{1.5, 0.4, 0.3}, 1.0, 0.4, 2},  // beyond u = umax: the edge point
        {{0.3, -2.0, 1.0}, 0.3, 0.0, 1}, // below v = vmin
        {{-0.5, 0.7, 0.2}, 0.0, 0.7, 4},
        {{1.4, -0.6, 0.5}, 1.0, 0.0, 5}, // beyond the corner (umax, vmin)
        {{-1.0, 3.0, 0.0}, 0.0, 1.0, 7},
    };
    for (const Case& c : cases) {
        double u = 0.5, v = 0.5, d = -1.0;
        ASSERT_EQ(as_clsp_bisp_it(s, box, c.P, &u, &v, 0, &d), 1) << c.P[0] << " " << c.P[1];
        EXPECT_NEAR(u, c.u, 1e-7);
        EXPECT_NEAR(v, c.v, 1e-7);
        EXPECT_EQ(as_clsp_pos_code(u, v, box), c.code);
        const double dx = c.P[0] - c.u, dy = c.P[1] - c.v;
        EXPECT_NEAR(d, std::sqrt(dx * dx + dy * dy + c.P[2] * c.P[2]), 1e-7);
    }
}

TEST_F(agClspItTest, PositionCodesTestUminFirstThenUmax)
{
    const double t = AG_tol_machsqrt;
    struct Case {
        double u, v;
        int code;
    } cases[] = {{0.5, 0.5, 0}, {0.5, 0.0, 1}, {1.0, 0.5, 2}, {0.5, 1.0, 3}, {0.0, 0.5, 4}, {1.0, 0.0, 5},
                 {1.0, 1.0, 6}, {0.0, 1.0, 7}, {0.0, 0.0, 8}, {0.5 * t, 1.0 - 0.5 * t, 7}, {1.0 + 0.5 * t, 0.5, 2},
                 {0.5, 2.0 * t, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(as_clsp_pos_code(c.u, c.v, box), c.code) << c.u << " " << c.v;
    // A box thinner than the tolerance: umin is tested first.
    const double thin[4] = {0, 0, 0.5 * t, 1};
    EXPECT_EQ(as_clsp_pos_code(0.25 * t, 0.5, thin), 4);
    EXPECT_EQ(as_clsp_blocked(5, 1, 0), 1);
    EXPECT_EQ(as_clsp_blocked(5, 0, -1), 1);
    EXPECT_EQ(as_clsp_blocked(5, -1, 1), 0);
    EXPECT_EQ(as_clsp_blocked(7, -1, 0), 1);
    EXPECT_EQ(as_clsp_blocked(7, 0, 1), 1);
    EXPECT_EQ(as_clsp_blocked(0, -1, -1), 0);
}

TEST_F(agClspItTest, AxisMovesFollowThePositionCode)
{
    const double big = 1.0, tiny = 0.1 * AG_tol_machsqrt;
    struct Case {
        int code;
        double gu, gv;
        int moves;
        double du, dv;
    } cases[] = {
        // Corner (umax, vmin), gu > tol, gv < -tol: +v when gv <= -gu, else -u.
        {5, 1.0, -2.0, 1, 0, 1},
        {5, 1.0, -1.0, 1, 0, 1},
        {5, 2.0, -1.0, 1, -1, 0},
        {5, tiny, big, 0, 0, 0}, // no feasible descent: stop
        {6, 1.0, 0.5, 1, -1, 0},
        {6, 0.5, 1.0, 1, 0, -1},
        {6, -1.0, -1.0, 0, 0, 0},
        {7, -2.0, 1.0, 1, 1, 0},
        {7, -1.0, 2.0, 1, 0, -1},
        {8, -1.0, -2.0, 1, 0, 1},
        {8, -2.0, -1.0, 1, 1, 0},
        {8, 0.0, 0.0, 0, 0, 0},
        {1, 0.3, 5.0, 1, -1, 0},
        {3, tiny, 5.0, 0, 0, 0},
        {2, 5.0, -0.3, 1, 0, 1},
        {4, 5.0, tiny, 0, 0, 0},
        {0, 1.0, -2.0, 1, 0, 1},
        {0, -2.0, 1.0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        double dir[2] = {9, 9};
        ASSERT_EQ(as_clsp_axis_dir(c.code, c.gu, c.gv, dir), c.moves) << c.code << " " << c.gu << " " << c.gv;
        if (c.moves) {
            EXPECT_EQ(dir[0], c.du) << c.code << " " << c.gu << " " << c.gv;
            EXPECT_EQ(dir[1], c.dv) << c.code << " " << c.gu << " " << c.gv;
        }
    }
}

TEST_F(agClspItTest, UnevaluableStartLeavesOutputsUntouched)
{
    ag_surface* s = bump();
    const double P[3] = {0.5, 0.5, 1.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double u = nan, v = 0.5, d = 3.0;
    EXPECT_EQ(as_clsp_bisp_it(s, box, P, &u, &v, 2, &d), -1);
    EXPECT_TRUE(std::isnan(u));
    EXPECT_EQ(v, 0.5);
    EXPECT_EQ(d, 3.0);
    // A rational patch whose weights are all zero cannot be evaluated anywhere.
    ag_surface* z = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, std::vector<double>(16, 0.0), -1, -1));
    u = 0.25;
    EXPECT_EQ(as_clsp_bisp_it(z, box, P, &u, &v, 0, &d), -1);
    EXPECT_EQ(u, 0.25);
    EXPECT_EQ(d, 3.0);
}

TEST_F(agClspItTest, RayStopsAtTheBoxBoundaryWhileStillDescending)
{
    ag_surface* s = unitSquare();
    const double P[3] = {3.0, 0.5, 0.0};
    as_clsp_sample rec;
    double S[3];
    ASSERT_GE(ag_eval2_1normal(0.2, 0.5, ob(s), 1, rec.S, rec.Su, rec.Sv, rec.N), 0);
    S[0] = rec.S[0] - P[0];
    S[1] = rec.S[1] - P[1];
    S[2] = rec.S[2] - P[2];
    rec.g[0] = 2 * (S[0] * rec.Su[0] + S[1] * rec.Su[1] + S[2] * rec.Su[2]);
    rec.g[1] = 2 * (S[0] * rec.Sv[0] + S[1] * rec.Sv[1] + S[2] * rec.Sv[2]);
    rec.d2 = S[0] * S[0] + S[1] * S[1] + S[2] * S[2];
    double u = 0.2, v = 0.5, dir[2] = {1.0, 1e-12};
    EXPECT_EQ(as_clsp_pspace_ray(&u, &v, dir, P, s, box, 0.25, &rec), 2);
    EXPECT_EQ(dir[0], 1.0); // the tiny v component was dropped
    EXPECT_EQ(dir[1], 0.0);
    EXPECT_DOUBLE_EQ(u, 1.0);
    EXPECT_EQ(v, 0.5);
    EXPECT_DOUBLE_EQ(rec.d2, 4.0);
    // At the side the ray has no room left: 2 again, nothing moved.
    EXPECT_EQ(as_clsp_pspace_ray(&u, &v, dir, P, s, box, 0.25, &rec), 2);
    EXPECT_DOUBLE_EQ(u, 1.0);
    // An ascending ray fails at once.
    dir[0] = -1.0;
    dir[1] = 0.0;
    EXPECT_EQ(as_clsp_pspace_ray(&u, &v, dir, P, s, box, 0.25, &rec), -1);
    EXPECT_DOUBLE_EQ(u, 1.0);
}

} // namespace
