#pragma once
// Strokes that follow a guide: positions are arc lengths along a curve the geometry kernel wraps
// round the guide's spline (made, measured and evaluated through the host table, slots 42 to 49). Each pen sample moves to the arc length of the curve point nearest to it; dabs step
// along the curve between those. On a closed curve a segment takes the shorter way across the
// seam. Without the kernel slots (or a curve) the interpolator gives no positions.

#include "Interpolate2D.h"

#include <cstdint>

struct ag_curve;
struct ag_ob;
struct ag_spline;

class CurveInterpolate2D : public Interpolate2D {
public:
    // The kernel wraps spline in a curve, which owns it from then on (a fresh spline per
    // interpolator), and tells whether it is closed.
    explicit CurveInterpolate2D(ag_spline* spline);
    // Deletes the curve, and with it the spline, through the kernel.
    ~CurveInterpolate2D() override;

    void add_point(const Point& p) override;
    // The first call hands out the point at the current position (t = 0); then steps of
    // distance along the segment, backwards when it runs backwards, while they stay inside it.
    bool interpolate(float distance, Point& out, float* t) override;
    // The segment's end (t = 1), once per segment.
    bool interpolate(Point& out, float* t) override;
    // The curve's tangent at the last point, reversed for a backward segment, of unit length.
    bool dir(float& dx, float& dy) override;

    bool hasCurve() const { return m_curve != nullptr; }
    bool closed() const { return m_closed; }
    double length() const { return m_length; }
    double segmentStart() const { return m_start; }
    double segmentEnd() const { return m_end; }
    double position() const { return m_current; }

private:
    // s brought onto the curve: wrapped into [0, length) when closed, else clamped.
    double onCurve(double s) const;
    bool pointAt(double s, Point& out);
    ag_ob* curveObject() const;

    std::int32_t m_count = 0;
    double m_start = 0.0, m_end = 0.0, m_current = 0.0;
    double m_parameter = 0.0; // of the last point evaluated
    double m_length = 0.0;
    ag_curve* m_curve = nullptr;
    bool m_started = false;
    bool m_closed = false;
    bool m_endHanded = false;
};
