#include "agSubStr.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agPrc.h"
#include "agSpline.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

namespace {

// A kind freed as a plain block (a cylinder's property record; the revolution record, kind 37,
// has a destroyer of its own).
constexpr int kPlainKind = 33;

class agSubStrTest : public agSplineFixture {
protected:
    // A block of the kernel's allocator, as attached data is.
    static void* block(int bytes) { return ag_al_mem(static_cast<std::size_t>(bytes)); }
    // A length record with two spans.
    static ag_lbs* lengths()
    {
        ag_lbs* record = ag_bld_lbs(0.01);
        record->spans = ag_bld_lsp(nullptr, nullptr);
        (void)ag_bld_lsp(record->spans, nullptr);
        return record;
    }
};

TEST_F(agSubStrTest, ModesDecideWhetherAnEntryIsReplacedKeptOrStacked)
{
    void* head = nullptr;
    void* first = block(16);
    ASSERT_EQ(ag_sub_str_add(&head, first, kPlainKind, 16, 0), 1);
    void* refused = block(8);
    EXPECT_EQ(ag_sub_str_add(&head, refused, kPlainKind, 8, 1), 0);
    EXPECT_EQ(ag_sub_str_get(&head, kPlainKind), first);
    ag_dal_mem(&refused, 8);

    // Replacing frees the old data and drops its entry: removing the kind once leaves none.
    void* second = block(24);
    ASSERT_EQ(ag_sub_str_add(&head, second, kPlainKind, 24, 2), 1);
    EXPECT_EQ(ag_sub_str_get(&head, kPlainKind), second);
    EXPECT_EQ(ag_sub_str_rem(&head, kPlainKind), second);
    EXPECT_EQ(ag_sub_str_rem(&head, kPlainKind), nullptr);
    EXPECT_EQ(head, nullptr);
    ag_dal_mem(&second, 24);

    // Above mode 2 entries stack, newest first; other kinds are passed over.
    void* a = block(8);
    void* b = block(8);
    // (A kind of no record of its own: its data are plain blocks.)
    constexpr int plainKind = 30;
    ASSERT_EQ(ag_sub_str_add(&head, a, plainKind, 8, 3), 1);
    ASSERT_EQ(ag_sub_str_add(&head, lengths(), AG_SUB_STR_BS_LENGTH, 0, 3), 1);
    ASSERT_EQ(ag_sub_str_add(&head, b, plainKind, 8, 3), 1);
    EXPECT_EQ(ag_sub_str_get(&head, plainKind), b);
    EXPECT_EQ(ag_sub_str_rem(&head, plainKind), b);
    EXPECT_EQ(ag_sub_str_get(&head, plainKind), a);
    ag_dal_mem(&b, 8);
    // Clearing frees each entry's data by kind (a length record with its spans).
    ag_sub_str_clr(&head);
    EXPECT_EQ(head, nullptr);

    EXPECT_EQ(ag_sub_str_add(nullptr, nullptr, 21, 0, 0), 0);
    EXPECT_EQ(ag_sub_str_get(nullptr, 21), nullptr);
    EXPECT_EQ(ag_sub_str_rem(nullptr, 21), nullptr);
    ag_sub_str_clr(nullptr);
}

// The owners free their chains: deletion, every transform and the Bezier store's return.
TEST_F(agSubStrTest, SplinesClearTheirChains)
{
    ag_spline* bs = ag_bs_array(1, 1, nullptr, 0, nullptr, 2, 0, nullptr);
    ASSERT_NE(bs, nullptr);
    ASSERT_EQ(ag_sub_str_add(&bs->sub_str, lengths(), AG_SUB_STR_BS_LENGTH, 0, 0), 1);
    double v[2] = {1, 1};
    ASSERT_EQ(ag_translate(reinterpret_cast<ag_ob*>(bs), v), 0);
    EXPECT_EQ(bs->sub_str, nullptr);
    ASSERT_EQ(ag_sub_str_add(&bs->sub_str, lengths(), AG_SUB_STR_BS_LENGTH, 0, 0), 1);
    ag_db_bs(&bs);

    ag_spline* bez = ag_Bez_get(2, 0, AG_BEZIER, 2);
    ASSERT_NE(bez, nullptr);
    ag_prc_bs* record = ag_prc_bs_bld(bez, 0, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(ag_sub_str_add(&bez->sub_str, record, AG_SUB_STR_BS_PRC, sizeof(ag_prc_bs), 0), 1);
    ag_spline* kept = bez;
    ag_Bez_ret(&bez);
    ag_spline* again = ag_Bez_get(2, 0, AG_BEZIER, 2);
    EXPECT_EQ(again, kept);
    EXPECT_EQ(again->sub_str, nullptr);
    ag_Bez_ret(&again);
}

} // namespace
