/*
 * Checks tile arithmetic in two ways: tables of hand-computed results for the union and for the
 * parts of A outside B, and an exhaustive sweep of small 3D placements. The tables compare whole
 * part lists, so they also fix the order in which the iterator yields its parts. The sweep ignores
 * order and counts how often each pixel is covered.
 */
#include "ilTileComposeIter.h"
#include "ilTileUnion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drains a fresh iterator, so the parts come back in the order they were yielded.
std::vector<ilTile> composeParts(const ilTile& a, const ilTile& b)
{
    std::vector<ilTile> parts;
    ilTileComposeIter it(a, b, ilAoutB);
    while (it.more())
        parts.push_back(it.getTile());
    EXPECT_FALSE(it.more()); // stays finished
    return parts;
}

// The far edges are exclusive, so a tile with a zero or negative extent holds no pixel.
bool composeTileHas(const ilTile& t, int x, int y, int z)
{
    return x >= t.x && x < t.x + t.nx && y >= t.y && y < t.y + t.ny && z >= t.z && z < t.z + t.nz;
}

} // namespace

TEST(ilTileUnion, UnitesAxisByAxis)
{
    // An axis that is empty in one tile is taken from the other, independently of the remaining
    // axes. In "second empty in x", x stays 1 with extent 3 while y still merges to 0 with extent
    // 9. When both are empty on an axis, the second tile's values win, as y 7 with extent -1
    // shows.
    const struct { const char* name; ilTile a, b, expected; } cases[] = {
        {"apart", {0, 0, 0, 10, 10, 1}, {20, 20, 0, 5, 5, 1}, {0, 0, 0, 25, 25, 1}},
        {"first empty", {0, 0, 0, 0, 0, 1}, {5, 5, 0, 2, 2, 1}, {5, 5, 0, 2, 2, 1}},
        {"second empty in x", {1, 1, 0, 3, 3, 1}, {7, 0, 0, -2, 9, 1}, {1, 0, 0, 3, 9, 1}},
        {"both empty in y", {1, 1, 0, 3, 0, 1}, {2, 7, 0, 3, -1, 1}, {1, 7, 0, 4, -1, 1}},
        {"nested", {0, 0, 0, 10, 10, 1}, {2, 3, 0, 2, 2, 1}, {0, 0, 0, 10, 10, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ilTile(ilTileUnion(c.a, c.b)), c.expected);
        ilTile out = c.a;
        EXPECT_EQ(&ilTile_union(out, out, c.b), &out); // out may be an argument
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ilTileComposeIter, AoutBYieldsThePartsOfAOutsideB)
{
    const ilTile a(0, 0, 0, 10, 10, 1);
    // The hole gives full-width bands below and above B first, then the left and right pieces
    // within B's rows: 20 + 50 + 6 + 15 = 91 pixels, which is 100 less the 9 of B.
    const struct { const char* name; ilTile b; std::vector<ilTile> parts; } cases[] = {
        {"hole", {2, 2, 0, 3, 3, 1},
         {{0, 0, 0, 10, 2, 1}, {0, 5, 0, 10, 5, 1}, {0, 2, 0, 2, 3, 1}, {5, 2, 0, 5, 3, 1}}},
        {"disjoint", {20, 20, 0, 3, 3, 1}, {a}},
        {"covering", {-1, -1, 0, 12, 12, 1}, {}},
        {"empty B", {2, 2, 0, 0, 3, 1}, {a}},
        {"right half", {5, 0, 0, 5, 10, 1}, {{0, 0, 0, 5, 10, 1}}},
        {"another plane", {2, 2, 1, 3, 3, 1}, {a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(composeParts(a, c.b), c.parts);
    }
    // An empty A has no parts, whatever B is.
    EXPECT_TRUE(composeParts(ilTile(0, 0, 0, 0, 5, 1), ilTile(1, 1, 0, 1, 1, 1)).empty());
    // Rules other than "A out B" yield nothing.
    ilTileComposeIter other(a, ilTile(2, 2, 0, 3, 3, 1), static_cast<ilCompose>(1));
    EXPECT_FALSE(other.more());
}

TEST(ilTileComposeIter, PartsAndOverlapTileAExactlyOnce)
{
    // Every placement of a small B around a 3D A: each pixel of A lies in exactly one part or in
    // B, and no part reaches outside A.
    const ilTile a(0, 0, 0, 4, 3, 3);
    // The ranges run from B just outside A on the low side to just outside on the high side,
    // through every overlap between: 6 x 6 x 7 = 252 placements.
    for (int bz = -2; bz <= 3; ++bz)
        for (int by = -2; by <= 3; ++by)
            for (int bx = -2; bx <= 4; ++bx) {
                const ilTile b(bx, by, bz, 2, 2, 2);
                const std::vector<ilTile> parts = composeParts(a, b);
                // At most one part lies on each side of B along each of three axes.
                ASSERT_LE(parts.size(), 6u);
                for (const ilTile& p : parts)
                    ASSERT_TRUE(a.contains(p)) << bx << "," << by << "," << bz;
                for (int z = 0; z < 3; ++z)
                    for (int y = 0; y < 3; ++y)
                        for (int x = 0; x < 4; ++x) {
                            int n = composeTileHas(b, x, y, z) ? 1 : 0;
                            for (const ilTile& p : parts)
                                n += composeTileHas(p, x, y, z) ? 1 : 0;
                            // A count of 0 would be a gap, and 2 an overlap between parts or with
                            // B.
                            ASSERT_EQ(n, 1) << "B at " << bx << "," << by << "," << bz << " pixel " << x << ","
                                            << y << "," << z;
                        }
            }
}
