// One Bezier span against the analytic surfaces.

#include "Intersection/agBezAnalytic.h"

#include "Intersection/agBezCandidates.h"
#include "Intersection/agCsxdRecords.h"
#include "Intersection/agCurveLineArc.h"
#include "Intersection/agSrfDist.h"
#include "Projection/agSrfPointOn.h"
#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPow.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceAnalytic.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest polynomial of the family: G of a rational span against a torus, degree 8n - 1.
constexpr int kBezAnMaxCoef = 8 * AG_SPLINE_MAX_DEGREE + 2;

// A polynomial in power basis on [0, 1]; degree -1 is the zero polynomial.
struct bezAnPoly {
    double c[kBezAnMaxCoef];
    int n = -1;
};

void bezAnMul(const bezAnPoly& a, const bezAnPoly& b, bezAnPoly& out) { ag_pow_PQ(a.c, a.n, b.c, b.n, out.c, &out.n); }
void bezAnAdd(const bezAnPoly& a, const bezAnPoly& b, bezAnPoly& out) { ag_pow_PpP(a.c, a.n, b.c, b.n, out.c, &out.n); }
void bezAnSub(const bezAnPoly& a, const bezAnPoly& b, bezAnPoly& out) { ag_pow_PmQ(a.c, a.n, b.c, b.n, out.c, &out.n); }
void bezAnScale(double s, const bezAnPoly& a, bezAnPoly& out) { ag_pow_aP(s, a.c, a.n, out.c, &out.n); }

// The span read in homogeneous form: each control point's coordinates times its weight (three,
// the missing ones 0), and the weights; its knot interval.
struct bezAnSpan {
    int n = 0;
    bool rational = false;
    double t0 = 0.0, t1 = 1.0;
    double H[AG_SPLINE_MAX_DEGREE + 1][3];
    double w[AG_SPLINE_MAX_DEGREE + 1];
};

bool bezAnRead(const ag_spline* Bez, bezAnSpan* s)
{
    double coef[4 * (AG_SPLINE_MAX_DEGREE + 1)];
    if (!Bez || Bez->dim < 1 || Bez->dim > 3 || !Bez->node0 || !Bez->noden || !Bez->node0->t || !Bez->noden->t ||
        Bez->m < 1 || ag_get_coef_Bez(Bez, coef, AG_SPLINE_MAX_DEGREE + 1) != Bez->m + 1)
        return false;
    s->n = Bez->m;
    s->rational = Bez->rat != 0;
    s->t0 = *Bez->node0->t;
    s->t1 = *Bez->noden->t;
    for (int i = 0; i <= s->n; ++i) {
        const double* p = coef + 4 * i;
        s->w[i] = s->rational ? p[Bez->dim] : 1.0;
        const double scale = Bez->rat == 1 ? s->w[i] : 1.0;
        for (int k = 0; k < 3; ++k)
            s->H[i][k] = k < Bez->dim ? p[k] * scale : 0.0;
    }
    return true;
}

// The power form of the homogeneous coordinate (Q . dir) with Q = w (P - origin): Bernstein
// coefficients H_i . dir - w_i origin . dir.
void bezAnCoord(const bezAnSpan& s, const double* origin, const double* dir, bezAnPoly& out)
{
    const double o = ag_v_dot(origin, dir, 3);
    for (int i = 0; i <= s.n; ++i)
        out.c[i] = ag_v_dot(s.H[i], dir, 3) - s.w[i] * o;
    out.n = s.n;
    ag_get_pow_Bez(out.c, s.n);
}

void bezAnWeight(const bezAnSpan& s, bezAnPoly& out)
{
    if (!s.rational) {
        out.c[0] = 1.0;
        out.n = 0;
        return;
    }
    for (int i = 0; i <= s.n; ++i)
        out.c[i] = s.w[i];
    out.n = s.n;
    ag_get_pow_Bez(out.c, s.n);
}

// G = F' W^k - F (W^k)', the numerator of the derivative of F / W^k (F' for a polynomial span).
void bezAnExtremum(const bezAnSpan& s, const bezAnPoly& F, const bezAnPoly& W, int k, bezAnPoly& G)
{
    bezAnPoly dF;
    ag_pow_der(F.c, F.n, dF.c, &dF.n);
    if (!s.rational) {
        G = dF;
        return;
    }
    bezAnPoly Wk = W, tmp, dWk, a, b;
    for (int j = 1; j < k; ++j) {
        bezAnMul(Wk, W, tmp);
        Wk = tmp;
    }
    ag_pow_der(Wk.c, Wk.n, dWk.c, &dWk.n);
    bezAnMul(dF, Wk, a);
    bezAnMul(F, dWk, b);
    bezAnSub(a, b, G);
}

// The roots of p on [0, 1] with the end rule, in the span's interval; -1 when p vanishes.
void bezAnRoots(ag_spline* Bez, const bezAnPoly& p, double* roots, int* count)
{
    *count = 0;
    if (p.n < 0 || ag_v_len1(p.c, p.n + 1) <= AG_tol_dist) {
        *count = -1;
        return;
    }
    *count = ag_ply_zero(p.c, p.n, 0.0, 1, 1.0, 1, roots);
    if (*count > 0)
        ag_ply_zero_corr_x(Bez, p.c, p.n, 0.0, 1.0, roots, count);
}

// Newton steps on the surface's signed distance along the span from each crossing candidate. The
// power form of F loses digits with the degree (a torus's F has degree 4n and coefficients of the
// fourth power of the size), which left crossings 1e-7 of the parameter off; a step is kept only
// while it stays small and brings the distance down, so a touching (double) root stays put.
void bezAnPolish(ag_spline* Bez, ag_surface* srf, double* A, int nA)
{
    if (nA <= 0 || !Bez->node0 || !Bez->noden)
        return;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t, range = t1 - t0;
    auto g = [&](double t, double* value) {
        double P[4] = {0, 0, 0, 0};
        int e = 0;
        if (ag_eval_bs_0(t, Bez, P) < 0)
            return false;
        *value = ag_d_pt_srf_spec(P, srf, &e);
        return e == 0;
    };
    for (int i = 0; i < nA; ++i) {
        double t = A[i], gt = 0.0;
        if (!g(t, &gt))
            continue;
        for (int step = 0; step < 6 && gt != 0.0; ++step) {
            const double h = 1e-7 * range;
            double ga = 0.0, gb = 0.0;
            if (!g(std::max(t0, t - h), &ga) || !g(std::min(t1, t + h), &gb))
                break;
            const double slope = (gb - ga) / (std::min(t1, t + h) - std::max(t0, t - h));
            if (!(std::fabs(slope) > 0.0))
                break;
            const double next = std::clamp(t - gt / slope, t0, t1);
            double gn = 0.0;
            if (std::fabs(next - t) > 1e-4 * range || !g(next, &gn) || !(std::fabs(gn) < std::fabs(gt)))
                break;
            t = next;
            gt = gn;
        }
        A[i] = t;
    }
}

// |x|^2 of three coordinate polynomials.
void bezAnLen2(const bezAnPoly* X, bezAnPoly& out)
{
    bezAnPoly sq, sum;
    out.n = -1;
    for (int k = 0; k < 3; ++k) {
        bezAnMul(X[k], X[k], sq);
        bezAnAdd(out, sq, sum);
        out = sum;
    }
}

// The start of a per-kind routine: counts and status cleared, the surface's cached record of that
// kind, or null with status 1.
template <class Record>
const Record* bezAnStart(ag_surface* srf, int kind, int* nA, int* nB, int* status)
{
    *status = 0;
    *nA = *nB = 0;
    int err = 0;
    const void* pro = ag_get_srf_type(srf) == kind ? ag_get_srf_pro(srf, &err) : nullptr;
    if (!pro)
        *status = 1;
    return static_cast<const Record*>(pro);
}

// The candidate stage of one span point: tested on the surface, recorded when on it within eps.
// False when the point-on test or the record's signed distance failed.
bool bezAnCandidate(ag_spline* Bez, AG_XCS_HEADER* hdr, double t)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    double P[4] = {0, 0, 0, 0};
    if (ag_eval_bs_0(t, Bez, P) < 0)
        return false;
    double u = 0.0, v = 0.0, d = 0.0;
    int e = 0;
    const int on = ag_pnt_on_srf_eps(srf, P, &u, &v, hdr->eps, &d, &e);
    if (e)
        return false;
    if (!on)
        return true;
    int status = 0;
    if (ag_csxd* rec = ag_bld_csxd_Bez(srf, Bez, t, u, v, &status))
        if (!ag_csxd_add_data(rec, hdr))
            ag_db_csxd_eps(&rec);
    return status == 0;
}

// The records of one knot line: the span against the iso-curve held by the header's crvA, each
// meeting (s on the iso-curve, t on the span) recorded at (x, s) or (s, x).
bool bezAnKnotLine(ag_spline* Bez, AG_XCS_HEADER* hdr, AG_XCC_HEADER* xcc, bool uLine, double x, int* status)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    int err = 0;
    ag_x_bs_bs_spec_eps(xcc, &err);
    if (err)
        *status = 1;
    bool ok = true;
    if (ag_ccxd* r = xcc->ccxd0)
        do {
            int st = 0;
            ag_csxd* rec = uLine ? ag_bld_csxd_Bez(srf, Bez, r->t, x, r->s, &st)
                                 : ag_bld_csxd_Bez(srf, Bez, r->t, r->s, x, &st);
            if (st)
                ok = false;
            if (rec && !ag_csxd_add_data(rec, hdr))
                ag_db_csxd_eps(&rec);
            r = r->next;
        } while (r != xcc->ccxd0);
    ag_db_ccxdl_eps(&xcc->ccxd0);
    return ok;
}

// The next node along u (v) whose knot differs from node's; null at the grid's end.
ag_snode* bezAnNextKnot(ag_snode* node, bool alongU)
{
    const double* k = alongU ? node->u : node->v;
    ag_snode* n = alongU ? node->unext : node->vnext;
    while (n && (alongU ? n->u : n->v) == k)
        n = alongU ? n->unext : n->vnext;
    return n;
}

// The parameter step of AG_tol_dist along the span at t, capped at 1e-3 of the span's range (a
// vanishing derivative would make it unbounded and put every event out of reach).
double bezAnStep(ag_spline* Bez, double t, double t0, double t1)
{
    const double cap = 1e-3 * (t1 - t0);
    double P[4] = {0, 0, 0, 0}, D[4] = {0, 0, 0, 0};
    if (ag_eval1_1(t, reinterpret_cast<ag_ob*>(Bez), P, D) < 0)
        return cap;
    const double speed = ag_v_len(D, std::min(Bez->dim, 3));
    const double K = speed > 0.0 ? AG_tol_dist / speed : cap;
    return K < cap ? K : cap;
}

// Sign of the surface's side at the event (J, or a record's distance given that sign); false when
// the evaluation fails.
bool bezAnEventSide(ag_spline* Bez, ag_surface* srf, double J, const ag_csxd* event, double* sd)
{
    double P[4] = {0, 0, 0, 0};
    int e = 0;
    if (ag_eval_bs_0(J, Bez, P) < 0)
        return false;
    const double d = ag_d_pt_srf_spec(P, srf, &e);
    if (e)
        return false;
    *sd = event ? (d < 0.0 ? -event->dist : event->dist) : d;
    return true;
}

// The unit surface normal at uv into N; false when it cannot be had.
bool bezAnNormal(ag_surface* srf, const double* uv, double* N)
{
    return ag_eval2_normal(uv[0], uv[1], reinterpret_cast<ag_ob*>(srf), 1, N) >= 0;
}

// The side code of record r before it (dir -1: from) or after it (dir 1: to). The nearest event
// beyond the step K on that side (the span's end, a crossing, an extremum or a record) tells the
// side: its signed distance, or a record's distance with that sign. Where that lies within eps and
// the event is the span's end, the span's end point or the end record decides through the surface
// normal at r. *ok is cleared when an evaluation fails.
int bezAnSideCode(ag_spline* Bez, const AG_XCS_HEADER* local, const ag_csxd* r, int dir, double K, int nA,
                  const double* A, int nB, const double* B, bool* ok)
{
    auto* srf = reinterpret_cast<ag_surface*>(local->srf);
    const double k = AG_tol_knot, m = AG_tol_machsqrt, eps = local->eps;
    const double tEnd = dir < 0 ? *Bez->node0->t : *Bez->noden->t;
    if (dir * (r->t - tEnd) > -k)
        return -2;
    // Distances along the span on r's side, positive: the event is the nearest one beyond K.
    const double bound = r->t + dir * K;
    double J = tEnd;
    const ag_csxd* event = nullptr;
    for (int i = 0; i < nA; ++i)
        if (dir * (A[i] - bound) > 0.0 && dir * (A[i] - J) < 0.0)
            J = A[i];
    for (int i = 0; i < nB; ++i)
        if (dir * (B[i] - bound) > 0.0 && dir * (B[i] - J) < 0.0)
            J = B[i];
    const ag_csxd* const nearEnd = dir < 0 ? local->csxd0 : local->csxd0->prev;
    for (const ag_csxd* q = nearEnd; dir * (q->t - bound) > 0.0; q = dir < 0 ? q->next : q->prev) {
        if (dir * (q->t - J) < k) {
            J = q->t;
            event = q;
        }
        if ((dir < 0 ? q->next : q->prev) == nearEnd)
            break;
    }
    double sd = 0.0;
    if (!bezAnEventSide(Bez, srf, J, event, &sd)) {
        *ok = false;
        return 0;
    }
    if (sd < -eps)
        return -1;
    if (sd > eps)
        return 1;
    if (std::fabs(J - tEnd) >= k)
        return 0;
    // On the surface at the span's end: the end point, or the end record, against r's normal.
    double N[3] = {0, 0, 0}, X[4] = {0, 0, 0, 0}, D[3];
    const bool endRecord = std::fabs(nearEnd->t - tEnd) <= k;
    if (endRecord && nearEnd->dist <= eps)
        return 0;
    if (!bezAnNormal(srf, r->uv, N) || (!endRecord && ag_eval_bs_0(tEnd, Bez, X) < 0)) {
        *ok = false;
        return 0;
    }
    ag_V_AmB(endRecord ? nearEnd->C : X, r->C, D, 3);
    // Whichever side: the end lying on the normal's side of r means the span comes from or goes to
    // that side.
    const double q = ag_v_dot(N, D, 3), threshold = endRecord ? 0.0 : m;
    return q > threshold ? 1 : q < -threshold ? -1 : 0;
}

// The side codes of every record of the local ring; false when an evaluation failed.
bool bezAnSideCodes(ag_spline* Bez, AG_XCS_HEADER* local, int nA, const double* A, int nB, const double* B)
{
    ag_csxd* const first = local->csxd0;
    if (!first)
        return true;
    auto* srf = reinterpret_cast<ag_surface*>(local->srf);
    const double k = AG_tol_knot, m = AG_tol_machsqrt;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    ag__srf_domain(srf, &u0, &u1, &v0, &v1);
    bool ok = true;
    ag_csxd* r = first;
    do {
        bool fromSet = false, toSet = false;
        const bool onU0 = std::fabs(r->uv[0] - u0) < k, onU1 = std::fabs(r->uv[0] - u1) < k;
        const bool onV0 = std::fabs(r->uv[1] - v0) < k, onV1 = std::fabs(r->uv[1] - v1) < k;
        if (r->parallel && (onU0 || onU1 || onV0 || onV1)) {
            double T[4] = {0, 0, 0, 0}, S[3], Su[3], Sv[3];
            if (ag_eval1_t(r->t, reinterpret_cast<ag_ob*>(Bez), T) >= 0 &&
                ag_eval2_1(r->uv[0], r->uv[1], reinterpret_cast<ag_ob*>(srf), S, Su, Sv) >= 0) {
                const double a = ag_v_dot(T, Su, 3), b = ag_v_dot(T, Sv, 3);
                auto edge = [&](bool on, double x, bool toWhenNegative) {
                    if (!on)
                        return;
                    // Leaving through the edge sets to, arriving through it sets from.
                    const bool leaving = toWhenNegative ? x < -m : x > m;
                    const bool arriving = toWhenNegative ? x > m : x < -m;
                    if (leaving && !toSet) {
                        r->to = 2;
                        toSet = true;
                    } else if (!leaving && arriving && !fromSet) {
                        r->from = 2;
                        fromSet = true;
                    }
                };
                edge(onU0, a, true);
                edge(onU1, a, false);
                edge(onV0, b, true);
                edge(onV1, b, false);
            } else {
                ok = false;
            }
        }
        const double K = bezAnStep(Bez, r->t, t0, t1);
        if (!fromSet)
            r->from = bezAnSideCode(Bez, local, r, -1, K, nA, A, nB, B, &ok);
        if (!toSet)
            r->to = bezAnSideCode(Bez, local, r, 1, K, nA, A, nB, B, &ok);
        r = r->next;
    } while (r != first);
    return ok;
}

} // namespace

int ag_x_Bez_srf_room(const ag_spline* Bez)
{
    if (!Bez || Bez->m < 1 || Bez->m > AG_SPLINE_MAX_DEGREE)
        return 0;
    return Bez->rat != 0 ? 8 * Bez->m + 2 : std::max(4 * Bez->m + 2, 134);
}

void ag_x_Bez_ipln_eps(ag_spline* Bez, const double* P0, const double* N, double* A, int* nA, double* B, int* nB)
{
    *nA = *nB = 0;
    bezAnSpan s;
    if (!bezAnRead(Bez, &s))
        return;
    bezAnPoly F, W, G;
    bezAnCoord(s, P0, N, F);
    bezAnWeight(s, W);
    bezAnExtremum(s, F, W, 1, G);
    bezAnRoots(Bez, F, A, nA);
    bezAnRoots(Bez, G, B, nB);
}

void ag_x_Bez_icyl_eps(ag_spline* Bez, const double* C, const double* a, double r, double* A, int* nA, double* B,
                       int* nB)
{
    *nA = *nB = 0;
    bezAnSpan s;
    if (!bezAnRead(Bez, &s))
        return;
    double u[3], e1[3], e2[3];
    ag_V_basis_3d(a, u, e1, e2);
    bezAnPoly X, Y, W, X2, Y2, W2, sum, F, G;
    bezAnCoord(s, C, e1, X);
    bezAnCoord(s, C, e2, Y);
    bezAnWeight(s, W);
    bezAnMul(X, X, X2);
    bezAnMul(Y, Y, Y2);
    bezAnMul(W, W, W2);
    bezAnAdd(X2, Y2, sum);
    bezAnScale(r * r, W2, W2);
    bezAnSub(sum, W2, F);
    bezAnExtremum(s, F, W, 2, G);
    bezAnRoots(Bez, F, A, nA);
    bezAnRoots(Bez, G, B, nB);
}

void ag_x_Bez_icne_apex(ag_spline* Bez, const double* P, const double* a, double rho, double d, double* A, int* nA,
                        double* B, int* nB)
{
    *nA = *nB = 0;
    bezAnSpan s;
    if (!bezAnRead(Bez, &s))
        return;
    double u[3], e1[3], e2[3];
    ag_V_basis_3d(a, u, e1, e2);
    bezAnPoly X, Y, Z, W, X2, Y2, sum, lhs, dW, gap, gap2, F, G;
    bezAnCoord(s, P, e1, X);
    bezAnCoord(s, P, e2, Y);
    bezAnCoord(s, P, u, Z);
    bezAnWeight(s, W);
    bezAnMul(X, X, X2);
    bezAnMul(Y, Y, Y2);
    bezAnAdd(X2, Y2, sum);
    bezAnScale(d * d, sum, lhs);
    bezAnScale(d, W, dW);
    bezAnSub(dW, Z, gap);
    bezAnMul(gap, gap, gap2);
    bezAnScale(rho * rho, gap2, gap2);
    bezAnSub(lhs, gap2, F);
    bezAnExtremum(s, F, W, 2, G);
    bezAnRoots(Bez, F, A, nA);
    bezAnRoots(Bez, G, B, nB);
}

void ag_Bez_iconic_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int nA, const double* A, int nB, const double* B,
                       int* status)
{
    *status = 0;
    if (!Bez || !hdr)
        return;
    for (int i = 0; i < nA; ++i)
        if (!bezAnCandidate(Bez, hdr, A[i]))
            *status = 2;
    for (int i = 0; i < nB; ++i)
        if (!bezAnCandidate(Bez, hdr, B[i]))
            *status = 2;
}

void ag_Bez_srf_ends_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status)
{
    *status = 0;
    if (!Bez || !hdr || !Bez->node0 || !Bez->noden)
        return;
    if (!bezAnCandidate(Bez, hdr, *Bez->node0->t))
        *status = 2;
    if (!bezAnCandidate(Bez, hdr, *Bez->noden->t))
        *status = 2;
}

void ag_x_Bez_pln_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const int kind = ag_get_srf_type(srf);
    const auto* pro = bezAnStart<ag_pro_pln>(srf, kind == AG_PLNQUAD ? AG_PLNQUAD : AG_PLANE, nA, nB, status);
    if (!pro)
        return;
    ag_x_Bez_ipln_eps(Bez, pro->P, pro->N, A, nA, B, nB);
    bezAnPolish(Bez, srf, A, *nA);
    ag_Bez_iconic_eps(Bez, hdr, *nA, A, *nB, B, status);
}

void ag_x_Bez_cyl_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const auto* pro = bezAnStart<ag_pro_cyl>(srf, AG_CYLINDER, nA, nB, status);
    if (!pro)
        return;
    ag_x_Bez_icyl_eps(Bez, pro->C0, pro->axis, pro->r, A, nA, B, nB);
    bezAnPolish(Bez, srf, A, *nA);
    ag_Bez_iconic_eps(Bez, hdr, *nA, A, *nB, B, status);
}

void ag_x_Bez_cne_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const auto* pro = bezAnStart<ag_pro_cne>(srf, AG_CONE, nA, nB, status);
    if (!pro)
        return;
    // Ends A (C0, r0) and B (C1, r1), the axis from A to B; the apex lies beyond the smaller end.
    const double rA = pro->r0, rB = pro->r1, h = pro->h, eps = hdr->eps;
    if (rA > eps + rB) {
        ag_x_Bez_icne_apex(Bez, pro->C0, pro->axis, rA, h * rA / (rA - rB), A, nA, B, nB);
    } else if (rB > eps + rA) {
        double reversed[3];
        ag_V_neg(pro->axis, reversed, 3);
        ag_x_Bez_icne_apex(Bez, pro->C1, reversed, rB, h * rB / (rB - rA), A, nA, B, nB);
    } else {
        ag_x_Bez_icyl_eps(Bez, pro->C0, pro->axis, rA, A, nA, B, nB);
    }
    bezAnPolish(Bez, srf, A, *nA);
    ag_Bez_iconic_eps(Bez, hdr, *nA, A, *nB, B, status);
}

void ag_x_Bez_sph_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const auto* pro = bezAnStart<ag_pro_sph>(srf, AG_SPHERE, nA, nB, status);
    if (!pro)
        return;
    ag_x_Bez_isph_eps(Bez, pro->C, pro->r, A, nA, B, nB, ag_x_Bez_srf_room(Bez));
    bezAnPolish(Bez, srf, A, *nA);
    ag_Bez_iconic_eps(Bez, hdr, *nA, A, *nB, B, status);
}

void ag_x_Bez_tor_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, double* A, int* nA, double* B, int* nB, int* status)
{
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const auto* pro = bezAnStart<ag_pro_tor>(srf, AG_TORUS, nA, nB, status);
    if (!pro)
        return;
    bezAnSpan s;
    if (bezAnRead(Bez, &s)) {
        static const double kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        bezAnPoly Q[3], Z, W, L, L2, W2, W4, Z2, t1, t2, t3, sum, F, G;
        for (int k = 0; k < 3; ++k)
            bezAnCoord(s, pro->C, kAxes[k], Q[k]);
        bezAnCoord(s, pro->C, pro->axis, Z);
        bezAnWeight(s, W);
        const double R2 = pro->R * pro->R, r2 = pro->r * pro->r;
        bezAnLen2(Q, L);
        bezAnMul(L, L, L2);
        bezAnMul(W, W, W2);
        bezAnMul(W2, W2, W4);
        bezAnMul(Z, Z, Z2);
        // |Q|^4 - 2 (R^2 + r^2) |Q|^2 W^2 + 4 R^2 Z^2 W^2 + (R^2 - r^2)^2 W^4.
        bezAnMul(L, W2, t1);
        bezAnScale(-2.0 * (R2 + r2), t1, t1);
        bezAnMul(Z2, W2, t2);
        bezAnScale(4.0 * R2, t2, t2);
        bezAnScale((R2 - r2) * (R2 - r2), W4, t3);
        bezAnAdd(L2, t1, sum);
        bezAnAdd(sum, t2, F);
        bezAnAdd(F, t3, sum);
        F = sum;
        bezAnExtremum(s, F, W, 4, G);
        bezAnRoots(Bez, F, A, nA);
        bezAnRoots(Bez, G, B, nB);
        // Each extremum moves to the distance extremum against the core circle, but never across a
        // crossing: the extrema separate consecutive crossings, and one drawn over to a nearby
        // minimum left the stretch beyond without an event (its side read as on the surface).
        for (int k = 0; k < *nB; ++k) {
            const double before = B[k];
            ag_x_Bez_carc_corr(&B[k], Bez, pro->C, pro->R, pro->axis, 1e-9, 6);
            const double lo = std::min(before, B[k]), hi = std::max(before, B[k]);
            for (int j = 0; j < *nA; ++j)
                if (A[j] >= lo && A[j] <= hi)
                    B[k] = before;
        }
        bezAnPolish(Bez, srf, A, *nA);
    }
    ag_Bez_iconic_eps(Bez, hdr, *nA, A, *nB, B, status);
}

ag_csxd* ag_bld_csxd_Bez(ag_surface* srf, ag_spline* Bez, double t, double u, double v, int* status)
{
    const double k = AG_tol_knot, m = AG_tol_machsqrt;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    if (!srf || !Bez || !Bez->node0 || !Bez->noden || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return nullptr;
    if (std::fabs(v - v0) < k)
        v = v0;
    else if (std::fabs(v - v1) < k)
        v = v1;
    if (std::fabs(u - u0) < k)
        u = u0;
    else if (std::fabs(u - u1) < k)
        u = u1;
    if (!ag_find_snode(u, v, srf) || !srf->node)
        return nullptr;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    if (std::fabs(t - t0) < k)
        t = t0;
    else if (std::fabs(t - t1) < k)
        t = t1;
    if (t < t0 || t > t1)
        return nullptr;
    auto* rec = static_cast<ag_csxd*>(ag_al_loop(nullptr, nullptr, sizeof(ag_csxd)));
    if (!rec)
        return nullptr;
    if (std::fabs(t - t0) < k) {
        rec->at_t_knot = 1;
        t = t0;
    } else if (std::fabs(t - t1) < k) {
        rec->at_t_knot = 1;
        t = t1;
    }
    // The patch's knots from the cursor node to the next distinct knot in each direction.
    ag_snode* const corner = srf->node;
    const ag_snode* const uNext = bezAnNextKnot(corner, true);
    const ag_snode* const vNext = bezAnNextKnot(corner, false);
    if (corner->u && std::fabs(u - *corner->u) < k) {
        rec->at_u_knot = 1;
        u = *corner->u;
    } else if (uNext && uNext->u && std::fabs(u - *uNext->u) < k) {
        rec->at_u_knot = 1;
        u = *uNext->u;
    }
    if (corner->v && std::fabs(v - *corner->v) < k) {
        rec->at_v_knot = 1;
        v = *corner->v;
    } else if (vNext && vNext->v && std::fabs(v - *vNext->v) < k) {
        rec->at_v_knot = 1;
        v = *vNext->v;
    }
    rec->t = t;
    rec->uv[0] = u;
    rec->uv[1] = v;

    double C[4] = {0, 0, 0, 0}, D[4] = {0, 0, 0, 0}, S[3] = {0, 0, 0}, Su[3] = {0, 0, 0}, Sv[3] = {0, 0, 0};
    ag_find_cnode(t, Bez);
    ag_eval_span_1(t, Bez, C, D);
    ag_eval_srf_1(u, v, srf, S, Su, Sv);
    double N[3], CS[3];
    ag_V_AxB(Su, Sv, N);
    ag_V_AmB(C, S, CS, 3);
    ag_V_copy(C, rec->C, 3);
    ag_V_copy(S, rec->S, 3);
    rec->dist = ag_v_len(CS, 3);
    double lenN = ag_v_len(N, 3);
    if (lenN < AG_tol_mach10) {
        double P[3], unit[3];
        if (ag_eval_srf_0_n(u, v, srf, P, unit) >= 0) {
            ag_V_copy(unit, N, 3);
            lenN = 1.0;
        }
    }
    const double lenD = ag_v_len(D, 3);
    const double dn = std::fabs(ag_v_dot(D, N, 3));
    rec->parallel = lenN > AG_tol_mach10 && (dn < m || dn < m * lenD * lenN) ? 1 : 0;
    const double cd = std::fabs(ag_v_dot(CS, D, 3));
    rec->md_S_to_C = lenD > AG_tol_mach10 && (cd < m || cd < m * lenD) ? 1 : 0;
    int e = 0;
    const double d = ag_d_pt_srf_spec(C, srf, &e);
    if (e) {
        if (status)
            *status = 1;
    } else if (std::fabs(rec->dist) < std::fabs(d) + AG_tol_mach10) {
        rec->md_C_to_su = rec->md_C_to_sv = 1;
    } else {
        const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
        const double cu = std::fabs(ag_v_dot(CS, Su, 3)), cv = std::fabs(ag_v_dot(CS, Sv, 3));
        rec->md_C_to_su = lu > AG_tol_mach10 && (cu < m || cu < m * lu) ? 1 : 0;
        rec->md_C_to_sv = lv > AG_tol_mach10 && (cv < m || cv < m * lv) ? 1 : 0;
    }
    rec->from = rec->to = -2;
    return rec;
}

namespace {

// Which knot lines the driver still needs. Where a knot line meets the span on the surface, the
// span's point lies on the surface there: a crossing or touching candidate made a record at it
// already (its u or v on the line), unless a polynomial vanished (the span lies in the surface) or
// the candidate stage failed. The driver passes over the other lines, which cost nine tenths of its
// time; the records they would add merge into those found.
struct bezAnKnotFilter {
    bool all;
    const ag_csxd* ring;
    double du, dv;
};

bool bezAnLineWanted(const bezAnKnotFilter* filter, bool uLine, double knot)
{
    if (!filter || filter->all)
        return true;
    if (const ag_csxd* r = filter->ring)
        do {
            if (uLine ? std::fabs(r->uv[0] - knot) <= filter->du : std::fabs(r->uv[1] - knot) <= filter->dv)
                return true;
            r = r->next;
        } while (r != filter->ring);
    return false;
}

void bezAnKnotLines(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status, const bezAnKnotFilter* filter);

} // namespace

void ag_x_Bez_knt_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status) { bezAnKnotLines(Bez, hdr, status, nullptr); }

namespace {

void bezAnKnotLines(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status, const bezAnKnotFilter* filter)
{
    *status = 0;
    auto* srf = hdr ? reinterpret_cast<ag_surface*>(hdr->srf) : nullptr;
    if (!Bez || !srf || !srf->node0 || !srf->noden || (filter && !filter->all && !filter->ring))
        return;
    auto* xcc = reinterpret_cast<AG_XCC_HEADER*>(ag_create(AG_XCC_HEADER_ID));
    ag_curve* iso = ag_bld_crv(3);
    ag_curve* span = ag_bld_crv(3);
    if (!xcc || !iso || !span) {
        *status = 2;
    } else {
        xcc->eps = hdr->eps;
        xcc->ccxd0 = nullptr;
        xcc->crvA = iso;
        xcc->crvB = span;
        span->bs0 = span->bs = Bez;
        span->nbs = 1;
        bool recordsOk = true;
        const ag_mmbox* spanBox = Bez->dim == 3 ? ag_box(reinterpret_cast<ag_ob*>(Bez)) : nullptr;
        const double reach = hdr->eps + AG_tol_dist;
        for (int direction = 0; direction < 2; ++direction) {
            const bool uLines = direction == 0;
            const int pole = uLines ? srf->poleu : srf->polev;
            ag_spline* curve = nullptr;
            for (ag_snode* node = srf->node0; node; node = bezAnNextKnot(node, uLines)) {
                const double* knot = uLines ? node->u : node->v;
                if (!knot)
                    break;
                const bool firstLine = node == srf->node0;
                const bool lastLine = knot == (uLines ? srf->noden->u : srf->noden->v);
                const bool collapsed = (firstLine && (pole == 1 || pole == 3)) || (lastLine && (pole == 2 || pole == 3));
                if (!collapsed && bezAnLineWanted(filter, uLines, *knot)) {
                    curve = uLines ? ag_bs_srf_u(*knot, srf, curve) : ag_bs_srf_v(*knot, srf, curve);
                    if (!curve) {
                        *status = 1;
                        break;
                    }
                    // Lines and arcs go to the closed forms of the curve-curve intersection; a line
                    // whose box stays beyond the tolerance of the span's box is passed over.
                    curve->ctype = curve->m == 1 ? AG_LINE : AG_CIRCLE;
                    iso->bs0 = iso->bs = curve;
                    iso->nbs = 1;
                    const ag_mmbox* lineBox = ag_box(reinterpret_cast<ag_ob*>(curve));
                    const bool apart = spanBox && lineBox && ag_box_Xld2(spanBox, lineBox, 3) > reach * reach;
                    if (!apart && !bezAnKnotLine(Bez, hdr, xcc, uLines, *knot, status))
                        recordsOk = false;
                }
                if (lastLine)
                    break;
            }
            iso->bs0 = iso->bs = nullptr;
            iso->nbs = 0;
            ag_db_bs(&curve);
        }
        if (!recordsOk)
            *status = 2;
        span->bs0 = span->bs = nullptr;
        span->nbs = 0;
    }
    ag_db_crv(&iso);
    ag_db_crv(&span);
    ag_ob* header = reinterpret_cast<ag_ob*>(xcc);
    ag_delete(&header);
}

} // namespace

void ag_x_Bez_srf_spec_eps(ag_spline* Bez, AG_XCS_HEADER* hdr, int* status)
{
    int ignored = 0;
    if (!status)
        status = &ignored;
    *status = 0;
    if (!Bez || !hdr || !hdr->srf || !Bez->node0 || !Bez->noden)
        return;
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const int kind = ag_get_srf_type(srf);
    if (kind != AG_PLANE && kind != AG_PLNQUAD && (kind < AG_CYLINDER || kind > AG_TORUS))
        return;
    AG_XCS_HEADER local{AG_XCS_HEADER_ID, hdr->eps, hdr->crv, hdr->srf, nullptr};
    // Room for the largest G of any span the stream holds (a rational one against a torus).
    double A[8 * AG_SPLINE_MAX_DEGREE + 2], B[8 * AG_SPLINE_MAX_DEGREE + 2];
    int nA = 0, nB = 0, st = 0;
    if (ag_x_Bez_srf_room(Bez) == 0) {
        *status = 1;
    } else {
        switch (kind) {
        case AG_PLANE:
        case AG_PLNQUAD:
            ag_x_Bez_pln_eps(Bez, &local, A, &nA, B, &nB, &st);
            break;
        case AG_CYLINDER:
            ag_x_Bez_cyl_eps(Bez, &local, A, &nA, B, &nB, &st);
            break;
        case AG_CONE:
            ag_x_Bez_cne_eps(Bez, &local, A, &nA, B, &nB, &st);
            break;
        case AG_SPHERE:
            ag_x_Bez_sph_eps(Bez, &local, A, &nA, B, &nB, &st);
            break;
        default:
            ag_x_Bez_tor_eps(Bez, &local, A, &nA, B, &nB, &st);
            break;
        }
        if (st)
            *status = 1;
    }
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    ag__srf_domain(srf, &u0, &u1, &v0, &v1);
    const bezAnKnotFilter filter{*status != 0 || nA < 0 || nB < 0, local.csxd0, 1e-3 * (u1 - u0), 1e-3 * (v1 - v0)};
    bezAnKnotLines(Bez, &local, &st, &filter);
    if (st)
        *status = 2;
    ag_Bez_srf_ends_eps(Bez, &local, &st);
    if (st)
        *status = 3;
    if (nA > 1)
        ag_heap_sort_d(A, nA);
    if (nB > 1)
        ag_heap_sort_d(B, nB);
    if (!bezAnSideCodes(Bez, &local, std::max(nA, 0), A, std::max(nB, 0), B))
        *status = 4;
    ag_csxd_mrg_eps(hdr, &local.csxd0);
    ag_ply_biply_clean(Bez, srf, &hdr->csxd0, hdr->eps);
}
