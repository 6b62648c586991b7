#pragma once
// The spline array AG_SP_ARRAY: a grid of nu columns by nv rows of points, each linked to its four
// neighbours, with its builders and destroyer.

#include "agTypes.h"

#include <cstdint>

// One grid point (no class id): its neighbours right, left, above and below, and dim coordinates.
struct ag_spt {
    ag_spt* unext;
    ag_spt* uprev;
    ag_spt* vnext;
    ag_spt* vprev;
    double* P;
};

// sp1 the bottom-left point, spn the top-right one; owns the grid and the box.
struct AG_SP_ARRAY {
    std::int32_t type;
    int dim;
    int nu;
    int nv;
    ag_spt* sp1;
    ag_spt* spn;
    ag_mmbox* box;
};

// A new array of nv rows of nu points of dim coordinates, all 0.0; null when a size is below 1
// or allocation fails.
AG_SP_ARRAY* ag_bld_sp_ary(int nu, int nv, int dim);
// The first point of a new grid; null when nu or nv is below 1 or allocation fails (nothing left).
ag_spt* ag_bld_spt_n(int nu, int nv, int dim);
// A new point right of left and above below (each when not null), dim coordinates 0.0.
ag_spt* ag__spt_add(ag_spt* left, ag_spt* below, int dim);
// Frees the whole grid the point belongs to, dim coordinates per point, also a grid whose top
// row is incomplete; clears the pointer.
void ag_db_spt_blk(ag_spt** point, int dim);
