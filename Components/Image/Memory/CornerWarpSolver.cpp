#include "CornerWarpSolver.h"

#include "ilValueConvImpl.h"

#include <algorithm>
#include <cmath>

namespace {

double cornerCross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Below this a quadratic or a divisor counts as vanished, relative to the terms it is made of.
constexpr double kCornerTiny = 1e-12;

} // namespace

CornerWarpSolver::CornerWarpSolver(const Rect8f& quad, float srcWidth, float srcHeight, double biasU, double biasV)
    : QuadSolver(quad, srcWidth, srcHeight, biasU, biasV),
      m_corners{quad.x0, quad.y0, quad.x3, quad.y3, quad.x2, quad.y2, quad.x1, quad.y1}
{
    // Both halves of the quad without area, measured against its size: every point would map
    // onto the line, so none is mapped.
    const double area = std::fabs(cornerCross(double(quad.x1) - quad.x0, double(quad.y1) - quad.y0,
                                              double(quad.x3) - quad.x0, double(quad.y3) - quad.y0)) +
                        std::fabs(cornerCross(double(quad.x3) - quad.x2, double(quad.y3) - quad.y2,
                                              double(quad.x1) - quad.x2, double(quad.y1) - quad.y2));
    double extent = 0.0;
    for (int k = 2; k < 8; ++k)
        extent = std::max(extent, std::fabs(double(m_corners[k]) - m_corners[k % 2]));
    m_flat = !(area > 1e-6 * extent * extent);
}

bool CornerWarpSolver::getUnitUVForXY(float& x, float& y)
{
    if (m_flat)
        return false;
    // With q00 = P0, q10 = P3, q11 = P2, q01 = P1: P(u, v) = q00 + u e + v f + u v g. Crossing
    // P - q00 = u e + v f + u v g with (e + v g) removes u and leaves a quadratic in v.
    const double q00x = m_corners[0], q00y = m_corners[1];
    const double ex = m_corners[2] - q00x, ey = m_corners[3] - q00y;
    const double fx = m_corners[6] - q00x, fy = m_corners[7] - q00y;
    const double gx = q00x - m_corners[2] + m_corners[4] - m_corners[6];
    const double gy = q00y - m_corners[3] + m_corners[5] - m_corners[7];
    const double hx = double(x) - q00x, hy = double(y) - q00y;

    const double k2 = cornerCross(gx, gy, fx, fy);
    const double k1 = cornerCross(ex, ey, fx, fy) + cornerCross(hx, hy, gx, gy);
    const double k0 = cornerCross(hx, hy, ex, ey);
    const double scale = std::fabs(cornerCross(ex, ey, fx, fy)) + std::fabs(k2) + std::fabs(k1);
    if (!std::isfinite(scale) || !std::isfinite(k0) || scale == 0.0)
        return false;

    // u from v, through the larger of the two components of e + v g.
    const auto uFor = [&](double v, double& u) {
        const double dx = ex + gx * v, dy = ey + gy * v;
        if (std::fabs(dx) >= std::fabs(dy)) {
            if (!(std::fabs(dx) > kCornerTiny * (std::fabs(ex) + std::fabs(gx) + 1.0)))
                return false;
            u = (hx - fx * v) / dx;
        } else {
            u = (hy - fy * v) / dy;
        }
        return std::isfinite(u);
    };
    // How far (u, v) lies outside the unit square; 0 inside.
    const auto outside = [](double u, double v) {
        return std::max({0.0, -u, u - 1.0, -v, v - 1.0});
    };

    double u = 0.0, v = 0.0;
    if (std::fabs(k2) <= kCornerTiny * scale) {
        // Opposite sides parallel along v: the equation is linear.
        if (!(std::fabs(k1) > kCornerTiny * scale))
            return false;
        v = -k0 / k1;
        if (!uFor(v, u))
            return false;
    } else {
        const double disc = k1 * k1 - 4.0 * k0 * k2;
        if (!(disc >= 0.0))
            return false;
        const double root = std::sqrt(disc);
        double u1 = 0.0, u2 = 0.0;
        const double v1 = (-k1 - root) / (2.0 * k2), v2 = (-k1 + root) / (2.0 * k2);
        const bool ok1 = uFor(v1, u1), ok2 = uFor(v2, u2);
        if (!ok1 && !ok2)
            return false;
        // The solution inside the quad, else the one nearer to it: a point just outside an
        // edge maps just outside it, as the other sheet of the mapping lies far away.
        if (ok1 && (!ok2 || outside(u1, v1) <= outside(u2, v2))) {
            u = u1;
            v = v1;
        } else {
            u = u2;
            v = v2;
        }
    }
    x = ilValueConvImpl::roundToFloat(u);
    y = ilValueConvImpl::roundToFloat(v);
    return true;
}
