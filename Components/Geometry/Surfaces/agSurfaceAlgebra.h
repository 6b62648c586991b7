#pragma once
// Surface algebra on B-spline surfaces: evaluation into surface point grids with unit normals
// (singular edges included), power-basis patches, the unit-square maps, patch extraction and basis
// conversions, power-basis and boundary iso-curves, flat coefficient rows, and the surface
// queries and setters that rest on them. Not thread-safe: evaluation moves the patch cursor.

#include "agSpArray.h"
#include "agSurface.h"
#include "agSurfacePoint.h"

struct ag_spline;
struct ag_curve;

// ---- Evaluation (agSrfEvaluate.cpp) ----
// The partials of order i <= nu in u and j <= nv in v with i + j <= max(nu, nv) at (u, v), each into
// the grid entry i steps along unext and j along vnext from grid (missing entries and null vectors
// skipped). Periodic directions are wrapped first. 1 when (u, v) lies in the domain, 0 outside (the
// nearest patch's polynomial evaluated) or for a null surface; -1 when the patch cannot be
// evaluated (a broken grid, a zero weight).
int ag_eval_srf(double u, double v, int nu, int nv, ag_surface* srf, ag_spoint* grid);
int ag_eval_srf(double u, double v, int nu, int nv, ag_surface* srf, ag_spt* grid);
// The point alone (a flat bilinear patch takes the plane shortcut, ag_eval_pln), or the point and
// first partials; as ag_eval_srf.
int ag_eval_srf_0(double u, double v, ag_surface* srf, double* P);
int ag_eval_srf_1(double u, double v, ag_surface* srf, double* P, double* Pu, double* Pv);
// Point and partials (each may be null) and the unit normal N (required): 0 a good normal, 1 one
// whose cross product was ill-conditioned, -1 none (N zero), also for a null surface, a dim other
// than 3, a null N or a failed evaluation. On a singular (collapsed) edge the normal is the limit
// from inside, from the mixed partial.
int ag_eval_srf_1_n(double u, double v, ag_surface* srf, double* P, double* Pu, double* Pv, double* N);
int ag_eval_srf_0_n(double u, double v, ag_surface* srf, double* P, double* N);
int ag_eval_srf_norm_mid(ag_surface* srf, double* P, double* N);
// The unit normal from the partials at (u, v) (the cursor on the patch holding it), with the
// singular-edge rule; the code as ag_eval_srf_1_n.
int ag_srf_nrm_gen(const double* Pu, const double* Pv, ag_surface* srf, double u, double v, double* N);
// As ag_eval_srf on the patch at the cursor, without lookup.
void ag_eval_spsp(double u, double v, int nu, int nv, ag_surface* srf, ag_spoint* grid);
// A single power-basis patch (coefficients from node0 in the normalised parameters; POWER01 in
// the parameters themselves), into the grid as ag_eval_srf.
void ag_eval_bipow(double u, double v, int nu, int nv, ag_surface* srf, ag_spoint* grid);
// (s, r) in the unit square to (u, v) of the domain; answers uv.
double* ag_uv01_to_uv(const double* sr, const ag_surface* srf, double* uv);
// (u, v) to the unit square; a side of zero length gives 0.5 and the answer 1, else 0.
int ag_uv_to_uv01(double* sr, const ag_surface* srf, const double* uv);

// The domain [u0, u1] x [v0, v1] from node0's and noden's knots; false when the surface or one of
// those knots is missing.
bool ag__srf_domain(const ag_surface* srf, double* u0, double* u1, double* v0, double* v1);

// ---- Conversions (agSrfConvert.cpp) ----
// The patch at the cursor as a bi-Bezier (into dest, which must have the surface's dim, degrees
// and rational flags, or a new surface). Null for a null surface, a patch of zero length (error
// 0), dim below 1 (error 1), a destination that does not fit (error 3) or a failed allocation
// (error 4; nothing left behind).
ag_surface* ag_srf_sp_to_Bez(ag_surface* srf, ag_surface* dest, int* error);
// In place; answer the surface (null for null).
ag_surface* ag_srf_Bez_to_pow(ag_surface* srf);
ag_surface* ag_srf_pow_to_Bez(ag_surface* srf);
// The boundary Bezier of a bi-Bezier patch along v at its first (side 0) or last u, or along u at
// its first or last v; into target (same degree and dim) or one from the Bezier store.
ag_spline* ag_bs_Bez_ukn(int side, ag_surface* patch, ag_spline* target);
ag_spline* ag_bs_Bez_vkn(int side, ag_surface* patch, ag_spline* target);

// ---- Iso-curves and edges (agSrfIso.cpp) ----
// The power-basis curve along v at u (along u at v) of a power-basis patch.
ag_spline* ag_bs_pow_u(double u, ag_surface* srf, ag_spline* target);
ag_spline* ag_bs_pow_v(double v, ag_surface* srf, ag_spline* target);
// Edge 0 v = vmin, 1 u = umax, 2 v = vmax, 3 u = umin (counter-clockwise): a straight line in the
// (u, v) plane, or the edge in space (null for a singular edge).
ag_spline* ag_bs_srf_uv_e(ag_surface* srf, int edge);
ag_curve* ag_crv_srf_uv_e(ag_surface* srf, int edge);
ag_spline* ag_bs_srf_e(ag_surface* srf, int edge);
ag_curve* ag_crv_srf_e(ag_surface* srf, int edge);
// n + 1 control points from start along u (alongU 1) or v into 4-double slots, forwards or
// backwards (slot n first); rational: coordinates times the weight, the weight after them.
// n + 1 forwards, -1 backwards.
int ag_ld_uv_coef(int n, const ag_snode* start, int forwards, int rational, int alongU, double* coef, int dim);
// De Boor on 4-double slots: levels k + 1 .. m at x, knots t indexed around the slots (t[i] for
// i from -m + 1); the point (divided by its weight when rational) into P.
void ag_eval_sp_ary(double x, int k, const double* t, double* coef, int m, int rational, double* P, int dim);

// ---- Queries and setters (agSrfQuery.cpp) ----
int ag_n_spu_in_srf(const ag_surface* srf);
int ag_n_spv_in_srf(const ag_surface* srf);
// Planar within tol: the mid-domain point and unit normal written, every control point within tol
// of that plane.
int ag_q_srf_plnr(ag_surface* srf, double tol, double* P, double* N);
int ag_q_srf_on_pln(const ag_surface* srf, double tol, const double* P, const double* N);
int ag_q_pln_prll(const ag_surface* srf);
// formu, formv (each unless 2) from the corners and boundary iso-curves, then ag_set_stype.
int ag_set_formuv(ag_surface* srf);
int ag_set_stype(ag_surface* srf);
// The box of the patch at the cursor, into box or a new one; null on failure.
ag_mmbox* ag_box_spsp(ag_surface* srf, ag_mmbox* box);

// The surface data record: a point of a surface with its first partials and unit normal.
struct ag_srfdata {
    ag_surface* srf;
    double* uv;
    double* P;
    double* Pu;
    double* Pv;
    double* N;
    ag_spoint* sp;
    void* aux;
};
ag_srfdata* ag_set_srfdat(ag_surface* srf, double* uv, double* P, double* Pu, double* Pv, double* N, ag_spoint* g00,
                          void* aux, ag_srfdata* record);
// A flat bilinear patch's point, partials and normal at node0; 1, or 0 for a degenerate patch.
int ag_srfd_init_pl(ag_srfdata* record);
