#pragma once
// The kernel's generic damped iteration. Parameters live on splines, curves and surfaces; a step
// callback proposes a target for each, the driver moves every parameter towards its target within
// its current span (crossing into a neighbouring span only from the span's end), and halves the
// move while the objective the evaluation callback computes does not improve. Reentrant when the
// callbacks are; it moves the span cursors of the objects it is given.

#include "agSpline.h"
#include "agSurface.h"

struct ag_gen_iter_rec;
typedef void (*ag_gen_iter_fn)(ag_gen_iter_rec* rec);

// The iteration record, built by the caller. For each kind: the objects, per-parameter wrap flags
// (positive: the parameter may wrap from the last span to the first and back), current values and
// targets; a surface has a (u, v) pair with a flag for each. The step callback writes the targets,
// the evaluation callback the objective f at the current values; either may set err. budget: the
// step halvings a call may spend while the objective is below 1. data: the callbacks' own record.
struct ag_gen_iter_rec {
    double f;
    int nbs;
    int ncrv;
    int nsrf;
    ag_spline** bs;
    int* bs_wrap;
    double* bs_t;
    double* bs_target;
    ag_curve** crv;
    int* crv_wrap;
    double* crv_t;
    double* crv_target;
    ag_surface** srf;
    int* srf_uwrap;
    int* srf_vwrap;
    double* srf_u;
    double* srf_v;
    double* srf_utarget;
    double* srf_vtarget;
    ag_gen_iter_fn step;
    ag_gen_iter_fn eval;
    int err;
    int max_iter;
    int budget;
    void* data;
};

// Runs the iteration: -1 when a callback set err (or a parameter's object has no domain, or the
// working records could not be allocated: err set); otherwise 1 when the last objective a trial
// evaluated exceeds 1 in magnitude, else 0 (also when no trial was made). The values are left
// where the last accepted trial put them.
int ag_gen_iter(ag_gen_iter_rec* rec);

// One parameter of the iteration walked across the spans of its object along one direction. The
// operations keep the current span [s0, s1] and its cursor (c0, c1, as the kind defines them) in
// the axis and set the object's own cursor to it; the driver saves and restores whole axes.
struct ag_gen_axis;
struct ag_gen_axis_ops {
    // The object's domain along the axis; false when it has none.
    bool (*domain)(const ag_gen_axis* ax, double* a, double* b);
    // Makes the span holding t current (t within the domain).
    bool (*find)(ag_gen_axis* ax, double t);
    // Makes the first (last) non-empty span current.
    bool (*first)(ag_gen_axis* ax);
    bool (*last)(ag_gen_axis* ax);
    // Makes the next (previous) non-empty span current; false, nothing moved, at the object's end.
    bool (*next)(ag_gen_axis* ax);
    bool (*prev)(ag_gen_axis* ax);
    // Writes the axis's cursor into the object (after the driver restored a saved axis).
    void (*apply)(ag_gen_axis* ax);
};
struct ag_gen_axis {
    const ag_gen_axis_ops* ops;
    void* ob;
    double* value;
    double* target;
    int wrap;
    int state; // -1 at the start of the span (within AG_tol_knot), 1 at its end, 0 inside
    double s0;
    double s1;
    void* c0;
    void* c1;
    ag_gen_axis* partner; // the other direction of a surface pair, else null
};

// The spline axis (c0 the span's node) and the curve axis (c0 the spline, c1 its span's node).
extern const ag_gen_axis_ops ag_gen_axis_bs;
extern const ag_gen_axis_ops ag_gen_axis_crv;
// The surface axes of a (u, v) pair: c0 the span's node on node0's row (u) or column (v), c1 its
// index from node0; each sets the surface's patch cursor from both axes of the pair.
extern const ag_gen_axis_ops ag_gen_axis_srf_u;
extern const ag_gen_axis_ops ag_gen_axis_srf_v;
