#pragma once
// Span lookup and evaluation of B-spline curves. The lookups are cursors: a spline keeps the span
// last found in node, a curve the spline last found in bs, and a lookup starts from there, so
// evaluating along a curve in parameter order costs a constant number of node steps per call. A
// parameter already inside the current span, its end knots included, keeps that span. Lookups
// answer 1 inside the domain and 0 outside (the cursor is set in both cases).

#include "agSpline.h"

// Places bs->node on the span holding t (a periodic spline first wraps t into its domain). Searching
// right ends on the span that ends at a knot value t, searching left on the span that starts at it.
// 0 for a null spline or a non-finite t.
int ag_find_cnode(double t, ag_spline* bs);
// The spline of a curve holding t; _l prefers the left spline at a joint, _r the right one.
int ag_find_bs(double t, ag_curve* curve);
int ag_find_bs_l(double t, ag_curve* curve);
int ag_find_bs_r(double t, ag_curve* curve);
// Non-empty spans (pointer test); the last control point; the rightmost node.
int ag_n_sp_in_bs(const ag_spline* bs);
double* ag_Pw_bsk(const ag_spline* bs);
ag_cnode* ag_f_bs_cnd_k(const ag_spline* bs);
// i0 plus the node steps from node to the k-th following change of knot pointer.
int ag_n_node_sp(const ag_cnode* node, int k, int i0);

// Span evaluation at the cursor span (a t outside it extrapolates the span's polynomial): the
// point and nd derivatives into the entries of a point list or an array of nd + 1 vectors (null
// ones skipped). Orders above the degree of a polynomial spline are zero. 0 ok, -1 empty span or
// a weight of 0 at t, -3 pre-computed data failed, -4 null spline.
int ag_eval_span(double t, int nd, ag_spline* bs, ag_cpoint* list);
int ag_eval_span_n(double t, int nd, ag_spline* bs, double** result);
int ag_eval_span_0(double t, ag_spline* bs, double* p);
int ag_eval_span_1(double t, ag_spline* bs, double* p, double* d1);
int ag_eval_span_2(double t, ag_spline* bs, double* p, double* d1, double* d2);
// As ag_eval_span; a rational spline gives its dim + 1 homogeneous values per entry.
int ag_eval_hspan(double t, int nd, ag_spline* bs, ag_cpoint* list);

// Chooses the spline and span of a curve for *t (a joint goes to the right spline) and wraps *t
// into a closed curve's domain. 1 inside the domain, 0 outside, -1 for a null curve, no bs0 or a
// null or non-finite t.
int ag_set_crv_t(ag_curve* curve, double* t);
// 1 or 0 as ag_set_crv_t, -1 when it or the evaluation fails.
int ag_eval_crv(double t, int nd, ag_curve* curve, ag_cpoint* list);
int ag_eval_bs(double t, int nd, ag_spline* bs, ag_cpoint* list);
// A one-span power-basis spline (coefficients from node0); 0, -1 for a null spline.
int ag_eval_pow(double t, int nd, ag_spline* bs, ag_cpoint* list);
int ag_eval_pow_dP(double t, ag_spline* bs, double* d1);
// A one-span Bezier spline (BEZIER01 over [0, 1] whatever its knots): 1 inside, 0 outside, -1
// failed, -2 null.
int ag_eval_Bez(double t, int nd, ag_spline* bs, ag_cpoint* list);
// The sum of c[k] x^k / k! for k = 0 .. n.
double ag_eval_taylor_fn_0(double x, const double* c, int n);

// Forwarders to the generic one-parameter evaluators.
int ag_eval_crv_0(double t, ag_curve* curve, double* p);
int ag_eval_crv_1(double t, ag_curve* curve, double* p, double* d1);
int ag_eval_crv_t(double t, ag_curve* curve, double* tangent);
int ag_eval_bs_0(double t, ag_spline* bs, double* p);
int ag_eval_bs_1(double t, ag_spline* bs, double* p, double* d1);
int ag_eval_bs_2(double t, ag_spline* bs, double* p, double* d1, double* d2);
int ag_eval_bs_0_t(double t, ag_spline* bs, double* p, double* tangent);

// Node steps the span searches took (for tests and benchmarks of cursor reuse); reset by callers.
extern long ag__span_steps;
