#pragma once
// Curve objects and the B-spline operations they are built from: degree raising and the
// compatibility of two splines (same degree, end form, weights, domain and knots), wrapping splines
// into curves, copies, re-parametrisation, merging neighbours, splitting at corners, reversal,
// joining curves, the domain and span stepping. Every operation that moves knots or weights clears
// the spline's sub-structures and its cached box. Not thread-safe: span and spline cursors move.

#include "agSpline.h"

// ---- Degree raising and knot compatibility.

// A new spline of degree one higher with the same shape (the start must be clamped; exact degree
// elevation by blossoms); null for null, a missing chain or a failed allocation. Any degree and
// dimension: the working rows are sized by the spline.
ag_spline* ag_bs_deg_up(ag_spline* bs);
// Raises the degree to m in place (clamping both ends first). 0 done or already m; -1 m below the
// degree; 1 clamping or raising failed; 2 null spline.
int ag_set_deg_bs(ag_spline* bs, int m);
// Refreshes ctype (LINE, BEZIER or general) and makes the start weight positive; node = node0.
void ag_set_flags_bs(ag_spline* bs);
// Makes two splines compatible: one degree, one end form, mean absolute weight 1 and end weights 1,
// one domain (the means of both), nearly equal knots snapped (a and b the knot tolerances of each),
// then the union of their knots and equal multiplicities. 0 done; 1 null or clamping failed.
int ag_bs_compat_eps(ag_spline* bsA, double a, ag_spline* bsB, double b);
int ag_bs_compat(ag_spline* bsA, ag_spline* bsB);
// Snaps knots of the two closer than a + b to one weighted value (the spline with the larger
// tolerance moves further).
void ag_kn_compat_eps(ag_spline* bsA, double a, ag_spline* bsB, double b);
// Inserts into each spline the interior knots of the other that it lacks (knots within x count as
// one); domains that differ are first mapped onto [0, 1]. 0; 1 for null, x < 0 or an empty domain.
int ag_bs_kn_refine_eps(ag_spline* bsA, ag_spline* bsB, double x);
// Raises the lower of two matching interior knots (within x) to the other's multiplicity, at most
// the degree. 0; 1 for null.
int ag_bs_knmlt_compat_eps(ag_spline* bsA, ag_spline* bsB, double x);

// ---- Curves.

// A new curve holding bs and the rest of its ring (later members shifted to continue the
// parameter); null for null or a failed allocation.
ag_curve* ag_crv_bs(ag_spline* bs);
// A deep copy of source into target (whose splines are destroyed first) or into a new curve; null
// for a null source or a failed allocation.
ag_curve* ag_crv_copy(ag_curve* source, ag_curve* target);
// Shifts knots: the curve starts at t0 and each spline starts where the previous one ends.
void ag_crv_re_par(double t0, ag_curve* curve);
void ag_bs_re_par(double t0, ag_spline* bs);
// Appends *b to a: -2 when they cannot join (null, dim, end points further than AG_tol_dist, a form
// not open), -1 for another degree or rat, else merges (clearing *b) and answers a's new form.
int ag_bs_tmerge(ag_spline* a, ag_spline** b);
// The merge without tests: a's form, 0 for null.
int ag_bs_merge(ag_spline* a, ag_spline** b);
// b's spans appended to a (b's weights scaled to a's at the joint), b destroyed, *b cleared.
void ag_bs_merge_no_form(ag_spline* a, ag_spline** b);
// Merges every mergeable neighbouring pair (never the last with bs0), sets the form, starts at t0.
void ag_crv_bs_merge(double t0, ag_curve* curve);
// One spline from a copy of the curve (every piece clamped, raised to the highest degree, made
// rational when any is, merged); null for null, no splines or failure. The curve is unchanged.
ag_spline* ag_bs_crv(ag_curve* curve);
// Merges neighbours meeting with a continuous tangent (pieces clamped and raised first); a bs
// cursor on a spline merged away moves to bs0.
void ag_crv_merge_bs_G1(ag_curve* curve);
// Splits splines at interior knots where the tangent turns; the number of splits.
int ag_crv_split_bs_G1(ag_curve* curve);
// Reverses in place, the domain [a, b] becoming [-b, -a]. 0; -1 null; -2 no spans.
int ag_bs_rev_dir(ag_spline* bs);
// Every spline and the ring reversed: [a, b] becomes [-b, -a]; ag_crv_dir_rev keeps [a, b].
void ag_crv_rev_dir(ag_curve* curve);
void ag_crv_dir_rev(ag_curve* curve);
// Subtracts (start + end) from the knots of every spline (clamped ends expected).
void ag_crv_rev_par(ag_curve* curve);
// Moves b's splines to the end of a (shifted to continue when a's form is not negative) and answers
// a; with a null answers a copy of b, with b null a.
ag_curve* ag_crv_combine(ag_curve* a, ag_curve* b);
// The domain into d[0], d[1]: 0, or -1 for null, no splines or a null d.
int ag_dom_def_crv(ag_curve* curve, double* d);
// The span before (after) the curve's current span (bs and its node; cursors unchanged): 1 with
// the spline and node, or 0 at the end of an open curve (then the current ones are written).
int ag_prev_span_crv(ag_curve* curve, ag_spline** bs, ag_cnode** node);
int ag_next_span_crv(ag_curve* curve, ag_spline** bs, ag_cnode** node);

// Clamps bs (when below degree m) and raises it to degree m in place; false when that fails.
bool ag__bs_raise_to(ag_spline* bs, int m);
// Links the ring of bs at the end of the curve without moving knots (reading and copying, where
// the source's parameters are kept); the box and form are marked not computed.
void ag__crv_link_bs(ag_curve* curve, ag_spline* bs);
