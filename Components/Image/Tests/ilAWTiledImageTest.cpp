// The tiled image as an image of the library: its attributes, tile operations, copies with other
// images and page by page with paged images, and page-set locks.

#include "NullPixel.h"
#include "PCoreMemMgr.h"
#include "PageData.h"
#include "PageStorageTestSupport.h"
#include "SmartImgPage.h"
#include "awTiledImageImage.h"
#include "ilAWTiledImage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using awTiledImage::Pos;
using awTiledImage::Tile;

namespace {

// The word's bytes are taken in memory order as the four channels, so a fill made here matches the
// same 32-bit word in a pixel buffer with no byte swapping.
ilPixel awTiledWord(std::uint32_t word) { return ilPixel(ilUChar, 4, &word); }

// Takes tile indices, not pixels: pixel column 300 is in tile 2, since tiles are 128 wide. Where
// the grid has no node the answer is -1, so a place outside the reserved tiles does not pass for a
// node whose tile is absent.
std::int32_t awTiledKind(ilAWTiledImage* image, int i, int j)
{
    const awTiledImage::TileNode* node = image->image()->tileContainer().getTileNode(Pos(i, j));
    return node ? node->tileType() : -1;
}

// Works on the base image type, so the same helper reads tiled, memory and paged images. The
// buffer starts as 0xdeadbeef so that pixels a read leaves untouched show up in the comparison.
// The status check is an EXPECT because ASSERT macros cannot be used in a function that returns a
// value.
std::vector<std::uint32_t> awTiledRead(ilImage* image, const ilTile& t)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny, 0xdeadbeefu);
    EXPECT_EQ(image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    return pixels;
}

// A fixed seed makes the pixels the same on each run. Noise also stands for content that is not
// uniform, so a tile or page filled with it has to keep real pixels.
std::vector<std::uint32_t> awTiledNoise(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(count);
    for (auto& p : pixels)
        p = random();
    return pixels;
}

// Here ox and oy are the pixel position of a page's corner, such as 0 or 128, not a page index.
// The result is null where the grid holds no page, so a caller must know the page exists or test
// for null first.
PageData* awTiledRecord(ilSmartImage* image, int ox, int oy)
{
    SmartImgPage* page = image->GetPageGrid().PeekPage(ox, oy);
    return page ? page->GetPageData() : nullptr;
}

using ilAWTiledImageTest = PageStorageTest;

} // namespace

TEST(ilAWTiledImage, ANewImageIsAbsentTilesReadingAsTheFill)
{
    const std::uint32_t fill = 0x80402010u;
    // 300 by 200 is not a multiple of the tile size, so the grid has to round up: column 299 is in
    // tile 2 and row 199 in tile 1, giving 3 by 2 tiles.
    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(300, 200, 1, 4), awTiledWord(fill)));
    EXPECT_STREQ(image->getClassName(), "ilAWTiledImage");
    EXPECT_STREQ(image->getDefaultDescription(), "ilAWTiledImage");
    EXPECT_EQ(image->getXsize(), 300);
    EXPECT_EQ(image->getNumChans(), 4);
    EXPECT_EQ(image->getColorModel(), ilRGBA);
    EXPECT_EQ(image->getPageSizeX(), 128);
    // 128 * 128 pixels of 4 bytes each.
    EXPECT_EQ(image->getPageBytes(), 65536);
    EXPECT_EQ(image->image()->tileContainer().tileRect(), awTiledImage::Rect(0, 0, 3, 2));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(awTiledKind(image.get(), i, j), Tile::Empty);
    // Columns 17 to 276 and rows 3 to 192 touch all six tiles without starting or ending on a tile
    // edge.
    for (std::uint32_t p : awTiledRead(image.get(), ilTile(17, 3, 0, 260, 190, 1)))
        ASSERT_EQ(p, fill);
    // Outside the reserved tiles too.
    for (std::uint32_t p : awTiledRead(image.get(), ilTile(-5, 250, 0, 400, 10, 1)))
        ASSERT_EQ(p, fill);

    // A fill of another type becomes the image's bytes, truncated.
    double half[1] = {7.9};
    aw::Reference<ilAWTiledImage> mask(new ilAWTiledImage(ilSize(10, 10, 1, 1), ilPixel(ilDouble, 1, half)));
    EXPECT_EQ(mask->getFill(), ilPixel(ilUChar, 1, "\x07"));
    // The background handed to the tile layer must be in the image's own pixel type, one byte
    // here, because tiles compare and copy it as raw pixels.
    EXPECT_EQ(*static_cast<const unsigned char*>(mask->image()->backgroundColor()), 7);
    EXPECT_EQ(mask->getNumChans(), 1);
    EXPECT_EQ(mask->getColorModel(), ilMinBlack);
    EXPECT_EQ(mask->getDataType(), ilUChar);
}

TEST(ilAWTiledImage, WritesAndFillsGiveTheirTilesTheKindTheyNeed)
{
    const std::uint32_t fill = 0x01010101u;
    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(512, 256, 1, 4), awTiledWord(fill)));
    auto block = awTiledNoise(100, 1);
    // Columns 120 to 129 cross the tile edge at 128: eight land in tile 0 and two in tile 1. Both
    // tiles therefore need pixels, and the rest of each must still show the fill.
    ASSERT_EQ(image->setSubTile3D(120, 0, 0, 10, 10, 1, block.data(), 120, 0, 0, 10, 10, 1), ilStatusOK);
    EXPECT_EQ(awTiledKind(image.get(), 0, 0), Tile::Filled);
    EXPECT_EQ(awTiledKind(image.get(), 1, 0), Tile::Filled);
    EXPECT_EQ(awTiledKind(image.get(), 2, 0), Tile::Empty);
    const auto row = awTiledRead(image.get(), ilTile(0, 5, 0, 256, 1, 1));
    // Row 5 of the block starts at index 50, so column 120 is block[50] and column 129 is
    // block[59].
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(row[static_cast<std::size_t>(x)], x >= 120 && x < 130 ? block[5 * 10 + x - 120] : fill) << x;

    const std::uint32_t value = 0xffeeddccu;
    ASSERT_EQ(image->fillTile3D(0, 128, 0, 256, 128, 1, &value), ilStatusOK);
    EXPECT_EQ(awTiledKind(image.get(), 0, 1), Tile::Solid);
    EXPECT_EQ(awTiledKind(image.get(), 1, 1), Tile::Solid);
    // Columns 256 to 455 cover tile 2 whole but only 72 columns of tile 3, which therefore cannot
    // be a single colour and gets pixels.
    ASSERT_EQ(image->fillTile3D(256, 128, 0, 200, 128, 1, &value), ilStatusOK);
    EXPECT_EQ(awTiledKind(image.get(), 2, 1), Tile::Solid);
    EXPECT_EQ(awTiledKind(image.get(), 3, 1), Tile::Filled);

    // A keep tile is left alone.
    const std::uint32_t other = 0x0a0a0a0au;
    const ilTile keep(10, 130, 0, 5, 5, 1);
    // The fill covers the whole tile, which alone would allow a solid one, but the keep area must
    // go on showing the old value. Column 12 is inside the keep area (10 to 14) and column 9 is
    // just left of it.
    ASSERT_EQ(image->fillTile3D(0, 128, 0, 128, 128, 1, &other, nullptr, &keep), ilStatusOK);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(12, 132, 0, 1, 1, 1))[0], value);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(9, 132, 0, 1, 1, 1))[0], other);
}

// A buffer box that differs from the request used to be ignored when the sizes matched, and
// otherwise cut in size but not in origin, so a request left of or below the box wrote before
// the buffer. Both sides are now cut and pixels land at their offset from the box origin.
TEST(ilAWTiledImage, ReadsAndWritesPlacePixelsAtTheirOffsetInTheBufferBox)
{
    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(256, 256, 1, 4), awTiledWord(0)));
    // The source has the image's full width, so the pixel at (px, py) is source[py * 256 + px].
    // Noise makes a shift by even one pixel visible, which a uniform image would hide.
    const auto source = awTiledNoise(256 * 256, 2);
    ASSERT_EQ(image->setTile3D(0, 0, 0, 256, 256, 1, const_cast<std::uint32_t*>(source.data())), ilStatusOK);
    const struct {
        const char* name;
        ilTile request, box;
    } cases[] = {
        {"box larger than the request", ilTile(20, 30, 0, 4, 3, 1), ilTile(18, 29, 0, 8, 6, 1)},
        {"same size, other origin", ilTile(20, 30, 0, 5, 4, 1), ilTile(22, 31, 0, 5, 4, 1)},
        {"request left of and below the box", ilTile(5, 5, 0, 10, 10, 1), ilTile(10, 12, 0, 6, 6, 1)},
        {"request outside the box", ilTile(0, 0, 0, 5, 5, 1), ilTile(50, 50, 0, 4, 4, 1)},
    };
    constexpr std::uint32_t kGuard = 0xabababab;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxPixels = static_cast<std::size_t>(c.box.nx) * c.box.ny;
        // Sixteen guard words stand before the box and sixteen after it, so a write that runs off
        // either end is caught by the loop below.
        std::vector<std::uint32_t> buffer(boxPixels + 32, kGuard);
        std::uint32_t* box = buffer.data() + 16;
        ASSERT_EQ(image->getSubTile3D(c.request.x, c.request.y, 0, c.request.nx, c.request.ny, 1, box, c.box.x, c.box.y,
                                      0, c.box.nx, c.box.ny, 1),
                  ilStatusOK);
        // The part of the request inside the box. For the third case, columns 5 to 14 meet 10 to
        // 15 and rows 5 to 14 meet 12 to 17, leaving columns 10 to 14 and rows 12 to 14. When the
        // two do not meet there is no part at all, hence the size tests before the position tests.
        const ilTile inside(c.request, c.box);
        for (int y = 0; y < c.box.ny; ++y)
            for (int x = 0; x < c.box.nx; ++x) {
                // Box index to image position: the first word of the box is the box's origin,
                // wherever the request begins.
                const int px = c.box.x + x, py = c.box.y + y;
                const bool read = inside.nx > 0 && inside.ny > 0 && px >= inside.x && px < inside.x + inside.nx &&
                                  py >= inside.y && py < inside.y + inside.ny;
                ASSERT_EQ(box[y * c.box.nx + x], read ? source[static_cast<std::size_t>(py) * 256 + px] : kGuard)
                    << px << "," << py;
            }
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(buffer[static_cast<std::size_t>(i)], kGuard);
            ASSERT_EQ(buffer[boxPixels + 16 + static_cast<std::size_t>(i)], kGuard);
        }
    }
    // A write takes the same part of its box.
    std::vector<std::uint32_t> box(6 * 6, 0x77777777u);
    // Only columns 10 to 14 and rows 12 to 14 are in both the request and the box. The reads below
    // test two corners of that part, then column 15 (in the box but not requested) and column 9
    // (requested but not in the box), which must keep the source pixels.
    ASSERT_EQ(image->setSubTile3D(5, 5, 0, 10, 10, 1, box.data(), 10, 12, 0, 6, 6, 1), ilStatusOK);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(10, 12, 0, 1, 1, 1))[0], 0x77777777u);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(14, 14, 0, 1, 1, 1))[0], 0x77777777u);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(15, 14, 0, 1, 1, 1))[0], source[14 * 256 + 15]);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(9, 12, 0, 1, 1, 1))[0], source[12 * 256 + 9]);
    // A null buffer is refused by status, even for a valid one-pixel request.
    EXPECT_EQ(image->getSubTile3D(0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 1, 1, 1), ilStatusBadInput);
}

TEST(ilAWTiledImage, CopiesFromOtherImagesLeaveUniformTilesAbsentOrSolid)
{
    const std::uint32_t fill = 0x00000000u;
    const std::uint32_t colour = 0x80808080u;
    ilSPMemoryImg memory(ilSize(400, 300, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(memory.fillTile3D(0, 0, 0, 400, 300, 1, &fill), ilStatusOK);
    // Columns 0 to 299 now hold the colour and 300 to 399 the fill. The tiled image has that same
    // fill, so a uniform tile can end either solid or absent.
    ASSERT_EQ(memory.fillTile3D(0, 0, 0, 300, 300, 1, &colour), ilStatusOK);

    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(512, 512, 1, 4), awTiledWord(fill)));
    ASSERT_EQ(image->copyTile3D(0, 0, 0, 400, 300, 1, &memory, 0, 0, 0), ilStatusOK);
    // Tiles 0 and 1 of rows 0 and 1 hold only the colour; tile (2, *) straddles 300 and stays
    // filled; row 2 is tested whole (rows 256 to 383) and holds the fill above 300.
    EXPECT_EQ(awTiledKind(image.get(), 0, 0), Tile::Solid);
    EXPECT_EQ(awTiledKind(image.get(), 1, 1), Tile::Solid);
    EXPECT_EQ(awTiledKind(image.get(), 2, 0), Tile::Filled);
    // The copy reaches columns 384 to 399 of this tile, but they carry only the fill, so the tile
    // goes back to absent.
    EXPECT_EQ(awTiledKind(image.get(), 3, 0), Tile::Empty);
    EXPECT_EQ(awTiledKind(image.get(), 0, 2), Tile::Filled);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(299, 299, 0, 2, 1, 1)), (std::vector<std::uint32_t>{colour, fill}));

    // Source columns 350 to 399 hold only the fill, and the request runs past the source's bounds
    // on the right and below. Tiles left solid or filled by the first copy must become absent
    // again.
    ASSERT_EQ(image->copyTile3D(0, 0, 0, 512, 512, 1, &memory, 350, 0, 0), ilStatusOK);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(awTiledKind(image.get(), i, j), Tile::Empty) << i << "," << j;
}

// Writing this image into another used to read it at the other's position and write the other
// at this image's position.
TEST(ilAWTiledImage, ACopyIntoAnotherImageReadsHereAndWritesThere)
{
    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(300, 300, 1, 4), awTiledWord(0x11111111u)));
    const auto pixels = awTiledNoise(40 * 30, 3);
    ASSERT_EQ(image->setTile3D(200, 150, 0, 40, 30, 1, const_cast<std::uint32_t*>(pixels.data())), ilStatusOK);
    ilSPMemoryImg memory(ilSize(100, 100, 1, 4), ilUChar, ilInterleaved);
    const std::uint32_t zero = 0;
    ASSERT_EQ(memory.fillTile3D(0, 0, 0, 100, 100, 1, &zero), ilStatusOK);
    // The first position (200, 150) is in this image and the second (10, 20) in the other. They
    // differ so that swapping them would give other pixels; 200, 150 does not even exist in the
    // 100 by 100 target.
    ASSERT_EQ(image->copyTileCfg(200, 150, 0, 40, 30, 1, &memory, 10, 20, 0, nullptr, 0), ilStatusOK);
    EXPECT_EQ(awTiledRead(&memory, ilTile(10, 20, 0, 40, 30, 1)), pixels);
    EXPECT_EQ(awTiledRead(&memory, ilTile(9, 20, 0, 1, 1, 1))[0], 0u);
}

TEST_F(ilAWTiledImageTest, SolidPagesCopyToSolidTilesAndBackWithoutPixelMemory)
{
    aw::Reference<ilSmartImage> layer(new ilSmartImage(awTiledWord(0)));
    const std::uint32_t solid = 0xff336699u;
    // The fill covers two whole pages, which is what lets them be kept as one value each. The
    // noise below goes to a third page that needs pixels.
    ASSERT_EQ(layer->fillTile3D(0, 0, 0, 256, 128, 1, &solid), ilStatusOK);
    const auto noise = awTiledNoise(128 * 128, 4);
    ASSERT_EQ(layer->setTile3D(0, 128, 0, 128, 128, 1, const_cast<std::uint32_t*>(noise.data())), ilStatusOK);
    ASSERT_EQ(awTiledRecord(layer.get(), 0, 0)->m_state, PageData::eSolid);

    aw::Reference<ilAWTiledImage> tiled(new ilAWTiledImage(ilSize(256, 256, 1, 4), NullPixel));
    ASSERT_EQ(tiled->copyFromSmartImage(layer.get(), layer->getBounds()), ilStatusOK);
    EXPECT_EQ(awTiledKind(tiled.get(), 0, 0), Tile::Solid);
    EXPECT_EQ(awTiledKind(tiled.get(), 1, 0), Tile::Solid);
    EXPECT_EQ(awTiledKind(tiled.get(), 0, 1), Tile::Filled);
    EXPECT_EQ(awTiledRead(tiled.get(), ilTile(0, 128, 0, 128, 128, 1)), noise);

    aw::Reference<ilSmartImage> back(new ilSmartImage(awTiledWord(0)));
    // Taken once the target exists, so that any difference after the copy comes from page pixels
    // the copy itself asked for. Solid tiles must pass on only their value.
    const std::uint64_t before = m_cache->GetBytesInUse();
    ASSERT_EQ(tiled->copyToSmartImage(back.get(), ilTile(0, 0, 0, 256, 128, 1)), ilStatusOK);
    EXPECT_EQ(m_cache->GetBytesInUse(), before);
    for (int ox : {0, 128}) {
        const PageData* record = awTiledRecord(back.get(), ox, 0);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_state, PageData::eSolid);
        EXPECT_EQ(record->m_solidValue, solid);
        EXPECT_EQ(record->m_pixels, nullptr);
    }
    // The target started without content, so its bounds must have grown to exactly the copied
    // rectangle.
    EXPECT_EQ(back->getBounds(), ilTile(0, 0, 0, 256, 128, 1));
    ASSERT_EQ(tiled->copyToSmartImage(back.get(), ilTile(0, 128, 0, 128, 128, 1)), ilStatusOK);
    EXPECT_EQ(awTiledRead(back.get(), ilTile(0, 128, 0, 128, 128, 1)), noise);
}

TEST_F(ilAWTiledImageTest, PartialPageCopiesChangeOnlyTheirRectangle)
{
    aw::Reference<ilSmartImage> layer(new ilSmartImage(awTiledWord(0)));
    const auto noise = awTiledNoise(256 * 256, 5);
    ASSERT_EQ(layer->setTile3D(0, 0, 0, 256, 256, 1, const_cast<std::uint32_t*>(noise.data())), ilStatusOK);

    aw::Reference<ilAWTiledImage> tiled(new ilAWTiledImage(ilSize(256, 256, 1, 4), awTiledWord(0x22222222u)));
    const std::uint32_t before = 0x33333333u;
    // This colour differs from the image's fill on purpose. The partial copy turns solid tiles
    // into pixels, and if that conversion took the background instead of the solid value,
    // 0x22222222 would appear around the copied square.
    ASSERT_EQ(tiled->fillTile3D(0, 0, 0, 256, 256, 1, &before), ilStatusOK);
    // Columns and rows 100 to 149 cross the edge at 128 both ways, so all four tiles are changed
    // in part and none is covered.
    ASSERT_EQ(tiled->copyFromSmartImage(layer.get(), ilTile(100, 100, 0, 50, 50, 1)), ilStatusOK);
    const auto copied = awTiledRead(tiled.get(), ilTile(0, 0, 0, 256, 256, 1));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool inside = x >= 100 && x < 150 && y >= 100 && y < 150;
            ASSERT_EQ(copied[static_cast<std::size_t>(y) * 256 + x], inside ? noise[static_cast<std::size_t>(y) * 256 + x] : before)
                << x << "," << y;
        }

    // Into a paged image: the lower 64 rows of a page as one block, and a narrow part.
    aw::Reference<ilSmartImage> target(new ilSmartImage(awTiledWord(0)));
    const auto old = awTiledNoise(256 * 128, 6);
    ASSERT_EQ(target->setTile3D(0, 0, 0, 256, 128, 1, const_cast<std::uint32_t*>(old.data())), ilStatusOK);
    ASSERT_EQ(tiled->copyToSmartImage(target.get(), ilTile(0, 0, 0, 128, 64, 1)), ilStatusOK);
    // Columns 130 to 149 lie within the second page and span neither its width nor its height, so
    // the rows cannot be moved as one run.
    ASSERT_EQ(tiled->copyToSmartImage(target.get(), ilTile(130, 10, 0, 20, 5, 1)), ilStatusOK);
    const auto result = awTiledRead(target.get(), ilTile(0, 0, 0, 256, 128, 1));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // Both rectangles end above row 100, where the noise square starts, so what they write
            // is 0x33333333, and everything else must still be the old noise.
            const bool written = (x < 128 && y < 64) || (x >= 130 && x < 150 && y >= 10 && y < 15);
            const std::size_t i = static_cast<std::size_t>(y) * 256 + x;
            ASSERT_EQ(result[i], written ? copied[i] : old[i]) << x << "," << y;
        }
}

TEST_F(ilAWTiledImageTest, CopiesWithPagedImagesMatchTheGeneralCopy)
{
    // Bounds not on the page grid, a page left solid, and a request reaching past the bounds.
    const std::uint32_t fill = 0x05050505u;
    // The layer's fill differs from the tiled images' fill of 0, so pages the layer does not have
    // must arrive as the layer's fill and not be skipped.
    aw::Reference<ilSmartImage> layer(new ilSmartImage(awTiledWord(fill)));
    const auto noise = awTiledNoise(200 * 150, 7);
    ASSERT_EQ(layer->setTile3D(30, 40, 0, 200, 150, 1, const_cast<std::uint32_t*>(noise.data())), ilStatusOK);
    const std::uint32_t solid = 0x01020304u;
    ASSERT_EQ(layer->fillTile3D(256, 0, 0, 128, 128, 1, &solid), ilStatusOK);

    const ilTile request(0, 0, 0, 400, 300, 1);
    aw::Reference<ilAWTiledImage> paged(new ilAWTiledImage(ilSize(512, 512, 1, 4), awTiledWord(0)));
    ASSERT_EQ(paged->copyTile3D(0, 0, 0, 400, 300, 1, layer.get(), 0, 0, 0), ilStatusOK);
    // The layer's own block read is the reference for all three ways of copying below.
    const auto expected = awTiledRead(layer.get(), request);
    EXPECT_EQ(awTiledRead(paged.get(), request), expected);
    EXPECT_EQ(awTiledKind(paged.get(), 2, 0), Tile::Solid);

    // The block copy (the places differ) gives the same pixels.
    aw::Reference<ilAWTiledImage> moved(new ilAWTiledImage(ilSize(512, 512, 1, 4), awTiledWord(0)));
    // Moving the copy by one column means layer pages and tiles no longer line up, so a page
    // cannot simply become a tile.
    ASSERT_EQ(moved->copyTile3D(1, 0, 0, 400, 300, 1, layer.get(), 0, 0, 0), ilStatusOK);
    EXPECT_EQ(awTiledRead(moved.get(), ilTile(1, 0, 0, 400, 300, 1)), expected);

    // The one-image constructor copies the source's size, fill and pixels.
    aw::Reference<ilAWTiledImage> made(new ilAWTiledImage(layer.get(), request));
    EXPECT_EQ(made->getStatus(), ilStatusOK);
    EXPECT_EQ(made->getFill(), awTiledWord(fill));
    EXPECT_EQ(awTiledRead(made.get(), request), expected);
}

TEST(ilAWTiledImage, LockedPagesAreTheTilesThemselves)
{
    const std::uint32_t fill = 0x44332211u;
    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(256, 128, 1, 4), awTiledWord(fill)));
    ilLockRequest requests[2];
    requests[0].x = 128;
    requests[1].x = 1000; // outside the reserved tiles
    // One bad request fails the call as a whole but does not undo the good one. Callers must look
    // at each request's own status and page, and still unlock the pages they were given.
    EXPECT_EQ(image->lockPageSet(requests, 0, 2), ilStatusBadInput);
    ASSERT_NE(requests[0].page, nullptr);
    EXPECT_EQ(requests[0].status, ilStatusOK);
    EXPECT_EQ(requests[1].page, nullptr);
    EXPECT_EQ(requests[1].status, ilStatusBadInput);
    // The tile was absent before. Locking had to give it pixels, filled with the background,
    // because the caller receives a pointer it may write through.
    EXPECT_EQ(awTiledKind(image.get(), 1, 0), Tile::Filled);
    auto* pixels = static_cast<std::uint32_t*>(requests[0].page->getData());
    EXPECT_EQ(pixels[5 * 128 + 7], fill);
    // Index 5 * 128 + 7 is row 5, column 7 of a tile that starts at column 128, which is image
    // pixel (135, 5). The read that follows sees the write while the page is still locked, so no
    // copy back is involved.
    pixels[5 * 128 + 7] = 0x12345678u;
    EXPECT_EQ(awTiledRead(image.get(), ilTile(135, 5, 0, 1, 1, 1))[0], 0x12345678u);
    image->unlockPageSet(requests, 2);
    EXPECT_EQ(requests[0].page, nullptr);
}

// Tile memory that cannot be had is reported instead of written through.
TEST(ilAWTiledImage, WithoutTileMemoryCallsAnswerNoMemory)
{
    aw::Reference<ilAWTiledImage> image(new ilAWTiledImage(ilSize(256, 128, 1, 4), awTiledWord(0x09090909u)));
    std::uint32_t pixel = 0x12121212u;
    const std::uint32_t value = 0x34343434u;
    ilLockRequest request;
    // One byte less than a 128 by 128 tile of 4-byte pixels (65536), so a tile buffer cannot be
    // had while smaller allocations still succeed. The limit is global: results are kept in locals
    // and checked only after it is lifted, so that it cannot affect the checks or later tests.
    PCoreMemMgr::setSystemAllocLimitForTest(65535);
    const ilStatus write = image->setSubTile3D(3, 3, 0, 1, 1, 1, &pixel, 3, 3, 0, 1, 1, 1);
    // Columns 0 to 199 cover tile 0, which needs only a value, and part of tile 1, which needs a
    // buffer. The call therefore reports failure although half of it has been done.
    const ilStatus fill = image->fillTile3D(0, 0, 0, 200, 128, 1, &value);
    const ilStatus lock = image->lockPageSet(&request, 0, 1);
    aw::Reference<ilAWTiledImage> made(new ilAWTiledImage(ilSize(10, 10, 1, 4), static_cast<const void*>(&pixel)));
    PCoreMemMgr::setSystemAllocLimitForTest(0);
    EXPECT_EQ(write, ilStatusNoMemory);
    EXPECT_EQ(fill, ilStatusNoMemory);
    EXPECT_EQ(lock, ilStatusNoMemory);
    EXPECT_EQ(request.status, ilStatusNoMemory);
    EXPECT_EQ(request.page, nullptr);
    // A constructor returns no status, so its failure has to be asked for afterwards.
    EXPECT_EQ(made->getStatus(), ilStatusNoMemory);
    // The fill made the covered tile solid (no tile memory needed) and left the other as it was.
    EXPECT_EQ(awTiledKind(image.get(), 0, 0), Tile::Solid);
    EXPECT_EQ(awTiledKind(image.get(), 1, 0), Tile::Empty);
    // This is the fill's value, not the 0x12121212 of the single-pixel write, which failed before
    // the fill ran.
    EXPECT_EQ(awTiledRead(image.get(), ilTile(3, 3, 0, 1, 1, 1))[0], value);
    EXPECT_EQ(awTiledRead(image.get(), ilTile(130, 3, 0, 1, 1, 1))[0], 0x09090909u);
}
