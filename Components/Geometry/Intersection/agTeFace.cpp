// The classification of tedge-face points against the face's boundary, the merge of the boundary
// contacts into the surface contacts, and the tedge against face intersection itself.

#include "Intersection/agBezAnalytic.h"
#include "Intersection/agCrvSrf.h"
#include "Intersection/agCsxdRecords.h"
#include "Intersection/agEdgeFace.h"
#include "Intersection/agSingBranch.h"
#include "Intersection/agTedgeFace.h"
#include "Projection/agFaceClassify.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agSrfPointOn.h"
#include "Projection/agTeSing.h"
#include "Projection/agTedge.h"
#include "Projection/agTedgeEval.h"
#include "Projection/agTedgeIter.h"
#include "agBox.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agSurfaceIntersect.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Stands for "no parameter" wherever a boundary or twin parameter has no value.
constexpr double teFaceNone = 1e11;

// Gate for the planar path. The pointers are tested before they are read, so a null curve or one
// without a spline answers false.
bool tefxOneSegmentCurve(const ag_curve* c)
{
    return c && c->nbs == 1 && c->bs0 && c->bs0->m == 1 && c->bs0->n == 1;
}

// next is read before f runs, so f may relink or delete the point it is given. It must leave the
// links of points not yet visited alone, because the walk ends only on returning to head.
template <class F>
void teFaceEachPoint(ag_tefxdp* head, F f)
{
    if (!head)
        return;
    ag_tefxdp* p = head;
    do {
        ag_tefxdp* next = p->next;
        f(p);
        p = next;
    } while (p != head);
}

// Unlike the walk over points, next is read after f returns, so f may change a datum's values but
// must not delete or relink it.
template <class F>
void teFaceEachDatum(ag_tefxdp* p, F f)
{
    ag_tefxd* first = p->tefxd0;
    if (!first)
        return;
    ag_tefxd* d = first;
    do {
        f(d);
        d = d->next;
    } while (d != first);
}

// Removes the points for which drop(p) holds.
template <class F>
void teFaceRemoveIf(ag_tefxdp** head, F drop)
{
    // The last point is fixed before anything is removed, so each point is tested once even while
    // the head moves. The head is moved before its point is deleted and becomes null when that
    // point was the only one.
    if (!*head)
        return;
    ag_tefxdp* p = *head;
    ag_tefxdp* stop = (*head)->prev;
    for (;;) {
        ag_tefxdp* next = p->next;
        const bool last = p == stop;
        if (drop(p)) {
            if (*head == p)
                *head = next != p ? next : nullptr;
            (void)ag_db_tefxdp(&p);
        }
        if (last || !*head)
            break;
        p = next;
    }
}

} // namespace

// Each datum is located against the face at its uv, and the point takes the best result of its
// data. Later steps read the outcome from stat, bte, bt and bdist.
void ag_tefxdp_classify(ag_tefx_work* w, double tol)
{
    teFaceEachPoint(w->list, [&](ag_tefxdp* p) {
        bool anyBte = false;
        int n = 0;
        teFaceEachDatum(p, [&](ag_tefxd* d) {
            int cls = AG_ACT_OUT_NO_EDGE, st = 0;
            double E[3], bt = teFaceNone, tp = 0, dist = 0;
            AG_TEDGE* bte = nullptr;
            ag_act_pt_face(d->face, d->uv, tol, &cls, E, &bte, &bt, &tp, &dist, &st);
            d->bdist = dist;
            // Only the near classes keep the boundary tedge. For the others bte is cleared but bt
            // is left as it was, so bt has meaning only with a nonnull bte.
            if (cls == AG_ACT_IN_NEAR || cls == AG_ACT_OUT_NEAR) {
                d->bte = bte;
                d->bt = bt;
                anyBte = anyBte || bte != nullptr;
            } else {
                d->bte = nullptr;
            }
            // The class is shifted down by 4, so class -1 gives -5 and class 3 gives -1. Because
            // of the maximum, stat can only rise here, and one datum on the face is enough to keep
            // the point.
            p->stat = std::max(p->stat, cls - 4);
            ++n;
        });
        // Once one datum lies on a boundary tedge, those without one are dropped. At least one
        // remains, so the ring never becomes empty, and tefxd0 is moved on before its datum is
        // deleted.
        if (n > 1 && anyBte) {
            ag_tefxd* d = p->tefxd0;
            for (int k = 0; k < n; ++k) {
                ag_tefxd* next = d->next;
                if (!d->bte) {
                    if (p->tefxd0 == d)
                        p->tefxd0 = next;
                    (void)ag_db_tefxd(&d);
                }
                d = next;
            }
        }
    });
}

// Boundary contacts are found and snapped, matched with the surface contacts or inserted by t, and
// then merged. Afterwards the side codes between neighbours are corrected. A failed boundary
// search returns before w->list is touched.
void ag_tefxdp_add_bnd(ag_tefx_work* w, AG_FACE* face, AG_TEDGE* te, double eps, int* status, int* err)
{
    ag_tefxdp* B = nullptr;
    int st = 0;
    ag_x_te_bnd_eps(te, face, eps, &B, &st, err);
    if (*err)
        return;
    if (st) {
        *status = st;
        return;
    }
    ag_curve* E = ag_edge_of_te(te);
    // The boundary list gets its own work record so that it can be snapped apart from the surface
    // list. Snapping may change the head, hence the reload of B.
    ag_tefx_work bw{te, B};
    ag_tefxdp_snap(&bw);
    B = bw.list;
    if (!B)
        return;
    // F is a reference, so each assignment to it also moves the head held in w.
    ag_tefxdp*& F = w->list;
    if (!F) {
        // Without surface contacts the boundary points become the list. They skip the matching but
        // still go through the midpoint and end corrections at the bottom.
        F = B;
        ag_tefxdp_merge(w);
    } else if (B->next == B && B->tefxd0 && B->tefxd0->side[0] == 4 && B->tefxd0->side[1] == 4) {
        (void)ag_db_tefxdpl(&F);
        // A lone boundary point with code 4 on both sides replaces all the surface contacts, and
        // none of the later corrections are applied to it.
        F = B;
        return;
    } else {
        double ud[2] = {0, 1}, vd[2] = {0, 1};
        if (face->srf)
            ag_dom_def_srf(face->srf, ud, vd);
        // Data count as the same place when u and v each differ by less than 1 percent of the
        // surface's range: 0.02 for a range of 0 to 2.
        const double du = 0.01 * (ud[1] - ud[0]), dv = 0.01 * (vd[1] - vd[0]);
        // Boundary points that meet a surface point take its place.
        std::vector<ag_tefxdp*> rest;
        teFaceEachPoint(B, [&](ag_tefxdp* b) {
            // Cutting b out into a ring of its own lets it be deleted or inserted later without
            // touching the other boundary points.
            b->next = b->prev = b;
            ag_tefxd* bd = b->tefxd0;
            ag_tefxdp* f = nullptr;
            teFaceEachPoint(F, [&](ag_tefxdp* c) {
                if (!f && std::fabs(b->t - c->t) <= AG_tol_dist)
                    f = c;
            });
            ag_tefxd* e = nullptr;
            if (f && bd)
                teFaceEachDatum(f, [&](ag_tefxd* c) {
                    if (!e && std::fabs(c->uv[0] - bd->uv[0]) < du && std::fabs(c->uv[1] - bd->uv[1]) < dv)
                        e = c;
                });
            if (!e) {
                // A point without a datum, without a partner in t, or with a partner whose uv is
                // too far away is kept for insertion.
                rest.push_back(b);
                return;
            }
            // 2 marks a surface point confirmed by the boundary. It keeps the point's tedge in the
            // clean-up below and favours it among neighbours, and is turned into 1 before the end.
            f->stat = 2;
            // The boundary datum keeps its own codes of 4; any other code gives way to the one
            // found on the surface.
            if (bd->side[0] != 4)
                bd->side[0] = e->side[0];
            if (bd->side[1] != 4)
                bd->side[1] = e->side[1];
            // bd takes e's place in f's data.
            b->tefxd0 = bd->next != bd ? bd->next : nullptr;
            // bd must leave b's ring before it enters f's, since b is deleted below together with
            // whatever data it still holds.
            if (bd->next != bd) {
                bd->prev->next = bd->next;
                bd->next->prev = bd->prev;
            }
            if (e->next == e) {
                bd->next = bd->prev = bd;
            } else {
                bd->next = e->next;
                bd->prev = e->prev;
                e->prev->next = bd;
                e->next->prev = bd;
            }
            if (f->tefxd0 == e)
                f->tefxd0 = bd;
            // e is closed on itself so that deleting it cannot disturb the ring bd has just
            // joined.
            e->next = e->prev = e;
            (void)ag_db_tefxd(&e);
            (void)ag_db_tefxdp(&b);
        });
        // The others go in order of t.
        for (ag_tefxdp* b : rest) {
            // The ring stays sorted by t with the smallest at F. With points at 0.2 and 0.6, a
            // point at 0.1 becomes the new head, one at 0.4 goes before 0.6, and one at 0.9 goes
            // last.
            if (b->t <= F->t) {
                b->next = F;
                b->prev = F->prev;
                F->prev->next = b;
                F->prev = b;
                F = b;
                continue;
            }
            ag_tefxdp* at = nullptr;
            teFaceEachPoint(F, [&](ag_tefxdp* c) {
                if (!at && !(c->t < b->t))
                    at = c;
            });
            // In a ring, inserting before the head without moving the head appends at the end.
            if (!at)
                at = F; // after the last
            b->next = at;
            b->prev = at->prev;
            at->prev->next = b;
            at->prev = b;
        }
        teFaceEachPoint(F, [&](ag_tefxdp* p) {
            // A point the boundary did not confirm keeps its tedge only if it really lies within
            // tolerance of it; the looser classification may have attached one from farther away.
            if (p->stat <= 0)
                teFaceEachDatum(p, [&](ag_tefxd* d) {
                    if (d->bte && std::fabs(d->bdist) > AG_tol_dist) {
                        d->bte = nullptr;
                        d->bt = teFaceNone;
                    }
                });
        });
        ag_tefxdp_merge(w);
        ag_tefxd_merge(w);
        teFaceEachPoint(F, [&](ag_tefxdp* p) {
            teFaceEachDatum(p, [&](ag_tefxd* d) {
                // A code still at 100 after merging becomes 3, the code that makes the midpoint
                // test below examine the run.
                for (int k = 0; k < 2; ++k)
                    if (d->side[k] == 100)
                        d->side[k] = 3;
            });
        });
        // Neighbours at one place.
        double ed[2] = {0, 0};
        if (E)
            (void)ag_dom_def_crv(E, ed);
        // Without an edge curve the range stays 0, so only neighbours with the same t can be
        // joined.
        const double wt = 0.1 * std::fabs(ed[1] - ed[0]);
        for (ag_tefxdp* a = F; a && a->next != a;) {
            ag_tefxdp* b = a->next;
            if (b == F)
                break;
            // The limit on t keeps apart contacts that share a place in space but not on the
            // curve, such as the two ends of a closed curve.
            if (!(ag_v_dist(a->P, b->P, 3) <= AG_tol_dist && std::fabs(a->t - b->t) <= wt)) {
                a = b;
                continue;
            }
            const bool aB = a->tefxd0 && a->tefxd0->bte, bB = b->tefxd0 && b->tefxd0->bte;
            // A point on a boundary tedge wins over one without. If both or neither have one, the
            // larger stat wins, and on a tie b stays.
            const bool keepA = (bB && aB && b->stat < a->stat) || (!bB && (aB || b->stat < a->stat));
            if (keepA) {
                // The survivor takes the removed point's outer side code, so the pair still
                // describes the curve before and after it. a does not advance, so the next
                // neighbour is compared with it too.
                if (a->tefxd0 && b->tefxd0)
                    a->tefxd0->side[1] = b->tefxd0->side[1];
                (void)ag_db_tefxdp(&b);
            } else {
                if (a->tefxd0 && b->tefxd0)
                    b->tefxd0->side[0] = a->tefxd0->side[0];
                if (F == a)
                    F = b;
                (void)ag_db_tefxdp(&a);
                a = b;
            }
        }
    }
    teFaceEachPoint(F, [&](ag_tefxdp* p) {
        if (p->stat == 2)
            p->stat = 1;
    });
    // Midpoints outside the face cut the run between two points.
    if (F && F->next != F) {
        ag_tefxdp* a = F;
        do {
            ag_tefxdp* b = a->next;
            // Only runs coded 3 are checked. Two ends on the face do not prove the run between
            // them is, as when it crosses a notch or a hole.
            if (a->tefxd0 && b->tefxd0 && a->tefxd0->side[1] == 3) {
                double Q[3], D[3];
                ag_cpoint e[2];
                int st2 = 0;
                ag_eval_te(0.5 * (a->t + b->t), 0, te, 0, ag_set_cp1(&e[0], &e[1], Q, D), nullptr, nullptr, nullptr,
                           nullptr, &st2, err);
                if (*err)
                    return;
                // On status 3 the edge curve itself supplies the midpoint. If that is impossible
                // too, -1 skips the test and leaves the codes alone.
                if (st2 == 3 && (!E || ag_eval_crv_0(0.5 * (a->t + b->t), E, Q) < 0))
                    st2 = -1;
                if (st2 >= 0 && face->srf) {
                    double u = 0.5 * (a->tefxd0->uv[0] + b->tefxd0->uv[0]);
                    // The average of the two uv pairs is only a starting guess; the projection
                    // moves it to the surface point belonging to Q.
                    double v = 0.5 * (a->tefxd0->uv[1] + b->tefxd0->uv[1]);
                    double S[3];
                    if (ag_cls_pt_srf_uv(face->srf, Q, &u, &v, S, -AG_tol_dist)) {
                        int cls = 0, st3 = 0;
                        const double uv[2] = {u, v};
                        ag_act_pt_face(face, uv, AG_tol_dist, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &st3);
                        // Classes below -1 are the ones that, shifted by 4, give a stat below -5,
                        // so runs and points are judged outside by the same limit.
                        if (cls < -1) {
                            teFaceEachDatum(a, [](ag_tefxd* d) { d->side[1] = 0; });
                            teFaceEachDatum(b, [](ag_tefxd* d) { d->side[0] = 0; });
                        }
                    }
                }
            }
            a = b;
        } while (a != F);
    }
    double kr[2];
    // For a curve of form 0 there is nothing before its start or after its end, so those sides
    // become 0. Other forms keep their codes.
    if (E && ag_get_form_crv(E) == 0 && ag_dom_def_crv(E, kr) == 0)
        teFaceEachPoint(F, [&](ag_tefxdp* p) {
            if (!p->tefxd0)
                return;
            if (p->t - kr[0] <= AG_tol_knot)
                p->tefxd0->side[0] = 0;
            else if (kr[1] - p->t <= AG_tol_knot)
                p->tefxd0->side[1] = 0;
        });
}

namespace {

int teFaceSign(double x)
{
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// Removes the points with a boundary tedge (byBte) or with stat below -5.
void teFaceDropOutside(ag_tefxdp** list, bool byBte)
{
    teFaceRemoveIf(list, [&](ag_tefxdp* p) {
        // Looking at the first datum is enough: classification leaves a point's data either all
        // with a tedge or all without.
        if (byBte)
            return p->tefxd0 && p->tefxd0->bte != nullptr;
        return p->stat < -5;
    });
}

// The singular path: a tedge collapsed to a point.
void teFaceSingular(AG_TEDGE* te, AG_FACE* face, double eps, ag_tefxdp** list, int* status, int* err)
{
    double Q[3];
    // Side 0 means the tedge is not collapsed; the list then stays empty and no status is set.
    const int side = ag_q_te_sing(te, 1, Q);
    if (side == 0)
        return;
    ag_surface* B = face->srf;
    if (!B) {
        *status = 91;
        return;
    }
    double uvB[2];
    if (!ag_cls_pt_srf(B, Q, uvB, err)) {
        if (*err)
            *status = 92;
        return;
    }
    // Evaluation starts from the first node rather than from wherever an earlier search left the
    // surface.
    B->node = B->node0;
    double S[3];
    if (ag_eval_srf_0(uvB[0], uvB[1], B, S) < 0 || ag_v_dist2(S, Q, 3) >= eps * eps)
        return;
    int cls = 0, st = 0;
    double ep[3], bt = teFaceNone, tp = 0, bd = 0;
    AG_TEDGE* bte = nullptr;
    ag_act_pt_face(face, uvB, eps, &cls, ep, &bte, &bt, &tp, &bd, &st);
    // Class 0 or a class outside -4..3 is treated as a failed classification, not as a miss.
    if (st != 0 || cls == 0 || cls < -4 || cls > 3) {
        *status = 92;
        return;
    }
    if (cls <= -3)
        return;
    // Of the outside classes only -1 and -2 get this far, and they count only when the boundary is
    // within eps.
    if (cls <= -1 && std::fabs(bd) > eps)
        return;
    // The pedge: one polynomial span along the collapsed side, parameterised by the surface parameter.
    AG_FACE* own = te->owner ? te->owner->owner : nullptr;
    ag_surface* A = own ? own->srf : nullptr;
    ag_curve* pe = te->pedge;
    ag_spline* bs = pe && pe->nbs == 1 ? pe->bs0 : nullptr;
    const int coord = (side == 1 || side == 3) ? 0 : 1;
    bool good = A && bs && bs->n == 1 && bs->rat == 0 && bs->node0 && bs->noden;
    double a = 0, b = 0;
    if (good) {
        ag_cnode* first = bs->node0;
        while (first->prev)
            first = first->prev;
        ag_cnode* last = bs->noden;
        while (last->next)
            last = last->next;
        a = *bs->node0->t;
        b = *bs->noden->t;
        // On sides 1 and 2 the pedge runs with the surface parameter, on 3 and 4 against it, so
        // the end points change roles. The match is exact, because pedge and surface parameters
        // are converted into each other below.
        const double* cs = side <= 2 ? first->Pw : last->Pw;
        const double* ce = side <= 2 ? last->Pw : first->Pw;
        good = cs[coord] == a && ce[coord] == b;
    }
    if (!good) {
        ag_error(7396, 1, 904, 2, err);
        return;
    }
    double ud[2], vd[2];
    ag_dom_def_srf(A, ud, vd);
    const double c0 = coord == 0 ? ud[0] : vd[0], c1 = coord == 0 ? ud[1] : vd[1];
    const double tol = (c1 - c0) * AG_tol_knot;
    int e2 = 0;
    // Side numbers start at 1 here and at 0 in the call. A partial list returned with an error is
    // deleted before leaving.
    ag_xss_sing_pt* L = ag_xss_at_singA(A, side - 1, B, uvB[0], uvB[1], &e2);
    if (e2) {
        (void)ag_db_xss_sing_pt_lst(&L);
        *status = 93;
        return;
    }
    std::vector<ag_xss_sing_pt*> br;
    if (L) {
        ag_xss_sing_pt* q = L;
        do {
            br.push_back(q);
            q = q->next;
        } while (q && q != L);
    }
    // The ring is broken up so that each branch can be owned on its own: some pass to the new
    // points, the rest are deleted at the end.
    for (ag_xss_sing_pt* q : br)
        q->next = q->prev = q;
    const double lo = std::max(a - tol, c0), hi = std::min(b + tol, c1);
    std::vector<bool> used(br.size(), false);
    std::vector<size_t> walk;
    // Reversing the order on sides 3 and 4 makes the walk follow the pedge rather than the surface
    // parameter.
    for (size_t i = 0; i < br.size(); ++i)
        walk.push_back(side <= 2 ? i : br.size() - 1 - i);
    for (size_t i : walk) {
        ag_xss_sing_pt* q = br[i];
        const double w0 = q->uvA[coord];
        if (w0 < lo || w0 > hi || q->kind != 1)
            continue;
        // Converts the surface parameter to the pedge's: on sides 3 and 4 a span of 0 to 2 turns
        // 0.5 into 1.5.
        const double w = side <= 2 ? w0 : a + b - w0;
        AG_TEDGE* nb = nullptr;
        double nt = 0;
        // At an end of the pedge the neighbouring tedge limits which branches enter the face, so
        // its tangent is taken where it joins: the end of the previous one or the start of the
        // next.
        if (w < a + tol) {
            nb = te->prev;
            double d2[2];
            if (nb && nb->pedge && ag_dom_def_crv(nb->pedge, d2) == 0)
                nt = d2[1];
        } else if (w > b - tol) {
            nb = te->next;
            double d2[2];
            if (nb && nb->pedge && ag_dom_def_crv(nb->pedge, d2) == 0)
                nt = d2[0];
        }
        if (nb && nb->pedge) {
            double T[3] = {0, 0, 0};
            // A negative cross product means the branch leaves to the right of the neighbouring
            // pedge: T = (0,1) with direction (1,0) gives -1 and is rejected. The branch stays
            // unused and is deleted below.
            if (ag_eval_crv_t(nt, nb->pedge, T) >= 0 && T[0] * q->duvA[1] - T[1] * q->duvA[0] < 0) {
                q->kind = 2;
                continue;
            }
        }
        // A multiplicity of 2 or more doubles the signs, giving codes of ±2. Before and after
        // change places where the pedge runs backwards.
        const int mult = q->mult >= 2 ? 2 : 1;
        const std::int32_t sides[2] = {
            static_cast<std::int32_t>((side <= 2 ? q->sgn_before : q->sgn_after) * mult),
            static_cast<std::int32_t>((side <= 2 ? q->sgn_after : q->sgn_before) * mult)};
        const std::int32_t tan[2] = {0, 0};
        const bool inside = cls > 2;
        ag_tefxd* d = ag_bld_tefxd(nullptr, face, q->uvB, tan, sides, inside ? nullptr : bte, inside ? teFaceNone : bt);
        d->bdist = inside ? 1.0 : bd;
        ag_V_copy(q->NB, d->N, 3);
        const double uv4[4] = {q->uvA[0], q->uvA[1], teFaceNone, teFaceNone};
        ag_tefxdp* p = ag_bld_tefxdp(*list, 0, Q, uv4, w, w, teFaceNone, 0, d);
        if (!*list)
            *list = p;
        // From here the point holds the branch; the used flag keeps the clean-up below from
        // deleting it.
        p->sing = q;
        ag_V_copy(q->NA, p->V2, 3);
        used[i] = true;
    }
    for (size_t i = 0; i < br.size(); ++i)
        if (!used[i])
            (void)ag_db_xss_sing_pt(&br[i]);
}

// The planar path: false when its boundary step failed (the general path takes over).
bool teFacePlanar(ag_tefx_work* w, AG_TEDGE* Et, ag_curve* E, AG_FACE* face, int* err)
{
    ag_spline* bs = E->bs0;
    bs->node = bs->node0;
    ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
    if (!Bez) {
        // Returning true with *err set stops the caller from trying the general path after this
        // failure.
        ag_error(AG_EVAL_TE_ERR_TANGENT, 5, 904, 2, err);
        return true;
    }
    AG_XCS_HEADER hdr{22, AG_tol_dist, reinterpret_cast<ag_ob*>(E), reinterpret_cast<ag_ob*>(face->srf), nullptr};
    int st = 0;
    ag_mmbox* sb = ag_box(reinterpret_cast<ag_ob*>(face->srf));
    ag_mmbox* cb = ag_box(reinterpret_cast<ag_ob*>(Bez));
    // Boxes that do not overlap within tolerance leave the record list empty, and the steps below
    // then work on no surface contacts.
    if (sb && cb && ag_box_Xover(sb, cb, AG_tol_dist, 3))
        ag_Bez_srf_ends_eps(Bez, &hdr, &st);
    ag_tefxdp_from_csxd(w, &hdr, face);
    ag_db_csxdl_eps(&hdr.csxd0);
    const double eTol = Et->e_tol;
    // The edge tolerance is set to 0 only while refining, and is restored before the error test so
    // that no return can leave the tedge changed.
    Et->e_tol = 0.0;
    int rst = 0;
    ag_tefxdp_refine(w, &rst, err);
    Et->e_tol = eTol;
    auto done = [&](bool ok) {
        ag_Bez_ret(&Bez);
        return ok;
    };
    if (*err)
        return done(true);
    ag_tefxdp_classify(w, AG_tol_dist);
    // Points on a boundary tedge are removed because the boundary step finds them again itself;
    // those outside the face go next.
    teFaceDropOutside(&w->list, true);
    teFaceDropOutside(&w->list, false);
    // The boundary step gets its own error variable. Its failure empties the list and returns
    // false, while *err stays untouched for the general path.
    int bst = 0, berr = 0;
    ag_tefxdp_add_bnd(w, face, w->te, AG_tol_dist, &bst, &berr);
    if (berr) {
        (void)ag_db_tefxdpl(&w->list);
        return done(false);
    }
    if (!w->list) {
        // At least one element is allocated, so the array pointers are usable even when no room is
        // asked for.
        const int room = ag_x_Bez_srf_room(Bez);
        std::vector<double> A(std::max(room, 1)), Bv(std::max(room, 1));
        int nA = 0, nB = 0, pst = 0;
        ag_x_Bez_pln_eps(Bez, &hdr, A.data(), &nA, Bv.data(), &nB, &pst);
        double t01[2];
        (void)ag_dom_def_crv(E, t01);
        // Records at the two ends of the curve are discarded, so only places between them compete
        // for the nearest one below.
        if (hdr.csxd0 && std::fabs(hdr.csxd0->t - t01[0]) <= AG_tol_knot) {
            ag_csxd* r = hdr.csxd0;
            hdr.csxd0 = r->next != r ? r->next : nullptr;
            ag_db_csxd_eps(&r);
        }
        if (hdr.csxd0 && std::fabs(hdr.csxd0->prev->t - t01[1]) <= AG_tol_knot) {
            ag_csxd* r = hdr.csxd0->prev;
            if (r == hdr.csxd0)
                hdr.csxd0 = nullptr;
            ag_db_csxd_eps(&r);
        }
        if (hdr.csxd0) {
            ag_csxd* best = hdr.csxd0;
            // On equal distances the earlier record stays.
            for (ag_csxd* r = best->next; r != hdr.csxd0; r = r->next)
                if (r->dist < best->dist)
                    best = r;
            AG_XCS_HEADER one{22, AG_tol_dist, hdr.crv, hdr.srf, nullptr};
            // Keep only the nearest record.
            if (best->next != best) {
                // The chosen record is unlinked first, so the two lists can be deleted separately
                // without freeing it twice.
                best->prev->next = best->next;
                best->next->prev = best->prev;
                if (hdr.csxd0 == best)
                    hdr.csxd0 = best->next;
                best->next = best->prev = best;
            } else {
                hdr.csxd0 = nullptr;
            }
            one.csxd0 = best;
            ag_tefxdp_from_csxd(w, &one, face);
            ag_db_csxdl_eps(&one.csxd0);
            ag_db_csxdl_eps(&hdr.csxd0);
            ag_tefxdp_refine(w, &rst, err);
            if (*err)
                return done(true);
            ag_tefxdp_classify(w, AG_tol_dist);
            // Here only points outside the face are dropped. Points on a boundary tedge stay,
            // since no boundary step follows to find them again.
            teFaceDropOutside(&w->list, false);
        }
    }
    ag_db_csxdl_eps(&hdr.csxd0);
    if (!w->list)
        return done(true);
    // Side codes.
    double P0[3], P1[3], t01[2];
    (void)ag_dom_def_crv(E, t01);
    (void)ag_eval1_0(t01[0], reinterpret_cast<ag_ob*>(E), P0);
    (void)ag_eval1_0(t01[1], reinterpret_cast<ag_ob*>(E), P1);
    ag_tefxdp* first = w->list;
    ag_tefxdp* last = first->prev;
    if (first == last) {
        double Pm[3], N[3];
        (void)ag_eval_srf_norm_mid(face->srf, Pm, N);
        if (face->flipnorm == 1)
            for (double& c : N)
                c = -c;
        double D[3];
        for (int i = 0; i < 3; ++i)
            D[i] = P1[i] - P0[i];
        // The sign tells which way the line passes through the face. With normal +z and a line
        // from z = -1 to z = 2, d is 3 and the codes are -1 before and 1 after.
        const double d = ag_v_dot(N, D, 3);
        ag_tefxd* fd = first->tefxd0;
        if (fd) {
            if (d < -AG_tol_mach) {
                fd->side[0] = 1;
                fd->side[1] = -1;
            } else if (d > AG_tol_mach) {
                fd->side[0] = -1;
                fd->side[1] = 1;
            } else {
                fd->side[0] = fd->side[1] = 0;
            }
        }
    } else {
        // With several contacts, each run between neighbours is judged by its midpoint: 3 when
        // that lies on the surface and on the face, otherwise 0 on both facing sides. Runs already
        // coded 4 at both ends are kept.
        for (ag_tefxdp* p = first; p != last; p = p->next) {
            ag_tefxdp* q = p->next;
            if (!p->tefxd0 || !q->tefxd0 || (p->tefxd0->side[1] == 4 && q->tefxd0->side[0] == 4))
                continue;
            double X[3], u = 0, v = 0;
            int e2 = 0, ust = 0;
            const bool on = ag_eval1_0(0.5 * (p->t + q->t), reinterpret_cast<ag_ob*>(E), X) >= 0 &&
                            ag_pt_on_srf(face->srf, X, &u, &v, 2 * AG_tol_dist, &e2) == 1 &&
                            ag_q_f_uv_act(face, u, v, &ust) == 1;
            p->tefxd0->side[1] = q->tefxd0->side[0] = on ? 3 : 0;
        }
    }
    // A contact within tolerance of an end of the line is moved exactly onto it, so the parameter
    // tests below recognise it as an end. s follows the edge direction, negated for a reversed
    // edge.
    if (ag_v_dist2(first->P, P0, 3) <= AG_tol_dist2) {
        ag_V_copy(P0, first->P, 3);
        first->t = t01[0];
        first->s = Et->revedge == 1 ? -t01[0] : t01[0];
        first->s_tw = w->te->twin ? -first->s : 0.0;
    }
    if (ag_v_dist2(last->P, P1, 3) <= AG_tol_dist2) {
        ag_V_copy(P1, last->P, 3);
        last->t = t01[1];
        last->s = Et->revedge == 1 ? -t01[1] : t01[1];
        last->s_tw = -last->s;
    }
    if (first->tefxd0 && std::fabs(first->t - t01[0]) <= AG_tol_knot)
        first->tefxd0->side[0] = 0;
    if (last->tefxd0 && std::fabs(last->t - t01[1]) <= AG_tol_knot)
        last->tefxd0->side[1] = 0;
    teFaceEachPoint(w->list, [](ag_tefxdp* p) {
        // Codes still at 100 become 0 here, since each run between neighbours has already been
        // judged.
        teFaceEachDatum(p, [](ag_tefxd* d) {
            for (int s = 0; s < 2; ++s)
                if (d->side[s] == 100)
                    d->side[s] = 0;
        });
        p->stat = 0;
    });
    // The outermost sides have no neighbour to bound a run, so only a real crossing code of ±1 may
    // remain there.
    if (first->tefxd0 && first->tefxd0->side[0] != 1 && first->tefxd0->side[0] != -1)
        first->tefxd0->side[0] = 0;
    if (last->tefxd0 && last->tefxd0->side[1] != 1 && last->tefxd0->side[1] != -1)
        last->tefxd0->side[1] = 0;
    return done(true);
}

void teFaceGeneral(ag_tefx_work* w, AG_TEDGE* Et, ag_curve* E, AG_FACE* face, double eps, int* err)
{
    // The search tolerance includes the edge's own tolerance, so contacts of a loosely fitted edge
    // are still found.
    AG_XCS_HEADER hdr{22, Et->e_tol + eps, reinterpret_cast<ag_ob*>(E), reinterpret_cast<ag_ob*>(face->srf), nullptr};
    int st = 0;
    ag_x_crv_srf_eps(&hdr, &st);
    // Without any contact with the surface the boundary is not searched either, and the list stays
    // empty.
    if (*err || !hdr.csxd0) {
        ag_db_csxdl_eps(&hdr.csxd0);
        return;
    }
    bool anyOn = false;
    // This is read before thinning, which may remove records. A from or to of 0 in one of them is
    // what later calls for the boundary step.
    for (ag_csxd* r = hdr.csxd0;;) {
        anyOn = anyOn || r->from == 0 || r->to == 0;
        r = r->next;
        if (r == hdr.csxd0)
            break;
    }
    ag_thin_Hcs(&hdr);
    ag_tefxdp_from_csxd(w, &hdr, face);
    ag_db_csxdl_eps(&hdr.csxd0);
    // The overlap test: no crossing or touching anywhere.
    bool noCross = w->list != nullptr;
    teFaceEachPoint(w->list, [&](ag_tefxdp* p) {
        // Codes 0, 3 and 4 show no crossing. If every point has only these, the curve may just run
        // near the surface, and the signed distances below decide.
        const ag_tefxd* d = p->tefxd0;
        for (int s = 0; s < 2 && d; ++s)
            if (d->side[s] != 0 && d->side[s] != 3 && d->side[s] != 4)
                noCross = false;
    });
    if (noCross) {
        double ed[2];
        (void)ag_dom_def_crv(E, ed);
        bool anyNear = false, allNear = true, oneSide = true;
        int firstSign = 0;
        ag_tefxdp* p = w->list;
        do {
            // Each point is first iterated along the tedge from its old t, so the distance is
            // measured from a point of the curve.
            double t = p->t, Q[3];
            int ist = 0;
            (void)ag_md_pt_te_it(p->P, w->te, 10, ed, &t, Q, &ist);
            if (ist) {
                *err = ist;
                (void)ag_db_tefxdpl(&w->list);
                return;
            }
            p->t = t;
            ag_V_copy(Q, p->P, 3);
            ag_tefxd* d = p->tefxd0;
            double S[3];
            int de = 0;
            double dist = ag_dm_pt_srf_uv(face->srf, p->P, S, &d->uv[0], &d->uv[1], AG_tol_dist, &de);
            if (face->flipnorm == 1)
                dist = -dist;
            d->bdist = dist;
            const int m = teFaceSign(dist);
            const bool near = std::fabs(dist) <= AG_tol_dist;
            anyNear = anyNear || near;
            allNear = allNear && near;
            if (!near) {
                // Only points beyond tolerance vote on the side, so a tiny distance of the wrong
                // sign does not count as a change of side.
                if (firstSign == 0)
                    firstSign = m;
                else if (m != firstSign)
                    oneSide = false;
            }
            // The sign goes to the facing sides of the neighbours: 3 when this point is within
            // tolerance, else ±2. Nothing is written across the ends of the list or past a side
            // coded 0.
            if (m != 0) {
                const int code = near ? 3 : 2 * m;
                if (p != w->list && d->side[0] != 0 && p->prev->tefxd0)
                    p->prev->tefxd0->side[1] = code;
                if (p->next != w->list && d->side[1] != 0 && p->next->tefxd0)
                    p->next->tefxd0->side[0] = code;
            }
            p = p->next;
        } while (p != w->list);
        // If no point is within tolerance and all lie on one side, there is no contact: distances
        // 0.5 and 0.3 empty the list, while 0.5 and -0.3 keep it.
        if (!allNear && !anyNear && oneSide) {
            (void)ag_db_tefxdpl(&w->list);
            return;
        }
    }
    int rst = 0;
    ag_tefxdp_refine(w, &rst, err);
    if (*err) {
        (void)ag_db_tefxdpl(&w->list);
        return;
    }
    // Duplicates are joined before classification, so each place is tested against the face once
    // and with all its data.
    ag_tefxdp_snap(w);
    ag_tefxdp_merge(w);
    ag_tefxd_merge(w);
    ag_tefxdp_classify(w, eps);
    if (anyOn) {
        int bst = 0;
        ag_tefxdp_add_bnd(w, face, w->te, eps, &bst, err);
        if (*err) {
            (void)ag_db_tefxdpl(&w->list);
            return;
        }
    }
    // This follows the boundary step on purpose: a point confirmed there has had its stat raised
    // to 1 and so survives the test.
    teFaceDropOutside(&w->list, false);
    if (!w->list)
        return;
    double t01[2];
    (void)ag_dom_def_crv(E, t01);
    ag_tefxdp* first = w->list;
    ag_tefxdp* last = first->prev;
    // An outer side is cleared at the end of the curve, when still at 100, or when the point lies
    // on a boundary tedge and the code exceeds 2 in size, since no second point closes that run.
    auto endCodes = [](ag_tefxdp* p, int s, bool atEnd) {
        teFaceEachDatum(p, [&](ag_tefxd* d) {
            if (atEnd || d->side[s] == 100 || (d->bte && std::abs(d->side[s]) > 2))
                d->side[s] = 0;
        });
    };
    endCodes(first, 0, std::fabs(first->t - t01[0]) <= AG_tol_knot);
    endCodes(last, 1, std::fabs(last->t - t01[1]) <= AG_tol_knot);
    teFaceEachPoint(w->list, [](ag_tefxdp* p) {
        teFaceEachDatum(p, [](ag_tefxd* d) {
            // A tangency code of ±1 on either side doubles the crossing codes of that datum, so ±1
            // becomes ±2; codes 0, 3 and 4 stay as they are.
            if (d->tan[0] == 1 || d->tan[0] == -1 || d->tan[1] == 1 || d->tan[1] == -1)
                for (int s = 0; s < 2; ++s)
                    if (d->side[s] == 1 || d->side[s] == -1)
                        d->side[s] *= 2;
        });
        p->stat = 0;
    });
}

} // namespace

// Picks one of three paths: collapsed tedges, a simple line against a plane, or the general
// search, which also takes over when the planar path gives up. The caller receives the list and
// has to delete it.
void ag_x_te_face_eps(AG_TEDGE* te, AG_FACE* face, double eps, ag_tefxdp** list, int* status, int* err)
{
    *status = 0;
    *list = nullptr;
    if (!te || !face) {
        *status = 1;
        return;
    }
    // A smaller eps is raised to the distance tolerance, so no path works with a finer limit than
    // that.
    eps = std::max(eps, AG_tol_dist);
    ag_curve* E = ag_edge_of_te(te);
    if (!E) {
        teFaceSingular(te, face, eps, list, status, err);
        // Points already built are deleted on failure, so a list is handed back only with a clear
        // status and error.
        if (*err || *status)
            (void)ag_db_tefxdpl(list);
        return;
    }
    if (!face->srf)
        return;
    // When te has no edge of its own, the edge tolerance and direction are taken from its twin.
    AG_TEDGE* Et = te->edge ? te : te->twin;
    ag_tefx_work w{te, nullptr};
    const int stype = face->srf->stype;
    if (tefxOneSegmentCurve(E) && (stype == 1 || stype == 21)) {
        // False comes only after the list has been emptied, so the general path starts afresh with
        // the same work record.
        if (teFacePlanar(&w, Et, E, face, err)) {
            if (*err)
                (void)ag_db_tefxdpl(&w.list);
            *list = w.list;
            return;
        }
    }
    teFaceGeneral(&w, Et, E, face, eps, err);
    if (*err)
        (void)ag_db_tefxdpl(&w.list);
    *list = w.list;
}
