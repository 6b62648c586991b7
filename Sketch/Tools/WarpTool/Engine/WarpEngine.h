#pragma once
// The geometry and rendering of one mesh warp of the current layer: the quad (four straight
// boundary lines), a grid of vertices filling it, the texture coordinate (u, v) of every vertex in
// the unit square of the unwarped content, and the bias that pulls the content's middle to a
// chosen point. The layer is shown warped by resampling a snapshot of its content (the sample
// image) through the grid's triangles and writing the result into the layer's own image.
//
// Unit square: (0, 0) is the content tile's corner (x, y), (1, 0) is (x + w, y), (0, 1) is
// (x, y + h). u runs along the grid's columns, v along its rows. Positions are layer-stack pixels.
//
// Owned by the warp manipulator, one per open warp; not copied. Main thread only.

#include "ResampleFilter.h"
#include "TpToolLink.h"
#include "awLinearLine.h"
#include "awLinearVector.h"
#include "awReference.h"
#include "ilTile.h"

#include <cstddef>
#include <functional>
#include <vector>

class ilAWTiledImage;
class ilImage;
class ilSIDImage;
class PntUndoStroke;
class PolygonShader;

class WarpEngine final : public TpWarpEngineRole {
public:
    // Target edge length of a grid cell in pixels once the warp is baked.
    static constexpr int kGridStep = 4;
    // No side gets more segments: a grip dragged far away would otherwise ask for a grid (and a
    // raster) of billions of vertices.
    static constexpr int kMaxSegments = 2048;
    // A triangle task holds one row of cells, then bands of this many rows.
    static constexpr int kRowsPerBand = 16;
    // A pass of at most this many triangles (a drag's coarse grid: 5000 for 50 segments a side)
    // gathers its bands and draws them in one go; a larger one draws band by band.
    static constexpr std::size_t kGatherTriangles = std::size_t(1) << 16;

    WarpEngine();
    ~WarpEngine() override;
    WarpEngine(const WarpEngine&) = delete;
    WarpEngine& operator=(const WarpEngine&) = delete;

    // --- State (TpWarpEngineRole)
    // Corners (0, 1), (0, 0), (1, 0), (1, 1); false unless four boundary lines are held.
    bool getBoundaryPoints(awLinear::PointFlt& p01, awLinear::PointFlt& p00, awLinear::PointFlt& p10,
                           awLinear::PointFlt& p11) override;
    void setBoundaryPoints(const awLinear::PointFlt& p01, const awLinear::PointFlt& p00,
                           const awLinear::PointFlt& p10, const awLinear::PointFlt& p11) override;
    ilTile getSampleTile() override { return m_sampleTile; }
    void setSampleTile(const ilTile& tile) override;
    // No count for the caller.
    ilSIDImage* getSampleImage() override;
    // Takes a count; the output must be rendered again.
    void setSampleImage(ilSIDImage* image) override;
    // The point of the quad showing the bias; false when the grid has no cell for it.
    bool getBiasPosition(awLinear::PointFlt& point) override;
    // Moves the bias to the texture coordinate under point (returned in u, v, unbiased). False,
    // the bias kept, when no cell holds the point. applyNow rebiases the grid at once, else the
    // grid is rebuilt before its next use.
    bool setBias(const awLinear::PointFlt& point, float& u, float& v, bool applyNow) override;

    void setInInteraction(bool on);
    bool inInteraction() const { return m_inInteraction; }
    // Same type: the held filter's footprint; a new type: a new filter. Output dirty either way.
    void setResampleFilter(EResampleFilterType type, int width, int height);
    EResampleFilterType resampleFilterType() const { return m_filterType; }
    // The content tile of PaintCore's current layer (offset normalised, bounds shrunk); false
    // without a current stack or layer.
    static bool getInitWarpImageBounds(ilTile& tile);

    // --- Mesh
    // Rebuilds the grid; segment counts of 0 or less are chosen from the edge lengths. A quad
    // with a corner that is not finite, or whose grid bounds are no valid canvas size, gets no
    // grid (0 rows and columns).
    void generateGrid(int segmentsU, int segmentsV);
    // Samples the edges, sizes the grid and gives the boundary its texture coordinates; false,
    // with an empty grid, for a corner that is not finite.
    bool tessellateEdges(int segmentsU, int segmentsV);
    // The quad is strictly convex: each diagonal separates the other two corners.
    bool isPerspectiveTransform() const;
    // Projective texture coordinates for a convex quad.
    void applyPerspective();
    // Biased texture coordinates from the unbiased ones.
    void applyBias();
    // (bounds x, bounds y, 0, width, height, 1).
    ilTile getBoundTile() const { return ilTile(m_bounds.x, m_bounds.y, 0, m_bounds.nx, m_bounds.ny, 1); }

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    const std::vector<awLinear::Point2Flt>& gridPoints() const { return m_points; }
    const std::vector<awLinear::Point2Flt>& textureCoordinates() const { return m_uv; }
    const std::vector<awLinear::Point2Flt>& unbiasedTextureCoordinates() const { return m_uvUnbiased; }
    float biasU() const { return m_biasU; }
    float biasV() const { return m_biasV; }
    bool isGridDirty() const { return m_gridDirty; }
    bool isOutputDirty() const { return m_outputDirty; }

    // --- Point and texture mapping
    // The point whose texture coordinate is (u, v): the first cell holding it, else the cell
    // nearest to it. False when the grid has fewer than two rows or columns.
    bool getPointFromUV(float u, float v, awLinear::Point2Flt& point, bool unbiased) const;
    // The texture coordinate under the point; false when no cell holds it.
    bool getUVFromPoint(const awLinear::Point2& point, float& u, float& v, bool unbiased) const;
    // Whether q lies in the cell p00, p10, p01, p11 (edges count as inside; either orientation).
    static bool isInVertexCell(const awLinear::Point2Flt& q, const awLinear::Point2Flt& p00,
                               const awLinear::Point2Flt& p10, const awLinear::Point2Flt& p01,
                               const awLinear::Point2Flt& p11);
    // The cell whose four texture corners are nearest to (u, v) in summed |du| + |dv|.
    void clostestMeshGrid(float u, float v, bool unbiased, awLinear::Point2Flt& t00, awLinear::Point2Flt& t10,
                          awLinear::Point2Flt& t01, awLinear::Point2Flt& t11, int& column, int& row) const;
    // The point of (u, v) within the cell at column, row whose texture corners are given.
    void computePoint(float u, float v, const awLinear::Point2Flt& t00, const awLinear::Point2Flt& t10,
                      const awLinear::Point2Flt& t01, const awLinear::Point2Flt& t11, int column, int row,
                      awLinear::Point2Flt& point) const;
    // The texture coordinate of a point within the cell at column, row whose corners are given.
    void computeUV(const awLinear::Point2Flt& point, const awLinear::Point2Flt& p00, const awLinear::Point2Flt& p10,
                   const awLinear::Point2Flt& p01, const awLinear::Point2Flt& p11, int column, int row,
                   bool unbiased, float& u, float& v) const;

    // --- The layer's images from before the warp
    // Gives the current layer fresh images over its own through a paint record, once per warp and
    // before the warp first renders into the layer: every write then lands in the fresh images,
    // and the ones from before stay untouched for a cancel to put back and for undo. Nothing
    // without a current layer.
    void beginLayerRecord();
    // After a commit: the record whose undo gives back the layer's images from before the warp and
    // whose redo the committed ones, byte for byte; the engine lets go of it. Null when there is
    // none, or when something replaced the layer's images during the warp (the commit then went
    // into those, and the record stands for nothing).
    aw::Reference<PntUndoStroke> takeLayerRecord();

    // --- Rendering and bake
    // Begins the layer record when none is held, rebuilds a dirty grid and takes the snapshot of
    // the layer's content; true.
    bool beginWarp();
    // The snapshot, when there is none yet and the current layer's image is a paged image.
    void updateSampleImage();
    // One render into the current layer; true when it rendered, with tile := the bounds. False
    // when nothing changed, there is nothing to sample, or there is no grid.
    bool doWarp(ilTile& tile);
    // Every grid cell as two triangles, drawn in bands of rows through the process's task queue.
    void _doWarp(PolygonShader& shader);
    aw::Reference<ResampleFilter> _ensureCreateResampleFilter();
    // Brings the screen up to date; true.
    bool endWarp();
    // commit: the layer holds only the last render; else the unwarped content goes back (with a
    // layer record, the very images from before the warp). Both release the snapshot and the
    // render; true.
    bool bakeWarp(bool commit);
    // The layer write: fill clear with the layer image's fill, copy image in at destination.
    static void writeImageToLayer(const ilTile& destination, ilImage* image, const ilTile& clear);
    ilAWTiledImage* outputImage() const { return m_output.get(); }

    // For tests: told the triangle count of every band task as it runs.
    void setBandObserverForTest(std::function<void(std::size_t)> observer) { m_bandObserver = std::move(observer); }
    // For tests: passes of more triangles than this draw band by band.
    void setGatherLimitForTest(std::size_t triangles) { m_gatherLimit = triangles; }

private:
    // Rebuilds a dirty grid with the timing line; true when it rebuilt.
    bool rebuildDirtyGrid();
    // The texture coordinates searched: biased or not.
    const std::vector<awLinear::Point2Flt>& uvSet(bool unbiased) const { return unbiased ? m_uvUnbiased : m_uv; }
    void clearGrid();
    // The layer record's images are still the ones the layer shows.
    bool layerRecordShown() const;

    std::vector<awLinear::ParamLine2> m_boundary; // e0 (0,0)-(0,1), e1 (0,0)-(1,0), e2 (1,0)-(1,1), e3 (0,1)-(1,1)
    float m_biasU = 0.5f, m_biasV = 0.5f;
    std::vector<awLinear::Point2Flt> m_points;     // rows x columns, row-major, row 0 along e1
    std::vector<awLinear::Point2Flt> m_uv;         // biased, for rendering
    std::vector<awLinear::Point2Flt> m_uvUnbiased;
    aw::Reference<ResampleFilter> m_filter;
    EResampleFilterType m_filterType = eNearest;
    int m_filterWidth = 4, m_filterHeight = 4;
    ilTile m_sampleTile;
    ilTile m_bounds;
    int m_columns = 0;
    int m_rows = 0;
    aw::Reference<ilSIDImage> m_sample;
    aw::Reference<PntUndoStroke> m_layerRecord;
    aw::Reference<ilAWTiledImage> m_output;
    ilTile m_outputTile; // where m_output was drawn and written into the layer
    // The drag's renders reuse one output: its tiles keep their memory from step to step (only
    // what the last step drew is cleared), where a new output would make and fill every tile
    // again. Reserved over m_scratchReserve; made anew when a render reaches beyond it, and
    // dropped by a render out of interaction.
    aw::Reference<ilAWTiledImage> m_scratch;
    ilTile m_scratchReserve;
    int m_scratchChannels = 0;
    // The layer image that the last render was written into, at m_outputTile, with nothing else
    // left in it: a drag's next render then clears and damages only that tile and the new one,
    // instead of the layer's whole content (whose bounds would be shrunk at every step).
    aw::Reference<ilImage> m_renderedInto;
    bool m_gridDirty = false;
    bool m_outputDirty = false;
    bool m_inInteraction = false;
    std::function<void(std::size_t)> m_bandObserver;
    std::size_t m_gatherLimit = kGatherTriangles;
};
