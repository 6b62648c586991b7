#include "ShapeWarpRenderer.h"

#include "LayerStackTestSupport.h"
#include "Shape.h"
#include "ShapeLayer.h"
#include "ShapeImageParms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace LayerStackTestSupport;

// A stack of width by height made the paint manager's current canvas, with one layer filled by
// pixels(x, y), a painter on that layer, and warp shapes whose path and warp curves are
// polylines of the fake host's kernel.
class ShapeWarpRendererTest : public OneStackFixture {
protected:
    template <class F>
    Layer* makeCanvas(int width, int height, F pixels)
    {
        stack = newStack(width, height);
        PaintCore.ReplaceLayerStack(stack.get(), 0);
        PaintCore.SetCurrentLayerStack(0);
        layer = addLayer(stack.get(), ilTile(0, 0, 0, width, height, 1), pixels);
        return layer;
    }
    void releaseStacks() override
    {
        if (stack) {
            const bool suspended = PaintCore.SuspendUndo(true);
            PaintCore.DeleteLayerStack(PaintManager::kCurrentSlot);
            PaintCore.SuspendUndo(suspended);
        }
        OneStackFixture::releaseStacks();
    }
    ag_curve* curve(const std::vector<std::pair<double, double>>& points)
    {
        ag_spline* spline = host->makePolyline(points, false);
        return host->table().ag_crv_bs(spline); // the curve owns the spline
    }
    // A warp shape moving the path polyline onto the warp polyline (the shape owns both).
    aw::Reference<Shape> warpShape(const std::vector<std::pair<double, double>>& path,
                                   const std::vector<std::pair<double, double>>& warp, float gridSize = 40.0f,
                                   bool showGrid = false)
    {
        auto* parms = new ShapeImageParms(Shape::eWarpShape);
        parms->SetWarpGridSize(gridSize);
        parms->SetShowWarpGrid(showGrid);
        return aw::Reference<Shape>(new Shape(nullptr, curve(path), curve(warp), parms, "warp"));
    }

    Layer* layer = nullptr;
};

namespace {

// Channel c of pixel (x, y) of an image of one or four channels.
int channel(ilImage* image, int x, int y, int c)
{
    std::uint32_t v = 0;
    EXPECT_EQ(image->getTile3D(x, y, 0, 1, 1, 1, &v), ilStatusOK);
    return static_cast<int>((v >> (8 * c)) & 0xFFu);
}

// An opaque grey that rises by one level per pixel in y (and by a little in x).
std::uint32_t rampPixel(int x, int y)
{
    const std::uint32_t v = static_cast<std::uint32_t>((y + x / 8) % 256);
    return v | v << 8 | v << 16 | 0xFF000000u;
}

} // namespace

TEST_F(ShapeWarpRendererTest, RefineSplineMatchesOnePairWithoutRefining)
{
    const TessPt anchor{103.5f, 77.25f}, goal{111.0f, 70.0f};
    TessPt goals[1] = {goal};
    float h = 20.0f;
    int columns = 16, rows = 14;
    TessPt origin{0.0f, -20.0f};
    std::unique_ptr<WarpSpline> spline = ShapeWarpRenderer::refineSpline(&anchor, goals, 1, h, columns, rows, origin);
    ASSERT_TRUE(spline);
    EXPECT_EQ(h, 20.0f);
    EXPECT_EQ(columns, 16);
    EXPECT_EQ(rows, 14);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, -20.0f);
    EXPECT_EQ(spline->columns(), 16);
    const TessPt p = spline->float_eval(anchor.x, anchor.y);
    EXPECT_NEAR(p.x, goal.x, 0.001f);
    EXPECT_NEAR(p.y, goal.y, 0.001f);
    // The goal now holds the level's residual on the anchor: nothing left.
    EXPECT_NEAR(goals[0].x, anchor.x, 0.001f);
    EXPECT_NEAR(goals[0].y, anchor.y, 0.001f);
}

TEST_F(ShapeWarpRendererTest, RefineSplineFitsManyPairsLevelByLevel)
{
    // Pairs every 4 pixels along a line, pushed sideways by a bump 12 pixels high: one coarse
    // level cannot follow it, the finer ones must.
    std::vector<TessPt> anchors, goals;
    for (int i = 0; i <= 50; ++i) {
        const float x = 100.0f + 4.0f * static_cast<float>(i);
        anchors.push_back({x, 150.0f});
        goals.push_back({x, 150.0f + 12.0f * std::sin(static_cast<float>(i) * 0.2f)});
    }
    const std::vector<TessPt> wanted = goals;
    const ilTile canvas(0, 0, 0, 400, 300, 1);
    float h = 0.0f;
    int columns = 0, rows = 0;
    TessPt origin;
    ASSERT_TRUE(ShapeWarpRenderer::sLatticeFor(anchors, canvas, 40.0f, h, columns, rows, origin));
    EXPECT_FLOAT_EQ(h, 40.0f);
    const ilTile before = ShapeWarpRenderer::sOutputTile(h, columns, rows, origin, canvas);

    std::unique_ptr<WarpSpline> spline = ShapeWarpRenderer::refineSpline(
        anchors.data(), goals.data(), static_cast<int>(anchors.size()), h, columns, rows, origin);
    ASSERT_TRUE(spline);
    EXPECT_LT(spline->spacing(), 20.0f);
    EXPECT_GE(spline->spacing(), h);
    // Whatever level it stopped at, the set-up left behind names the same output tile.
    EXPECT_EQ(ShapeWarpRenderer::sOutputTile(h, columns, rows, origin, canvas), before);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const TessPt p = spline->float_eval(anchors[i].x, anchors[i].y);
        EXPECT_LE(std::hypot(p.x - wanted[i].x, p.y - wanted[i].y), std::sqrt(5.0f) + 0.01f) << i;
    }
}

TEST_F(ShapeWarpRendererTest, BoundsFollowTheLatticeOverTheAnchors)
{
    makeCanvas(1000, 800, [](int, int) { return 0u; });
    // Spacing 8 x 0.0025 x 1000 = 20; anchors from (300, 400) to (500, 400): origin (220, 320),
    // 20 columns and 10 rows; inside from (240, 340) to (580, 480).
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> path, warp;
        float gridSize;
        bool showGrid;
        ilTile bound;
    } cases[] = {
        {"lattice inside the canvas", {{300, 400}, {500, 400}}, {{300, 420}, {500, 420}}, 8.0f, false,
         ilTile(240, 340, 0, 340, 140, 1)},
        {"cut to the canvas", {{10, 790}, {990, 790}}, {{10, 780}, {990, 780}}, 8.0f, false,
         ilTile(0, 720, 0, 1000, 80, 1)},
        // 0.5 x 0.0025 x 1000 is below the least spacing of 5: origin (280, 380), 50 by 10.
        {"spacing at least 5", {{300, 400}, {500, 400}}, {{300, 420}, {500, 420}}, 0.5f, false,
         ilTile(285, 385, 0, 235, 35, 1)},
        {"grid shown", {{300, 400}, {500, 400}}, {{300, 420}, {500, 420}}, 8.0f, true, ilTile(0, 0, 0, 1000, 800, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<Shape> shape = warpShape(c.path, c.warp, c.gridSize, c.showGrid);
        ShapeWarpRenderer renderer;
        EXPECT_EQ(renderer.GetCrvBounds(shape.get()), c.bound);
        // The shape asks a renderer of its own.
        ilTile bound;
        EXPECT_TRUE(shape->GetShapeBound(bound));
        EXPECT_EQ(bound, c.bound);
    }
}

TEST_F(ShapeWarpRendererTest, MissingInputsDrawNothing)
{
    Layer* l = makeCanvas(120, 100, rampPixel);
    const std::vector<std::uint32_t> before = readAll(l->GetImage());
    aw::Reference<Shape> shape = warpShape({{20, 50}, {100, 50}}, {{20, 60}, {100, 60}}, 40.0f, true);
    aw::Reference<Shape> plain = warpShape({{20, 50}, {100, 50}}, {{20, 60}, {100, 60}});
    aw::Reference<Shape> noWarpCurve(new Shape(nullptr, curve({{20, 50}, {100, 50}}), nullptr,
                                               new ShapeImageParms(Shape::eWarpShape), "half"));
    ShapeWarpRenderer renderer;

    // A path reaching a million pixels off the canvas in both directions would need a lattice of
    // billions of control positions: refused.
    aw::Reference<Shape> farAway = warpShape({{10, 10}, {1e6, 1e6}}, {{10, 20}, {1e6, 1e6}});
    renderer.Render(nullptr, shape.get());
    renderer.Render(l->GetPainter(), nullptr);
    renderer.Render(l->GetPainter(), noWarpCurve.get());
    renderer.Render(l->GetPainter(), farAway.get());
    EXPECT_EQ(renderer.GetCrvBounds(noWarpCurve.get()), ilTile());
    EXPECT_EQ(renderer.GetCrvBounds(farAway.get()), ilTile());
    // The host's kernel has not filled the slot yet: no pairs, no shape, no grid either.
    PntHostCallbacks::sGet().WarpPointPairs = nullptr;
    renderer.Render(l->GetPainter(), shape.get());
    EXPECT_EQ(renderer.GetCrvBounds(plain.get()), ilTile());
    EXPECT_EQ(readAll(l->GetImage()), before);
}

TEST_F(ShapeWarpRendererTest, IdentityWarpLeavesTheLayer)
{
    Layer* l = makeCanvas(400, 300, rampPixel);
    const std::vector<std::uint32_t> before = readAll(l->GetImage());
    aw::Reference<Shape> shape = warpShape({{100, 150}, {300, 150}}, {{100, 150}, {300, 150}}, 20.0f);
    const int pairCalls = host->calls(57);
    EXPECT_TRUE(shape->Render(l->GetPainter(), true, false));
    EXPECT_EQ(host->calls(57), pairCalls + 1);
    EXPECT_EQ(readAll(l->GetImage()), before);
}

TEST_F(ShapeWarpRendererTest, PixelsFollowTheWarpCurve)
{
    // The path along y = 150 is moved onto y = 160: what lies at the goal comes to the anchor,
    // and the layer away from the lattice stays as it was. A mask layer (one channel) warps alike.
    for (const bool mask : {false, true}) {
        SCOPED_TRACE(mask ? "mask layer" : "colour layer");
        makeCanvas(400, 300, rampPixel);
        if (mask)
            layer = addLayer(stack.get(), ilTile(0, 0, 0, 400, 300, 1), rampPixel, true);
        ilImage* image = layer->GetImage();
        ASSERT_EQ(image->getNumChans(), mask ? 1 : 4);
        aw::Reference<Shape> shape = warpShape({{100, 150}, {300, 150}}, {{100, 160}, {300, 160}}, 20.0f);
        ShapeWarpRenderer renderer;
        const ilTile tile = renderer.GetCrvBounds(shape.get());
        EXPECT_TRUE(shape->Render(layer->GetPainter(), true, false));
        for (int x = 110; x <= 290; x += 20) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(channel(image, x, 150, 0), static_cast<int>(rampPixel(x, 160) & 0xFFu), 3);
            if (!mask) {
                EXPECT_EQ(channel(image, x, 150, 3), 255);
            }
        }
        const int below = tile.y + tile.ny + 5;
        EXPECT_EQ(channel(image, 200, below, 0), static_cast<int>(rampPixel(200, below) & 0xFFu));
        EXPECT_EQ(channel(image, 20, 20, 0), static_cast<int>(rampPixel(20, 20) & 0xFFu));
        releaseStacks();
    }
}

TEST_F(ShapeWarpRendererTest, WarpShapeLayerBendsItsStartingPixelsOnce)
{
    // A warp layer keeps its starting pixels as geometry and warps them afresh at every render:
    // rendering again does not move the pixels a second time.
    Layer* start = makeCanvas(400, 300, rampPixel);
    const int index = stack->AddLayer(start->GetImage(), nullptr, false, false, false, true, Shape::eWarpShape, -2,
                                      false, 0, 0, false);
    ShapeLayer* warp = ShapeLayer::As_ShapeLayer(stack->GetLayerFromIndex(index));
    ASSERT_NE(warp, nullptr);
    aw::Reference<Shape> shape = warpShape({{100, 150}, {300, 150}}, {{100, 160}, {300, 160}}, 20.0f);
    warp->AddShape(shape.get());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        warp->RenderShapes(true, false);
        for (int x = 110; x <= 290; x += 60)
            EXPECT_NEAR(channel(warp->GetImage(), x, 150, 0), static_cast<int>(rampPixel(x, 160) & 0xFFu), 3) << x;
        EXPECT_EQ(channel(warp->GetImage(), 20, 20, 0), static_cast<int>(rampPixel(20, 20) & 0xFFu));
    }
    // The layer it started from is untouched.
    EXPECT_EQ(channel(start->GetImage(), 200, 150, 0), static_cast<int>(rampPixel(200, 150) & 0xFFu));
}

TEST_F(ShapeWarpRendererTest, GridLinesOverTheCanvas)
{
    // The grid goes in before the (here identity) warp. Step 100 div 50 = 2: thin lines at every
    // even column and row in half the display colour (0, 0, 1, 1) x 0.5, full ones every 10.
    Layer* l = makeCanvas(100, 100, [](int, int) { return 0u; });
    aw::Reference<Shape> shape = warpShape({{30, 50}, {70, 50}}, {{30, 50}, {70, 50}}, 40.0f, true);
    EXPECT_TRUE(shape->Render(l->GetPainter(), true, false));
    ilImage* image = l->GetImage();
    const int thin[4] = {0, 0, 63, 63};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(channel(image, 2, 1, c), thin[c]);
        EXPECT_EQ(channel(image, 1, 3, c), 0);
    }
    EXPECT_GT(channel(image, 10, 1, 2), 127);
    EXPECT_EQ(channel(image, 10, 1, 0), 0);
}

TEST_F(ShapeWarpRendererTest, GridOnACanvasNarrowerThanFiftyPixels)
{
    // 40 div 50 is 0: the grid steps by one pixel instead of never leaving its first line.
    Layer* l = makeCanvas(40, 30, [](int, int) { return 0u; });
    aw::Reference<Shape> shape = warpShape({{10, 15}, {30, 15}}, {{10, 15}, {30, 15}}, 40.0f, true);
    EXPECT_TRUE(shape->Render(l->GetPainter(), true, false));
    ilImage* image = l->GetImage();
    EXPECT_EQ(channel(image, 0, 0, 3), 0);
    EXPECT_EQ(channel(image, 1, 0, 3), 63);
    EXPECT_GT(channel(image, 5, 5, 3), 127);
    EXPECT_EQ(channel(image, 5, 5, 0), 0);
}
