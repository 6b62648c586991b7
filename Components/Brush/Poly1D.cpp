/*
 * Evaluates a polynomial from eight stored coefficients; set_coeff caches the degree, so trailing
 * zero coefficients cost no steps in evaluation.
 */
#include "Poly1D.h"

Poly1D::Poly1D(float c0, float c1, float c2, float c3, float c4, float c5, float c6, float c7)
    : GenericFunction(sKindId())
{
    set_coeff(c0, c1, c2, c3, c4, c5, c6, c7);
}

const GenericFunctionID& Poly1D::sKindId()
{
    // Made on first use, so that a profile built by another static initialiser gets the id too.
    static const GenericFunctionID id;
    return id;
}

void Poly1D::set_coeff(float c0, float c1, float c2, float c3, float c4, float c5, float c6, float c7)
{
    const float c[kMaxCoeffs] = {c0, c1, c2, c3, c4, c5, c6, c7};
    m_degree = -1;
    for (int i = 0; i < kMaxCoeffs; ++i) {
        m_coeffs[i] = c[i];
        if (c[i] != 0.0f) // NaN counts as non-zero
            m_degree = i;
    }
}

float Poly1D::operator()(float x) const
{
    // Degree -1 would index before the array, and at x = 0 an infinite higher coefficient would
    // turn the result into NaN.
    if (x == 0.0f || m_degree < 0)
        return m_coeffs[0];
    float v = m_coeffs[m_degree];
    // With coefficients 1, 0, 2 and x = 3, v goes 2, 6, 19.
    for (int i = m_degree - 1; i >= 0; --i)
        v = m_coeffs[i] + x * v;
    return v;
}

GenericFunction* Poly1D::copy() const { return new Poly1D(*this); }

bool Poly1D::operator==(const GenericFunction& other) const
{
    if (!sameKind(other))
        return false;
    const auto& o = static_cast<const Poly1D&>(other);
    // A NaN coefficient makes a profile unequal even to its own copy.
    for (int i = 0; i < kMaxCoeffs; ++i)
        if (!(m_coeffs[i] == o.m_coeffs[i]))
            return false;
    return true;
}
