/*
 * Exercises the records that describe where a curve meets a curve (ag_ccxd) or a surface
 * (ag_csxd), and the header objects that hold lists of them. The first test builds and unlinks
 * bare records. The other two create a header by class id, hang records on it and pass it through
 * the generic calls for check, count, copy, compare, print and delete. The two headers answer
 * several of these calls differently, so expectations do not carry over from one to the other.
 */
#include "agIntersect.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Classes are registered before each test body because the header tests create their objects by
// class id.
class agIntersectTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        // The hook is global and would otherwise still be called by a later test's ag_display.
        ag_point_display_hook = nullptr;
        ag_cleanup();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it still exists
    // while ag_cleanup runs.
    agTestMemoryHooks m_hooks;
};

TEST_F(agIntersectTest, RecordBuilderSwapsAndPads)
{
    const double Pa[2] = {1, 2}, Pb[2] = {3, 4};
    // The 1 before the dimension asks for the swap: 0.5 and Pa end up in t and B, 0.25 and Pb in s
    // and A. With dimension 2 the third coordinates become 0, and with no neighbour given the
    // record forms a ring of one.
    ag_ccxd* r = ag_bld_ccxd_eps(nullptr, nullptr, 0.5, 0.25, Pa, Pb, 0.0, 1, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->next, r);
    EXPECT_EQ(r->prev, r);
    EXPECT_EQ(r->s, 0.25);
    EXPECT_EQ(r->t, 0.5);
    EXPECT_EQ(r->A[0], 3.0);
    EXPECT_EQ(r->A[1], 4.0);
    EXPECT_EQ(r->A[2], 0.0);
    EXPECT_EQ(r->B[0], 1.0);
    EXPECT_EQ(r->B[2], 0.0);
    EXPECT_EQ(r->parallel, 0);
    // Before r (its only neighbour given as next), then after r.
    ag_ccxd* before = ag_bld_ccxd_eps(r, nullptr, 0, 0, Pa, Pb, 0, 0, 2);
    // Goes in between r and its old next, giving the ring r, after, before and back to r.
    ag_ccxd* after = ag_bld_ccxd_eps(nullptr, r, 0, 0, Pa, Pb, 0, 0, 2);
    EXPECT_EQ(r->prev, before);
    EXPECT_EQ(r->next, after);
    EXPECT_EQ(after->next, before);
    EXPECT_EQ(before->prev, after);
    ag_db_ccxd_eps(&after);
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(r->next, before);
    EXPECT_EQ(before->next, r);
    ag_db_ccxdl_eps(&r);
    EXPECT_EQ(r, nullptr);
}

TEST_F(agIntersectTest, CurveCurveHeader)
{
    ag_ob* header = ag_create(AG_XCC_HEADER_ID);
    ASSERT_NE(header, nullptr);
    auto* h = reinterpret_cast<AG_XCC_HEADER*>(header);
    EXPECT_EQ(h->eps, -1.0);
    EXPECT_EQ(ag_check(header), 2);
    ag_curve* a = ag_bld_crv(2);
    ag_curve* b = ag_bld_crv(2);
    h->crvA = a;
    h->crvB = b;
    // Curves alone only move the result from 2 to 4; it reaches 0 once records and eps are set as
    // well.
    EXPECT_EQ(ag_check(header), 4);
    const double Pa[2] = {1, 2}, Pb[2] = {1, 2.5};
    h->ccxd0 = ag_bld_ccxd_eps(nullptr, nullptr, 0.5, 0.25, Pa, Pb, 0.5, 0, 2);
    // In a ring of two, the record placed before ccxd0 is also its next, which is how the copy's
    // counterpart is reached below.
    ag_bld_ccxd_eps(h->ccxd0, nullptr, 0.75, 0.5, Pa, Pb, 0.5, 0, 2)->from = 1;
    h->eps = 0.01;
    EXPECT_EQ(ag_check(header), 0);
    // Records do not count here, unlike in the curve-surface header, yet ag_size includes both of
    // them.
    EXPECT_EQ(ag_count(header), 0);
    EXPECT_EQ(ag_size(header), static_cast<int>(sizeof(AG_XCC_HEADER) + 2 * sizeof(ag_ccxd)));

    ag_ob* copy = ag_copy(header);
    ASSERT_NE(copy, nullptr);
    // The copy keeps the initial eps of -1 although the source has 0.01, and the comparison still
    // reports equality.
    EXPECT_EQ(reinterpret_cast<AG_XCC_HEADER*>(copy)->eps, -1.0);
    EXPECT_EQ(ag_compare(header, copy), 0);
    reinterpret_cast<AG_XCC_HEADER*>(copy)->ccxd0->next->from = 0;
    EXPECT_EQ(ag_compare(header, copy), 500 + 15); // the dispatcher offsets compare numbers

    agTestMemoryStream stream;
    EXPECT_EQ(ag_get_class_record(AG_XCC_HEADER_ID)->write(header, &stream), -2);
    EXPECT_EQ(ag_get_class_record(AG_XCC_HEADER_ID)->read(&stream, header), -2);

    // Static because a lambda without captures, as a plain function pointer needs, can still reach
    // it; the reset covers repeated runs in one process.
    static int shown = 0;
    shown = 0;
    ag_point_display_hook = [](double*) {
        ++shown;
        return 0;
    };
    EXPECT_EQ(ag_display(header), 0);
    EXPECT_EQ(shown, 4); // A and B of both records, their distance being above 0

    EXPECT_EQ(ag_print(header, 2), 0);
    const std::string printed = m_hooks.takePrinted();
    EXPECT_NE(printed.find("2 points.\n"), std::string::npos);
    EXPECT_NE(printed.find("crvA(       0.5) =            1    crvB(      0.25) =            1    |A-B| =        0.5\n"),
              std::string::npos);

    ag_delete(&copy);
    ag_delete(&header);
    // Deleting the header leaves its curves alive, so they are freed here.
    ag_db_crv(&a);
    ag_db_crv(&b);
}

TEST_F(agIntersectTest, CurveSurfaceHeader)
{
    ag_ob* header = ag_create(AG_XCS_HEADER_ID);
    ASSERT_NE(header, nullptr);
    auto* h = reinterpret_cast<AG_XCS_HEADER*>(header);
    EXPECT_EQ(ag_check(header), 0);
    for (int i = 0; i < 3; ++i) {
        // The first pass has no list yet and starts one; later passes add to it while csxd0 stays
        // on the record with t = 0.
        auto* r = static_cast<ag_csxd*>(ag_al_loop(h->csxd0, nullptr, sizeof(ag_csxd)));
        ASSERT_NE(r, nullptr);
        r->t = i;
        r->C[0] = r->S[0] = i;
        if (!h->csxd0)
            h->csxd0 = r;
    }
    EXPECT_EQ(ag_count(header), 3);
    EXPECT_EQ(ag_check(header), 0);
    h->csxd0->dist = 1.0;
    // A dist of 1.0 in one record, whose C and S coincide, is enough to fail the whole header.
    EXPECT_EQ(ag_check(header), 5);
    h->csxd0->dist = 0.0;
    h->eps = 0.5;
    ag_ob* copy = ag_copy(header);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<AG_XCS_HEADER*>(copy)->eps, 0.5);
    EXPECT_EQ(ag_compare(header, copy), 0);
    reinterpret_cast<AG_XCS_HEADER*>(copy)->eps = 0.25;
    // Here eps is both copied and compared: 0.5 against 0.25 gives 518.
    EXPECT_EQ(ag_compare(header, copy), 500 + 18);

    h->csxd0->parallel = 1;
    h->csxd0->from = -2;
    // Discards earlier output, since the level 1 text is compared as a whole.
    m_hooks.takePrinted();
    EXPECT_EQ(ag_print(header, 1), 0);
    const std::string first = m_hooks.takePrinted();
    // Only the first line at level 1, after the class line of ag_print.
    EXPECT_EQ(first, "CLASS: AG_XCS_HEADER\neps = 0.5  crv = (nil)  srf = (nil)  3 intersection points.\n");
    EXPECT_EQ(ag_print(header, 2), 0);
    const std::string printed = m_hooks.takePrinted();
    EXPECT_NE(printed.find("The curve's tangent is perpidicular to the surface's normal.\n"), std::string::npos);
    EXPECT_NE(printed.find("Curve is from left end of curve, to within surface.\n"), std::string::npos);
    EXPECT_EQ(ag_get_class_record(AG_XCS_HEADER_ID)->write(header, nullptr), -2);

    // Takes the second record so that the header's csxd0 stays valid after the delete.
    ag_csxd* second = h->csxd0->next;
    ag_db_csxd_eps(&second);
    EXPECT_EQ(ag_count(header), 2);
    ag_delete(&copy);
    ag_delete(&header);
}

} // namespace
