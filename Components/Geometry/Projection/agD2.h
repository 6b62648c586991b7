#pragma once
// Arithmetic on functions of (u, v) carried with their partial derivatives. A vector function is
// a surface point grid (agSurfacePoint.h: entry (k, l), k steps along unext and l along vnext,
// holds the partial of order k in u and l in v); a scalar function is an array of row pointers
// f[k][l]. Orders (nu, nv) fill the entries with k <= nu, l <= nv and k + l <= max(nu, nv); an
// order above 4 is taken as 4 (the scalar rows hold five doubles), a negative one as nothing.
// Products follow the Leibniz rule with the binomials of AG_binom. Errors go through ag_error
// with codes 1, 904 and level 2 into *err.

#include "agSpline.h"
#include "agSurfacePoint.h"

// The largest order of the grids.
constexpr int AG_D2_MAX_ORDER = 4;

// R = A x B (3-vectors); R is cleared first and must not be A or B.
void ag_D2_AxB(ag_spoint* A, ag_spoint* B, ag_spoint* R, int nu, int nv);
// f = A . A.
void ag_D2_len2(ag_spoint* A, double** f, int nu, int nv, int dim);
// g = sqrt(f) (g may be f); error 4195 and nothing computed when f00 is below AG_tol_mach.
void ag_D2_sqrt(double** f, double** g, int nu, int nv, int* err);
// R = A / f (R may be A); error 4191 when |f00| < (|A00|_1 + AG_tol_mach) AG_tol_mach.
void ag_D2_Adf(ag_spoint* A, double** f, ag_spoint* R, int nu, int nv, int dim, int* err);
// The offset O = S + d n (S - d n with flip set), n the unit normal Su x Sv / |Su x Sv| with its
// partials. S needs the orders one above (nu, nv); stops at the first error (4195 where the
// normal vanishes).
void ag_D2_off(ag_spoint* S, double d, int flip, ag_spoint* O, int nu, int nv, int* err);
// The derivatives Q^(k), k <= n (n above 4 taken as 4), of S(u(t), v(t)) into the chain Q (null
// entries skipped) from the chain uvc of (u, v) and its derivatives and the grid of S up to total
// order n.
void ag_D2_crv_srf(ag_cpoint* uvc, ag_spoint* S, ag_cpoint* Q, int n, int dim);
// The first and second partials of the inverse (u, v)(x, y) of the plane map (x, y) = F(u, v)
// (F to order 2; G's entries (1,0), (0,1), (2,0), (1,1), (0,2) receive (u, v) differentiated
// by x, y, xx, xy, yy; G's point is left as it is). 0, or 1 when the map is singular.
int ag_D2_inv2(ag_spoint* F, ag_spoint* G);
// The second derivatives of the surface's height over its tangent frame (e1, e2 in the tangent
// plane, n the normal): h_xx into out[2][0], h_xy into out[1][1], h_yy into out[0][2], every
// other coordinate 0. 0, or 1 when the surface's partials do not span the frame's plane.
int ag_der2_srf_tan_fr(ag_spoint* S, const double* e1, const double* e2, const double* n, double** out);
