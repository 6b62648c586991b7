// The warp mesh: edge tessellation, the Coons grid and its bounds, the convexity test, projective
// texture coordinates, the bias, the mapping between points and texture coordinates, and the
// quads whose grid would be unbounded.

#include "WarpEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

using awLinear::Point2;
using awLinear::Point2Flt;
using awLinear::PointFlt;

namespace {

PointFlt meshPt(float x, float y) { return PointFlt(x, y, 0.0f); }

// Corners by their unit position: (0, 0), (1, 0), (0, 1), (1, 1).
void setQuad(WarpEngine& engine, PointFlt c00, PointFlt c10, PointFlt c01, PointFlt c11)
{
    // The engine takes the corners in order round the outline, starting at (0, 1). Passing them in
    // the unit order of this helper would cross the quad.
    engine.setBoundaryPoints(c01, c00, c10, c11);
}

void setRect(WarpEngine& engine, float x, float y, float w, float h)
{
    setQuad(engine, meshPt(x, y), meshPt(x + w, y), meshPt(x, y + h), meshPt(x + w, y + h));
}

const Point2Flt& vertexAt(const WarpEngine& e, const std::vector<Point2Flt>& set, int row, int column)
{
    // Vertices lie row by row, rows along v and columns along u: with 26 columns, row 2, column 3
    // is entry 55. Valid only once a grid is built.
    return set[std::size_t(row) * std::size_t(e.columns()) + std::size_t(column)];
}

} // namespace

TEST(WarpEngineMesh, BoundaryPointsComeBackInTheirOrder)
{
    WarpEngine engine;
    PointFlt p01, p00, p10, p11;
    // A new engine has no corners yet and says so by its result.
    EXPECT_FALSE(engine.getBoundaryPoints(p01, p00, p10, p11));
    engine.setBoundaryPoints(meshPt(1, 9), meshPt(2, 3), meshPt(8, 4), meshPt(7, 11));
    // Setting corners only marks the grid as out of date; generateGrid builds it.
    EXPECT_TRUE(engine.isGridDirty());
    ASSERT_TRUE(engine.getBoundaryPoints(p01, p00, p10, p11));
    EXPECT_EQ(p01.x, 1.0f);
    EXPECT_EQ(p01.y, 9.0f);
    EXPECT_EQ(p00.x, 2.0f);
    EXPECT_EQ(p10.y, 4.0f);
    EXPECT_EQ(p11.x, 7.0f);
    EXPECT_EQ(p11.y, 11.0f);
}

// Zeros passed to generateGrid leave the segment counts to the engine, which derives them from the
// edge lengths and the interaction flag.
TEST(WarpEngineMesh, TessellationFollowsEdgeLengthAndInteraction)
{
    // At 4 pixels a segment, 120 gives 30 and 400 gives 100. A drag is coarser on long edges: 400
    // gets 50 segments and 12800 gets 100, which is 128 pixels each. A 3 pixel side still gets one
    // segment, and 20000, which would need 5000, stops at the cap.
    const struct { const char* name; float w, h; bool interaction; int segmentsU, segmentsV; } cases[] = {
        {"400 by 120 dragged", 400, 120, true, 50, 30},
        {"400 by 120 baked", 400, 120, false, 100, 30},
        {"a side shorter than the step", 400, 3, false, 100, 1},
        {"longer than 6400 dragged", 12800, 8, true, 100, 2},
        {"longer than the cap", 20000, 8, false, WarpEngine::kMaxSegments, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarpEngine engine;
        engine.setInInteraction(c.interaction);
        setRect(engine, 10, 20, c.w, c.h);
        engine.generateGrid(0, 0);
        // Vertices number one more than segments, since both ends of an edge have one.
        EXPECT_EQ(engine.columns(), c.segmentsU + 1);
        EXPECT_EQ(engine.rows(), c.segmentsV + 1);
        EXPECT_EQ(engine.gridPoints().size(), std::size_t(engine.columns()) * std::size_t(engine.rows()));
    }
}

TEST(WarpEngineMesh, RectangleGridHasItsBoundsAndBilinearCoordinates)
{
    WarpEngine engine;
    setRect(engine, 0, 0, 100, 60);
    engine.generateGrid(0, 0);
    // 100 / 4 is 25 segments and 60 / 4 is 15, hence 26 columns and 16 rows, spaced 4 pixels
    // apart.
    ASSERT_EQ(engine.columns(), 26);
    ASSERT_EQ(engine.rows(), 16);
    EXPECT_EQ(engine.getBoundTile(), ilTile(0, 0, 0, 100, 60, 1));
    EXPECT_TRUE(engine.isPerspectiveTransform());
    for (int i = 0; i < engine.rows(); ++i)
        for (int j = 0; j < engine.columns(); ++j) {
            const Point2Flt& p = vertexAt(engine, engine.gridPoints(), i, j);
            const Point2Flt& t = vertexAt(engine, engine.textureCoordinates(), i, j);
            EXPECT_NEAR(p.x, 4.0 * j, 1e-4);
            EXPECT_NEAR(p.y, 4.0 * i, 1e-4);
            EXPECT_NEAR(t.x, j / 25.0, 1e-5);
            EXPECT_NEAR(t.y, i / 15.0, 1e-5);
        }
}

// With straight edges a Coons patch reduces to the bilinear blend of its corners, so the expected
// points can be computed here independently of the engine.
TEST(WarpEngineMesh, SkewedQuadInteriorIsTheBilinearBlendOfItsCorners)
{
    const PointFlt c00 = meshPt(10, 5), c10 = meshPt(90, 20), c01 = meshPt(-5, 70), c11 = meshPt(120, 95);
    WarpEngine engine;
    setQuad(engine, c00, c10, c01, c11);
    // Explicit counts override the choice by edge length: 8 by 6 segments give 9 columns and 7
    // rows.
    engine.generateGrid(8, 6);
    ASSERT_EQ(engine.columns(), 9);
    ASSERT_EQ(engine.rows(), 7);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 9; ++j) {
            const double s = j / 8.0, t = i / 6.0;
            const double x = (1 - s) * (1 - t) * c00.x + s * (1 - t) * c10.x + (1 - s) * t * c01.x + s * t * c11.x;
            const double y = (1 - s) * (1 - t) * c00.y + s * (1 - t) * c10.y + (1 - s) * t * c01.y + s * t * c11.y;
            const Point2Flt& p = vertexAt(engine, engine.gridPoints(), i, j);
            EXPECT_NEAR(p.x, x, 1e-4) << i << "," << j;
            EXPECT_NEAR(p.y, y, 1e-4) << i << "," << j;
        }
    // The box runs from -5 to 120 in x and from 5 to 95 in y; a tile holds origin and size, hence
    // 125 by 90.
    EXPECT_EQ(engine.getBoundTile(), ilTile(-5, 5, 0, 125, 90, 1));
}

TEST(WarpEngineMesh, CrossedQuadFailsConvexityAndKeepsBilinearCoordinates)
{
    // The diagonal between the two neighbouring corners is x + y = 100. At (20, 20) the sum is 40,
    // so the corner lies on the near side and the quad is concave. At (-40, 10) it has also passed
    // the left side, so two edges cross.
    const struct { const char* name; PointFlt c11; } quads[] = {
        {"corner pulled across the diagonal (concave)", meshPt(20, 20)},
        {"corner pulled past the opposite side (self-crossing)", meshPt(-40, 10)},
    };
    for (const auto& q : quads) {
        SCOPED_TRACE(q.name);
        WarpEngine engine;
        setQuad(engine, meshPt(0, 0), meshPt(100, 0), meshPt(0, 100), q.c11);
        engine.generateGrid(4, 4);
        EXPECT_FALSE(engine.isPerspectiveTransform());
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const Point2Flt& t = vertexAt(engine, engine.textureCoordinates(), i, j);
                // Without a convex quad there is no usable projective mapping, so the coordinates
                // stay evenly spaced: column 1 of 4 has u 0.25.
                EXPECT_NEAR(t.x, j / 4.0, 1e-5);
                EXPECT_NEAR(t.y, i / 4.0, 1e-5);
            }
    }
    WarpEngine empty;
    EXPECT_FALSE(empty.isPerspectiveTransform());
}

TEST(WarpEngineMesh, TrapezoidShowsItsContentInPerspective)
{
    // A bilinear mapping would put the unit centre halfway up (v 0.667 at the diagonals'
    // crossing); the projective one puts it where the diagonals cross.
    WarpEngine engine;
    // The diagonals run from (0, 0) to (75, 100) and from (100, 0) to (25, 100), and cross at x
    // 50, y 200 / 3. A projective mapping keeps straight lines straight, so that crossing is the
    // unit centre.
    setQuad(engine, meshPt(0, 0), meshPt(100, 0), meshPt(25, 100), meshPt(75, 100));
    engine.generateGrid(0, 0);
    ASSERT_TRUE(engine.isPerspectiveTransform());
    float u = 0, v = 0;
    ASSERT_TRUE(engine.getUVFromPoint(Point2(50.0, 200.0 / 3.0), u, v, false));
    EXPECT_NEAR(u, 0.5, 0.002);
    EXPECT_NEAR(v, 0.5, 0.002);
    // The corners keep theirs.
    const int n = engine.rows() - 1, c = engine.columns() - 1;
    EXPECT_NEAR(vertexAt(engine, engine.textureCoordinates(), n, c).x, 1.0, 1e-5);
    EXPECT_NEAR(vertexAt(engine, engine.textureCoordinates(), n, c).y, 1.0, 1e-5);
    EXPECT_NEAR(vertexAt(engine, engine.textureCoordinates(), 0, 0).x, 0.0, 1e-5);
}

TEST(WarpEngineMesh, BiasMovesOnlyItsOwnAxis)
{
    WarpEngine engine;
    setRect(engine, 0, 0, 100, 60);
    engine.generateGrid(0, 0);
    // No bias: the biased coordinates are the unbiased ones.
    for (std::size_t k = 0; k < engine.textureCoordinates().size(); ++k) {
        EXPECT_EQ(engine.textureCoordinates()[k].x, engine.unbiasedTextureCoordinates()[k].x);
        EXPECT_EQ(engine.textureCoordinates()[k].y, engine.unbiasedTextureCoordinates()[k].y);
    }
    float u = 0, v = 0;
    // The point (20, 30) in a 100 by 60 rectangle has the unbiased coordinate (0.2, 0.5), which
    // becomes the bias. A v of 0.5 is neutral, so only u may change.
    ASSERT_TRUE(engine.setBias(meshPt(20, 30), u, v, true));
    EXPECT_NEAR(u, 0.2, 1e-5);
    EXPECT_NEAR(v, 0.5, 1e-5);
    EXPECT_TRUE(engine.isOutputDirty());
    bool sawBiasedColumn = false;
    for (std::size_t k = 0; k < engine.textureCoordinates().size(); ++k) {
        const Point2Flt &t = engine.textureCoordinates()[k], &t0 = engine.unbiasedTextureCoordinates()[k];
        EXPECT_EQ(t.y, t0.y);
        // The bias sends its own coordinate to 0.5, so the middle of the content shows there.
        // Column 5 of 25 sits at u 0.2; the flag proves that the loop met it.
        if (std::fabs(t0.x - 0.2f) < 1e-6f) {
            EXPECT_NEAR(t.x, 0.5, 1e-5);
            sawBiasedColumn = true;
        }
    }
    EXPECT_TRUE(sawBiasedColumn);
    // The bias grip sits where it was put.
    PointFlt grip;
    ASSERT_TRUE(engine.getBiasPosition(grip));
    EXPECT_NEAR(grip.x, 20.0, 1e-3);
    EXPECT_NEAR(grip.y, 30.0, 1e-3);
}

TEST(WarpEngineMesh, DeferredBiasRebuildsTheGridBeforeUse)
{
    WarpEngine engine;
    setRect(engine, 0, 0, 100, 100);
    engine.generateGrid(0, 0);
    float u = 0, v = 0;
    // With false as the last argument the bias is stored but the grid is left dirty, unlike the
    // immediate form in the test before.
    ASSERT_TRUE(engine.setBias(meshPt(80, 50), u, v, false));
    EXPECT_TRUE(engine.isGridDirty());
    PointFlt grip;
    // Asking for the grip needs current coordinates, so this call rebuilds the grid itself.
    ASSERT_TRUE(engine.getBiasPosition(grip));
    EXPECT_FALSE(engine.isGridDirty());
    EXPECT_NEAR(grip.x, 80.0, 1e-3);
    // The same point again changes nothing.
    ASSERT_TRUE(engine.setBias(meshPt(80, 50), u, v, true));
    EXPECT_NEAR(engine.biasU(), 0.8, 1e-5);
}

TEST(WarpEngineMesh, UnwarpedRectangleMapsBothWays)
{
    WarpEngine engine;
    setRect(engine, 20, 40, 200, 100);
    engine.generateGrid(0, 0);
    Point2Flt p;
    ASSERT_TRUE(engine.getPointFromUV(0.5f, 0.5f, p, false));
    EXPECT_NEAR(p.x, 120.0, 1e-4);
    EXPECT_NEAR(p.y, 90.0, 1e-4);
    float u = 0, v = 0;
    ASSERT_TRUE(engine.getUVFromPoint(Point2(120, 90), u, v, false));
    EXPECT_NEAR(u, 0.5, 1e-5);
    EXPECT_NEAR(v, 0.5, 1e-5);
    // Traced by hand: (70 - 20) / 200 is 0.25 and (115 - 40) / 100 is 0.75.
    ASSERT_TRUE(engine.getUVFromPoint(Point2(70, 115), u, v, true));
    EXPECT_NEAR(u, 0.25, 1e-5);
    EXPECT_NEAR(v, 0.75, 1e-5);

    // Outside the quad: no texture coordinate, and the bias stays.
    EXPECT_FALSE(engine.getUVFromPoint(Point2(10, 90), u, v, false));
    // The rectangle ends at x 220, so the point misses it and both halves of the bias keep their
    // neutral 0.5.
    EXPECT_FALSE(engine.setBias(meshPt(500, 90), u, v, true));
    EXPECT_EQ(engine.biasU(), 0.5f);
    EXPECT_EQ(engine.biasV(), 0.5f);

    // A texture coordinate outside the unit square still finds a point, through the nearest cell.
    ASSERT_TRUE(engine.getPointFromUV(1.5f, 0.5f, p, false));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Only the side is checked, not an exact place: u 1.5 must not land left of the right edge at
    // 220.
    EXPECT_GT(p.x, 220.0f - 1e-3f);
}

TEST(WarpEngineMesh, MirroredQuadMapsPointsToTheirTextureCoordinates)
{
    // The grips of the two sides dragged across each other: every cell is mirrored.
    WarpEngine engine;
    // The corner with u 0 is on the right, so u is 1 - x / 100: x 25 gives 0.75, while y 15 of 60
    // gives v 0.25 as usual.
    setQuad(engine, meshPt(100, 0), meshPt(0, 0), meshPt(100, 60), meshPt(0, 60));
    engine.generateGrid(0, 0);
    float u = 0, v = 0;
    ASSERT_TRUE(engine.getUVFromPoint(Point2(25, 15), u, v, false));
    EXPECT_NEAR(u, 0.75, 1e-5);
    EXPECT_NEAR(v, 0.25, 1e-5);
    Point2Flt p;
    ASSERT_TRUE(engine.getPointFromUV(0.75f, 0.25f, p, false));
    EXPECT_NEAR(p.x, 25.0, 1e-4);
    EXPECT_NEAR(p.y, 15.0, 1e-4);
}

TEST(WarpEngineMesh, CellTestTakesEdgesAndEitherOrientation)
{
    const Point2Flt a(0, 0), b(10, 0), c(0, 10), d(10, 10);
    EXPECT_TRUE(WarpEngine::isInVertexCell(Point2Flt(5, 5), a, b, c, d));
    // A point exactly on the side from b to d counts as inside; otherwise points on lines shared
    // by cells could belong to none.
    EXPECT_TRUE(WarpEngine::isInVertexCell(Point2Flt(10, 5), a, b, c, d));
    // Swapping both pairs reverses the winding, as in a mirrored quad, and the answer must not
    // depend on it.
    EXPECT_TRUE(WarpEngine::isInVertexCell(Point2Flt(5, 5), b, a, d, c));
    EXPECT_FALSE(WarpEngine::isInVertexCell(Point2Flt(11, 5), a, b, c, d));
    EXPECT_FALSE(WarpEngine::isInVertexCell(Point2Flt(5, -1), b, a, d, c));
}

// One bad corner is enough to refuse the grid, though the other three are ordinary. Length alone
// is no reason: the 20000 pixel edge above is capped and still built.
TEST(WarpEngineMesh, UnboundedQuadsBuildNoGrid)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Comparisons with a NaN are false, and a float beyond the int range has no defined conversion
    // to int, so these corners test more than a plain size limit.
    const struct { const char* name; PointFlt c11; } quads[] = {
        {"corner at a million", meshPt(1e6f, 1e6f)},
        {"corner not a number", meshPt(nan, 100)},
        {"corner at infinity", meshPt(inf, 100)},
        {"corner beyond the int range", meshPt(1e12f, 1e12f)},
    };
    for (const auto& q : quads) {
        SCOPED_TRACE(q.name);
        // Both modes run because they choose segment counts differently.
        for (const bool interaction : {false, true}) {
            WarpEngine engine;
            engine.setInInteraction(interaction);
            setQuad(engine, meshPt(0, 0), meshPt(100, 0), meshPt(0, 100), q.c11);
            engine.generateGrid(0, 0);
            EXPECT_EQ(engine.rows(), 0);
            EXPECT_EQ(engine.columns(), 0);
            EXPECT_TRUE(engine.gridPoints().empty());
            EXPECT_TRUE(engine.getBoundTile().empty());
            Point2Flt p;
            // With no cells to search, both mappings report failure instead of a made-up result.
            EXPECT_FALSE(engine.getPointFromUV(0.5f, 0.5f, p, false));
            float u = 0, v = 0;
            EXPECT_FALSE(engine.getUVFromPoint(Point2(10, 10), u, v, false));
        }
    }
}
