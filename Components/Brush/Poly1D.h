#pragma once
// A polynomial brush profile of degree at most 7: c0 + c1 x + ... + c7 x^7, evaluated in single
// precision by Horner's rule. The stock "airbrush" profile is one (1, 0, 1.42525, -7.01, 4.587).

#include "GenericFunction.h"

class Poly1D : public GenericFunction {
public:
    static constexpr int kMaxCoeffs = 8;

    Poly1D(float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0, float c4 = 0, float c5 = 0, float c6 = 0,
           float c7 = 0);
    Poly1D(const Poly1D& other) = default;

    // The kind's identity, shared by every Poly1D.
    static const GenericFunctionID& sKindId();

    // Replaces the coefficients and recomputes the degree.
    void set_coeff(float c0, float c1, float c2, float c3, float c4, float c5, float c6, float c7);

    using GenericFunction::operator();
    // c0 at exactly 0 and for degree -1; otherwise Horner's rule up to the degree.
    float operator()(float x) const override;
    GenericFunction* copy() const override;
    // Same kind and all eight coefficients equal.
    bool operator==(const GenericFunction& other) const override;

    float getCoeff(int i) const { return i >= 0 && i < kMaxCoeffs ? m_coeffs[i] : 0.0f; }
    // The highest index of a non-zero coefficient; -1 when all are zero.
    int getDegree() const { return m_degree; }

private:
    float m_coeffs[kMaxCoeffs];
    std::int32_t m_degree = -1;
};
