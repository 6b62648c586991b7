#pragma once
// Point-on tests of surfaces: whether a point lies on a surface within a tolerance, and its
// parameters there. The analytic kinds are answered in closed form from their cached property
// records; every other surface goes through the closest-point search and the normal projection.
// Underneath lies the parameter of a point on a chain of conic spans (the circles of a rotation).

#include "agConic.h"

// 1 and *t when X (three doubles) lies within tol of one of the n conic spans (in order, the
// first that accepts): the parameter from X's barycentric coordinates in the span's control
// triangle (refined near the span's ends), accepted when the span's point there, polished by a
// few Newton steps on the foot equation, lies within tol of X. 0 otherwise (also for n <= 0).
int ag_pt_on_bs_con(const ag_conic_sp* spans, int n, const double* X, double* t, double tol);
