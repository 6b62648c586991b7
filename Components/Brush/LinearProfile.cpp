#include "LinearProfile.h"

LinearProfile::LinearProfile(int n, const float* xy) : GenericFunction(sKindId()), m_points(n, xy) {}

const GenericFunctionID& LinearProfile::sKindId()
{
    static const GenericFunctionID id;
    return id;
}

float LinearProfile::operator()(float x) const
{
    const int n = m_points.count;
    // Without points there is no last point to fall back on.
    if (n < 1)
        return 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const float x0 = m_points.x(i), x1 = m_points.x(i + 1);
        if (x0 <= x && x <= x1) {
            const float y0 = m_points.y(i), y1 = m_points.y(i + 1);
            const float width = x1 - x0;
            // A zero-width segment (repeated points of a damaged record) would divide 0 by 0.
            if (width == 0.0f)
                return y1;
            return y0 + (y1 - y0) * (x - x0) / width;
        }
    }
    return m_points.y(n - 1);
}

GenericFunction* LinearProfile::copy() const { return new LinearProfile(*this); }

bool LinearProfile::operator==(const GenericFunction& other) const
{
    return sameKind(other) && m_points == static_cast<const LinearProfile&>(other).m_points;
}
