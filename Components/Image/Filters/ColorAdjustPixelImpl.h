#pragma once
// Pixel steps shared by the image adjustments and their analysis: un-premultiplying a packed
// RGBA word into 0-255 floats and packing an adjusted colour back. Only for this folder.

#include "ColorConversion.h"

#include <algorithm>
#include <cstdint>

inline float colorAdjustClamp(float v, float hi) { return std::clamp(v, 0.0f, hi); }

inline unsigned colorAdjustAlpha(std::uint32_t word) { return word >> 24; }

// The colour of a word with alpha above 0, un-premultiplied: each channel times 255 / alpha.
// An opaque pixel scales by exactly 1, so its channels pass unchanged.
inline RGB colorAdjustUnpremultiply(std::uint32_t word)
{
    const float scale = 255.0f / static_cast<float>(colorAdjustAlpha(word));
    return {static_cast<float>(word & 0xffu) * scale, static_cast<float>((word >> 8) & 0xffu) * scale,
            static_cast<float>((word >> 16) & 0xffu) * scale};
}

// One channel of the result: clamped, premultiplied by alpha / 255, truncated towards zero and
// clamped again.
inline std::uint32_t colorAdjustChannel(float c, float alphaScale)
{
    const int v = static_cast<int>(colorAdjustClamp(c, 255.0f) * alphaScale);
    return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
}

// The adjusted un-premultiplied colour packed with the pixel's own alpha.
inline std::uint32_t colorAdjustPack(const RGB& c, unsigned alpha)
{
    const float alphaScale = static_cast<float>(alpha) / 255.0f;
    return colorAdjustChannel(c.r, alphaScale) | (colorAdjustChannel(c.g, alphaScale) << 8) |
           (colorAdjustChannel(c.b, alphaScale) << 16) | (static_cast<std::uint32_t>(alpha) << 24);
}
