/*
 * Pins down the hit test of awHotRegion: which points belong to a circle or a rectangle, which
 * spot wins where several overlap, and how reset and extreme coordinates behave. Spots are added
 * with an id and the lookup returns that id, or kNone where nothing is hit.
 */
#include "awHotRegion.h"

#include <gtest/gtest.h>

TEST(awHotRegion, CirclesHoldTheirRimAndRectanglesNotTheirFirstRowOrColumn)
{
    // The circle reaches x 31, as 15 squared is 225 and still inside, while 32 is out. The
    // rectangle from (10, 60) with sides of 20 holds x 11 to 29 and y from 61.
    awHotRegion region;
    EXPECT_EQ(region.whichHotSpot(0, 0), awHotRegion::kNone) << "an empty region";
    region.addHotSpot(1, 16, 16, 15u);
    region.addHotSpot(2, 10, 60, 20, 20);
    const struct {
        int x, y;
        std::uint32_t id;
    } cases[] = {{31, 16, 1},  {32, 16, awHotRegion::kNone}, {16, 1, 1},  {16, 0, awHotRegion::kNone},
                 {11, 65, 2},  {29, 65, 2},                  {10, 65, awHotRegion::kNone},
                 {30, 65, awHotRegion::kNone},               {20, 60, awHotRegion::kNone}, {20, 61, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(region.whichHotSpot(c.x, c.y), c.id);
    }
}

TEST(awHotRegion, TheNearestCentreWinsAndATieGoesToTheFirstAdded)
{
    awHotRegion region;
    region.addHotSpot(7, 0, 0, 10u);
    region.addHotSpot(8, 10, 0, 10u);
    // (5, 0) is 5 away from both centres, so the spot added first keeps it.
    EXPECT_EQ(region.whichHotSpot(5, 0), 7u);
    EXPECT_EQ(region.whichHotSpot(6, 0), 8u);
    EXPECT_EQ(region.whichHotSpot(4, 0), 7u);
    // A rectangle's centre counts with its halves truncated: (0 + 5 / 2) is 2.
    awHotRegion rects;
    rects.addHotSpot(1, -1, -1, 5, 5);
    rects.addHotSpot(2, 1, 0, 5, 5);
    // Squared distances are 1 and 2. With untruncated centres (1.5, 1.5) and (3.5, 2.5) the first
    // rectangle would win.
    EXPECT_EQ(rects.whichHotSpot(2, 2), 2u) << "(3, 2) is nearer than (1, 1)";
    EXPECT_EQ(rects.whichHotSpot(1, 1), 1u);
}

TEST(awHotRegion, AfterResetNothingHitsAndNewSpotsWork)
{
    awHotRegion region;
    region.addHotSpot(3, 5, 5, 4u);
    region.reset();
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(region.whichHotSpot(x, 5), awHotRegion::kNone);
    region.addHotSpot(4, 5, 5, 4u);
    EXPECT_EQ(region.whichHotSpot(5, 9), 4u);
}

TEST(awHotRegion, FarPointsDoNotWrapIntoASpot)
{
    // Past 46340 a 32-bit square wraps: 65536 squared is 0 in 32 bits.
    awHotRegion region;
    region.addHotSpot(1, 0, 0, 10u);
    EXPECT_EQ(region.whichHotSpot(65536, 0), awHotRegion::kNone);
    // The smallest int is written as a difference because 2147483648 itself does not fit an int.
    EXPECT_EQ(region.whichHotSpot(-2147483647 - 1, 2147483647), awHotRegion::kNone);
    region.addHotSpot(2, 2147483647, 2147483647, 5u);
    EXPECT_EQ(region.whichHotSpot(2147483647, 2147483646), 2u);
    awHotRegion big;
    big.addHotSpot(3, 0, 0, 2147483647, 2147483647);
    EXPECT_EQ(big.whichHotSpot(2147483646, 2147483646), 3u);
}
