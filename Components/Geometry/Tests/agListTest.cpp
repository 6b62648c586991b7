/*
 * Exercises lists, assemblies and parts through the generic object functions: adding and removing
 * links, indexing, checking, transforming, comparing, printing and streaming. Members sit in
 * rings; a list also has a cursor, link, that decides where adding and removing happen, while
 * link0 marks the first entry. The owned flag of a link separates objects the list may change and
 * delete from objects it only refers to. Streams are assembled byte by byte with putName and
 * putInt, so both sound and damaged input can be read back and compared with what ag_write
 * produces. Objects registered in m_objects are deleted in TearDown; the rest must be deleted by
 * the test or be owned by a container.
 */
#include "agList.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agSpline.h"
#include "agSplineFixture.h"
#include "agStream.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class agListTest : public agSplineFixture {
protected:
    // The generic functions take ag_ob pointers, so a concrete object is viewed through a cast.
    // Nothing is converted, and asList is correct only for an object that really is a list.
    static ag_ob* ob(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
    static ag_list* asList(ag_ob* object) { return reinterpret_cast<ag_list*>(object); }
    // A new spline the caller (or a list) owns: a line from (x, 0) to (x + 1, 1).
    static ag_ob* line(double x)
    {
        const double P[4] = {x, 0, x + 1, 1};
        int error = 0;
        return ob(ag_bs_array(1, 1, nullptr, 0, P, 2, 0, &error));
    }
    // The list is registered for deletion in TearDown, so a test must not delete it through a
    // pointer of its own.
    ag_ob* newList()
    {
        ag_ob* list = ag_create(AG_LIST_ID);
        EXPECT_NE(list, nullptr);
        m_objects.push_back(list);
        return list;
    }
    void TearDown() override
    {
        // Taken by reference because ag_delete is given the address of the slot. One test deletes
        // through m_objects.back() itself, and this loop then visits the same slot again.
        for (ag_ob*& object : m_objects)
            ag_delete(&object);
        // The fixture's own cleanup comes last, after the registered objects are gone.
        agSplineFixture::TearDown();
    }
    // The terminating zero is part of the stream, hence the + 1.
    static void putName(Bytes& out, const char* name) { out.insert(out.end(), name, name + std::strlen(name) + 1); }
    static void putInt(Bytes& out, std::int32_t v)
    {
        // The highest byte goes first, so 2 is written as 00 00 00 02. Shifting the unsigned value
        // lets -1 become ff ff ff ff.
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> s));
    }
    // Reads from the start of the bytes. The caller owns the object returned, and gets null if the
    // stream was refused.
    static ag_ob* readBack(const Bytes& bytes)
    {
        agTestMemoryStream stream{bytes, 0};
        return ag_read(&stream);
    }
    static Bytes written(ag_ob* object)
    {
        agTestMemoryStream stream;
        EXPECT_EQ(ag_write(object, &stream), 0);
        return stream.bytes;
    }

    // Collects what ag_print writes. takePrinted hands the text over, and the tests call it once
    // beforehand to discard earlier output.
    agTestMemoryHooks m_hooks;
    std::vector<ag_ob*> m_objects;
};

TEST_F(agListTest, NewListIsEmptyAndWritesItsCountAlone)
{
    ag_ob* list = newList();
    EXPECT_EQ(ag_check(list), 0);
    EXPECT_EQ(ag_count(list), 0);
    EXPECT_EQ(ag_index(list, 0), nullptr);
    EXPECT_EQ(ag_box(list), nullptr);
    EXPECT_EQ(ag_ob_list(asList(list)), nullptr);
    // Having nothing to remove counts as success, whereas having no list at all is an error.
    EXPECT_EQ(ag_del_link(asList(list)), 0);
    EXPECT_EQ(ag_del_link(nullptr), -1);
    // An empty list takes 12 bytes: eight for the name with its zero and four for the count.
    Bytes expected;
    putName(expected, "AG_LIST");
    putInt(expected, 0);
    EXPECT_EQ(written(list), expected);
}

TEST_F(agListTest, LinksFollowTheCursorAndIndexWrapsAround)
{
    ag_ob* list = newList();
    ag_ob* a = line(0);
    ag_ob* b = line(1);
    ag_ob* c = line(2);
    // Each link goes in after the cursor and becomes the cursor, which keeps the order a, b, c.
    // The last argument 1 hands the object to the list.
    ag_add_link(asList(list), a, 1);
    ag_add_link(asList(list), b, 1);
    ag_add_link(asList(list), c, 1);
    ag_add_link(nullptr, a, 1); // nothing
    ag_list* l = asList(list);
    EXPECT_EQ(l->link->ob, c);
    EXPECT_EQ(l->length, 3);
    EXPECT_EQ(l->dim, 2);
    l->link = l->link0;
    // ag_ob_list returns the object at the cursor and then moves the cursor on, so the fourth call
    // is back at a.
    EXPECT_EQ(ag_ob_list(l), a);
    EXPECT_EQ(ag_ob_list(l), b);
    EXPECT_EQ(ag_ob_list(l), c);
    EXPECT_EQ(ag_ob_list(l), a); // round the circle
    // With three links the index counts modulo 3, also below zero: 4 gives b, and -7 + 9 = 2 gives
    // c.
    const struct {
        int n;
        ag_ob* expected;
    } cases[] = {{0, a}, {1, b}, {2, c}, {3, a}, {4, b}, {-1, c}, {-2, b}, {-3, a}, {-4, c}, {-7, c}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.n);
        EXPECT_EQ(ag_index(list, k.n), k.expected);
    }
    EXPECT_EQ(ag_check(list), 0);
    EXPECT_EQ(ag_dim(list), 2);

    // Removing the cursor's link moves the cursor and, for the first link, link0 on.
    l->link = l->link0;
    EXPECT_EQ(ag_del_link(l), 0);
    EXPECT_EQ(l->link0->ob, b);
    EXPECT_EQ(l->link->ob, b);
    EXPECT_EQ(ag_count(list), 2);
    EXPECT_EQ(ag_check(list), 0);
    // With links present but no cursor there is no link to remove, so this is an error, unlike
    // removing from an empty list.
    l->link = nullptr;
    EXPECT_EQ(ag_del_link(l), -1); // non-empty without cursor
    // Without cursor a link goes to the end.
    ag_ob* d = line(3);
    ag_add_link(l, d, 1);
    EXPECT_EQ(ag_index(list, 2), d);
}

TEST_F(agListTest, CheckFindsEachDamage)
{
    ag_ob* list = newList();
    ag_list* l = asList(list);
    ag_add_link(l, line(0), 1);
    ag_add_link(l, line(1), 1);
    ag_lnk* first = l->link0;
    ag_lnk* second = first->next;
    // A copy of the list structure itself, not of its links. It is written back after each case,
    // so all the damages start from the same sound ring.
    const ag_list sound = *l;

    const struct {
        const char* name;
        // The numbers follow the order in which the conditions are tested, so each damage has to
        // pass those before its own. In the ring of two, f->prev = f leaves the second link's prev
        // intact and therefore gives 10, not 9.
        void (*damage)(ag_list*, ag_lnk*, ag_lnk*);
        int expected;
    } cases[] = {
        {"negative length", [](ag_list* x, ag_lnk*, ag_lnk*) { x->length = -1; }, 2},
        {"length 0 with link0", [](ag_list* x, ag_lnk*, ag_lnk*) { x->length = 0; }, 3},
        {"length 0 with cursor",
         [](ag_list* x, ag_lnk*, ag_lnk*) {
             // link0 must be cleared as well, otherwise the leftover link0 would be reported
             // first, with 3.
             x->length = 0;
             x->link0 = nullptr;
         },
         4},
        {"length without link0", [](ag_list* x, ag_lnk*, ag_lnk*) { x->link0 = nullptr; }, 5},
        {"bad object", [](ag_list*, ag_lnk* f, ag_lnk*) { reinterpret_cast<ag_spline*>(f->ob)->m = 0; }, 6},
        {"null next", [](ag_list*, ag_lnk* f, ag_lnk*) { f->next = nullptr; }, 7},
        {"null prev", [](ag_list*, ag_lnk* f, ag_lnk*) { f->prev = nullptr; }, 8},
        {"next's prev", [](ag_list*, ag_lnk*, ag_lnk* s) { s->prev = s; }, 9},
        {"prev's next", [](ag_list*, ag_lnk* f, ag_lnk*) { f->prev = f; }, 10},
        {"length too long", [](ag_list* x, ag_lnk*, ag_lnk*) { x->length = 3; }, 11},
        {"cursor elsewhere", [](ag_list* x, ag_lnk*, ag_lnk*) { x->link = reinterpret_cast<ag_lnk*>(x); }, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ag_lnk keepFirst = *first, keepSecond = *second;
        // The degree lives in the spline, outside the list and its links, so it has to be saved
        // and restored separately.
        const int m = reinterpret_cast<ag_spline*>(first->ob)->m;
        c.damage(l, first, second);
        EXPECT_EQ(ag_check(list), c.expected);
        testing::internal::CaptureStdout();
        // check_print returns 100 when it finds something wrong, and its output must contain the
        // message for the same number that ag_check returned.
        EXPECT_EQ(ag_get_class_record(AG_LIST_ID)->check_print(list, 0), 100);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(ag_message(list, c.expected)), std::string::npos) << printed;
        *l = sound;
        *first = keepFirst;
        *second = keepSecond;
        reinterpret_cast<ag_spline*>(first->ob)->m = m;
    }
    EXPECT_EQ(ag_check(list), 0);
    EXPECT_STREQ(ag_message(list, 502), "2: Lists have different objects");
}

TEST_F(agListTest, TransformsCopyReferredObjectsAndBoxTheCopies)
{
    // The flag 0 on its link leaves ownership with the test, which deletes this object itself at
    // the end.
    ag_ob* kept = line(0); // the caller's, referred to
    ag_ob* list = newList();
    ag_add_link(asList(list), kept, 0);
    ag_add_link(asList(list), line(4), 1);
    const ag_mmbox* box = ag_box(list);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max[0], 5.0);
    double centre[2] = {0, 0};
    // Scaling must not alter an object the list does not own, so the list puts an owned copy in
    // its place. The end point of that copy moves from x = 1 to 2, while the original stays at 1.
    EXPECT_EQ(ag_scale(list, centre, 2.0), 0);
    EXPECT_EQ(reinterpret_cast<ag_spline*>(kept)->node0->next->Pw[0], 1.0); // untouched
    ag_ob* copy = ag_index(list, 0);
    EXPECT_NE(copy, kept);
    EXPECT_EQ(asList(list)->link0->owned, 1);
    EXPECT_EQ(reinterpret_cast<ag_spline*>(copy)->node0->next->Pw[0], 2.0);
    double min[2], max[2];
    ASSERT_EQ(ag_box_get(list, min, max), 0);
    EXPECT_EQ(min[0], 0.0);
    // The second line ended at x = 5, so scaling by 2 about the origin gives 10 and the following
    // shift by 1 gives 11.
    EXPECT_EQ(max[0], 10.0);
    EXPECT_EQ(max[1], 2.0);
    double v[2] = {1, 1};
    EXPECT_EQ(ag_translate(list, v), 0);
    ASSERT_EQ(ag_box_get(list, min, max), 0);
    EXPECT_EQ(max[0], 11.0);
    // Deleting the list leaves the object it only referred to.
    ag_ob* referring = newList();
    ag_add_link(asList(referring), kept, 0);
    ag_delete(&m_objects.back());
    EXPECT_EQ(ag_check(kept), 0);
    ag_delete(&kept);
}

TEST_F(agListTest, ListsOfSplinesRoundTripAndCompare)
{
    // Seven points of three numbers suit degree 3 with 4 spans. The rational splines read them as
    // x, y and weight; the plain one takes the same array as pairs and needs only the first 14
    // numbers.
    const double P[21] = {0, 0, 1, 1, 2, 0.5, 2, -1, 1, 3, 3, 2, 4, 0, 1, 5, 1, 1, 6, 2, 1};
    ag_ob* list = newList();
    // Covers the three forms a spline can be streamed in: plain, rational, and rational converted
    // by ag_bs_to_hom.
    for (int rat : {0, 1, -1}) {
        int error = 0;
        ag_spline* bs = ag_bs_array(3, 4, nullptr, 0, P, 2, rat != 0, &error);
        if (rat < 0)
            ag_bs_to_hom(bs);
        ag_add_link(asList(list), ob(bs), 1);
    }
    // The outer list owns the nested one, so it is not registered for deletion and counts as the
    // fourth link.
    ag_ob* nested = ag_create(AG_LIST_ID);
    ag_add_link(asList(nested), line(7), 1);
    ag_add_link(asList(list), nested, 1);
    const Bytes bytes = written(list);
    ag_ob* back = readBack(bytes);
    ASSERT_NE(back, nullptr);
    m_objects.push_back(back);
    // Writing the object read back must give the same bytes, which would also reveal a loss that
    // ag_compare does not look at.
    EXPECT_EQ(written(back), bytes);
    EXPECT_EQ(ag_check(back), 0);
    EXPECT_EQ(ag_compare(list, back), 0);
    ag_ob* copy = ag_copy(list);
    m_objects.push_back(copy);
    EXPECT_EQ(ag_compare(list, copy), 0);
    EXPECT_EQ(ag_count(copy), 4);

    double v[2] = {0, 1e-3};
    // Moving one member by 0.001 is enough for 502. Removing a link afterwards gives 501, so the
    // differing length is reported before the differing objects.
    ag_translate(ag_index(copy, 1), v);
    EXPECT_EQ(ag_compare(list, copy), 502);
    asList(copy)->link = asList(copy)->link0;
    ag_del_link(asList(copy));
    EXPECT_EQ(ag_compare(list, copy), 501);

    (void)m_hooks.takePrinted();
    EXPECT_EQ(ag_print(list, 1), 0);
    EXPECT_EQ(m_hooks.takePrinted(), "CLASS: AG_LIST\nThe list has 4 links and dimension 2.\n");
    EXPECT_EQ(ag_print(list, 2), 0);
    const std::string two = m_hooks.takePrinted();
    // The index in the printed heading counts from 0, so the nested list, fourth in line, appears
    // as List 3.
    EXPECT_NE(two.find("List 3 CLASS: AG_LIST\nThe list has 1 links and dimension 2.\n"), std::string::npos) << two;
    EXPECT_GT(ag_size(list), ag_size(ag_index(list, 0)) + ag_size(ag_index(list, 1)));
}

// A spline's bytes, a line.
Bytes lineBytes()
{
    agTestMemoryStream stream;
    int error = 0;
    // No control points are passed, since the tests need just a well-formed spline in the stream
    // and not its shape.
    ag_spline* bs = ag_bs_array(1, 1, nullptr, 0, nullptr, 2, 0, &error);
    EXPECT_EQ(ag_write(reinterpret_cast<ag_ob*>(bs), &stream), 0);
    ag_db_bs(&bs);
    return stream.bytes;
}

TEST_F(agListTest, DamagedContainersReadAsNothing)
{
    const Bytes spline = lineBytes();
    // Writes the count exactly as given, so it can disagree with the payload that follows.
    auto listOf = [&](std::int32_t count, const Bytes& payload) {
        Bytes b;
        putName(b, "AG_LIST");
        putInt(b, count);
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    };
    // The chain ends in an empty list, so the stream is complete and each count is right. What
    // makes it unreadable is the depth alone.
    Bytes deep;
    for (int i = 0; i < 300; ++i) {
        putName(deep, "AG_LIST");
        putInt(deep, 1);
    }
    putName(deep, "AG_LIST");
    putInt(deep, 0);
    Bytes assemblyWithSpline;
    putName(assemblyWithSpline, "AG_ASSEMBLY");
    putInt(assemblyWithSpline, 1);
    assemblyWithSpline.insert(assemblyWithSpline.end(), spline.begin(), spline.end());
    putInt(assemblyWithSpline, 0);
    // No parts, then a box count of 1 followed by 16 bytes, room for one minimum and one maximum.
    // The data is not cut short, so the refusal is due to the count itself.
    Bytes assemblyBox1;
    putName(assemblyBox1, "AG_ASSEMBLY");
    putInt(assemblyBox1, 0);
    putInt(assemblyBox1, 1);
    for (int i = 0; i < 16; ++i)
        assemblyBox1.push_back(0);
    Bytes partWithSpline;
    putName(partWithSpline, "AG_PART");
    putInt(partWithSpline, 1);
    partWithSpline.insert(partWithSpline.end(), spline.begin(), spline.end());

    // The same helper first builds a sound list of two splines. That it reads shows that the
    // refusals below come from the damage and not from the way the bytes are put together.
    ag_ob* sound = readBack(listOf(2, [&] {
        Bytes two = spline;
        two.insert(two.end(), spline.begin(), spline.end());
        return two;
    }()));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(ag_count(sound), 2);
    ag_delete(&sound);

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"count 2^31 - 1 holding one object", listOf(0x7fffffff, spline)},
        {"negative count", listOf(-1, {})},
        {"element cut short", listOf(1, Bytes(spline.begin(), spline.end() - 5))},
        {"lists nested 300 deep", deep},
        {"assembly holding a spline", assemblyWithSpline},
        {"assembly box count 1", assemblyBox1},
        {"part holding a spline", partWithSpline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBack(c.bytes), nullptr);
    }
}

TEST_F(agListTest, EmptyPartsInsideAnAssembly)
{
    ag_ob* part = ag_create(AG_PART_ID);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(ag_check(part), 0);
    EXPECT_EQ(ag_count(part), 0);
    EXPECT_EQ(ag_dim(part), -1);
    EXPECT_EQ(ag_box(part), nullptr);
    EXPECT_EQ(ag_boxdel(part), -1);
    double min[3], max[3];
    // ag_box_get answers 0 even though ag_box has nothing to give, so its result does not show
    // that a part has a box.
    EXPECT_EQ(ag_box_get(part, min, max), 0);
    EXPECT_EQ(ag_display(part), -1);
    double v[3] = {1, 2, 3};
    EXPECT_EQ(ag_translate(part, v), -1); // no shells
    ag_delete(&part);

    // Read from the stream: two empty parts and a box.
    Bytes bytes;
    putName(bytes, "AG_ASSEMBLY");
    putInt(bytes, 2);
    for (int i = 0; i < 2; ++i) {
        putName(bytes, "AG_PART");
        putInt(bytes, 0);
    }
    // The number of box coordinates, followed by three minima and three maxima as doubles.
    putInt(bytes, 3);
    for (double d : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0}) {
        // The double's bits are copied into an integer so that its bytes can be written highest
        // first, as the integers are.
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        for (int s = 56; s >= 0; s -= 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> s));
    }
    ag_ob* assembly = readBack(bytes);
    ASSERT_NE(assembly, nullptr);
    m_objects.push_back(assembly);
    auto* a = reinterpret_cast<ag_assembly*>(assembly);
    EXPECT_EQ(ag_count(assembly), 2);
    EXPECT_EQ(ag_dim(assembly), 3);
    ag_ob* first = ag_index(assembly, 0);
    ag_ob* second = ag_index(assembly, 1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(ag_index(assembly, 2), first);
    EXPECT_EQ(ag_index(assembly, -1), second);
    EXPECT_EQ(ag_owner(first), assembly);
    // In a ring of two the same neighbour is both next and previous.
    EXPECT_EQ(ag_next(first), second);
    EXPECT_EQ(ag_prev(first), second);
    EXPECT_EQ(ag_check(assembly), 0);
    EXPECT_EQ(written(assembly), bytes);

    ASSERT_EQ(ag_box_get(assembly, min, max), 0);
    EXPECT_EQ(max[2], 3.0);
    // Parts without shells refuse to move; a valid box moves along all the same.
    EXPECT_EQ(ag_translate(assembly, v), -1);
    ASSERT_EQ(ag_box_get(assembly, min, max), 0);
    EXPECT_EQ(max[2], 6.0);
    double centre[3] = {0, 0, 0};
    EXPECT_EQ(ag_scale(assembly, centre, 2.0), -1);
    ASSERT_EQ(ag_box_get(assembly, min, max), 0);
    EXPECT_EQ(max[2], 12.0);
    // Once invalid, the box is joined again from the parts, which have none: no box.
    EXPECT_EQ(ag_boxdel(assembly), 0);
    EXPECT_EQ(ag_box(assembly), nullptr);
    EXPECT_EQ(ag_check(assembly), 0);

    ag_ob* copy = ag_copy(assembly);
    ASSERT_NE(copy, nullptr);
    m_objects.push_back(copy);
    EXPECT_EQ(ag_compare(assembly, copy), 0);
    // The copied parts must name the copy as their owner, not the assembly they came from.
    EXPECT_EQ(ag_owner(ag_index(copy, 0)), copy);

    (void)m_hooks.takePrinted();
    EXPECT_EQ(ag_print(assembly, 3), 0);
    const std::string printed = m_hooks.takePrinted();
    EXPECT_NE(printed.find("Assembly has 2 parts.\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Part has 0 shell(s)\n"), std::string::npos) << printed;

    // Deleting the first part moves part0 on and unlinks it.
    ag_delete(&first);
    EXPECT_EQ(a->part0, second);
    EXPECT_EQ(ag_count(assembly), 1);
    EXPECT_EQ(ag_next(second), second);
    EXPECT_EQ(ag_compare(assembly, copy), 501);
    ag_delete(&second);
    EXPECT_EQ(a->part0, nullptr);
    EXPECT_EQ(ag_display(assembly), -1);

    // A damaged class record is reported with message 1.
    ag_class_record* record = ag_get_class_record(AG_ASSEMBLY_ID);
    record->parent = AG_OB_ID;
    EXPECT_EQ(ag_check(assembly), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(record->check_print(assembly, 0), 100);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("1: The AG_ASSEMBLY object class record is corrupt."),
              std::string::npos);
    record->parent = AG_GOB_ID;
}

} // namespace
