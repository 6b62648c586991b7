#pragma once
// Pre-computed span data of a spline: a record on the spline's sub-structure list (kind 23) whose
// hooks answer for the spline's own geometry. Evaluation (the span evaluators answer -3 when the
// hook fails), the spline's box method and ag_Bez_copy divert to it; the other operations here
// take a hook when it is set and otherwise sample the curve through point evaluation alone.
//
// The hook data belong to every record that shares them: a record built from a source record and
// each copy join the source's share, and the destroy hook runs once, with the last of them to go.
// So a copy may outlive the record it was made from.

#include "agSpline.h"

#include <cstdint>

struct ag_prc_bs;

// Evaluation: t, derivative count nd, the spline, nd + 1 output vectors of dim doubles (none null).
using ag_prc_eval_fn = int (*)(double t, int nd, ag_spline* bs, double** out);
// Copy: source spline, target spline, the caller's argument.
using ag_prc_copy_fn = int (*)(ag_spline* source, ag_spline* target, int argument);
// Box: the spline, 0 for the whole curve or 1 for the cursor span, the box (of the spline's dim).
using ag_prc_box_fn = int (*)(ag_spline* bs, int span, ag_mmbox* box);
// Caps: the spline, the interval a, b, the nine cap values.
using ag_prc_caps_fn = int (*)(ag_spline* bs, double a, double b, double* caps);
// Perpendicular feet: point P, the spline, the interval a, b, parameters out, at most max of them.
using ag_prc_prp_fn = int (*)(const double* P, ag_spline* bs, double a, double b, double* t, int max);
// Plane crossings: a point of the plane, its normal, the spline, parameters out, at most max.
using ag_prc_plane_fn = int (*)(const double* P, const double* N, ag_spline* bs, double* t, int max);
// Destroys the hook data of the record (called once, by the last record sharing them).
using ag_prc_db_fn = void (*)(ag_prc_bs* record);

struct ag_prc_hooks {
    ag_prc_eval_fn evaluate;
    ag_prc_copy_fn copy;
    ag_prc_box_fn box;
    ag_prc_caps_fn caps;
    ag_prc_prp_fn perpendicular;
    ag_prc_plane_fn plane;
    ag_prc_db_fn destroy;
};

// What the records made from one another share: how many hold the hook data.
struct ag_prc_share {
    int records;
};

struct ag_prc_bs {
    ag_spline* owner;     // the spline the record hangs on
    std::int64_t value;   // given at construction and copied along
    int count;            // given at construction and copied along
    ag_prc_share* source; // the share of the hook data (ag_prc_bs_bld makes one without a source)
    void* data;           // the hooks' data
    ag_prc_hooks hooks;
};

// A record for bs (not yet attached: ag_sub_str_add(&bs->sub_str, record, AG_SUB_STR_BS_PRC,
// sizeof(ag_prc_bs), mode)) with the evaluate and destroy hooks, the others null. With a source
// record it joins the source's share. Null when allocation fails.
ag_prc_bs* ag_prc_bs_bld(ag_spline* bs, std::int64_t value, int count, ag_prc_bs* source, void* data,
                         ag_prc_eval_fn evaluate, ag_prc_db_fn destroy);
// The record of a spline, or null.
ag_prc_bs* ag_get_prc_bs(const ag_spline* bs);
// 1 when the spline carries a record, else 0.
int ag_q_bs_prc(const ag_spline* bs);
// The evaluate hook into out (nd + 1 vectors): its answer; 2 without a record, -1 without the hook.
int ag_eval_bs_prc(double t, int nd, ag_spline* bs, double** out);
// The copy hook's answer; without one a copy of the record (sharing the hook data) replaces any
// record of the target: 0. 1 when the source has none, -1 when allocation fails.
int ag_bs_copy_prc(ag_spline* source, ag_spline* target, int argument);
// Leaves the share (the destroy hook runs when it was the last), frees the record, clears *record.
int ag_bs_db_prc(ag_prc_bs** record);

// The sampled box of the whole curve (span 0) or of the cursor span (span 1) into box: 0 done, 1
// without a record, for an empty cursor span or one at or past the end.
int ag_bs_box_prc(ag_spline* bs, int span, ag_mmbox* box);

// A point function for the samplers: the spline, t, its data, dim values out; 0 when it succeeds.
using ag_bs_pt_fn = int (*)(ag_spline* bs, double t, void* data, double* out);
// Samples [a, b] at levels 1, 2, 4, 8 and 16 (at most 17 points; fewer when the growth of the box
// settles within tol) and pads the box by the growth it saw. Points come from fn with data, or the
// curve when fn is null. With bound set, stops (1) as soon as a coordinate whose lowCheck is set
// falls below low, or one whose highCheck is set rises above high; else 0.
int ag_bs_node_box_f(ag_spline* bs, double a, double b, int dim, ag_bs_pt_fn fn, void* data, double tol,
                     ag_mmbox* box, int bound, const int* lowCheck, const int* highCheck, const double* low,
                     const double* high);
// One level k of those samples (level 1: both ends, the first starting the box; then the odd
// multiples of (b - a) / k), the largest move of a box side caused by it into *growth (k > 1).
int ag_bs_box_pwr_2(ag_spline* bs, double a, double b, int dim, ag_bs_pt_fn fn, void* data, int k, ag_mmbox* box,
                    double* growth, int bound, const int* lowCheck, const int* highCheck, const double* low,
                    const double* high);

// Caps of a three-dimensional curve over [a, b] (clipped to the domain): 0-2 start point, 3-5 unit
// chord direction, 6 chord length, 7 the largest distance from the chord, 8 the largest sin^2 of
// the tangent's angle with the chord (1 when some tangent turns more than 60 degrees away). 0
// done, 1 without a record or for another dimension.
int ag_Bez_caps_prc(ag_spline* bs, double a, double b, double* caps);
// 1 - (T . direction)^2 (at least 0) for the unit tangent T at t; 1 where the tangent vanishes.
int ag_bs_eval_sin2(ag_spline* bs, double t, void* direction, double* out);
// The squared distance of the curve point at t from the segment of two points (2 dim doubles).
int ag_bs_dist2_seg(ag_spline* bs, double t, void* segment, double* out);

// A scalar function of the curve: the spline, t, its data.
using ag_bs_scalar_fn = double (*)(ag_spline* bs, double t, void* data);
// Zeros of f (or of the curve's first coordinate when f is null) on [a, b], at most n, ascending:
// one per interval of a split into min(10, max(5, n)), bracketed by halving, finished with
// ag_zeroin. Their number.
int ag_bs_prc_zero(ag_spline* bs, ag_bs_scalar_fn f, void* data, double a, double b, int n, double* out);
// (X(t) - P) . X'(t), data the point P.
double ag_bs_P_to_tan(ag_spline* bs, double t, void* P);
// What ag_bs_prc_zero hands ag_zeroin: data an ag_prc_bs_1d.
struct ag_prc_bs_1d {
    ag_spline* bs;
    ag_bs_scalar_fn f;
    void* data;
};
double ag_prc_bs_1d_f(double t, void* data);

// The parameters in [a, b] where (X(t) - P) . X'(t) = 0, at most max: the perpendicular hook or
// ag_bs_prc_zero.
int ag_prp_prc(const double* P, ag_spline* bs, double a, double b, double* t, int max);
// The parameters over the domain where the curve crosses the plane through P with normal N
// (zeros of (X(t) - P) . N), at most max: the plane hook or ag_bs_prc_zero. 0 without a record.
int ag_x_ipl_prc_bs(const double* P, const double* N, ag_spline* bs, double* t, int max);
// The side of that plane the curve lies on, judged at the domain's middle: 1 or -1, 0 when it
// crosses the plane more than once or once away from the end that side names (-1 start, 1 end).
int ag_q_prc_bs_pl(const double* P, const double* N, ag_spline* bs, int side);
// Every control point from node0 on becomes the curve point at its node's knot (weight 1 when
// rational). 0; -1 without a record or when an evaluation fails.
int ag_bs_prc_lin(ag_spline* bs);
