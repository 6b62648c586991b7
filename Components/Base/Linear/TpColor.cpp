#include "TpColor.h"

#include <cmath>
#include <limits>

namespace {
std::uint32_t packedComponent(float component)
{
    const float scaled = component * 255.0f + 0.5f;
    if (std::isnan(scaled))
        return 0u;
    // Converting a float outside the int range is undefined; such values saturate instead of
    // wrapping, so a huge component still reads as full or empty.
    if (scaled >= 2147483648.0f)
        return 255u;
    if (scaled < -2147483648.0f)
        return 0u;
    return static_cast<std::uint32_t>(static_cast<int>(scaled)) & 0xFFu;
}
} // namespace

std::uint32_t TpColor::GetPacked(const PaintColor& colour)
{
    return packedComponent(colour.r) | packedComponent(colour.g) << 8 | packedComponent(colour.b) << 16 |
           packedComponent(colour.a) << 24;
}

std::uint32_t TpColor::GetPackedForBlender(const PaintColor& colour) { return GetPacked(colour); }
