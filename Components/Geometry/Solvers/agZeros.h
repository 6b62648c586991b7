#pragma once
// Zeros of one-dimensional B-spline functions (the first coordinate of the control points, over
// the weight when rational): isolated zeros with the function's sign on each side and their
// order of tangency, and the intervals on which the function is zero within a tolerance. The
// spans whose coefficients keep one sign are passed over; the rest are converted to Bezier form
// and their roots isolated through the roots of the derivative.

#include "agSpline.h"

// One zero record of a list in increasing t. tangency: 0 simple, 1 the first derivative also
// vanishes, 2 the first two (interval ends carry 2). signBefore and signAfter: 1 or -1, -99 when
// it cannot be told, 0 for interval ends. position: -2 the domain start, -1 the start knot of an
// interior span, 0 inside a span, 1 the end knot of an interior span, 2 the domain end. isolated:
// 1 an isolated zero; 0 a record opening (position -2 or -1) or closing (1 or 2) a zero interval.
struct ag_bspt {
    double t;
    ag_bspt* next;
    ag_bspt* prev;
    int tangency;
    int signBefore;
    int signAfter;
    int position;
    int isolated;
};

// The head of the zero list of a one-dimensional spline (null for none or a null spline), the
// tolerance sqrt(AG_tol_mach) times the larger of 1 and the spline's height. A failed allocation
// also answers null, with *error (when given; set to 0 first) 1: a search that could not be made
// is never read as one that found no zero.
ag_bspt* ag_zeros_bs(ag_spline* bs, int* error = nullptr);
// The same with the tolerance on the function's value given.
ag_bspt* ag_zeros_bs_tol(ag_spline* bs, double tol, int* error = nullptr);
// Frees the list holding *list (any record of it) and clears the pointer: 1 for an empty list,
// else 0.
int ag_db_bspt(ag_bspt** list);
// The roots in [0, 1] of the Bezier polynomial c[0] .. c[n] into roots (room for n + 1),
// increasing; their number (-1 when work space cannot be had).
int ag_Bez_roots(const double* c, int n, double* roots);
// The iteration limit of the root polish: max(60, ceil(|ln(AG_tol_mach / 2) / ln 2|) + 10).
int ag_Bez_root_step_limit();
