#pragma once
// Pre-computed patch data of surfaces: a record (sub-structure kind 38) through which whoever made
// a surface supplies its exact evaluator, iso-curves, boxes, cakes, copies and the destruction of
// its own data. While a surface carries one, its control net is only an approximation and the
// kernel asks the record. Where the record leaves an operation empty, the kernel's default is used:
// sampling boxes of any function of (u, v) over a parameter rectangle, padded by measured growth.

#include "agCake.h"
#include "agSurface.h"
#include "agTypes.h"

struct ag_spline;
struct ag_srf_prc;

// The supplier's operations; a null slot takes the kernel's default.
struct ag_srf_prc_ops {
    // 0: the iso-curve at fixed u (direction 0) or fixed v (1), into the given spline or a new one.
    ag_spline* (*iso)(ag_surface* srf, ag_spline* bs, int direction, double t);
    // 1: the partials at (u, v) into the packed array of ag_eval_bisp (the point first); status.
    int (*eval)(double u, double v, int nu, int nv, ag_surface* srf, double** out);
    // 2: copies the source's data to the destination; 0 on success.
    int (*copy)(ag_surface* source, ag_surface* destination, int mode);
    // 3: not used by the kernel.
    void* unused;
    // 4: the box of the whole surface (mode 0) or of the patch at its current node (1); status.
    int (*box)(ag_surface* srf, int mode, ag_mmbox* box);
    // 5: the cake of a bi-Bezier patch: 0, or 2 on failure.
    int (*cake)(ag_surface* srf, ag_cake* cake);
    // 6: destroys the supplier's data, given the address of the record that owns it.
    void (*destroy)(ag_srf_prc** record);
};

// The record. The supplier words are copied unchanged into copies of the record, which share the
// supplier's data: primary is the record that owns it (itself for the first one). The kernel keeps
// every record sharing the data on a ring (share_next, share_prev; null for a lone record): when
// the primary goes while copies live, the next record on the ring becomes the primary, and the
// supplier's destroy runs once, when the last record of the ring goes.
struct ag_srf_prc {
    ag_surface* srf;
    void* data[2];
    void* word1;
    ag_srf_prc* primary;
    void* word2;
    ag_srf_prc_ops* ops;
    ag_srf_prc* share_next;
    ag_srf_prc* share_prev;
};

// The data of an iso-curve built through a record (its kind-23 span data).
struct ag_srf_prc_iso {
    int direction;
    double t;
    ag_surface* srf;
};

// A new primary record for srf with a copy of ops, attached as kind 38 (replacing any present);
// the supplier fills data and words afterwards. Null when allocation fails.
ag_srf_prc* ag_bld_srf_prc(ag_surface* srf, const ag_srf_prc_ops* ops);
// The record of srf, or null.
ag_srf_prc* ag_get_srf_prc(ag_surface* srf);

// int ag_q_srf_prc(const ag_surface* srf) is declared in agSurface.h.
int ag_eval_srf_prc(double u, double v, int nu, int nv, ag_surface* srf, double** out);
ag_spline* ag_srf_prc_bs(ag_surface* srf, ag_spline* bs, int direction, double t);
int ag_srf_prc_bs_ev(double t, int nd, ag_spline* bs, double** out);
struct ag_prc_bs;
void ag_srf_prc_bs_db(ag_prc_bs* record);
int ag_srf_box_prc(ag_surface* srf, int mode, ag_mmbox* box);
int ag_srf_box_gen(ag_surface* srf, int mode, ag_mmbox* box);
int ag_srf_copy_prc(ag_surface* source, ag_surface* destination, int mode);
int ag_cake_prc_Bez(ag_surface* srf, ag_cake* cake);
int ag_Bezs_prc_spl(ag_surface* srf, int direction, double x, ag_surface* second);
int ag_srf_db_prc(ag_srf_prc** record);
int ag_set_pole_prc(ag_surface* srf);

// A sampled function of (u, v): n values into out; non-zero on success.
using ag_srf_box_fn = int (*)(ag_surface* srf, double u, double v, void* data, double* out);
int ag_eval_srf_cake(ag_surface* srf, double u, double v, void* data, double* out);
int ag_eval_srf_ang(ag_surface* srf, double u, double v, void* data, double* out);
int ag_eval_srf_dist(ag_surface* srf, double u, double v, void* data, double* out);

// Optional limits per output value: lower[j] / upper[j] non-zero flags the limit lowerLimit[j] /
// upperLimit[j]; a limit is crossed when the box's min lies below a flagged lower limit or its max
// above a flagged upper one.
struct ag_srf_box_limits {
    const int* lower;
    const int* upper;
    const double* lowerLimit;
    const double* upperLimit;
};

// The box of f (the surface point for a null fn, n the dimension) over [umin, umax] x [vmin, vmax]:
// the centre, 6 intervals on each edge, then grids of 4 and 8, widened by the measured growth.
// 0 box made, 1 a limit was crossed (with check set).
int ag_srf_sub_boxf(ag_surface* srf, double umin, double vmin, double umax, double vmax, int n, ag_srf_box_fn fn,
                    void* data, double tol, ag_mmbox* box, int check, const int* lower, const int* upper,
                    const double* lowerLimit, const double* upperLimit);
// Samples edge 0 (v = vmin), 1 (u = umax), 2 (v = vmax) or 3 (u = umin) at intervals + 1 points;
// ends 0 the first only, 1 the last only, 2 both, 3 neither. 0, or 1 when a limit was crossed.
int ag_srf_box_ini_e(ag_surface* srf, int edge, double umin, double vmin, double umax, double vmax, int intervals,
                     int ends, int n, ag_srf_box_fn fn, void* data, ag_mmbox* box, int check,
                     const ag_srf_box_limits* limits);
// Samples the odd points of the (N + 1) x (N + 1) grid; *growth the largest change of a corner
// coordinate. 0, or 1 when a limit was crossed.
int ag_srf_box_pwr_2(ag_surface* srf, double umin, double vmin, double umax, double vmax, int N, int n,
                     ag_srf_box_fn fn, void* data, ag_mmbox* box, double* growth, int check,
                     const ag_srf_box_limits* limits);
