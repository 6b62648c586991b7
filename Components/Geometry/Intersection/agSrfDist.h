#pragma once
// Point-surface distance iterations: the parameter step of the surface iterations (periodic wrap,
// then the clamp to a parameter box or to the knot domain), the perpendicular foot of a point on
// a surface and on the meeting line of two surfaces, and the signed distance to an analytic
// surface in closed form. Three-dimensional points; nothing is allocated, nothing reported
// through ag_error.

#include "agSurface.h"
#include "agTypes.h"

// The most iterations of the foot iterations.
constexpr int AG_D_PT_SRF_MAX_ITERATIONS = 17;

// uv += duv; a periodic direction (form 2) is wrapped into [u0, un] (the knots of node0 and
// noden), then each parameter is clamped to uvbox (two dimensions) when given, else to the knot
// domain widened by AG_tol_knot on each side.
void ag_set_duv(double* uv, const double* duv, const ag_mmbox* uvbox, const ag_surface* srf);

// The signed distance from G to an analytic surface (plane, cylinder, cone, sphere, torus) in
// closed form from its cached property record, positive on the side the surface's normal points
// to; the cone is measured from its smaller end. *err 0, or 1 with the result 0 for any other kind
// of surface (a general one, a surface of revolution, or one whose record cannot be made).
double ag_d_pt_srf_spec(const double* G, ag_surface* srf, int* err);
