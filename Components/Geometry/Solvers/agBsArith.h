#pragma once
// Exact algebra on B-splines: products (scalar times vector, dot, cross, coordinate by coordinate
// or a caller's bilinear rule), sums and differences, the reciprocal of a scalar function and the
// test for continuous first derivatives at the interior knots. Every result is a new spline the
// caller owns (next and prev null); the inputs are not changed. Rational factors are combined in
// homogeneous form and give results with rat -1.

#include "agSpline.h"

// Product kinds of ag_bs_mult_bs.
enum : int {
    AG_MULT_CALLER = 0, // the caller's rule into `dim` coordinates
    AG_MULT_SCALAR = 1, // the one-dimensional factor times the other
    AG_MULT_DOT = 2,
    AG_MULT_CROSS = 3,
    AG_MULT_COORDS = 4,
};

// The caller's product rule: the two control points, the caller's integer, the output point.
using ag_mult_rule = void (*)(const double* a, const double* b, int arg, double* out);

// The product spline of degree mA + mB, its joints at full multiplicity; null for factors that do
// not fit the kind (type 1: neither one-dimensional; 2, 4: dimensions differ; 3: not both 3-D;
// type 0: dim below 1), a null factor or a failed allocation. Two one-span Bezier factors are
// multiplied directly; their domain is kept when both share it and is [0, 1] otherwise.
ag_spline* ag_bs_mult_bs(ag_spline* a, ag_spline* b, int type, ag_mult_rule rule, int arg, int dim);
ag_spline* ag_bs_times_bs(ag_spline* a, ag_spline* b);
// A sum (type 1), difference a - b (type 2) or the caller's rule (type 0: first point, second
// point, arg, the first point as output) of splines of one dimension; null for different
// dimensions, a failed degree raising or allocation.
ag_spline* ag_bs_add_bs(ag_spline* a, ag_spline* b, int type, ag_mult_rule rule, int arg);
ag_spline* ag_bs_minus_bs(ag_spline* a, ag_spline* b);
// 1 / f as a homogeneous rational spline with f's knots; null for a dimension other than 1.
ag_spline* ag_bs_invert(ag_spline* f);
// Whether the first derivative is continuous at the interior knots from bs->node on (node0 when
// unset): 1 continuous (node restored), 0 a break (node left at it), -1 a node outside the
// domain, -2 a negative tolerance (mode 1: pi/2 or more), -3 a mode other than -1, 0, 1. Mode 1
// compares unit tangents within the angle tol; mode 0 derivatives within tol; mode -1 tests a
// rational spline's homogeneous form.
int ag_q_bs_c1(ag_spline* bs, double tol, int mode);
// The derivative spline (degree one lower; a rational spline's by the quotient rule, rat -1 with
// the square of its weight function as weights). A spline whose first derivative breaks at a knot
// gives a chain of derivative pieces linked by next and prev (not closed), the first returned.
// Null for a null spline, a failed continuity test or allocation.
ag_spline* ag_bs_der(ag_spline* bs);
