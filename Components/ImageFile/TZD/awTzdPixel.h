#pragma once
// One pixel between the engine and a TZD file: the engine holds bytes R, G, B, A with the colour
// multiplied by alpha; a TZD layer stores straight colour in a word whose bytes, written
// big-endian, are A, R, G, B. Used by the TZD reader and writer only (and their tests).
//
// The division rounds to nearest and the multiplication back rounds to nearest, so that for every
// premultiplied colour p <= a the stored value reads back as p: a drawing saved and opened any
// number of times keeps its pixels.

#include <algorithm>
#include <cstdint>

namespace awTzdPixel {

// Engine pixel bytes to a stored word. A clear pixel stores no colour; colour above alpha (not
// premultiplied data) saturates at 255.
inline std::uint32_t storedWord(const std::uint8_t* p)
{
    std::uint32_t r = p[0], g = p[1], b = p[2];
    const std::uint32_t a = p[3];
    if (a == 0) {
        r = g = b = 0;
    } else if (a != 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// A stored word back to engine pixel bytes, the colour multiplied by alpha when premultiply (a
// layer's pixels; the composite is stored as the engine gave it).
inline void engineBytes(std::uint32_t word, std::uint8_t* p, bool premultiply)
{
    const std::uint32_t a = word >> 24;
    std::uint32_t r = word >> 16 & 0xFF, g = word >> 8 & 0xFF, b = word & 0xFF;
    if (premultiply && a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    p[0] = static_cast<std::uint8_t>(r);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(b);
    p[3] = static_cast<std::uint8_t>(a);
}

} // namespace awTzdPixel
