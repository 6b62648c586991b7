#include "Smooth2D.h"

#include <algorithm>

Smooth2D::Smooth2D(float a, float b, int n)
    : m_x(a, b), m_y(a, b), m_n(std::max(n, 0)), m_xs(static_cast<std::size_t>(m_n)), m_ys(static_cast<std::size_t>(m_n)),
      m_read(m_n)
{
}

int Smooth2D::add_point(const Interpolate2D::Point& p)
{
    m_outputCount = m_n;
    m_x.smooth(p.x, m_outputCount, m_xs.data());
    // The y filter makes as many as the x filter did (its own first call when that made none).
    m_y.smooth(p.y, m_outputCount, m_ys.data());
    m_read = m_n - m_outputCount;
    return m_outputCount;
}

bool Smooth2D::interpolate(Interpolate2D::Point& out)
{
    if (m_read >= m_n)
        return false;
    out = Interpolate2D::Point(m_xs[static_cast<std::size_t>(m_read)], m_ys[static_cast<std::size_t>(m_read)]);
    ++m_read;
    return true;
}
