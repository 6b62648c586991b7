#pragma once
// Turns a closed outline of straight segments into an 8-bit coverage mask with partial coverage
// along its edges: the lasso selection builds its polygon's segments and takes the mask of a
// renderer made from them, and a shape's fill renders its fill curve's segments the same way,
// scaled by the fill opacity.
//
// Coverage is estimated twice, with horizontal scan lines and with vertical ones, each at four
// samples per pixel plus the shared pixel edge (five samples, the edge sample counting for both
// pixels it bounds). The two estimates are merged pixel by pixel according to the edges seen
// around the pixel, and a last pass evens out single-pixel bumps in the edge ramps. The last row
// of the tile is never written by the horizontal pass, and the vertical pass leaves the first and
// last rows alone.
//
// A scan line meets each segment at most once, so a line's intersection buffer holds one value
// per segment and never overflows however many edges cross it. A segment lying along a scan
// line (dy = 0 for the horizontal pass, dx = 0 for the vertical one) is left out: its neighbours'
// end points already give the crossing, and its own would be infinity times 0. Values are
// clamped into the tile NaN-safely before they become pixel indices. Where the outline passes
// straight through a vertex lying on a scan line, the two segments meeting there give one
// crossing, not two: two such vertices on one line would otherwise pair up with each other and
// leave the line empty.

#include "LineSeg.h"
#include "ShapeRenderer.h"

#include <cstdint>
#include <memory>

class ShapeImageParms;
struct ag_curve;

class ShapeFillRenderer : public ShapeRenderer {
public:
    // The smallest run that leaves coverage: 1/255 of a pixel.
    static constexpr float kMinRun = 0.003921569f;

    // Takes segments (count of them, allocated with array new; the renderer deletes them) and at
    // once renders the mask of tile (its x, y, width and height, in the segments' pixels): the
    // mask is then GetShapeMask(), which the caller may keep with its own count. Without memory
    // for the tile's buffer there is no mask.
    ShapeFillRenderer(LineSeg* segments, int count, ilTile& tile);
    // A renderer of a new shape: no segments, no mask, both flags clear.
    ShapeFillRenderer() = default;
    // A renderer for a copied shape: no segments, and other's flags and mask (shared).
    explicit ShapeFillRenderer(ShapeFillRenderer* other);
    ~ShapeFillRenderer() override;

    // Rebuilds the mask of the shape's fill when the mask is dirty and the shape has a fill curve:
    // segments from the host for the curve's box, a new mask, and (when the fill is on) the
    // scan, the fill opacity and the parameters' post-processing. Without memory for the tile's
    // buffer the mask stays dirty.
    void RenderShapeMask(Shape* shape) override;
    // Paints the fill texture through the mask (its bounds shrunk first); clears the
    // parameters-dirty flag. Nothing without a shape.
    void RenderShape(PaintOps* painter, Shape* shape) override;
    // The fill curve's box from the host (slot 50) grown by two pixels and a bit on each side;
    // empty without a shape or a box.
    ilTile GetCrvBounds(Shape* shape) override;

    // Replaces the segments with those the host makes from curve for tile (slot 55); an empty
    // slot leaves no segments. Nothing for a null curve.
    void CreateLinesFromCurve(ag_curve* curve, ilTile& tile);

    // --- The scan, step by step (the constructor and RenderShapeMask run them in order).
    // The horizontal estimate of tile into mask (width x height bytes, row by row).
    void HorizontalScan(ilTile tile, unsigned char* mask);
    // The vertical estimate merged into mask, then the ramp pass.
    void VerticalScan(ilTile tile, unsigned char* mask);
    // The intersections of one scan line with the segments. y0 == y1 makes the line horizontal
    // at y0, its values x - x0; otherwise it is vertical at x0, its values y - y0 (x1 is not
    // read). Segments are met with both ends included. Each value is clamped into [low, high]
    // (NaN to low) and stored in segment order; values must hold SegmentCount() floats. False
    // (count 0) without segments. A vertex on the line that the outline passes straight through
    // counts once (for the segment that starts there).
    bool ApplyScanLineToLineSegments(float x0, float y0, float x1, float y1, float low, float high, float* values,
                                     unsigned int& count);
    // One scan sample: the sorted values in pairs (start, end) are runs of coverage, added to
    // row and to sums in 0 to 255 per pixel. Runs shorter than kMinRun leave nothing.
    static void FillScanLine(const float* values, unsigned int count, std::uint16_t* sums, unsigned char* row);
    // Scales buffer (tile's bytes) by the fill opacity when it is below 0.997 and writes it into
    // the mask at tile. Nothing without a mask or parameters.
    void FillShapeMask(ShapeImageParms* parms, ilTile tile, unsigned char* buffer);

    int SegmentCount() const { return m_count; }
    const LineSeg* Segments() const { return m_segments.get(); }

private:
    // True when segment i ends on the scan line (line: its y for a horizontal line, x for a
    // vertical one) and the next segment of the outline starts there going on the same way: the
    // vertex is one crossing, which the next segment gives.
    bool passesThrough(int i, bool horizontal, float line) const;
    // Keeps segments and computes their reciprocals.
    void setSegments(LineSeg* segments, int count);
    // One pass of scan lines (horizontal: through the rows; else through the columns) at four
    // samples per pixel; every fifth sample hands emit the index of the finished row (column)
    // and the sums of its five samples, one per pixel along the line.
    template <class Emit>
    void samplePass(bool horizontal, const ilTile& tile, Emit emit);
    // Both passes over a cleared tile buffer.
    void scanInto(const ilTile& tile, unsigned char* buffer);
    // Finds the intersections of the scan line at `at` (sorted), retrying slightly off the line
    // while their number is odd; false (with the message printed) when it stays odd or there
    // are no segments.
    bool evenIntersections(bool horizontal, float at, const ilTile& tile, float* values, unsigned int& count);

    std::unique_ptr<LineSeg[]> m_segments;
    // 1/dx and 1/dy of each segment (infinite for an axis-parallel one).
    std::unique_ptr<float[]> m_reciprocals;
    std::int32_t m_count = 0;
};
