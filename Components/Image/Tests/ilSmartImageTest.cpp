// The paged image: construction, identity, seeds and dependents, copy on write, bounds,
// shrinking, fills, alpha repair and merging into the seed.

#include "PageStorageTestSupport.h"
#include "SmartImgPage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Holds an image through its reference count, as the layer stack does.
template <class T>
class SmartHeld {
public:
    // A new image has a count of 0, so this hold is what makes the holder an owner. The pointer
    // must not be null.
    explicit SmartHeld(T* image) : m_image(image) { m_image->ref(); }
    // The image goes away here only if this was the last hold; a paged image that seeds another is
    // also held by its dependent.
    ~SmartHeld() { ilImage::sRelease(m_image); }
    // A copied holder would give back a hold it never took, so copying is ruled out.
    SmartHeld(const SmartHeld&) = delete;
    SmartHeld& operator=(const SmartHeld&) = delete;
    T* operator->() const { return m_image; }
    T* get() const { return m_image; }

private:
    T* m_image;
};

// The result has a count of 0 and belongs to nobody yet: the caller wraps it in a SmartHeld, calls
// ref() on it or deletes it.
ilSmartImage* smartNewRGBA(std::uint32_t fill = 0)
{
    return new ilSmartImage(ilPixel(ilUChar, 4, &fill));
}

// The one-channel counterpart of smartNewRGBA, with a single byte as its fill; ownership works the
// same way.
ilSmartImage* smartNewMask(std::uint8_t fill = 0) { return new ilSmartImage(ilPixel(ilUChar, 1, &fill)); }

std::vector<std::uint32_t> smartRead(ilImage* image, const ilTile& t)
{
    // The preset value shows up in comparisons if the read leaves a pixel unwritten.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny, 0xdeadbeefu);
    // This has to be EXPECT and not ASSERT, because googletest's ASSERT macros return without a
    // value and the function returns the pixels.
    EXPECT_EQ(image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    return pixels;
}

void smartWrite(ilImage* image, const ilTile& t, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny);
    // Alpha is set to 255 in every pixel, so none can equal a fill of 0. Shrinking to the content
    // therefore cannot cut into a tile written this way.
    for (auto& p : pixels)
        p = random() | 0xff000000u;
    // A failed ASSERT leaves only this helper; the test that called it carries on with its next
    // line.
    ASSERT_EQ(image->setTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
}

void smartWritePixel(ilImage* image, int x, int y, std::uint32_t value)
{
    ASSERT_EQ(image->setTile3D(x, y, 0, 1, 1, 1, &value), ilStatusOK);
}

// The pages of the tile that the two images share (same record at the same origin).
int smartSharedPages(ilSmartImage* a, ilSmartImage* b, const ilTile& t, int* total = nullptr)
{
    // n counts every page position the tile touches, including those where an image has no page;
    // shared counts only positions where both have a page with the same record.
    int shared = 0, n = 0;
    // PageBase brings the start down to a page border, so a tile that begins inside a page still
    // counts that page. A tile of 1000 by 600 at the origin gives 8 columns and 5 rows, 40
    // positions.
    for (int y = PageBase(t.y); y < t.y + t.ny; y += 128)
        for (int x = PageBase(t.x); x < t.x + t.nx; x += 128) {
            ++n;
            // Peeking can answer null, which is why both pages are tested before their records are
            // read.
            SmartImgPage* pa = a->GetPageGrid().PeekPage(x, y);
            SmartImgPage* pb = b->GetPageGrid().PeekPage(x, y);
            // The records are compared and not the pages: each image has page slots of its own,
            // and sharing means that two slots point to one PageData.
            if (pa && pb && pa->GetPageData() == pb->GetPageData())
                ++shared;
        }
    if (total)
        *total = n;
    return shared;
}

using ilSmartImageTest = PageStorageTest;

} // namespace

// Follows an image from empty to one small written tile, and checks at each stage that reads
// neither add pages nor move the bounds.
TEST_F(ilSmartImageTest, AnEmptyImageGrowsWithWhatIsWrittenAndReadsTheFillElsewhere)
{
    const std::uint32_t fill = 0x11223344u;
    SmartHeld<ilSmartImage> image(smartNewRGBA(fill));
    // Empty bounds are 0 by 0, yet the sizes below are 1: the size attributes do not go down to 0.
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 0, 0, 1));
    EXPECT_EQ(image->getXsize(), 1);
    EXPECT_EQ(image->getYsize(), 1);
    EXPECT_EQ(image->getZsize(), 1);
    EXPECT_EQ(image->getNumChans(), 4);
    EXPECT_EQ(image->getDataType(), ilUChar);
    EXPECT_EQ(image->getOrder(), ilInterleaved);
    EXPECT_EQ(image->getCoordSpace(), ilLowerLeftOrigin);
    EXPECT_EQ(image->getPageSizeX(), 128);
    EXPECT_EQ(image->getPageBytes(), 65536);
    for (std::uint32_t p : smartRead(image.get(), ilTile(-50, -50, 0, 300, 300, 1)))
        ASSERT_EQ(p, fill);
    // The read above covered 300 by 300 pixels, negative coordinates included, and was answered
    // from the fill value alone.
    EXPECT_EQ(image->GetPageGrid().CountPages(), 0);

    smartWrite(image.get(), ilTile(300, 300, 0, 10, 10, 1), 1);
    EXPECT_EQ(image->getBounds(), ilTile(300, 300, 0, 10, 10, 1));
    // The size runs from the origin to the far edge of the bounds, 300 + 10 = 310, and is not the
    // width of the bounds.
    EXPECT_EQ(image->getXsize(), 310);
    EXPECT_EQ(image->getYsize(), 310);
    EXPECT_EQ(image->getZsize(), 1);
    // Pixels 300 to 309 on both axes lie in the single page that starts at (256, 256).
    EXPECT_EQ(image->GetPageGrid().CountPages(), 1);
    EXPECT_EQ(image->GetChangedRegion(), ilTile(300, 300, 0, 10, 10, 1));

    // Reads outside the bounds answer the fill and make no page.
    const std::uint64_t bytes = m_cache->GetBytesInUse();
    for (const ilTile& t : {ilTile(0, 0, 0, 200, 200, 1), ilTile(4000, 4000, 0, 300, 10, 1),
                            ilTile(-3000, 300, 0, 10, 10, 1)}) {
        // The three tiles lie before the bounds, far beyond them and at negative x, so each side
        // is tried.
        for (std::uint32_t p : smartRead(image.get(), t))
            ASSERT_EQ(p, fill);
    }
    EXPECT_EQ(image->GetPageGrid().CountPages(), 1);
    EXPECT_EQ(m_cache->GetBytesInUse(), bytes);
    // A read across the edge of the bounds gets both.
    const auto edge = smartRead(image.get(), ilTile(309, 309, 0, 2, 1, 1));
    // Pixel 309 is the last one written and 310 the first beyond the bounds. The written one
    // cannot match the fill by chance, since its alpha is 255 and the fill's is 0x11.
    EXPECT_NE(edge[0], fill);
    EXPECT_EQ(edge[1], fill);
}

TEST_F(ilSmartImageTest, IdentityAndRecognition)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    EXPECT_EQ(image->getClassNum(), 100);
    EXPECT_STREQ(image->getClassName(0), "ilSmartImage");
    EXPECT_STREQ(image->getDefaultDescription(), "ilSmartImage");
    // The answer is a distance in the class chain and not a plain yes: 1 for the class itself, 2
    // for the base ilImage.
    EXPECT_EQ(image->derivesFrom(&ilSmartImage::classList), 1);
    EXPECT_EQ(image->derivesFrom(&ilImage::classList), 2);
    EXPECT_GT(image->GetSerial(), 0);
    SmartHeld<ilSmartImage> second(smartNewRGBA());
    // Serials go up by one for each paged image, so no other may be made between these two.
    EXPECT_EQ(second->GetSerial(), image->GetSerial() + 1);

    SmartHeld<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved));
    // Recognition has two modes, picked by a static switch, and both must give the same answers,
    // for a null pointer too.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ilSmartImage::UseNewImageID = mode;
        EXPECT_EQ(isSmartImage(image.get()), image.get());
        EXPECT_EQ(isSmartImage(memory.get()), nullptr);
        EXPECT_EQ(isSmartImage(nullptr), nullptr);
    }
    // The loop ends with the switch at 0. It is shared by the whole process, so it is put back to
    // 1 for the tests that follow.
    ilSmartImage::UseNewImageID = 1;
    EXPECT_EQ(image->seekTile3D(0, 0, 0, 1, 1, 1, nullptr, nullptr, nullptr), ilStatusNotAllowed);
    EXPECT_EQ(image->hasPages(), 0);
}

// Sharing is measured twice, by comparing page records and by the page cache's byte count, so a
// needless copy shows up in either.
TEST_F(ilSmartImageTest, ASeededImageSharesEveryPageAndCopiesOnlyWhatItWrites)
{
    SmartHeld<ilSmartImage> original(smartNewRGBA());
    const ilTile area(0, 0, 0, 1000, 600, 1);
    smartWrite(original.get(), area, 7);
    const auto before = smartRead(original.get(), area);

    SmartHeld<ilSmartImage> copy(new ilSmartImage(original.get(), 0, 0, 0, -1));
    EXPECT_EQ(copy->GetSeedImage(), original.get());
    EXPECT_EQ(original->GetDependentCount(), 1);
    EXPECT_EQ(copy->getBounds(), original->getBounds());
    EXPECT_EQ(copy->GetSeedTile(), area);
    int total = 0;
    // 1000 columns need 8 pages and 600 rows need 5, which makes 40; all of them must be shared
    // before the first write.
    EXPECT_EQ(smartSharedPages(original.get(), copy.get(), area, &total), 40);
    EXPECT_EQ(total, 40);
    EXPECT_EQ(smartRead(copy.get(), area), before);

    const std::uint64_t bytes = m_cache->GetBytesInUse();
    // Pixel (500, 300) lies in the page that starts at (384, 256), so that one page has to part
    // from the seed.
    smartWritePixel(copy.get(), 500, 300, 0xff00ff00u);
    EXPECT_EQ(smartSharedPages(original.get(), copy.get(), area), 39) << "exactly one page is copied";
    // One page of 128 by 128 pixels with 4 bytes each takes 65536 bytes.
    EXPECT_EQ(m_cache->GetBytesInUse(), bytes + 65536);
    EXPECT_EQ(smartRead(original.get(), area), before) << "the seed never sees its dependents' writes";
    auto expected = before;
    // The buffer is 1000 pixels wide, so row 300 and column 500 is entry 300 * 1000 + 500.
    expected[300 * 1000 + 500] = 0xff00ff00u;
    EXPECT_EQ(smartRead(copy.get(), area), expected);
}

// Writes into the seed after the copy was made must not show through the copy: it takes its
// slots (sharing the seed's records) when it is made.
TEST_F(ilSmartImageTest, ASnapshotKeepsThePixelsItWasMadeWith)
{
    SmartHeld<ilSmartImage> layer(smartNewRGBA());
    const ilTile area(0, 0, 0, 700, 700, 1);
    smartWrite(layer.get(), area, 3);
    const auto before = smartRead(layer.get(), area);
    SmartHeld<ilSmartImage> snapshot(new ilSmartImage(layer.get(), 0, 0, 0, -1));
    smartWrite(layer.get(), ilTile(100, 100, 0, 500, 500, 1), 4);
    // Makes sure the second write really changed the layer; without a change, the comparison after
    // it would prove nothing.
    ASSERT_NE(smartRead(layer.get(), area), before);
    EXPECT_EQ(smartRead(snapshot.get(), area), before);
}

// A memory image has no page records that could be shared, so the paged image takes over its
// pixels, and with them its bounds and size.
TEST_F(ilSmartImageTest, AMemorySeedIsCopiedIn)
{
    SmartHeld<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(300, 200, 1, 4), ilUChar, ilInterleaved));
    smartWrite(memory.get(), ilTile(0, 0, 0, 300, 200, 1), 9);
    const auto pixels = smartRead(memory.get(), ilTile(0, 0, 0, 300, 200, 1));
    SmartHeld<ilSmartImage> image(new ilSmartImage(memory.get(), 0, 0, 0, -1));
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 300, 200, 1));
    EXPECT_EQ(image->getXsize(), 300);
    EXPECT_EQ(image->getYsize(), 200);
    EXPECT_EQ(smartRead(image.get(), ilTile(0, 0, 0, 300, 200, 1)), pixels);
    // The copy is independent of the memory image.
    smartWrite(memory.get(), ilTile(0, 0, 0, 300, 200, 1), 10);
    // The memory image now holds noise from another seed value, so equal pixels can only come from
    // the copy's own pages.
    EXPECT_EQ(smartRead(image.get(), ilTile(0, 0, 0, 300, 200, 1)), pixels);
}

TEST_F(ilSmartImageTest, TheSeedLivesAsLongAsItsDependents)
{
    // Plain pointers are used here because the test has to give back its hold on the seed in the
    // middle, while SmartHeld does so only at the end of a scope.
    ilSmartImage* seed = smartNewRGBA();
    seed->ref();
    smartWrite(seed, ilTile(0, 0, 0, 300, 300, 1), 5);
    const auto pixels = smartRead(seed, ilTile(0, 0, 0, 300, 300, 1));
    ilSmartImage* copy = new ilSmartImage(seed, 0, 0, 0, -1);
    copy->ref();
    // One hold is the test's and the other belongs to the copy, which takes it on becoming a
    // dependent.
    EXPECT_EQ(seed->getRefCount(), 2);
    ilImage::sRelease(seed); // the copy keeps it
    EXPECT_EQ(seed->getRefCount(), 1);
    EXPECT_TRUE(seed->IsValid());
    EXPECT_EQ(smartRead(copy, ilTile(0, 0, 0, 300, 300, 1)), pixels);

    // Moving the copy onto no seed releases the last hold on the old one.
    copy->SetSeedImage(nullptr);
    EXPECT_EQ(copy->GetSeedImage(), nullptr);
    EXPECT_EQ(copy->getMaxInputs(), 0);
    // Losing the seed costs no pixels, because the copy's page slots hold the records themselves.
    EXPECT_EQ(smartRead(copy, ilTile(0, 0, 0, 300, 300, 1)), pixels);
    ilImage::sRelease(copy);
}

// Destroying an image that still has dependents breaks them away first; each gives back its
// hold without destroying the image a second time.
TEST_F(ilSmartImageTest, DestroyingASeedBreaksItsDependentsAway)
{
    // Builds a chain of base, seed and two dependents. The test takes no hold on the middle image,
    // whose count of 2 comes from its dependents alone.
    ilSmartImage* base = smartNewRGBA();
    base->ref();
    ilSmartImage* seed = new ilSmartImage(base, 0, 0, 0, -1);
    smartWrite(seed, ilTile(0, 0, 0, 300, 300, 1), 6);
    const auto pixels = smartRead(seed, ilTile(0, 0, 0, 300, 300, 1));
    ilSmartImage* first = new ilSmartImage(seed, 0, 0, 0, -1);
    first->ref();
    ilSmartImage* second = new ilSmartImage(seed, 0, 0, 0, -1);
    second->ref();
    EXPECT_EQ(seed->GetDependentCount(), 2);
    EXPECT_EQ(base->GetDependentCount(), 1);

    // The image is deleted directly while its count is still 2. Its destructor has to move both
    // dependents on to its own seed, base, before it goes.
    delete seed;
    EXPECT_EQ(first->GetSeedImage(), base);
    EXPECT_EQ(second->GetSeedImage(), base);
    // The three holds are those of the test, first and second; the destroyed image has given its
    // own back.
    EXPECT_EQ(base->getRefCount(), 3);
    // These pixels were written into the deleted image and never into base, so they survive only
    // through the records the dependents share.
    EXPECT_EQ(smartRead(first, ilTile(0, 0, 0, 300, 300, 1)), pixels);
    EXPECT_EQ(smartRead(second, ilTile(0, 0, 0, 300, 300, 1)), pixels);
    ilImage::sRelease(first);
    ilImage::sRelease(second);
    EXPECT_EQ(base->getRefCount(), 1);
    // The count is one of slots and not of living dependents: the deleted image, first and second
    // each took one.
    EXPECT_EQ(base->GetDependentCount(), 3) << "freed entries stay as free slots";
    ilImage::sRelease(base);
}

// Enters and removes dependents by hand, without making either image read through the seed, so
// that only the handling of the entries is tested.
TEST_F(ilSmartImageTest, DependentsReuseFreeEntries)
{
    SmartHeld<ilSmartImage> seed(smartNewRGBA());
    ilSmartImage* a = smartNewRGBA();
    ilSmartImage* b = smartNewRGBA();
    seed->AddDependency(a);
    seed->AddDependency(b);
    seed->RemoveDependency(a);
    EXPECT_EQ(seed->GetDependentCount(), 2);
    // The entry freed above is taken again, which is why the count stays at 2 instead of going to
    // 3.
    seed->AddDependency(a);
    EXPECT_EQ(seed->GetDependentCount(), 2);
    // Both images are taken out before they are deleted, so the seed is not left with entries for
    // images that no longer exist.
    seed->RemoveDependency(a);
    seed->RemoveDependency(b);
    delete a;
    delete b;
}

// Writes one tile inside the seed's bounds and one outside, then checks page by page what the
// merge passed on.
TEST_F(ilSmartImageTest, MergingSharesOnlyWrittenPagesIntoAPagedSeed)
{
    SmartHeld<ilSmartImage> seed(smartNewRGBA());
    smartWrite(seed.get(), ilTile(0, 0, 0, 512, 512, 1), 11);
    SmartHeld<ilSmartImage> work(new ilSmartImage(seed.get(), 0, 0, 0, -1));
    // Pixels 130 to 149 lie wholly in the page at (128, 128), and the tile at (600, 10) wholly in
    // the page at (512, 0), so exactly two pages are changed.
    smartWrite(work.get(), ilTile(130, 130, 0, 20, 20, 1), 12);
    smartWrite(work.get(), ilTile(600, 10, 0, 20, 20, 1), 13); // beyond the seed's bounds
    const auto expected = smartRead(work.get(), ilTile(0, 0, 0, 700, 512, 1));
    SmartImgPage* untouchedBefore = seed->GetPageGrid().PeekPage(0, 0);
    // The record is noted before the merge, so that the check afterwards can tell a page left
    // alone from one replaced by an equal copy.
    PageData* untouchedRecord = untouchedBefore->GetPageData();

    ASSERT_EQ(work->MergeChangesIntoSeed(), ilStatusOK);
    EXPECT_EQ(smartRead(seed.get(), ilTile(0, 0, 0, 700, 512, 1)), expected);
    // After the merge both images point to the same record: the page is passed on by sharing and
    // its pixels are not copied.
    EXPECT_EQ(seed->GetPageGrid().PeekPage(128, 128)->GetPageData(),
              work->GetPageGrid().PeekPage(128, 128)->GetPageData());
    EXPECT_EQ(seed->GetPageGrid().PeekPage(512, 0)->GetPageData(),
              work->GetPageGrid().PeekPage(512, 0)->GetPageData());
    EXPECT_EQ(seed->GetPageGrid().PeekPage(0, 0)->GetPageData(), untouchedRecord) << "clean pages are not merged";

    SmartHeld<ilSmartImage> lone(smartNewRGBA());
    smartWrite(lone.get(), ilTile(0, 0, 0, 10, 10, 1), 1);
    const auto lonePixels = smartRead(lone.get(), ilTile(0, 0, 0, 10, 10, 1));
    // Without a seed there is nowhere to merge to; the call says so through its status and leaves
    // the image's own pixels as they were.
    EXPECT_EQ(lone->MergeChangesIntoSeed(), ilStatusNoSeed);
    EXPECT_EQ(smartRead(lone.get(), ilTile(0, 0, 0, 10, 10, 1)), lonePixels);
}

TEST_F(ilSmartImageTest, MergingWritesPixelsIntoAMemorySeed)
{
    SmartHeld<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(256, 256, 1, 4), ilUChar, ilInterleaved));
    smartWrite(memory.get(), ilTile(0, 0, 0, 256, 256, 1), 20);
    SmartHeld<ilSmartImage> work(new ilSmartImage(memory.get(), 0, 0, 0, -1));
    // Only the page at (0, 128) is touched. A memory image cannot take over a page record, so the
    // merge has to write pixels into it.
    smartWrite(work.get(), ilTile(10, 140, 0, 30, 30, 1), 21);
    const auto expected = smartRead(work.get(), ilTile(0, 0, 0, 256, 256, 1));
    ASSERT_EQ(work->MergeChangesIntoSeed(), ilStatusOK);
    EXPECT_EQ(smartRead(memory.get(), ilTile(0, 0, 0, 256, 256, 1)), expected);
}

// Three images stand on one another; collapsing takes out the middle one while the top must look
// the same throughout.
TEST_F(ilSmartImageTest, CollapseSeedMergesTheMiddleImageAndSkipsIt)
{
    SmartHeld<ilSmartImage> bottom(smartNewRGBA());
    smartWrite(bottom.get(), ilTile(0, 0, 0, 256, 256, 1), 30);
    ilSmartImage* middle = new ilSmartImage(bottom.get(), 0, 0, 0, -1);
    middle->ref();
    smartWrite(middle, ilTile(0, 0, 0, 64, 64, 1), 31);
    SmartHeld<ilSmartImage> top(new ilSmartImage(middle, 0, 0, 0, -1));
    ilImage::sRelease(middle); // top holds it now
    // Taken from the top image before the collapse, these pixels contain both the bottom's noise
    // and the middle's 64 by 64 corner.
    const auto expected = smartRead(top.get(), ilTile(0, 0, 0, 256, 256, 1));

    // The answer 1 means that a seed was merged and skipped. The bottom image changes in the
    // process, as it now holds the middle's pixels too.
    EXPECT_EQ(top->CollapseSeed(), 1);
    EXPECT_EQ(top->GetSeedImage(), bottom.get());
    EXPECT_EQ(smartRead(bottom.get(), ilTile(0, 0, 0, 256, 256, 1)), expected);
    EXPECT_EQ(smartRead(top.get(), ilTile(0, 0, 0, 256, 256, 1)), expected);
    // The two holds are those of the test and of top, which has become a direct dependent of the
    // bottom image.
    EXPECT_EQ(bottom->getRefCount(), 2) << "the middle image is gone";
    EXPECT_EQ(top->CollapseSeed(), 0) << "the bottom image has no seed";
}

TEST_F(ilSmartImageTest, FillingTheBoundsWithTheFillValueEmptiesThem)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    smartWrite(image.get(), ilTile(100, 100, 0, 300, 200, 1), 40);
    const std::uint32_t fill = 0;
    const ilTile b = image->getBounds();
    ASSERT_EQ(image->fillTile3D(b.x, b.y, 0, b.nx, b.ny, 1, &fill), ilStatusOK);
    // Filling only notes that the bounds may be too large. This has to be looked at before
    // getXsize, which carries out the shrink and clears the note.
    EXPECT_EQ(image->GetShrinkPending(), 1);
    EXPECT_EQ(image->getXsize(), 1); // the attribute read shrinks
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 0, 0, 1));
    EXPECT_EQ(image->GetShrinkPending(), 0);
}

TEST_F(ilSmartImageTest, ForceShrinkFindsTheOnePixelThatDiffers)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    // Pages in memory that hold the fill value everywhere but one pixel.
    std::vector<std::uint32_t> pixels(1200 * 1000, 0);
    // Entry 700 * 1200 + 500 is column 500 of row 700.
    pixels[700 * 1200 + 500] = 0xff112233u;
    ASSERT_EQ(image->setTile3D(0, 0, 0, 1200, 1000, 1, pixels.data()), ilStatusOK);
    // Written pixels widen the bounds even where they equal the fill, so up to the shrink the
    // whole tile counts.
    ASSERT_EQ(image->getBounds(), ilTile(0, 0, 0, 1200, 1000, 1));
    image->ForceShrinkAttempt(false);
    EXPECT_EQ(image->getBounds(), ilTile(500, 700, 0, 1, 1, 1));
    // Sizes are measured from the origin, so a single pixel at (500, 700) gives 501 by 701.
    EXPECT_EQ(image->getXsize(), 501);
    EXPECT_EQ(image->getYsize(), 701);
    EXPECT_EQ(smartRead(image.get(), ilTile(500, 700, 0, 1, 1, 1))[0], 0xff112233u);

    // With the last differing pixel set to the fill, nothing is left to keep, and the bounds
    // become empty instead of staying at one pixel.
    smartWritePixel(image.get(), 500, 700, 0);
    image->ForceShrinkAttempt(false);
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 0, 0, 1));
    EXPECT_EQ(image->getXsize(), 1);
}

// Rows and columns are tested over the whole stored range, so paint far from the origin is
// neither lost from the bounds nor read as fill afterwards.
TEST_F(ilSmartImageTest, ForceShrinkKeepsPixelsFarFromTheOrigin)
{
    // The last pair sits on page edges: 102400 is 800 pages of 128, so 102399 is the last column
    // of its page and -102400 the first row of its page.
    const struct {
        int x, y;
    } far[] = {{40000, 100}, {-40000, 100}, {100, 40000}, {100, -40000}, {102399, -102400}};
    for (const auto& f : far) {
        SCOPED_TRACE(testing::Message() << f.x << ", " << f.y);
        // Alone, the pixel tests that the near side is cut away; with a second pixel at (5, 5),
        // the bounds have to span the whole distance.
        for (bool alone : {true, false}) {
            SCOPED_TRACE(alone ? "alone" : "with a pixel near the origin");
            SmartHeld<ilSmartImage> image(smartNewRGBA());
            smartWritePixel(image.get(), f.x, f.y, 0xff0000ffu);
            if (!alone)
                smartWritePixel(image.get(), 5, 5, 0xff00ff00u);
            image->ForceShrinkAttempt(false);
            // For (-40000, 100) and (5, 5) the corner is (-40000, 5), the width 40005 + 1 = 40006
            // and the height 95 + 1 = 96. The 1 is added because both end pixels belong to the
            // bounds.
            const ilTile expected = alone ? ilTile(f.x, f.y, 0, 1, 1, 1)
                                          : ilTile(std::min(f.x, 5), std::min(f.y, 5), 0, std::abs(f.x - 5) + 1,
                                                   std::abs(f.y - 5) + 1, 1);
            EXPECT_EQ(image->getBounds(), expected);
            EXPECT_EQ(smartRead(image.get(), ilTile(f.x, f.y, 0, 1, 1, 1))[0], 0xff0000ffu);
        }
    }
}

// Rows and columns are compared pixel by pixel: four words that sum to four times the fill value
// (1 + 0xffffffff + 0 + 0 wraps to 0) are not four fill pixels.
TEST_F(ilSmartImageTest, RowsAndColumnsAreSolidOnlyWhenEveryPixelIsTheFill)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    const std::uint32_t row[4] = {1, 0xffffffffu, 0, 0};
    ASSERT_EQ(image->setTile3D(8, 20, 0, 4, 1, 1, const_cast<std::uint32_t*>(row)), ilStatusOK);
    // The bounds now run from column 8 to column 300, so the row and column tests have to look
    // beyond the four words.
    smartWritePixel(image.get(), 300, 20, 0); // widens the bounds with a fill pixel
    EXPECT_EQ(image->IsPixelRowSolid_(20), 0);
    EXPECT_EQ(image->IsPixelColumnSolid_(8), 0);
    EXPECT_EQ(image->IsPixelColumnSolid_(9), 0);
    // Column 10 lies inside the bounds but holds only the fill, so it counts as solid, unlike
    // columns 8 and 9.
    EXPECT_EQ(image->IsPixelColumnSolid_(10), 1);
    EXPECT_EQ(image->IsPixelRowSolid_(21), 1) << "outside the bounds";
    image->ForceShrinkAttempt(false);
    // Only columns 8 and 9 differ from the fill, which leaves bounds 2 pixels wide and 1 high.
    EXPECT_EQ(image->getBounds(), ilTile(8, 20, 0, 2, 1, 1));

    // The same for a mask: bytes 1, 255, 0, 0 sum to 256.
    SmartHeld<ilSmartImage> mask(smartNewMask());
    const std::uint8_t bytes[4] = {1, 255, 0, 0};
    ASSERT_EQ(mask->setTile3D(8, 20, 0, 4, 1, 1, const_cast<std::uint8_t*>(bytes)), ilStatusOK);
    mask->ForceShrinkAttempt(false);
    // Bytes 1 and 255 must both survive, although a sum kept in one byte would come to 0, the
    // fill.
    EXPECT_EQ(mask->getBounds(), ilTile(8, 20, 0, 2, 1, 1));
}

// A mask filled with 255 is left at its full bounds by the ordinary shrink, even though it could
// be cut down to one pixel.
TEST_F(ilSmartImageTest, AFullySetMaskShrinksOnlyWhenForced)
{
    SmartHeld<ilSmartImage> mask(smartNewMask(255));
    std::vector<std::uint8_t> bytes(300 * 300, 255);
    // The only byte that differs from the fill is at column 120 of row 150.
    bytes[150 * 300 + 120] = 7;
    ASSERT_EQ(mask->setTile3D(0, 0, 0, 300, 300, 1, bytes.data()), ilStatusOK);
    mask->ShrinkBounds_();
    EXPECT_EQ(mask->getBounds(), ilTile(0, 0, 0, 300, 300, 1));
    // Passing false is not enough for such a mask; only the call with true below cuts the bounds
    // down to the differing pixel.
    mask->ForceShrinkAttempt(false);
    EXPECT_EQ(mask->getBounds(), ilTile(0, 0, 0, 300, 300, 1));
    mask->ForceShrinkAttempt(true);
    EXPECT_EQ(mask->getBounds(), ilTile(120, 150, 0, 1, 1, 1));
}

// ShrinkBounds_ drops whole pages only, while ForceShrinkAttempt goes on to single rows and
// columns.
TEST_F(ilSmartImageTest, ShrinkBoundsIsWholePagePrecise)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    std::vector<std::uint32_t> pixels(1024 * 1024, 0);
    pixels[700 * 1024 + 300] = 0xff000001u;
    ASSERT_EQ(image->setTile3D(0, 0, 0, 1024, 1024, 1, pixels.data()), ilStatusOK);
    image->ShrinkBounds_();
    // Pixel (300, 700) lies in the page at 2 * 128 = 256 and 5 * 128 = 640, and that page is kept
    // whole.
    EXPECT_EQ(image->getBounds(), ilTile(256, 640, 0, 128, 128, 1));
}

TEST_F(ilSmartImageTest, ExpandBoundsWidensToWholePages)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    smartWrite(image.get(), ilTile(300, 300, 0, 10, 10, 1), 43);
    // Five pixels on each side give 295 to 314, which is then rounded outwards to the page from
    // 256 to 383.
    image->ExpandBounds(5);
    EXPECT_EQ(image->getBounds(), ilTile(256, 256, 0, 128, 128, 1));
    // This starts from the bounds already widened: 256 - 100 = 156 goes down to 128, and 384 + 100
    // = 484 goes up to 512, which makes 384 pixels.
    image->ExpandBounds(100);
    EXPECT_EQ(image->getBounds(), ilTile(128, 128, 0, 384, 384, 1));
}

TEST_F(ilSmartImageTest, IsTileSolidAndPageInAll)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    // A tile without any pixels counts as solid.
    EXPECT_TRUE(image->IsTileSolid(ilTile(0, 0, 0, 0, 0, 1), false));
    const std::uint32_t red = 0xff0000ffu;
    // The fill covers four whole pages, so each can stay a solid page without pixel memory.
    ASSERT_EQ(image->fillTile3D(0, 0, 0, 256, 256, 1, &red), ilStatusOK);
    EXPECT_TRUE(image->IsTileSolid(ilTile(0, 0, 0, 256, 256, 1), true));
    smartWritePixel(image.get(), 10, 10, red); // in memory now, but uniform
    // The true argument goes by the state of the pages and does not look at pixels. It has to be
    // tried before the call with false, which turns the uniform page back into a solid one.
    EXPECT_FALSE(image->IsTileSolid(ilTile(0, 0, 0, 256, 256, 1), true));
    EXPECT_TRUE(image->IsTileSolid(ilTile(0, 0, 0, 256, 256, 1), false)) << "the walk collapses the uniform page";
    smartWritePixel(image.get(), 10, 10, 0xff00ff00u);
    // One differing pixel among 65536 is enough to make the answer false.
    EXPECT_FALSE(image->IsTileSolid(ilTile(0, 0, 0, 256, 256, 1), false));
    image->PageInAll(nullptr); // everything is in memory already: nothing changes
    EXPECT_EQ(smartRead(image.get(), ilTile(10, 10, 0, 1, 1, 1))[0], 0xff00ff00u);
}

// Changing the fill must leave the pixels inside the bounds alone and reach everything outside
// them, including the unused rest of a page that is partly written.
TEST_F(ilSmartImageTest, SetFillGivesTheBorderPagesTheNewValue)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    smartWrite(image.get(), ilTile(0, 0, 0, 100, 100, 1), 44);
    const auto inside = smartRead(image.get(), ilTile(0, 0, 0, 100, 100, 1));
    const std::uint32_t blue = 0xffff0000u;
    ASSERT_EQ(image->setFill(ilPixel(ilUChar, 4, &blue)), ilStatusOK);
    // The bounds stay at 100 by 100: a new fill value is not a write.
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 100, 100, 1));
    EXPECT_EQ(smartRead(image.get(), ilTile(0, 0, 0, 100, 100, 1)), inside);
    EXPECT_EQ(smartRead(image.get(), ilTile(500, 500, 0, 1, 1, 1))[0], blue);
    // Growing the bounds over the rest of the border page shows the new fill there.
    smartWritePixel(image.get(), 127, 127, 0xff00ff00u);
    // Columns 100 to 126 share the page with the first write but lay outside the old bounds. They
    // must hold the new fill, not the 0 from when the page was made.
    const auto grown = smartRead(image.get(), ilTile(100, 0, 0, 27, 100, 1));
    for (std::uint32_t p : grown)
        ASSERT_EQ(p, blue);
}

// A changed fill value must not change pages that other images share: a snapshot made before
// keeps its pixels.
TEST_F(ilSmartImageTest, SetFillDoesNotReachIntoSharedPages)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    // Sets the bounds without writing a pixel, so every page inside them still stands for the old
    // fill.
    image->SetBounds_(ilTile(0, 0, 0, 256, 256, 1), 1);
    (void)smartRead(image.get(), ilTile(0, 0, 0, 256, 256, 1)); // the pages share the fill record
    SmartHeld<ilSmartImage> snapshot(new ilSmartImage(image.get(), 0, 0, 0, -1));
    const std::uint32_t blue = 0xffff0000u;
    ASSERT_EQ(image->setFill(ilPixel(ilUChar, 4, &blue)), ilStatusOK);
    for (std::uint32_t p : smartRead(snapshot.get(), ilTile(0, 0, 0, 256, 256, 1)))
        ASSERT_EQ(p, 0u);
    for (std::uint32_t p : smartRead(image.get(), ilTile(0, 0, 0, 256, 256, 1)))
        ASSERT_EQ(p, 0u) << "the pixels inside the bounds keep their values";
    // Only outside the bounds does the new value show.
    EXPECT_EQ(smartRead(image.get(), ilTile(1000, 0, 0, 1, 1, 1))[0], blue);
}

// The repair used to change shared records in place, so snapshots sharing the pages changed too.
TEST_F(ilSmartImageTest, ForceAlphaValidLeavesImagesThatShareThePagesAlone)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    // Opaque-looking colour with alpha below it: not premultiplied.
    std::vector<std::uint32_t> pixels(256 * 200);
    // Each colour channel comes out between 0xc0 and 0xff while alpha is 0x80, so every pixel
    // breaks the rule that no channel may exceed alpha.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x80000000u | 0x00c0c0c0u | std::uint32_t(i & 0x3f);
    ASSERT_EQ(image->setTile3D(0, 0, 0, 256, 200, 1, pixels.data()), ilStatusOK);
    // Its channels of 0x40 stay below the alpha of 0x80, so the repair has no reason to change
    // this page.
    const std::uint32_t gray = 0x80404040u; // a valid solid page
    ASSERT_EQ(image->fillTile3D(0, 256, 0, 128, 128, 1, &gray), ilStatusOK);
    const ilTile all(0, 0, 0, 256, 384, 1);
    const auto before = smartRead(image.get(), all);
    SmartHeld<ilSmartImage> snapshot(new ilSmartImage(image.get(), 0, 0, 0, -1));

    image->ForceAlphaValid();
    const auto after = smartRead(image.get(), all);
    // Shows that the repair did something; otherwise an unchanged snapshot would prove nothing.
    EXPECT_NE(after, before);
    for (std::uint32_t p : after) {
        // In a premultiplied pixel each colour channel is at most alpha, and this is tested for
        // all three channels.
        const std::uint32_t a = p >> 24;
        ASSERT_LE(p & 0xffu, a);
        ASSERT_LE((p >> 8) & 0xffu, a);
        ASSERT_LE((p >> 16) & 0xffu, a);
    }
    EXPECT_EQ(smartRead(snapshot.get(), all), before);
}

// The repair changes only the records whose pixels it changes: pages that stay as they are keep
// sharing their records (with a snapshot, with the fill page) and get no page memory.
TEST_F(ilSmartImageTest, ForceAlphaValidCopiesOnlyThePagesItChanges)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    std::vector<std::uint32_t> pixels(128 * 128);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x80000000u | 0x00c0c0c0u | std::uint32_t(i & 0x3f); // not premultiplied
    ASSERT_EQ(image->setTile3D(0, 0, 0, 128, 128, 1, pixels.data()), ilStatusOK);
    // Every colour is valid at alpha 255. The multiplication only scatters the colours, so that
    // the page is not uniform.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xff000000u | std::uint32_t(i * 2654435761u & 0xffffffu); // opaque: premultiplied
    // Writing at 256 leaves the page at 128 inside the bounds without any pixels of its own.
    ASSERT_EQ(image->setTile3D(256, 0, 0, 128, 128, 1, pixels.data()), ilStatusOK);
    // The page between them is empty: it shares the fill record.
    const ilTile all(0, 0, 0, 384, 128, 1);
    const auto before = smartRead(image.get(), all);
    SmartHeld<ilSmartImage> snapshot(new ilSmartImage(image.get(), 0, 0, 0, -1));
    // Compares records by peeking, so the check itself does not change the pages it looks at.
    const auto recordAt = [](ilSmartImage* i, int x) { return i->GetPageGrid().PeekPage(x, 0)->GetPageData(); };
    // Taken after the snapshot and just before the repair, so the difference shows the memory used
    // by the repair alone.
    const std::uint64_t bytes = m_cache->GetBytesInUse();

    image->ForceAlphaValid();
    EXPECT_NE(recordAt(image.get(), 0), recordAt(snapshot.get(), 0)) << "the repaired page was copied";
    EXPECT_EQ(recordAt(image.get(), 128), recordAt(snapshot.get(), 128));
    // The empty page must still be solid: the repair may not give it pixel memory just to look at
    // it.
    EXPECT_EQ(recordAt(image.get(), 128)->m_state, PageData::eSolid);
    EXPECT_EQ(recordAt(image.get(), 256), recordAt(snapshot.get(), 256));
    EXPECT_EQ(m_cache->GetBytesInUse(), bytes + 65536u) << "one page of memory, for the one page changed";
    const auto after = smartRead(image.get(), all);
    // Starts at column 128 to leave out the repaired first page; the other two must match to the
    // bit.
    for (int y = 0; y < 128; ++y)
        for (int x = 128; x < 384; ++x)
            ASSERT_EQ(after[static_cast<std::size_t>(y * 384 + x)], before[static_cast<std::size_t>(y * 384 + x)]);
    EXPECT_EQ(smartRead(snapshot.get(), all), before);
}

// Asks for seed pages over a tile twice as wide as the seed, so that both the copied part and the
// part beyond the seed are covered.
TEST_F(ilSmartImageTest, ReferenceSeedPagesMakesPagesIndependentOfAMemorySeed)
{
    SmartHeld<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(200, 200, 1, 4), ilUChar, ilInterleaved));
    smartWrite(memory.get(), ilTile(0, 0, 0, 200, 200, 1), 50);
    const auto pixels = smartRead(memory.get(), ilTile(0, 0, 0, 200, 200, 1));
    SmartHeld<ilSmartImage> image(new ilSmartImage(memory.get(), 0, 0, 0, -1));
    ilTile grow(0, 0, 0, 400, 200, 1);
    image->ReferenceSeedPages(&grow);
    // The bounds take the whole requested tile, although the seed ends at column 200; the columns
    // after that read as the fill.
    EXPECT_EQ(image->getBounds(), grow);
    EXPECT_EQ(smartRead(image.get(), ilTile(0, 0, 0, 200, 200, 1)), pixels);
    for (std::uint32_t p : smartRead(image.get(), ilTile(200, 0, 0, 200, 200, 1)))
        ASSERT_EQ(p, 0u);
}

TEST_F(ilSmartImageTest, ScaleRotateStateIsMadeOnFirstUse)
{
    SmartHeld<ilSmartImage> image(smartNewRGBA());
    // The first call makes the state with scale 1 and minify filter 1. It returns a reference to
    // the image's own state, so the write to angle below is seen by the next call.
    ilSmartImage::ScaleRotateInfo& info = image->GetScaleRotateInfo();
    EXPECT_EQ(info.scaleX, 1.0f);
    EXPECT_EQ(info.minifyFilter, 1);
    info.angle = 30.0f;
    EXPECT_EQ(image->GetScaleRotateInfo().angle, 30.0f);
}

TEST_F(ilSmartImageTest, MultiThreadingModeIsAPlainSwitch)
{
    // The switch belongs to the class, so this holds only if every earlier test has turned it off
    // again.
    EXPECT_FALSE(ilSmartImage::startedMultiThreading());
    ilSmartImage::startMultiThreading(true);
    EXPECT_TRUE(ilSmartImage::startedMultiThreading());
    {
        // The inner block ends the image's life while the mode is still on, before it is switched
        // back.
        SmartHeld<ilSmartImage> image(smartNewRGBA());
        smartWrite(image.get(), ilTile(0, 0, 0, 130, 130, 1), 60);
        EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 130, 130, 1));
    }
    // Turned off again for the tests that follow in the same process.
    ilSmartImage::startMultiThreading(false);
    EXPECT_FALSE(ilSmartImage::startedMultiThreading());
}

// Every way of changing what an image shows moves its content stamp (a seed's write moves its
// dependents' too); reading, shrinking to the content and paging leave it alone.
TEST_F(ilSmartImageTest, TheContentStampMovesWithEveryWriteAndOnlyThen)
{
    // Each case is one action together with the answer whether it should move the image's stamp.
    // The action gets the image and its seed, since a write to either may count.
    struct Case {
        const char* what;
        bool changes;
        void (*act)(ilSmartImage* image, ilSmartImage* seed);
    };
    // The lambdas capture nothing, because only then do they convert to the plain function pointer
    // in Case.
    const Case cases[] = {
        {"a tile written", true, [](ilSmartImage* i, ilSmartImage*) { smartWrite(i, ilTile(5, 5, 0, 20, 20, 1), 3); }},
        {"a fill", true,
         [](ilSmartImage* i, ilSmartImage*) {
             const std::uint32_t red = 0xFF0000FFu;
             ASSERT_EQ(i->fillTile3D(0, 0, 0, 300, 300, 1, &red), ilStatusOK);
         }},
        {"a copy into it", true,
         [](ilSmartImage* i, ilSmartImage*) {
             SmartHeld<ilSmartImage> other(smartNewRGBA());
             smartWrite(other.get(), ilTile(0, 0, 0, 256, 256, 1), 4);
             ASSERT_EQ(i->copyTile3D(0, 0, 0, 256, 256, 1, other.get(), 0, 0, 0, nullptr), ilStatusOK);
         }},
        {"a pixel through the page grid", true,
         [](ilSmartImage* i, ilSmartImage*) { i->GetPageGrid().SetPixel(3, 3, 0xFF00FF00u); }},
        {"a page locked for writing", true,
         [](ilSmartImage* i, ilSmartImage*) {
             // The request starts out zeroed, and x = 130 picks the second page of the first row.
             // Locking for writing counts as a change even though no pixel is written here.
             ilLockRequest request{};
             request.x = 130;
             request.y = 0;
             ASSERT_EQ(i->lockPageSet(&request, 0x200, 1), ilStatusOK);
             // Gives back the page locked just above, so that the image can be destroyed at the
             // end of the case.
             i->unlockPageSet(&request, 1);
         }},
        {"the bounds cut", true,
         [](ilSmartImage* i, ilSmartImage*) { i->SetBounds_(ilTile(0, 0, 0, 10, 10, 1), 0); }},
        {"a new fill value", true,
         [](ilSmartImage* i, ilSmartImage*) {
             const std::uint32_t grey = 0x80808080u;
             ASSERT_EQ(i->setFill(ilPixel(ilUChar, 4, &grey)), ilStatusOK);
         }},
        {"another seed", true, [](ilSmartImage* i, ilSmartImage*) { i->SetSeedImage(nullptr); }},
        {"the seed written", true,
         [](ilSmartImage*, ilSmartImage* s) { smartWrite(s, ilTile(200, 200, 0, 10, 10, 1), 5); }},
        {"a read", false, [](ilSmartImage* i, ilSmartImage*) { (void)smartRead(i, ilTile(0, 0, 0, 300, 300, 1)); }},
        {"a shrink to the content", false, [](ilSmartImage* i, ilSmartImage*) { i->ForceShrinkAttempt(true); }},
        {"the same fill value", false,
         [](ilSmartImage* i, ilSmartImage*) { ASSERT_EQ(i->setFill(i->getFill()), ilStatusOK); }},
        {"paged in", false, [](ilSmartImage* i, ilSmartImage*) { i->PageInAll(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new seed and image, so no stamp moved by one action can hide what
        // another does.
        SmartHeld<ilSmartImage> seed(smartNewRGBA());
        smartWrite(seed.get(), ilTile(0, 0, 0, 300, 300, 1), 1);
        SmartHeld<ilSmartImage> image(new ilSmartImage(seed.get(), 0, 0, 0, -1));
        smartWrite(image.get(), ilTile(140, 20, 0, 30, 30, 1), 2);
        // Taken after the image's own write, so the setup does not count as a change.
        const std::uint64_t before = image->GetContentStamp();
        // The image was written after its seed, and later changes get larger stamps.
        EXPECT_GT(before, seed->GetContentStamp());
        c.act(image.get(), seed.get());
        // One comparison covers both kinds of case: a stamp that stays when it should move fails,
        // and so does the reverse.
        EXPECT_EQ(image->GetContentStamp() != before, c.changes);
    }
    // Stamps are never shared: a new image's is above every stamp given before.
    SmartHeld<ilSmartImage> a(smartNewRGBA());
    SmartHeld<ilSmartImage> b(smartNewRGBA());
    // No write is needed for this: being made is enough to give an image a stamp of its own.
    EXPECT_GT(b->GetContentStamp(), a->GetContentStamp());
}

// A content group's stamp moves with a write into any member and into any paged seed a member
// reads through, a seed given later and a seed's seed included; never with a write into an
// image that only reads through a member, into an image of no group, nor with a read.
TEST_F(ilSmartImageTest, AGroupStampMovesWithAWriteIntoAMemberOrASeedBehindOneAndOnlyThen)
{
    struct Images {
        // The only image that joins the group itself; the others matter through their seed links
        // to it.
        ilSmartImage* member;
        ilSmartImage* seed;     // the member's seed
        ilSmartImage* deeper;   // given to the seed as its seed after the member joined
        ilSmartImage* snapshot; // reads through the member
        ilSmartImage* stranger; // in no group
    };
    // The cases that must not move the stamp are as important as the others: a group that moved
    // too often would have its readers redo work for nothing.
    const struct {
        const char* what;
        bool moves;
        void (*act)(const Images&);
    } cases[] = {
        {"the member written", true, [](const Images& i) { smartWrite(i.member, ilTile(0, 0, 0, 8, 8, 1), 1); }},
        {"its seed written", true, [](const Images& i) { smartWrite(i.seed, ilTile(300, 0, 0, 8, 8, 1), 2); }},
        {"the seed's later seed written", true,
         [](const Images& i) { smartWrite(i.deeper, ilTile(300, 300, 0, 8, 8, 1), 3); }},
        {"the member's fill changed", true,
         [](const Images& i) {
             const std::uint32_t grey = 0x80808080u;
             ASSERT_EQ(i.member->setFill(ilPixel(ilUChar, 4, &grey)), ilStatusOK);
         }},
        {"the member's fill set to what it is", false,
         [](const Images& i) { ASSERT_EQ(i.member->setFill(i.member->getFill()), ilStatusOK); }},
        {"the member given another seed", true, [](const Images& i) { i.member->SetSeedImage(i.stranger); }},
        {"a snapshot of the member written", false,
         [](const Images& i) { smartWrite(i.snapshot, ilTile(0, 0, 0, 8, 8, 1), 4); }},
        {"an image of no group written", false,
         [](const Images& i) { smartWrite(i.stranger, ilTile(0, 0, 0, 8, 8, 1), 5); }},
        {"the member read", false, [](const Images& i) { (void)smartRead(i.member, ilTile(0, 0, 0, 300, 300, 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int group = ilSmartImage::sNewContentGroup();
        // No image joins this second group, so its stamp must stay where it is in every case.
        const int other = ilSmartImage::sNewContentGroup();
        ASSERT_NE(group, other);
        SmartHeld<ilSmartImage> seed(smartNewRGBA());
        smartWrite(seed.get(), ilTile(0, 0, 0, 200, 200, 1), 6);
        SmartHeld<ilSmartImage> member(new ilSmartImage(seed.get(), 0, 0, 0, -1));
        // The member joins before its seed gets a seed of its own, so the group has to be passed
        // on along links made later.
        member->JoinContentGroup(group);
        SmartHeld<ilSmartImage> deeper(smartNewRGBA());
        seed->SetSeedImage(deeper.get());
        // The link runs the other way here: the snapshot reads the member, but the member does not
        // depend on it, so the group must not spread to it.
        SmartHeld<ilSmartImage> snapshot(new ilSmartImage(member.get(), 0, 0, 0, -1));
        SmartHeld<ilSmartImage> stranger(smartNewRGBA());
        // Read after all images are set up, because the writes and seed changes above may move the
        // stamp themselves.
        const std::uint64_t before = ilSmartImage::sGetGroupStamp(group);
        const std::uint64_t otherBefore = ilSmartImage::sGetGroupStamp(other);
        // The braces fill Images in the order of its fields, so this list and the struct must be
        // changed together.
        c.act({member.get(), seed.get(), deeper.get(), snapshot.get(), stranger.get()});
        EXPECT_EQ(ilSmartImage::sGetGroupStamp(group) != before, c.moves);
        EXPECT_EQ(ilSmartImage::sGetGroupStamp(other), otherBefore) << "another group moved";
    }
    // Groups are handed out in turn: two stacks made one after the other never share one.
    const int first = ilSmartImage::sNewContentGroup();
    for (int i = 1; i < ilSmartImage::kContentGroups; ++i)
        EXPECT_NE(ilSmartImage::sNewContentGroup(), first);
}

// Writers on several threads move the group of their images while the main thread reads it:
// the last write's stamp is seen once they are done (under ThreadSanitizer: without a race).
using ilSmartImageGroupThreads = PageStorageTest;

// Each thread writes only to its own image, so the group's stamp is what the writers and the
// reading main thread have in common.
TEST_F(ilSmartImageGroupThreads, WritesOnWorkerThreadsMoveTheirGroup)
{
    constexpr int kWriters = 4, kWrites = 200;
    const int group = ilSmartImage::sNewContentGroup();
    std::vector<ilSmartImage*> images;
    for (int i = 0; i < kWriters; ++i) {
        images.push_back(smartNewRGBA());
        // The holds are taken by hand and given back after the threads are done, as SmartHeld
        // cannot be copied into a vector.
        images.back()->ref();
        images.back()->JoinContentGroup(group);
    }
    // Multi-threading mode has to be on before the first writer starts.
    ilSmartImage::startMultiThreading(true);
    const std::uint64_t before = ilSmartImage::sGetGroupStamp(group);
    std::vector<std::thread> writers;
    // The image pointer and the row are captured by value, because the loop's i changes while the
    // threads run.
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([image = images[i], i] {
            // Steps of 7 modulo 300 do not repeat within 200 writes, so each write reaches a new
            // pixel, and they jump between the three pages of the row.
            for (int n = 0; n < kWrites; ++n)
                smartWritePixel(image, (n * 7) % 300, i, 0xFF000000u | static_cast<std::uint32_t>(n));
        });
    std::uint64_t seen = before;
    // Reads the stamp while the writers may still be running and keeps the largest value seen.
    for (int n = 0; n < 1000; ++n)
        seen = std::max(seen, ilSmartImage::sGetGroupStamp(group));
    // The threads must be finished before the mode is switched off, the images' stamps are read
    // and the images are released.
    for (std::thread& t : writers)
        t.join();
    ilSmartImage::startMultiThreading(false);
    std::uint64_t newest = 0;
    for (ilSmartImage* image : images) {
        // The image's own stamp is read before the release, which destroys the image.
        newest = std::max(newest, image->GetOwnContentStamp());
        ilImage::sRelease(image);
    }
    EXPECT_GT(ilSmartImage::sGetGroupStamp(group), before);
    // A stamp seen along the way may not be above the largest that any image of the group ended
    // with; a larger one would belong to no write.
    EXPECT_LE(seen, newest);
}
