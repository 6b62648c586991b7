// Scaled reads of the in-memory image, its thumbnails and ScaleImageBilinear.

#include "ilSPMemoryImg.h"

#include "ApplyScaleAndOffset.h"
#include "ilBands.h"
#include "ilInterpKernels.h"
#include "ilSPMemoryImgImpl.h"

#include "awMemAllocator.h"
#include "awReference.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace ilSPMemoryImgImpl;

namespace {

// Above this magnification a read shows one source pixel across the whole buffer: the maps and
// fixed-point steps would have nothing left to resolve.
constexpr float kScaleExtremeMagnification = 4096.0f;

// 16.16 steps and start of a point or 4-channel bilinear sampler along one axis: step =
// 1/scale in 16.16, start = the scaled index first mapped back, both from the single-precision
// reciprocal. 64-bit, so positions of very large reductions cannot overflow.
struct ScaleAxisSteps {
    std::int64_t start;
    std::int64_t step;
};

ScaleAxisSteps scaleAxisSteps(float scale, int first)
{
    const double inv = static_cast<double>(1.0f / scale);
    ScaleAxisSteps s;
    s.step = ilValueConvImpl::truncToInt64(inv * 65536.0 + 0.5);
    s.start = ilValueConvImpl::truncToInt64(static_cast<double>(first) * inv * 65536.0);
    return s;
}

// The 16.16 position of output index i, kept inside [0, (size - 1) * 65536]. A step that did
// not convert (INT64_MIN) only ever meets i = 0, for which the product is 0.
std::int64_t scaleClampedPos(const ScaleAxisSteps& s, int i, int size)
{
    std::int64_t p = i == 0 ? s.start : s.start + static_cast<std::int64_t>(i) * s.step;
    const std::int64_t top = static_cast<std::int64_t>(size - 1) << 16;
    if (p < 0)
        p = 0;
    return p < top ? p : top;
}

// Rows per band of a scaled read at least: about 16384 output pixels, so that a thread is only
// started for work that outweighs starting it (a display frame splits into a band per
// processor, a thumbnail stays on the calling thread).
int scaleMinBandRows(int outW) { return std::max(4, 16384 / std::max(1, outW)); }

// The 24.8 entry of a map for destination index k; an index the map does not cover takes the
// nearest entry, so rounding differences at the rectangle's edge cannot read past the map.
std::uint32_t scaleMapEntry(const ilSPMemoryImg::ScaleMap& m, std::int64_t k)
{
    if (k < m.first)
        k = m.first;
    if (k > m.last)
        k = m.last;
    return m.map[k - m.first];
}

// One source row blended along x for every output column, kept while the output rows below
// reuse that source row.
struct ScaleRowPass {
    std::int64_t row = -1;
    std::vector<std::uint32_t> values;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Scale maps

void ilSPMemoryImg::ScaleMap::GrowTo_(unsigned start, unsigned end, unsigned low, unsigned size)
{
    clear();
    if (start >= end)
        return;
    const int firstIndex = roundHalfAway(static_cast<float>(start) * scale);
    const int lastIndex = roundHalfAway(static_cast<float>(end) * scale);
    // A scale that is not a positive finite number maps the range nowhere.
    if (!(scale > 0.0f) || !std::isfinite(scale) || lastIndex < firstIndex)
        return;
    const unsigned margin = ((scale > 1.0f && minFilter == eFilterPoint) || (scale < 1.0f && magFilter == eFilterPoint))
                                ? 1u
                                : 2u;
    if (!allocate(firstIndex, lastIndex))
        return;
    srcStart = start;
    // Unsigned on purpose: an axis narrower than the margin has no upper bound here, and the
    // samplers keep their reads inside the image themselves.
    const double top = static_cast<double>(size - margin);
    const double step = 1.0 / static_cast<double>(scale);
    double v = static_cast<double>(firstIndex) * step;
    for (std::int64_t k = 0; k <= std::int64_t(lastIndex) - firstIndex; ++k) {
        double t = v - 0.5;
        if (!(t >= low))
            t = low;
        else if (t > top)
            t = top;
        // Only GrowTo_ calls beyond any image size reach the limit of the 24.8 entry.
        map[k] = static_cast<std::uint32_t>(ilValueConvImpl::truncToInt64(std::min(t * 256.0 + 0.5, 4294967295.0)));
        v += step;
    }
}

// ---------------------------------------------------------------------------------------------
// Read helpers

void ilSPMemoryImg::reset()
{
    const ilStatus fromRead = m_readStatus ? m_status : ilStatusOK;
    if (m_readStatus)
        m_status = ilStatusOK;
    ilMemoryImg::reset();
    if (fromRead != ilStatusOK && m_status == ilStatusOK) {
        m_status = fromRead;
    } else {
        m_readStatus = false;
    }
}

ilStatus ilSPMemoryImg::beginRead()
{
    if (m_readStatus) {
        m_status = ilStatusOK;
        m_readStatus = false;
    }
    return resetCheck();
}

ilStatus ilSPMemoryImg::storeReadStatus(ilStatus st)
{
    m_status = st;
    m_readStatus = st != ilStatusOK;
    return st;
}

bool ilSPMemoryImg::readerLayout() const
{
    return m_data && m_dataType == ilUChar && m_size.x > 0 && m_size.y > 0 &&
           (m_size.c == 1 || (m_size.c == 4 && m_order == ilInterleaved));
}

std::uint32_t ilSPMemoryImg::readerFill() const
{
    std::uint32_t word = 0;
    const int bytes = std::min(ilDataSize(m_fill.getType(), m_fill.getNumChans()), m_size.c == 1 ? 1 : 4);
    if (m_fill.getData() && bytes > 0)
        std::memcpy(&word, m_fill.getData(), static_cast<std::size_t>(bytes));
    return word;
}

void ilSPMemoryImg::setScales(float scaleX, float scaleY)
{
    if (!(scaleX == m_hMap.scale)) {
        m_hMap.clear();
        m_hMap.scale = scaleX;
    }
    if (!(scaleY == m_vMap.scale)) {
        m_vMap.clear();
        m_vMap.scale = scaleY;
    }
}

void ilSPMemoryImg::calculateDestRect(float x, float y, float w, float h, int dstX, int dstY, int bufW, int bufH,
                                      int& outX, int& outY, unsigned& outW, unsigned& outH)
{
    (void)resetCheck();
    const float sx = m_hMap.scale, sy = m_vMap.scale;
    const float x1 = clampStart(x, m_size.x), y1 = clampStart(y, m_size.y);
    const float w1 = clampExtent(w, x1, m_size.x), h1 = clampExtent(h, y1, m_size.y);
    outX = roundHalfAway(x1 * sx);
    outY = roundHalfAway(y1 * sy);
    std::int64_t cols = countFrom(std::ceil(w1 * sx));
    std::int64_t rows = countFrom(std::ceil(h1 * sy));
    cols = std::min<std::int64_t>(cols, std::max<std::int64_t>(0, std::int64_t(bufW) - dstX));
    rows = std::min<std::int64_t>(rows, std::max<std::int64_t>(0, std::int64_t(bufH) - dstY));
    outW = static_cast<unsigned>(cols);
    outH = static_cast<unsigned>(rows);
}

bool ilSPMemoryImg::destRectFor(float x, float y, float w, float h, int dstX, int dstY, int bufW, int bufH,
                                DestRect& d)
{
    if (bufW <= 0 || bufH <= 0)
        return false;
    unsigned ow = 0, oh = 0;
    calculateDestRect(x, y, w, h, dstX, dstY, bufW, bufH, d.outX, d.outY, ow, oh);
    // Columns and rows before the buffer are dropped; the rest keep their scaled positions.
    const std::int64_t skipX = dstX < 0 ? -std::int64_t(dstX) : 0;
    const std::int64_t skipY = dstY < 0 ? -std::int64_t(dstY) : 0;
    if (skipX >= ow || skipY >= oh)
        return false;
    d.outW = static_cast<int>(ow - skipX);
    d.outH = static_cast<int>(oh - skipY);
    d.outX = static_cast<int>(d.outX + skipX);
    d.outY = static_cast<int>(d.outY + skipY);
    d.dstX = static_cast<int>(dstX + skipX);
    d.dstY = static_cast<int>(dstY + skipY);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Samplers

namespace {

// Point sampling into bytes or words: output (i, j) is the pixel at the clamped 16.16
// positions of column i and row j.
template <class Px>
void scalePointRows(const std::uint8_t* src, int width, int height, const DestRect& d, const ScaleAxisSteps& ax,
                    const ScaleAxisSteps& ay, Px* buf, int bufW)
{
    std::vector<std::int64_t> cols(static_cast<std::size_t>(d.outW));
    for (int i = 0; i < d.outW; ++i)
        cols[static_cast<std::size_t>(i)] = (scaleClampedPos(ax, i, width) >> 16) * std::int64_t(sizeof(Px));
    ilRunInBands(d.outH, scaleMinBandRows(d.outW), [&](int firstRow, int endRow) {
        for (int j = firstRow; j < endRow; ++j) {
            const std::uint8_t* row =
                src + (scaleClampedPos(ay, j, height) >> 16) * std::int64_t(width) * std::int64_t(sizeof(Px));
            Px* out = buf + (std::int64_t(d.dstY) + j) * bufW + d.dstX;
            for (int i = 0; i < d.outW; ++i)
                std::memcpy(out + i, row + cols[static_cast<std::size_t>(i)], sizeof(Px));
        }
    });
}

} // namespace

ilStatus ilSPMemoryImg::scaleTilePoint(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY,
                                       int bufW, int bufH)
{
    DestRect d;
    if (destRectFor(x, y, w, h, dstX, dstY, bufW, bufH, d))
        scalePointRows(static_cast<const std::uint8_t*>(m_data), m_size.x, m_size.y, d,
                       scaleAxisSteps(m_hMap.scale, d.outX), scaleAxisSteps(m_vMap.scale, d.outY), buf, bufW);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::scaleTilePoint(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                       int bufW, int bufH)
{
    DestRect d;
    if (!destRectFor(x, y, w, h, dstX, dstY, bufW, bufH, d))
        return ilStatusOK;
    ScaleAxisSteps ax = scaleAxisSteps(m_hMap.scale, d.outX), ay = scaleAxisSteps(m_vMap.scale, d.outY);
    // Half a pixel: the nearest pixel rather than the one to the left.
    ax.start += 0x8000;
    ay.start += 0x8000;
    scalePointRows(static_cast<const std::uint8_t*>(m_data), m_size.x, m_size.y, d, ax, ay, buf, bufW);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::scaleTileBilinear(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                          int bufW, int bufH)
{
    DestRect d;
    if (!destRectFor(x, y, w, h, dstX, dstY, bufW, bufH, d))
        return ilStatusOK;
    const ScaleAxisSteps ax = scaleAxisSteps(m_hMap.scale, d.outX), ay = scaleAxisSteps(m_vMap.scale, d.outY);
    // Per column: the byte offsets of the pixel and its right neighbour (the pixel itself on
    // the last column) and the fraction.
    struct Col {
        std::int64_t left, right;
        unsigned fx;
    };
    std::vector<Col> cols(static_cast<std::size_t>(d.outW));
    for (int i = 0; i < d.outW; ++i) {
        const std::int64_t p = scaleClampedPos(ax, i, m_size.x);
        const std::int64_t c = p >> 16;
        cols[static_cast<std::size_t>(i)] = {c * 4, (c + 1 < m_size.x ? c + 1 : c) * 4,
                                             static_cast<unsigned>((p >> 8) & 0xFF)};
    }
    const auto* src = static_cast<const std::uint8_t*>(m_data);
    const std::int64_t rowBytes = std::int64_t(m_size.x) * 4;
    const int height = m_size.y;
    const std::size_t outW = static_cast<std::size_t>(d.outW);
    // The blend is separable and exact per channel: ilBilinearWord is
    // ((left * gx + right * fx) >> 8) along the row, then ((top * gy + bottom * fy) >> 8) down the
    // column, each channel in a lane of its own. So each band blends a source row along x once and
    // keeps it for the output rows that reuse it (a magnified read reads each source row for
    // several output rows), then blends the two rows' passes down the column.
    const auto rowPass = [&](std::int64_t r, std::uint32_t* values) {
        constexpr std::uint32_t kLanes = 0x00FF00FFu;
        const std::uint8_t* row = src + r * rowBytes;
        for (std::size_t i = 0; i < outW; ++i) {
            const Col& c = cols[i];
            const std::uint32_t left = load32(row + c.left);
            if (c.fx == 0) {
                values[i] = left;
                continue;
            }
            const std::uint32_t right = load32(row + c.right);
            const std::uint32_t gx = 256u - c.fx;
            const std::uint32_t even = (((left & kLanes) * gx + (right & kLanes) * c.fx) >> 8) & kLanes;
            const std::uint32_t odd = ((((left >> 8) & kLanes) * gx + ((right >> 8) & kLanes) * c.fx) >> 8) & kLanes;
            values[i] = even | (odd << 8);
        }
    };
    ilRunInBands(d.outH, scaleMinBandRows(d.outW), [&](int firstRow, int endRow) {
        ScaleRowPass passes[2];
        for (ScaleRowPass& pass : passes)
            pass.values.resize(outW);
        // The pass of source row r: a kept one, else computed into the slot that does not hold
        // keep (the other row this output row needs).
        const auto passOf = [&](std::int64_t r, std::int64_t keep) -> const std::uint32_t* {
            for (ScaleRowPass& pass : passes) {
                if (pass.row == r)
                    return pass.values.data();
            }
            ScaleRowPass& spare = passes[0].row == keep ? passes[1] : passes[0];
            rowPass(r, spare.values.data());
            spare.row = r;
            return spare.values.data();
        };
        for (int j = firstRow; j < endRow; ++j) {
            const std::int64_t p = scaleClampedPos(ay, j, height);
            const std::int64_t r = p >> 16;
            // The last row blends with nothing below it.
            const bool last = r + 1 >= height;
            const unsigned fy = last ? 0u : static_cast<unsigned>((p >> 8) & 0xFF);
            unsigned* out = buf + (std::int64_t(d.dstY) + j) * bufW + d.dstX;
            if (fy == 0) {
                // The row below weighs nothing (t * 256 >> 8 = t): this row's pass is the output.
                std::memcpy(out, passOf(r, -1), outW * sizeof(std::uint32_t));
                continue;
            }
            const std::uint32_t* top = passOf(r, r + 1);
            const std::uint32_t* bottom = passOf(r + 1, r);
            const unsigned gy = 256u - fy;
            std::size_t i = 0;
#if defined(__SSE2__)
            // Four columns at once, the channels as 16-bit lanes: 255 * 256 at most, no carry.
            const __m128i zero = _mm_setzero_si128();
            const __m128i wTop = _mm_set1_epi16(static_cast<short>(gy));
            const __m128i wBottom = _mm_set1_epi16(static_cast<short>(fy));
            for (; i + 4 <= outW; i += 4) {
                const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
                const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wTop),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wBottom));
                const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wTop),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wBottom));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
            }
#endif
            for (; i < outW; ++i) {
                // The vertical blend alone: both words are already blended along x.
                store32(out + i, ilBilinearWord(top[i], top[i], bottom[i], bottom[i], 0, fy));
            }
        }
    });
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::scaleTileBilinear(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY,
                                          int bufW, int bufH)
{
    DestRect d;
    if (!destRectFor(x, y, w, h, dstX, dstY, bufW, bufH, d) || !m_hMap.map || !m_vMap.map)
        return ilStatusOK;
    // Per column from the map: the pixel, its right neighbour (the last column stands in for
    // one beyond it) and the fraction.
    struct Col {
        std::int32_t left, right;
        unsigned fx;
    };
    const std::int32_t lastCol = m_size.x - 1, lastRow = m_size.y - 1;
    std::vector<Col> cols(static_cast<std::size_t>(d.outW));
    for (int i = 0; i < d.outW; ++i) {
        const std::uint32_t e = scaleMapEntry(m_hMap, std::int64_t(d.outX) + i);
        const std::int32_t c = std::min<std::int32_t>(static_cast<std::int32_t>(e >> 8), lastCol);
        cols[static_cast<std::size_t>(i)] = {c, std::min(c + 1, lastCol), e & 0xFFu};
    }
    const auto* src = static_cast<const std::uint8_t*>(m_data);
    const int width = m_size.x;
    ilRunInBands(d.outH, scaleMinBandRows(d.outW), [&](int firstRow, int endRow) {
        for (int j = firstRow; j < endRow; ++j) {
            const std::uint32_t e = scaleMapEntry(m_vMap, std::int64_t(d.outY) + j);
            const std::int32_t r = std::min<std::int32_t>(static_cast<std::int32_t>(e >> 8), lastRow);
            const std::uint8_t* top = src + std::int64_t(r) * width;
            const std::uint8_t* bottom = src + std::int64_t(std::min(r + 1, lastRow)) * width;
            const unsigned fy = e & 0xFFu, gy = 256u - fy;
            unsigned char* out = buf + (std::int64_t(d.dstY) + j) * bufW + d.dstX;
            for (int i = 0; i < d.outW; ++i) {
                const Col& c = cols[static_cast<std::size_t>(i)];
                const unsigned gx = 256u - c.fx;
                out[i] = static_cast<unsigned char>(((top[c.left] * gx + top[c.right] * c.fx) * gy +
                                                     (bottom[c.left] * gx + bottom[c.right] * c.fx) * fy) >>
                                                    16);
            }
        }
    });
    return ilStatusOK;
}

namespace {

// The four clamped neighbour indices (p - 1 to p + 2) and weights of one bicubic map entry.
struct ScaleCubicTaps {
    std::int64_t at[4];
    std::uint32_t w[4];
};

ScaleCubicTaps scaleCubicTaps(std::uint32_t entry, std::int32_t size, const std::uint32_t* table)
{
    ScaleCubicTaps t;
    const std::int64_t p = std::min<std::int64_t>(entry >> 8, size - 1);
    for (int k = 0; k < 4; ++k)
        t.at[k] = std::clamp<std::int64_t>(p - 1 + k, 0, size - 1);
    unpackWeights(table[entry & 0xFFu], t.w);
    return t;
}

#if defined(__SSE2__)
// One horizontal pass of four neighbouring words, the channels as 16-bit lanes: weights of 8 bits
// summing to 256 keep every sum below 65536, so each lane holds what a lane pair of cubicWords
// holds, and the result is the same word.
struct ScaleCubicLaneWeights {
    __m128i first;   // w0 four times, then w1 four times
    __m128i second;  // w2, then w3
};

// The lane form on four words held in a register; the result word is in the lowest lane. The
// vertical pass of one column is the same sum over the four rows' horizontal words (the lanes
// add the same products in another order, which 16-bit sums without carry do not notice).
__m128i scaleCubicLanes(__m128i px, const ScaleCubicLaneWeights& weights)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), weights.first),
                                _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), weights.second));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_srli_epi16(sum, 8);
    return _mm_packus_epi16(sum, sum);
}

std::uint32_t scaleCubicWordsAdjacent(const std::uint8_t* pixels, const ScaleCubicLaneWeights& weights)
{
    return static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(scaleCubicLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), weights)));
}

ScaleCubicLaneWeights scaleCubicLaneWeights(const std::uint32_t w[4])
{
    const auto s = [&](int k) { return static_cast<short>(w[k]); };
    return {_mm_set_epi16(s(1), s(1), s(1), s(1), s(0), s(0), s(0), s(0)),
            _mm_set_epi16(s(3), s(3), s(3), s(3), s(2), s(2), s(2), s(2))};
}

// Whether two output rows' taps share a source row: the taps of each are the whole numbers
// between their first and last.
bool scaleCubicTapsMeet(const ScaleCubicTaps& a, const ScaleCubicTaps& b)
{
    return a.at[0] <= b.at[3] && b.at[0] <= a.at[3];
}
#endif

// The separable bicubic sum into bytes or words: per output, four horizontal passes over the
// neighbour rows, then one vertical pass, each (sum of value * weight) >> 8 per channel. The
// horizontal pass of a source row does not depend on the output row, so each band computes it
// once per source row and keeps the last four.
template <class Px, class Cubic>
void scaleCubicRows(const std::uint8_t* src, int width, int height, const ilSPMemoryImg::ScaleMap& hMap,
                    const ilSPMemoryImg::ScaleMap& vMap, const DestRect& d, Px* buf, int bufW, Cubic cubic)
{
    const std::uint32_t* table = ilBicubicWeights();
    std::vector<ScaleCubicTaps> cols(static_cast<std::size_t>(d.outW));
    for (int i = 0; i < d.outW; ++i) {
        ScaleCubicTaps& t = cols[static_cast<std::size_t>(i)];
        t = scaleCubicTaps(scaleMapEntry(hMap, std::int64_t(d.outX) + i), width, table);
        for (std::int64_t& a : t.at)
            a *= std::int64_t(sizeof(Px));
    }
    const std::int64_t rowBytes = std::int64_t(width) * std::int64_t(sizeof(Px));
    const std::size_t outW = static_cast<std::size_t>(d.outW);
#if defined(__SSE2__)
    // Words whose four taps are neighbours (all but the clamped edges) take the lane form.
    constexpr bool kWords = sizeof(Px) == 4;
    std::vector<ScaleCubicLaneWeights> laneWeights(kWords ? outW : 0);
    std::vector<unsigned char> adjacent(kWords ? outW : 0);
    for (std::size_t i = 0; kWords && i < outW; ++i) {
        const ScaleCubicTaps& t = cols[i];
        laneWeights[i] = scaleCubicLaneWeights(t.w);
        adjacent[i] = t.at[1] == t.at[0] + 4 && t.at[2] == t.at[0] + 8 && t.at[3] == t.at[0] + 12;
    }
#endif
    const auto rowTaps = [&](std::int64_t j) {
        return scaleCubicTaps(scaleMapEntry(vMap, std::int64_t(d.outY) + j), height, table);
    };
    ilRunInBands(d.outH, scaleMinBandRows(d.outW), [&](int firstRow, int endRow) {
        ScaleRowPass passes[4];
        for (ScaleRowPass& pass : passes)
            pass.values.resize(outW);
        // The pass of source row r: a kept one, else computed into a slot no tap of this output
        // row needs (at most four distinct rows are needed, so one is always free).
        const auto passOf = [&](std::int64_t r, const ScaleCubicTaps& rt) -> const std::uint32_t* {
            ScaleRowPass* spare = nullptr;
            for (ScaleRowPass& pass : passes) {
                if (pass.row == r)
                    return pass.values.data();
                if (!spare && std::find(std::begin(rt.at), std::end(rt.at), pass.row) == std::end(rt.at))
                    spare = &pass;
            }
            assert(spare);
            const std::uint8_t* row = src + r * rowBytes;
            for (std::size_t i = 0; i < outW; ++i) {
                const ScaleCubicTaps& ct = cols[i];
#if defined(__SSE2__)
                if constexpr (kWords) {
                    if (adjacent[i]) {
                        spare->values[i] = scaleCubicWordsAdjacent(row + ct.at[0], laneWeights[i]);
                        continue;
                    }
                }
#endif
                const std::uint32_t p[4] = {loadPx<Px>(row + ct.at[0]), loadPx<Px>(row + ct.at[1]),
                                            loadPx<Px>(row + ct.at[2]), loadPx<Px>(row + ct.at[3])};
                spare->values[i] = cubic(p, ct.w);
            }
            spare->row = r;
            return spare->values.data();
        };
        for (int j = firstRow; j < endRow; ++j) {
            const ScaleCubicTaps rt = rowTaps(j);
            Px* out = buf + (std::int64_t(d.dstY) + j) * bufW + d.dstX;
#if defined(__SSE2__)
            if constexpr (kWords) {
                // A row whose source rows no neighbouring output row reads (a reduction to a
                // quarter or less) keeps no pass: each column's four horizontal words stay in a
                // register for its vertical pass, the same sums as through the kept passes.
                if ((j == 0 || !scaleCubicTapsMeet(rowTaps(j - 1), rt)) &&
                    (j + 1 == d.outH || !scaleCubicTapsMeet(rt, rowTaps(j + 1)))) {
                    const std::uint8_t* rows[4];
                    for (int k = 0; k < 4; ++k)
                        rows[k] = src + rt.at[k] * rowBytes;
                    const ScaleCubicLaneWeights down = scaleCubicLaneWeights(rt.w);
                    // Such a row reads four source rows faster than the processor's own
                    // look-ahead fetches them: each group of four columns asks for them a
                    // kilobyte ahead.
                    for (std::size_t group = 0; group < outW; group += 4) {
                        for (const std::uint8_t* row : rows)
                            _mm_prefetch(reinterpret_cast<const char*>(row + cols[group].at[0] + 1024), _MM_HINT_T0);
                        for (std::size_t i = group; i < std::min(outW, group + 4); ++i) {
                            const ScaleCubicTaps& ct = cols[i];
                            if (adjacent[i]) {
                                const ScaleCubicLaneWeights& across = laneWeights[i];
                                const auto at = [&](int k) {
                                    return scaleCubicLanes(
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + ct.at[0])), across);
                                };
                                const __m128i words = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(0), at(1)),
                                                                         _mm_unpacklo_epi32(at(2), at(3)));
                                out[i] = static_cast<Px>(_mm_cvtsi128_si32(scaleCubicLanes(words, down)));
                                continue;
                            }
                            std::uint32_t h4[4];
                            for (int k = 0; k < 4; ++k) {
                                const std::uint8_t* row = rows[k];
                                const std::uint32_t p[4] = {loadPx<Px>(row + ct.at[0]), loadPx<Px>(row + ct.at[1]),
                                                            loadPx<Px>(row + ct.at[2]), loadPx<Px>(row + ct.at[3])};
                                h4[k] = cubic(p, ct.w);
                            }
                            out[i] = static_cast<Px>(cubic(h4, rt.w));
                        }
                    }
                    continue;
                }
            }
#endif
            const std::uint32_t* h[4];
            for (int k = 0; k < 4; ++k)
                h[k] = passOf(rt.at[k], rt);
            std::size_t i = 0;
#if defined(__SSE2__)
            if constexpr (kWords) {
                // The vertical pass of four columns at once: the row's weights are the same for
                // every column, and the lanes hold what cubicWords' lane pairs hold.
                const __m128i zero = _mm_setzero_si128();
                __m128i w[4];
                for (int k = 0; k < 4; ++k)
                    w[k] = _mm_set1_epi16(static_cast<short>(rt.w[k]));
                for (; i + 4 <= outW; i += 4) {
                    __m128i low = zero, high = zero;
                    for (int k = 0; k < 4; ++k) {
                        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h[k] + i));
                        low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(words, zero), w[k]));
                        high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(words, zero), w[k]));
                    }
                    const __m128i packed = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
                }
            }
#endif
            for (; i < outW; ++i) {
                const std::uint32_t h4[4] = {h[0][i], h[1][i], h[2][i], h[3][i]};
                out[i] = static_cast<Px>(cubic(h4, rt.w));
            }
        }
    });
}

// The passes as types rather than function pointers, so that each band's loops inline them.
struct ScaleCubicWords {
    std::uint32_t operator()(const std::uint32_t p[4], const std::uint32_t w[4]) const { return cubicWords(p, w); }
};
struct ScaleCubicBytes {
    std::uint32_t operator()(const std::uint32_t p[4], const std::uint32_t w[4]) const { return cubicBytes(p, w); }
};

} // namespace

ilStatus ilSPMemoryImg::scaleTileBicubic(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                         int bufW, int bufH)
{
    DestRect d;
    if (destRectFor(x, y, w, h, dstX, dstY, bufW, bufH, d) && m_hMap.map && m_vMap.map)
        scaleCubicRows(static_cast<const std::uint8_t*>(m_data), m_size.x, m_size.y, m_hMap, m_vMap, d, buf, bufW,
                       ScaleCubicWords());
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::scaleTileBicubic(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY,
                                         int bufW, int bufH)
{
    DestRect d;
    if (destRectFor(x, y, w, h, dstX, dstY, bufW, bufH, d) && m_hMap.map && m_vMap.map)
        scaleCubicRows(static_cast<const std::uint8_t*>(m_data), m_size.x, m_size.y, m_hMap, m_vMap, d, buf, bufW,
                       ScaleCubicBytes());
    return ilStatusOK;
}

// ---------------------------------------------------------------------------------------------
// The two scaled reads

ilStatus ilSPMemoryImg::getScaleTile(float x, float y, float w, float h, void* buf, int bufW, int bufH)
{
    if (const ilStatus st = beginRead())
        return st;
    (void)ilBicubicWeights();
    const float sx = m_hMap.scale, sy = m_vMap.scale;
    const float x1 = clampStart(x, m_size.x), y1 = clampStart(y, m_size.y);
    const float w1 = clampExtent(w, x1, m_size.x), h1 = clampExtent(h, y1, m_size.y);
    // The part of the scaled rectangle that falls before the buffer (left of or below the
    // destination offset) is skipped by moving the source origin.
    const float dx = x1 * sx - m_dstOffsetX, dy = y1 * sy - m_dstOffsetY;
    const float skipX = dx < 0.0f ? -dx : 0.0f, skipY = dy < 0.0f ? -dy : 0.0f;
    const float x2 = clampStart(x1 + skipX / sx, m_size.x), y2 = clampStart(y1 + skipY / sy, m_size.y);
    const float w2 = clampExtent(w1 - skipX / sx, x2, m_size.x), h2 = clampExtent(h1 - skipY / sy, y2, m_size.y);
    const int dstX = roundHalfAway(dx < 0.0f ? 0.0f : dx), dstY = roundHalfAway(dy < 0.0f ? 0.0f : dy);
    if (!buf)
        return storeReadStatus(ilStatusBadInput);
    if (!readerLayout())
        return ilStatusNotSupported;
    const float rect[4] = {x2, y2, w2, h2};
    return scaledRead(rect, rect, buf, dstX, dstY, bufW, bufH, false);
}

ilStatus ilSPMemoryImg::getScaleTile(float x, float y, float w, float h, void* buf, int dstX, int dstY, int bufW,
                                     int bufH)
{
    if (const ilStatus st = beginRead())
        return st;
    (void)ilBicubicWeights();
    if (!(w > 0.0f))
        w = 0.0f;
    if (!(h > 0.0f))
        h = 0.0f;
    if (!buf)
        return storeReadStatus(ilStatusBadInput);
    if (!readerLayout())
        return ilStatusNotSupported;
    const float x1 = clampStart(x, m_size.x), y1 = clampStart(y, m_size.y);
    const float rect[4] = {x, y, w, h};
    const float clamped[4] = {x1, y1, clampExtent(w, x1, m_size.x), clampExtent(h, y1, m_size.y)};
    return scaledRead(rect, clamped, buf, dstX, dstY, bufW, bufH, true);
}

ilStatus ilSPMemoryImg::scaledRead(const float rect[4], const float clamped[4], void* buf, int dstX, int dstY,
                                   int bufW, int bufH, bool nine)
{
    const float sx = m_hMap.scale, sy = m_vMap.scale;
    const int nc = m_size.c;

    if ((sx > kScaleExtremeMagnification || sy > kScaleExtremeMagnification) && m_angle == 0.0f) {
        // One source pixel covers more than the buffer: fill the rest of it from the
        // destination position with that pixel.
        std::uint32_t px = 0;
        const int sxi = ilValueConvImpl::truncToInt32(clamped[0]), syi = ilValueConvImpl::truncToInt32(clamped[1]);
        if (getSubTile3D(sxi, syi, 0, 1, 1, 1, &px, sxi, syi, 0, 1, 1, 1) != ilStatusOK)
            return ilStatusOK;
        if (bufW <= 0 || bufH <= 0)
            return ilStatusOK;
        ilSPMemoryImg over(buf, ilSize(bufW, bufH, 1, nc), ilUChar, ilInterleaved);
        const auto room = [](int size, int at) {
            return static_cast<int>(std::min<std::int64_t>(std::int64_t(size) - at, INT_MAX));
        };
        (void)over.fillTile3D(dstX, dstY, 0, room(bufW, dstX), room(bufH, dstY), 1, &px);
        return ilStatusOK;
    }

    if (!(clamped[2] * clamped[3] > 0.0f) || bufW <= 0 || bufH <= 0)
        return storeReadStatus(ilStatusOK);

    if (sx == 1.0f && sy == 1.0f && m_angle == 0.0f && m_colorScale == 0xFFFFFFFFu && m_colorOffset == 0) {
        // The buffer's box is placed so that the rectangle's origin lands on (dstX, dstY); the
        // tile read cuts the rectangle to the box, which skips what lies before the buffer.
        const int sxi = ilValueConvImpl::truncToInt32(clamped[0]), syi = ilValueConvImpl::truncToInt32(clamped[1]);
        const std::int64_t bx = std::int64_t(sxi) - dstX, by = std::int64_t(syi) - dstY;
        if (bx < INT_MIN || bx > INT_MAX || by < INT_MIN || by > INT_MAX)
            return storeReadStatus(ilStatusOK);
        return storeReadStatus(getSubTile3D(sxi, syi, 0, ilValueConvImpl::truncToInt32(clamped[2]),
                                            ilValueConvImpl::truncToInt32(clamped[3]), 1, buf, static_cast<int>(bx),
                                            static_cast<int>(by), 0, bufW, bufH, 1));
    }

    for (ScaleMap* m : {&m_hMap, &m_vMap}) {
        if (m->minFilter != m_minFilter || m->magFilter != m_magFilter) {
            m->clear();
            m->minFilter = m_minFilter;
            m->magFilter = m_magFilter;
        }
    }

    const std::int32_t filter = (sx > 1.0f || sy > 1.0f) ? m_magFilter : m_minFilter;
    const float x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    // The seven-argument read turns 1-channel bicubic into bilinear.
    const bool cubic = filter == eFilterBicubic && (nc == 4 || nine);
    const bool linear = !cubic && (filter == eFilterBilinear || filter == eFilterBicubic);

    if (m_angle != 0.0f) {
        // Rotated reads get no colour transform.
        const int rotated = cubic ? eFilterBicubic : linear ? eFilterBilinear : eFilterPoint;
        if (nc == 1)
            rotateWith(rotated, x, y, w, h, static_cast<unsigned char*>(buf), dstX, dstY, bufW, bufH);
        else
            rotateWith(rotated, x, y, w, h, static_cast<unsigned*>(buf), dstX, dstY, bufW, bufH);
        return storeReadStatus(ilStatusOK);
    }

    // 1-channel bilinear and every bicubic sampler read the maps.
    if (filter == eFilterBilinear || filter == eFilterBicubic) {
        if (nc == 1 || cubic) {
            // The clamped rectangle lies inside the image: its bounds are small non-negative numbers.
            const auto whole = [](float v) { return static_cast<unsigned>(ilValueConvImpl::truncToInt32(v)); };
            m_hMap.GrowTo_(whole(std::floor(clamped[0])), whole(std::ceil(clamped[0] + clamped[2])), 0,
                           static_cast<unsigned>(m_size.x));
            m_vMap.GrowTo_(whole(std::floor(clamped[1])), whole(std::ceil(clamped[1] + clamped[3])), 0,
                           static_cast<unsigned>(m_size.y));
        }
    }
    if (nc == 1) {
        auto* out = static_cast<unsigned char*>(buf);
        if (cubic)
            (void)scaleTileBicubic(x, y, w, h, out, dstX, dstY, bufW, bufH);
        else if (linear)
            (void)scaleTileBilinear(x, y, w, h, out, dstX, dstY, bufW, bufH);
        else
            (void)scaleTilePoint(x, y, w, h, out, dstX, dstY, bufW, bufH);
        return storeReadStatus(ilStatusOK);
    }
    auto* out = static_cast<unsigned*>(buf);
    if (cubic)
        (void)scaleTileBicubic(x, y, w, h, out, dstX, dstY, bufW, bufH);
    else if (linear)
        (void)scaleTileBilinear(x, y, w, h, out, dstX, dstY, bufW, bufH);
    else
        (void)scaleTilePoint(x, y, w, h, out, dstX, dstY, bufW, bufH);
    applyColorTransform(rect, out, dstX, dstY, bufW, bufH);
    return storeReadStatus(ilStatusOK);
}

void ilSPMemoryImg::applyColorTransform(const float rect[4], unsigned* buf, int dstX, int dstY, int bufW, int bufH)
{
    // An offset on alpha alone is no transform: the display only ever tints colour.
    if (m_colorScale == 0xFFFFFFFFu && (m_colorOffset & 0x00FFFFFFu) == 0)
        return;
    DestRect d;
    if (!destRectFor(rect[0], rect[1], rect[2], rect[3], dstX, dstY, bufW, bufH, d))
        return;
    for (int j = 0; j < d.outH; ++j)
        ApplyScaleAndOffset(buf + (std::int64_t(d.dstY) + j) * bufW + d.dstX, d.outW, m_colorScale, m_colorOffset);
}

// ---------------------------------------------------------------------------------------------
// Thumbnails and bilinear scaling

void ilSPMemoryImg::CalculateThumbnail(ilSPMemoryImg* thumb)
{
    // A status an earlier read left does not stop this one (the reads below clear it).
    if (!thumb || thumb == this || (resetCheck() != ilStatusOK && !m_readStatus))
        return;
    void* thumbPixels = thumb->getDataPtr();
    // Thumb's buffer receives this image's layout: another channel count would be overrun.
    if (!thumbPixels || !thumb->readerLayout() || thumb->m_size.c != m_size.c)
        return;
    setMinFilter(eFilterBilinear);
    setMagFilter(eFilterBilinear);
    const int tw = thumb->m_size.x, th = thumb->m_size.y;
    // This image stays its caller's: only the intermediate halves are held here.
    aw::Reference<ilSPMemoryImg> held;
    ilSPMemoryImg* cur = this;
    while (tw < (cur->m_size.x >> 1) && th < (cur->m_size.y >> 1)) {
        aw::Reference<ilSPMemoryImg> half(
            new ilSPMemoryImg(ilSize(cur->m_size.x >> 1, cur->m_size.y >> 1, 1, m_size.c), ilUChar, ilInterleaved));
        void* halfPixels = half->getDataPtr();
        if (!halfPixels)
            return;
        cur->setScales(0.5f, 0.5f);
        cur->m_noRotation = true;
        (void)cur->getScaleTile(0.0f, 0.0f, static_cast<float>(cur->m_size.x), static_cast<float>(cur->m_size.y),
                                halfPixels, half->m_size.x, half->m_size.y);
        (void)half->setAltered(ilAltDataOnly);
        half->setMinFilter(eFilterBicubic);
        half->setMagFilter(eFilterBicubic);
        held = half;
        cur = held.get();
    }
    const float s = std::min(static_cast<float>(tw) / static_cast<float>(cur->m_size.x),
                             static_cast<float>(th) / static_cast<float>(cur->m_size.y));
    cur->setScales(s, s);
    cur->m_noRotation = true;
    cur->setMinFilter(eFilterBilinear);
    cur->setMagFilter(eFilterBilinear);
    (void)cur->getScaleTile(0.0f, 0.0f, static_cast<float>(cur->m_size.x), static_cast<float>(cur->m_size.y),
                            thumbPixels, tw, th);
    (void)thumb->setAltered(ilAltDataOnly);
}

ilSPMemoryImg* ScaleImageBilinear(ilImage* image, float sx, float sy)
{
    if (!image)
        return nullptr;
    const int w = image->getXsize(), h = image->getYsize(), nc = image->getNumChans();
    aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(w, h, 1, nc), ilUChar, ilInterleaved));
    copy->setMinFilter(eFilterBilinear);
    copy->setMagFilter(eFilterBilinear);
    (void)copy->copyTile3D(0, 0, 0, w, h, 1, image, 0, 0, 0);
    (void)copy->SetScaleAndRotation(sx, sy, 0.0f, 0.0f, 0.0f);
    int tw = 0, th = 0, ox = 0, oy = 0;
    (void)copy->getTargetSizeAndOffset(0, 0, w, h, tw, th, ox, oy);
    aw::Reference<ilSPMemoryImg> result(new ilSPMemoryImg(ilSize(tw, th, 1, nc), ilUChar, ilInterleaved));
    if (void* pixels = result->getDataPtr()) {
        (void)copy->getScaleTile(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), pixels, tw, th);
        (void)result->setAltered(ilAltDataOnly);
    }
    // The caller's count: raised before this function's reference goes.
    ilSPMemoryImg* out = result.get();
    out->ref();
    return out;
}
