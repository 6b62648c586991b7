#pragma once
// Arc lengths of curves, splines and spans (a straight span by its chord, a circular span exactly,
// others by Romberg integration of the speed, on a power-basis copy of the span), the span-length
// record a spline keeps (sub-structure kind 21) so that later queries are free, and the arc-length
// view in both directions: the length from the start to a parameter and the point at a length.
// Not thread-safe: the record and the span cursor live in the spline.

#include "agSpline.h"

// Lengths. tol not above 0 means AG_tol_dist. count (may be null): splines (spans) that failed;
// untouched for a null curve (spline).
double ag_len_crv(ag_curve* curve, double tol, int* count);
double ag_len_bs(ag_spline* bs, double tol, int* count);
double ag_len_sp(ag_spline* bs, double tol, int* flag);
double ag_len_seg_Rom(ag_spline* bs, double a, double b, double tol, int* flag);
double ag_len_carc_3pt(const double* P0, const double* P1, const double* P2, int dim);
// The integrand: the speed at t of the spline in data (an ag_len_context).
struct ag_len_context {
    ag_spline* bs;
    ag_cpoint* list; // point and first derivative, dim + 1 doubles each
};
double ag_len_speed(double t, void* context);
// Calls of ag_len_speed since the last reset (tests and benchmarks).
extern long ag__len_speed_calls;

// Arc length from the start to t. error (may be null): 1 when a length did not converge.
double ag_crvd_fs_crv(ag_curve* curve, double t, double tol, int* error);
double ag_crvd_fs_bs(ag_spline* bs, double t, double tol, int* error);
double ag_crvd_fs_sp(ag_spline* bs, double t, double tol, int* error);
// The point (dim doubles) and parameter at arc length s: 1 inside, 2 at the start, 3 at the end; 0
// for null. error 1 when a length failed or an inversion fell back.
int ag_crvp_fs_crv(ag_curve* curve, double s, double tol, double* P, double* t, int* error);
int ag_crvp_fs_bs(ag_spline* bs, double s, double tol, double* P, double* t, int* error);
int ag_crvp_fs_sp(ag_spline* bs, double s, double Ls, double tol, double* P, double* t, int* error);
// The Bezier parameter of the point at fraction u of the length of the circular arc A-B-E (end
// weights wA, wE); on failure u itself and *error 1.
double ag_crvp_fs_sp_helper(const double* A, const double* B, const double* E, double wA, double wE, double u,
                            int dim, int* error);
