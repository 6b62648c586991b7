#include "PageFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<unsigned> bigPageOf(unsigned value)
{
    return std::vector<unsigned>(kPagePixels, value);
}

} // namespace

// One odd pixel anywhere makes a page not solid: at a corner or sample point (caught before the
// full scan) and at ordinary positions (caught by it), including the last word of the scan.
TEST(PageFunctions, OneOddPixelMakesAPageNotSolid)
{
    const int positions[] = {0, 1, 127, 128, 4031, 8159, 9000, 16255, 16256, 16382, 16383};
    for (int at : positions) {
        SCOPED_TRACE(at);
        std::vector<unsigned> big = bigPageOf(0x80402010u);
        EXPECT_TRUE(IsSolidBig(big.data(), nullptr));
        big[at] ^= 0x01000000u;
        EXPECT_FALSE(IsSolidBig(big.data(), nullptr));

        std::vector<unsigned char> small(kPagePixels, 7);
        EXPECT_TRUE(IsSolidSmall(small.data(), nullptr));
        small[at] = 8;
        EXPECT_FALSE(IsSolidSmall(small.data(), nullptr));
    }
}

TEST(PageFunctions, SolidTestOverATileLooksOnlyInsideIt)
{
    std::vector<unsigned> big = bigPageOf(5);
    std::vector<unsigned char> small(kPagePixels, 5);
    big[10 * 128 + 10] = 6; // outside the tiles below
    small[10 * 128 + 10] = 6;
    const ilTile inside(20, 20, 0, 50, 30, 1);
    EXPECT_TRUE(IsSolidBig(big.data(), &inside));
    EXPECT_TRUE(IsSolidSmall(small.data(), &inside));
    const ilTile covering(0, 0, 0, 11, 11, 1);
    EXPECT_FALSE(IsSolidBig(big.data(), &covering));
    EXPECT_FALSE(IsSolidSmall(small.data(), &covering));
    // The whole-page tile is the whole-page test.
    const ilTile whole(0, 0, 0, 128, 128, 1);
    EXPECT_FALSE(IsSolidBig(big.data(), &whole));
    // A tile reaching past the page is cut to it rather than read beyond it.
    const ilTile past(100, 100, 0, 500, 500, 1);
    EXPECT_TRUE(IsSolidBig(big.data(), &past));
}

TEST(PageFunctions, TransparencyOfWholePages)
{
    EXPECT_EQ(TestTransBig(bigPageOf(0x00ffffffu).data(), nullptr), 1); // colour bits do not matter
    EXPECT_EQ(TestTransBig(bigPageOf(0xff000000u).data(), nullptr), 2);
    EXPECT_EQ(TestTransBig(bigPageOf(0x80000000u).data(), nullptr), 0);
    std::vector<unsigned> mixed = bigPageOf(0);
    mixed[9000] = 0xff000000u;
    EXPECT_EQ(TestTransBig(mixed.data(), nullptr), 0);
    const ilTile part(0, 0, 0, 64, 64, 1);
    EXPECT_EQ(TestTransBig(bigPageOf(0).data(), &part), 0); // only whole pages are classified
}

TEST(PageFunctions, GridArithmetic)
{
    EXPECT_EQ(PageBase(-1), -128);
    EXPECT_EQ(PageBase(-128), -128);
    EXPECT_EQ(PageBase(-129), -256);
    EXPECT_EQ(PageBase(127), 0);
    EXPECT_EQ(PageBase(128), 128);

    int start = 0, length = 0;
    MergeSpan(start, length, 10, 5);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(length, 5);
    MergeSpan(start, length, 3, 2);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 12);
    MergeSpan(start, length, 100, 0); // an empty span changes nothing
    EXPECT_EQ(length, 12);
}

TEST(PageFunctions, ConformTileClampsToTheStoredPlane)
{
    const struct {
        const char* name;
        int x, y, w, h;
        int ex, ey, ew, eh, result;
    } cases[] = {
        {"inside", 10, 20, 30, 40, 10, 20, 30, 40, 0},
        {"x far right", 200000, 0, 5, 5, 102400, 0, 0, 5, 1},
        {"y far below", 0, -300000, 5, 5, 0, -102400, 5, 5, 1},
        {"negative width only", 0, 0, -5, 5, 0, 0, 0, 5, 0},
        {"end past the limit", 102300, 0, 500, 10, 102300, 0, 100, 10, 1},
        {"huge width does not overflow", 1000, 0, 2147483647, 1, 1000, 0, 101400, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int x = c.x, y = c.y, w = c.w, h = c.h;
        EXPECT_EQ(ConformTile(x, y, w, h), c.result);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

// The snapped tile covers every page the tile touches, and no more. An end one pixel into a page
// ((x + w) mod 128 == 1) must take in that page too.
TEST(PageFunctions, SnapOutTileCoversWholePages)
{
    const struct {
        ilTile in, out;
    } cases[] = {
        {{0, 0, 0, 128, 128, 1}, {0, 0, 0, 128, 128, 1}},
        {{0, 0, 0, 129, 1, 1}, {0, 0, 0, 256, 128, 1}},
        {{5, 5, 0, 124, 124, 1}, {0, 0, 0, 256, 256, 1}},
        {{-1, -130, 0, 2, 2, 1}, {-128, -256, 0, 256, 128, 1}},
        {{100, 0, 0, 28, 1, 1}, {0, 0, 0, 128, 128, 1}},
        // The page-grid widening of dab regions and undo rectangles: x and y snap alike.
        {{-5, 130, 0, 10, 126, 1}, {-128, 128, 0, 256, 128, 1}},
        {{127, -5, 0, 1, 10, 1}, {0, -128, 0, 128, 256, 1}},
        {{0, 127, 0, 0, 1, 1}, {0, 0, 0, 0, 128, 1}},
    };
    for (const auto& c : cases) {
        ilTile t = c.in;
        SnapOutTile_(t);
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << " " << c.in.nx << "x" << c.in.ny);
        EXPECT_EQ(t.x, c.out.x);
        EXPECT_EQ(t.y, c.out.y);
        EXPECT_EQ(t.nx, c.out.nx);
        EXPECT_EQ(t.ny, c.out.ny);
    }
}

TEST(PageFunctions, FillsAndCopies)
{
    std::vector<unsigned> big = bigPageOf(1);
    Set64K(big.data(), 0);
    EXPECT_EQ(big, bigPageOf(0));
    Set64K(big.data(), 0x12345678u);
    EXPECT_EQ(big, bigPageOf(0x12345678u));
    std::vector<unsigned> copy = bigPageOf(0);
    Copy64K(copy.data(), big.data());
    EXPECT_EQ(copy, big);

    std::vector<unsigned char> small(kPagePixels, 0), other(kPagePixels, 0);
    Set16K(small.data(), 200);
    Copy16K(other.data(), small.data());
    EXPECT_EQ(other, std::vector<unsigned char>(kPagePixels, 200));

    // Partial fills write exactly count words, zero or not.
    for (unsigned value : {0u, 0xabcdef01u}) {
        for (unsigned count : {0u, 1u, 7u, 8u, 17u, 33u}) {
            std::vector<unsigned> words(40, 0x55555555u);
            SetBigPix(words.data() + 1, value, count);
            for (unsigned i = 0; i < words.size(); ++i)
                EXPECT_EQ(words[i], i >= 1 && i <= count ? value : 0x55555555u) << count << " at " << i;
        }
    }
}

// The analysis of whole pages (every page written to a swap file) finds one odd pixel wherever
// it lies, in the blocks taken sixteen at a time and in the tail after them, and the largest
// alpha of the valid pixels around it decides between "no alpha" and "not premultiplied".
TEST(PageFunctions, AlphaAnalysisOfLongRunsFindsOnePixelAnywhere)
{
    struct Case {
        const char* name;
        unsigned odd;       // the one pixel planted
        unsigned elsewhere; // every other pixel (valid)
        int code;
    };
    const Case cases[] = {
        {"valid everywhere", 0x80402010u, 0x20101008u, 0},
        {"rounding noise", 0x7f818000u, 0x20101008u, 1},
        {"not premultiplied", 0x80ff8040u, 0x20101008u, 2},
        {"colour without alpha among clear pixels", 0x00102030u, 0x00000000u, 3},
        {"colour without alpha among others with alpha", 0x00102030u, 0x01000000u, 2},
    };
    for (const Case& c : cases)
        for (const int count : {kPagePixels, kPagePixels - 1, 31, 17, 16, 3})
            for (const int at : {0, 5, 15, 16, count / 2, count - 2, count - 1}) {
                if (at < 0 || at >= count)
                    continue;
                SCOPED_TRACE(testing::Message() << c.name << ", " << count << " pixels, odd one at " << at);
                std::vector<unsigned> pixels(static_cast<std::size_t>(count), c.elsewhere);
                pixels[static_cast<std::size_t>(at)] = c.odd;
                EXPECT_EQ(AnalyseAlphas(pixels.data(), count), c.code);
            }
}

TEST(PageFunctions, AlphaAnalysisAndRepair)
{
    // Valid premultiplied data: nothing to repair.
    std::vector<unsigned> valid = {0x80402010u, 0x00000000u, 0xffffffffu};
    EXPECT_EQ(AnalyseAlphas(valid.data(), 3), 0);
    EXPECT_EQ(ForcePixelsAlphaValid(valid.data(), 3), 0);
    EXPECT_EQ(valid[0], 0x80402010u);

    // Colour above alpha by at most 2: rounding noise, only alphas are raised.
    std::vector<unsigned> noise = {0x7f808000u, 0x10000000u};
    EXPECT_EQ(AnalyseAlphas(noise.data(), 2), 1);
    EXPECT_EQ(ForcePixelsAlphaValid(noise.data(), 2), 1);
    EXPECT_EQ(noise[0], 0x80808000u);
    EXPECT_EQ(noise[1], 0x10000000u);

    // Opaque colour with every alpha 0: data without alpha, alpha becomes 255.
    std::vector<unsigned> noAlpha = {0x00ff8040u, 0x00102030u};
    EXPECT_EQ(AnalyseAlphas(noAlpha.data(), 2), 3);
    ForcePixelsAlphaValid(noAlpha.data(), 2);
    EXPECT_EQ(noAlpha[0], 0xffff8040u);
    EXPECT_EQ(noAlpha[1], 0xff102030u);

    // Colour not premultiplied: premultiplied by alpha.
    std::vector<unsigned> straight = {0x80ff8040u};
    EXPECT_EQ(AnalyseAlphas(straight.data(), 1), 2);
    ForcePixelsAlphaValid(straight.data(), 1);
    const unsigned w = straight[0];
    EXPECT_EQ(w >> 24, 0x80u);
    EXPECT_LE((w >> 0) & 0xffu, 0x80u);
    EXPECT_NEAR(static_cast<double>(w & 0xffu), 0x40 * 128.0 / 255.0, 1.0);
    EXPECT_NEAR(static_cast<double>((w >> 8) & 0xffu), 0x80 * 128.0 / 255.0, 1.0);
    EXPECT_NEAR(static_cast<double>((w >> 16) & 0xffu), 0xff * 128.0 / 255.0, 1.0);

    unsigned one = 0x00123456u;
    ForcePixelAlphaOne(&one);
    EXPECT_EQ(one, 0xff123456u);
    std::vector<unsigned> bumped = {0x10ff0000u};
    BumpBadAlphas(bumped.data(), 1);
    EXPECT_EQ(bumped[0], 0xffff0000u);
}
