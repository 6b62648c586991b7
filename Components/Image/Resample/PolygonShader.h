#pragma once
// Draws texture-mapped triangles from a source tiled image into a destination tiled image: every
// destination pixel whose centre a triangle covers (top-left rule) gets the source sampled by a
// resample filter at the source position interpolated for that centre. Layer and selection
// transforms, image and canvas resizes, thumbnails and mesh warps are meshes of such triangles.
//
// Use: init with the two images and their rectangles; beginDraw with a filter (it prepares every
// destination tile: private, filled, open until endDraw); drawCoordTriangles or drawTriangle any
// number of times; endDraw. The pixels are final when a drawing call returns.
//
// A 32-bit triangle over more than 4 destination tiles is drawn in bands of tile rows on the
// calling thread and up to 2 * processors - 1 worker threads, which only read the shared state
// and write disjoint tile rows; the call returns when every band is drawn. Drawing calls change
// nothing in the shader, so a caller may itself draw triangles that share no pixels from several
// threads between beginDraw and endDraw (with enableThreaded(false)). Everything else belongs to
// one thread.

#include "ResampleFilter.h"
#include "ResampleTriangle.h"
#include "Resource.h"
#include "ilAWTiledImage.h"
#include "ilTile.h"

#include "awReference.h"
#include "awTiledImageTileNode.h"
#include "awTiledImagePixelReader.h"
#include "awVector.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class PolygonShader : public Resource {
public:
    using Vertex = ResampleVertex;
    using CoordTriangle = ResampleTriangle;

    // One destination tile for the rasteriser: the destination rectangle cut to the tile, the
    // buffer's row stride in pixels, and the origin that addresses it: pixel (x, y) is element
    // (y - originY) * stride + (x - originX).
    struct TileParams {
        ilTile clip;
        std::int32_t stride = 0;
        std::int32_t originX = 0, originY = 0;
    };
    // One triangle edge during scan conversion: x, u and v at the centre of the current row,
    // and their change per row.
    struct EdgeParams {
        double x = 0.0, u = 0.0, v = 0.0;
        double dx = 0.0, du = 0.0, dv = 0.0;
    };

    // Threaded, with a bilinear clamp-to-edge filter until beginDraw brings another.
    PolygonShader();
    ~PolygonShader() override;

    void enableThreaded(bool on) { m_threaded = on; }
    // The processor count the bands are sized for; 0 (the default) asks the system.
    void setProcessorCount(int count) { m_processors = count; }

    // Stores the images and rectangles. True only for two ilAWTiledImage of the same pixel size
    // (two in-memory images, the other pairing the engine once knew, are not supported: no caller
    // draws between them).
    bool init(aw::Reference<ilImage> source, const ilTile& srcRect, aw::Reference<ilImage> destination,
              const ilTile& dstRect);
    // Starts a pass with filter: reads the source through a pixel reader over srcRect, makes
    // every destination tile of dstRect private and filled (keeping its pixels) and starts the
    // filter over srcRect. Offsets must be 0 (the clip boxes do not move with them); normalised
    // source positions are fractions of srcRect.
    //   ilStatusOK
    //   ilStatusBadInput  not initialised, offsets not 0, no filter, or the filter refused to
    //                     start (started elsewhere, or srcRect empty): nothing is prepared
    //   ilStatusNoMemory  some destination tiles could not have memory: they are not drawn
    ilStatus beginDraw(int xOffset, int yOffset, bool normalised, aw::Reference<ResampleFilter> filter);
    void drawCoordTriangles(const aw::vector<CoordTriangle>& triangles);
    // One triangle; T is the pixel word (unsigned char or unsigned int) and must match the pass's
    // pixel size, else nothing is drawn. Nothing either outside a pass.
    template <class T>
    void drawTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // Runs task(context, i) for every i in [0, count), in any order and possibly on several
    // threads at once, and returns when all have run.
    using ItemRunner = void (*)(int count, void (*task)(void* context, int index), void* context);
    // Draws the triangles as drawTriangle of each in turn would (shader threads aside), one
    // destination tile at a time: a tile takes, in their order, the triangles that may touch it,
    // and run hands the tiles out (null: one after another on this thread). Every pixel still
    // takes its triangles in the given order, so how the tiles are spread over threads changes
    // nothing in the result. T must match the pass's pixel size.
    template <class T>
    void drawTrianglesByTile(const CoordTriangle* triangles, std::size_t count, ItemRunner run);
    // Stops and drops the filter, closes the reader and the destination tiles.
    void endDraw();

    // The triangles with 0.5 added to x, y, u and v: for callers whose pixel centres lie on
    // whole numbers (the rasteriser and the filters put them at halves).
    static aw::vector<CoordTriangle> sCentredOnHalves(const aw::vector<CoordTriangle>& triangles);

    // How tile rows first .. last of a 32-bit triangle are split between the calling thread
    // (element 0) and the workers: at most 2 * processors - 1 of them, each band taking one row
    // more than the remaining rows divided by the threads left.
    static std::vector<std::pair<int, int>> sBandRows(int first, int last, int processors);
    // Makes the next count worker starts fail, as a refused pthread_create would (for tests).
    static void failWorkerStartsForTest(int count);

    // For the workers: draws tile rows and columns of one triangle (inclusive ranges).
    void drawBand(const Vertex& top, const Vertex& middle, const Vertex& bottom, int firstRow, int lastRow,
                  int firstColumn, int lastColumn) const;

private:
    // A triangle ready to draw: corners sorted top to bottom, source positions in pixels, and the
    // destination tiles it may touch (the pass's tile rows and columns, inclusive; none when a
    // first exceeds its last).
    struct PreparedTriangle {
        Vertex top, middle, bottom;
        std::int32_t firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
        bool touchesNoTile() const { return firstRow > lastRow || firstColumn > lastColumn; }
    };
    // Touches no tile outside a pass or with a corner that is not finite.
    PreparedTriangle prepareTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const;
    template <class T>
    void drawTriangleToTile(const Vertex& top, const Vertex& middle, const Vertex& bottom, T* buffer,
                            const TileParams& params) const;
    template <class T>
    void drawScanLines(int firstRow, int rowCount, EdgeParams* left, EdgeParams* right, T* buffer,
                       const TileParams& params) const;
    void drawBands(const Vertex& top, const Vertex& middle, const Vertex& bottom, int firstRow, int lastRow,
                   int firstColumn, int lastColumn) const;
    int processorCount() const;

    aw::Reference<ilAWTiledImage> m_source;
    aw::Reference<ilAWTiledImage> m_destination;
    ilTile m_srcRect;
    ilTile m_dstRect;
    std::int32_t m_pixelSize = 0;
    bool m_initialised = false;
    // The pass, from beginDraw to endDraw.
    std::vector<TileParams> m_tiles;                // one per destination tile, row by row
    std::vector<awTiledImage::TileNodeWriter> m_writers; // in the same order
    std::vector<void*> m_buffers;                   // each writer's tile buffer; null: not drawn
    std::int32_t m_rows = 0, m_columns = 0;
    std::int32_t m_firstRow = 0, m_firstColumn = 0;
    aw::Reference<awTiledImage::PixelReader> m_reader;
    std::int32_t m_xOffset = 0, m_yOffset = 0;
    bool m_normalised = false;
    aw::Reference<ResampleFilter> m_filter;
    // The pass's filter takes the nearest texel: spans inside the source read it themselves.
    bool m_nearest = false;
    bool m_drawing = false;
    bool m_threaded = true;
    std::int32_t m_processors = 0;
};
