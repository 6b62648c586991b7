#pragma once
// One Bezier span (an ag_spline of one span, degree at most AG_SPLINE_MAX_DEGREE, three
// dimensions, polynomial or rational in either form) against a surface of analytic kind: plane (1,
// 21), cylinder (2), cone (3), sphere (4) or torus (5). The surface's implicit equation substituted
// into the span gives a polynomial F whose roots are the crossings (candidates A) and a polynomial
// G whose roots are the extrema of the implicit function along the span (candidates B); every
// candidate on the surface within eps becomes a curve-surface record, as do the span's crossings
// of the surface's knot lines and its end points on the surface; each record then gets its side
// codes and the span's records go into the caller's header (agCsxdRecords.h). Parameters are the
// span's own (its knot interval). Nothing is reported through ag_error; single-threaded (the
// span's and the surface's cursors move, and the polynomial finders keep process-wide state).

#include "agIntersect.h"

struct ag_spline;
struct ag_surface;

// Doubles each candidate array (A and B) must hold for this span: its polynomial degree bounds
// the roots, and G of a rational span against a torus has degree 8n - 1. 134 hold every
// polynomial span up to degree 32; 0 for a span that cannot be handled (no chain, above degree 32).
int ag_x_Bez_srf_room(const ag_spline* Bez);

// The span against hdr's surface: records into hdr's ring, merged and cleaned there. *status 0, or
// the last stage that failed: 1 the roots (no analytic record, a degree above 32, a failed record
// step), 2 the knot lines, 3 the end points, 4 the side codes. A surface of another kind: nothing
// done, status 0.
void ag_x_Bez_srf_spec_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status);

// Per kind: the candidates into A and B (ag_x_Bez_srf_room doubles each, counts into nA and nB; -1
// when the polynomial vanishes: the span lies in the surface) and their records into hdr's ring
// (no side codes). *status 0, 1 when the surface has no analytic record of that kind, 2 when a
// record step failed. The cone whose end radii agree within eps is cut as the cylinder of the
// first end's radius.
void ag_x_Bez_pln_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status);
void ag_x_Bez_cyl_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status);
void ag_x_Bez_cne_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status);
void ag_x_Bez_sph_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status);
void ag_x_Bez_tor_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status);

// The candidates of the infinite plane (point P0, unit normal N), cylinder (axis point C, unit axis
// a, radius r) and cone (end point P, unit axis a towards the apex, radius rho at P, apex at
// distance d from P): A the crossings, B the extrema, both ascending in the span's knot interval,
// counts as above. No records.
void ag_x_Bez_ipln_eps(ag_spline* Bez, const double* P0, const double* N, double* A, int* nA, double* B, int* nB);
void ag_x_Bez_icyl_eps(ag_spline* Bez, const double* C, const double* a, double r, double* A, int* nA, double* B,
                       int* nB);
void ag_x_Bez_icne_apex(ag_spline* Bez, const double* P, const double* a, double rho, double d, double* A, int* nA,
                        double* B, int* nB);

// Records for the candidates (nA of A, then nB of B; counts of 0 or -1 give none): each point of
// the span lying on the surface within eps (ag_pnt_on_srf_eps) is recorded (ag_bld_csxd_Bez) and
// added to hdr. *status 0, or 2 when a point-on test or a record's signed distance failed.
void ag_Bez_iconic_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int nA, const double* A, int nB, const double* B,
                       int* status);
// The span's two end points as candidates. *status 0 or 2.
void ag_Bez_srf_ends_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status);
// Records where the span crosses the surface's knot lines on the surface (the iso-curves of every
// distinct u and v knot, those on a collapsed edge skipped, against the span by the closed forms of
// curve-curve intersection). *status 0, 1 when a curve-curve step failed, 2 when a record step did.
void ag_x_Bez_knt_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status);

// One record at span parameter t and surface parameters (u, v), parameters within AG_tol_knot of a
// domain end or patch knot snapped onto it, with the points, distance and perpendicularity and
// touching flags; from = to = -2, linked to itself. Null when (u, v) or t lies outside the
// surface's or the span's domain or allocation fails. *status becomes 1 when the surface's signed
// distance fails (the record is still made, without its md_C flags).
ag_csxd* ag_bld_csxd_Bez(ag_surface* srf, ag_spline* Bez, double t, double u, double v, int* status);
