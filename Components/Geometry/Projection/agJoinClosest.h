#pragma once
// Closest points near a known parameter, for joining faces and evaluating trimmed edges: on a
// curve (a local iteration from the start, the exact global search when it does not settle), on a
// surface through a pair of search functions, and the map from a tedge's 3-D edge parameter to
// the parameter of its pedge and of its twin's pedge. Nothing is reported through ag_error.

#include "agTopology.h"
#include "agTypes.h"

struct rma_srf_search;

// A search of a surface: non-zero when it found a point; uv (two doubles) in: the start (the local
// search), out: the parameters found.
using rma_srf_search_fn = int (*)(rma_srf_search* search, const double* point, double* uv);

// The search record handed to rma_clspt_srf_guts: the local search from a start, the global
// search of the whole surface, and the surface.
struct rma_srf_search {
    rma_srf_search_fn local;
    rma_srf_search_fn global;
    ag_surface* srf;
};

// The kernel's pair: the foot iteration from the start (ag_cls_pt_srf_uv at the polishing
// tolerance) and the patch search (ag_cls_pt_srf).
int rma_srf_search_foot(rma_srf_search* search, const double* point, double* uv);
int rma_srf_search_patches(rma_srf_search* search, const double* point, double* uv);
rma_srf_search rma_srf_search_of(ag_surface* srf);

// The parameter of the point of curve (a B-spline, an AG_CURVE, a tedge standing for its 3-D edge
// in the tedge's parameter, or any one-parameter object through the generic dispatchers) closest
// to point (dim doubles). limit: the most steps of each phase of the local iteration (raised to
// 5), 0 for the global search alone. *t in: the start, out: the result. 0 found; -1 a null
// object, class 0 or a tedge without 3-D edge; -2 B-spline, -3 curve or tedge, -4 other object
// not found after an iteration; -5, -6, -6 the same with limit 0. On a closed curve a result at the
// seam stays on the side of the start.
int rma_clspt_crv(ag_ob* curve, const double* point, int limit, double* t);

// The ways the local iteration of rma_clspt_crv ends: settled, Newton, halving or Brent limit
// reached, zero derivative, failed evaluation or bad dimension.
enum : int {
    RMA_CLSPT_SETTLED = 0,
    RMA_CLSPT_NEWTON_LIMIT = 1,
    RMA_CLSPT_FAILED = -1,
    RMA_CLSPT_ZERO_DERIVATIVE = -2,
    RMA_CLSPT_HALVING_LIMIT = -3,
    RMA_CLSPT_BRENT_LIMIT = -4,
};
// The local iteration alone (limit as given, not raised): its ending, *t the last parameter.
int rma_clspt_crv_local(ag_ob* curve, const double* point, int limit, double* t);
// Counts since the last reset: the endings of the local iteration of rma_clspt_crv, indexed by
// 1 - ending (Newton limit, settled, failed, zero derivative, halving limit, Brent limit); the
// halving and Brent phases entered; the global searches.
extern long rma__clspt_local_endings[6];
extern long rma__clspt_phases[2];
extern long rma__clspt_global_searches;

// The surface point nearest point (three doubles) near uv: the local search with the surface held
// open in both directions (limit not 0), else or when it finds nothing the global one; on a closed
// direction a result at the seam stays on the side of the start; snapped onto the domain's sides.
// -1 nothing found or no domain; 0 found; 1 to 4 found on a collapsed side (1 u = umin, 2 v = vmax,
// 3 u = umax, 4 v = vmin).
int rma_clspt_srf_guts(rma_srf_search* search, const double* point, int limit, double* uv);

// The pedge parameter of the tedge at parameter t of its 3-D edge (own or twin's), into *pt, and
// that of the twin's pedge into *ptTwin (either may be null). 0 done (a missing twin leaves
// *ptTwin); -1 failed (an out-parameter not reached stays unwritten). A tedge without 3-D edge
// answers t, and -t with -1 for the twin.
int rma_pedge_t_at_edge_t(AG_TEDGE* te, double t, double* pt, double* ptTwin);
