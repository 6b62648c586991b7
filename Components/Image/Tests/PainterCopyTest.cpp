// The painter copy of the filters: the built-in replace and premultiplied over, with the
// painter's arithmetic on every mix of colour and mask, and the hook through which the brush
// engine's painter takes the filters' copies over.

#include "CachedSmartImage.h"
#include "awReference.h"
#include "PageStorageTestSupport.h"
#include "PainterCopy.h"
#include "ilColorAdjustImg.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::uint32_t painterWord(unsigned r, unsigned g, unsigned b, unsigned a) { return r | (g << 8) | (b << 16) | (a << 24); }

// One pixel of type ilUChar with 1 or 4 channels, as an in-memory image.
ilSPMemoryImg* painterPixelImage(int channels, std::uint32_t value)
{
    auto* image = new ilSPMemoryImg(ilSize(1, 1, 1, channels), ilUChar, ilInterleaved);
    EXPECT_EQ(image->setTile3D(0, 0, 0, 1, 1, 1, &value), ilStatusOK);
    return image;
}

std::uint32_t painterReadPixel(ilImage* image, int x, int y)
{
    std::uint32_t value = 0;
    EXPECT_EQ(image->getTile3D(x, y, 0, 1, 1, 1, &value), ilStatusOK);
    return value;
}

// The installed copy of the hook test: records its last call.
struct PainterCall {
    ilImage* target = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    ilImage* source = nullptr;
    int sx = 0, sy = 0, sourceFactor = -1, destinationFactor = -1;
    int calls = 0;
    bool pagedSource = false; // the source is gone once the filter returns
};
PainterCall painterLastCall;

int painterRecordingCopy(ilImage* target, int x, int y, int w, int h, ilImage* source, int sx, int sy, int sf, int df)
{
    painterLastCall = {target, x, y, w, h, source, sx, sy, sf, df, painterLastCall.calls + 1, isSmartImage(source) != nullptr};
    return -1;
}

// Installs a copy for one test and puts the built-in one back.
class PainterInstalled {
public:
    explicit PainterInstalled(PainterCopy::RectCopyFunction copy) { PainterCopy::sm_rectCopy = copy; }
    ~PainterInstalled() { PainterCopy::sm_rectCopy = nullptr; }
    PainterInstalled(const PainterInstalled&) = delete;
    PainterInstalled& operator=(const PainterInstalled&) = delete;
};

using PainterCopyTest = PageStorageTest;

} // namespace

// The over of every mix of colour and mask, with the painter's arithmetic: D * (256 - a) >> 8,
// saturated, a source with alpha 0 leaving the target as it was.
TEST(PainterCopy, OverBlendsEachMixOfColourAndMaskAsThePainterDoes)
{
    const struct {
        const char* name;
        int targetChannels, sourceChannels;
        std::uint32_t target, source, expected;
    } cases[] = {
        {"colour over colour", 4, 4, painterWord(200, 200, 200, 255), painterWord(100, 50, 0, 128),
         painterWord(100 + (200 * 128 >> 8), 50 + (200 * 128 >> 8), 0 + (200 * 128 >> 8), 255)},
        {"opaque colour replaces", 4, 4, painterWord(9, 8, 7, 255), painterWord(1, 2, 3, 255), painterWord(1, 2, 3, 255)},
        {"alpha 0 leaves the target, colour and all", 4, 4, painterWord(9, 8, 7, 200), painterWord(40, 40, 40, 0),
         painterWord(9, 8, 7, 200)},
        {"sums saturate", 4, 4, painterWord(255, 255, 255, 255), painterWord(250, 250, 250, 250),
         painterWord(255, 255, 255, 255)},
        {"mask over mask", 1, 1, 100, 64, 64 + (100 * 192 >> 8)},
        {"mask 0 over mask", 1, 1, 100, 0, 100},
        {"colour over mask: its alpha", 1, 4, 100, painterWord(10, 20, 30, 64), 64 + (100 * 192 >> 8)},
        {"mask over colour: black of that alpha", 4, 1, painterWord(200, 100, 50, 255), 128,
         painterWord(200 * 128 >> 8, 100 * 128 >> 8, 50 * 128 >> 8, 128 + (255 * 128 >> 8))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<ilSPMemoryImg> target(painterPixelImage(c.targetChannels, c.target));
        aw::Reference<ilSPMemoryImg> source(painterPixelImage(c.sourceChannels, c.source));
        EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 1, 1, source.get(), 0, 0, PainterCopy::eOne,
                                         PainterCopy::eOneMinusSourceAlpha),
                  0);
        EXPECT_EQ(painterReadPixel(target.get(), 0, 0), c.expected);
    }
}

// Over a paged mask across page borders, with the source offset: each pixel takes the source
// pixel at the same offset, and source pixels outside the source read as its fill value.
TEST_F(PainterCopyTest, OverWalksPagedTargetsAndReadsTheSourceFillOutsideTheSource)
{
    const unsigned char zero = 0;
    aw::Reference<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
    const unsigned char half = 128;
    ASSERT_EQ(mask->fillTile3D(0, 0, 0, 300, 300, 1, &half), ilStatusOK);
    // A 4 by 4 source whose pixel (x, y) is 10 x + y + 1; its fill 255 (fully covering).
    aw::Reference<ilSPMemoryImg> source(new ilSPMemoryImg(ilSize(4, 4, 1, 1), ilUChar, ilInterleaved));
    std::vector<unsigned char> values(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            values[y * 4 + x] = static_cast<unsigned char>(10 * x + y + 1);
    ASSERT_EQ(source->setTile3D(0, 0, 0, 4, 4, 1, values.data()), ilStatusOK);
    const unsigned char full = 255;
    ASSERT_EQ(source->setFill(ilPixel(ilUChar, 1, &full)), ilStatusOK);

    // Target (126, 126) to (131, 131) from source (-1, -1): a border of fill around the source.
    ASSERT_EQ(PainterCopy::sRectCopy(mask.get(), 126, 126, 6, 6, source.get(), -1, -1, PainterCopy::eOne,
                                     PainterCopy::eOneMinusSourceAlpha),
              0);
    std::vector<unsigned char> out(36);
    ASSERT_EQ(mask->getTile3D(126, 126, 0, 6, 6, 1, out.data()), ilStatusOK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const int sx = x - 1, sy = y - 1;
            const unsigned s = sx >= 0 && sx < 4 && sy >= 0 && sy < 4 ? values[sy * 4 + sx] : 255u;
            EXPECT_EQ(out[y * 6 + x], std::min(255u, s + (128u * (256 - s) >> 8))) << x << ", " << y;
        }
    EXPECT_EQ(painterReadPixel(mask.get(), 125, 125) & 0xff, 128u) << "outside the rectangle";
}

// The replace copies every pixel, colour and alpha as they are; a memory target is clipped to
// its extent; pairs the filters never use are refused.
TEST_F(PainterCopyTest, ReplaceCopiesEveryPixelAndOtherPairsAreRefused)
{
    const std::uint32_t clear = 0;
    aw::Reference<ilSmartImage> paged(new ilSmartImage(ilPixel(ilUChar, 4, &clear)));
    const std::uint32_t pixels[4] = {painterWord(1, 2, 3, 4), 0x00ffffffu, painterWord(200, 0, 0, 255), 0};
    ASSERT_EQ(paged->setTile3D(0, 0, 0, 2, 2, 1, const_cast<std::uint32_t*>(pixels)), ilStatusOK);
    aw::Reference<ilSPMemoryImg> target(new ilSPMemoryImg(ilSize(2, 2, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t white = 0xffffffffu;
    ASSERT_EQ(target->fillTile3D(0, 0, 0, 2, 2, 1, &white), ilStatusOK);

    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 2, 2, paged.get(), 0, 0, PainterCopy::eOne, PainterCopy::eZero), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(painterReadPixel(target.get(), i % 2, i / 2), pixels[i]) << i;
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 1, 1, 50, 50, paged.get(), 0, 0, PainterCopy::eOne,
                                     PainterCopy::eOneMinusSourceAlpha),
              0)
        << "clipped to the 2 by 2 target";
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 0, 5, paged.get(), 0, 0, PainterCopy::eOne, PainterCopy::eZero), 0)
        << "an empty rectangle is done";
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 2, 2, paged.get(), 0, 0, 6, 7), -1);
    EXPECT_EQ(PainterCopy::sRectCopy(target.get(), 0, 0, 2, 2, nullptr, 0, 0, PainterCopy::eOne, PainterCopy::eZero), -1);
}

// Once the engine installs its painter, both filters composite through it: the colour
// adjustment copies its result over the whole image with (1, 0), the edge smoothing lays its
// edge image over the tile of the mask with (1, 7).
TEST_F(PainterCopyTest, FiltersCompositeThroughTheInstalledPainter)
{
    PainterInstalled installed(&painterRecordingCopy);
    painterLastCall = PainterCall();

    ilColorAdjustImg image(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved);
    ColorAdjustParm parm;
    parm.SetAdjustType(ColorAdjustParm::eInvert);
    aw::Reference<ImageAnalysisData> analysis;
    image.ColorAdjust(&parm, analysis);
    ASSERT_EQ(painterLastCall.calls, 1);
    EXPECT_EQ(painterLastCall.target, &image);
    EXPECT_EQ(painterLastCall.sourceFactor, PainterCopy::eOne);
    EXPECT_EQ(painterLastCall.destinationFactor, PainterCopy::eZero);
    EXPECT_EQ(painterLastCall.w, 3);
    EXPECT_EQ(painterLastCall.h, 2);
    EXPECT_TRUE(painterLastCall.pagedSource);

    const unsigned char zero = 0;
    aw::Reference<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 1, &zero)));
    {
        CachedSmartImage cache(mask.get(), 0, 0);
        cache.AntiAliasEdges(128, ilTile(5, 6, 0, 20, 30, 1));
    }
    ASSERT_EQ(painterLastCall.calls, 2);
    EXPECT_EQ(painterLastCall.target, mask.get());
    EXPECT_EQ(painterLastCall.sourceFactor, PainterCopy::eOne);
    EXPECT_EQ(painterLastCall.destinationFactor, PainterCopy::eOneMinusSourceAlpha);
    EXPECT_EQ(painterLastCall.x, 5);
    EXPECT_EQ(painterLastCall.y, 6);
    EXPECT_EQ(painterLastCall.w, 20);
    EXPECT_EQ(painterLastCall.h, 30);
    EXPECT_EQ(painterLastCall.sx, 5);
    EXPECT_EQ(painterLastCall.sy, 6);
}
