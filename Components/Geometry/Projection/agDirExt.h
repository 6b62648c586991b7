#pragma once
// Direction extrema of a spline: the parameters where f(t) = Q(t) . d changes between rising,
// falling and flat, as a ring of records with the behaviour of f on either side.

#include "agSpline.h"

// Codes of the behaviour of f on the piece before (code_l) or after (code_r) a record: 2 rising,
// -2 falling, 1 and -1 leaving a span end with non-zero slope rising or falling, 0 flat, 3 nothing
// beyond the end of an open curve, -3 the seam of a closed curve; -4 marks a span end in the
// results of ag_ext_Bez only.
enum : int {
    AG_EXT_SPAN_END = -4,
    AG_EXT_SEAM = -3,
    AG_EXT_FALL = -2,
    AG_EXT_LEAVE_FALL = -1,
    AG_EXT_FLAT = 0,
    AG_EXT_LEAVE_RISE = 1,
    AG_EXT_RISE = 2,
    AG_EXT_END = 3,
};

// One record of the ring (from ag_al_mem): the spline, the codes, the node of the span the
// parameter lies in (the span that made the record), the parameter.
struct ag_bs_pt {
    ag_bs_pt* next;
    ag_bs_pt* prev;
    ag_spline* bs;
    int code_l;
    int code_r;
    ag_cnode* node;
    double t;
};

// The ring (*ring its first record in parameter order, null when empty) of the parameters where
// f = Q . d (d of dim doubles) has an extremum or a flat stretch begins or ends. An open curve
// starts with left code 3 and ends with right code 3. A closed curve's seam is judged as an inner
// knot: one record at its start knot, left code -3, only where f changes behaviour across it, none
// at its end knot. Monotone spans (control values rising or falling throughout) are not
// converted to Bezier form. The control points are projected in place for the call and restored.
// *status 0; 1 when a Bezier or a record could not be had (no ring then), 2 for a degree above
// AG_SPLINE_MAX_BUILD_DEGREE or a broken chain.
void ag_ext_dir_bs(const double* d, ag_spline* bs, ag_bs_pt** ring, int* status);
// The per-span results of a one-dimensional Bezier span over its knots t0, t1 (weights when
// rational): t0 with codes (-4, start code), the inner extrema in ascending order, t1 with codes
// (end code, -4); a flat span gives t0 (-4, 0) and t1 (0, -4). The arrays need room for 2 m + 2
// entries. The span's current node goes back to its first node. *count 0 when the working copy
// for the power basis could not be had.
void ag_ext_Bez(ag_spline* Bez, double* t, int* code_l, int* code_r, int* count);
// Frees every record of the ring and clears the pointer; nothing for a null pointer or ring.
void ag_db_bs_pt(ag_bs_pt** ring);

// Spans ag_ext_dir_bs converted to Bezier form since the last reset (for tests and benchmarks).
extern long ag__ext_spans_converted;
