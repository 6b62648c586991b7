#pragma once
// The bi-polynomial patch record: one Bezier patch kept as a Bezier surface in real coordinates,
// in homogeneous coordinates and in power basis, each made on first demand, with a tree of
// quartered sub-patches carrying cakes. Also the two local iterations between a power-basis curve
// span and a power-basis patch. Surfaces come from and go back to the patch store. Single-threaded.

#include "agCake.h"

struct ag_surface;
struct ag_spline;

struct ag_sp2_tr;

struct ag_biply {
    ag_surface* Bez;  // real coordinates
    ag_surface* Bezh; // homogeneous coordinates; Bez itself for a polynomial patch
    ag_surface* pow;  // power basis
    ag_sp2_tr* tree;  // the root of the patch tree
    int keep;         // the references the record holds on its tree (1 by default)
};

// A node of a patch tree: its rectangle inside the root patch's domain, the references held on it,
// its parent and four children ([umin, um] x [vmin, vm], [um, umax] x [vmin, vm], [um, umax] x
// [vm, vmax], [umin, um] x [vm, vmax]; all or none) and its cake.
struct ag_sp2_tr {
    double umin, umax, vmin, vmax;
    int refs;
    ag_sp2_tr* parent;
    ag_sp2_tr* child[4];
    ag_cake* cake;
};

// x clamped into [range[0], range[1]], *note -1 when clamped at the low end, 1 at the high end,
// else 0 (the iterations' clamp).
double ag_clamp_range(double x, const double* range, int* note);

// An empty record (keep 1); null when allocation fails.
ag_biply* ag_bld_biply();
// Gives back Bez, Bezh (once when it is Bez) and pow, lowers the tree's refs by keep (not below 0)
// and offers it to ag_db_sp2_tr, frees the record and clears *record.
void ag_db_biply(ag_biply** record);
// The forms, derived when missing (Bez from Bezh or pow; Bezh from Bez; pow from Bezh); null when
// nothing to derive them from exists.
ag_surface* ag_Bez_biply(ag_biply* record);
ag_surface* ag_Bezh_biply(ag_biply* record);
ag_surface* ag_pow_biply(ag_biply* record);
// The patch tree's root: the existing one (handed over and forgotten when keep is 0), or a new
// root on the Bez form, kept with refs keep when keep is not 0. Null (the new root freed) when
// *status is set after building it.
ag_sp2_tr* ag_tree_biply(ag_biply* record, int* status);

// A new root over the patch's domain with its cake ([0, 1] x [0, 1] and an empty cake for a null
// patch); null when allocation fails.
ag_sp2_tr* ag_sub_pat_init(ag_surface* Bez);
// Quarters the node once, each child's cake from its piece of the root patch Bez. 0; nothing done
// when it has children; -1 when allocation fails (the node stays whole).
int ag_sp2_spl(ag_sp2_tr* node, ag_surface* Bez);
// Frees the node with every child that no reference holds, when it has no refs and no parent;
// clears *node then.
void ag_db_sp2_tr(ag_sp2_tr** node);

// Newton's method to the intersection of the power-basis curve span C and the power-basis patch
// S from (t, u, v), at most maxIter steps in the ranges given: 1 converged (points within tol), 0
// not, -1 stuck at the edge of the ranges. P receives the patch point.
int ag_x_sp_sp2_it(ag_spline* C, ag_surface* S, double tol, int maxIter, const double* tRange, const double* uRange,
                   const double* vRange, double* t, double* u, double* v, double* P);
// passes alternating corrections: Newton on t for the foot of the patch point on the curve, then
// on (u, v) for the foot of the curve point on the patch; the results into tOut, uOut, vOut and
// the last patch point into P. 1, or 0 when the patch step is singular.
int ag_pt_cor_sp_sp2(ag_spline* C, ag_surface* S, int passes, const double* tRange, const double* uRange,
                     const double* vRange, double t, double u, double v, double* tOut, double* uOut, double* vOut,
                     double* P);
