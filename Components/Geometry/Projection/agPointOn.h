#pragma once
// Whether a point lies on a kernel curve within a tolerance, and where. The exact family
// (ag_pt_on_bs and its span tests) answers yes or no with one parameter, the first matching place
// in parameter order; the tolerance family (ag_pt_on_crv_eps, ag_pt_on_bs_eps, ag_pt_on_Bez_eps)
// fills a record with the nearest span end and the nearest foot point. Parameters are the curve's
// own (knot values). Every walk leaves the spline's span cursor as it found it and gives its
// Beziers back to the store. Spans above degree AG_SPLINE_MAX_DEGREE are refused.

#include "agConic.h"
#include "agSpline.h"

// What the tolerance family reports: the nearest span end (end_on when within the tolerance) and
// the nearest foot point (foot_on when one was found). Points hold 3 doubles, those beyond the
// curve's dimension 0; distances are plain distances.
struct ag_pocd {
    int end_on;
    double end_t;
    double end_pt[3];
    double end_dist;
    int foot_on;
    double foot_t;
    double foot_pt[3];
    double foot_dist;
};

// 1 and *t when P lies within eps of the spline: its start point (no span converted), then span by
// span the span's end point before its interior. *status 1 for a spline above degree 32 (answer 0),
// or when the conic test was handed a span it cannot test; else 0.
int ag_pt_on_bs(ag_spline* bs, const double* P, double* t, double eps, int* status);
// A one-span Bezier of degree 1: the foot of P on the segment, evaluated; 1 when within eps. A span
// whose two control points coincide is its end point (1 and its end knot when P is within eps).
int ag_pt_on_line(ag_spline* Bez, const double* P, double* t, double eps);
// A one-span Bezier of degree 2 through its conic data (pro: a cache the caller keeps, reused only
// for the span record and node it was computed for; null for one of its own): the parameter from
// P's barycentric coordinates in the control triangle, evaluated; 1 when within eps. A flat or
// unrecognised span goes to ag_pt_on_Bez. *status 1 (answer 0) for a missing or non-quadratic span.
int ag_pt_on_conic(ag_spline* Bez, ag_conic_sp* pro, const double* P, double* t, double eps, int* status);
// A one-span Bezier of any degree up to 32: the zeros of the projection of (P - X(t)) on the chord
// (on the farthest control point's direction for a closed span), ascending, each evaluated; 1 at
// the first within sqrt(eps2). 0 otherwise, *t then the last zero tried.
int ag_pt_on_Bez(ag_spline* Bez, const double* P, double* t, double eps2);
// The zeros of the scalar polynomial with Bernstein coefficients c_0 .. c_n on [a, b], ascending, at
// most capacity of them (a and b only when their flags ask and the value there is 0): the number
// written. Degree 0 or less counts as the zero polynomial; above 32 it is refused (0).
int ag_Bez_zero(const double* c, int n, double a, int includeA, double b, int includeB, double* zeros, int capacity);

// The tolerance family: tol = max(AG_tol_dist, eps). The curve: the spline of the hint first, then
// every spline from bs0; the first non-zero answer (the record holds the last spline tested).
int ag_pt_on_crv_eps(const double* P, ag_curve* curve, const double* hint, double eps, ag_pocd* record);
// Every span whose boxes come within tol: the answers or-ed, the nearest end and the nearest foot
// kept (an earlier one on equal distances).
int ag_pt_on_bs_eps(const double* P, ag_spline* bs, double eps, ag_pocd* record);
// One span (ag_cls_pt_on_Bez_eps): 1 when the foot lies within tol, else end_on.
int ag_pt_on_Bez_eps(const double* P, ag_spline* Bez, double eps, ag_pocd* record);

// Spans converted to Beziers by ag_pt_on_bs and ag_pt_on_bs_eps (for tests and benchmarks).
extern long ag__pt_on_spans_converted;
