#pragma once
// Cutting a trimmed edge in two at a parameter of its 3-D edge, with the split point of an
// approximate pedge re-projected onto the surface, and the inversion of a point of a plane.

#include "agSurfaceAlgebra.h"
#include "agTopology.h"

// The status codes of ag_te_div_cof besides those of ag_gcon_of_te: t within AG_tol_knot of an end
// of the edge; the twin owns the edge (the new tedge would have neither); a curve could not be
// divided. Each leaves the tedge as it was.
enum : int {
    AG_TE_DIV_AT_END = 1,
    AG_TE_DIV_TWINS_EDGE = 2,
    AG_TE_DIV_FAILED = 3,
};

// Cuts the tedge at parameter t of its own 3-D edge (at -t of its pedge when revedge is 1) into two
// tedges of its boundary; the twin is not divided and the new tedge has no twin, the continuity
// class of the pair and the tedge's tolerances and flags. revedge 0: the new tedge comes before it
// with the first parts of both curves; revedge 1: after it, with the first part of the edge and
// the later part of the pedge. With pe_tol above AG_tol_mach the pedges' common point becomes the
// surface point nearest the split point (left as divided when that fails). A status set by
// ag_gcon_of_te, or one of the codes above, leaves everything undivided. A tedge without any 3-D
// edge (singular) divides its pedge alone.
void ag_te_div_cof(double t, AG_TEDGE* te, int* status);
// Re-projections attempted by ag_te_div_cof since the last reset (tests).
extern long ag__te_div_projections;

// The (u, v) of the record's point P on its planar surface into the record's uv, from the
// surface's first control point and the record's partials Pu, Pv; error 6095 (code 1) and uv
// unchanged when they do not span a plane.
void ag_pVofV_pl(ag_srfdata* record, int* err);
