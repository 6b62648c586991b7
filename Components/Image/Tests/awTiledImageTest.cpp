// The copy-on-write tiled image: tile geometry, reads and writes through the whole-image
// operations, tile kinds and their conversions, sharing between nodes, the pixel reader, and
// what happens when tile memory runs out.

#include "PCoreMemMgr.h"
#include "awImagePixelType.h"
#include "awTiledImageImage.h"
#include "awTiledImagePixelReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace awTiledImage;

namespace {

using TiledTestImage = TypedImage<awImage::Byte4>;

aw::Reference<TiledTestImage> tiledTestMake(const Rect& reserved, std::uint32_t background)
{
    aw::Reference<TiledTestImage> image(new TiledTestImage());
    image->reserve(reserved);
    image->backgroundColor(&background);
    return image;
}

std::int32_t tiledTestKind(const Image& image, int i, int j)
{
    const TileNode* node = image.tileContainer().getTileNode(Pos(i, j));
    return node ? node->tileType() : -1;
}

std::vector<std::uint32_t> tiledTestRead(const Image& image, const Rect& r)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(r.w) * r.h, 0xdeadbeefu);
    GetRect(image, pixels.data(), r);
    return pixels;
}

// Makes every tile memory request fail while it lives (the memory manager is not running in the
// tests, so tile pages come from the limited system allocator).
class TiledTestNoTileMemory {
public:
    TiledTestNoTileMemory() { PCoreMemMgr::setSystemAllocLimitForTest(65535); }
    ~TiledTestNoTileMemory() { PCoreMemMgr::setSystemAllocLimitForTest(0); }
};

} // namespace

TEST(awTiledImage, PixelAndTileSpaceRoundTowardMinusInfinity)
{
    const struct {
        int pixel, tile;
    } points[] = {{0, 0}, {127, 0}, {128, 1}, {-1, -1}, {-128, -1}, {-129, -2}, {-256, -2}, {-257, -3}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.pixel);
        EXPECT_EQ(Image::pixelSpcToTileSpc(Pos(p.pixel, p.pixel)), Pos(p.tile, p.tile));
    }
    const struct {
        Rect pixels, tiles;
    } rects[] = {
        {Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)},
        {Rect(127, 0, 2, 1), Rect(0, 0, 2, 1)},
        {Rect(0, 0, 300, 200), Rect(0, 0, 3, 2)},
        {Rect(-1, -129, 2, 2), Rect(-1, -2, 2, 2)},
    };
    for (const auto& r : rects) {
        SCOPED_TRACE(testing::Message() << r.pixels.x << "," << r.pixels.y << "," << r.pixels.w << "," << r.pixels.h);
        EXPECT_EQ(Image::pixelSpcToTileSpc(r.pixels), r.tiles);
    }
    EXPECT_EQ(intersectRect(Rect(0, 0, 10, 10), Rect(10, 0, 5, 5)), Rect(0, 0, 0, 0));
    EXPECT_EQ(intersectRect(Rect(0, 0, 10, 10), Rect(5, 0, 0, 5)), Rect::Empty);
    EXPECT_EQ(intersectRect(Rect(0, 0, 10, 10), Rect(5, -5, 10, 10)), Rect(5, 0, 5, 5));
    EXPECT_EQ(TileNode::projectOntoDataSpc(Rect(100, 0, 200, 10), Pos(1, 0)), Rect(0, 0, 128, 10));
    EXPECT_EQ(TileNode::projectOntoPixelSpc(Rect(100, 0, 200, 10), Pos(1, 0)), Rect(128, 0, 128, 10));
}

TEST(awTiledImage, ANewImageReadsAsItsBackgroundAndLeavesBufferPartsOutsideItsTiles)
{
    aw::Reference<TypedImage<unsigned char>> mask(new TypedImage<unsigned char>());
    mask->reserve(300, 200);
    const unsigned char seven = 7;
    mask->backgroundColor(&seven);
    EXPECT_EQ(mask->pixelTypeId(), awImage::eUChar);
    EXPECT_EQ(mask->tileContainer().tileRect(), Rect(0, 0, 3, 2));
    // The reserved tiles end at 384 by 256; the buffer beyond them is left as it was.
    std::vector<unsigned char> pixels(400 * 2, 0xee);
    GetRect(*mask, pixels.data(), Rect(0, 100, 400, 2));
    for (int x = 0; x < 400; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixels[static_cast<std::size_t>(x)], x < 384 ? 7 : 0xee);
    }
    TypedPixelReader<unsigned char> reader(mask.get(), Rect(0, 0, 300, 200));
    EXPECT_EQ(reader.getPixel(299, 199), mask->backgroundColor());
    EXPECT_EQ(*reader.getPixel(0, 0), 7);
}

TEST(awTiledImage, SolidWritesMakeCoveredTilesSolidAndPartlyCoveredOnesFilled)
{
    auto image = tiledTestMake(Rect(0, 0, 512, 128), 0x11111111u);
    // Tile 2 holds pixels first, which the partial write must keep.
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(256, 0, 128, 128), Tile::Filled, true));
    const std::uint32_t mark = 0x22222222u;
    ASSERT_TRUE(SetColor(*image, &mark, Rect(256, 0, 128, 128)));

    const Rect fill(0, 0, 300, 128); // tiles 0 and 1 whole, tile 2 in part
    ASSERT_TRUE(ConvertTileTypes(*image, fill, Tile::Solid, true));
    const std::uint32_t value = 0x80402010u;
    ASSERT_TRUE(SetColor(*image, &value, fill));
    EXPECT_EQ(tiledTestKind(*image, 0, 0), Tile::Solid);
    EXPECT_EQ(tiledTestKind(*image, 1, 0), Tile::Solid);
    EXPECT_EQ(tiledTestKind(*image, 2, 0), Tile::Filled);
    EXPECT_EQ(tiledTestKind(*image, 3, 0), Tile::Empty);
    const auto row = tiledTestRead(*image, Rect(0, 64, 512, 1));
    for (int x = 0; x < 512; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(row[static_cast<std::size_t>(x)], x < 300 ? value : x < 384 ? mark : 0x11111111u);
    }
}

TEST(awTiledImage, PreservingConversionsKeepWhatTheTileShowed)
{
    auto image = tiledTestMake(Rect(0, 0, 256, 128), 0x01020304u);
    const std::uint32_t solid = 0xa0b0c0d0u;
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(128, 0, 128, 128), Tile::Solid, true));
    ASSERT_TRUE(SetColor(*image, &solid, Rect(128, 0, 128, 128)));
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(0, 0, 256, 128), Tile::Filled, true));
    EXPECT_EQ(tiledTestKind(*image, 0, 0), Tile::Filled);
    EXPECT_EQ(tiledTestKind(*image, 1, 0), Tile::Filled);
    const auto pixels = tiledTestRead(*image, Rect(0, 0, 256, 128));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], i % 256 < 128 ? 0x01020304u : solid) << i;
}

TEST(awTiledImage, AnalyzeTurnsUniformTilesAbsentOrSolid)
{
    const std::uint32_t background = 0x0u;
    auto image = tiledTestMake(Rect(0, 0, 384, 128), background);
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(0, 0, 384, 128), Tile::Filled, true));
    const std::uint32_t other = 0xff00ff00u;
    ASSERT_TRUE(SetColor(*image, &other, Rect(128, 0, 256, 128)));
    const std::uint32_t odd = 0x12345678u;
    ASSERT_TRUE(SetRect(*image, &odd, Rect(300, 5, 1, 1)));
    // Only the middle tile is under the rectangle in part; it is tested whole all the same.
    AnalyzeTileTypes(*image, Rect(0, 0, 384, 128), &background);
    EXPECT_EQ(tiledTestKind(*image, 0, 0), Tile::Empty);
    EXPECT_EQ(tiledTestKind(*image, 1, 0), Tile::Solid);
    EXPECT_EQ(tiledTestKind(*image, 2, 0), Tile::Filled);
    EXPECT_EQ(tiledTestRead(*image, Rect(200, 7, 1, 1))[0], other);
    EXPECT_EQ(tiledTestRead(*image, Rect(300, 5, 1, 1))[0], odd);
}

TEST(awTiledImage, AWriterOnASharedTileGetsAPrivateCopy)
{
    TypedTileNode<awImage::Byte4> first;
    auto image = tiledTestMake(Rect(0, 0, 128, 128), 0);
    ASSERT_TRUE(first.convertTileType(Tile::Filled, *image, true));
    const std::uint32_t value = 0x55667788u;
    first.setColor(&value);
    TypedTileNode<awImage::Byte4> second(first);
    ASSERT_EQ(first.tile(), second.tile());
    Tile* shared = first.tile();
    {
        TileNodeWriter writer(&second);
        ASSERT_TRUE(writer.ok());
        ASSERT_NE(second.tile(), shared);
        const std::uint32_t other = 1;
        second.setColor(&other, Rect(0, 0, 1, 1));
    }
    EXPECT_EQ(first.tile(), shared);
    EXPECT_EQ(static_cast<const std::uint32_t*>(first.tile()->rawData())[0], value);
    EXPECT_EQ(static_cast<const std::uint32_t*>(second.tile()->rawData())[0], 1u);
    EXPECT_EQ(static_cast<const std::uint32_t*>(second.tile()->rawData())[1], value);
    // A writer on the only holder keeps the tile.
    TileNodeWriter again(&first);
    EXPECT_EQ(first.tile(), shared);
}

// The grid used to keep its nodes in array order when re-reserved with the same tile count,
// so a tile moved to whatever pixel place its index had in the new grid (and a grid of another
// count kept growing the array). Tiles now stay where they are in pixel space.
TEST(awTiledImage, ReservingAgainKeepsTilesAtTheirPixelPlace)
{
    auto image = tiledTestMake(Rect(0, 0, 256, 128), 0);
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(128, 0, 128, 128), Tile::Solid, true));
    const std::uint32_t value = 0x7f7f7f7fu;
    ASSERT_TRUE(SetColor(*image, &value, Rect(128, 0, 128, 128)));
    Tile* tile = image->tileContainer().getTileNode(Pos(1, 0))->tile();

    image->reserve(Rect(0, 0, 256, 128));
    EXPECT_EQ(image->tileContainer().getTileNode(Pos(1, 0))->tile(), tile);
    image->reserve(Rect(128, 0, 256, 128)); // the same count, one tile to the right
    EXPECT_EQ(image->tileContainer().tileRect(), Rect(1, 0, 2, 1));
    EXPECT_EQ(image->tileContainer().getTileNode(Pos(1, 0))->tile(), tile);
    EXPECT_EQ(tiledTestKind(*image, 2, 0), Tile::Empty);
    image->reserve(Rect(-128, -128, 1024, 512));
    EXPECT_EQ(image->tileContainer().numTileNodes(), 8 * 4);
    EXPECT_EQ(image->tileContainer().getTileNode(Pos(1, 0))->tile(), tile);
    EXPECT_EQ(tiledTestRead(*image, Rect(130, 3, 1, 1))[0], value);
}

// A reader's rectangle may reach past the reserved tiles: there it reads the background instead
// of running past its node list.
TEST(awTiledImage, APixelReaderReadsTheBackgroundOutsideTheReservedTiles)
{
    auto image = tiledTestMake(Rect(0, 0, 128, 128), 0x0a0b0c0du);
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(0, 0, 128, 128), Tile::Filled, true));
    const std::uint32_t value = 0x01010101u;
    ASSERT_TRUE(SetRect(*image, &value, Rect(127, 127, 1, 1)));
    TypedPixelReader<unsigned int> reader(image.get(), Rect(-300, -300, 700, 700));
    EXPECT_EQ(*reader.getPixel(127, 127), value);
    EXPECT_EQ(*reader.getPixel(126, 127), 0x0a0b0c0du);
    EXPECT_EQ(*reader.getPixel(-300, -300), 0x0a0b0c0du);
    EXPECT_EQ(*reader.getPixel(399, 399), 0x0a0b0c0du);
    EXPECT_EQ(reader.getPixel(128, 0), image->backgroundColor());
}

// A tile buffer the memory manager could not give used to be written through. The tile now
// stays as it was and the operation says so.
TEST(awTiledImage, WithoutTileMemoryTilesStayAsTheyWere)
{
    auto image = tiledTestMake(Rect(0, 0, 256, 128), 0x33333333u);
    ASSERT_TRUE(ConvertTileTypes(*image, Rect(128, 0, 128, 128), Tile::Filled, true));
    TypedTileNode<awImage::Byte4> sharer(
        static_cast<const TypedTileNode<awImage::Byte4>&>(*image->tileContainer().getTileNode(Pos(1, 0))));
    const std::uint32_t value = 0x44444444u;
    {
        TiledTestNoTileMemory noMemory;
        EXPECT_FALSE(ConvertTileTypes(*image, Rect(0, 0, 256, 128), Tile::Filled, true));
        EXPECT_EQ(tiledTestKind(*image, 0, 0), Tile::Empty);
        EXPECT_FALSE(SetRect(*image, &value, Rect(10, 10, 1, 1)));
        // The second tile is shared: its copy on write fails, and the sharer's pixels stay.
        EXPECT_FALSE(SetRect(*image, &value, Rect(130, 10, 1, 1)));
        TileNodeWriter writer(image->tileContainer().getTileNode(Pos(1, 0)));
        EXPECT_FALSE(writer.ok());
        // Solid tiles need no tile memory.
        EXPECT_TRUE(ConvertTileTypes(*image, Rect(0, 0, 128, 128), Tile::Solid, true));
    }
    EXPECT_EQ(static_cast<const std::uint32_t*>(sharer.tile()->rawData())[10 * 128 + 2], 0x33333333u);
    EXPECT_EQ(tiledTestRead(*image, Rect(130, 10, 1, 1))[0], 0x33333333u);
    EXPECT_EQ(tiledTestKind(*image, 0, 0), Tile::Solid);
}
