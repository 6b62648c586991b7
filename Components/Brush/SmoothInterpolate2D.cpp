/*
 * Chains two stages: add_point fills one batch of filtered x and y positions, and both interpolate
 * forms draw on it through pull, which hands the inner interpolator one position at a time. m_read
 * is the shared cursor, and a new sample resets it, so positions not yet pulled are overwritten.
 */
#include "SmoothInterpolate2D.h"

#include <algorithm>

SmoothInterpolate2D::SmoothInterpolate2D(float a, float b, int n)
    : m_x(a, b), m_y(a, b), m_n(std::max(n, 0)), m_xs(static_cast<std::size_t>(m_n)),
      m_ys(static_cast<std::size_t>(m_n)), m_read(m_n), m_inner(new FltInterpolate2D(true))
{
    m_inner->ref();
}

SmoothInterpolate2D::~SmoothInterpolate2D() { m_inner->unref(); }

void SmoothInterpolate2D::add_point(const Point& p)
{
    // The first sample leaves the count at 0, so it is restored here before the next one.
    if (m_outputCount != m_n) {
        m_outputCount = m_n;
        m_invN = m_n > 0 ? 1.0f / static_cast<float>(m_n) : 0.0f;
    }
    m_x.smooth(p.x, m_outputCount, m_xs.data());
    m_y.smooth(p.y, m_outputCount, m_ys.data());
    m_read = m_n - m_outputCount;
}

template <class Ask>
bool SmoothInterpolate2D::pull(Point& out, float* t, Ask ask)
{
    for (;;) {
        float innerT = 0.0f;
        if (ask(out, &innerT)) {
            // m_read is already past the current sub-segment: with n = 6, m_read = 3 and innerT =
            // 0.5, t is 2.5 / 6. Right after add_point m_read can be 0, and the clamp stops a
            // negative t.
            if (t)
                *t = std::max(0.0f, (static_cast<float>(m_read - 1) + innerT) * m_invN);
            return true;
        }
        if (m_read >= m_n)
            return false;
        m_inner->add_point(Point(m_xs[static_cast<std::size_t>(m_read)], m_ys[static_cast<std::size_t>(m_read)]));
        ++m_read;
    }
}

bool SmoothInterpolate2D::interpolate(float distance, Point& out, float* t)
{
    return pull(out, t, [&](Point& o, float* it) { return m_inner->interpolate(distance, o, it); });
}

bool SmoothInterpolate2D::interpolate(Point& out, float* t)
{
    return pull(out, t, [&](Point& o, float* it) { return m_inner->interpolate(o, it); });
}

bool SmoothInterpolate2D::dir(float& dx, float& dy) { return m_inner->dir(dx, dy); }
