/*
 * Exercises a linked grid of points through the generic object calls: check, write, read, compare,
 * copy, transform and box. Most tests build one array, which the fixture holds in m_array and
 * deletes in TearDown before ag_cleanup runs. Points are reached by following unext and vnext from
 * sp1, and several tests break links or counts on purpose and expect a particular check code. The
 * last test feeds hand-made byte streams to the reader and expects no object back.
 */
#include "agSpArray.h"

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
#include <vector>

namespace {

ag_ob* aryOb(void* record) { return static_cast<ag_ob*>(record); }

class agSpArrayTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        ag_delete(&m_array);
        ag_cleanup();
    }
    // Stores the array in m_array at once, so TearDown frees it even if the test stops early. Call
    // it once per test, because a second call would overwrite the only owning pointer.
    AG_SP_ARRAY* build(int nu, int nv, int dim)
    {
        m_array = aryOb(ag_bld_sp_ary(nu, nv, dim));
        EXPECT_NE(m_array, nullptr);
        return reinterpret_cast<AG_SP_ARRAY*>(m_array);
    }
    // Writes the most significant byte first, the order used for integers in the hand-made streams
    // below.
    static void putInt(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }

    // As a member it is destroyed only after TearDown, so it is still in place while the array is
    // deleted.
    agTestMemoryHooks m_hooks;
    ag_ob* m_array = nullptr;
};

TEST_F(agSpArrayTest, BuiltGridChecksAndStreams)
{
    AG_SP_ARRAY* a = build(3, 2, 2);
    EXPECT_EQ(ag_check(aryOb(a)), 0);
    EXPECT_EQ(a->sp1->vprev, nullptr);
    EXPECT_EQ(a->sp1->uprev, nullptr);
    EXPECT_EQ(a->spn, a->sp1->vnext->unext->unext);
    EXPECT_EQ(a->spn->P[0], 0.0);
    a->spn->P[1] = 4;

    agTestMemoryStream stream;
    ASSERT_EQ(ag_write(aryOb(a), &stream), 0);
    // The name with its terminating zero (12 bytes), three integers (12), 3 * 2 points of 2
    // doubles (96) and the box count (4) add up to 124 bytes.
    EXPECT_EQ(stream.bytes.size(), sizeof("AG_SP_ARRAY") + 3 * 4 + 12 * 8 + 4);
    stream.position = 0;
    ag_ob* back = ag_read(&stream);
    ASSERT_NE(back, nullptr);
    auto* b = reinterpret_cast<AG_SP_ARRAY*>(back);
    EXPECT_EQ(b->spn, b->sp1->vnext->unext->unext);
    EXPECT_EQ(b->spn->P[1], 4.0);
    EXPECT_EQ(ag_compare(aryOb(a), back), 0);
    EXPECT_EQ(ag_check(back), 0);
    ag_ob* copy = ag_copy(back);
    EXPECT_EQ(ag_compare(copy, aryOb(a)), 0);
    ag_delete(&copy);
    ag_delete(&back);
}

TEST_F(agSpArrayTest, CheckFindsBrokenLinks)
{
    AG_SP_ARRAY* a = build(3, 2, 2);
    ag_spt* above = a->sp1->vnext;
    a->sp1->vnext = nullptr;
    EXPECT_EQ(ag_check(aryOb(a)), 13);
    // Each damage is undone before the next, so that a code belongs to one fault only.
    a->sp1->vnext = above;
    a->sp1->uprev = a->spn;
    EXPECT_EQ(ag_check(aryOb(a)), 8);
    a->sp1->uprev = nullptr;
    a->nv = 3;
    EXPECT_EQ(ag_check(aryOb(a)), 13); // the second row is not the top one: its points need a vnext
    a->sp1->vnext->vnext = nullptr;
    a->nv = 2;
    EXPECT_EQ(ag_check(aryOb(a)), 0);

    ag_ob* empty = ag_create(AG_SP_ARRAY_ID);
    EXPECT_EQ(ag_check(empty), 0);
    reinterpret_cast<AG_SP_ARRAY*>(empty)->nv = 1;
    EXPECT_EQ(ag_check(empty), 6);
    ag_delete(&empty);
}

TEST_F(agSpArrayTest, BoxFollowsTranslation)
{
    AG_SP_ARRAY* a = build(2, 2, 2);
    const double xy[4][2] = {{0, 0}, {1, 0}, {0, 2}, {1, 2}};
    ag_spt* points[4] = {a->sp1, a->sp1->unext, a->sp1->vnext, a->sp1->vnext->unext};
    for (int i = 0; i < 4; ++i)
        std::memcpy(points[i]->P, xy[i], sizeof xy[i]);
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(aryOb(a), lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(lo[1], 0.0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_EQ(hi[1], 2.0);
    double v[2] = {1, 1};
    ASSERT_EQ(ag_translate(aryOb(a), v), 0);
    EXPECT_EQ(a->spn->P[0], 2.0);
    a->sp1->P[0] = -10; // not recomputed: the box moved with the points
    ASSERT_EQ(ag_box_get(aryOb(a), lo, hi), 0);
    EXPECT_EQ(lo[0], 1.0);
    EXPECT_EQ(lo[1], 1.0);
    EXPECT_EQ(hi[0], 2.0);
    EXPECT_EQ(hi[1], 3.0);
    double P[2] = {0, 0}, N[2] = {0, 1};
    // Mirrors in the x axis, taking the last point from y = 3 to -3. Unlike the translation, this
    // makes the box be computed afresh: its lower x is now the -10 that was written directly into
    // the first point.
    ASSERT_EQ(ag_mirror(aryOb(a), P, N), 0);
    EXPECT_EQ(a->spn->P[1], -3.0);
    ASSERT_EQ(ag_box_get(aryOb(a), lo, hi), 0);
    EXPECT_EQ(lo[0], -10.0);
    EXPECT_EQ(ag_display(aryOb(a)), -1); // no point display hook
}

TEST_F(agSpArrayTest, DamagedStreamsReadAsNothing)
{
    // Lays out a stream as the writer does: name with terminating zero, then dimension, nu and nv,
    // then the given number of zero doubles, then the box integers.
    auto bytes = [&](std::vector<std::int32_t> ints, int doubles, std::vector<std::int32_t> tail = {}) {
        std::vector<std::uint8_t> out;
        const char name[] = "AG_SP_ARRAY";
        out.insert(out.end(), name, name + sizeof name);
        for (std::int32_t v : ints)
            putInt(out, v);
        out.insert(out.end(), 8 * static_cast<std::size_t>(doubles), 0);
        for (std::int32_t v : tail)
            putInt(out, v);
        return out;
    };
    const std::vector<std::vector<std::uint8_t>> cases = {
        bytes({2, 0x7fffffff, 0x7fffffff}, 5), // the product overflows 32 bits; the stream is short
        bytes({2, 3, 0x7fffffff}, 9),          // rows arrive until the stream ends mid-row
        bytes({17, 1, 1}, 17),
        bytes({2, 0, 1}, 0),
        bytes({2, 1, 1}, 2, {1, 0, 0, 0, 0}), // box count 1 for 2-D
        bytes({2, 1, 1}, 1),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        agTestMemoryStream stream{cases[i], 0};
        ag_ob* read = ag_read(&stream);
        EXPECT_EQ(read, nullptr) << "case " << i;
        // Releases the object if a damaged stream was accepted after all, so that one failing case
        // does not leak into the next.
        ag_delete(&read);
    }
}

} // namespace
