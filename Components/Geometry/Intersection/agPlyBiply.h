#pragma once
// One Bezier span of a curve against one Bezier patch of a surface within a tolerance: the leaf
// work of the general curve-surface intersection. The span comes as a polynomial span record and
// the patch as a bi-polynomial patch record (their forms and trees made on demand and cached in
// them). The span is first cut with the patch's four boundary curves and its end points are tested
// on the patch; then the pair is recognised as an overlap or subdivided with capsules and cakes
// down to pairs that Newton iterations solve. The records get provisional side codes (99 unset;
// 3 and -3 above and below judged from a sample beyond the record, 4 a touching point on a knot
// line, -4 the span's end knot), which the driver turns into definite ones.
//
// Single-threaded: the subdivision counts its pair steps in a process-wide counter (the abort hook
// is asked on every 500th), and the records' trees and forms change during the work.

#include "Intersection/agBiply.h"
#include "Intersection/agPly.h"
#include "Projection/agSrfPatchOn.h"
#include "agIntersect.h"

#include <cstdint>

// The request: tolerance, the span and patch records, the result ring (null at the start).
struct ag_xpb_hdr {
    double eps;
    ag_ply* ply;
    ag_biply* biply;
    ag_csxd* csxd0;
};

// The status the subdivision ends with when the abort hook asks it to stop.
constexpr int AG_XPB_ABORTED = 5836;
// The deepest pair step of the subdivision, and how often the abort hook is asked.
constexpr int AG_XPB_DEPTH = 16;
constexpr std::uint64_t AG_XPB_ABORT_EVERY = 500;

// The intersections of the request's span and patch into its ring, sorted by t, cleaned. *status
// (cleared on entry) non-zero after a failed step (a tree, a closest-point search, a span pair),
// AG_XPB_ABORTED when the abort hook stopped the subdivision; the records found before stay.
void ag_x_ply_biply_eps(ag_xpb_hdr* job, int* status);
// The main step: the boundary rings e0..e3 (side 0 v = vmin, 1 u = umax, 2 v = vmax, 3 u = umin;
// curve-curve records with s on the span and t along the boundary; any may be null) and the
// point-on results of the span's two end points (null when not on the patch) become records, then
// the overlap test or the subdivision, the side codes and the cleaning.
void ag_x_ply_biply_eps_ge(ag_xpb_hdr* job, const ag_posd* start_on, const ag_posd* end_on, ag_ccxd* e0,
                           ag_ccxd* e1, ag_ccxd* e2, ag_ccxd* e3, int* status);
// The span against the boundary curve of the given side: *ring the curve-curve records (null for
// none). The boundary Bezier comes from and goes back to the store.
void ag_x_ply_bedge_eps(ag_biply* biply, ag_ply* ply, double eps, int side, ag_ccxd** ring, int* status);
// Adds the lone record to the request's ring in ascending t: 1 linked; 0 merged into a record whose
// t, u and v agree within AG_tol_knot (its flags joined, its codes taken where rec's are set), the
// caller then frees rec.
int ag_pbx_add(ag_csxd* rec, ag_xpb_hdr* job);
// A lone record at (t, u, v): parameters within AG_tol_knot of the span's or patch's ends snapped to
// them, a point on a collapsed edge normalised, points, distance and flags set, codes 99. Null
// only when the forms are missing or the allocation fails.
ag_csxd* ag_bld_csxd_pb(ag_ply* ply, ag_biply* biply, double t, double u, double v);
// The recursive pair step on a span-tree node and a patch-tree node: 1 once a pair at the depth
// limit was solved (the subdivision ends), else 0.
int ag_x_pbx_tr(ag_ss_tr* crv_node, ag_xpb_hdr* job, ag_sp2_tr* srf_node, int depth, int* status);
// The iterations of one pair from three starts along the span node (a record that cannot be made
// is left out; the pair step itself reports it as a failure).
void ag_x_pbx_leaf_it(ag_ss_tr* crv_node, ag_xpb_hdr* job, ag_sp2_tr* srf_node);

// 1 when the segment P0 P1 comes near the control points (3 coordinates each, real) of the spline
// or the surface: projected across the segment, their bounding rectangle meets the square [-r, r]^2
// about the segment's line. 0 when none brings it there (also for no control points).
int ag_q_seg_bs_near(const double* P0, const double* P1, const ag_spline* bs, double r);
int ag_q_seg_srf_near(const double* P0, const double* P1, const ag_surface* srf, double r);
// 1 when the spline is one straight polynomial segment without pre-computed data whose chord is at
// least AG_tol_dist long in some coordinate (3 dimensions); P0, P1 its ends then.
int ag_q_bs_seg_chord(const ag_spline* bs, double* P0, double* P1);

// The process-wide pair-step counter (tests and benchmarks may read and set it) and the pairs
// solved by the leaf iteration since the last reset.
std::uint64_t ag__x_pbx_steps();
void ag__set_x_pbx_steps(std::uint64_t steps);
extern long ag__x_pbx_leaf_pairs;
