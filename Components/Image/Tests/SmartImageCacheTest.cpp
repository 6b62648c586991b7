#include "SmartImageCache.h"

#include "PCoreMemMgr.h"
#include "PCoreMemMgrTestUtil.h"
#include "PageStorageTestSupport.h"
#include "SidHostCallbacks.h"
#include "SmartImgPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A row of page slots that gives every record back at the end.
class cacheTestSlots {
public:
    cacheTestSlots(int count, int bytesPerPixel)
    {
        for (int i = 0; i < count; ++i)
            m_slots.push_back(std::make_unique<SmartImgPage>(0, bytesPerPixel));
    }
    ~cacheTestSlots()
    {
        for (auto& slot : m_slots) {
            // A retained record is let go first; a record whose share was already dropped
            // waits only for that.
            for (int step = 0; step < 3 && slot->GetPageData(); ++step) {
                if (slot->GetPageData()->m_retained)
                    slot->DontRetain();
                else
                    slot->UnRef(2);
            }
        }
    }
    SmartImgPage& operator[](int i) { return *m_slots[static_cast<std::size_t>(i)]; }
    int size() const { return static_cast<int>(m_slots.size()); }

private:
    std::vector<std::unique_ptr<SmartImgPage>> m_slots;
};

// Realizes the page for overwriting and writes the test content into it.
void cacheTestWrite(SmartImgPage& slot, PageKind kind, std::uint32_t seed)
{
    slot.Realize(SmartImgPage::eOverwrite);
    PageData* record = slot.GetPageData();
    ASSERT_EQ(record->m_state, PageData::eValidInMem);
    const auto page = pageStorageMakePage(kind, record->isBig(), seed);
    std::memcpy(record->m_pixels, page.data(), page.size());
}

::testing::AssertionResult cacheTestReadsBack(SmartImgPage& slot, PageKind kind, std::uint32_t seed)
{
    slot.Realize(SmartImgPage::eRead);
    PageData* record = slot.GetPageData();
    if (record->m_state != PageData::eValidInMem)
        return ::testing::AssertionFailure() << "state " << record->m_state;
    const auto page = pageStorageMakePage(kind, record->isBig(), seed);
    if (std::memcmp(record->m_pixels, page.data(), page.size()) != 0)
        return ::testing::AssertionFailure() << "pixels differ";
    return ::testing::AssertionSuccess();
}

int g_cacheTestWrites = 0;

ssize_t cacheTestFullDisk(int, const void*, std::size_t, off_t)
{
    ++g_cacheTestWrites;
    errno = ENOSPC;
    return -1;
}

ssize_t cacheTestUnreadable(int, void*, std::size_t, off_t)
{
    errno = EIO;
    return -1;
}

std::uint64_t g_cacheTestAvailKB = 0;

std::uint64_t cacheTestAvail()
{
    return g_cacheTestAvailKB;
}

std::size_t cacheTestCount(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

using SmartImageCacheTest = PageStorageTest;

TEST_F(SmartImageCacheTest, BudgetFollowsTheHostMemory)
{
    const struct {
        std::uint64_t megabytes;
        int budget;
    } cases[] = {{0, 16},    {63, 16},   {64, 16},    {95, 47},    {96, 32},     {127, 63},     {128, 48},
                 {191, 111}, {192, 96},  {256, 128},  {383, 255},  {384, 192},   {767, 575},    {768, 512},
                 {1000, 744}, {1792, 1536}, {4096, 1536}, {65536, 1536}, {1ull << 40, 1536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        EXPECT_EQ(SmartImageCache::sBudgetMegabytes(c.megabytes), c.budget);
    }
    // The cache caps its budget at 1 GB and never goes below 32 MB.
    const std::uint64_t cap =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(SmartImageCache::MaxSPImageCacheSize()) << 20, 1ull << 30);
    m_cache->SetImageCacheSize(std::int64_t(8) << 30);
    EXPECT_EQ(m_cache->GetBudget(), cap);
    m_cache->SetImageCacheSize(1);
    EXPECT_EQ(m_cache->GetBudget(), 32ull << 20);
    SmartImageFlags::GoingDown = 1;
    m_cache->SetImageCacheSize(100ll << 20);
    EXPECT_EQ(m_cache->GetBudget(), 32ull << 20) << "nothing changes while going down";
}

// Without the memory manager the cache grows its budget by 16 MB while the machine has memory to
// spare; the reckoning is 64-bit, so a machine with terabytes grows it like any other.
TEST_F(SmartImageCacheTest, BudgetGrowsWithAvailableMemory)
{
    auto& host = SidHostCallbacks::sGet();
    const auto saved = host.AvailablePhysicalMemory;
    host.AvailablePhysicalMemory = cacheTestAvail;
    const std::uint64_t base = 32ull << 20;
    for (std::uint64_t availMB : {std::uint64_t(5000), std::uint64_t(1) << 32}) {
        SCOPED_TRACE(availMB);
        g_cacheTestAvailKB = availMB << 10;
        m_cache->SetImageCacheSize(static_cast<std::int64_t>(base));
        const int pages = static_cast<int>((base - m_cache->GetBytesInUse()) / kBigPageBytes) + 1;
        cacheTestSlots slots(pages, 4);
        for (int i = 0; i < pages; ++i)
            cacheTestWrite(slots[i], PageKind::eMostlyTransparent, static_cast<std::uint32_t>(i));
        EXPECT_EQ(m_cache->GetBudget(), std::min<std::uint64_t>(base + (16ull << 20),
                                                                 std::uint64_t(SmartImageCache::MaxSPImageCacheSize()) << 20));
        EXPECT_EQ(m_cache->GetSwapListCount(), m_baseSwapped);
    }
    host.AvailablePhysicalMemory = saved;
}

// Under a small budget pages written beyond it go to the swap files, and every one comes back
// exactly as written, noise and mostly transparent alike, big and small.
TEST_F(SmartImageCacheTest, PagesBeyondTheBudgetArePagedOutAndComeBackIdentical)
{
    const std::uint64_t budget = 8ull * kBigPageBytes;
    m_cache->SetBudgetForTest(budget);
    const int writesBefore = m_cache->GetSwapWrites();
    const int pageInsBefore = m_cache->GetPageIns();
    const int lostBefore = m_cache->GetLostPages();
    cacheTestSlots big(40, 4), small(40, 1);
    for (int i = 0; i < 40; ++i) {
        const PageKind kind = i % 3 ? PageKind::eNoise : PageKind::eMostlyTransparent;
        cacheTestWrite(big[i], kind, static_cast<std::uint32_t>(i));
        cacheTestWrite(small[i], kind, static_cast<std::uint32_t>(1000 + i));
        ASSERT_LE(m_cache->GetBytesInUse(), m_baseBytes + budget);
    }
    EXPECT_GE(m_cache->GetSwapListCount() - m_baseSwapped, 40);
    EXPECT_GE(m_cache->GetSwapWrites() - writesBefore, 40);
    EXPECT_TRUE(m_caches.entries().empty()) << "no swap file name is visible";
    for (int i = 39; i >= 0; --i) {
        const PageKind kind = i % 3 ? PageKind::eNoise : PageKind::eMostlyTransparent;
        EXPECT_TRUE(cacheTestReadsBack(big[i], kind, static_cast<std::uint32_t>(i))) << i;
        EXPECT_TRUE(cacheTestReadsBack(small[i], kind, static_cast<std::uint32_t>(1000 + i))) << i;
        ASSERT_LE(m_cache->GetBytesInUse(), m_baseBytes + budget);
    }
    EXPECT_GE(m_cache->GetPageIns() - pageInsBefore, 40);
    EXPECT_EQ(m_cache->GetLostPages(), lostBefore);
}

TEST_F(SmartImageCacheTest, UniformPagesBecomeSolidInsteadOfBeingSwapped)
{
    m_cache->SetBudgetForTest(8ull * kBigPageBytes);
    const int writesBefore = m_cache->GetSwapWrites();
    cacheTestSlots slots(40, 4);
    for (int i = 0; i < 40; ++i) {
        slots[i].Realize(SmartImgPage::eWrite);
        Set64K(slots[i].GetPageData()->bigPixels(), 0xff000000u | static_cast<unsigned>(i));
    }
    EXPECT_EQ(m_cache->GetSwapWrites(), writesBefore) << "a uniform page is never written to a swap file";
    EXPECT_EQ(m_cache->GetSwapListCount(), m_baseSwapped);
    int solid = 0;
    for (int i = 0; i < 40; ++i) {
        PageData* record = slots[i].GetPageData();
        solid += record->m_state == PageData::eSolid;
        slots[i].Realize(SmartImgPage::eRead);
        const unsigned value = record->m_state == PageData::eSolid ? record->m_solidValue : record->bigPixels()[4321];
        EXPECT_EQ(value, 0xff000000u | static_cast<unsigned>(i));
    }
    EXPECT_GE(solid, 30);

    // Page-out itself makes a uniform page solid instead of writing it.
    cacheTestSlots one(1, 1);
    one[0].Realize(SmartImgPage::eWrite);
    Set16K(one[0].GetPageData()->smallPixels(), 77);
    void* memory = nullptr;
    EXPECT_EQ(m_cache->PageOut(one[0].GetPageData(), memory), SmartImageCache::ePagedOutSolid);
    PCoreMemMgr::freeSmallPage(memory);
    EXPECT_EQ(one[0].GetPageData()->m_solidValue, 77u);
    EXPECT_EQ(m_cache->GetSwapWrites(), writesBefore);
}

// A page read back from the swap file keeps its copy there until it is written, so paging it out
// again costs no write.
TEST_F(SmartImageCacheTest, PagedInPageIsWrittenAgainOnlyAfterAWrite)
{
    cacheTestSlots slots(1, 4);
    cacheTestWrite(slots[0], PageKind::eNoise, 21);
    PageData* record = slots[0].GetPageData();
    auto pageOut = [&] {
        void* memory = nullptr;
        ASSERT_EQ(m_cache->PageOut(record, memory), SmartImageCache::ePagedOutSwapped);
        PCoreMemMgr::freeBigPage(memory, false);
    };
    const int writes = m_cache->GetSwapWrites();
    pageOut();
    EXPECT_EQ(m_cache->GetSwapWrites(), writes + 1);
    SwapFileObject* object = record->m_swapObject;
    ASSERT_NE(object, nullptr);

    slots[0].Realize(SmartImgPage::eRead);
    EXPECT_EQ(record->m_swapObject, object);
    pageOut();
    EXPECT_EQ(m_cache->GetSwapWrites(), writes + 1);

    slots[0].Realize(SmartImgPage::eWrite);
    EXPECT_EQ(record->m_swapObject, nullptr) << "a write makes the swap copy stale";
    record->bigPixels()[0] ^= 1;
    pageOut();
    EXPECT_EQ(m_cache->GetSwapWrites(), writes + 2);
    slots[0].Realize(SmartImgPage::eRead);
    auto expected = pageStorageMakePage(PageKind::eNoise, true, 21);
    expected[0] ^= 1;
    EXPECT_EQ(std::memcmp(record->m_pixels, expected.data(), expected.size()), 0);
}

// What the memory manager calls when its blocks are full: the least recently used page goes, and
// its memory is handed over.
TEST_F(SmartImageCacheTest, MemoryManagerHooksPageOutTheLeastRecentlyUsed)
{
    cacheTestSlots big(3, 4), small(2, 1);
    for (int i = 0; i < 3; ++i)
        cacheTestWrite(big[i], PageKind::eNoise, static_cast<std::uint32_t>(50 + i));
    for (int i = 0; i < 2; ++i)
        cacheTestWrite(small[i], PageKind::eNoise, static_cast<std::uint32_t>(60 + i));
    big[0].Touch(); // page 1 is now the least recently used
    void* memory = m_cache->PageOutForBigPage();
    EXPECT_EQ(big[1].GetPageData()->m_state, PageData::eSwapped);
    EXPECT_EQ(big[0].GetPageData()->m_state, PageData::eValidInMem);
    ASSERT_NE(memory, nullptr);
    PCoreMemMgr::freeBigPage(memory, false);

    // A small page comes from a 1-byte page while there is one, then from a 4-byte page.
    for (int i = 0; i < 2; ++i) {
        memory = m_cache->PageOutForSmallPage();
        ASSERT_NE(memory, nullptr);
        PCoreMemMgr::freeSmallPage(memory);
    }
    EXPECT_EQ(m_cache->GetSmallInMemPageCount(), 0);
    const int bigInMemory = m_cache->GetInMemPageCount();
    memory = m_cache->PageOutForSmallPage();
    ASSERT_NE(memory, nullptr);
    PCoreMemMgr::freeBigPage(memory, false); // 64 KB memory, whatever it was asked for
    EXPECT_EQ(m_cache->GetInMemPageCount(), bigInMemory - 1);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(cacheTestReadsBack(big[i], PageKind::eNoise, static_cast<std::uint32_t>(50 + i))) << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(cacheTestReadsBack(small[i], PageKind::eNoise, static_cast<std::uint32_t>(60 + i))) << i;
}

// Emptying an address range: pages are moved elsewhere while memory can be had, else paged out.
TEST_F(SmartImageCacheTest, EmptyingAnAddressRangeMovesOrPagesOut)
{
    cacheTestSlots slots(2, 4);
    for (int i = 0; i < 2; ++i)
        cacheTestWrite(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(70 + i));
    for (bool canMove : {true, false}) {
        SCOPED_TRACE(canMove);
        PageData* record = slots[0].GetPageData();
        auto* at = static_cast<unsigned char*>(record->m_pixels);
        PCoreMemMgr::setSystemAllocLimitForTest(canMove ? 0 : 1000);
        EXPECT_EQ(m_cache->PageOut(at, at + kBigPageBytes, 5), 65536ul);
        PCoreMemMgr::setSystemAllocLimitForTest(0);
        if (canMove) {
            EXPECT_EQ(record->m_state, PageData::eValidInMem);
            EXPECT_NE(record->m_pixels, at);
        } else {
            EXPECT_EQ(record->m_state, PageData::eSwapped);
        }
        EXPECT_EQ(slots[1].GetPageData()->m_state, PageData::eValidInMem) << "outside the range";
        EXPECT_TRUE(cacheTestReadsBack(slots[0], PageKind::eNoise, 70));
    }
}

// With the disk full, page-out neither hangs nor drops anything: the pages stay in memory, the
// failure is reported once, and paging resumes once writes succeed again.
TEST_F(SmartImageCacheTest, FullDiskKeepsPagesInMemory)
{
    m_cache->SetBudgetForTest(4ull * kBigPageBytes);
    SwapFile::IO io;
    io.pwriteFn = cacheTestFullDisk;
    SwapFile::sSetIO(io);
    g_cacheTestWrites = 0;
    cacheTestSlots slots(16, 4);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 16; ++i)
        cacheTestWrite(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(100 + i));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cacheTestCount(out, "An error has been encountered while writing to"), 1u) << out;
    EXPECT_LE(g_cacheTestWrites, 16 * SwapFile::kWriteAttempts) << "one failed page per search, not every page";
    EXPECT_EQ(m_cache->GetSwapListCount(), m_baseSwapped);
    EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes + 16ull * kBigPageBytes);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(cacheTestReadsBack(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(100 + i))) << i;

    SwapFile::sSetIO({});
    m_cache->SetBudgetForTest(4ull * kBigPageBytes);
    EXPECT_LT(m_cache->GetBytesInUse(), m_baseBytes + 4ull * kBigPageBytes);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(cacheTestReadsBack(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(100 + i))) << i;
    EXPECT_EQ(SmartImageFlags::GoingDown, 0);
}

// Swap space is reused: painting pages that go to the swap file and undoing them (their records
// released) while other swapped records stay alive does not grow the file cycle after cycle, and
// the file is given back once nothing in it is wanted.
TEST_F(SmartImageCacheTest, PaintAndUndoCyclesReuseSwapSpace)
{
    m_cache->SetBudgetForTest(8ull * kBigPageBytes);
    constexpr int kLive = 49;
    auto fileSize = [this] {
        struct stat info;
        const int fd = m_cache->GetBigSwapFile().descriptor();
        return fd >= 0 && ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    };
    {
        cacheTestSlots live(kLive, 4);
        for (int i = 0; i < kLive; ++i)
            cacheTestWrite(live[i], PageKind::eNoise, static_cast<std::uint32_t>(300 + i));
        const std::uint64_t limit = 2ull * kLive * kBigPageBytes;
        for (int cycle = 0; cycle < 50; ++cycle) {
            SCOPED_TRACE(cycle);
            {
                cacheTestSlots stroke(12, 4); // painted ...
                for (int i = 0; i < stroke.size(); ++i)
                    cacheTestWrite(stroke[i], PageKind::eNoise, static_cast<std::uint32_t>(1000 * cycle + i));
            } // ... and undone
            ASSERT_LE(fileSize(), limit);
        }
        EXPECT_GE(m_cache->GetSwapListCount(), m_baseSwapped + kLive - 8);
        for (int i = 0; i < kLive; ++i)
            EXPECT_TRUE(cacheTestReadsBack(live[i], PageKind::eNoise, static_cast<std::uint32_t>(300 + i))) << i;
    }
    EXPECT_EQ(fileSize(), 0u);
}

// When the cache trims to its budget, page memory that went back to the memory manager's blocks
// goes back to the system too, once a block has nothing handed out.
TEST_F(SmartImageCacheTest, TrimmingGivesEmptyBlocksBackToTheSystem)
{
    mgrTestInFreshProcess([this] {
        PCoreMemMgr::startup();
        std::vector<void*> memory;
        {
            cacheTestSlots slots(40, 4);
            for (int i = 0; i < slots.size(); ++i) {
                cacheTestWrite(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(i));
                memory.push_back(slots[i].GetPageData()->m_pixels);
            }
        }
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        auto residentPages = [&] {
            long n = 0;
            std::vector<unsigned char> state(static_cast<std::size_t>(kBigPageBytes / pageSize));
            for (void* p : memory) {
                EXPECT_EQ(::mincore(p, kBigPageBytes, state.data()), 0);
                n += std::count_if(state.begin(), state.end(), [](unsigned char c) { return (c & 1) != 0; });
            }
            return n;
        };
        EXPECT_GT(residentPages(), 0);
        m_cache->SetImageCacheSize(std::int64_t(64) << 20);
        EXPECT_EQ(residentPages(), 0);
    });
}

// A clear page made for writing (a layer's new page under a dab) reads clear throughout, whether
// its memory is fresh from the system (left unwritten) or held another page before (cleared).
TEST_F(SmartImageCacheTest, ClearPagesMadeForWritingReadClearOnFreshAndReusedMemory)
{
    mgrTestInFreshProcess([] {
        PCoreMemMgr::startup();
        constexpr int kPages = 200;
        const std::vector<unsigned char> clear(kBigPageBytes, 0);
        for (int round = 0; round < 3; ++round) {
            // 0: fresh memory; 1: round 0's pages again; 2: after the blocks gave memory back.
            SCOPED_TRACE(round);
            if (round == 2)
                (void)PCoreMemMgr::releaseFreeBlocks();
            cacheTestSlots slots(kPages, 4);
            for (int i = 0; i < kPages; ++i) {
                slots[i].Realize(SmartImgPage::eWrite);
                PageData* record = slots[i].GetPageData();
                ASSERT_EQ(record->m_state, PageData::eValidInMem);
                ASSERT_EQ(std::memcmp(record->m_pixels, clear.data(), kBigPageBytes), 0) << "page " << i;
                std::memset(record->m_pixels, 0xa5, kBigPageBytes);
            }
        }
    });
}

// With the memory manager started (as in the application), the budget the application sets
// holds: pages beyond it go to the swap files as they are written, although the manager's blocks
// could hold them all, and each comes back as written.
TEST_F(SmartImageCacheTest, TheApplicationsBudgetHoldsWithTheMemoryManagerStarted)
{
    mgrTestInFreshProcess([this] {
        PCoreMemMgr::startup();
        const std::uint64_t budget = std::uint64_t(32) << 20;  // the smallest the cache takes
        m_cache->SetImageCacheSize(static_cast<std::int64_t>(budget));
        ASSERT_EQ(m_cache->GetBudget(), budget);
        constexpr int kPages = 2048;  // 128 MB of pixels: four times the budget
        const int writesBefore = m_cache->GetSwapWrites();
        // A page no solid test can collapse, different in every page.
        auto fill = [](std::uint32_t* words, int page) {
            for (int k = 0; k < kBigPageBytes / 4; ++k)
                words[k] = static_cast<std::uint32_t>(page) * 2654435761u + static_cast<std::uint32_t>(k) * 40503u;
        };
        cacheTestSlots slots(kPages, 4);
        for (int i = 0; i < kPages; ++i) {
            slots[i].Realize(SmartImgPage::eOverwrite);
            fill(slots[i].GetPageData()->bigPixels(), i);
            ASSERT_LE(m_cache->GetBytesInUse(), m_baseBytes + budget) << "page " << i;
        }
        EXPECT_GE(m_cache->GetSwapWrites() - writesBefore, kPages - static_cast<int>(budget / kBigPageBytes));
        std::vector<std::uint32_t> expected(kBigPageBytes / 4);
        for (int i = 0; i < kPages; i += 97) {
            slots[i].Realize(SmartImgPage::eRead);
            fill(expected.data(), i);
            EXPECT_EQ(std::memcmp(slots[i].GetPageData()->bigPixels(), expected.data(), kBigPageBytes), 0) << i;
        }
    });
}

// A limit on the file size (ulimit -f) fails the swap write past it with EFBIG instead of
// killing the process with SIGXFSZ: the page-out is reported once, the pages stay in memory, and
// every pixel reads back right. Run in a process of its own, which the limit and the signal's
// default action cannot outlive.
TEST_F(SmartImageCacheTest, AFileSizeLimitFailsPageOutWithoutKillingTheProcess)
{
    mgrTestInFreshProcess([this] {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        limit.rlim_cur = 3 * kBigPageBytes + 1000; // three raw records and part of a fourth
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        m_cache->SetBudgetForTest(4ull * kBigPageBytes);
        {
            cacheTestSlots slots(16, 4);
            testing::internal::CaptureStdout();
            for (int i = 0; i < 16; ++i)
                cacheTestWrite(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(200 + i));
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(cacheTestCount(out, "An error has been encountered while writing to"), 1u) << out;
            EXPECT_NE(out.find(std::strerror(EFBIG)), std::string::npos) << out;
            EXPECT_EQ(m_cache->GetSwapListCount(), m_baseSwapped + 3) << "three records fit under the limit";
            for (int i = 0; i < 16; ++i)
                EXPECT_TRUE(cacheTestReadsBack(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(200 + i))) << i;
        }
        EXPECT_EQ(SmartImageFlags::GoingDown, 0);
    });
}

// A page whose swap copy cannot be read is not handed out with whatever bytes happen to be in
// its memory: it is marked lost, shows a pattern that cannot be mistaken for paint, and is
// reported.
TEST_F(SmartImageCacheTest, UnreadablePageIsMarkedLostAndFilledVisibly)
{
    for (int bytes : {4, 1}) {
        SCOPED_TRACE(bytes);
        cacheTestSlots slots(1, bytes);
        cacheTestWrite(slots[0], PageKind::eNoise, 31);
        PageData* record = slots[0].GetPageData();
        void* memory = nullptr;
        ASSERT_EQ(m_cache->PageOut(record, memory), SmartImageCache::ePagedOutSwapped);
        if (bytes == 4)
            PCoreMemMgr::freeBigPage(memory, false);
        else
            PCoreMemMgr::freeSmallPage(memory);
        SwapFile::IO io;
        io.preadFn = cacheTestUnreadable;
        SwapFile::sSetIO(io);
        const int lost = m_cache->GetLostPages();
        testing::internal::CaptureStdout();
        slots[0].Realize(SmartImgPage::eRead);
        const std::string out = testing::internal::GetCapturedStdout();
        SwapFile::sSetIO({});
        ASSERT_EQ(record->m_state, PageData::eValidInMem);
        EXPECT_EQ(record->m_lost, 1);
        EXPECT_EQ(record->m_swapObject, nullptr);
        EXPECT_EQ(record->m_clean, 0);
        EXPECT_EQ(m_cache->GetLostPages(), lost + 1);
        EXPECT_NE(out.find("SID: Error: A page could not be read back"), std::string::npos) << out;
        if (bytes == 4) {
            EXPECT_EQ(record->bigPixels()[0], 0xff000000u);
            EXPECT_EQ(record->bigPixels()[8], 0xffff00ffu);
        } else {
            EXPECT_EQ(record->smallPixels()[8], 255);
        }
        EXPECT_EQ(SmartImageFlags::GoingDown, 0);
    }
}

TEST_F(SmartImageCacheTest, ListsFollowEveryPage)
{
    SmartImageFlags::SmartImageParanoidChecking_ = 1; // verify the lists after every change
    {
        m_cache->SetBudgetForTest(6ull * kBigPageBytes);
        cacheTestSlots slots(12, 4), masks(6, 1);
        for (int i = 0; i < 12; ++i)
            cacheTestWrite(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(i));
        for (int i = 0; i < 6; ++i)
            cacheTestWrite(masks[i], PageKind::eNoise, static_cast<std::uint32_t>(i));
        // Least recently used go first: touching page 11 keeps it while others leave.
        slots[11].Touch();
        EXPECT_EQ(m_cache->GetInMemListHead(true), slots[11].GetPageData());
        slots[5].Realize(SmartImgPage::eRead);
        slots[5].ForceRetain();
        EXPECT_EQ(slots[5].GetPageData()->m_list, PageData::eLockedList);
        m_cache->SetBudgetForTest(2ull * kBigPageBytes);
        EXPECT_EQ(slots[5].GetPageData()->m_state, PageData::eValidInMem) << "retained pages stay";
        EXPECT_EQ(slots[11].GetPageData()->m_state, PageData::eSwapped) << "the budget is below one page per list";
        slots[5].DontRetain();
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(cacheTestReadsBack(slots[i], PageKind::eNoise, static_cast<std::uint32_t>(i))) << i;
        EXPECT_EQ(SmartImageFlags::GoingDown, 0) << "a list check failed";
    }
    SmartImageFlags::SmartImageParanoidChecking_ = 0;
}

// Many retained pages: warned once past 512, then every 258th addition while it stays high.
TEST_F(SmartImageCacheTest, LockedListWarnsNowAndThen)
{
    const int base = m_cache->GetLockedListCount();
    ASSERT_LT(base, 256);
    cacheTestSlots slots(771 - base, 1);
    testing::internal::CaptureStdout();
    std::vector<std::size_t> warnedAt;
    std::string seen;
    for (int i = 0; i < slots.size(); ++i) {
        slots[i].Realize(SmartImgPage::eWrite);
        slots[i].ForceRetain();
        const std::string now = testing::internal::GetCapturedStdout();
        if (!now.empty())
            warnedAt.push_back(static_cast<std::size_t>(m_cache->GetLockedListCount()));
        seen += now;
        testing::internal::CaptureStdout();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(warnedAt, (std::vector<std::size_t>{513, 771})) << seen;
    EXPECT_NE(seen.find("SID: WARNING -- SmartImage Locked list count =  513,   0\n"), std::string::npos) << seen;
}

TEST_F(SmartImageCacheTest, ExitCleanupClosesTheSwapFiles)
{
    cacheTestSlots slots(1, 1);
    cacheTestWrite(slots[0], PageKind::eNoise, 41);
    void* memory = nullptr;
    ASSERT_EQ(m_cache->PageOut(slots[0].GetPageData(), memory), SmartImageCache::ePagedOutSwapped);
    PCoreMemMgr::freeSmallPage(memory);
    ASSERT_TRUE(m_cache->GetSmallSwapFile().isOpen());
    SIDCleanUpTempFiles();
    EXPECT_EQ(SmartImageFlags::GoingDown, 1);
    EXPECT_FALSE(m_cache->GetSmallSwapFile().isOpen());
    EXPECT_FALSE(m_cache->GetBigSwapFile().isOpen());
    EXPECT_EQ(m_cache->PageOutForBigPage(), nullptr) << "no paging once going down";
    SmartImageFlags::GoingDown = 0;
    // The page's record still holds its object; releasing it is all that is left to do.
}

// The environment switches are read when the cache is made, so each case runs in a fresh
// process.
TEST(SmartImageCacheEnvironment, CheckingModeAndOldImageIdAreReadAtCreation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("ORBEL_SP_SMARTIMAGE_CHECKING", "", 1);
            ::setenv("ORBEL_SP_USE_OLD_IMAGEID", "1", 1);
            testing::internal::CaptureStdout();
            SmartImageCache* cache = SmartImageCache::GetInstance();
            const std::string out = testing::internal::GetCapturedStdout();
            bool ok = out.find("SID: SmartImage checking is enabled.") != std::string::npos &&
                      out.find("\nSID: Using Old ImageID method. Performance may be degraded.") != std::string::npos &&
                      out.find("Tarnvale: to use the new method, unsetenv ORBEL_SP_USE_OLD_IMAGEID\n") !=
                          std::string::npos &&
                      SmartImageFlags::SmartImageParanoidChecking_ == 1 && SmartImageFlags::UseNewImageID == 0;
            {
                SmartImgPage slot(0, 4);
                slot.Realize(SmartImgPage::eOverwrite);
                ok = ok && slot.GetPageData()->bigPixels()[5] == 0xff10ff10u; // new memory is marked
                slot.UnRef(1);
            }
            ok = ok && SmartImageFlags::GoingDown == 0 && cache->GetBytesInUse() == 0;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::unsetenv("ORBEL_SP_SMARTIMAGE_CHECKING");
            ::unsetenv("ORBEL_SP_USE_OLD_IMAGEID");
            testing::internal::CaptureStdout();
            SmartImageCache::GetInstance();
            const std::string out = testing::internal::GetCapturedStdout();
            std::exit(out.empty() && SmartImageFlags::SmartImageParanoidChecking_ == 0 &&
                              SmartImageFlags::UseNewImageID == 1
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "");
}
