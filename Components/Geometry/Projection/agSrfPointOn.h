#pragma once
// Point-on tests of surfaces: whether a point lies on a surface within a tolerance, and its
// parameters there. The analytic kinds are answered in closed form from their cached property
// records; every other surface goes through the closest-point search and the normal projection.
// Underneath lies the parameter of a point on a chain of conic spans (the circles of a rotation).

#include "agConic.h"
#include "agSurface.h"

struct ag_pro_srv;

// 1 and *t when X (three doubles) lies within tol of one of the n conic spans (in order, the
// first that accepts): the parameter from X's barycentric coordinates in the span's control
// triangle (refined near the span's ends), accepted when the span's point there, polished by a
// few Newton steps on the foot equation, lies within tol of X. 0 otherwise (also for n <= 0).
int ag_pt_on_bs_con(const ag_conic_sp* spans, int n, const double* X, double* t, double tol);

// The point-on tests of the analytic kinds, each from the surface's cached property record (0 at
// once for a null surface, another kind or a record that cannot be made). X (three doubles) is
// never written; u and v receive the parameters found; err is handed to the record routines.
// Plane given by a parallelogram (kind 1): off-plane distance, then the linear inverse.
int ag_pnt_on_pln(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err);
// Bilinear planar patch (kind 21, or 1; node0's patch for a single patch, else the current one): X
// projected onto the plane (into a copy), then the inverse of the bilinear map by two quadratics.
// 1 on the patch, 2 to 5 at the collapsed corner of a collapsed edge (2 P00 = P10, 3 P10 = P11,
// 4 P11 = P01, 5 P01 = P00), else 0.
int ag_pnt_on_plq(ag_surface* srf, const double* X, double* u, double* v, double tol);
int ag_pnt_on_cyl(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err);
int ag_pnt_on_cne(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err);
int ag_pnt_on_sph(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err);
int ag_pnt_on_tor(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err);
// Surface of revolution (kind 6) from the caller's record: the profile curve (the general
// point-on-curve test), then the circle of revolution.
int ag_pnt_on_srv(ag_surface* srf, const double* X, double* u, double* v, ag_pro_srv* rec, double tol, int* err);
// The tolerance members: *dist the distance to the surface (signed, positive away from the axis
// or along the plane's normal; unsigned for the cone); 0 beyond eps, else the plain member's
// answer for the foot point at AG_tol_dist, 1 when it is not 0.
int ag_pt_on_pln_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err);
int ag_pt_on_cyl_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err);
int ag_pt_on_cne_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err);
int ag_pt_on_sph_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err);
int ag_pt_on_tor_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err);

// The surface's point-on service, by kind: the analytic members (kind 6 through a revolution
// record of its own), every other surface through the closest point and, where that is not a
// normal foot, the normal projection (its code into *err). 1 when X lies within tol; *u, *v the
// parameters reached either way.
int ag_pt_on_srf(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err);
// As ag_pt_on_srf with the distance: the tolerance members for kinds 1 to 5 and 21, otherwise the
// closest point, *dist the distance to it, 0 beyond eps.
int ag_pnt_on_srf_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err);
