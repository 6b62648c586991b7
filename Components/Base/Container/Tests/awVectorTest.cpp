/*
 * Pins down the behaviour of aw::vector with Google Test cases: exact capacities after growth and
 * sizing calls, element order, and the lifetime of elements as storage moves. Two probe types
 * serve the lifetime checks: one counts its live instances in a static, the other stores its own
 * address and compares it on destruction. Each test builds its own vectors; the static count is
 * the state that outlives them, so the test that reads it sets it to zero first.
 */
#include "awReference.h"
#include "awVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts live objects so that tests can see every construction matched by a destruction.
struct LiveCounted {
    static int sm_live;
    int value;
    LiveCounted(int v = 0) : value(v) { ++sm_live; }
    LiveCounted(LiveCounted const& o) : value(o.value) { ++sm_live; }
    // Assignment leaves the count alone because no object begins or ends. With no move constructor
    // declared, moving an instance runs the counting copy constructor.
    LiveCounted& operator=(LiveCounted const&) = default;
    ~LiveCounted() { --sm_live; }
    bool operator==(LiveCounted const& o) const { return value == o.value; }
};
int LiveCounted::sm_live = 0;

// Points at itself; a raw byte move would leave the pointer at the old address.
struct SelfPointing {
    SelfPointing* self;
    int value;
    SelfPointing(int v = 0) : self(this), value(v) {}
    SelfPointing(SelfPointing const& o) : self(this), value(o.value) {}
    // self stays untouched, since assignment changes the value and not the address of the object.
    SelfPointing& operator=(SelfPointing const& o)
    {
        value = o.value;
        return *this;
    }
    // Catches an element that reached its address without a constructor, even when no test
    // inspects it before it dies.
    ~SelfPointing() { EXPECT_EQ(self, this); }
};

// Records the capacity after an append only when it differs from the last one recorded, so the
// result lists the growth steps. The first append always records, so a call on a partly filled
// vector starts with the capacity it then has.
std::vector<int> capacitiesWhileAppending(aw::vector<int>& v, int count)
{
    std::vector<int> seen;
    for (int i = 0; i < count; ++i) {
        v.push_back(i);
        if (seen.empty() || seen.back() != v.capacity())
            seen.push_back(v.capacity());
    }
    return seen;
}

} // namespace

TEST(awVector, AppendGrowsByEightBelowThirtyTwoThenDoubles)
{
    aw::vector<int> v;
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(capacitiesWhileAppending(v, 33), (std::vector<int>{8, 16, 24, 32, 64}));
    // The vector already holds 33 elements in 64 slots, so 64 is listed again. The 167 further
    // appends bring it to 200, crossing 64 and 128. Their values restart at 0, which is why the
    // loop below checks the first 33 alone.
    EXPECT_EQ(capacitiesWhileAppending(v, 200 - 33), (std::vector<int>{64, 128, 256}));
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(v[i], i);
}

TEST(awVector, InsertIntoFullVectorFollowsTheSameGrowth)
{
    aw::vector<int> v;
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        // Inserting at the front shifts the earlier elements up, so the last value, 39, ends at
        // index 0 and value 0 at index 39.
        v.insert(v.begin(), i);
        if (seen.empty() || seen.back() != v.capacity())
            seen.push_back(v.capacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{8, 16, 24, 32, 64}));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(v[i], 39 - i);
}

TEST(awVector, ExactSizingOperations)
{
    struct Case {
        const char* name;
        void (*run)(aw::vector<int>&);
        int size;
        int capacity;
    };
    // Each case starts from three elements in a capacity of 8. Targets above 8 tell exact sizing
    // from append growth: 3 + 7 elements must give 10, where growth in steps would give 16.
    const Case cases[] = {
        {"reserve grows exactly", [](aw::vector<int>& v) { v.reserve(13); }, 3, 13},
        {"reserve smaller changes nothing", [](aw::vector<int>& v) { v.reserve(2); }, 3, 8},
        {"setSize grows exactly", [](aw::vector<int>& v) { v.setSize(11); }, 11, 11},
        {"setSize within capacity keeps it", [](aw::vector<int>& v) { v.setSize(6); }, 6, 8},
        {"setSize shrinking keeps capacity", [](aw::vector<int>& v) { v.setSize(1); }, 1, 8},
        {"assign grows exactly",
         [](aw::vector<int>& v) {
             int a[10] = {};
             v.assign(a, a + 10);
         },
         10, 10},
        {"assign within capacity keeps it",
         [](aw::vector<int>& v) {
             int a[5] = {};
             v.assign(a, a + 5);
         },
         5, 8},
        {"append vector sizes to the sum",
         [](aw::vector<int>& v) {
             aw::vector<int> o(7, 1);
             v.append(o);
         },
         10, 10},
        {"append vector to itself",
         [](aw::vector<int>& v) { v.append(v); },
         6, 8},
        {"copy sizes exactly",
         [](aw::vector<int>& v) {
             aw::vector<int> o(12, 1);
             v.copy(o);
         },
         12, 12},
        {"copy onto itself changes nothing", [](aw::vector<int>& v) { v.copy(v); }, 3, 8},
        {"clear keeps storage", [](aw::vector<int>& v) { v.clear(); }, 0, 8},
        {"eraseBack keeps storage", [](aw::vector<int>& v) { v.eraseBack(); }, 2, 8},
        {"freeStorage releases", [](aw::vector<int>& v) { v.freeStorage(); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        aw::vector<int> v;
        v.push_back(1);
        v.push_back(2);
        v.push_back(3);
        // The expected sizes and capacities hold only from this start, so the test stops here if
        // it is not met.
        ASSERT_EQ(v.capacity(), 8);
        c.run(v);
        EXPECT_EQ(v.size(), c.size);
        EXPECT_EQ(v.capacity(), c.capacity);
    }
}

TEST(awVector, CopiesHaveCapacityOfTheirSize)
{
    aw::vector<int> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(i);
    // v has five elements in eight slots, so a copy that took over the capacity would show 8.
    aw::vector<int> c(v);
    EXPECT_EQ(c.capacity(), 5);
    EXPECT_TRUE(c == v);
    aw::vector<int> filled(3, 9);
    EXPECT_EQ(filled.capacity(), 3);
    EXPECT_EQ(filled[2], 9);
    aw::vector<int> none(0, 9);
    EXPECT_EQ(none.capacity(), 0);
    aw::vector<int> assigned;
    assigned = v;
    EXPECT_EQ(assigned.capacity(), 5);
}

TEST(awVector, ElementsOfTheVectorItselfCanBeAdded)
{
    // Each addition below reallocates, so the argument would dangle if it were read after
    // the move.
    aw::vector<std::string> v;
    for (int i = 0; i < 8; ++i)
        v.push_back("element number " + std::to_string(i) + " long enough to live on the heap");
    // Confirms that the vector is full; with a free slot the next push_back would not exercise
    // reallocation.
    ASSERT_EQ(v.size(), v.capacity());
    v.push_back(v[0]);
    EXPECT_EQ(v.back(), v[0]);
    while (v.size() < v.capacity())
        v.push_back("x");
    v.insert(v.begin(), v.back());
    EXPECT_EQ(v[0], "x");
    while (v.size() < v.capacity())
        v.push_back("y");
    // v[3] lies behind the insertion point, so it ends up at index 4 and the copy is compared with
    // it there.
    v.insert(v.begin() + 1, v[3]);
    EXPECT_EQ(v[1], v[4]);
    v.resize(v.capacity() + 1, v[5]);
    EXPECT_EQ(v.back(), v[5]);

    std::vector<std::string> middle(v.begin() + 2, v.begin() + 5);
    // The source range lies inside the vector being overwritten, so the expected strings were
    // copied out beforehand.
    v.assign(v.begin() + 2, v.begin() + 5);
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()), middle);

    aw::vector<int> ints;
    for (int i = 0; i < 8; ++i)
        ints.push_back(i * 10);
    // Eight ints fill the capacity. The new 60 lands at index 2 and the original shifts from index
    // 6 to 7.
    ints.insert(ints.begin() + 2, ints[6]);
    EXPECT_EQ(ints[2], 60);
    EXPECT_EQ(ints[7], 60);
}

TEST(awVector, NonRelocatableElementsMoveByTheirOwnOperations)
{
    void (*relocate)(void*, void*, int) = aw::vector<SelfPointing>::sTypeUtil.relocateRange;
    EXPECT_NE(relocate, nullptr);
    static_assert(aw::vector<int>::sTypeUtil.relocateRange == nullptr);
    static_assert(aw::vector<aw::Reference<aw::ReferenceCount>>::sTypeUtil.relocateRange == nullptr);
    static_assert(aw::vector<int>::sTypeUtil.destruct == nullptr);

    aw::vector<SelfPointing> v;
    for (int i = 0; i < 70; ++i)
        v.push_back(SelfPointing(i));
    v.insert(v.begin() + 3, SelfPointing(-1));
    v.erase(v.begin() + 10);
    v.erase(v.begin() + 20, v.begin() + 25);
    aw::vector<SelfPointing> w;
    w.swap(v);
    // Forces one more move of the elements after the swap, so the address check below covers both.
    w.reserve(500);
    for (SelfPointing const& e : w)
        ASSERT_EQ(e.self, &e);
    // Inserting -1 at index 3 puts value 3 at index 4. Value 9 then sat at index 10 and was
    // erased, which brings 10 there; the range erase starts at 20 and does not affect these
    // positions.
    EXPECT_EQ(w[3].value, -1);
    EXPECT_EQ(w[4].value, 3);
    EXPECT_EQ(w[10].value, 10);
}

TEST(awVector, EveryElementIsDestroyedOnce)
{
    LiveCounted::sm_live = 0;
    {
        aw::vector<LiveCounted> v;
        for (int i = 0; i < 50; ++i)
            v.push_back(LiveCounted(i));
        EXPECT_EQ(LiveCounted::sm_live, 50);
        v.insert(v.begin() + 5, LiveCounted(100));
        v.erase(v.begin());
        v.erase(v.begin() + 2, v.begin() + 12);
        v.eraseBack();
        // 50 + 1 - 1 - 10 - 1 leaves 39. Temporaries passed as arguments are gone by the end of
        // their statement and do not count.
        EXPECT_EQ(LiveCounted::sm_live, v.size());
        v.resize(60);
        EXPECT_EQ(LiveCounted::sm_live, 60);
        v.setSize(20);
        EXPECT_EQ(LiveCounted::sm_live, 20);
        aw::vector<LiveCounted> c(v);
        c.append(v);
        // v holds 20 and c holds 20 copied plus 20 appended.
        EXPECT_EQ(LiveCounted::sm_live, 60);
        c.assign(v.begin(), v.begin() + 4);
        EXPECT_EQ(LiveCounted::sm_live, 24);
        // The four elements c held must be destroyed and the 20 of v taken over without extra live
        // copies.
        c = std::move(v);
        EXPECT_EQ(LiveCounted::sm_live, 20);
        EXPECT_TRUE(v.empty());
        c.clear();
        EXPECT_EQ(LiveCounted::sm_live, 0);
        // Leaves one element behind, so the closing brace also tests destruction of a vector that
        // is not empty.
        c.push_back(LiveCounted(1));
    }
    EXPECT_EQ(LiveCounted::sm_live, 0);
}

TEST(awVector, InsertEraseAndSearchKeepOrder)
{
    aw::vector<int> v{1, 2, 3, 4, 5};
    EXPECT_EQ(*v.insert(v.begin() + 2, 9), 9);
    EXPECT_EQ(*v.insert(v.end(), 7), 7);
    EXPECT_EQ(v, (aw::vector<int>{1, 2, 9, 3, 4, 5, 7}));
    // erase answers the position of the element that followed the erased one, here the 3 that
    // moved into the place of 9.
    int* after = v.erase(v.begin() + 2);
    EXPECT_EQ(*after, 3);
    v.erase(v.begin(), v.begin() + 2);
    EXPECT_EQ(v, (aw::vector<int>{3, 4, 5, 7}));
    EXPECT_EQ(v.indexOf(5), 2);
    EXPECT_EQ(v.indexOf(6), -1);
    EXPECT_TRUE(v.contains(7));
    EXPECT_EQ(v.find(8), v.end());
    int sum = 0;
    for (int x : v)
        sum += x;
    EXPECT_EQ(sum, 19);
    EXPECT_EQ(*v.rbegin(), 7);
    v.pop_back();
    EXPECT_EQ(v.back(), 5);
    EXPECT_EQ(v.front(), 3);

    aw::vector<int> other{8};
    v.swap(other);
    EXPECT_EQ(v.size(), 1);
    EXPECT_EQ(other.size(), 3);
}

TEST(awVector, PointerElementsStoreThePointerItself)
{
    int a = 1, b = 2;
    aw::vector<int*> v;
    // The untyped core must store the address passed in, not the int found there.
    v.impl().appendAndAssignPtr(&a);
    v.push_back(&b);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0], &a);
    EXPECT_EQ(v[1], &b);
}

TEST(awVector, MoveOnlyElements)
{
    static_assert(!std::is_copy_constructible_v<aw::vector<std::unique_ptr<int>>>);
    aw::vector<std::unique_ptr<int>> v;
    for (int i = 0; i < 40; ++i)
        v.push_back(std::make_unique<int>(i));
    v.emplace_back(new int(40));
    v.insert(v.begin(), std::make_unique<int>(-1));
    // Removes the 0 that the insert of -1 pushed to index 1, leaving -1, 1, 2 and so on up to 40.
    v.erase(v.begin() + 1);
    EXPECT_EQ(v.size(), 41);
    EXPECT_EQ(*v[0], -1);
    EXPECT_EQ(*v[1], 1);
    EXPECT_EQ(*v.back(), 40);
    aw::vector<std::unique_ptr<int>> w(std::move(v));
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(w.size(), 41);
}
