// The fill mask of the smooth flood fill: the coverage rule, colour distances, a soft line
// drawing's rim, the fall-back to the thresholded fill, the blend through the mask (also into
// one-channel images) and a fill that meets pixels it cannot have.

#include "SketchFloodFillOperation.h"

#include "LayerTestSupport.h"
#include "ilPixel.h"
#include "ilSmartImage.h"

#include "awTestImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// A paged image of channels channels (fill 0) holding pixels(x, y) over tile.
aw::Reference<ilSmartImage> floodImage(int channels, const ilTile& tile, const std::function<std::uint32_t(int, int)>& pixels)
{
    aw::Reference<ilSmartImage> image = LayerTestSupport::image(channels);
    LayerTestSupport::writePixels(image.get(), tile, pixels);
    return image;
}

std::uint32_t floodPixelAt(ilImage* image, int x, int y)
{
    std::uint32_t v = 0;
    EXPECT_EQ(image->getTile3D(x, y, 0, 1, 1, 1, &v), ilStatusOK);
    return image->getNumChans() == 1 ? (v & 0xFFu) : v;
}

// A black circle outline of radius 20 about (32, 32), 3 pixels wide with soft edges, on
// transparent (premultiplied: only alpha is non-zero).
std::uint32_t softCircle(int x, int y)
{
    const double d = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
    const double a = std::clamp(2.0 - std::fabs(d - 20.0), 0.0, 1.0);
    return static_cast<std::uint32_t>(std::lround(a * 255.0)) << 24;
}

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

} // namespace

TEST(SketchFloodFillOperation, CoverageFollowsTheSinglePrecisionRule)
{
    // The documented rule, written out independently of how it is computed.
    for (int d = 0; d <= 255; ++d) {
        SCOPED_TRACE(d);
        int want = 0;
        if (d == 0)
            want = 255;
        else if (d <= 48 || (d >= 50 && d <= 94 && d % 2 == 0))
            want = 255 - d;
        else if (d <= 253)
            want = 254 - d;
        else
            want = 1;
        EXPECT_EQ(SketchFloodFillOperation::sCoverage(d, 0), want);
    }
    // Within the tolerance (its edge included) the coverage is full.
    EXPECT_EQ(SketchFloodFillOperation::sCoverage(30, 30), 255);
    EXPECT_EQ(SketchFloodFillOperation::sCoverage(31, 30), 224);
}

TEST(SketchFloodFillOperation, DistanceScalesColourBySeedAlpha)
{
    const struct {
        const char* what;
        std::uint32_t p, s;
        bool byteMode;
        int want;
    } cases[] = {
        {"transparent seed ignores colour", 0x00FF00FFu, 0x00000000u, false, 0},
        {"transparent seed counts alpha", 0x40000000u, 0x00000000u, false, 64},
        {"opaque seed sums the channels", 0xFF102030u, 0xFF000000u, false, 0x10 + 0x20 + 0x30},
        {"sum is cut to 255", 0xFF000000u, 0xFFFFFFFFu, false, 255},
        {"alpha wins when larger", 0x20000000u, 0xFF000001u, false, 0xDF},
        {"half alpha seed halves the sum", 0x80646464u, 0x80000000u, false, static_cast<int>(128.0f * 0.003921569f * 300.0f)},
        {"byte mode compares low bytes", 0xFFFFFF10u, 0x00000030u, true, 0x20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SketchFloodFillOperation::sRawDistance(c.p, c.s, c.byteMode), c.want);
    }
}

TEST(SketchFloodFillOperation, SoftCircleInsideMatchesGoldenMask)
{
    const ilTile canvas(0, 0, 0, 64, 64, 1);
    aw::Reference<ilSmartImage> drawing = floodImage(4, canvas, softCircle);
    SketchFloodFillOperation op(canvas, ilTile(9, 9, 0, 46, 46, 1), 0, 0, false, false, false);
    testing::internal::CaptureStdout();
    op.DoFlood(32, 32, 0.0f, drawing.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(op.WasReverted());
    EXPECT_FALSE(op.IsStopped());

    // The inside is full, the darkest pixels of the line are only visited (coverage 1), and
    // nothing beyond them is filled.
    EXPECT_EQ(op.GetMaskValue(32, 32), 255);
    EXPECT_EQ(op.GetMaskValue(51, 32), 1);
    for (int x = 52; x < 64; ++x)
        EXPECT_EQ(op.GetMaskValue(x, 32), 0) << x;
    EXPECT_EQ(op.GetMaskValue(2, 2), 0);
    // The rim between the inside and the line is partly covered, falling toward the line.
    EXPECT_GT(op.GetMaskValue(50, 32), 1);
    EXPECT_LT(op.GetMaskValue(50, 32), 255);
    EXPECT_GT(op.GetMaskValue(50, 32), op.GetMaskValue(51, 32));

    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t m = op.GetMaskValue(x, y);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 64 + x) * 4];
            p[0] = p[1] = p[2] = m;
            p[3] = 255;
        }
    EXPECT_TRUE(awTest::rgbaMatchesPng(awTest::RgbaView{rgba.data(), 64, 64, 64 * 4, true},
                                       std::string(PAINTCORE_TESTDATA_DIR) + "/flood-soft-circle-mask.png",
                                       "flood-soft-circle-mask"));
}

TEST(SketchFloodFillOperation, BlendTakesTheSeedShareOutOfRimPixels)
{
    // White paper with a grey line from x = 10 on: the line's first pixel is a rim pixel.
    const ilTile canvas(0, 0, 0, 20, 4, 1);
    aw::Reference<ilSmartImage> image =
        floodImage(4, canvas, [](int x, int) { return x < 10 ? kOpaqueWhite : (x == 10 ? 0xFFE0E0E0u : 0xFF000000u); });
    SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
    op.DoFlood(2, 1, 0.0f, image.get());
    // Distance of the grey: 0x1F in each of three channels; 93 is odd, below 96.
    const int m = 254 - 3 * 0x1F;
    ASSERT_EQ(op.GetMaskValue(10, 1), m);
    op.BlendSolidColor(PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, image.get());
    EXPECT_EQ(floodPixelAt(image.get(), 2, 1), 0xFF0000FFu);
    // Each channel: max(0, t - 255 v) + fill v, v = m / 255 in single precision.
    const float v = static_cast<float>(m) * 0.003921569f;
    const auto channel = [v](int t, int fill) {
        const float r = std::max(0.0f, static_cast<float>(t) - 255.0f * v) + static_cast<float>(fill) * v;
        return r > 255.0f ? 255u : static_cast<unsigned>(r);
    };
    const std::uint32_t want = channel(0xE0, 255) | channel(0xE0, 0) << 8 | channel(0xE0, 0) << 16 | channel(0xFF, 255) << 24;
    EXPECT_EQ(floodPixelAt(image.get(), 10, 1), want);
    // Beyond the rim the line keeps its colour.
    EXPECT_EQ(floodPixelAt(image.get(), 12, 1), 0xFF000000u);
}

TEST(SketchFloodFillOperation, RaggedMaskRevertsToThresholdedFill)
{
    // White with isolated black dots, each visited at coverage 1 among full neighbours, and a
    // black bar from x = 48 on.
    const ilTile canvas(0, 0, 0, 64, 64, 1);
    const auto dotted = [](int x, int y) {
        return ((x % 6 == 3 && y % 6 == 3 && x < 45) || x >= 48) ? 0xFF000000u : kOpaqueWhite;
    };
    aw::Reference<ilSmartImage> image = floodImage(4, canvas, dotted);
    SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
    testing::internal::CaptureStdout();
    op.DoFlood(0, 0, 0.0f, image.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reverting to BasicFill!\n");
    EXPECT_TRUE(op.WasReverted());
    // The bar's first column, visited at coverage 1, is beyond the tolerance: the threshold
    // cuts it. The specks are absorbed by the edge smoothing.
    for (const int y : {0, 30, 62})
        EXPECT_EQ(op.GetMaskValue(48, y), 0) << y;
    EXPECT_EQ(op.GetMaskValue(33, 33), 255);
    EXPECT_EQ(op.GetMaskValue(30, 30), 255);

    // A smooth result skips the thresholding unless the test is skipped.
    aw::Reference<ilSmartImage> plain = floodImage(4, canvas, [](int, int) { return kOpaqueWhite; });
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        SketchFloodFillOperation other(canvas, canvas, 0, 0, false, false, skip);
        testing::internal::CaptureStdout();
        other.DoFlood(5, 5, 0.0f, plain.get());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), skip ? "Reverting to BasicFill!\n" : "");
        EXPECT_EQ(other.GetMaskValue(40, 40), 255);
    }
}

TEST(SketchFloodFillOperation, OneChannelTargetBlendsOneByte)
{
    // A mask layer's image: the fill blends the colour's alpha byte into single bytes; words
    // written there would run beyond the page memory.
    const ilTile canvas(0, 0, 0, 300, 260, 1);
    aw::Reference<ilSmartImage> mask =
        floodImage(1, canvas, [](int x, int y) { return (x >= 100 && x < 110 && y < 200) ? 255u : 0u; });
    SketchFloodFillOperation op(canvas, canvas, 0, 0, true, false, false);
    op.DoFlood(20, 20, 0.0f, mask.get());
    op.BlendSolidColor(PaintColor{0.5f, 0.5f, 0.5f, 0.5f}, mask.get());
    EXPECT_EQ(floodPixelAt(mask.get(), 20, 20), 128u);
    EXPECT_EQ(floodPixelAt(mask.get(), 127, 250), 128u);
    EXPECT_EQ(floodPixelAt(mask.get(), 299, 259), 128u);
    EXPECT_EQ(floodPixelAt(mask.get(), 105, 100), 255u);
}

TEST(SketchFloodFillOperation, PixelsBeyondTheStoredRangeStopTheFill)
{
    // A canvas reaching past the pages an image can hold: the run meets a pixel the caches
    // cannot give and the fill stops, blending nothing.
    const ilTile canvas(102300, 0, 0, 400, 10, 1);
    aw::Reference<ilSmartImage> image = floodImage(4, ilTile(102300, 0, 0, 8, 10, 1), [](int, int) { return 0u; });
    SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
    op.DoFlood(102310, 5, 0.0f, image.get());
    EXPECT_TRUE(op.IsStopped());
    op.BlendSolidColor(PaintColor{1.0f, 1.0f, 1.0f, 1.0f}, image.get());
    EXPECT_EQ(floodPixelAt(image.get(), 102310, 5), 0u);
    // The checks of the page cache stand down after such a miss; later tests need them back.
    ilSmartImage::GoingDown = 0;
}

TEST(SketchFloodFillOperation, ContentOffTheCanvasLeavesAllOfItToFill)
{
    // The sampled content lies wholly beyond the canvas (a layer moved away): the seed, moved
    // toward the content, leaves the canvas, and all of the canvas is empty surroundings.
    const ilTile canvas(0, 0, 0, 50, 40, 1);
    aw::Reference<ilSmartImage> image =
        floodImage(4, ilTile(200, 200, 0, 10, 10, 1), [](int, int) { return 0xFF000000u; });
    SketchFloodFillOperation op(canvas, ilTile(200, 200, 0, 10, 10, 1), 0, 0, false, false, false);
    op.DoFlood(10, 10, 0.0f, image.get());
    EXPECT_FALSE(op.IsStopped());
    for (const auto& p : {std::pair{0, 0}, std::pair{49, 39}, std::pair{10, 10}})
        EXPECT_EQ(op.GetMaskValue(p.first, p.second), 255);
    EXPECT_EQ(op.GetMaskValue(50, 20), 0);
    ilTile region;
    op.GetFillBoundingRegion(region);
    EXPECT_EQ(region, canvas);
}

TEST(SketchFloodFillOperation, ToleranceBecomesBytesRoundingHalvesAway)
{
    const ilTile canvas(0, 0, 0, 8, 8, 1);
    aw::Reference<ilSmartImage> image = floodImage(4, canvas, [](int, int) { return kOpaqueWhite; });
    const struct {
        float tolerance;
        int want;
    } cases[] = {{0.0f, 0}, {0.1f, 26}, {0.5f, 128}, {1.0f, 255}, {-0.1f, -26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        SketchFloodFillOperation op(canvas, canvas, 0, 0, false, false, false);
        op.DoFlood(3, 3, c.tolerance, image.get());
        EXPECT_EQ(op.GetTolerance(), c.want);
        EXPECT_EQ(op.GetSeedValue(), kOpaqueWhite);
    }
}
