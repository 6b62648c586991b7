#pragma once
// Float-to-integer and double-to-float conversions with the results of the x86 truncating
// conversion instructions, written without undefined behaviour: a value outside the target
// range, or NaN, gives the "integer indefinite" value (the most negative integer), and a double
// beyond the float range rounds to the largest float or to infinity as IEEE round-to-nearest
// does. Pixel values depend on these exact results (1.9 -> 1, -1.9 -> -1, 3e9 -> INT32_MIN).
// Included only inside the image library.

#include "ilTruncate.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ilValueConvImpl {

// Truncations toward zero (see ilTruncate.h).
using il::truncToInt32;
using il::truncToInt64;

// Round to nearest float, overflowing to infinity like the hardware conversion.
inline float roundToFloat(double v)
{
    constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
    // Halfway between FLT_MAX and 2^128: from here on the rounded value is infinity (the tie
    // goes to the even significand, which is infinity's).
    constexpr double kOverflowFrom = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (std::isnan(v))
        return std::copysign(std::numeric_limits<float>::quiet_NaN(), static_cast<float>(std::signbit(v) ? -1 : 1));
    const double a = std::fabs(v);
    if (a > kFloatMax) {
        const float r = a >= kOverflowFrom ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
        return v < 0 ? -r : r;
    }
    return static_cast<float>(v);
}

} // namespace ilValueConvImpl
