#include "Projection/agSrfPatchOn.h"

#include "agGeneric.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agSrfPatchOnTest : public agSurfaceFixture {
protected:
    // A wavy bicubic patch on [0, 2] x [1, 3].
    ag_surface* wavy()
    {
        std::vector<double> P;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                P.insert(P.end(), {1.0 * i, 1.0 * j + 0.2 * i, 0.4 * std::sin(i + 2.0 * j)});
        return keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 2, 2, 2}, {1, 1, 1, 3, 3, 3}, P));
    }
    // A quarter of the unit cylinder round z, rational quadratic in u, straight in v on [0, 1].
    ag_surface* quarterCylinder()
    {
        const double w = std::sqrt(0.5);
        std::vector<double> P;
        for (int j = 0; j < 2; ++j) {
            P.insert(P.end(), {1.0, 0.0, 1.0 * j, 1.0});
            P.insert(P.end(), {1.0, 1.0, 1.0 * j, w});
            P.insert(P.end(), {0.0, 1.0, 1.0 * j, 1.0});
        }
        return keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1}, {0, 1}, P, 1, 1));
    }
    // A record holding a store copy of the one-patch surface.
    static ag_biply* recordOf(ag_surface* patch)
    {
        ag_biply* record = ag_bld_biply();
        record->Bez = ag_srf_copy(patch, nullptr);
        return record;
    }
    static void pointAt(ag_surface* srf, double u, double v, double* P, double* N)
    {
        ASSERT_GE(ag_eval_srf_0_n(u, v, srf, P, N), 0);
    }
};

TEST_F(agSrfPatchOnTest, InteriorPointsAreFoundAtTheirParameters)
{
    struct Case {
        const char* name;
        double u, v;
    };
    const Case cases[] = {{"middle", 1.0, 2.0}, {"near a corner", 0.05, 1.1}, {"off centre", 1.7, 2.6}};
    for (ag_surface* srf : {wavy(), quarterCylinder()}) {
        double u0, u1, v0, v1;
        ASSERT_TRUE(ag__srf_domain(srf, &u0, &u1, &v0, &v1));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The cases' parameters mapped into this patch's domain ([0, 2] x [1, 3] for the first).
            const double u = u0 + (u1 - u0) * c.u / 2.0, v = v0 + (v1 - v0) * (c.v - 1.0) / 2.0;
            double P[3], N[3];
            pointAt(srf, u, v, P, N);
            ag_biply* record = recordOf(srf);
            ag_posd data{};
            int status = 7;
            EXPECT_EQ(ag_pt_on_sply(P, record, 1e-6, &data, &status), 1);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(data.srf_on, 1);
            EXPECT_EQ(data.ubnd_on, 0);
            EXPECT_EQ(data.vbnd_on, 0);
            EXPECT_NEAR(data.uv[0], u, 1e-7);
            EXPECT_NEAR(data.uv[1], v, 1e-7);
            EXPECT_LE(std::fabs(data.dist), 1e-6);
            ag_db_biply(&record);
        }
    }
}

TEST_F(agSrfPatchOnTest, APointOffTheNormalIsRejectedWithItsSignedDistance)
{
    ag_surface* srf = wavy();
    const double eps = 1e-4;
    double P[3], N[3];
    pointAt(srf, 0.8, 2.3, P, N);
    double sign[2] = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
        const double k = side == 0 ? 2.0 * eps : -2.0 * eps;
        const double X[3] = {P[0] + k * N[0], P[1] + k * N[1], P[2] + k * N[2]};
        ag_biply* record = recordOf(srf);
        ag_posd data{};
        int status = 0;
        EXPECT_EQ(ag_pt_on_sply(X, record, eps, &data, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(data.srf_on, 0);
        EXPECT_NEAR(std::fabs(data.dist), 2.0 * eps, 1e-9);
        EXPECT_NEAR(data.uv[0], 0.8, 1e-6);
        EXPECT_NEAR(data.uv[1], 2.3, 1e-6);
        sign[side] = data.dist;
        // With a wider tolerance the same point is on.
        EXPECT_EQ(ag_pt_on_sply(X, record, 3.0 * eps, &data, &status), 1);
        ag_db_biply(&record);
    }
    // The distance is negative on the side the normal Su x Sv points to.
    EXPECT_LT(sign[0], 0.0);
    EXPECT_GT(sign[1], 0.0);
}

TEST_F(agSrfPatchOnTest, APointOutsideTheBoxBuildsNoTree)
{
    ag_surface* srf = wavy();
    ag_biply* record = recordOf(srf);
    const double X[3] = {1.0, 2.0, 5.0};
    ag_posd data{};
    int status = 0;
    EXPECT_EQ(ag_pt_on_sply(X, record, 1e-3, &data, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record->tree, nullptr);
    ag_db_biply(&record);
}

TEST_F(agSrfPatchOnTest, APointOnTheBorderIsLeftToTheEdgeRecords)
{
    ag_surface* srf = wavy();
    double P[3], N[3];
    pointAt(srf, 0.0, 1.0, P, N); // the corner u = umin, v = vmin
    ag_biply* record = recordOf(srf);
    ag_posd data{};
    int status = 0;
    // The search's iteration stops at the border: not found.
    EXPECT_EQ(ag_pt_on_sply(P, record, 1e-6, &data, &status), 0);
    // The edge records of v = vmin (parameter u) and u = umin (parameter v) decide: the iteration
    // starts from the means of the edge values and the records' parameters and is trimmed at the
    // corner, the answer is 1 all the same.
    ag_pocd bottom{}, left{};
    bottom.foot_on = 1;
    bottom.foot_t = 0.0;
    left.end_on = 1;
    left.end_t = 1.0;
    EXPECT_EQ(ag_pt_on_sply_ge(P, record, 1e-6, &bottom, nullptr, nullptr, &left, &data, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data.vbnd_on, 1);
    EXPECT_EQ(data.ubnd_on, 1);
    EXPECT_EQ(data.vbnd_v, 1.0);
    EXPECT_EQ(data.ubnd_u, 0.0);
    EXPECT_EQ(data.srf_on, 0);
    EXPECT_NEAR(data.uv[0], 0.0, 1e-12);
    EXPECT_NEAR(data.uv[1], 1.0, 1e-12);
    ag_db_biply(&record);
}

TEST_F(agSrfPatchOnTest, ASingularStartKeepsTheMeanOfTheEdgeRecords)
{
    // A flat square with a point far off its plane at a corner of the (u, v) start: the Newton
    // matrix at the start is singular only for a degenerate patch, so a patch whose v partial
    // vanishes everywhere (all rows equal) makes the iteration give up at once.
    ag_surface* flat = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
    ag_biply* record = recordOf(flat);
    ag_pocd bottom{}, left{};
    bottom.foot_on = 1;
    bottom.foot_t = 0.6;
    left.foot_on = 1;
    left.foot_t = 0.2;
    const double X[3] = {0.3, 0.0, 0.0};
    ag_posd data{};
    int status = 0;
    EXPECT_EQ(ag_pt_on_sply_ge(X, record, 1e-6, &bottom, nullptr, nullptr, &left, &data, &status), 1);
    EXPECT_EQ(data.srf_on, 0);
    EXPECT_DOUBLE_EQ(data.uv[0], 0.3); // (umin + 0.6) / 2
    EXPECT_DOUBLE_EQ(data.uv[1], 0.1); // (vmin + 0.2) / 2
    ag_db_biply(&record);
}

TEST_F(agSrfPatchOnTest, ATreeHandedOverIsReleased)
{
    // keep 0: the record hands its tree over, and the search frees it (LSan watches).
    ag_surface* srf = wavy();
    ag_biply* record = recordOf(srf);
    record->keep = 0;
    double P[3], N[3];
    pointAt(srf, 1.3, 1.4, P, N);
    ag_posd data{};
    int status = 0;
    EXPECT_EQ(ag_pt_on_sply(P, record, 1e-6, &data, &status), 1);
    EXPECT_EQ(record->tree, nullptr);
    ag_db_biply(&record);
}

TEST_F(agSrfPatchOnTest, TheSurfaceMethodFindsPointsOnEveryPatchAndOnKnotLines)
{
    ag_surface* srf = keep(agTestWavyBicubic(3));
    struct Case {
        const char* name;
        double u, v, off;
        int answer;
    };
    const Case cases[] = {{"inside a patch", 0.4, 2.7, 0.0, 1},
                          {"on an inner knot line", 1.0, 1.5, 0.0, 1},
                          {"on an inner knot corner", 2.0, 1.0, 0.0, 1},
                          {"on the domain edge", 3.0, 0.5, 0.0, 1},
                          {"off along the normal", 1.6, 2.2, 3e-6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double P[3], N[3];
        pointAt(srf, c.u, c.v, P, N);
        for (int j = 0; j < 3; ++j)
            P[j] += c.off * N[j];
        double uv[2] = {-1.0, -1.0};
        srf->node = srf->node0;
        ag_snode* const cursor = srf->node;
        EXPECT_EQ(ag_point_on(ob(srf), P, 1e-6, uv), c.answer);
        EXPECT_EQ(srf->node, cursor);
        if (c.answer == 1) {
            EXPECT_NEAR(uv[0], c.u, 1e-6);
            EXPECT_NEAR(uv[1], c.v, 1e-6);
        }
    }
    const double far[3] = {1.0, 1.0, 40.0};
    double uv[2];
    EXPECT_EQ(ag_point_on(ob(srf), const_cast<double*>(far), 1e-6, uv), 0);
}

} // namespace
