#pragma once
// Local Newton-type iterations on trimmed edges (tedges): the foot of a point on a tedge, the
// closest points of two tedges, the closest and the extreme-distance points of a tedge and a
// surface, the foot of a point on the surface image of a tedge's pcurve, and the meeting point of
// two surfaces in a plane. The tedges are evaluated with ag_eval_te (kind derived, t a parameter
// of the 3-D edge); nothing is allocated and nothing reported through ag_error.
//
// The three tedge iterations stop when convergence has stalled: from the third evaluation on (the
// second for two tedges), when the last step trimmed no parameter, no evaluated point moved by
// more than the distance tolerance since the evaluation before, and the steps no longer shrink
// fourfold (the step before last at most 4 times the last, or the last within AG_tol_knot). A
// step is the sum of the parameters' changes after trimming. They are stuck at the border when,
// from the third evaluation on, a step trimmed a parameter, measured below 100 AG_tol_knot and
// trimmed every parameter as the step before did.

#include "agSurface.h"
#include "agTopology.h"

// The foot of P (3 doubles) on the tedge by Newton steps on (Q(t) - P) . Q'(t) from *t, trimmed into
// trange (2 doubles), at most maxit evaluations: 1 converged or stuck at an end of trange (the foot
// lies beyond it), 0 not (maxit 0 or less, a vanishing second derivative of the distance, an
// evaluation failure with *status set). *t and Q (3 doubles) hold the last parameter and point.
int ag_md_pt_te_it(const double* P, AG_TEDGE* te, int maxit, const double* trange, double* t, double* Q,
                   int* status);

// The closest points of tedges A and B by Newton steps in (tA, tB) on their squared distance, at
// most 10, each parameter clamped to the domain of its tedge's 3-D edge (its own, else its twin's).
// tA, tB and the points asked for (3 doubles each, or null) are written at the end, converged or
// not (a singular system ends the steps). An evaluation failure sets *status and returns at once.
void ag_md_te_te_it(AG_TEDGE* A, AG_TEDGE* B, double* tA, double* tB, double* PA, double* PB, int* status);

// The closest points (ag_md_te_srf_it) or the points of extreme distance (ag_ext_te_srf_it: the
// tedge runs parallel to the surface, the tedge point on the surface normal) of a tedge and a
// surface, by Newton steps in (t, u, v) trimmed into their ranges (2 doubles each), at most maxit
// evaluations. 1 converged; -1 stuck at a border and finished one-sidedly (t stuck: the tedge point
// projected normally onto the surface, (u, v) trimmed; u or v stuck: the tedge point nearest the
// surface point, 10 steps); 0 not converged or a singular system that holding t does not mend
// (where the tedge's direction is degenerate for the system, as along a tedge parallel to a plane,
// t is held and (u, v) solved alone). *t, *u, *v, the tedge point Q and the surface point S hold the
// last values; an evaluation failure sets *status (0 returned).
int ag_md_te_srf_it(AG_TEDGE* te, ag_surface* srf, int maxit, const double* trange, const double* urange,
                    const double* vrange, double* t, double* u, double* v, double* Q, double* S, int* status);
int ag_ext_te_srf_it(AG_TEDGE* te, ag_surface* srf, int maxit, const double* trange, const double* urange,
                     const double* vrange, double* t, double* u, double* v, double* Q, double* S, int* status);

// The parameter s of the tedge's pcurve c on its face's surface S where the image's tangent
// d = c'u Su + c'v Sv is normal to P - S(c(s)): the zero of g(s) = ((P - S(c(s))) . d) / |d|^2
// within AG_tol_knot, from *t (negated when flag is 0 and the tedge is reversed; flag 1: *t is
// already a pcurve parameter). A change of sign of g in s's span (either side of s), else in the
// span before, else the one after, is solved by ag_zeroin2; without one, 10 Gauss-Newton steps
// (wrapped on a closed pcurve, clamped on an open one) and one more search. 1 with *t the pcurve
// parameter and uv (2 doubles) c(s); 0 not found. The pcurve's current spline and that spline's
// node are restored.
int ag_md_pebs_pt_it(const double* P, AG_TEDGE* te, double* t, double* uv, int flag);

// ag_x_sspl_it on surfaces A and B from uvA and uvB (each confined to its knot domain, written
// back), in the plane through P normal to the unit direction N, within tol.
int ag_x_sspl_itr(ag_surface* srfA, ag_surface* srfB, double* uvA, double* uvB, const double* P, const double* N,
                  double tol);
