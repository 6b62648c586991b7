#pragma once
// Derivatives of curves defined implicitly against surfaces: the normal projection of a space
// curve onto a surface, the meeting curve of two surfaces with its tangent scaled against a guide
// vector, and that meeting curve carried over to the parameter of a given space curve. Three
// dimensions; chains are point-and-derivative lists (agSpline.h's ag_cpoint), grids the surface
// point grids of agSurfacePoint.h at the current point.

#include "agSpline.h"
#include "agSurfacePoint.h"

// The highest order of the normal projection's derivatives.
constexpr int AG_D_PRJ_CV_SF_NM_MAX_ORDER = 3;

// P(t) = S(u(t), v(t)), the foot of the perpendicular from K(t) on the surface, S the grid at the
// current foot with its partials up to total order n + 1, K the chain K .. K^(n). Each output
// chain is written only when given: uvd's nodes after its first receive (u^(k), v^(k)), k = 1..n;
// Pd receives P = S and P^(k); Dd receives D = S - K and D^(k), k = 0..n. n 0 writes the point and
// D only; n above 3 is taken as 3. The orders come from differentiating D . Su = 0 and D . Sv = 0,
// one 2 x 2 system per order (the same matrix); a singular system leaves that order's (u, v)
// derivatives 0 and goes on.
void ag_D_prj_cv_sf_nm(ag_cpoint* K, ag_spoint* S, ag_cpoint* uvd, ag_cpoint* Pd, ag_cpoint* Dd, int n);

// The meeting curve of surfaces A and B at a common point, SA and SB their grids there (second
// partials for n 2), parametrised so that P' . g = 1: out receives the point (the middle of the two
// surface points) and P^(k), k = 1..n (n above 2 taken as 2). *err 0; for n >= 1, 1 when the 4 x 4
// system of (uA', vA', uB', vB') with the guide row is singular (nothing written).
void ag_D_sxs(ag_spoint* SA, ag_spoint* SB, ag_cpoint* out, const double* g, int n, int* err);

// The meeting curve of A and B carried over to the parameter of the curve K (the chain K .. K^(n+1))
// through the plane normal to K: out receives the point and n derivatives. *err 0; 2 for n >= 3
// (nothing written); 1 when the meeting curve's system is singular or the re-parametrisation has a
// zero denominator.
void ag_D_sxs_prj_cv(ag_spoint* SA, ag_spoint* SB, ag_cpoint* K, ag_cpoint* out, int n, int* err);
