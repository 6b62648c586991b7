/*
 * Builds and cleans the points where a tedge meets a face: a circular list of points along the
 * tedge, each holding a circular list of data on the face side. One path keeps its list in the
 * work record: curve-surface records become points whose boundary tedge is pending, refining moves
 * them onto the tedge's defining curve and clears that marker, and snapping and merging then
 * remove near-duplicates of points and data. The other path intersects the tedge's 3-D edge with
 * the edges of the face's boundaries and returns its own ordered ring. Heads are null when a list
 * is empty, so removals must move the head before destroying an element.
 */
#include "Intersection/agTedgeFace.h"

#include "Intersection/agCurveCurve.h"
#include "Intersection/agEdgeFace.h"
#include "Intersection/agPecrvPln.h"
#include "Intersection/agTedgeFaceRecords.h"
#include "Projection/agJoinClosest.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agTedge.h"
#include "Projection/agTedgeEval.h"
#include "Projection/agTedgeIter.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agRing.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The marker of a datum not yet classified against the boundary: an address no tedge has.
AG_TEDGE tefxPendingBte{};

// Fills parameters and coordinates that are not computed or do not apply, such as the pcurve
// values of a free tedge.
constexpr double tefxNone = 1e11;

// c must not share storage with a or b, because its components are written while the inputs are
// still being read.
void tefxCross(const double* a, const double* b, double* c)
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

// Null when te is null or belongs to no loop, so callers can pass a twin without testing it first.
AG_FACE* tefxOwnFace(AG_TEDGE* te)
{
    return te && te->owner ? te->owner->owner : nullptr;
}

ag_surface* tefxFaceSrf(AG_FACE* face)
{
    return face ? face->srf : nullptr;
}

// Unlinks p from the holder's list (moving the head on) and destroys it; answers the point after
// it, or null when the list became empty.
ag_tefxdp* tefxDropPoint(ag_tefxdp** head, ag_tefxdp* p)
{
    // In a ring of one, next is p itself, so it has to become null here; it is read before the
    // destroy call, after which p can no longer be used.
    ag_tefxdp* next = p->next != p ? p->next : nullptr;
    if (*head == p)
        *head = next;
    (void)ag_db_tefxdp(&p);
    return next;
}

// Unlinks d from the point's data ring and destroys it.
void tefxDropDatum(ag_tefxdp* p, ag_tefxd* d)
{
    if (p->tefxd0 == d)
        p->tefxd0 = d->next != d ? d->next : nullptr;
    (void)ag_db_tefxd(&d);
}

// Moves every datum of q's ring to the end of p's.
void tefxTakeData(ag_tefxdp* p, ag_tefxdp* q)
{
    // q's head is cleared first, so destroying q afterwards cannot reach data that now belong to
    // p.
    ag_tefxd* a = p->tefxd0;
    ag_tefxd* b = q->tefxd0;
    q->tefxd0 = nullptr;
    if (!b)
        return;
    if (!a) {
        p->tefxd0 = b;
        return;
    }
    // Both tails are read before a link changes, since b->prev is overwritten during the splice.
    // Rings a1 a2 and b1 b2 become a1 a2 b1 b2, with a1 still the head.
    ag_tefxd* aLast = a->prev;
    ag_tefxd* bLast = b->prev;
    aLast->next = b;
    b->prev = aLast;
    bLast->next = a;
    a->prev = bLast;
}

// False both for a missing edge and for a failed evaluation; P may be used only when the answer is
// true.
bool tefxEvalEdge(ag_curve* edge, double t, double* P)
{
    return edge && ag_eval1_0(t, reinterpret_cast<ag_ob*>(edge), P) >= 0;
}

} // namespace

// Compares addresses only. Code that wants to use bte as a real tedge has to ask this first,
// because the marker is an empty tedge without an edge or an owner.
bool ag_tefxd_bte_pending(const ag_tefxd* d)
{
    return d && d->bte == &tefxPendingBte;
}

// Replaces the work list, destroying the old one even when the header has no records. Each record
// yields one point with one datum; the pcurve parameters stay unset until ag_tefxdp_refine.
void ag_tefxdp_from_csxd(ag_tefx_work* w, const AG_XCS_HEADER* hdr, AG_FACE* face)
{
    (void)ag_db_tefxdpl(&w->list);
    if (!hdr || !hdr->csxd0)
        return;
    const int flip = face && face->flipnorm == 1;
    const ag_csxd* r = hdr->csxd0;
    do {
        // Translates a record's from or to code into a side code. A crossing code of 1 or -1 is
        // doubled for a parallel contact and negated when the face normal is flipped: 1 with
        // parallel on a flipped face gives -2. Code 0 becomes 3, whatever the flip, and other
        // codes become 0.
        auto code = [&](int c) -> std::int32_t {
            if (c == 1 || c == -1) {
                int k = r->parallel ? 2 * c : c;
                return flip ? -k : k;
            }
            return c == 0 ? 3 : 0;
        };
        const std::int32_t side[2] = {code(r->from), code(r->to)};
        ag_tefxd* d = ag_bld_tefxd(nullptr, face, r->uv, ag_tefx_no_class, side, &tefxPendingBte, tefxNone);
        const double uv4[4] = {tefxNone, tefxNone, tefxNone, tefxNone};
        ag_tefxdp* p = ag_bld_tefxdp(w->list, -999, r->C, uv4, r->t, tefxNone, tefxNone, 0, d);
        if (!w->list)
            w->list = p;
        r = r->next;
    } while (r && r != hdr->csxd0);
}

namespace {

// The (u, v) on a face's surface of the tedge te at edge parameter t through its pcurve (or the
// closest point of X when it has none); s the pcurve parameter. q: the pcurve parameter already
// found for this side (rma_pedge_t_at_edge_t), or null. *err set stops.
void tefxSideUv(AG_TEDGE* side, ag_surface* srf, double t, const double* q, const double* X, const double* T,
                double* uv, double* s, int* err)
{
    // Without a surface uv and s keep what the caller put there. Without a pcurve only uv is
    // found, and s is likewise left alone.
    if (!srf)
        return;
    if (side->pedge) {
        ag_ob* pe = reinterpret_cast<ag_ob*>(side->pedge);
        bool done = false;
        if (q) {
            *s = *q;
            done = ag_eval1_0(*s, pe, uv) >= 0;
        }
        // Reached when no parameter was handed in or its evaluation failed. The start guess
        // follows the direction of the tedge: t = 2.5 gives s = -2.5 when revedge is 1. The search
        // then works with the plane through X across T.
        if (!done) {
            *s = side->revedge == 1 ? -t : t;
            double S[3];
            (void)ag_x_pecrv_pln_it(srf, side->pedge, s, X, T, uv, S, AG_tol_dist);
        }
        // A pcurve with a tolerance only approximates the curve, so uv is worked out again from X
        // on the surface while s stays the pcurve parameter. The error flag is local, so trouble
        // here does not stop the caller.
        if (side->pe_tol != 0.0) {
            double S[3];
            int e = 0;
            (void)ag_dm_pt_srf_uv(srf, X, S, &uv[0], &uv[1], -1.0, &e);
        }
        return;
    }
    (void)ag_cls_pt_srf(srf, X, uv, err);
}

} // namespace

// Corrects values in place and neither adds nor removes points. First t, uv and the position are
// solved again unless the 3-D edge itself is the exact definition; then a bounded tedge gets its
// pcurve parameters and the angles to its faces. Failures arrive through err and end the loop at
// once, leaving earlier points refined and later ones still pending.
void ag_tefxdp_refine(ag_tefx_work* w, int* status, int* err)
{
    *status = 0;
    AG_TEDGE* te = w->te;
    if (!w->list || !te)
        return;
    // Depends only on the tedge, so one classification serves the whole list.
    const int k = ag_def_tedge(te);
    AG_TEDGE* twin = te->twin;
    const bool bounded = te->owner != nullptr;
    ag_surface* A = tefxFaceSrf(tefxOwnFace(te));
    ag_surface* Aw = bounded && twin ? tefxFaceSrf(tefxOwnFace(twin)) : nullptr;
    ag_curve* E = ag_edge_of_te(te);
    double ed[2] = {0, 0};
    const bool haveE = E && ag_dom_def_crv(E, ed) == 0;
    ag_tefxdp* p = w->list;
    do {
        ag_tefxd* d = p->tefxd0;
        AG_FACE* face = d ? d->face : nullptr;
        ag_surface* B = tefxFaceSrf(face);
        double X[3] = {p->P[0], p->P[1], p->P[2]};
        // With another defining curve the 3-D edge is only an approximation, so a point found on
        // it has to be moved onto the real curve.
        if (k != AG_TE_DEF_EDGE && B && d) {
            double ud[2], vd[2];
            ag_dom_def_srf(B, ud, vd);
            double Q[3], T1[3] = {0, 0, 0};
            ag_cpoint e[2];
            int st = 0;
            ag_eval_te(p->t, 1, te, 0, ag_set_cp1(&e[0], &e[1], Q, T1), nullptr, nullptr, nullptr, nullptr, &st, err);
            if (*err)
                return;
            // A tedge without the curves its kind needs (a free tedge) runs along its 3-D edge.
            if (st == 3 && (!E || ag_eval_crv_1(p->t, E, Q, T1) < 0)) {
                ag_error(AG_EVAL_TE_ERR_TANGENT, 1, 904, 2, err);
                return;
            }
            double S[3], Su[3], Sv[3], N[3];
            if (ag_eval_srf_1(d->uv[0], d->uv[1], B, S, Su, Sv) < 0) {
                ag_error(AG_EVAL_TE_ERR_TANGENT, 2, 904, 2, err);
                return;
            }
            tefxCross(Su, Sv, N);
            // Compares the sine of the angle between the tangent and the surface with AG_tol_dist,
            // without dividing by lengths: for lengths 2 and 3 the dot product must be below 6 *
            // AG_tol_dist to count as touching. If either vector is zero both sides are zero, and
            // the crossing branch is taken.
            if (ag_v_len1(N, 3) * ag_v_len1(T1, 3) * AG_tol_dist > std::fabs(ag_v_dot(N, T1, 3))) {
                struct Try {
                    double t, u, v, Q[3], S[3];
                    // At a near-tangency two iterations start from the same values, each on its
                    // own copy, so neither disturbs the point or the other attempt.
                    bool ok;
                } ext{p->t, d->uv[0], d->uv[1], {}, {}, false}, md = ext;
                int s1 = 0;
                const int rExt = ag_ext_te_srf_it(te, B, 10, ed, ud, vd, &ext.t, &ext.u, &ext.v, ext.Q, ext.S, &s1);
                if (s1) {
                    *err = s1;
                    return;
                }
                const int rMd = ag_md_te_srf_it(te, B, 10, ed, ud, vd, &md.t, &md.u, &md.v, md.Q, md.S, &s1);
                if (s1) {
                    *err = s1;
                    return;
                }
                // An iteration that reports a result still counts only if its curve point and
                // surface point agree within tolerance.
                ext.ok = rExt != 0 && ag_v_dist(ext.Q, ext.S, 3) <= AG_tol_dist;
                md.ok = rMd != 0 && ag_v_dist(md.Q, md.S, 3) <= AG_tol_dist;
                const Try* take = nullptr;
                // With two valid answers the one nearer to the original point wins, which keeps
                // the point from jumping to a neighbouring contact; on a tie md is taken.
                if (ext.ok && md.ok)
                    take = ag_v_dist(ext.S, p->P, 3) < ag_v_dist(md.S, p->P, 3) ? &ext : &md;
                else if (ext.ok)
                    take = &ext;
                else if (md.ok)
                    take = &md;
                if (take) {
                    p->t = take->t;
                    d->uv[0] = take->u;
                    d->uv[1] = take->v;
                    ag_V_copy(take->S, X, 3);
                } else {
                    // Neither attempt met the surface within tolerance, so t and uv stay and only
                    // the position moves, to the surface point at the old uv.
                    ag_V_copy(S, X, 3);
                }
            } else {
                bool kept = false;
                // A crossing at an end of the edge, with the edge point already on the surface
                // point, keeps its t and uv and is not iterated.
                if (haveE && (std::fabs(p->t - ed[0]) <= 10 * AG_tol_knot || std::fabs(p->t - ed[1]) <= 10 * AG_tol_knot)) {
                    double C[3];
                    if (tefxEvalEdge(E, p->t, C) && ag_v_dist(C, S, 3) <= AG_tol_dist) {
                        ag_V_copy(S, X, 3);
                        kept = true;
                    }
                }
                if (!kept) {
                    // Works on copies, so an error return leaves t and uv of the point as they
                    // were.
                    double tt = p->t, u = d->uv[0], v = d->uv[1], Qm[3], Sm[3];
                    int s1 = 0;
                    (void)ag_md_te_srf_it(te, B, 10, ed, ud, vd, &tt, &u, &v, Qm, Sm, &s1);
                    if (s1) {
                        *err = s1;
                        return;
                    }
                    p->t = tt;
                    d->uv[0] = u;
                    d->uv[1] = v;
                    ag_V_copy(Sm, X, 3);
                }
            }
        }
        // Only a bounded tedge whose datum has a surface gets pcurve values and angles. T must be
        // normalizable because it directs the pcurve search, so a zero tangent is an error.
        if (bounded && d && B) {
            double C[3], T[3];
            if (!E || ag_eval_crv_1(p->t, E, C, T) < 0) {
                ag_error(AG_EVAL_TE_ERR_TANGENT, 3, 904, 2, err);
                return;
            }
            (void)ag_eval_srf_0(d->uv[0], d->uv[1], B, p->P);
            if (!ag_V_norm(T, 3)) {
                ag_error(AG_EVAL_TE_ERR_TANGENT, 4, 904, 2, err);
                return;
            }
            double q = 0, qTw = 0;
            // One solve supplies the parameter for both sides of the edge; when it fails,
            // tefxSideUv gets null and searches for each side separately.
            const bool byParam = (te->pedge || (twin && twin->pedge)) && rma_pedge_t_at_edge_t(te, p->t, &q, &qTw) == 0;
            tefxSideUv(te, A, p->t, byParam ? &q : nullptr, X, T, p->uv, &p->s, err);
            if (*err)
                return;
            if (Aw) {
                tefxSideUv(twin, Aw, p->t, byParam ? &qTw : nullptr, X, T, p->uv_tw, &p->s_tw, err);
                if (*err)
                    return;
            }
            double nA[3] = {0, 0, 0}, nW[3] = {0, 0, 0}, nB[3] = {0, 0, 0}, P3[3];
            if (A)
                (void)ag_eval_srf_0_n(p->uv[0], p->uv[1], A, P3, nA);
            (void)ag_eval_srf_0_n(d->uv[0], d->uv[1], B, P3, nB);
            // Entry 0 is the angle to the tedge's own face and entry 1 the angle to the twin's
            // face; entry 1 is left alone when the twin has no surface.
            d->tan[0] = ag_ff_tan(face, d->uv, nB, tefxOwnFace(te), p->uv, nA);
            if (Aw) {
                (void)ag_eval_srf_0_n(p->uv_tw[0], p->uv_tw[1], Aw, P3, nW);
                d->tan[1] = ag_ff_tan(face, d->uv, nB, tefxOwnFace(twin), p->uv_tw, nW);
            }
        } else if (d) {
            // Side faces and pcurves do not apply here, so the refined position is stored and the
            // side values are marked as unset.
            ag_V_copy(X, p->P, 3);
            d->tan[0] = d->tan[1] = 11111;
            p->uv[0] = p->uv[1] = p->uv_tw[0] = p->uv_tw[1] = tefxNone;
            p->s = p->s_tw = tefxNone;
        }
        p->mark = 0;
        // Replaces the pending marker, so later steps read null as "no boundary tedge" rather than
        // as "not classified".
        if (d)
            d->bte = nullptr;
        p = p->next;
    } while (p != w->list);
}

// Works in two passes: points close to an end of the tedge's edge, or else of a boundary tedge's
// edge, are moved exactly onto it; then neighbouring duplicates are reduced to one. Snapping first
// lets points near the same vertex agree exactly before they are compared.
void ag_tefxdp_snap(ag_tefx_work* w)
{
    AG_TEDGE* te = w->te;
    if (!w->list || !te)
        return;
    ag_curve* E = ag_edge_of_te(te);
    double ed[2];
    double E0[3], E1[3];
    const bool haveE = E && ag_dom_def_crv(E, ed) == 0 && tefxEvalEdge(E, ed[0], E0) && tefxEvalEdge(E, ed[1], E1);
    // The ranges come from the first datum's face and serve the whole list. If there is none, the
    // widths stay zero, the strict comparisons below fail, and no duplicates are removed.
    double ud[2] = {0, 0}, vd[2] = {0, 0};
    if (w->list->tefxd0 && tefxFaceSrf(w->list->tefxd0->face))
        ag_dom_def_srf(w->list->tefxd0->face->srf, ud, vd);
    // A wide parameter window, acceptable because the 3-D distance must also be within
    // AG_tol_dist. On a closed edge, whose ends share one position, it is this window that tells
    // the ends apart.
    const double snapT = 1000 * AG_tol_knot;

    ag_tefxdp* p = w->list;
    do {
        ag_tefxd* d = p->tefxd0;
        bool snapped = false;
        if (haveE) {
            for (int end = 0; end < 2; ++end) {
                const double te0 = ed[end];
                const double* Pe = end == 0 ? E0 : E1;
                if (std::fabs(p->t - te0) < snapT && ag_v_dist(p->P, Pe, 3) <= AG_tol_dist) {
                    ag_V_copy(Pe, p->P, 3);
                    p->t = te0;
                    // Pcurve parameters mirror the edge parameter: an end at 2 with revedge 1
                    // gives s = -2 and s_tw = 2.
                    p->s = te->revedge == 1 ? -te0 : te0;
                    if (te->twin)
                        p->s_tw = -p->s;
                    snapped = true;
                }
            }
        }
        // The tedge's own ends take precedence. The pending marker must be kept out because it is
        // not a real tedge.
        if (!snapped && d && d->bte && !ag_tefxd_bte_pending(d)) {
            ag_curve* Eb = ag_edge_of_te(d->bte);
            double bd[2];
            if (Eb && ag_dom_def_crv(Eb, bd) == 0) {
                for (double b : {bd[0], bd[1]}) {
                    double Pb[3];
                    // Only the position and the parameter on the boundary edge move; p->t and the
                    // uv of the datum stay.
                    if (std::fabs(d->bt - b) < snapT && tefxEvalEdge(Eb, b, Pb) && ag_v_dist(p->P, Pb, 3) <= AG_tol_dist) {
                        ag_V_copy(Pb, p->P, 3);
                        d->bt = b;
                        break;
                    }
                }
            }
        }
        p = p->next;
    } while (p != w->list);

    // Duplicates among consecutive points, once around the list.
    auto edgeDist2 = [&](const ag_tefxdp* q) {
        // The huge distance makes a point that cannot be measured count as off the edge; if
        // neither can be measured, the two tie.
        double C[3];
        return haveE && tefxEvalEdge(E, q->t, C) ? ag_v_dist2(C, q->P, 3) : 1e300;
    };
    // The count is taken before removals, so the walk ends after one trip round the ring, with the
    // last point also compared with the first.
    int steps = ag_ring_length(w->list);
    p = w->list;
    while (steps-- > 0 && w->list && p->next != p) {
        ag_tefxdp* q = p->next;
        const ag_tefxd* dp = p->tefxd0;
        const ag_tefxd* dq = q->tefxd0;
        // The uv test keeps apart points that share a position but lie on opposite sides of a
        // seam: for u from 0 to 10, values of 0 and 10 differ by more than the limit of 2, so both
        // stay.
        const bool dup = dp && dq && ag_v_dist(p->P, q->P, 3) <= AG_tol_dist && std::fabs(p->t - q->t) < AG_tol_dist &&
                         std::fabs(dp->uv[0] - dq->uv[0]) < 0.2 * (ud[1] - ud[0]) &&
                         std::fabs(dp->uv[1] - dq->uv[1]) < 0.2 * (vd[1] - vd[0]);
        if (!dup) {
            p = q;
            continue;
        }
        const double d2p = edgeDist2(p), d2q = edgeDist2(q);
        const bool onP = d2p <= AG_tol_dist2, onQ = d2q <= AG_tol_dist2;
        const bool bP = dp->bte != nullptr, bQ = dq->bte != nullptr;
        // A point on the edge beats one off it. If both are on it, the one with a boundary tedge
        // wins; if both are off it, the one without wins. Otherwise the closer one stays, and p on
        // a tie.
        bool keepP;
        if (onP != onQ)
            keepP = onP;
        else if (bP != bQ)
            keepP = onP ? bP : !bP;
        else
            keepP = d2p <= d2q;
        // The survivor stands for the stretch from before p to after q, so it needs p's entry 0
        // and q's entry 1. A zero code carries no information and does not overwrite.
        if (keepP) {
            if (dq->side[1] != 0)
                p->tefxd0->side[1] = dq->side[1];
            (void)tefxDropPoint(&w->list, q);
        } else {
            if (dp->side[0] != 0)
                q->tefxd0->side[0] = dp->side[0];
            (void)tefxDropPoint(&w->list, p);
            // p has been destroyed, so the walk goes on from q; in the other branch p stays and
            // meets its new neighbour next.
            p = q;
        }
    }
}

// Joins coincident neighbours but, unlike ag_tefxdp_snap, keeps the data of both in one ring for
// ag_tefxd_merge to reduce. It stops at the head, so the last point is not compared with the
// first.
void ag_tefxdp_merge(ag_tefx_work* w)
{
    if (!w->list)
        return;
    ag_tefxdp* p = w->list;
    for (;;) {
        ag_tefxdp* q = p->next;
        if (q == w->list || q == p)
            break;
        if (ag_v_dist2(p->P, q->P, 3) <= AG_tol_dist2 && std::fabs(p->t - q->t) < AG_tol_dist) {
            p->stat = std::max(p->stat, q->stat);
            const ag_tefxd* dp = p->tefxd0;
            const ag_tefxd* dq = q->tefxd0;
            // A datum of q at an end of its boundary edge marks a vertex, so q's position and
            // parameters replace p's. The marker is tested before bte is used to get an edge.
            if (dp && dq && dp->bte && dq->bte && !ag_tefxd_bte_pending(dq)) {
                ag_curve* Eb = ag_edge_of_te(dq->bte);
                double bd[2];
                if (Eb && ag_dom_def_crv(Eb, bd) == 0 &&
                    (std::fabs(dq->bt - bd[0]) <= AG_tol_knot || std::fabs(dq->bt - bd[1]) <= AG_tol_knot)) {
                    ag_V_copy(q->P, p->P, 3);
                    ag_V_copy(q->V1, p->V1, 3);
                    p->t = q->t;
                    p->s = q->s;
                    p->s_tw = q->s_tw;
                }
            }
            // The data must move before q is destroyed. p then stays current, so a run of several
            // coincident points collapses into it.
            tefxTakeData(p, q);
            (void)tefxDropPoint(&w->list, q);
            continue;
        }
        p = q;
    }
}

// Within each point, data with the same uv are folded into the earlier one; data at different uv,
// as at a seam, stay separate.
void ag_tefxd_merge(ag_tefx_work* w)
{
    if (!w->list)
        return;
    ag_tefxdp* p = w->list;
    do {
        for (ag_tefxd* d = p->tefxd0; d;) {
            // The inner walk starts after d and stops at the head, so the head datum is not
            // removed and the outer loop's end test stays valid. The successor is saved before e
            // can be destroyed.
            for (ag_tefxd* e = d->next; e && e != p->tefxd0;) {
                ag_tefxd* after = e->next;
                if (ag_v_dist2(d->uv, e->uv, 2) <= AG_tol_dist2) {
                    if (!d->bte) {
                        d->bte = e->bte;
                        d->bt = e->bt;
                    }
                    for (int k = 0; k < 2; ++k) {
                        // Code 4 is final, 100 gives way to whatever e has, and other codes give
                        // way only to 3 or 4. For d (100, 4) and e (4, 3) the result is (4, 4).
                        // When a 4 is taken over, the boundary tedge and its parameter come along,
                        // because the 4 refers to that tedge.
                        if (d->side[k] != 4 && (d->side[k] == 100 || e->side[k] == 3 || e->side[k] == 4)) {
                            d->side[k] = e->side[k];
                            if (e->side[k] == 4) {
                                d->bte = e->bte;
                                d->bt = e->bt;
                            }
                        }
                    }
                    tefxDropDatum(p, e);
                }
                e = after;
            }
            d = d->next;
            if (d == p->tefxd0)
                break;
        }
        p = p->next;
    } while (p != w->list);
}

namespace agTefx {

// Unlinks r from the header's ring (moving the head on) and destroys it.
void dropRecord(AG_XCC_HEADER* h, ag_ccxd* r)
{
    if (h->ccxd0 == r)
        h->ccxd0 = r->next != r ? r->next : nullptr;
    ag_db_ccxd_eps(&r);
}

// Reduces the records of two straight segments, which can only cross once or overlap along one
// stretch. True means the records are final and the caller skips the general clean-up. Of two
// records the one at an end wins over an inner one, and two at ends are both kept; of three, the
// middle is dropped if the outer two are at ends. Other cases answer false with the ring
// unchanged.
bool twoSegments(AG_XCC_HEADER* h, const BndRanges& g)
{
    const int n = ag_ring_length(h->ccxd0);
    ag_ccxd* first = h->ccxd0;
    if (n == 2) {
        ag_ccxd* last = first->next;
        const bool a = g.atEnd(first), b = g.atEnd(last);
        if (a && !b) {
            dropRecord(h, last);
            return true;
        }
        if (!a && b) {
            dropRecord(h, first);
            return true;
        }
        return a && b;
    }
    if (n == 3) {
        ag_ccxd* mid = first->next;
        if (g.atEnd(first) && g.atEnd(mid->next)) {
            dropRecord(h, mid);
            return true;
        }
    }
    return false;
}

} // namespace agTefx

namespace {

// A sum of absolute differences is never below the straight distance, so a tolerance test with it
// is stricter: (3, 4, 0) measures 7, not 5.
double tefxDist1(const double* a, const double* b)
{
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

bool tefxOneSegment(const ag_curve* c)
{
    return c && c->nbs == 1 && c->bs0 && c->bs0->m == 1 && c->bs0->n == 1;
}

// Folds neighbouring records at the same place into the earlier one. Both parameters must also lie
// within 1% of their ranges, for example 0.1 on a range of 10, so that a curve passing the same
// place twice keeps both records.
void tefxMergeNearRecords(AG_XCC_HEADER* h, const agTefx::BndRanges& g)
{
    const double wA = 0.01 * std::fabs(g.sA[1] - g.sA[0]);
    const double wB = 0.01 * std::fabs(g.tB[1] - g.tB[0]);
    ag_ccxd* c = h->ccxd0;
    if (!c)
        return;
    while (c->next && c->next != h->ccxd0 && c->next != c) {
        ag_ccxd* n = c->next;
        if (!(ag_v_dist2(c->A, n->A, 3) < AG_tol_dist2 && std::fabs(c->t - n->t) < wB && std::fabs(c->s - n->s) < wA)) {
            c = n;
            continue;
        }
        c->at_s_knot |= n->at_s_knot;
        c->at_t_knot |= n->at_t_knot;
        c->md_A_to_B |= n->md_A_to_B;
        c->md_B_to_A |= n->md_B_to_A;
        c->parallel |= n->parallel;
        // Chooses whose position survives: a record at ends of both curves comes first, then one
        // at an end against one at none, and otherwise the smaller distance, with c staying on a
        // tie.
        const bool cs = g.sEnd(c->s), ct = g.tEnd(c->t), ns = g.sEnd(n->s), nt = g.tEnd(n->t);
        bool take;
        if (ns && nt)
            take = true;
        else if (cs && ct)
            take = false;
        else if ((ns || nt) && !cs && !ct)
            take = true;
        else if ((cs || ct) && (ns || nt))
            take = c->dist > n->dist;
        else if (!cs && !ct && !ns && !nt)
            take = c->dist > n->dist;
        else
            take = false;
        if (take) {
            c->s = n->s;
            c->t = n->t;
            c->dist = n->dist;
            ag_V_copy(n->A, c->A, 3);
            ag_V_copy(n->B, c->B, 3);
        }
        // from describes what lies before the place and to what lies after it, so the merged
        // record keeps c's from and takes n's to: (-1, 0) and (0, -1) become (-1, -1).
        c->to = n->to;
        agTefx::dropRecord(h, n);
    }
}

// Marks with -1 the sides where one of the curves stops, since an overlap cannot continue there,
// and then removes records that lie inside an overlap. The range ends of E decide directly; those
// of W need the direction in which it runs.
void tefxEndCodes(AG_XCC_HEADER* h, const agTefx::BndRanges& g, ag_curve* E, ag_curve* W)
{
    ag_ccxd* first = h->ccxd0;
    if (!first)
        return;
    ag_ccxd* r = first;
    do {
        if (std::fabs(r->s - g.sA[0]) < AG_tol_machsqrt)
            r->from = -1;
        else if (std::fabs(r->s - g.sA[1]) < AG_tol_machsqrt)
            r->to = -1;
        const bool t0 = std::fabs(r->t - g.tB[0]) < AG_tol_machsqrt;
        const bool t1 = std::fabs(r->t - g.tB[1]) < AG_tol_machsqrt;
        if ((r->from == 0 || r->to == 0) && (t0 || t1)) {
            double TA[3] = {0, 0, 0}, TB[3] = {0, 0, 0};
            (void)ag_eval1_t(r->s, reinterpret_cast<ag_ob*>(E), TA);
            (void)ag_eval1_t(r->t, reinterpret_cast<ag_ob*>(W), TB);
            // Where W starts and runs along E, nothing of it lies before this place, so from is
            // closed; if it runs against E, its start closes to instead. At W's other end it is
            // the reverse: t1 with opposite tangents gives t0 == forward, both false, and closes
            // from.
            const bool forward = ag_v_dot(TA, TB, 3) > 0;
            if (r->from == 0 && t0 == forward)
                r->from = -1;
            if (r->to == 0 && t1 == forward)
                r->to = -1;
        }
        r = r->next;
    } while (r != first);
    // Inner records of an overlap.
    ag_ccxd* last = first->prev;
    // The first and last records bound the overlap and stay whatever their codes. The successor is
    // read before c can be destroyed.
    for (ag_ccxd* c = first->next; c != last && c != first;) {
        ag_ccxd* next = c->next;
        if (c->from == 0 && c->to == 0)
            agTefx::dropRecord(h, c);
        c = next;
    }
}

struct TefxBndFail {
    int n;
};

} // namespace

// Intersects the tedge's edge with the edge of each boundary tedge of the face, collects the hits,
// then sorts, merges and links them into a new ring handed over through list. A null te or face,
// or a tedge without a usable edge, returns before list is written; a search without hits sets it
// to null.
void ag_x_te_bnd_eps(AG_TEDGE* te, AG_FACE* face, double eps, ag_tefxdp** list, int* status, int* err)
{
    *status = 0;
    if (!te || !face)
        return;
    const bool bounded = te->owner != nullptr;
    AG_FACE* Ft = tefxOwnFace(te);
    AG_FACE* Fw = bounded && te->twin ? tefxOwnFace(te->twin) : nullptr;
    ag_curve* E = te->edge;
    if (!E && bounded && te->twin)
        E = te->twin->edge;
    if (!E)
        return;
    agTefx::BndRanges g{};
    if (ag_dom_def_crv(E, g.sA) != 0)
        return;

    // The vector owns the points until they are linked at the end, so an error exit in between has
    // to go through fail, which frees them and the current records.
    std::vector<ag_tefxdp*> pts; // unlinked points, each a ring of one
    auto discard = [&]() {
        for (ag_tefxdp*& p : pts)
            (void)ag_db_tefxdp(&p);
        pts.clear();
    };
    // The number identifies the failing step: 1 to 3 are surface normals and leave status 0, while
    // 4 to 6 are curve intersection and tedge evaluation and set it to 2.
    auto fail = [&](AG_XCC_HEADER* h, int n) {
        ag_db_ccxdl_eps(&h->ccxd0);
        discard();
        *status = n >= 4 ? 2 : 0;
        ag_error(AG_TE_BND_ERR, n, 904, 2, err);
    };

    for (AG_BOUNDARY* bnd = face->ob; bnd;) {
        for (AG_TEDGE* V = bnd->te0; V;) {
            ag_curve* W = ag_edge_of_te(V);
            if (W && ag_dom_def_crv(W, g.tB) == 0) {
                AG_XCC_HEADER h{14, eps, E, W, nullptr};
                int e = 0;
                ag_x_crv_crv_eps(&h, &e);
                if (e) {
                    fail(&h, 4);
                    return;
                }
                bool settled = tefxOneSegment(E) && tefxOneSegment(W) && agTefx::twoSegments(&h, g);
                if (!settled) {
                    tefxMergeNearRecords(&h, g);
                    tefxEndCodes(&h, g, E, W);
                }
                if (ag_ccxd* first = h.ccxd0) {
                    ag_ccxd* r = first;
                    do {
                        // The iteration works on copies, so r still holds the s and t that are
                        // stored in the point and the datum below.
                        double s = r->s, t = r->t, A[3], B[3];
                        ag_V_copy(r->A, A, 3);
                        ag_V_copy(r->B, B, 3);
                        if (!(r->dist < AG_tol_dist &&
                              (std::fabs(s - g.sA[0]) <= AG_tol_knot || std::fabs(s - g.sA[1]) <= AG_tol_knot ||
                               std::fabs(t - g.tB[0]) <= AG_tol_knot))) {
                            int st = 0;
                            ag_md_te_te_it(te, V, &s, &t, A, B, &st);
                            if (st) {
                                fail(&h, 4);
                                return;
                            }
                        }
                        // The search used eps, but only pairs that come within AG_tol_dist become
                        // points.
                        if (ag_v_dist(A, B, 3) <= AG_tol_dist) {
                            const double uv4[4] = {tefxNone, tefxNone, tefxNone, tefxNone};
                            const double none3[3] = {tefxNone, tefxNone, tefxNone};
                            // Built without neighbours and stored at once, so that fail can free
                            // it if a later step stops.
                            ag_tefxdp* p = ag_bld_tefxdp(nullptr, 1, none3, uv4, tefxNone, tefxNone, tefxNone, 0, nullptr);
                            pts.push_back(p);
                            if (bounded) {
                                ag_V_copy(A, p->P, 3);
                                p->t = r->s;
                                int st = 0, e5 = 0;
                                ag_eval_te(r->s, 0, te, 0, nullptr, p->uv, p->uv_tw, &p->s, &p->s_tw, &st, &e5);
                                if (e5) {
                                    fail(&h, 5);
                                    return;
                                }
                            } else {
                                ag_V_copy(r->A, p->P, 3);
                                p->t = r->s;
                            }
                            // A code of 0 in the record means the edges keep running together on
                            // that side, which becomes 4; otherwise 100 leaves the side undecided.
                            // A record with from -1 and to 0 gives (100, 4).
                            const std::int32_t side[2] = {r->from == 0 ? 4 : 100, r->to == 0 ? 4 : 100};
                            ag_tefxd* d = ag_bld_tefxd(nullptr, face, nullptr, ag_tefx_no_class, side, V, r->t);
                            // Attached to the point before the next evaluation can fail, so the
                            // datum is not left without a holder.
                            p->tefxd0 = d;
                            d->bdist = 0.0;
                            {
                                int st = 0, e6 = 0;
                                ag_eval_te(r->t, 0, V, 0, nullptr, d->uv, nullptr, nullptr, nullptr, &st, &e6);
                                if (e6) {
                                    fail(&h, 6);
                                    return;
                                }
                            }
                            if (bounded) {
                                double P3[3], nF[3], nT[3], nW[3];
                                if (ag_eval_srf_0_n(d->uv[0], d->uv[1], face->srf, P3, nF) < 0) {
                                    fail(&h, 1);
                                    return;
                                }
                                if (!Ft || ag_eval_srf_0_n(p->uv[0], p->uv[1], Ft->srf, P3, nT) < 0) {
                                    fail(&h, 2);
                                    return;
                                }
                                d->tan[0] = ag_ff_tan(face, d->uv, nF, Ft, p->uv, nT);
                                if (te->twin) {
                                    if (!Fw || ag_eval_srf_0_n(p->uv_tw[0], p->uv_tw[1], Fw->srf, P3, nW) < 0) {
                                        fail(&h, 3);
                                        return;
                                    }
                                    d->tan[1] = ag_ff_tan(face, d->uv, nF, Fw, p->uv_tw, nW);
                                }
                            }
                        }
                        r = r->next;
                    } while (r != first);
                    ag_db_ccxdl_eps(&h.ccxd0);
                }
            }
            V = V->next;
            if (V == bnd->te0)
                break;
        }
        bnd = bnd->next;
        if (bnd == face->ob)
            break;
    }

    // Order by t (the table grows with the points found), then swap neighbours that are the same
    // place seen from the two boundary tedges of a vertex so that the one running along comes first.
    const int n = static_cast<int>(pts.size());
    if (n == 0) {
        *list = nullptr;
        return;
    }
    // Sorting permutes only the indices in order; pts keeps its places, so pts[order[j]] is the
    // j-th point along the edge.
    std::vector<double> keyT(n);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        keyT[i] = pts[i]->t;
    (void)ag_heap_sort_dk(keyT.data(), order.data(), n);
    for (int j = 1; j < n; ++j) {
        const ag_tefxdp* a = pts[order[j - 1]];
        const ag_tefxdp* b = pts[order[j]];
        // Entry 0 describes the stretch before a point and entry 1 the one after. A point with 4
        // in entry 0 ends a shared stretch and belongs first; one with 4 in entry 1 begins one and
        // belongs second.
        if (ag_v_dist(a->P, b->P, 3) <= AG_tol_dist && std::fabs(a->t - b->t) <= 10 * AG_tol_knot &&
            (a->tefxd0->side[1] == 4 || b->tefxd0->side[0] == 4))
            std::swap(order[j - 1], order[j]);
    }
    // Merge coincident neighbours (the last with the first too) into the later one.
    std::vector<bool> alive(n, true);
    int prev = order[0];
    // The index wraps to compare the last point with the first. A single point meets itself and
    // stops, and so does a wrap onto a first point that is already merged away.
    for (int j = 1; j <= n; ++j) {
        const int cur = order[j % n];
        if (cur == prev || !alive[cur])
            break;
        ag_tefxdp* wpt = pts[prev];
        ag_tefxdp* p = pts[cur];
        ag_tefxd* wd = wpt->tefxd0;
        ag_tefxd* pd = p->tefxd0;
        const bool near = tefxDist1(wpt->P, p->P) <= AG_tol_dist && std::fabs(wpt->t - p->t) <= 10 * AG_tol_knot &&
                          std::fabs(wd->uv[0] - pd->uv[0]) + std::fabs(wd->uv[1] - pd->uv[1]) <= 10 * AG_tol_knot;
        // If one shared stretch ends here and another begins, the points belong to two boundary
        // tedges. A datum has room for only one, so both points stay.
        if (near && !(wd->side[0] == 4 && pd->side[1] == 4)) {
            if (wd->side[0] == 4) {
                pd->side[0] = 4;
                pd->bte = wd->bte;
                pd->bt = wd->bt;
            }
            if (wd->side[1] == 4) {
                pd->side[1] = 4;
                pd->bte = wd->bte;
                pd->bt = wd->bt;
            }
            // Only the earlier point of a pair is removed, so at least one survives; the flag
            // keeps the destroyed one out of the final ring.
            alive[prev] = false;
            (void)ag_db_tefxdp(&pts[prev]);
        }
        prev = cur;
    }
    ag_tefxdp* head = nullptr;
    for (int j = 0; j < n; ++j) {
        ag_tefxdp* p = pts[order[j]];
        if (!alive[order[j]])
            continue;
        if (!head) {
            head = p;
            p->next = p->prev = p;
        } else {
            // Inserting before the head appends at the end, so the ring keeps the sorted order
            // with the smallest remaining entry as head.
            p->next = head;
            p->prev = head->prev;
            head->prev->next = p;
            head->prev = p;
        }
    }
    *list = head;
}
