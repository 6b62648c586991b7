#pragma once
// Preparing trimmed edges for tessellation and point classification: the pedges of a stretch of a
// boundary loop are made to meet end to start and cut into B-splines each monotone in u and in v.
// ag_tes_pre_bnd itself is declared with the topology records (agTopology.h).

#include "agSpline.h"
#include "agTopology.h"

// Closes the gap between the end of te's pedge and the start of next's: two ends on a common
// collapsed side of srf get a straight connecting tedge between the two (20); otherwise each
// coordinate is made equal, keeping the end whose neighbouring control point shares it. The code of
// the last coordinate that differed: 1 below AG_tol_mach10, 2 below AG_tol_knot, 3 below
// AG_tol_dist, 10 beyond; 0 none; -1 a missing pedge.
int ag_tes_join_pe(AG_TEDGE* te, AG_TEDGE* next, ag_surface* srf);
// The end of the first monotone run of the spline: the knot where the spans' direction pair
// changes or the parameter of the first turning point of u or v (where a knot of full multiplicity
// is inserted), the last knot when the whole spline is one run. Errors: 6077 (code 1) when a
// refinement failed.
double ag_tes_mono_run(ag_spline* bs, int* err);
// The control points next to a cut: the spline's second point onto its first in u (else v) when
// within AG_tol_mach10, and the previous spline's second-to-last onto its last.
void ag_tes_snap_cut(ag_spline* bs);
// Midpoint knots into every span from the span at first to the span at last, again into each
// stretch whose control points are still not monotone, down to depth 32 (error 6085, code 1; code 2
// passed up). 0, or -1 on error.
int ag_tes_refine(ag_cnode* first, ag_cnode* last, ag_spline* bs, int depth, int* err);
// The parameter of the extremum of coordinate c on the quadratic span at node (rational: the zero
// of the rational derivative, the root nearer the span's start when dir is positive).
double ag_tes_quad_ext(int rat, ag_cnode* node, int c, int dir);
