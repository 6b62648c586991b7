#include "ShapeWarpRenderer.h"

#include "PaintManager.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "Shape.h"
#include "ShapeImageParms.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A float canvas coordinate as an int, kept within the int range (NaN gives 0) so that a wild
// anchor cannot overflow the conversion.
std::int32_t warpClampToInt(double v)
{
    if (!(v == v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// A packed colour byte of a 0-to-1 component, rounded, then scaled by opacity and truncated.
std::uint32_t warpGridByte(float component, float opacity)
{
    const auto byte = static_cast<std::uint8_t>(static_cast<int>(std::clamp(component, 0.0f, 1.0f) * 255.0f + 0.5f));
    return static_cast<std::uint32_t>(static_cast<float>(byte) * std::clamp(opacity, 0.0f, 1.0f));
}

// Lines one pixel wide at every multiple of step strictly inside the canvas after its origin:
// vertical ones across its height, horizontal ones across its width.
void warpGridLines(PaintOps* painter, const ilTile& canvas, std::int64_t step, std::uint32_t colour)
{
    // The first multiple of step above v, also for a canvas origin left of or below 0.
    auto firstAbove = [step](std::int64_t v) { return (v >= 0 ? v / step : -((-v + step - 1) / step)) * step + step; };
    const std::int64_t right = std::int64_t(canvas.x) + canvas.nx, top = std::int64_t(canvas.y) + canvas.ny;
    for (std::int64_t x = firstAbove(canvas.x); x < right; x += step)
        painter->rect_fill(static_cast<int>(x), canvas.y, 1, canvas.ny, &colour, nullptr);
    for (std::int64_t y = firstAbove(canvas.y); y < top; y += step)
        painter->rect_fill(canvas.x, static_cast<int>(y), canvas.nx, 1, &colour, nullptr);
}

} // namespace

bool ShapeWarpRenderer::sCanvasBounds(ilTile& canvas)
{
    int slot = PaintManager::kCurrentSlot;
    if (!PaintCore.LayerStackFromHandle(slot))
        return false;
    canvas = ilTile(0, 0, 0, 0, 0, 1);
    PaintCore.GetCanvasBounds(canvas.x, canvas.y, canvas.nx, canvas.ny, PaintManager::kCurrentSlot);
    return true;
}

bool ShapeWarpRenderer::sPointPairs(Shape* shape, std::vector<TessPt>& anchors, std::vector<TessPt>& goals)
{
    anchors.clear();
    goals.clear();
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    if (!shape || !host.WarpPointPairs || !shape->GetPathCurve() || !shape->GetWarpCurve())
        return false;
    float* a = nullptr;
    float* g = nullptr;
    int count = 0;
    host.WarpPointPairs(shape->GetPathCurve(), shape->GetWarpCurve(), &a, &g, &count);
    if (a && g && count > 0) {
        anchors.resize(std::size_t(count));
        goals.resize(std::size_t(count));
        for (std::size_t i = 0; i < std::size_t(count); ++i) {
            anchors[i] = {a[2 * i], a[2 * i + 1]};
            goals[i] = {g[2 * i], g[2 * i + 1]};
        }
    }
    delete[] a;
    delete[] g;
    return !anchors.empty();
}

bool ShapeWarpRenderer::sLatticeFor(const std::vector<TessPt>& anchors, const ilTile& canvas, float gridSize,
                                    float& spacing, int& columns, int& rows, TessPt& origin)
{
    if (anchors.empty())
        return false;
    float minX = anchors[0].x, maxX = anchors[0].x, minY = anchors[0].y, maxY = anchors[0].y;
    for (const TessPt& p : anchors) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return false;
    float h = gridSize * 0.0025f * static_cast<float>(std::max(canvas.nx, canvas.ny));
    if (!(h >= 5.0f))
        h = 5.0f;
    const TessPt o{(std::floor(minX / h) - 4.0f) * h, (std::floor(minY / h) - 4.0f) * h};
    // Counted in double and bounded before the conversion: far-flung anchors ask for a lattice
    // that is refused rather than for an int overflow.
    const double c = std::floor((double(maxX) - o.x) / h) + 6.0, r = std::floor((double(maxY) - o.y) / h) + 6.0;
    if (!(c * r <= double(WarpSpline::kMaxPositions)))
        return false;
    spacing = h;
    columns = static_cast<int>(c);
    rows = static_cast<int>(r);
    origin = o;
    return true;
}

ilTile ShapeWarpRenderer::sOutputTile(float spacing, int columns, int rows, TessPt origin, const ilTile& canvas)
{
    // The inside of the lattice: from one cell in to two cells short of the far side.
    const std::int32_t x0 = warpClampToInt(std::ceil(double(origin.x) + spacing));
    const std::int32_t y0 = warpClampToInt(std::ceil(double(origin.y) + spacing));
    const std::int32_t x1 = warpClampToInt(std::floor(double(columns - 2) * spacing + origin.x));
    const std::int32_t y1 = warpClampToInt(std::floor(double(rows - 2) * spacing + origin.y));
    const ilTile inside(x0, y0, 0, warpClampToInt(double(x1) - x0), warpClampToInt(double(y1) - y0), 1);
    ilTile tile(inside, canvas);
    tile.z = 0;
    tile.nz = 1;
    if (tile.nx < 0)
        tile.nx = 0;
    if (tile.ny < 0)
        tile.ny = 0;
    return tile;
}

void ShapeWarpRenderer::sDrawGrid(PaintOps* painter, const ilTile& canvas)
{
    if (!painter || canvas.nx <= 0 || canvas.ny <= 0)
        return;
    painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    const PaintColor colour = PaintCore.m_warpDisplayColor;
    const float opacity = PaintCore.m_warpDisplayOpacity;
    const std::uint32_t r = warpGridByte(colour.r, opacity), g = warpGridByte(colour.g, opacity),
                        b = warpGridByte(colour.b, opacity), a = warpGridByte(colour.a, opacity);
    const std::uint32_t major = r | g << 8 | b << 16 | a << 24;
    const std::uint32_t minor = r / 2 | (g / 2) << 8 | (b / 2) << 16 | (a / 2) << 24;
    // A canvas narrower than 50 pixels still gets a grid, one line per pixel, rather than a step
    // of 0 that would never leave the loop.
    const std::int64_t step = std::max<std::int64_t>(1, std::min(canvas.nx, canvas.ny) / 50);
    warpGridLines(painter, canvas, step, minor);
    warpGridLines(painter, canvas, 5 * step, major);
}

std::unique_ptr<WarpSpline> ShapeWarpRenderer::refineSpline(const TessPt* anchors, TessPt* goals, int count,
                                                            float& spacing, int& columns, int& rows, TessPt& origin)
{
    std::unique_ptr<WarpSpline> result;
    for (;;) {
        auto level = std::make_unique<WarpSpline>(spacing, columns, rows, origin, goals, anchors, count);
        if (!level->valid())
            return result;
        float worst = 0.0f;
        for (int i = 0; i < count; ++i) {
            const TessPt p = level->float_eval(anchors[i].x, anchors[i].y);
            const float rx = goals[i].x - p.x, ry = goals[i].y - p.y;
            goals[i] = {anchors[i].x + rx, anchors[i].y + ry};
            worst = std::max(worst, rx * rx + ry * ry);
        }
        if (result) {
            // The coarser levels, refined onto this level's lattice, take its displacement on top.
            if (!result->refine())
                return result;
            result->add(*level);
        } else {
            result = std::move(level);
        }
        if (!(worst > 5.0f) || !(spacing > 2.0f))
            return result;
        // A level within the lattice limit has fewer than 2^26 columns: doubled, they fit an int.
        // A next level beyond the limit is refused when it is made, ending the loop.
        spacing /= 2.0f;
        columns = 2 * columns - 3;
        rows = 2 * rows - 3;
        origin.x += spacing;
        origin.y += spacing;
        if (!(spacing > 2.0f))
            return result;
    }
}

bool ShapeWarpRenderer::sSetUp(Shape* shape, Lattice& lattice)
{
    if (!shape || !shape->GetShapeParms() || !sCanvasBounds(lattice.canvas) ||
        !sPointPairs(shape, lattice.anchors, lattice.goals))
        return false;
    return sLatticeFor(lattice.anchors, lattice.canvas, shape->GetShapeParms()->GetWarpGridSize(), lattice.spacing,
                       lattice.columns, lattice.rows, lattice.origin);
}

ilTile ShapeWarpRenderer::GetCrvBounds(Shape* shape)
{
    ilTile canvas;
    if (shape && shape->GetShapeParms() && shape->GetShapeParms()->GetShowWarpGrid())
        return sCanvasBounds(canvas) ? canvas : ilTile();
    Lattice l;
    if (!sSetUp(shape, l))
        return ilTile();
    return sOutputTile(l.spacing, l.columns, l.rows, l.origin, l.canvas);
}

void ShapeWarpRenderer::Render(PaintOps* painter, Shape* shape)
{
    Lattice l;
    if (!painter || !sSetUp(shape, l))
        return;
    std::unique_ptr<WarpSpline> spline = refineSpline(l.anchors.data(), l.goals.data(), static_cast<int>(l.anchors.size()),
                                                      l.spacing, l.columns, l.rows, l.origin);
    if (!spline)
        return;
    const ilTile tile = sOutputTile(l.spacing, l.columns, l.rows, l.origin, l.canvas);

    // The grid goes into the target before the copy is taken, so that it bends with the pixels.
    if (shape->GetShapeParms()->GetShowWarpGrid())
        sDrawGrid(painter, l.canvas);

    ilImage* target = painter->target_img();
    if (!target || tile.nx <= 0 || tile.ny <= 0)
        return;
    aw::Reference<ilSPMemoryImg> source(new ilSPMemoryImg(target));
    aw::Reference<ilSPMemoryImg> output(
        new ilSPMemoryImg(ilSize(tile.nx, tile.ny, 1, source->getNumChans()), ilUChar, ilInterleaved));
    if (!source->getDataPtr() || !output->getDataPtr())
        return;
    if (!spline->doWarp_c(source.get(), output.get(), tile, painter))
        return;
    painter->blend_func(eBlendOne, eBlendZero);
    painter->rect_copy(tile.x, tile.y, tile.nx, tile.ny, output.get(), 0, 0, nullptr, 1.0f, 1.0f);
}
