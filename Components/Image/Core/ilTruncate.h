#pragma once
// Float-to-integer truncation with the results of the x86 truncating conversion instructions,
// written without undefined behaviour: a value outside the target range, or NaN, gives the
// "integer indefinite" value (the most negative integer), which every caller's range check
// refuses (1.9 -> 1, -1.9 -> -1, 3e9 -> INT32_MIN, NaN -> INT32_MIN). For every component that
// turns floats from brushes, transforms or files into sizes and indices.

#include <cstdint>
#include <limits>

namespace il {

// Truncation toward zero to a signed 32-bit integer.
inline std::int32_t truncToInt32(double v)
{
    // Every double strictly between these two bounds truncates into the int32 range; NaN fails
    // both comparisons.
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<std::int32_t>(v);
    return std::numeric_limits<std::int32_t>::min();
}

// Truncation toward zero to a signed 64-bit integer.
inline std::int64_t truncToInt64(double v)
{
    // -2^63 is exact in a double; the next double above 2^63 - 1 is 2^63.
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0)
        return static_cast<std::int64_t>(v);
    return std::numeric_limits<std::int64_t>::min();
}

} // namespace il
