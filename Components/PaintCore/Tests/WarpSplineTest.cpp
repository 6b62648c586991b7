#include "WarpSpline.h"

#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// A lattice of 10 by 8 control positions 16 pixels apart from (-32, -32): positions from -16 to
// 96 in x and -16 to 64 in y are inside.
constexpr float kSpacing = 16.0f;
constexpr int kColumns = 10, kRows = 8;
constexpr TessPt kOrigin{-32.0f, -32.0f};

// A few anchors inside the lattice pulled in different directions.
struct WarpPairs {
    std::vector<TessPt> anchors{{10.0f, 12.0f}, {40.0f, 20.0f}, {70.0f, 44.0f}, {25.0f, 50.0f}};
    std::vector<TessPt> goals{{13.0f, 9.0f}, {38.5f, 24.0f}, {75.0f, 41.0f}, {25.0f, 55.0f}};
};

// Canvas positions on a 7-pixel grid over the inside of the standard lattice, fractions included.
std::vector<TessPt> insidePositions()
{
    std::vector<TessPt> out;
    for (float y = -15.5f; y < 64.0f; y += 7.25f)
        for (float x = -15.5f; x < 96.0f; x += 7.25f)
            out.push_back({x, y});
    return out;
}

// An image whose pixel (x, y) holds a ramp in every channel, flat in its left quarter.
aw::Reference<ilSPMemoryImg> rampImage(int width, int height, int channels)
{
    aw::Reference<ilSPMemoryImg> img(new ilSPMemoryImg(ilSize(width, height, 1, channels), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint8_t*>(img->getDataPtr());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                p[(std::size_t(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>(x < width / 4 ? 90 + 30 * c : (x * 3 + y * 2 + 40 * c) % 256);
    return img;
}

std::uint8_t channelAt(ilSPMemoryImg* img, int x, int y, int c)
{
    ilSize s;
    img->getSize(s);
    return static_cast<const std::uint8_t*>(img->getDataPtr())[(std::size_t(y) * s.x + x) * s.c + c];
}

} // namespace

TEST(WarpSpline, GoalsAtTheirAnchorsGiveTheIdentity)
{
    const WarpPairs pairs;
    struct Case {
        const char* name;
        const std::vector<TessPt>* goals;
        int count;
    } cases[] = {
        {"every goal on its anchor", &pairs.anchors, 4},
        {"no pairs", &pairs.anchors, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, c.goals->data(), pairs.anchors.data(), c.count);
        ASSERT_TRUE(spline.valid());
        for (const TessPt& p : insidePositions()) {
            const TessPt q = spline.float_eval(p.x, p.y);
            EXPECT_NEAR(q.x, p.x, 0.001f) << p.x << ", " << p.y;
            EXPECT_NEAR(q.y, p.y, 0.001f) << p.x << ", " << p.y;
        }
    }
}

TEST(WarpSpline, PositionsOutsideTheLatticeMapToThemselves)
{
    const WarpPairs pairs;
    WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // u = (x + 32) / 16: floor(u) = Nc - 2 = 8 at x = 96, below 1 left of x = -16.
    const struct {
        const char* name;
        float x, y;
    } cases[] = {
        {"first column past the far side", 96.0f, 20.0f},
        {"first row past the far side", 20.0f, 64.0f},
        {"left of the first inside column", -16.01f, 20.0f},
        {"below the first inside row", 20.0f, -17.0f},
        {"far away", 1e30f, -1e30f},
        {"not a number", nan, 20.0f},
        {"infinite", 20.0f, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TessPt q = spline.float_eval(c.x, c.y);
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(q.x));
        else
            EXPECT_EQ(q.x, c.x);
        EXPECT_EQ(q.y, c.y);
    }
    // The last inside column and row do move (the pair at (70, 44) pulls them).
    const TessPt last = spline.float_eval(95.9f, 63.9f);
    EXPECT_TRUE(last.x != 95.9f || last.y != 63.9f);
}

TEST(WarpSpline, FitsPairsInSeparateCellsAndIgnoresAnchorsOutside)
{
    // One pair alone is matched exactly; so are pairs whose 4 x 4 neighbourhoods do not meet.
    const std::vector<TessPt> anchors{{0.0f, 0.0f}, {80.0f, 48.0f}, {200.0f, 20.0f}, {-20.0f, 30.0f}};
    const std::vector<TessPt> goals{{4.0f, -3.0f}, {77.5f, 50.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (int count : {1, 4}) {
        SCOPED_TRACE(count);
        WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, goals.data(), anchors.data(), count);
        for (int i = 0; i < std::min(count, 2); ++i) {
            const TessPt q = spline.float_eval(anchors[std::size_t(i)].x, anchors[std::size_t(i)].y);
            EXPECT_NEAR(q.x, goals[std::size_t(i)].x, 0.001f);
            EXPECT_NEAR(q.y, goals[std::size_t(i)].y, 0.001f);
        }
        // The anchors outside the lattice neither moved anything nor themselves.
        EXPECT_EQ(spline.float_eval(200.0f, 20.0f).x, 200.0f);
        const TessPt farCorner = spline.float_eval(-15.0f, 63.0f);
        EXPECT_NEAR(farCorner.x, -15.0f, 0.001f);
        EXPECT_NEAR(farCorner.y, 63.0f, 0.001f);
    }
}

TEST(WarpSpline, RefineKeepsTheSurfaceOnAFinerLattice)
{
    const WarpPairs pairs;
    WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    std::vector<TessPt> before;
    for (const TessPt& p : insidePositions())
        before.push_back(spline.float_eval(p.x, p.y));

    ASSERT_TRUE(spline.refine());
    EXPECT_EQ(spline.columns(), 17);
    EXPECT_EQ(spline.rows(), 13);
    EXPECT_EQ(spline.spacing(), 8.0f);
    EXPECT_EQ(spline.origin().x, -24.0f);
    EXPECT_EQ(spline.origin().y, -24.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spline.xLattice()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spline.yLattice()) % 16, 0u);
    const std::vector<TessPt> at = insidePositions();
    for (std::size_t i = 0; i < at.size(); ++i) {
        const TessPt q = spline.float_eval(at[i].x, at[i].y);
        EXPECT_NEAR(q.x, before[i].x, 0.001f) << at[i].x << ", " << at[i].y;
        EXPECT_NEAR(q.y, before[i].y, 0.001f) << at[i].x << ", " << at[i].y;
    }
    // The inside region is the same: the far side still maps to itself.
    EXPECT_EQ(spline.float_eval(96.0f, 20.0f).x, 96.0f);
}

TEST(WarpSpline, AddSumsDisplacements)
{
    const WarpPairs pairs;
    WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    WarpSpline same(kSpacing, kColumns, kRows, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    WarpSpline identity(kSpacing, kColumns, kRows, kOrigin, nullptr, nullptr, 0);
    // A smaller lattice adds only over the columns and rows both have.
    WarpSpline smaller(kSpacing, 6, 5, kOrigin, pairs.anchors.data(), pairs.anchors.data(), 4);
    std::vector<TessPt> before;
    for (const TessPt& p : insidePositions())
        before.push_back(spline.float_eval(p.x, p.y));

    spline.add(identity);
    spline.add(smaller);
    const std::vector<TessPt> at = insidePositions();
    for (std::size_t i = 0; i < at.size(); ++i) {
        const TessPt q = spline.float_eval(at[i].x, at[i].y);
        EXPECT_NEAR(q.x, before[i].x, 0.001f);
        EXPECT_NEAR(q.y, before[i].y, 0.001f);
    }
    spline.add(same);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const TessPt q = spline.float_eval(at[i].x, at[i].y);
        EXPECT_NEAR(q.x - at[i].x, 2.0f * (before[i].x - at[i].x), 0.002f);
        EXPECT_NEAR(q.y - at[i].y, 2.0f * (before[i].y - at[i].y), 0.002f);
    }
}

TEST(WarpSpline, IdentityWarpCopiesPixels)
{
    // Source 64 by 48 inside a lattice reaching from -16 to 96 and 64: the tile covers the whole
    // source and a margin around it, which maps outside the source and must be 0. The identity
    // lands every pixel exactly on itself, so the copy is exact; the source's last column and
    // row have no right or upper neighbour to blend with and count as outside.
    for (int channels : {4, 1}) {
        SCOPED_TRACE(channels);
        aw::Reference<ilSPMemoryImg> source = rampImage(64, 48, channels);
        const ilTile tile(-8, -6, 0, 80, 60, 1);
        aw::Reference<ilSPMemoryImg> output(new ilSPMemoryImg(ilSize(tile.nx, tile.ny, 1, channels), ilUChar, ilInterleaved));
        WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, nullptr, nullptr, 0);
        ASSERT_TRUE(spline.doWarp_c(source.get(), output.get(), tile));
        for (int y = tile.y; y < tile.y + tile.ny; ++y)
            for (int x = tile.x; x < tile.x + tile.nx; ++x)
                for (int c = 0; c < channels; ++c) {
                    const bool inside = x >= 0 && y >= 0 && x < 63 && y < 47;
                    ASSERT_EQ(channelAt(output.get(), x - tile.x, y - tile.y, c), inside ? channelAt(source.get(), x, y, c) : 0)
                        << x << ", " << y;
                }
    }
}

TEST(WarpSpline, WarpSamplesWhereTheSplineMaps)
{
    // A real deformation: every output pixel is the bilinear blend around float_eval of its
    // position, or 0 when that lies outside the source.
    const WarpPairs pairs;
    WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    aw::Reference<ilSPMemoryImg> source = rampImage(64, 48, 4);
    const ilTile tile(-4, -4, 0, 72, 56, 1);
    aw::Reference<ilSPMemoryImg> output(new ilSPMemoryImg(ilSize(tile.nx, tile.ny, 1, 4), ilUChar, ilInterleaved));
    ASSERT_TRUE(spline.doWarp_c(source.get(), output.get(), tile));
    int moved = 0;
    for (int y = tile.y; y < tile.y + tile.ny; ++y)
        for (int x = tile.x; x < tile.x + tile.nx; ++x) {
            const TessPt p = spline.float_eval(static_cast<float>(x), static_cast<float>(y));
            moved += std::abs(p.x - x) > 0.5f || std::abs(p.y - y) > 0.5f;
            const bool inside = p.x >= 0.0f && p.y >= 0.0f && p.x < 63.0f && p.y < 47.0f;
            for (int c = 0; c < 4; ++c) {
                const int got = channelAt(output.get(), x - tile.x, y - tile.y, c);
                if (!inside) {
                    ASSERT_EQ(got, 0) << x << ", " << y;
                    continue;
                }
                const int ix = static_cast<int>(p.x), iy = static_cast<int>(p.y);
                const float fx = std::round((p.x - ix) * 255.0f) / 256.0f, fy = std::round((p.y - iy) * 255.0f) / 256.0f;
                const float expected = (1 - fy) * ((1 - fx) * channelAt(source.get(), ix, iy, c) + fx * channelAt(source.get(), ix + 1, iy, c)) +
                                       fy * ((1 - fx) * channelAt(source.get(), ix, iy + 1, c) + fx * channelAt(source.get(), ix + 1, iy + 1, c));
                ASSERT_NEAR(got, expected, 2.0f) << x << ", " << y << " channel " << c;
            }
        }
    EXPECT_GT(moved, 100);
}

TEST(WarpSpline, WarpRefusesImagesThatDoNotFit)
{
    aw::Reference<ilSPMemoryImg> source = rampImage(32, 32, 4);
    aw::Reference<ilSPMemoryImg> mask = rampImage(32, 32, 1);
    aw::Reference<ilSPMemoryImg> three(new ilSPMemoryImg(ilSize(16, 16, 1, 3), ilUChar, ilInterleaved));
    aw::Reference<ilSPMemoryImg> output(new ilSPMemoryImg(ilSize(16, 16, 1, 4), ilUChar, ilInterleaved));
    WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, nullptr, nullptr, 0);
    WarpSpline tooSmall(kSpacing, 3, 8, kOrigin, nullptr, nullptr, 0);
    const ilTile tile(0, 0, 0, 16, 16, 1);
    const struct {
        const char* name;
        WarpSpline* spline;
        ilSPMemoryImg* source;
        ilSPMemoryImg* output;
        ilTile tile;
    } cases[] = {
        {"no source", &spline, nullptr, output.get(), tile},
        {"no output", &spline, source.get(), nullptr, tile},
        {"output not the tile's size", &spline, source.get(), output.get(), ilTile(0, 0, 0, 16, 15, 1)},
        {"empty tile", &spline, source.get(), output.get(), ilTile(0, 0, 0, 0, 16, 1)},
        {"channel counts differ", &spline, mask.get(), output.get(), tile},
        {"three channels", &spline, three.get(), three.get(), tile},
        {"lattice without a whole cell", &tooSmall, source.get(), output.get(), tile},
    };
    const std::uint32_t marker = 0x5A5A5A5Au;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)output->fillTile3D_(0, 0, 16, 16, &marker);
        EXPECT_FALSE(c.spline->doWarp_c(c.source, c.output, c.tile));
        EXPECT_EQ(*static_cast<std::uint32_t*>(output->getDataPtr()), marker);
    }
}

TEST(WarpSpline, TileBeyondTheLatticeStaysInsideIt)
{
    // A tile reaching far past every side of the lattice is evaluated at the nearest cells
    // rather than reading outside the lattices (AddressSanitizer watches the reads).
    const WarpPairs pairs;
    WarpSpline spline(kSpacing, kColumns, kRows, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    aw::Reference<ilSPMemoryImg> source = rampImage(64, 48, 4);
    const ilTile tile(-300, -200, 0, 700, 500, 1);
    aw::Reference<ilSPMemoryImg> output(new ilSPMemoryImg(ilSize(tile.nx, tile.ny, 1, 4), ilUChar, ilInterleaved));
    ASSERT_TRUE(spline.doWarp_c(source.get(), output.get(), tile));
    // The corners are evaluated at the lattice's corner cells, which lie off the source.
    EXPECT_EQ(channelAt(output.get(), 0, 0, 3), 0);
    EXPECT_EQ(channelAt(output.get(), tile.nx - 1, tile.ny - 1, 3), 0);
}

TEST(WarpSpline, LatticeBeyondTheLimitIsRefused)
{
    // 2^14 by 2^13 control positions would be two lattices of 512 MB: refused before any
    // allocation, leaving the identity.
    const WarpPairs pairs;
    WarpSpline spline(kSpacing, 1 << 14, 1 << 13, kOrigin, pairs.goals.data(), pairs.anchors.data(), 4);
    EXPECT_FALSE(spline.valid());
    EXPECT_EQ(spline.columns(), 0);
    EXPECT_EQ(spline.xLattice(), nullptr);
    EXPECT_EQ(spline.float_eval(10.0f, 12.0f).x, 10.0f);
    EXPECT_FALSE(spline.refine());
    aw::Reference<ilSPMemoryImg> source = rampImage(16, 16, 4);
    aw::Reference<ilSPMemoryImg> output(new ilSPMemoryImg(ilSize(16, 16, 1, 4), ilUChar, ilInterleaved));
    EXPECT_FALSE(spline.doWarp_c(source.get(), output.get(), ilTile(0, 0, 0, 16, 16, 1)));
    EXPECT_TRUE(WarpSpline(kSpacing, kColumns, kRows, kOrigin, nullptr, nullptr, 0).valid());
}
