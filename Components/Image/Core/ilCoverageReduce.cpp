/*
 * Accumulates source rows into per-pixel totals and turns the totals into bytes at the end. The
 * constructor works out once how each source column and row splits between destination pixels;
 * addRow uses those tables to reduce a row across into scratch arrays, then down into m_sums and
 * m_strongest. write divides the sums by the summed alpha and leaves the totals alone, so it
 * belongs after the last addRow. A 1-channel picture skips the sums and keeps only the strongest
 * value.
 */
#include "ilCoverageReduce.h"

#include <algorithm>
#include <cmath>

std::vector<ilCoverageReducer::Split> ilCoverageReducer::splits(int count, double scale, int dstCount)
{
    std::vector<Split> out(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const double left = i * scale, right = (i + 1) * scale;
        Split& s = out[static_cast<std::size_t>(i)];
        s.first = static_cast<int>(std::floor(left));
        // The pixel straddles two destination pixels. With scale 0.75, source pixel 1 spans 0.75
        // to 1.5: a third of it lies in pixel 0, so weight is 85, the other 171 go to pixel 1, and
        // major is 1.
        if (right > s.first + 1) {
            // The share of the first destination pixel, in source pixels, in 256ths.
            const double share = (s.first + 1 - left) / scale;
            s.weight = std::clamp(static_cast<int>(std::lround(share * 256.0)), 0, 256);
            if (s.weight == 0) {
                ++s.first;
                s.weight = 256;
            }
        }
        s.major = s.weight >= 128 ? s.first : s.first + 1;
        if (s.major >= dstCount)
            s.major = s.first;
    }
    return out;
}

// Any channel count but 1 is handled as 4, and negative sizes become 0. The sizes must stay
// declared before the vectors, which are built from them.
ilCoverageReducer::ilCoverageReducer(int srcW, int srcH, int channels, double scaleX, double scaleY, int dstW, int dstH)
    : m_srcW(std::max(srcW, 0)), m_srcH(std::max(srcH, 0)), m_channels(channels == 1 ? 1 : 4),
      m_dstW(std::max(dstW, 0)), m_dstH(std::max(dstH, 0)), m_cols(splits(m_srcW, scaleX, m_dstW)),
      m_rows(splits(m_srcH, scaleY, m_dstH)),
      m_sums(m_channels == 4 ? static_cast<std::size_t>(m_dstW) * static_cast<std::size_t>(m_dstH) * 4 : 0, 0),
      m_strongest(static_cast<std::size_t>(m_dstW) * static_cast<std::size_t>(m_dstH), 0),
      m_across(m_channels == 4 ? static_cast<std::size_t>(m_dstW) * 4 : 0, 0),
      m_rowStrongest(static_cast<std::size_t>(m_dstW), 0)
{
}

void ilCoverageReducer::addRow(int y, const std::uint8_t* row)
{
    if (row == nullptr || y < 0 || y >= m_srcH || m_dstW == 0)
        return;
    const Split& r = m_rows[static_cast<std::size_t>(y)];
    if (r.first >= m_dstH)
        return;
    // The row reduced across: weighted sums per destination column, and the strongest coverage
    // of the columns each destination pixel holds the larger share of.
    // A 1-channel value is its own coverage: only the strongest is kept.
    const bool colour = m_channels == 4;
    std::fill(m_across.begin(), m_across.end(), 0u);
    std::fill(m_rowStrongest.begin(), m_rowStrongest.end(), std::uint8_t(0));
    for (int x = 0; x < m_srcW; ++x) {
        const Split& c = m_cols[static_cast<std::size_t>(x)];
        // first never falls as x grows, so the remaining columns lie outside too. The test also
        // keeps major in range, as splits makes it equal to first whenever it would pass the end.
        if (c.first >= m_dstW)
            break;
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * m_channels;
        const std::uint8_t coverage = p[m_channels - 1];
        if (coverage == 0)
            continue;
        std::uint8_t& most = m_rowStrongest[static_cast<std::size_t>(c.major)];
        most = std::max(most, coverage);
        if (!colour)
            continue;
        std::uint32_t* a = &m_across[static_cast<std::size_t>(c.first) * 4];
        for (int k = 0; k < 4; ++k)
            a[k] += std::uint32_t(p[k]) * std::uint32_t(c.weight);
        if (c.weight < 256 && c.first + 1 < m_dstW)
            for (int k = 0; k < 4; ++k)
                a[4 + k] += std::uint32_t(p[k]) * std::uint32_t(256 - c.weight);
    }
    if (colour) {
        const auto addInto = [this](int dy, std::uint32_t weight) {
            std::uint64_t* sums = &m_sums[static_cast<std::size_t>(dy) * m_dstW * 4];
            for (std::size_t i = 0, n = m_across.size(); i < n; ++i)
                sums[i] += std::uint64_t(m_across[i]) * weight;
        };
        // Column and row weights multiply, so a source pixel wholly inside one destination pixel
        // counts 256 * 256 there.
        addInto(r.first, std::uint32_t(r.weight));
        if (r.weight < 256 && r.first + 1 < m_dstH)
            addInto(r.first + 1, std::uint32_t(256 - r.weight));
    }
    std::uint8_t* most = &m_strongest[static_cast<std::size_t>(r.major) * m_dstW];
    for (int i = 0; i < m_dstW; ++i)
        most[i] = std::max(most[i], m_rowStrongest[static_cast<std::size_t>(i)]);
}

void ilCoverageReducer::write(std::uint8_t* dst, std::ptrdiff_t stride) const
{
    if (dst == nullptr)
        return;
    const int ch = m_channels;
    for (int y = 0; y < m_dstH; ++y) {
        std::uint8_t* out = dst + y * stride;
        for (int x = 0; x < m_dstW; ++x, out += ch) {
            const std::size_t at = static_cast<std::size_t>(y) * m_dstW + x;
            const std::uint8_t a = m_strongest[at];
            if (ch == 1) {
                out[0] = a;
                continue;
            }
            const std::uint64_t* s = &m_sums[at * 4];
            // s[3] is the divisor below, so a pixel without coverage is written as zeros.
            if (a == 0 || s[3] == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Colour and alpha sums carry the same weights, which cancel in the division; half the
            // divisor rounds to nearest. Two opaque pixels of equal weight, red 255 and red 0,
            // give 255 * 256 / 510 = 128. The cap at a keeps the colour premultiplied.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(a, (s[k] * a + s[3] / 2) / s[3]));
            out[3] = a;
        }
    }
}

void ilCoverageReducer::reduce(const std::uint8_t* src, int srcW, int srcH, std::ptrdiff_t srcStride, int channels,
                               double scaleX, double scaleY, std::uint8_t* dst, int dstW, int dstH,
                               std::ptrdiff_t dstStride)
{
    if (src == nullptr || dst == nullptr)
        return;
    ilCoverageReducer reducer(srcW, srcH, channels, scaleX, scaleY, dstW, dstH);
    for (int y = 0; y < srcH; ++y)
        reducer.addRow(y, src + y * srcStride);
    reducer.write(dst, dstStride);
}
