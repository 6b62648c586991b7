/*
 * Steps dabs along a guide curve by arc length, leaving the geometry to the host's kernel
 * functions. add_point turns a pen sample into an arc length and opens a segment from the last
 * dab's position to it; the interpolate calls then move m_current along that segment, and pointAt
 * turns it into a point. pointAt also stores the curve parameter that dir needs, so dir describes
 * the last point evaluated.
 */
#include "CurveInterpolate2D.h"

#include "PntHostCallbacks.h"

#include <algorithm>
#include <cmath>

CurveInterpolate2D::CurveInterpolate2D(ag_spline* spline)
{
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    if (spline && host.ag_crv_bs)
        m_curve = host.ag_crv_bs(spline);
    m_closed = m_curve && host.ag_q_crv_clsd && host.ag_q_crv_clsd(m_curve) != 0;
}

CurveInterpolate2D::~CurveInterpolate2D()
{
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    if (m_curve && host.ag_delete) {
        ag_ob* object = curveObject();
        host.ag_delete(&object);
    }
    m_curve = nullptr;
}

ag_ob* CurveInterpolate2D::curveObject() const { return reinterpret_cast<ag_ob*>(m_curve); }

double CurveInterpolate2D::onCurve(double s) const
{
    if (m_closed && m_length > 0.0) {
        // fmod keeps the sign of s: with length 100, 230 becomes 30, and -10 stays -10 until the
        // length is added to give 90.
        double w = std::fmod(s, m_length);
        return w < 0.0 ? w + m_length : w;
    }
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds cross.
    return std::clamp(s, 0.0, std::max(m_length, 0.0));
}

bool CurveInterpolate2D::pointAt(double s, Point& out)
{
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    double point[2] = {0.0, 0.0};
    // 1 inside, 2 at the start, 3 at the end; 0 failed.
    if (!m_curve || !host.ag_crvp_fs_crv ||
        host.ag_crvp_fs_crv(m_curve, onCurve(s), 0.0, point, &m_parameter, nullptr) < 1)
        return false;
    out = Point(static_cast<float>(point[0]), static_cast<float>(point[1]));
    return true;
}

void CurveInterpolate2D::add_point(const Point& p)
{
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    if (!m_curve || !host.Ag_get_crv_length_to_pt)
        return;
    const double point[2] = {p.x, p.y};
    double s = 0.0;
    // A length that did not settle (-5, -6) is still the best there is; any other failure leaves
    // the sample unused.
    const int status = host.Ag_get_crv_length_to_pt(curveObject(), point, nullptr, &s);
    if (status != 0 && status != -5 && status != -6)
        return;
    if (m_count++ == 0) {
        // The first sample only sets the position and measures the curve; a segment needs a second
        // one.
        m_start = m_end = m_current = s;
        m_length = host.ag_len_crv ? host.ag_len_crv(m_curve, 0.0, nullptr) : 0.0;
        return;
    }
    if (s == m_current)
        return;
    // The segment starts at the last dab, not at the last sample, so distance left over from the
    // previous segment counts towards the next step. On a closed curve m_current may have run past
    // the seam and is wrapped first.
    m_start = m_closed ? onCurve(m_current) : m_current;
    m_current = m_start;
    m_end = s;
    // With length 100, going from 90 to 10 moves the end to 110, 20 forward instead of 80 back;
    // going from 10 to 90 moves it to -10. The end may thus lie outside the curve until pointAt
    // wraps it.
    if (m_closed && std::fabs(m_end - m_start) > m_length / 2.0)
        m_end += m_start > m_length / 2.0 ? m_length : -m_length;
    m_endHanded = false;
}

bool CurveInterpolate2D::interpolate(float distance, Point& out, float* t)
{
    if (m_count < 1)
        return false;
    if (!m_started) {
        m_started = true;
        if (t)
            *t = 0.0f;
        return pointAt(m_current, out);
    }
    const double span = m_end - m_start;
    const double step = span < 0.0 ? -static_cast<double>(distance) : static_cast<double>(distance);
    if (std::fabs(step) > std::fabs(span))
        return false;
    const double next = m_current + step;
    const double along = span == 0.0 ? 0.0 : (next - m_start) / span;
    // From 90 to 110 with distance 8, the dabs fall at 98 and 106; 114 gives along = 1.2 and is
    // refused. m_current then stays at 106, from which the next segment starts.
    if (along < 0.0 || along > 1.0)
        return false;
    m_current = next;
    if (t)
        *t = static_cast<float>(along);
    return pointAt(m_current, out);
}

bool CurveInterpolate2D::interpolate(Point& out, float* t)
{
    if (m_count < 2 || m_endHanded)
        return false;
    m_endHanded = true;
    m_current = m_end;
    if (t)
        *t = 1.0f;
    return pointAt(m_current, out);
}

bool CurveInterpolate2D::dir(float& dx, float& dy)
{
    const PntHostCallbacks& host = PntHostCallbacks::sGet();
    double tangent[2] = {0.0, 0.0};
    if (!m_curve || !host.Ag_evaluate_crv_tangent || host.Ag_evaluate_crv_tangent(curveObject(), m_parameter, tangent) != 0)
        return false;
    if (m_end < m_start) {
        tangent[0] = -tangent[0];
        tangent[1] = -tangent[1];
    }
    const double len = std::hypot(tangent[0], tangent[1]);
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(len > 0.0))
        return false;
    dx = static_cast<float>(tangent[0] / len);
    dy = static_cast<float>(tangent[1] / len);
    return true;
}
