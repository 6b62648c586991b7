#pragma once
// Structural operations on B-spline surfaces that keep the shape: clamping the end knots of one
// direction, removing one interior knot, transposing u and v, splitting a bi-Bezier patch in two
// and reading the domain. Each one invalidates the boxes it affects and, where knots or points
// change, empties the sub-structure list (pre-computed and analytic records derived from them).

#include "agSurface.h"

// Clamps the u (v) knots at both ends to full multiplicity: a start value a inside the first span
// becomes the new domain start (otherwise node0's knot is made multiple), likewise the end value b
// inside the last span. Every knot left of node0 (right of noden) then refers to node0's
// (noden's) knot value. Degrees, span counts and node counts stay. Null does nothing.
void ag_srf_knmeu(double a, double b, ag_surface* srf);
void ag_srf_knmev(double a, double b, ag_surface* srf);

// Removes one occurrence of the knot of the surface's current node in direction 0 (u) or 1 (v);
// the first column (row) of the knot's run goes. measure non-zero: only answers the deviation the
// removal would cause (the largest sum of absolute differences of a row's (column's) stored point,
// weight included) and changes nothing. selector must be -1. *err: 0 done; 1 null surface or a
// selector other than -1; 2 a knot whose run touches the ends of the grid (no interior knot);
// 3 a failed allocation. Answers the deviation when measuring, else 0. After a removal the current
// node is the one above (u) or right of (v) the entry node, or node0 when that one was freed.
double ag_srf_rem_kn(ag_surface* srf, int direction, int selector, int measure, int* err);

// One row's (column's) new points for the removal of knot K[0]: K holds K[-m] .. K[m] (pointer at
// K[0]); q holds the w-double points q[-1] .. q[m] (pointer at q[-1]); out receives count points
// N[0] .. N[count - 1]. rational: the last value of a point is its weight and the coordinates are
// real (the recurrence runs on homogeneous points and converts back); homogeneous points pass
// rational 0. Answers 0, or -1 for a zero weight on the way.
int ag_rem_kn_pts(const double* K, int m, const double* q, int w, int rational, int count, double* out);

// Transposes the surface in place: u and v exchanged in every node and in the header pairs; the
// sub-structure list is emptied. Null does nothing.
void ag_srf_trns(ag_surface* srf);

// Splits a one-patch surface at x (a fraction of the domain for stype AG_BEZIER01, else a parameter
// value): second receives the part before x, srf keeps the part after it. second must be a patch
// of the same degrees (from the patch store). A surface with pre-computed patch data is split
// through its data. Interpolation runs on every stored value, so rational patches are split in
// homogeneous form (convert before and after).
void ag_Bezs_spl_u(ag_surface* srf, double x, ag_surface* second);
void ag_Bezs_spl_v(ag_surface* srf, double x, ag_surface* second);

// The u domain (node0's and noden's u knots) and the v domain.
void ag_dom_def_srf(const ag_surface* srf, double* udomain, double* vdomain);
