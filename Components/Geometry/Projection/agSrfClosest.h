#pragma once
// The closest point of a surface to a point in space. The global search visits the patches
// nearest box first, each converted to a bi-Bezier patch and a power-basis copy, where a grid of
// iso-curve projections and the foot iteration give the patch's best point; the winner is
// polished on the whole surface and snapped onto the domain's ends. The local entries run the foot
// iteration alone from the caller's start. Three-dimensional surfaces.

#include "agSurface.h"

// The patch solver of ag_cls_srf: for the bi-Bezier patch, non-zero with the normalised (s, t) of
// its best point and the squared distance to it.
typedef int (*ag_cls_srf_fn)(ag_surface* patch, void* data, const double* X, double* st, double* d2);

// The patches of up to this many the patch loop keeps on the stack.
constexpr int AG_CLS_SRF_STACK_PATCHES = 25;

// 1 and uv (two doubles) the parameters of the point of srf closest to X; 0 when no patch gave
// one. *err 0, or the status of a patch conversion that failed. Leaves srf->node on the patch won.
int ag_cls_pt_srf(ag_surface* srf, const double* X, double* uv, int* err);
// The patch loop: the patches nearest box first, until a box lies beyond the best squared distance
// (*best on entry a bound when above -1, none at -1 or below; on return the best one). 1 when a
// bound exists at the end, uv then the best patch's point and srf->node that patch.
int ag_cls_srf(ag_surface* srf, ag_cls_srf_fn solver, void* data, const double* X, double* uv, double* best, int* err);
// The default patch solver: 1, or 0 for a patch that cannot be copied or has no knots.
int ag_cls_pt_Bezs(ag_surface* patch, void* data, const double* X, double* st, double* d2);
// On a power-basis patch over the unit square (AG_POWER01): the closest of X's projections onto nu
// iso-curves of constant u (at 0, 1 and evenly between) and nv of constant v.
void ag_dm_pows_pt_grd(ag_surface* pow, const double* X, int nu, int nv, double* st, double* d2);
// Alternating iso-curve projections on a power-basis patch from uv: 1 when two passes' points came
// within tol / 2 of each other within maxit passes, else 0; *d2 the squared distance reached.
int ag_dm_pows_pt_it(ag_surface* pow, const double* X, double tol, int maxit, double* uv, double* d2);
// The foot iteration from (*u, *v) within the knot domain (pbox: within [uvmin, uvmax]), with the
// caller's tol; u, v written back whatever the outcome, Q the foot on the last tangent plane.
// 1 when the iteration succeeded.
int ag_cls_pt_srf_uv(ag_surface* srf, const double* X, double* u, double* v, double* Q, double tol);
int ag_cls_pt_srf_pbox(ag_surface* srf, const double* X, double* u, double* v, const double* uvmin,
                       const double* uvmax, double* Q, double tol);
// The foot iteration within the knot domain, then the signed normal distance (X - S) . N with S the
// surface point there. *err 0; 1 the iteration failed, 2 the point and normal could not be
// evaluated (distance 0 for both); 3 the normal is that of a degenerate point.
double ag_dm_pt_srf_uv(ag_surface* srf, const double* X, double* S, double* u, double* v, double tol, int* err);
// The length of the part of X - S(uv) across the normal (|X - S| at a singular point); S and N
// optional outputs of the point and unit normal.
double ag_pt_to_srf_error(const double* X, ag_surface* srf, const double* uv, double* S, double* N);

// Patches handed to the patch solver by ag_cls_srf since the last reset (benchmarks).
extern long ag__cls_srf_patches;
