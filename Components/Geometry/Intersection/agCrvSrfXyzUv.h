#pragma once
// The model-space image of a curve drawn in a surface's (u, v) parameter domain.

#include "agTypes.h"

struct ag_surface;
struct ag_curve;

// A new 3-D curve (the caller deletes it) following the image of crv (dimension 2, u then v) on
// srf: degree-1 one-span pieces along a parameter line are taken exactly from the surface's
// iso-curves, every other B-spline is fitted within tol. A closed input whose image ends close
// together gives a closed result. status: 0 success; 1 a fitted piece reported a problem; 2 the
// result is not closed (set last). The input is not changed; an input without B-splines gives
// the empty curve with status 2.
ag_curve* ag_crv_srf_xyz_uv(ag_surface* srf, ag_curve* crv, double tol, int* status);
