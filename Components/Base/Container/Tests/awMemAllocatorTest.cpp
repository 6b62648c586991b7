/*
 * Checks that awMemAllocator passes requests to installed hooks and otherwise uses the system
 * allocator, and that awMemBlock goes through the same route. The three hook functions record
 * their calls in the global g_hookLog and do the work with the C heap. Hooks and log are
 * process-wide, so each test starts with a HookScope, which clears the log and removes the hooks
 * on leaving.
 */
#include "awMemAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct HookLog {
    int allocs = 0, reallocs = 0, frees = 0;
    unsigned long lastSize = 0;
    // When false, hookFree declines the block and leaves it allocated, so the caller has to
    // release it.
    bool takeFrees = true;
    std::vector<void*> taken;
};
HookLog g_hookLog;

void* hookAlloc(unsigned long size)
{
    ++g_hookLog.allocs;
    g_hookLog.lastSize = size;
    return std::malloc(size);
}

void* hookRealloc(void* p, unsigned long size)
{
    ++g_hookLog.reallocs;
    g_hookLog.lastSize = size;
    return std::realloc(p, size);
}

bool hookFree(void* p, unsigned long size)
{
    ++g_hookLog.frees;
    g_hookLog.lastSize = size;
    if (!g_hookLog.takeFrees)
        return false; // the system free must release it
    std::free(p);
    return true;
}

// Clears the log, and restores the system allocator however a test ends.
struct HookScope {
    HookScope() { g_hookLog = HookLog(); }
    ~HookScope() { awMemAllocator::setMemAllocator(nullptr, nullptr, nullptr); }
};

} // namespace

TEST(awMemAllocator, WithoutHooksUsesTheSystemAllocator)
{
    HookScope scope;
    void* p = awMemAllocator::alloc(64);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 64);
    p = awMemAllocator::realloc(p, 4096);
    ASSERT_NE(p, nullptr);
    awMemAllocator::free(p, 4096);
    awMemAllocator::free(nullptr, 0);
}

TEST(awMemAllocator, InstalledHooksAreCalled)
{
    HookScope scope;
    awMemAllocator::setMemAllocator(&hookAlloc, &hookRealloc, &hookFree);
    void* p = awMemAllocator::alloc(100);
    EXPECT_EQ(g_hookLog.allocs, 1);
    EXPECT_EQ(g_hookLog.lastSize, 100u);
    p = awMemAllocator::realloc(p, 300);
    EXPECT_EQ(g_hookLog.reallocs, 1);
    EXPECT_EQ(g_hookLog.lastSize, 300u);
    awMemAllocator::free(p, 300);
    EXPECT_EQ(g_hookLog.frees, 1);
    // A null pointer does not reach the hook, so the count stays at 1.
    awMemAllocator::free(nullptr, 0);
    EXPECT_EQ(g_hookLog.frees, 1);
}

TEST(awMemAllocator, DeclinedFreeFallsBackToSystemFree)
{
    HookScope scope;
    awMemAllocator::setMemAllocator(&hookAlloc, &hookRealloc, &hookFree);
    g_hookLog.takeFrees = false;
    // Under the leak checker this block would be reported if nobody released it.
    void* p = awMemAllocator::alloc(256);
    awMemAllocator::free(p, 256);
    EXPECT_EQ(g_hookLog.frees, 1);

    // Hooks replaced at once: only a free hook means system alloc and realloc.
    awMemAllocator::setMemAllocator(nullptr, nullptr, &hookFree);
    // The count remains 1 from the earlier block, which shows that this request bypassed
    // hookAlloc.
    void* q = awMemAllocator::alloc(32);
    EXPECT_EQ(g_hookLog.allocs, 1);
    g_hookLog.takeFrees = true;
    awMemAllocator::free(q, 32);
    EXPECT_EQ(g_hookLog.frees, 2);
}

TEST(awMemAllocator, InstalledHooksCanBeReadBackAndRestored)
{
    HookScope scope;
    // These start out non-null so that the nulls read back prove that getMemAllocator wrote them.
    awMemAllocator::AllocFunction a = &hookAlloc;
    awMemAllocator::ReallocFunction r = &hookRealloc;
    awMemAllocator::FreeFunction f = &hookFree;
    awMemAllocator::getMemAllocator(a, r, f);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(f, nullptr);

    // A missing hook must read back as null, not as some default function, so that the saved set
    // can be installed again unchanged.
    awMemAllocator::setMemAllocator(&hookAlloc, nullptr, &hookFree);
    awMemAllocator::getMemAllocator(a, r, f);
    EXPECT_EQ(a, &hookAlloc);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(f, &hookFree);

    // Put back later, the saved hooks serve again.
    awMemAllocator::setMemAllocator(nullptr, nullptr, nullptr);
    awMemAllocator::setMemAllocator(a, r, f);
    void* p = awMemAllocator::alloc(8);
    awMemAllocator::free(p, 8);
    EXPECT_EQ(g_hookLog.allocs, 1);
    EXPECT_EQ(g_hookLog.frees, 1);
}

TEST(awMemBlock, TakesAndGivesBackThroughTheHooks)
{
    HookScope scope;
    awMemAllocator::setMemAllocator(&hookAlloc, &hookRealloc, &hookFree);
    {
        awMemBlock<std::uint16_t> block(100);
        ASSERT_NE(block.data(), nullptr);
        EXPECT_EQ(block.size(), 100u);
        // The hooks see bytes, not elements: 100 values of two bytes make 200, and the free must
        // report the same size.
        EXPECT_EQ(g_hookLog.lastSize, 200u);
        block.data()[99] = 7;
    }
    EXPECT_EQ(g_hookLog.frees, 1);
    EXPECT_EQ(g_hookLog.lastSize, 200u);

    // No block for nothing, for a size that does not fit, or when the hook has no memory.
    EXPECT_EQ(awMemBlock<int>(0).data(), nullptr);
    // A quarter of SIZE_MAX times eight bytes is more than size_t can hold, so the block must stay
    // empty.
    EXPECT_EQ(awMemBlock<std::uint64_t>(SIZE_MAX / 4).data(), nullptr);
    awMemAllocator::setMemAllocator([](unsigned long) -> void* { return nullptr; }, nullptr, nullptr);
    awMemBlock<char> none(16);
    EXPECT_EQ(none.data(), nullptr);
    // The size is zero although 16 was asked for, so a loop bounded by size() does not touch the
    // null data.
    EXPECT_EQ(none.size(), 0u);
}
