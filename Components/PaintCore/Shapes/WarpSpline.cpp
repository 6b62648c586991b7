#include "WarpSpline.h"

#include "ilInterpKernels.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr std::align_val_t kLatticeAlignment{16};

// The uniform cubic B-spline weights of a fraction s in [0, 1).
void warpWeights(float s, float* w)
{
    const float s2 = s * s, s3 = s2 * s;
    w[0] = (1.0f - 3.0f * s + 3.0f * s2 - s3) / 6.0f;
    w[1] = (4.0f - 6.0f * s2 + 3.0f * s3) / 6.0f;
    w[2] = (1.0f + 3.0f * s + 3.0f * s2 - 3.0f * s3) / 6.0f;
    w[3] = s3 / 6.0f;
}

// floor(u) as a lattice cell kept within [low, high]; NaN goes to low. Clamping in float first
// keeps a wild position from overflowing the conversion to int.
std::int32_t warpCell(float u, std::int32_t low, std::int32_t high)
{
    const float f = std::floor(u);
    if (!(f >= static_cast<float>(low)))
        return low;
    if (f >= static_cast<float>(high))
        return high;
    return static_cast<std::int32_t>(f);
}

// The fraction of u within its cell, 0 for a position that is not finite.
float warpFraction(float u)
{
    return std::isfinite(u) ? u - std::floor(u) : 0.0f;
}

// The weighted sum of a 4 x 4 block is taken as rows first: the column sum of four values
// (stride apart) with the weights in y, then the sum of four column sums with the weights in x.
// The warp keeps the column sums of a whole output row, so both float_eval and doWarp_c add in
// this order and agree to the bit.
float warpColumnSum(const float* a, std::size_t stride, const float* wy)
{
    return wy[0] * a[0] + wy[1] * a[stride] + wy[2] * a[2 * stride] + wy[3] * a[3 * stride];
}

float warpRowSum(const float* t, const float* wx)
{
    return wx[0] * t[0] + wx[1] * t[1] + wx[2] * t[2] + wx[3] * t[3];
}

// The 8-bit fraction of a position within its source pixel, rounded.
unsigned char warpByteFraction(float f)
{
    return static_cast<unsigned char>(static_cast<int>(f * 255.0f + 0.5f));
}

} // namespace

void WarpSpline::AlignedFree::operator()(float* p) const
{
    ::operator delete[](p, kLatticeAlignment);
}

WarpSpline::Lattice WarpSpline::sAllocate(std::size_t count)
{
    if (count == 0 || count > kMaxPositions)
        return Lattice();
    auto* p = static_cast<float*>(::operator new[](count * sizeof(float), kLatticeAlignment, std::nothrow));
    if (p)
        std::memset(p, 0, count * sizeof(float));
    return Lattice(p);
}

WarpSpline::WarpSpline(float spacing, int columns, int rows, TessPt origin, const TessPt* goals,
                       const TessPt* anchors, int count)
    : m_spacing(spacing), m_inverseSpacing(1.0f / spacing), m_originX(origin.x), m_originY(origin.y)
{
    if (columns > 0 && rows > 0) {
        m_columns = columns;
        m_rows = rows;
        m_x = sAllocate(latticeSize());
        m_y = sAllocate(latticeSize());
        if (!m_x || !m_y) {
            m_x.reset();
            m_y.reset();
            m_columns = m_rows = 0;
            m_refused = true;
        }
    }
    warpToFeatures(goals, anchors, count);
}

WarpSpline::~WarpSpline() = default;

bool WarpSpline::cellOf(float u, float v, std::int32_t& column, std::int32_t& row) const
{
    // floor(u) in [1, columns - 3] is u in [1, columns - 2); NaN fails every comparison, and
    // only a u below the column count reaches the conversion. The integer test covers counts
    // too large for a float to hold columns - 2 exactly.
    if (!(u >= 1.0f && u < static_cast<float>(m_columns - 2) && v >= 1.0f && v < static_cast<float>(m_rows - 2)))
        return false;
    column = static_cast<std::int32_t>(std::floor(u));
    row = static_cast<std::int32_t>(std::floor(v));
    return column <= m_columns - 3 && row <= m_rows - 3;
}

void WarpSpline::warpToFeatures(const TessPt* goals, const TessPt* anchors, int count)
{
    const std::size_t n = latticeSize();
    if (n == 0)
        return;
    std::fill_n(m_x.get(), n, 0.0f);
    std::fill_n(m_y.get(), n, 0.0f);
    std::vector<float> weightSums(n, 0.0f);
    const std::size_t stride = std::size_t(m_columns);
    for (int i = 0; goals && anchors && i < count; ++i) {
        const float u = (anchors[i].x - m_originX) * m_inverseSpacing;
        const float v = (anchors[i].y - m_originY) * m_inverseSpacing;
        std::int32_t c = 0, r = 0;
        if (!cellOf(u, v, c, r))
            continue;
        float wx[4], wy[4], w[4][4];
        warpWeights(u - static_cast<float>(c), wx);
        warpWeights(v - static_cast<float>(r), wy);
        float sum = 0.0f;
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < 4; ++k) {
                w[l][k] = wx[k] * wy[l];
                sum += w[l][k] * w[l][k];
            }
        const float dx = goals[i].x - anchors[i].x, dy = goals[i].y - anchors[i].y;
        for (int l = 0; l < 4; ++l) {
            const std::size_t base = std::size_t(r - 1 + l) * stride + std::size_t(c - 1);
            for (int k = 0; k < 4; ++k) {
                const float w2 = w[l][k] * w[l][k];
                weightSums[base + k] += w2;
                m_x[base + k] += w2 * (w[l][k] * dx / sum);
                m_y[base + k] += w2 * (w[l][k] * dy / sum);
            }
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (weightSums[j] != 0.0f) {
            m_x[j] /= weightSums[j];
            m_y[j] /= weightSums[j];
        }
        m_x[j] += restX(j);
        m_y[j] += restY(j);
    }
}

TessPt WarpSpline::float_eval(float x, float y) const
{
    const float u = (x - m_originX) * m_inverseSpacing;
    const float v = (y - m_originY) * m_inverseSpacing;
    std::int32_t c = 0, r = 0;
    if (!cellOf(u, v, c, r))
        return {x, y};
    float wx[4], wy[4];
    warpWeights(u - static_cast<float>(c), wx);
    warpWeights(v - static_cast<float>(r), wy);
    // The sum runs over the control positions' offsets from rest and adds them to (x, y), the
    // same surface as the weighted sum of the positions themselves (the B-spline weights
    // reproduce a straight line), without the cancellation of summing canvas coordinates: the
    // identity then maps every position onto itself exactly, not a hair below.
    const std::size_t first = std::size_t(r - 1) * std::size_t(m_columns) + std::size_t(c - 1);
    float dx[16], dy[16];
    for (int l = 0; l < 4; ++l)
        for (int k = 0; k < 4; ++k) {
            const std::size_t j = first + std::size_t(l) * std::size_t(m_columns) + std::size_t(k);
            dx[4 * l + k] = m_x[j] - restX(j);
            dy[4 * l + k] = m_y[j] - restY(j);
        }
    float tx[4], ty[4];
    for (int k = 0; k < 4; ++k) {
        tx[k] = warpColumnSum(dx + k, 4, wy);
        ty[k] = warpColumnSum(dy + k, 4, wy);
    }
    return {x + warpRowSum(tx, wx), y + warpRowSum(ty, wx)};
}

bool WarpSpline::refine()
{
    if (m_columns < 2 || m_rows < 2)
        return false;
    // Counted in 64 bits: sAllocate refuses what would not fit the lattice limit (and so an int).
    const std::int64_t columns = 2 * std::int64_t(m_columns) - 3, rows = 2 * std::int64_t(m_rows) - 3;
    const std::size_t newStride = std::size_t(columns), n = newStride * std::size_t(rows);
    Lattice nx = sAllocate(n), ny = sAllocate(n);
    if (!nx || !ny)
        return false;
    const std::size_t stride = std::size_t(m_columns);
    for (int pass = 0; pass < 2; ++pass) {
        const float* p = pass == 0 ? m_x.get() : m_y.get();
        float* q = pass == 0 ? nx.get() : ny.get();
        auto P = [&](std::int32_t i, std::int32_t j) { return p[std::size_t(i) * stride + std::size_t(j)]; };
        auto Q = [&](std::int64_t i, std::int64_t j) -> float& { return q[std::size_t(i) * newStride + std::size_t(j)]; };
        for (std::int32_t i = 0; i <= m_rows - 2; ++i)
            for (std::int32_t j = 0; j <= m_columns - 2; ++j) {
                Q(2 * i, 2 * j) = (P(i, j) + P(i, j + 1) + P(i + 1, j) + P(i + 1, j + 1)) / 4.0f;
                if (j <= m_columns - 3)
                    Q(2 * i, 2 * j + 1) = (6.0f * (P(i, j + 1) + P(i + 1, j + 1)) + P(i, j) + P(i, j + 2) + P(i + 1, j) +
                                           P(i + 1, j + 2)) /
                                          16.0f;
                if (i <= m_rows - 3)
                    Q(2 * i + 1, 2 * j) = (6.0f * (P(i + 1, j) + P(i + 1, j + 1)) + P(i, j) + P(i, j + 1) + P(i + 2, j) +
                                           P(i + 2, j + 1)) /
                                          16.0f;
                if (i <= m_rows - 3 && j <= m_columns - 3)
                    Q(2 * i + 1, 2 * j + 1) =
                        (36.0f * P(i + 1, j + 1) + 6.0f * (P(i, j + 1) + P(i + 2, j + 1) + P(i + 1, j) + P(i + 1, j + 2)) +
                         P(i, j) + P(i, j + 2) + P(i + 2, j) + P(i + 2, j + 2)) /
                        64.0f;
            }
    }
    m_x = std::move(nx);
    m_y = std::move(ny);
    m_columns = static_cast<std::int32_t>(columns);
    m_rows = static_cast<std::int32_t>(rows);
    m_spacing /= 2.0f;
    m_inverseSpacing *= 2.0f;
    m_originX += m_spacing;
    m_originY += m_spacing;
    return true;
}

void WarpSpline::add(const WarpSpline& other)
{
    const std::int32_t columns = std::min(m_columns, other.m_columns), rows = std::min(m_rows, other.m_rows);
    for (std::int32_t r = 0; r < rows; ++r) {
        const float restY = static_cast<float>(r) * m_spacing + m_originY;
        float* x = m_x.get() + std::size_t(r) * std::size_t(m_columns);
        float* y = m_y.get() + std::size_t(r) * std::size_t(m_columns);
        const float* ox = other.m_x.get() + std::size_t(r) * std::size_t(other.m_columns);
        const float* oy = other.m_y.get() + std::size_t(r) * std::size_t(other.m_columns);
        for (std::int32_t c = 0; c < columns; ++c) {
            x[c] += ox[c] - (static_cast<float>(c) * m_spacing + m_originX);
            y[c] += oy[c] - restY;
        }
    }
}

void WarpSpline::setGrid(const ilTile& tile)
{
    m_gridTile = tile;
    const std::size_t width = std::size_t(std::max(tile.nx, 0)), height = std::size_t(std::max(tile.ny, 0));
    m_columnWeights.assign(width * 4, 0.0f);
    m_rowWeights.assign(height * 4, 0.0f);
    m_columnCells.assign(width, 1);
    m_rowCells.assign(height, 1);
    // A lattice without a full cell has nothing to evaluate; doWarp_c refuses it.
    const std::int32_t lastColumn = std::max(1, m_columns - 3), lastRow = std::max(1, m_rows - 3);
    for (std::size_t i = 0; i < width; ++i) {
        const float u = (static_cast<float>(std::int64_t(i) + tile.x) - m_originX) * m_inverseSpacing;
        warpWeights(warpFraction(u), &m_columnWeights[4 * i]);
        m_columnCells[i] = warpCell(u, 1, lastColumn);
    }
    for (std::size_t j = 0; j < height; ++j) {
        const float v = (static_cast<float>(std::int64_t(j) + tile.y) - m_originY) * m_inverseSpacing;
        warpWeights(warpFraction(v), &m_rowWeights[4 * j]);
        m_rowCells[j] = warpCell(v, 1, lastRow);
    }
}

bool WarpSpline::doWarp_c(ilSPMemoryImg* source, ilSPMemoryImg* output, const ilTile& tile, PaintOps*)
{
    if (!source || !output || m_columns < 4 || m_rows < 4 || tile.nx <= 0 || tile.ny <= 0)
        return false;
    ilSize ss, os;
    source->getSize(ss);
    output->getSize(os);
    if (ss.c != os.c || (ss.c != 1 && ss.c != 4) || os.x != tile.nx || os.y != tile.ny ||
        source->getDataType() != ilUChar || output->getDataType() != ilUChar)
        return false;
    void* src = source->getDataPtr();
    void* out = output->getDataPtr();
    if (!src || !out)
        return false;
    setGrid(tile);
    const std::size_t n = latticeSize();
    std::vector<float> dx(n), dy(n);
    for (std::size_t j = 0; j < n; ++j) {
        dx[j] = m_x[j] - restX(j);
        dy[j] = m_y[j] - restY(j);
    }
    if (ss.c == 4)
        resample(static_cast<const std::uint32_t*>(src), ss.x, ss.y, static_cast<std::uint32_t*>(out), dx.data(), dy.data());
    else
        resample(static_cast<const std::uint8_t*>(src), ss.x, ss.y, static_cast<std::uint8_t*>(out), dx.data(), dy.data());
    return true;
}

template <class Px>
void WarpSpline::resample(const Px* src, std::int64_t srcWidth, std::int64_t srcHeight, Px* out, const float* dx,
                          const float* dy) const
{
    const std::size_t stride = std::size_t(m_columns);
    const std::int64_t outWidth = m_gridTile.nx, outHeight = m_gridTile.ny;
    // The bilinear blend reads one pixel right and one row up, so the mapped position must lie
    // below the last column and row.
    const float maxX = static_cast<float>(srcWidth - 1), maxY = static_cast<float>(srcHeight - 1);
    // The columns the tile's cells reach, and their sums in y for the current output row.
    const auto cells = std::minmax_element(m_columnCells.begin(), m_columnCells.end());
    const std::int32_t firstColumn = outWidth > 0 ? *cells.first - 1 : 0;
    const std::int32_t lastColumn = outWidth > 0 ? *cells.second + 2 : -1;
    const std::size_t span = std::size_t(std::max(0, lastColumn - firstColumn + 1));
    std::vector<float> sumX(span), sumY(span);
    for (std::int64_t j = 0; j < outHeight; ++j) {
        Px* row = out + j * outWidth;
        const float* wy = &m_rowWeights[std::size_t(4 * j)];
        const float y = static_cast<float>(j + m_gridTile.y);
        const std::size_t rowFirst = std::size_t(m_rowCells[std::size_t(j)] - 1) * stride + std::size_t(firstColumn);
        for (std::size_t k = 0; k < span; ++k) {
            sumX[k] = warpColumnSum(dx + rowFirst + k, stride, wy);
            sumY[k] = warpColumnSum(dy + rowFirst + k, stride, wy);
        }
        for (std::int64_t i = 0; i < outWidth; ++i) {
            // As float_eval: the pixel's own position plus the weighted offsets from rest.
            const std::size_t first = std::size_t(m_columnCells[std::size_t(i)] - 1 - firstColumn);
            const float* wx = &m_columnWeights[std::size_t(4 * i)];
            const TessPt p{static_cast<float>(i + m_gridTile.x) + warpRowSum(&sumX[first], wx),
                           y + warpRowSum(&sumY[first], wx)};
            // NaN fails these tests, so only finite positions reach the conversions; the integer
            // test covers sources too wide for a float to hold their last column exactly.
            const bool inside = p.x >= 0.0f && p.x < maxX && p.y >= 0.0f && p.y < maxY;
            const std::int64_t ix = inside ? static_cast<std::int64_t>(p.x) : 0;
            const std::int64_t iy = inside ? static_cast<std::int64_t>(p.y) : 0;
            if (!inside || ix >= srcWidth - 1 || iy >= srcHeight - 1) {
                row[i] = 0;
                continue;
            }
            const unsigned char fx = warpByteFraction(p.x - static_cast<float>(ix));
            const unsigned char fy = warpByteFraction(p.y - static_cast<float>(iy));
            const Px* top = src + iy * srcWidth + ix;
            if constexpr (sizeof(Px) == 4) {
                row[i] = ilBilinearWord(top[0], top[1], top[srcWidth], top[srcWidth + 1], fx, fy);
            } else {
                const unsigned char t[2] = {top[0], top[1]}, b[2] = {top[srcWidth], top[srcWidth + 1]};
                unsigned char v;
                BilinearInterp(t, b, fx, fy, &v);
                row[i] = v;
            }
        }
    }
}
