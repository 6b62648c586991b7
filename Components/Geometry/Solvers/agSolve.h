#pragma once
// Small numeric solvers on plain arrays: 2 by 2, 3 by 3 and n by n linear systems, real zeros of a
// quadratic, directions solving a homogeneous quadratic, a polynomial's value and a sign with
// tolerance, and the real zeros of a polynomial on an interval (two methods). Polynomials are power
// form, coefficient k of x^k, degree n meaning n + 1 coefficients.

// a x + b y = c, d x + e y = f: 1 solved; 0 ill-conditioned (a component would reach 1e10 times
// the determinant), x then (0, 0).
int ag_slv_2x2(double* x, double a, double b, double c, double d, double e, double f);
// x0 U + x1 V + x2 W = r: 0 solved; 1 det exactly 0 (x zeros). det always written.
int ag_slv_eqn3(const double* U, const double* V, const double* W, const double* r, double* x, double* det);
// Gaussian elimination with row equilibration and partial pivoting in place (rows exchanged by
// pointer): 1 solved, 0 singular.
int ag_slv_nxn(double** rows, double* rhs, double* x, int n);
// Real zeros of a x^2 + b x + c, ascending: their number, -1 when every coefficient vanishes.
int ag_quad_zero(double a, double b, double c, double* roots);
// Unit directions (x, y) with a x^2 + b x y + c y^2 = 0 (first component not negative): their
// number, -1 when every coefficient vanishes.
int ag_slv_quad_hom_tol(double a, double b, double c, double tol, double* s1, double* s2);
double ag_horner1(const double* p, int n, double x);
int ag_sign_tol(double a, double tol);
// The zeros of the polynomial in [a, b] (each end counted only when included), ascending, into
// roots (room for n + 2): their number, -1 when the polynomial vanishes within tolerance.
// ag_ply_zero recurses on the derivative and is re-entrant; ag_ply_zero_x builds the derivative
// cascade and keeps the polynomial of its callback in process-wide variables (main thread only),
// -1 also when work space cannot be had.
int ag_ply_zero(const double* p, int n, double a, int includeA, double b, int includeB, double* roots);
int ag_ply_zero_x(const double* p, int n, double a, int includeA, double b, int includeB, double* roots);
// 1 when the polynomial has a zero within AG_tol_knot of x, else 0 (any degree).
int ag_q_ply_zero(const double* p, int n, double x);
// The callbacks handed to ag_zeroin: data {coefficients, degree}; the polynomial set up by
// ag_ply_zero_x.
struct ag_ply_data {
    const double* p;
    int n;
};
double ag_ply_zero_callback(double x, void* data);
// Calls of ag_ply_zero_callback (the root finder's evaluations in ag_ply_zero) since the last reset,
// for benchmarks.
extern long ag__ply_zero_calls;
double ply_zero_x_callback(double x, void* data);
