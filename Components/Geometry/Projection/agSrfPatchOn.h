#pragma once
// Whether a point in space lies on one Bezier patch of a surface within a tolerance, and at which
// (u, v). The patch comes as a bi-polynomial patch record (its Bezier, homogeneous and power forms
// and its quartered cake tree made on demand); the search descends the cake tree and finishes with
// a Newton iteration on the squared distance. Edge records a caller already holds (the point lies
// on one of the patch's four edge curves) seed the iteration instead. Single-threaded: the search
// builds forms and splits tree nodes of the record it is given.

#include "Intersection/agBiply.h"
#include "Projection/agPointOn.h"

// What the patch test reports: the u-constant edge the point lies on (its curve parameter is v),
// the v-constant edge (curve parameter u), whether the search found the point on the patch, the
// parameters and point found and the signed distance to that point (negative when the point lies
// on the side the normal Su x Sv points to).
struct ag_posd {
    int ubnd_on;
    double ubnd_u;
    ag_pocd ubnd_rec;
    int vbnd_on;
    double vbnd_v;
    ag_pocd vbnd_rec;
    int srf_on;
    double uv[2];
    double pt[3];
    double dist;
};

// The deepest level the cake search descends to, and the Newton steps of the foot iteration.
constexpr int AG_PT_ON_SPLY_DEPTH = 16;
constexpr int AG_PT_ON_SPLY_STEPS = 10;

// 1 when P (3 doubles) lies on the patch within eps, else 0. *status (cleared on entry) 1 when the
// patch tree cannot be built (answer 0).
int ag_pt_on_sply(const double* P, ag_biply* patch, double eps, ag_posd* data, int* status);
// The same with the edge records the caller holds (null for none) for the edges v = vmin, u = umax,
// v = vmax and u = umin in that order: with a record the iteration starts from the edge's
// parameter (the foot's when foot_on, else the end's; with edges in both directions the means),
// and the answer is 1 when the point lies on a given edge or on the patch. A tree the record hands
// over (keep 0) is freed before return.
int ag_pt_on_sply_ge(const double* P, ag_biply* patch, double eps, const ag_pocd* e0, const ag_pocd* e1,
                     const ag_pocd* e2, const ag_pocd* e3, ag_posd* data, int* status);

// The foot iteration on the patch from (u, v) (step of ag_pt_on_sply_ge, for tests): 1 converged
// and orthogonal, 2 orthogonal at the step limit, 0 the last step was trimmed at the patch's border
// or was not two-dimensional, -1 singular away from a pole or not orthogonal. Writes uv, pt and
// dist of data (pt and dist only for answers 1, 2 and -1 after the loop).
int ag_pt_on_sply_it(const double* P, ag_biply* patch, double u, double v, ag_posd* data);

// The surface class's point-on test: every patch of the three-dimensional surface whose box lies
// within eps of P is tested with ag_pt_on_sply, the first that holds P giving uv; a point no patch
// holds (one on a knot line between patches, where each patch's iteration stops at its border) is
// decided by the closest point of the whole surface. 1 with uv, 0 when P is farther than eps, -1
// when a patch cannot be converted or searched. The surface's patch cursor is restored.
int ag_pt_on_srf_sply(ag_surface* srf, const double* P, double eps, double* uv);
