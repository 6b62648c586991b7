#pragma once
// Intersection of two polynomial spans (one span of curve A, parameter s, and one of curve B,
// parameter t) within a distance tolerance: shared ends and identical spans first, then straight
// and circular spans in closed form, and otherwise a subdivision of both span trees by capsules
// whose small piece pairs are solved by a damped closest-point iteration. The records come back in
// the request's loop, ordered by s then t, never built with the exchange flag.
//
// One thread per call: the subdivision keeps a process-wide call counter (only its value modulo
// 5000 matters: the abort hook is asked then), and the spans' trees and forms are cached in their
// records without a lock.

#include "Intersection/agPly.h"
#include "Projection/agPointOn.h"
#include "agIntersect.h"

#include <cstdint>

struct ag_xpp_hdr {
    double eps;
    ag_ply* plyA;
    ag_ply* plyB;
    ag_ccxd* ccxd0; // the result loop; empty on entry
};

// The intersections of the request's spans into its loop. *err (cleared on entry): 0; 1 the shared
// end test failed; 2 the identical-span test failed; 3 the general case failed (also when the abort
// hook stopped the subdivision). Records inserted before a failure stay.
void ag_x_ply_ply_eps(ag_xpp_hdr* hdr, int* err);

// 1 when the spans meet only at a shared end (the single record is the loop), -1 when they share
// an end but their shapes do not decide, 0 when no ends coincide. *err 1 when an end tangent
// cannot be formed, 2 when the record cannot be built.
int ag_x_ply_ply_end_on(ag_xpp_hdr* hdr, int* err);
// 1 (same direction) or -1 (reversed) when the spans are the same curve, with the two end records
// as the loop; 0 otherwise, also when a record cannot be built (*err 1 then).
int ag_x_ply_ply_q_same(ag_xpp_hdr* hdr, int* err);
// The general case; the point-on results of A's start and end on B and of B's start and end on A
// may each be null. *err: 1 special case failed; 2 an end record failed; 3 the subdivision failed;
// 4 the single-contact iteration failed; 5 its record failed.
void ag_x_ply_ply_ge(ag_xpp_hdr* hdr, const ag_pocd* As, const ag_pocd* Ae, const ag_pocd* Bs, const ag_pocd* Be,
                     int* err);
// The records of one span end's point-on result (null: nothing): of A's end at parameter e when
// onA is 1, of B's end when onA is 0. *err 1 when a record cannot be built.
void ag_x_ply_ply_ge_end(ag_xpp_hdr* hdr, const ag_pocd* pocd, int onA, double e, int* err);
// A lone record for (s, t): parameters within AG_tol_knot of a span end snapped to it; points,
// distance, knot, parallel and minimum-distance flags set, from and to 0. Null with *err 1 when
// the spans cannot be evaluated or the record allocated.
ag_ccxd* ag_st_to_ply_plyd(double s, double t, ag_xpp_hdr* hdr, int* err);
// Inserts the lone record into the loop in ascending s, then t: 1 linked; 0 merged into a record
// within ds in s and dt in t (the caller frees it then).
int ag_ply_xd_ins(ag_ccxd* record, ag_xpp_hdr* hdr, double ds, double dt);
// The subdivision on the span-tree nodes a (of A) and b (of B). *err: 1 a crossing pair failed,
// 2 a near pair failed, 3 pieces that cannot be separated or a failed split, 4 the abort hook.
void ag_x_ply_ply_tr(ag_xpp_hdr* hdr, ag_ss_tr* a, ag_ss_tr* b, int* err);
// Closest points of the power forms A and B from (s0, t0) in the windows [winA[0], winA[1]] and
// [winB[0], winB[1]], at most 10 damped steps. Writes s, t, the tolerances ds and dt and inside
// (the final points within eps). 1 when the chord ends perpendicular to both curves, else 0;
// *err 1 when the third-order step failed.
int ag_md_ply_ply_it(ag_spline* powA, ag_spline* powB, const double* winA, const double* winB, double s0, double t0,
                     double eps, double* s, double* t, double* ds, double* dt, int* inside, int* err);
// The parameter steps of two curves with nearly parallel tangents towards their closest points,
// from their derivative chains (order + 1 entries, order at most 3) written as heights over their
// common direction, the abscissa of the step searched in [lo, hi] about the points' midpoint.
// *err 1 when a tangent cannot be normalised.
void ag_md_inc_cxc(ag_cpoint* A, ag_cpoint* B, int dim, int order, double lo, double hi, double* ds, double* dt,
                   int* err);
// The side of the plane through P with normal N the control points of the span lie on, leaving out
// the first (side -1) or the last (side 1): 1 strictly positive, -1 strictly negative, 0 mixed or
// touching, -2 nothing to test. Spans with pre-computed data answer through their record.
int ag_q_bs_pl(const double* P, const double* N, ag_spline* bs, int side);
// The parameters (the span's knots) where the power-form span crosses the plane through P with
// normal N, into t (room for the degree + 2): their number.
int ag_x_pow_ipl(ag_spline* pow, const double* P, const double* N, double* t);

// The pair when one span is straight (kind 1) or circular (kind 3): 1 with the records in *loop
// when it was special and solved, 0 otherwise. *err 1 when the records' flags cannot be set.
int ag_x_Bez_Bez_spec_eps_noend(ag_spline* BezA, ag_spline* BezB, int kindA, int kindB, double eps, ag_ccxd** loop,
                                int* err);
// The general span G against a straight (or circular) span, span ends not examined: the feet on
// the other span of G's points where it meets the line (circle) appended to the header's ring
// (exchange 1: G is B). 0; 1 when the dimensions differ; 2 (arc) when the span is no circle.
int ag_x_Bez_line_eps_noend(ag_spline* G, ag_spline* line, AG_XCC_HEADER* hdr, int exchange);
int ag_x_Bez_carc_eps_noend(ag_spline* G, ag_spline* arc, AG_XCC_HEADER* hdr, int exchange);

// The subdivision's process-wide call counter (tests and benchmarks may read and set it).
std::uint64_t ag__x_ply_ply_calls();
void ag__set_x_ply_ply_calls(std::uint64_t calls);
