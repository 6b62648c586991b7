/*
 * Runs the point, control point list and list-of-lists classes through the generic object calls:
 * checking, boxes, transforms, copying, comparing, display and streaming. The fixture registers
 * the classes before each test, and keep() collects the objects a test makes so that TearDown can
 * delete them before ag_cleanup() runs. Tests that break a list on purpose put its counts and
 * links back before they end, because the same object is still to be deleted. Streams are written
 * and read in memory, and damaged ones are put together byte by byte with putName() and putInt().
 */
#include "agPoint.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agStream.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Going through void* lets one helper take any record type; it relies on the object header lying
// at the start of the record.
ag_ob* pointOb(void* record) { return static_cast<ag_ob*>(record); }

class agPointTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        // The reference matters: ag_delete() takes the address of the stored pointer.
        for (ag_ob*& object : m_objects)
            ag_delete(&object);
        // The hook is global, so one left set here would still be in force in the next test.
        ag_point_display_hook = nullptr;
        ag_cleanup();
    }
    template <class T>
    T* keep(T* record)
    {
        // A null record fails the test but does not stop it; the pointer is still stored and
        // returned.
        EXPECT_NE(record, nullptr);
        m_objects.push_back(pointOb(record));
        return record;
    }
    // A 2-D list of the points given as x, y pairs.
    AG_CP_LIST* list2(const std::vector<double>& xy)
    {
        // The list belongs to the caller, who passes it to keep() or hangs it in a list of lists.
        AG_CP_LIST* list = ag_bld_cpl(nullptr, nullptr, static_cast<int>(xy.size() / 2), 2);
        int i = 0;
        for (AG_CPOINT* p = list->cp1; p; p = p->next, i += 2) {
            p->P[0] = xy[i];
            p->P[1] = xy[i + 1];
        }
        return list;
    }
    // Writes the object, rewinds and reads it back. The result is a new object that the caller
    // must keep.
    ag_ob* roundTrip(ag_ob* object, std::vector<std::uint8_t>* bytes = nullptr)
    {
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(object, &stream), 0);
        if (bytes)
            *bytes = stream.bytes;
        stream.position = 0;
        return ag_read(&stream);
    }
    static void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        // Most significant byte first: 17 becomes 00 00 00 11. The cast to unsigned comes before
        // the shift, so -1 gives four ff bytes.
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }
    static void putName(std::vector<std::uint8_t>& out, const char* name)
    {
        // The + 1 includes the terminating zero, which is part of the name in the stream.
        out.insert(out.end(), name, name + std::strlen(name) + 1);
    }

    // As a member it outlives TearDown(), so it is still there while the objects are deleted.
    agTestMemoryHooks m_hooks;
    std::vector<ag_ob*> m_objects;
};

TEST_F(agPointTest, BuiltListHoldsPlaceholderPoints)
{
    AG_CP_LIST* list = keep(ag_bld_cpl(nullptr, nullptr, 3, 2));
    EXPECT_EQ(list->n, 3);
    int count = 0;
    for (AG_CPOINT* p = list->cp1; p; p = p->next, ++count) {
        EXPECT_EQ(p->P[0], 999.0);
        EXPECT_EQ(p->P[1], 999.0);
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list->cpn->next, nullptr);
    EXPECT_EQ(list->cp1->prev, nullptr);
    EXPECT_EQ(ag_check(pointOb(list)), 0);
    // The text belongs to check code 10, the one ListCheckFindsBrokenChains provokes with n = 2
    // and no first point.
    EXPECT_EQ(std::string(ag_message(pointOb(list), 10)), "10: ->n > 0 and ->cp1 is NULL");
}

TEST_F(agPointTest, ListCheckFindsBrokenChains)
{
    AG_CP_LIST* list = keep(ag_bld_cpl(nullptr, nullptr, 2, 2));
    // Only two points are linked, so a count of 3 runs off the end of the chain.
    list->n = 3;
    EXPECT_EQ(ag_check(pointOb(list)), 4);
    list->n = 1;
    EXPECT_EQ(ag_check(pointOb(list)), 4); // cpn met too late
    // The true count again, both to show the chain itself is intact and for the deletion in
    // TearDown().
    list->n = 2;
    EXPECT_EQ(ag_check(pointOb(list)), 0);

    AG_CP_LIST* empty = keep(ag_bld_cpl(nullptr, nullptr, 0, 2));
    // Borrows a point of the other list; it has to be cleared again before both lists are deleted.
    empty->cpn = list->cp1;
    EXPECT_EQ(ag_check(pointOb(empty)), 8);
    empty->cpn = nullptr;
    empty->n = 2;
    EXPECT_EQ(ag_check(pointOb(empty)), 10);
    empty->n = 0;
}

TEST_F(agPointTest, WidestPair)
{
    // Taken two by two, the points lie 1, 3 and 2 apart, so the second pair is the widest.
    AG_CP_LIST* list = keep(list2({0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0}));
    double* a = nullptr;
    double* b = nullptr;
    // The limit is compared with the squared distance: 3 * 3 = 9 passes 5 but not 10 below.
    EXPECT_EQ(ag_cpl_max_rng(list, &a, &b, 5.0), 1);
    EXPECT_EQ(a, list->cp1->next->next->P);
    EXPECT_EQ(b, list->cp1->next->next->next->P);
    EXPECT_EQ(ag_cpl_max_rng(list, &a, &b, 10.0), 0);
    // Five points leave the last one without a partner, and the call returns 0 even with a limit
    // of 0.
    AG_CP_LIST* odd = keep(list2({0, 0, 1, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(ag_cpl_max_rng(odd, &a, &b, 0.0), 0);
    EXPECT_EQ(ag_cpl_max_rng(nullptr, &a, &b, 0.0), 0);
}

TEST_F(agPointTest, MirrorNegatesAndInvalidatesTheBox)
{
    AG_CP_LIST* list = keep(list2({1, 2, -3, 4}));
    // The box has to exist first, or its being invalid after the mirroring would prove nothing.
    ASSERT_NE(ag_box(pointOb(list)), nullptr);
    double P[2] = {0, 0}, N[2] = {0, 1};
    EXPECT_EQ(ag_mirror(pointOb(list), P, N), 0);
    EXPECT_EQ(list->cp1->P[0], 1.0);
    EXPECT_EQ(list->cp1->P[1], -2.0);
    EXPECT_EQ(list->cpn->P[1], -4.0);
    EXPECT_FALSE(ag_q_box_valid(list->box));

    double v[2] = {1, 1};
    double lo[2], hi[2];
    // Brings the box up to date again, so the translation starts from a valid one. The points (1,
    // -2) and (-3, -4) then move to (2, -1) and (-2, -3).
    ASSERT_EQ(ag_box_get(pointOb(list), lo, hi), 0);
    EXPECT_EQ(ag_translate(pointOb(list), v), 0);
    ASSERT_EQ(ag_box_get(pointOb(list), lo, hi), 0);
    EXPECT_EQ(lo[0], -2.0);
    EXPECT_EQ(hi[1], -1.0);
}

TEST_F(agPointTest, PointBoxIsThePointItself)
{
    AG_POINT* p = keep(ag_bld_pt(2, nullptr));
    EXPECT_EQ(p->array[0], 0.0);
    p->array[0] = 4;
    ag_mmbox* box = ag_box(pointOb(p));
    ASSERT_NE(box, nullptr);
    // Both corners share the point's own coordinates, which is why setting a box is refused below
    // and why a copy's box must refer to the copy's array.
    EXPECT_EQ(box->min, p->array);
    EXPECT_EQ(box->max, p->array);
    double lo[2] = {1, 1};
    EXPECT_EQ(ag_box_set(pointOb(p), lo, lo), -1);
    EXPECT_EQ(ag_check(pointOb(p)), 0);
    ag_ob* copy = keep(ag_copy(pointOb(p)));
    AG_POINT* c = reinterpret_cast<AG_POINT*>(copy);
    ASSERT_NE(c->box, nullptr);
    EXPECT_EQ(c->box->min, c->array);
    EXPECT_EQ(ag_compare(pointOb(p), copy), 0);

    // The last row gives the divisor. With M2[2] = 2 the point (4, 0) gets x = (4 + 1) / 2 = 2.5.
    double M0[3] = {1, 0, 1}, M1[3] = {0, 1, 0}, M2[3] = {0, 0, 0};
    double* M[3] = {M0, M1, M2};
    EXPECT_EQ(ag_transform(pointOb(p), M), -1); // divisor 0: the point stays
    EXPECT_EQ(p->array[0], 4.0);
    M2[2] = 2;
    EXPECT_EQ(ag_transform(pointOb(p), M), 0);
    EXPECT_EQ(p->array[0], 2.5);

    EXPECT_EQ(ag_display(pointOb(p)), -1);
    // Static because a lambda without captures cannot reach a local array.
    static double seen[4];
    ag_point_display_hook = [](double* xyzw) {
        std::memcpy(seen, xyzw, sizeof seen);
        return 0;
    };
    EXPECT_EQ(ag_display(pointOb(p)), 0);
    EXPECT_EQ(seen[0], 2.5);
    EXPECT_EQ(seen[2], 0.0);
    EXPECT_EQ(seen[3], 1.0);
}

TEST_F(agPointTest, StreamsRoundTrip)
{
    std::vector<std::uint8_t> bytes;
    AG_POINT* none = keep(ag_bld_pt(0, nullptr));
    ag_ob* back = keep(roundTrip(pointOb(none), &bytes));
    // A point of dimension 0 is just its name with the closing zero, 9 bytes, and one 4-byte
    // integer.
    EXPECT_EQ(bytes.size(), sizeof("AG_POINT") + 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(reinterpret_cast<AG_POINT*>(back)->array, nullptr);
    EXPECT_EQ(reinterpret_cast<AG_POINT*>(back)->box, nullptr);

    AG_POINT* p = keep(ag_bld_pt(3, nullptr));
    p->array[1] = 7;
    ag_box(pointOb(p));
    ag_ob* pBack = keep(roundTrip(pointOb(p)));
    EXPECT_EQ(ag_compare(pointOb(p), pBack), 0);
    EXPECT_NE(reinterpret_cast<AG_POINT*>(pBack)->box, nullptr);

    AG_CP_LIST* list = keep(list2({1, 2, 3, 4}));
    ag_box(pointOb(list));
    ag_ob* listBack = keep(roundTrip(pointOb(list)));
    EXPECT_EQ(ag_compare(pointOb(list), listBack), 0);
    EXPECT_EQ(ag_check(listBack), 0);

    ag_ob* lists = keep(ag_create(AG_CPL_LIST_ID));
    auto* ll = reinterpret_cast<AG_CPL_LIST*>(lists);
    ll->cpl1 = ll->cpln = list2({0, 0, 1, 1});
    // The second argument links the new list after the first. Its single point keeps the
    // placeholder 999, which shows up in the box below.
    ll->cpln = ag_bld_cpl(nullptr, ll->cpl1, 1, 2);
    ll->n = 2;
    EXPECT_EQ(ag_check(lists), 0);
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(lists, lo, hi), 0);
    EXPECT_EQ(hi[1], 999.0);
    EXPECT_EQ(lo[2], 1.0); // the third coordinates keep the empty values
    EXPECT_EQ(hi[2], -1.0);
    ag_ob* llBack = keep(roundTrip(lists));
    EXPECT_EQ(ag_compare(lists, llBack), 0);
    ag_ob* llCopy = keep(ag_copy(lists));
    EXPECT_EQ(ag_compare(lists, llCopy), 0);
    EXPECT_EQ(ag_index(lists, -1), pointOb(ll->cpln));
    // With n = 2 the last list must be the second one; the link is restored at the end for the
    // deletion.
    ll->cpln = ll->cpl1;
    EXPECT_EQ(ag_check(lists), 9);
    ll->cpln = ll->cpl1->next;
}

TEST_F(agPointTest, DamagedStreamsReadAsNothing)
{
    auto named = [&](const char* name, std::vector<std::int32_t> ints) {
        std::vector<std::uint8_t> out;
        putName(out, name);
        for (std::int32_t v : ints)
            putInt(out, v);
        return out;
    };
    // Announces one control point list but supplies a point, which would be readable on its own.
    std::vector<std::uint8_t> listInLists = named("AG_CPL_LIST", {1});
    putName(listInLists, "AG_POINT");
    putInt(listInLists, 0);
    const std::vector<std::vector<std::uint8_t>> cases = {
        named("AG_POINT", {17}),
        named("AG_POINT", {0x7fffffff}),
        named("AG_POINT", {-1}),
        named("AG_CP_LIST", {0x7fffffff, 2, 0, 0, 0, 0}),
        named("AG_CP_LIST", {1, 17}),
        named("AG_CP_LIST", {0, 2, 1}),
        named("AG_CPL_LIST", {0, 4}),
        named("AG_CPL_LIST", {2}),
        listInLists,
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        agTestMemoryStream stream{cases[i], 0};
        ag_ob* read = ag_read(&stream);
        EXPECT_EQ(read, nullptr) << "case " << i;
        // Frees an object that was returned against expectation, so a failing case does not leak
        // as well.
        ag_delete(&read);
    }
}

} // namespace
