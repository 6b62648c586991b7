#pragma once
// Point-surface distance iterations: the parameter step of the surface iterations (periodic wrap,
// then the clamp to a parameter box or to the knot domain), the perpendicular foot of a point on
// a surface and on the meeting line of two surfaces, and the signed distance to an analytic
// surface in closed form. Three-dimensional points; nothing is allocated, nothing reported
// through ag_error.

#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agTypes.h"

// The most iterations of the foot iterations.
constexpr int AG_D_PT_SRF_MAX_ITERATIONS = 17;

// uv += duv; a periodic direction (form 2) is wrapped into [u0, un] (the knots of node0 and
// noden), then each parameter is clamped to uvbox (two dimensions) when given, else to the knot
// domain widened by AG_tol_knot on each side.
void ag_set_duv(double* uv, const double* duv, const ag_mmbox* uvbox, const ag_surface* srf);

// The foot of the perpendicular from G on the surface of sd by a Newton iteration in (u, v) from
// sd's uv, confined to sd's parameter box (its aux field: a two-dimensional ag_mmbox, or null for
// the knot domain). tol > 0 stops once a step is within max(tol, AG_tol_dist); tol <= 0 polishes at
// min(|tol|, AG_tol_dist), going on while each step is shorter than half the one before. The
// number of iterations on success, sd's uv the foot with P, Pu, Pv evaluated there and Q the
// projection of G onto the last tangent plane; 0 on failure (a degenerate normal, a singular
// step, no convergence), uv then the last value reached.
int ag_d_pt_srf_it(const double* G, ag_srfdata* sd, double* Q, double tol);
// The common point of two surfaces nearest G on the line where their tangent planes meet: both
// records' uv iterated at once until Q lies within tol (AG_tol_dist for tol <= 0, polishing) of
// both surfaces. The number of iterations, or 0 (a degenerate normal, parallel tangent planes, no
// convergence). The records' points belong to the uv before the last step.
int ag_d_pt_ss_it(const double* G, ag_srfdata* sdA, ag_srfdata* sdB, double* Q, double tol);

// The signed distance from G to an analytic surface (plane, cylinder, cone, sphere, torus) in
// closed form from its cached property record, positive on the side the surface's normal points
// to; the cone is measured from its smaller end. *err 0, or 1 with the result 0 for any other kind
// of surface (a general one, a surface of revolution, or one whose record cannot be made).
double ag_d_pt_srf_spec(const double* G, ag_surface* srf, int* err);
