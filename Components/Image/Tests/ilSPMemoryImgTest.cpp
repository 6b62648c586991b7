/*
 * Builds small images in memory, runs one operation on each and compares the resulting pixels with
 * values worked out by hand. The helpers form a round trip: spPixel encodes a pixel's coordinates
 * in its value, spPainted writes such pixels through setTile3D, and spWords or spBytes copies the
 * raw buffer back out, so a moved pixel still tells where it came from. Operations that return a
 * new image have the result held by an aw::Reference. Process-wide state, namely the live count,
 * the allocation counts and the debug callback, is compared with a value taken beforehand or put
 * back afterwards.
 */
#include "ilSPMemoryImg.h"

#include "SidHostCallbacks.h"
#include "awReference.h"
#include "ilCountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A 4-channel image whose pixel (x, y) is the word 0xAABBCCDD with DD = x, CC = y, BB = 10 * x
// + y, AA = 255.
std::uint32_t spPixel(int x, int y)
{
    // Pixel (3, 2) gives 0xFF200203, since 10 * 3 + 2 = 32 = 0x20. The BB byte holds its value
    // only while 10 * x + y stays below 256; the largest painted image here is 8 x 8, which
    // reaches 77.
    return 0xFF000000u | (std::uint32_t(10 * x + y) << 16) | (std::uint32_t(y) << 8) | std::uint32_t(x);
}

std::unique_ptr<ilSPMemoryImg> spPainted(int w, int h)
{
    auto img = std::make_unique<ilSPMemoryImg>(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * w + x] = spPixel(x, y);
    // EXPECT rather than ASSERT, because googletest's fatal assertions need a function returning
    // void and this one returns the image.
    EXPECT_EQ(img->setTile3D(0, 0, 0, w, h, 1, px.data()), ilStatusOK);
    return img;
}

// Snapshot of the buffer as row-major words, so pixel (x, y) is at index y * w + x. It reads four
// bytes per pixel, so call it on 4-channel images only; a mask's buffer is a quarter of that size
// and needs spBytes.
std::vector<std::uint32_t> spWords(ilSPMemoryImg& img)
{
    const int w = img.getXsize(), h = img.getYsize();
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    std::memcpy(px.data(), img.getDataPtr(), px.size() * 4);
    return px;
}

// Takes the channel count into the length, so it serves one-channel masks and colour images alike,
// provided a channel is one byte.
std::vector<std::uint8_t> spBytes(ilSPMemoryImg& img)
{
    const int w = img.getXsize(), h = img.getYsize();
    const auto* p = static_cast<const std::uint8_t*>(img.getDataPtr());
    return std::vector<std::uint8_t>(p, p + std::size_t(w) * h * img.getNumChans());
}

// Installed as the CellDebug callback by LiveCountAndDebugTrace, which expects creation and
// destruction messages while it is in place.
int spTraceLevel() { return 8111; }

} // namespace

TEST(ilSPMemoryImg, NewImageDefaults)
{
    ilSPMemoryImg img(ilSize(6, 5, 1, 4), ilUChar, ilInterleaved);
    EXPECT_EQ(img.resetCheck(), ilStatusOK);
    EXPECT_STREQ(img.getDefaultDescription(), "SP Memory");
    EXPECT_STREQ(img.getClassName(), "ilSPMemoryImg");
    EXPECT_EQ(img.derivesFrom(&ilMemoryImg::classList), 2);
    EXPECT_EQ(img.getFill(), ilPixel(ilUChar, 4));
    EXPECT_EQ(img.getCoordSpace(), ilLowerLeftOrigin);
    EXPECT_EQ(img.getColorModel(), ilABGR);
    EXPECT_EQ(img.getNumChans(), 4);
    EXPECT_EQ(img.getMinFilter(), eFilterBilinear);
    EXPECT_EQ(img.getMagFilter(), eFilterBilinear);
    EXPECT_EQ(img.getScaleX(), 1.0f);
    EXPECT_EQ(img.getScaleY(), 1.0f);
    EXPECT_EQ(img.getAngle(), 0.0f);
    EXPECT_EQ(img.getRGBAScale(), 0xFFFFFFFFu);
    EXPECT_EQ(img.getRGBAOffset(), 0u);
    EXPECT_EQ(img.getHorizontalMap().map, nullptr);

    // A default-constructed image has an order but no size. Operations on it must return quietly,
    // and those that would produce a new image return null.
    ilSPMemoryImg empty;
    EXPECT_EQ(empty.getOrder(), ilInterleaved);
    EXPECT_EQ(empty.resetCheck(), ilStatusUndefinedImage);
    empty.VerticalFlip(); // nothing to do, nothing to crash on
    EXPECT_EQ(empty.BoxFilter(0.5f), nullptr);
    EXPECT_EQ(empty.Replicate(), nullptr);
}

TEST(ilSPMemoryImg, OneChannelMaskStaysOneChannel)
{
    ilSPMemoryImg mask(ilSize(5, 4, 1, 1), ilUChar, ilInterleaved);
    EXPECT_EQ(mask.resetCheck(), ilStatusOK);
    EXPECT_EQ(mask.getNumChans(), 1);
    EXPECT_EQ(mask.getColorModel(), ilMinBlack);
    EXPECT_EQ(mask.getFill(), ilPixel(ilUChar, 1));
    // One byte for each of the 5 x 4 pixels, with no padding at the end of a row.
    EXPECT_EQ(mask.getPageBytes(), 20);

    // Over caller memory of exactly 5 x 4 bytes: a fill of the whole mask stays inside it.
    auto bytes = std::make_unique<std::uint8_t[]>(20);
    std::memset(bytes.get(), 0, 20);
    ilSPMemoryImg wrapped(bytes.get(), ilSize(5, 4, 1, 1), ilUChar, ilInterleaved);
    // A single byte is enough as the fill value because the image has one channel. Treating pixels
    // as 4-byte words would write 80 bytes into the 20 allocated.
    const std::uint8_t full = 255;
    ASSERT_EQ(wrapped.fillTile3D(0, 0, 0, 5, 4, 1, &full), ilStatusOK);
    EXPECT_EQ(wrapped.getNumChans(), 1);
    EXPECT_EQ(bytes[19], 255);

    // Copies between masks and replication keep one channel.
    ilSPMemoryImg other(ilSize(5, 4, 1, 1), ilUChar, ilInterleaved);
    ASSERT_EQ(other.copyTile3D(0, 0, 0, 5, 4, 1, &wrapped, 0, 0, 0), ilStatusOK);
    EXPECT_EQ(spBytes(other), std::vector<std::uint8_t>(20, 255));
    // Changes the fill from its default, so that the later comparison shows Replicate carrying the
    // fill over and not just creating a fresh one.
    ASSERT_EQ(mask.setFill(ilPixel(ilUChar, 1, &full)), ilStatusOK);
    std::uint8_t row[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(mask.setTile3D(0, 2, 0, 5, 1, 1, row), ilStatusOK);
    aw::Reference<ilSPMemoryImg> copy(mask.Replicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getRefCount(), 1); // handed out with no holder but this one
    EXPECT_EQ(copy->getNumChans(), 1);
    EXPECT_EQ(copy->getXsize(), 5);
    EXPECT_EQ(copy->getYsize(), 4);
    EXPECT_EQ(copy->getFill(), mask.getFill());
    EXPECT_EQ(spBytes(*copy), spBytes(mask));
}

TEST(ilSPMemoryImg, ReplicateCopiesAColourImage)
{
    auto img = spPainted(4, 3);
    aw::Reference<ilSPMemoryImg> copy(img->Replicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getNumChans(), 4);
    EXPECT_EQ(spWords(*copy), spWords(*img));
}

TEST(ilSPMemoryImg, TileReadsInsideAndPartlyOutside)
{
    auto img = spPainted(6, 5);
    const std::uint32_t fillWord = 0x01020304u;
    ASSERT_EQ(img->setFill(ilPixel(ilUChar, 4, &fillWord)), ilStatusOK);

    // Wholly inside: rows copied into a larger buffer at the right place.
    std::vector<std::uint32_t> buf(5 * 4, 0);
    // The buffer stands for image columns 1 to 5 and rows 0 to 3, because the tile starts at (2,
    // 1) and the buffer's origin is (1, 0). Image pixel (2, 1) therefore lands at buffer position
    // (1, 1), index 6.
    ASSERT_EQ(img->getSubTile3D(2, 1, 0, 3, 2, 1, buf.data(), 1, 0, 0, 5, 4, 1), ilStatusOK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // The 3 x 2 tile covers buffer columns 1 to 3 and rows 1 to 2. Everything around it
            // must keep the zeros the buffer started with.
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(buf[std::size_t(y) * 5 + x], inside ? spPixel(x + 1, y) : 0u) << x << "," << y;
        }

    // Partly outside: the outside reads as the fill.
    std::uint32_t edge[4] = {};
    // The image has rows 0 to 4, so row 4 of this 2 x 2 tile is inside and row 5 is outside. Both
    // columns, 4 and 5, are inside.
    ASSERT_EQ(img->getSubTile3D(4, 4, 0, 2, 2, 1, edge, 4, 4, 0, 2, 2, 1), ilStatusOK);
    EXPECT_EQ(edge[0], spPixel(4, 4));
    EXPECT_EQ(edge[1], spPixel(5, 4));
    EXPECT_EQ(edge[2], fillWord);
    EXPECT_EQ(edge[3], fillWord);

    // A configuration of the image's own layout takes the fast path too; any other converts.
    const ilConfig own(ilUChar, ilInterleaved, 4);
    std::uint32_t one = 0;
    ASSERT_EQ(img->getSubTile3D(3, 3, 0, 1, 1, 1, &one, 3, 3, 0, 1, 1, 1, &own), ilStatusOK);
    EXPECT_EQ(one, spPixel(3, 3));
    // Picks the third channel alone, the BB byte, and asks for it as a float: at (3, 2) that is 10
    // * 3 + 2 = 32.
    const int list[1] = {2};
    const ilConfig blue(ilFloat, ilInterleaved, 1, list);
    float f = 0;
    ASSERT_EQ(img->getSubTile3D(3, 2, 0, 1, 1, 1, &f, 3, 2, 0, 1, 1, 1, &blue), ilStatusOK);
    EXPECT_EQ(f, 32.0f);
    // A width of zero must return before the data pointer is used, which is why null is passed
    // here.
    EXPECT_EQ(img->getSubTile3D(0, 0, 0, 0, 1, 1, nullptr, 0, 0, 0, 1, 1, 1), ilStatusOK); // empty tile
}

TEST(ilSPMemoryImg, CopyIntoConvertsOtherImagesToItsOwnLayout)
{
    // A float image of the same channel count writes its values, converted, into the buffer:
    // never its own 16-byte pixels.
    ilMemoryImg floats(ilSize(3, 2, 1, 4), ilFloat, ilInterleaved);
    std::vector<float> v(3 * 2 * 4);
    // Values run from 0.5 to 23.5, so byte i must come out as exactly i: the conversion drops the
    // fraction and does not round up.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = float(i) + 0.5f;
    ASSERT_EQ(floats.setTile3D(0, 0, 0, 3, 2, 1, v.data()), ilStatusOK);
    ilSPMemoryImg img(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(img.copyTile3D(0, 0, 0, 3, 2, 1, &floats, 0, 0, 0), ilStatusOK);
    const std::vector<std::uint8_t> bytes = spBytes(img);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], i) << i;

    // A source tile reaching past this image writes only what lies inside it.
    auto big = spPainted(8, 8);
    // Destination (-1, -1) matches source (0, 0), so destination (0, 0) takes source (1, 1). Word
    // 5 is pixel (2, 1) and takes source (3, 2).
    ASSERT_EQ(img.copyTile3D(-1, -1, 0, 8, 8, 1, big.get(), 0, 0, 0), ilStatusOK);
    EXPECT_EQ(spWords(img)[0], spPixel(1, 1));
    EXPECT_EQ(spWords(img)[5], spPixel(3, 2));
}

TEST(ilSPMemoryImg, FillsKeepTheKeepTile)
{
    ilSPMemoryImg img(ilSize(6, 4, 1, 4), ilUChar, ilInterleaved);
    const std::uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u;
    // Starts left of and above the image and runs far past it; the fill must be clipped to the 6 x
    // 4 pixels that exist.
    ASSERT_EQ(img.fillTile3D(-3, -3, 0, 100, 100, 1, &red), ilStatusOK);
    // Covers columns 2 to 3 of rows 1 to 2, that is words 8, 9, 14 and 15, which must stay red
    // while the rest turns green.
    const ilTile keep(2, 1, 0, 2, 2, 1);
    ASSERT_EQ(img.fillTile3D(0, 0, 0, 6, 4, 1, &green, nullptr, &keep), ilStatusOK);
    std::vector<std::uint32_t> px = spWords(img);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px[std::size_t(y) * 6 + x], keep.contains(ilTile(x, y, 0, 1, 1, 1)) ? red : green)
                << x << "," << y;

    // When the keep tile covers the whole fill area nothing is left to write, so even a fill with
    // null data must leave the image as it was.
    const ilTile whole(0, 0, 0, 6, 4, 1);
    ASSERT_EQ(img.fillTile3D(0, 0, 0, 6, 4, 1, nullptr, nullptr, &whole), ilStatusOK);
    EXPECT_EQ(spWords(img), px);
    // Null data means the image's own fill, still the default zero here. Of the 9 x 9 tile only
    // pixel (5, 3) lies inside, which is word 3 * 6 + 5 = 23.
    ASSERT_EQ(img.fillTile3D(5, 3, 0, 9, 9, 1, nullptr), ilStatusOK);
    EXPECT_EQ(spWords(img)[23], 0u);
    // A height of zero writes nothing, so the first pixel keeps its green.
    EXPECT_EQ(img.fillTile3D(0, 0, 0, 6, 0, 1, &red), ilStatusOK);
    EXPECT_EQ(spWords(img)[0], green);

    // An unaligned caller buffer takes word fills too.
    auto raw = std::make_unique<std::uint8_t[]>(1 + 5 * 4);
    // Starting one byte into the allocation puts every pixel off a 4-byte boundary. The last of
    // the five begins at byte 1 + 16 and is read with memcpy, since loading a word through a
    // misaligned pointer is undefined in C++.
    ilSPMemoryImg odd(raw.get() + 1, ilSize(5, 1, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(odd.fillTile3D(0, 0, 0, 5, 1, 1, &red), ilStatusOK);
    std::uint32_t last;
    std::memcpy(&last, raw.get() + 1 + 16, 4);
    EXPECT_EQ(last, red);
}

TEST(ilSPMemoryImg, ThePageSitsAtTheOrigin)
{
    ilSPMemoryImg img(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved);
    ilLockRequest r;
    // The request names a pixel in the interior, yet the page returned must start at (0, 0): the
    // whole image is one page whose data is the image buffer itself.
    r.x = 2;
    r.y = 3;
    ASSERT_EQ(img.lockPageSet(&r, 0, 1), ilStatusOK);
    ASSERT_NE(r.page, nullptr);
    EXPECT_EQ(r.page->x, 0);
    EXPECT_EQ(r.page->y, 0);
    EXPECT_EQ(r.page->getData(), img.getDataPtr());
    // Pairs with the lockPageSet above; r.page is not used after this.
    img.unlockPageSet(&r, 1);
}

TEST(ilSPMemoryImg, ByteSwapsAndFlips)
{
    ilSPMemoryImg img(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved);
    const std::uint32_t w = 0x44332211u;
    ASSERT_EQ(img.fillTile3D(0, 0, 0, 3, 2, 1, &w), ilStatusOK);
    // The three swaps run on each other's result. The first exchanges bytes 0 and 2 (0x44332211 to
    // 0x44112233), the second bytes 1 and 3 (to 0x22114433), and the third reverses all four (to
    // 0x33441122). Looking at word 5, the last pixel, shows that the loop reaches the end of the
    // buffer.
    img.SwapBGRAToRGBA();
    EXPECT_EQ(spWords(img)[5], 0x44112233u);
    img.SwapABGRToARGB();
    EXPECT_EQ(spWords(img)[5], 0x22114433u);
    img.SwapABGRToRGBA();
    EXPECT_EQ(spWords(img)[5], 0x33441122u);

    auto painted = spPainted(3, 2);
    painted->HorizontalFlip();
    EXPECT_EQ(spWords(*painted), (std::vector<std::uint32_t>{spPixel(2, 0), spPixel(1, 0), spPixel(0, 0),
                                                             spPixel(2, 1), spPixel(1, 1), spPixel(0, 1)}));
    // Works on the image already mirrored above, so the rows change places while each stays
    // reversed.
    painted->VerticalFlip();
    EXPECT_EQ(spWords(*painted), (std::vector<std::uint32_t>{spPixel(2, 1), spPixel(1, 1), spPixel(0, 1),
                                                             spPixel(2, 0), spPixel(1, 0), spPixel(0, 0)}));
    // A single row has no partner to change places with, so a vertical flip must leave it alone.
    auto row = spPainted(4, 1);
    const std::vector<std::uint32_t> before = spWords(*row);
    row->VerticalFlip();
    EXPECT_EQ(spWords(*row), before);

    // A mask flips byte by byte; byte swaps leave it alone.
    ilSPMemoryImg mask(ilSize(3, 3, 1, 1), ilUChar, ilInterleaved);
    // Three rows, so the middle one (4, 5, 6) stays put while the outer two change places.
    const std::uint8_t m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(mask.setTile3D(0, 0, 0, 3, 3, 1, const_cast<std::uint8_t*>(m)), ilStatusOK);
    mask.VerticalFlip();
    mask.SwapABGRToRGBA();
    EXPECT_EQ(spBytes(mask), (std::vector<std::uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST(ilSPMemoryImg, QuarterTurns)
{
    // 3 wide, 2 high: left turn moves row r, column c to row c, column (1 - r).
    auto img = spPainted(3, 2);
    const std::vector<std::uint32_t> original = spWords(*img);
    // Pixel (0, 0) moves to row 0, column 1, and pixel (0, 1), from the second row, takes row 0,
    // column 0. Width, height and page size must change along with the pixels, or later reads
    // would use the wrong row length.
    img->SimpleRotateLeft();
    EXPECT_EQ(img->getXsize(), 2);
    EXPECT_EQ(img->getYsize(), 3);
    EXPECT_EQ(img->getPageSizeX(), 2);
    EXPECT_EQ(spWords(*img), (std::vector<std::uint32_t>{spPixel(0, 1), spPixel(0, 0), spPixel(1, 1), spPixel(1, 0),
                                                         spPixel(2, 1), spPixel(2, 0)}));
    img->SimpleRotateRight();
    EXPECT_EQ(img->getXsize(), 3);
    EXPECT_EQ(img->getYsize(), 2);
    EXPECT_EQ(spWords(*img), original);

    // Right then left, on masks and colour of several shapes including 128 x 128.
    for (const ilSize& s : {ilSize(1, 1, 1, 1), ilSize(7, 3, 1, 1), ilSize(128, 128, 1, 4), ilSize(5, 9, 1, 4)}) {
        SCOPED_TRACE(::testing::Message() << s.x << "x" << s.y << "x" << s.c);
        ilSPMemoryImg t(s, ilUChar, ilInterleaved);
        auto* p = static_cast<std::uint8_t*>(t.getDataPtr());
        const std::size_t n = std::size_t(s.x) * s.y * s.c;
        // The multiplier 7 is odd, so the bytes run through all 256 values before the pattern
        // repeats and neighbouring pixels differ.
        for (std::size_t i = 0; i < n; ++i)
            p[i] = std::uint8_t(i * 7 + 3);
        const std::vector<std::uint8_t> before(p, p + n);
        t.SimpleRotateRight();
        EXPECT_EQ(t.getXsize(), s.y);
        t.SimpleRotateLeft();
        EXPECT_EQ(t.getXsize(), s.x);
        EXPECT_EQ(spBytes(t), before);
    }

    // The quarter turn's scratch memory comes from the hooks and goes back to them.
    ilCountingAllocator hooks;
    auto counted = spPainted(4, 2);
    // Taken after painting, so the image's own buffer is already counted and the turn may add
    // exactly one allocation.
    const int allocsBefore = ilCountingAllocator::count(true);
    counted->SimpleRotateLeft();
    EXPECT_EQ(ilCountingAllocator::count(true), allocsBefore + 1);
    EXPECT_EQ(ilCountingAllocator::count(false), ilCountingAllocator::count(true) - 1); // only the image's buffer is live

    ilSPMemoryImg r(ilSize(2, 4, 1, 4), ilUChar, ilInterleaved);
    // Returns the image it was called on, not a new one, so the result must not be put in a second
    // owner. Only the swapped width and height are checked here.
    EXPECT_EQ(r.RotateDimensions(), &r);
    EXPECT_EQ(r.getXsize(), 4);
    EXPECT_EQ(r.getYsize(), 2);
}

TEST(ilSPMemoryImg, BoxFilterAveragesWholeBlocks)
{
    // 5 x 3 with 0.5: 2 x 2 blocks, the last column and row dropped.
    ilSPMemoryImg img(ilSize(5, 3, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint8_t> px(5 * 3 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                px[(std::size_t(y) * 5 + x) * 4 + c] = std::uint8_t(10 * x + 50 * y + c + (x == 1 ? 1 : 0));
    ASSERT_EQ(img.setTile3D(0, 0, 0, 5, 3, 1, px.data()), ilStatusOK);
    aw::Reference<ilSPMemoryImg> half(img.BoxFilter(0.5f));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->getXsize(), 2);
    EXPECT_EQ(half->getYsize(), 1);
    EXPECT_EQ(half->getNumChans(), 4);
    const std::vector<std::uint8_t> out = spBytes(*half);
    // Block 0: x 0..1, y 0..1: sum of channel 0 = 0 + 11 + 50 + 61 = 122, >> 2 = 30.
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[3], (3 + 14 + 53 + 64) >> 2);
    // Block 1: x 2..3: 20 + 30 + 70 + 80 = 200 -> 50.
    EXPECT_EQ(out[4], 50);

    // Factors that yield no reduction return null: 0.7 and 1.5 are too large for a 2 x 2 block,
    // and 0.000001 is too small to be accepted.
    EXPECT_EQ(img.BoxFilter(0.7f), nullptr);
    EXPECT_EQ(img.BoxFilter(0.000001f), nullptr);
    EXPECT_EQ(img.BoxFilter(1.5f), nullptr);
    {
        // 16 x 16 blocks: nothing of 5 x 3 is left, yet the caller gets its (empty) reduction.
        aw::Reference<ilSPMemoryImg> none(img.BoxFilter(0.05f));
        ASSERT_TRUE(none);
        EXPECT_EQ(none->getXsize(), 0);
        EXPECT_EQ(none->getYsize(), 0);
        EXPECT_EQ(none->resetCheck(), ilStatusUndefinedImage);
        EXPECT_EQ(none->getDataPtr(), nullptr);
    }

    // Each block size here is the largest power of two not above 1 / factor: 0.3 gives 3.33 and so
    // 2, 0.2 gives 5 and so 4, 0.1 gives 10 and so 8, and 0.05 gives 20 and so 16.
    const struct { float factor; int block; } levels[] = {{0.05f, 16}, {0.0625f, 16}, {0.1f, 8}, {0.2f, 4}, {0.3f, 2}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.factor);
        // At 33 x 17 each block size leaves one column and one row over, which the integer
        // divisions below drop.
        ilSPMemoryImg big(ilSize(33, 17, 1, 4), ilUChar, ilInterleaved);
        auto* p = static_cast<std::uint8_t*>(big.getDataPtr());
        for (int i = 0; i < 33 * 17 * 4; ++i)
            p[i] = 255;
        p[0] = 255 - 128; // one low channel in the first block
        aw::Reference<ilSPMemoryImg> small(big.BoxFilter(l.factor));
        ASSERT_TRUE(small);
        EXPECT_EQ(small->getXsize(), 33 / l.block);
        EXPECT_EQ(small->getYsize(), 17 / l.block);
        const auto* q = static_cast<const std::uint8_t*>(small->getDataPtr());
        // With 2 x 2 blocks this is (1020 - 128) / 4 = 223, with 16 x 16 it is (65280 - 128) / 256
        // = 254. The next channel must remain 255, so the low value may not spill into its
        // neighbour's sum.
        EXPECT_EQ(q[0], (255 * l.block * l.block - 128) / (l.block * l.block));
        EXPECT_EQ(q[1], 255);
    }

    // A mask is averaged as bytes into a mask.
    ilSPMemoryImg mask(ilSize(4, 2, 1, 1), ilUChar, ilInterleaved);
    // The left block sums to 514, more than a byte can hold, and gives 128; the right one sums to
    // 20 and gives 5.
    const std::uint8_t m[8] = {0, 4, 8, 12, 255, 255, 0, 0};
    ASSERT_EQ(mask.setTile3D(0, 0, 0, 4, 2, 1, const_cast<std::uint8_t*>(m)), ilStatusOK);
    aw::Reference<ilSPMemoryImg> halfMask(mask.BoxFilter(0.5f));
    ASSERT_TRUE(halfMask);
    EXPECT_EQ(halfMask->getNumChans(), 1);
    EXPECT_EQ(spBytes(*halfMask), (std::vector<std::uint8_t>{(0 + 4 + 255 + 255) >> 2, (8 + 12) >> 2}));
}

TEST(ilSPMemoryImg, MarchingAnts)
{
    ilSPMemoryImg img(ilSize(11, 3, 1, 4), ilUChar, ilInterleaved);
    std::vector<unsigned char> mask(11 * 3, 1);
    mask[2 * 11 + 4] = 0;
    // Phase 0 and no tile, so the whole image is covered. A selected pixel is white when phase +
    // row + x + 1 has its bit of value 4 set, otherwise black: row 0 turns white at x = 3 (sum 4)
    // and black again at x = 7 (sum 8). Each further row shifts the pattern one column left, which
    // makes the stripes diagonal.
    img.MarchingAntsApply(mask.data(), 0, nullptr);
    const std::vector<std::uint32_t> px = spWords(img);
    const std::uint32_t W = 0xFFFFFFFFu, B = 0xFF000000u;
    const std::vector<std::uint32_t> row0 = {B, B, B, W, W, W, W, B, B, B, B};
    const std::vector<std::uint32_t> row1 = {B, B, W, W, W, W, B, B, B, B, W};
    EXPECT_EQ(std::vector<std::uint32_t>(px.begin(), px.begin() + 11), row0);
    EXPECT_EQ(std::vector<std::uint32_t>(px.begin() + 11, px.begin() + 22), row1);
    // The one pixel with a zero mask gets neither colour.
    EXPECT_EQ(px[2 * 11 + 4], 0u);

    // Cut to a tile, with the phase counted from the tile's first row.
    ilSPMemoryImg cut(ilSize(8, 4, 1, 4), ilUChar, ilInterleaved);
    std::vector<unsigned char> full(8 * 4, 255);
    // Columns 2 to 4 from row 2 down. Its height of 9 goes past the 4-row image, so only rows 2
    // and 3 may be drawn.
    ilTile t(2, 2, 0, 3, 9, 1);
    cut.MarchingAntsApply(full.data(), 3, &t);
    const std::vector<std::uint32_t> c = spWords(cut);
    EXPECT_EQ(c[2 * 8 + 1], 0u); // outside the tile: untouched
    EXPECT_EQ(c[1 * 8 + 2], 0u);
    EXPECT_EQ(c[2 * 8 + 3], W);  // row phase 3: 3 + 3 + 1 = 7
    EXPECT_EQ(c[2 * 8 + 4], B);  // 3 + 4 + 1 = 8
    EXPECT_EQ(c[3 * 8 + 2], W);  // row phase 4: 4 + 2 + 1 = 7
    EXPECT_EQ(c[3 * 8 + 3], B);  // 4 + 3 + 1 = 8
    EXPECT_EQ(c[3 * 8 + 5], 0u);
}

TEST(ilSPMemoryImg, ScaleRotationAndColourSettings)
{
    ilSPMemoryImg img(ilSize(2, 2, 1, 4), ilUChar, ilInterleaved);
    // Angles are brought into one turn, but positive multiples of 360 are stored as 360 and count
    // as a rotation, while -360 ends at 0 and does not. Tiny, infinite and NaN angles are stored
    // as 0 with no rotation.
    const struct { float angle; float stored; bool noRotation; } cases[] = {
        {370.0f, 10.0f, false}, {-30.0f, 330.0f, false}, {360.0f, 360.0f, false}, {720.0f, 360.0f, false},
        {0.0005f, 0.0f, true},  {0.0f, 0.0f, true},      {-360.0f, 0.0f, true},   {INFINITY, 0.0f, true},
        {NAN, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // The return value is the no-rotation flag, the same one getNoRotation reports. All cases
        // share one image, so each call must also replace what the previous angle left behind.
        EXPECT_EQ(img.SetScaleAndRotation(1.0f, 1.0f, c.angle, 3.0f, 4.0f), c.noRotation);
        EXPECT_EQ(img.getAngle(), c.stored);
        EXPECT_EQ(img.getNoRotation(), c.noRotation);
        EXPECT_EQ(img.getPivotX(), 3.0f);
        EXPECT_EQ(img.getPivotY(), 4.0f);
    }

    // The same scale keeps a built map; another scale, a NaN or a filter change clears it.
    ASSERT_TRUE(img.getHorizontalMap().allocate(0, 9));
    ASSERT_TRUE(img.getVerticalMap().allocate(2, 3));
    // The horizontal scale is still 1 from the loop above, so its map survives; the vertical one
    // goes from 1 to 0.5 and loses its map. The two are judged separately.
    img.SetScaleAndRotation(1.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_NE(img.getHorizontalMap().map, nullptr);
    EXPECT_EQ(img.getVerticalMap().map, nullptr);
    EXPECT_EQ(img.getScaleY(), 0.5f);
    // NaN compares unequal to everything, itself included, so it counts as a change of scale.
    img.SetScaleAndRotation(NAN, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(img.getHorizontalMap().map, nullptr);
    ASSERT_TRUE(img.getHorizontalMap().allocate(0, 3));
    img.setMinFilter(eFilterBilinear); // unchanged
    EXPECT_NE(img.getHorizontalMap().map, nullptr);
    img.setMagFilter(eFilterBicubic);
    EXPECT_EQ(img.getHorizontalMap().map, nullptr);
    EXPECT_EQ(img.getMagFilter(), eFilterBicubic);

    // Four scales, then four offsets, each packed into a byte with the first in the lowest. 0.5 *
    // 255 = 127.5 is cut to 0x7F, 2.0 is clamped to 0xFF and -1.0 to 0, giving 0xFF00FF7F; the
    // last offset fills the top byte.
    img.SetRGBAScaleAndOffset(0.5f, 2.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(img.getRGBAScale(), 0xFF00FF7Fu);
    EXPECT_EQ(img.getRGBAOffset(), 0x7F000000u);
    img.SetRGBAScaleAndOffset(1, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(img.getRGBAScale(), 0xFFFFFFFFu);
    EXPECT_EQ(img.getRGBAOffset(), 0u);
    // A NaN scale packs as 0, here in the lowest byte.
    img.SetRGBAScaleAndOffset(NAN, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(img.getRGBAScale(), 0xFFFFFF00u);
}

TEST(ilSPMemoryImg, ForceAlphaValidRepairsPremultiplication)
{
    // Colour is premultiplied when no channel exceeds alpha. In "noise" a channel of 0x12 barely
    // exceeds alpha 0x10, so alpha is raised to 0x12. In "not premultiplied" the channels are
    // multiplied by alpha instead: 255 * 128 / 255 = 128 (0x80) and 128 * 128 / 255 = 64 (0x40).
    // With zero alpha, alpha becomes 0xFF and the colours stay.
    const struct { const char* name; std::uint32_t in, out; int kind; } cases[] = {
        {"valid", 0x80402010u, 0x80402010u, 0},
        {"noise", 0x10121110u, 0x12121110u, 1},
        {"no alpha", 0x00102030u, 0xFF102030u, 3},
        {"not premultiplied", 0x80FF8000u, 0x80804000u, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ilSPMemoryImg img(ilSize(2, 1, 1, 4), ilUChar, ilInterleaved);
        ASSERT_EQ(img.fillTile3D(0, 0, 0, 2, 1, 1, &c.in), ilStatusOK);
        EXPECT_EQ(img.ForceAlphaValid(), c.kind);
        EXPECT_EQ(spWords(img)[1], c.out);
    }
    // One channel means there is no alpha to repair, so the result is 0, as for a valid image.
    ilSPMemoryImg mask(ilSize(2, 1, 1, 1), ilUChar, ilInterleaved);
    EXPECT_EQ(mask.ForceAlphaValid(), 0);

    // Caller memory that is not word-aligned is repaired the same way.
    auto raw = std::make_unique<std::uint8_t[]>(1 + 3 * 4);
    // Only the first pixel breaks the rule, and that decides the result for the whole image. The
    // second call returning 0 shows that one repair leaves every pixel valid.
    const std::uint32_t straight[3] = {0x80FF8000u, 0x80402010u, 0xFF0000FFu};
    std::memcpy(raw.get() + 1, straight, sizeof straight);
    ilSPMemoryImg odd(raw.get() + 1, ilSize(3, 1, 1, 4), ilUChar, ilInterleaved);
    EXPECT_EQ(odd.ForceAlphaValid(), 2);
    std::uint32_t first;
    std::memcpy(&first, raw.get() + 1, 4);
    EXPECT_EQ(first, 0x80804000u);
    EXPECT_EQ(odd.ForceAlphaValid(), 0);
}

TEST(ilSPMemoryImg, LiveCountAndDebugTrace)
{
    const int before = ilSPMemoryImg::sGetLiveCount();
    // The callback is global, so it has to be cleared again below, or images made later would go
    // on printing.
    SidHostCallbacks::sGet().CellDebug = &spTraceLevel;
    testing::internal::CaptureStdout();
    {
        // The copy holds its source as its seed, so the source is held by a reference too.
        aw::Reference<ilSPMemoryImg> a(new ilSPMemoryImg(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved));
        EXPECT_EQ(ilSPMemoryImg::sGetLiveCount(), before + 1);
        ilSPMemoryImg b(a.get());
        EXPECT_EQ(ilSPMemoryImg::sGetLiveCount(), before + 2);
    }
    // Read only after the inner scope has closed, so both destruction messages are in the text.
    // Locals die in reverse order: b goes first, then a drops its reference.
    const std::string out = testing::internal::GetCapturedStdout();
    SidHostCallbacks::sGet().CellDebug = nullptr;
    EXPECT_EQ(ilSPMemoryImg::sGetLiveCount(), before);
    // Counts are relative to the value at the start, so images still alive from elsewhere in the
    // process do not upset the comparison.
    const std::string expected = "Creating ilSPMemoryImg, Count = " + std::to_string(before + 1) +
                                 "\nCreating ilSPMemoryImg, Count = " + std::to_string(before + 2) +
                                 "\nDestroying ilSPMemoryImg, Count = " + std::to_string(before + 1) +
                                 "\nDestroying ilSPMemoryImg, Count = " + std::to_string(before) + "\n";
    EXPECT_EQ(out, expected);

    testing::internal::CaptureStdout();
    { ilSPMemoryImg quiet; }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Copying a tile of an image onto an overlapping tile of the same image (scrolling its content)
// must read every source pixel before it is overwritten.
TEST(ilSPMemoryImg, CopyWithinOneImageReadsBeforeItWrites)
{
    // The directions need opposite copy orders. Moving right with a plain forward loop would write
    // (2, 1) before reading it as a source, and spPixel(1, 1) would smear along the row; moving
    // left has the same trouble with a backward loop. Up and down repeat this for whole rows.
    const struct { const char* name; int dx, dy; } shifts[] = {
        {"right", 1, 0}, {"left", -1, 0}, {"up", 0, 1}, {"down", 0, -1}, {"diagonal", 2, 1},
    };
    for (const auto& s : shifts) {
        SCOPED_TRACE(s.name);
        auto img = spPainted(6, 5);
        // Pixel (x, y) of the tile takes the old pixel (x - dx, y - dy).
        ASSERT_EQ(img->copyTile3D(1 + s.dx, 1 + s.dy, 0, 3, 3, 1, img.get(), 1, 1, 0), ilStatusOK);
        const std::vector<std::uint32_t> px = spWords(*img);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // True inside the destination tile. Pixels outside it must be unchanged, including
                // the part of the source tile that the destination does not cover.
                const bool moved = x >= 1 + s.dx && x < 4 + s.dx && y >= 1 + s.dy && y < 4 + s.dy;
                EXPECT_EQ(px[std::size_t(y) * 6 + x], moved ? spPixel(x - s.dx, y - s.dy) : spPixel(x, y))
                    << x << "," << y;
            }
    }
    // The same through the memory image's own copy, into = 0 (this image pushed into itself).
    ilMemoryImg plain(ilSize(6, 5, 1, 4), ilUChar, ilInterleaved);
    auto painted = spPainted(6, 5);
    ASSERT_EQ(plain.copyTile3D(0, 0, 0, 6, 5, 1, painted.get(), 0, 0, 0), ilStatusOK);
    // With the last argument 0 the direction is reversed: the tile at (1, 1) is the source and the
    // one at (2, 1) the destination. Pixel (2, 1) therefore takes the old (1, 1), and (4, 3) the
    // old (3, 3).
    ASSERT_EQ(plain.copyTile3D(1, 1, 0, 3, 3, 1, &plain, 2, 1, 0, nullptr, 0), ilStatusOK);
    std::vector<std::uint32_t> words(6 * 5);
    ASSERT_EQ(plain.getTile3D(0, 0, 0, 6, 5, 1, words.data()), ilStatusOK);
    EXPECT_EQ(words[1 * 6 + 2], spPixel(1, 1));
    EXPECT_EQ(words[1 * 6 + 4], spPixel(3, 1));
    EXPECT_EQ(words[3 * 6 + 4], spPixel(3, 3));
}
