#pragma once
// Curves and surfaces of the curve-surface intersection tests and benchmarks, built exactly from
// the polar forms of their polynomials (no fitting error).

#include "agSpline.h"
#include "agSurface.h"

// The cubic f(x) = (x - 0.23)(x - 0.52)(x - 0.81) with its three zeros.
double agTestCubicF(double x);
// The bicubic graph (u, v, 10 v f(u)) on [0, 1]^2 with spans x spans patches (stype general).
ag_surface* agTestCubicGraphSurface(int spans = 6);
// A curve of one cubic of the given spans on [0, 1]: (t, y, a f(t)); null when building fails.
ag_curve* agTestCubicGraphCurve(int spans = 20, double y = 0.45, double a = 2.0);
// The plane z = 0 over [-1, 1]^2 as one bicubic patch on [0, 1]^2, declared general (stype 0).
ag_surface* agTestBicubicPlane();
// A curve of one degree-1 span on [0, 1] from P0 to P1 (3-D).
ag_curve* agTestSegmentCurve(const double* P0, const double* P1);
// A curve of one cubic spline of the given spans on [0, 1] whose coordinates are the cubic
// polynomials c[0] + c[1] t + c[2] t^2 + c[3] t^3 of x, y and z.
ag_curve* agTestCubicPolyCurve(int spans, const double* x, const double* y, const double* z);
// A curve of one cubic spline on [0, 1] with the given spans through the 3-D control points
// (spans + 3 of them).
ag_curve* agTestCubicCurve(int spans, const double* points);
