#pragma once
// The curve tree of the subdivision intersections: an AG_CURVE divided first by splines, then by
// spans, each node keeping a box of its part (joined spline boxes, or the control points of its
// spans). Nodes are split lazily and keep their children, so a tree serves several intersection
// calls; refs counts the pairs working on a node, and a node goes only through its root's deletion.
// Also the makers of the span and patch records of tree leaves. Single-threaded.

#include "Intersection/agBiply.h"
#include "Intersection/agPly.h"
#include "agSpaTree.h"
#include "agSpline.h"

// The part of the curve a node covers.
struct ag_scv_rng {
    ag_spline* bs;   // the first (or only) spline of the part
    ag_cnode* node;  // null: count whole splines from bs; else the span-start node the part begins at
    int count;       // splines (node null) or spans (node set); 0 once a leaf's box was tightened
    int index;       // 1-based position of bs in the curve's ring
};

struct ag_scv_tr {
    ag_scv_rng* rng;
    ag_mmbox* box; // of the curve's dimension
    ag_scv_tr* parent;
    ag_scv_tr* child0;
    ag_scv_tr* child1;
    int refs;
};

// The root of a curve: refs 0, a copy of the curve's box, the part bs0 (index 1) whole: its spans
// when the curve has fewer than two splines, else its nbs splines. Null for a curve without bs0 or
// box, or when allocation fails.
ag_scv_tr* ag_scv_tr_init(ag_curve* curve);
// A leaf (node set, count at most 1): *n 1, parts[0] the node, result 1. Otherwise the node is
// split once into halves of (count + 1) / 2 and the rest (a half of one spline becomes its spans):
// *n 2, parts the two children, result 0. -1 (with *n 0) when allocation fails.
int ag_scv_tr_spl(ag_scv_tr* node, int* n, ag_scv_tr** parts, int dim);
// Deletes the node with its subtree when it is not null, has no parent and refs 0 (each child
// loses its parent link and is offered the same way): 1, else 0 and nothing happens.
int ag_scv_tr_del(ag_scv_tr* node, int dim);

// The span record of a curve-tree leaf: *ply (handed out at once) gets the dim of the spline and
// the leaf span's Bezier (ctype 103; in hBez for a homogeneous spline), its spline's cursor is set
// to the leaf's node. When the leaf still asks for its box (count not 0) the Bezier's box replaces
// it, count becomes 0 and the result is 1; else 0. *error (cleared on entry) 1 when the Bezier
// cannot be made (result 0).
int ag_pdat_c_init(ag_scv_tr* leaf, ag_ply** ply, int* error);

// The start (t, u, v) of a span node and a patch node: the point at fraction s (0 to 1) along the
// span's cap axis, projected on the patch cake's parallelogram; a projection outside it is clamped
// into it and the span fraction becomes that of the clamped point's projection on the axis (s
// itself for an axis shorter than AG_tol_dist). The fractions map linearly onto the nodes' ranges.
void ag_nodepair_tuv(const ag_ss_tr* span, const ag_sp2_tr* patch, double s, double* t, double* u, double* v);
// Newton's method to a distance extremum of the power-basis curve C and the power-basis surface S
// (the curve's tangent in the surface's tangent plane, C - S along its normal) from (t, u, v),
// clamped to tbox, ubox and vbox, at most maxit steps; a singular step takes five alternating
// corrections instead. Sp receives the surface point. 1 when the points end within tol, 0 when not
// or when the correction failed, -1 when held at the same box edges by steps below
// 100 AG_tol_knot from the fourth step on.
int ag_ext_crv_srf_it(ag_spline* C, ag_surface* S, double tol, int maxit, const double* tbox, const double* ubox,
                      const double* vbox, double* t, double* u, double* v, double* Sp);

// The patch record of a surface patch-tree leaf: *biply (handed out at once) gets the leaf's patch
// as a Bezier surface (stype 103, the knots of the leaf's corner and of its next nodes; in Bezh for
// a homogeneous surface), the surface's cursor set to the leaf's corner. When the leaf still counts
// its spans (nu not 0) the patch's box replaces its box, nu becomes 0 and the result is 1; else 0.
// *status (cleared on entry) carries the conversion's error (result 0).
int ag_pdat_s_init(ag_spa_tr* leaf, ag_surface* srf, ag_biply** biply, int* status);
