#pragma once
// Normal projection of a point onto a surface: second-order Newton iterations that move (u, v) to
// a foot of the perpendicular from X (a stationary point of |S(u, v) - X|^2). Three-dimensional
// surfaces; nothing reported through ag_error.

#include "agSurface.h"

// The most Newton steps of ag_pt_nrm_srf_it3, and the iterations and halving budget the generic
// form hands to ag_gen_iter.
constexpr int AG_PT_NRM_SRF_MAX_STEPS = 10;
constexpr int AG_PT_NRM_SRF_GEN_ITERATIONS = 20;
constexpr int AG_PT_NRM_SRF_GEN_BUDGET = 2;

// Damped Newton from uv0 within the box [uvmin, uvmax] (both null: the knot domain): a step longer
// than the previous one is halved, a singular system on a pole edge moves only the parameter
// across the pole. uv receives the parameters reached (also on failure), S (optional) the point,
// N the unit normal there, *err the length of the part of S - X along the surface. 0 when the
// result is a normal foot (or X lies on the surface), 1 when it is not or the system is singular
// away from a pole, -1 when the steps did not settle within AG_PT_NRM_SRF_MAX_STEPS.
int ag_pt_nrm_srf_it3(ag_surface* srf, const double* X, const double* uv0, const double* uvmin, const double* uvmax,
                      double* uv, double* S, double* N, double* err);
// ag_pt_nrm_srf_it3 over the knot domain from (*u, *v), written back; S optional.
int ag_pt_nrm_srf_it2(ag_surface* srf, const double* X, double* u, double* v, double* S);
// The same Newton step through ag_gen_iter (each parameter moved against its own span, wrapping
// only in a closed direction): -1 on failure with *u, *v unchanged; else ag_gen_iter's result
// with *u, *v iterated and S (optional) the point there.
int ag_pt_nrm_srf_it(ag_surface* srf, const double* X, double* u, double* v, double* S);
