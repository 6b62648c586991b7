#include "PolygonShader.h"

#include "awOSSysInfo.h"
#include "awRTBFunction.h"
#include "awRTBSignalClient.h"
#include "awThreadThread.h"
#include "awTiledImageImage.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr int kShaderTileSide = awTiledImage::kTileSide;

// Pixel and tile coordinates are kept to this range before they become ints, so that a corner
// far outside every tile (or a degenerate edge's infinite slope) cannot overflow a conversion.
constexpr double kShaderCoordLimit = 1 << 30;

int shaderCeil(double d) { return static_cast<int>(std::ceil(std::clamp(d, -kShaderCoordLimit, kShaderCoordLimit))); }

bool shaderFinite(const ResampleVertex& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.u) && std::isfinite(p.v);
}

// The edge from p to q, placed on the centre of row firstRow.
PolygonShader::EdgeParams shaderEdge(const ResampleVertex& p, const ResampleVertex& q, int firstRow)
{
    PolygonShader::EdgeParams e;
    const double height = q.y - p.y;
    e.dx = (q.x - p.x) / height;
    e.du = (q.u - p.u) / height;
    e.dv = (q.v - p.v) / height;
    const double along = firstRow + 0.5 - p.y;
    e.x = p.x + along * e.dx;
    e.u = p.u + along * e.du;
    e.v = p.v + along * e.dv;
    return e;
}

// Rows of a span up to this long gather far less rounding along their steps than the pixel of
// margin shaderSpanInside asks for.
constexpr int kShaderInsideSpanLimit = 1 << 20;

// Whether every position from a towards b (b one step past the span's last pixel) lies at least
// one pixel inside lo .. hi, well within the positions the filters accept; false for a position
// that is not a number.
bool shaderSpanInside(double a, double b, int lo, int hi)
{
    const double first = lo + 1.0, last = hi - 1.0;
    return a >= first && b >= first && a <= last && b <= last && first > -5e8 && last < 5e8;
}

// floor for positions well within an int.
int shaderFloor(double d)
{
    const int i = static_cast<int>(d);
    return i - (static_cast<double>(i) > d ? 1 : 0);
}

// How many more steps of size step from p surely keep p in [lo, lo + kShaderTileSide): the margin
// is far more than the rounding a run of additions gathers, so a pixel near a tile edge is only
// tested again, never read from the wrong tile.
int shaderStepsInTile(double p, double step, double lo)
{
    constexpr double kMargin = 1.0 / 64.0;
    double room;
    if (step > 0.0)
        room = (lo + kShaderTileSide - kMargin - p) / step;
    else if (step < 0.0)
        room = (p - lo - kMargin) / -step;
    else
        return INT_MAX;
    return room >= 1.0 ? static_cast<int>(std::min(room, double(kShaderTileSide))) : 0;
}

// The nearest texels of a span whose positions all lie inside the source bounds: what the nearest
// filter gives there (the texel under each position), read a tile at a time. The tile met last is
// kept as a base pointer and a mask (0 for a solid or absent tile, whose one value stands for all
// its pixels); tiles lie on multiples of the tile side in image coordinates, so a pixel's place in
// its tile is its coordinates' low bits. After a pixel is placed, the steps that surely stay in its
// tile are read without testing the tile again.
// memo is the caller's, kept from span to span: the spans of one triangle mostly read one tile.
template <class T, bool kPositive>
void shaderNearestInside(const awTiledImage::TypedPixelReader<T>& reader, awTiledImage::PixelReader::TileMemo& memo,
                         T* out, int count, double u, double v, double du, double dv)
{
    using awTiledImage::kTileMask;
    using awTiledImage::kTileShift;
    const auto floorOf = [](double d) { return kPositive ? static_cast<int>(d) : shaderFloor(d); };
    const T* base = nullptr;
    std::uint32_t mask = 0;
    for (int i = 0; i < count;) {
        const int x = floorOf(u), y = floorOf(v);
        const std::uint32_t tileX = std::uint32_t(x) & ~std::uint32_t(kTileMask);
        const std::uint32_t tileY = std::uint32_t(y) & ~std::uint32_t(kTileMask);
        (void)reader.getPixel(x, y, memo);
        base = reinterpret_cast<const T*>(memo.data);
        mask = memo.pixelStep != 0 ? ~0u : 0u;
        const double tileLeft = static_cast<double>(static_cast<std::int32_t>(tileX));
        const double tileBottom = static_cast<double>(static_cast<std::int32_t>(tileY));
        const int run = 1 + std::min({shaderStepsInTile(u, du, tileLeft), shaderStepsInTile(v, dv, tileBottom),
                                      count - i - 1});
        for (int k = 0; k < run; ++k, ++i, u += du, v += dv) {
            const std::uint32_t px = std::uint32_t(floorOf(u)) & std::uint32_t(kTileMask);
            const std::uint32_t py = std::uint32_t(floorOf(v)) & std::uint32_t(kTileMask);
            const T* texel = base + (((py << kTileShift) | px) & mask);
            assert(texel == reader.getPixel(floorOf(u), floorOf(v)));
            out[i] = *texel;
        }
    }
}

std::atomic<int> g_shaderFailStarts{0};

// One band of a 32-bit triangle on a thread of its own. Its body is connected to the thread's body
// signal; it reads the shader and the calling thread's sorted corners, which outlive it (the
// calling thread waits for it before returning).
class Resample4Thread : public awThread::Thread {
public:
    Resample4Thread(const PolygonShader* shader, const ResampleVertex* top, const ResampleVertex* middle,
                    const ResampleVertex* bottom, int firstRow, int lastRow, int firstColumn, int lastColumn)
        : m_shader(shader), m_top(top), m_middle(middle), m_bottom(bottom), m_firstRow(firstRow), m_lastRow(lastRow),
          m_firstColumn(firstColumn), m_lastColumn(lastColumn)
    {
        getSignal()->addCallback(new awRTB::FunctionVoidMember<Resample4Thread>(this, &Resample4Thread::run), m_client);
    }

    void run() { m_shader->drawBand(*m_top, *m_middle, *m_bottom, m_firstRow, m_lastRow, m_firstColumn, m_lastColumn); }

    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }

private:
    awRTB::SignalClient m_client;
    const PolygonShader* m_shader;
    const ResampleVertex* m_top;
    const ResampleVertex* m_middle;
    const ResampleVertex* m_bottom;
    int m_firstRow, m_lastRow, m_firstColumn, m_lastColumn;
};

} // namespace

PolygonShader::PolygonShader() : m_filter(createResampleFilter(eBilinear, ResampleFilter::eClampToEdge)) {}

PolygonShader::~PolygonShader()
{
    if (m_drawing)
        endDraw();
}

int PolygonShader::processorCount() const { return m_processors > 0 ? m_processors : awOS::sysInfo().numCPUs(); }

void PolygonShader::failWorkerStartsForTest(int count) { g_shaderFailStarts.store(count); }

bool PolygonShader::init(aw::Reference<ilImage> source, const ilTile& srcRect, aw::Reference<ilImage> destination,
                         const ilTile& dstRect)
{
    if (m_drawing)
        endDraw();
    m_initialised = false;
    m_source = dynamic_cast<ilAWTiledImage*>(source.get());
    m_destination = dynamic_cast<ilAWTiledImage*>(destination.get());
    m_srcRect = srcRect;
    m_dstRect = dstRect;
    if (!m_source || !m_destination)
        return false;
    m_pixelSize = m_source->image()->sizeofPixel();
    // The pass reads and writes in the source's pixel size: a destination of another would be
    // written past its tiles.
    if (m_destination->image()->sizeofPixel() != m_pixelSize)
        return false;
    m_initialised = true;
    return true;
}

ilStatus PolygonShader::beginDraw(int xOffset, int yOffset, bool normalised, aw::Reference<ResampleFilter> filter)
{
    if (m_drawing)
        endDraw();
    if (!m_initialised || xOffset != 0 || yOffset != 0 || !filter || filter->started())
        return ilStatusBadInput;
    m_xOffset = xOffset;
    m_yOffset = yOffset;
    m_normalised = normalised;
    m_filter = filter;

    // Every destination tile becomes private and filled here, on the calling thread: the tile
    // memory manager may page out, which only this thread may do, and the bands then only write.
    // This comes before the source reader is made: when source and destination are one image, the
    // grid may grow here, and the reader must see the grid it will read.
    aw::Reference<awTiledImage::Image> image = m_destination->image();
    const awTiledImage::Rect dstRect(m_dstRect);
    image->reserveToCover(dstRect);
    awTiledImage::TileContainer& container = image->tileContainer();
    bool complete = true;
    awTiledImage::TileIteratorRect walk(*image, dstRect);
    const awTiledImage::Rect tiles = walk.tiles();
    m_columns = tiles.w;
    m_rows = tiles.h;
    m_firstColumn = tiles.x;
    m_firstRow = tiles.y;
    m_tiles.reserve(static_cast<std::size_t>(std::max(0, tiles.w)) * std::max(0, tiles.h));
    for (; walk.more(); walk.next()) {
        awTiledImage::TileNode* node = container.getTileNode(walk.nodeIndex());
        m_writers.emplace_back(node);
        const bool ready = m_writers.back().ok() && node->convertTileType(awTiledImage::Tile::Filled, *image, true);
        complete = complete && ready;
        m_buffers.push_back(ready ? node->tile()->rawData() : nullptr);
        TileParams params;
        const int tileX = walk.tile().x * kShaderTileSide, tileY = walk.tile().y * kShaderTileSide;
        params.clip = ilTile(m_dstRect, ilTile(tileX, tileY, 0, kShaderTileSide, kShaderTileSide, 1));
        params.stride = kShaderTileSide;
        params.originX = tileX + xOffset;
        params.originY = tileY + yOffset;
        m_tiles.push_back(params);
    }

    const awTiledImage::Rect srcRect(m_srcRect);
    if (m_pixelSize == 4)
        m_reader = new awTiledImage::TypedPixelReader<unsigned int>(m_source->image().get(), srcRect);
    else
        m_reader = new awTiledImage::TypedPixelReader<unsigned char>(m_source->image().get(), srcRect);
    if (!m_filter->start(m_reader.get(), m_srcRect.x, m_srcRect.y, m_srcRect.x + m_srcRect.nx,
                         m_srcRect.y + m_srcRect.ny)) {
        // The tiles made filled above show what they showed; they are only closed again.
        m_filter = nullptr;
        endDraw();
        return ilStatusBadInput;
    }
    m_nearest = m_filter->type() == eNearest;
    m_drawing = true;
    return complete ? ilStatusOK : ilStatusNoMemory;
}

void PolygonShader::endDraw()
{
    if (m_filter)
        (void)m_filter->stop(); // a filter nobody started (after a refused beginDraw) says so
    m_filter = nullptr;
    m_reader = nullptr;
    m_writers.clear();
    m_buffers.clear();
    m_tiles.clear();
    m_drawing = false;
}

void PolygonShader::drawCoordTriangles(const aw::vector<CoordTriangle>& triangles)
{
    for (const CoordTriangle& t : triangles) {
        if (m_pixelSize == 4)
            drawTriangle<unsigned int>(t.v[0], t.v[1], t.v[2]);
        else if (m_pixelSize == 1)
            drawTriangle<unsigned char>(t.v[0], t.v[1], t.v[2]);
    }
}

aw::vector<PolygonShader::CoordTriangle> PolygonShader::sCentredOnHalves(const aw::vector<CoordTriangle>& triangles)
{
    aw::vector<CoordTriangle> shifted(triangles);
    for (CoordTriangle& t : shifted)
        for (Vertex& p : t.v) {
            p.x += 0.5;
            p.y += 0.5;
            p.u += 0.5;
            p.v += 0.5;
        }
    return shifted;
}

std::vector<std::pair<int, int>> PolygonShader::sBandRows(int first, int last, int processors)
{
    std::vector<std::pair<int, int>> bands;
    if (last < first)
        return bands;
    const int n = std::max(1, 2 * processors - 1);
    int r = first;
    // The heights are worked out in single precision, as the bands were always cut.
    const auto height = [&](int threadsLeft) {
        return static_cast<int>(std::ceil(static_cast<float>(last - r + 1) / static_cast<float>(threadsLeft)));
    };
    int h = height(n);
    bands.emplace_back(r, r + std::min(h, last - r));
    r = bands.back().second + 1;
    for (int k = 0; r <= last && k < n; ++k) {
        h = height(n - k);
        bands.emplace_back(r, r + std::min(h, last - r));
        r = bands.back().second + 1;
    }
    return bands;
}

PolygonShader::PreparedTriangle PolygonShader::prepareTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const
{
    PreparedTriangle t;
    if (!m_drawing || m_rows <= 0 || m_columns <= 0 || !shaderFinite(a) || !shaderFinite(b) || !shaderFinite(c))
        return t;
    // Top to bottom, corners of one height in their given order: the order a stable sort gives,
    // by insertion (a library stable sort takes a temporary buffer from the heap every time, a
    // cost that showed in meshes of millions of small triangles).
    Vertex corners[3] = {a, b, c};
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && corners[j].y < corners[j - 1].y; --j)
            std::swap(corners[j], corners[j - 1]);
    if (m_normalised) {
        for (Vertex& p : corners) {
            p.u = p.u * m_srcRect.nx + m_srcRect.x;
            p.v = p.v * m_srcRect.ny + m_srcRect.y;
        }
    }
    t.top = corners[0];
    t.middle = corners[1];
    t.bottom = corners[2];

    // The tile range, in tiles of the grid counted from its first row and column.
    const auto tileX = [&](const Vertex& p) {
        return std::clamp(static_cast<float>(p.x / kShaderTileSide - m_firstColumn), -1.0f, float(m_columns));
    };
    const auto tileY = [&](const Vertex& p) {
        return std::clamp(static_cast<float>(p.y / kShaderTileSide - m_firstRow), -1.0f, float(m_rows));
    };
    const float minX = std::min({tileX(t.top), tileX(t.middle), tileX(t.bottom)});
    const float maxX = std::max({tileX(t.top), tileX(t.middle), tileX(t.bottom)});
    t.firstColumn = std::max(0, static_cast<int>(std::floor(minX)));
    t.lastColumn = std::min(m_columns - 1, static_cast<int>(std::ceil(maxX)));
    t.firstRow = std::max(0, static_cast<int>(std::floor(tileY(t.top))));
    t.lastRow = std::min(m_rows - 1, static_cast<int>(std::ceil(tileY(t.bottom))));
    return t;
}

template <class T>
void PolygonShader::drawTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (sizeof(T) != static_cast<std::size_t>(m_pixelSize))
        return;
    const PreparedTriangle t = prepareTriangle(a, b, c);
    if (t.touchesNoTile())
        return;
    if constexpr (sizeof(T) == 4) {
        if (m_threaded && (t.lastRow - t.firstRow + 1) * (t.lastColumn - t.firstColumn + 1) > 4) {
            drawBands(t.top, t.middle, t.bottom, t.firstRow, t.lastRow, t.firstColumn, t.lastColumn);
            return;
        }
    }
    for (int row = t.firstRow; row <= t.lastRow; ++row)
        for (int column = t.firstColumn; column <= t.lastColumn; ++column) {
            const std::size_t i = std::size_t(column) + std::size_t(row) * std::size_t(m_columns);
            drawTriangleToTile<T>(t.top, t.middle, t.bottom, static_cast<T*>(m_buffers[i]), m_tiles[i]);
        }
}

namespace {

// Above this many (triangle, tile) pairs the tile lists of drawTrianglesByTile would take more
// memory than the drawing is worth: the triangles are drawn one after another instead.
constexpr std::size_t kShaderMaxTilePairs = std::size_t(1) << 24;
// Triangles are prepared for drawTrianglesByTile in chunks of this many, side by side.
constexpr std::size_t kShaderPrepareChunk = 1024;

} // namespace

template <class T>
void PolygonShader::drawTrianglesByTile(const CoordTriangle* triangles, std::size_t count, ItemRunner run)
{
    if (!m_drawing || sizeof(T) != static_cast<std::size_t>(m_pixelSize) || count == 0)
        return;
    // prepareTriangle's range reaches a tile further right and down than the pixels go, which
    // would draw every triangle's rows again in tiles where none of them lands. Here the range is
    // cut to the tiles of the pixels' bounds widened by a pixel each way (more than the rounding
    // of the tile coordinates). Each triangle is prepared on its own, so chunks of them are
    // prepared side by side (run), then the ones that touch no tile are dropped in order.
    struct Prepare {
        const PolygonShader* shader;
        const CoordTriangle* triangles;
        PreparedTriangle* prepared;
        std::size_t count;
    };
    std::vector<PreparedTriangle> prepared(count);
    const Prepare prepare{this, triangles, prepared.data(), count};
    const auto prepareChunk = [](void* context, int chunk) {
        const Prepare& p = *static_cast<const Prepare*>(context);
        const std::size_t first = std::size_t(chunk) * kShaderPrepareChunk;
        const std::size_t last = std::min(p.count, first + kShaderPrepareChunk);
        const auto tightRange = [](double lo, double hi, int firstTile, int tiles, std::int32_t& from, std::int32_t& to) {
            const double n = static_cast<double>(tiles);
            const double a = std::clamp(std::floor((lo - 1.0) / kShaderTileSide) - firstTile, -1.0, n);
            const double b = std::clamp(std::floor((hi + 1.0) / kShaderTileSide) - firstTile, -1.0, n);
            from = std::max(from, static_cast<std::int32_t>(a));
            to = std::min(to, static_cast<std::int32_t>(b));
        };
        for (std::size_t k = first; k < last; ++k) {
            PreparedTriangle t = p.shader->prepareTriangle(p.triangles[k].v[0], p.triangles[k].v[1], p.triangles[k].v[2]);
            if (!t.touchesNoTile()) {
                tightRange(std::min({t.top.x, t.middle.x, t.bottom.x}), std::max({t.top.x, t.middle.x, t.bottom.x}),
                           p.shader->m_firstColumn, p.shader->m_columns, t.firstColumn, t.lastColumn);
                tightRange(t.top.y, t.bottom.y, p.shader->m_firstRow, p.shader->m_rows, t.firstRow, t.lastRow);
            }
            p.prepared[k] = t;
        }
    };
    const std::size_t chunks = (count + kShaderPrepareChunk - 1) / kShaderPrepareChunk;
    if (run && chunks > 1 && chunks <= static_cast<std::size_t>(INT32_MAX))
        run(static_cast<int>(chunks), prepareChunk, const_cast<Prepare*>(&prepare));
    else
        for (std::size_t c = 0; c < chunks; ++c)
            prepareChunk(const_cast<Prepare*>(&prepare), static_cast<int>(c));
    int firstRow = m_rows, lastRow = -1, firstColumn = m_columns, lastColumn = -1;
    std::size_t pairs = 0, kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const PreparedTriangle& t = prepared[k];
        if (t.touchesNoTile())
            continue;
        firstRow = std::min(firstRow, t.firstRow);
        lastRow = std::max(lastRow, t.lastRow);
        firstColumn = std::min(firstColumn, t.firstColumn);
        lastColumn = std::max(lastColumn, t.lastColumn);
        pairs += std::size_t(t.lastRow - t.firstRow + 1) * std::size_t(t.lastColumn - t.firstColumn + 1);
        if (kept != k)
            prepared[kept] = t;
        ++kept;
    }
    prepared.resize(kept);
    if (prepared.empty())
        return;
    if (pairs > kShaderMaxTilePairs) {
        for (const PreparedTriangle& t : prepared)
            for (int row = t.firstRow; row <= t.lastRow; ++row)
                for (int column = t.firstColumn; column <= t.lastColumn; ++column) {
                    const std::size_t i = std::size_t(column) + std::size_t(row) * std::size_t(m_columns);
                    drawTriangleToTile<T>(t.top, t.middle, t.bottom, static_cast<T*>(m_buffers[i]), m_tiles[i]);
                }
        return;
    }

    // Each tile's triangles, in their order (a counting sort): tile k of the covered rectangle
    // lists order[start[k]] .. order[start[k + 1] - 1].
    const int columns = lastColumn - firstColumn + 1;
    const std::size_t tiles = std::size_t(lastRow - firstRow + 1) * std::size_t(columns);
    const auto tileIndex = [&](int row, int column) {
        return std::size_t(row - firstRow) * std::size_t(columns) + std::size_t(column - firstColumn);
    };
    std::vector<std::uint32_t> start(tiles + 1, 0);
    for (const PreparedTriangle& t : prepared)
        for (int row = t.firstRow; row <= t.lastRow; ++row)
            for (int column = t.firstColumn; column <= t.lastColumn; ++column)
                ++start[tileIndex(row, column) + 1];
    for (std::size_t k = 0; k < tiles; ++k)
        start[k + 1] += start[k];
    std::vector<std::uint32_t> order(pairs);
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < prepared.size(); ++k) {
        const PreparedTriangle& t = prepared[k];
        for (int row = t.firstRow; row <= t.lastRow; ++row)
            for (int column = t.firstColumn; column <= t.lastColumn; ++column)
                order[next[tileIndex(row, column)]++] = static_cast<std::uint32_t>(k);
    }

    struct Job {
        const PolygonShader* shader;
        const PreparedTriangle* prepared;
        const std::uint32_t* start;
        const std::uint32_t* order;
        int firstRow, firstColumn, columns;
    };
    const Job job{this, prepared.data(), start.data(), order.data(), firstRow, firstColumn, columns};
    const auto drawTile = [](void* context, int item) {
        const Job& j = *static_cast<const Job*>(context);
        const int row = j.firstRow + item / j.columns, column = j.firstColumn + item % j.columns;
        const std::size_t i = std::size_t(column) + std::size_t(row) * std::size_t(j.shader->m_columns);
        T* buffer = static_cast<T*>(j.shader->m_buffers[i]);
        if (!buffer)
            return;
        for (std::uint32_t k = j.start[item]; k < j.start[item + 1]; ++k) {
            const PreparedTriangle& t = j.prepared[j.order[k]];
            j.shader->template drawTriangleToTile<T>(t.top, t.middle, t.bottom, buffer, j.shader->m_tiles[i]);
        }
    };
    if (run && tiles <= static_cast<std::size_t>(INT32_MAX))
        run(static_cast<int>(tiles), drawTile, const_cast<Job*>(&job));
    else
        for (std::size_t k = 0; k < tiles; ++k)
            drawTile(const_cast<Job*>(&job), static_cast<int>(k));
}

void PolygonShader::drawBand(const Vertex& top, const Vertex& middle, const Vertex& bottom, int firstRow, int lastRow,
                             int firstColumn, int lastColumn) const
{
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const std::size_t i = std::size_t(column) + std::size_t(row) * std::size_t(m_columns);
            drawTriangleToTile<unsigned int>(top, middle, bottom, static_cast<unsigned int*>(m_buffers[i]), m_tiles[i]);
        }
}

void PolygonShader::drawBands(const Vertex& top, const Vertex& middle, const Vertex& bottom, int firstRow, int lastRow,
                              int firstColumn, int lastColumn) const
{
    const std::vector<std::pair<int, int>> bands = sBandRows(firstRow, lastRow, processorCount());
    std::vector<std::unique_ptr<Resample4Thread>> started;
    std::vector<std::pair<int, int>> refused;
    for (std::size_t k = 1; k < bands.size(); ++k) {
        auto worker = std::make_unique<Resample4Thread>(this, &top, &middle, &bottom, bands[k].first, bands[k].second,
                                                        firstColumn, lastColumn);
        bool fail = false;
        for (int left = g_shaderFailStarts.load(); left > 0 && !fail;)
            fail = g_shaderFailStarts.compare_exchange_weak(left, left - 1);
        if (!fail && worker->start().code() == 0)
            started.push_back(std::move(worker));
        else
            refused.push_back(bands[k]); // drawn here, after this thread's own band
    }
    drawBand(top, middle, bottom, bands[0].first, bands[0].second, firstColumn, lastColumn);
    for (const auto& band : refused)
        drawBand(top, middle, bottom, band.first, band.second, firstColumn, lastColumn);
    for (auto& worker : started)
        (void)worker->wait(); // a failed join still ends the thread's use of the shader
}

template <class T>
void PolygonShader::drawTriangleToTile(const Vertex& top, const Vertex& middle, const Vertex& bottom, T* buffer,
                                       const TileParams& params) const
{
    if (!buffer)
        return;
    const ilTile& clip = params.clip;
    // Rows whose centre lies at or below the top corner and above the bottom one.
    int yA = shaderCeil(top.y - 0.5), yB = shaderCeil(middle.y - 0.5);
    const int yC = shaderCeil(bottom.y - 0.5);
    if (yA < clip.y) {
        yB = std::max(yB, clip.y);
        yA = clip.y;
    }
    const int limit = clip.y + clip.ny;
    int end = yC;
    if (yC > limit) {
        yB = std::min(yB, limit);
        end = limit;
    }
    EdgeParams longEdge = shaderEdge(top, bottom, yA);
    EdgeParams upperEdge = shaderEdge(top, middle, yA);
    // The short edges lie left when the long edge leans further right; a slope that is not a
    // number (a flat part) leaves the long edge on the left.
    const bool shortLeft = longEdge.dx > upperEdge.dx;
    drawScanLines<T>(yA, yB - yA, shortLeft ? &upperEdge : &longEdge, shortLeft ? &longEdge : &upperEdge, buffer,
                     params);
    EdgeParams lowerEdge = shaderEdge(middle, bottom, yB);
    drawScanLines<T>(yB, end - yB, shortLeft ? &lowerEdge : &longEdge, shortLeft ? &longEdge : &lowerEdge, buffer,
                     params);
}

template <class T>
void PolygonShader::drawScanLines(int firstRow, int rowCount, EdgeParams* left, EdgeParams* right, T* buffer,
                                  const TileParams& params) const
{
    if (!buffer || rowCount <= 0)
        return;
    const ilTile& clip = params.clip;
    T* row = buffer + std::ptrdiff_t(firstRow - params.originY) * params.stride;
    awTiledImage::PixelReader::TileMemo memo;
    for (int i = 0; i < rowCount; ++i) {
        const int xL = shaderCeil(left->x - 0.5), xR = shaderCeil(right->x - 0.5);
        const int s = std::max(xL, clip.x), e = std::min(xR, clip.x + clip.nx);
        if (s < e) {
            const double du = (right->u - left->u) / (right->x - left->x);
            const double dv = (right->v - left->v) / (right->x - left->x);
            const double u = left->u + (s + 0.5 - left->x) * du;
            const double v = left->v + (s + 0.5 - left->x) * dv;
            T* pixel = row + (s - params.originX);
            const int count = e - s;
            if (m_nearest && count <= kShaderInsideSpanLimit &&
                shaderSpanInside(u, u + du * count, m_srcRect.x, m_srcRect.x + m_srcRect.nx) &&
                shaderSpanInside(v, v + dv * count, m_srcRect.y, m_srcRect.y + m_srcRect.ny)) {
                const auto& reader = *static_cast<const awTiledImage::TypedPixelReader<T>*>(m_reader.get());
                if (m_srcRect.x >= 0 && m_srcRect.y >= 0)
                    shaderNearestInside<T, true>(reader, memo, pixel, count, u, v, du, dv);
                else
                    shaderNearestInside<T, false>(reader, memo, pixel, count, u, v, du, dv);
            } else if constexpr (sizeof(T) == 4) {
                m_filter->resampleRow4(pixel, count, u, v, du, dv);
            } else {
                m_filter->resampleRow1(pixel, count, u, v, du, dv);
            }
        }
        left->x += left->dx;
        left->u += left->du;
        left->v += left->dv;
        right->x += right->dx;
        right->u += right->du;
        right->v += right->dv;
        row += params.stride;
    }
}

template void PolygonShader::drawTriangle<unsigned char>(const Vertex&, const Vertex&, const Vertex&);
template void PolygonShader::drawTriangle<unsigned int>(const Vertex&, const Vertex&, const Vertex&);
template void PolygonShader::drawTrianglesByTile<unsigned char>(const CoordTriangle*, std::size_t, ItemRunner);
template void PolygonShader::drawTrianglesByTile<unsigned int>(const CoordTriangle*, std::size_t, ItemRunner);
