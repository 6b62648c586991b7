#include "Intersection/agPlyBiply.h"

#include "agCurveObjects.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agTestCrvSrf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

int agPlyBiplyAlwaysAbort() { return 1; }

class agPlyBiplyTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        ag_db_ply(&m_job.ply);
        ag_db_biply(&m_job.biply);
        ag_db_csxdl_eps(&m_job.csxd0);
        ag_check_abort_func = nullptr;
        agSurfaceFixture::TearDown();
    }
    // The request for a cubic Bezier span on [0, 1] through four points against a store copy of
    // the one-patch surface.
    ag_xpb_hdr& job(const std::vector<double>& P, ag_surface* patch, double eps = 1e-6)
    {
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        int error = 0;
        ag_spline* bs = ag_bs_array(3, 1, knots, 0, P.data(), 3, 0, &error);
        m_job.eps = eps;
        m_job.ply = ag_bld_ply(3);
        m_job.ply->Bez = ag_Bez_copy(bs, nullptr);
        ag_db_bs(&bs);
        m_job.biply = ag_bld_biply();
        m_job.biply->Bez = ag_srf_copy(patch, nullptr);
        return m_job;
    }
    // A cubic through the straight segment's points at thirds (exactly straight).
    static std::vector<double> straight(const double* A, const double* B)
    {
        std::vector<double> P;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                P.push_back(A[j] + (B[j] - A[j]) * i / 3.0);
        return P;
    }
    static std::vector<ag_csxd*> records(ag_csxd* first)
    {
        std::vector<ag_csxd*> all;
        if (first) {
            ag_csxd* r = first;
            do {
                all.push_back(r);
                r = r->next;
            } while (r != first);
        }
        return all;
    }
    ag_xpb_hdr m_job{};
};

TEST_F(agPlyBiplyTest, ACrossingAwayFromTheBoundaryIsOneRecordWithSampledCodes)
{
    // A bent cubic through the plane z = 0 (over [-1, 1]^2, normal +z) from below.
    ag_surface* plane = keep(agTestBicubicPlane());
    ag_xpb_hdr& j = job({0.1, 0.2, -1.0, 0.3, 0.4, -0.2, 0.2, 0.1, 0.3, 0.3, 0.1, 1.0}, plane);
    int status = 0;
    ag_x_ply_biply_eps(&j, &status);
    ASSERT_EQ(status, 0);
    const std::vector<ag_csxd*> all = records(j.csxd0);
    ASSERT_EQ(all.size(), 1u);
    const ag_csxd* r = all[0];
    EXPECT_LT(std::fabs(r->C[2]), 1e-9);
    EXPECT_LT(r->dist, 1e-9);
    EXPECT_NEAR(r->uv[0], (r->C[0] + 1.0) / 2.0, 1e-9);
    EXPECT_NEAR(r->uv[1], (r->C[1] + 1.0) / 2.0, 1e-9);
    EXPECT_EQ(r->from, -3);
    EXPECT_EQ(r->to, 3);
    EXPECT_EQ(r->at_t_knot, 0);
    EXPECT_EQ(r->parallel, 0);
}

TEST_F(agPlyBiplyTest, ASpanLyingInThePatchIsAnOverlapBetweenItsBoundaryCrossings)
{
    ag_surface* plane = keep(agTestBicubicPlane());
    const double A[3] = {-2.0, 0.1, 0.0}, B[3] = {2.0, 0.3, 0.0};
    ag_xpb_hdr& j = job(straight(A, B), plane);
    int status = 0;
    ag_x_ply_biply_eps(&j, &status);
    ASSERT_EQ(status, 0);
    const std::vector<ag_csxd*> all = records(j.csxd0);
    // The boundary crossings first and last; the leaf iteration of the overlap may add a point
    // between them (the cleaning keeps it: the two ends lie a whole patch apart in u).
    ASSERT_GE(all.size(), 2u);
    ASSERT_LE(all.size(), 3u);
    const ag_csxd* first = all.front();
    const ag_csxd* last = all.back();
    EXPECT_NEAR(first->t, 0.25, 1e-9);
    EXPECT_NEAR(last->t, 0.75, 1e-9);
    EXPECT_EQ(first->uv[0], 0.0);
    EXPECT_EQ(last->uv[0], 1.0);
    EXPECT_EQ(first->at_u_knot, 1);
    EXPECT_EQ(first->parallel, 1);
    // On the patch between them; the touching ends on the knot lines are provisional 4.
    EXPECT_EQ(first->from, 4);
    EXPECT_EQ(last->to, 4);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        EXPECT_EQ(all[i]->to, 0);
        EXPECT_EQ(all[i + 1]->from, 0);
        EXPECT_LT(all[i]->dist, 1e-12);
    }
}

TEST_F(agPlyBiplyTest, ASpanStartingOnThePatchHasARecordAtItsFirstKnot)
{
    ag_surface* plane = keep(agTestBicubicPlane());
    const double A[3] = {0.1, 0.1, 0.0}, B[3] = {0.5, 0.2, 1.0};
    ag_xpb_hdr& j = job(straight(A, B), plane);
    int status = 0;
    ag_x_ply_biply_eps(&j, &status);
    ASSERT_EQ(status, 0);
    const std::vector<ag_csxd*> all = records(j.csxd0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->t, 0.0);
    EXPECT_EQ(all[0]->at_t_knot, 1);
    EXPECT_EQ(all[0]->from, -4);
    EXPECT_EQ(all[0]->to, 3);
    EXPECT_NEAR(all[0]->uv[0], 0.55, 1e-9);
    EXPECT_NEAR(all[0]->uv[1], 0.55, 1e-9);
}

TEST_F(agPlyBiplyTest, ACollapsedBoundaryGivesNoBoundaryRecords)
{
    // A bilinear patch whose edge v = vmin collapses to the origin; the span runs through it.
    ag_surface* fan = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0}));
    fan->polev = 1;
    const double A[3] = {-0.5, -0.5, 0.0}, B[3] = {0.5, 0.5, 0.0};
    ag_xpb_hdr& j = job(straight(A, B), fan);
    for (int side = 0; side < 4; ++side) {
        ag_ccxd* ring = nullptr;
        int status = 0;
        ag_x_ply_bedge_eps(j.biply, j.ply, 1e-6, side, &ring, &status);
        EXPECT_EQ(status, 0);
        if (side == 0) {
            EXPECT_EQ(ring, nullptr) << "the collapsed edge";
        } else if (side == 3) {
            EXPECT_NE(ring, nullptr) << "u = umin runs from the origin";
        }
        ag_db_ccxdl_eps(&ring);
    }
}

TEST_F(agPlyBiplyTest, RecordsAreAddedInOrderAndMergedWithTheirFlags)
{
    ag_surface* plane = keep(agTestBicubicPlane());
    const double A[3] = {-1.0, 0.0, 0.0}, B[3] = {1.0, 0.0, 0.0};
    ag_xpb_hdr& j = job(straight(A, B), plane);
    struct Case {
        double t, u, v;
        int from, to;
        int expectInserted;
    };
    const Case cases[] = {
        {0.5, 0.5, 0.5, 99, 99, 1}, {0.7, 0.7, 0.5, 1, 99, 1}, {0.2, 0.2, 0.5, 99, 99, 1}, // front
        {0.6, 0.6, 0.5, 99, 99, 1},                                                      // middle
        {0.5, 0.5, 0.5 + 1e-12, 3, 99, 0},                                               // merges
    };
    for (const Case& c : cases) {
        ag_csxd* rec = ag_bld_csxd_pb(j.ply, j.biply, c.t, c.u, c.v);
        ASSERT_NE(rec, nullptr);
        rec->from = c.from;
        rec->to = c.to;
        const int inserted = ag_pbx_add(rec, &j);
        EXPECT_EQ(inserted, c.expectInserted) << c.t;
        if (!inserted)
            ag_dal(rec, sizeof(ag_csxd));
    }
    const std::vector<ag_csxd*> all = records(j.csxd0);
    ASSERT_EQ(all.size(), 4u);
    const double order[4] = {0.2, 0.5, 0.6, 0.7};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(all[i]->t, order[i]);
    EXPECT_EQ(all[1]->from, 3); // taken from the merged record
    EXPECT_EQ(all[1]->to, 99);  // its 99 is no code
    EXPECT_EQ(all[3]->from, 1);
    // Every record lies in the plane along the x axis: on the surface, touching it.
    EXPECT_EQ(all[0]->parallel, 1);
    EXPECT_LT(all[0]->dist, 1e-12);
}

TEST_F(agPlyBiplyTest, TheAbortHookStopsTheSubdivision)
{
    ag_surface* graph = keep(agTestCubicGraphSurface(1));
    // A span that waves through the single patch three times needs a subdivision.
    std::vector<double> P;
    for (int i = 0; i < 4; ++i)
        P.insert(P.end(), {i / 3.0, 0.45, 2.0 * agTestCubicF(i / 3.0)});
    ag_xpb_hdr& j = job(P, graph);
    ag_check_abort_func = &agPlyBiplyAlwaysAbort;
    ag__set_x_pbx_steps(AG_XPB_ABORT_EVERY - 1);
    int status = 0;
    ag_x_ply_biply_eps(&j, &status);
    EXPECT_EQ(status, AG_XPB_ABORTED);
    EXPECT_EQ(ag__x_pbx_steps(), AG_XPB_ABORT_EVERY);
    // Without the hook's answer the same work completes.
    ag_check_abort_func = nullptr;
    ag_db_csxdl_eps(&j.csxd0);
    ag_x_ply_biply_eps(&j, &status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(ag__x_pbx_steps(), AG_XPB_ABORT_EVERY);
}

} // namespace
