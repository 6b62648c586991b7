#pragma once
// The kernel's scalar root finder: Brent's method (inverse quadratic interpolation or the secant
// step when they progress well, bisection otherwise), always keeping a bracket. Re-entrant.

// A zero of f on [a, b] (either order; f(a) and f(b) of opposite signs): a when |f(a)| is below
// AG_tol_mach (b is then never evaluated), b when |f(b)| is, else ag_zeroin2.
double ag_zeroin(double a, double b, double tol, double (*f)(double x, void* data), void* data);
// The same with the end values given. Ends when the bracket is within 2 AG_tol_mach |x| + tol / 2;
// no iteration limit.
double ag_zeroin2(double a, double b, double fa, double fb, double tol, double (*f)(double x, void* data),
                  void* data);
