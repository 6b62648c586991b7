/*
 * Tests aw::map and aw::set, and through impl() the red-black tree and node pool beneath them. The
 * main test applies the same random operations to an aw::map and a std::map and compares results
 * as it goes; others cover hints, bounds, copies, pool reuse and failed insertions. verify()
 * checks the tree's structure separately from its contents, since a damaged tree may still list
 * the right pairs. Tracked, CountedTreeKey and ThrowingTreeValue make object lifetimes visible
 * through counters and a switchable exception.
 */
#include "awMap.h"
#include "awReference.h"
#include "awSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Orders keys by their text instead of their address. A map using it holds bare pointers, so the
// character arrays must outlive the map and keep their text.
struct CStringLess {
    bool operator()(char const* a, char const* b) const { return std::strcmp(a, b) < 0; }
};

// Adds one to the caller's counter on destruction, so that counter has to outlive the object.
struct Tracked : aw::ReferenceCount {
    explicit Tracked(int* deaths) : m_deaths(deaths) {}
    ~Tracked() override { ++*m_deaths; }
    int* m_deaths;
};

template <class M>
std::vector<std::pair<int, int>> pairsOf(M const& m)
{
    std::vector<std::pair<int, int>> out;
    for (auto const& kv : m)
        out.emplace_back(kv.first, kv.second);
    return out;
}

} // namespace

TEST(awRBTree, RandomInsertsAndErasesMatchStdMap)
{
    aw::map<int, int> m;
    std::map<int, int> ref;
    // A fixed seed repeats the same sequence of operations in each run, so a failing step can be
    // reproduced.
    std::mt19937 rng(12345);
    for (int step = 0; step < 100000; ++step) {
        int key = static_cast<int>(rng() % 5000);
        // Half of the steps insert, a quarter erase by key, and a quarter look the key up and
        // erase through the iterator if it is found.
        switch (rng() % 4) {
        case 0:
        case 1: {
            auto r = m.insert(key, step);
            auto s = ref.insert({key, step});
            ASSERT_EQ(r.second, s.second);
            ASSERT_EQ(r.first->first, key);
            // For a duplicate key both maps must still hold the step of the first insertion, so an
            // insert that overwrote the value would fail here.
            ASSERT_EQ(r.first->second, s.first->second);
            break;
        }
        case 2:
            ASSERT_EQ(m.erase(key), static_cast<int>(ref.erase(key)));
            break;
        default: {
            auto it = m.find(key);
            auto rt = ref.find(key);
            ASSERT_EQ(it == m.end(), rt == ref.end());
            if (rt != ref.end()) {
                // Erasing by iterator returns the successor, which must stay valid after the tree
                // has been rebalanced.
                auto next = m.erase(it);
                auto rnext = ref.erase(rt);
                ASSERT_EQ(next == m.end(), rnext == ref.end());
                if (rnext != ref.end()) {
                    ASSERT_EQ(next->first, rnext->first);
                }
            }
            break;
        }
        }
        ASSERT_EQ(m.size(), static_cast<int>(ref.size()));
        // The structure is checked at steps 0, 5000 and so on up to 95000, while the size is
        // compared at each step.
        if (step % 5000 == 0) {
            ASSERT_TRUE(m.impl().verify()) << "step " << step;
        }
    }
    ASSERT_TRUE(m.impl().verify());
    EXPECT_EQ(pairsOf(m), (std::vector<std::pair<int, int>>(ref.begin(), ref.end())));
    // The walk backwards from the end gives the same nodes in reverse.
    auto rit = ref.rbegin();
    for (auto it = m.rbegin(); it != m.rend(); ++it, ++rit)
        ASSERT_EQ(it->first, rit->first);
    // The loop walks the reference map, so erasing from m does not disturb the iterator in use.
    for (auto const& [k, v] : ref) {
        ASSERT_EQ(m.erase(k), 1);
        (void)v;
    }
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(m.impl().verify());
}

TEST(awRBTree, DuplicateInsertReturnsTheExistingNode)
{
    aw::map<std::string, int> m;
    auto first = m.insert("apple", 1);
    EXPECT_TRUE(first.second);
    m.insert("banana", 2);
    auto again = m.insert("apple", 99);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.first->second, 1);
    EXPECT_EQ(m.size(), 2);

    bool inserted = true;
    std::string key = "banana";
    // The untyped layer takes the key by address. The null value does no harm here because the key
    // exists and no new node is filled; inserted starts as true so that false proves it was
    // written.
    aw::RBTreeImpl::Node* n = m.impl().insertNodeUnique(&key, nullptr, &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(n, m.find("banana").node());
    EXPECT_EQ(m.size(), 2);
}

TEST(awRBTree, GetValuePtrInsertsDefaultOnlyWhenAbsent)
{
    aw::map<int, std::string> m;
    m.insert(1, "one");
    std::string* v = m.getValuePtr(2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, "");
    EXPECT_EQ(m.size(), 2);
    *v = "two";
    EXPECT_EQ(*m.getValuePtr(1), "one");
    // The text written through v is found again, so getValuePtr gave the address of the stored
    // value and not of a copy.
    EXPECT_EQ(m[2], "two");
    EXPECT_EQ(m.size(), 2);
    m[3] += "three";
    EXPECT_EQ(m.size(), 3);
    EXPECT_EQ(*m.findValue(3), "three");
    // Unlike indexing, findValue reports a missing key as null and leaves the size at 3.
    EXPECT_EQ(m.findValue(4), nullptr);
    EXPECT_EQ(m.size(), 3);
}

TEST(awRBTree, EraseNodesMatchingCountsErasedNodes)
{
    aw::map<int, int> m;
    int absent = 6, present = 5;
    EXPECT_EQ(m.impl().eraseNodesMatching(&absent), 0); // empty tree
    EXPECT_EQ(m.erase(5), 0);
    m.insert(5, 50);
    // The sole key is 5 and the search is for 6, so a search that stops at the nearest node must
    // still see that it does not match.
    EXPECT_EQ(m.impl().eraseNodesMatching(&absent), 0);
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(m.impl().eraseNodesMatching(&present), 1);
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
}

TEST(awRBTree, HintedInsertAcceptsGoodHintsAndSurvivesBadOnes)
{
    aw::map<int, int> m;
    // The keys rise, so end() is the correct hint for each of these insertions.
    for (int i = 0; i < 1000; ++i)
        m.insert(m.end(), i * 2, i);
    EXPECT_TRUE(m.impl().verify());
    std::mt19937 rng(3);
    std::map<int, int> ref;
    for (auto const& kv : m)
        ref[kv.first] = kv.second;
    for (int i = 0; i < 3000; ++i) {
        int key = static_cast<int>(rng() % 3000);
        // The hint comes from a second random number unrelated to the key, so it is often the
        // wrong place. A hint may affect the speed of an insertion, but not where the key ends up.
        auto hint = m.lower_bound(static_cast<int>(rng() % 3000));
        auto it = m.insert(hint, key, -i);
        ref.insert({key, -i});
        ASSERT_EQ(it->first, key);
        // The hinted insert returns no flag, so the value shows whether an existing pair was kept.
        ASSERT_EQ(it->second, ref[key]);
    }
    EXPECT_TRUE(m.impl().verify());
    EXPECT_EQ(pairsOf(m), (std::vector<std::pair<int, int>>(ref.begin(), ref.end())));
}

TEST(awRBTree, BoundsAndFind)
{
    aw::map<int, int> m;
    for (int k : {10, 20, 30})
        m[k] = k;
    // lower_bound gives the first key not less than the argument and upper_bound the first one
    // greater, so for 20 they give 20 and 30, while for the absent 21 lower_bound gives 30.
    EXPECT_EQ(m.lower_bound(20)->first, 20);
    EXPECT_EQ(m.upper_bound(20)->first, 30);
    EXPECT_EQ(m.lower_bound(21)->first, 30);
    EXPECT_EQ(m.lower_bound(31), m.end());
    EXPECT_EQ(m.find(25), m.end());
    EXPECT_EQ(m.count(30), 1);
    EXPECT_FALSE(m.contains(5));
    auto end = m.end();
    --end;
    EXPECT_EQ(end->first, 30);
    auto const& cm = m;
    EXPECT_EQ(cm.find(10)->second, 10);
}

TEST(awRBTree, CopyMoveAndSwapKeepHeadersConsistent)
{
    aw::map<int, std::string> a;
    for (int i = 0; i < 50; ++i)
        a[i] = std::to_string(i);
    aw::map<int, std::string> b(a);
    EXPECT_TRUE(b == a);
    EXPECT_TRUE(b.impl().verify());
    b = b;
    EXPECT_EQ(b.size(), 50);
    aw::map<int, std::string> c;
    c[100] = "x";
    c = a;
    EXPECT_TRUE(c == a);
    EXPECT_FALSE(c.contains(100));

    aw::map<int, std::string> empty;
    // Swapping with an empty tree is the delicate case: one side receives nodes that were tied to
    // the other header, and the other must become a proper empty tree.
    a.swap(empty);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
    EXPECT_TRUE(a.impl().verify());
    EXPECT_TRUE(empty.impl().verify());
    EXPECT_EQ(empty.size(), 50);
    // Changing both trees after the swap shows that they can still be modified, not just read.
    a[7] = "seven";
    empty.erase(3);
    EXPECT_TRUE(a.impl().verify());
    EXPECT_TRUE(empty.impl().verify());

    aw::map<int, std::string> moved(std::move(empty));
    // Fifty entries less the erased key 3.
    EXPECT_EQ(moved.size(), 49);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(moved.impl().verify());
    EXPECT_TRUE(empty.impl().verify());
    empty = std::move(moved);
    EXPECT_EQ(empty.size(), 49);
    EXPECT_EQ(empty.begin()->second, "0");
}

TEST(awRBTree, ClearedTreeReusesItsPool)
{
    aw::map<int, int> m;
    for (int i = 0; i < 95; ++i)
        m[i] = i;
    int chunks = m.impl().pool().numChunks();
    EXPECT_EQ(chunks, 10); // 10 nodes per chunk
    m.clear();
    EXPECT_TRUE(m.empty());
    // The ten chunks have room for 100 nodes, but 95 are reported free: the nodes that were used
    // and returned, without the five slots that were not handed out.
    EXPECT_EQ(m.impl().pool().numFree(), 95);
    // Other keys but the same number of nodes, so the free ones suffice and the chunk count must
    // not change.
    for (int i = 0; i < 95; ++i)
        m[i * 3] = i;
    EXPECT_EQ(m.impl().pool().numChunks(), chunks);
    EXPECT_TRUE(m.impl().verify());
}

TEST(awRBTree, CustomOrderAndReferenceKeys)
{
    char one[] = "one", two[] = "two", alpha[] = "alpha";
    aw::map<char const*, bool, CStringLess> categories;
    categories[two] = true;
    categories[one] = false;
    categories[alpha] = true;
    std::vector<std::string> order;
    for (auto const& kv : categories)
        order.push_back(kv.first);
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "one", "two"}));
    char lookup[] = "one";
    EXPECT_NE(categories.find(lookup), categories.end()); // by text, not by pointer

    int deaths = 0;
    {
        aw::map<aw::Reference<Tracked>, int> byObject;
        std::vector<Tracked*> raw;
        for (int i = 0; i < 5; ++i) {
            aw::Reference<Tracked> r(new Tracked(&deaths));
            raw.push_back(r.get());
            // The local reference ends with this round of the loop, so from then on the key stored
            // in the map is what keeps the object alive.
            byObject[r] = i;
        }
        EXPECT_EQ(deaths, 0);
        // Reference keys are expected in the order of their objects' addresses, so the sorted raw
        // pointers give the expected walk.
        std::sort(raw.begin(), raw.end());
        auto it = byObject.begin();
        for (Tracked* p : raw)
            EXPECT_EQ((it++)->first.get(), p);
        // The temporary raises the count to 2. Erasing drops the map's share, and the object dies
        // with the temporary at the end of the statement, before the next check.
        byObject.erase(aw::Reference<Tracked>(raw[0]));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 5);
}

TEST(awSet, OrderedUniqueKeys)
{
    aw::set<int> s{5, 1, 3, 1, 5};
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(s.insert(3).second);
    EXPECT_TRUE(s.insert(4).second);
    EXPECT_EQ(s.erase(1), 1);
    EXPECT_EQ(s.erase(1), 0);
    EXPECT_EQ(*s.lower_bound(2), 3);
    EXPECT_TRUE(s.contains(4));
    auto it = s.erase(s.find(3));
    EXPECT_EQ(*it, 4);
    EXPECT_EQ(*s.rbegin(), 5);

    aw::set<void const*> pointers;
    int a = 0;
    pointers.insert(&a);
    EXPECT_TRUE(pointers.contains(&a));
}

TEST(awRBTree, ValuesWithoutDefaultConstructor)
{
    // The map must compile and work for such a value as long as no operation that needs a default,
    // such as indexing, is used.
    struct NoDefault {
        explicit NoDefault(int v) : value(v) {}
        int value;
    };
    aw::map<int, NoDefault> m;
    m.insert(2, NoDefault(20));
    m.insert(1, NoDefault(10));
    EXPECT_EQ(m.begin()->second.value, 10);
    EXPECT_EQ(m.findValue(2)->value, 20);
    aw::map<int, NoDefault> copy(m);
    EXPECT_EQ(copy.size(), 2);
}

namespace {

// A key that counts its live copies, and a value whose copy throws on request: an insertion
// that fails half-way must leave no key alive and no node taken from the pool.
struct CountedTreeKey {
    explicit CountedTreeKey(int v) : value(v) { ++sLive; }
    CountedTreeKey(CountedTreeKey const& o) : value(o.value) { ++sLive; }
    ~CountedTreeKey() { --sLive; }
    bool operator<(CountedTreeKey const& o) const { return value < o.value; }
    int value;
    static inline int sLive = 0;
};

struct ThrowingTreeValue {
    ThrowingTreeValue() = default;
    ThrowingTreeValue(ThrowingTreeValue const&)
    {
        // Default construction does not throw, so a test can build the argument and have just the
        // copying of it fail.
        if (sThrow)
            throw std::runtime_error("copy refused");
    }
    static inline bool sThrow = false;
};

} // namespace

TEST(awRBTree, FailedValueCopyLeavesNoKeyOrNodeBehind)
{
    {
        aw::map<CountedTreeKey, ThrowingTreeValue> m;
        m.insert(CountedTreeKey(1), ThrowingTreeValue());
        // The temporary key of the line above is gone by now, so this counts what the map itself
        // keeps for key 1.
        const int liveBefore = CountedTreeKey::sLive;
        const int nodesBefore = m.impl().pool().numAllocated();

        ThrowingTreeValue::sThrow = true;
        EXPECT_THROW(m.insert(CountedTreeKey(2), ThrowingTreeValue()), std::runtime_error);
        // EXPECT_THROW catches the exception, so this line is reached and later copies work again.
        ThrowingTreeValue::sThrow = false;

        EXPECT_EQ(CountedTreeKey::sLive, liveBefore);
        EXPECT_EQ(m.impl().pool().numAllocated(), nodesBefore);
        EXPECT_EQ(m.size(), 1);
        EXPECT_TRUE(m.impl().verify());
        m[CountedTreeKey(3)];   // a default value after the failure still works
        EXPECT_EQ(m.size(), 2);
    }
    // The map ended with the inner block, so a key still counted here would have leaked.
    EXPECT_EQ(CountedTreeKey::sLive, 0);
}
