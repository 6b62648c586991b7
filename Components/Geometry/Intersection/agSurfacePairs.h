#pragma once
// Pairs of analytic surfaces of one kind decided in closed form from their property records (two
// planes, cylinders, cones, spheres or tori coincide, meet in lines or circles, touch or miss), and
// the test whether two surfaces overlap at a point of each, which tells faces that only touch from
// faces that run on each other. Points and vectors have three doubles.

#include "agSurface.h"
#include "agSurfaceAnalytic.h"

// Overlap of A at uvA and B at uvB: 1 when the two are analytic surfaces that coincide within tol,
// or A is planar within tol and B lies on its plane; -1 when they agree to second order at the
// points; 0 otherwise and when *err is set (it is not cleared first).
int ag_xss_q_ov_pt(const double* uvA, ag_surface* A, const double* uvB, ag_surface* B, double tol, int* err);
// Coincidence of two analytic surfaces within tol: -1 when either kind is none of plane (1, 21),
// cylinder, cone, sphere, torus; 0 for kinds that differ or surfaces that do not coincide (also
// when a property record cannot be had); 1 when they coincide. *deviation (may be null) the
// measure compared with tol for the pair kinds that have one.
int ag_xss_q_spec_ov(ag_surface* A, ag_surface* B, double tol, double* deviation, int* err);
// Two planes: 2 coincident (parallel, every corner of each within tol of the other's plane), 1 the
// planes cross along the line through P with unit direction D (NB x NA), 0 parallel apart or the
// patches reach across neither plane, -1 when a property record cannot be had or the direction
// degenerates. *deviation: 0, or for parallel planes the largest corner distance.
int ag_xss_plpl_typ(ag_surface* A, ag_surface* B, double tol, double* P, double* D, double* deviation, int* err);
// Two cylinders: 0 apart, one inside the other, or coaxial without coinciding; 1 skew axes that
// meet in a general curve; 2 skew axes touching at one point (touch); 3 and 4 parallel axes
// tangent along the line P1 Q1 (direction D1), 3 with the normals pointing the same way there, 4
// opposite; 5 two lines (P1 Q1 along D1, P2 Q2 along D2, one of them reversed by the orientations);
// 6 coincident. Every output is written (zero where the code has no use for it).
int ag_xss_cycy_typ(const ag_pro_cyl* A, const ag_pro_cyl* B, double tol, double* P1, double* Q1, double* D1,
                    double* P2, double* Q2, double* D2, double* touch, double* deviation);
// Two spheres: 0 one inside the other or concentric with different radii, 1 apart, 2 internally
// tangent, 3 externally tangent (centre the touching point), 4 coincident, 5 a circle (centre,
// unit axis, radius; types[0] and types[1] its ag_circ_sph_typ on A and on B). axis is the unit
// direction from A's centre to B's, negated for a circle when the orientations agree.
int ag_xss_spsp_typ(const ag_pro_sph* A, const ag_pro_sph* B, double tol, double* deviation, double* centre,
                    double* axis, double* radius, int* types);
// A circle (centre, unit axis) on a sphere: 2 a latitude circle (axis along the pole axis within
// the angle), 3 a meridian (its plane holds both poles within tol), 1 otherwise.
int ag_circ_sph_typ(const ag_pro_sph* sphere, const double* centre, const double* axis, double tol, double angle);
// Second-order agreement of A at uvA and B at uvB: ag_dir_xsrf_tan's answer on the two second-order
// grids (-1 when they agree to second order), or -1 with *err set when a surface cannot be
// evaluated.
int ag_xss_n_ov_pt(const double* uvA, ag_surface* A, const double* uvB, ag_surface* B, int* err);
