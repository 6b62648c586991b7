#pragma once
// The closest point of a B-spline surface to a 3-D point for repeated queries: a quadtree of span
// blocks kept by the caller between queries, split lazily where a point needs it, searched best
// first with branch and bound on the blocks' control-point boxes; single spans are solved on
// their Bezier patch by a grid sampling and the patch iteration of agClspIt.h.

#include "agTypes.h"

struct ag_surface;
struct ag_snode;

// One node of the tree (allocated with ag_al_mem, freed with as_db_st).
//   kind: 2 single span (leaf); -1 block not yet split; 0 split, not every child down to single
//     spans; 1 split and every non-empty child of kind 1 or 2; -2 empty (no spans).
//   patch_state: 1 the span has no Bezier patch (no box); -1 box taken from the patch; 0 a block.
//   mark: 0 fresh, 1 candidate, 2 to be searched, 3 improved the distance, -1 pruned.
//   pbox: a leaf's parameter box (umin, vmin, umax, vmax), zero for blocks.
//   child: 0 low u low v, 1 high u low v, 2 high u high v, 3 low u high v; any may be null.
struct as_st {
    double box_min[3];
    double box_max[3];
    double dmin;
    double dmax;
    double pbox[4];
    int kind;
    int patch_state;
    int mark;
    int nu_sp;
    int nv_sp;
    ag_snode* corner;
    as_st* parent;
    as_st* child[4];
};

// The closest point of srf to P closer than *bound (a distance). tree: the caller's slot (null
// before the first query, one tree per surface). keep: the caller's bound is used as it is (else
// it starts at the root's largest box distance); reuse: an existing tree keeps its splits. 1 when
// found (bound and uv written), else 0 (uv unchanged). A node that cannot be allocated ends the
// query with 0; the tree stays freeable.
int as_clsp_srf_tree(ag_surface* srf, const double* P, double* bound, as_st** tree, int keep, int reuse, double* uv);
// Prepares the tree for the point: builds or unmarks it, computes the root's distances, sets the
// bound unless keep, updates and refines it.
void as_st_init(as_st** tree, ag_surface* srf, const double* P, double* bound, int keep, int reuse);
// Frees the tree (children first) and clears the slot; nothing for a null slot.
void as_db_st(as_st** tree);
// One patch of srf over box (umin, vmin, umax, vmax), degrees p and q (at least 1): the best of a
// (p + 2) x (q + 2) grid, refined by the patch iteration. 1 solved (u, v, distance), 0 the
// iteration ran out (u, v the last iterate, distance the grid's), -1 a grid sample or the
// iteration's start could not be evaluated.
int as_clsp_bisp(ag_surface* srf, const double* box, const double* P, int p, int q, double* u, double* v,
                 double* dist);
