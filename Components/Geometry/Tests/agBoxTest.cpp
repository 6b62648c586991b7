/*
 * Checks bounding boxes against hand-worked values: construction, check codes, joins, overlap,
 * distances, segment queries, transforms and printed text. The fixture calls ag_init before each
 * test and frees the boxes made by box2 afterwards, so tests use those pointers without releasing
 * them. Results are compared exactly, since the expected coordinates are representable doubles.
 */
#include "agBox.h"

#include "agKernel.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

namespace {

class agBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ag_init(); }

    // A box of dimension 2 owned by the fixture.
    ag_mmbox* box2(double x0, double y0, double x1, double y1)
    {
        ag_mmbox* box = ag_bld_mmbox(2);
        box->min[0] = x0;
        box->min[1] = y0;
        box->max[0] = x1;
        box->max[1] = y1;
        m_boxes.push_back(box);
        return box;
    }
    void TearDown() override
    {
        // Frees with dimension 2, so a box of another dimension must not be put in m_boxes.
        for (ag_mmbox*& box : m_boxes)
            ag_db_mmbox(&box, 2);
    }

    std::vector<ag_mmbox*> m_boxes;
};

TEST_F(agBoxTest, NewBoxIsEmpty)
{
    ag_mmbox* box = ag_bld_mmbox(3);
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Emptiness is stored as an inverted interval, min 1 above max -1, which the check below
        // reports as code 6.
        EXPECT_EQ(box->min[i], 1.0);
        EXPECT_EQ(box->max[i], -1.0);
    }
    EXPECT_EQ(ag_q_box_valid(box), 0);
    EXPECT_EQ(ag_box_check(box, 3), 6);
    // Two 8-byte pointers plus two arrays of three doubles.
    EXPECT_EQ(ag_box_size(box, 3), 16 + 2 * 24);
    ag_db_mmbox(&box, 3);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(ag_bld_mmbox(0), nullptr);
    EXPECT_EQ(ag_box_size(nullptr, 3), 0);
}

TEST_F(agBoxTest, CheckCodes)
{
    // A memberwise copy: sound, noMin and noMax borrow the arrays of the fixture's box and must
    // not free them.
    ag_mmbox sound = *box2(0, 0, 1, 1);
    EXPECT_EQ(ag_box_check(nullptr, 2), 0);
    EXPECT_EQ(ag_box_check(&sound, -1), 1);
    EXPECT_EQ(ag_box_check(&sound, 0), 2);
    ag_mmbox noMin{nullptr, sound.max};
    ag_mmbox noMax{sound.min, nullptr};
    ag_mmbox none{nullptr, nullptr};
    EXPECT_EQ(ag_box_check(&noMin, 0), 3);
    // Dimension 0 is consistent only when both arrays are absent; one array gives 3, two give 2.
    EXPECT_EQ(ag_box_check(&none, 0), 0);
    EXPECT_EQ(ag_box_check(&noMin, 2), 4);
    EXPECT_EQ(ag_box_check(&noMax, 2), 5);
    EXPECT_EQ(ag_box_check(&sound, 2), 0);
    EXPECT_EQ(ag_box_size(&noMax, 2), 16 + 16);
}

TEST_F(agBoxTest, Joins)
{
    ag_mmbox* r = box2(0, 0, 0, 0);
    const double p[2] = {2, 3}, q[2] = {0, 5};
    // A null source box stands for nothing yet, so the result is the point alone and the old zeros
    // vanish.
    ag_box_V_join(nullptr, p, r, 2);
    EXPECT_EQ(r->min[0], 2.0);
    EXPECT_EQ(r->max[1], 3.0);
    // Source and result may be the same box: (2, 3) joined with (0, 5) gives [0, 2] by [3, 5].
    ag_box_V_join(r, q, r, 2);
    EXPECT_EQ(r->min[0], 0.0);
    EXPECT_EQ(r->min[1], 3.0);
    EXPECT_EQ(r->max[0], 2.0);
    EXPECT_EQ(r->max[1], 5.0);
    ag_mmbox* other = box2(-1, 4, 1, 9);
    ag_mmbox* joined = box2(0, 0, 0, 0);
    ag_box_box_join(r, other, joined, 2);
    EXPECT_EQ(joined->min[0], -1.0);
    EXPECT_EQ(joined->max[1], 9.0);
    ag_box_box_join(nullptr, other, joined, 2);
    EXPECT_EQ(joined->min[1], 4.0);
}

TEST_F(agBoxTest, OverlapAndDistance)
{
    ag_mmbox* unit = box2(0, 0, 1, 1);
    ag_mmbox* right = box2(1.5, 0, 2, 1);
    // The gap in x is 1.5 - 1 = 0.5, and a tolerance equal to the gap already counts as overlap.
    EXPECT_EQ(ag_box_Xover(unit, right, 0.4, 2), 0);
    EXPECT_EQ(ag_box_Xover(unit, right, 0.5, 2), 1);
    const double p[2] = {2, -1};
    // The point lies 1 outside in x and 1 outside in y, so the squared distance is 2; the limit
    // below is squared too, and inclusive.
    EXPECT_EQ(ag_box_Vld2(unit, p, 2), 2.0);
    EXPECT_EQ(ag_box_pt_eps2(unit, p, 2.0, 2), 1);
    EXPECT_EQ(ag_box_pt_eps2(unit, p, 1.5, 2), 0);
    EXPECT_EQ(ag_box_pt_eps2(unit, p, 0.0, 0), 1);
    EXPECT_EQ(ag_box_Xld2(unit, right, 2), 0.25);
    EXPECT_EQ(ag_box_Vin(p, unit, 2), 0);
    const double corner[2] = {1, 1};
    EXPECT_EQ(ag_box_Vin(corner, unit, 2), 1);
    EXPECT_EQ(ag_box_Xin(box2(0.2, 0.2, 1, 0.5), unit, 2), 1);
    EXPECT_EQ(ag_box_Xin(right, unit, 2), 0);
}

TEST_F(agBoxTest, SegmentQuery)
{
    ag_mmbox* unit = box2(0, 0, 1, 1);
    const double a0[2] = {-1, 0.5}, a1[2] = {2, 0.5};
    const double b0[2] = {-1, 2}, b1[2] = {2, 2};
    const double c0[2] = {-1, 3.5}, c1[2] = {3.5, -1}; // along x + y = 2.5, past the corner
    // Both slanted segments span the unit box in x and in y, so only a test across the segment
    // separates them: x + y is 2.5 or 0.5, against at most 2 in the box.
    const double d0[2] = {-1, 1.5}, d1[2] = {1.5, -1};
    EXPECT_EQ(ag_q_box_line(unit, a0, a1, 2, 0.0), 1);
    EXPECT_EQ(ag_q_box_line(unit, b0, b1, 2, 0.0), 0);
    EXPECT_EQ(ag_q_box_line(unit, c0, c1, 2, 0.0), 0);
    EXPECT_EQ(ag_q_box_line(unit, d0, d1, 2, 0.0), 1);
    EXPECT_EQ(ag_q_box_line(unit, b0, b1, 2, 1.0), 0); // touching the enlarged box is not meeting it
    EXPECT_EQ(ag_q_box_line(unit, b0, b1, 2, 1.5), 1);
    EXPECT_EQ(ag_q_box_line(unit, b0, b1, 0, 0.0), 1);
}

TEST_F(agBoxTest, TranslateAndScale)
{
    ag_mmbox* box = box2(0, 0, 1, 2);
    const double v[2] = {1, -1};
    EXPECT_EQ(ag_tr_box_trn(box, v, 2), 0);
    EXPECT_EQ(box->min[0], 1.0);
    EXPECT_EQ(box->max[1], 1.0);
    const double centre[2] = {1, -1};
    // Seen from centre x = 1, max x goes from 2 to 1 - (2 - 1) = 0 while min x stays at 1.
    EXPECT_EQ(ag_tr_box_scl(box, centre, -1.0, 2), 0);
    EXPECT_EQ(box->min[0], 1.0);
    EXPECT_EQ(box->max[0], 0.0); // corners are not exchanged for a negative factor
    EXPECT_EQ(ag_tr_box_trn(nullptr, v, 2), -1);
    EXPECT_EQ(ag_tr_box_scl(box, nullptr, 2.0, 2), -1);
    double middle[2];
    ag_pt_mid_box(box2(0, 0, 2, 4), middle, 2);
    EXPECT_EQ(middle[1], 2.0);
}

TEST_F(agBoxTest, PrintsByteForByte)
{
    agTestMemoryHooks hooks;
    ag_box_print(box2(0, -2.5, 1e7, 3), 2);
    // Numbers are right-aligned in eleven columns, and each takePrinted returns only the text
    // since the previous one.
    EXPECT_EQ(hooks.takePrinted(), "bounding box min          0       -2.5\n"
                                   "             max      1e+07          3\n");
    ag_mmbox noMax{box2(0, 0, 1, 1)->min, nullptr};
    ag_box_print(&noMax, 2);
    EXPECT_EQ(hooks.takePrinted(), "bounding box min          0          0\n"
                                   "             max is NULL\n");
    ag_box_print(nullptr, 2);
    EXPECT_EQ(hooks.takePrinted(), "bounding box is NULL\n");
}

} // namespace
