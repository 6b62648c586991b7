#pragma once
// Float-to-integer conversions of the layer code. Positions, sizes and offsets come from
// transforms, pivots and user drags as floats; each conversion clamps into the int range first
// (NaN counts as 0), so a wild value saturates instead of being undefined or wrapping into a
// small, plausible position.

#include <cmath>
#include <cstdint>

namespace PaintCoreMath {

// Truncation toward zero.
inline int truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(v);
}

// The nearest integer, halves away from zero (v > 0: trunc(v + 0.5), else -trunc(0.5 - v)).
inline int roundHalfAway(double v)
{
    return v > 0.0 ? truncToInt(v + 0.5) : -truncToInt(0.5 - v);
}

// The largest integer not above v.
inline int floorToInt(double v) { return truncToInt(std::floor(v)); }
// The smallest integer not below v.
inline int ceilToInt(double v) { return truncToInt(std::ceil(v)); }

} // namespace PaintCoreMath
