#pragma once
// Curve-curve intersection: every place where two curves (rings of splines) come within the
// header's eps of each other, as records in the header's ordered loop. Two one-spline curves with
// a line or an arc are solved in closed form; everything else walks the two curve trees pair by
// pair (an explicit stack, depth first), tightens each leaf's box to its span's Bezier once, and
// intersects leaf spans as lines or as polynomial spans. A last pass makes neighbouring records at
// one place of A agree on their knot side and neighbourhood flags.
//
// Single-threaded per call: the curves' span and spline cursors and cached boxes are written
// without a lock; Bezier records come from the kernel's store under its lock hooks.

#include "Intersection/agScvTree.h"
#include "agIntersect.h"

#include <cstdint>

// A cell of the pair stack: next is the cell below.
struct ag_ccx_pair {
    ag_ccx_pair* next;
    ag_scv_tr* nodeA;
    ag_scv_tr* nodeB;
};

// Intersects header->crvA with header->crvB into the header's loop (records already there stay and
// are merged with). eps below AG_tol_dist is raised to it and stored. *err (cleared on entry):
// 0 also for a null header, one curve given twice or boxes apart; 1 a curve's splines do not join
// (nothing added); 2 the closed-form route failed; 3 a span pair of the tree walk failed (the walk
// finishes, records found stay); 4 the curves differ in dimension (nothing added).
void ag_x_crv_crv_eps(AG_XCC_HEADER* header, int* err);

// The tree walk. *err (cleared on entry): 0, or the last error of a span pair (1 closed form,
// 2 polynomial spans; 2 also when a tree cannot be built or split).
void ag_ccx_tree_eps(AG_XCC_HEADER* header, int* err);

// The spans of leaf a (of A's tree) and leaf b (of B's) into the header; dim the curves'
// dimension. *err (cleared on entry): 0, 1 the closed-form route failed, 2 the polynomial route or
// the span records failed.
void ag_ccx_xspsp_eps(ag_scv_tr* a, ag_scv_tr* b, AG_XCC_HEADER* header, int dim, int* err);

// Pushes the pair (a, b) on *top, adding 1 to the refs of both; the new cell, or null when it
// cannot be allocated (nothing changed).
ag_ccx_pair* ag_ccx_push(ag_scv_tr* a, ag_scv_tr* b, ag_ccx_pair** top);
// Pops the top pair into *a and *b, takes 1 from the refs of both and frees the cell: 1. 0 with
// both slots null when the stack is empty.
int ag_ccx_pop(ag_scv_tr** a, ag_scv_tr** b, ag_ccx_pair** top);

// Tree walks that built curve trees, and leaf pairs intersected, since start-up (for tests and
// benchmarks).
std::uint64_t ag_ccx_tree_walks();
std::uint64_t ag_ccx_leaf_pairs();
