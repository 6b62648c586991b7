/*
 * Builds the weights of a square kernel in floating point and derives a 16-bit copy for integer
 * convolution. The constructor bounds the parameters and runs Generate, which sizes the array,
 * fills it and ends in makeFixed. Both arrays take their byte count from m_side, so they must be
 * freed before the side changes, the fixed weights first. A null fixed array is a normal outcome
 * and leaves the float weights usable.
 */
#include "ConvolutionKernel.h"

#include "awMemAllocator.h"

#include <algorithm>
#include <cmath>
#include <new>

ConvolutionKernel::ConvolutionKernel(float amount, float radius, float sigma)
    : m_amount(amount), m_radius(radius < 0.0f ? 0.0f : radius), m_sigma(sigma < 0.00001f ? 0.00001f : sigma)
{
    Generate();
}

ConvolutionKernel::~ConvolutionKernel()
{
    // The fixed weights first: both sizes follow from the side, which freeWeights clears.
    freeFixedWeights();
    freeWeights();
}

void ConvolutionKernel::freeWeights()
{
    if (m_weights)
        awMemAllocator::free(m_weights, static_cast<unsigned long>(m_side) * m_side * sizeof(float));
    m_weights = nullptr;
    m_side = 0;
}

void ConvolutionKernel::freeFixedWeights()
{
    if (m_fixedWeights)
        awMemAllocator::free(m_fixedWeights, static_cast<unsigned long>(m_side) * m_side * sizeof(std::int16_t));
    m_fixedWeights = nullptr;
}

void ConvolutionKernel::Generate()
{
    // Not a number is cut to 0 as well.
    const float radius = m_radius > 0.0f ? std::min(m_radius, kMaxRadius) : 0.0f;
    const int side = 2 * static_cast<int>(radius) + 1;
    // An unchanged side reuses the array and only overwrites its values.
    if (side != m_side || !m_weights) {
        freeFixedWeights();
        freeWeights();
        const unsigned long bytes = static_cast<unsigned long>(side) * side * sizeof(float);
        m_weights = static_cast<float*>(awMemAllocator::alloc(bytes));
        if (!m_weights)
            throw std::bad_alloc();
        // Recorded only once the array exists: a failed allocation leaves null pointers and side
        // 0.
        m_side = side;
    }
    const int count = side * side;
    const int half = side / 2;
    float* centre = m_weights + half * side + half;
    if (m_amount != 0.0f && m_radius != 0.0f) {
        const float spread = m_radius * m_sigma;
        const float factor = -0.5f / (spread * spread);
        float sum = 0.0f;
        float* w = m_weights;
        for (int j = -half; j <= half; ++j) {
            for (int k = -half; k <= half; ++k, ++w) {
                const int d2 = j * j + k * k;
                // The centre is exp(0) even when the spread is so small that factor is infinite.
                *w = d2 == 0 ? 1.0f : static_cast<float>(std::exp(static_cast<double>(factor) * d2));
                sum += *w;
            }
        }
        // The scaled Gaussian sums to -amount and the centre then gains amount + 1, so the total
        // is 1: for amount 0.5, -0.5 + 1.5. Amount -1 leaves the plain normalised Gaussian.
        const float scale = -m_amount / sum;
        for (int i = 0; i < count; ++i)
            m_weights[i] = scale * m_weights[i];
        *centre = (m_amount + 1.0f) + *centre;
    } else {
        std::fill_n(m_weights, count, 0.0f);
        *centre = 1.0f;
    }
    makeFixed();
    m_ready = 1;
}

void ConvolutionKernel::makeFixed()
{
    // Dropped first, so that an early return leaves null, not the weights of an earlier kernel.
    freeFixedWeights();
    const int count = m_side * m_side;
    if (count <= 0)
        return;
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        const float w = m_weights[i];
        // Written as a negated range test so that a weight that is not a number is refused too.
        if (!(w > -kFixedLimit && w < kFixedLimit))
            return;
        total += w;
    }
    const unsigned long bytes = static_cast<unsigned long>(count) * sizeof(std::int16_t);
    auto* fixed = static_cast<std::int16_t*>(awMemAllocator::alloc(bytes));
    if (!fixed)
        return; // the filters fall back to floating point
    long sum = 0;
    for (int i = 0; i < count; ++i) {
        fixed[i] = static_cast<std::int16_t>(std::lround(static_cast<double>(m_weights[i]) * kFixedOne));
        sum += fixed[i];
    }
    const int half = m_side / 2;
    // Nine weights near 1/9 round to 228 each, 2052 in all, so the centre gives back 4 and becomes
    // 224.
    const long centre = fixed[half * m_side + half] + (std::lround(total * kFixedOne) - sum);
    if (centre < INT16_MIN || centre > INT16_MAX) {
        awMemAllocator::free(fixed, bytes);
        return;
    }
    fixed[half * m_side + half] = static_cast<std::int16_t>(centre);
    m_fixedWeights = fixed;
}
