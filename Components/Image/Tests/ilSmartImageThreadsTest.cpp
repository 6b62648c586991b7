// Paged images on several threads at once: each thread painting and reading its own image while
// the page cache pages them all through the swap files, and several threads reading one image.
// Every pixel is checked against a plain array. Run under ThreadSanitizer as well (these suites
// carry the "threads" label).

#include "PCoreMemMgr.h"
#include "PCoreMemMgrTestUtil.h"
#include "PageStorageTestSupport.h"
#include "SmartImgPage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

// An image of width by height pixels at the origin, its pixels kept in a plain array beside it.
class ThreadsMirroredImage {
public:
    ThreadsMirroredImage(int width, int height, std::uint32_t fill)
        : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height, fill),
          m_image(new ilSmartImage(ilPixel(ilUChar, 4, &fill)))
    {
        m_image->ref();
    }
    ~ThreadsMirroredImage() { ilImage::sRelease(m_image); }
    ThreadsMirroredImage(const ThreadsMirroredImage&) = delete;
    ThreadsMirroredImage& operator=(const ThreadsMirroredImage&) = delete;

    ilSmartImage* image() const { return m_image; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A random tile inside the image, up to maxSide pixels a side.
    ilTile randomTile(std::mt19937& random, int maxSide) const
    {
        const int w = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(maxSide, m_width)));
        const int h = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(maxSide, m_height)));
        const int x = static_cast<int>(random() % static_cast<unsigned>(m_width - w + 1));
        const int y = static_cast<int>(random() % static_cast<unsigned>(m_height - h + 1));
        return ilTile(x, y, 0, w, h, 1);
    }

    // Writes the tile with random pixels (or one value) into both. False on a failed write.
    bool paint(std::mt19937& random, const ilTile& t, bool solid)
    {
        const std::uint32_t value = random();
        if (solid) {
            if (m_image->fillTile3D(t.x, t.y, 0, t.nx, t.ny, 1, &value) != ilStatusOK)
                return false;
            for (int y = t.y; y < t.y + t.ny; ++y)
                std::fill_n(&m_pixels[static_cast<std::size_t>(y) * m_width + t.x], t.nx, value);
            return true;
        }
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny);
        // Mostly runs of equal pixels, now and then noise: pages that code small in the swap
        // files and pages stored raw.
        const bool noise = random() % 8 == 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (noise || i % 32 == 0 || random() % 16 == 0) ? static_cast<std::uint32_t>(random()) : value;
        if (m_image->setTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()) != ilStatusOK)
            return false;
        for (int y = 0; y < t.ny; ++y)
            std::copy_n(&pixels[static_cast<std::size_t>(y) * t.nx], t.nx,
                        &m_pixels[static_cast<std::size_t>(t.y + y) * m_width + t.x]);
        return true;
    }

    // Reads the tile and compares it with the array: the number of wrong pixels, or -1 when the
    // read failed.
    long check(const ilTile& t) const
    {
        std::vector<std::uint32_t> got(static_cast<std::size_t>(t.nx) * t.ny, 0xdeadbeefu);
        if (m_image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, got.data()) != ilStatusOK)
            return -1;
        long wrong = 0;
        for (int y = 0; y < t.ny; ++y)
            for (int x = 0; x < t.nx; ++x)
                wrong += got[static_cast<std::size_t>(y) * t.nx + x] !=
                         m_pixels[static_cast<std::size_t>(t.y + y) * m_width + t.x + x];
        return wrong;
    }

    long checkAll() const { return check(ilTile(0, 0, 0, m_width, m_height, 1)); }

    std::uint32_t expected(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }

private:
    int m_width, m_height;
    std::vector<std::uint32_t> m_pixels;
    ilSmartImage* m_image;
};

struct ThreadsOutcome {
    long wrongPixels = 0;
    int failedCalls = 0;
};

// One painter: ops operations on its own image, two in five writes (one in ten a fill), the rest
// reads, each checked.
ThreadsOutcome threadsPaint(ThreadsMirroredImage& mirror, unsigned seed, int ops)
{
    ThreadsOutcome outcome;
    std::mt19937 random(seed);
    for (int op = 0; op < ops; ++op) {
        const unsigned pick = random() % 10;
        const ilTile t = mirror.randomTile(random, pick == 0 ? 200 : 48);
        if (pick < 4) {
            if (!mirror.paint(random, t, pick == 0))
                ++outcome.failedCalls;
        } else if (const long wrong = mirror.check(t); wrong < 0) {
            ++outcome.failedCalls;
        } else {
            outcome.wrongPixels += wrong;
        }
    }
    const long wrong = mirror.checkAll();
    outcome.wrongPixels += std::max(wrong, 0L);
    outcome.failedCalls += wrong < 0;
    return outcome;
}

void threadsExpectClean(const std::vector<ThreadsOutcome>& outcomes)
{
    for (std::size_t t = 0; t < outcomes.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(outcomes[t].wrongPixels, 0);
        EXPECT_EQ(outcomes[t].failedCalls, 0);
    }
}

using ilSmartImageThreads = PageStorageTest;

} // namespace

// Four threads, each painting and reading its own image, under a budget that holds a quarter of
// their pages: the page cache pages out one thread's pages to make room for another's while the
// first reads and writes them.
TEST_F(ilSmartImageThreads, PaintersOfTheirOwnImagesShareThePageCache)
{
    constexpr int kThreads = 4;
    constexpr int kOps = 10000;
    m_cache->SetBudgetForTest(32ull * kBigPageBytes); // the four images hold 48 pages
    const int writesBefore = m_cache->GetSwapWrites();
    {
        std::vector<std::unique_ptr<ThreadsMirroredImage>> images;
        for (int t = 0; t < kThreads; ++t)
            images.push_back(std::make_unique<ThreadsMirroredImage>(512, 384, 0));
        std::vector<ThreadsOutcome> outcomes(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                outcomes[static_cast<std::size_t>(t)] =
                    threadsPaint(*images[static_cast<std::size_t>(t)], 1000u + static_cast<unsigned>(t), kOps);
            });
        for (std::thread& thread : threads)
            thread.join();
        threadsExpectClean(outcomes);
        EXPECT_GT(m_cache->GetSwapWrites(), writesBefore) << "the budget made the cache page out";
        EXPECT_EQ(m_cache->GetLostPages(), 0);
        EXPECT_EQ(SmartImageFlags::GoingDown, 0);
    }
    m_cache->ConfirmListCounts();
}

// Four threads reading one image at once, in tiles of every size and through copies out of it,
// while most of its pages live in the swap files: the readers page pages in and out under each
// other, and none sees a page move while it reads it.
TEST_F(ilSmartImageThreads, ReadersOfOneImageUnderPaging)
{
    constexpr int kThreads = 4;
    constexpr int kOps = 10000;
    m_cache->SetBudgetForTest(28ull * kBigPageBytes); // the image holds 36 pages
    {
        ThreadsMirroredImage shared(768, 768, 0x80402010u);
        std::mt19937 random(77);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(shared.paint(random, shared.randomTile(random, 200), i % 5 == 0));
        (void)shared.image()->getBounds(); // the attributes settle before the readers start
        (void)shared.image()->getXsize();

        std::vector<ThreadsOutcome> outcomes(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ThreadsOutcome& outcome = outcomes[static_cast<std::size_t>(t)];
                std::mt19937 mine(500u + static_cast<unsigned>(t));
                for (int op = 0; op < kOps; ++op) {
                    const unsigned pick = mine() % 10;
                    const ilTile tile = shared.randomTile(mine, pick == 0 ? 300 : 48);
                    if (pick == 1) {
                        // A copy out of the image into a memory image of this thread.
                        std::vector<std::uint32_t> got(static_cast<std::size_t>(tile.nx) * tile.ny, 1);
                        ilSPMemoryImg target(got.data(), ilSize(tile.nx, tile.ny, 1, 4), ilUChar, ilInterleaved);
                        target.ref();
                        if (shared.image()->copyTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, &target, 0, 0, 0,
                                                       nullptr, 0) != ilStatusOK)
                            ++outcome.failedCalls;
                        for (int y = 0; y < tile.ny; ++y)
                            for (int x = 0; x < tile.nx; ++x)
                                outcome.wrongPixels += got[static_cast<std::size_t>(y) * tile.nx + x] !=
                                                       shared.expected(tile.x + x, tile.y + y);
                        target.setDataPtr(nullptr);
                        continue;
                    }
                    if (pick == 2) {
                        outcome.wrongPixels += shared.image()->GetPageGrid().GetPixel(tile.x, tile.y) !=
                                               shared.expected(tile.x, tile.y);
                        continue;
                    }
                    const long wrong = shared.check(tile);
                    if (wrong < 0)
                        ++outcome.failedCalls;
                    else
                        outcome.wrongPixels += wrong;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        threadsExpectClean(outcomes);
        EXPECT_GT(m_cache->GetPageIns(), 0);
        EXPECT_EQ(shared.checkAll(), 0);
        EXPECT_EQ(m_cache->GetLostPages(), 0);
        EXPECT_EQ(SmartImageFlags::GoingDown, 0);
    }
}

// With the memory manager running, page-out is driven by the manager when its blocks are full:
// it calls the page cache from inside one thread's page request while other threads allocate,
// free and page on their own.
TEST(ilSmartImagePagingThreads, PaintersPageOutThroughTheMemoryManager)
{
    mgrTestInFreshProcess([] {
        // Room for about 100 pages, shared with the size classes, for four images of 48 pages.
        const PageStorageSmallManager manager(7);
        ASSERT_TRUE(manager.ok());
        SmartImageCache* cache = SmartImageCache::GetInstance();
        const int writesBefore = cache->GetSwapWrites();
        constexpr int kThreads = 4;
        {
            std::vector<std::unique_ptr<ThreadsMirroredImage>> images;
            for (int t = 0; t < kThreads; ++t)
                images.push_back(std::make_unique<ThreadsMirroredImage>(1024, 768, 0));
            std::vector<ThreadsOutcome> outcomes(kThreads);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    outcomes[static_cast<std::size_t>(t)] =
                        threadsPaint(*images[static_cast<std::size_t>(t)], 2000u + static_cast<unsigned>(t), 2000);
                });
            // Meanwhile the debug dump's page-out of everything runs on a thread of its own: the
            // manager takes the cache's lock before its own there, as the painters' page requests do.
            std::atomic<bool> painting{true};
            std::thread emptier([&] {
                while (painting.load()) {
                    (void)PCoreMemMgr::pageOutAll();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            for (std::thread& thread : threads)
                thread.join();
            painting = false;
            emptier.join();
            threadsExpectClean(outcomes);
            EXPECT_GT(cache->GetSwapWrites(), writesBefore) << "the blocks hold fewer pages than the images";
            EXPECT_EQ(cache->GetLostPages(), 0);
            EXPECT_EQ(SmartImageFlags::GoingDown, 0);
        }
        EXPECT_EQ(cache->GetSwapListCount(), 0);
        EXPECT_EQ(cache->GetBytesInUse(), 0u);
    });
}
