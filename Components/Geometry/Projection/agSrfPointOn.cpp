// Point-on tests of surfaces and the parameter of a point on conic spans.

#include "Projection/agSrfPointOn.h"

#include "agKernel.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// A control point of the span record in three coordinates.
void srfOnPoint3(const double* P, int dim, double* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = k < dim ? P[k] : 0.0;
}

// The point (and first derivative by s, when D is given) of the rational quadratic at s in [0, 1].
bool srfOnConicAt(const ag_conic_sp& r, double s, double* X, double* D)
{
    double P0[3], P1[3], P2[3];
    srfOnPoint3(r.P0, r.dim, P0);
    srfOnPoint3(r.P1, r.dim, P1);
    srfOnPoint3(r.P2, r.dim, P2);
    const double b0 = (1.0 - s) * (1.0 - s), b1 = 2.0 * s * (1.0 - s), b2 = s * s;
    const double db0 = -2.0 * (1.0 - s), db1 = 2.0 - 4.0 * s, db2 = 2.0 * s;
    const double w = b0 * r.w0 + b1 * r.w1 + b2 * r.w2;
    const double dw = db0 * r.w0 + db1 * r.w1 + db2 * r.w2;
    if (!(std::abs(w) > 0.0))
        return false;
    for (int k = 0; k < 3; ++k) {
        const double num = b0 * r.w0 * P0[k] + b1 * r.w1 * P1[k] + b2 * r.w2 * P2[k];
        X[k] = num / w;
        if (D) {
            const double dnum = db0 * r.w0 * P0[k] + db1 * r.w1 * P1[k] + db2 * r.w2 * P2[k];
            D[k] = (dnum - X[k] * dw) / w;
        }
    }
    return true;
}

// The refinement of s near the end P0 (the end P2 through the exchanged record); false when the
// plain formula is to be used.
bool srfOnEndRefine(const double* X, const double* P0, const double* P1, const double* P2, double w0, double w1,
                    double w2, const double* A, double* s)
{
    const double aa = ag_v_dot(A, A, 3);
    if (aa < AG_tol_dist2)
        return false;
    double W[3], C[3];
    ag_V_AmB(X, P1, W, 3);
    const double f = 1.0 - ag_v_dot(W, A, 3) / aa;
    if (f < AG_tol_knot) {
        *s = 0.0;
        return true;
    }
    if (f > 1.0 - AG_tol_knot)
        return false;
    const double D = w0 * f / ((1.0 - f) * w1 + w0 * f);
    ag_V_AmB(P2, P0, C, 3);
    const double sigma = -ag_v_dot(C, A, 3) / aa;
    const double m = 2.0 * (1.0 - f) * w1 * w1 + sigma * w0 * w2 * f;
    if (std::abs(m) < AG_tol_mach10)
        return false;
    const double g = std::clamp((w1 * w1 * (1.0 - f * f) + w0 * w2 * f * f) / m, 0.0, 1.0);
    if (!(f < 0.25))
        return false;
    const double H = std::sqrt(w0 * g);
    const double root =
        std::sqrt((1.0 - g) * (((1.0 - D) * w1 + w2 * D) * D + (w0 * (1.0 - D) + w1 * D) * (1.0 - D)));
    if (!(root + H > 0.0))
        return false;
    *s = D * H / (root + H);
    return std::isfinite(*s);
}

// The span's parameter s of X from its barycentric coordinates; false when X lies outside the
// control triangle (beyond the allowance the tolerance gives) or at P1.
bool srfOnConicParam(const ag_conic_sp& r, const double* X, double tol, double* s)
{
    const double G = r.ab2_aabb;
    if (G == 0.0)
        return false;
    double P0[3], P1[3], P2[3], W[3];
    srfOnPoint3(r.P0, r.dim, P0);
    srfOnPoint3(r.P1, r.dim, P1);
    srfOnPoint3(r.P2, r.dim, P2);
    ag_V_AmB(X, P1, W, 3);
    const double h = ag_v_dot(W, r.A, 3), k = ag_v_dot(W, r.B, 3);
    double beta = (r.ab * h - r.aa * k) / G;
    double alpha = (r.ab * k - r.bb * h) / G;
    double gamma = 1.0 - alpha - beta;
    // A point within tol of the conic lies within tol of its control triangle: each weight at
    // least -tol over the height of its vertex above the opposite side (and -1e-7 always).
    const double heights[3] = {std::sqrt(std::abs(G) / std::max(r.bb, AG_tol_mach2)),
                               std::sqrt(std::abs(G) / std::max(r.c2, AG_tol_mach2)),
                               std::sqrt(std::abs(G) / std::max(r.aa, AG_tol_mach2))};
    double* weights[3] = {&alpha, &gamma, &beta};
    for (int i = 0; i < 3; ++i) {
        const double allowance = std::max(1e-7, tol / heights[i]);
        if (*weights[i] < 0.0 && *weights[i] > -allowance)
            *weights[i] = 0.0;
        if (!(*weights[i] >= 0.0))
            return false;
    }
    if (alpha + beta < AG_tol_mach10)
        return false;
    const double rho = beta / (alpha + beta);
    bool refined = false;
    if (rho < 0.01) {
        refined = srfOnEndRefine(X, P0, P1, P2, r.w0, r.w1, r.w2, r.A, s);
    } else if (rho > 0.99) {
        double s2 = 0.0;
        refined = srfOnEndRefine(X, P2, P1, P0, r.w2, r.w1, r.w0, r.B, &s2);
        if (refined)
            *s = 1.0 - s2;
    }
    if (!refined) {
        const double a = std::sqrt(r.w2 * alpha), c = std::sqrt(r.w0 * beta);
        if (alpha < 0.5)
            *s = alpha == 0.0 ? 1.0 : 1.0 - a / (a + c);
        else
            *s = beta == 0.0 ? 0.0 : c / (a + c);
    }
    return std::isfinite(*s);
}

// Newton steps on (C(s) - X) . C'(s) = 0 within [0, 1]; true once C(s) lies within tol of X.
bool srfOnConicPolish(const ag_conic_sp& r, const double* X, double tol, double* s)
{
    const double tol2 = tol * tol;
    double C[3], D[3], E[3];
    for (int step = 0; step < 8; ++step) {
        if (!srfOnConicAt(r, *s, C, D))
            return false;
        ag_V_AmB(C, X, E, 3);
        if (ag_v_len2(E, 3) <= tol2)
            return true;
        const double dd = ag_v_dot(D, D, 3);
        if (!(dd > 0.0))
            return false;
        const double next = std::clamp(*s - ag_v_dot(E, D, 3) / dd, 0.0, 1.0);
        if (next == *s)
            return false;
        *s = next;
    }
    return srfOnConicAt(r, *s, C, nullptr) && ag_v_dist2(C, X, 3) <= tol2;
}

} // namespace

int ag_pt_on_bs_con(const ag_conic_sp* spans, int n, const double* X, double* t, double tol)
{
    if (!spans || n <= 0 || !X || !t)
        return 0;
    for (int i = 0; i < n; ++i) {
        const ag_conic_sp& r = spans[i];
        double s = 0.0;
        if (!srfOnConicParam(r, X, tol, &s))
            continue;
        // The implicit equation's residual has no units: the span's point decides.
        if (!srfOnConicPolish(r, X, tol, &s))
            continue;
        double u = r.t0 + s * (r.t1 - r.t0);
        if (std::abs(u - r.t0) <= AG_tol_knot)
            u = r.t0;
        else if (std::abs(u - r.t1) <= AG_tol_knot)
            u = r.t1;
        *t = u;
        return 1;
    }
    return 0;
}
