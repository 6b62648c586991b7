#pragma once
// The point of a curve closest to a query point, as a curve parameter. Spans (and the splines of a
// curve) are taken nearest box first and the walk stops at the first box beyond the best distance
// so far; each span searched is a working Bezier from the store turned into power basis over
// [0, 1], whose candidates are its two ends and the feet of the perpendiculars from the point
// (ag_prp_pow). Distances are squared, over the curve's dim coordinates.
//
// The bound (in/out): above -1 only points strictly nearer than it are taken, and it then holds
// the best squared distance; from -1 up to 0 nothing is taken; below -1 there is no bound (the
// first candidate is taken). The parameter out is written only when a point is taken. The status
// flag is set to 0. ag_cls_bs moves the spline's span cursor to the winning span, ag_cls_crv the
// curve's spline cursor to the winning spline. Not thread-safe for one curve.

#include "agSpline.h"

// Candidates of one span (a power-basis span over [0, 1], type POWER01): stores its own array of
// local parameters into *params and answers their count, or -1 for the default candidates.
using ag_cls_cand_fn = int (*)(ag_spline* span, void* user, double** params);
// The default: always -1.
int ag_cls_default_cand(ag_spline* span, void* user, double** params);

// 1 when a point better than the bound was taken, else 0. A null candidate function means the
// default.
int ag_cls_bs(ag_spline* bs, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* t,
              int* flag);
int ag_cls_crv(ag_curve* curve, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* t,
               int* flag);
// The span starting at bs->node.
int ag_cls_sp(ag_spline* bs, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* t,
              int* flag);
// A power-basis span of type POWER01; u its local parameter in [0, 1].
int ag_cls_pow(ag_spline* span, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* u);

// Without bound and with the default candidates: 1 when a point was found (always, for a curve of
// at least one span), else 0.
int ag_cls_pt_bs(ag_spline* bs, const double* P, double* t, int* flag);
int ag_cls_pt_crv(ag_curve* curve, const double* P, double* t, int* flag);
// A one-span power-basis curve read over [0, 1]: the local parameter.
int ag_cls_pt_pow(ag_spline* span, const double* P, double* u);
// Spans turned into power basis and searched by ag_cls_sp since the last reset (benchmarks).
extern long ag__cls_spans_converted;
// A one-span power-basis curve over its knots [a, b]: the parameter in [a, b]. Pre-computed span
// data answer through up to AG_PRP_PRC_MAX feet and both ends, the nearest taken.
int ag_cls_pt_powab(ag_spline* span, const double* P, double* t);
