/*
 * Stores a small pixel as raw bytes plus a type and a count, with doubles as the common form for
 * reading and writing channels. Construction, assignment and convert go through set(), which cuts
 * the count to the buffer and zeroes the rest. getElem and storeElem hold the per-type layout, and
 * the other element methods are built on them.
 */
#include "ilPixel.h"

#include "ilValueConvImpl.h"

#include <algorithm>
#include <cstring>

using ilValueConvImpl::roundToFloat;
using ilValueConvImpl::truncToInt32;
using ilValueConvImpl::truncToInt64;

int ilPixel::sCapacity(ilType type)
{
    switch (type) {
    case ilBit: return kBufferBytes * 8;
    case ilUChar: case ilChar: return kBufferBytes;
    case ilUShort: case ilShort: return kBufferBytes / 2;
    case ilULong: case ilLong: case ilFloat: return kBufferBytes / 4;
    case ilDouble: return kBufferBytes / 8;
    default: return 0;
    }
}

ilPixel::ilPixel() : m_count(4), m_type(ilUChar) { clearBuffer(); }

ilPixel::ilPixel(ilType type, int count, const void* data) { set(type, count, data); }

ilPixel::ilPixel(const ilPixel& other) { *this = other; }

ilPixel& ilPixel::operator=(const ilPixel& other)
{
    if (this != &other)
        set(other.m_type, other.m_count, other.m_data);
    return *this;
}

void ilPixel::clearBuffer() { std::memset(m_data, 0, sizeof m_data); }

void ilPixel::set(ilType type, int count, const void* data)
{
    // data may point into this pixel's own buffer (set(getType(), n, getData())).
    std::uint8_t copy[kBufferBytes];
    const int cap = sCapacity(type);
    // An unknown type has capacity 0, so it ends with no channels, just as ilNoType does.
    const int n = (type == ilNoType || count <= 0) ? 0 : std::min(count, cap);
    const int bytes = std::min(ilDataSize(type, n), kBufferBytes);
    if (data && bytes > 0)
        std::memcpy(copy, data, static_cast<size_t>(bytes));
    // Clearing comes after the copy above, since data may lie in this buffer. It also leaves zeros
    // behind the counted channels, which setElem relies on when it grows the pixel.
    clearBuffer();
    m_type = type;
    m_count = n;
    if (data && bytes > 0)
        std::memcpy(m_data, copy, static_cast<size_t>(bytes));
}

bool ilPixel::operator==(const ilPixel& other) const
{
    if (m_type != other.m_type || m_count != other.m_count)
        return false;
    const int bytes = std::min(ilDataSize(m_type, m_count), kBufferBytes);
    // Compares bytes, not values, so float channels 0.0 and -0.0 differ.
    return bytes <= 0 || std::memcmp(m_data, other.m_data, static_cast<size_t>(bytes)) == 0;
}

double ilPixel::getElem(int i) const
{
    if (m_count <= 0)
        return 0.0;
    i = std::clamp(i, 0, m_count - 1);
    switch (m_type) {
    // Channel 0 is the high bit of the first byte: channel 10 is in byte 1, shifted down by 5.
    case ilBit: return (m_data[i / 8] >> (7 - i % 8)) & 1u;
    case ilUChar: case ilChar: return m_data[i];
    case ilUShort: { std::uint16_t v; std::memcpy(&v, m_data + 2 * i, 2); return v; }
    case ilShort: { std::int16_t v; std::memcpy(&v, m_data + 2 * i, 2); return v; }
    case ilULong: { std::uint32_t v; std::memcpy(&v, m_data + 4 * i, 4); return v; }
    case ilLong: { std::int32_t v; std::memcpy(&v, m_data + 4 * i, 4); return v; }
    case ilFloat: { float v; std::memcpy(&v, m_data + 4 * i, 4); return v; }
    case ilDouble: { double v; std::memcpy(&v, m_data + 8 * i, 8); return v; }
    default: return 0.0;
    }
}

// Does no range check: i must be at least 0 and below sCapacity(m_type). setElem tests this, and
// convert stays within the count that set() has cut.
void ilPixel::storeElem(double v, int i)
{
    switch (m_type) {
    case ilBit: {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (7 - i % 8));
        // The value is truncated first, so 0.5 clears the bit and 2 sets it.
        if (truncToInt32(v) != 0)
            m_data[i / 8] |= bit;
        else
            m_data[i / 8] &= static_cast<std::uint8_t>(~bit);
        break;
    }
    case ilUChar: case ilChar:
        m_data[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(truncToInt32(v)));
        break;
    case ilUShort: case ilShort: {
        const std::uint16_t s = static_cast<std::uint16_t>(static_cast<std::uint32_t>(truncToInt32(v)));
        std::memcpy(m_data + 2 * i, &s, 2);
        break;
    }
    case ilULong: {
        // Through 64 bits, so that 3e9 stores 3000000000 and -1 stores 4294967295.
        const std::uint32_t u = static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncToInt64(v)));
        std::memcpy(m_data + 4 * i, &u, 4);
        break;
    }
    case ilLong: {
        const std::int32_t s = truncToInt32(v);
        std::memcpy(m_data + 4 * i, &s, 4);
        break;
    }
    case ilFloat: {
        const float f = roundToFloat(v);
        std::memcpy(m_data + 4 * i, &f, 4);
        break;
    }
    case ilDouble: std::memcpy(m_data + 8 * i, &v, 8); break;
    default: break;
    }
}

void ilPixel::setElem(double v, int i)
{
    if (i < 0)
        return;
    if (i >= m_count) {
        // Only an untyped empty pixel becomes ilDouble; an empty pixel that has a type keeps it.
        const ilType grownType = (m_count == 0 && m_type == ilNoType) ? ilDouble : m_type;
        // Growing past the 32-byte buffer would let later reads and copies run off its end.
        if (i >= sCapacity(grownType))
            return;
        m_type = grownType;
        // Channels skipped over become part of the pixel: storing at index 5 of a two-channel
        // pixel makes six, and 2 to 4 read 0 unless the buffer was written through getData().
        m_count = i + 1;
    }
    storeElem(v, i);
}

template <class Pick>
double ilPixel::pickElem(Pick pick) const
{
    if (m_count <= 0)
        return 0.0;
    // Starts from channel 0 rather than from 0.0, so the minimum of 5 and 9 is 5.
    double r = getElem(0);
    for (int i = 1; i < m_count; ++i)
        r = pick(r, getElem(i));
    return r;
}

double ilPixel::minElem() const
{
    return pickElem([](double a, double b) { return std::min(a, b); });
}

double ilPixel::maxElem() const
{
    return pickElem([](double a, double b) { return std::max(a, b); });
}

void ilPixel::convert(const ilPixel& src, ilType type, int count, const int* list)
{
    // The copy is needed because set() below wipes the buffer before the channels are read.
    const ilPixel from(src); // src may be this pixel
    if (count == 0)
        count = from.m_count;
    set(type, count); // count below 1 or type ilNoType leaves no channels
    // Loops to m_count, as set() may have cut count. From channels 10, 20, 30 the list 2, 0, 7
    // gives 30, 10, 30; with no list and a count of 4 the last channel repeats: 10, 20, 30, 30.
    for (int i = 0; i < m_count; ++i) {
        int k = list ? list[i] : i;
        double v = 0.0;
        if (from.m_count > 0)
            v = from.getElem(std::clamp(k, 0, from.m_count - 1));
        storeElem(v, i);
    }
}
