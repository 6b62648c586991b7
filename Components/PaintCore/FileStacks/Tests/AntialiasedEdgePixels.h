#pragma once
// Shared by the tests that save and open antialiased layers: a drawing with every partial alpha
// and every premultiplied colour it can carry, where a lossy division by alpha shows.

#include <cstdint>

namespace AntialiasedEdgePixels {

// Pixel (x, y) of a 256 x 256 drawing (bytes R, G, B, A): row y has alpha y, and pixel x of it
// premultiplied colour x (each channel a different value up to alpha), clear past x = y.
inline std::uint32_t everyEdgePixel(int x, int y)
{
    if (x > y)
        return 0;
    const auto c = [](int v) { return static_cast<std::uint32_t>(v); };
    return c(x) | c(y - x) << 8 | c(x / 2) << 16 | c(y) << 24;
}

} // namespace AntialiasedEdgePixels
