#pragma once
// The deformation of a warp: a uniform cubic B-spline lattice of control positions over the
// canvas plane. Control position (r, c) rests at (origin x + c h, origin y + r h); the lattices
// hold where each one maps to, in absolute canvas pixels. A position is governed by the 4 x 4
// control positions around its cell and is "inside" the lattice when that cell lies at least one
// column and row in from the near edges and two from the far ones; everything else maps to
// itself.
//
// The spline is fitted to point pairs (each anchor is to move to its goal) by a weighted
// least-squares scatter of the displacements onto the control positions around each anchor, and
// can be refined (each cell split in four, the same surface) so that a finer level can be added
// on top of a coarser one. The warp renderer (ShapeWarpRenderer) drives the levels.
//
// Owned by whoever made it; not copyable. Plain data, no shared state: one thread at a time.

#include "ilTile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ilSPMemoryImg;
class PaintOps;

// A point of a warp, in canvas pixels.
struct TessPt {
    float x = 0.0f, y = 0.0f;
};

class WarpSpline {
public:
    // The most control positions a lattice may have (256 MB a lattice). A lattice is at most
    // about twice as fine as the pixels, so a canvas within the engine's pixel limit needs far
    // fewer; anchors flung far off the canvas would otherwise ask for gigabytes.
    static constexpr std::size_t kMaxPositions = std::size_t(1) << 26;

    // Lattices of columns x rows control positions (counts below 0 count as 0), cleared and then
    // fitted to the count pairs (goals[i] is where anchors[i] is to go). When the lattices are
    // larger than kMaxPositions or cannot be allocated, the spline is left empty (no control
    // positions: the identity everywhere) and valid() answers false.
    WarpSpline(float spacing, int columns, int rows, TessPt origin, const TessPt* goals, const TessPt* anchors,
               int count);
    ~WarpSpline();
    WarpSpline(const WarpSpline&) = delete;
    WarpSpline& operator=(const WarpSpline&) = delete;

    // False when the lattices could not be had (see the constructor).
    bool valid() const { return !m_refused; }

    // Refits the lattices from scratch to the pairs. Pairs whose anchor lies outside the lattice
    // are ignored; control positions no anchor touches keep their resting position.
    void warpToFeatures(const TessPt* goals, const TessPt* anchors, int count);
    // Where (x, y) maps to; a position outside the lattice maps to itself.
    TessPt float_eval(float x, float y) const;
    // Subdivides the lattice (2 columns - 3 by 2 rows - 3, half the spacing, the origin moved in
    // by the new spacing) without changing the surface. Beyond kMaxPositions, or when memory
    // runs out, the spline keeps its lattice and answers false.
    bool refine();
    // Adds other's displacement (its position minus this spline's resting position) over the
    // columns and rows both lattices have. Both are meant to share spacing and origin.
    void add(const WarpSpline& other);
    // Computes, once per output column and row of tile (canvas pixels), the lattice cell and the
    // four B-spline weights. Cells are kept inside the lattice, so a tile reaching past the
    // lattice is evaluated at the nearest cell instead of reading beyond it.
    void setGrid(const ilTile& tile);
    // Resamples source through the spline into output, whose pixel (i, j) is canvas position
    // (tile x + i, tile y + j): the bilinear blend of the four source pixels around the mapped
    // position, or 0 where that position lies left of or below the source or within one pixel of
    // its far edges. Both images are 8-bit with 1 or 4 interleaved channels, the same count, and
    // output has the tile's size. The painter is not used. False (output untouched) when the
    // images do not fit that, or the lattice has fewer than 4 columns or rows.
    bool doWarp_c(ilSPMemoryImg* source, ilSPMemoryImg* output, const ilTile& tile, PaintOps* painter = nullptr);

    float spacing() const { return m_spacing; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    TessPt origin() const { return {m_originX, m_originY}; }
    // The control positions, row by row, columns() x rows() each; 16-byte aligned.
    const float* xLattice() const { return m_x.get(); }
    const float* yLattice() const { return m_y.get(); }

private:
    struct AlignedFree {
        void operator()(float* p) const;
    };
    using Lattice = std::unique_ptr<float[], AlignedFree>;
    // count zeroed floats on a 16-byte boundary; null for 0, more than kMaxPositions, or no memory.
    static Lattice sAllocate(std::size_t count);

    std::size_t latticeSize() const { return std::size_t(m_columns) * std::size_t(m_rows); }
    // The cell of lattice coordinates (u, v) when they lie inside the lattice.
    bool cellOf(float u, float v, std::int32_t& column, std::int32_t& row) const;
    // Where control position j rests (the identity maps it there).
    float restX(std::size_t j) const { return static_cast<float>(j % std::size_t(m_columns)) * m_spacing + m_originX; }
    float restY(std::size_t j) const { return static_cast<float>(j / std::size_t(m_columns)) * m_spacing + m_originY; }
    // The resampling of doWarp_c over the grid of the last setGrid, with the lattices' offsets
    // from rest; Px is the source's pixel.
    template <class Px>
    void resample(const Px* src, std::int64_t srcWidth, std::int64_t srcHeight, Px* out, const float* dx,
                  const float* dy) const;

    float m_spacing = 1.0f;
    float m_inverseSpacing = 1.0f;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    ilTile m_gridTile;
    std::vector<float> m_columnWeights; // 4 per tile column
    std::vector<float> m_rowWeights;    // 4 per tile row
    std::vector<std::int32_t> m_columnCells;
    std::vector<std::int32_t> m_rowCells;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    Lattice m_x;
    Lattice m_y;
    bool m_refused = false;
};
