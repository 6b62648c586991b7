#pragma once
// Queries (ag_q_: yes/no questions and small counts on points, vectors, splines and curves) and
// setters (forms, types, end points, point lists) of the curve kernel. Tolerances are the kernel's
// globals, named at each function. A spline's or curve's form is derived data: -2 until computed
// on demand by ag_get_form_bs / ag_get_form_crv.

#include "agSpline.h"

// Points and vectors of n coordinates; "within d" means at a distance of at most d.
int ag_q_dist(const double* P, const double* Q, double d, int n);
int ag_q_dist1(const double* P, const double* Q, double d, int n);  // sum of |Pi - Qi|
int ag_q_dist2(const double* P, const double* Q, double d2, int n); // squared
int ag_q_len(const double* V, double d, int n);
int ag_q_len1(const double* V, double d, int n);
int ag_q_len2(const double* V, double d2, int n);
// 1 when equal to machine precision relative to their size.
int ag_q_V_equal(const double* A, const double* B, int n);
// 3 A negligible, 2 B negligible, 1 parallel, -1 anti-parallel (AG_tol_ortho2), else 0.
int ag_q_V_parallel(const double* A, const double* B, int n);
// 1 when four 3-D points lie in one plane (AG_tol_mach, AG_tol_dist).
int ag_q_copln_4pt(const double* P, const double* Q, const double* R, const double* S);
// 1 when two parallelograms (origin, unit edge directions, edge lengths, normal) come within tol.
int ag_q_prl_prl_eps(const double* O1, const double* U1, const double* V1, double a1, double b1, const double* N1,
                     const double* O2, const double* U2, const double* V2, double a2, double b2, const double* N2,
                     double tol);

// Splines and curves.
int ag_q_crv_clsd(ag_curve* curve);                                            // ends within AG_tol_dist
int ag_q_pt_on_crv_soe(const double* P, ag_curve* curve, double d, double* t); // -1 start, 1 end, 0
int ag_q_crv_soe(ag_curve* curve, int which, double* P);
int ag_q_bs_msek(const ag_spline* bs, int which); // 1 when that end's knot has full multiplicity
int ag_q_bs_mek(const ag_spline* bs);
int ag_q_bs_endknot(const ag_spline* bs, double t); // -1 start, 1 end (AG_tol_knot), 0, -2 null
int ag_q_bs_at_knot(double t, const ag_spline* bs);
int ag_q_node_G1(ag_spline* bs, double cosineTol); // at the knot of bs->node
int ag_q_bs2_G1(ag_spline* a, ag_spline* b);       // b continues a with a continuous tangent
// 1 same curve and direction, -1 opposite, 0 otherwise (also written to *flag unless null args).
int ag_q_bs_same(const ag_spline* a, const ag_spline* b, double d, int* flag);
int ag_q_Bez(const ag_spline* bs);
int ag_q_Bez_eq_end(const ag_spline* a, const ag_spline* b, double d, int endA, int endB);
int ag_q_Bez_eq_dir(const ag_spline* a, const ag_spline* b, double d, int direction);
// The form of a one-parameter object: 0 open, 1 closed, 2 closed with periodic control data.
int ag_q_bsp(ag_ob* object, double knotTol, double distTol);

// The signed area a curve in the (u, v) plane sweeps: half the sum of (x1 - x2)(y1 + y2) over
// consecutive points of all its splines in ring order (positive counter-clockwise). samples 0:
// each spline's end points and its inner control points; above 0: min(samples, samples / S + 1)
// points per non-empty span, S the spans of all splines. 0, or -1 for a null curve, a failed
// evaluation or an inner homogeneous weight of 0 or less.
int ag_get_te_delta_area(ag_curve* curve, double* area, int samples);

// Forms and types.
void ag_set_form_bs_invalid(ag_spline* bs);
void ag_set_form_crv_invalid(ag_curve* curve);
int ag_get_form_bs(ag_spline* bs);
int ag_get_form_crv(ag_curve* curve);
int ag_set_form_bs(ag_spline* bs);
int ag_set_form_crv(ag_curve* curve);
int ag_set_type_bs(ag_spline* bs);

// End points (which 0 start, other end) into P (dim doubles).
int ag_set_pt_soe_bs(ag_spline* bs, int which, double* P);
int ag_set_pt_soe_crv(ag_curve* curve, int which, double* P);
int ag_set_nbs(ag_curve* curve); // counts the ring from bs0; 0 for a null curve
// Unit normal of the plane through three points; 1 when they are degenerate (a normal is still
// written), else 0.
int ag_nrm_3pt(const double* P1, const double* P2, const double* P3, int dim, double* normal);
// Fill a fresh spline's nodes from node0 rightwards; ag_set_cnode_2 with a null t shares the
// previous knot. 0, or -1 when a knot cannot be allocated or the chain ends.
int ag_set_cnode_1(ag_spline* bs, double t, const double* P, double w);
int ag_set_cnode_2(ag_spline* bs, const double* t, const double* P, double w);

// Point lists on caller storage.
ag_cpoint* ag_set_cp1(ag_cpoint* e0, ag_cpoint* e1, double* P, double* D1);
ag_cpoint* ag_set_cp2(ag_cpoint* e0, ag_cpoint* e1, ag_cpoint* e2, double* P, double* D1, double* D2);
ag_cpoint* ag_set_cp3(ag_cpoint* e0, ag_cpoint* e1, ag_cpoint* e2, ag_cpoint* e3, double* P, double* D1, double* D2,
                      double* D3);
ag_cpoint* ag_set_cpn(ag_cpoint* entries, double* data, int n, int stride);
ag_cpoint* ag_set_cpn_inc(ag_cpoint** entries, double** data, int n, int stride);
