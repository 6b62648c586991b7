/*
 * Checks how the block pool rounds sizes, aligns blocks and reuses freed blocks before it takes
 * another chunk.
 */
#include "awBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(awBlockAllocator, SizesAreRaisedAndAligned)
{
    // Blocks smaller than a pointer are raised to its size, 24 is rounded up to 32 at alignment
    // 16, and zero blocks per chunk become one.
    const struct {
        int block, perChunk, alignment;
        int expectBlock, expectPerChunk;
    } cases[] = {
        {1, 10, 1, static_cast<int>(sizeof(void*)), 10},
        {4, 10, 4, static_cast<int>(sizeof(void*)), 10},
        {24, 10, 8, 24, 10},
        {24, 10, 16, 32, 10},
        {40, 0, 8, 40, 1},
        {17, 3, 3, 32, 3}, // an alignment that is no power of two means the default
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.block);
        aw::BlockAllocator pool(c.block, c.perChunk, c.alignment);
        EXPECT_EQ(pool.blockSize(), c.expectBlock);
        EXPECT_EQ(pool.blocksPerChunk(), c.expectPerChunk);
        EXPECT_GE(pool.chunkSize(), static_cast<std::size_t>(c.expectBlock) * c.expectPerChunk + 2 * sizeof(void*) - 4);
        int align = c.alignment >= 8 && (c.alignment & (c.alignment - 1)) == 0 ? c.alignment : 16;
        // Overrides the value above: the requests of 1, 3 and 4 are checked at 8 bytes.
        if (c.alignment < 8)
            align = 8;
        // 25 blocks exceed the chunk capacities of the table (10, 1 and 3), so later chunks are
        // checked too.
        for (int i = 0; i < 25; ++i) {
            void* p = pool.alloc();
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
            std::memset(p, 0xab, pool.blockSize()); // the whole block is usable
        }
    }
}

TEST(awBlockAllocator, FreedBlocksAreReusedBeforeNewChunks)
{
    aw::BlockAllocator pool(48, 10);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(pool.alloc());
    EXPECT_EQ(pool.numChunks(), 1);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 10u);
    // Blocks of one chunk follow each other.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]), 48);

    pool.free(blocks[3]);
    pool.free(blocks[7]);
    pool.free(nullptr);
    // The null free must not count: two real frees, two free blocks.
    EXPECT_EQ(pool.numFree(), 2);
    EXPECT_EQ(pool.numAllocated(), 8);
    EXPECT_EQ(pool.alloc(), blocks[7]); // last freed, first reused
    EXPECT_EQ(pool.alloc(), blocks[3]);
    EXPECT_EQ(pool.numChunks(), 1);
    // Both freed blocks are in use again, so this request needs a second chunk.
    void* eleventh = pool.alloc();
    EXPECT_EQ(pool.numChunks(), 2);
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), eleventh), blocks.end());
    EXPECT_EQ(pool.numAllocated(), 11);
    // Blocks handed back are what numFree() counts; the second chunk's nine untouched blocks are
    // not included.
    EXPECT_EQ(pool.numFree(), 0);
}
