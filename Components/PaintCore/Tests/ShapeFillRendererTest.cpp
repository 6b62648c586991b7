// The polygon scan fill: coverage of a known square, single scan lines and runs, outlines with
// more crossings than any fixed buffer would hold, edges lying exactly on sample lines, odd
// crossing counts and running out of memory.

#include "ShapeFillRenderer.h"

#include "awMemAllocator.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

// The closed polygon through points as segments allocated with array new (the renderer's to free).
LineSeg* polygon(const Points& points)
{
    auto* segments = new LineSeg[points.size()];
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [x, y] = points[i];
        const auto& [nx, ny] = points[(i + 1) % points.size()];
        segments[i] = LineSeg{x, y, nx - x, ny - y};
    }
    return segments;
}

// The mask of tile as rows of bytes (row 0 is tile.y).
std::vector<std::uint8_t> maskOf(ShapeFillRenderer& r, const ilTile& tile)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tile.nx) * static_cast<std::size_t>(tile.ny), 0xEE);
    ilSmartImage* mask = r.GetShapeMask();
    EXPECT_NE(mask, nullptr);
    if (mask) {
        EXPECT_EQ(mask->getTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, bytes.data()), ilStatusOK);
    }
    return bytes;
}

std::uint8_t at(const std::vector<std::uint8_t>& mask, const ilTile& tile, int x, int y)
{
    return mask[static_cast<std::size_t>(y - tile.y) * static_cast<std::size_t>(tile.nx) +
                static_cast<std::size_t>(x - tile.x)];
}

} // namespace

TEST(ShapeFillRenderer, SquareGivesFullInsidePartialSidesAndCorners)
{
    ilTile tile(6, 6, 0, 18, 18, 1);
    ShapeFillRenderer r(polygon({{10.1f, 10.1f}, {19.9f, 10.1f}, {19.9f, 19.9f}, {10.1f, 19.9f}}), 4, tile);
    const std::vector<std::uint8_t> mask = maskOf(r, tile);
    for (int y = 6; y < 24; ++y) {
        for (int x = 6; x < 24; ++x) {
            const bool insideX = x >= 11 && x <= 18, insideY = y >= 11 && y <= 18;
            const bool edgeX = x == 10 || x == 19, edgeY = y == 10 || y == 19;
            int expected = 0;
            if (insideX && insideY)
                expected = 255;
            else if ((edgeX && insideY) || (edgeY && insideX))
                expected = 229;
            else if (edgeX && edgeY)
                expected = 183;
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            EXPECT_EQ(at(mask, tile, x, y), expected);
        }
    }
}

TEST(ShapeFillRenderer, ScanLineRuns)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<int> row; // the first pixels of the sample's row
    };
    const std::vector<Case> cases = {
        {"inside one pixel: (e - s) x 255", {2.25f, 2.75f}, {0, 0, 127, 0, 0}},
        {"shorter than 1/255: nothing", {1.5f, 1.503f}, {0, 0, 0, 0, 0}},
        {"across pixels: partial ends, full between", {0.5f, 3.25f}, {127, 255, 255, 63, 0}},
        {"two runs", {0.0f, 1.0f, 3.5f, 4.0f}, {255, 0, 0, 127, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> sums(5, 10);
        std::vector<unsigned char> row(5, 0);
        ShapeFillRenderer::FillScanLine(c.values.data(), static_cast<unsigned>(c.values.size()), sums.data(),
                                        row.data());
        for (std::size_t i = 0; i < c.row.size(); ++i) {
            EXPECT_EQ(row[i], c.row[i]) << "pixel " << i;
            EXPECT_EQ(sums[i], 10 + c.row[i]) << "pixel " << i;
        }
    }
}

TEST(ShapeFillRenderer, IntersectionsOfOneScanLine)
{
    // A triangle with a vertex at (10, 20), a horizontal base along y = 10 and a vertical side.
    ilTile none(0, 0, 0, 0, 0, 1);
    ShapeFillRenderer r(polygon({{4.0f, 10.0f}, {10.0f, 10.0f}, {10.0f, 20.0f}}), 3, none);
    std::vector<float> values(static_cast<std::size_t>(r.SegmentCount()));
    unsigned count = 99;

    // Both segments of the vertex meet the line through it.
    ASSERT_TRUE(r.ApplyScanLineToLineSegments(0.0f, 20.0f, 0.0f, 20.0f, 0.0f, 100.0f, values.data(), count));
    ASSERT_EQ(count, 2u);
    EXPECT_FLOAT_EQ(values[0], 10.0f);
    EXPECT_FLOAT_EQ(values[1], 10.0f);

    // The base lies on the line: left out, its neighbours' ends give the crossings, no NaN.
    ASSERT_TRUE(r.ApplyScanLineToLineSegments(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 100.0f, values.data(), count));
    ASSERT_EQ(count, 2u);
    EXPECT_FLOAT_EQ(std::min(values[0], values[1]), 4.0f);
    EXPECT_FLOAT_EQ(std::max(values[0], values[1]), 10.0f);

    // Vertically the side x = 10 lies on the line, and values are clamped to low and high.
    ASSERT_TRUE(r.ApplyScanLineToLineSegments(10.0f, 12.0f, 10.0f, 30.0f, 0.0f, 5.0f, values.data(), count));
    ASSERT_EQ(count, 2u);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_FALSE(std::isnan(values[i]));
        EXPECT_GE(values[i], 0.0f);
        EXPECT_LE(values[i], 5.0f);
    }

    ShapeFillRenderer empty(nullptr, 0, none);
    EXPECT_FALSE(empty.ApplyScanLineToLineSegments(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 9.0f, values.data(), count));
    EXPECT_EQ(count, 0u);
}

TEST(ShapeFillRenderer, MoreCrossingsThanAnyFixedBufferStayInBounds)
{
    // A comb of 5000 teeth points: every line between y = 10 and 90 crosses about 5000 edges.
    Points points;
    for (int i = 0; i < 5000; ++i)
        points.emplace_back(5.0f + 0.5f * static_cast<float>(i), i % 2 ? 90.0f : 10.0f);
    points.emplace_back(points.back().first, 2.0f);
    points.emplace_back(5.0f, 2.0f);
    ilTile tile(0, 0, 0, 2512, 96, 1);
    ShapeFillRenderer r(polygon(points), static_cast<int>(points.size()), tile);
    const std::vector<std::uint8_t> mask = maskOf(r, tile);
    double middle = 0.0;
    for (int x = 100; x < 2400; ++x) {
        EXPECT_EQ(at(mask, tile, x, 5), 255) << x;
        middle += at(mask, tile, x, 50);
    }
    EXPECT_NEAR(middle / 2300.0, 127.5, 12.0);
    EXPECT_EQ(at(mask, tile, 2, 50), 0);
    EXPECT_EQ(at(mask, tile, 2508, 50), 0);
}

TEST(ShapeFillRenderer, EdgesOnSampleLinesFillCleanly)
{
    // Every edge and vertex lies on sample lines of both passes; each pass meets edges that lie
    // along its lines.
    ilTile tile(0, 0, 0, 32, 32, 1);
    testing::internal::CaptureStdout();
    ShapeFillRenderer r(polygon({{10.0f, 10.0f}, {20.0f, 10.0f}, {20.0f, 20.0f}, {10.0f, 20.0f}}), 4, tile);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::vector<std::uint8_t> mask = maskOf(r, tile);
    for (int y = 0; y < 31; ++y) {
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const std::uint8_t v = at(mask, tile, x, y);
            if (x >= 10 && x < 20 && y >= 10 && y < 20) {
                EXPECT_EQ(v, 255);
            } else if (x < 9 || x > 20 || y < 9 || y > 20) {
                EXPECT_EQ(v, 0);
            }
        }
    }
    // The sample on a shared edge counts for the pixels on both sides of it.
    EXPECT_EQ(at(mask, tile, 15, 9), 51);
}

TEST(ShapeFillRenderer, VerticesPassedThroughOnASampleLineCountOnce)
{
    // Both side vertices of the hexagon lie on the sample line y = 15, where the outline goes
    // straight on: one crossing each, so the line between them is covered.
    ilTile tile(0, 0, 0, 32, 32, 1);
    const Points hexagon = {{10.0f, 10.0f}, {20.0f, 10.0f}, {24.0f, 15.0f}, {20.0f, 20.0f}, {10.0f, 20.0f}, {6.0f, 15.0f}};
    ShapeFillRenderer r(polygon(hexagon), 6, tile);
    std::vector<float> values(6);
    unsigned count = 0;
    ASSERT_TRUE(r.ApplyScanLineToLineSegments(0.0f, 15.0f, 0.0f, 15.0f, 0.0f, 31.0f, values.data(), count));
    ASSERT_EQ(count, 2u);
    EXPECT_FLOAT_EQ(std::min(values[0], values[1]), 6.0f);
    EXPECT_FLOAT_EQ(std::max(values[0], values[1]), 24.0f);
    const std::vector<std::uint8_t> mask = maskOf(r, tile);
    for (int y : {14, 15}) {
        for (int x = 10; x < 20; ++x)
            EXPECT_EQ(at(mask, tile, x, y), 255) << x << ", " << y;
    }
}

TEST(ShapeFillRenderer, LastRowAndNarrowTiles)
{
    // The outline covers the whole tile: the horizontal pass never writes the tile's last row.
    for (int width : {3, 8}) {
        SCOPED_TRACE(width);
        ilTile tile(0, 0, 0, width, 6, 1);
        const float w = static_cast<float>(width);
        ShapeFillRenderer r(polygon({{-1.0f, -1.0f}, {w + 1.0f, -1.0f}, {w + 1.0f, 7.0f}, {-1.0f, 7.0f}}), 4, tile);
        const std::vector<std::uint8_t> mask = maskOf(r, tile);
        for (int x = 0; x < width - 1; ++x) {
            EXPECT_EQ(at(mask, tile, x, 0), 255);
            EXPECT_EQ(at(mask, tile, x, 4), 255);
            EXPECT_EQ(at(mask, tile, x, 5), 0);
        }
    }
}

TEST(ShapeFillRenderer, OddCrossingsAreRetriedOrReported)
{
    // A vertex of the left chain at (8, 15) lies on a sample line: three crossings there, two
    // slightly off it.
    ilTile tile(0, 0, 0, 24, 24, 1);
    testing::internal::CaptureStdout();
    ShapeFillRenderer kite(polygon({{10.0f, 10.0f}, {16.0f, 10.0f}, {16.0f, 20.0f}, {10.0f, 20.0f}, {8.0f, 15.0f}}),
                           5, tile);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(at(maskOf(kite, tile), tile, 12, 15), 255);

    // One open segment: every line stays odd, is reported and leaves nothing.
    testing::internal::CaptureStdout();
    ShapeFillRenderer open(new LineSeg[1]{{5.0f, 5.0f, 10.0f, 10.0f}}, 1, tile);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Odd number of Horizontal intersection points! 5.250000, 1\n"), std::string::npos);
    EXPECT_NE(out.find("Odd number of Vertical intersection points! 5.250000, 1, \n"), std::string::npos);
    for (std::uint8_t v : maskOf(open, tile))
        EXPECT_EQ(v, 0);
}

TEST(ShapeFillRenderer, NoMemoryForTheTileLeavesNoMask)
{
    awMemAllocator::AllocFunction a;
    awMemAllocator::ReallocFunction re;
    awMemAllocator::FreeFunction f;
    awMemAllocator::getMemAllocator(a, re, f);
    awMemAllocator::setMemAllocator([](unsigned long) -> void* { return nullptr; }, re, f);
    ilTile tile(0, 0, 0, 16, 16, 1);
    ShapeFillRenderer r(polygon({{2.0f, 2.0f}, {12.0f, 2.0f}, {12.0f, 12.0f}}), 3, tile);
    awMemAllocator::setMemAllocator(a, re, f);
    EXPECT_EQ(r.GetShapeMask(), nullptr);
    EXPECT_EQ(r.SegmentCount(), 3);
}
