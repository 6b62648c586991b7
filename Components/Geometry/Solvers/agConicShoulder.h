#pragma once
// Conic pieces through a shoulder point: the shape (rho, s) of a piece from its apex segment and a
// shoulder point, the middle control point and weight of a rational quadratic through a shoulder
// point (2-D, and 3-D within a plane), and the inner control points and weights of a rational
// cubic of a given shape.

// The shape of a piece from its apex segment A-B (3-D), a reference point R (the chord midpoint)
// and the shoulder point S. Mode 0: rho = s = 0.5. Mode 1 (A and B the one apex): s = 0.5, rho the
// fraction of S along R towards the apex midpoint. Other modes: the least-squares meeting of the
// line R + x (S - R) with A + y (B - A) gives s = y and rho = 1 / x, s pulled towards 0.5 by
// 2 tol / |B - A|. 1 when S gives a usable shape (0.1 < rho < 0.9, S on the line in mode 1, s in
// (0, 1) otherwise); else 0 with rho = s = 0.5 (mode 1 keeps s = 0.5 and a rho in range).
int ag_set_rho_rs(const double* A, const double* B, int mode, const double* R, const double* S, double tol,
                  double* rho, double* s);
// The middle control point P1 and weight w of the rational quadratic P0-P1-P2 (2-D) through M, T0
// and T2 the directions of travel at P0 and P2. Answers ag_tri_rayray's non-zero result when the
// tangents meet at an apex giving a weight in [0.01, 99]; otherwise the symmetric construction (P1
// the reflection of M's foot on the chord through M) and 0. Error 1349 through ag_error (status
// err) and 0 when the chord or the apex is degenerate.
int ag_set_Pw1_sh2d(const double* P0, const double* T0, const double* M, const double* P2, const double* T2,
                    double* P1, double* w, int* err);
// The same in 3-D within the plane of normal N: with meeting tangents P1 is the apex and w from
// the triple products (1 when they disagree in sign or one is tiny), the answer 0. When the
// tangents miss, w is 1 and P1 comes from the reference R = mid(P0, P2) - M: error 1375 (status
// err) when |R|^2 < AG_tol_dist2; P1 = mid(P0, P2) and 1 when M lies within AG_tol_dist of the
// line from P0 along R; else P1 = 2 M - mid(P0, P2) and 0.
int ag_set_Pw1_sh3d(const double* P0, const double* T0, const double* M, const double* P2, const double* T2,
                    const double* N, double* P1, double* w, int* err);
// The inner points of a rational cubic P0-P1-P2-P3 (3-D) with shape (rho, s): P1 and P2 start at
// the apex segment's ends and are moved in place towards P0 and P3; w1 and w2 their weights.
// rho = s = 0.5 gives weights 1 and inner points a third of the way from the apex.
void ag_set_Pw12_rBez(double rho, double s, const double* P0, double* P1, double* P2, const double* P3, double* w1,
                      double* w2);
