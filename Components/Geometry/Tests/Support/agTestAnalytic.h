#pragma once
// NURBS surfaces of the analytic kinds for the projection tests and benchmarks: the surfaces of
// revolution of agTestRevolve.h placed in a frame of their own, and planar bilinear patches.

#include "agSurface.h"
#include "agTestRevolve.h"

#include <vector>

// A frame: origin, unit axis (the height direction) and a unit reference direction across it.
struct agTestFrame {
    double O[3] = {0, 0, 0};
    double Z[3] = {0, 0, 1};
    double X[3] = {1, 0, 0};
};

// agTestRevolve::revolve moved into the frame (its z axis onto the frame's axis, its x axis onto
// the reference direction), with the pole code of the profile's direction set where the profile
// meets the axis (radius 0).
ag_surface* agTestTurned(const std::vector<agTestRevolve::ProfilePoint>& profile, int mp, const std::vector<double>& pk,
                         int stype, const agTestFrame& frame = agTestFrame(), bool transposed = false);
// The knots of the torus profile (four quarter arcs).
const std::vector<double>& agTestFullCircleKnots();
// A bilinear patch on [0, 1]^2 with corners P00, P10, P01, P11 (three doubles each).
ag_surface* agTestBilinear(const double* P00, const double* P10, const double* P01, const double* P11, int stype);
