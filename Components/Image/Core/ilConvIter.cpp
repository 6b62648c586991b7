#include "ilConvIter.h"

#include "ilConverter.h"
#include "ilValueConvImpl.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

using ilValueConvImpl::roundToFloat;
using ilValueConvImpl::truncToInt32;
using ilValueConvImpl::truncToInt64;

// Element offsets are bit indexes for bit data and element indexes otherwise; buffers may be
// unaligned (caller memory), so multi-byte elements are moved with memcpy.
template <class T>
T loadAt(const std::uint8_t* base, std::ptrdiff_t i)
{
    T v;
    std::memcpy(&v, base + i * std::ptrdiff_t(sizeof(T)), sizeof(T));
    return v;
}

template <class T>
void storeAt(std::uint8_t* base, std::ptrdiff_t i, T v)
{
    std::memcpy(base + i * std::ptrdiff_t(sizeof(T)), &v, sizeof(T));
}

// The element type each ilType is stored as (bits excepted).
template <ilType S>
struct ElemOf;
template <> struct ElemOf<ilUChar> { using T = std::uint8_t; };
template <> struct ElemOf<ilChar> { using T = std::uint8_t; }; // read back as an unsigned byte
template <> struct ElemOf<ilUShort> { using T = std::uint16_t; };
template <> struct ElemOf<ilShort> { using T = std::int16_t; };
template <> struct ElemOf<ilULong> { using T = std::uint32_t; };
template <> struct ElemOf<ilLong> { using T = std::int32_t; };
template <> struct ElemOf<ilFloat> { using T = float; };
template <> struct ElemOf<ilDouble> { using T = double; };

// Source readers: integers come back as int64 (types 2 and 4 as unsigned bytes, 8 and 32
// unsigned, 16 and 64 signed), floats and doubles as double.
template <ilType S>
struct SrcElem {
    using T = typename ElemOf<S>::T;
    using Value = std::conditional_t<std::is_floating_point_v<T>, double, std::int64_t>;
    static Value get(const std::uint8_t* b, std::ptrdiff_t i) { return static_cast<Value>(loadAt<T>(b, i)); }
};
template <>
struct SrcElem<ilBit> {
    static std::int64_t get(const std::uint8_t* b, std::ptrdiff_t i) { return (b[i >> 3] >> (7 - (i & 7))) & 1; }
};

// Destination writers, one rule per destination type for integer and for floating sources.
template <ilType D>
struct DstElem;
template <>
struct DstElem<ilBit> {
    static void setBit(std::uint8_t* b, std::ptrdiff_t i, bool on)
    {
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (i & 7));
        if (on)
            b[i >> 3] |= bit;
        else
            b[i >> 3] &= static_cast<std::uint8_t>(~bit);
    }
    // Non-zero after reduction to 8 bits, as for unsigned char.
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v) { setBit(b, i, (v & 0xff) != 0); }
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v) { setBit(b, i, (truncToInt32(v) & 0xff) != 0); }
};
template <ilType D> // unsigned char and char: the low 8 bits
struct ByteDst {
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v) { b[i] = static_cast<std::uint8_t>(v); }
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v)
    {
        b[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(truncToInt32(v)));
    }
};
template <>
struct DstElem<ilUChar> : ByteDst<ilUChar> {};
template <>
struct DstElem<ilChar> : ByteDst<ilChar> {};
template <ilType D> // unsigned short and short: the low 16 bits
struct ShortDst {
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v)
    {
        storeAt<std::uint16_t>(b, i, static_cast<std::uint16_t>(v));
    }
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v)
    {
        storeAt<std::uint16_t>(b, i, static_cast<std::uint16_t>(static_cast<std::uint32_t>(truncToInt32(v))));
    }
};
template <>
struct DstElem<ilUShort> : ShortDst<ilUShort> {};
template <>
struct DstElem<ilShort> : ShortDst<ilShort> {};
template <>
struct DstElem<ilULong> {
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v)
    {
        storeAt<std::uint32_t>(b, i, static_cast<std::uint32_t>(v));
    }
    // Through 64 bits: 3e9 stays 3000000000, -1.0 becomes 4294967295.
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v)
    {
        storeAt<std::uint32_t>(b, i, static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncToInt64(v))));
    }
};
template <>
struct DstElem<ilLong> {
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v)
    {
        storeAt<std::uint32_t>(b, i, static_cast<std::uint32_t>(v));
    }
    // Out of the 32-bit range (3e9, NaN) gives -2147483648.
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v) { storeAt<std::int32_t>(b, i, truncToInt32(v)); }
};
template <>
struct DstElem<ilFloat> {
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v) { storeAt<float>(b, i, static_cast<float>(v)); }
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v) { storeAt<float>(b, i, roundToFloat(v)); }
};
template <>
struct DstElem<ilDouble> {
    static void put(std::uint8_t* b, std::ptrdiff_t i, std::int64_t v)
    {
        storeAt<double>(b, i, static_cast<double>(v));
    }
    static void put(std::uint8_t* b, std::ptrdiff_t i, double v) { storeAt<double>(b, i, v); }
};

typedef void (*RunFn)(std::uint8_t* d, std::ptrdiff_t di, std::ptrdiff_t ds, const std::uint8_t* s, std::ptrdiff_t si,
                      std::ptrdiff_t ss, std::ptrdiff_t n);

template <ilType D, ilType S>
void convertRun(std::uint8_t* d, std::ptrdiff_t di, std::ptrdiff_t ds, const std::uint8_t* s, std::ptrdiff_t si,
                std::ptrdiff_t ss, std::ptrdiff_t n)
{
    if (ds == 1 && ss == 1) {
        for (std::ptrdiff_t k = 0; k < n; ++k)
            DstElem<D>::put(d, di + k, SrcElem<S>::get(s, si + k));
        return;
    }
    for (std::ptrdiff_t k = 0; k < n; ++k, di += ds, si += ss)
        DstElem<D>::put(d, di, SrcElem<S>::get(s, si));
}

constexpr ilType kTypes[9] = {ilBit, ilUChar, ilChar, ilUShort, ilShort, ilULong, ilLong, ilFloat, ilDouble};

template <std::size_t... I>
constexpr auto makeRunTable(std::index_sequence<I...>)
{
    // Row = destination type index, column = source type index.
    return std::array<RunFn, 81>{&convertRun<kTypes[I / 9], kTypes[I % 9]>...};
}

int typeIndex(ilType t)
{
    switch (t) {
    case ilBit: return 0;
    case ilUChar: return 1;
    case ilChar: return 2;
    case ilUShort: return 3;
    case ilShort: return 4;
    case ilULong: return 5;
    case ilLong: return 6;
    case ilFloat: return 7;
    case ilDouble: return 8;
    default: return -1;
    }
}

RunFn runFunction(ilType dst, ilType src)
{
    static constexpr auto kTable = makeRunTable(std::make_index_sequence<81>());
    const int d = typeIndex(dst), s = typeIndex(src);
    return (d < 0 || s < 0) ? nullptr : kTable[static_cast<std::size_t>(d * 9 + s)];
}

// Bytes per element when a block copy gives the same bytes as element-wise conversion: equal
// types, or the unsigned and signed type of one size. 0 when it does not (bits never do).
int blockElemSize(ilType dst, ilType src)
{
    const auto cls = [](ilType t) {
        switch (t) {
        case ilUChar: case ilChar: return 1;
        case ilUShort: case ilShort: return 2;
        case ilULong: case ilLong: return 3;
        case ilFloat: return 4;
        case ilDouble: return 5;
        default: return 0;
        }
    };
    const int c = cls(dst);
    if (c == 0 || c != cls(src))
        return 0;
    return ilDataSize(dst, 1);
}

} // namespace

ilConvIter::ilConvIter(ilConverter& destination, ilConverter& source) : m_dst(destination), m_src(source) {}

bool ilConvIter::reset()
{
    if (m_region.empty())
        return false;
    if (!runFunction(m_dst.type, m_src.type))
        return false; // a type outside the nine converts nothing
    m_dOrigin = m_dst.elementOffset(m_region.x, m_region.y, m_region.z);
    m_sOrigin = m_src.elementOffset(m_region.x, m_region.y, m_region.z);

    // Merged mode: identical interleaved layouts copy whole rows of pixels in one run.
    m_merged = m_dst.order == ilInterleaved && m_src.order == ilInterleaved && m_dst.channels == m_src.channels &&
               m_dst.mirrorX == m_src.mirrorX && !m_dst.transposed && !m_src.transposed && !m_src.isConst;
    // Each destination channel must pair with the source channel at the same position (a list
    // naming one image channel twice pairs both with its first holder).
    for (int i = 0; m_merged && i < m_dst.channels; ++i)
        m_merged = m_src.findChannel(m_dst.imageChannel(i)) == i;
    if (m_merged) {
        m_runLen = std::ptrdiff_t(m_dst.channels) * m_region.nx;
        m_dStep = m_sStep = 1;
        if (m_dst.mirrorX) {
            // Both buffers hold the row reversed pixel by pixel: start at the lowest address,
            // the far pixel's channel 0, and walk forward; element e is then the same pixel and
            // channel on both sides.
            const int farX = m_region.x + m_region.nx - 1;
            m_dOrigin = m_dst.elementOffset(farX, m_region.y, m_region.z);
            m_sOrigin = m_src.elementOffset(farX, m_region.y, m_region.z);
        }
    } else {
        m_runLen = m_region.nx;
        m_dStep = m_dst.xStride;
        m_sStep = m_src.xStride;
    }
    m_dChan = -1;
    m_sChan = -1;
    return true;
}

bool ilConvIter::nextChan()
{
    if (m_merged) {
        if (m_dChan >= 0)
            return false;
        m_dChan = m_sChan = 0;
        m_dChanOff = m_dOrigin;
        m_sChanOff = m_sOrigin;
        return true;
    }
    while (++m_dChan < m_dst.channels) {
        const int k = m_dst.imageChannel(m_dChan);
        if (k < 0)
            continue;
        const int j = m_src.findChannel(k);
        if (j < 0)
            continue; // left unchanged
        m_sChan = j;
        m_dChanOff = m_dOrigin + std::ptrdiff_t(m_dChan) * m_dst.chanStride;
        m_sChanOff = m_sOrigin + std::ptrdiff_t(j) * m_src.chanStride;
        return true;
    }
    return false;
}

bool ilConvIter::canBlockCopy() const
{
    if (m_src.isConst || m_src.xStride == 0 || m_dst.mirrorX || m_src.mirrorX || m_dst.transposed ||
        m_src.transposed)
        return false;
    if (blockElemSize(m_dst.type, m_src.type) == 0)
        return false;
    // Each run must be contiguous on both sides: merged interleaved pixels, or one channel's
    // row of a separate or sequential buffer.
    return m_dStep == 1 && m_sStep == 1;
}

void ilConvIter::fastCopy()
{
    const std::ptrdiff_t es = blockElemSize(m_dst.type, m_src.type);
    auto* d = static_cast<std::uint8_t*>(m_dst.data);
    auto* s = static_cast<const std::uint8_t*>(m_src.data);
    // Rows follow each other without a gap on both sides: the rows of a plane are one block,
    // and so are whole planes when the planes follow each other too.
    const bool rowsJoin = m_region.ny == 1 || (m_dst.yStride == m_runLen && m_src.yStride == m_runLen);
    if (!rowsJoin) {
        rowCopy();
        return;
    }
    const std::ptrdiff_t plane = m_runLen * m_region.ny;
    const bool planesJoin = m_region.nz == 1 || (m_dst.zStride == plane && m_src.zStride == plane);
    if (planesJoin) {
        std::memmove(d + m_dChanOff * es, s + m_sChanOff * es, static_cast<std::size_t>(plane * m_region.nz * es));
        return;
    }
    for (int z = 0; z < m_region.nz; ++z) {
        const std::ptrdiff_t dOff = m_dChanOff + std::ptrdiff_t(z) * m_dst.zStride;
        const std::ptrdiff_t sOff = m_sChanOff + std::ptrdiff_t(z) * m_src.zStride;
        std::memmove(d + dOff * es, s + sOff * es, static_cast<std::size_t>(plane * es));
    }
}

template <class RowFn>
void ilConvIter::forEachRun(RowFn run) const
{
    for (std::ptrdiff_t z = 0; z < m_region.nz; ++z) {
        for (std::ptrdiff_t y = 0; y < m_region.ny; ++y)
            run(m_dChanOff + z * m_dst.zStride + y * m_dst.yStride, m_sChanOff + z * m_src.zStride + y * m_src.yStride);
    }
}

void ilConvIter::rowCopy()
{
    const std::ptrdiff_t es = blockElemSize(m_dst.type, m_src.type);
    auto* d = static_cast<std::uint8_t*>(m_dst.data);
    auto* s = static_cast<const std::uint8_t*>(m_src.data);
    forEachRun([&](std::ptrdiff_t dOff, std::ptrdiff_t sOff) {
        std::memmove(d + dOff * es, s + sOff * es, static_cast<std::size_t>(m_runLen * es));
    });
}

void ilConvIter::elementCopy()
{
    const RunFn run = runFunction(m_dst.type, m_src.type);
    auto* d = static_cast<std::uint8_t*>(m_dst.data);
    auto* s = static_cast<const std::uint8_t*>(m_src.data);
    forEachRun([&](std::ptrdiff_t dOff, std::ptrdiff_t sOff) { run(d, dOff, m_dStep, s, sOff, m_sStep, m_runLen); });
}

void ilConvIter::convert(const ilTile& region)
{
    m_region = region;
    if (!reset())
        return;
    const bool block = canBlockCopy();
    while (nextChan()) {
        if (block)
            fastCopy();
        else
            elementCopy();
    }
}
