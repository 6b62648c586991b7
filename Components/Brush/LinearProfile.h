#pragma once
// A piecewise linear brush profile through up to 60 points. The stock "buzz" profiles (ring
// patterns) are of this kind.

#include "GenericFunction.h"
#include "ProfilePointsImpl.h"

class LinearProfile : public GenericFunction {
public:
    // Copies n points (x0, y0, x1, y1, ...; at most 60, a negative count keeps none).
    LinearProfile(int n, const float* xy);
    LinearProfile(const LinearProfile& other) = default;

    static const GenericFunctionID& sKindId();

    using GenericFunction::operator();
    // The first segment i with x_i <= x <= x_(i+1) interpolates between y_i and y_(i+1); a
    // segment of zero width gives its end value y_(i+1). When no segment holds x, the last
    // point's y. Without points (a damaged custom record), 0 everywhere.
    float operator()(float x) const override;
    GenericFunction* copy() const override;
    // Same kind, count and points.
    bool operator==(const GenericFunction& other) const override;

    int getCount() const { return m_points.count; }

private:
    ProfilePointsImpl m_points;
};
