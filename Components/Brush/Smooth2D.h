#pragma once
// A pair of smoothing filters (Smooth) over points: each point fed produces n smoothed points
// (none for the first), handed out one at a time. The paint manager smooths lasso points with
// it.

#include "Interpolate2D.h"
#include "Smooth.h"

#include <vector>

class Smooth2D {
public:
    Smooth2D(float a, float b, int n);

    // Feeds both filters; the number of points now waiting.
    int add_point(const Interpolate2D::Point& p);
    // The next waiting point; false when none waits.
    bool interpolate(Interpolate2D::Point& out);

private:
    Smooth m_x, m_y;
    int m_n;
    std::vector<float> m_xs, m_ys;
    int m_read = 0;
    int m_outputCount = 0;
};
