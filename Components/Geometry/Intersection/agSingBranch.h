#pragma once
// The branches of a surface-surface intersection at a singular point: where a surface A collapses
// one side of its domain to a point and a surface B passes through that point, the intersection
// leaves the point along those directions in which A departs from it inside B's tangent plane.
// The branch records and their destroyers are in agSurfaceIntersect.h.

#include "agSpline.h"
#include "agSurface.h"
#include "agSurfaceIntersect.h"

// The cross-side direction curve of a side of the surface (0 v = vmin, 1 u = umax, 2 v = vmax,
// 3 u = umin): a polynomial B-spline in the side parameter whose value is parallel to the surface's
// derivative across the side there (on a collapsed side, the direction in which the surface leaves
// its point). Rational surfaces whose facing weights differ give the numerator of the quotient
// rule. A new spline the caller destroys; null for a side above 3, a broken grid or a failed
// allocation.
ag_spline* ag_bs_srf_side_tan(ag_surface* srf, int side);

// The branches at A's collapsed side through which B passes at its (u, v): one record per zero of
// the side function (A's departing direction against B's unit normal), in increasing side
// parameter (where it vanishes over an interval no branch is made; an extremum within the zero
// tolerance is one double zero), the first returned (the caller frees the list with ag_db_xss_sing_pt_lst). B's
// current node must hold (u, v), as an evaluation there leaves it; A's current node is restored.
// Null without a branch (*err 0) or on failure: *err 5 when B's node does not hold (u, v), 1 when
// A is not singular on that side, 3 when B has no normal at (u, v), 2 when a side curve, its zeros
// or an evaluation of A cannot be had (nothing is left allocated).
ag_xss_sing_pt* ag_xss_at_singA(ag_surface* A, int side, ag_surface* B, double u, double v, int* err);
