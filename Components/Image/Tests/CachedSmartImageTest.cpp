// The cached pixel reader of paged images: addresses into locked pages, the order in which slots
// are filled and reused (counted through the page-set lock), points it cannot answer, and the
// edge smoothing of thresholded masks.

#include "CachedSmartImage.h"
#include "awReference.h"
#include "PageStorageTestSupport.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A paged image that counts its page-set locks, to see when the cache loads a page.
class CachedCountingImage : public ilSmartImage {
public:
    explicit CachedCountingImage(const ilPixel& fill) : ilSmartImage(fill) {}
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override
    {
        m_locks += count;
        return ilSmartImage::lockPageSet(requests, mode, count);
    }
    int m_locks = 0;
};

CachedCountingImage* cachedNewImage(int channels)
{
    const std::uint32_t zero = 0;
    return new CachedCountingImage(ilPixel(ilUChar, channels, &zero));
}

// The 16 by 16 mask with a one-row stair step: 255 in rows 0 to 9 of columns 0 to 7 and in rows
// 0 to 10 of columns 8 to 15, 0 elsewhere; placed with its corner at (x0, y0).
void cachedStepMask(ilSmartImage* mask, int x0, int y0, unsigned char inside)
{
    std::vector<unsigned char> pixels(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (y <= 9 || (x >= 8 && y <= 10))
                pixels[y * 16 + x] = inside;
    ASSERT_EQ(mask->setTile3D(x0, y0, 0, 16, 16, 1, pixels.data()), ilStatusOK);
}

std::vector<unsigned char> cachedRead(ilSmartImage* mask, int x0, int y0)
{
    std::vector<unsigned char> pixels(16 * 16, 0xee);
    EXPECT_EQ(mask->getTile3D(x0, y0, 0, 16, 16, 1, pixels.data()), ilStatusOK);
    return pixels;
}

using CachedSmartImageTest = PageStorageTest;

} // namespace

// Addresses point into the image's pages: what is written through them is the image's, 4-byte
// pixels as words, with the offsets subtracted from every point.
TEST_F(CachedSmartImageTest, AnswersAddressesIntoTheImagesPages)
{
    aw::Reference<CachedCountingImage> image(cachedNewImage(4));
    const std::uint32_t seed = 0x11223344u;
    ASSERT_EQ(image->setTile3D(300, 200, 0, 1, 1, 1, const_cast<std::uint32_t*>(&seed)), ilStatusOK);
    {
        CachedSmartImage cache(image.get(), -10, 5);
        unsigned char* p = cache.GetPixel(290, 205);
        ASSERT_NE(p, nullptr);
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        EXPECT_EQ(word, seed);
        const std::uint32_t painted = 0xff00ff00u;
        std::memcpy(cache.GetPixel(-10 + 129, 5 + 1), &painted, 4);
        EXPECT_EQ(cache.GetPixel(-10 + 129, 5 + 1) - cache.GetPixel(-10 + 128, 5 + 1), 4) << "4 bytes a pixel";
    }
    std::uint32_t read = 0;
    ASSERT_EQ(image->getTile3D(129, 1, 0, 1, 1, 1, &read), ilStatusOK);
    EXPECT_EQ(read, 0xff00ff00u) << "written into the page, kept after the cache let go";
    EXPECT_EQ(SmartImageFlags::GoingDown, 0);
}

// Slots fill backwards from the current one; a page already in a slot is found without another
// lock; the 33rd page takes the slot of the first.
TEST_F(CachedSmartImageTest, FillsSlotsBackwardsAndReusesTheOldestAfterThirtyTwoPages)
{
    aw::Reference<CachedCountingImage> image(cachedNewImage(1));
    const int lockedBefore = m_cache->GetLockedListCount();
    {
        CachedSmartImage cache(image.get(), 0, 0);
        // Along a row across a page border and back.
        for (int x = 100; x < 160; ++x)
            ASSERT_NE(cache.GetPixel(x, 3), nullptr);
        EXPECT_EQ(image->m_locks, 2);
        EXPECT_EQ(cache.GetSlot(31).m_originX, 0);
        EXPECT_EQ(cache.GetSlot(30).m_originX, 128);
        EXPECT_EQ(cache.GetCurrentIndex(), 30);
        for (int x = 160; x-- > 100;)
            ASSERT_NE(cache.GetPixel(x, 3), nullptr);
        EXPECT_EQ(image->m_locks, 2) << "returning to the first page does not reload it";
        EXPECT_EQ(cache.GetCurrentIndex(), 31);

        // 33 pages in turn, down a column: 31 more after the two above.
        cache.CleanupPages();
        image->m_locks = 0;
        for (int page = 0; page < 33; ++page)
            ASSERT_NE(cache.GetPixel(5, page * 128 + 7), nullptr) << page;
        EXPECT_EQ(image->m_locks, 33);
        EXPECT_EQ(cache.GetSlot(31).m_originY, 32 * 128) << "the first page's slot holds the 33rd";
        EXPECT_EQ(cache.GetSlot(0).m_originY, 31 * 128);
        for (int page = 32; page >= 1; --page)
            ASSERT_NE(cache.GetPixel(5, page * 128), nullptr) << page;
        EXPECT_EQ(image->m_locks, 33) << "pages 1 to 32 are still held";
        ASSERT_NE(cache.GetPixel(5, 0), nullptr);
        EXPECT_EQ(image->m_locks, 34) << "page 0 had to be loaded again";
        EXPECT_EQ(m_cache->GetLockedListCount(), lockedBefore + 32) << "never more than 32 pages locked";
    }
    EXPECT_EQ(m_cache->GetLockedListCount(), lockedBefore) << "destruction unlocks every page";
}

// Beyond the stored range there is no page to hand out: the answer is null, not an address
// computed from a null page, and the inconsistency is flagged.
TEST_F(CachedSmartImageTest, PointsWithoutAPageAnswerNull)
{
    aw::Reference<CachedCountingImage> image(cachedNewImage(4));
    CachedSmartImage cache(image.get(), 0, 0);
    EXPECT_EQ(cache.GetPixel(200000, 10), nullptr);
    EXPECT_EQ(SmartImageFlags::GoingDown, 1);
    EXPECT_EQ(cache.GetPixel(200001, 11), nullptr) << "the same page again";
    EXPECT_EQ(cache.GetPixel(10, -150000), nullptr);
    EXPECT_EQ(cache.GetPixel(INT32_MIN + 3, INT32_MAX - 3), nullptr) << "no overflow far out";
    SmartImageFlags::GoingDown = 0;
    EXPECT_NE(cache.GetPixel(10, 10), nullptr) << "points inside still answer";
}

// The stair step of the mask becomes a ramp in the row below it (28 to 226 over columns 0 to 7);
// the vertical pass's 127 at column 7 is below the ramp there. Thresholds are inclusive, and the
// cache's offsets carry through to where the ramps land.
TEST_F(CachedSmartImageTest, AntiAliasEdgesRampsTheStairSteps)
{
    const unsigned char ramp255[8] = {28, 56, 85, 113, 141, 170, 198, 226};
    const unsigned char ramp128[8] = {14, 28, 42, 56, 71, 85, 99, 113};
    const struct {
        const char* name;
        unsigned char inside, threshold;
        int x0, y0;
        const unsigned char* ramp; // null: no ramp
    } cases[] = {
        {"mask 255, threshold 128", 255, 128, 0, 0, ramp255},
        {"a value at the threshold is inside", 128, 128, 0, 0, ramp128},
        {"below the threshold nothing is inside", 128, 129, 0, 0, nullptr},
        {"placed at (200, 60) and reached through offsets", 255, 128, 200, 60, ramp255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<CachedCountingImage> mask(cachedNewImage(1));
        cachedStepMask(mask.get(), c.x0, c.y0, c.inside);
        auto expected = cachedRead(mask.get(), c.x0, c.y0);
        if (c.ramp)
            for (int x = 0; x < 8; ++x)
                expected[10 * 16 + x] = c.ramp[x];
        {
            CachedSmartImage cache(mask.get(), -c.x0, -c.y0);
            cache.AntiAliasEdges(c.threshold, ilTile(0, 0, 0, 16, 16, 1));
        }
        EXPECT_EQ(cachedRead(mask.get(), c.x0, c.y0), expected);
    }
}

// A step down: row 6 ends 8 pixels before row 5 does, so row 6 ramps down from the mask value
// to 0 where it leaves off, over the 8 pixels to the end of row 5. (A step up instead ramps
// from 0 to the value, as in the test above.) The vertical pass's 100 at column 4 stays below.
TEST_F(CachedSmartImageTest, AntiAliasEdgesRampsAStepDown)
{
    aw::Reference<CachedCountingImage> mask(cachedNewImage(1));
    std::vector<unsigned char> pixels(16 * 16, 0);
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= (y == 6 ? 3 : 11); ++x)
            pixels[y * 16 + x] = 200;
    ASSERT_EQ(mask->setTile3D(0, 0, 0, 16, 16, 1, pixels.data()), ilStatusOK);
    {
        CachedSmartImage cache(mask.get(), 0, 0);
        cache.AntiAliasEdges(100, ilTile(0, 0, 0, 16, 16, 1));
    }
    auto expected = pixels;
    for (int c = 0; c < 8; ++c) {
        const float u = float(c + 1) / 9.0f;
        expected[6 * 16 + 4 + c] = static_cast<unsigned char>(int((1.0f - u) * 200.0f + u * 0.0f));
    }
    EXPECT_EQ(expected[6 * 16 + 4], 177);
    EXPECT_EQ(cachedRead(mask.get(), 0, 0), expected);
}
