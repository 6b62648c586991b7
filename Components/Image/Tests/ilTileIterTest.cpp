/*
 * Pins down which pages ilTileIter visits for a tile, and in what order, by walking it to the end
 * and comparing the recorded positions with literal lists. The tests cover grid alignment, page
 * borders and the choice of channel pages through an ilConfig. Since a walk uses the iterator up,
 * walking it again needs a reset first.
 */
#include "ilConfig.h"
#include "ilTileIter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Page origin in the order x, y, z, channel.
typedef std::array<int, 4> PagePos;

std::vector<PagePos> walk(ilTileIter& it)
{
    std::vector<PagePos> pages;
    while (it.more())
        pages.push_back({it.getX(), it.getY(), it.getZ(), it.getC()});
    return pages;
}

} // namespace

TEST(ilTileIter, PageStartsOnTheGridOrAtTheTile)
{
    // Aligned starts round down to a multiple of 128. The tile from x -5 to 4 therefore needs the
    // pages at -128 and 0, and x 100 to 299 with y 100 to 159 touches three columns and two rows.
    // Unaligned pages count from the tile itself: 130, then 130 + 128 = 258.
    const struct {
        const char* name;
        ilTile tile;
        int unaligned;
        std::vector<PagePos> pages;
    } cases[] = {
        {"x 130 on pages of 128", {130, 0, 0, 10, 1, 1}, 0, {{128, 0, 0, 0}}},
        {"unaligned starts at the tile", {130, 0, 0, 10, 1, 1}, 1, {{130, 0, 0, 0}}},
        {"negative x rounds toward minus infinity", {-5, 0, 0, 10, 1, 1}, 0, {{-128, 0, 0, 0}, {0, 0, 0, 0}}},
        {"x fastest, then y",
         {100, 100, 0, 200, 60, 1},
         0,
         {{0, 0, 0, 0}, {128, 0, 0, 0}, {256, 0, 0, 0}, {0, 128, 0, 0}, {128, 128, 0, 0}, {256, 128, 0, 0}}},
        {"unaligned steps from the tile", {130, 0, 0, 200, 1, 1}, 1, {{130, 0, 0, 0}, {258, 0, 0, 0}}},
        {"empty tile", {0, 0, 0, 0, 10, 1}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ilTileIter it(c.tile, 128, 128, 1, 4, 4, nullptr, c.unaligned);
        EXPECT_EQ(walk(it), c.pages);
        // The page count is still the full number after the walk, not the number of pages left.
        EXPECT_EQ(it.getNumPages(), int(c.pages.size()));
        // Once walked, the iterator stays at its end until it is reset.
        EXPECT_EQ(it.more(), 0);
        // The result of reset tells whether there is a first page, so it is 0 for the empty tile.
        EXPECT_EQ(it.reset(), c.pages.empty() ? 0 : 1);
        EXPECT_EQ(walk(it), c.pages);
    }
}

TEST(ilTileIter, BorderShrinksTheStepAndOptionallyTheEnds)
{
    // Pages of 132 with a border of 2 step by 128 and start 2 before the grid line.
    ilTileIter stay({0, 0, 0, 128, 1, 1}, 132, 1, 1, 1, 1);
    // With the last argument 1 the tile's ends stay put. Steps of 128 from -2 reach only x 125, so
    // pixels 126 and 127 bring in a second page.
    stay.setPageBorder(2, 0, 0, 1);
    EXPECT_EQ(walk(stay), (std::vector<PagePos>{{-2, 0, 0, 0}, {126, 0, 0, 0}}));

    ilTileIter pulled({0, 0, 0, 128, 1, 1}, 132, 1, 1, 1, 1);
    // With 0 the ends are pulled in by the border, and one page is enough: starting at -2 and 132
    // wide, it reaches x 129 and still covers the tile.
    pulled.setPageBorder(2, 0, 0, 0);
    EXPECT_EQ(walk(pulled), (std::vector<PagePos>{{-2, 0, 0, 0}}));
    EXPECT_EQ(pulled.getNumPages(), 1);
}

TEST(ilTileIter, ChannelPagesFollowTheConfiguration)
{
    const ilTile tile(0, 0, 0, 1, 1, 1);
    {
        SCOPED_TRACE("offset and count, one channel per page");
        // Two channels from offset 2 select channels 2 and 3, each on its own page.
        const ilConfig cfg(ilUChar, ilSeparate, 2, nullptr, 2);
        ilTileIter it(tile, 128, 128, 1, 1, 6, &cfg);
        EXPECT_EQ(walk(it), (std::vector<PagePos>{{0, 0, 0, 2}, {0, 0, 0, 3}}));
    }
    {
        SCOPED_TRACE("a list skips channel pages it does not name");
        // The -1 entry names no channel, and the pages come in ascending order rather than list
        // order.
        const int list[3] = {3, -1, 1};
        const ilConfig cfg(ilUChar, ilSeparate, 3, list);
        ilTileIter it(tile, 128, 128, 1, 1, 6, &cfg);
        EXPECT_EQ(walk(it), (std::vector<PagePos>{{0, 0, 0, 1}, {0, 0, 0, 3}}));
    }
    {
        SCOPED_TRACE("a list channel rounds down to its page of four");
        // With four channels per page, channel 5 lies on the page that starts at 4.
        const int list[1] = {5};
        const ilConfig cfg(ilUChar, ilInterleaved, 1, list);
        ilTileIter it(tile, 128, 128, 1, 4, 8, &cfg);
        EXPECT_EQ(walk(it), (std::vector<PagePos>{{0, 0, 0, 4}}));
    }
    {
        SCOPED_TRACE("a list without channels has no pages");
        // Negative entries select nothing, so a list of nothing else leaves no page to visit.
        const int list[2] = {-1, -3};
        const ilConfig cfg(ilUChar, ilInterleaved, 2, list);
        ilTileIter it(tile, 128, 128, 1, 4, 8, &cfg);
        EXPECT_EQ(walk(it), std::vector<PagePos>{});
    }
    {
        SCOPED_TRACE("a count of 0 means the image's channels");
        const ilConfig cfg(ilUChar, ilSeparate, 0);
        ilTileIter it(tile, 128, 128, 1, 1, 2, &cfg);
        EXPECT_EQ(walk(it), (std::vector<PagePos>{{0, 0, 0, 0}, {0, 0, 0, 1}}));
    }
    {
        SCOPED_TRACE("a page grid without extent has no pages");
        // Page sizes of zero must end the walk at once, even though the tile holds a pixel.
        ilTileIter it(tile, 0, 0, 0, 0, 4);
        EXPECT_EQ(walk(it), std::vector<PagePos>{});
    }
}
