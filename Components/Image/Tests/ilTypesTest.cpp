/*
 * Pins down the arithmetic of the image data types, coordinate spaces and tile boxes: byte sizes,
 * value ranges, element counts, mapping between spaces and box intersection. The mapping tests
 * pass ilSpcMapTile the size as seen in the target space; it changes the tile in place and reports
 * the flip and the transposition. Expected values are literals or hand-derived formulas, so they
 * do not repeat the code under test.
 */
#include "ilTypes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>

TEST(ilTypes, DataSizeAndRangeOfEveryType)
{
    // Nine elements make the rounding of the bit type visible: 9 bits need 2 bytes.
    const struct {
        ilType type;
        int bytesFor9;
        double min, max;
    } cases[] = {
        {ilBit, 2, 0, 1},
        {ilUChar, 9, 0, 255},
        {ilChar, 9, -128, 127},
        {ilUShort, 18, 0, 65535},
        {ilShort, 18, -32768, 32767},
        {ilULong, 36, 0, 4294967295.0},
        {ilLong, 36, -2147483648.0, 2147483647.0},
        {ilFloat, 36, -FLT_MAX, FLT_MAX},
        {ilDouble, 72, -DBL_MAX, DBL_MAX},
        {ilType(3), 0, 0, 0},
        {ilNoType, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ilDataSize(c.type, 9), c.bytesFor9);
        EXPECT_EQ(ilDataSize64(c.type, 9), c.bytesFor9);
        EXPECT_EQ(ilDataMin(c.type), c.min);
        EXPECT_EQ(ilDataMax(c.type), c.max);
    }
    // Eight bits fill one byte exactly, so rounding up must not add a second.
    EXPECT_EQ(ilDataSize(ilBit, 8), 1);
    EXPECT_EQ(ilDataSize(ilBit, 0), 0);
    EXPECT_EQ(ilDataSize(ilType(3), 5), 0);
    // Whole buffers of large images pass 2^31 bytes.
    EXPECT_EQ(ilDataSize64(ilUChar, 30000LL * 30000 * 4), 3600000000LL);
    // Counts near the int limits give the nearest int instead of overflowing.
    EXPECT_EQ(ilDataSize(ilBit, INT_MAX), 268435456);
    // 2147483647 times 8 bytes and, on the next line, -2147483648 times 4 bytes leave the int
    // range, one at each end.
    EXPECT_EQ(ilDataSize(ilDouble, INT_MAX), INT_MAX);
    EXPECT_EQ(ilDataSize(ilFloat, INT_MIN), INT_MIN);
    EXPECT_EQ(ilDataSize(ilBit, -1), 0);
}

TEST(ilTypes, ElemCountRefusesProductsNoMemoryHolds)
{
    EXPECT_EQ(ilElemCount(30000, 30000, 1, 4), 3600000000LL);
    EXPECT_EQ(ilElemCount(5, 0, 1, 4), 0);
    // A negative extent gives 0 like a zero one, not the -1 that marks a product too large.
    EXPECT_EQ(ilElemCount(-5, 3), 0);
    // This product is 2^60 and is still accepted, while the 2^61 of the last case is refused, so
    // the limit lies between them.
    EXPECT_EQ(ilElemCount(std::int64_t(1) << 29, std::int64_t(1) << 29, 1, 4), std::int64_t(1) << 60);
    EXPECT_EQ(ilElemCount(INT_MAX, INT_MAX, 1, 4), -1);
    // About 2^95: this wraps even in 64 bits, so a check made only after multiplying would come
    // too late.
    EXPECT_EQ(ilElemCount(INT_MAX, INT_MAX, INT_MAX, 4), -1);
    EXPECT_EQ(ilElemCount(std::int64_t(1) << 30, std::int64_t(1) << 30, 2, 1), -1);
}

TEST(ilTypes, SpaceTables)
{
    // The tables are indexed by the numeric value of the space. Entries 5 to 8 are the transposed
    // spaces and repeat the low and left answers of 1 to 4.
    const bool low[9] = {1, 0, 0, 1, 1, 0, 0, 1, 1};
    const bool left[9] = {1, 1, 0, 0, 1, 1, 0, 0, 1};
    const bool trans[9] = {0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (unsigned s = 0; s < 9; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(ilSpcIsLow(ilCoordSpace(s)), low[s]);
        EXPECT_EQ(ilSpcIsLeft(ilCoordSpace(s)), left[s]);
        EXPECT_EQ(ilSpcIsTrans(ilCoordSpace(s)), trans[s]);
    }
    ilSize size(100, 50, 1, 4);
    ilSpcMapSize(ilLowerLeftOrigin, size, ilUpperLeftOrigin);
    EXPECT_EQ(size, ilSize(100, 50, 1, 4));
    // Only a transposed target exchanges the x and y extents; the flip above left the size alone.
    ilSpcMapSize(ilLowerLeftOrigin, size, ilUpperLeftTransposed);
    EXPECT_EQ(size, ilSize(50, 100, 1, 4));
}

TEST(ilTypes, SpcMapTileExamples)
{
    ilTile t(10, 20, 0, 5, 5, 1);
    ilFlip flip;
    int transposed;
    // The y flip measures from the other edge to the tile's far side: 50 - 20 - 5 = 25.
    ilSpcMapTile(ilLowerLeftOrigin, t, flip, transposed, ilUpperLeftOrigin, ilSize(100, 50, 1, 1));
    EXPECT_EQ(t, ilTile(10, 25, 0, 5, 5, 1));
    EXPECT_EQ(flip, ilYFlip);
    EXPECT_EQ(transposed, 0);

    t = ilTile(10, 20, 0, 5, 5, 1);
    // The size is already the transposed one, 50 wide. The old y becomes x and is mirrored, 50 -
    // 20 - 5 = 25, and the old x becomes y. The flip is named by the target's axis, hence ilXFlip.
    ilSpcMapTile(ilLowerLeftOrigin, t, flip, transposed, ilUpperLeftTransposed, ilSize(50, 100, 1, 1));
    EXPECT_EQ(t, ilTile(25, 10, 0, 5, 5, 1));
    EXPECT_EQ(flip, ilXFlip);
    EXPECT_EQ(transposed, 1);
}

// Where the pixel (px, py) of a 7 by 5 lower-left image lies in each space, worked out from the
// meaning of the space (origin corner, then x and y exchanged), not from the tables.
TEST(ilTypes, SpcMapTileMovesOnePixelToItsPlaceInEverySpace)
{
    // Unequal sides and an off-centre pixel make a missed mirror show: x 1 becomes 5 and y 3
    // becomes 1.
    const int W = 7, H = 5, px = 1, py = 3;
    const struct {
        ilCoordSpace space;
        int x, y;
        ilFlip flip;
        int transposed;
    } cases[] = {
        {ilOwnSpace, px, py, ilNoFlip, 0},
        {ilUpperLeftOrigin, px, H - 1 - py, ilYFlip, 0},
        {ilUpperRightOrigin, W - 1 - px, H - 1 - py, ilXYFlip, 0},
        {ilLowerRightOrigin, W - 1 - px, py, ilXFlip, 0},
        {ilLowerLeftOrigin, px, py, ilNoFlip, 0},
        // Transposed spaces: x runs along the rows (from the named edge), y along the columns.
        {ilUpperLeftTransposed, H - 1 - py, px, ilXFlip, 1},
        {ilUpperRightTransposed, H - 1 - py, W - 1 - px, ilXYFlip, 1},
        {ilLowerRightTransposed, py, W - 1 - px, ilYFlip, 1},
        {ilLowerLeftTransposed, py, px, ilNoFlip, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        ilSize size(W, H, 1, 1);
        ilSpcMapSize(ilLowerLeftOrigin, size, c.space);
        ilTile t(px, py, 0, 1, 1, 1);
        ilFlip flip;
        int transposed;
        ilSpcMapTile(ilLowerLeftOrigin, t, flip, transposed, c.space, size);
        EXPECT_EQ(t, ilTile(c.x, c.y, 0, 1, 1, 1));
        EXPECT_EQ(flip, c.flip);
        EXPECT_EQ(transposed, c.transposed);

        // And back again.
        ilSize back = size;
        ilSpcMapSize(c.space, back, ilLowerLeftOrigin);
        ilSpcMapTile(c.space, t, flip, transposed, ilLowerLeftOrigin, back);
        EXPECT_EQ(t, ilTile(px, py, 0, 1, 1, 1));
    }
}

TEST(ilTile, IntersectionMayBeNegative)
{
    const ilTile a(0, 0, 0, 10, 10, 1), b(20, 20, 0, 5, 5, 1);
    const ilTile i(a, b);
    // The larger start is 20 and the smaller end 10, so the extent is 10 - 20 = -10.
    EXPECT_EQ(i, ilTile(20, 20, 0, -10, -10, 1));
    EXPECT_TRUE(i.empty());

    // Boxes reaching past the coordinate limits: ends in 64 bits, extents cut to the int range.
    const ilTile far(INT_MAX - 5, 0, 0, 100, 1, 1), all(0, 0, 0, INT_MAX, 1, 1);
    EXPECT_EQ(ilTile(far, all), ilTile(INT_MAX - 5, 0, 0, 5, 1, 1));
    EXPECT_FALSE(all.contains(far));
    // The smaller end is INT_MIN - 5 and the larger start INT_MAX - 1; their difference is near
    // -2^32 and is cut to INT_MIN.
    const ilTile low(INT_MIN, 0, 0, -5, 1, 1), high(INT_MAX - 1, 0, 0, INT_MAX, 1, 1);
    EXPECT_EQ(ilTile(low, high).nx, INT_MIN);
    EXPECT_EQ(ilTile(a, ilTile(5, -3, 0, 10, 5, 1)), ilTile(5, 0, 0, 5, 2, 1));
    EXPECT_TRUE(a.contains(ilTile(2, 2, 0, 3, 3, 1)));
    // 8 + 3 = 11 passes the end at 10.
    EXPECT_FALSE(a.contains(ilTile(8, 2, 0, 3, 3, 1)));
}
