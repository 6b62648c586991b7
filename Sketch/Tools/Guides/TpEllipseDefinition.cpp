/*
 * Stores an ellipse unturned, as the points PA and PB, and applies the rotation when points come
 * in or go out. The centre, PR and PC are derived from those two, so after PA or PB moves,
 * calculateDragHandlePosition() has to run before turned results are read. The image offset
 * depends on the stored image size, so calculateEllipseOffset() has to follow getEllipseSize().
 * Snapping reads both the size and the offset.
 */
#include "TpEllipseDefinition.h"

#include "PaintManager.h"
#include "awLinearTolerance.h"

#include <cmath>

TpEllipseDefinition::TpEllipseDefinition()
    : m_pa(400.0f, 500.0f), m_pb(700.0f, 600.0f), m_centre(700.0f, 500.0f), m_pr(1000.0f, 500.0f),
      m_pc(700.0f, 400.0f), m_imageName(L"ellipse.png")
{
}

void TpEllipseDefinition::init()
{
    // A valid stored size keeps the present geometry. The rotation and the scale factors are left
    // alone either way.
    if (PaintCore.isValidSize(m_width, m_height))
        return;
    m_pa = Point(400.0f, 500.0f);
    m_pb = Point(700.0f, 600.0f);
    m_centre = Point(700.0f, 500.0f);
    m_pr = Point(1000.0f, 500.0f);
    m_pc = Point(700.0f, 400.0f);
    m_originalA = 300.0f;
    m_originalB = -100.0f;
}

TpEllipseDefinition::Point TpEllipseDefinition::turned(const Point& p, float degrees) const
{
    // Tests the stored rotation, not the argument, which works because the callers here pass plus
    // or minus m_rotation. With y up, positive degrees turn counterclockwise.
    if (m_rotation == 0.0f)
        return p;
    const float r = static_cast<float>(awLinear::toRadians(degrees));
    const float c = std::cos(r), s = std::sin(r);
    const float dx = p.x - m_centre.x, dy = p.y - m_centre.y;
    return Point(m_centre.x + dx * c - dy * s, m_centre.y + dx * s + dy * c);
}

void TpEllipseDefinition::calculateDragHandlePosition()
{
    m_centre = Point(m_pb.x, m_pa.y);
    // PR mirrors PA across the centre: 700 - 400 + 700 = 1000. PC mirrors PB, but at a distance
    // cut to whole pixels.
    m_pr = Point(m_pb.x - m_pa.x + m_pb.x, m_pa.y);
    m_pc = Point(m_pb.x, m_pa.y - std::fabs(std::trunc(m_pa.y - m_pb.y)));
}

void TpEllipseDefinition::calculateEllipseOffset()
{
    m_offset = TpManipPoint(static_cast<int>(m_pb.x) - (m_width >> 1), static_cast<int>(m_pa.y) - (m_height >> 1));
}

void TpEllipseDefinition::getBounds(int margin, Point& p1, Point& p2, Point& p3, Point& p4)
{
    calculateDragHandlePosition();
    const float m = static_cast<float>(margin);
    p1 = turned(Point(m_pb.x, m_pb.y + m), -m_rotation);
    p2 = turned(Point(m_pa.x - m, m_pa.y), -m_rotation);
    p3 = turned(Point(m_pr.x + m, m_pr.y), -m_rotation);
    p4 = turned(Point(m_pc.x, m_pc.y - m), -m_rotation);
}

void TpEllipseDefinition::calculateSnapPoint(float& x, float& y, float) const
{
    if (m_rotation != 0.0f) {
        const Point p = turned(Point(x, y), m_rotation);
        x = p.x;
        y = p.y;
    }
    const float dx = x - m_pb.x, dy = y - m_pa.y;
    const float A = std::fabs(m_pa.x - m_pb.x), B = std::fabs(m_pa.y - m_pb.y);
    double phi = 0.0;
    if (dx == 0.0f && dy == 0.0f) {
        // No direction at the centre: the end of the A axis on PA's side.
        phi = M_PI;
    } else {
        // Scaling the slope by A / B gives the ellipse's parameter angle, not the ray's own. With
        // A = 300, B = 100 and dx = dy = 100, atan(3) is about 71.6 degrees and the result (94.9,
        // 94.9), still on the ray. atan covers just the right half, so the branches below pick the
        // quadrant.
        phi = std::atan(static_cast<double>(A / B) * static_cast<double>(dy / dx));
        if (dx < 0.0f)
            phi += M_PI;
        else if (dy < 0.0f)
            phi += 2.0 * M_PI;
    }
    const double u = A * std::cos(phi), v = B * std::sin(phi);
    const float rho = static_cast<float>(awLinear::toRadians(-m_rotation));
    const float X = static_cast<float>(u * std::cos(rho) - v * std::sin(rho));
    const float Y = static_cast<float>(u * std::sin(rho) + v * std::cos(rho));
    // Half the size plus the offset gives back the centre in whole pixels, provided the offset was
    // computed from this same size.
    x = (static_cast<float>(m_width >> 1) + X) + static_cast<float>(m_offset.x);
    y = (static_cast<float>(m_height >> 1) + Y) + static_cast<float>(m_offset.y);
}

void TpEllipseDefinition::getDescriptionPoints(TpGuidePoints& points, float) const
{
    points.clear();
    const float A = std::fabs(m_pa.x - m_pb.x), B = std::fabs(m_pa.y - m_pb.y);
    const float r = static_cast<float>(awLinear::toRadians(-m_rotation));
    const float cr = std::cos(r), sr = std::sin(r);
    const float ox = static_cast<float>(m_width >> 1), oy = static_cast<float>(m_height >> 1);
    for (int t = 0; t < 361;) {
        const float a = static_cast<float>(awLinear::toRadians(static_cast<double>(t)));
        const float u = A * std::cos(a), v = B * std::sin(a);
        points.emplace_back(ox + u * cr - v * sr, oy + u * sr + v * cr);
        // Whole degrees near the axis ends, where the curve turns fastest; two elsewhere.
        const int m = t % 90;
        t += (m <= 9 || m >= 81) ? 1 : 2;
    }
}

void TpEllipseDefinition::halfExtents(int& hw, int& hh) const
{
    const float A = std::fabs(m_pa.x - m_pb.x);
    const Point q1 = turned(Point(m_pb.x + A, m_pb.y), -m_rotation);
    const Point q2 = turned(Point(m_pb.x + A, m_pa.y - std::fabs(m_pb.y - m_pa.y)), -m_rotation);
    // Both corners are equally far from the centre, so the one reaching further in y reaches less
    // far in x: it gives the height and the other the width. A 300 x 100 ellipse at 30 degrees
    // answers 309 and 236.
    if (std::fabs(q1.y - m_centre.y) > std::fabs(q2.y - m_centre.y)) {
        hw = std::abs(static_cast<int>(q2.x - m_centre.x));
        hh = std::abs(static_cast<int>(q1.y - m_centre.y));
    } else {
        hw = std::abs(static_cast<int>(q1.x - m_centre.x));
        hh = std::abs(static_cast<int>(q2.y - m_centre.y));
    }
}

void TpEllipseDefinition::getEllipseSize(int& w, int& h)
{
    int hw = 0, hh = 0;
    halfExtents(hw, hh);
    w = 2 * hw;
    h = 2 * hh;
    w += static_cast<int>(w * 0.2);
    h += static_cast<int>(h * 0.2);
    m_width = w;
    m_height = h;
}

bool TpEllipseDefinition::isValid() const
{
    int hw = 0, hh = 0;
    halfExtents(hw, hh);
    return PaintCore.isValidSize(6 * hw, 6 * hh);
}

void TpEllipseDefinition::onScale(float s)
{
    m_scaleA = s;
    // Scales from the reference distances, so s replaces the previous factor instead of
    // multiplying it. With references 300 and -100 and s = 1.5, PA.x becomes 250 and PB.y 650.
    m_pa.x = m_centre.x - m_originalA * s;
    m_pb.y = m_centre.y - s * m_originalB;
}

void TpEllipseDefinition::onNonProportionChange(float s)
{
    m_scaleB = s;
    m_pb.y = m_centre.y - s * m_originalB;
}

void TpEllipseDefinition::recordLastPointsInfo() { m_recorded = Snapshot{m_pa, m_pb, m_centre, m_rotation, m_offset}; }

void TpEllipseDefinition::recoverPointsInfo()
{
    m_pa = m_recorded.pa;
    m_pb = m_recorded.pb;
    m_centre = m_recorded.centre;
    m_rotation = m_recorded.rotation;
    m_offset = m_recorded.offset;
}
