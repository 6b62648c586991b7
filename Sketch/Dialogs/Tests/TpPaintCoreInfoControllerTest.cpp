// The paint-core information panel through a panel that keeps what it is shown, fed with figures.

#include "TpPaintCoreInfoController.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace paintcoreinfotest {

// The figures come from a field the test fills, because readStatistics is overridden, while the
// arithmetic in update() stays the controller's own. Each setter also counts its call, which shows
// when a figure was not sent at all rather than sent as zero.
class ShownFigures final : public TpPaintCoreInfoController {
public:
    Statistics figures;
    // Starts below any possible percentage, so an untouched ratio cannot pass for a real 0.
    float ratio = -1.0f;
    std::uint64_t hits = 0, misses = 0, cacheKB = 0, maxKB = 0, memoryImages = 0, smartImages = 0, updates = 0;
    int setters = 0;

    void setCacheHitRatio(float percent) override { ratio = percent, ++setters; }
    void setCacheHits(std::uint64_t value) override { hits = value, ++setters; }
    void setCacheMisses(std::uint64_t value) override { misses = value, ++setters; }
    void setImageCacheSize(std::uint64_t value) override { cacheKB = value, ++setters; }
    void setMaxImageCacheSize(std::uint64_t value) override { maxKB = value, ++setters; }
    void setMemoryImageCount(std::uint64_t value) override { memoryImages = value, ++setters; }
    void setSmartImageCount(std::uint64_t value) override { smartImages = value, ++setters; }
    void setUpdateCount(std::uint64_t value) override { updates = value, ++setters; }

protected:
    Statistics readStatistics() const override { return figures; }
};

} // namespace paintcoreinfotest

using namespace paintcoreinfotest;

// The ratio is hits over all lookups in percent: 30 of 40 is 75. With no lookups the sum is zero,
// and the expected answer is 100 rather than the result of a division by zero.
TEST(TpPaintCoreInfoController, HitRatio)
{
    const struct {
        std::uint64_t hits, misses;
        float ratio;
    } rows[] = {{30, 10, 75.0f}, {0, 0, 100.0f}, {5, 0, 100.0f}, {0, 7, 0.0f},
                // Counts past 32 bits neither wrap nor overflow the ratio.
                {6000000000ull, 2000000000ull, 75.0f}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(TpPaintCoreInfoController::sHitRatio(row.hits, row.misses), row.ratio)
            << row.hits << " " << row.misses;
}

// Sizes arrive in bytes and are shown in whole KB, cut down: 2048 + 1023 = 3071 bytes show as 2.
// Likewise 5 x 2^30 bytes become 5 x 2^20 KB.
TEST(TpPaintCoreInfoController, EachRefreshCountsAndShowsTheFigures)
{
    ShownFigures panel;
    // Without a page cache only the refresh is counted.
    panel.update();
    EXPECT_EQ(panel.updates, 1u);
    // One setter call means that the other seven fields were left alone.
    EXPECT_EQ(panel.setters, 1);

    panel.figures.haveCache = true;
    panel.figures.cacheHits = 30;
    panel.figures.cacheMisses = 10;
    panel.figures.imageCacheBytes = 5ull << 30; // 5 GB: past 32 bits
    panel.figures.maxImageCacheBytes = 2048 + 1023;
    panel.figures.memoryImageCount = 3;
    panel.figures.smartImageCount = 12;
    panel.update();
    EXPECT_EQ(panel.updates, 2u);
    EXPECT_FLOAT_EQ(panel.ratio, 75.0f);
    EXPECT_EQ(panel.hits, 30u);
    EXPECT_EQ(panel.misses, 10u);
    EXPECT_EQ(panel.cacheKB, 5ull << 20);
    EXPECT_EQ(panel.maxKB, 2u);
    EXPECT_EQ(panel.memoryImages, 3u);
    EXPECT_EQ(panel.smartImages, 12u);
    EXPECT_EQ(panel.updateCount(), 2u);
}

// Asks the real engine instead of the fake figures, and so checks only what holds whatever ran
// before: a cache exists and its limit is not zero.
TEST(TpPaintCoreInfoController, TheEngineHasACacheWithALimit)
{
    const TpPaintCoreInfoController::Statistics figures = TpPaintCoreInfoController::sEngineStatistics();
    ASSERT_TRUE(figures.haveCache);
    EXPECT_GT(figures.maxImageCacheBytes, 0u);
}
