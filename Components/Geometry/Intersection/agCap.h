#pragma once
// Capsules around pieces of Bezier curves: a segment from start along the unit dir for length,
// with a radius, and a cone value bounding how far the piece's tangents turn from the axis (0 for a
// straight piece, 1 - cos^2 of the largest turn for a monotone piece, 3.0 for a piece that doubles
// back along its axis). Subdivision intersections throw far pieces away with them.
//
// Caps serve curves of dimension 1 to 3; the coordinates past dim are kept 0.

#include "agSpline.h"

struct ag_cap {
    double start[3];
    double dir[3];
    double length;
    double radius;
    double cone;
};

// A new cap (a point cap at the origin); null when allocation fails.
ag_cap* ag_bld_cap();
// Frees *cap when present and clears the pointer.
void ag_db_cap(ag_cap** cap);
// Copies radius, length, cone and dim coordinates of start and dir into target, allocated when
// null; null when that allocation fails.
ag_cap* ag_cap_copy(const ag_cap* source, ag_cap* target, int dim);

// ag_Bez_caps statuses.
enum : int {
    AG_CAPS_PRC_FAILED = 1, // the pre-computed data could not cap a piece (error 5010, 1)
    AG_CAPS_WEIGHT = 2,     // a piece has a weight below AG_tol_mach10 (error 5010, 2)
    AG_CAPS_BAD_CURVE = 3,  // no chain, a dimension outside 1 to 3, a degree past the builders'
};

// The caps of the count pieces of the one-span Bezier bs between params[0] < params[1] < ... <
// params[count] (in bs's parameter; [0, 1] for AG_BEZIER01) into the existing records caps[0 ..
// count - 1]. A curve with pre-computed data asks them piece by piece. The status is cleared on
// entry; a failure calls ag_error (5010, module 904, level 2) for statuses 1 and 2 and keeps the
// caps written before it. Always 0.
int ag_Bez_caps(ag_spline* bs, int count, const double* params, ag_cap** caps, int* status);

// 1 when P lies within radius + tol of the cap's segment (behind start: of start, beyond the end:
// of the end), else 0.
int ag_q_pt_on_cap(const ag_cap* cap, const double* P, double tol, int dim);
// The distance of the two capsules (of their segments less both radii), 0 when they overlap.
double ag_d_cap2(const ag_cap* a, const ag_cap* b, int dim);
