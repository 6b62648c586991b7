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
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double teFaceNone = 1e11;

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
            if (cls == AG_ACT_IN_NEAR || cls == AG_ACT_OUT_NEAR) {
                d->bte = bte;
                d->bt = bt;
                anyBte = anyBte || bte != nullptr;
            } else {
                d->bte = nullptr;
            }
            p->stat = std::max(p->stat, cls - 4);
            ++n;
        });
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
    ag_tefx_work bw{te, B};
    ag_tefxdp_snap(&bw);
    B = bw.list;
    if (!B)
        return;
    ag_tefxdp*& F = w->list;
    if (!F) {
        F = B;
        ag_tefxdp_merge(w);
    } else if (B->next == B && B->tefxd0 && B->tefxd0->side[0] == 4 && B->tefxd0->side[1] == 4) {
        (void)ag_db_tefxdpl(&F);
        F = B;
        return;
    } else {
        double ud[2] = {0, 1}, vd[2] = {0, 1};
        if (face->srf)
            ag_dom_def_srf(face->srf, ud, vd);
        const double du = 0.01 * (ud[1] - ud[0]), dv = 0.01 * (vd[1] - vd[0]);
        // Boundary points that meet a surface point take its place.
        std::vector<ag_tefxdp*> rest;
        teFaceEachPoint(B, [&](ag_tefxdp* b) {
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
                rest.push_back(b);
                return;
            }
            f->stat = 2;
            if (bd->side[0] != 4)
                bd->side[0] = e->side[0];
            if (bd->side[1] != 4)
                bd->side[1] = e->side[1];
            // bd takes e's place in f's data.
            b->tefxd0 = bd->next != bd ? bd->next : nullptr;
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
            e->next = e->prev = e;
            (void)ag_db_tefxd(&e);
            (void)ag_db_tefxdp(&b);
        });
        // The others go in order of t.
        for (ag_tefxdp* b : rest) {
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
            if (!at)
                at = F; // after the last
            b->next = at;
            b->prev = at->prev;
            at->prev->next = b;
            at->prev = b;
        }
        teFaceEachPoint(F, [&](ag_tefxdp* p) {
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
                for (int k = 0; k < 2; ++k)
                    if (d->side[k] == 100)
                        d->side[k] = 3;
            });
        });
        // Neighbours at one place.
        ag_curve* E = ag_edge_of_te(te);
        double ed[2] = {0, 0};
        if (E)
            (void)ag_dom_def_crv(E, ed);
        const double wt = 0.1 * std::fabs(ed[1] - ed[0]);
        for (ag_tefxdp* a = F; a && a->next != a;) {
            ag_tefxdp* b = a->next;
            if (b == F)
                break;
            if (!(ag_v_dist(a->P, b->P, 3) <= AG_tol_dist && std::fabs(a->t - b->t) <= wt)) {
                a = b;
                continue;
            }
            const bool aB = a->tefxd0 && a->tefxd0->bte, bB = b->tefxd0 && b->tefxd0->bte;
            const bool keepA = (bB && aB && b->stat < a->stat) || (!bB && (aB || b->stat < a->stat));
            if (keepA) {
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
            if (a->tefxd0 && b->tefxd0 && a->tefxd0->side[1] == 3) {
                double Q[3];
                ag_cpoint e[1];
                int st2 = 0;
                ag_eval_te(0.5 * (a->t + b->t), 0, te, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &st2, err);
                (void)e;
                if (*err)
                    return;
                ag_curve* E = ag_edge_of_te(te);
                if (E && ag_eval_crv_0(0.5 * (a->t + b->t), E, Q) == 0 && face->srf) {
                    double u = 0.5 * (a->tefxd0->uv[0] + b->tefxd0->uv[0]);
                    double v = 0.5 * (a->tefxd0->uv[1] + b->tefxd0->uv[1]);
                    double S[3];
                    if (ag_cls_pt_srf_uv(face->srf, Q, &u, &v, S, -AG_tol_dist)) {
                        int cls = 0, st3 = 0;
                        const double uv[2] = {u, v};
                        ag_act_pt_face(face, uv, AG_tol_dist, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &st3);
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
    ag_curve* E = ag_edge_of_te(te);
    double kr[2];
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
