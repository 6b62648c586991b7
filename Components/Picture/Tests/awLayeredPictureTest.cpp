// The layered picture: which pixels count as a layer's content, that copies share images rather
// than duplicate them, and which layers a format without masks and stencils stores.

#include "awLayeredPicture.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Table-driven checks of picture layers, whole pictures and read limits, run on real in-memory and
// paged images with no engine behind them. pagedWithBlock makes the sparse images for the bounds
// and sharing tests, and sameTile compares rectangles by x, y, nx and ny, leaving the depth fields
// out. The sharing test measures reference counts before, during and after a copy, so its steps
// must keep their order. The limits test builds its own limit objects and leaves the process-wide
// ones alone.
bool sameTile(const ilTile& a, const ilTile& b)
{
    return a.x == b.x && a.y == b.y && a.nx == b.nx && a.ny == b.ny;
}

// Paints one solid block into an otherwise clear paged image. The write is checked with EXPECT_EQ
// because gtest's ASSERT macros need a function that returns void.
aw::Reference<ilSmartImage> pagedWithBlock(const ilTile& block, std::uint32_t colour)
{
    const std::uint32_t clear = 0;
    aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4, &clear)));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(block.nx) * block.ny, colour);
    EXPECT_EQ(image->setTile3D(block.x, block.y, 0, block.nx, block.ny, 1, pixels.data()), ilStatusOK);
    image->ForceShrinkAttempt(true);
    return image;
}

TEST(awPictureLayer, ContentBoundsFollowWhatTheImageHolds)
{
    // Unequal sides, an offset origin and a negative y make a result fail if it drops the offset,
    // swaps the axes or clamps at zero.
    const ilTile block(300, -40, 0, 13, 7, 1);
    const struct {
        const char* name;
        aw::Reference<ilImage> pixels;
        ilTile bounds;
    } cases[] = {
        {"no pixels", nullptr, ilTile(0, 0, 0, 0, 0, 1)},
        {"an image in memory is content whole",
         aw::Reference<ilImage>(new ilSPMemoryImg(ilSize(9, 5, 1, 4), ilUChar, ilInterleaved)),
         ilTile(0, 0, 0, 9, 5, 1)},
        {"a paged image holds only what was painted, away from the origin", pagedWithBlock(block, 0xFF0000FFu),
         block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awPictureLayer layer;
        layer.pixels = c.pixels;
        const ilTile got = layer.contentBounds();
        EXPECT_TRUE(sameTile(got, c.bounds)) << got.x << ", " << got.y << ", " << got.nx << ", " << got.ny;
    }
}

TEST(awLayeredPicture, CopiesShareTheLayersImages)
{
    awLayeredPicture picture;
    picture.width = 64;
    picture.height = 32;
    picture.layers.resize(1);
    aw::Reference<ilSmartImage> image = pagedWithBlock(ilTile(0, 0, 0, 4, 4, 1), 0x11223344u);
    picture.layers[0].pixels = image;
    // Read once the layer holds its reference, so the baseline counts both the local handle and
    // the layer; the copy must then add exactly one.
    const int held = image->getRefCount();

    awLayeredPicture copy = picture;
    EXPECT_EQ(copy.layers[0].pixels.get(), image.get());
    EXPECT_EQ(image->getRefCount(), held + 1);
    // A change through the copy is a change of the one image both hold.
    std::uint32_t red = 0xFF0000FFu;
    ASSERT_EQ(copy.layers[0].pixels->setTile3D(1, 1, 0, 1, 1, 1, &red), ilStatusOK);
    std::uint32_t seen = 0;
    ASSERT_EQ(picture.layers[0].pixels->getTile3D(1, 1, 0, 1, 1, 1, &seen), ilStatusOK);
    EXPECT_EQ(seen, red);

    // Assigning an empty picture releases the copy's layer, which must bring the count back to the
    // baseline.
    copy = awLayeredPicture();
    EXPECT_EQ(image->getRefCount(), held);
}

TEST(awLayeredPicture, OrdinaryLayersPassOverMasksAndStencils)
{
    using Kind = awPictureLayerKind;
    const struct {
        const char* name;
        std::vector<Kind> kinds;
        // Expected positions in the full layer list, not ranks among the ordinary layers: the
        // second ordinary layer of the mixed row is 3, not 1.
        std::vector<std::size_t> ordinary;
    } cases[] = {
        {"none", {}, {}},
        {"ordinary only", {Kind::eOrdinary, Kind::eOrdinary}, {0, 1}},
        {"runs above their owners",
         {Kind::eOrdinary, Kind::eMask, Kind::eStencil, Kind::eOrdinary, Kind::eStencil},
         {0, 3}},
        {"masks only", {Kind::eMask, Kind::eStencil}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awLayeredPicture picture;
        for (Kind kind : c.kinds) {
            picture.layers.emplace_back();
            picture.layers.back().kind = kind;
        }
        EXPECT_EQ(picture.ordinaryLayers(), c.ordinary);
    }
}

} // namespace

namespace {

TEST(awPictureReadLimits, DefaultsAreTheEnginesDefaultLimitsAndACheckReplacesThem)
{
    // Edges of the defaults: 6400 x 6400 is exactly 40960000 and passes, while 6401 x 6400 is
    // 40966400 and fails on area with both sides well under 30000. A width of 2^32 would turn into
    // 0 if it were narrowed before the range check.
    const struct {
        std::int64_t width, height;
        bool byDefault;
    } cases[] = {
        {1, 1, true},          {30000, 1, true},     {30001, 1, false},     {6400, 6400, true},
        {6401, 6400, false},   {0, 10, false},       {10, -1, false},       {std::int64_t(1) << 32, 1, false},
    };
    awPictureReadLimits defaults;
    awPictureReadLimits small;
    small.canvasCheck = [](std::int32_t w, std::int32_t h) { return w <= 8 && h <= 8; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(defaults.acceptsCanvas(c.width, c.height), c.byDefault);
        EXPECT_EQ(small.acceptsCanvas(c.width, c.height), c.byDefault && c.width <= 8 && c.height <= 8);
    }
    EXPECT_EQ(defaults.space(), ~std::uint64_t(0));
}

} // namespace
