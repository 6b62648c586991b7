// The branches of a surface-surface intersection at a collapsed side of one surface.

#include "Intersection/agSingBranch.h"

#include "agBsArith.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agZeros.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int kSingBranchMaxDim = 16;

// One step along the side: u links on sides 0 and 2, v links on sides 1 and 3.
ag_snode* singBranchAlong(ag_snode* node, bool alongU) { return alongU ? node->unext : node->vnext; }

// A control point in homogeneous form (coordinates times the weight) and its weight.
double singBranchHom(const ag_surface* srf, const double* Pw, double* out)
{
    const int dim = srf->dim;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const double w = rational ? Pw[dim] : 1.0;
    for (int k = 0; k < dim; ++k)
        out[k] = rational && !homogeneous ? Pw[k] * w : Pw[k];
    return w;
}

// An empty polynomial spline on the knots of the side's direction (the surface's rational flags
// cleared for the build).
ag_spline* singBranchSpline(ag_surface* srf, bool alongU, int dim)
{
    const int ratu = srf->ratu, ratv = srf->ratv;
    srf->ratu = srf->ratv = 0;
    ag_spline* bs = alongU ? ag_bld_bs_srf_u(srf, dim) : ag_bld_bs_srf_v(srf, dim);
    srf->ratu = ratu;
    srf->ratv = ratv;
    return bs;
}

// The four splines of the quotient rule across a side whose facing weights differ.
struct SingBranchParts {
    ag_spline* D = nullptr;  // Qh - Ph
    ag_spline* S = nullptr;  // Ph
    ag_spline* dw = nullptr; // wQ - wP
    ag_spline* W = nullptr;  // wP
    ~SingBranchParts()
    {
        ag_db_bs(&D);
        ag_db_bs(&S);
        ag_db_bs(&dw);
        ag_db_bs(&W);
    }
};

// The side's corner node and the facing node across the side.
bool singBranchCorner(const ag_surface* srf, int side, ag_snode** corner, ag_snode** across)
{
    ag_snode* c = srf->node0;
    if (side == 1)
        while (c->unext)
            c = c->unext;
    if (side == 2)
        while (c->vnext)
            c = c->vnext;
    ag_snode* a = side == 0 ? c->vnext : side == 1 ? c->uprev : side == 2 ? c->vprev : c->unext;
    *corner = c;
    *across = a;
    return a != nullptr;
}

// Parameter values of a surface's domain ends.
double singBranchFirstU(const ag_surface* s) { return *s->node0->u; }
double singBranchLastU(const ag_surface* s) { return *s->noden->u; }
double singBranchFirstV(const ag_surface* s) { return *s->node0->v; }
double singBranchLastV(const ag_surface* s) { return *s->noden->v; }

// B's position flag of a coordinate inside its span [lo, hi] of the domain [first, last].
int singBranchPosition(double x, double lo, double hi, double first, double last)
{
    if (x == lo)
        return lo == first ? -2 : -1;
    if (x == hi)
        return hi == last ? 2 : 1;
    return 0;
}

// Moves A's cursor, along the side coordinate, onto the span that ends at w (sigma 1) or starts at
// w (sigma -1); at the ends of the domain it stays.
void singBranchSpanSide(ag_surface* A, bool alongU, double w, int sigma)
{
    ag_snode* n = A->node;
    auto knot = [alongU](const ag_snode* s) { return *(alongU ? s->u : s->v); };
    auto next = [alongU](ag_snode* s) { return alongU ? s->unext : s->vnext; };
    auto prev = [alongU](ag_snode* s) { return alongU ? s->uprev : s->vprev; };
    if (!n || !next(n))
        return;
    const double first = alongU ? singBranchFirstU(A) : singBranchFirstV(A);
    const double last = alongU ? singBranchLastU(A) : singBranchLastV(A);
    if (sigma > 0 && knot(n) == w && w > first) {
        while (knot(n) >= w && prev(n) && prev(n)->Pw)
            n = prev(n);
    } else if (sigma < 0 && knot(next(n)) == w && w < last) {
        while (next(n) && knot(n) < w)
            n = next(n);
        while (next(n) && knot(next(n)) == w)
            n = next(n);
    }
    if (next(n) && knot(n) < knot(next(n)))
        A->node = n;
}

// Whether t lies in one of the zero intervals of the list (pairs of records that are not isolated).
bool singBranchInInterval(const ag_bspt* zeros, double t)
{
    const ag_bspt* open = nullptr;
    for (const ag_bspt* r = zeros; r; r = r->next) {
        if (r->isolated)
            continue;
        if (!open) {
            open = r;
            continue;
        }
        if (open->t <= t && t <= r->t)
            return true;
        open = nullptr;
    }
    return false;
}

// The value of the Bezier polynomial c[0] .. c[n] at s (de Casteljau in place on a copy).
double singBranchBezValue(const double* c, int n, double s, double* work)
{
    for (int i = 0; i <= n; ++i)
        work[i] = c[i];
    for (int r = 1; r <= n; ++r)
        for (int i = 0; i <= n - r; ++i)
            work[i] = (1.0 - s) * work[i] + s * work[i + 1];
    return work[0];
}

// Inserts a double zero at t (its sign on both sides), replacing the isolated zeros within band
// of it; false when the record cannot be had.
bool singBranchInsertTouch(ag_bspt** zeros, double t, double band, int sign, int position)
{
    ag_bspt* before = nullptr;
    for (ag_bspt* z = *zeros; z;) {
        ag_bspt* next = z->next;
        if (z->isolated && std::fabs(z->t - t) <= band) {
            if (z->prev)
                z->prev->next = next;
            else
                *zeros = next;
            if (next)
                next->prev = z->prev;
            z->next = z->prev = nullptr;
            ag_db_bspt(&z);
        } else if (z->t < t) {
            before = z;
        }
        z = next;
    }
    ag_bspt* after = before ? before->next : *zeros;
    auto* touch = static_cast<ag_bspt*>(ag_al_mem(sizeof(ag_bspt)));
    if (!touch)
        return false;
    *touch = ag_bspt{t, after, before, 1, sign, sign, position, 1};
    if (before)
        before->next = touch;
    else
        *zeros = touch;
    if (after)
        after->prev = touch;
    return true;
}

// The touches of the side function: an extremum whose value lies within the zero tolerance is one
// double zero (a surface tangent to the other along the branch), whether rounding left the
// function just short of 0 (no zero found) or just across it (two zeros a hair apart). The zeros
// within the extremum's band are replaced by it. Each span is searched in Bezier form (a working
// spline from the store); false when that or a record cannot be had.
bool singBranchTouches(ag_spline* L, ag_bspt** zeros)
{
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(L));
    if (!box || !L->node0 || !L->noden)
        return false;
    const double tol = AG_tol_machsqrt * std::max(1.0, box->max[0] - box->min[0]);
    const int m = L->m;
    if (m < 2)
        return true; // straight spans: no extremum inside
    constexpr int kMax = 2 * AG_SURFACE_MAX_DEGREE + 1;
    if (m >= kMax)
        return false;
    ag_spline* Bez = ag_Bez_get(m, 0, AG_CTYPE_GENERAL, 1);
    if (!Bez)
        return false;
    double c[kMax + 1], d1[kMax], d2[kMax], roots[kMax], work[kMax + 1];
    bool ok = true;
    ag_cnode* const saved = L->node;
    for (ag_cnode* node = L->node0; ok && node != L->noden && node->next; node = node->next) {
        if (*node->t == *node->next->t)
            continue;
        const double t0 = *node->t, t1 = *node->next->t;
        L->node = node;
        if (!ag_bs_sp_to_Bez(L, Bez)) {
            ok = false;
            break;
        }
        int i = 0;
        for (const ag_cnode* p = Bez->node0; p && i <= m; p = p->next)
            c[i++] = p->Pw[0];
        for (int k = 0; k < m; ++k)
            d1[k] = c[k + 1] - c[k];
        for (int k = 0; k + 1 < m; ++k)
            d2[k] = d1[k + 1] - d1[k];
        const int count = ag_Bez_roots(d1, m - 1, roots);
        if (count < 0) {
            ok = false;
            break;
        }
        for (int k = 0; k < count && ok; ++k) {
            const double sk = roots[k];
            const double t = t0 + sk * (t1 - t0);
            if (singBranchInInterval(*zeros, t))
                continue;
            const double f = singBranchBezValue(c, m, sk, work);
            const double curvature =
                singBranchBezValue(d2, m - 2, sk, work) * m * (m - 1) / ((t1 - t0) * (t1 - t0));
            if (std::fabs(f) > tol || curvature == 0.0)
                continue;
            const double band = std::sqrt(2.0 * (tol + std::fabs(f)) / std::fabs(curvature));
            int position = 0;
            if (sk == 0.0)
                position = node->t == L->node0->t ? -2 : -1;
            else if (sk == 1.0)
                position = node->next->t == L->noden->t ? 2 : 1;
            ok = singBranchInsertTouch(zeros, t, band, curvature > 0.0 ? 1 : -1, position);
        }
    }
    L->node = saved;
    ag_Bez_ret(&Bez);
    return ok;
}

} // namespace

ag_spline* ag_bs_srf_side_tan(ag_surface* srf, int side)
{
    if (!srf || side < 0 || side > 3 || !srf->node0 || srf->dim < 1 || srf->dim > kSingBranchMaxDim)
        return nullptr;
    ag_snode *corner = nullptr, *across = nullptr;
    if (!singBranchCorner(srf, side, &corner, &across))
        return nullptr;
    const bool alongU = side == 0 || side == 2;
    const int dim = srf->dim;
    double P[kSingBranchMaxDim], Q[kSingBranchMaxDim];

    bool equal = true;
    if (srf->ratu != 0 || srf->ratv != 0)
        for (ag_snode *p = corner, *q = across; p && q && p->Pw && q->Pw;
             p = singBranchAlong(p, alongU), q = singBranchAlong(q, alongU))
            if (p->Pw[dim] != q->Pw[dim])
                equal = false;

    if (equal) {
        ag_spline* T = singBranchSpline(srf, alongU, dim);
        if (!T)
            return nullptr;
        ag_snode *p = corner, *q = across;
        for (ag_cnode* c = T->node0; c; c = c->next) {
            if (!c->Pw)
                break;
            if (!p || !q || !p->Pw || !q->Pw) {
                ag_db_bs(&T);
                return nullptr;
            }
            singBranchHom(srf, p->Pw, P);
            singBranchHom(srf, q->Pw, Q);
            for (int k = 0; k < dim; ++k)
                c->Pw[k] = Q[k] - P[k];
            p = singBranchAlong(p, alongU);
            q = singBranchAlong(q, alongU);
        }
        return T;
    }

    // Different weights: T = W D - dw S, the numerator of the quotient rule.
    SingBranchParts parts;
    parts.D = singBranchSpline(srf, alongU, dim);
    parts.S = singBranchSpline(srf, alongU, dim);
    parts.dw = singBranchSpline(srf, alongU, 1);
    parts.W = singBranchSpline(srf, alongU, 1);
    if (!parts.D || !parts.S || !parts.dw || !parts.W)
        return nullptr;
    ag_snode *p = corner, *q = across;
    ag_cnode *cD = parts.D->node0, *cS = parts.S->node0, *cdw = parts.dw->node0, *cW = parts.W->node0;
    for (; cD && cD->Pw; cD = cD->next, cS = cS->next, cdw = cdw->next, cW = cW->next) {
        if (!p || !q || !p->Pw || !q->Pw)
            return nullptr;
        const double wP = singBranchHom(srf, p->Pw, P);
        const double wQ = singBranchHom(srf, q->Pw, Q);
        for (int k = 0; k < dim; ++k) {
            cD->Pw[k] = Q[k] - P[k];
            cS->Pw[k] = P[k];
        }
        cdw->Pw[0] = wQ - wP;
        cW->Pw[0] = wP;
        p = singBranchAlong(p, alongU);
        q = singBranchAlong(q, alongU);
    }
    for (ag_spline* bs : {parts.D, parts.S, parts.dw, parts.W})
        bs->form = AG_FORM_OPEN;
    ag_spline* WD = ag_bs_times_bs(parts.W, parts.D);
    ag_spline* dwS = ag_bs_times_bs(parts.dw, parts.S);
    ag_spline* T = WD && dwS ? ag_bs_minus_bs(WD, dwS) : nullptr;
    ag_db_bs(&WD);
    ag_db_bs(&dwS);
    return T;
}

ag_xss_sing_pt* ag_xss_at_singA(ag_surface* A, int side, ag_surface* B, double u, double v, int* err)
{
    int local = 0;
    if (!err)
        err = &local;
    *err = 0;
    if (!A || !B || side < 0 || side > 3 || A->dim != 3 || B->dim != 3 || !A->node0 || !B->node0) {
        *err = 1;
        return nullptr;
    }
    // 1. B's current node must be the span of (u, v).
    const ag_snode* E = B->node;
    if (!E || !E->u || !E->v || !E->unext || !E->vnext || !E->unext->u || !E->vnext->v) {
        *err = 5;
        return nullptr;
    }
    const double ul = *E->u, vl = *E->v, uh = *E->unext->u, vh = *E->vnext->v;
    if (ul == uh || !(ul <= u && u <= uh) || vl == vh || !(vl <= v && v <= vh)) {
        *err = 5;
        return nullptr;
    }
    // 2. B's position in its span.
    const int Bu = singBranchPosition(u, ul, uh, singBranchFirstU(B), singBranchLastU(B));
    const int Bv = singBranchPosition(v, vl, vh, singBranchFirstV(B), singBranchLastV(B));
    // 3.
    if (!ag_q_srf_sing(A, side)) {
        *err = 1;
        return nullptr;
    }
    // 4. B's unit normal and the derivatives of the unit normal (negated), 5.
    double S[4], Su[4], Suu[4], Sv[4], Suv[4], Svv[4];
    double* bres[6] = {S, Su, Suu, Sv, Suv, Svv};
    if (ag_eval_bisp(u, v, 2, 2, B, bres) != 0) {
        *err = 3;
        return nullptr;
    }
    double N[3], nB[3];
    ag_V_AxB(Su, Sv, N);
    const double N2 = ag_v_len2(N, 3);
    if (!(N2 > 0.0)) {
        *err = 3;
        return nullptr;
    }
    const double lenN = std::sqrt(N2);
    ag_V_aA(1.0 / lenN, N, nB, 3);
    double mu[3], mv[3], a[3], b[3];
    ag_V_AxB(Suu, Sv, a);
    ag_V_AxB(Su, Suv, b);
    ag_V_aApbB(-1.0 / lenN, a, -1.0 / lenN, b, mu, 3);
    ag_V_meq(ag_v_dot(mu, nB, 3), nB, mu, 3);
    ag_V_AxB(Suv, Sv, a);
    ag_V_AxB(Su, Svv, b);
    ag_V_aApbB(-1.0 / lenN, a, -1.0 / lenN, b, mv, 3);
    ag_V_meq(ag_v_dot(mv, nB, 3), nB, mv, 3);
    const double EE = ag_v_dot(Su, Su, 3), FF = ag_v_dot(Su, Sv, 3), GG = ag_v_dot(Sv, Sv, 3), kk = 1.0 / N2;

    // 6. The side function: A's departing direction against B's normal.
    ag_spline* T = ag_bs_srf_side_tan(A, side);
    if (!T) {
        *err = 2;
        return nullptr;
    }
    ag_spline* L = ag_bld_bskn(T, 1, nullptr, nullptr, AG_CTYPE_GENERAL, 0, T->form, 0.0);
    if (!L) {
        ag_db_bs(&T);
        *err = 2;
        return nullptr;
    }
    // A side whose departing directions close up (a seam: the first and last equal) meets a branch
    // at its start again at its end.
    const double* firstT = nullptr;
    const double* lastT = nullptr;
    double scaleT = 0.0;
    for (ag_cnode *c = T->node0, *l = L->node0; c && l && c->Pw && l->Pw; c = c->next, l = l->next) {
        l->Pw[0] = ag_v_dot(c->Pw, nB, 3);
        firstT = firstT ? firstT : c->Pw;
        lastT = c->Pw;
        scaleT = std::max(scaleT, ag_v_len(c->Pw, 3));
    }
    const bool seam = firstT && lastT && ag_v_dist(firstT, lastT, 3) <= AG_tol_mach10 * scaleT;
    ag_db_bs(&T);
    int zerosError = 0;
    ag_bspt* zeros = ag_zeros_bs(L, &zerosError);
    if (zerosError != 0 || !singBranchTouches(L, &zeros)) {
        ag_db_bspt(&zeros);
        ag_db_bs(&L);
        *err = 2;
        return nullptr;
    }
    ag_db_bs(&L);
    if (!zeros)
        return nullptr;

    // 7. The side's fixed coordinate.
    const bool alongU = side == 0 || side == 2;
    const double fixed = side == 0   ? singBranchFirstV(A)
                         : side == 1 ? singBranchLastU(A)
                         : side == 2 ? singBranchLastV(A)
                                     : singBranchFirstU(A);
    const int fixedFlag = side == 0 || side == 3 ? -2 : 2;

    ag_snode* savedNode = A->node;
    ag_xss_sing_pt* first = nullptr;
    ag_xss_sing_pt* last = nullptr;
    for (ag_bspt* z = zeros; z; z = z->next) {
        // Where the side function vanishes over an interval, B's tangent plane holds every
        // direction in which A leaves there: no branch can be told.
        if (!z->isolated || (seam && z->position == 2 && zeros->position == -2 && z != zeros))
            continue;
        ag_xss_sing_pt* R = ag_bld_xss_sing_pt(last, nullptr);
        if (!R) {
            *err = 2;
            break;
        }
        if (!first)
            first = R;
        last = R;
        // a. The point on A and its span on the zero's side of a knot.
        const double w = z->t;
        const double ua = alongU ? w : fixed, va = alongU ? fixed : w;
        const int sigma = z->position > 0 ? 1 : z->position < 0 ? -1 : 0;
        (void)ag_find_snode(ua, va, A);
        singBranchSpanSide(A, alongU, w, sigma);
        // b. A's partials there; the cross-side derivative.
        double P[4], Pu[4], Puu[4], Pv[4], Puv[4], Pvv[4];
        double* ares[6] = {P, Pu, Puu, Pv, Puv, Pvv};
        if (ag_eval_bisp(ua, va, 2, 2, A, ares) != 0) {
            *err = 2;
            break;
        }
        R->uvA[0] = ua;
        R->uvA[1] = va;
        R->uvB[0] = u;
        R->uvB[1] = v;
        R->Au = alongU ? sigma : fixedFlag;
        R->Av = alongU ? fixedFlag : sigma;
        R->Bu = Bu;
        R->Bv = Bv;
        const double* V = alongU ? Pv : Pu;
        const double V2 = ag_v_len2(V, 3);
        if (!(V2 > 0.0)) {
            R->degen = 1;
            continue;
        }
        // c.
        double Vh[3], q[3], t3[3], X3[3];
        ag_V_aA(1.0 / std::sqrt(V2), V, Vh, 3);
        ag_V_AxB(Vh, Puv, q);
        ag_V_AxB(q, Vh, t3);
        const double a1 = ag_v_dot(t3, nB, 3);
        ag_V_AxB(Vh, alongU ? Pvv : Puu, X3);
        ag_V_AxB(X3, Vh, t3);
        const double a2 = ag_v_dot(t3, nB, 3);
        if (ag_v_len2(q, 3) > 0.0)
            ag_V_norm(q, 3);
        if (side == 0 || side == 1)
            ag_V_neg(q, q, 3);
        // d. The branch in B's parameters and the rate of the side parameter along it.
        const double VSu = ag_v_dot(Vh, Su, 3), VSv = ag_v_dot(Vh, Sv, 3);
        double du = GG * VSu - FF * VSv, dv = EE * VSv - FF * VSu;
        double dn[3];
        ag_V_aApbB(du, mu, dv, mv, dn, 3);
        const double m = kk * ag_v_dot(dn, Vh, 3);
        const double wdot = a1 != 0.0 ? (V2 * m - a2) / (2.0 * a1) : 0.0;
        // e, f.
        R->kind = 1;
        if (side == 1 || side == 2) {
            du = -du;
            dv = -dv;
            ag_V_neg(Vh, Vh, 3);
        }
        ag_V_copy(Vh, R->T, 3);
        ag_V_copy(q, R->NA, 3);
        ag_V_copy(nB, R->NB, 3);
        const double lenB = std::hypot(du, dv);
        R->duvB[0] = lenB > 0.0 ? du / lenB : 0.0;
        R->duvB[1] = lenB > 0.0 ? dv / lenB : 0.0;
        // g.
        int cross = 0;
        if (z->signBefore < 0 && z->signAfter > 0)
            cross = -1;
        else if (z->signBefore > 0 && z->signAfter < 0)
            cross = 1;
        R->cross = side >= 2 ? -cross : cross;
        R->mult = z->tangency + 1;
        R->sgn_after = z->signAfter;
        R->sgn_before = z->signBefore;
        R->mark1 = R->mark2 = R->mark3 = 99;
        // h. Into A's domain.
        double da[2] = {0, 0};
        if (side == 0) {
            da[0] = wdot;
            da[1] = 1.0;
        } else if (side == 1) {
            da[0] = -1.0;
            da[1] = -wdot;
        } else if (side == 2) {
            da[0] = -wdot;
            da[1] = -1.0;
        } else {
            da[0] = 1.0;
            da[1] = wdot;
        }
        const double lenA = std::hypot(da[0], da[1]);
        R->duvA[0] = da[0] / lenA;
        R->duvA[1] = da[1] / lenA;
    }
    ag_db_bspt(&zeros);
    A->node = savedNode;
    if (*err != 0) {
        ag_db_xss_sing_pt_lst(&first);
        return nullptr;
    }
    return first;
}
