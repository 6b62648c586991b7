#pragma once
// The closest point of one Bezier patch of a surface to a 3-D point: a safeguarded Newton
// iteration on the squared distance over the patch's parameter box, with line searches along rays
// in parameter space, steepest descent and moves along the box's edges and corners.

#include "agTypes.h"

struct ag_surface;

// One sample of the iteration at (u, v): the point, its partials, its unit normal (side selector
// 1), the gradient of the squared distance to the query point (2 (S - P).Su, 2 (S - P).Sv) and
// that squared distance.
struct as_clsp_sample {
    double S[3];
    double Su[3];
    double Sv[3];
    double N[3];
    double g[2];
    double d2;
};

// Position of (u, v) on the box (umin, vmin, umax, vmax), each side within AG_tol_machsqrt: 0
// inside; edges 1 (v = vmin), 2 (u = umax), 3 (v = vmax), 4 (u = umin); corners 5 (umax, vmin),
// 6 (umax, vmax), 7 (umin, vmax), 8 (umin, vmin).
int as_clsp_pos_code(double u, double v, const double* box);
// 1 when the direction (du, dv) leaves the box at that position code.
int as_clsp_blocked(int code, double du, double dv);

// The axis move at a position code for the gradient (gu, gv): 1 with the unit direction along one
// axis that descends and stays in the box, 0 when the iteration stops there.
int as_clsp_axis_dir(int code, double gu, double gv, double* dir);

// Minimises |S(u, v) - P|^2 over box from (u, v), order m = the larger degree minus 1 (at least
// 0). 1 stopped (the distance written), 0 no stop within 40 iterations (u, v the last iterate,
// the distance untouched), -1 the start cannot be evaluated with a normal (nothing written).
int as_clsp_bisp_it(ag_surface* srf, const double* box, const double* P, double* u, double* v, int m,
                    double* dist);

// A line search along the ray from (u, v) in direction dir (changed to an axis direction when one
// component is below AG_tol_machsqrt), first step h, record holding the sample at (u, v). 3 on the
// surface, 2 stopped at the box boundary, 1 stationary, -1 failed (-2 a sample of the cubic search
// failed); (u, v) and the record end on the sample reached.
int as_clsp_pspace_ray(double* u, double* v, double* dir, const double* P, ag_surface* srf, const double* box,
                       double h, as_clsp_sample* record);
