#pragma once
// The knot algebra of B-spline curves: knot insertion (Boehm's algorithm on the node chain, new
// nodes sharing the knot they repeat), clamping, Bezier and power-basis conversion of spans,
// copies, division, trimming and prolongation, and re-parametrisation. Every operation that
// changes knots or control points leaves the spline without cached box data or sub-structures.
// Not thread-safe: the spline's span cursor moves.

#include "agSpline.h"

// ---- Knot insertion and multiplicity.

// Raises the multiplicity of the knot at t to k; a t within eps of a knot is that knot. The number
// of nodes inserted; 0 when t is within eps of an end or outside the domain, the multiplicity is
// reached already, or allocation fails (nothing changed).
int ag_bs_add_kn_eps(double t, int k, ag_spline* bs, double eps);
// The same on a periodic spline (form 2), whose insertion near the ends wraps around.
int ag_bsp_add_kn_eps(double t, int k, ag_spline* bs, double eps);
// Chooses the periodic or the plain insertion (ag_q_bsp); then puts the cursor on the inserted
// knot and makes a Bezier type general.
int ag_bs_add_knot(double t, int k, ag_spline* bs, double eps);
// The choice alone, with eps AG_tol_knot.
int ag_bs_add_kn(double t, int k, ag_spline* bs);
// Gives the start (side -1), the end (1) or both (0) full multiplicity m. 0 done; 1 bad
// arguments; 2 the start, 3 the end cannot be clamped (multiplicity above m, or a first or last
// span shorter than AG_tol_knot). A periodic spline becomes closed (form 1).
int ag_bs_mek(ag_spline* bs, int side);

// ---- Bezier and power-basis conversions.

// The Bezier of the span at bs->node into target (same degree, dim and rationality) or a Bezier
// from the store; a real rational spline gives a real rational Bezier. Null for an empty span, a
// missing cursor or an unfit target.
ag_spline* ag_bs_sp_to_Bez(ag_spline* bs, ag_spline* target);
// In place: a Bezier to power-basis coefficients in the local parameter (ctype 101, or 102 from
// 104; rational ones homogeneous), and back (ctype re-derived by ag_set_type_bs).
ag_spline* ag_bs_Bez_to_pow(ag_spline* bs);
ag_spline* ag_bs_pow_to_Bez(ag_spline* bs);
// The power basis of the current span (rational spans homogeneous); *out is set to null.
ag_spline* ag_bs_sp_to_pow(ag_spline* bs, ag_spline* target, ag_spline** out);
// Refines the spline in place into Bezier spans: both ends clamped, every inner knot raised to
// multiplicity m.
void ag_bs_Bez_spans(ag_spline* bs);
// out[k] = in[k] / k! for k = 0 .. n (nothing for n < 0).
void ag_der1_to_pow_1(const double* in, double* out, int n);

// ---- Copies, transfer, trimming and prolongation.

// A copy linked between next and prev as the builders link (both null: a ring of one), with the
// source's knot sharing, control points, box and computed form (stored in the source too); no
// sub-structures. Null for a null source or a failed allocation.
ag_spline* ag_bs_copy(ag_spline* source, ag_spline* next, ag_spline* prev);
// A one-span Bezier copied into target (same degree and point length) or a store Bezier.
ag_spline* ag_Bez_copy(ag_spline* source, ag_spline* target);
// Moves the source's geometry into target (which keeps its links) and deletes the source.
void ag_bs_transfer(ag_spline* target, ag_spline** source);
// A new spline over [a, b] (clipped to the domain); null when they do not overlap.
ag_spline* ag_bs_trim(double a, double b, ag_spline* bs);
// Moves the start to a and the end to b in place (ag_bs_xtd_left, ag_bs_xtd_right).
void ag_bs_end_trim(double a, double b, ag_spline* bs);
// Moves the start (end) of the domain to t keeping the polynomial of the first (last) span: a t
// outside prolongs, one inside the span cuts, the old end clamps. 1 when changed; 0 for a null
// spline or a t not clear of the nearest inner knot by AG_tol_knot.
int ag_bs_xtd_left(ag_spline* bs, double t);
int ag_bs_xtd_right(ag_spline* bs, double t);
// The leftmost and rightmost nodes of the chain; null for a null spline.
ag_cnode* ag_cnd_bs_left(const ag_spline* bs);
ag_cnode* ag_cnd_bs_right(const ag_spline* bs);
// Divides at t (a periodic t is first brought into the domain; within AG_tol_knot of an end it is
// that end): a new spline for the part before t, linked just before bs, which keeps the rest. Null
// when t is at or before the start (or not finite), bs itself when at or after the end.
ag_spline* ag_bs_div(ag_spline* bs, double t);

// ---- Re-parametrisation and end weights.

// The domain mapped linearly onto [0, 1] (a domain shorter than AG_tol_mach is only shifted) or
// onto [a, b] (a zero-length domain is left as it is); ends set exactly.
void ag_bs_chv_ln01(ag_spline* bs);
void ag_bs_chv_ln(ag_spline* bs, double a, double b);
// Every spline of the curve mapped so that the curve's domain becomes [a, b].
void ag_crv_chv_ln(ag_curve* curve, double a, double b);
// The fractional linear change with factor x > 0: the curve keeps its shape, the last weight is
// multiplied by x^m. 1; 0 (unchanged) for a null spline, x not positive, or distinct knots of
// equal value between node0 and noden.
int ag_bs_chv_fln(ag_spline* bs, double x);
// End weights set to exactly w0 and w1 by ag_bs_chv_fln and a common factor. 1; 0 on failure.
int ag_bs_wtab(ag_spline* bs, double w0, double w1);
// Adds d to every knot value once (shared values once); nothing for d = 0 or a spline without domain.
void ag__bs_shift_knots(ag_spline* bs, double d);

// ---- Shared by the knot files.

// The chain changed: the cached box is marked invalid and the sub-structures are cleared.
void ag__bs_changed(ag_spline* bs);
// The node k steps right (k < 0: left) of node; null when the chain ends first.
ag_cnode* ag__cnd_step(ag_cnode* node, int k);
// One new knot value from the allocation hook; null when that fails.
double* ag__new_knot(double value);
// first = (1 - a) first + a second over a control point; a real rational one (rat 1) is combined
// in homogeneous space.
void ag__blend_points(const ag_spline* bs, double* first, const double* second, double a);
