// Scaled, rotated and triangle-mapped reads of the paged image: the scale and rotation state,
// the transform geometry, the filter choice, reads into paged images and buffers, and
// thumbnails.

#include "PageStorageTestSupport.h"
#include "ResampleFilter.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The image comes back without an owner, so each caller hands it at once to an aw::Reference,
// which releases it at the end of its scope.
ilSmartImage* scaleNewLayer(std::uint32_t fill = 0) { return new ilSmartImage(ilPixel(ilUChar, 4, &fill)); }

std::vector<std::uint32_t> scaleRead(ilImage* image, const ilTile& t)
{
    // The preset value makes a pixel that the read leaves alone stand out in a comparison instead
    // of passing for a clear one.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny, 0xdeadbeefu);
    EXPECT_EQ(image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    return pixels;
}

std::vector<std::uint32_t> scaleWriteNoise(ilImage* image, const ilTile& t, std::uint32_t seed)
{
    // A generator seeded by the caller gives the same noise on every run, and noise shows a shift
    // by a single pixel that a flat colour would hide.
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny);
    for (auto& p : pixels)
        p = random();
    EXPECT_EQ(image->setTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    return pixels;
}

using ilSmartImageScaleTest = PageStorageTest;

} // namespace

TEST_F(ilSmartImageScaleTest, AnglesComeIntoOneTurn)
{
    aw::Reference<ilSmartImage> image(scaleNewLayer());
    // Whole turns are taken off or added: 370 - 360 = 10 and -30 + 360 = 330. The ends differ by
    // sign, as 720 stops at 360 while -720 goes to 0. An angle as small as 0.0005 becomes 0, and
    // so does infinity.
    const struct {
        float in, stored;
    } cases[] = {{370.0f, 10.0f}, {-30.0f, 330.0f}, {0.0005f, 0.0f}, {360.0f, 360.0f}, {720.0f, 360.0f},
                 {-720.0f, 0.0f}, {1e30f, -1.0f}, {std::numeric_limits<float>::infinity(), 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        image->SetScaleAndRotation(2.0f, 3.0f, c.in, 4.0f, 5.0f);
        const ilSmartImage::ScaleRotateInfo& info = image->GetScaleRotateInfo();
        // A negative expected value marks an input such as 1e30, whose remainder is not worth
        // pinning down; only the range of 0 to 360 is tested for it.
        if (c.stored >= 0.0f) {
            EXPECT_EQ(info.angle, c.stored);
        }
        EXPECT_GE(info.angle, 0.0f);
        EXPECT_LE(info.angle, 360.0f);
        EXPECT_EQ(info.scaleX, 2.0f);
        EXPECT_EQ(info.pivotY, 5.0f);
    }
    EXPECT_EQ(image->SetMinifyScaleMode(2), 2u);
    EXPECT_EQ(image->GetScaleRotateInfo().minifyFilter, 2);
}

TEST_F(ilSmartImageScaleTest, TransformsScaleAboutTheOriginAndTurnAboutTheScaledPivot)
{
    aw::Reference<ilSmartImage> image(scaleNewLayer());
    // Halving moves the corner as well as the size: (10, 20) goes to (5, 10) and 100 by 50 becomes
    // 50 by 25, because the fixed point is the origin and not the rectangle's corner.
    image->SetScaleAndRotation(0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
    int w = 0, h = 0, x = 0, y = 0;
    image->getTargetSizeAndOffset(10, 20, 100, 50, w, h, x, y);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 10);

    // The pivot is given in unscaled units. The point (11, 0) scales to (22, 0) and the pivot (10,
    // 0) to (20, 0); the remaining (2, 0) turned by 90 degrees is (0, 2), which lands on (20, 2).
    image->SetScaleAndRotation(2.0f, 2.0f, 90.0f, 10.0f, 0.0f);
    const ilXYstruct<float> p = image->transformPoint({11.0f, 0.0f});
    // The comparison has a tolerance because the sine and cosine of 90 degrees worked out in
    // floating point need not be exactly 1 and 0.
    EXPECT_NEAR(p.x, 20.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);

    image->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    const auto triangles = image->getTransformTriangles(0, 0, 10, 10);
    ASSERT_EQ(triangles.size(), 2);
    // The quad starts one pixel before the 10 by 10 rectangle, at -1, and ends at 10. Its two
    // triangles share the diagonal from (-1, -1) to (10, 10), so they cover it without a gap.
    const float corners[6][2] = {{-1, -1}, {10, -1}, {10, 10}, {10, 10}, {-1, 10}, {-1, -1}};
    for (int k = 0; k < 6; ++k) {
        // k / 3 picks the triangle and k % 3 its corner. With scale 1 and no turn, u, v and x, y
        // must agree at every corner.
        const ResampleVertex& v = triangles[k / 3].v[k % 3];
        SCOPED_TRACE(k);
        EXPECT_EQ(v.u, corners[k][0]);
        EXPECT_EQ(v.v, corners[k][1]);
        EXPECT_EQ(v.x, corners[k][0]);
        EXPECT_EQ(v.y, corners[k][1]);
        EXPECT_EQ(v.w, 1.0);
    }
}

TEST_F(ilSmartImageScaleTest, EnlargingOnEitherAxisPicksTheMagnifyFilter)
{
    aw::Reference<ilSmartImage> image(scaleNewLayer());
    image->SetMinifyScaleMode(0);
    image->SetMagnifyScaleMode(2);
    // One axis above 1 is enough for the magnify mode, even when the other shrinks (0.5 by 3).
    // Exactly 1 by 1 counts as minifying, so mode 0 wins over magnify mode 2 there. The unknown
    // mode 7 falls back to nearest.
    const struct {
        float sx, sy;
        unsigned minify, magnify;
        EResampleFilterType type;
    } cases[] = {
        {1.0f, 1.0f, 0, 2, eNearest}, {1.5f, 1.0f, 0, 2, eBicubic}, {0.5f, 3.0f, 1, 2, eBicubic},
        {0.5f, 0.5f, 1, 2, eBilinear}, {0.5f, 0.5f, 7, 2, eNearest}, {2.0f, 2.0f, 1, 1, eBilinear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        image->SetScaleFactors(c.sx, c.sy);
        image->SetMinifyScaleMode(c.minify);
        image->SetMagnifyScaleMode(c.magnify);
        // The filter is chosen from the factors and modes held by the image at this moment, so all
        // three setters have to run first.
        aw::Reference<ResampleFilter> filter = image->createResampleFilter();
        EXPECT_EQ(filter->type(), c.type);
        EXPECT_EQ(filter->wrapMode(), ResampleFilter::eClampToEdge);
    }
}

TEST_F(ilSmartImageScaleTest, AnUnscaledReadCopiesTheLayer)
{
    aw::Reference<ilSmartImage> layer(scaleNewLayer());
    // 300 by 200 pixels lie over three columns and two rows of 128-pixel pages, so the copy has to
    // cross page borders both ways.
    const ilTile rect(0, 0, 0, 300, 200, 1);
    const auto pixels = scaleWriteNoise(layer.get(), rect, 1);
    aw::Reference<ilSmartImage> target(scaleNewLayer());
    layer->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(layer->getScaleImage(0, 0, 300, 200, target.get()), ilStatusOK);
    EXPECT_EQ(scaleRead(target.get(), rect), pixels);

    // A missing target is an error, but a source only half a pixel wide is not: the call succeeds
    // and leaves the target with empty bounds.
    EXPECT_EQ(layer->getScaleImage(0, 0, 300, 200, nullptr), ilStatusNoTarget);
    aw::Reference<ilSmartImage> untouched(scaleNewLayer());
    EXPECT_EQ(layer->getScaleImage(0, 0, 0.5f, 200, untouched.get()), ilStatusOK);
    EXPECT_EQ(untouched->getBounds().nx, 0);
}

// A source rectangle reaching past the layer's bounds used to be capped at the bounds' size
// only, so the pixel reader ran past its tiles. It is cut to the bounds now: outside them the
// filter reads 0, and a rectangle wholly outside draws nothing.
TEST_F(ilSmartImageScaleTest, ReadsBeyondTheBoundsStayInsideTheLayer)
{
    aw::Reference<ilSmartImage> layer(scaleNewLayer());
    const ilTile rect(100, 100, 0, 200, 150, 1);
    const auto pixels = scaleWriteNoise(layer.get(), rect, 2);
    layer->SetScaleAndRotation(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    // Point sampling: the interpolated positions land within rounding of the texel centres, which
    // the bilinear filter would turn into a 2/256 share of the neighbour.
    layer->SetMinifyScaleMode(0);

    aw::Reference<ilSmartImage> outside(scaleNewLayer());
    // The layer ends at (300, 250), so nothing of this rectangle overlaps it. The call still
    // reports success and the target never gains bounds.
    ASSERT_EQ(layer->getScaleImage(1000, 1000, 300, 300, outside.get()), ilStatusOK);
    EXPECT_EQ(outside->getBounds().nx, 0);

    aw::Reference<ilSmartImage> across(scaleNewLayer());
    // Starts inside the bounds and reaches past their end.
    ASSERT_EQ(layer->getScaleImage(150, 130, 400, 300, across.get()), ilStatusOK);
    const auto got = scaleRead(across.get(), ilTile(0, 0, 0, 400, 300, 1));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            // Target pixel (0, 0) shows source pixel (150, 130), which is entry 30 * 200 + 50 of
            // the noise. Layer pixels therefore fill the target up to x 149 and y 119, and the
            // rest must read 0.
            const int sx = x + 150, sy = y + 130;
            const bool inside = sx >= 100 && sx < 300 && sy >= 100 && sy < 250;
            ASSERT_EQ(got[static_cast<std::size_t>(y) * 400 + x],
                      inside ? pixels[static_cast<std::size_t>(sy - 100) * 200 + (sx - 100)] : 0u)
                << x << "," << y;
        }
}

TEST_F(ilSmartImageScaleTest, ScaledTilesStayInsideTheirBuffer)
{
    aw::Reference<ilSmartImage> layer(scaleNewLayer());
    const std::uint32_t colour = 0xff204080u;
    ASSERT_EQ(layer->fillTile3D(0, 0, 0, 500, 300, 1, &colour), ilStatusOK);
    layer->SetScaleAndRotation(0.3f, 0.3f, 25.0f, 250.0f, 150.0f);
    constexpr std::uint32_t kGuard = 0x5a5a5a5au;
    // The layer scales to 150 by 90, and turned by 25 degrees it needs about 174 by 145, so this
    // buffer holds it with a few pixels to spare.
    const int w = 181, h = 151;
    // The 64 extra words are split into 32 before the pixels and 32 after them; a write past
    // either end changes a guard word.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(w) * h + 64, kGuard);
    auto* pixels = reinterpret_cast<unsigned char*>(buffer.data() + 32);
    EXPECT_EQ(layer->getScaleTile(0, 0, 500, 300, nullptr, w, h), ilStatusNoTarget);
    ASSERT_EQ(layer->getScaleTile(0, 0, 500, 300, pixels, w, h), ilStatusOK);
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(buffer[static_cast<std::size_t>(i)], kGuard);
        ASSERT_EQ(buffer[buffer.size() - 1 - static_cast<std::size_t>(i)], kGuard);
    }
    // The middle of the turned layer is its colour.
    int x = 0, y = 0, tw = 0, th = 0;
    // The target size is needed only to find the middle. The offsets are not added to the index,
    // since the buffer starts at the corner of the target rectangle.
    layer->getTargetSizeAndOffset(0, 0, 500, 300, tw, th, x, y);
    ASSERT_LT(tw / 2, w);
    EXPECT_EQ(buffer[32 + static_cast<std::size_t>(th / 2) * w + tw / 2], colour);
}

TEST_F(ilSmartImageScaleTest, ThumbnailsFitTheWholeImageAndKeepThinLines)
{
    aw::Reference<ilSmartImage> layer(scaleNewLayer());
    const std::uint32_t colour = 0xff336699u;
    ASSERT_EQ(layer->fillTile3D(0, 0, 0, 1000, 800, 1, &colour), ilStatusOK);
    ASSERT_EQ(layer->getXsize(), 1000);
    ilSPMemoryImg thumbnail(ilSize(100, 100, 1, 4), ilUChar, ilInterleaved);
    // The marker differs from both the colour and the clear value 0, so a row that was skipped can
    // be told from one that was drawn clear.
    const std::uint32_t marker = 0x01010101u;
    ASSERT_EQ(thumbnail.fillTile3D(0, 0, 0, 100, 100, 1, &marker), ilStatusOK);
    layer->CalculateThumbnail(&thumbnail);
    auto pixels = scaleRead(&thumbnail, ilTile(0, 0, 0, 100, 100, 1));
    EXPECT_EQ(pixels[50 * 100 + 50], colour);
    EXPECT_EQ(pixels[79 * 100 + 99], colour);
    // 800 rows at 100 / 1000 fill 80 rows; the rows above keep what the buffer held.
    EXPECT_EQ(pixels[80 * 100 + 50], marker);

    // A one-pixel line in a clear layer, across and up: every row or column of the thumbnail
    // it passes through shows it at its full strength.
    const std::uint32_t ink = 0xff000000u;
    for (const bool across : {true, false}) {
        aw::Reference<ilSmartImage> lines(scaleNewLayer());
        // Two faint corners give the image its 1000 by 800.
        const std::uint32_t faint = 0x01010101u;
        ASSERT_EQ(lines->fillTile3D(0, 0, 0, 1, 1, 1, &faint), ilStatusOK);
        ASSERT_EQ(lines->fillTile3D(999, 799, 0, 1, 1, 1, &faint), ilStatusOK);
        ASSERT_EQ(lines->getXsize(), 1000);
        ASSERT_EQ(lines->getYsize(), 800);
        // At one tenth of the size, row 437 falls into thumbnail row 43 and column 613 into
        // thumbnail column 61. Plain averaging would leave the line about a tenth of its strength.
        ASSERT_EQ(across ? lines->fillTile3D(0, 437, 0, 1000, 1, 1, &ink) : lines->fillTile3D(613, 0, 0, 1, 800, 1, &ink),
                  ilStatusOK);
        ASSERT_EQ(thumbnail.fillTile3D(0, 0, 0, 100, 100, 1, &marker), ilStatusOK);
        lines->CalculateThumbnail(&thumbnail);
        pixels = scaleRead(&thumbnail, ilTile(0, 0, 0, 100, 100, 1));
        // The horizontal line crosses all 100 columns, but the vertical one only the 80 rows that
        // the image fills.
        for (int i = 0; i < (across ? 100 : 80); ++i)
            EXPECT_EQ(across ? pixels[43 * 100 + i] : pixels[i * 100 + 61], ink) << (across ? "column " : "row ") << i;
        // Away from the line the thumbnail holds 0 and not the marker: clear parts of the image
        // overwrite what the buffer held.
        EXPECT_EQ(pixels[10 * 100 + 10], 0u);
    }

    // A thumbnail larger than the image is the bilinear enlargement.
    aw::Reference<ilSmartImage> small(scaleNewLayer());
    ASSERT_EQ(small->fillTile3D(0, 0, 0, 40, 20, 1, &colour), ilStatusOK);
    small->CalculateThumbnail(&thumbnail);
    // The smaller of 100 / 40 = 2.5 and 100 / 20 = 5 is used, so the image fits on both axes. The
    // call leaves this scale in the image's own state, where a later scaled read would find it.
    EXPECT_EQ(small->GetScaleRotateInfo().scaleX, 2.5f);
    EXPECT_EQ(small->GetScaleRotateInfo().minifyFilter, 1);
    // The drawn part is 100 by 50, so column 50 of row 20 lies well inside it.
    EXPECT_EQ(scaleRead(&thumbnail, ilTile(0, 0, 0, 100, 100, 1))[20 * 100 + 50], colour);

    ilSPMemoryImg mask(ilSize(10, 10, 1, 1), ilUChar, ilInterleaved);
    layer->CalculateThumbnail(&mask); // not RGBA: nothing
    layer->CalculateThumbnail(nullptr);
}
