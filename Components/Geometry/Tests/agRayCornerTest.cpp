/*
 * Checks insertion into a sorted list of one-coordinate points and the search for corner points
 * between two rays. The list test builds a single list and keeps inserting into it, so its later
 * checks rest on the earlier insertions. The corner tests pass ray pairs whose meeting point is
 * known and compare both the returned number and the corners.
 */
#include "Projection/agRayCorner.h"

#include "agKernel.h"
#include "agSplineFixture.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class agRayCornerTest : public agSplineFixture {
protected:
    void TearDown() override
    {
        // The two corner tests build no list, so m_list is still null here after them.
        ag_db_cpl(&m_list);
        agSplineFixture::TearDown();
    }
    std::vector<double> values() const
    {
        std::vector<double> out;
        for (AG_CPOINT* p = m_list->cp1; p; p = p->next) {
            out.push_back(p->P[0]);
            if (p == m_list->cpn)
                break;
        }
        return out;
    }
    AG_CP_LIST* m_list = nullptr;
};

TEST_F(agRayCornerTest, InsertionKeepsTheListAscending)
{
    for (double x : {3.0, 1.0, 2.0, 2.0})
        ag_cpl_bld_ins(x, &m_list);
    ASSERT_NE(m_list, nullptr);
    EXPECT_EQ(m_list->dim, 1);
    EXPECT_EQ(m_list->n, 4);
    EXPECT_EQ(values(), (std::vector<double>{1, 2, 2, 3}));
    EXPECT_EQ(m_list->cp1->prev, nullptr);
    EXPECT_EQ(m_list->cpn->next, nullptr);
    EXPECT_EQ(m_list->cpn->prev->next, m_list->cpn);

    // A value equal to the head goes second; the head keeps its record.
    AG_CPOINT* head = m_list->cp1;
    // Equal values cannot be told apart by P, so the places are checked by address: 1 2 2 3
    // becomes 1 1 2 2 3, with the new record between head and oldSecond.
    AG_CPOINT* oldSecond = head->next;
    ag_cpl_ins(1.0, m_list);
    EXPECT_EQ(m_list->cp1, head);
    EXPECT_NE(head->next, oldSecond);
    EXPECT_EQ(head->next->next, oldSecond);
    EXPECT_EQ(oldSecond->prev, head->next);
    // An equal value inside goes before the first equal point; above everything it is appended.
    AG_CPOINT* firstTwo = oldSecond;
    ag_cpl_ins(2.0, m_list);
    EXPECT_EQ(firstTwo->prev->P[0], 2.0);
    EXPECT_NE(firstTwo->prev, head->next);
    ag_cpl_ins(9.0, m_list);
    ag_cpl_ins(-1.0, m_list);
    EXPECT_EQ(values(), (std::vector<double>{-1, 1, 1, 2, 2, 2, 3, 9}));
    EXPECT_EQ(m_list->n, 8);
    EXPECT_EQ(m_list->cpn->P[0], 9.0);
}

TEST_F(agRayCornerTest, QuadraticCornerOrMidpoint)
{
    // A corner counts only where A + s a = B - t b with s and t positive. The first case gives s =
    // 0.5, t = 1 and the corner (1, 0); the last reaches (1, 0) only at t = -1, so it gets 0 and
    // the midpoint (0.5, 0.5).
    struct Case {
        const char* what;
        double A[2], a[2], B[2], b[2];
        int result;
        double corner[2];
    };
    const Case cases[] = {
        {"meeting ahead", {0, 0}, {2, 0}, {1, 1}, {0, 1}, 1, {1, 0}},
        {"parallel", {0, 0}, {1, 0}, {2, 1}, {3, 0}, 0, {1, 0.5}},
        {"meeting behind A", {0, 0}, {1, 0}, {-1, 1}, {0, 1}, 0, {-0.5, 0.5}},
        {"meeting behind B", {0, 0}, {1, 0}, {1, 1}, {0, -1}, 0, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double corner[2];
        EXPECT_EQ(ag_tri_rayray(c.A, c.a, c.B, c.b, corner, 2), c.result);
        EXPECT_NEAR(corner[0], c.corner[0], 1e-15);
        EXPECT_NEAR(corner[1], c.corner[1], 1e-15);
    }
}

TEST_F(agRayCornerTest, CubicCornersAcceptedOnlyInTheMiddle)
{
    const double A[3] = {0, 0, 0}, a[3] = {1, 0, 0}, down[3] = {0, -1, 0};
    double c1[3], c2[3];
    // The rays meet at s = 0.5, t = 0.5: one corner.
    const double Bmid[3] = {0.5, -0.5, 0};
    EXPECT_EQ(ag_quad_rayray(A, a, Bmid, down, c1, c2), 1);
    EXPECT_NEAR(c1[0], 0.5, 1e-15);
    EXPECT_NEAR(ag_v_dist(c1, c2, 3), 0.0, 1e-15);
    // s / (s + t) = 0.05: refused, both corners the midpoint of A and B.
    const double B[3] = {0.05, -0.95, 0};
    EXPECT_EQ(ag_quad_rayray(A, a, B, down, c1, c2), 0);
    const double mid[3] = {0.025, -0.475, 0};
    EXPECT_NEAR(ag_v_dist(c1, mid, 3), 0.0, 1e-15);
    EXPECT_NEAR(ag_v_dist(c2, mid, 3), 0.0, 1e-15);
    // Skew lines passing 0.2 apart: two corners.
    const double Bskew[3] = {0.5, -0.5, 0.2};
    // The nearest points are (0.5, 0, 0) on A's line and (0.5, 0, 0.2) on B's, returned in that
    // order.
    EXPECT_EQ(ag_quad_rayray(A, a, Bskew, down, c1, c2), 2);
    EXPECT_NEAR(c1[0], 0.5, 1e-15);
    EXPECT_NEAR(c2[2], 0.2, 1e-15);
    // Same directions: the midpoint.
    EXPECT_EQ(ag_quad_rayray(A, a, Bmid, a, c1, c2), 0);
    EXPECT_NEAR(c1[0], 0.25, 1e-15);
}

} // namespace
