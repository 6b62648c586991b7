#include "PCoreChunkBlockAllocator.h"
#include "PCoreMemBlockAllocator.h"
#include "PCoreMemMgr.h"
#include "PCoreMemMgrTestUtil.h"
#include "PCoreTinyBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr unsigned long kBlockTestBlock = 2097152;
constexpr unsigned long kBlockTestPage = 65536;

// A 2 MB block from the system, page-aligned like the manager's blocks.
struct BlockTestBuffer {
    BlockTestBuffer() : data(static_cast<char*>(std::aligned_alloc(4096, kBlockTestBlock))) {}
    ~BlockTestBuffer() { std::free(data); }
    char* data;
};

}  // namespace

TEST(PCoreMemBlockAllocator, ServesEveryElementOnceThenReportsFull)
{
    BlockTestBuffer buffer;
    PCoreMemBlockAllocator a(buffer.data, kBlockTestBlock, kBlockTestPage);
    ASSERT_EQ(a.elementCount(), 32);
    EXPECT_EQ(a.numFreed(), 32);
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        // Untouched elements are served in address order.
        EXPECT_EQ(a.alloc(), buffer.data + k * kBlockTestPage);
    }
    EXPECT_EQ(a.alloc(), nullptr);
    EXPECT_TRUE(a.isFull());
    EXPECT_EQ(a.numAllocated(), 32);
    EXPECT_EQ(a.numFreed(), 0);
}

TEST(PCoreMemBlockAllocator, ReusesFreedElementsFirstAndRefusesForeignAddresses)
{
    BlockTestBuffer buffer;
    PCoreMemBlockAllocator a(buffer.data, kBlockTestBlock, kBlockTestPage);
    void* first = a.alloc();
    void* second = a.alloc();
    void* third = a.alloc();
    ASSERT_TRUE(a.free(first));
    ASSERT_TRUE(a.free(third));
    EXPECT_EQ(a.numAllocated(), 1);
    EXPECT_EQ(a.numFreed(), 31);
    // Last freed, first served; then the untouched rest of the block.
    EXPECT_EQ(a.alloc(), third);
    EXPECT_EQ(a.alloc(), first);
    EXPECT_EQ(a.alloc(), buffer.data + 3 * kBlockTestPage);
    (void)second;

    int outside = 0;
    void* const foreign[] = {nullptr, &outside, buffer.data - 1, buffer.data + kBlockTestBlock};
    for (void* p : foreign) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(a.isInside(p));
        EXPECT_FALSE(a.free(p));
    }
    EXPECT_EQ(a.numAllocated(), 4);
}

TEST(PCoreMemBlockAllocator, FreezingHandsOutTheWholeBlockAndThawingFreesEverything)
{
    BlockTestBuffer buffer;
    PCoreMemBlockAllocator a(buffer.data, kBlockTestBlock, kBlockTestPage);
    for (int k = 0; k < 5; ++k)
        ASSERT_NE(a.alloc(), nullptr);

    a.setFrozen(true);
    EXPECT_TRUE(a.frozen());
    EXPECT_TRUE(a.frozenAlloc());
    EXPECT_EQ(a.numFreed(), 0);
    EXPECT_EQ(a.numAllocated(), 0);
    EXPECT_EQ(a.alloc(), nullptr);

    a.setFrozen(false);
    EXPECT_FALSE(a.frozen());
    EXPECT_FALSE(a.frozenAlloc());
    EXPECT_EQ(a.numFreed(), 32);
    EXPECT_EQ(a.numAllocated(), 0);
    std::set<void*> served;
    while (void* p = a.alloc())
        served.insert(p);
    EXPECT_EQ(served.size(), 32u);
}

// An element is known to read as zero only while nothing has written it since the block came
// from the system: served from the untouched tail once, never again after a free, a thaw or a
// rebuilt list, and again after the block's memory went back to the system.
TEST(PCoreMemBlockAllocator, OnlyElementsNeverServedSinceTheBlockCameFromTheSystemAreZero)
{
    BlockTestBuffer buffer;
    PCoreMemBlockAllocator a(buffer.data, kBlockTestBlock, kBlockTestPage);
    bool zero = false;
    void* first = a.allocNotingZero(zero);
    EXPECT_TRUE(zero);
    void* second = a.allocNotingZero(zero);
    EXPECT_TRUE(zero);
    EXPECT_TRUE(a.free(first));
    EXPECT_EQ(a.allocNotingZero(zero), first);
    EXPECT_FALSE(zero) << "a freed element was written";
    EXPECT_TRUE(a.free(first));
    EXPECT_TRUE(a.free(second));

    a.initFreeElements(); // the list rebuilt: the tail starts at the first element again
    EXPECT_EQ(a.allocNotingZero(zero), first);
    EXPECT_FALSE(zero);
    EXPECT_EQ(a.allocNotingZero(zero), second);
    EXPECT_FALSE(zero);
    EXPECT_NE(a.allocNotingZero(zero), nullptr);
    EXPECT_TRUE(zero) << "the third element was never served";

    a.setFrozen(true); // the whole block handed out as one piece
    a.setFrozen(false);
    int zeros = 0, served = 0;
    while (a.allocNotingZero(zero)) {
        ++served;
        zeros += zero ? 1 : 0;
    }
    EXPECT_EQ(served, 32);
    EXPECT_EQ(zeros, 0);

    a.forgetContents(); // the memory went back to the system
    EXPECT_EQ(a.allocNotingZero(zero), first);
    EXPECT_TRUE(zero);
}

TEST(PCoreMemBlockAllocator, ElementsHoldAtLeastTheFreeListLink)
{
    BlockTestBuffer buffer;
    PCoreMemBlockAllocator a(buffer.data, 64, 1);
    EXPECT_EQ(a.elementSize(), sizeof(void*));
    EXPECT_EQ(a.elementCount(), static_cast<int>(64 / sizeof(void*)));
    void* p = a.alloc();
    void* q = a.alloc();
    ASSERT_TRUE(a.free(p));
    ASSERT_TRUE(a.free(q));
    EXPECT_EQ(a.alloc(), q);
    EXPECT_EQ(a.alloc(), p);
}

TEST(PCoreMemBlockAllocator, BlockEndingAtTheTopOfTheAddressSpaceHoldsEverythingAboveItsStart)
{
    // Never dereferenced: an allocator touches its block only to serve and free elements.
    auto* const top = reinterpret_cast<void*>(UINTPTR_MAX - 99);
    PCoreMemBlockAllocator a(top, 1000, 16);
    EXPECT_TRUE(a.isInside(top));
    EXPECT_TRUE(a.isInside(reinterpret_cast<void*>(UINTPTR_MAX)));
    EXPECT_FALSE(a.isInside(reinterpret_cast<void*>(UINTPTR_MAX - 100)));
}

// The tiny allocators take their blocks from the memory manager, started in a fresh process.
constexpr unsigned long kBlockTestElement = 4096;
constexpr int kBlockTestPerBlock = static_cast<int>(kBlockTestBlock / kBlockTestElement);

TEST(PCoreTinyBlockAllocator, GivesItsBlockBackWhenEmptyAndFetchesOneAgain)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        PCoreTinyBlockAllocator tiny(kBlockTestBlock, kBlockTestElement);
        EXPECT_EQ(tiny.dataPtr(), nullptr);
        void* p = tiny.alloc();
        ASSERT_NE(p, nullptr);
        void* const block = tiny.dataPtr();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(tiny.numAllocated(), 1);
        EXPECT_EQ(tiny.numFreed(), kBlockTestPerBlock - 1);
        // The manager handed the block out whole.
        EXPECT_EQ(PCoreMemMgr::findOwner(block).kind, PCoreMemMgr::eWholeBlock);

        ASSERT_TRUE(tiny.free(p));
        EXPECT_EQ(tiny.dataPtr(), nullptr);
        EXPECT_EQ(tiny.numAllocated(), 0);
        EXPECT_NE(PCoreMemMgr::findOwner(block).kind, PCoreMemMgr::eWholeBlock);

        void* again = tiny.alloc();
        ASSERT_NE(again, nullptr);
        EXPECT_NE(tiny.dataPtr(), nullptr);
        EXPECT_TRUE(tiny.free(again));
    });
}

TEST(PCoreTinyBlockAllocator, ChainGrowsByBlocksAndMovesBlocklessAllocatorsToTheEnd)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        PCoreTinyBlockAllocator tiny(kBlockTestBlock, kBlockTestElement);
        tiny.setHeader(true);
        std::vector<void*> elements;
        for (int k = 0; k < 3 * kBlockTestPerBlock; ++k) {
            void* p = tiny.alloc();
            ASSERT_NE(p, nullptr);
            elements.push_back(p);
        }
        PCoreTinyBlockAllocator const* second = tiny.next();
        ASSERT_NE(second, nullptr);
        PCoreTinyBlockAllocator const* third = second->next();
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->next(), nullptr);
        for (void* p : elements)
            EXPECT_TRUE(tiny.isInside(p));

        // Emptying the middle block gives it back and moves its allocator behind the third.
        for (int k = kBlockTestPerBlock; k < 2 * kBlockTestPerBlock; ++k)
            ASSERT_TRUE(tiny.free(elements[static_cast<std::size_t>(k)]));
        EXPECT_EQ(second->dataPtr(), nullptr);
        EXPECT_EQ(tiny.next(), third);
        EXPECT_EQ(third->next(), second);
        EXPECT_EQ(second->next(), nullptr);

        // The header keeps its block when it empties.
        for (int k = 0; k < kBlockTestPerBlock; ++k)
            ASSERT_TRUE(tiny.free(elements[static_cast<std::size_t>(k)]));
        EXPECT_NE(tiny.dataPtr(), nullptr);
        EXPECT_EQ(tiny.numAllocated(), 0);

        int outside = 0;
        EXPECT_FALSE(tiny.isInside(&outside));
        EXPECT_FALSE(tiny.free(&outside));
        for (int k = 2 * kBlockTestPerBlock; k < 3 * kBlockTestPerBlock; ++k)
            ASSERT_TRUE(tiny.free(elements[static_cast<std::size_t>(k)]));
        EXPECT_EQ(third->dataPtr(), nullptr);
    });
}

TEST(PCoreChunkBlockAllocator, ReusesFreedRecordsBeforeOpeningAChunk)
{
    // Chunks are never given back, so the pools stay reachable for the leak checker.
    static auto* const kept = new std::vector<PCoreChunkBlockAllocator*>;
    auto* pool = new PCoreChunkBlockAllocator(100, 64);
    kept->push_back(pool);

    // 100 bytes rounded up to 16-byte alignment; a chunk has its header, then 64 records.
    EXPECT_EQ(pool->elementSize(), 112u);
    EXPECT_EQ(pool->chunkSize(), 64u * 112u + 16u);
    EXPECT_EQ(pool->totalSize(), 0u);

    std::vector<char*> records;
    for (int k = 0; k < 64; ++k) {
        auto* p = static_cast<char*>(pool->alloc());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        if (!records.empty()) {
            EXPECT_EQ(p - records.back(), 112);
        }
        records.push_back(p);
    }
    EXPECT_EQ(pool->totalSize(), pool->chunkSize());
    EXPECT_EQ(pool->numAllocated(), 64);

    EXPECT_TRUE(pool->free(records[10]));
    EXPECT_TRUE(pool->free(records[20]));
    EXPECT_EQ(pool->numFreed(), 2);
    EXPECT_EQ(pool->alloc(), records[20]);
    EXPECT_EQ(pool->alloc(), records[10]);
    EXPECT_EQ(pool->totalSize(), pool->chunkSize());

    void* opened = pool->alloc();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(pool->totalSize(), 2 * pool->chunkSize());
    EXPECT_EQ(pool->numAllocated(), 65);
}
