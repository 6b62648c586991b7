/*
 * Finds where a curve meets a surface within the header's eps and leaves the results as a ring of
 * records at hdr->csxd0. ag_x_crv_srf_dat rejects far pairs by their boxes, then sends certain
 * surface types through ag_x_bs_srf_spec_eps, which works one Bezier span at a time; other pairs
 * go to ag_crvsrf_x_eps. That one walks two trees together: crvSrfPair splits near pairs until one
 * span faces one patch, and crvSrfLeaf intersects the two and merges the records. After the walk
 * the side codes are made definite and edge tangencies marked, before ag_csxd_set_lr runs last.
 */
#include "Intersection/agCrvSrf.h"

#include "Intersection/agCsxdRecords.h"
#include "Intersection/agBezAnalytic.h"
#include "Intersection/agPlyBiply.h"
#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agPrc.h"
#include "agSurface.h"
#include "agSurfaceAnalytic.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

ag_ob* crvSrfOb(void* object) { return static_cast<ag_ob*>(object); }

// The header's curve as one straight polynomial segment: its two end points.
bool crvSrfSegment(const ag_curve* crv, double* P0, double* P1)
{
    // A true answer means that the two end points are the whole curve, so callers may test the
    // line itself. Otherwise P0 and P1 stay unwritten.
    if (!crv || crv->nbs != 1 || !crv->bs0)
        return false;
    const ag_spline* bs = crv->bs0;
    if (bs->m != 1 || bs->n != 1 || bs->rat != 0 || ag_q_bs_prc(bs) || !bs->node0 || !bs->noden || !bs->node0->Pw ||
        !bs->noden->Pw || bs->dim != 3)
        return false;
    ag_V_copy(bs->node0->Pw, P0, 3);
    ag_V_copy(bs->noden->Pw, P1, 3);
    return true;
}

// State shared by the whole recursion. P0 and P1 mean something only when straight is true, and a
// nonzero *status stops further pairs.
struct crvSrfWalk {
    AG_XCS_HEADER* hdr;
    ag_surface* srf;
    int keepCrv;
    int keepSrf;
    bool straight;
    double P0[3], P1[3];
    int* status;
};

// One pair of one Bezier span and one Bezier patch (the leaf step).
void crvSrfLeaf(crvSrfWalk& w, ag_scv_tr* c, ag_spa_tr* s)
{
    const double eps = w.hdr->eps;
    ag_xpb_hdr job{eps + AG_tol_dist, nullptr, nullptr, nullptr};
    int* status = w.status;
    const int tightC = ag_pdat_c_init(c, &job.ply, status);
    int tightS = 0;
    if (*status == 0)
        tightS = ag_pdat_s_init(s, w.srf, &job.biply, status);
    bool run = *status == 0;
    const double h = eps + 2.0 * AG_tol_dist;
    // crvSrfPair has already passed these boxes with a margin of eps + AG_tol_dist. They are
    // compared again only when an initialiser returned nonzero, now with a margin one AG_tol_dist
    // wider.
    if (run && (tightC || tightS) && ag_box_Xld2(c->box, s->box, 3) > h * h)
        run = false;
    if (run) {
        ag_spline* Bz = ag_Bez_ply(job.ply);
        ag_surface* Bs = ag_Bez_biply(job.biply);
        double P0[3], P1[3];
        // When the span yields a chord, the segment test can rule the pair out before the full
        // intersection is run.
        if (Bz && Bs && !ag_q_srf_prc(Bs) && ag_q_bs_seg_chord(Bz, P0, P1))
            run = ag_q_seg_srf_near(P0, P1, Bs, std::max(AG_tol_dist, h)) != 0;
    }
    if (run)
        ag_x_ply_biply_eps(&job, status);
    // Both are released whether or not the intersection ran, as job lives only in this call.
    ag_db_ply(&job.ply);
    ag_db_biply(&job.biply);
    if (*status != 0) {
        ag_db_csxdl_eps(&job.csxd0); // never merged
        return;
    }
    ag_csxd_mrg_eps(w.hdr, &job.csxd0);
}

// The recursive pair step.
void crvSrfPair(crvSrfWalk& w, ag_scv_tr* c, ag_spa_tr* s)
{
    // The counts tell how many active calls hold a node. A node passed down unsplit is counted
    // twice, so the inner return leaves 1 and only the outer one brings it back to 0, ahead of the
    // deletes below.
    ++c->refs;
    ++s->use;
    const double tol = w.hdr->eps + AG_tol_dist;
    bool near = c->box && s->box && ag_box_Xld2(c->box, s->box, 3) < tol * tol;
    // A slanted line leaves most of its box empty: the box of the line from (0, 0, 0) to (10, 10,
    // 10) holds (9, 1, 5), yet the line passes well clear of that point. Testing the line itself
    // drops such patches early.
    if (near && w.straight)
        near = ag_q_box_line(s->box, w.P0, w.P1, 3, tol) != 0;
    if (near) {
        const bool leaf = c->rng && c->rng->node && c->rng->count <= 1 && s->block && s->block->nu <= 1 &&
                          s->block->nv <= 1;
        if (leaf) {
            crvSrfLeaf(w, c, s);
        } else {
            int nc = 0, ns = 0;
            ag_scv_tr* cs[3] = {nullptr, nullptr, nullptr};
            ag_spa_tr* ss[2] = {nullptr, nullptr};
            if (ag_scv_tr_spl(c, &nc, cs, 3) < 0 || ag_spa_tr_spl(w.srf, s, &ns, ss) < 0) {
                *w.status = 1;
            } else {
                // One side may go down whole: if the surface split in two and the box test holds,
                // c itself meets both halves, two pairs where two by two would make four. The next
                // branch does the same with the roles swapped.
                if (ns == 2 && ag_box_Xin(c->box, s->box, 3)) {
                    nc = 1;
                    cs[0] = c;
                } else if (nc == 2 && ag_box_Xin(s->box, c->box, 3)) {
                    ns = 1;
                    ss[0] = s;
                }
                // Both loops watch the status, so a failure in one pair ends the walk, while
                // records merged earlier stay in the header.
                for (int i = 0; i < nc && *w.status == 0; ++i)
                    for (int j = 0; j < ns && *w.status == 0; ++j)
                        crvSrfPair(w, cs[i], ss[j]);
            }
        }
    }
    --c->refs;
    --s->use;
    // This also runs for the two roots, which is why ag_crvsrf_x_eps leaves the trees alone once
    // the walk returns.
    if (w.keepCrv == 0)
        ag_scv_tr_del(c, 3);
    if (w.keepSrf == 0)
        ag_spa_tr_del(s);
}

// Provisional codes to definite ones.
int crvSrfDefinite(int code)
{
    // The results 1, -1, 0 and -2 are not cases themselves, so converting a record twice changes
    // nothing.
    switch (code) {
    case 3: return 1;
    case -3: return -1;
    case 4: return 0;
    case -4: return -2;
    default: return code;
    }
}

// Code 2 on the side where a touching record on the domain's edge leaves the domain.
void crvSrfEdgeTangency(AG_XCS_HEADER* hdr, ag_csxd* rec, const double* domain)
{
    const double umin = domain[0], vmin = domain[1], umax = domain[2], vmax = domain[3];
    const double k = AG_tol_knot, m = AG_tol_machsqrt;
    const double u = rec->uv[0], v = rec->uv[1];
    const bool atU0 = std::fabs(u - umin) < k, atU1 = std::fabs(u - umax) < k;
    const bool atV0 = std::fabs(v - vmin) < k, atV1 = std::fabs(v - vmax) < k;
    if (!rec->parallel || !(atU0 || atU1 || atV0 || atV1))
        return;
    double T[3], P[3], Su[3], Sv[3];
    if (ag_eval1_t(rec->t, crvSrfOb(hdr->crv), T) < 0 || ag_eval2_1(u, v, crvSrfOb(hdr->srf), P, Su, Sv) < 0)
        return;
    // The signs of a and b stand for the way the curve moves in u and v. At u = umin, a = -0.3
    // means that it heads out of the domain, so to is proposed as 2; values within m of zero
    // propose nothing.
    const double a = ag_v_dot(T, Su, 3), b = ag_v_dot(T, Sv, 3);
    // Codes 1 and -1 win over 2, so at a corner the order of the four edge tests does not matter.
    auto propose = [](int& code) {
        if (code != 1 && code != -1)
            code = 2;
    };
    // Leaving towards smaller u at u = umin ends the curve's stay (to); arriving from there starts it.
    if (atU0) {
        if (a < -m)
            propose(rec->to);
        else if (a > m)
            propose(rec->from);
    }
    if (atV0) {
        if (b < -m)
            propose(rec->to);
        else if (b > m)
            propose(rec->from);
    }
    // At the upper edges the roles swap: falling u now means coming in from outside, so from gets
    // the code.
    if (atU1) {
        if (a < -m)
            propose(rec->from);
        else if (a > m)
            propose(rec->to);
    }
    if (atV1) {
        if (b < -m)
            propose(rec->from);
        else if (b > m)
            propose(rec->to);
    }
}

} // namespace

// Without tree pointers the walk builds its own trees and keeps neither.
void ag_x_crv_srf_eps(AG_XCS_HEADER* hdr, int* status) { ag_x_crv_srf_dat(hdr, status, nullptr, nullptr); }

void ag_x_crv_srf_dat(AG_XCS_HEADER* hdr, int* status, ag_scv_tr** crv_tree, ag_spa_tr** srf_tree)
{
    *status = AG_XCS_OK;
    // Missing input and far pairs both leave the status at AG_XCS_OK with no record added.
    if (!hdr || !hdr->srf || !hdr->crv)
        return;
    auto* crv = reinterpret_cast<ag_curve*>(hdr->crv);
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const double tol = hdr->eps + AG_tol_dist;
    const ag_mmbox* srfBox = ag_box(hdr->srf);
    const ag_mmbox* crvBox = ag_box(hdr->crv);
    if (!srfBox || !crvBox || !ag_box_Xover(srfBox, crvBox, tol, 3))
        return;
    double P0[3], P1[3];
    if (crvSrfSegment(crv, P0, P1) && !ag_q_box_line(srfBox, P0, P1, 3, tol))
        return;
    const int kind = ag_get_srf_type(srf);
    if ((kind >= 1 && kind <= 5) || kind == 21) {
        // went counts the spans whose boxes come near the surface's. With none, control falls
        // through to the general walk; with one or more the function ends here, even if a span
        // failed.
        int went = 0;
        ag_spline* bs = crv->bs0;
        for (int i = 0; bs && i < std::max(crv->nbs, 1); ++i, bs = bs->next) {
            const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs));
            if (!box || !ag_box_Xover(box, srfBox, tol, 3))
                continue;
            int flag = 0;
            ag_x_bs_srf_spec_eps(bs, hdr, &flag);
            if (flag != 0)
                *status = AG_XCS_ANALYTIC_FAILED;
            ++went;
            // The span chain may close on itself, so coming back to bs0 ends the loop too.
            if (bs->next == crv->bs0)
                break;
        }
        if (went > 0) {
            ag_csxd_set_lr(hdr);
            return;
        }
    }
    int e = 0;
    // A tree is kept exactly when the caller gave a place for it, and a later call can then pass
    // it in again.
    ag_crvsrf_x_eps(hdr, crv_tree, srf_tree, crv_tree != nullptr, srf_tree != nullptr, &e);
    if (hdr->csxd0) {
        double domain[4];
        const bool haveDomain = ag_domain(hdr->srf, domain) >= 0;
        ag_csxd* rec = hdr->csxd0;
        do {
            // The order matters: crvSrfEdgeTangency spares only 1 and -1, so a provisional 3 has
            // to become 1 first or it could be overwritten with 2.
            rec->from = crvSrfDefinite(rec->from);
            rec->to = crvSrfDefinite(rec->to);
            if (haveDomain)
                crvSrfEdgeTangency(hdr, rec, domain);
            rec = rec->next;
        } while (rec != hdr->csxd0);
    }
    if (e != 0)
        *status = AG_XCS_GENERAL_FAILED;
    ag_csxd_set_lr(hdr);
}

int ag_x_bs_srf_spec_eps(ag_spline* bs, AG_XCS_HEADER* hdr, int* flag)
{
    *flag = 0;
    if (!bs || !hdr || !bs->node0 || bs->node0 == bs->noden)
        return 0;
    const ag_mmbox* srfBox = ag_box(hdr->srf);
    const double tol = hdr->eps + AG_tol_dist;
    ag_cnode* node = bs->node0;
    while (node) {
        ag_cnode* start = node;
        // The t pointers are compared, not the values: nodes of a repeated knot share one. Moving
        // to the last of them skips the empty spans between.
        while (start->next && start->next->t == start->t && start != bs->noden)
            start = start->next;
        if (start == bs->noden)
            break;
        // The span to convert is chosen through bs->node, which is set back to node0 after the
        // loop.
        bs->node = start;
        ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
        if (!Bez) {
            *flag = 1;
        } else {
            const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(Bez));
            if (srfBox && box && ag_box_Xover(srfBox, box, tol, 3)) {
                int g = 0;
                ag_x_Bez_srf_spec_eps(Bez, hdr, &g);
                // A failing span only raises the flag; the spans after it are still intersected.
                if (g != 0)
                    *flag = 1;
            }
            ag_Bez_ret(&Bez);
        }
        node = start->next;
        if (node == bs->noden)
            break;
    }
    bs->node = bs->node0;
    return 0;
}

void ag_crvsrf_x_eps(AG_XCS_HEADER* hdr, ag_scv_tr** crv_tree, ag_spa_tr** srf_tree, int keep_crv, int keep_srf,
                     int* status)
{
    // *status is not cleared here, and the walk goes on only while it is 0, so the caller must
    // pass it in as 0.
    if (!hdr || !hdr->crv || !hdr->srf)
        return;
    auto* crv = reinterpret_cast<ag_curve*>(hdr->crv);
    auto* srf = reinterpret_cast<ag_surface*>(hdr->srf);
    const double tol = hdr->eps + AG_tol_dist;
    const ag_mmbox* crvBox = ag_box(hdr->crv);
    const ag_mmbox* srfBox = ag_box(hdr->srf);
    if (!crvBox || !srfBox || ag_box_Xld2(crvBox, srfBox, 3) > tol * tol)
        return;
    ag_scv_tr* ct = crv_tree && *crv_tree ? *crv_tree : ag_scv_tr_init(crv);
    // Without keep_crv the caller's pointer is cleared and the walk takes over the tree, even one
    // the caller passed in. srf_tree follows the same rule.
    if (crv_tree)
        *crv_tree = keep_crv > 0 ? ct : nullptr;
    ag_spa_tr* st = srf_tree && *srf_tree ? *srf_tree : ag_spa_tr_init(srf);
    if (srf_tree)
        *srf_tree = keep_srf > 0 ? st : nullptr;
    if (!ct || !st) {
        *status = 1;
        // The walk that would delete unkept trees does not start, so the one that exists is
        // deleted here.
        if (ct && keep_crv <= 0)
            ag_scv_tr_del(ct, 3);
        if (st && keep_srf <= 0)
            ag_spa_tr_del(st);
        return;
    }
    // A reused tree starts with fresh counts at its root.
    ct->refs = 0;
    st->use = 0;
    // Negative keep values become 0, since crvSrfPair tests for exactly 0.
    crvSrfWalk w{hdr, srf, keep_crv > 0 ? keep_crv : 0, keep_srf > 0 ? keep_srf : 0, false, {}, {}, status};
    w.straight = crvSrfSegment(crv, w.P0, w.P1);
    crvSrfPair(w, ct, st);
}
