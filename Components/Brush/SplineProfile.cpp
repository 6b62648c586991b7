#include "SplineProfile.h"

#include <cmath>

SplineProfile::SplineProfile(int n, const float* xy) : GenericFunction(sKindId()), m_points(n, xy)
{
    // binom(n, i) as the float product (i + 1)(i + 2)...n over 2 * 3 * ... * (n - i).
    const int count = m_points.count;
    for (int i = 0; i < count; ++i) {
        float num = 1.0f;
        for (int j = i + 1; j <= count; ++j)
            num *= static_cast<float>(j);
        float den = 1.0f;
        for (int j = 2; j <= count - i; ++j)
            den *= static_cast<float>(j);
        m_binomial[i] = num / den;
        // From 35 points on the factorials pass the float range (inf / inf); the profiles of
        // brush records have at most 31 points, so only direct constructions get here.
        if (!std::isfinite(m_binomial[i])) {
            double b = 1.0;
            for (int j = 1; j <= count - i; ++j)
                b = b * (i + j) / j;
            m_binomial[i] = static_cast<float>(b);
        }
    }
}

const GenericFunctionID& SplineProfile::sKindId()
{
    static const GenericFunctionID id;
    return id;
}

float SplineProfile::operator()(float x) const
{
    const int n = m_points.count;
    const float rest = 1.0f - x;
    // restPow[k] = (1 - x)^k for k <= n.
    float restPow[ProfilePointsImpl::kCapacity + 1];
    restPow[0] = 1.0f;
    for (int k = 1; k <= n; ++k)
        restPow[k] = restPow[k - 1] * rest;
    float sum = 0.0f;
    float xPow = 1.0f; // x^i
    for (int i = 0; i < n; ++i) {
        sum += m_binomial[i] * xPow * restPow[n - i] * m_points.y(i);
        xPow *= x;
    }
    return sum;
}

GenericFunction* SplineProfile::copy() const { return new SplineProfile(*this); }

bool SplineProfile::operator==(const GenericFunction& other) const
{
    return sameKind(other) && m_points == static_cast<const SplineProfile&>(other).m_points;
}
