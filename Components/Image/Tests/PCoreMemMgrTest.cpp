#include "PCoreMemMgr.h"

#include "PCoreMemBlockAllocator.h"
#include "PCoreMemMgrTestUtil.h"
#include "PCoreTinyBlockAllocator.h"
#include "awMemAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr unsigned long kMgrTestMB = 1048576;
constexpr unsigned long kMgrTestPage = 65536;

bool mgrTestAligned(void const* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

// Stands in for the page cache: keeps the big pages it "owns" from least to most recently used,
// and pages them out or moves them as the page cache does for the manager.
struct MgrTestFakeCache {
    std::deque<void*> pages;
    int bigPageOuts = 0;
    int moved = 0;
    int pagedOut = 0;
    // Set when a hook found that it could page out again from inside itself.
    bool nestedPermission = false;
};
MgrTestFakeCache* g_mgrTestCache = nullptr;

void* mgrTestPageOutForBigPage()
{
    MgrTestFakeCache& cache = *g_mgrTestCache;
    if (cache.pages.empty())
        return nullptr;
    void* p = cache.pages.front();
    cache.pages.pop_front();
    ++cache.bigPageOuts;
    cache.nestedPermission = cache.nestedPermission || PCoreMemMgr::pageOutPermitted();
    return p;
}

unsigned long mgrTestPageOutRange(void* lo, void* hi, int count)
{
    MgrTestFakeCache& cache = *g_mgrTestCache;
    cache.nestedPermission = cache.nestedPermission || PCoreMemMgr::pageOutPermitted();
    unsigned long handled = 0;
    bool canMove = true;
    for (auto it = cache.pages.begin(); it != cache.pages.end() && count > 0;) {
        auto* page = static_cast<char*>(*it);
        if (page < static_cast<char*>(lo) || page >= static_cast<char*>(hi)) {
            ++it;
            continue;
        }
        void* target = canMove ? PCoreMemMgr::allocBigPage(false, false) : nullptr;
        if (target) {
            *it = target;
            ++cache.moved;
            ++it;
        } else {
            canMove = false;
            it = cache.pages.erase(it);
            ++cache.pagedOut;
        }
        PCoreMemMgr::freeBigPage(page, false);
        handled += kMgrTestPage;
        --count;
    }
    return handled;
}

}  // namespace

TEST(PCoreMemMgr, BeforeStartupTheSystemServesAndAfterItTheManagerRecognisesItsOwn)
{
    mgrTestInFreshProcess([] {
        EXPECT_FALSE(PCoreMemMgr::wasStartedup());
        void* early = PCoreMemMgr::alloc(100);
        void* earlyNew = PCoreNew(64);
        void* earlyHook = awMemAllocator::alloc(100);
        void* earlyPage = PCoreMemMgr::allocBigPage(true, false);
        for (void* p : {early, earlyNew, earlyHook, earlyPage}) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(PCoreMemMgr::findOwner(p).kind, PCoreMemMgr::eSystem);
        }

        PCoreMemMgr::startup();
        PCoreMemMgr::startup();  // a second call changes nothing
        EXPECT_TRUE(PCoreMemMgr::wasStartedup());
        EXPECT_EQ(PCoreMemMgr::bigAllocatorCount(), 24);

        // Memory from before start-up belongs to no block and goes to the system free.
        EXPECT_FALSE(PCoreMemMgr::free(early));
        std::free(early);
        PCoreDelete(earlyNew);
        awMemAllocator::free(earlyHook, 100);
        PCoreMemMgr::freeBigPage(earlyPage, false);

        // The container hooks and the operator bodies now come from the manager.
        void* hooked = awMemAllocator::alloc(100);
        EXPECT_EQ(PCoreMemMgr::findOwner(hooked).kind, PCoreMemMgr::eTinyClass);
        awMemAllocator::free(hooked, 100);
        void* fromNew = PCoreNew(24);
        EXPECT_EQ(PCoreMemMgr::findOwner(fromNew).kind, PCoreMemMgr::eTinyClass);
        PCoreDelete(fromNew);

        // While the system operator is chosen, new memory is the system's, yet the manager's
        // own memory is still recognised when freed.
        void* managed = PCoreNew(40);
        EXPECT_FALSE(PCoreMemMgr::setUseSystemOperator(true));
        void* system = PCoreNew(40);
        EXPECT_EQ(PCoreMemMgr::findOwner(system).kind, PCoreMemMgr::eSystem);
        PCoreDelete(managed);
        PCoreDelete(system);
        EXPECT_TRUE(PCoreMemMgr::setUseSystemOperator(false));

        if (PCoreMemMgr::routesGlobalOperators()) {
            auto* numbers = new int[25];
            EXPECT_EQ(PCoreMemMgr::findOwner(numbers).kind, PCoreMemMgr::eTinyClass);
            EXPECT_TRUE(mgrTestAligned(numbers));
            delete[] numbers;
            auto* text = new std::string(300, 'x');
            EXPECT_EQ(PCoreMemMgr::findOwner(text->data()).kind, PCoreMemMgr::eTinyClass);
            delete text;
        }
    });
}

TEST(PCoreMemMgr, StartupReservesOneBlockOfEveryLevel)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        // Keep this test's own allocations out of the tables it inspects.
        (void)PCoreMemMgr::setUseSystemOperator(true);

        ASSERT_EQ(PCoreMemMgr::bigAllocatorCount(), 24);
        struct {
            int slot;
            unsigned long megabytes;
        } const made[] = {{0, 200}, {2, 100}, {4, 50}, {6, 25}, {8, 10}, {13, 5}, {23, 2}};
        for (auto const& m : made) {
            SCOPED_TRACE(m.slot);
            PCoreMemBlockAllocator const* a = PCoreMemMgr::bigAllocator(m.slot);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->totalSize(), m.megabytes * kMgrTestMB);
            EXPECT_EQ(a->elementSize(), kMgrTestPage);
            EXPECT_EQ(a->numAllocated(), 0);
            EXPECT_EQ(a->numFreed(), static_cast<int>(m.megabytes * 16));
            EXPECT_FALSE(a->frozen());
            EXPECT_FALSE(a->isFixed());
        }
        int nulls = 0;
        for (int slot = 0; slot < 24; ++slot)
            nulls += PCoreMemMgr::bigAllocator(slot) == nullptr;
        EXPECT_EQ(nulls, 17);

        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eEmptyList), 7);
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFreeList), 0);
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFixedList), 0);
        // Levels 0 to 5 may still grow; the 2 MB level grows by appending slots instead.
        EXPECT_EQ(PCoreMemMgr::treeAllocMask(), 0x3Fu);
        EXPECT_EQ(PCoreMemMgr::allocatedMegabytes(), 392u);
        EXPECT_EQ(PCoreMemMgr::pageMemory(), 0u);

        ::testing::internal::CaptureStdout();
        PCoreMemMgr::dump();
        std::string const out = ::testing::internal::GetCapturedStdout();
        std::vector<std::string> expected = {
            "Big allocator count: 24.\n#: TSize(M)-ESize-ACount\n0: 200-65536-0/3200\n1: 200d------\n",
            "13: 5-65536-0/80\n14: 5d------\n",
            "22: 5d------\n23: 2-65536-0/32\n---Big Free Allocators is 0.\n"
            "---Fixed Big Free Allocators is 0.\n---Empty Big Allocators is 7.\n"
            "---------------Big Total Size = 392M, Used = 0B (0.00%)-----",
            "Tiny allocator count: 8.\n#: TSize(M)-ESize-ACount\n0: 2-32-0(0.00%)\n1: 2-128-0(0.00%)\n",
            "4: 2-4K-0(0.00%)\n",
            "7: 2-256K-0(0.00%)\n---------------Tiny Size = 0B, Used = 0B(0.00%) -----",
            "In Memory Page Count = 0.\nSwap object count = 0.\nSucceeded to page out all blocks!\n",
        };
        for (int slot : {1, 3, 5, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
            static char const* const sizes[] = {"200", "100", "50", "25", "10", "5"};
            int const level = slot < 8 ? slot / 2 : slot < 13 ? 4 : 5;
            char line[64];
            std::snprintf(line, sizeof line, "\n%d: %sd------\n", slot, sizes[level]);
            expected.emplace_back(line);
        }
        for (std::string const& fragment : expected)
            EXPECT_NE(out.find(fragment), std::string::npos) << "missing:\n" << fragment << "\nin:\n" << out;
        EXPECT_EQ(out.find("fixed allocator"), std::string::npos);
    });
}

TEST(PCoreMemMgr, AllocationsLandInTheirSizeClassBlockOrTheSystem)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        (void)PCoreMemMgr::setUseSystemOperator(true);
        struct {
            char const* name;
            unsigned long size;
            PCoreMemMgr::OwnerKind kind;
            unsigned long reserved;  // the owner's element or block size
        } const cases[] = {
            {"100 bytes: 128-byte class", 100, PCoreMemMgr::eTinyClass, 128},
            {"0 bytes: 32-byte class", 0, PCoreMemMgr::eTinyClass, 32},
            {"262143 bytes: largest class", 262143, PCoreMemMgr::eTinyClass, 262144},
            {"256 KB: a 2 MB block whatever the ratio", 262144, PCoreMemMgr::eWholeBlock, 2 * kMgrTestMB},
            {"1 MB: a 2 MB block", kMgrTestMB, PCoreMemMgr::eWholeBlock, 2 * kMgrTestMB},
            {"exactly 2 MB", 2 * kMgrTestMB, PCoreMemMgr::eWholeBlock, 2 * kMgrTestMB},
            {"3 MB: a 5 MB block", 3 * kMgrTestMB, PCoreMemMgr::eWholeBlock, 5 * kMgrTestMB},
            {"6 MB: a 10 MB block", 6 * kMgrTestMB, PCoreMemMgr::eWholeBlock, 10 * kMgrTestMB},
            {"20 MB: a 25 MB block", 20 * kMgrTestMB, PCoreMemMgr::eWholeBlock, 25 * kMgrTestMB},
            {"150 MB: a 200 MB block", 150 * kMgrTestMB, PCoreMemMgr::eWholeBlock, 200 * kMgrTestMB},
            {"300 MB: the system", 300 * kMgrTestMB, PCoreMemMgr::eSystem, 300 * kMgrTestMB},
        };
        std::vector<void*> held;
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            unsigned long actual = 0;
            void* p = PCoreMemMgr::alloc(c.size, actual);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(mgrTestAligned(p));
            PCoreMemMgr::Owner const owner = PCoreMemMgr::findOwner(p);
            EXPECT_EQ(owner.kind, c.kind);
            if (c.kind != PCoreMemMgr::eSystem) {
                EXPECT_EQ(owner.size, c.reserved);
            }
            if (c.kind == PCoreMemMgr::eWholeBlock) {
                EXPECT_EQ(actual, c.reserved);
            }
            held.push_back(p);
        }
        // The 5 MB block is taken: a second 3 MB request gets a new one.
        void* second = PCoreMemMgr::alloc(3 * kMgrTestMB);
        EXPECT_EQ(PCoreMemMgr::findOwner(second).size, 5 * kMgrTestMB);
        EXPECT_NE(PCoreMemMgr::findOwner(second).slot, PCoreMemMgr::findOwner(held[6]).slot);
        held.push_back(second);

        for (void* p : held) {
            if (!PCoreMemMgr::free(p))
                std::free(p);
        }
        // Whole blocks came back as blocks of free pages.
        EXPECT_EQ(PCoreMemMgr::findOwner(held[6]).kind, PCoreMemMgr::eBigPage);
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFreeList), 0);
    });
}

TEST(PCoreMemMgr, TinyRequestsTakeTheSmallestClassThatHoldsThem)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        struct {
            unsigned long size;
            unsigned long element;
        } const cases[] = {{1, 32},      {32, 32},       {33, 128},       {1024, 1024},     {1025, 4096},
                           {4096, 4096}, {4097, 16384},  {65536, 65536},  {65537, 262144},  {262144, 262144}};
        for (auto const& c : cases) {
            SCOPED_TRACE(c.size);
            void* p = PCoreMemMgr::allocTiny(c.size);
            ASSERT_NE(p, nullptr);
            PCoreMemMgr::Owner const owner = PCoreMemMgr::findOwner(p);
            EXPECT_EQ(owner.kind, PCoreMemMgr::eTinyClass);
            EXPECT_EQ(owner.size, c.element);
            PCoreMemMgr::freeTiny(p);
        }
        EXPECT_EQ(PCoreMemMgr::allocTiny(262145), nullptr);
    });
}

TEST(PCoreMemMgr, FreeingAWholeBlockReturnsItsElementsToServiceAsPages)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        void* p = PCoreMemMgr::alloc(kMgrTestMB);
        PCoreMemMgr::Owner const owner = PCoreMemMgr::findOwner(p);
        ASSERT_EQ(owner.kind, PCoreMemMgr::eWholeBlock);
        PCoreMemBlockAllocator const* a = PCoreMemMgr::bigAllocator(owner.slot);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->frozen());
        EXPECT_EQ(a->numFreed(), 0);

        EXPECT_TRUE(PCoreMemMgr::free(p));
        EXPECT_FALSE(a->frozen());
        EXPECT_FALSE(a->frozenAlloc());
        EXPECT_EQ(a->numFreed(), 32);
        EXPECT_EQ(a->numAllocated(), 0);
        EXPECT_EQ(PCoreMemMgr::listEntry(PCoreMemMgr::eEmptyList, 0), a);
    });
}

TEST(PCoreMemMgr, ReallocKeepsWhatFitsAndMovesTheRestWithItsBytes)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        struct {
            char const* name;
            unsigned long from;
            unsigned long to;
            bool staysInPlace;
        } const cases[] = {
            {"class element grows within its class", 100, 128, true},
            {"class element shrinks", 1000, 10, true},
            {"class element outgrows its class", 100, 5000, false},
            {"whole block grows within the block", kMgrTestMB, 2 * kMgrTestMB, true},
            {"whole block outgrows the block", kMgrTestMB, 3 * kMgrTestMB, false},
            {"system memory", 300 * kMgrTestMB, 300 * kMgrTestMB + 1, false},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            auto* p = static_cast<unsigned char*>(PCoreMemMgr::alloc(c.from));
            ASSERT_NE(p, nullptr);
            unsigned long const kept = std::min<unsigned long>({c.from, c.to, 4096});
            for (unsigned long k = 0; k < kept; ++k)
                p[k] = static_cast<unsigned char>(k * 7);
            auto* q = static_cast<unsigned char*>(PCoreMemMgr::realloc(p, c.to));
            ASSERT_NE(q, nullptr);
            if (c.staysInPlace) {
                EXPECT_EQ(q, p);
            }
            bool same = true;
            for (unsigned long k = 0; k < kept; ++k)
                same = same && q[k] == static_cast<unsigned char>(k * 7);
            EXPECT_TRUE(same);
            if (!PCoreMemMgr::free(q))
                std::free(q);
        }
        void* fresh = PCoreMemMgr::realloc(nullptr, 100);
        EXPECT_EQ(PCoreMemMgr::findOwner(fresh).kind, PCoreMemMgr::eTinyClass);
        EXPECT_TRUE(PCoreMemMgr::free(fresh));
    });
}

TEST(PCoreMemMgr, PagesComeFromBlocksAndGoBackToThem)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        unsigned long const before = PCoreMemMgr::pageMemory();
        std::vector<void*> big;
        for (int k = 0; k < 40; ++k) {
            void* p = PCoreMemMgr::allocBigPage(false, false);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(PCoreMemMgr::findOwner(p).kind, PCoreMemMgr::eBigPage);
            EXPECT_TRUE(mgrTestAligned(p));
            big.push_back(p);
        }
        std::sort(big.begin(), big.end());
        EXPECT_EQ(std::unique(big.begin(), big.end()), big.end());
        EXPECT_EQ(PCoreMemMgr::pageMemory(), before + 40 * kMgrTestPage);

        void* small = PCoreMemMgr::allocSmallPage();
        PCoreMemMgr::Owner const smallOwner = PCoreMemMgr::findOwner(small);
        EXPECT_EQ(smallOwner.kind, PCoreMemMgr::eSmallPage);
        EXPECT_EQ(smallOwner.size, 16384u);
        PCoreMemMgr::freeSmallPage(small);

        for (void* p : big)
            PCoreMemMgr::freeBigPage(p, false);
        EXPECT_EQ(PCoreMemMgr::pageMemory(), before);
    });
}

// A page is reported zero only while nothing has written its memory: fresh from its block (also
// after waiting in the thread's bin, whose link it held, cleared again), never once it was handed
// out and freed, and again after its block gave the memory back to the system. A page reported
// zero reads zero throughout.
TEST(PCoreMemMgr, PagesAreReportedZeroOnlyWhileNothingWroteThem)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        std::vector<unsigned char> const clear(kMgrTestPage, 0);
        std::vector<void*> written;
        // Takes count pages; zeros: how many were reported zero, reused: how many of those had
        // been written before.
        auto take = [&](int count, int& zeros, int& reused) {
            std::vector<void*> pages;
            zeros = reused = 0;
            for (int k = 0; k < count; ++k) {
                bool zero = false;
                void* p = PCoreMemMgr::allocBigPage(false, false, zero);
                EXPECT_NE(p, nullptr);
                if (!p)
                    break;
                if (zero) {
                    ++zeros;
                    reused += std::find(written.begin(), written.end(), p) != written.end() ? 1 : 0;
                    EXPECT_EQ(std::memcmp(p, clear.data(), kMgrTestPage), 0) << "page " << k;
                }
                std::memset(p, 0x5a, kMgrTestPage);
                pages.push_back(p);
            }
            written.insert(written.end(), pages.begin(), pages.end());
            return pages;
        };
        // More than one batch of the thread's bin: most pages wait there before they are served.
        constexpr int kPages = 100;
        int zeros = 0, reused = 0;
        std::vector<void*> pages = take(kPages, zeros, reused);
        EXPECT_EQ(zeros, kPages);
        for (void* p : pages)
            PCoreMemMgr::freeBigPage(p, false);

        pages = take(kPages, zeros, reused);
        EXPECT_EQ(reused, 0) << "a page written before was reported zero";
        EXPECT_LT(zeros, kPages / 2) << "freed pages are served again first";
        for (void* p : pages)
            PCoreMemMgr::freeBigPage(p, false);
        written.clear();

        EXPECT_GE(PCoreMemMgr::releaseFreeBlocks(), kPages * kMgrTestPage);
        pages = take(kPages, zeros, reused);
        EXPECT_EQ(zeros, kPages) << "the blocks gave their memory back";
        for (void* p : pages)
            PCoreMemMgr::freeBigPage(p, false);
    });
}

// Freed pages keep their memory while their block serves others; a block with nothing handed
// out gives it back to the system on request, and serves pages again afterwards.
TEST(PCoreMemMgr, EmptyBlocksGiveTheirMemoryBack)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        long const pageSize = ::sysconf(_SC_PAGESIZE);
        auto resident = [pageSize](void* p) {
            std::vector<unsigned char> state(static_cast<std::size_t>(kMgrTestPage / pageSize));
            EXPECT_EQ(::mincore(p, kMgrTestPage, state.data()), 0);
            return std::count_if(state.begin(), state.end(), [](unsigned char s) { return (s & 1) != 0; });
        };
        std::vector<void*> pages;
        for (int k = 0; k < 40; ++k) {
            void* p = PCoreMemMgr::allocBigPage(false, false);
            ASSERT_NE(p, nullptr);
            std::memset(p, 0x5a, kMgrTestPage);
            pages.push_back(p);
        }
        EXPECT_EQ(resident(pages[0]), kMgrTestPage / pageSize);
        for (void* p : pages)
            PCoreMemMgr::freeBigPage(p, false);
        EXPECT_EQ(resident(pages[0]), kMgrTestPage / pageSize) << "freeing alone keeps the memory";

        EXPECT_GE(PCoreMemMgr::releaseFreeBlocks(), 40 * kMgrTestPage);
        for (void* p : pages)
            EXPECT_EQ(resident(p), 0);
        EXPECT_EQ(PCoreMemMgr::releaseFreeBlocks(), 0u) << "untouched blocks are passed over";

        // The blocks serve again, every page distinct and usable.
        std::vector<void*> again;
        for (int k = 0; k < 40; ++k) {
            void* p = PCoreMemMgr::allocBigPage(false, false);
            ASSERT_NE(p, nullptr);
            std::memset(p, k, kMgrTestPage);
            again.push_back(p);
        }
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(static_cast<unsigned char*>(again[static_cast<std::size_t>(k)])[kMgrTestPage - 1], k);
        std::sort(again.begin(), again.end());
        EXPECT_EQ(std::unique(again.begin(), again.end()), again.end());
        for (void* p : again)
            PCoreMemMgr::freeBigPage(p, false);
    });
}

TEST(PCoreMemMgr, FixedBlocksWaitForTheFixedLockBeforeTheyAreReused)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        (void)PCoreMemMgr::setUseSystemOperator(true);
        PCoreMemMgr::lockFixedAllocators();

        // The first fixed page sets aside the oldest empty block, the 200 MB one.
        std::vector<void*> first;
        first.push_back(PCoreMemMgr::allocBigPage(true, true));
        PCoreMemMgr::Owner const firstOwner = PCoreMemMgr::findOwner(first[0]);
        ASSERT_EQ(firstOwner.slot, 0);
        PCoreMemBlockAllocator const* blockA = PCoreMemMgr::bigAllocator(0);
        EXPECT_TRUE(blockA->isFixed());
        for (int k = 1; k < 3200; ++k)
            first.push_back(PCoreMemMgr::allocBigPage(true, true));
        EXPECT_TRUE(blockA->isFull());
        // A full fixed block makes the next fixed page set aside another block.
        void* other = PCoreMemMgr::allocBigPage(true, true);
        PCoreMemBlockAllocator const* blockB = PCoreMemMgr::bigAllocator(PCoreMemMgr::findOwner(other).slot);
        ASSERT_NE(blockB, blockA);
        EXPECT_TRUE(blockB->isFixed());
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFixedList), 2);

        for (void* p : first)
            PCoreMemMgr::freeBigPage(p, true);
        // Emptied under the lock: still kept for fixed pages.
        EXPECT_EQ(blockA->numAllocated(), 0);
        EXPECT_TRUE(blockA->isFixed());
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFixedList), 2);
        int const emptyBefore = PCoreMemMgr::listLength(PCoreMemMgr::eEmptyList);

        PCoreMemMgr::unlockFixedAllocators();
        EXPECT_FALSE(blockA->isFixed());
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eEmptyList), emptyBefore + 1);
        EXPECT_EQ(PCoreMemMgr::listEntry(PCoreMemMgr::eEmptyList, emptyBefore), blockA);
        // The block with a fixed page in use stays.
        EXPECT_TRUE(blockB->isFixed());
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFixedList), 1);

        // Without the lock, the last fixed page of a block sends the block back at once.
        PCoreMemMgr::freeBigPage(other, true);
        EXPECT_FALSE(blockB->isFixed());
        EXPECT_EQ(PCoreMemMgr::listLength(PCoreMemMgr::eFixedList), 0);
        EXPECT_EQ(PCoreMemMgr::listEntry(PCoreMemMgr::eEmptyList, 0), blockB);
    });
}

TEST(PCoreMemMgr, FullBlocksMakeThePageCachePageOut)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        (void)PCoreMemMgr::setUseSystemOperator(true);
        PCoreMemMgr::setReserveLimitForTest(0);  // no block beyond the start-up ones

        MgrTestFakeCache cache;
        g_mgrTestCache = &cache;
        while (void* p = PCoreMemMgr::allocBigPage(false, false))
            cache.pages.push_back(p);
        // Every start-up block is full: 392 MB of 64 KB pages.
        EXPECT_EQ(cache.pages.size(), 392u * 16u);
        EXPECT_EQ(PCoreMemMgr::allocBigPage(false, false), nullptr);
        // Without a page cache nothing can be paged out.
        EXPECT_EQ(PCoreMemMgr::allocBigPage(true, false), nullptr);

        PCoreMemMgr::PageOutHooks hooks;
        hooks.pageOutForBigPage = &mgrTestPageOutForBigPage;
        hooks.pageOutRange = &mgrTestPageOutRange;
        PCoreMemMgr::setPageOutHooks(hooks);
        void* const oldest = cache.pages.front();
        EXPECT_EQ(PCoreMemMgr::allocBigPage(false, false), nullptr);  // page-out not allowed
        EXPECT_EQ(PCoreMemMgr::allocBigPage(true, false), oldest);
        EXPECT_EQ(cache.bigPageOuts, 1);
        PCoreMemMgr::freeBigPage(oldest, false);

        // No block is left for small pages either: a big page paged out serves as one, and
        // returns to its 64 KB element when freed.
        void* const victim = cache.pages.front();
        void* small = PCoreMemMgr::allocSmallPage();
        EXPECT_EQ(small, victim);
        EXPECT_EQ(cache.bigPageOuts, 2);
        unsigned long const inUse = PCoreMemMgr::pageMemory();
        PCoreMemMgr::freeSmallPage(small);
        EXPECT_EQ(PCoreMemMgr::pageMemory(), inUse - kMgrTestPage);

        PCoreMemBlockAllocator const* fiveMB = PCoreMemMgr::bigAllocator(13);
        PCoreMemBlockAllocator const* first = PCoreMemMgr::bigAllocator(0);
        ASSERT_EQ(fiveMB->numAllocated(), 80);
        for (auto it = cache.pages.begin(); first->numFreed() < 30;) {
            if (PCoreMemMgr::findOwner(*it).slot == 0) {
                PCoreMemMgr::freeBigPage(*it, false);
                PCoreMemMgr::flushThreadCache();  // to the block now, not the thread's bin
                it = cache.pages.erase(it);
            } else {
                ++it;
            }
        }
        // A general allocation outside a page request never pages out, on this thread or on
        // another one while this thread has page-out permitted: it takes the system allocator.
        EXPECT_FALSE(PCoreMemMgr::pageOutPermitted());
        auto generalGoesToTheSystem = [] {
            void* general = PCoreMemMgr::alloc(3 * kMgrTestMB);
            EXPECT_EQ(PCoreMemMgr::findOwner(general).kind, PCoreMemMgr::eSystem);
            if (!PCoreMemMgr::free(general))
                std::free(general);
            void* small = PCoreMemMgr::allocTiny(100);  // the size classes hold no pages either
            PCoreMemMgr::freeTiny(small);
        };
        generalGoesToTheSystem();
        PCoreMemMgr::PageOutScope scope;
        EXPECT_TRUE(PCoreMemMgr::pageOutPermitted());
        std::thread other(generalGoesToTheSystem);
        other.join();
        EXPECT_EQ(cache.moved + cache.pagedOut, 0);
        EXPECT_EQ(fiveMB->numAllocated(), 80);

        // Inside the scope a 3 MB request empties the 5 MB block: 30 of its pages move into pages
        // freed elsewhere, the other 50 are paged out.
        unsigned long actual = 0;
        void* block = PCoreMemMgr::alloc(3 * kMgrTestMB, actual);
        EXPECT_EQ(block, fiveMB->dataPtr());
        EXPECT_EQ(actual, 5 * kMgrTestMB);
        EXPECT_TRUE(fiveMB->frozen());
        EXPECT_EQ(cache.moved, 30);
        EXPECT_EQ(cache.pagedOut, 50);
        for (void* p : cache.pages)
            EXPECT_NE(PCoreMemMgr::findOwner(p).slot, 13);
        EXPECT_FALSE(cache.nestedPermission) << "a hook could page out again from inside itself";
        g_mgrTestCache = nullptr;
    });
}

TEST(PCoreMemMgr, OutOfMemoryThrowsBadAllocAndTheNoThrowFormsReturnNull)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        PCoreMemMgr::setSystemAllocLimitForTest(kMgrTestMB);
        unsigned long const huge = 300 * kMgrTestMB;  // beyond every block: the system's to serve

        EXPECT_THROW((void)PCoreNew(huge), std::bad_alloc);
        EXPECT_EQ(PCoreNewNoThrow(huge), nullptr);
        EXPECT_EQ(PCoreMemMgr::alloc(huge), nullptr);
        EXPECT_EQ(awMemAllocator::alloc(huge), nullptr);
        void* small = PCoreMemMgr::alloc(100);
        EXPECT_EQ(PCoreMemMgr::realloc(small, huge), nullptr);  // the old memory stays valid
        EXPECT_TRUE(PCoreMemMgr::free(small));
        if (PCoreMemMgr::routesGlobalOperators()) {
            EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
            EXPECT_THROW((void)::operator new[](huge), std::bad_alloc);
            EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
            EXPECT_EQ(new (std::nothrow) char[huge], nullptr);
        }

        // As the standard operator: a new-handler that frees memory gets the request retried.
        static int handlerCalls = 0;
        std::new_handler const previous = std::set_new_handler([] {
            ++handlerCalls;
            PCoreMemMgr::setSystemAllocLimitForTest(0);
        });
        void* retried = PCoreNew(huge);
        std::set_new_handler(previous);
        EXPECT_NE(retried, nullptr);
        EXPECT_EQ(handlerCalls, 1);
        PCoreDelete(retried);
    });
}

TEST(PCoreMemMgr, ExhaustedBlocksAndSystemThrowBadAlloc)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        (void)PCoreMemMgr::setUseSystemOperator(true);
        PCoreMemMgr::setReserveLimitForTest(0);
        std::vector<void*> pages;
        while (void* p = PCoreMemMgr::allocBigPage(false, false))
            pages.push_back(p);
        PCoreMemMgr::setSystemAllocLimitForTest(4096);
        (void)PCoreMemMgr::setUseSystemOperator(false);
        bool threw = false;
        try {
            (void)PCoreNew(3 * kMgrTestMB);
        } catch (std::bad_alloc const&) {
            threw = true;
        }
        PCoreMemMgr::setSystemAllocLimitForTest(0);
        EXPECT_TRUE(threw);
        for (void* p : pages)
            PCoreMemMgr::freeBigPage(p, false);
        // Pages back: the same request is served by a block again.
        void* block = PCoreNew(3 * kMgrTestMB);
        EXPECT_EQ(PCoreMemMgr::findOwner(block).kind, PCoreMemMgr::eWholeBlock);
        PCoreDelete(block);
    });
}

namespace {

// Elements of the cached size classes (32 to 4096 bytes) that the size classes count as handed out.
long mgrTestCachedClassesInUse()
{
    long total = 0;
    for (int c = 0; c < 5; ++c) {
        for (PCoreTinyBlockAllocator const* a = PCoreMemMgr::tinyAllocator(c); a; a = a->next())
            total += a->numAllocated();
    }
    return total;
}

// Frees in its destructor what the thread allocated after it was made: it is destroyed at thread
// exit after the thread's cache is gone.
struct MgrTestLateHolder {
    std::vector<void*> held;
    ~MgrTestLateHolder()
    {
        for (void* p : held)
            PCoreMemMgr::freeTiny(p);
    }
};

}  // namespace

// Each thread's cache of small elements stays bounded while the thread runs and is given back
// whole when it ends, also elements freed by a thread that did not allocate them and elements
// freed at thread exit after the cache itself was given back.
TEST(PCoreMemMgrThreads, ThreadCachesStayBoundedAndGoBackWhenTheirThreadEnds)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        // Only this test's allocations in the size classes, whatever the build routes there.
        (void)PCoreMemMgr::setUseSystemOperator(true);
        long const before = mgrTestCachedClassesInUse();
        constexpr int kCount = 3000;
        unsigned long const sizes[] = {24, 100, 500, 1000, 4000};

        std::vector<void*> handedOver;
        std::mutex gate;
        std::condition_variable changed;
        int stage = 0;
        std::thread allocator([&] {
            // Made before the thread's cache, so destroyed after it: its frees find the cache gone.
            static thread_local MgrTestLateHolder late;
            MgrTestLateHolder* volatile made = &late;
            (void)made;
            for (int k = 0; k < kCount; ++k) {
                for (unsigned long size : sizes) {
                    void* p = PCoreMemMgr::alloc(size);
                    std::memset(p, 0x11, size);
                    if (k % 2)
                        handedOver.push_back(p);
                    else
                        PCoreMemMgr::free(p);
                }
            }
            for (unsigned long size : sizes)
                late.held.push_back(PCoreMemMgr::allocTiny(size));
            std::unique_lock<std::mutex> lock(gate);
            stage = 1;
            changed.notify_all();
            changed.wait(lock, [&] { return stage == 2; });
        });
        {
            std::unique_lock<std::mutex> lock(gate);
            changed.wait(lock, [&] { return stage == 1; });
            // The thread holds kCount / 2 elements of each size, plus a bounded cache: at most
            // twice a batch (64, 64, 32, 16, 8) per class, and what it keeps for the late holder.
            long const held = mgrTestCachedClassesInUse() - before;
            EXPECT_GE(held, 5L * kCount / 2);
            EXPECT_LE(held, 5L * kCount / 2 + 2L * (64 + 64 + 32 + 16 + 8) + 5);
            stage = 2;
            changed.notify_all();
        }
        allocator.join();
        EXPECT_EQ(mgrTestCachedClassesInUse() - before, 5L * kCount / 2) << "the ended thread's cache went back";

        std::thread freer([&] {
            for (void* p : handedOver)
                EXPECT_TRUE(PCoreMemMgr::free(p));
        });
        freer.join();
        EXPECT_EQ(mgrTestCachedClassesInUse(), before);
    });
}

TEST(PCoreMemMgrThreads, ThreadsAllocatingAndFreeingCorruptNothing)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        int const iterations = 1000000;  // per thread; a few seconds even with the sanitizers
        constexpr int kThreads = 8;
        constexpr int kLive = 64;

        auto tinyInUse = [] {
            long total = 0;
            for (int c = 0; c < 8; ++c) {
                for (PCoreTinyBlockAllocator const* a = PCoreMemMgr::tinyAllocator(c); a; a = a->next())
                    total += a->numAllocated();
            }
            return total;
        };
        long const tinyBefore = tinyInUse();
        unsigned long const pagesBefore = PCoreMemMgr::pageMemory();

        // Each allocation carries its owner's stamp at both ends; a stamp changed by anyone else
        // means two live allocations overlapped.
        struct Live {
            unsigned char* p = nullptr;
            unsigned long size = 0;
            int kind = 0;  // 0 general, 1 big page, 2 small page, 3 operator body
            std::uint64_t stamp = 0;
        };
        std::vector<int> corrupted(kThreads, 0);
        std::vector<int> failed(kThreads, 0);
        auto worker = [&](int id) {
            std::mt19937 random(static_cast<unsigned>(id) * 7919u + 1u);
            Live live[kLive];
            auto release = [&](Live& slot) {
                std::uint64_t head = 0;
                std::uint64_t tail = 0;
                std::memcpy(&head, slot.p, 8);
                std::memcpy(&tail, slot.p + slot.size - 8, 8);
                if (head != slot.stamp || tail != ~slot.stamp)
                    ++corrupted[static_cast<std::size_t>(id)];
                switch (slot.kind) {
                case 1: PCoreMemMgr::freeBigPage(slot.p, false); break;
                case 2: PCoreMemMgr::freeSmallPage(slot.p); break;
                case 3: PCoreDelete(slot.p); break;
                default:
                    if (!PCoreMemMgr::free(slot.p))
                        std::free(slot.p);
                }
                slot.p = nullptr;
            };
            for (int i = 0; i < iterations; ++i) {
                Live& slot = live[random() % kLive];
                if (slot.p)
                    release(slot);
                unsigned const pick = random() % 1000;
                if (pick < 700) {
                    slot.size = 16 + random() % 600;
                    slot.kind = pick < 350 ? 3 : 0;
                } else if (pick < 900) {
                    slot.size = 600 + random() % 262000;
                    slot.kind = 0;
                } else if (pick < 960) {
                    slot.size = kMgrTestPage;
                    slot.kind = 1;
                } else if (pick < 990) {
                    slot.size = 16384;
                    slot.kind = 2;
                } else {
                    slot.size = 262144 + random() % (3 * kMgrTestMB);
                    slot.kind = 0;
                }
                void* p = slot.kind == 1   ? PCoreMemMgr::allocBigPage(false, false)
                          : slot.kind == 2 ? PCoreMemMgr::allocSmallPage()
                          : slot.kind == 3 ? PCoreNewNoThrow(slot.size)
                                           : PCoreMemMgr::alloc(slot.size);
                if (!p || !mgrTestAligned(p)) {
                    ++failed[static_cast<std::size_t>(id)];
                    continue;
                }
                slot.p = static_cast<unsigned char*>(p);
                slot.stamp = (static_cast<std::uint64_t>(id) << 40) ^ static_cast<std::uint64_t>(i) ^
                             0x5A5A000000000000ull;
                std::uint64_t const tail = ~slot.stamp;
                std::memcpy(slot.p, &slot.stamp, 8);
                std::memcpy(slot.p + slot.size - 8, &tail, 8);
            }
            for (Live& slot : live) {
                if (slot.p)
                    release(slot);
            }
        };
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id)
            threads.emplace_back(worker, id);
        for (std::thread& t : threads)
            t.join();

        for (int id = 0; id < kThreads; ++id) {
            SCOPED_TRACE(id);
            EXPECT_EQ(corrupted[static_cast<std::size_t>(id)], 0);
            EXPECT_EQ(failed[static_cast<std::size_t>(id)], 0);
        }
        EXPECT_EQ(PCoreMemMgr::pageMemory(), pagesBefore);
        // When the operators are routed, other code of the process shares the size classes.
        if (!PCoreMemMgr::routesGlobalOperators()) {
            EXPECT_EQ(tinyInUse(), tinyBefore);
        }
        EXPECT_EQ(PCoreMemMgr::smallPageAllocator()->numAllocated(), 0);
        // Every block is on the list its state calls for.
        for (int slot = 0; slot < PCoreMemMgr::bigAllocatorCount(); ++slot) {
            PCoreMemBlockAllocator const* a = PCoreMemMgr::bigAllocator(slot);
            if (!a)
                continue;
            SCOPED_TRACE(slot);
            EXPECT_FALSE(a->frozenAlloc() && !a->frozen());
            if (!a->frozen() && !a->isFixed()) {
                EXPECT_EQ(a->numAllocated() + a->numFreed(), a->elementCount());
            }
        }
        for (int k = 0; PCoreMemBlockAllocator const* a = PCoreMemMgr::listEntry(PCoreMemMgr::eEmptyList, k); ++k) {
            EXPECT_FALSE(a->frozen());
            EXPECT_EQ(a->numAllocated(), 0);
        }
        for (int k = 0; PCoreMemBlockAllocator const* a = PCoreMemMgr::listEntry(PCoreMemMgr::eFreeList, k); ++k) {
            EXPECT_GT(a->numAllocated(), 0);
            EXPECT_FALSE(a->isFull());
        }
    });
}

// Pages and 100 KB blocks pass between threads: each thread frees what its neighbour allocated,
// into its own cache. Nothing is lost or served twice, and when the threads end every page and
// element is back in its block.
TEST(PCoreMemMgrThreads, PagesAndLargeBlocksFreedOnOtherThreadsAllComeBack)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        (void)PCoreMemMgr::setUseSystemOperator(true);
        auto largestClassInUse = [] {
            long total = 0;
            for (PCoreTinyBlockAllocator const* a = PCoreMemMgr::tinyAllocator(7); a; a = a->next())
                total += a->numAllocated();
            return total;
        };
        unsigned long const pagesBefore = PCoreMemMgr::pageMemory();
        long const largeBefore = largestClassInUse();
        constexpr int kThreads = 8;
        constexpr int kRounds = 200;
        constexpr int kPerRound = 24;
        constexpr unsigned long kLarge = 100000;

        struct Mailbox {
            std::mutex lock;
            std::vector<void*> pages;
            std::vector<void*> large;
        };
        std::vector<Mailbox> boxes(kThreads);
        std::vector<int> damaged(kThreads, 0);
        auto worker = [&](int id) {
            Mailbox& mine = boxes[static_cast<std::size_t>(id)];
            Mailbox& next = boxes[static_cast<std::size_t>((id + 1) % kThreads)];
            for (int round = 0; round < kRounds; ++round) {
                std::vector<void*> pages;
                std::vector<void*> large;
                for (int k = 0; k < kPerRound; ++k) {
                    auto* page = static_cast<unsigned char*>(PCoreMemMgr::allocBigPage(false, false));
                    auto* block = static_cast<unsigned char*>(PCoreMemMgr::alloc(kLarge));

                    if (!page || !block) {
                        ++damaged[static_cast<std::size_t>(id)];
                        continue;
                    }
                    std::memset(page, id + 1, kMgrTestPage);
                    std::memset(block, id + 1, kLarge);
                    pages.push_back(page);
                    large.push_back(block);
                }
                {
                    std::lock_guard<std::mutex> guard(next.lock);
                    next.pages.insert(next.pages.end(), pages.begin(), pages.end());
                    next.large.insert(next.large.end(), large.begin(), large.end());
                }
                std::lock_guard<std::mutex> guard(mine.lock);
                int const from = (id + kThreads - 1) % kThreads + 1;
                for (void* p : mine.pages) {
                    auto* bytes = static_cast<unsigned char*>(p);
                    if (bytes[0] != from || bytes[kMgrTestPage - 1] != from)
                        ++damaged[static_cast<std::size_t>(id)];
                    PCoreMemMgr::freeBigPage(p, false);
                }
                for (void* p : mine.large) {
                    auto* bytes = static_cast<unsigned char*>(p);
                    if (bytes[0] != from || bytes[kLarge - 1] != from)
                        ++damaged[static_cast<std::size_t>(id)];
                    if (!PCoreMemMgr::free(p))
                        std::free(p);
                }
                mine.pages.clear();
                mine.large.clear();
            }
        };
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id)
            threads.emplace_back(worker, id);
        for (std::thread& t : threads)
            t.join();
        // What the last rounds left in the mailboxes is freed here, on this thread.
        for (Mailbox& box : boxes) {
            for (void* p : box.pages)
                PCoreMemMgr::freeBigPage(p, false);
            for (void* p : box.large) {
                if (!PCoreMemMgr::free(p))
                    std::free(p);
            }
        }
        for (int id = 0; id < kThreads; ++id)
            EXPECT_EQ(damaged[static_cast<std::size_t>(id)], 0) << id;
        EXPECT_EQ(PCoreMemMgr::pageMemory(), pagesBefore);
        PCoreMemMgr::flushThreadCache();
        EXPECT_EQ(largestClassInUse(), largeBefore);
    });
}

// Threads take pages, 100 KB blocks and 20 KB blocks in bursts longer than their caches hold and
// give them back, so that whole batches pass between threads through the shared shelf: no element
// is served twice while in use (each carries its owner's stamp at both ends), and once the threads
// have ended, a thread that never allocated gives the shelf back to the blocks and size classes.
TEST(PCoreMemMgrThreads, BurstsPassBatchesBetweenThreadsAndAllComeBack)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        (void)PCoreMemMgr::setUseSystemOperator(true);
        auto classesInUse = [] {
            long total = 0;
            for (int c = 5; c < 8; ++c) {
                for (PCoreTinyBlockAllocator const* a = PCoreMemMgr::tinyAllocator(c); a; a = a->next())
                    total += a->numAllocated();
            }
            return total;
        };
        unsigned long const pagesBefore = PCoreMemMgr::pageMemory();
        long const classesBefore = classesInUse();
        constexpr int kThreads = 8;
        constexpr int kRounds = 300;
        constexpr int kBurst = 48;
        unsigned long const sizes[] = {kMgrTestPage, 100000, 20000};
        std::vector<int> damaged(kThreads, 0);
        auto worker = [&](int id) {
            struct Held {
                unsigned char* p;
                unsigned long size;
                std::uint64_t stamp;
            };
            std::vector<Held> held;
            for (int round = 0; round < kRounds; ++round) {
                unsigned long const size = sizes[(round + id) % 3];
                for (int k = 0; k < kBurst; ++k) {
                    void* p = size == kMgrTestPage ? PCoreMemMgr::allocBigPage(false, false) : PCoreMemMgr::alloc(size);
                    if (!p || !mgrTestAligned(p)) {
                        ++damaged[static_cast<std::size_t>(id)];
                        continue;
                    }
                    Held h{static_cast<unsigned char*>(p), size,
                           (std::uint64_t(id) << 48) ^ (std::uint64_t(round) << 16) ^ std::uint64_t(k)};
                    std::uint64_t const tail = ~h.stamp;
                    std::memcpy(h.p, &h.stamp, 8);
                    std::memcpy(h.p + size - 8, &tail, 8);
                    held.push_back(h);
                }
                for (Held const& h : held) {
                    std::uint64_t head = 0;
                    std::uint64_t tail = 0;
                    std::memcpy(&head, h.p, 8);
                    std::memcpy(&tail, h.p + h.size - 8, 8);
                    if (head != h.stamp || tail != ~h.stamp)
                        ++damaged[static_cast<std::size_t>(id)];
                    if (h.size == kMgrTestPage)
                        PCoreMemMgr::freeBigPage(h.p, false);
                    else if (!PCoreMemMgr::free(h.p))
                        ++damaged[static_cast<std::size_t>(id)];
                }
                held.clear();
            }
        };
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id)
            threads.emplace_back(worker, id);
        for (std::thread& t : threads)
            t.join();
        for (int id = 0; id < kThreads; ++id)
            EXPECT_EQ(damaged[static_cast<std::size_t>(id)], 0) << id;
        unsigned long pagesAfter = 0;
        long classesAfter = 0;
        std::thread fresh([&] {
            pagesAfter = PCoreMemMgr::pageMemory();
            classesAfter = classesInUse();
        });
        fresh.join();
        EXPECT_EQ(pagesAfter, pagesBefore);
        EXPECT_EQ(classesAfter, classesBefore);
    });
}
