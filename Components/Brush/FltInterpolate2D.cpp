/*
 * Places dabs at even spacing along the straight lines between pen samples. add_point sets up a
 * segment, and the interpolate calls walk it while m_remaining counts down. In continuous mode
 * segments join sample to sample and carry the unwalked distance over; otherwise each starts at
 * the last dab.
 */
#include "FltInterpolate2D.h"

#include <algorithm>
#include <cmath>

FltInterpolate2D::FltInterpolate2D(bool continuous) : m_continuous(continuous) {}

void FltInterpolate2D::add_point(const Point& p)
{
    if (m_count++ == 0) {
        m_endX = m_curX = p.x;
        m_endY = m_curY = p.y;
        return;
    }
    if (m_continuous) {
        m_carry = m_remaining;
        m_curX = m_endX;
        m_curY = m_endY;
    }
    m_startX = m_curX;
    m_startY = m_curY;
    m_endX = p.x;
    m_endY = p.y;
    const float dx = m_endX - m_startX, dy = m_endY - m_startY;
    m_length = std::sqrt(dx * dx + dy * dy);
    if (m_length > 0.0f) {
        m_invLength = 1.0f / m_length;
        m_dirX = dx * m_invLength;
        m_dirY = dy * m_invLength;
    } else {
        // A repeated point has no direction; zeros avoid a division by zero.
        m_invLength = m_dirX = m_dirY = 0.0f;
    }
    if (m_continuous) {
        // The position is moved back by the carry along the new direction, so the next step covers
        // it. With carry 4, length 20 and distance 10, the dab lands 6 past the corner, 14 remain
        // and t = 1 - 14 / 20 = 0.3.
        m_curX -= m_carry * m_dirX;
        m_curY -= m_carry * m_dirY;
        m_remaining = m_length + m_carry;
    } else {
        m_remaining = m_length;
    }
}

bool FltInterpolate2D::interpolate(float distance, Point& out, float* t)
{
    if (m_count < 2)
        return false;
    if (m_first) {
        m_first = false;
    } else {
        if (distance > m_remaining)
            return false;
        // The step is at least the carry, so no dab lands before the segment's start.
        const float step = std::max(m_carry, distance);
        m_carry = 0.0f;
        m_curX += step * m_dirX;
        m_curY += step * m_dirY;
        m_remaining -= step;
    }
    out = Point(m_curX, m_curY);
    if (t)
        *t = m_length > 0.0f ? 1.0f - m_remaining * m_invLength : 0.0f;
    return true;
}

bool FltInterpolate2D::interpolate(Point& out, float* t)
{
    if (m_count < 2)
        return false;
    if (m_first) {
        m_first = false;
        out = Point(m_curX, m_curY);
        if (t)
            *t = 0.0f;
        return true;
    }
    if (m_remaining <= 0.0f)
        return false;
    m_curX = m_endX;
    m_curY = m_endY;
    // With nothing remaining, a repeated call returns false and the next continuous segment starts
    // without a carry.
    m_remaining = 0.0f;
    out = Point(m_curX, m_curY);
    if (t)
        *t = 1.0f;
    return true;
}

bool FltInterpolate2D::dir(float& dx, float& dy)
{
    if (m_count < 2 || m_length == 0.0f)
        return false;
    dx = m_dirX;
    dy = m_dirY;
    return true;
}
