#include "ilInterpKernels.h"

#include "ilValueConvImpl.h"

#include <array>

namespace {

// The cubic B-spline: (3t^3 - 6t^2 + 4) / 6 on [0, 1) and (2 - t)^3 / 6 on [1, 2), in single
// precision with 1/6 as a float, as the stored weights have always been computed.
float interpBSpline(float t)
{
    constexpr float kSixth = 0.16666667f;
    if (t < 1.0f)
        return (3.0f * t * t * t - 6.0f * t * t + 4.0f) * kSixth;
    return (((6.0f - t) * t - 12.0f) * t + 8.0f) * kSixth;
}

unsigned interpWeightByte(float w)
{
    return static_cast<unsigned>(ilValueConvImpl::truncToInt32(static_cast<double>(w) * 256.0 + 0.5));
}

std::array<std::uint32_t, 256> interpBuildBicubic()
{
    std::array<std::uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const float f = static_cast<float>(2 * i + 1) / 512.0f; // the middle of the i-th step
        unsigned w[4] = {interpWeightByte(interpBSpline(1.0f + f)), interpWeightByte(interpBSpline(f)),
                         interpWeightByte(interpBSpline(1.0f - f)), interpWeightByte(interpBSpline(2.0f - f))};
        // Rounding each weight on its own can miss 256 by one; the smaller middle weight takes
        // the difference, where it disturbs the curve least.
        const unsigned sum = (w[0] + w[1] + w[2] + w[3]) & 0xFFu;
        if (sum != 0) {
            unsigned& fix = w[1] < w[2] ? w[1] : w[2];
            fix = (fix + 256u - sum) & 0xFFu;
        }
        table[static_cast<std::size_t>(i)] = w[0] | (w[1] << 8) | (w[2] << 16) | (w[3] << 24);
    }
    return table;
}

} // namespace

const std::uint32_t* ilBicubicWeights()
{
    static const std::array<std::uint32_t, 256> table = interpBuildBicubic();
    return table.data();
}
