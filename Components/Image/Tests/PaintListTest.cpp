/*
 * Checks how PaintList sizes its storage and keeps its elements in order while it is edited.
 * Expected capacities come from ListImpl_best_new_count, tested first by itself and then through
 * append, insert and the copy constructor. The randomised test applies the same edits to a
 * std::vector and compares the two after each step, and the death test covers indexes outside the
 * list.
 */
#include "PaintList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

TEST(PaintList, BestNewCountFollowsTheByteSizes)
{
    // Each byte size is 16 below a power of two. The count's bytes go to the next strictly larger
    // size, which is divided by the element size, rounding down: 3 x 100 = 300 goes to 496, giving
    // 4. Past the largest size, 67108848, the count comes back unchanged.
    const struct { int count; unsigned size; int expected; } cases[] = {
        {5, 4, 12},   // 20 bytes -> 48
        {12, 4, 28},  // 48 bytes is not larger than 48 -> 112
        {0, 4, 12},
        {5, 8, 6},    // pointers: 40 bytes -> 48
        {6, 8, 14},   // 48 -> 112
        {47, 1, 48},
        {48, 1, 112},
        {111, 1, 112},
        {112, 1, 240},
        {1, 100, 1},  // 100 -> 112 / 100
        {3, 100, 4},  // 300 -> 496 / 100
        {1000000, 67, 1001624},          // 67000000 -> 67108848 / 67
        {1000000, 68, 1000000},          // 68000000 bytes: past the largest size
        {16777212, 4, 16777212},         // exactly 67108848 bytes
        {16777211, 4, 16777212},         // 67108844 -> 67108848 / 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.size);
        EXPECT_EQ(ListImpl_best_new_count(c.count, c.size), c.expected);
    }
}

TEST(PaintList, GrowsThroughTheByteSizes)
{
    PaintList<void*> list;
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i) {
        list.append(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1)));
        if (capacities.empty() || capacities.back() != list.getCapacity())
            capacities.push_back(list.getCapacity());
    }
    // 8-byte elements: (48 - 16 .. ) 48, 112, 240, 496, 1008, 2032 bytes.
    EXPECT_EQ(capacities, (std::vector<int>{6, 14, 30, 62, 126, 254}));
    // The elements must have survived every move to a larger block.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(list[i], reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1)));
}

TEST(PaintList, InsertAtFrontReversesAndOutOfRangeInsertsNothing)
{
    PaintList<int> list;
    list.insert(0, 1);
    list.insert(0, 2);
    list.insert(0, 3);
    ASSERT_EQ(list.getCount(), 3);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 1);
    list.insert(5, 9);
    list.insert(-1, 9);
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_EQ(list.find(9), -1);
    // find gives an index, not a value: 2 sits at index 1 of 3, 2, 1.
    EXPECT_EQ(list.find(2), 1);

    // A full list grows even when the position is out of range.
    PaintList<int> full(1);
    full.append(4);
    EXPECT_EQ(full.getCapacity(), 1);
    full.insert(7, 5);
    EXPECT_EQ(full.getCount(), 1);
    // Room is sought for two elements though none was added: 8 bytes go to 48, so 12 ints.
    EXPECT_EQ(full.getCapacity(), ListImpl_best_new_count(2, sizeof(int)));
}

TEST(PaintList, GapEditsMatchAPlainArray)
{
    // Random insertions and removals at clustered and scattered places, checked element by
    // element against a std::vector after every step.
    std::mt19937 rng(12345);
    PaintList<int> list;
    std::vector<int> ref;
    // Every inserted value is different, so a misplaced element cannot pass for its neighbour.
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(ref.size());
        const bool insert = n == 0 || rng() % 3 != 0;
        // Half the edits go near the previous one, as runs of typing would.
        int p = (rng() % 2) ? static_cast<int>(rng() % static_cast<unsigned>(n + 1)) : std::min(n, list.getGap());
        if (insert) {
            list.insert(p, next);
            ref.insert(ref.begin() + p, next);
            ++next;
        } else {
            // Position n is valid for insertion but not for removal. Here n is at least 1, because
            // an empty list always inserts.
            if (p == n)
                p = n - 1;
            list.remove(p);
            ref.erase(ref.begin() + p);
        }
        ASSERT_EQ(list.getCount(), static_cast<int>(ref.size()));
        for (int i = 0; i < list.getCount(); ++i)
            ASSERT_EQ(list[i], ref[static_cast<std::size_t>(i)]) << "step " << step << " index " << i;
    }

    PaintList<int> copy(list);
    ASSERT_EQ(copy.getCount(), list.getCount());
    for (int i = 0; i < copy.getCount(); ++i)
        EXPECT_EQ(copy[i], list[i]);
    // The copy's capacity follows from the element count, not from the capacity the source had
    // grown to.
    EXPECT_EQ(copy.getCapacity(), ListImpl_best_new_count(list.getCount(), sizeof(int)));
}

TEST(PaintListDeathTest, IndexOutOfRangeEndsTheProcess)
{
    PaintList<int> list;
    list.append(1);
    // EXPECT_DEATH runs the statement in a child process, so the list here stays usable for the
    // second check. Index 1 equals the count, the first index past the end.
    EXPECT_DEATH((void)list[1], "internal error: list index 1 out of range");
    EXPECT_DEATH(list.remove(-1), "internal error: list index -1 out of range");
}
