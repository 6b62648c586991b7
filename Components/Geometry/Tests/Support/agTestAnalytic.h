#pragma once
// NURBS surfaces of the analytic kinds for the projection tests and benchmarks: profiles turned
// about an axis in a given frame, and planar bilinear patches.

#include "agSurface.h"

#include <vector>

// A point of a profile in the (radius, height) half-plane, with its weight.
struct agTestProfilePoint {
    double r, z, w;
};

// A frame: origin, unit axis (the height direction) and a unit reference direction across it.
struct agTestFrame {
    double O[3] = {0, 0, 0};
    double Z[3] = {0, 0, 1};
    double X[3] = {1, 0, 0};
};

// The profile (degree mp, full knot vector pk) turned once about the frame's axis by a circle of
// arcs rational quadratic arcs. The circle runs in u and the profile in v, or the other way when
// transposed. stype is set as given, and the pole code of the profile's direction where the
// profile meets the axis (radius 0).
ag_surface* agTestRevolve(const std::vector<agTestProfilePoint>& profile, int mp, const std::vector<double>& pk,
                          int stype, const agTestFrame& frame = agTestFrame(), bool transposed = false, int arcs = 4);
// Profiles: the half circle of radius R from the south pole (degree 2, knots agTestHalfCircleKnots),
// the full tube circle of a torus (degree 2, knots agTestFullCircleKnots) and a straight segment
// (degree 1, knots {0, 1}).
std::vector<agTestProfilePoint> agTestSphereProfile(double R);
std::vector<agTestProfilePoint> agTestTorusProfile(double R, double r);
extern const std::vector<double> agTestHalfCircleKnots;
extern const std::vector<double> agTestFullCircleKnots;
// A bilinear patch on [0, 1]^2 with corners P00, P10, P01, P11 (three doubles each).
ag_surface* agTestBilinear(const double* P00, const double* P10, const double* P01, const double* P11, int stype);
