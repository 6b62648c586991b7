#pragma once
// Float-to-integer conversions of the dab code without undefined behaviour. Dab sizes, table
// indices and snapped values are truncations toward zero of floats that may come from a damaged
// brush record or a degenerate transform (NaN, infinities, huge values); a value outside the
// int32 range, or NaN, gives the most negative int32, which every caller's range check refuses.
// Included only inside this folder.

#include <cstdint>
#include <limits>

namespace BrushMathImpl {

// Truncation toward zero to a signed 32-bit integer.
inline std::int32_t truncToInt32(double v)
{
    // NaN fails both comparisons.
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<std::int32_t>(v);
    return std::numeric_limits<std::int32_t>::min();
}

} // namespace BrushMathImpl
