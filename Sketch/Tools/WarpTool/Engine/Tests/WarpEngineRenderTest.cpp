// The warp render through a real paint engine: a 256 by 256 layer with an offset, rendered through
// an unmoved and a moved quad, cancelled and committed; the triangle bands; quads without a grid.

#include "LayerTestSupport.h"
#include "PaintManagerTestSupport.h"
#include "PolygonShader.h"
#include "StrokeThreads.h"
#include "TpWarpCommandState.h"
#include "WarpEngine.h"
#include "ilAWTiledImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace PaintManagerTestSupport;
using awLinear::PointFlt;

namespace {

constexpr int kLayerSide = 256;
constexpr int kOffsetX = 12, kOffsetY = 7;
// Everything a render may touch in these tests.
const ilTile kWorld(-64, -64, 0, 512, 512, 1);

// An opaque pattern that differs at every pixel, in layer coordinates.
std::uint32_t renderPattern(int x, int y) { return LayerTestSupport::patternValue(x * 3 + y, y * 5 + x); }

PointFlt renderPt(float x, float y) { return PointFlt(x, y, 0.0f); }

// Sets the stroke thread count for a scope, and restores the one before.
class RenderThreadCount {
public:
    explicit RenderThreadCount(int count) : m_was(StrokeThreadCount()) { SetStrokeThreadCount(count); }
    ~RenderThreadCount() { SetStrokeThreadCount(m_was); }
    RenderThreadCount(const RenderThreadCount&) = delete;
    RenderThreadCount& operator=(const RenderThreadCount&) = delete;

private:
    int m_was;
};

} // namespace

class WarpEngineRender : public PaintManagerFixture {
protected:
    void SetUp() override
    {
        PaintManagerFixture::SetUp();
        slot = addCanvas(400, 400, 0);
        ASSERT_GE(slot, 0);
        stack = PaintCore.GetLayerStack(slot);
        const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, kOffsetX,
                                          kOffsetY, false);
        layer = stack->GetLayerFromIndex(index);
        ASSERT_NE(layer, nullptr);
        LayerTestSupport::writePixels(layer->GetImage(), ilTile(0, 0, 0, kLayerSide, kLayerSide, 1), renderPattern);
        int x = 0, y = 0;
        layer->GetOffset(x, y);
        offsetBefore = {x, y};
        // What the layer shows, in layer-stack pixels, before any warp.
        original = shownPixels();
    }

    // The layer's pixels over kWorld as the stack shows them (the offset applied).
    std::vector<std::uint32_t> shownPixels()
    {
        int x = 0, y = 0;
        layer->GetOffset(x, y);
        return readPixels(layer->GetImage(), ilTile(kWorld.x - x, kWorld.y - y, 0, kWorld.nx, kWorld.ny, 1));
    }
    std::uint32_t shownAt(const std::vector<std::uint32_t>& pixels, int x, int y)
    {
        return pixels[std::size_t(y - kWorld.y) * std::size_t(kWorld.nx) + std::size_t(x - kWorld.x)];
    }

    // The manipulator's start: the content tile as sample tile and quad, the nearest filter, the
    // snapshot.
    void beginOnContent()
    {
        ASSERT_TRUE(WarpEngine::getInitWarpImageBounds(content));
        engine.setSampleTile(content);
        moveQuad(0, 0);
        engine.setResampleFilter(eNearest, 4, 4);
        engine.setInInteraction(true);
        ASSERT_TRUE(engine.beginWarp());
        ASSERT_NE(engine.getSampleImage(), nullptr);
    }
    void moveQuad(float dx, float dy)
    {
        const float x0 = float(content.x) + dx, y0 = float(content.y) + dy;
        const float x1 = x0 + float(content.nx), y1 = y0 + float(content.ny);
        engine.setBoundaryPoints(renderPt(x0, y1), renderPt(x0, y0), renderPt(x1, y0), renderPt(x1, y1));
    }

    void checkDragStepsAgainstFreshRenders();

    int slot = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
    std::pair<int, int> offsetBefore;
    std::vector<std::uint32_t> original;
    ilTile content;
    WarpEngine engine;
};

TEST_F(WarpEngineRender, UnmovedQuadReproducesTheLayerAndRendersOnlyWhenSomethingChanged)
{
    ASSERT_NE(offsetBefore, std::make_pair(0, 0)) << "the fixture's layer must have an offset";
    beginOnContent();
    EXPECT_EQ(content, ilTile(kOffsetX, kOffsetY, 0, kLayerSide, kLayerSide, 1));
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    EXPECT_EQ(tile, content);
    EXPECT_EQ(shownPixels(), original);
    ilTile again;
    EXPECT_FALSE(engine.doWarp(again));
    // A new filter renders again.
    engine.setResampleFilter(eBilinear, 4, 4);
    EXPECT_TRUE(engine.doWarp(again));
}

TEST_F(WarpEngineRender, CancelAfterSeveralRendersRestoresTheLayer)
{
    beginOnContent();
    ilTile tile;
    const float moves[][2] = {{30, 0}, {45, -10}, {-20, 25}, {30, 0}};
    for (const auto& m : moves) {
        moveQuad(m[0], m[1]);
        ASSERT_TRUE(engine.doWarp(tile));
    }
    EXPECT_NE(shownPixels(), original);
    ASSERT_TRUE(engine.bakeWarp(false));
    EXPECT_EQ(engine.getSampleImage(), nullptr);
    EXPECT_EQ(shownPixels(), original);
    layer->ShrinkBounds(true, false);
    int x = 0, y = 0;
    layer->GetOffset(x, y);
    ilTile bounds = layer->getLayerBounds(false);
    bounds.x += x;
    bounds.y += y;
    EXPECT_EQ(bounds, content);
}

TEST_F(WarpEngineRender, CommitKeepsOnlyTheWarpedContent)
{
    // The image from before the warp is never written: the warp works in images of its own.
    ilImage* before = layer->GetImage();
    beginOnContent();
    ilTile tile;
    moveQuad(30, 0);
    ASSERT_TRUE(engine.doWarp(tile));
    moveQuad(30, 0);
    engine.setResampleFilter(eNearest, 4, 4);
    int ox = 0, oy = 0;
    layer->GetOffset(ox, oy);
    ASSERT_TRUE(engine.bakeWarp(true));
    EXPECT_NE(layer->GetImage(), before);
    EXPECT_EQ(layer->GetImage()->getClassNum(), 100);
    int x = 0, y = 0;
    layer->GetOffset(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(ox, oy));

    const std::vector<std::uint32_t> shown = shownPixels();
    int mismatches = 0, outside = 0;
    for (int py = kWorld.y; py < kWorld.y + kWorld.ny; ++py)
        for (int px = kWorld.x; px < kWorld.x + kWorld.nx; ++px) {
            const bool inQuad = px >= content.x + 30 && px < content.x + 30 + content.nx && py >= content.y &&
                                py < content.y + content.ny;
            if (inQuad)
                mismatches += shownAt(shown, px, py) != shownAt(original, px - 30, py);
            else
                outside += shownAt(shown, px, py) != 0u;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(engine.outputImage(), nullptr);
    EXPECT_EQ(engine.getSampleImage(), nullptr);
}

TEST_F(WarpEngineRender, LanczosCommitOfAnUnmovedQuadStaysWithinOne)
{
    beginOnContent();
    engine.setInInteraction(false);
    engine.setResampleFilter(eLanczos, 4, 4);
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    ASSERT_TRUE(engine.bakeWarp(true));
    const std::vector<std::uint32_t> shown = shownPixels();
    int worst = 0;
    for (std::size_t k = 0; k < shown.size(); ++k)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int((shown[k] >> (8 * c)) & 0xFFu) - int((original[k] >> (8 * c)) & 0xFFu)));
    EXPECT_LE(worst, 1);
}

TEST_F(WarpEngineRender, FortyRowsOfCellsAreDrawnInBands)
{
    beginOnContent();
    // 40 by 160 pixels after the drag: 10 by 40 cells.
    engine.setInInteraction(false);
    engine.setBoundaryPoints(renderPt(20, 180), renderPt(20, 20), renderPt(60, 20), renderPt(60, 180));
    std::vector<std::size_t> bands;
    engine.setBandObserverForTest([&](std::size_t triangles) { bands.push_back(triangles); });
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    ASSERT_EQ(engine.columns(), 11);
    ASSERT_EQ(engine.rows(), 41);
    const std::vector<std::size_t> expected = {1 * 20, 16 * 20, 16 * 20, 7 * 20};
    EXPECT_EQ(bands, expected);
}

TEST_F(WarpEngineRender, QuadsWithoutAGridRenderNothing)
{
    const float nan = std::nanf("");
    const struct { const char* name; PointFlt c11; } quads[] = {
        {"corner at a million", renderPt(1e6f, 1e6f)},
        {"corner not a number", renderPt(nan, 300)},
    };
    beginOnContent();
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    for (const auto& q : quads) {
        SCOPED_TRACE(q.name);
        engine.setBoundaryPoints(renderPt(12, 263), renderPt(12, 7), renderPt(268, 7), q.c11);
        ilTile none;
        EXPECT_FALSE(engine.doWarp(none));
        EXPECT_EQ(engine.rows(), 0);
        EXPECT_TRUE(engine.gridPoints().empty());
        EXPECT_EQ(shownPixels(), original);
    }
}

TEST_F(WarpEngineRender, NoSampleNoRender)
{
    ilTile tile;
    EXPECT_FALSE(engine.doWarp(tile));
    ASSERT_TRUE(WarpEngine::getInitWarpImageBounds(content));
    engine.setSampleTile(content);
    moveQuad(10, 0);
    EXPECT_FALSE(engine.doWarp(tile));
    EXPECT_TRUE(engine.bakeWarp(true));
    EXPECT_TRUE(engine.bakeWarp(false));
    EXPECT_EQ(shownPixels(), original);
}

TEST_F(WarpEngineRender, MaskLayerWarpsThroughOneChannelPixels)
{
    const int index = stack->AddLayer(nullptr, nullptr, true, false, false, false, 0, -2, false, 0, 0, false);
    layer = stack->GetLayerFromIndex(index);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetImage()->getNumChans(), 1);
    LayerTestSupport::writePixels(layer->GetImage(), ilTile(20, 30, 0, 100, 80, 1),
                                  [](int x, int y) { return std::uint32_t((x * 7 + y * 3) % 251 + 1); });
    original = shownPixels();
    beginOnContent();
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    EXPECT_EQ(shownPixels(), original);
    moveQuad(0, 25);
    ASSERT_TRUE(engine.doWarp(tile));
    const std::vector<std::uint32_t> moved = shownPixels();
    EXPECT_EQ(shownAt(moved, 50, 75), shownAt(original, 50, 50));
    ASSERT_TRUE(engine.bakeWarp(false));
    EXPECT_EQ(shownPixels(), original);
}

TEST_F(WarpEngineRender, RecordedStateShowsTheSameWarpAgain)
{
    // What an undone and redone warp relies on: a fresh engine given the recorded state renders
    // exactly what the first one showed.
    beginOnContent();
    engine.setBoundaryPoints(renderPt(20, 280), renderPt(5, 0), renderPt(250, 30), renderPt(290, 260));
    float u = 0, v = 0;
    ASSERT_TRUE(engine.setBias(renderPt(140, 120), u, v, true));
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    const std::vector<std::uint32_t> warped = shownPixels();
    aw::Reference<TpWarpCommandState> state(new TpWarpCommandState());
    ASSERT_TRUE(state->cache(&engine));
    ASSERT_TRUE(engine.bakeWarp(false));
    ASSERT_EQ(shownPixels(), original);

    WarpEngine again;
    again.setInInteraction(true);
    ASSERT_TRUE(state->restore(&again));
    ilTile againTile;
    ASSERT_TRUE(again.doWarp(againTile));
    EXPECT_EQ(againTile, tile);
    // The state keeps the bias as a point; the very coordinate it showed comes back.
    EXPECT_EQ(again.biasU(), engine.biasU());
    EXPECT_EQ(again.biasV(), engine.biasV());
    EXPECT_EQ(shownPixels(), warped);
    ASSERT_TRUE(again.bakeWarp(false));
    EXPECT_EQ(shownPixels(), original);
}

// A drag's renders draw into one output, clearing only what the step before drew: whatever the
// quads before it, each step shows what a fresh engine renders for its quad, and nothing of a
// larger quad before it is left.
// Drag steps through one output: each clears what the step before drew, on the stroke threads.
void WarpEngineRender::checkDragStepsAgainstFreshRenders()
{
    beginOnContent();
    const float quads[][8] = {{-30, 290, -40, -35, 300, -20, 310, 300},
                              {20, 280, 5, 0, 250, 30, 290, 260},
                              {60, 200, 50, 60, 180, 40, 200, 190},
                              {400, 400, 380, 350, 450, 360, 460, 420}};
    for (const auto& q : quads) {
        SCOPED_TRACE(q[0]);
        engine.setBoundaryPoints(renderPt(q[0], q[1]), renderPt(q[2], q[3]), renderPt(q[4], q[5]),
                                 renderPt(q[6], q[7]));
        ilTile tile;
        ASSERT_TRUE(engine.doWarp(tile));
        const std::vector<std::uint32_t> shown = shownPixels();
        // The step damaged only the last render's tile and its own, yet the screen shows what a
        // composite of the whole canvas shows.
        {
            ilSPMemoryImg* plane = stack->GetImagePlane();
            ASSERT_NE(plane, nullptr);
            const ilTile all(0, 0, 0, plane->getWidth(), plane->getHeight(), 1);
            const std::vector<std::uint32_t> screen = readPixels(plane, all);
            const aw::Reference<ilSPMemoryImg> whole = stack->GetCompositeImage();
            ASSERT_NE(whole.get(), nullptr);
            EXPECT_EQ(screen, readPixels(whole.get(), all));
        }

        WarpEngine fresh;
        fresh.setInInteraction(true);
        fresh.setSampleTile(engine.getSampleTile());
        fresh.setSampleImage(engine.getSampleImage());
        fresh.setBoundaryPoints(renderPt(q[0], q[1]), renderPt(q[2], q[3]), renderPt(q[4], q[5]),
                                renderPt(q[6], q[7]));
        ilTile freshTile;
        ASSERT_TRUE(fresh.doWarp(freshTile));
        EXPECT_EQ(freshTile, tile);
        EXPECT_EQ(shownPixels(), shown);
    }
    ASSERT_TRUE(engine.bakeWarp(false));
    EXPECT_EQ(shownPixels(), original);
}

TEST_F(WarpEngineRender, EachDragStepShowsWhatAFreshRenderShows) { checkDragStepsAgainstFreshRenders(); }

TEST_F(WarpEngineRender, BakeAfterTheGridMovedOnUsesWhatTheLayerShows)
{
    // The last render stays in the layer while the grips go on to a place without a grid, or
    // move without a render: cancel still clears it, commit keeps it.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "cancel");
        beginOnContent();
        ilTile tile;
        moveQuad(40, 0);
        ASSERT_TRUE(engine.doWarp(tile));
        const std::vector<std::uint32_t> rendered = shownPixels();
        engine.setBoundaryPoints(renderPt(52, 263), renderPt(52, 7), renderPt(308, 7), renderPt(std::nanf(""), 0));
        ilTile none;
        EXPECT_FALSE(engine.doWarp(none));
        ASSERT_TRUE(engine.bakeWarp(commit));
        EXPECT_EQ(shownPixels(), commit ? rendered : original);
        if (commit)
            return;
        // Moved without a render: the grid is rebuilt for the bias grip only.
        beginOnContent();
        moveQuad(40, 0);
        ASSERT_TRUE(engine.doWarp(tile));
        moveQuad(-30, 10);
        PointFlt grip;
        ASSERT_TRUE(engine.getBiasPosition(grip));
        ASSERT_TRUE(engine.bakeWarp(false));
        EXPECT_EQ(shownPixels(), original);
    }
}

TEST_F(WarpEngineRender, SnapshotHoldsTheWholeContentWhenTheQuadStartsElsewhere)
{
    ASSERT_TRUE(WarpEngine::getInitWarpImageBounds(content));
    engine.setSampleTile(content);
    moveQuad(100, 60);
    ASSERT_TRUE(engine.beginWarp());
    ilTile tile;
    ASSERT_TRUE(engine.doWarp(tile));
    const std::vector<std::uint32_t> shown = shownPixels();
    EXPECT_EQ(shownAt(shown, content.x + 150, content.y + 100), shownAt(original, content.x + 50, content.y + 40));
    ASSERT_TRUE(engine.bakeWarp(false));
    EXPECT_EQ(shownPixels(), original);
}

// A quad folded over itself (a corner pulled across the opposite diagonal) lays triangles over one
// another, so the order they are drawn in shows. The render's tiles are shared out over the
// stroke threads, the bands drawn one after another or gathered and drawn at once: one thread or
// several, either way, the layer gets what drawing every triangle in turn gives.
using WarpEngineRenderThreads = WarpEngineRender;

TEST_F(WarpEngineRenderThreads, AFoldedQuadRendersAsItsTrianglesInTurnOnAnyThreadCount)
{
    beginOnContent();
    engine.setResampleFilter(eBilinear, 4, 4);
    engine.setBoundaryPoints(renderPt(12, 263), renderPt(12, 7), renderPt(268, 7), renderPt(60, 40));
    const RenderThreadCount restore(StrokeThreadCount());
    std::vector<std::vector<std::uint32_t>> shown;
    ilTile tile;
    for (std::size_t gatherLimit : {WarpEngine::kGatherTriangles, std::size_t(0)})
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, gather limit " << gatherLimit);
            SetStrokeThreadCount(threads);
            engine.setGatherLimitForTest(gatherLimit);
            std::size_t tasks = 0;
            engine.setBandObserverForTest([&](std::size_t) { ++tasks; });
            engine.setResampleFilter(eBilinear, 4, 4); // renders again on the same grid
            ASSERT_TRUE(engine.doWarp(tile));
            EXPECT_GT(tasks, 2u) << "the grid is drawn in bands";
            shown.push_back(shownPixels());
        }
    engine.setBandObserverForTest(nullptr);
    for (std::size_t k = 1; k < shown.size(); ++k)
        EXPECT_EQ(shown[0], shown[k]) << "render " << k;

    // The triangles of the grid, drawn one after another on this thread.
    const int rows = engine.rows(), columns = engine.columns();
    ASSERT_GE(rows, 2);
    const auto vertex = [&](int r, int c) {
        const std::size_t k = std::size_t(r) * std::size_t(columns) + std::size_t(c);
        PolygonShader::Vertex p;
        p.x = engine.gridPoints()[k].x;
        p.y = engine.gridPoints()[k].y;
        p.w = 1.0;
        p.u = engine.textureCoordinates()[k].x;
        p.v = engine.textureCoordinates()[k].y;
        return p;
    };
    aw::vector<PolygonShader::CoordTriangle> triangles;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            triangles.push_back({{vertex(r, c), vertex(r, c + 1), vertex(r + 1, c + 1)}});
            triangles.push_back({{vertex(r, c), vertex(r + 1, c + 1), vertex(r + 1, c)}});
        }
    const aw::Reference<ilAWTiledImage> expected(new ilAWTiledImage(tile, ilPixel(ilUChar, 4)));
    PolygonShader shader;
    shader.enableThreaded(false);
    ASSERT_TRUE(shader.init(aw::Reference<ilImage>(engine.getSampleImage()), engine.getSampleTile(),
                            aw::Reference<ilImage>(expected.get()), tile));
    ASSERT_EQ(shader.beginDraw(0, 0, true, createResampleFilter(eBilinear, ResampleFilter::eClampToEdge)), ilStatusOK);
    shader.drawCoordTriangles(triangles);
    shader.endDraw();
    const std::vector<std::uint32_t> rendered = readPixels(engine.outputImage(), tile);
    EXPECT_EQ(rendered, readPixels(expected.get(), tile));
    // The fold really lays triangles over one another: drawn in the opposite order, some pixel
    // differs.
    aw::vector<PolygonShader::CoordTriangle> reversed;
    reversed.assign(triangles.rbegin(), triangles.rend());
    const aw::Reference<ilAWTiledImage> flipped(new ilAWTiledImage(tile, ilPixel(ilUChar, 4)));
    ASSERT_TRUE(shader.init(aw::Reference<ilImage>(engine.getSampleImage()), engine.getSampleTile(),
                            aw::Reference<ilImage>(flipped.get()), tile));
    ASSERT_EQ(shader.beginDraw(0, 0, true, createResampleFilter(eBilinear, ResampleFilter::eClampToEdge)), ilStatusOK);
    shader.drawCoordTriangles(reversed);
    shader.endDraw();
    EXPECT_NE(rendered, readPixels(flipped.get(), tile));
    ASSERT_TRUE(engine.bakeWarp(false));
    EXPECT_EQ(shownPixels(), original);
}

TEST_F(WarpEngineRenderThreads, DragStepsOnSeveralThreadsShowWhatAFreshRenderShows)
{
    const RenderThreadCount threads(4);
    checkDragStepsAgainstFreshRenders();
}
