#pragma once
// The polynomial span record: one span of a curve kept as a Bezier in real coordinates, as a
// Bezier in homogeneous coordinates and in power basis, each derived on first demand from the form
// present, with a lazily split binary tree of capsules over the span. The point-on test of a
// one-span Bezier walks that tree.
//
// The forms are records of the Bezier store: the record gives back what it holds when it is freed,
// so a caller lending its own spline clears the slot first. Single-threaded: use counts are plain
// ints.

#include "Intersection/agCap.h"
#include "agSpline.h"

struct ag_ss_tr;

struct ag_ply {
    int dim;
    ag_spline* Bez;  // real coordinates (rat 0 or 1), or null
    ag_spline* hBez; // homogeneous coordinates (rat 0 or -1); Bez itself for a polynomial span
    ag_spline* pow;  // power basis, or null
    ag_ss_tr* tree;  // the cached root of the span tree, or null
    int tree_uses;   // the uses the record holds on a tree it caches; 0: trees are handed out
};

// A node of a span tree over [t0, t1]; split at most once at the middle. Freed only when it has no
// uses and no parent: a held child outlives its parent and goes with its last use.
struct ag_ss_tr {
    double t0;
    double t1;
    int uses;
    ag_ss_tr* parent;
    ag_ss_tr* child[2];
    ag_cap* cap;
};

// A record of dimension dim with no form and no tree, tree_uses 1; null when allocation fails.
ag_ply* ag_bld_ply(int dim);
// Gives back Bez, hBez (unless it is Bez) and pow when dim is not 0, lowers the cached tree's uses
// by tree_uses (not below 0) and offers it to ag_db_ss_tr, frees the record, clears *ply.
void ag_db_ply(ag_ply** ply);
// The real Bezier form, derived when missing; null when the record holds no form.
ag_spline* ag_Bez_ply(ag_ply* ply);
// The homogeneous Bezier form (made from the real one when missing); null without a Bezier form.
ag_spline* ag_hBez_ply(ag_ply* ply);
// The power form, derived when missing; null without a Bezier form to derive it from.
ag_spline* ag_pow_ply(ag_ply* ply);
// The root of the span tree: the cached one (handed over and forgotten when tree_uses is 0), or a
// new root capping the whole span, cached with tree_uses uses when tree_uses is not 0. Null with
// *error 1 when the cap cannot be built; *error is cleared on entry.
ag_ss_tr* ag_tree_ply(ag_ply* ply, int* error);

// A node over [t0, t1] with the uses and parent given, no children and a new cap (a copy of cap
// when given, of dim coordinates); null when allocation fails.
ag_ss_tr* ag_bld_ss_tr(double t0, double t1, int uses, ag_ss_tr* parent, const ag_cap* cap, int dim);
// Frees the node when it exists, has no uses and no parent: each child loses its parent link and
// is offered the same way. Clears *node when it was freed.
void ag_db_ss_tr(ag_ss_tr** node);
// Splits the node once at its middle, both children capped by one ag_Bez_caps call on Bez (the
// span's real Bezier). Nothing when it has children. *error (cleared on entry) 1 when the caps
// cannot be built (the node stays unsplit).
void ag_ss_tr_spl(ag_ss_tr* node, ag_spline* Bez, int* error);

// 1 when P lies within AG_tol_dist of the span, with its parameter in *t; 0 otherwise. *error
// (cleared on entry) 1 when the tree cannot be built, 2 when a split fails.
int ag_pt_on_ply(ag_ply* ply, const double* P, double* t, int* error);
