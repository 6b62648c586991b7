#include "Intersection/agCurveRecords.h"

#include "agConic.h"
#include "agCurveObjects.h"
#include "agKernel.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

class agCurveRecordsTest : public agSplineFixture {
protected:
    void TearDown() override
    {
        ag_db_ccxdl_eps(&m_header.ccxd0);
        ag_db_crv(&m_crvA);
        ag_db_crv(&m_crvB);
        agSplineFixture::TearDown();
    }
    // A lone record at (s, t) with the knot sides given, its points on the diagonal.
    static ag_ccxd* record(double s, double t, int sKnot = 0, int tKnot = 0)
    {
        const double A[2] = {s, s}, B[2] = {t, t};
        ag_ccxd* r = ag_bld_ccxd_eps(nullptr, nullptr, s, t, A, B, 0.0, 0, 2);
        EXPECT_NE(r, nullptr);
        r->at_s_knot = sKnot;
        r->at_t_knot = tKnot;
        return r;
    }
    // Inserts a lone record with the header's own cursor.
    int insert(ag_ccxd* r) { return ag_ccxd_ins_eps(&m_header, &m_cursor, &r); }
    // The loop's s values from ccxd0, checking the links both ways.
    std::vector<double> loopS() const
    {
        std::vector<double> s;
        const ag_ccxd* r = m_header.ccxd0;
        if (!r)
            return s;
        do {
            EXPECT_EQ(r->next->prev, r);
            s.push_back(r->s);
            r = r->next;
        } while (r != m_header.ccxd0);
        return s;
    }

    AG_XCC_HEADER m_header{14, -1.0, nullptr, nullptr, nullptr};
    ag_ccxd* m_cursor = nullptr;
    ag_curve* m_crvA = nullptr;
    ag_curve* m_crvB = nullptr;
};

// The order: s first, inside the s band the knot side, then t and its knot side. Only answers
// decided inside the band move the left record's s, and only onto the right one's.
TEST_F(agCurveRecordsTest, OrderOfTwoRecords)
{
    const double tol = AG_tol_knot;
    struct Case {
        double ls, lt;
        int lsk, ltk;
        double rs, rt;
        int rsk, rtk;
        int expected;
        double lsAfter;
    };
    const Case cases[] = {
        {1.0, 0.0, 0, 0, 2.0, 0.0, 0, 0, -1, 1.0},
        {2.0, 0.0, 1, 0, 1.0, 5.0, -1, 0, 1, 2.0},                 // outside the band: s alone
        {1.0 + tol, 0.0, 0, 0, 1.0, 0.0, 0, 0, 1, 1.0 + tol},      // the band's upper edge is outside
        {1.0, 9.0, 1, 0, 1.0 + tol / 2, 0.0, -1, 0, 1, 1.0 + tol / 2}, // knot side before t; s raised
        {1.0 + tol / 2, 0.0, -1, 0, 1.0, 9.0, 1, 0, -1, 1.0},      // s lowered
        {1.0, 0.0, 0, 0, 1.0 + tol / 2, 1.0, 0, 0, -1, 1.0},       // t decides; s already lower
        {1.0, 2.0, 0, 0, 1.0 + tol / 2, 1.0, 0, 0, 1, 1.0 + tol / 2},
        {1.0, 1.0, 0, 1, 1.0, 1.0 + tol / 2, 0, -1, 1, 1.0},       // t's knot side
        {1.0, 1.0, 1, 0, 1.0 + tol / 2, 1.0, 1, 0, 0, 1.0},        // the same point
    };
    for (const Case& c : cases) {
        ag_ccxd* L = record(c.ls, c.lt, c.lsk, c.ltk);
        ag_ccxd* R = record(c.rs, c.rt, c.rsk, c.rtk);
        EXPECT_EQ(ag_ccxd_cmp_eps(L, R), c.expected) << c.ls << " " << c.lt;
        EXPECT_EQ(L->s, c.lsAfter);
        EXPECT_EQ(R->s, c.rs);
        ag_db_ccxd_eps(&L);
        ag_db_ccxd_eps(&R);
    }
}

// A knot's left side goes in front of its right side inside the band and becomes ccxd0; the record
// already in the loop moves, never the new one.
TEST_F(agCurveRecordsTest, KnotLeftSideGoesInFront)
{
    ASSERT_EQ(insert(record(1.0, 0.0, 1)), 1);
    ag_ccxd* older = m_header.ccxd0;
    ag_ccxd* left = record(1.0 + 5e-11, 0.0, -1);
    ag_ccxd* slot = left;
    ASSERT_EQ(ag_ccxd_ins_eps(&m_header, &m_cursor, &slot), 1);
    EXPECT_EQ(m_header.ccxd0, left);
    EXPECT_EQ(left->s, 1.0 + 5e-11);
    EXPECT_EQ(older->s, 1.0 + 5e-11);
    EXPECT_EQ(left->next, older);
    ASSERT_EQ(insert(record(1.5, 0.0)), 1);
    EXPECT_EQ(loopS(), (std::vector<double>{1.0 + 5e-11, 1.0 + 5e-11, 1.5}));
    EXPECT_EQ(m_header.ccxd0, left);
}

// Equal records merge: 0 wins over 1, 1 over -1 (from and to alike); md flags fill zeros; the kept
// record's parameters, points and distance stay; the new record is freed and its slot cleared.
TEST_F(agCurveRecordsTest, DuplicatesMerge)
{
    struct Case {
        int kept, added, merged;
    };
    const Case cases[] = {{-1, 1, 1}, {1, -1, 1}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, -1, -1}, {1, 1, 1}};
    for (const Case& c : cases) {
        ag_ccxd* kept = record(2.0, 3.0);
        kept->from = c.kept;
        kept->to = c.added;
        kept->dist = 1e-7;
        kept->md_A_to_B = 0;
        kept->md_B_to_A = 1;
        AG_XCC_HEADER header{14, -1.0, nullptr, nullptr, kept};
        ag_ccxd* cursor = kept;
        ag_ccxd* added = record(2.0 + 5e-11, 3.0 - 5e-11);
        added->from = c.added;
        added->to = c.kept;
        added->dist = 0.0;
        added->md_A_to_B = 1;
        added->md_B_to_A = 0;
        EXPECT_EQ(ag_ccxd_ins_eps(&header, &cursor, &added), 0);
        EXPECT_EQ(added, nullptr);
        EXPECT_EQ(cursor, kept);
        EXPECT_EQ(kept->next, kept);
        EXPECT_EQ(kept->from, c.merged) << c.kept << " " << c.added;
        EXPECT_EQ(kept->to, c.merged);
        EXPECT_EQ(kept->s, 2.0);
        EXPECT_EQ(kept->t, 3.0);
        EXPECT_EQ(kept->A[0], 2.0);
        EXPECT_EQ(kept->dist, 1e-7);
        EXPECT_EQ(kept->md_A_to_B, 1);
        EXPECT_EQ(kept->md_B_to_A, 1);
        ag_db_ccxdl_eps(&header.ccxd0);
    }
}

// Many records in order, reversed and shuffled, with a cursor carried along or restarted at ccxd0:
// the loop ascends, holds each distinct record once and starts at its lowest.
TEST_F(agCurveRecordsTest, LoopStaysOrdered)
{
    std::vector<double> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(0.01 * i);
    for (const int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        std::vector<double> v = values;
        if (order == 1)
            std::reverse(v.begin(), v.end());
        if (order == 2)
            std::shuffle(v.begin(), v.end(), std::mt19937(7));
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (order == 2 && i % 3 == 0)
                m_cursor = m_header.ccxd0;
            ASSERT_EQ(insert(record(v[i], 1.0)), 1);
        }
        // The same points again merge into them.
        for (std::size_t i = 0; i < v.size(); i += 7)
            EXPECT_EQ(insert(record(v[i], 1.0)), 0);
        EXPECT_EQ(loopS(), values);
        ag_db_ccxdl_eps(&m_header.ccxd0);
        m_cursor = nullptr;
    }
}

// A separate ring moves into the header in order; the ring pointer ends null.
TEST_F(agCurveRecordsTest, RingMergesIntoHeader)
{
    ag_ccxd* ring = record(3.0, 0.0);
    const double P[2] = {0.0, 0.0};
    ASSERT_NE(ag_bld_ccxd_eps(ring, nullptr, 1.0, 0.0, P, P, 0.0, 0, 2), nullptr);
    ASSERT_NE(ag_bld_ccxd_eps(ring, nullptr, 2.0, 0.0, P, P, 0.0, 0, 2), nullptr);
    ag_Hcc_merge(&m_header, &ring);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(loopS(), (std::vector<double>{1.0, 2.0, 3.0}));
    // Into a header that already has records, one of them equal.
    ring = record(2.5, 0.0);
    ASSERT_NE(ag_bld_ccxd_eps(ring, nullptr, 1.0, 0.0, P, P, 0.0, 0, 2), nullptr);
    ag_Hcc_merge(&m_header, &ring);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(loopS(), (std::vector<double>{1.0, 2.0, 2.5, 3.0}));
}

TEST_F(agCurveRecordsTest, DerivedProperties)
{
    const double a0[2] = {0.0, 0.0}, a1[2] = {2.0, 2.0}, b0[2] = {0.0, 2.0}, b1[2] = {2.0, 0.0};
    m_crvA = ag_crv_line_t2pt(0.0, 1.0, a0, a1, 2);
    m_crvB = ag_crv_line_t2pt(0.0, 1.0, b0, b1, 2);
    ASSERT_NE(m_crvA, nullptr);
    ASSERT_NE(m_crvB, nullptr);
    m_header.crvA = m_crvA;
    m_header.crvB = m_crvB;
    // The crossing at (1, 1), away from the knots.
    const double X[2] = {1.0, 1.0};
    m_header.ccxd0 = ag_bld_ccxd_eps(nullptr, nullptr, 0.5, 0.5, X, X, 0.0, 0, 2);
    // At A's start knot against B's start: the chord (0, -2) is perpendicular to A's (1, 1)? No:
    // its dot with (1, 1) is -2, with B's (1, -1) it is 2, so neither foot flag is set.
    ag_ccxd* atKnot = ag_bld_ccxd_eps(m_header.ccxd0, nullptr, 0.0, 0.0, a0, b0, 2.0, 0, 2);
    ASSERT_NE(atKnot, nullptr);
    int err = 7;
    ag_ccxd_prop(&m_header, &err);
    EXPECT_EQ(err, 0);
    const ag_ccxd* r = m_header.ccxd0;
    EXPECT_EQ(r->parallel, 0);
    EXPECT_EQ(r->md_A_to_B, 1);
    EXPECT_EQ(r->md_B_to_A, 1);
    EXPECT_EQ(r->at_s_knot, 0);
    EXPECT_EQ(atKnot->at_s_knot, 1);
    EXPECT_EQ(atKnot->at_t_knot, 1);
    EXPECT_EQ(atKnot->md_A_to_B, 0);
    EXPECT_EQ(atKnot->md_B_to_A, 0);

    // Parallel and anti-parallel copies.
    ag_db_crv(&m_crvB);
    const double c0[2] = {0.0, 1.0}, c1[2] = {2.0, 3.0};
    for (const int direction : {1, -1}) {
        m_crvB = direction == 1 ? ag_crv_line_t2pt(0.0, 1.0, c0, c1, 2) : ag_crv_line_t2pt(0.0, 1.0, c1, c0, 2);
        m_header.crvB = m_crvB;
        ag_ccxd_prop(&m_header, &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(m_header.ccxd0->parallel, direction);
        ag_db_crv(&m_crvB);
    }
}

// A curve whose control points all coincide has no tangent: err 1, that record's flags as built.
TEST_F(agCurveRecordsTest, VanishingTangentLeavesFlags)
{
    const double a0[2] = {0.0, 0.0}, a1[2] = {2.0, 2.0};
    m_crvA = ag_crv_line_t2pt(0.0, 1.0, a0, a1, 2);
    const double P[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    int error = 0;
    m_crvB = ag_crv_bs(ag_bs_array(2, 1, nullptr, 0, P, 2, 0, &error));
    ASSERT_NE(m_crvB, nullptr);
    m_header.crvA = m_crvA;
    m_header.crvB = m_crvB;
    const double X[2] = {1.0, 1.0};
    m_header.ccxd0 = ag_bld_ccxd_eps(nullptr, nullptr, 0.5, 0.5, X, X, 0.0, 0, 2);
    m_header.ccxd0->parallel = 5;
    ag_cnode* const nodeA = m_crvA->bs->node;
    int err = 0;
    ag_ccxd_prop(&m_header, &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(m_header.ccxd0->parallel, 5);
    EXPECT_EQ(m_header.ccxd0->md_A_to_B, 0);
    EXPECT_EQ(m_header.ccxd0->at_s_knot, 0);
    EXPECT_EQ(m_crvA->bs->node, nodeA);
}

} // namespace
