#pragma once
// The renderer of warp shapes: it bends the pixels of the shape's layer so that the points of the
// shape's path curve move onto the corresponding points of its warp curve. The host samples the
// two curves into point pairs (host slot 57); the renderer sets a B-spline lattice up over the
// anchors, fits it level by level (WarpSpline), optionally draws the warp grid into the target so
// that the grid bends with the pixels, and resamples the target through the spline.
//
// It keeps no mask (its mask steps do nothing); a shape makes one for each render or bound and
// drops it afterwards. Main thread only, like every shape renderer.

#include "ShapeRenderer.h"
#include "WarpSpline.h"

#include <memory>
#include <vector>

class ShapeWarpRenderer : public ShapeRenderer {
public:
    ShapeWarpRenderer() = default;
    ~ShapeWarpRenderer() override = default;

    // The canvas rectangle while the grid is shown (the grid covers the canvas); otherwise the
    // output tile of the lattice over the shape's anchors (unfitted), cut to the canvas. An empty
    // tile without a shape, a current canvas, or point pairs.
    ilTile GetCrvBounds(Shape* shape) override;
    // Warps the painter's target image: see the class comment. Nothing happens without a
    // painter, a shape, a current canvas or point pairs. The painter is left blending (one, zero).
    void Render(PaintOps* painter, Shape* shape) override;

    // The level-by-level fit: a spline over the lattice (spacing, columns, rows, origin) from the
    // pairs, then, while some pair is still more than sqrt(5) pixels off and the spacing is above
    // 2, a twice finer level fitted to what is left and added to the refined coarser one. goals is
    // overwritten with the last level's targets, and the set-up arguments are left as the last
    // level's (the output tile they give is the same at every level). Null when the first lattice
    // cannot be made; refining stops at WarpSpline::kMaxPositions or when memory runs out.
    static std::unique_ptr<WarpSpline> refineSpline(const TessPt* anchors, TessPt* goals, int count, float& spacing,
                                                    int& columns, int& rows, TessPt& origin);

    // The lattice of a warp: spacing = grid size x 0.0025 x the larger canvas side, at least 5;
    // the origin four cells below and left of the cell holding the anchors' smallest corner; the
    // counts reaching five cells past their largest. False (and nothing set) without anchors, or
    // when the lattice would exceed WarpSpline::kMaxPositions.
    static bool sLatticeFor(const std::vector<TessPt>& anchors, const ilTile& canvas, float gridSize, float& spacing,
                            int& columns, int& rows, TessPt& origin);
    // The canvas pixels a lattice can warp (its inside, cut to the canvas); may be empty.
    static ilTile sOutputTile(float spacing, int columns, int rows, TessPt origin, const ilTile& canvas);
    // The warp grid over canvas: thin lines every (smaller side div 50, at least 1) pixels and
    // full-colour lines every 5 of those, in the paint manager's warp display colour.
    static void sDrawGrid(PaintOps* painter, const ilTile& canvas);

private:
    // What a render and a bound share: the canvas, the shape's pairs and the lattice over them.
    struct Lattice {
        ilTile canvas;
        std::vector<TessPt> anchors, goals;
        float spacing = 0.0f;
        int columns = 0, rows = 0;
        TessPt origin;
    };
    // The set-up of shape's warp; false without a shape and its parameters, a current canvas,
    // point pairs, or a lattice within WarpSpline::kMaxPositions.
    static bool sSetUp(Shape* shape, Lattice& lattice);
    // The shape's point pairs from the host (empty when the slot or a curve is missing).
    static bool sPointPairs(Shape* shape, std::vector<TessPt>& anchors, std::vector<TessPt>& goals);
    // The current canvas's rectangle; false without a current canvas.
    static bool sCanvasBounds(ilTile& canvas);
};
