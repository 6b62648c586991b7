#pragma once
// Integer interpolation kernels shared by the image readers (scaled, rotated and deformed reads
// of in-memory images, the resample filters): the bilinear blend of two horizontal pixel pairs
// and the cubic B-spline weight table. All weights are 8-bit fractions (units of 1/256) whose
// sum is exactly 256, so a blend of bytes stays within 0 to 255 without a clamp.
//
// Pure functions; the weight table is built once, on first use, and is safe to read from any
// thread afterwards.

#include <cstdint>

// Bracket a run of BilinearInterp calls. They do nothing: kept so that code written for a
// kernel with set-up and tear-down keeps its shape.
inline void BeginInterp() {}
inline void EndInterp() {}

// One byte blended from the pairs (top[0], top[1]) and (bottom[0], bottom[1]): the right pixel
// of a pair weighs fx / 256, the bottom pair fy / 256, truncated once at the end:
//   ((256 - fy) * (top[0] * (256 - fx) + top[1] * fx) + (bottom[0] * (256 - fx) + bottom[1] * fx) * fy) >> 16
inline void BilinearInterp(const unsigned char* top, const unsigned char* bottom, unsigned char fx, unsigned char fy,
                           unsigned char* out)
{
    const unsigned gx = 256u - fx, gy = 256u - fy;
    *out = static_cast<unsigned char>((gy * (top[0] * gx + top[1] * fx) + (bottom[0] * gx + bottom[1] * fx) * fy) >> 16);
}

// One packed four-channel pixel blended channel by channel: the horizontal pass is truncated
// to a byte before the vertical one, t = (a * (256 - fx) + b * fx) >> 8, out = (t * (256 - fy)
// + u * fy) >> 8. Two channels move per 32-bit operation; each 16-bit lane holds at most
// 255 * 256, so nothing carries into the next channel.
inline std::uint32_t ilBilinearWord(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br, unsigned fx,
                                    unsigned fy)
{
    constexpr std::uint32_t kLanes = 0x00FF00FFu;
    const std::uint32_t gx = 256u - fx, gy = 256u - fy;
    // Channels 0 and 2.
    std::uint32_t t = (((tl & kLanes) * gx + (tr & kLanes) * fx) >> 8) & kLanes;
    std::uint32_t b = (((bl & kLanes) * gx + (br & kLanes) * fx) >> 8) & kLanes;
    const std::uint32_t even = ((t * gy + b * fy) >> 8) & kLanes;
    // Channels 1 and 3.
    t = ((((tl >> 8) & kLanes) * gx + ((tr >> 8) & kLanes) * fx) >> 8) & kLanes;
    b = ((((bl >> 8) & kLanes) * gx + ((br >> 8) & kLanes) * fx) >> 8) & kLanes;
    const std::uint32_t odd = (t * gy + b * fy) & ~kLanes;
    return even | odd;
}

inline void BilinearInterp(unsigned* top, unsigned* bottom, unsigned char fx, unsigned char fy, unsigned* out)
{
    *out = ilBilinearWord(top[0], top[1], bottom[0], bottom[1], fx, fy);
}

// The cubic B-spline weights for 256 fractions: entry i is for the fraction (2i + 1) / 512 and
// holds the weights of the neighbours p[-1], p[0], p[+1], p[+2] in bytes 0 to 3. Every entry
// sums to exactly 256. Built on the first call.
const std::uint32_t* ilBicubicWeights();
