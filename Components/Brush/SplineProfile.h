#pragma once
// A Bezier-like brush profile: the Bernstein polynomial of degree n whose control values are the
// points' y values and an implicit last value 0, so it runs from y0 at the centre to 0 at the
// rim. The points' x values take no part in the value, only in equality. The stock
// "gaussAirbrush" profile is one.

#include "GenericFunction.h"
#include "ProfilePointsImpl.h"

class SplineProfile : public GenericFunction {
public:
    // Copies n points (x0, y0, x1, y1, ...; at most 60, a negative count keeps none) and
    // computes the binomial coefficients.
    SplineProfile(int n, const float* xy);
    SplineProfile(const SplineProfile& other) = default;

    static const GenericFunctionID& sKindId();

    using GenericFunction::operator();
    // The sum over i < n of binom(n, i) x^i (1 - x)^(n - i) y_i, in single precision; 0 without
    // points.
    float operator()(float x) const override;
    GenericFunction* copy() const override;
    // Same kind, count and points.
    bool operator==(const GenericFunction& other) const override;

    int getCount() const { return m_points.count; }
    float getBinomial(int i) const { return m_binomial[i]; }

private:
    ProfilePointsImpl m_points;
    float m_binomial[ProfilePointsImpl::kCapacity] = {};
};
