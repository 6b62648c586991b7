/*
 * Rasterizes an outline of line segments into a byte mask and paints a texture through that mask.
 * Data runs from the segments and their reciprocals through sorted scan-line crossings to runs of
 * coverage, which are summed over five samples and averaged for a pixel. The horizontal pass has
 * to come first, because the vertical pass chooses between the two estimates by the neighbours it
 * finds in the mask. A shape's mask is rebuilt only while m_maskDirty is set, and RenderShape
 * paints whatever mask exists, so RenderShapeMask must run before it for a change to show.
 */
#include "ShapeFillRenderer.h"

#include "PntHostCallbacks.h"
#include "Shape.h"
#include "ShapeHost.h"
#include "ShapeImageParms.h"
#include "awMemAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Samples per pixel edge to edge: the samples lie a quarter pixel apart and the fifth of a group
// is the first of the next.
constexpr float kSampleStep = 0.25f;
constexpr int kSamplesPerGroup = 5;
// The odd-count retries move the line to at - 0.010, at - 0.009, ... (19 positions).
constexpr int kRetries = 19;
// With k from 0 to 18 the retried lines run from at - 0.010 to at + 0.008, well inside one sample
// step of 0.25.
constexpr double kRetryStart = -0.010;
constexpr double kRetryStep = 0.001;

// The mean of five samples: (sum * 13108) >> 16 is sum / 5, truncated, for sums up to 5 * 255.
inline std::uint8_t meanOfFive(std::uint16_t sum) { return static_cast<std::uint8_t>((sum * 13108u) >> 16); }

// A pair of neighbours that are 255 and 0 in either order: the pixel lies on a hard edge.
inline bool hardEdge(std::uint8_t a, std::uint8_t b) { return (a == 255 && b == 0) || (a == 0 && b == 255); }

// Adds amount to a pixel's sample value and its running sum.
inline void receive(std::uint16_t* sums, unsigned char* row, unsigned pixel, unsigned amount)
{
    // The sum gathers the samples of a group for the mean, while the row holds this one sample,
    // capped at 255 because it seeds the sum of the next group.
    sums[pixel] = static_cast<std::uint16_t>(sums[pixel] + amount);
    row[pixel] = static_cast<unsigned char>(std::min(255u, row[pixel] + amount));
}

// The ramp pass: single-pixel bumps in a row's edge ramps take their neighbour's value.
void evenRamps(unsigned char* mask, int width, int height)
{
    if (width < 5)
        return;
    for (int j = 0; j < height; ++j) {
        unsigned char* row = mask + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
        // Starting at 2 and stopping at width - 3 keeps the reads two pixels to either side inside
        // the row. The row is changed in place, so the left neighbours may already be evened
        // values.
        for (int i = 2; i <= width - 3; ++i) {
            const unsigned p = row[i];
            if (p == 0 || p == 255)
                continue;
            // For example 0, 120, 80, 90 with p = 120: the left is 0, the right is smaller and
            // does not fall further, so 120 becomes 80 and the ramp rises without a bump. The
            // other three cases are its mirror image and the same two at the 255 end.
            const unsigned l = row[i - 1], r = row[i + 1], ll = row[i - 2], rr = row[i + 2];
            if (l == 0 && r > 0 && r < p && rr >= r)
                row[i] = static_cast<unsigned char>(r);
            else if (r == 0 && l > 0 && l < p && ll >= l)
                row[i] = static_cast<unsigned char>(l);
            else if (l == 255 && p < r && r < 255 && rr <= r)
                row[i] = static_cast<unsigned char>(r);
            else if (r == 255 && p < l && l < 255 && ll <= l)
                row[i] = static_cast<unsigned char>(l);
        }
    }
}

} // namespace

// The segments are owned from the first statement on, so they are freed even when the buffer
// cannot be had. An empty tile still gets an empty mask; only failed memory leaves none. Neither
// opacity nor post-processing is applied on this path.
ShapeFillRenderer::ShapeFillRenderer(LineSeg* segments, int count, ilTile& tile)
{
    setSegments(segments, count);
    const std::size_t w = static_cast<std::size_t>(std::max(tile.nx, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(tile.ny, 0));
    awMemBlock<unsigned char> buffer(w * h);
    if (w * h != 0 && !buffer.data())
        return;
    startEmptyMask();
    if (w * h == 0)
        return;
    std::memset(buffer.data(), 0, w * h);
    scanInto(tile, buffer.data());
    (void)m_mask->setTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, buffer.data());
}

// The copy has no segments of its own; a shape's next dirty rebuild fetches them from the host
// again.
ShapeFillRenderer::ShapeFillRenderer(ShapeFillRenderer* other) { Init(other); }

ShapeFillRenderer::~ShapeFillRenderer() = default;

void ShapeFillRenderer::setSegments(LineSeg* segments, int count)
{
    // Frees the previous array, so a caller must not hold on to an earlier Segments() pointer. The
    // reciprocals are rebuilt with it because both arrays are indexed by the same i.
    m_segments.reset(segments);
    m_count = segments ? std::max(count, 0) : 0;
    m_reciprocals.reset();
    if (m_count == 0)
        return;
    m_reciprocals = std::make_unique<float[]>(2 * static_cast<std::size_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        m_reciprocals[2 * i] = 1.0f / m_segments[i].dx;
        m_reciprocals[2 * i + 1] = 1.0f / m_segments[i].dy;
    }
}

bool ShapeFillRenderer::passesThrough(int i, bool horizontal, float line) const
{
    const LineSeg& s = m_segments[i];
    // The last segment is followed by the first, so the array must list the outline in order and
    // closed. The comparisons are exact: the vertex counts once only if the end computed by the
    // caller and the start of the next segment are both equal to the line.
    const LineSeg& next = m_segments[i + 1 < m_count ? i + 1 : 0];
    // A next segment lying along the line gives false, since the scan skips it and the crossing
    // would otherwise be lost. At a peak the directions differ, so both segments report the vertex
    // and the pair forms a run of no length.
    if (horizontal)
        return next.y == line && next.dy != 0.0f && (next.dy > 0.0f) == (s.dy > 0.0f);
    return next.x == line && next.dx != 0.0f && (next.dx > 0.0f) == (s.dx > 0.0f);
}

bool ShapeFillRenderer::ApplyScanLineToLineSegments(float x0, float y0, float, float y1, float low, float high,
                                                    float* values, unsigned int& count)
{
    count = 0;
    if (!m_segments || !m_reciprocals || m_count == 0)
        return false;
    const bool horizontal = y0 == y1;
    for (int i = 0; i < m_count; ++i) {
        const LineSeg& s = m_segments[i];
        float v;
        if (horizontal) {
            // Along the line: the crossing is its neighbours' end point, and x + dx * (0 * inf)
            // would be NaN.
            if (s.dy == 0.0f)
                continue;
            const float end = s.y + s.dy;
            if (!((s.y <= y0 && y0 <= end) || (end <= y0 && y0 <= s.y)))
                continue;
            if (end == y0 && passesThrough(i, true, y0))
                continue;
            // Example: a segment from (2, 0) with dx = 4 and dy = 8, met by the line y0 = 2 with
            // x0 = 1, gives 2 + 4 * (2 * 0.125) - 1 = 2.
            v = s.x + s.dx * ((y0 - s.y) * m_reciprocals[2 * i + 1]) - x0;
        } else {
            if (s.dx == 0.0f)
                continue;
            const float end = s.x + s.dx;
            if (!((s.x <= x0 && x0 <= end) || (end <= x0 && x0 <= s.x)))
                continue;
            if (end == x0 && passesThrough(i, false, x0))
                continue;
            v = s.y + s.dy * ((x0 - s.x) * m_reciprocals[2 * i]) - y0;
        }
        // NaN fails every comparison: it lands on low rather than in a pixel index.
        if (!(v >= low))
            v = low;
        else if (v > high)
            v = high;
        // Crossings outside the tile are kept at its border rather than dropped, which preserves
        // the pairing: a run entering from the left starts at low, and a run wholly outside
        // shrinks to nothing.
        values[count++] = v;
    }
    return true;
}

void ShapeFillRenderer::FillScanLine(const float* values, unsigned int count, std::uint16_t* sums,
                                     unsigned char* row)
{
    // The values must be sorted and lie within the row's pixel range, since they become indices
    // unchecked. A value left without a partner is ignored.
    for (unsigned int k = 0; k + 1 < count; k += 2) {
        const float s = values[k];
        const float e = values[k + 1];
        if (!(e - s >= kMinRun))
            continue;
        // Example: a run from 1.5 to 3.25 gives pixel 1 half coverage (127), pixel 3 a quarter
        // (63) and pixel 2 the full 255.
        const unsigned p = static_cast<unsigned>(s);
        const unsigned q = static_cast<unsigned>(e);
        if (p == q) {
            receive(sums, row, p, static_cast<unsigned>((e - s) * 255.0f));
            continue;
        }
        receive(sums, row, p, static_cast<unsigned>((1.0f - (s - static_cast<float>(p))) * 255.0f));
        receive(sums, row, q, static_cast<unsigned>((e - static_cast<float>(q)) * 255.0f));
        for (unsigned i = p + 1; i < q; ++i)
            receive(sums, row, i, 255u);
    }
}

bool ShapeFillRenderer::evenIntersections(bool horizontal, float at, const ilTile& tile, float* values,
                                          unsigned int& count)
{
    // The upper limit is the last pixel's near edge, so q stays a valid index even for a clamped
    // crossing. It also means the last pixel along a line never receives coverage, which is why a
    // tile needs a margin beyond the outline.
    const float high = static_cast<float>((horizontal ? tile.nx : tile.ny) - 1);
    auto scan = [&](float line) {
        const bool any = horizontal ? ApplyScanLineToLineSegments(static_cast<float>(tile.x), line, 0.0f, line, 0.0f,
                                                                  high, values, count)
                                    : ApplyScanLineToLineSegments(line, static_cast<float>(tile.y), line,
                                                                  static_cast<float>(tile.y + tile.ny - 1), 0.0f,
                                                                  high, values, count);
        std::sort(values, values + count);
        return any;
    };
    // The sort belongs to each scan, as crossings arrive in segment order and every retry
    // overwrites them. An even count, zero included, is accepted at once.
    if (!scan(at))
        return false;
    // A line through a vertex meets both of its segments; slightly off the line it meets one.
    for (int k = 0; k < kRetries && (count & 1u); ++k)
        (void)scan(static_cast<float>(static_cast<double>(at) + kRetryStart + k * kRetryStep));
    if (!(count & 1u))
        return true;
    if (horizontal)
        std::printf("Odd number of Horizontal intersection points! %f, %d\n", static_cast<double>(at),
                    static_cast<int>(count));
    else
        std::printf("Odd number of Vertical intersection points! %f, %d, \n", static_cast<double>(at),
                    static_cast<int>(count));
    return false;
}

template <class Emit>
void ShapeFillRenderer::samplePass(bool horizontal, const ilTile& tile, Emit emit)
{
    // Along a horizontal line lie the tile's columns; the lines step through its rows.
    const std::size_t n = static_cast<std::size_t>(horizontal ? tile.nx : tile.ny);
    // Working memory for one line: this sample's coverage, the group's running sums and one
    // crossing per segment. If any of it is missing the pass emits nothing and the mask stays as
    // it was.
    awMemBlock<unsigned char> line(n);
    awMemBlock<std::uint16_t> sums(n);
    awMemBlock<float> values(static_cast<std::size_t>(m_count));
    if (!line.data() || !sums.data() || !values.data())
        return;
    std::memset(sums.data(), 0, n * sizeof(std::uint16_t));
    const float start = static_cast<float>(horizontal ? tile.y : tile.x);
    const float end = start + static_cast<float>(horizontal ? tile.ny : tile.nx);
    int taken = 0;
    for (float at = start; at < end; at += kSampleStep) {
        unsigned int count = 0;
        std::memset(line.data(), 0, n);
        // A line that fails leaves its sample at zero, so it lowers the mean of its group instead
        // of stopping the pass.
        if (evenIntersections(horizontal, at, tile, values.data(), count))
            FillScanLine(values.data(), count, sums.data(), line.data());
        // The fifth sample of the first group is at start + 1, giving index 0. That sample also
        // opens the next group, so its coverage is copied into the sums and taken restarts at 1;
        // later groups need only four new samples.
        if (++taken < kSamplesPerGroup)
            continue;
        // Group k holds the samples k, k + 0.25, ..., k + 1; the last group never completes.
        emit(static_cast<std::size_t>(static_cast<int>(at - start) - 1), sums.data());
        for (std::size_t i = 0; i < n; ++i)
            sums.data()[i] = line.data()[i];
        taken = 1;
    }
}

void ShapeFillRenderer::HorizontalScan(ilTile tile, unsigned char* mask)
{
    // Rows are overwritten rather than added to, but the last one is not touched, so the caller
    // must clear the buffer beforehand.
    if (!mask || tile.nx <= 0 || tile.ny <= 0 || m_count == 0)
        return;
    const std::size_t w = static_cast<std::size_t>(tile.nx);
    samplePass(true, tile, [&](std::size_t r, const std::uint16_t* sums) {
        unsigned char* out = mask + r * w;
        for (std::size_t i = 0; i < w; ++i)
            out[i] = meanOfFive(sums[i]);
    });
}

void ShapeFillRenderer::VerticalScan(ilTile tile, unsigned char* mask)
{
    if (!mask || tile.nx <= 0 || tile.ny <= 0)
        return;
    // The merge leaves the first and last rows alone, so fewer than three rows leave nothing to do.
    if (tile.ny >= 3 && m_count > 0) {
        const std::size_t h = static_cast<std::size_t>(tile.ny);
        const std::size_t w = static_cast<std::size_t>(tile.nx);
        // These limits keep the neighbour reads in the buffer: the lowest index used is w + 1,
        // whose upper-left neighbour is 0. At the other end samplePass never emits the last
        // column, so i + w + 1 stays below h * w.
        const std::size_t lowest = w;
        const std::size_t highest = (h - 1) * w;
        samplePass(false, tile, [&](std::size_t c, const std::uint16_t* sums) {
            for (std::size_t j = 0; j < h; ++j) {
                const std::size_t i = c + j * w;
                if (i <= lowest || i >= highest)
                    continue;
                const std::uint8_t v = meanOfFive(sums[j]);
                // Pixels the vertical pass sees as nearly empty or nearly full keep the horizontal
                // estimate.
                if (v < 3 || v > 252)
                    continue;
                // A hard step from left to right means a steep edge, which horizontal lines cut
                // cleanly, so their value stays. A step from above to below, here or in a
                // neighbouring column, means a flat edge and takes the vertical value. With both,
                // 100 and 140 average to 120.
                const bool acrossRow = hardEdge(mask[i - 1], mask[i + 1]);
                const bool acrossColumn = hardEdge(mask[i - w], mask[i + w]);
                if (acrossRow && acrossColumn)
                    mask[i] = static_cast<unsigned char>((mask[i] + v) / 2);
                else if (acrossColumn || (!acrossRow && (hardEdge(mask[i + w - 1], mask[i - w - 1]) ||
                                                         hardEdge(mask[i + w + 1], mask[i - w + 1]))))
                    mask[i] = v;
            }
        });
    }
    evenRamps(mask, tile.nx, tile.ny);
}

void ShapeFillRenderer::FillShapeMask(ShapeImageParms* parms, ilTile tile, unsigned char* buffer)
{
    if (!m_mask || !parms || !buffer || tile.nx <= 0 || tile.ny <= 0)
        return;
    const float opacity = parms->GetFillOpacity();
    // Near-full opacity skips the scaling because the shift would darken the mask. At 0.5, d is
    // 128 and 255 becomes 127. The buffer itself is changed, so it must not be passed in twice.
    if (opacity < 0.997f) {
        const unsigned d = static_cast<unsigned>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256.0f));
        const std::size_t n = static_cast<std::size_t>(tile.nx) * static_cast<std::size_t>(tile.ny);
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<unsigned char>((d * buffer[i]) >> 8);
    }
    (void)m_mask->setTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, buffer);
}

void ShapeFillRenderer::scanInto(const ilTile& tile, unsigned char* buffer)
{
    HorizontalScan(tile, buffer);
    VerticalScan(tile, buffer);
}

void ShapeFillRenderer::CreateLinesFromCurve(ag_curve* curve, ilTile& tile)
{
    if (!curve)
        return;
    int count = 0;
    LineSeg* segments = ShapeHost::curveToLineSegments(curve, tile, count);
    setSegments(segments, count);
}

ilTile ShapeFillRenderer::GetCrvBounds(Shape* shape)
{
    ilTile tile(0, 0, 0, 0, 0, 0);
    if (!shape)
        return tile;
    ag_curve* curve = shape->GetFillCurve();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!ShapeHost::curveBox(curve, x0, y0, x1, y1))
        return tile;
    // Example: a box from 10.4 to 20.6 becomes 8.4 to 23.6, so x = 8 and the width is 23 + 1 - 8 =
    // 16. The spare pixels hold the last row and column, which the scan leaves empty.
    tile = ShapeHost::grownBox(static_cast<float>(x0) - 2.0f, static_cast<float>(y0) - 2.0f,
                               static_cast<float>(x1) + 3.0f, static_cast<float>(y1) + 3.0f);
    // The host sees the box its segments will be asked for once more before the render.
    int count = 0;
    delete[] ShapeHost::curveToLineSegments(curve, tile, count);
    return tile;
}

void ShapeFillRenderer::RenderShapeMask(Shape* shape)
{
    if (!m_maskDirty || !shape || !shape->GetFillCurve())
        return;
    ilTile tile = GetCrvBounds(shape);
    CreateLinesFromCurve(shape->GetFillCurve(), tile);
    // The old mask is replaced even when the fill is off, so a switched-off fill ends with an
    // empty mask and a cleared flag.
    startEmptyMask();
    ShapeImageParms* parms = shape->GetShapeParms();
    if (parms && parms->GetFillOn() && !tile.empty()) {
        const std::size_t n = static_cast<std::size_t>(tile.nx) * static_cast<std::size_t>(tile.ny);
        awMemBlock<unsigned char> buffer(n);
        if (!buffer.data())
            return;
        std::memset(buffer.data(), 0, n);
        scanInto(tile, buffer.data());
        FillShapeMask(parms, tile, buffer.data());
        // Runs after the scaled coverage is in the mask, since it works on the mask and not on the
        // buffer.
        parms->PostProcessShapeMask(m_mask.get(), true);
    }
    m_maskDirty = false;
}

void ShapeFillRenderer::RenderShape(PaintOps* painter, Shape* shape)
{
    if (!shape)
        return;
    if (m_mask) {
        // Shrinking comes before the bounds are read, because the texture is requested at the size
        // of those bounds.
        m_mask->ForceShrinkAttempt(false);
        const ilTile b = m_mask->getBounds();
        ShapeImageParms* parms = shape->GetShapeParms();
        ilSIDImage* texture = parms ? parms->GetFillTexture(b.nx, b.ny) : nullptr;
        ApplyMaskToImage(m_mask.get(), texture, painter);
    }
    m_parmsDirty = false;
}
