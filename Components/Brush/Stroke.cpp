/*
 * Builds a stroke's sample list: BeginStroke arms the first mark, add_point appends, and EndStroke
 * must follow the last append.
 */
#include "Stroke.h"

// A stroke's 500 samples fit the list's growth rule at 511 (16 kB less its 16-byte margin).
static_assert(sizeof(StrokePoint) == 32);

Stroke::Stroke() : m_points(ListImpl_best_new_count(kInitialRoom, sizeof(StrokePoint))) {}

int Stroke::add_point(const Point& p, float radius, float opacity, float squish, float angle)
{
    StrokePoint s;
    s.x = p.x;
    s.y = p.y;
    // An omitted value stays 0 with its bit clear, so readers test has() first; radius and opacity
    // alone give which = 3.
    if (!m_omitRadius) {
        s.radius = radius;
        s.which |= StrokePoint::eRadius;
    }
    if (!m_omitOpacity) {
        s.opacity = opacity;
        s.which |= StrokePoint::eOpacity;
    }
    if (!m_omitSquish) {
        s.squish = squish;
        s.which |= StrokePoint::eSquish;
    }
    if (!m_omitAngle) {
        s.angle = angle;
        s.which |= StrokePoint::eAngle;
    }
    if (m_beginPending) {
        s.mark = StrokePoint::eMarkFirst;
        m_beginPending = false;
    }
    m_points.append(s);
    return 1;
}

void Stroke::EndStroke()
{
    // Replaces the mark, so a one-sample stroke ends up marked last, not first.
    if (m_points.getCount() > 0)
        m_points[m_points.getCount() - 1].mark = StrokePoint::eMarkLast;
}
