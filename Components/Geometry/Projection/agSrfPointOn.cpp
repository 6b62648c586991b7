// Point-on tests of surfaces and the parameter of a point on conic spans.

#include "Projection/agSrfPointOn.h"

#include "Projection/agPointOn.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceAnalytic.h"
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

// The knot domain of the surface: (u0, v0) and (un, vn).
bool srfOnDomain(const ag_surface* srf, double* lo, double* hi)
{
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u || !srf->noden->v)
        return false;
    lo[0] = *srf->node0->u;
    lo[1] = *srf->node0->v;
    hi[0] = *srf->noden->u;
    hi[1] = *srf->noden->v;
    return true;
}

// The cached record of the surface when its effective kind is the one asked for.
template <typename Record>
Record* srfOnRecord(ag_surface* srf, int kind, int* err)
{
    int status = 0;
    if (!srf || ag_get_srf_type(srf) != kind)
        return nullptr;
    auto* record = static_cast<Record*>(ag_get_srf_pro(srf, &status));
    if (err && status)
        *err = status;
    return record;
}

// A control point in real coordinates (three of them).
void srfOnReal(const ag_surface* srf, const double* Pw, double* P)
{
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const double w = homogeneous && Pw[srf->dim] != 0.0 ? Pw[srf->dim] : 1.0;
    for (int k = 0; k < 3; ++k)
        P[k] = Pw[k] / w;
}

// A value within tol of an end snaps onto it; false when it lies outside [a, b] after that.
bool srfOnSnap(double* x, double a, double b, double tol)
{
    if (std::abs(*x - a) <= tol)
        *x = a;
    else if (std::abs(*x - b) <= tol)
        *x = b;
    return *x >= a && *x <= b;
}

// The parameter along the axis of a cylinder or cone from the axial coordinate tau (0 at the
// base, h at the other end), running from lo to hi, or against the axis; false outside.
bool srfOnAxial(double tau, double h, double lo, double hi, bool against, double* x)
{
    *x = against ? hi + tau * (lo - hi) / h : lo + tau * (hi - lo) / h;
    return srfOnSnap(x, lo, hi, (hi - lo) * AG_tol_knot);
}

// X turned about the axis into the reference half-plane (S) and the radial part R of X - centre
// with its length d.
void srfOnTurn(const double* X, const double* centre, const double* axis, const double* ref, double* S, double* R,
               double* d)
{
    double W[3];
    ag_V_AmB(X, centre, W, 3);
    const double tau = ag_v_dot(W, axis, 3);
    ag_V_ApbB(W, -tau, axis, R, 3);
    *d = ag_v_len(R, 3);
    ag_V_ApbBpcC(centre, *d, ref, tau, axis, S, 3);
}

// The rotation parameter: X's radial part R (length d) carried onto the stored circle.
int srfOnRotation(const ag_conic_sp* spans, int n, const double* centre, double radius, const double* R, double d,
                  double* t, double tol)
{
    double S2[3];
    ag_V_ApbB(centre, radius / d, R, S2, 3);
    return ag_pt_on_bs_con(spans, n, S2, t, tol);
}

// The triple product [A, B, N].
double srfOnTriple(const double* A, const double* B, const double* N) { return ag_v_trip(A, B, N); }

// The roots of the bilinear inverse along one direction: lines between P0 + s E0 and P1 + s E1
// through Y. The first root (in [0, 1] first, else the nearer) and the other; false without one.
bool srfOnPlqRoots(const double* P0, const double* E0, const double* P1, const double* E1, const double* Y,
                   const double* N, double* first, double* second, bool* two)
{
    double A[3], B[3];
    ag_V_AmB(P0, Y, A, 3);
    ag_V_AmB(P1, Y, B, 3);
    const double a = srfOnTriple(E0, E1, N);
    const double b = srfOnTriple(A, E1, N) + srfOnTriple(E0, B, N);
    const double c = srfOnTriple(A, B, N);
    *two = false;
    if (std::abs(b) * AG_tol_mach10 >= std::abs(a)) {
        if (std::abs(b) <= AG_tol_mach10 * std::abs(c))
            return false;
        *first = *second = -c / b;
        return true;
    }
    double roots[2];
    const int n = ag_quad_zero(1.0, b / a, c / a, roots);
    if (n == 2) {
        auto outside = [](double x) { return x < 0.0 ? -x : (x > 1.0 ? x - 1.0 : 0.0); };
        const bool swap = outside(roots[1]) < outside(roots[0]) || (outside(roots[0]) > 0.0 && outside(roots[1]) == 0.0);
        *first = swap ? roots[1] : roots[0];
        *second = swap ? roots[0] : roots[1];
        *two = true;
    } else if (n == 1) {
        *first = *second = roots[0];
    } else {
        *first = *second = -b / (2.0 * a);
    }
    return true;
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

int ag_pnt_on_pln(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_pln>(srf, AG_PLANE, err);
    double lo[2], hi[2];
    if (!pro || !X || !u || !v || !srfOnDomain(srf, lo, hi))
        return 0;
    // Corners that are no parallelogram have no linear inverse: the bilinear one serves.
    if (!pro->prll)
        return ag_pnt_on_plq(srf, X, u, v, tol) != 0 ? 1 : 0;
    const double Q = pro->det;
    if (Q == 0.0)
        return 0;
    double W[3];
    ag_V_AmB(X, pro->P, W, 3);
    if (std::abs(ag_v_dot(W, pro->N, 3)) > tol)
        return 0;
    const double we1 = ag_v_dot(W, pro->du, 3), we2 = ag_v_dot(W, pro->dv, 3);
    const double s = (pro->dudv * we2 - pro->dvdv * we1) / Q;
    const double t = (pro->dudv * we1 - pro->dudu * we2) / Q;
    *u = lo[0] + s * (hi[0] - lo[0]);
    *v = lo[1] + t * (hi[1] - lo[1]);
    const bool inU = srfOnSnap(u, lo[0], hi[0], AG_tol_knot);
    const bool inV = srfOnSnap(v, lo[1], hi[1], AG_tol_knot);
    return inU && inV ? 1 : 0;
}

int ag_pnt_on_plq(ag_surface* srf, const double* X, double* u, double* v, double tol)
{
    if (u)
        *u = 1e15;
    if (v)
        *v = 1e15;
    if (!srf || !X || !u || !v || srf->dim != 3 || (ag_get_srf_type(srf) != AG_PLNQUAD && ag_get_srf_type(srf) != AG_PLANE))
        return 0;
    ag_snode* patch = srf->nu == 1 && srf->nv == 1 ? srf->node0 : srf->node;
    double lo[2], hi[2], O[3], N[3];
    if (!patch || !patch->unext || !patch->vnext || !patch->unext->vnext || !srfOnDomain(srf, lo, hi))
        return 0;
    if (ag_eval_srf_norm_mid(srf, O, N) < 0)
        return 0;
    srf->node = patch;
    double P00[3], P10[3], P01[3], P11[3];
    srfOnReal(srf, patch->Pw, P00);
    srfOnReal(srf, patch->unext->Pw, P10);
    srfOnReal(srf, patch->vnext->Pw, P01);
    srfOnReal(srf, patch->unext->vnext->Pw, P11);
    int code = 0;
    const double* corner = nullptr;
    if (ag_q_V_equal(P00, P10, 3)) {
        code = 2;
        corner = P00;
    } else if (ag_q_V_equal(P10, P11, 3)) {
        code = 3;
        corner = P10;
    }
    if (ag_q_V_equal(P11, P01, 3)) {
        code = 4;
        corner = P11;
    } else if (ag_q_V_equal(P01, P00, 3)) {
        code = 5;
        corner = P01;
    }
    // The caller's point stays as it is: its projection onto the plane goes into a copy.
    double Y[3];
    ag_V_copy(X, Y, 3);
    const double d = ag_v_difdot(X, O, N, 3);
    if (std::abs(d) > AG_tol_mach * ag_v_len(X, 3))
        ag_V_AmbB(X, d, N, Y, 3);
    double s[2] = {0, 0}, t[2] = {0, 0};
    bool twoS = false, twoT = false, found = true;
    int result = 1;
    if (corner && ag_q_V_equal(Y, corner, 3)) {
        s[0] = code == 3 ? 1.0 : 0.0;
        t[0] = code == 4 ? 1.0 : 0.0;
        result = code;
    } else {
        double E0[3], E1[3], F0[3], F1[3];
        ag_V_AmB(P10, P00, E0, 3);
        ag_V_AmB(P11, P01, E1, 3);
        ag_V_AmB(P01, P00, F0, 3);
        ag_V_AmB(P11, P10, F1, 3);
        found = srfOnPlqRoots(P00, E0, P01, E1, Y, N, &s[0], &s[1], &twoS) &&
                srfOnPlqRoots(P00, F0, P10, F1, Y, N, &t[0], &t[1], &twoT);
    }
    if (!found)
        return 0;
    const ag_snode* uEnd = patch->unext;
    const ag_snode* vEnd = patch->vnext;
    const double ua = *patch->u, ub = *uEnd->u, va = *patch->v, vb = *vEnd->v;
    double bestU = ua + s[0] * (ub - ua), bestV = va + t[0] * (vb - va);
    double P[3];
    if (result == 1 && (twoS || twoT) && ag_eval_srf_0(bestU, bestV, srf, P) >= 0 &&
        ag_v_dist2(P, Y, 3) > tol * tol) {
        double best = ag_v_dist2(P, Y, 3);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const double cu = ua + s[i] * (ub - ua), cv = va + t[j] * (vb - va);
                if (ag_eval_srf_0(cu, cv, srf, P) >= 0 && ag_v_dist2(P, Y, 3) < best) {
                    best = ag_v_dist2(P, Y, 3);
                    bestU = cu;
                    bestV = cv;
                }
            }
    }
    srf->node = patch;
    *u = bestU;
    *v = bestV;
    if (std::abs(d) > tol)
        return 0;
    const bool inU = srfOnSnap(u, lo[0], hi[0], AG_tol_knot);
    const bool inV = srfOnSnap(v, lo[1], hi[1], AG_tol_knot);
    return inU && inV ? result : 0;
}

int ag_pnt_on_cyl(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_cyl>(srf, AG_CYLINDER, err);
    double lo[2], hi[2];
    if (!pro || !X || !u || !v || !(pro->h > 0.0) || !srfOnDomain(srf, lo, hi))
        return 0;
    const int k = pro->dir == 1 ? 0 : 1; // the direction along the axis
    double* along = k == 0 ? u : v;
    double* around = k == 0 ? v : u;
    const double tau = ag_v_difdot(X, pro->C0, pro->axis, 3);
    if (!srfOnAxial(tau, pro->h, lo[k], hi[k], false, along))
        return 0;
    // X moved along the axis into the plane of the stored circle.
    double S[3];
    ag_V_ApbB(X, -tau, pro->axis, S, 3);
    return ag_pt_on_bs_con(pro->sp, pro->nsp, S, around, tol);
}

int ag_pnt_on_cne(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_cne>(srf, AG_CONE, err);
    double lo[2], hi[2];
    if (!pro || !X || !u || !v || !(pro->h > 0.0) || !srfOnDomain(srf, lo, hi) || !srf->node0->Pw || !srf->noden->Pw)
        return 0;
    const double* A = pro->C0;
    const double* B = pro->C1;
    const double rA = pro->r0, rB = pro->r1, h = pro->h;
    double P0[3], Pn[3];
    srfOnReal(srf, srf->node0->Pw, P0);
    srfOnReal(srf, srf->noden->Pw, Pn);
    const double tau0 = ag_v_difdot(P0, A, pro->axis, 3), taun = ag_v_difdot(Pn, A, pro->axis, 3);
    const double tau = ag_v_difdot(X, A, pro->axis, 3);
    const double r = ((h - tau) * rA + tau * rB) / h;
    const int k = pro->code == 1 || pro->code == 3 ? 0 : 1;
    double* along = k == 0 ? u : v;
    double* around = k == 0 ? v : u;
    if (!srfOnAxial(tau, h, lo[k], hi[k], taun <= tau0, along))
        return 0;
    double R[3];
    ag_V_AmB(X, A, R, 3);
    ag_V_ApbB(R, -tau, pro->axis, R, 3);
    const double radial = ag_v_len(R, 3);
    // A fixed radial bound, whatever tol.
    if (std::abs(radial - r) > 1e-7)
        return 0;
    const double apex = (hi[k] - lo[k]) * AG_tol_knot;
    if (radial < apex) {
        *around = lo[1 - k];
        return rA < apex ? 1 : 0;
    }
    double S[3];
    ag_V_ApbB(rA > rB ? A : B, std::max(rA, rB) / radial, R, S, 3);
    return ag_pt_on_bs_con(pro->sp, pro->nsp, S, around, tol);
}

int ag_pnt_on_sph(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_sph>(srf, AG_SPHERE, err);
    double lo[2], hi[2];
    if (!pro || !X || !u || !v || !srfOnDomain(srf, lo, hi))
        return 0;
    // Code 1: the v curves are the meridians, u turns about the axis.
    const bool one = pro->dir == 1;
    double* profile = one ? v : u;
    double* rotation = one ? u : v;
    double S[3], R[3], d = 0.0;
    srfOnTurn(X, pro->C, pro->axis, pro->ref, S, R, &d);
    if (!ag_pt_on_bs_con(one ? pro->spv : pro->spu, one ? pro->nspv : pro->nspu, S, profile, tol))
        return 0;
    if (d < AG_tol_machsqrt) {
        // On the axis: a pole, every rotation parameter at once; the start of the domain stands.
        *rotation = one ? lo[0] : lo[1];
        return 1;
    }
    return srfOnRotation(one ? pro->spu : pro->spv, one ? pro->nspu : pro->nspv, one ? pro->Cu : pro->Cv,
                         one ? pro->ru : pro->rv, R, d, rotation, tol);
}

int ag_pnt_on_tor(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_tor>(srf, AG_TORUS, err);
    if (!pro || !X || !u || !v)
        return 0;
    // Code 1: the u circles run about the axis, the v circle is the tube.
    const bool one = pro->dir == 1;
    double* profile = one ? v : u;
    double* rotation = one ? u : v;
    double S[3], R[3], d = 0.0;
    srfOnTurn(X, pro->C, pro->axis, pro->ref, S, R, &d);
    // On the axis (to rounding): no rotation parameter, and no point of a torus there.
    if (d < AG_tol_machsqrt)
        return 0;
    if (!ag_pt_on_bs_con(one ? pro->spv : pro->spu, one ? pro->nspv : pro->nspu, S, profile, tol))
        return 0;
    return srfOnRotation(one ? pro->spu : pro->spv, one ? pro->nspu : pro->nspv, one ? pro->Cu : pro->Cv,
                         one ? pro->ru : pro->rv, R, d, rotation, tol);
}

int ag_pnt_on_srv(ag_surface* srf, const double* X, double* u, double* v, ag_pro_srv* rec, double tol, int* err)
{
    double lo[2], hi[2];
    if (!srf || !X || !u || !v || !rec || !srfOnDomain(srf, lo, hi))
        return 0;
    // Code 1: the u curves are the circles of revolution, the v curve at node0's column the profile.
    const bool one = rec->dir == 1;
    double* profile = one ? v : u;
    double* rotation = one ? u : v;
    ag_spline* curve = one ? &rec->vview.bs : &rec->uview.bs;
    double S[3], R[3], d = 0.0;
    srfOnTurn(X, rec->C, rec->axis, rec->ref, S, R, &d);
    int status = 0;
    if (!ag_pt_on_bs(curve, S, profile, tol, &status)) {
        if (err && status)
            *err = status;
        return 0;
    }
    if (d < AG_tol_machsqrt) {
        *rotation = one ? lo[0] : lo[1];
        return 1;
    }
    return srfOnRotation(rec->sp, rec->nsp, rec->C, rec->r, R, d, rotation, tol);
}

int ag_pt_on_pln_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err)
{
    const int kind = srf ? ag_get_srf_type(srf) : 0;
    const auto* pro = kind == AG_PLANE || kind == AG_PLNQUAD ? srfOnRecord<ag_pro_pln>(srf, kind, err) : nullptr;
    if (!pro || !X || !dist)
        return 0;
    const double d = ag_v_difdot(X, pro->P, pro->N, 3);
    *dist = d;
    if (std::abs(d) > eps)
        return 0;
    double foot[3];
    ag_V_AmbB(X, d, pro->N, foot, 3);
    const int on = kind == AG_PLANE ? ag_pnt_on_pln(srf, foot, u, v, AG_tol_dist, err)
                                    : ag_pnt_on_plq(srf, foot, u, v, AG_tol_dist);
    return on != 0 ? 1 : 0;
}

int ag_pt_on_cyl_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_cyl>(srf, AG_CYLINDER, err);
    if (!pro || !X || !dist)
        return 0;
    double F[3], D[3], foot[3];
    ag_V_ApbB(pro->C0, ag_v_difdot(X, pro->C0, pro->axis, 3), pro->axis, F, 3);
    ag_V_AmB(X, F, D, 3);
    const double len = ag_v_len(D, 3);
    *dist = len - pro->r;
    if (std::abs(*dist) > eps)
        return 0;
    if (len > 0.0)
        ag_V_ApbB(F, pro->r / len, D, foot, 3);
    else
        ag_V_copy(X, foot, 3);
    return ag_pnt_on_cyl(srf, foot, u, v, AG_tol_dist, err) != 0 ? 1 : 0;
}

int ag_pt_on_cne_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_cne>(srf, AG_CONE, err);
    if (!pro || !X || !dist)
        return 0;
    // The generating line in X's half-plane: through the two end circles' points S1 and S2.
    double R[3], foot[3];
    ag_V_AmB(X, pro->C0, R, 3);
    ag_V_ApbB(R, -ag_v_dot(R, pro->axis, 3), pro->axis, R, 3);
    if (ag_V_norm(R, 3)) {
        double S1[3], S2[3], L[3];
        ag_V_ApbB(pro->C0, pro->r0, R, S1, 3);
        ag_V_ApbB(pro->C1, pro->r1, R, S2, 3);
        ag_V_AmB(S2, S1, L, 3);
        const double ll = ag_v_dot(L, L, 3);
        ag_V_ApbB(S1, ll > 0.0 ? ag_v_difdot(X, S1, L, 3) / ll : 0.0, L, foot, 3);
    } else {
        ag_V_copy(X, foot, 3);
    }
    *dist = ag_v_dist(X, foot, 3);
    if (*dist > eps)
        return 0;
    return ag_pnt_on_cne(srf, foot, u, v, AG_tol_dist, err) != 0 ? 1 : 0;
}

int ag_pt_on_sph_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_sph>(srf, AG_SPHERE, err);
    if (!pro || !X || !dist)
        return 0;
    double D[3], foot[3];
    ag_V_AmB(X, pro->C, D, 3);
    const double len = ag_v_len(D, 3);
    *dist = len - pro->r;
    if (std::abs(*dist) > eps)
        return 0;
    if (len > 0.0)
        ag_V_ApbB(pro->C, pro->r / len, D, foot, 3);
    else
        ag_V_copy(X, foot, 3);
    return ag_pnt_on_sph(srf, foot, u, v, AG_tol_dist, err) != 0 ? 1 : 0;
}

int ag_pt_on_tor_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err)
{
    const auto* pro = srfOnRecord<ag_pro_tor>(srf, AG_TORUS, err);
    if (!pro || !X || !dist)
        return 0;
    // The nearest point of the core circle (the reference direction for a point on the axis).
    double W[3], R[3], K[3], E[3], foot[3];
    ag_V_AmB(X, pro->C, W, 3);
    ag_V_ApbB(W, -ag_v_dot(W, pro->axis, 3), pro->axis, R, 3);
    if (!ag_V_norm(R, 3))
        ag_V_copy(pro->ref, R, 3);
    ag_V_ApbB(pro->C, pro->R, R, K, 3);
    ag_V_AmB(X, K, E, 3);
    const double len = ag_v_len(E, 3);
    *dist = len - pro->r;
    if (std::abs(*dist) > eps)
        return 0;
    if (len > 0.0)
        ag_V_ApbB(K, pro->r / len, E, foot, 3);
    else
        ag_V_copy(X, foot, 3);
    return ag_pnt_on_tor(srf, foot, u, v, AG_tol_dist, err) != 0 ? 1 : 0;
}
