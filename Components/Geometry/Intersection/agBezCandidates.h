#pragma once
// Closed-form candidate finders for one Bezier span (an ag_spline of one span, degree at most
// AG_SPLINE_MAX_DEGREE, dimension 1 to 3 with the missing coordinates 0, polynomial or rational in
// either form) against a line, a circle and a sphere: each turns the question into polynomials in
// power basis on [0, 1] and writes the span's parameters (its knot interval) where it meets the
// object or where its distance from it is stationary. The callers evaluate the candidates and keep
// those within their tolerance. Every finder writes at most the capacity it is given; a capacity of
// ag_x_Bez_room(span) holds every parameter any of them can find. A span above degree 32, of a
// dimension above 3 or without its chain is refused (0 written). The end rule asks ag_q_ply_zero,
// whose finder keeps process-wide state: the sphere finder and what calls it are for one thread.

#include "agSpline.h"

// Parameters any finder below may write for this span (0 for a refused span).
int ag_x_Bez_room(const ag_spline* Bez);

// The span against the line through P along D (3 doubles each, D of any length): the zeros of the
// squared distance from the line, then those of its derivative. Their number; -1 when the span lies
// on the line (the squared distance's coefficients sum to at most AG_tol_dist) or keeps a constant
// distance from it.
int ag_x_Bez_line_eps1(ag_spline* Bez, const double* P, const double* D, double* roots, int capacity);
// The span against the circle of centre Z, unit normal N (3 doubles each) and radius r: the zeros of
// (|X - Z|^2 - r^2)^2 + 4 r^2 ((X - Z) . N)^2, then those of its derivative. Their number; -1 when
// the span lies on the circle.
int ag_x_Bez_carc_eps1(ag_spline* Bez, const double* Z, const double* N, double r, double* roots, int capacity);
// The span against the sphere of centre Z (the span's dimension) and radius rho: A the parameters
// where it meets the sphere, B those where its distance from Z is stationary, each with the end
// rule of ag_ply_zero_corr_x; a count is -1 when its polynomial vanishes (the span lies on the
// sphere). Radius 0: A where the span passes through Z, B its distance extrema from Z. Both lists
// take the one capacity; a refused span gives counts 0.
void ag_x_Bez_isph_eps(ag_spline* Bez, const double* Z, double rho, double* A, int* nA, double* B, int* nB,
                       int capacity);

// The end rule of the finders: when *count > 0 the first root is dropped when it is exactly a and
// F has no zero within AG_tol_knot of a (ag_q_ply_zero), the last when it is exactly c and F has
// none within AG_tol_knot of c; the rest move to the front and map from [0, 1] onto the span's
// knot interval. The new count (also in *count).
int ag_ply_zero_corr_x(ag_spline* Bez, const double* F, int degree, double a, double c, double* roots, int* count);

// Newton steps (at most maxSteps) from *t towards a distance extremum between the span and the
// circle of centre Z, radius r and unit axis N; a step counts only when the next one shows the
// derivative at least halved. Stops at once on the axis, when the second derivative is below tol,
// and when the steps stop shrinking; *t keeps the last counted parameter.
void ag_x_Bez_carc_corr(double* t, ag_spline* Bez, const double* Z, double r, const double* N, double tol,
                        int maxSteps);

// The closest-point result of ag_cls_pt_on_Bez_eps: the nearer end (always), and the nearest
// interior candidate when there is one. Points hold 3 doubles, those beyond the span's dimension 0.
struct ag_bez_clspt {
    int end_ok;
    double end_t;
    double end_P[3];
    double end_dist;
    int found;
    double t;
    double P[3];
    double dist;
};
// The nearer end (the start when both are as near) and the nearest interior candidate of the span to
// P (the span's dimension): the pre-computed feet when the span carries pre-computed data, else
// the first parameter where the span passes through P or, when there is none, the nearest of its
// distance extrema from P. 1; 0 for a refused span (end_ok and found 0).
int ag_cls_pt_on_Bez_eps(const double* P, ag_spline* Bez, ag_bez_clspt* result);

// Inserts (x, d) into a sample table of ascending parameters T and distances D (count entries,
// room for capacity), x being b when swap is set, else a: appended beyond the last entry, merged
// into the first entry within AG_tol_knot (the smaller distance kept), else inserted before the
// first entry beyond x. 1 added, 0 merged, -1 when the table is full (nothing written).
int ag_smp_ins(double* T, int swap, double a, double b, double d, double* D, int* count, int capacity);

// The span's m + 1 control points from node0 into out, four doubles per point (its Pw first, the
// rest 0), at most capacity points. The number of points written; 0 for a negative degree, a
// point of no or more than four doubles or too small a capacity.
int ag_get_coef_Bez(const ag_spline* Bez, double* out, int capacity);
// Bernstein coefficients c_0 .. c_n on [0, 1] into power-basis coefficients, in place: the forward
// differences times the binomials. Nothing for n <= 0 or n > AG_SPLINE_MAX_DEGREE.
void ag_get_pow_Bez(double* c, int n);
