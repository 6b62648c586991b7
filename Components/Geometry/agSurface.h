#pragma once
// The tensor-product B-spline surface records of the geometry kernel: a grid of nodes linked in u
// and in v, and the surface that owns it. Columns of the grid share one u knot pointer, rows one v
// knot pointer; equal neighbouring knots share one double, as on curves. Not thread-safe: a
// surface's patch cursor is written by every lookup.

#include "agTypes.h"

#include <cstdint>

// One node of a surface grid. Pw: the control point (dim doubles, then the weight when either
// direction is rational), null left of node0's column and below its row.
struct ag_snode {
    ag_snode* unext;
    ag_snode* uprev;
    ag_snode* vnext;
    ag_snode* vprev;
    double* Pw;
    double* u;
    double* v;
};

// A surface of degrees mu, mv with nu by nv patches: node0 is node (0, 0), mu - 1 columns right of
// the leftmost and mv - 1 rows above the bottom one; noden is node (nu, nv). node: the patch
// cursor, the lower-left node of the patch last found.
struct ag_surface {
    std::int32_t type;
    int dim;
    int stype;
    int mu;
    int mv;
    int nu;
    int nv;
    int ratu;
    int ratv;
    int formu;
    int formv;
    int poleu;
    int polev;
    ag_snode* node0;
    ag_snode* noden;
    ag_snode* node;
    ag_mmbox* box;
    void* sub_str;
};

// Places srf->node on the patch holding (u, v), by the tie rules of the span lookup in each
// direction: a value inside the cursor's patch, its edges included, keeps it; a search to the
// right or up ends on the patch that ends at a knot value, one to the left or down on the patch
// that starts at it. Periodic parameters are wrapped by the caller. 1 inside the domain; 0
// outside it (the cursor on the nearest patch), for a null surface or a non-finite parameter.
int ag_find_snode(double u, double v, ag_surface* srf);
