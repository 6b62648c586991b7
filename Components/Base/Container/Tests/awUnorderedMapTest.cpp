/*
 * Tests aw::unordered_map and the aw::HashTableImpl beneath it: bucket growth, lookup, erasure,
 * node reuse and ways for a key type to supply its hash. A hash comes either from an awHashValue
 * function beside the key type or from a specialisation of aw::hash, and both forms appear here. A
 * random run is compared with a std::map, and a counted key with a throwing value checks that a
 * failed insertion undoes its work.
 */
#include "awUnorderedMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace hashtest {

// A key type that supplies its hash through argument-dependent lookup.
struct Point {
    int x, y;
    bool operator==(Point const& o) const { return x == o.x && y == o.y; }
};
// Both coordinates go in as separate words in a fixed order. Points that compare equal give the
// same words and so the same hash, which the table relies on.
unsigned int awHashValue(Point const& p)
{
    unsigned int words[2] = {static_cast<unsigned int>(p.x), static_cast<unsigned int>(p.y)};
    return aw::hashfunction(words, 2);
}

// A key type whose hash is a specialisation of aw::hash, the way a string type supplies it.
struct Name {
    std::string text;
    bool operator==(Name const& o) const { return text == o.text; }
};

} // namespace hashtest

// The specialisation must come before the first use of a map keyed by Name, or the general
// template would already have been chosen.
template <>
struct aw::hash<hashtest::Name> {
    unsigned int operator()(hashtest::Name const& n) const
    {
        // Widens the characters one by one, because hashfunction takes wchar_t or 32-bit words and
        // not bytes.
        std::vector<wchar_t> wide(n.text.begin(), n.text.end());
        return aw::hashfunction(wide.data(), static_cast<int>(wide.size()));
    }
};

// The tests key some tables by std::string, hashed as its bytes widened to 32-bit words.
template <>
struct aw::hash<std::string> {
    unsigned int operator()(std::string const& s) const
    {
        std::vector<unsigned int> words(s.begin(), s.end());
        return aw::hashfunction(words.data(), static_cast<int>(words.size()));
    }
};

TEST(awUnorderedMap, BucketCountsFollowThePrimeList)
{
    aw::unordered_map<int, int> m;
    // A new map has no buckets; the first insertion creates them.
    EXPECT_EQ(m.bucket_count(), 0);
    std::vector<std::pair<int, int>> growth; // (size after insert, bucket count) at each change
    int last = 0;
    for (int i = 0; i < 800; ++i) {
        m.insert(i, i);
        // Notes the size just after an insertion changed the bucket count. Seven entries fit in 7
        // buckets, and the eighth moves the table to 13, so it grows when the entries would
        // outnumber the buckets.
        if (m.bucket_count() != last) {
            last = m.bucket_count();
            growth.emplace_back(m.size(), last);
        }
    }
    EXPECT_EQ(growth, (std::vector<std::pair<int, int>>{
                          {1, 7}, {8, 13}, {14, 29}, {30, 53}, {54, 97}, {98, 193}, {194, 389}, {390, 769}, {770, 1543}}));
    // A duplicate never grows the table, even when the count would.
    aw::unordered_map<int, int> full;
    for (int i = 0; i < 7; ++i)
        full[i] = i;
    EXPECT_EQ(full.bucket_count(), 7);
    EXPECT_EQ(full.find(3)->second, 3);
}

TEST(awUnorderedMap, NextPrimeTable)
{
    // The result is the smallest listed count not below the need: 7 stays 7, while 8 gives 13.
    // Needs beyond the largest entry, 1610612741, get that entry.
    const struct {
        std::uint32_t need;
        std::uint32_t buckets;
    } cases[] = {
        {0, 7}, {1, 7}, {7, 7}, {8, 13}, {14, 29}, {1543, 1543}, {1544, 3079},
        {805306458u, 1610612741u}, {1610612741u, 1610612741u}, {0xffffffffu, 1610612741u},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.need);
        EXPECT_EQ(aw::HashTableImpl::sNextPrime(c.need), c.buckets);
    }
    aw::unordered_map<int, int> m;
    // With at most half an entry per bucket, room for 7 entries takes 14 buckets; 13 is too few,
    // so the next count is 29.
    m.max_load_factor(0.5f);
    m.rehash(7); // needs 14 buckets
    EXPECT_EQ(m.bucket_count(), 29);
    m.rehash(3); // never shrinks
    EXPECT_EQ(m.bucket_count(), 29);
}

TEST(awUnorderedMap, DuplicateInsertReturnsTheExistingNode)
{
    aw::unordered_map<std::string, int> m;
    auto a = m.insert("cross", 1);
    EXPECT_TRUE(a.second);
    auto b = m.insert("cross", 2);
    EXPECT_FALSE(b.second);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(b.first->second, 1);
    EXPECT_EQ(m.size(), 1);

    std::string key = "cross";
    std::uint32_t h = aw::hash<std::string>()(key);
    bool inserted = true;
    // The caller supplies the hash here, and it must be the one the map computes for this key, or
    // the search would look in the wrong bucket. The key exists, so the null value is not used to
    // build a node.
    aw::HashTableImpl::Node* n = m.impl().insert_unique_noresize(h, &key, nullptr, &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(n, m.impl().findNode(h, &key));
    EXPECT_EQ(m.size(), 1);
}

TEST(awUnorderedMap, RandomOperationsMatchStdMap)
{
    aw::unordered_map<int, std::string> m;
    std::map<int, std::string> ref;
    std::mt19937 rng(99);
    for (int step = 0; step < 20000; ++step) {
        int key = static_cast<int>(rng() % 3000);
        switch (rng() % 3) {
        case 0: {
            auto r = m.insert(key, std::to_string(step));
            ASSERT_EQ(r.second, ref.insert({key, std::to_string(step)}).second);
            break;
        }
        case 1:
            ASSERT_EQ(m.erase(key), static_cast<int>(ref.erase(key)));
            break;
        default:
            // Appends to the stored text, or to the empty string that indexing inserts for a
            // missing key, so both cases are covered by one line.
            m[key] += "+";
            ref[key] += "+";
            break;
        }
        ASSERT_EQ(m.size(), static_cast<int>(ref.size()));
    }
    // The table's walk follows no key order, so the pairs are gathered in a sorted map before
    // comparing. A pair met twice would vanish in it, which the size check in the loop and the
    // erase count below make up for.
    std::map<int, std::string> seen;
    for (auto const& kv : m)
        seen.insert({kv.first, kv.second});
    EXPECT_EQ(seen, ref);
    for (auto const& [k, v] : ref) {
        std::string const* found = m.findValue(k);
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(*found, v);
    }
    // Erasing while iterating visits every node once.
    int erased = 0;
    for (auto it = m.begin(); it != m.end();) {
        // The successor comes from erase itself, because the erased node can no longer be used to
        // step on.
        it = m.erase(it);
        ++erased;
    }
    EXPECT_EQ(erased, static_cast<int>(ref.size()));
    EXPECT_TRUE(m.empty());
}

TEST(awUnorderedMap, IndexInsertsDefaultAndClearReusesNodes)
{
    aw::unordered_map<int, std::string> m;
    EXPECT_EQ(m.find(1), m.end()); // no buckets yet
    EXPECT_EQ(m.count(1), 0);
    EXPECT_EQ(m.erase(1), 0);
    EXPECT_EQ(m[4], "");
    EXPECT_EQ(m.size(), 1);
    m[4] = "four";
    EXPECT_EQ(m[4], "four");
    // Together with key 4 this makes 31 nodes, the same number as is inserted after the clear, so
    // the pool must manage without a new chunk.
    for (int i = 0; i < 30; ++i)
        m[i + 100] = std::string(1, 'x');
    int chunks = m.impl().pool().numChunks();
    int buckets = m.bucket_count();
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
    // Clearing drops the entries but keeps the bucket array for the next fill.
    EXPECT_EQ(m.bucket_count(), buckets);
    for (int i = 0; i < 31; ++i)
        m[i] = std::string(1, 'y');   // a literal here draws a false -Wrestrict from GCC 12 at -O2
    EXPECT_EQ(m.impl().pool().numChunks(), chunks);
}

TEST(awUnorderedMap, CopyMoveAndSwap)
{
    aw::unordered_map<std::string, std::string> a;
    for (int i = 0; i < 40; ++i)
        a[std::to_string(i)] = std::string(1, 'v').append(std::to_string(i));
    aw::unordered_map<std::string, std::string> b(a);
    EXPECT_EQ(b.size(), 40);
    EXPECT_EQ(*b.findValue("17"), "v17");
    b = b;
    EXPECT_EQ(b.size(), 40);
    aw::unordered_map<std::string, std::string> c(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.size(), 40);
    // The map that was moved from must be usable again, which an insertion shows.
    b["new"] = "n";
    c.swap(b);
    // After the swap c holds the single new entry and b has the forty that were moved out of it.
    EXPECT_EQ(c.size(), 1);
    EXPECT_EQ(*b.findValue("39"), "v39");
    // Assignment replaces the forty old entries instead of merging, so key 0 must be gone.
    a = c;
    EXPECT_EQ(a.size(), 1);
    EXPECT_EQ(a.findValue("0"), nullptr);
}

TEST(awUnorderedMap, KeyTypesSupplyTheirHash)
{
    aw::unordered_map<hashtest::Point, int> points;
    points[{1, 2}] = 12;
    points[{2, 1}] = 21;
    // The same coordinates in the other order are a separate key, so this entry must not have been
    // overwritten by 21.
    EXPECT_EQ(points[(hashtest::Point{1, 2})], 12);
    EXPECT_EQ(points.size(), 2);

    aw::unordered_map<hashtest::Name, int> names;
    names.insert(hashtest::Name{"arrow"}, 1);
    names.insert(hashtest::Name{"hand"}, 2);
    EXPECT_EQ(*names.findValue(hashtest::Name{"hand"}), 2);
    EXPECT_EQ(names.findValue(hashtest::Name{"cross"}), nullptr);

    aw::unordered_map<void*, int> pointers;
    int x = 0;
    pointers[&x] = 5;
    EXPECT_EQ(pointers[&x], 5);
}

namespace {

// As in the tree's test: a counted key and a value whose copy throws on request.
struct CountedHashKey {
    explicit CountedHashKey(int v) : value(v) { ++sLive; }
    CountedHashKey(CountedHashKey const& o) : value(o.value) { ++sLive; }
    ~CountedHashKey() { --sLive; }
    bool operator==(CountedHashKey const& o) const { return value == o.value; }
    int value;
    static inline int sLive = 0;
};
// Found by argument-dependent lookup, as for Point, so it has to stand in the same namespace as
// the key type.
unsigned int awHashValue(CountedHashKey const& k)
{
    return static_cast<unsigned int>(k.value);
}

struct ThrowingHashValue {
    ThrowingHashValue() = default;
    ThrowingHashValue(ThrowingHashValue const&)
    {
        // The flag affects copying alone; the default constructor still works while it is set, so
        // the argument of the failing insert can be built.
        if (sThrow)
            throw std::runtime_error("copy refused");
    }
    static inline bool sThrow = false;
};

} // namespace

TEST(awUnorderedMap, FailedValueCopyLeavesNoKeyOrNodeBehind)
{
    {
        aw::unordered_map<CountedHashKey, ThrowingHashValue> m;
        m.insert(CountedHashKey(1), ThrowingHashValue());
        // Taken once the temporaries of the first insertion are gone, so it counts the keys the
        // map holds.
        const int liveBefore = CountedHashKey::sLive;
        const int nodesBefore = m.impl().pool().numAllocated();

        ThrowingHashValue::sThrow = true;
        EXPECT_THROW(m.insert(CountedHashKey(2), ThrowingHashValue()), std::runtime_error);
        ThrowingHashValue::sThrow = false;

        EXPECT_EQ(CountedHashKey::sLive, liveBefore);
        // The node meant for key 2 must be back in the pool, or repeated failures would use up
        // memory.
        EXPECT_EQ(m.impl().pool().numAllocated(), nodesBefore);
        EXPECT_EQ(m.size(), 1);
        // The lookup shows that no half-built node was left linked in a bucket.
        EXPECT_EQ(m.find(CountedHashKey(2)), m.end());
        m[CountedHashKey(3)];
        EXPECT_EQ(m.size(), 2);
    }
    // With the map destroyed, a remaining count would mean a key whose destructor did not run.
    EXPECT_EQ(CountedHashKey::sLive, 0);
}
