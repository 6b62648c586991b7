#pragma once
// A square convolution kernel built from three numbers: an unsharp mask (the image plus amount
// times its difference from a Gaussian blur of the given radius and sigma, so the weights sum to
// 1), the identity when amount or radius is 0, and with amount -1 the marker of the fast
// approximate Gaussian blur (FastBlurImage4/1 with the kernel's side). Owns its weight arrays
// (from awMemAllocator); one thread at a time.

#include <cstdint>

class ConvolutionKernel {
public:
    // Fixed weights are in units of 1/2048.
    static constexpr int kFixedShift = 11;
    static constexpr int kFixedOne = 1 << kFixedShift;
    // Weights at or beyond this (either sign) do not fit the fixed-point form.
    static constexpr float kFixedLimit = 15.999510765075684f;
    // The radius is cut to this, so that the side stays a sane odd number.
    static constexpr float kMaxRadius = 16383.0f;

    // Stores the parameters (a negative radius becomes 0, a sigma below 0.00001 becomes 0.00001)
    // and generates the weights. std::bad_alloc when the weights cannot be had.
    ConvolutionKernel(float amount, float radius, float sigma);
    ~ConvolutionKernel();
    ConvolutionKernel(const ConvolutionKernel&) = delete;
    ConvolutionKernel& operator=(const ConvolutionKernel&) = delete;

    // side = 2 trunc(radius) + 1; the weights row by row, then the fixed weights.
    void Generate();
    // The fixed weights: each weight rounded to the nearest 1/2048, and the centre taking what
    // the rounding gained or lost, so that they sum to exactly as many 2048ths as the weights
    // sum to (2048 for every kernel made here): a flat area then comes out unchanged. None (null)
    // when a weight is not strictly inside +-kFixedLimit or the centre leaves 16 bits.
    void makeFixed();

    const float* GetWeights() const { return m_weights; }
    const std::int16_t* GetFixedWeights() const { return m_fixedWeights; }
    int GetSide() const { return m_side; }
    bool IsReady() const { return m_ready != 0; }
    float GetAmount() const { return m_amount; }
    float GetRadius() const { return m_radius; }
    float GetSigma() const { return m_sigma; }
    // Amount -1 selects the fast blur instead of the weights.
    bool IsFastBlur() const { return m_amount == -1.0f; }

private:
    void freeWeights();
    void freeFixedWeights();

    float* m_weights = nullptr;
    std::int16_t* m_fixedWeights = nullptr;
    std::int32_t m_side = 0;
    std::uint8_t m_ready = 0;
    float m_amount;
    float m_radius;
    float m_sigma;
};
