#pragma once
// Face boundaries against parameter lines: where the line u = c (running along v) or v = c
// (running along u) crosses the pedges of a face's boundaries, the turn of a path at a vertex, and
// the number of times one tedge crosses the upward ray from a parameter point. Every B-spline of a
// pedge is taken as monotone in u and in v (a boundary prepared for tessellation), so it is
// bounded by its end points and meets a parameter line at most once.

#include "agPoint.h"
#include "agTopology.h"

// The error numbers these functions report through ag_error (level 2): the line solve of the
// u = c walk (module 904; sub-number 1 a quadratic span without the node before it, 2 a straight
// span of no extent along the line or no single root) and of the crossing count (module 910).
constexpr int AG_BND_RAY_ERR = 7770;
constexpr int AG_BND_RAY_COUNT_ERR = 6004;
constexpr int AG_BND_RAY_COUNT_MODULE = 910;

// The walk of the line u = c over the boundary and every boundary linked to it: the v values
// where the line crosses a pedge go into *crossings, those of stretches running along the line and
// of vertices where the boundary only touches it into *on_line (a null list pointer receives a new
// list of dimension 1; a null address records nothing; equal values are both kept, ascending).
// 1 as soon as a recorded value lies closer than tol to target (the lists then unclamped); else 0
// with every value of each list bounded to the face surface's v domain (up to the first value of
// exactly 0.0). *status 0, or 1 when a B-spline's line solve failed (it recorded nothing).
int ag_x_bnd_rayu_eps(double u, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, double tol,
                      double target, int* status);
// The line v = c, recording u values.
int ag_x_bnd_rayv_eps(double v, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, double tol,
                      double target, int* status);
// Tolerance 0 and target 1e10: never stops early.
int ag_x_bnd_rayu(double u, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, int* status);
int ag_x_bnd_rayv(double v, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, int* status);

// The crossing of one monotone 2-D B-spline with the line u = c: 1 with its v and the B-spline
// parameter, 0 when the line misses it. *status 0; 1 a quadratic span without the node before it,
// 2 a straight span of no extent along u or a span polynomial without a single root (both through
// ag_error with AG_BND_RAY_ERR), 3 a span search turning back more than twice.
int ag_x_bs_rayu_v(double u, ag_spline* bs, double* v_out, double* t_out, int* status);
// The line v = c (u out); the same status values without calling ag_error.
int ag_x_bs_rayv_u(double v, ag_spline* bs, double* u_out, double* t_out, int* status);

// The end of a B-spline of the tedge's pedge lying on the line u = u_end (only its last point
// counts; its first one is its predecessor's end): a B-spline along the line gives its two v values
// to *on_line; otherwise the B-splines after it decide, passing over those along the line, whether
// the boundary crosses (one value into *crossings), turns back across it (two values) or touches it
// (two values into *on_line). 1 when a recorded value lies within tol of target, else 0.
int ag_x_bs_rayu_e(double u_end, ag_spline* bs, AG_TEDGE* te, AG_CP_LIST** crossings, AG_CP_LIST** on_line,
                   double tol, double target);
int ag_x_bs_rayv_e(double v_end, ag_spline* bs, AG_TEDGE* te, AG_CP_LIST** crossings, AG_CP_LIST** on_line,
                   double tol, double target);

// The turn of a path arriving along curve0 at t0 and leaving along curve1 at t1 (reverse flags
// negate a direction) about N (3 doubles; null: (0, 0, 1)): 1 left, -1 right, 0 straight on, 2 a
// cusp whose sides curve alike, 4 undecided, 99 a failure with *status 1 (first tangent), 2
// (second), 3 or 4 (a tangent of a 3-D curve not normal to N). T0, T1 (optional, dim doubles)
// receive the unit tangents.
int ag_turn_at_V(const double* N, int reverse0, double t0, ag_ob* curve0, int reverse1, double t1, ag_ob* curve1,
                 double* T0, double* T1, int* status);

// How often the upward ray from (u, v) crosses the tedge's pedge strictly above the point, or -1
// when the point lies on it within AG_tol_knot. *status 0, or 1 when a span solve failed (that
// B-spline counted nothing).
int ag_x_bnd_ray(double u, double v, AG_TEDGE* te, int* status);

// Line solves made by the crossing count since start (for tests and benchmarks).
extern long ag__bnd_ray_solves;
