/*
 * Holds a private copy of a selection's outline and derives its bounding region from it. Scaling
 * and rotating build a matrix and go through applyMatrix(), which moves the points in place and
 * then refreshes the region. clone() copies the stored region instead of recomputing it, so a
 * region set by hand survives.
 */
#include "TpSelectState.h"

#include "TpXFormMatrix.h"

#include <algorithm>
#include <cmath>

namespace {
// Truncation toward zero; a point far off (or not a number) must not make the conversion
// undefined, so the value is held within the int range first.
std::int32_t toRegionInt(float v)
{
    if (std::isnan(v))
        return 0;
    // The limit is the largest float below 2^31; the int maximum itself would round up to 2^31 and
    // overflow the cast.
    return static_cast<std::int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
}
} // namespace

void TpSelectState::setPts(const LassoPt* points, int n)
{
    // Frees the old array before copying, so the source must not be this object's own points.
    m_points.reset();
    m_count = n > 0 ? n : 0;
    if (m_count > 0) {
        m_points.reset(new LassoPt[m_count]);
        std::copy(points, points + m_count, m_points.get());
    }
}

void TpSelectState::calculateBoundingRegion()
{
    if (m_count <= 0)
        return;
    float minX = m_points[0].x, maxX = minX;
    float minY = m_points[0].y, maxY = minY;
    for (int i = 1; i < m_count; ++i) {
        minX = std::min(minX, m_points[i].x);
        maxX = std::max(maxX, m_points[i].x);
        minY = std::min(minY, m_points[i].y);
        maxY = std::max(maxY, m_points[i].y);
    }
    m_region.x = toRegionInt(minX);
    m_region.y = toRegionInt(minY);
    // The one added counts both end pixels: x from 10 to 19 gives a width of 10.
    m_region.nx = toRegionInt(maxX - minX + 1.0f);
    m_region.ny = toRegionInt(maxY - minY + 1.0f);
}

void TpSelectState::applyMatrix(const TpXFormMatrix& m)
{
    if (m_count <= 0)
        return;
    for (int i = 0; i < m_count; ++i)
        m.xFormPoint(m_points[i].x, m_points[i].y);
    calculateBoundingRegion();
}

void TpSelectState::scalePoints(float px, float py, float sx, float sy)
{
    if (sx == 1.0f && sy == 1.0f)
        return;
    applyMatrix(TpXFormMatrix::scaleMatrix(px, py, sx, sy));
}

void TpSelectState::rotatePoints(float px, float py, float degrees)
{
    if (degrees == 0.0f)
        return;
    applyMatrix(TpXFormMatrix::rotateMatrix(px, py, degrees));
}

TpSelectState* TpSelectState::clone() const
{
    auto* copy = new TpSelectState;
    copy->setPts(m_points.get(), m_count);
    copy->m_region = m_region;
    copy->m_mode = m_mode;
    copy->m_floatAfterSelect = m_floatAfterSelect;
    return copy;
}
