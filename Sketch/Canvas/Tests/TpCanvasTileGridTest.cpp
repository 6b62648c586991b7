// The canvas tile grid: tile counts, kept textures, upload shares at the seams, draw quads, and
// the grids it refuses.

#include "TpCanvasTileGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
struct Grid {
    TpCanvasTileGrid grid;
    int resize(unsigned w, unsigned h, unsigned b = 1)
    {
        int toMake = -1;
        EXPECT_TRUE(grid.resize(w, h, b, toMake));
        return toMake;
    }
};

// Where canvas pixel (x, y) lands in each tile an upload of it writes: (tile, texel x, texel y).
// The image is the canvas itself, so a share's source origin is its canvas origin.
std::vector<std::array<int, 3>> landings(const TpCanvasTileGrid& grid, int x, int y)
{
    std::vector<TpCanvasTileGrid::Share> shares(TpCanvasTileGrid::kMaxTiles);
    const int n = grid.shares(x, y, 1, 1, grid.width(), grid.height(), x, y, shares.data());
    std::vector<std::array<int, 3>> out;
    for (int k = 0; k < n; ++k) {
        const auto& s = shares[static_cast<std::size_t>(k)];
        if (x >= s.sourceX && x < s.sourceX + s.width && y >= s.sourceY && y < s.sourceY + s.height)
            out.push_back({s.tile, s.texelX + (x - s.sourceX), s.texelY + (y - s.sourceY)});
    }
    return out;
}
} // namespace

TEST(TpCanvasTileGrid, TexturesAreCountedMadeOnceAndKeptWhenTheCanvasShrinks)
{
    Grid g;
    EXPECT_EQ(g.resize(1020, 510), 6);
    EXPECT_EQ(g.grid.across(), 3);
    EXPECT_EQ(g.grid.down(), 2);
    EXPECT_EQ(g.resize(600, 600), 0);
    EXPECT_EQ(g.grid.needed(), 4);
    EXPECT_EQ(g.grid.made(), 6) << "the surplus is kept for the next growth";
    EXPECT_EQ(g.resize(1020, 510), 0) << "no texture is made over the kept ones";
    EXPECT_EQ(g.resize(1530, 510), 2);
    EXPECT_EQ(g.grid.made(), 8);
}

TEST(TpCanvasTileGrid, AWholeCanvasDrawsOneQuadPerTileWithTexelsInsideTheBorder)
{
    Grid g;
    g.resize(1020, 510);
    std::vector<TpCanvasTileGrid::Quad> quads(TpCanvasTileGrid::kMaxTiles);
    const int n = g.grid.quads(0, 0, 1020, 510, quads.data());
    ASSERT_EQ(n, 2);
    for (int k = 0; k < n; ++k) {
        const auto& q = quads[static_cast<std::size_t>(k)];
        EXPECT_EQ(q.tile, k);
        for (int c = 0; c < 4; ++c) {
            EXPECT_GE(q.s[c], 1.0f / 512) << k;
            EXPECT_LE(q.s[c], 511.0f / 512) << k;
            EXPECT_GE(q.t[c], 1.0f / 512) << k;
            EXPECT_LE(q.t[c], 511.0f / 512) << k;
        }
        EXPECT_EQ(q.x[0], 510.0f * k);
        EXPECT_EQ(q.x[1], 510.0f * (k + 1));
        EXPECT_EQ(q.y[2], 510.0f);
    }
    // A part of the canvas: only the tiles it touches, cut to it.
    ASSERT_EQ(g.grid.quads(500, 10, 20, 5, quads.data()), 2);
    EXPECT_EQ(quads[0].x[0], 500.0f);
    EXPECT_EQ(quads[0].x[1], 510.0f);
    EXPECT_FLOAT_EQ(quads[1].s[1], 11.0f / 512);
    EXPECT_EQ(g.grid.quads(-50, -50, 10, 10, quads.data()), 0) << "outside the grid";
}

TEST(TpCanvasTileGrid, APixelAtASeamGoesIntoBothTiles)
{
    Grid g;
    g.resize(1020, 510);
    const auto seam = landings(g.grid, 509, 0);
    ASSERT_EQ(seam.size(), 2u);
    EXPECT_EQ(seam[0], (std::array<int, 3>{0, 510, 1}));
    EXPECT_EQ(seam[1], (std::array<int, 3>{1, 0, 1}));
    // Away from a seam a pixel has one place; at the top row's seam, two rows of tiles.
    EXPECT_EQ(landings(g.grid, 200, 200).size(), 1u);
    EXPECT_EQ(landings(g.grid, 200, 509).size(), 2u);
    EXPECT_EQ(landings(g.grid, 509, 509).size(), 4u);
}

TEST(TpCanvasTileGrid, UploadsReadNoPixelOutsideTheImage)
{
    Grid g;
    g.resize(1020, 510);
    std::vector<TpCanvasTileGrid::Share> shares(TpCanvasTileGrid::kMaxTiles);
    // The image is just the 10 x 10 rectangle at canvas (100, 100): the border is not read.
    const int n = g.grid.shares(100, 100, 10, 10, 10, 10, 0, 0, shares.data());
    ASSERT_EQ(n, 1);
    EXPECT_EQ(shares[0].sourceX, 0);
    EXPECT_EQ(shares[0].sourceY, 0);
    EXPECT_EQ(shares[0].width, 10);
    EXPECT_EQ(shares[0].texelX, 101);
    // The full canvas image: the border around it is read.
    ASSERT_EQ(g.grid.shares(100, 100, 10, 10, 1020, 510, 100, 100, shares.data()), 1);
    EXPECT_EQ(shares[0].sourceX, 99);
    EXPECT_EQ(shares[0].width, 12);
    EXPECT_EQ(shares[0].texelX, 100);
}

TEST(TpCanvasTileGrid, GridsPastTheNameArrayAndBordersWithoutAStepAreRefused)
{
    const struct {
        const char* name;
        unsigned w, h, b;
        bool accepted;
        int tiles;
    } cases[] = {
        {"largest canvas side", 30000, 1365, 1, true, 177},
        {"border 255 steps by 2", 10, 10, 255, true, 36},
        {"border 256 leaves no step", 100, 100, 256, false, 0},
        {"border past the tile", 100, 100, 1000, false, 0},
        {"past 4096 tiles", 30000, 30000, 100, false, 0},
        {"empty canvas", 0, 0, 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpCanvasTileGrid grid;
        int toMake = -1;
        EXPECT_EQ(grid.resize(c.w, c.h, c.b, toMake), c.accepted);
        EXPECT_EQ(grid.needed(), c.tiles);
        EXPECT_EQ(toMake, c.tiles);
    }
}
