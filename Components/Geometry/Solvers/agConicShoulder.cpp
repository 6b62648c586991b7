// Conic pieces through a shoulder point.

#include "agConicShoulder.h"

#include "Intersection/agSingular.h"
#include "Projection/agRayCorner.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agVector.h"

#include <cmath>

namespace {

// Turns a shoulder point into the shape of a conic piece: a (rho, s) pair, the middle control
// point and weight of a quadratic, or the inner points and weights of a cubic. Both quadratic
// builders first try the apex where the end tangents meet, read the weight from signed areas
// around the shoulder point, and otherwise place the control point without the tangents.
// ag_set_Pw12_rBez takes the rho and s that ag_set_rho_rs produces; that rho stays strictly
// between 0.1 and 0.9, which keeps 1 - rho away from zero.
double shoulderWedge(const double* a, const double* b) { return a[0] * b[1] - a[1] * b[0]; }

// All three of one sign (the first strictly positive, or all at most 0).
bool shoulderOneSign(double e, double f, double g)
{
    // The second case admits zeros, so three zeros pass as well; callers rule out vanishing values
    // themselves before dividing.
    return (e > 0.0 && f >= 0.0 && g >= 0.0) || (e <= 0.0 && f <= 0.0 && g <= 0.0);
}

void shoulderReport(int number, int* err)
{
    int local = 0;
    // With a null err the hook still needs a place to write and the test below one to read. Only a
    // zero status is filled in there, so a code already in *err survives unless the hook
    // overwrites it.
    int* status = err ? err : &local;
    ag_error(number, 1, 904, 1, status);
    // A replaced hook may not store the number; the callers read the status.
    if (*status == 0)
        *status = number;
}

double shoulderDot(const double* a, const double* b, int n) { return ag_v_dot(a, b, n); }

} // namespace

int ag_set_rho_rs(const double* A, const double* B, int mode, const double* R, const double* S, double tol,
                  double* rho, double* s)
{
    *rho = 0.5;
    *s = 0.5;
    if (ag_v_dist2(S, R, 3) < AG_tol_dist2 || mode == 0)
        return 0;
    double D[3], E[3], AR[3];
    ag_V_AmB(S, R, D, 3);
    if (mode == 1) {
        double M[3], MR[3];
        ag_V_mid(A, B, M, 3);
        ag_V_AmB(M, R, MR, 3);
        const double len2 = ag_v_len2(MR, 3);
        // Projects S - R on the line to the apex midpoint: with R at the origin, M = (0, 2, 0) and
        // S = (0, 0.8, 0), r = 1.6 / 4 = 0.4.
        const double r = len2 < AG_tol_mach ? 0.5 : shoulderDot(D, MR, 3) / len2;
        if (r > 0.1 && r < 0.9) {
            *rho = r;
            double X[3];
            ag_V_ApbB(R, r, MR, X, 3);
            return ag_v_dist2(S, X, 3) < AG_tol_dist2 ? 1 : 0;
        }
        return 0;
    }
    ag_V_AmB(B, A, E, 3);
    ag_V_AmB(A, R, AR, 3);
    const double DD = shoulderDot(D, D, 3), DE = shoulderDot(D, E, 3), EE = shoulderDot(E, E, 3);
    double xy[2];
    // Normal equations for minimising |R + x D - A - y E|^2, one row from the dot product with D,
    // one from that with E. If the apex line is twice as far from R as S is, x = 2 and rho = 0.5.
    if (!ag_slv_2x2(xy, DD, -DE, shoulderDot(AR, D, 3), DE, -EE, shoulderDot(AR, E, 3)) || xy[0] == 0.0)
        return 0;
    const double r = 1.0 / xy[0], y = xy[1];
    // The negated form also rejects a NaN in r or y.
    if (!(r > 0.1 && r < 0.9 && y > 0.0 && y < 1.0))
        return 0;
    const double lenE = std::sqrt(EE);
    double sv = y;
    if (2.0 * tol > lenE) {
        sv = 0.5;
    } else {
        // The shift stops at 0.5 and never crosses it: with tol 0.01 and lenE 0.2, delta is 0.1,
        // so 0.3 becomes 0.4 and 0.42 becomes 0.5. Values from 0.45 to 0.55 stay as they are.
        const double delta = 2.0 * tol / lenE;
        if (sv < 0.45)
            sv = std::fmin(sv + delta, 0.5);
        else if (sv > 0.55)
            sv = std::fmax(sv - delta, 0.5);
    }
    *rho = r;
    *s = sv;
    return 1;
}

int ag_set_Pw1_sh2d(const double* P0, const double* T0, const double* M, const double* P2, const double* T2,
                    double* P1, double* w, int* err)
{
    const double t = AG_tol_mach10;
    double A[2], B[2], D[2];
    ag_V_AmB(P0, M, A, 2);
    ag_V_AmB(P2, M, B, 2);
    const int met = ag_tri_rayray(P0, T0, P2, T2, P1, 2);
    if (met) {
        ag_V_AmB(P1, M, D, 2);
        // Twice the signed areas of the triangles M forms with pairs of control points, hence M's
        // barycentric coordinates up to scale. One common sign means that M lies inside the
        // triangle P0-P1-P2.
        const double f = shoulderWedge(B, D), e = shoulderWedge(A, B), g = shoulderWedge(D, A);
        if (shoulderOneSign(e, f, g) && std::fabs(e) > t && std::fabs(f) > t && std::fabs(g) > t) {
            const double h = std::sqrt(std::fabs(f) * std::fabs(g));
            if (2.0 * h < t) {
                shoulderReport(1349, err);
                return 0;
            }
            // On a quadratic with end weights 1, e^2 = 4 w^2 f g. For P0 = (-1, 0), P1 = (0, 1),
            // P2 = (1, 0) and M = (0, 0.5), e = 1 and f = g = 0.5, so w = 1.
            const double weight = std::fabs(e) / (2.0 * h);
            if (weight >= 0.01 && weight <= 99.0) {
                *w = weight;
                return met;
            }
        }
    }
    // The symmetric construction: P1 the reflection of M's foot on the chord through M.
    double E[2], F[2];
    ag_V_AmB(P2, P0, E, 2);
    const double len2 = ag_v_len2(E, 2);
    if (len2 < t) {
        shoulderReport(1349, err);
        return 0;
    }
    ag_V_AmbB(P0, shoulderDot(A, E, 2) / len2, E, F, 2);
    ag_V_AmB(M, F, D, 2);
    ag_V_ApB(M, D, P1, 2);
    // The letters change roles here: f is now the A-B area that was e above. If M's foot falls
    // outside the chord the signs disagree and the weight stays 1.
    const double g = shoulderWedge(B, D), f = shoulderWedge(A, B), h = shoulderWedge(D, A);
    double weight = 1.0;
    if (shoulderOneSign(g, f, h) && std::fabs(g) > t && std::fabs(f) > t && std::fabs(h) > t) {
        weight = std::fabs(f) / (2.0 * std::sqrt(std::fabs(g) * std::fabs(h)));
        if (weight < 0.01 || weight > 99.0)
            weight = 1.0;
    }
    *w = weight;
    return 0;
}

int ag_set_Pw1_sh3d(const double* P0, const double* T0, const double* M, const double* P2, const double* T2,
                    const double* N, double* P1, double* w, int* err)
{
    *w = 1.0;
    double A[3], B[3], D[3];
    ag_V_AmB(P0, M, A, 3);
    ag_V_AmB(P2, M, B, 3);
    if (ag_tri_rayray(P0, T0, P2, T2, P1, 3)) {
        ag_V_AmB(P1, M, D, 3);
        const double g = ag_v_trip(N, B, D), h = ag_v_trip(N, A, B), k = ag_v_trip(N, D, A);
        // A floor relative to the sum makes the test independent of the length of N and the size
        // of the figure.
        const double floor = 0.001 * (std::fabs(g) + std::fabs(h) + std::fabs(k));
        // If all three products are zero, the floor is zero and the other tests pass; g * k != 0.0
        // then prevents 0 / 0.
        if (shoulderOneSign(h, g, k) && std::fabs(g) >= floor && std::fabs(h) >= floor && std::fabs(k) >= floor &&
            g * k != 0.0)
            *w = std::fabs(h) / (2.0 * std::sqrt(std::fabs(g) * std::fabs(k)));
        return 0;
    }
    // The tangents miss: the reference from M to the chord midpoint.
    double mid[3], Rv[3];
    ag_V_mid(P0, P2, mid, 3);
    ag_V_AmB(mid, M, Rv, 3);
    if (ag_v_len2(Rv, 3) < AG_tol_dist2) {
        shoulderReport(1375, err);
        ag_V_copy(mid, P1, 3);
        return 0;
    }
    double U[3];
    ag_V_unit_eps(Rv, U, 3, 0.0);
    if (ag_dist_pt_to_ray(M, P0, U, 3) < AG_tol_dist) {
        ag_V_copy(mid, P1, 3);
        return 1;
    }
    // With w = 1 the curve's midpoint is (mid + P1) / 2, which is exactly M for this P1.
    ag_V_aApbB(2.0, M, -1.0, mid, P1, 3);
    return 0;
}

void ag_set_Pw12_rBez(double rho, double s, const double* P0, double* P1, double* P2, const double* P3, double* w1,
                      double* w2)
{
    const double c = (1.0 + rho) / (1.0 - rho);
    const double d = rho * (1.0 - 2.0 * s);
    const double e = 2.0 * d * s + (d + 1.0) * c;
    const double dp = (1.0 - d) * c - 2.0 * d * (1.0 - s);
    // For s = 0.5, d is 0 and e = dp = c, so a reduces to 2 rho / (1 + rho) and both weights to c
    // / 3. With rho = 0.2 that is a = 1/3 and weights of 0.5.
    const double a = rho * s * (2.0 * ((1.0 - s) * e + dp * s) / c + e + dp) / dp;
    const double f = 1.0 - a;
    const double g = dp * f / e;
    const double b = s * g + (1.0 - s) * f;
    *w1 = (c / 3.0) * f / b;
    *w2 = (c / 3.0) * g / b;
    // P1 and P2 are read as apex ends and overwritten, so a caller that still needs the apex
    // segment must pass copies.
    ag_V_aApbB(g, P0, 1.0 - g, P1, P1, 3);
    ag_V_aApbB(f, P3, a, P2, P2, 3);
}
