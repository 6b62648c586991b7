#include "PerspWarpSolver.h"

#include <algorithm>
#include <cmath>

void PerspectiveWarpSolver::init()
{
    const Rect8f& q = m_quad;
    const float sumX = q.x0 - q.x1 + q.x2 - q.x3, sumY = q.y0 - q.y1 + q.y2 - q.y3;
    float a, b, d, e, g, h;
    if (sumX != 0.0f || sumY != 0.0f) {
        const float den = (q.x3 - q.x2) * (q.y1 - q.y2) - (q.y3 - q.y2) * (q.x1 - q.x2);
        g = ((q.x3 - q.x2) * sumY - (q.y3 - q.y2) * sumX) / den;
        h = ((q.y1 - q.y2) * sumX - (q.x1 - q.x2) * sumY) / den;
        a = q.x1 - q.x0 + g * q.x1;
        b = q.x3 - q.x0 + h * q.x3;
        d = q.y1 - q.y0 + g * q.y1;
        e = q.y3 - q.y0 + h * q.y3;
    } else {
        g = h = 0.0f;
        a = q.x2 - q.x3;
        b = q.x3 - q.x0;
        d = q.y2 - q.y3;
        e = q.y3 - q.y0;
    }
    const float c = q.x0, f = q.y0;
    m_k[0] = d - f * g;
    m_k[1] = f * h - e;
    m_k[2] = g * e - d * h;
    m_k[3] = c * g - a;
    m_k[4] = b - c * h;
    m_k[5] = h * a - g * b;
    m_k[6] = f * a - c * d;
    m_k[7] = c * e - f * b;
    m_k[8] = d * b - a * e;

    // The mapping's determinant is (1 + g)(1 + h) times the cross product of P1 - P0 and
    // P3 - P0: it vanishes when the corners collapse onto a point or a line (or P0, P1 and P3
    // line up), and then w is 0 wherever it is not undefined. Forcing such a w away from 0
    // would send the whole buffer to one source pixel, row or column, so the mapping is
    // refused instead. Measured against the quad's size, so sub-pixel rounding of a flat quad
    // counts as flat.
    const double ux = double(q.x1) - q.x0, uy = double(q.y1) - q.y0, vx = double(q.x3) - q.x0, vy = double(q.y3) - q.y0;
    const double cross = ux * vy - uy * vx;
    const double extent = std::max({std::fabs(ux), std::fabs(uy), std::fabs(vx), std::fabs(vy),
                                    std::fabs(double(q.x2) - q.x0), std::fabs(double(q.y2) - q.y0)});
    const double perspective = (1.0 + g) * (1.0 + h);
    bool finite = std::isfinite(perspective) && std::isfinite(cross);
    for (const float k : m_k)
        finite = finite && std::isfinite(k);
    m_singular = !finite || !(std::fabs(cross) > 1e-6 * extent * extent) || !(std::fabs(perspective) > 1e-6);
}

bool PerspectiveWarpSolver::getUnitUVForXY(float& x, float& y)
{
    if (m_singular)
        return false;
    float w = m_k[2] * x + m_k[5] * y + m_k[8];
    // The horizon of the mapping: points on it have no image, those near it a huge one.
    if (static_cast<double>(w) > -0.0001 && static_cast<double>(w) < 0.0001)
        w = w >= 0.0f ? 0.0001f : -0.0001f;
    float u = (m_k[0] * x + m_k[3] * y + m_k[6]) / w;
    float v = (m_k[1] * x + m_k[4] * y + m_k[7]) / w;
    if (u > m_srcWidth || u < -0.5f * m_srcWidth)
        u = m_srcWidth + 1.0f;
    if (v > m_srcHeight || v < -0.5f * m_srcHeight)
        v = m_srcHeight + 1.0f;
    x = u;
    y = v;
    return true;
}
