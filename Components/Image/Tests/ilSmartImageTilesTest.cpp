// Tile transfers of the paged image: reads, writes, fills, copies between images with page
// sharing, page-set locks, coordinate spaces, the stored range, a stroke and its undo, and
// paging through the swap files under a small budget.

#include "PCoreMemMgr.h"
#include "PCoreMemMgrTestUtil.h"
#include "PageFunctions.h"
#include "PageStorageTestSupport.h"
#include "SmartImgPage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

template <class T>
class TilesHeld {
public:
    explicit TilesHeld(T* image) : m_image(image) { m_image->ref(); }
    ~TilesHeld() { ilImage::sRelease(m_image); }
    TilesHeld(const TilesHeld&) = delete;
    TilesHeld& operator=(const TilesHeld&) = delete;
    T* operator->() const { return m_image; }
    T* get() const { return m_image; }

private:
    T* m_image;
};

ilSmartImage* tilesNewRGBA(std::uint32_t fill = 0) { return new ilSmartImage(ilPixel(ilUChar, 4, &fill)); }

std::vector<std::uint32_t> tilesRead(ilImage* image, const ilTile& t)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny, 0xdeadbeefu);
    EXPECT_EQ(image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    return pixels;
}

std::vector<std::uint32_t> tilesNoise(const ilTile& t, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny);
    for (auto& p : pixels)
        p = random();
    return pixels;
}

void tilesWrite(ilImage* image, const ilTile& t, std::uint32_t seed)
{
    auto pixels = tilesNoise(t, seed);
    ASSERT_EQ(image->setTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
}

PageData* tilesRecord(ilSmartImage* image, int ox, int oy)
{
    SmartImgPage* page = image->GetPageGrid().PeekPage(ox, oy);
    return page ? page->GetPageData() : nullptr;
}

using ilSmartImageTilesTest = PageStorageTest;

} // namespace

TEST_F(ilSmartImageTilesTest, PageAlignedCopiesShareRecordsUntilOneSideWrites)
{
    TilesHeld<ilSmartImage> source(tilesNewRGBA());
    tilesWrite(source.get(), ilTile(0, 0, 0, 256, 256, 1), 1);
    TilesHeld<ilSmartImage> target(tilesNewRGBA());
    // Target page (128, 0) from source page (0, 128): offsets -128, 128.
    ASSERT_EQ(target->copyTile3D(128, 0, 0, 128, 128, 1, source.get(), 0, 128, 0), ilStatusOK);
    ASSERT_NE(tilesRecord(target.get(), 128, 0), nullptr);
    EXPECT_EQ(tilesRecord(target.get(), 128, 0), tilesRecord(source.get(), 0, 128));
    EXPECT_EQ(target->getBounds(), ilTile(128, 0, 0, 128, 128, 1));
    const auto sourcePixels = tilesRead(source.get(), ilTile(0, 128, 0, 128, 128, 1));
    EXPECT_EQ(tilesRead(target.get(), ilTile(128, 0, 0, 128, 128, 1)), sourcePixels);

    const std::uint32_t pixel = 0x01020304u;
    ASSERT_EQ(target->setTile3D(130, 5, 0, 1, 1, 1, const_cast<std::uint32_t*>(&pixel)), ilStatusOK);
    EXPECT_NE(tilesRecord(target.get(), 128, 0), tilesRecord(source.get(), 0, 128));
    EXPECT_EQ(tilesRead(source.get(), ilTile(0, 128, 0, 128, 128, 1)), sourcePixels);
    auto expected = sourcePixels;
    expected[5 * 128 + 2] = pixel;
    EXPECT_EQ(tilesRead(target.get(), ilTile(128, 0, 0, 128, 128, 1)), expected);

    // Unaligned offsets and partial pages move pixels instead.
    TilesHeld<ilSmartImage> other(tilesNewRGBA());
    ASSERT_EQ(other->copyTile3D(0, 0, 0, 128, 128, 1, source.get(), 3, 0, 0), ilStatusOK);
    EXPECT_NE(tilesRecord(other.get(), 0, 0), tilesRecord(source.get(), 0, 0));
    EXPECT_EQ(tilesRead(other.get(), ilTile(0, 0, 0, 128, 128, 1)), tilesRead(source.get(), ilTile(3, 0, 0, 128, 128, 1)));
    ASSERT_EQ(other->copyTile3D(128, 128, 0, 100, 128, 1, source.get(), 128, 128, 0), ilStatusOK);
    EXPECT_NE(tilesRecord(other.get(), 128, 128), tilesRecord(source.get(), 128, 128));
    EXPECT_EQ(tilesRead(other.get(), ilTile(128, 128, 0, 100, 128, 1)),
              tilesRead(source.get(), ilTile(128, 128, 0, 100, 128, 1)));
}

TEST_F(ilSmartImageTilesTest, ACopyFromOutsideTheSourceBoundsSharesItsFillRecord)
{
    const std::uint32_t fill = 0x80102030u;
    TilesHeld<ilSmartImage> source(tilesNewRGBA(fill));
    TilesHeld<ilSmartImage> target(tilesNewRGBA());
    ASSERT_EQ(target->copyTile3D(0, 0, 0, 128, 128, 1, source.get(), 1280, 1280, 0), ilStatusOK);
    EXPECT_EQ(tilesRecord(target.get(), 0, 0), source->GetPageGrid().GetFillPage()->GetPageData());
    for (std::uint32_t p : tilesRead(target.get(), ilTile(0, 0, 0, 128, 128, 1)))
        ASSERT_EQ(p, fill);
    EXPECT_EQ(source->GetPageGrid().CountPages(), 0);
}

// A copy of a few pixels of a paged image into a page that holds only the fill shares the
// source's record when the copy takes all the source has on that page: a layer made from a
// picture of one pixel a page keeps one page, not a second copy of it. Anything else moves
// pixels, and the target reads the same either way.
TEST_F(ilSmartImageTilesTest, APartialCopyOfAllTheSourceHoldsOnAPageSharesItsRecord)
{
    struct Case {
        const char* name;
        std::vector<ilTile> sourcePixels; // written with noise
        ilTile copy;                      // the source area copied
        int toX, toY;                     // where it goes in the target
        std::uint32_t targetFill;
        bool targetHasPixel;              // a pixel of its own at (200, 100) first
        bool shared;                      // the target page at (toX, toY) shares the source's record
    };
    const Case cases[] = {
        {"one pixel in place", {ilTile(130, 5, 0, 1, 1, 1)}, ilTile(130, 5, 0, 1, 1, 1), 130, 5, 0, false, true},
        {"a pixel moved by whole pages", {ilTile(130, 5, 0, 1, 1, 1)}, ilTile(130, 5, 0, 1, 1, 1), 2, 133, 0, false,
         true},
        {"a band over two pages", {ilTile(120, 5, 0, 16, 3, 1)}, ilTile(120, 5, 0, 16, 3, 1), 120, 5, 0, false, true},
        {"more than the bounds", {ilTile(130, 5, 0, 1, 1, 1)}, ilTile(128, 0, 0, 20, 20, 1), 128, 0, 0, false, true},
        {"part of what the page holds",
         {ilTile(130, 5, 0, 1, 1, 1), ilTile(140, 5, 0, 1, 1, 1)},
         ilTile(130, 5, 0, 1, 1, 1), 130, 5, 0, false, false},
        {"a target page with pixels", {ilTile(130, 5, 0, 1, 1, 1)}, ilTile(130, 5, 0, 1, 1, 1), 130, 5, 0, true, false},
        {"another fill", {ilTile(130, 5, 0, 1, 1, 1)}, ilTile(130, 5, 0, 1, 1, 1), 130, 5, 0x80402010u, false, false},
        {"off the page grid", {ilTile(130, 5, 0, 1, 1, 1)}, ilTile(130, 5, 0, 1, 1, 1), 131, 5, 0, false, false},
    };
    std::uint32_t seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TilesHeld<ilSmartImage> source(tilesNewRGBA());
        for (const ilTile& t : c.sourcePixels)
            tilesWrite(source.get(), t, ++seed);
        TilesHeld<ilSmartImage> target(tilesNewRGBA(c.targetFill));
        if (c.targetHasPixel)
            tilesWrite(target.get(), ilTile(200, 100, 0, 1, 1, 1), ++seed);
        // What the target should read: its own pixels, with the copied area over them.
        const ilTile area(0, 0, 0, 384, 256, 1);
        auto expected = tilesRead(target.get(), area);
        const auto copied = tilesRead(source.get(), c.copy);
        for (int y = 0; y < c.copy.ny; ++y)
            for (int x = 0; x < c.copy.nx; ++x)
                expected[static_cast<std::size_t>(c.toY + y) * 384 + c.toX + x] =
                    copied[static_cast<std::size_t>(y) * c.copy.nx + x];
        const int realized = m_cache->GetPagesRealized();
        const auto sourceBefore = tilesRead(source.get(), area);

        ASSERT_EQ(target->copyTile3D(c.toX, c.toY, 0, c.copy.nx, c.copy.ny, 1, source.get(), c.copy.x, c.copy.y, 0),
                  ilStatusOK);

        const int sx = c.copy.x - c.toX, sy = c.copy.y - c.toY;
        const int ox = c.toX & ~127, oy = c.toY & ~127;
        EXPECT_EQ(tilesRecord(target.get(), ox, oy) == tilesRecord(source.get(), ox + sx, oy + sy), c.shared);
        if (c.shared) {
            EXPECT_EQ(m_cache->GetPagesRealized(), realized) << "no page memory for a shared page";
        }
        EXPECT_EQ(tilesRead(target.get(), area), expected);
        EXPECT_TRUE(target->getBounds().contains(ilTile(c.toX, c.toY, 0, c.copy.nx, c.copy.ny, 1)));

        // The first write into a shared page copies it; the source keeps its pixels.
        const std::uint32_t pixel = 0xff0000ffu;
        ASSERT_EQ(target->setTile3D(c.toX, c.toY, 0, 1, 1, 1, const_cast<std::uint32_t*>(&pixel)), ilStatusOK);
        expected[static_cast<std::size_t>(c.toY) * 384 + c.toX] = pixel;
        EXPECT_EQ(tilesRead(target.get(), area), expected);
        EXPECT_EQ(tilesRead(source.get(), area), sourceBefore);
    }
}

// A whole-page write that sets only some channels used to overwrite the page without keeping
// its old pixels, losing the other channels.
TEST_F(ilSmartImageTilesTest, AWholePageWriteOfSomeChannelsKeepsTheOthers)
{
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    tilesWrite(image.get(), ilTile(0, 0, 0, 128, 128, 1), 2);
    const auto before = tilesRead(image.get(), ilTile(0, 0, 0, 128, 128, 1));
    // Shared with a snapshot, the page cannot be overwritten in place.
    TilesHeld<ilSmartImage> snapshot(new ilSmartImage(image.get(), 0, 0, 0, -1));
    std::vector<std::uint8_t> alpha(128 * 128);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = static_cast<std::uint8_t>(i * 7);
    const int list[1] = {3};
    const ilConfig onlyAlpha(ilUChar, ilInterleaved, 1, list);
    ASSERT_EQ(image->setTile3D(0, 0, 0, 128, 128, 1, alpha.data(), &onlyAlpha), ilStatusOK);
    const auto after = tilesRead(image.get(), ilTile(0, 0, 0, 128, 128, 1));
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i] & 0x00ffffffu, before[i] & 0x00ffffffu) << "pixel " << i;
        ASSERT_EQ(after[i] >> 24, alpha[i]) << "pixel " << i;
    }
    // The same holds for a whole-page fill of one channel.
    const std::uint8_t half = 0x80;
    ASSERT_EQ(image->fillTile3D(0, 0, 0, 128, 128, 1, &half, &onlyAlpha), ilStatusOK);
    const auto filled = tilesRead(image.get(), ilTile(0, 0, 0, 128, 128, 1));
    for (std::size_t i = 0; i < filled.size(); ++i)
        ASSERT_EQ(filled[i], (before[i] & 0x00ffffffu) | 0x80000000u) << "pixel " << i;
}

// A whole-page write whose buffer holds only part of the page leaves the rest as it was: the
// page is not overwritten without keeping its pixels, for a private page and a shared one alike.
TEST_F(ilSmartImageTilesTest, AWholePageWriteFromASmallerBufferKeepsWhatTheBufferDoesNotHold)
{
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared with a snapshot" : "private");
        TilesHeld<ilSmartImage> image(tilesNewRGBA());
        const ilTile page(128, 0, 0, 128, 128, 1);
        tilesWrite(image.get(), page, 3);
        const auto before = tilesRead(image.get(), page);
        ilSmartImage* snapshot = shared ? new ilSmartImage(image.get(), 0, 0, 0, -1) : nullptr;
        if (snapshot)
            snapshot->ref();
        // The buffer holds the left half of the page; the request names the whole page.
        const ilTile left(128, 0, 0, 64, 128, 1);
        auto pixels = tilesNoise(left, 4);
        ASSERT_EQ(image->setSubTile3D(page.x, page.y, 0, 128, 128, 1, pixels.data(), left.x, left.y, 0, left.nx,
                                      left.ny, 1),
                  ilStatusOK);
        const auto after = tilesRead(image.get(), page);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * 128 + x);
                ASSERT_EQ(after[i], x < 64 ? pixels[static_cast<std::size_t>(y * 64 + x)] : before[i])
                    << x << ", " << y;
            }
        if (snapshot) {
            EXPECT_EQ(tilesRead(snapshot, page), before);
            ilImage::sRelease(snapshot);
        }
    }
}

// Only what the buffer holds is written: a request far larger than its buffer makes no pages
// and no bounds beyond the buffer (a 10 by 10 buffer under a 2048 by 2048 request).
TEST_F(ilSmartImageTilesTest, AWriteLargerThanItsBufferTouchesOnlyTheBuffer)
{
    for (const ilTile& box : {ilTile(100, 100, 0, 10, 10, 1), ilTile(-300, 120, 0, 10, 10, 1)}) {
        SCOPED_TRACE(testing::Message() << box.x << ", " << box.y);
        TilesHeld<ilSmartImage> image(tilesNewRGBA());
        auto pixels = tilesNoise(box, 8);
        ASSERT_EQ(image->setSubTile3D(-1024, -1024, 0, 2048, 2048, 1, pixels.data(), box.x, box.y, 0, box.nx, box.ny,
                                      1),
                  ilStatusOK);
        EXPECT_EQ(image->getBounds(), box);
        EXPECT_EQ(image->GetChangedRegion(), box);
        EXPECT_LE(image->GetPageGrid().CountPages(), 2) << "the pages under the buffer, no more";
        EXPECT_EQ(tilesRead(image.get(), box), pixels);
    }
}

TEST_F(ilSmartImageTilesTest, AWholePageFillIsStoredAsOneValue)
{
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    tilesWrite(image.get(), ilTile(0, 0, 0, 256, 128, 1), 3);
    const std::uint64_t bytes = m_cache->GetBytesInUse();
    const std::uint32_t green = 0xff00ff00u;
    ASSERT_EQ(image->fillTile3D(128, 0, 0, 128, 128, 1, &green), ilStatusOK);
    PageData* record = tilesRecord(image.get(), 128, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_state, PageData::eSolid);
    EXPECT_EQ(record->m_solidValue, green);
    EXPECT_EQ(m_cache->GetBytesInUse(), bytes - 65536) << "the filled page holds no memory";
    for (std::uint32_t p : tilesRead(image.get(), ilTile(128, 0, 0, 128, 128, 1)))
        ASSERT_EQ(p, green);

    // With a keep tile that meets the page only the part outside it changes.
    const auto before = tilesRead(image.get(), ilTile(0, 0, 0, 128, 128, 1));
    const ilTile keep(100, 10, 0, 50, 50, 1);
    const std::uint32_t red = 0xff0000ffu;
    ASSERT_EQ(image->fillTile3D(0, 0, 0, 256, 128, 1, &red, nullptr, &keep), ilStatusOK);
    EXPECT_EQ(tilesRecord(image.get(), 0, 0)->m_state, PageData::eValidInMem);
    const auto left = tilesRead(image.get(), ilTile(0, 0, 0, 128, 128, 1));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool kept = x >= 100 && y >= 10 && y < 60;
            ASSERT_EQ(left[static_cast<std::size_t>(y * 128 + x)],
                      kept ? before[static_cast<std::size_t>(y * 128 + x)] : red)
                << x << ", " << y;
        }
    const auto right = tilesRead(image.get(), ilTile(128, 0, 0, 128, 128, 1));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool kept = x < 22 && y >= 10 && y < 60;
            ASSERT_EQ(right[static_cast<std::size_t>(y * 128 + x)], kept ? green : red) << x << ", " << y;
        }
}

TEST_F(ilSmartImageTilesTest, AFillWhoseKeepTileHoldsTheRequestChangesNothing)
{
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    tilesWrite(image.get(), ilTile(10, 10, 0, 50, 50, 1), 4);
    const auto before = tilesRead(image.get(), ilTile(0, 0, 0, 100, 100, 1));
    const ilTile changed = image->GetChangedRegion();
    const std::uint32_t red = 0xff0000ffu;
    const ilTile keep(0, 0, 0, 1000, 1000, 1);
    EXPECT_EQ(image->fillTile3D(500, 500, 0, 100, 100, 1, &red, nullptr, &keep), ilStatusOK);
    EXPECT_EQ(image->getBounds(), ilTile(10, 10, 0, 50, 50, 1));
    EXPECT_EQ(image->GetChangedRegion(), changed);
    EXPECT_EQ(tilesRead(image.get(), ilTile(0, 0, 0, 100, 100, 1)), before);
    // An empty keep tile counts as none.
    const ilTile none(0, 0, 0, 0, 5, 1);
    EXPECT_EQ(image->fillTile3D(500, 500, 0, 10, 10, 1, &red, nullptr, &none), ilStatusOK);
    EXPECT_EQ(tilesRead(image.get(), ilTile(505, 505, 0, 1, 1, 1))[0], red);
}

TEST_F(ilSmartImageTilesTest, CopyingOutFillsWhatLiesOutsideTheBounds)
{
    const std::uint32_t fill = 0x40302010u;
    TilesHeld<ilSmartImage> image(tilesNewRGBA(fill));
    tilesWrite(image.get(), ilTile(200, 200, 0, 100, 100, 1), 5);
    const std::uint32_t solid = 0xff00ffffu;
    ASSERT_EQ(image->fillTile3D(256, 0, 0, 128, 128, 1, &solid), ilStatusOK); // a Solid page in the bounds
    const ilTile b = image->getBounds();
    ASSERT_EQ(b, ilTile(200, 0, 0, 184, 300, 1));

    TilesHeld<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(512, 400, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t junk = 0xaaaaaaaau;
    ASSERT_EQ(memory->fillTile3D(0, 0, 0, 512, 400, 1, &junk), ilStatusOK);
    // Image tile (100, 0) of 400 by 400 to memory (50, 0).
    ASSERT_EQ(image->copyTileCfg(100, 0, 0, 400, 400, 1, memory.get(), 50, 0, 0, nullptr, 0), ilStatusOK);
    const auto expected = tilesRead(image.get(), ilTile(100, 0, 0, 400, 400, 1));
    const auto got = tilesRead(memory.get(), ilTile(50, 0, 0, 400, 400, 1));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got[0], fill);
    EXPECT_EQ(got[static_cast<std::size_t>(10 * 400 + 200)], solid);
    EXPECT_EQ(tilesRead(memory.get(), ilTile(0, 0, 0, 50, 1, 1))[0], junk) << "outside the copy: untouched";
}

TEST_F(ilSmartImageTilesTest, ReadingThroughAConfigurationConverts)
{
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    const std::uint32_t pixels[2] = {0xff804020u, 0x00000001u};
    ASSERT_EQ(image->setTile3D(127, 0, 0, 2, 1, 1, const_cast<std::uint32_t*>(pixels)), ilStatusOK);
    float values[8] = {};
    const ilConfig floats(ilFloat, ilInterleaved, 4);
    ASSERT_EQ(image->getTile3D(127, 0, 0, 2, 1, 1, values, &floats), ilStatusOK);
    EXPECT_EQ(values[0], 32.0f);
    EXPECT_EQ(values[1], 64.0f);
    EXPECT_EQ(values[2], 128.0f);
    EXPECT_EQ(values[3], 255.0f);
    EXPECT_EQ(values[4], 1.0f);
    // A Solid page read through a configuration.
    const std::uint32_t gray = 0x80808080u;
    ASSERT_EQ(image->fillTile3D(256, 0, 0, 128, 128, 1, &gray), ilStatusOK);
    std::uint8_t alpha = 0;
    const int list[1] = {3};
    const ilConfig alphaOnly(ilUChar, ilInterleaved, 1, list);
    ASSERT_EQ(image->getTile3D(300, 5, 0, 1, 1, 1, &alpha, &alphaOnly), ilStatusOK);
    EXPECT_EQ(alpha, 0x80);
}

// Transfers in another coordinate space behave as they do on an in-memory image of the same
// size and pixels.
TEST_F(ilSmartImageTilesTest, OtherCoordinateSpacesMatchTheInMemoryImage)
{
    const ilTile all(0, 0, 0, 300, 200, 1);
    TilesHeld<ilSmartImage> paged(tilesNewRGBA());
    TilesHeld<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(300, 200, 1, 4), ilUChar, ilInterleaved));
    auto pixels = tilesNoise(all, 6);
    ASSERT_EQ(paged->setTile3D(0, 0, 0, 300, 200, 1, pixels.data()), ilStatusOK);
    ASSERT_EQ(memory->setTile3D(0, 0, 0, 300, 200, 1, pixels.data()), ilStatusOK);
    for (ilCoordSpace space : {ilUpperLeftOrigin, ilLowerRightOrigin, ilUpperLeftTransposed}) {
        SCOPED_TRACE(static_cast<int>(space));
        const ilConfig cfg(ilUChar, ilInterleaved, 4, nullptr, 0, space);
        const ilTile t(10, 20, 0, 150, 160, 1);
        std::vector<std::uint32_t> a(150 * 160, 1), b(150 * 160, 2);
        ASSERT_EQ(paged->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, a.data(), &cfg), ilStatusOK);
        ASSERT_EQ(memory->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, b.data(), &cfg), ilStatusOK);
        EXPECT_EQ(a, b);
        auto patch = tilesNoise(ilTile(0, 0, 0, 40, 30, 1), 7 + space);
        ASSERT_EQ(paged->setTile3D(120, 100, 0, 40, 30, 1, patch.data(), &cfg), ilStatusOK);
        ASSERT_EQ(memory->setTile3D(120, 100, 0, 40, 30, 1, patch.data(), &cfg), ilStatusOK);
        EXPECT_EQ(tilesRead(paged.get(), all), tilesRead(memory.get(), all));
    }
}

// Pages end at +-102400: reads beyond give the fill value, writes are cut there without moving
// the pixels that remain.
TEST_F(ilSmartImageTilesTest, TheStoredRangeEndsCleanly)
{
    const std::uint32_t fill = 0x11111111u;
    TilesHeld<ilSmartImage> image(tilesNewRGBA(fill));
    std::vector<std::uint32_t> row(20);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = 0xff000000u + static_cast<std::uint32_t>(i);
    ASSERT_EQ(image->setTile3D(-102410, 0, 0, 20, 1, 1, row.data()), ilStatusOK);
    EXPECT_EQ(image->getBounds(), ilTile(-102400, 0, 0, 10, 1, 1));
    const auto stored = tilesRead(image.get(), ilTile(-102410, 0, 0, 20, 1, 1));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(stored[static_cast<std::size_t>(i)], i < 10 ? fill : row[static_cast<std::size_t>(i)]) << i;

    ASSERT_EQ(image->setTile3D(102390, 5, 0, 20, 1, 1, row.data()), ilStatusOK);
    const auto end = tilesRead(image.get(), ilTile(102390, 5, 0, 20, 1, 1));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(end[static_cast<std::size_t>(i)], i < 10 ? row[static_cast<std::size_t>(i)] : fill) << i;
    for (std::uint32_t p : tilesRead(image.get(), ilTile(-300000, -300000, 0, 10, 10, 1)))
        ASSERT_EQ(p, fill);
    const std::uint32_t red = 0xff0000ffu;
    ASSERT_EQ(image->fillTile3D(200000, 0, 0, 10, 10, 1, &red), ilStatusOK);
    EXPECT_EQ(tilesRead(image.get(), ilTile(200000, 0, 0, 1, 1, 1))[0], fill);
}

TEST_F(ilSmartImageTilesTest, PageSetLocksHandOutPageMemory)
{
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    const std::uint32_t value = 0x80402010u;
    ASSERT_EQ(image->fillTile3D(0, 0, 0, 128, 128, 1, &value), ilStatusOK);
    ASSERT_EQ(tilesRecord(image.get(), 0, 0)->m_state, PageData::eSolid);

    ilStatus st = ilStatusOK;
    ilPage* page = image->lockPage(5, 6, 0, 0, st, 0);
    ASSERT_EQ(st, ilStatusOK);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isValid());
    EXPECT_EQ(page->x, 0);
    EXPECT_EQ(page->y, 0);
    EXPECT_EQ(page->c, 4);
    const auto* words = static_cast<const std::uint32_t*>(page->getData());
    for (int i = 0; i < 128 * 128; ++i)
        ASSERT_EQ(words[i], value) << i;
    PageData* record = tilesRecord(image.get(), 0, 0);
    EXPECT_EQ(record->m_pageSetLocks, 1);
    EXPECT_NE(record->m_retained, 0);
    image->unlockPage(page);
    EXPECT_EQ(record->m_pageSetLocks, 0);
    EXPECT_EQ(record->m_retained, 0);
    EXPECT_EQ(record->m_state, PageData::eValidInMem) << "the page stays in memory";
    EXPECT_TRUE(record->inScanList()) << "until a solid test makes it Solid again";
    EXPECT_TRUE(image->IsTileSolid(ilTile(0, 0, 0, 128, 128, 1), false));

    // A write lock: what is written into the page memory is the image's.
    ilPage* writable = image->lockPage(300, 10, 0, 0, st, 0x200);
    ASSERT_NE(writable, nullptr);
    EXPECT_EQ(writable->x, 256);
    static_cast<std::uint32_t*>(writable->getData())[10 * 128 + 44] = 0xff00ff00u;
    image->unlockPage(writable);
    EXPECT_EQ(tilesRead(image.get(), ilTile(300, 10, 0, 1, 1, 1))[0], 0xff00ff00u);
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 384, 128, 1));
    EXPECT_EQ(image->GetChangedRegion(), ilTile(0, 0, 0, 384, 128, 1));
}

// A read lock leaves the bounds where the pixels are when its page meets them (a composite or a
// save reads a small layer through read locks and must not make it a page large); a write lock,
// or a read of a page outside the bounds, takes the page into them.
TEST_F(ilSmartImageTilesTest, PageSetLocksGrowTheBoundsOnlyForWritesAndPagesOutsideThem)
{
    const ilTile page0(0, 0, 0, 128, 128, 1);
    struct Case {
        const char* name;
        ilTile written;  // the one pixel or small tile written first
        int lockX, lockY;
        int mode;        // 0 read, 0x200 write
        ilTile expected; // the bounds after the lock
    };
    const Case cases[] = {
        {"read of the page holding one pixel", ilTile(5, 6, 0, 1, 1, 1), 5, 6, 0, ilTile(5, 6, 0, 1, 1, 1)},
        {"read of that page through another pixel", ilTile(5, 6, 0, 1, 1, 1), 100, 90, 0, ilTile(5, 6, 0, 1, 1, 1)},
        {"read of a page the bounds only reach into", ilTile(120, 10, 0, 20, 3, 1), 130, 10, 0,
         ilTile(120, 10, 0, 20, 3, 1)},
        {"read of a page outside the bounds", ilTile(5, 6, 0, 1, 1, 1), 300, 10, 0, ilTile(5, 0, 0, 379, 128, 1)},
        {"write of the page holding one pixel", ilTile(5, 6, 0, 1, 1, 1), 5, 6, 0x200, page0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TilesHeld<ilSmartImage> image(tilesNewRGBA());
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.written.nx) * c.written.ny, 0xff2040ffu);
        ASSERT_EQ(image->setTile3D(c.written.x, c.written.y, 0, c.written.nx, c.written.ny, 1, pixels.data()),
                  ilStatusOK);
        ASSERT_EQ(image->getBounds(), c.written);
        ilStatus st = ilStatusOK;
        ilPage* page = image->lockPage(c.lockX, c.lockY, 0, 0, st, c.mode);
        ASSERT_EQ(st, ilStatusOK);
        ASSERT_NE(page, nullptr);
        // The memory handed out is the page's: the pixels written where they were, clear around.
        const auto* words = static_cast<const std::uint32_t*>(page->getData());
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const bool inside = c.written.contains(ilTile(page->x + x, page->y + y, 0, 1, 1, 1));
                ASSERT_EQ(words[y * 128 + x], inside ? 0xff2040ffu : 0u) << x << ", " << y;
            }
        image->unlockPage(page);
        EXPECT_EQ(image->getBounds(), c.expected);
        EXPECT_EQ(tilesRead(image.get(), c.written), pixels);
    }
}

// A page beyond the stored range cannot be locked (the grid has only a stand-in for it), and a
// request that holds no page releases nothing: unlocking one request twice must not end the lock
// that another request holds on the same page.
TEST_F(ilSmartImageTilesTest, PageSetLocksRefuseThePlaneBeyondTheRangeAndReleaseOnlyWhatTheyHold)
{
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    const int lockedBefore = m_cache->GetLockedListCount();
    ilLockRequest far[2];
    far[0].x = 200000;
    far[1].y = -200000;
    EXPECT_EQ(image->lockPageSet(far, 0x200, 2), ilStatusOK);
    for (const ilLockRequest& r : far) {
        EXPECT_EQ(r.page, nullptr);
        EXPECT_NE(r.status, ilStatusOK);
    }
    EXPECT_EQ(m_cache->GetLockedListCount(), lockedBefore);
    image->unlockPageSet(far, 2);

    ilLockRequest twice[2];
    twice[0].x = twice[1].x = 10;
    ASSERT_EQ(image->lockPageSet(twice, 0x200, 2), ilStatusOK);
    ASSERT_NE(twice[0].page, nullptr);
    ASSERT_NE(twice[1].page, nullptr);
    PageData* record = tilesRecord(image.get(), 0, 0);
    EXPECT_EQ(record->m_pageSetLocks, 2);
    image->unlockPageSet(&twice[0], 1);
    image->unlockPageSet(&twice[0], 1); // again: holds nothing now
    EXPECT_EQ(record->m_pageSetLocks, 1);
    EXPECT_NE(record->m_retained, 0) << "the other request still holds the page";
    image->unlockPageSet(&twice[1], 1);
    EXPECT_EQ(record->m_pageSetLocks, 0);
    EXPECT_EQ(record->m_retained, 0);
    EXPECT_EQ(m_cache->GetLockedListCount(), lockedBefore);
}

TEST_F(ilSmartImageTilesTest, MasksShareFillAndCopyLikeColourImages)
{
    const std::uint8_t zero = 0;
    TilesHeld<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
    std::vector<std::uint8_t> bytes(200 * 150);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    ASSERT_EQ(mask->setTile3D(0, 0, 0, 200, 150, 1, bytes.data()), ilStatusOK);
    const std::uint8_t full = 255;
    ASSERT_EQ(mask->fillTile3D(256, 0, 0, 128, 128, 1, &full), ilStatusOK);
    EXPECT_EQ(tilesRecord(mask.get(), 256, 0)->m_state, PageData::eSolid);
    EXPECT_EQ(tilesRecord(mask.get(), 256, 0)->m_solidValue & 0xffu, 255u);

    TilesHeld<ilSmartImage> copy(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
    ASSERT_EQ(copy->copyTile3D(0, 0, 0, 384, 256, 1, mask.get(), 0, 0, 0), ilStatusOK);
    EXPECT_EQ(tilesRecord(copy.get(), 0, 0), tilesRecord(mask.get(), 0, 0));
    std::vector<std::uint8_t> a(384 * 256), b(384 * 256);
    ASSERT_EQ(mask->getTile3D(0, 0, 0, 384, 256, 1, a.data()), ilStatusOK);
    ASSERT_EQ(copy->getTile3D(0, 0, 0, 384, 256, 1, b.data()), ilStatusOK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[10 * 384 + 300], 255);
}

// A stroke and its undo at storage level: the snapshot is a paged image seeded from the layer,
// the dabs are plain tile writes, and restoring copies the snapshot back page by page, which
// shares its records again instead of moving pixels.
TEST_F(ilSmartImageTilesTest, AStrokeAndItsUndoRestoreTheLayerExactly)
{
    const ilTile canvas(0, 0, 0, 4096, 4096, 1);
    TilesHeld<ilSmartImage> layer(tilesNewRGBA());
    const std::uint32_t paper = 0xfff0e8e0u;
    ASSERT_EQ(layer->fillTile3D(0, 0, 0, 4096, 4096, 1, &paper), ilStatusOK);
    tilesWrite(layer.get(), ilTile(1000, 1500, 0, 700, 600, 1), 8); // an earlier stroke's area
    const auto start = tilesRead(layer.get(), canvas);
    const std::uint64_t bytesAtStart = m_cache->GetBytesInUse();

    ilSmartImage* snapshot = new ilSmartImage(layer.get(), 0, 0, 0, -1);
    snapshot->ref();
    int pages = 0;
    for (int y = 0; y < 4096; y += 128)
        for (int x = 0; x < 4096; x += 128, ++pages)
            ASSERT_EQ(tilesRecord(snapshot, x, y), tilesRecord(layer.get(), x, y));
    ASSERT_EQ(pages, 1024);

    // 500 overlapping 64 by 64 dabs along a curve across the canvas.
    std::vector<std::uint32_t> dab(64 * 64);
    for (int i = 0; i < 500; ++i) {
        const int x = 100 + i * 7;
        const int y = 2000 + static_cast<int>(1500.0 * std::sin(i / 40.0));
        for (int v = 0; v < 64; ++v)
            for (int u = 0; u < 64; ++u) {
                const int d2 = (u - 32) * (u - 32) + (v - 32) * (v - 32);
                const std::uint32_t a = d2 < 1024 ? 255u - static_cast<std::uint32_t>(d2 / 5) : 0u;
                dab[static_cast<std::size_t>(v * 64 + u)] = (a << 24) | ((a * (i & 0xff) / 255) << 8) | (a / 2);
            }
        ASSERT_EQ(layer->setSubTile3D(x, y, 0, 64, 64, 1, dab.data(), x, y, 0, 64, 64, 1), ilStatusOK);
    }
    ASSERT_NE(tilesRead(layer.get(), canvas), start);
    EXPECT_EQ(tilesRead(snapshot, canvas), start) << "the snapshot does not see the stroke";
    EXPECT_GT(m_cache->GetBytesInUse(), bytesAtStart);

    // Undo.
    ASSERT_EQ(layer->copyTile3D(0, 0, 0, 4096, 4096, 1, snapshot, 0, 0, 0), ilStatusOK);
    EXPECT_EQ(tilesRead(layer.get(), canvas), start);
    int shared = 0;
    for (int y = 0; y < 4096; y += 128)
        for (int x = 0; x < 4096; x += 128)
            if (tilesRecord(snapshot, x, y) == tilesRecord(layer.get(), x, y))
                ++shared;
    EXPECT_EQ(shared, 1024);
    EXPECT_EQ(m_cache->GetBytesInUse(), bytesAtStart) << "the stroke's page copies are gone";
    ilImage::sRelease(snapshot);
    EXPECT_EQ(tilesRead(layer.get(), canvas), start);
}

// With a budget of 48 pages, 1000 pages written go through the swap files and come back byte
// for byte. (Without the memory manager the budget drives page-out; with it, its blocks do: see
// PagesComeBackWhenTheMemoryManagerRunsOutOfBlocks.)
TEST_F(ilSmartImageTilesTest, PagesComeBackFromTheSwapFilesUnderASmallBudget)
{
    m_cache->SetBudgetForTest(48 * 65536);
    const int writesBefore = m_cache->GetSwapWrites();
    const int pageInsBefore = m_cache->GetPageIns();
    {
        TilesHeld<ilSmartImage> image(tilesNewRGBA());
        std::mt19937 random(12345);
        std::set<std::pair<int, int>> used;
        std::vector<std::pair<int, int>> origins;
        while (origins.size() < 1000) {
            const std::pair<int, int> o{static_cast<int>(random() % 40) * 128 - 1280,
                                        static_cast<int>(random() % 40) * 128};
            if (used.insert(o).second)
                origins.push_back(o);
        }
        const auto content = [](std::size_t i) {
            const PageKind kind = i % 3 == 0 ? PageKind::eNoise : PageKind::eMostlyTransparent;
            return pageStorageMakePage(kind, true, static_cast<std::uint32_t>(i));
        };
        for (std::size_t i = 0; i < origins.size(); ++i) {
            auto bytes = content(i);
            ASSERT_EQ(image->setTile3D(origins[i].first, origins[i].second, 0, 128, 128, 1, bytes.data()), ilStatusOK);
        }
        EXPECT_GT(m_cache->GetSwapListCount(), 0);
        EXPECT_GT(m_cache->GetSwapWrites(), writesBefore);
        EXPECT_LE(m_cache->GetBytesInUse(), std::uint64_t(48) * 65536);

        // Read back in another order, partly page by page, partly across pages.
        std::vector<std::size_t> order(origins.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = (i * 617) % order.size();
        std::vector<unsigned char> got(65536);
        for (std::size_t i : order) {
            ASSERT_EQ(image->getTile3D(origins[i].first, origins[i].second, 0, 128, 128, 1, got.data()), ilStatusOK);
            ASSERT_EQ(got, content(i)) << "page " << i << " at " << origins[i].first << ", " << origins[i].second;
        }
        EXPECT_GT(m_cache->GetPageIns(), pageInsBefore);
        image->PageInAll(nullptr);
        std::vector<unsigned char> strip(static_cast<std::size_t>(40 * 128) * 4 * 128);
        ASSERT_EQ(image->getTile3D(-1280, 1280, 0, 40 * 128, 128, 1, strip.data()), ilStatusOK);
        for (std::size_t i = 0; i < origins.size(); ++i) {
            if (origins[i].second != 1280)
                continue;
            const auto expected = content(i);
            const int column = (origins[i].first + 1280) / 128;
            for (int row = 0; row < 128; ++row)
                ASSERT_EQ(std::memcmp(&strip[(static_cast<std::size_t>(row) * 40 * 128 + column * 128) * 4],
                                      &expected[static_cast<std::size_t>(row) * 512], 512),
                          0)
                    << "page " << i << " row " << row;
        }
    }
    EXPECT_EQ(m_cache->GetSwapListCount(), m_baseSwapped);
}

// A page that cannot be read back from its swap file is not passed off as the image's pixels:
// the read delivers its marker pattern with ilStatusPageLost, and the image keeps the status (so
// that a save or an undo snapshot sees it) until the lost page has been overwritten.
// The alpha check of an image whose pages went to the swap files answers from the codes noted
// as they were written there: valid pages are not read back (a stack of thousands of layers
// paged every page in and others out again), and an image that needs a repair gets the same
// one as an image held in memory.
TEST_F(ilSmartImageTilesTest, TheAlphaCheckOfSwappedPagesReadsNoneBackAndRepairsAsInMemory)
{
    struct Case {
        const char* name;
        std::uint32_t (*pixel)(int page, int i);
        bool valid;
    };
    const Case cases[] = {
        {"premultiplied", [](int page, int i) {
             const std::uint32_t a = static_cast<std::uint32_t>(64 + (i + page) % 128), c = a / 2;
             return (a << 24) | (c << 16) | (c << 8) | c;
         }, true},
        {"one straight page", [](int page, int i) {
             const std::uint32_t a = static_cast<std::uint32_t>(64 + (i + page) % 128), c = page == 2 ? 250 : a / 2;
             return (a << 24) | (c << 16) | (c << 8) | c;
         }, false},
        {"no alpha", [](int page, int i) { return static_cast<std::uint32_t>(0x00302010 + (i + page) % 7); }, false},
    };
    constexpr int kPages = 24;
    const auto fill = [](ilSmartImage* image, const Case& c) {
        std::vector<std::uint32_t> pixels(128 * 128);
        for (int page = 0; page < kPages; ++page) {
            for (int i = 0; i < 128 * 128; ++i)
                pixels[static_cast<std::size_t>(i)] = c.pixel(page, i);
            ASSERT_EQ(image->setTile3D(page * 128, 0, 0, 128, 128, 1, pixels.data()), ilStatusOK);
        }
    };
    const ilTile area(0, 0, 0, kPages * 128, 128, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> expected;
        {
            TilesHeld<ilSmartImage> inMemory(tilesNewRGBA());
            fill(inMemory.get(), c);
            inMemory->ForceAlphaValid();
            expected = tilesRead(inMemory.get(), area);
        }
        m_cache->SetBudgetForTest(4 * 65536);
        {
            TilesHeld<ilSmartImage> image(tilesNewRGBA());
            fill(image.get(), c);
            ASSERT_GE(m_cache->GetSwapListCount(), kPages - 4);
            const int pageInsBefore = m_cache->GetPageIns();
            image->ForceAlphaValid();
            if (c.valid) {
                EXPECT_EQ(m_cache->GetPageIns(), pageInsBefore);
            }
            EXPECT_EQ(tilesRead(image.get(), area), expected);
        }
        m_cache->SetBudgetForTest(0);
    }
}

// A page read back from the swap file and paged out again unchanged keeps its copy there and the
// alpha code noted with it (nothing is written or looked at again: a stack of more layers than
// the budget holds pages every layer in and out at each composite); a page written meanwhile
// goes out again with the code of what it holds now.
TEST_F(ilSmartImageTilesTest, APageReadBackAndPagedOutUnchangedKeepsItsCopyAndTheCodeOfWhatItHolds)
{
    constexpr int kPages = 12;
    constexpr int kPixels = 128 * 128;
    // Premultiplied pages analyse as 0, pages with colour above alpha as 2.
    const auto pagePixels = [](int page, bool premultiplied) {
        std::vector<std::uint32_t> pixels(kPixels);
        for (int i = 0; i < kPixels; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(32 + (i * 7 + page) % 200);
            const std::uint32_t c = premultiplied ? a / 2 : 250;
            pixels[static_cast<std::size_t>(i)] = a << 24 | c << 16 | (a / 3) << 8 | c;
        }
        return pixels;
    };
    m_cache->SetBudgetForTest(4 * 65536);
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    std::vector<std::vector<std::uint32_t>> held;
    for (int page = 0; page < kPages; ++page) {
        held.push_back(pagePixels(page, page % 2 == 0));
        ASSERT_EQ(image->setTile3D(page * 128, 0, 0, 128, 128, 1, held.back().data()), ilStatusOK);
    }
    const ilTile area(0, 0, 0, kPages * 128, 128, 1);
    // Reading every page in order brings each one in and pages the least recent out.
    const auto readAll = [&] {
        std::vector<std::uint32_t> expected;
        for (int row = 0; row < 128; ++row)
            for (int page = 0; page < kPages; ++page)
                expected.insert(expected.end(), held[page].begin() + row * 128, held[page].begin() + row * 128 + 128);
        EXPECT_EQ(tilesRead(image.get(), area), expected);
    };
    // Pages 0 to 3 read last, one by one: every other page is in the swap file, and its alpha
    // check answers the code noted there.
    const auto readFirstPagesLast = [&] {
        for (int page : {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3})
            EXPECT_EQ(tilesRead(image.get(), ilTile(page * 128, 0, 0, 128, 128, 1)), held[page]);
    };
    const auto expectCodes = [&] {
        for (int page = 0; page < kPages; ++page) {
            SCOPED_TRACE(page);
            SmartImgPage* slot = image->GetPageGrid().PeekPage(page * 128, 0);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->HasSwappedAlpha(), page >= 4);
            EXPECT_EQ(slot->CheckAlpha(), AnalyseAlphas(held[page].data(), kPixels));
        }
    };
    readAll();
    const int writes = m_cache->GetSwapWrites();
    readAll();
    readFirstPagesLast();
    EXPECT_EQ(m_cache->GetSwapWrites(), writes) << "a page unchanged since it was read back is not written again";
    expectCodes();

    // One pixel of a premultiplied page gets colour above its alpha; a page of such pixels is
    // made premultiplied whole.
    held[4][300] = 0x10u << 24 | 0xffu;
    ASSERT_EQ(image->setTile3D(4 * 128 + 300 % 128, 300 / 128, 0, 1, 1, 1, &held[4][300]), ilStatusOK);
    held[7] = pagePixels(7, true);
    ASSERT_EQ(image->setTile3D(7 * 128, 0, 0, 128, 128, 1, held[7].data()), ilStatusOK);
    readAll();
    readFirstPagesLast();
    EXPECT_EQ(m_cache->GetSwapWrites(), writes + 2) << "only the two pages written go to the swap file again";
    expectCodes();
    m_cache->SetBudgetForTest(0);
}

TEST_F(ilSmartImageTilesTest, ALostPageIsReportedByTheReadAndKeptOnTheImage)
{
    m_cache->SetBudgetForTest(4 * 65536);
    TilesHeld<ilSmartImage> image(tilesNewRGBA());
    const ilTile area(0, 0, 0, 128 * 8, 128, 1);
    tilesWrite(image.get(), area, 51);
    const auto written = tilesRead(image.get(), area);
    int lostX = -1;
    for (int x = 0; x < area.nx && lostX < 0; x += 128)
        if (PageData* record = tilesRecord(image.get(), x, 0); record && record->m_state == PageData::eSwapped)
            lostX = x;
    ASSERT_GE(lostX, 0) << "the budget keeps half of the pages in the swap file";

    SwapFile::IO io;
    io.preadFn = [](int, void*, std::size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    SwapFile::sSetIO(io);
    testing::internal::CaptureStdout();
    std::vector<std::uint32_t> got(static_cast<std::size_t>(area.nx) * area.ny);
    EXPECT_EQ(image->getTile3D(area.x, area.y, 0, area.nx, area.ny, 1, got.data()), ilStatusPageLost);
    testing::internal::GetCapturedStdout();
    SwapFile::sSetIO({});
    EXPECT_EQ(image->getStatus(), ilStatusPageLost);
    EXPECT_TRUE(image->HasLostPages());
    EXPECT_EQ(got[static_cast<std::size_t>(lostX + 8)], 0xffff00ffu) << "the marker pattern, where the page was lost";
    // Every page but that one reads right all the same (the failing reads may lose others too).
    int lostPages = 0;
    for (int px = 0; px < area.nx; px += 128) {
        bool same = true;
        for (int y = 0; y < 128 && same; ++y)
            same = std::memcmp(&got[static_cast<std::size_t>(y * area.nx + px)],
                               &written[static_cast<std::size_t>(y * area.nx + px)], 128 * 4) == 0;
        const bool lost = tilesRecord(image.get(), px, 0)->m_lost != 0;
        EXPECT_EQ(same, !lost) << px;
        lostPages += lost ? 1 : 0;
    }
    EXPECT_GE(lostPages, 1);

    // Copies out of the image and later operations keep saying so.
    TilesHeld<ilSmartImage> copy(tilesNewRGBA());
    EXPECT_EQ(image->copyTile3D(0, 0, 0, area.nx, 64, 1, copy.get(), 500, 500, 0, nullptr, 0), ilStatusPageLost);
    tilesWrite(image.get(), ilTile(300, 300, 0, 5, 5, 1), 52);
    const std::uint32_t black = 0xff000000u;
    EXPECT_EQ(image->fillTile3D(lostX, 0, 0, 10, 10, 1, &black), ilStatusOK);
    EXPECT_EQ(image->getStatus(), ilStatusPageLost);

    // Overwriting the lost pages whole ends it.
    for (int px = 0; px < area.nx; px += 128) {
        if (tilesRecord(image.get(), px, 0)->m_lost) {
            EXPECT_EQ(image->fillTile3D(px, 0, 0, 128, 128, 1, &black), ilStatusOK);
        }
    }
    EXPECT_FALSE(image->HasLostPages());
    EXPECT_EQ(image->getStatus(), ilStatusOK);
    EXPECT_EQ(image->getTile3D(area.x, area.y, 0, area.nx, area.ny, 1, got.data()), ilStatusOK);
}

TEST_F(ilSmartImageTilesTest, CopiesThroughAChannelListPickChannels)
{
    TilesHeld<ilSmartImage> colour(tilesNewRGBA());
    tilesWrite(colour.get(), ilTile(0, 0, 0, 200, 130, 1), 70);
    const auto pixels = tilesRead(colour.get(), ilTile(0, 0, 0, 200, 130, 1));
    const std::uint8_t zero = 0;
    TilesHeld<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
    // The colour image's alpha into the mask.
    const int alpha[1] = {3};
    const ilConfig alphaOnly(ilUChar, ilInterleaved, 1, alpha);
    ASSERT_EQ(mask->copyTileCfg(0, 0, 0, 200, 130, 1, colour.get(), 0, 0, 0, &alphaOnly, 1), ilStatusOK);
    std::vector<std::uint8_t> bytes(200 * 130);
    ASSERT_EQ(mask->getTile3D(0, 0, 0, 200, 130, 1, bytes.data()), ilStatusOK);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], pixels[i] >> 24) << i;
    // The mask as gray into a colour image, every channel from the mask's one.
    TilesHeld<ilSmartImage> gray(tilesNewRGBA());
    const int fromMask[4] = {0, 0, 0, 0};
    ASSERT_EQ(gray->copyTile3D(0, 0, 0, 200, 130, 1, mask.get(), 0, 0, 0, fromMask), ilStatusOK);
    const auto grays = tilesRead(gray.get(), ilTile(0, 0, 0, 200, 130, 1));
    for (std::size_t i = 0; i < grays.size(); ++i)
        ASSERT_EQ(grays[i], (pixels[i] >> 24) * 0x01010101u) << i;
}

// The memory manager with a few megabytes of blocks: once they are full, every page that a
// paged image needs comes from the page cache paging its least recently used page out through
// the manager's hooks, colour pages and mask pages alike, and every page comes back byte for
// byte. No page memory is taken from outside the blocks. Runs in a process of its own, since the
// manager never stops once started.
TEST(ilSmartImagePaging, PagesComeBackWhenTheMemoryManagerRunsOutOfBlocks)
{
    mgrTestInFreshProcess([] {
        // Start-up reserves one 5 MB and one 2 MB block, and no block is added later: room for
        // 112 pages, shared with the size classes.
        const PageStorageSmallManager manager(7);
        ASSERT_TRUE(manager.ok());
        ASSERT_EQ(PCoreMemMgr::allocatedMegabytes(), 7u);
        SmartImageCache* cache = SmartImageCache::GetInstance();
        const int writesBefore = cache->GetSwapWrites();
        {
            TilesHeld<ilSmartImage> colour(tilesNewRGBA());
            const std::uint8_t zero = 0;
            TilesHeld<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
            constexpr int kPages = 400;
            const auto origin = [](int i) { return std::make_pair((i % 20) * 128, (i / 20) * 128); };
            for (int i = 0; i < kPages; ++i) {
                const auto [x, y] = origin(i);
                auto big = pageStorageMakePage(i % 2 ? PageKind::eNoise : PageKind::eMostlyTransparent, true,
                                               static_cast<std::uint32_t>(i));
                ASSERT_EQ(colour->setTile3D(x, y, 0, 128, 128, 1, big.data()), ilStatusOK);
                if (i % 4 == 0) {
                    auto small = pageStorageMakePage(PageKind::eNoise, false, static_cast<std::uint32_t>(i + 7));
                    ASSERT_EQ(mask->setTile3D(x, y, 0, 128, 128, 1, small.data()), ilStatusOK);
                }
            }
            EXPECT_GT(cache->GetSwapWrites() - writesBefore, kPages / 2) << "the blocks hold fewer pages";
            EXPECT_GT(cache->GetSwapListCount(), 0);
            for (PageData* r = cache->GetInMemListHead(true); r; r = r->m_listNext)
                ASSERT_EQ(PCoreMemMgr::findOwner(r->m_pixels).kind, PCoreMemMgr::eBigPage);

            std::vector<unsigned char> got(65536);
            for (int i = kPages - 1; i >= 0; --i) {
                const auto [x, y] = origin(i);
                ASSERT_EQ(colour->getTile3D(x, y, 0, 128, 128, 1, got.data()), ilStatusOK);
                ASSERT_EQ(got, pageStorageMakePage(i % 2 ? PageKind::eNoise : PageKind::eMostlyTransparent, true,
                                                   static_cast<std::uint32_t>(i)))
                    << "colour page " << i;
                if (i % 4 == 0) {
                    std::vector<unsigned char> bytes(16384);
                    ASSERT_EQ(mask->getTile3D(x, y, 0, 128, 128, 1, bytes.data()), ilStatusOK);
                    ASSERT_EQ(bytes, pageStorageMakePage(PageKind::eNoise, false, static_cast<std::uint32_t>(i + 7)))
                        << "mask page " << i;
                }
            }
            EXPECT_EQ(cache->GetLostPages(), 0);
            EXPECT_EQ(SmartImageFlags::GoingDown, 0);
        }
        EXPECT_EQ(cache->GetSwapListCount(), 0);
        EXPECT_EQ(cache->GetBytesInUse(), 0u);
    });
}
