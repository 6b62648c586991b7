#include "ilMemoryImg.h"

#include "awReference.h"
#include "ilCountingAllocator.h"
#include "ilTestBufferImg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// An RGBA image whose pixel (x, y) is (x, y, 7, 200).
void memImgPaint(ilImage& img)
{
    const int w = img.getXsize(), h = img.getYsize();
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = 7;
            p[3] = 200;
        }
    ASSERT_EQ(img.setTile3D(0, 0, 0, w, h, 1, px.data()), ilStatusOK);
}

std::vector<std::uint8_t> memImgRead(ilImage& img)
{
    const int w = img.getXsize(), h = img.getYsize(), c = img.getNumChans();
    std::vector<std::uint8_t> px(std::size_t(w) * h * c);
    EXPECT_EQ(img.getTile3D(0, 0, 0, w, h, 1, px.data()), ilStatusOK);
    return px;
}

// Hooks that own their blocks: each block sits 16 bytes into a malloc'd one, so that the system
// free given such a block is an error the address sanitizer reports.
struct MemImgOwningHooks {
    static inline int allocs = 0, frees = 0;
    static void* alloc(unsigned long size)
    {
        ++allocs;
        auto* p = static_cast<char*>(std::malloc(size + 16));
        return p ? p + 16 : nullptr;
    }
    static void* realloc(void* p, unsigned long size)
    {
        auto* q = static_cast<char*>(std::realloc(p ? static_cast<char*>(p) - 16 : nullptr, size + 16));
        return q ? q + 16 : nullptr;
    }
    static bool free(void* p, unsigned long)
    {
        ++frees;
        std::free(static_cast<char*>(p) - 16);
        return true;
    }
};

} // namespace

TEST(ilMemoryImg, AttributesOfANewImage)
{
    ilMemoryImg img(ilSize(10, 8, 1, 4), ilUChar, ilInterleaved);
    EXPECT_EQ(img.resetCheck(), ilStatusOK);
    EXPECT_STREQ(img.getDefaultDescription(), "Memory");
    EXPECT_STREQ(img.getClassName(), "ilMemoryImg");
    EXPECT_EQ(img.getClassNum(), 1);
    EXPECT_EQ(img.getMaxInputs(), 1);
    EXPECT_EQ(img.getCoordSpace(), ilLowerLeftOrigin);
    EXPECT_EQ(img.getColorModel(), ilRGBA);
    EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 4));
    EXPECT_EQ(img.getAllowedMask() & 0x7ecu, 0x7ecu);
    EXPECT_EQ(img.getPageSizeX(), 10);
    EXPECT_EQ(img.getPageSizeY(), 8);
    EXPECT_NE(img.getDataPtr(), nullptr);

    ilMemoryImg empty;
    EXPECT_EQ(empty.resetCheck(), ilStatusUndefinedImage);
    EXPECT_EQ(empty.getDataPtr(), nullptr);
    std::uint8_t b = 0;
    EXPECT_EQ(empty.getTile3D(0, 0, 0, 1, 1, 1, &b), ilStatusUndefinedImage);
}

TEST(ilMemoryImg, ReadsOutsideTheImageGiveTheFill)
{
    ilMemoryImg img(ilSize(10, 10, 1, 4), ilUChar, ilInterleaved);
    memImgPaint(img);
    const std::uint8_t fill[4] = {9, 8, 7, 6};
    ASSERT_EQ(img.setFill(ilPixel(ilUChar, 4, fill)), ilStatusOK);

    std::uint8_t buf[16] = {};
    ASSERT_EQ(img.getSubTile3D(-2, 0, 0, 4, 1, 1, buf, -2, 0, 0, 4, 1, 1), ilStatusOK);
    const std::uint8_t expected[16] = {9, 8, 7, 6, 9, 8, 7, 6, 0, 0, 7, 200, 1, 0, 7, 200};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buf[i], expected[i]) << i;

    // A tile wholly outside, read as floats of one channel (channel 2).
    const int list[1] = {2};
    const ilConfig cfg(ilFloat, ilInterleaved, 1, list);
    float f[6] = {};
    ASSERT_EQ(img.getSubTile3D(20, 20, 0, 3, 2, 1, f, 20, 20, 0, 3, 2, 1, &cfg), ilStatusOK);
    for (float v : f)
        EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(img.getSubTile3D(0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 1, 1, 1), ilStatusBadInput);
}

TEST(ilMemoryImg, WritesOnlyTheOverlapAndFillsExceptTheKeepBox)
{
    ilMemoryImg img(ilSize(4, 3, 1, 1), ilUChar, ilInterleaved);
    std::vector<std::uint8_t> src(6 * 5, 50);
    // A 6 x 5 tile from (-1, -1): only the image's 4 x 3 pixels take it.
    ASSERT_EQ(img.setSubTile3D(-1, -1, 0, 6, 5, 1, src.data(), -1, -1, 0, 6, 5, 1), ilStatusOK);
    EXPECT_EQ(memImgRead(img), std::vector<std::uint8_t>(12, 50));

    const std::uint8_t nine = 9;
    const ilTile whole(0, 0, 0, 4, 3, 1);
    ASSERT_EQ(img.fillTile3D(-5, -5, 0, 20, 20, 1, &nine, nullptr, &whole), ilStatusOK);
    EXPECT_EQ(memImgRead(img), std::vector<std::uint8_t>(12, 50));

    const ilTile middle(1, 1, 0, 2, 1, 1);
    ASSERT_EQ(img.fillTile3D(0, 0, 0, 4, 3, 1, &nine, nullptr, &middle), ilStatusOK);
    EXPECT_EQ(memImgRead(img), (std::vector<std::uint8_t>{9, 9, 9, 9, 9, 50, 50, 9, 9, 9, 9, 9}));

    ASSERT_EQ(img.fillTile3D(2, 0, 0, 10, 1, 1, nullptr), ilStatusOK); // null value: 0
    EXPECT_EQ(memImgRead(img), (std::vector<std::uint8_t>{9, 9, 0, 0, 9, 50, 50, 9, 9, 9, 9, 9}));
}

TEST(ilMemoryImg, FillWithAConfigurationTouchesOnlyItsChannels)
{
    ilMemoryImg img(ilSize(2, 1, 1, 4), ilUChar, ilInterleaved);
    const float value = 77.9f; // by value, truncated
    const ilConfig third(ilFloat, ilInterleaved, 1, nullptr, 2);
    ASSERT_EQ(img.fillTile3D(0, 0, 0, 2, 1, 1, &value, &third), ilStatusOK);
    EXPECT_EQ(memImgRead(img), (std::vector<std::uint8_t>{0, 0, 77, 0, 0, 0, 77, 0}));
    const int list[2] = {3, 0};
    const std::uint8_t two[2] = {200, 100};
    const ilConfig listed(ilUChar, ilInterleaved, 2, list);
    ASSERT_EQ(img.fillTile3D(1, 0, 0, 1, 1, 1, two, &listed), ilStatusOK);
    EXPECT_EQ(memImgRead(img), (std::vector<std::uint8_t>{0, 0, 77, 0, 100, 0, 77, 200}));
}

TEST(ilMemoryImg, ResizeReallocatesOnlyForAnotherByteCount)
{
    ilCountingAllocator hooks;
    ilMemoryImg img(ilSize(10, 10, 1, 4), ilUChar, ilInterleaved);
    EXPECT_EQ(ilCountingAllocator::count(true), 0); // nothing before the first reset
    ASSERT_NE(img.getDataPtr(), nullptr);
    EXPECT_EQ(ilCountingAllocator::count(true), 1);
    EXPECT_EQ(ilCountingAllocator::events().back().size, 400u);

    ASSERT_EQ(img.setSize(20, 20), ilStatusOK);
    EXPECT_EQ(img.getXsize(), 20);
    EXPECT_EQ(ilCountingAllocator::count(true), 2);
    EXPECT_EQ(ilCountingAllocator::count(false), 1);
    EXPECT_EQ(ilCountingAllocator::events().back().size, 1600u);
    memImgPaint(img);

    ASSERT_EQ(img.setSize(10, 40), ilStatusOK); // the same byte count: the buffer stays
    EXPECT_EQ(img.getYsize(), 40);
    EXPECT_EQ(ilCountingAllocator::count(true), 2);

    ASSERT_EQ(img.setSize(2, 2), ilStatusOK);
    EXPECT_EQ(img.getXsize(), 2);
    EXPECT_EQ(ilCountingAllocator::count(true), 3);
    // A new buffer starts cleared, not with the old pixels.
    EXPECT_EQ(memImgRead(img), std::vector<std::uint8_t>(16, 0));
}

TEST(ilMemoryImg, CallerMemoryIsNeverFreedNorOverrun)
{
    ilCountingAllocator hooks;
    // Exactly the bytes of 4 x 3 RGBA on the heap, so that AddressSanitizer sees any overrun.
    auto pixels = std::make_unique<std::uint8_t[]>(48);
    std::fill_n(pixels.get(), 48, 5);
    {
        ilMemoryImg img(pixels.get(), ilSize(4, 3, 1, 4), ilUChar, ilInterleaved);
        EXPECT_TRUE(img.usesCallerMemory());
        EXPECT_EQ(img.getDataPtr(), pixels.get());
        EXPECT_EQ(memImgRead(img), std::vector<std::uint8_t>(48, 5));
        const std::uint8_t one[4] = {1, 1, 1, 1};
        ASSERT_EQ(img.fillTile3D(0, 0, 0, 4, 3, 1, one), ilStatusOK);
        EXPECT_EQ(pixels[47], 1);

        // A smaller size fits: the caller's memory stays in use.
        ASSERT_EQ(img.setSize(2, 3), ilStatusOK);
        EXPECT_EQ(img.resetCheck(), ilStatusOK);
        EXPECT_EQ(img.getDataPtr(), pixels.get());

        // A larger one would not: the image refuses rather than write past the buffer.
        ASSERT_EQ(img.setSize(40, 30), ilStatusOK);
        EXPECT_EQ(img.resetCheck(), ilStatusNotAllowed);
        const std::uint8_t two[4] = {2, 2, 2, 2};
        EXPECT_EQ(img.fillTile3D(0, 0, 0, 40, 30, 1, two), ilStatusNotAllowed);
        std::vector<std::uint8_t> big(40 * 30 * 4, 3);
        EXPECT_EQ(img.setTile3D(0, 0, 0, 40, 30, 1, big.data()), ilStatusNotAllowed);
        EXPECT_EQ(img.getDataPtr(), nullptr);
    }
    EXPECT_EQ(ilCountingAllocator::count(true), 0);
    EXPECT_FALSE(ilCountingAllocator::freed(pixels.get()));
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[47], 1);
}

TEST(ilMemoryImg, SetDataPtrSwitchesToCallerMemory)
{
    ilCountingAllocator hooks;
    std::vector<std::uint8_t> mine(2 * 2, 42);
    {
        ilMemoryImg img(ilSize(2, 2, 1, 1), ilUChar, ilInterleaved);
        void* owned = img.getDataPtr();
        ASSERT_NE(owned, nullptr);
        img.setDataPtr(mine.data());
        EXPECT_TRUE(ilCountingAllocator::freed(owned));
        EXPECT_EQ(memImgRead(img), std::vector<std::uint8_t>(4, 42));
    }
    EXPECT_FALSE(ilCountingAllocator::freed(mine.data()));
}

TEST(ilMemoryImg, MadeOverAnInputCopiesItsPixels)
{
    aw::Reference<ilTestBufferImg> holder(new ilTestBufferImg(5, 4, 4));
    ilTestBufferImg* input = holder.get();
    memImgPaint(*input);
    {
        ilMemoryImg once(input, 0);
        EXPECT_EQ(once.resetCheck(), ilStatusOK);
        EXPECT_EQ(once.getXsize(), 5);
        EXPECT_EQ(once.getYsize(), 4);
        EXPECT_EQ(once.GetSeedImage(), input);
        EXPECT_EQ(input->getRefCount(), 2); // the holder and the seed relation
        const std::vector<std::uint8_t> original = memImgRead(*input);
        EXPECT_EQ(memImgRead(once), original);

        ilMemoryImg synced(input, 1);
        const std::uint8_t red[4] = {255, 0, 0, 255};
        ASSERT_EQ(input->fillTile3D(0, 0, 0, 1, 1, 1, red), ilStatusOK);
        // Only the auto-synced image follows the input's change at its next reset.
        EXPECT_EQ(memImgRead(synced), memImgRead(*input));
        EXPECT_EQ(memImgRead(once), original);

        // Writing back into the seed.
        const std::uint8_t blue[4] = {0, 0, 255, 255};
        ASSERT_EQ(once.fillTile3D(0, 0, 0, 5, 4, 1, blue), ilStatusOK);
        ASSERT_EQ(once.MergeChangesIntoSeed(), ilStatusOK);
        EXPECT_EQ(input->at<std::uint8_t>(3, 2, 2), 255);
    }
    EXPECT_EQ(input->getRefCount(), 1);

    ilMemoryImg none(nullptr, 0);
    EXPECT_EQ(none.resetCheck(), ilStatusBadInput);
    ilMemoryImg noSeed(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved);
    EXPECT_EQ(noSeed.MergeChangesIntoSeed(), ilStatusOK);
}

TEST(ilMemoryImg, CopiesBetweenImages)
{
    ilTestBufferImg other(6, 6, 4);
    memImgPaint(other);
    ilMemoryImg img(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved);

    // Into this image: other's (2, 3) lands at (0, 1); the tile is clipped to this image.
    ASSERT_EQ(img.copyTile3D(-1, 1, 0, 3, 2, 1, &other, 1, 3, 0), ilStatusOK);
    std::uint8_t px[4];
    ASSERT_EQ(img.getTile3D(0, 1, 0, 1, 1, 1, px), ilStatusOK);
    EXPECT_EQ(px[0], 2);
    EXPECT_EQ(px[1], 3);
    ASSERT_EQ(img.getTile3D(1, 2, 0, 1, 1, 1, px), ilStatusOK);
    EXPECT_EQ(px[0], 3);
    EXPECT_EQ(px[1], 4);

    // Out of this image: the part of other's tile outside this image gets this image's fill.
    const std::uint8_t fill[4] = {1, 2, 3, 4};
    ASSERT_EQ(img.setFill(ilPixel(ilUChar, 4, fill)), ilStatusOK);
    ASSERT_EQ(img.copyTileCfg(2, 2, 0, 4, 4, 1, &other, 0, 0, 0, nullptr, 0), ilStatusOK);
    EXPECT_EQ(other.at<std::uint8_t>(0, 0, 0), 0); // this image's (2, 2), never painted
    EXPECT_EQ(other.at<std::uint8_t>(2, 2, 0), 1); // this image's (4, 4): outside, the fill
    EXPECT_EQ(other.at<std::uint8_t>(3, 0, 3), 4);
    EXPECT_EQ(other.at<std::uint8_t>(4, 4, 2), 7); // beyond the tile: untouched
    EXPECT_EQ(img.copyTileCfg(0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, nullptr, 1), ilStatusBadInput);

    // A channel list: this image's channel 0 takes other's channel 2.
    const int list[4] = {2, 1, 0, 3};
    ASSERT_EQ(img.copyTile3D(0, 0, 0, 1, 1, 1, &other, 5, 5, 0, list), ilStatusOK);
    ASSERT_EQ(img.getTile3D(0, 0, 0, 1, 1, 1, px), ilStatusOK);
    EXPECT_EQ(px[0], 7);
    EXPECT_EQ(px[2], 5);
}

TEST(ilMemoryImg, TheBufferIsTheOnePage)
{
    ilMemoryImg img(ilSize(3, 2, 1, 1), ilUChar, ilInterleaved);
    ilLockRequest r[2];
    r[0].x = 1;
    r[1].x = 3; // outside
    ASSERT_EQ(img.lockPageSet(r, 0, 2), ilStatusOK);
    ASSERT_NE(r[0].page, nullptr);
    EXPECT_EQ(r[1].page, nullptr);
    EXPECT_EQ(r[1].status, ilStatusOK);
    EXPECT_EQ(r[0].page->getData(), img.getDataPtr());
    EXPECT_EQ(r[0].page->x, 3);
    EXPECT_EQ(r[0].page->y, 2);
    static_cast<std::uint8_t*>(r[0].page->getData())[4] = 66; // row 1, column 1
    img.unlockPageSet(r, 2);
    std::uint8_t v = 0;
    ASSERT_EQ(img.getTile3D(1, 1, 0, 1, 1, 1, &v), ilStatusOK);
    EXPECT_EQ(v, 66);
}

// The counting hooks sit on top of whatever was installed before (the memory manager's, once it
// runs): a block handed out before them goes back to its own hook, and the old hooks come back
// when the counting ends.
TEST(ilCountingAllocator, PassesEveryBlockToTheHooksInstalledBefore)
{
    awMemAllocator::AllocFunction savedAlloc;
    awMemAllocator::ReallocFunction savedRealloc;
    awMemAllocator::FreeFunction savedFree;
    awMemAllocator::getMemAllocator(savedAlloc, savedRealloc, savedFree);
    awMemAllocator::setMemAllocator(&MemImgOwningHooks::alloc, &MemImgOwningHooks::realloc, &MemImgOwningHooks::free);
    MemImgOwningHooks::allocs = MemImgOwningHooks::frees = 0;

    void* early = awMemAllocator::alloc(32);
    void* during = nullptr;
    {
        ilCountingAllocator counting;
        {
            ilMemoryImg img(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved);
            ASSERT_NE(img.getDataPtr(), nullptr);
            EXPECT_EQ(ilCountingAllocator::count(true), 1);
            EXPECT_EQ(MemImgOwningHooks::allocs, 2);
        }
        EXPECT_EQ(ilCountingAllocator::count(false), 1);
        EXPECT_EQ(MemImgOwningHooks::frees, 1);
        awMemAllocator::free(early, 32);
        EXPECT_EQ(MemImgOwningHooks::frees, 2);
        during = awMemAllocator::alloc(8);
    }
    awMemAllocator::AllocFunction a;
    awMemAllocator::ReallocFunction r;
    awMemAllocator::FreeFunction f;
    awMemAllocator::getMemAllocator(a, r, f);
    EXPECT_EQ(a, &MemImgOwningHooks::alloc);
    EXPECT_EQ(r, &MemImgOwningHooks::realloc);
    EXPECT_EQ(f, &MemImgOwningHooks::free);
    awMemAllocator::free(during, 8); // made through the counting hooks by the owning ones
    EXPECT_EQ(MemImgOwningHooks::frees, 3);
    awMemAllocator::setMemAllocator(savedAlloc, savedRealloc, savedFree);
}

// A size read from a damaged file whose byte count no memory holds: status 10, and the
// allocator is never asked (the product must not wrap into a small size either).
TEST(ilMemoryImg, ASizeTooLargeForAnyMemoryIsRefused)
{
    ilCountingAllocator hooks;
    ilMemoryImg img(ilSize(2000000000, 2000000000, 1, 4), ilUChar, ilInterleaved);
    EXPECT_EQ(img.resetCheck(), ilStatusNoMemory);
    EXPECT_EQ(ilCountingAllocator::count(true), 0);
    std::uint8_t px[4] = {};
    EXPECT_EQ(img.getTile3D(0, 0, 0, 1, 1, 1, px), ilStatusNoMemory);

    std::uint8_t mine[16] = {};
    ilMemoryImg over(mine, ilSize(2, 2, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(over.resetCheck(), ilStatusOK);
    ASSERT_EQ(over.setSize(INT_MAX, INT_MAX), ilStatusOK);
    ASSERT_EQ(over.setZsize(INT_MAX), ilStatusOK);
    EXPECT_EQ(over.resetCheck(), ilStatusNoMemory);
    EXPECT_FALSE(ilCountingAllocator::freed(mine));
}
