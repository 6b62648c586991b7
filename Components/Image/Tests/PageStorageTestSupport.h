#pragma once
// Shared by the page-storage tests: a temporary caches folder, page contents of the kinds a
// canvas holds, and a fixture that gives each test a clean page cache state.

#include "PCoreMemMgr.h"
#include "PageFunctions.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"
#include "SwapFile.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

// For a test in a process of its own (mgrTestInFreshProcess) that starts the memory manager:
// swap files in a temporary caches folder, and the manager started with blocks of only
// megabytes in all and none added later, so that page-out comes from the manager when they fill.
class PageStorageSmallManager {
public:
    explicit PageStorageSmallManager(unsigned long megabytes) : m_cacheHome("XDG_CACHE_HOME", m_caches.path().c_str())
    {
        PCoreMemMgr::setReserveLimitForTest(megabytes);
        PCoreMemMgr::startup();
        PCoreMemMgr::setReserveLimitForTest(0);
    }
    PageStorageSmallManager(const PageStorageSmallManager&) = delete;
    PageStorageSmallManager& operator=(const PageStorageSmallManager&) = delete;
    bool ok() const { return !m_caches.path().empty(); }

private:
    awTest::TempFolder m_caches{"vqpages"};
    awTest::ScopedEnv m_cacheHome;
};

enum class PageKind { eTransparent, eMostlyTransparent, eNoise };

// Page contents for a kind, reproducible from seed. Mostly transparent pages hold a painted
// patch of premultiplied colour (a dab's edge) in an otherwise empty page.
inline std::vector<unsigned char> pageStorageMakePage(PageKind kind, bool big, std::uint32_t seed)
{
    const int bytes = big ? kBigPageBytes : kSmallPageBytes;
    std::vector<unsigned char> page(static_cast<std::size_t>(bytes), 0);
    std::mt19937 random(seed);
    if (kind == PageKind::eNoise) {
        for (auto& b : page)
            b = static_cast<unsigned char>(random());
    } else if (kind == PageKind::eMostlyTransparent) {
        const int x0 = static_cast<int>(random() % 100), y0 = static_cast<int>(random() % 100);
        const int side = 8 + static_cast<int>(random() % 20);
        for (int y = y0; y < std::min(128, y0 + side); ++y)
            for (int x = x0; x < std::min(128, x0 + side); ++x) {
                const unsigned alpha = 128 + random() % 128;
                if (big) {
                    const unsigned r = random() % (alpha + 1), g = random() % (alpha + 1), b = random() % (alpha + 1);
                    const unsigned word = r | (g << 8) | (b << 16) | (alpha << 24);
                    std::memcpy(&page[static_cast<std::size_t>((y * 128 + x) * 4)], &word, 4);
                } else {
                    page[static_cast<std::size_t>(y * 128 + x)] = static_cast<unsigned char>(alpha);
                }
            }
    }
    return page;
}

// Gives each test the page cache in a known state: swap files made afresh in a temporary caches
// folder, the going-down flag clear, real file I/O, the normal budget. At the end the test must
// have given back every page it made.
//
// The memory manager is not running: page-out follows the cache's budget, and page memory that
// the tests limit comes from the system allocator. Every test that starts the manager does so in
// a process of its own (mgrTestInFreshProcess), whether the tests run one per process (ctest) or
// all in one.
class PageStorageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(PCoreMemMgr::wasStartedup()) << "a test started the memory manager in this process";
        ASSERT_FALSE(m_caches.path().empty());
        m_cacheHome.emplace("XDG_CACHE_HOME", m_caches.path().c_str());
        SmartImageFlags::GoingDown = 0;
        SwapFile::sSetIO({});
        m_cache = SmartImageCache::GetInstance();
        m_cache->SetBudgetForTest(0);
        ASSERT_TRUE(m_cache->ResetSwapFilesForTest()) << "an earlier test left swapped pages";
        m_baseBytes = m_cache->GetBytesInUse();
        m_baseSwapped = m_cache->GetSwapListCount();
    }

    void TearDown() override
    {
        SwapFile::sSetIO({});
        EXPECT_EQ(m_cache->GetBytesInUse(), m_baseBytes) << "pages left in memory";
        EXPECT_EQ(m_cache->GetSwapListCount(), m_baseSwapped) << "pages left in the swap files";
        m_cache->SetBudgetForTest(0);
        m_cache->ResetSwapFilesForTest();
        SmartImageFlags::GoingDown = 0;
        m_cacheHome.reset();
    }

    awTest::TempFolder m_caches{"vqpages"};
    std::optional<awTest::ScopedEnv> m_cacheHome;
    SmartImageCache* m_cache = nullptr;
    std::uint64_t m_baseBytes = 0;
    int m_baseSwapped = 0;
};
