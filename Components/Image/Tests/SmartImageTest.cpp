// The page grid: slots by page origin in clusters, the shared fill page, pruning on new bounds,
// page lists and single pixels.

#include "PCoreMemMgr.h"
#include "PageStorageTestSupport.h"
#include "SmartImage.h"
#include "SmartImgPage.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

// An owner for the grid: an empty RGBA paged image of fill 0.
class SmartImageGridTest : public PageStorageTest {
protected:
    void SetUp() override
    {
        PageStorageTest::SetUp();
        m_image = new ilSmartImage(ilPixel(ilUChar, 4));
        m_image->ref();
    }
    void TearDown() override
    {
        ilImage::sRelease(m_image);
        m_image = nullptr;
        PageStorageTest::TearDown();
    }
    SmartImage& grid() { return m_image->GetPageGrid(); }

    // Writes an opaque, position-dependent pattern over the tile.
    void paint(const ilTile& t)
    {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny);
        for (int y = 0; y < t.ny; ++y)
            for (int x = 0; x < t.nx; ++x)
                pixels[static_cast<std::size_t>(y) * t.nx + x] = 0xff000000u | std::uint32_t((t.x + x) & 0xff) |
                                                                  (std::uint32_t((t.y + y) & 0xff) << 8) | 0x10000u;
        ASSERT_EQ(m_image->setTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    }

    ilSmartImage* m_image = nullptr;
};

namespace {

std::vector<std::pair<int, int>> gridIterate(SmartImage& grid, int x, int y, int w, int h, int write, int sort)
{
    std::vector<std::pair<int, int>> seen;
    PageIterator pages(&grid, x, y, w, h, write, sort);
    int ox = -1, oy = -1;
    while (pages.GetNext(ox, oy))
        seen.emplace_back(ox, oy);
    return seen;
}

} // namespace

TEST_F(SmartImageGridTest, ReadingOutsideTheBoundsHandsOutTheFillPageAndCreatesNothing)
{
    m_image->SetBounds_(ilTile(0, 0, 0, 100, 100, 1), 1);
    SmartImgPage* fill = grid().GetFillPage();
    EXPECT_EQ(grid().FindPageFromOrigin(256, 0, 0), fill);
    EXPECT_EQ(grid().PeekPage(256, 0), nullptr);
    EXPECT_EQ(grid().CountPages(), 0);

    SmartImgPage* made = grid().FindPageFromOrigin(256, 0, 1);
    ASSERT_NE(made, fill);
    EXPECT_EQ(grid().PeekPage(256, 0), made);
    EXPECT_EQ(made->GetPageData(), fill->GetPageData()) << "a new slot outside a seed shares the fill record";
    // The page inside the bounds is made even by a read.
    EXPECT_NE(grid().FindPageFromOrigin(0, 0, 0), fill);
    EXPECT_EQ(grid().CountPages(), 2);
}

TEST_F(SmartImageGridTest, ClustersAreMadeOnDemandAtTheHeadOfTheList)
{
    EXPECT_EQ(grid().GetClusterCount(), 0);
    (void)grid().FindPageFromOrigin(2048, 0, 1); // just past the root cluster
    EXPECT_EQ(grid().GetClusterCount(), 1);
    (void)grid().FindPageFromOrigin(4096, 4096, 1);
    ASSERT_EQ(grid().GetClusterCount(), 2);
    EXPECT_EQ(grid().GetFirstCluster()->m_x, 4096);
    EXPECT_EQ(grid().GetFirstCluster()->m_y, 4096);
    (void)grid().FindPageFromOrigin(-128, -128, 1);
    ASSERT_EQ(grid().GetClusterCount(), 3);
    EXPECT_EQ(grid().GetFirstCluster()->m_x, -2048);
    EXPECT_EQ(grid().GetFirstCluster()->m_y, -2048);
    // A page of an existing cluster makes no new one; the root holds the first 2048 pixels.
    (void)grid().FindPageFromOrigin(4096 + 1920, 4096 + 1920, 1);
    (void)grid().FindPageFromOrigin(1920, 0, 1);
    EXPECT_EQ(grid().GetClusterCount(), 3);
}

TEST_F(SmartImageGridTest, OriginsBeyondTheStoredRangeGetATemporaryFillPage)
{
    SmartImgPage* cached = grid().FindPageFromOrigin(0, 0, 1);
    SmartImgPage* first = grid().FindPageFromOrigin(102528, 0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetPageData(), nullptr);
    EXPECT_EQ(first->GetPageData()->m_state, PageData::eSolid);
    EXPECT_EQ(first->GetPageData()->m_solidValue, grid().GetFillWord());
    EXPECT_NE(first->GetPageData(), grid().GetFillPage()->GetPageData());
    SmartImgPage* second = grid().FindPageFromOrigin(0, -102528, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPageData()->m_state, PageData::eSolid);
    EXPECT_EQ(grid().GetClusterCount(), 0) << "nothing beyond the range is stored";
    // The cached page is still the one found before.
    EXPECT_EQ(grid().FindPageFromOrigin(0, 0, 1), cached);
    // 102400 itself is still stored.
    SmartImgPage* edge = grid().FindPageFromOrigin(102400, 102400, 1);
    EXPECT_EQ(grid().PeekPage(102400, 102400), edge);
    EXPECT_EQ(grid().GetClusterCount(), 1);
}

TEST_F(SmartImageGridTest, SetBoundsDropsPagesOutsideAndFillsTheBorderPages)
{
    paint(ilTile(0, 0, 0, 300, 300, 1));
    EXPECT_EQ(grid().CountPages(), 9);

    // Bounds that contain the old ones drop nothing, even without keeping pages.
    grid().SetBounds(-10, -10, 400, 400, 0);
    EXPECT_EQ(grid().CountPages(), 9);

    grid().SetBounds(0, 0, 100, 100, 0);
    EXPECT_EQ(grid().CountPages(), 1);
    for (const auto& [ox, oy] : std::vector<std::pair<int, int>>{{128, 0}, {256, 0}, {0, 128}, {128, 256}, {256, 256}})
        EXPECT_EQ(grid().PeekPage(ox, oy), nullptr) << ox << ", " << oy;
    SmartImgPage* page = grid().PeekPage(0, 0);
    ASSERT_NE(page, nullptr);
    page->Realize(SmartImgPage::eRead);
    const PageData* record = page->GetPageData();
    ASSERT_EQ(record->m_state, PageData::eValidInMem);
    const std::uint32_t* p = record->bigPixels();
    EXPECT_EQ(p[50 * 128 + 50], 0xff000000u | 50u | (50u << 8) | 0x10000u) << "inside the bounds: kept";
    EXPECT_EQ(p[50 * 128 + 100], 0u) << "outside the bounds: the fill value";
    EXPECT_EQ(p[100 * 128 + 50], 0u);
    EXPECT_EQ(p[127 * 128 + 127], 0u);
}

TEST_F(SmartImageGridTest, ClustersOutsideTheNewBoundsAreFreed)
{
    paint(ilTile(4096, 4096, 0, 10, 10, 1));
    paint(ilTile(0, 0, 0, 10, 10, 1));
    EXPECT_EQ(grid().GetClusterCount(), 1);
    grid().SetBounds(0, 0, 10, 10, 0);
    EXPECT_EQ(grid().GetClusterCount(), 0);
    EXPECT_EQ(grid().CountPages(), 1);
}

TEST_F(SmartImageGridTest, PageListsRunRowByRowFromTheBottom)
{
    EXPECT_TRUE(gridIterate(grid(), 100, 100, 0, 100, 0, 0).empty());
    EXPECT_TRUE(gridIterate(grid(), 100, 100, 100, -1, 1, 1).empty());
    {
        PageIterator empty(&grid(), 0, 0, 0, 0, 0, 0);
        int x = 7, y = 7;
        EXPECT_EQ(empty.GetNext(x, y), nullptr);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    const std::vector<std::pair<int, int>> expected{{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    EXPECT_EQ(gridIterate(grid(), 100, 100, 100, 100, 0, 0), expected);
    EXPECT_EQ(gridIterate(grid(), 100, 100, 100, 100, 1, 0), expected);
    EXPECT_EQ(gridIterate(grid(), -1, -1, 2, 2, 1, 0),
              (std::vector<std::pair<int, int>>{{-128, -128}, {0, -128}, {-128, 0}, {0, 0}}));
    // Lists stop at the stored range.
    EXPECT_EQ(gridIterate(grid(), 102300, 0, 500, 1, 0, 0), (std::vector<std::pair<int, int>>{{102272, 0}}));
    EXPECT_EQ(SmartImage::GetPageListSize(Rectangle_{5, 5, 1, 1}), 5);
    // A rectangle of any size gives a list the stored range can fill: the row across the whole
    // plane lists its 1600 pages, and the size of the largest rectangle does not overflow.
    const int pagesBefore = grid().CountPages();
    const auto across = gridIterate(grid(), -300000, 0, 2147483647, 1, 0, 0);
    ASSERT_EQ(across.size(), 1600u);
    EXPECT_EQ(across.front(), std::make_pair(-102400, 0));
    EXPECT_EQ(across.back(), std::make_pair(102272, 0));
    EXPECT_EQ(grid().CountPages(), pagesBefore) << "reading outside the bounds creates nothing";
    EXPECT_EQ(SmartImage::GetPageListSize(Rectangle_{0, 0, 2147483647, 2147483647}), 1600 * 1600 + 1);
}

TEST_F(SmartImageGridTest, ReadListsHandOutTheFillPageOutsideTheBoundsWriteListsCreate)
{
    m_image->SetBounds_(ilTile(0, 0, 0, 128, 128, 1), 1);
    std::vector<SmartImgPage*> pages;
    {
        PageIterator read(&grid(), 0, 0, 256, 128, 0, 0);
        int x = 0, y = 0;
        while (SmartImgPage* p = read.GetNext(x, y))
            pages.push_back(p);
    }
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0], grid().GetFillPage());
    EXPECT_EQ(pages[1], grid().GetFillPage());
    EXPECT_EQ(grid().CountPages(), 1);
    EXPECT_EQ(gridIterate(grid(), 0, 0, 256, 128, 1, 1).size(), 2u);
    EXPECT_EQ(grid().CountPages(), 2);
}

TEST_F(SmartImageGridTest, PixelsAreReadAndWrittenInPlace)
{
    grid().SetPixel(10, 20, 0x80402010u);
    EXPECT_EQ(grid().GetPixel(10, 20), grid().GetFillWord()) << "the bounds are not changed by SetPixel";
    m_image->SetBounds_(ilTile(0, 0, 0, 128, 128, 1), 1);
    EXPECT_EQ(grid().GetPixel(10, 20), 0x80402010u);
    EXPECT_EQ(grid().GetPixel(11, 20), 0u);
    EXPECT_EQ(grid().GetPixel(5000, 5000), 0u);
    std::uint32_t pixel = 0;
    ASSERT_EQ(m_image->getTile3D(10, 20, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0x80402010u);
}

// A write far beyond the stored range used to land in whatever page was cached.
TEST_F(SmartImageGridTest, SetPixelBeyondTheStoredRangeIsIgnored)
{
    m_image->SetBounds_(ilTile(0, 0, 0, 128, 128, 1), 1);
    grid().SetPixel(3, 4, 0xff0000ffu);
    const ilTile changed = m_image->GetChangedRegion();
    const std::uint64_t bytes = m_cache->GetBytesInUse();
    const int pages = grid().CountPages();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200003, 4}, {3, -200004}, {102528 + 3, 4}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        grid().SetPixel(x, y, 0xffffffffu);
        // Nothing is written anywhere: no page memory is taken for the stand-in page, and the
        // changed region (which decides what a merge into the seed carries) stays as it was.
        EXPECT_EQ(m_cache->GetBytesInUse(), bytes);
        EXPECT_EQ(grid().CountPages(), pages);
        EXPECT_EQ(m_image->GetChangedRegion(), changed);
        std::vector<std::uint32_t> page(128 * 128, 1);
        ASSERT_EQ(m_image->getTile3D(0, 0, 0, 128, 128, 1, page.data()), ilStatusOK);
        for (int i = 0; i < 128 * 128; ++i)
            ASSERT_EQ(page[static_cast<std::size_t>(i)], i == 4 * 128 + 3 ? 0xff0000ffu : 0u) << "pixel " << i;
    }
}

TEST_F(SmartImageGridTest, SetPixelCopiesASharedPageFirst)
{
    paint(ilTile(0, 0, 0, 128, 128, 1));
    ilSmartImage* copy = new ilSmartImage(m_image, 0, 0, 0, -1);
    copy->ref();
    ASSERT_EQ(copy->GetPageGrid().PeekPage(0, 0)->GetPageData(), grid().PeekPage(0, 0)->GetPageData());
    copy->GetPageGrid().SetPixel(5, 5, 0x12345678u);
    EXPECT_EQ(copy->GetPageGrid().GetPixel(5, 5), 0x12345678u);
    EXPECT_EQ(grid().GetPixel(5, 5), 0xff000000u | 5u | (5u << 8) | 0x10000u);
    EXPECT_NE(copy->GetPageGrid().PeekPage(0, 0)->GetPageData(), grid().PeekPage(0, 0)->GetPageData());
    ilImage::sRelease(copy);
}

TEST_F(SmartImageGridTest, OneChannelGridsStoreBytes)
{
    ilSmartImage* mask = new ilSmartImage(ilPixel(ilUChar, 1));
    mask->ref();
    SmartImage& g = mask->GetPageGrid();
    EXPECT_EQ(g.GetChannels(), 1);
    EXPECT_EQ(g.GetFillPage()->GetPageData()->m_bytesPerPixel, 1);
    mask->SetBounds_(ilTile(0, 0, 0, 256, 256, 1), 1);
    g.SetPixel(200, 3, 0x1ab);
    EXPECT_EQ(g.GetPixel(200, 3), 0xabu);
    std::uint8_t b = 0;
    ASSERT_EQ(mask->getTile3D(200, 3, 0, 1, 1, 1, &b), ilStatusOK);
    EXPECT_EQ(b, 0xab);
    ilImage::sRelease(mask);
}

// Pixels written one by one count as changed like tile writes, or merging into the seed would
// leave them behind.
TEST_F(SmartImageGridTest, PixelsWrittenDirectlyAreMergedIntoTheSeed)
{
    paint(ilTile(0, 0, 0, 256, 128, 1));
    ilSmartImage* work = new ilSmartImage(m_image, 0, 0, 0, -1);
    work->ref();
    work->GetPageGrid().SetPixel(200, 7, 0xff0a0b0cu); // copies the shared page
    work->GetPageGrid().SetPixel(201, 7, 0xff0d0e0fu); // in place now
    EXPECT_TRUE(work->GetChangedRegion().contains(ilTile(200, 7, 0, 2, 1, 1)));
    ASSERT_EQ(work->MergeChangesIntoSeed(), ilStatusOK);
    EXPECT_EQ(grid().GetPixel(200, 7), 0xff0a0b0cu);
    EXPECT_EQ(grid().GetPixel(201, 7), 0xff0d0e0fu);
    ilImage::sRelease(work);
}

// A page read back from a swap file keeps its copy there until it is written, so paging it out
// again costs nothing. A pixel written in place into such a page must end that copy, or the next
// page-out trusts the old record and the pixel is lost when the page comes back.
TEST_F(SmartImageGridTest, PixelsWrittenIntoAPageReadBackFromSwapSurviveTheNextPageOut)
{
    paint(ilTile(0, 0, 0, 128, 128, 1));
    SmartImgPage* page = grid().PeekPage(0, 0);
    ASSERT_NE(page, nullptr);
    PageData* record = page->GetPageData();
    const auto pageOutAndIn = [&] {
        void* memory = nullptr;
        ASSERT_EQ(m_cache->PageOut(record, memory), SmartImageCache::ePagedOutSwapped);
        PCoreMemMgr::freeBigPage(memory, false);
        EXPECT_EQ(grid().GetPixel(1, 1), 0xff000000u | 1u | (1u << 8) | 0x10000u); // reads it back
        ASSERT_EQ(record->m_state, PageData::eValidInMem);
    };
    pageOutAndIn();
    ASSERT_NE(record->m_swapObject, nullptr) << "a page only read keeps its swap copy";
    const int writes = m_cache->GetSwapWrites();
    grid().SetPixel(5, 6, 0x01020304u);
    EXPECT_EQ(record->m_swapObject, nullptr);
    EXPECT_TRUE(record->inScanList());
    pageOutAndIn();
    EXPECT_EQ(m_cache->GetSwapWrites(), writes + 1) << "the written page went to the file again";
    EXPECT_EQ(grid().GetPixel(5, 6), 0x01020304u);
    EXPECT_EQ(grid().GetPixel(6, 6), 0xff000000u | 6u | (6u << 8) | 0x10000u);
}
