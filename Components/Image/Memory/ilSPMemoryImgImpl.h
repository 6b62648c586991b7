#pragma once
// Small arithmetic shared by the scaled, rotated and deformed reads of ilSPMemoryImg. Included
// only by its sources.

#include "ilValueConvImpl.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ilSPMemoryImgImpl {

// Where a sampler writes (see ilSPMemoryImg::destRectFor).
struct DestRect {
    int outX, outY; // first destination index in the scaled space
    int outW, outH; // columns and rows to write
    int dstX, dstY; // where output column 0 of row 0 goes in the buffer
};

// A rotated read: the source it samples and the corner interpolation of its destination box.
// Positions are in units of 1/65535 pixel, 64-bit so that a turned view far out of the image
// cannot overflow; the pixel of a position is position >> 16.
struct RotateJob {
    const std::uint8_t* src;
    int width, height;
    std::uint32_t fill;
    int outW, outH;                // the destination box
    std::int64_t c0x, c0y, c1x, c1y; // its lower corners
    std::int64_t stepLx, stepLy;   // per row along the left edge (C0 to C2)
    std::int64_t stepRx, stepRy;   // per row along the right edge (C1 to C3)
};

// A packed pixel of a 1-channel (byte) or 4-channel (word) image or buffer.
template <class Px>
inline std::uint32_t loadPx(const std::uint8_t* p)
{
    if constexpr (sizeof(Px) == 1)
        return *p;
    else {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

// Rounds half away from zero (v + 0.5 truncated, or v - 0.5 truncated below 0). NaN gives 0 and
// values beyond the int range saturate, so a wild float never wraps into a small position.
inline int roundHalfAway(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    if (r >= 2147483647.0)
        return INT_MAX;
    if (r <= -2147483648.0)
        return INT_MIN;
    return ilValueConvImpl::truncToInt32(r);
}

// A non-negative count from a float (ceil, floor or a product): NaN and values not above 0 give
// 0, values beyond the int range INT_MAX.
inline int countFrom(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    return ilValueConvImpl::truncToInt32(v);
}

// Clamps a source coordinate into [0, size - 1]: below 0 (and NaN) is 0.
inline float clampStart(float v, int size)
{
    if (!(v > 0.0f))
        return 0.0f;
    const float last = static_cast<float>(size - 1);
    return v < last ? v : last;
}

// Clamps an extent into [0, size - start]: below 0 (and NaN) is 0.
inline float clampExtent(float v, float start, int size)
{
    if (!(v > 0.0f))
        return 0.0f;
    const float room = static_cast<float>(size) - start;
    return v < room ? v : room;
}

// Packed pixels of caller memory need not be word-aligned.
inline std::uint32_t load32(const void* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store32(void* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Weighted sums of packed pixels, two channels per 32-bit lane pair: with 8-bit weights summing
// to 256, each 16-bit lane holds at most 255 * 256, so no channel carries into the next.
constexpr std::uint32_t kLanes = 0x00FF00FFu;

// One pass of the separable bicubic sum over four packed pixels: per channel byte,
// (sum of pixel * weight) >> 8.
inline std::uint32_t cubicWords(const std::uint32_t p[4], const std::uint32_t w[4])
{
    std::uint32_t even = 0, odd = 0;
    for (int k = 0; k < 4; ++k) {
        even += (p[k] & kLanes) * w[k];
        odd += ((p[k] >> 8) & kLanes) * w[k];
    }
    return ((even >> 8) & kLanes) | (odd & ~kLanes);
}

// The same for four bytes.
inline std::uint32_t cubicBytes(const std::uint32_t p[4], const std::uint32_t w[4])
{
    return (p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] * w[3]) >> 8;
}

// The four weight bytes of a packed bicubic table entry.
inline void unpackWeights(std::uint32_t entry, std::uint32_t w[4])
{
    for (int k = 0; k < 4; ++k)
        w[k] = (entry >> (8 * k)) & 0xFFu;
}

} // namespace ilSPMemoryImgImpl
