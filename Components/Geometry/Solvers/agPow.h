#pragma once
// Power-basis arithmetic: polynomials as coefficient arrays (c[j] of t^j, degree -1 the zero
// polynomial, its array not read) into caller arrays large enough for the result, and the dot
// product, weight polynomial and derivative of one-span power-basis splines. Nothing trims
// leading zeros; nothing allocates but ag_bs_Pow_der without a target.

#include "agSpline.h"

int ag_pow_copy(const double* P, int n, double* Q, int* degree);
int ag_pow_der(const double* P, int n, double* Q, int* degree);
// a = 0 gives degree -1 with Q untouched.
int ag_pow_aP(double a, const double* P, int n, double* Q, int* degree);
int ag_pow_PpP(const double* P, int np, const double* Q, int nq, double* R, int* degree);
int ag_pow_PmQ(const double* P, int np, const double* Q, int nq, double* R, int* degree);
int ag_pow_PQ(const double* P, int np, const double* Q, int nq, double* R, int* degree);
// A(t) . B(t) over the first dim coordinates, degree mA + mB; -1 for a null span.
int ag_pow_PdotP(const ag_spline* A, const ag_spline* B, double* R, int* degree, int dim);
// The weight polynomial of a rational span, else 1 (degree 0).
int ag_pow_wts(const ag_spline* P, double* W, int* degree);
// The derivative span (all coordinates, the weight polynomial too) into target or a new one-span
// record of degree m - 1 (a store Bezier from degree 1 up; degree 0 holds node0 alone); null for
// null, a degree below 1 or an unfit target.
ag_spline* ag_bs_Pow_der(const ag_spline* P, ag_spline* target);

// The parameters in [interval[0], interval[1]] where a one-span power-basis curve X is
// perpendicular to the direction towards P: the zeros of (X(t) - P) . X'(t), ends included, into t
// (room for 3 m + 1 values), ascending. A span of type POWER is solved in its knot interval, others
// over the interval as given. The number of zeros; -1 when the polynomial vanishes (every point is
// a foot, as at the centre of an arc) or work space cannot be had.
// A span with pre-computed data is solved by ag_prp_prc over its knot interval (room for up to
// AG_PRP_PRC_MAX values): a POWER span takes and gives knot values as above, any other maps the
// interval from [0, 1] onto its knots and its feet back.
constexpr int AG_PRP_PRC_MAX = 99;
int ag_prp_pow(const double* P, ag_spline* span, const double* interval, double* t);
