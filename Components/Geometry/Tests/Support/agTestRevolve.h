#pragma once
// Surfaces of revolution about the z axis for the analytic recognition tests and benchmarks:
// a profile in the (radius, height) half-plane turned by a full circle of rational quadratic arcs.

#include "agSurface.h"

#include <vector>

namespace agTestRevolve {

// A point of a profile with its weight.
struct ProfilePoint {
    double r, z, w;
};

// A full circle of k rational quadratic arcs in the plane: control points (cos, sin) scaled to
// the arc's corner, weights cos of the half sweep at the corners; knots 0,0,1,1,..,k,k.
struct UnitCircle {
    std::vector<double> x, y, w, knots;
    explicit UnitCircle(int k);
};

// The surface of the profile (degree mp, knots pk as agTestMakeSurface takes them) turned by a
// circle of k arcs, declared stype. Circles in u and the profile in v; transposed: the profile in
// u and the circles in v. Points in real form with weights (the circle's direction rational, the
// profile's when a profile weight is not 1). Null when building fails.
ag_surface* revolve(const std::vector<ProfilePoint>& profile, int mp, const std::vector<double>& pk, int stype,
                    bool transposed = false, int k = 4);

// Knots of a straight profile and of a profile of two quarter arcs.
extern const std::vector<double> kLine;
extern const std::vector<double> kHalfCircle;
// sqrt(1/2), the corner weight of a quarter arc.
extern const double kS;

// The half circle of radius R from the south pole to the north pole (two quarter arcs).
std::vector<ProfilePoint> sphereProfile(double R);
// The full tube circle of radius r about (R, 0) (four quarter arcs, knots UnitCircle(4).knots).
std::vector<ProfilePoint> torusProfile(double R, double r);

} // namespace agTestRevolve
