#pragma once
// Steady strokes: every pen sample goes through a pair of smoothing filters (Smooth), whose n
// positions per sample feed straight segments (an inner FltInterpolate2D in continuous mode).
// The first sample produces nothing; positions follow from the second on, trailing the pen.

#include "FltInterpolate2D.h"
#include "Interpolate2D.h"
#include "Smooth.h"

#include <vector>

class SmoothInterpolate2D : public Interpolate2D {
public:
    // The steady-stroke filter every smoothed path uses (the paint manager's and the brush
    // tool's own for live strokes): response, damping and positions per sample.
    static constexpr float kSteadyResponse = 0.9f;
    static constexpr float kSteadyDamping = 0.921f;
    static constexpr int kSteadySteps = 6;

    SmoothInterpolate2D(float a, float b, int n);
    ~SmoothInterpolate2D() override;

    void add_point(const Point& p) override;
    // The inner interpolator's position, fed with waiting smoothed positions as it runs dry;
    // t runs from 0 to 1 across the n smoothed sub-segments of one input segment.
    bool interpolate(float distance, Point& out, float* t) override;
    bool interpolate(Point& out, float* t) override;
    bool dir(float& dx, float& dy) override;

    // Smoothed positions not yet given to the inner interpolator.
    int waiting() const { return m_n - m_read; }

private:
    template <class Ask>
    bool pull(Point& out, float* t, Ask ask);

    Smooth m_x, m_y;
    int m_n;
    std::vector<float> m_xs, m_ys;
    int m_read;
    int m_outputCount = 0;
    float m_invN = 0.0f;
    FltInterpolate2D* m_inner; // one reference
};
