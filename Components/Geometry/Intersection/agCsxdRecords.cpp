// The store of curve-surface intersection records.

#include "Intersection/agCsxdRecords.h"

#include "Intersection/agSingular.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The first knot of the curve's first spline and the last knot of its last one; false (both 0)
// without a curve or knots. A lone spline standing in for a curve is read the same way.
bool csxdCurveRange(const ag_ob* crv, double* t0, double* t1)
{
    *t0 = *t1 = 0.0;
    const ag_spline* first = nullptr;
    if (crv && crv->type == AG_CURVE_ID)
        first = reinterpret_cast<const ag_curve*>(crv)->bs0;
    else if (crv && crv->type == AG_SPLINE_ID)
        first = reinterpret_cast<const ag_spline*>(crv);
    if (!first || !first->prev || !first->node0 || !first->node0->t || !first->prev->noden ||
        !first->prev->noden->t)
        return false;
    *t0 = *first->node0->t;
    *t1 = *first->prev->noden->t;
    return true;
}

// The surface's ranges of node0 to noden; 0 without a surface or knots.
void csxdSurfaceRange(const ag_surface* srf, double* du, double* dv)
{
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    if (!srf || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        u0 = u1 = v0 = v1 = 0.0;
    *du = u1 - u0;
    *dv = v1 - v0;
}

int csxdRingCount(const ag_csxd* first)
{
    if (!first)
        return 0;
    int n = 1;
    for (const ag_csxd* r = first->next; r && r != first; r = r->next)
        ++n;
    return n;
}

// Links the lone record r just before at.
void csxdLinkBefore(ag_csxd* at, ag_csxd* r)
{
    r->next = at;
    r->prev = at->prev;
    at->prev->next = r;
    at->prev = r;
}

// Reconciles the code c of a record already in the ring with the code n of a record arriving at
// the same place: provisional codes give way to one another (the on-surface and end forms first),
// a domain-edge code 2 spreads to both, a definite code of the ring's record (other than an end)
// wins, and otherwise the arriving record's code is taken.
void csxdReconcile(int& c, int& n)
{
    const int ac = std::abs(c), an = std::abs(n);
    if (ac >= 3 && an >= 3) {
        if (an == 4)
            n = c;
        else if (ac == 4)
            c = n;
    } else if (c == 2 || n == 2) {
        c = n = 2;
    } else if (ac < 3 && c != -2) {
        n = c;
    } else {
        c = n;
    }
}

// The seven flags of a record in one order.
void csxdFlags(const ag_csxd* r, int* f)
{
    f[0] = r->at_t_knot;
    f[1] = r->at_u_knot;
    f[2] = r->at_v_knot;
    f[3] = r->md_S_to_C;
    f[4] = r->md_C_to_su;
    f[5] = r->md_C_to_sv;
    f[6] = r->parallel;
}

// 1 when every flag of a is at most the matching flag of b.
bool csxdFlagsAtMost(const ag_csxd* a, const ag_csxd* b)
{
    int fa[7], fb[7];
    csxdFlags(a, fa);
    csxdFlags(b, fb);
    for (int k = 0; k < 7; ++k)
        if (fa[k] > fb[k])
            return false;
    return true;
}

// Unlinks and frees r, moving *first on when r was the first record (null when r was alone).
void csxdDestroy(ag_csxd** first, ag_csxd* r)
{
    if (*first == r)
        *first = r->next == r ? nullptr : r->next;
    ag_db_csxd_eps(&r);
}

// The sum of the box's extents over dim coordinates (its L1 diagonal); 0 without a box.
double csxdBoxL1(ag_ob* object)
{
    const ag_mmbox* box = object ? ag_box(object) : nullptr;
    const int dim = object ? ag_dim(object) : 0;
    if (!box || dim < 1)
        return 0.0;
    double s = 0.0;
    for (int k = 0; k < dim && k < 3; ++k)
        s += std::fabs(box->max[k] - box->min[k]);
    return s;
}

} // namespace

int ag_srf_sing_uv(const ag_surface* srf, double* uv)
{
    int flags[4] = {0, 0, 0, 0};
    if (!srf || !uv || !ag_q_srf_singular_pt(srf, uv, flags))
        return 0;
    if (!flags[0] && !flags[1] && !flags[2] && !flags[3])
        return 0;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    if (!ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return 0;
    if (flags[0] || flags[2])
        uv[0] = 0.5 * (u0 + u1);
    else
        uv[1] = 0.5 * (v0 + v1);
    return 1;
}

int ag_csxd_add_data(ag_csxd* rec, AG_XCS_HEADER* hdr)
{
    if (!rec || !hdr)
        return 0;
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const double k = AG_tol_knot;
    ag_srf_sing_uv(srf, rec->uv);
    if (!hdr->csxd0) {
        rec->next = rec->prev = rec;
        hdr->csxd0 = rec;
        return 1;
    }
    double t0 = 0.0, t1 = 0.0;
    const bool haveRange = csxdCurveRange(hdr->crv, &t0, &t1);
    const bool closed = haveRange && hdr->crv->type == AG_CURVE_ID &&
                        ag_get_form_crv(reinterpret_cast<ag_curve*>(hdr->crv)) > 0;
    double du = 0.0, dv = 0.0;
    csxdSurfaceRange(srf, &du, &dv);
    du *= 0.01;
    dv *= 0.01;

    ag_csxd* const h = hdr->csxd0;
    // Side codes of every record at the same place.
    ag_csxd* r = h;
    do {
        bool sameT = std::fabs(r->t - rec->t) < k;
        if (!sameT && closed)
            sameT = (std::fabs(r->t - t0) < k && std::fabs(rec->t - t1) < k) ||
                    (std::fabs(r->t - t1) < k && std::fabs(rec->t - t0) < k);
        if (sameT && std::fabs(r->uv[0] - rec->uv[0]) < du && std::fabs(r->uv[1] - rec->uv[1]) < dv) {
            csxdReconcile(r->from, rec->from);
            csxdReconcile(r->to, rec->to);
        }
        r = r->next;
    } while (r != h);

    // Duplicates: within the parameter step of AG_tol_dist along the curve when one distance is
    // far below the other, or at the same parameter. A vanishing derivative (a cusp, repeated end
    // control points) makes that step unbounded, so it is capped at 1e-3 of the parameter range.
    double tp = 0.0;
    if (hdr->crv) {
        double P[16] = {0}, D[16] = {0};
        if (ag_eval1_1(rec->t, hdr->crv, P, D) >= 0) {
            const int dim = std::clamp(ag_dim(hdr->crv), 1, 16);
            const double speed = ag_v_len(D, dim);
            const double cap = 1e-3 * std::fabs(t1 - t0);
            tp = speed > 0.0 ? std::min(AG_tol_dist / speed, cap) : cap;
            if (!(tp >= 0.0))
                tp = cap;
        }
    }
    r = h;
    do {
        const double dt = std::fabs(r->t - rec->t);
        const bool closeT = (dt < tp && (rec->dist < 0.01 * r->dist || r->dist < 0.01 * rec->dist)) || dt < k;
        if (closeT && std::fabs(r->uv[0] - rec->uv[0]) < du && std::fabs(r->uv[1] - rec->uv[1]) < dv) {
            if (r->dist > rec->dist) {
                r->t = rec->t;
                r->uv[0] = rec->uv[0];
                r->uv[1] = rec->uv[1];
                ag_V_copy(rec->C, r->C, 3);
                ag_V_copy(rec->S, r->S, 3);
                r->dist = rec->dist;
                r->at_t_knot = rec->at_t_knot;
            }
            r->at_u_knot |= rec->at_u_knot ? 1 : 0;
            r->at_v_knot |= rec->at_v_knot ? 1 : 0;
            r->md_S_to_C |= rec->md_S_to_C ? 1 : 0;
            r->md_C_to_su |= rec->md_C_to_su ? 1 : 0;
            r->md_C_to_sv |= rec->md_C_to_sv ? 1 : 0;
            r->parallel |= rec->parallel ? 1 : 0;
            if (r->from == 0 && rec->from != 0)
                r->from = rec->from;
            if (r->to == 0 && rec->to != 0)
                r->to = rec->to;
            return 0;
        }
        r = r->next;
    } while (r != h);

    // Insertion by ascending t; at one t a record leaving the domain (from 2) follows the others
    // and one whose to is 2 precedes it.
    ag_csxd* const l = h->prev;
    if (rec->t > l->t) {
        csxdLinkBefore(h, rec);
        return 1;
    }
    if (rec->t < h->t - k) {
        csxdLinkBefore(h, rec);
        hdr->csxd0 = rec;
        return 1;
    }
    ag_csxd* D = h;
    while (D != l && D->t < rec->t)
        D = D->next;
    ag_csxd* at = D;
    if (rec->from == 2) {
        while (D != l && std::fabs(D->t - rec->t) < k && D->from != 2)
            D = D->next;
        if (rec->to != 2)
            while (D != l && std::fabs(D->t - rec->t) < k && D->to == 2)
                D = D->next;
        at = D;
        if (D == l && std::fabs(D->t - rec->t) < k && !(rec->to == 2 && D->from == 2))
            at = h;
    }
    // A lone first record keeps its place unless it leaves the domain and rec does not: at one t
    // the record whose from is 2 comes last.
    const bool lone = h->next == h && !(h->from == 2 && rec->from != 2);
    csxdLinkBefore(at, rec);
    if (at == h && std::fabs(h->t - rec->t) < k && !(lone && rec->to != 2))
        hdr->csxd0 = rec;
    return 1;
}

void ag_csxd_mrg_eps(AG_XCS_HEADER* hdr, ag_csxd** ring)
{
    if (!ring)
        return;
    while (*ring) {
        ag_csxd* r = *ring;
        if (r->next == r || !r->next) {
            *ring = nullptr;
        } else {
            *ring = r->next;
            r->prev->next = r->next;
            r->next->prev = r->prev;
        }
        r->next = r->prev = r;
        if (!hdr || !ag_csxd_add_data(r, hdr))
            ag_db_csxd_eps(&r);
    }
}

ag_csxd* ag_csxd_set_lr(AG_XCS_HEADER* hdr)
{
    if (!hdr || !hdr->csxd0)
        return nullptr;
    double t0 = 0.0, t1 = 0.0;
    if (!csxdCurveRange(hdr->crv, &t0, &t1))
        return hdr->csxd0;
    ag_csxd* r = hdr->csxd0;
    do {
        if (std::fabs(r->t - t0) < AG_tol_knot)
            r->from = -2;
        if (std::fabs(r->t - t1) < AG_tol_knot)
            r->to = -2;
        r = r->next;
    } while (r != hdr->csxd0);
    return hdr->csxd0;
}

void ag_ply_biply_clean(ag_spline* Bz, ag_surface* Bs, ag_csxd** ring, double eps)
{
    if (!ring || csxdRingCount(*ring) < 2 || !Bz || !Bs || !Bz->node0 || !Bz->noden)
        return;
    const double Tt = 0.9 * (*Bz->noden->t - *Bz->node0->t);
    double Tu = 0.0, Tv = 0.0;
    csxdSurfaceRange(Bs, &Tu, &Tv);
    Tu *= 0.9;
    Tv *= 0.9;

    // A record between two others on an on-surface stretch that adds nothing to them.
    ag_csxd* q = *ring;
    while (q->next != *ring) {
        ag_csxd* p = q->next;
        ag_csxd* g = p->next;
        if (q->to == 0 && p->to == 0 && g != *ring) {
            const bool between = (p->dist >= std::min(q->dist, g->dist)) && (p->dist <= std::max(q->dist, g->dist));
            const bool near = std::fabs(q->t - p->t) <= Tt && std::fabs(p->t - g->t) <= Tt &&
                              std::fabs(q->t - g->t) <= Tt && std::fabs(q->uv[0] - p->uv[0]) <= Tu &&
                              std::fabs(p->uv[0] - g->uv[0]) <= Tu && std::fabs(q->uv[0] - g->uv[0]) <= Tu &&
                              std::fabs(q->uv[1] - p->uv[1]) <= Tv && std::fabs(p->uv[1] - g->uv[1]) <= Tv &&
                              std::fabs(q->uv[1] - g->uv[1]) <= Tv;
            if (between && near && csxdFlagsAtMost(p, q) && csxdFlagsAtMost(p, g)) {
                csxdDestroy(ring, p);
                continue;
            }
        }
        q = q->next;
    }

    // Neighbours whose midpoint lies on the surface: the nearer one with at least the other's flags
    // stays and takes the far side's code.
    const double tt = 0.1 * Tt, tu = 0.1 * Tu, tv = 0.1 * Tv;
    const double e2 = 0.05 * std::min(csxdBoxL1(reinterpret_cast<ag_ob*>(Bz)), csxdBoxL1(reinterpret_cast<ag_ob*>(Bs))) + eps;
    q = *ring;
    while (*ring && q->next != *ring && q->next != q) {
        ag_csxd* p = q->next;
        bool merged = false;
        if (p->t - q->t < tt && std::fabs(p->uv[0] - q->uv[0]) < tu && std::fabs(p->uv[1] - q->uv[1]) < tv &&
            ag_q_dist(q->C, p->C, e2, 3)) {
            double uv[2], S[3] = {0, 0, 0}, n[3] = {0, 0, 0}, P[4] = {0, 0, 0, 0};
            ag_V_mid(q->uv, p->uv, uv, 2);
            const double tm = 0.5 * (q->t + p->t);
            if (ag_eval_srf_0_n(uv[0], uv[1], Bs, S, n) >= 0 && ag_eval_bs_0(tm, Bz, P) >= 0) {
                double d[3];
                ag_V_AmB(P, S, d, 3);
                const double h = std::fabs(ag_v_dot(d, n, 3));
                if (h <= AG_tol_dist + eps && (h <= q->dist || h <= p->dist)) {
                    if (p->dist > q->dist && csxdFlagsAtMost(p, q)) {
                        q->to = p->to;
                        csxdDestroy(ring, p);
                        merged = true;
                    } else if (q->dist > p->dist && csxdFlagsAtMost(q, p)) {
                        p->from = q->from;
                        csxdDestroy(ring, q);
                        q = p;
                        merged = true;
                    }
                }
            }
        }
        if (!merged)
            q = q->next;
    }
}

void ag_thin_Hcs(AG_XCS_HEADER* hdr)
{
    if (!hdr || csxdRingCount(hdr->csxd0) < 2)
        return;
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    double t0 = 0.0, t1 = 0.0;
    csxdCurveRange(hdr->crv, &t0, &t1);
    const double dt = 0.01 * (t1 - t0);
    double du = 0.0, dv = 0.0;
    csxdSurfaceRange(srf, &du, &dv);
    du *= 0.01;
    dv *= 0.01;
    const double tol = AG_tol_dist;

    // Coincident records: one of each pair of twins goes, an end or edge code keeping its record.
    ag_csxd* p = hdr->csxd0;
    while (p && hdr->csxd0 && p->next != p) {
        bool pGone = false;
        ag_csxd* f = p->next;
        while (f != hdr->csxd0 && f != p && ag_q_dist2(f->C, p->C, AG_tol_dist2, 3)) {
            if (!(std::fabs(f->t - p->t) <= dt && std::fabs(f->uv[0] - p->uv[0]) <= du &&
                  std::fabs(f->uv[1] - p->uv[1]) <= dv)) {
                f = f->next;
                continue;
            }
            bool keepF = (f->from == 2 && p->from != 2 && p->from != -2) || (f->to == 2 && p->to != 2 && p->to != -2) ||
                         (f->from == -2 && p->from != -2) || (f->to == -2 && p->to != -2);
            if (keepF && p->dist < 1e-5 * tol && f->dist > 1e-3 * tol)
                keepF = false;
            bool keepP = false;
            if (!keepF) {
                keepP = (p->from == 2 && f->from != 2) || (p->to == 2 && f->to != 2) ||
                        (p->from == -2 && f->from != -2) || (p->to == -2 && f->to != -2);
                if (keepP && f->dist < 1e-5 * tol && p->dist > 1e-3 * tol)
                    keepP = false;
                if (!keepP)
                    keepF = p->dist > f->dist;
            }
            if (keepF) {
                if (p->from != 2 && p->from != -2)
                    f->from = p->from;
                ag_csxd* const next = p->next;
                const bool wasFirst = p == hdr->csxd0;
                const bool wasLast = next == hdr->csxd0;
                csxdDestroy(&hdr->csxd0, p);
                p = wasLast && !wasFirst ? nullptr : next;
                pGone = true;
                break;
            }
            if (f->to != 2 && f->to != -2)
                p->to = f->to;
            ag_csxd* const next = f->next;
            csxdDestroy(&hdr->csxd0, f);
            f = next;
        }
        if (pGone)
            continue;
        p = p->next;
        if (p == hdr->csxd0)
            break;
    }

    // Inner on-surface records after a record that stays on the surface.
    if (csxdRingCount(hdr->csxd0) >= 3) {
        ag_csxd* e = hdr->csxd0;
        for (;;) {
            ag_csxd* fr = e->next;
            ag_csxd* g = fr->next;
            const bool last = g == hdr->csxd0;
            if (csxdRingCount(hdr->csxd0) >= 3 && fr->from == 0 && fr->to == 0 && e->to == 0 && fr != hdr->csxd0)
                csxdDestroy(&hdr->csxd0, fr);
            else
                e = e->next;
            if (last)
                break;
        }
    }

    // Seams of closed surfaces: the code 2 of a touching run takes the run's definite side.
    if (!srf || (srf->formu == 0 && srf->formv == 0) || !hdr->csxd0)
        return;
    ag_csxd* start = hdr->csxd0;
    bool wrapped = false;
    while (!wrapped) {
        ag_csxd* end = start; // one past the run
        int count = 0;
        bool touching = false;
        int o = 0, w = 0;
        do {
            touching = touching || end->parallel;
            if (end->from == 1 || end->from == -1)
                o = end->from;
            if (end->to == 1 || end->to == -1)
                w = end->to;
            end = end->next;
            ++count;
        } while (end != hdr->csxd0 && std::fabs(end->t - start->t) <= AG_tol_machsqrt);
        ag_csxd* r = start;
        for (int i = 0; touching && i < count; ++i, r = r->next) {
            if (r->from == 2 && o != 0)
                r->from = o;
            if (r->to == 2 && w != 0)
                r->to = w;
        }
        wrapped = end == hdr->csxd0;
        start = end;
    }
}
