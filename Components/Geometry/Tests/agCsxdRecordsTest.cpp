#include "Intersection/agCsxdRecords.h"

#include "agCsxdFixture.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agTestAnalytic.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class agCsxdRecordsTest : public agCsxdFixture {
protected:
    // A lone record; C and S (0, 0, dist) and (0, 0, 0) unless set later.
    static ag_csxd* record(double t, double u, double v, int from, int to, double dist = 0.0)
    {
        auto* r = static_cast<ag_csxd*>(ag_al_loop(nullptr, nullptr, sizeof(ag_csxd)));
        r->t = t;
        r->uv[0] = u;
        r->uv[1] = v;
        r->C[2] = dist;
        r->dist = dist;
        r->from = from;
        r->to = to;
        return r;
    }
    // Adds the record, freeing it when it was merged; the answer of ag_csxd_add_data.
    int add(ag_csxd* r)
    {
        const int added = ag_csxd_add_data(r, &m_hdr);
        if (!added)
            ag_db_csxd_eps(&r);
        return added;
    }
    std::vector<ag_csxd*> ring() const
    {
        std::vector<ag_csxd*> out;
        if (ag_csxd* r = m_hdr.csxd0)
            do {
                out.push_back(r);
                r = r->next;
            } while (r != m_hdr.csxd0);
        return out;
    }
    // The straight segment (0, 0, -1) to (0, 0, 1) on [0, 1] and the plane patch z = 0 on [0, 1]^2.
    void segmentAndSquare()
    {
        setUp(curve(1, 1, {0, 0, -1, 0, 0, 1}), unitSquare());
    }
};

TEST_F(agCsxdRecordsTest, RingStaysSortedByCurveParameter)
{
    segmentAndSquare();
    const double ts[] = {0.5, 0.2, 0.9, 0.1, 0.7, 0.3};
    for (double t : ts)
        EXPECT_EQ(add(record(t, t, 0.5, 1, -1)), 1);
    const auto r = ring();
    ASSERT_EQ(r.size(), 6u);
    for (std::size_t k = 1; k < r.size(); ++k)
        EXPECT_LT(r[k - 1]->t, r[k]->t);
    for (std::size_t k = 0; k < r.size(); ++k) {
        EXPECT_EQ(r[k]->next, r[(k + 1) % r.size()]);
        EXPECT_EQ(r[(k + 1) % r.size()]->prev, r[k]);
    }
}

TEST_F(agCsxdRecordsTest, ClosedCurveKeepsBothEndRecordsWithReconciledCodes)
{
    // A closed triangle starting and ending on the plane z = 0 at (0.5, 0.5).
    const std::vector<double> loop = {0.5, 0.5, 0, 1, 0.5, 1, 0.5, 1, 1, 0.5, 0.5, 0};
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        std::vector<double> P = loop;
        if (!closed)
            P.back() = 0.5; // the end lifted off the start: an open curve
        setUp(curve(1, 3, P), unitSquare());
        ASSERT_EQ(ag_get_form_crv(m_curves.back()) > 0, closed);
        EXPECT_EQ(add(record(0.0, 0.5, 0.5, -2, -1)), 1);
        EXPECT_EQ(add(record(3.0, 0.5, 0.5, 1, -2)), 1);
        auto r = ring();
        ASSERT_EQ(r.size(), 2u);
        // The start's from and the end's to take the other record's definite codes when closed.
        EXPECT_EQ(r[0]->from, closed ? 1 : -2);
        EXPECT_EQ(r[1]->to, closed ? -1 : -2);
        EXPECT_EQ(ag_csxd_set_lr(&m_hdr), m_hdr.csxd0);
        EXPECT_EQ(r[0]->from, -2);
        EXPECT_EQ(r[0]->to, -1);
        EXPECT_EQ(r[1]->from, 1);
        EXPECT_EQ(r[1]->to, -2);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCsxdRecordsTest, RecordsAtAPoleMergeWithTheMiddleU)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    double dom[4];
    ASSERT_EQ(ag_domain(ob(sphere), dom), 0);
    ASSERT_NE(sphere->polev, 0);
    setUp(curve(1, 1, {0, 0, -3, 0, 0, 3}), sphere);
    const double vTop = dom[3];
    EXPECT_EQ(add(record(5.0 / 6.0, dom[0] + 0.1, vTop, 1, -1)), 1);
    EXPECT_EQ(add(record(5.0 / 6.0, dom[2] - 0.3, vTop, 1, -1)), 0);
    const auto r = ring();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[0]->uv[0], 0.5 * (dom[0] + dom[2]));
    EXPECT_DOUBLE_EQ(r[0]->uv[1], vTop);

    // Off the poles nothing moves.
    double uv[2] = {dom[0] + 0.1, 0.5 * (dom[1] + dom[3])};
    EXPECT_EQ(ag_srf_sing_uv(sphere, uv), 0);
    EXPECT_EQ(uv[0], dom[0] + 0.1);
    double plain[2] = {0.0, 0.0};
    EXPECT_EQ(ag_srf_sing_uv(unitSquare(), plain), 0);
}

TEST_F(agCsxdRecordsTest, SameParameterFarApartOnTheSurfaceStaysTwo)
{
    segmentAndSquare();
    EXPECT_EQ(add(record(0.5, 0.2, 0.5, 1, -1)), 1);
    EXPECT_EQ(add(record(0.5, 0.8, 0.5, -1, 1)), 1);
    EXPECT_EQ(add(record(0.5, 0.205, 0.5, 0, 0)), 0); // within 1% of u: the first one's
    const auto r = ring();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->uv[0], 0.2);
    EXPECT_EQ(r[1]->uv[0], 0.8);
    // The merged record's codes were reconciled onto the existing ones.
    EXPECT_EQ(r[0]->from, 1);
    EXPECT_EQ(r[0]->to, -1);
}

TEST_F(agCsxdRecordsTest, SideCodesReconcileAtOnePlace)
{
    struct Case {
        const char* name;
        int firstFrom, firstTo, secondFrom, secondTo;
        int from, to; // of the one record left
    };
    const Case cases[] = {
        {"span end then definite", 1, -2, 1, -1, 1, -1},
        {"definite then span end", 1, -1, 1, -2, 1, -1},
        {"start of a piece then definite", -2, 1, -1, 1, -1, 1},
        {"provisional end gives way", -4, 4, 3, -3, 3, -3},
        {"provisional side over provisional end", 3, -4, -3, 0, 3, 0},
        {"domain edge spreads", 2, 1, 1, 2, 2, 2},
        {"on surface kept", 0, 0, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        segmentAndSquare();
        EXPECT_EQ(add(record(0.5, 0.5, 0.5, c.firstFrom, c.firstTo)), 1);
        EXPECT_EQ(add(record(0.5, 0.5, 0.5, c.secondFrom, c.secondTo)), 0);
        const auto r = ring();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]->from, c.from);
        EXPECT_EQ(r[0]->to, c.to);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCsxdRecordsTest, NearbyRecordsMergeOnlyWhenOneIsMuchCloser)
{
    // Speed 2 along the segment: AG_tol_dist is 5e-7 of parameter.
    struct Case {
        const char* name;
        double dt, d0, d1;
        std::size_t count;
    };
    const Case cases[] = {
        {"comparable distances stay apart", 3e-7, 1e-7, 5e-8, 2},
        {"one under 1% of the other merges", 3e-7, 1e-7, 1e-10, 1},
        {"same parameter merges", 1e-11, 1e-7, 5e-8, 1},
        {"beyond the step stays apart", 8e-7, 1e-7, 1e-10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        segmentAndSquare();
        EXPECT_EQ(add(record(0.5, 0.5, 0.5, 1, -1, c.d0)), 1);
        ag_csxd* second = record(0.5 + c.dt, 0.5, 0.5, 1, -1, c.d1);
        second->md_S_to_C = 1;
        add(second);
        const auto r = ring();
        ASSERT_EQ(r.size(), c.count);
        if (c.count == 1) {
            // The closer record's point data survive, the flags are joined.
            EXPECT_EQ(r[0]->dist, std::min(c.d0, c.d1));
            EXPECT_EQ(r[0]->t, c.d1 < c.d0 ? 0.5 + c.dt : 0.5);
            EXPECT_EQ(r[0]->md_S_to_C, 1);
        }
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCsxdRecordsTest, VanishingSpeedDoesNotMergeMeetingsFarApart)
{
    // The first span repeats its control point: the curve stands still on [0, 1], so AG_tol_dist
    // over its speed is unbounded there. A meeting at t = 0.5 and one at t = 1.5 over the same
    // spot of the surface (the curve comes back) are two meetings.
    setUp(curve(1, 2, {0.5, 0.5, 0, 0.5, 0.5, 0, 0.5, 0.5, 1}), unitSquare());
    EXPECT_EQ(add(record(1.5, 0.5, 0.5, 1, -1, 1e-3)), 1);
    EXPECT_EQ(add(record(0.5, 0.5, 0.5, 1, -1, 1e-9)), 1);
    EXPECT_EQ(ring().size(), 2u);
}

TEST_F(agCsxdRecordsTest, DomainEdgeRecordsFollowAndPrecedeAtOneParameter)
{
    segmentAndSquare();
    // Far apart in u, so no reconciliation or merging: only the order at one t is decided.
    ag_csxd* leaving = record(0.5, 0.9, 0.5, 2, 1);
    ag_csxd* plain = record(0.5, 0.1, 0.5, 1, -1);
    ag_csxd* arriving = record(0.5, 0.5, 0.5, -1, 2);
    EXPECT_EQ(add(leaving), 1);
    EXPECT_EQ(add(plain), 1);
    EXPECT_EQ(add(arriving), 1);
    EXPECT_EQ(ring(), (std::vector<ag_csxd*>{arriving, plain, leaving}));
}

TEST_F(agCsxdRecordsTest, MergingARingEmptiesIt)
{
    segmentAndSquare();
    ag_csxd* other = nullptr;
    for (double t : {0.3, 0.6, 0.3}) {
        ag_csxd* r = record(t, t, 0.5, 1, -1);
        if (other) {
            r->next = other;
            r->prev = other->prev;
            other->prev->next = r;
            other->prev = r;
        } else {
            other = r;
        }
    }
    ag_csxd_mrg_eps(&m_hdr, &other);
    EXPECT_EQ(other, nullptr);
    const auto r = ring();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->t, 0.3);
    EXPECT_EQ(r[1]->t, 0.6);
}

TEST_F(agCsxdRecordsTest, ThinningCoincidentRecordsKeepsTheEndRecord)
{
    const double tol = AG_tol_dist;
    struct Case {
        const char* name;
        double d0, d1;
        bool secondKept;
    };
    const Case cases[] = {
        {"the end record stays", 0.0, 0.0, true},
        {"the end record is kept though farther", 1e-3 * tol, 0.5 * tol, true},
        {"a far end record loses to an exact one", 1e-6 * tol, 0.5 * tol, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        segmentAndSquare();
        ag_csxd* first = record(0.5, 0.5, 0.5, 1, -1, c.d0);
        // Beyond the duplicate step of adding (5e-7 here), inside the 1% of thinning.
        ag_csxd* second = record(0.5 + 1e-6, 0.5, 0.5, 1, -2, c.d1);
        EXPECT_EQ(add(first), 1);
        EXPECT_EQ(add(second), 1);
        ag_thin_Hcs(&m_hdr);
        const auto r = ring();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], c.secondKept ? second : first);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCsxdRecordsTest, ThinningDropsInnerOnSurfaceRecords)
{
    setUp(curve(1, 1, {0, 0.5, 0, 1, 0.5, 0}), unitSquare()); // lying in the plane
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
        EXPECT_EQ(add(record(t, t, 0.5, t == 0.0 ? -2 : 0, t == 1.0 ? -2 : 0)), 1);
    for (ag_csxd* r : ring())
        r->C[0] = r->t; // apart in space
    ag_thin_Hcs(&m_hdr);
    const auto r = ring();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->t, 0.0);
    EXPECT_EQ(r[1]->t, 1.0);
}

TEST_F(agCsxdRecordsTest, ThinningGivesSeamRecordsTheDefiniteSide)
{
    ag_surface* cyl = keep(agTestTurned({{1, 0, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CYLINDER));
    double dom[4];
    ASSERT_EQ(ag_domain(ob(cyl), dom), 0);
    cyl->formu = 1; // the circle direction closes
    // A line touching the cylinder along the seam's generator from outside.
    setUp(curve(1, 1, {1, -1, 1, 1, 1, 1}), cyl);
    ag_csxd* atStart = record(0.5, dom[0], 0.5, 1, 2);
    ag_csxd* atEnd = record(0.5, dom[2], 0.5, 2, 1);
    atStart->parallel = atEnd->parallel = 1;
    atStart->C[0] = atEnd->C[0] = 1.0;
    EXPECT_EQ(add(atStart), 1);
    EXPECT_EQ(add(atEnd), 1);
    ASSERT_EQ(ring().size(), 2u) << dom[0] << " " << dom[2] << " " << cyl->formu << cyl->formv;
    ag_thin_Hcs(&m_hdr);
    for (ag_csxd* r : ring()) {
        EXPECT_EQ(r->from, 1);
        EXPECT_EQ(r->to, 1);
    }
    // An open surface keeps its edge codes.
    ag_db_csxdl_eps(&m_hdr.csxd0);
    cyl->formu = 0;
    atStart = record(0.5, dom[0], 0.5, 1, 2);
    atEnd = record(0.5, dom[2], 0.5, 2, 1);
    atStart->parallel = atEnd->parallel = 1;
    add(atStart);
    add(atEnd);
    ag_thin_Hcs(&m_hdr);
    EXPECT_EQ(atStart->to, 2);
    EXPECT_EQ(atEnd->from, 2);
}

TEST_F(agCsxdRecordsTest, CleaningDropsStretchMiddlesAndMergesNearTwins)
{
    int error = 0;
    const double flat[] = {0, 0.5, 0, 1, 0.5, 0};
    ag_spline* along = ag_bs_array(1, 1, nullptr, 0, flat, 3, 0, &error);
    ag_surface* square = unitSquare();
    // A stretch lying in the plane: its middle record goes.
    ag_csxd* ring = nullptr;
    for (double t : {0.1, 0.5, 0.9}) {
        ag_csxd* r = static_cast<ag_csxd*>(ag_al_loop(ring, ring ? ring->prev : nullptr, sizeof(ag_csxd)));
        r->t = r->uv[0] = t;
        r->uv[1] = 0.5;
        r->C[0] = r->S[0] = t;
        r->C[1] = r->S[1] = 0.5;
        r->from = r->to = 0;
        if (!ring)
            ring = r;
    }
    ag_ply_biply_clean(along, square, &ring, 1e-6);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->t, 0.1);
    EXPECT_EQ(ring->next->t, 0.9);
    EXPECT_EQ(ring->next->next, ring);
    ag_db_csxdl_eps(&ring);

    // A shallow crossing found twice: the closer record stays with the farther one's to.
    const double shallow[] = {0, 0.5, -1e-4, 1, 0.5, 1e-4};
    ag_spline* crossing = ag_bs_array(1, 1, nullptr, 0, shallow, 3, 0, &error);
    for (double t : {0.5, 0.5005}) {
        ag_csxd* r = static_cast<ag_csxd*>(ag_al_loop(ring, ring ? ring->prev : nullptr, sizeof(ag_csxd)));
        r->t = r->uv[0] = t;
        r->uv[1] = 0.5;
        r->C[0] = r->S[0] = t;
        r->C[1] = r->S[1] = 0.5;
        r->dist = t == 0.5 ? 1e-7 : 2e-7;
        r->from = -1;
        r->to = t == 0.5 ? 0 : 1;
        if (!ring)
            ring = r;
    }
    ag_ply_biply_clean(crossing, square, &ring, 1e-6);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->next, ring);
    EXPECT_EQ(ring->t, 0.5);
    EXPECT_EQ(ring->from, -1);
    EXPECT_EQ(ring->to, 1);
    ag_db_csxdl_eps(&ring);
    ag_db_bs(&along);
    ag_db_bs(&crossing);
}

TEST_F(agCsxdRecordsTest, EmptyAndNullRingsAreLeftAlone)
{
    segmentAndSquare();
    EXPECT_EQ(ag_csxd_set_lr(&m_hdr), nullptr);
    ag_thin_Hcs(&m_hdr);
    ag_thin_Hcs(nullptr);
    ag_csxd* none = nullptr;
    ag_csxd_mrg_eps(&m_hdr, &none);
    ag_ply_biply_clean(nullptr, nullptr, &none, 0.0);
    EXPECT_EQ(m_hdr.csxd0, nullptr);
    EXPECT_EQ(ag_csxd_add_data(nullptr, &m_hdr), 0);
}

} // namespace
