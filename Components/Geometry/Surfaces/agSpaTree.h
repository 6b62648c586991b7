#pragma once
// Tangent-plane steps and the patch-array tree of the kernel's surface iterations: the parameter
// step whose tangent-plane move best reaches a target point, span counting along a surface grid,
// and a lazily split tree of rectangular blocks of spans, each with the box of the control points
// that shape it.

#include "agSurface.h"
#include "agTypes.h"

// A block of spans: first is its lower-left node (its knots start the block's first spans).
struct ag_spa {
    ag_snode* first;
    int nu;
    int nv;
};

// A tree node: block and box owned (the box has dim coordinates, the surface's); halves made by
// ag_spa_tr_spl; use: non-zero while a search holds the node (kept by the caller).
struct ag_spa_tr {
    ag_spa* block;
    ag_mmbox* box;
    ag_spa_tr* parent;
    ag_spa_tr* half[2];
    int use;
    int dim;
};

// (du, dv) such that du Su + dv Sv best reaches P - Q (the normal equations; along the longer
// partial alone when they are nearly parallel). 1 with a step, 0 and (0, 0) when both partials
// vanish (squared lengths at most AG_tol_mach10).
int ag_tanpl_duv(const double* P, const double* Q, const double* Su, const double* Sv, double* duv);
// base plus the number of unext (vnext) steps from node that cross k u (v) spans; nodes sharing a
// knot pointer lie within one span. base for k <= 0.
int ag_n_snd_in_spu(const ag_snode* node, int k, int base);
int ag_n_snd_in_spv(const ag_snode* node, int k, int base);
// A root for the whole surface (its spans from node0, a copy of its box); null on failure.
ag_spa_tr* ag_spa_tr_init(ag_surface* srf);
// A block of at most one span each way: *count 1, halves[0] the node, 1. Otherwise its two halves
// (made on the first request, across the longer direction, u on a tie, the first half taking the
// odd span): *count 2, 0; -1 when allocation fails.
int ag_spa_tr_spl(ag_surface* srf, ag_spa_tr* node, int* count, ag_spa_tr** halves);
// Frees a root not in use with every half not in use (a half in use becomes a root of its own).
void ag_spa_tr_del(ag_spa_tr* node);
