#pragma once
// The control polygons of the three stock French curves: closed, planar cubic B-splines in the
// kernel's real rational form (x, y and the weight 1 per row), centred near the origin, each
// starting and ending with the same row with the first and last legs in one direction. The
// tables are written by tools/make_french_curve_tables.py. Also the curves' outlines sampled
// through the geometry kernel, which the template pictures are drawn from. Any thread for the
// tables; the outline uses the kernel (main thread).

#include <vector>

namespace TpFrenchCurveTables {
extern const double kCurve1[65 * 3];
extern const double kCurve2[59 * 3];
extern const double kCurve3[92 * 3];

struct Stock {
    const double* rows; // x, y, w per control point
    int count;          // control points
    float defaultScale; // the scale at which the curve is 608.83 pixels high
    const wchar_t* imageName;
};
// index 0, 1 or 2.
const Stock& stock(int index);

// The closed outline of stock curve index as samples points (x, y pairs), in the curve's own
// units; empty when the kernel could not build it.
std::vector<double> outline(int index, int samples);
} // namespace TpFrenchCurveTables
