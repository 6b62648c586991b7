// Composition of pane pictures: colour fills, drawing and tiling, pixel by pixel.

#include "awUIImageUtil.h"
#include "ImageBlender.h"
#include "awUIColor.h"
#include "awUIRectangle.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the whole picture as one 32-bit word per pixel, row by row, so pixel (x, y) is at y *
// width + x. The image must have a memory image, since memImg() is used unchecked.
std::vector<std::uint32_t> pixelsOf(awUI::Image& image)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(image.width()) * image.height());
    EXPECT_EQ(image.memImg()->getTile3D(0, 0, 0, image.width(), image.height(), 1, pixels.data()), 0);
    return pixels;
}

void fillAll(awUI::Image& image, std::uint32_t value)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(image.width()) * image.height(), value);
    // ASSERT needs a function that returns void and leaves only this function: after a failure the
    // calling test still runs on.
    ASSERT_EQ(image.memImg()->setTile3D(0, 0, 0, image.width(), image.height(), 1, pixels.data()), 0);
}

// An opaque tile whose every pixel tells its own position.
aw::Reference<awUI::Image> positionTile(int w, int h)
{
    // The low byte is x and the next one is y, so (3, 2) holds 0xFF000203. This stays unambiguous
    // for sides up to 256. The top byte is alpha, so pixel (0, 0) also differs from a cleared
    // target.
    aw::Reference<awUI::Image> tile = awUI::awUIImageUtil::create(w, h, nullptr);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x));
    EXPECT_EQ(tile->memImg()->setTile3D(0, 0, 0, w, h, 1, pixels.data()), 0);
    return tile;
}

} // namespace

TEST(awUIImageUtil, CreateMakesRGBAImagesOwnedOrOverCallerMemory)
{
    aw::Reference<awUI::Image> own = awUI::awUIImageUtil::create(5, 3, nullptr);
    EXPECT_EQ(own->width(), 5);
    EXPECT_EQ(own->height(), 3);
    EXPECT_EQ(own->scaleFactor(), 1.0f);

    // The image draws straight into this memory, so the vector is declared first and outlives it.
    std::vector<std::uint32_t> buffer(4, 0);
    aw::Reference<awUI::Image> over = awUI::awUIImageUtil::create(2, 2, reinterpret_cast<unsigned char*>(buffer.data()));
    aw::Reference<awUI::Color> red = awUI::Color::fromRGBA(255, 0, 0, 255);
    awUI::awUIImageUtil::fillColor(over.get(), red.get(), true);
    // Red is the lowest byte and alpha the highest when a pixel is read as a little-endian word.
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(4, 0xFF0000FFu));

    // An image without a memory image reports -1 for both sides, so callers must not use its size
    // unchecked.
    awUI::Image none(nullptr, 2.0f);
    EXPECT_EQ(none.width(), -1);
    EXPECT_EQ(none.height(), -1);
    // Nothing to draw into or from: no effect, no failure.
    EXPECT_TRUE(awUI::awUIImageUtil::fillColor(&none, red.get(), true));
    EXPECT_TRUE(awUI::awUIImageUtil::drawImage(own.get(), &none, 0, 0));
    EXPECT_TRUE(awUI::awUIImageUtil::fillImage(own.get(), &none, awUI::Rectangle(0, 0, 5, 3)));
}

TEST(awUIImageUtil, FillColorWritesTheColoursBytesOrComposites)
{
    aw::Reference<awUI::Image> image = awUI::awUIImageUtil::create(6, 4, nullptr);
    fillAll(*image, 0);
    aw::Reference<awUI::Color> orange = awUI::Color::fromRGBA(255, 128, 0, 255);
    // Half-pixel values round up: (0.6, 0.5, 2.4, 1.5) covers x 1 to 2, y 1 to 2.
    awUI::awUIImageUtil::fillColor(image.get(), orange.get(), awUI::Rectangle(0.6, 0.5, 2.4, 1.5), true);
    const std::vector<std::uint32_t> pixels = pixelsOf(*image);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The size is rounded by itself, not the far edge: a height of 1.5 becomes 2 rows from
            // y = 1. Rounding the edge 0.5 + 1.5 = 2 instead would leave only one row.
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            unsigned char bytes[4];
            // Copied out as bytes, so this checks the order red, green, blue, alpha in memory
            // whatever the machine's byte order.
            std::memcpy(bytes, &pixels[y * 6 + x], 4);
            if (inside) {
                EXPECT_EQ(bytes[0], 255);
                EXPECT_EQ(bytes[1], 128);
                EXPECT_EQ(bytes[2], 0);
                EXPECT_EQ(bytes[3], 255);
            } else {
                EXPECT_EQ(pixels[y * 6 + x], 0u);
            }
        }

    // Alpha 128 without replace: composited over opaque blue, not written as it is.
    fillAll(*image, 0xFFFF0000u);
    aw::Reference<awUI::Color> half = awUI::Color::fromRGBA(128, 64, 0, 128);
    awUI::awUIImageUtil::fillColor(image.get(), half.get(), false);
    unsigned char over[4];
    std::memcpy(over, &pixelsOf(*image)[0], 4);
    // The colour counts as already multiplied by its alpha: red stays 128 and is not scaled down
    // to 64. Blue keeps the uncovered share, 255 * (255 - 128) / 255 = 127, and alpha adds up to
    // 128 + 127 = 255.
    EXPECT_EQ(over[0], 128);
    EXPECT_EQ(over[1], 64);
    // One step of tolerance for how the blender rounds the product.
    EXPECT_NEAR(over[2], 127, 1);
    EXPECT_EQ(over[3], 255);
    // With replace the same colour is written as it is.
    awUI::awUIImageUtil::fillColor(image.get(), half.get(), true);
    // From the top: alpha 0x80, blue 0, green 0x40, red 0x80. Nothing of the blue underneath is
    // left.
    EXPECT_EQ(pixelsOf(*image)[0], 0x80004080u);
}

TEST(awUIImageUtil, FillImageTilesFromTheRectanglesOrigin)
{
    aw::Reference<awUI::Image> tile = positionTile(16, 16);
    aw::Reference<awUI::Image> target = awUI::awUIImageUtil::create(40, 30, nullptr);
    fillAll(*target, 0);
    // 30 x 20 from (2, 3): pieces (0, 0, 16, 16), (0, 16, 16, 4), (16, 0, 14, 16), (16, 16, 14, 4).
    awUI::awUIImageUtil::fillImage(target.get(), tile.get(), awUI::Rectangle(2, 3, 30, 20));
    const std::vector<std::uint32_t> pixels = pixelsOf(*target);
    int mismatches = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 2 && x < 32 && y >= 3 && y < 23;
            // The pattern starts at the rectangle's corner, not at the target's: x = 18 gives (18
            // - 2) % 16 = 0, the first column of the second tile. Tiles over the right and lower
            // edges are cut off.
            const std::uint32_t expected =
                inside ? 0xFF000000u | static_cast<std::uint32_t>((y - 3) % 16) << 8 | static_cast<std::uint32_t>((x - 2) % 16)
                       : 0u;
            // Mismatches are all counted but only the first four are printed, so that a shifted
            // pattern does not flood the output with hundreds of lines.
            if (pixels[y * 40 + x] != expected && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixels[y * 40 + x] << " not "
                              << expected;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(awUIImageUtil, TilesWithoutPixelsDrawNothing)
{
    aw::Reference<awUI::Image> target = awUI::awUIImageUtil::create(8, 8, nullptr);
    // A background that is neither zero nor opaque, so that stray writes of cleared pixels would
    // show up too.
    fillAll(*target, 0x11223344u);
    // Repeating a tile 0 wide never gets across a width of 8, so both overloads below have to
    // return instead of stepping on.
    aw::Reference<ilSPMemoryImg> empty(new ilSPMemoryImg(ilSize(0, 0, 1, 4), ilUChar, ilInterleaved));
    aw::Reference<ImageBlender> blender(new ImageBlender(target->memImg()));
    EXPECT_TRUE(awUI::awUIImageUtil::fillImage(blender.get(), awUI::Rectangle(0, 0, 8, 8), empty.get()));
    EXPECT_TRUE(awUI::awUIImageUtil::fillImage(target->memImg(), empty.get(), awUI::Rectangle(0, 0, 8, 8), true));
    // And an empty rectangle with a real tile.
    aw::Reference<awUI::Image> tile = positionTile(4, 4);
    EXPECT_TRUE(awUI::awUIImageUtil::fillImage(target.get(), tile.get(), awUI::Rectangle(0, 0, 0, 8)));
    EXPECT_EQ(pixelsOf(*target), std::vector<std::uint32_t>(64, 0x11223344u));
}

TEST(awUIImageUtil, DrawImageWholeAndInPart)
{
    aw::Reference<awUI::Image> source = positionTile(4, 4);
    aw::Reference<awUI::Image> target = awUI::awUIImageUtil::create(8, 8, nullptr);
    fillAll(*target, 0);
    awUI::awUIImageUtil::drawImage(target.get(), source.get(), 3, 2);
    std::vector<std::uint32_t> pixels = pixelsOf(*target);
    EXPECT_EQ(pixels[2 * 8 + 3], 0xFF000000u);
    // Placed at (3, 2), the tile's last pixel (3, 3) lands on (6, 5). The two checks after this
    // look just outside, left of the tile and below it.
    EXPECT_EQ(pixels[5 * 8 + 6], 0xFF000303u);
    EXPECT_EQ(pixels[2 * 8 + 2], 0u);
    EXPECT_EQ(pixels[6 * 8 + 3], 0u);

    // The part (1.7, 2, 2, 1) of a source placed at (0, 0): only source pixels (1..2, 2).
    fillAll(*target, 0);
    aw::Reference<ImageBlender> blender(new ImageBlender(target->memImg()));
    // The part's origin is cut down, 1.7 to 1, and not rounded as in fillColor; rounding would
    // take columns 2 and 3. The part also keeps its place within the source: pixel (1, 2) lands on
    // (1, 2), not on the target's corner.
    awUI::awUIImageUtil::drawImage(blender.get(), source->memImg(), 0, 0, awUI::Rectangle(1.7, 2, 2, 1));
    pixels = pixelsOf(*target);
    int drawn = 0;
    // Source pixels are opaque and so never zero, which makes any nonzero pixel a drawn one.
    for (std::uint32_t p : pixels)
        drawn += p != 0;
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(pixels[2 * 8 + 1], 0xFF000201u);
    EXPECT_EQ(pixels[2 * 8 + 2], 0xFF000202u);
}
