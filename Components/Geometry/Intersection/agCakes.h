#pragma once
// Cakes of Bezier patches (the slab record is agCake.h's): built from the control net and one
// evaluation at the patch's middle, with the tests of a point and of a capsule against them.

#include "Intersection/agCap.h"
#include "agCake.h"

struct ag_surface;

// A new cake from ag_al_mem (all zero, flat 1.0); null when allocation fails.
ag_cake* ag_bld_cake();
// Frees *cake when present and clears the pointer.
void ag_db_cake(ag_cake** cake);
// The cake of a one-patch Bezier surface of three dimensions (a homogeneous one through its real
// copy); 0. A patch with pre-computed data gets ag_cake_prc_Bez's cake and answer. The frame is that of the partials at the middle of the domain, or a fixed one where
// they vanish; flat is 1.0 for a folded net or a parallelogram too thin to judge.
int ag_cake_Bez(ag_surface* patch, ag_cake* cake);
// 1 when P lies within thick + tol of the cake's parallelogram, with the foot point on the
// parallelogram in foot (when not null); else 0.
int ag_q_pt_on_cake(const ag_cake* cake, const double* P, double tol, double* foot);
// The distance of the cap's segment from the cake's parallelogram less the cap's radius and the
// cake's half-thickness, 0 when they overlap.
double ag_d_cap_cake(const ag_cap* cap, const ag_cake* cake);
