#pragma once
// Ray distances and the singular points of surfaces: the distance of a point from a line, the
// tangent directions of the intersection of two touching surfaces, and whether a parameter point
// lies on a collapsed (pole) edge.

#include "agSurface.h"
#include "agSurfacePoint.h"
#include "agTypes.h"

// The distance from X to the line A + s D (D unit).
double ag_dist_pt_to_ray(const double* X, const double* A, const double* D, int dim);
// The tangent directions at a point where two surfaces touch, from the difference of their
// second derivatives over a frame (n, e2, e1) of A's normal (SA, SB: grids with second partials):
// 2 two unit directions, 1 one (d2 = d1; two within AG_tol_ortho give their midpoint), 0 when a
// direction cannot be made unit (*err set) or there is no real one, -1 when the second-order
// difference vanishes (d1 = d2 = 0).
int ag_dir_xsrf_tan(ag_spoint* SA, ag_spoint* SB, double* d1, double* d2, int* err);
// 1 when (u, v) lies on an edge the pole codes collapse, else 0. Without pole codes the flags are
// not touched; otherwise flags (bottom v = v0, right u = un, top v = vn, left u = u0; may be null)
// are set for the collapsed edges the point lies on, a closed direction also setting the opposite
// edge.
int ag_q_srf_singular_pt(const ag_surface* srf, const double* uv, int* flags);
