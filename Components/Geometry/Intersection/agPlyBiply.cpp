/*
 * Finds where one curve span meets one surface patch within a tolerance, as a ring of records
 * sorted by the span parameter t. The span is first met with the four patch edges and its two ends
 * are tested on the patch; these hits seed the ring. Unless the samples between the seeds show an
 * overlap, the span's capsule tree is then walked against the patch's cake tree, with Newton
 * iterations at the leaves. Records enter through ag_pbx_add, which sorts and merges them. Side
 * codes need the finished ring, so they come after the search and before the cleaning.
 */
#include "Intersection/agPlyBiply.h"

#include "Intersection/agCakes.h"
#include "Intersection/agCap.h"
#include "Intersection/agCsxdRecords.h"
#include "Intersection/agPlyPly.h"
#include "Intersection/agScvTree.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agSrfNormal.h"
#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agPrc.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

// Counts the leaf iterations that had both power forms. A plain global, like the step counter
// below, so the search must not run on several threads at once.
long ag__x_pbx_leaf_pairs = 0;

namespace {

// Counts calls of ag_x_pbx_tr across jobs; its value decides when the next abort check is due.
std::uint64_t pbxStepCounter = 0;

struct pbxRange {
    double umin, umax, vmin, vmax;
};

bool pbxPatchDomain(const ag_surface* Bs, pbxRange* r)
{
    return Bs && ag__srf_domain(Bs, &r->umin, &r->umax, &r->vmin, &r->vmax);
}

bool pbxSpanDomain(const ag_spline* Bz, double* t0, double* t1)
{
    if (!Bz || !Bz->node0 || !Bz->noden || !Bz->node0->t || !Bz->noden->t)
        return false;
    *t0 = *Bz->node0->t;
    *t1 = *Bz->noden->t;
    return true;
}

// The span's point at t (3 coordinates).
bool pbxSpanPoint(ag_spline* Bz, double t, double* P)
{
    // Evaluated into a local buffer, so P is left untouched on failure.
    double X[3] = {0.0, 0.0, 0.0};
    ag_cpoint entry{nullptr, nullptr, X};
    if (ag_eval_bs(t, 0, Bz, &entry) < 0)
        return false;
    ag_V_copy(X, P, 3);
    return true;
}

// Links rec into the ring just ahead of at. Before the head is the same place as after the last
// record; the head pointer is left for the caller to move.
void pbxLinkBefore(ag_csxd* rec, ag_csxd* at)
{
    rec->next = at;
    rec->prev = at->prev;
    at->prev->next = rec;
    at->prev = rec;
}

// Perpendicular within m: |a . b| below m, or below m times the lengths given.
int pbxPerpendicular(double dot, double scale)
{
    const double m = AG_tol_machsqrt;
    // In effect |dot| is compared with m times the larger of 1 and scale: a scale of 100 allows
    // 100 m, a scale of 0.01 still allows m. Short vectors therefore pass easily.
    return std::fabs(dot) < m || std::fabs(dot) < m * scale ? 1 : 0;
}

// The 3-D control points of a surface, row by row from the grid's lower-left corner.
template <class Visit>
void pbxEachSurfacePoint(const ag_surface* srf, Visit visit)
{
    if (!srf || !srf->node0)
        return;
    // node0 need not be the corner, so the walk first goes back along u and then along v.
    ag_snode* corner = srf->node0;
    while (corner->uprev)
        corner = corner->uprev;
    while (corner->vprev)
        corner = corner->vprev;
    for (ag_snode* row = corner; row; row = row->vnext)
        for (ag_snode* p = row; p; p = p->unext)
            if (p->Pw && visit(p->Pw))
                return;
}

template <class Visit>
void pbxEachSplinePoint(const ag_spline* bs, Visit visit)
{
    if (!bs)
        return;
    for (ag_cnode* node = bs->node0; node; node = node->next)
        if (node->Pw && visit(node->Pw))
            return;
}

// The projection test of a segment against control points (see ag_q_seg_bs_near).
template <class Each>
int pbxSegmentNear(const double* P0, const double* P1, double r, Each each)
{
    // Looks along the segment, so its line shrinks to the origin of the (e1, e2) plane, and
    // compares the box of the projected control points with the square of half-width r. A 0 means
    // the box misses the square; a 1 means only that the shape may be near. With r = 0.1, points
    // at (1, 1) and (2, -1) give 0, because xmin = 1 exceeds r although y passes through 0. The
    // ends of the segment do not limit the test.
    double D[3], a[3], e1[3], e2[3];
    ag_V_AmB(P1, P0, D, 3);
    ag_V_basis_3d(D, a, e1, e2);
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    int near = 0;
    each([&](const double* Q) {
        double W[3];
        ag_V_AmB(Q, P0, W, 3);
        const double x = ag_v_dot(W, e1, 3), y = -ag_v_dot(W, e2, 3);
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        // The box only grows, so once it touches the square later points cannot undo it and the
        // visit may stop.
        if (xmin <= r && xmax >= -r && ymin <= r && ymax >= -r) {
            near = 1;
            return true;
        }
        return false;
    });
    return near;
}

// Gives the boundary rings back.
void pbxFreeRings(ag_ccxd** rings)
{
    for (int side = 0; side < 4; ++side)
        ag_db_ccxdl_eps(&rings[side]);
}

// A record that could not be made fails the step (*status 1) rather than go missing.
void pbxAddOrFree(ag_csxd* rec, ag_xpb_hdr* job, int* status)
{
    if (!rec) {
        *status = 1;
        return;
    }
    // An answer of 0 means the record was merged into an existing one and not linked, so it is
    // still ours to free.
    if (ag_pbx_add(rec, job) == 0)
        ag_dal(rec, sizeof(ag_csxd));
}

// The samples of the overlap test between each record and its successor: 1 when the span lies on
// the patch between them all.
int pbxOverlap(ag_xpb_hdr* job, ag_spline* Bz, ag_surface* Bs, int* status)
{
    // With fewer than two records there is no stretch to sample.
    ag_csxd* first = job->csxd0;
    if (!first || first->next == first)
        return 0;
    ag_csxd* N = first;
    do {
        // The ring is closed, so the last record is paired with the first as well.
        const ag_csxd* M = N->next;
        double found[2] = {N->uv[0], N->uv[1]};
        for (int i = 1; i <= 2; ++i) {
            const double f = i / 3.0;
            const double t = (1.0 - f) * N->t + f * M->t;
            double uv[2];
            if (i == 1) {
                uv[0] = N->uv[0] + (M->uv[0] - N->uv[0]) / 3.0;
                uv[1] = N->uv[1] + (M->uv[1] - N->uv[1]) / 3.0;
            } else {
                // Starts halfway from the foot just found to M, which is again the two-thirds
                // point but corrected by the first sample. With u from 0 to 0.9 the first start is
                // 0.3; if its foot is at 0.36, the second start is 0.63.
                uv[0] = found[0] + 0.5 * (M->uv[0] - found[0]);
                uv[1] = found[1] + 0.5 * (M->uv[1] - found[1]);
            }
            double P[3], S[3];
            if (!pbxSpanPoint(Bz, t, P))
                return 0;
            int err = 0;
            const int got = ag_cls_pt_srf(Bs, P, uv, &err);
            if (err != 0) {
                *status = err;
                return 0;
            }
            if (!got)
                return 0;
            double u = uv[0], v = uv[1];
            // The normal iteration sharpens the foot. If it fails or yields a NaN, which is
            // unequal to itself, the closest-point parameters are kept and S is evaluated there.
            if (ag_pt_nrm_srf_it(Bs, P, &u, &v, S) != 0 || !(u == u && v == v)) {
                if (ag_eval2_0(uv[0], uv[1], reinterpret_cast<ag_ob*>(Bs), S) < 0)
                    return 0;
            } else {
                uv[0] = u;
                uv[1] = v;
            }
            found[0] = uv[0];
            found[1] = uv[1];
            double W[3];
            ag_V_AmB(P, S, W, 3);
            // One sample farther off than twice eps is enough to deny the overlap.
            if (ag_v_len1(W, 3) > 2.0 * job->eps)
                return 0;
        }
        N = N->next;
    } while (N != first);
    return 1;
}

// One Newton solve of a pair from the middle of the span node (the single iteration).
void pbxSingleIteration(ag_ss_tr* c, ag_xpb_hdr* job, ag_sp2_tr* s, int* status)
{
    ag_spline* C = ag_pow_ply(job->ply);
    ag_surface* S = ag_pow_biply(job->biply);
    if (!C || !S)
        return;
    const double w = 10.0 * AG_tol_knot;
    // The ranges reach slightly past the nodes so that a root on a shared border is not lost
    // between neighbours; if both find it, ag_pbx_add merges the two.
    const double tR[2] = {c->t0 - w, c->t1 + w}, uR[2] = {s->umin - w, s->umax + w}, vR[2] = {s->vmin - w, s->vmax + w};
    double t, u, v, P[3];
    ag_nodepair_tuv(c, s, 0.5, &t, &u, &v);
    if (ag_x_sp_sp2_it(C, S, job->eps, 10, tR, uR, vR, &t, &u, &v, P) != 1) {
        // The failed run may have moved t, u and v, so the second try sets them afresh to the
        // plain middles. A second failure is no error: the pair just adds no record.
        t = 0.5 * (c->t0 + c->t1);
        u = 0.5 * (s->umin + s->umax);
        v = 0.5 * (s->vmin + s->vmax);
        if (ag_x_sp_sp2_it(C, S, job->eps, 10, tR, uR, vR, &t, &u, &v, P) != 1)
            return;
    }
    if (t >= tR[0] && t <= tR[1] && u >= uR[0] && u <= uR[1] && v >= vR[0] && v <= vR[1])
        pbxAddOrFree(ag_bld_csxd_pb(job->ply, job->biply, t, u, v), job, status);
}

// Declared ahead because ag_x_ply_biply_eps_ge and ag_x_pbx_tr call it before its definition at
// the end.
void pbxLeafIteration(ag_ss_tr* c, ag_xpb_hdr* job, ag_sp2_tr* s, int* status);

// The side code judged from the span's point at ts near the record r: -3 below, 3 above, 4 when the
// sample cannot decide.
int pbxEndSample(ag_spline* Bz, ag_surface* Bs, const ag_csxd* r, double ts, const pbxRange& box)
{
    double P[3];
    if (!pbxSpanPoint(Bz, ts, P))
        return 4;
    // The patch's box widened by 0.2 of each range, except across a collapsed edge: beyond a pole
    // the polynomial folds back, and a foot there has the normal turned round.
    const double du = 0.2 * (box.umax - box.umin), dv = 0.2 * (box.vmax - box.vmin);
    // For u over [0, 1] the lower limit is -0.2, or 0 when bit 1 of poleu is set; bit 2 does the
    // same for the upper limit.
    const double lo[2] = {box.umin - (Bs->poleu & 1 ? 0.0 : du), box.vmin - (Bs->polev & 1 ? 0.0 : dv)};
    const double hi[2] = {box.umax + (Bs->poleu & 2 ? 0.0 : du), box.vmax + (Bs->polev & 2 ? 0.0 : dv)};
    double W[3];
    ag_V_AmB(P, r->C, W, 3);
    // The foot is needed just well enough to tell the side, so a fifth of the sample's distance
    // from the record's curve point will do, but not less than AG_tol_dist.
    const double tol = std::max(0.2 * ag_v_len1(W, 3), AG_tol_dist);
    double u = r->uv[0], v = r->uv[1], Q[3];
    ag_cls_pt_srf_pbox(Bs, P, &u, &v, lo, hi, Q, tol);
    double S[3], n[3];
    if (ag_eval_srf_0_n(u, v, Bs, S, n) < 0)
        return 4;
    ag_V_AmB(P, Q, W, 3);
    const double side = ag_v_dot(W, n, 3);
    if (side < 0.0)
        return -3;
    if (side > 0.0)
        return 3;
    return 4;
}

// The first record of the group after g's (records within AG_tol_knot of g's t); the ring's first
// record when g's group is the last.
ag_csxd* pbxNextGroup(ag_csxd* g, ag_csxd* first)
{
    // Distances are taken from g, not from the neighbour, so a chain of close records cannot
    // stretch a group beyond the tolerance. g must be the first of its group and the ring sorted
    // by t.
    ag_csxd* r = g->next;
    while (r != first && std::fabs(r->t - g->t) < AG_tol_knot)
        r = r->next;
    return r;
}

// Gives one code to the whole group starting at g, on its from or its to side. The loop tests at
// the end, so g itself is set even when it is alone.
void pbxSetGroup(ag_csxd* g, ag_csxd* first, bool from, int code)
{
    ag_csxd* r = g;
    do {
        (from ? r->from : r->to) = code;
        r = r->next;
    } while (r != first && std::fabs(r->t - g->t) < AG_tol_knot);
}

// The side codes along the span (step of ag_x_ply_biply_eps_ge).
void pbxSideCodes(ag_xpb_hdr* job, ag_spline* Bz, ag_surface* Bs, int* status)
{
    ag_csxd* first = job->csxd0;
    double t0, t1;
    pbxRange box{};
    if (!first || !pbxSpanDomain(Bz, &t0, &t1) || !pbxPatchDomain(Bs, &box))
        return;
    ag_surface* pow = ag_pow_biply(job->biply);
    // from of the first group.
    {
        int code = 4;
        // The exact comparison works because ag_bld_csxd_pb snaps a t near the span's end onto the
        // end value.
        if (first->at_t_knot && first->t == t0)
            code = -4;
        else if ((first->at_u_knot || first->at_v_knot) && first->parallel)
            code = 4;
        else
            code = pbxEndSample(Bz, Bs, first, first->t - 0.05 * (first->t - t0), box);
        pbxSetGroup(first, first, true, code);
    }
    // Between groups.
    ag_csxd* g = first;
    // Stops when the next group is the first one again, so the pair closing the ring is not coded.
    // g is then the last group, which the final block uses.
    for (ag_csxd* h = pbxNextGroup(g, first); h != first; g = h, h = pbxNextGroup(h, first)) {
        const double tm = 0.5 * (g->t + h->t);
        // The mean of the two groups' parameters is the start of the iteration, which moves uv to
        // the foot used for the normal below.
        double uv[2] = {0.5 * (g->uv[0] + h->uv[0]), 0.5 * (g->uv[1] + h->uv[1])};
        double P[3];
        int code = 1;
        if (!pbxSpanPoint(Bz, tm, P)) {
            *status = 1;
            return;
        }
        double d2 = HUGE_VAL;
        ag_dm_pows_pt_it(pow, P, 0.1 * job->eps, 10, uv, &d2);
        // Within eps at the midpoint the span counts as lying on the patch between the two groups,
        // code 0. Otherwise the sign against the normal gives -1 or 1.
        if (d2 <= job->eps * job->eps) {
            code = 0;
        } else {
            double Q[3], n[3];
            if (ag_eval_srf_0_n(uv[0], uv[1], Bs, Q, n) >= 0) {
                double W[3];
                ag_V_AmB(P, Q, W, 3);
                code = ag_v_dot(W, n, 3) < 0.0 ? -1 : 1;
            }
        }
        // The stretch between two groups has one code, stored twice: as the to of the earlier
        // group and the from of the later one.
        pbxSetGroup(g, first, false, code);
        pbxSetGroup(h, first, true, code);
    }
    // to of the last group (g).
    {
        int code = 4;
        if (g->at_t_knot && g->t == t1)
            code = -4;
        else if ((g->at_u_knot || g->at_v_knot) && g->parallel)
            code = 4;
        else
            code = pbxEndSample(Bz, Bs, g, g->t + 0.05 * (t1 - g->t), box);
        pbxSetGroup(g, first, false, code);
    }
}

} // namespace

std::uint64_t ag__x_pbx_steps() { return pbxStepCounter; }
// Setting the count also shifts the next abort check, which falls on multiples of
// AG_XPB_ABORT_EVERY.
void ag__set_x_pbx_steps(std::uint64_t steps) { pbxStepCounter = steps; }

int ag_q_seg_bs_near(const double* P0, const double* P1, const ag_spline* bs, double r)
{
    return pbxSegmentNear(P0, P1, r, [&](auto visit) { pbxEachSplinePoint(bs, visit); });
}

int ag_q_seg_srf_near(const double* P0, const double* P1, const ag_surface* srf, double r)
{
    return pbxSegmentNear(P0, P1, r, [&](auto visit) { pbxEachSurfacePoint(srf, visit); });
}

int ag_q_bs_seg_chord(const ag_spline* bs, double* P0, double* P1)
{
    // Accepts only a linear span without weights, whose first two control points are its ends. P0
    // and P1 are also written when the chord turns out too short and the answer is 0.
    if (!bs || bs->dim != 3 || bs->m != 1 || bs->rat != 0 || ag_q_bs_prc(bs) || !bs->node0 || !bs->node0->Pw ||
        !bs->node0->next || !bs->node0->next->Pw)
        return 0;
    ag_V_copy(bs->node0->Pw, P0, 3);
    ag_V_copy(bs->node0->next->Pw, P1, 3);
    for (int j = 0; j < 3; ++j)
        if (std::fabs(P1[j] - P0[j]) >= AG_tol_dist)
            return 1;
    return 0;
}

// Makes the record of one meeting at (t, u, v), as a ring of its own that belongs to the caller
// until ag_pbx_add links it. Null when a domain is missing or allocation fails.
ag_csxd* ag_bld_csxd_pb(ag_ply* ply, ag_biply* biply, double t, double u, double v)
{
    ag_spline* Bz = ag_Bez_ply(ply);
    ag_surface* Bs = ag_Bez_biply(biply);
    double t0, t1;
    pbxRange r{};
    if (!pbxSpanDomain(Bz, &t0, &t1) || !pbxPatchDomain(Bs, &r))
        return nullptr;
    auto* rec = static_cast<ag_csxd*>(ag_al_mem(sizeof(ag_csxd)));
    if (!rec)
        return nullptr;
    *rec = ag_csxd{};
    rec->next = rec->prev = rec;
    const double k = AG_tol_knot;
    // Puts a value within the knot tolerance of an end exactly on it and reports that. The side
    // codes later compare t with the ends by equality.
    auto snap = [k](double& x, double a, double b) {
        if (std::fabs(x - a) < k) {
            x = a;
            return 1;
        }
        if (std::fabs(x - b) < k) {
            x = b;
            return 1;
        }
        return 0;
    };
    rec->at_t_knot = snap(t, t0, t1);
    rec->at_u_knot = snap(u, r.umin, r.umax);
    rec->at_v_knot = snap(v, r.vmin, r.vmax);
    rec->uv[0] = u;
    rec->uv[1] = v;
    // Comes before the evaluation, so that S and the partials belong to the parameters the record
    // keeps.
    ag_srf_sing_uv(Bs, rec->uv);
    rec->t = t;
    double C[3] = {0.0, 0.0, 0.0}, C1[3] = {0.0, 0.0, 0.0};
    ag_cpoint list[2];
    ag_eval_bs(t, 1, Bz, ag_set_cp1(&list[0], &list[1], C, C1));
    ag_spts1 s{};
    Bs->node = Bs->node0;
    ag_eval_spsp(rec->uv[0], rec->uv[1], 1, 1, Bs, ag_init_spts1(&s));
    double N[3];
    ag_V_AxB(s.Pu, s.Pv, N);
    double lenN = ag_v_len(N, 3);
    // The partials are parallel or one has vanished, as at a pole, so their product gives no
    // normal. The evaluator's normal replaces it, and a single vanished partial is rebuilt at
    // right angles to the other and the normal, keeping Pu, Pv, n right-handed, so that the tests
    // below still have a direction to use.
    if (lenN < AG_tol_mach10) {
        double P[3], n[3];
        if (ag_eval_srf_0_n(rec->uv[0], rec->uv[1], Bs, P, n) >= 0) {
            if (ag_v_len(s.Pu, 3) < AG_tol_mach10) {
                if (ag_v_len(s.Pv, 3) >= AG_tol_mach10)
                    ag_V_AxB(s.Pv, n, s.Pu);
            } else if (ag_v_len(s.Pv, 3) < AG_tol_mach10) {
                ag_V_AxB(n, s.Pu, s.Pv);
            }
            ag_V_copy(n, N, 3);
            lenN = 1.0;
        }
    }
    ag_V_copy(C, rec->C, 3);
    ag_V_copy(s.P, rec->S, 3);
    double D[3];
    ag_V_AmB(C, s.P, D, 3);
    rec->dist = ag_v_len(D, 3);
    const double lenC1 = ag_v_len(C1, 3);
    // A tangent at right angles to the normal runs parallel to the surface.
    rec->parallel = pbxPerpendicular(ag_v_dot(C1, N, 3), lenC1 * lenN);
    // The gap D at right angles to a direction means the distance is stationary along it. At a
    // true crossing D is close to zero, so these three flags are set there as well.
    rec->md_S_to_C = pbxPerpendicular(ag_v_dot(D, C1, 3), lenC1);
    rec->md_C_to_su = pbxPerpendicular(ag_v_dot(D, s.Pu, 3), ag_v_len(s.Pu, 3));
    rec->md_C_to_sv = pbxPerpendicular(ag_v_dot(D, s.Pv, 3), ag_v_len(s.Pv, 3));
    // 99 marks a side not coded yet; ag_pbx_add does not let it overwrite a code when merging.
    rec->from = rec->to = 99;
    return rec;
}

// Links rec into the job's ring, sorted by t, and answers 1; or merges it into a record that
// agrees in t, u and v within the knot tolerance and answers 0, leaving rec with the caller.
int ag_pbx_add(ag_csxd* rec, ag_xpb_hdr* job)
{
    ag_csxd* h = job->csxd0;
    if (!h) {
        rec->next = rec->prev = rec;
        job->csxd0 = rec;
        return 1;
    }
    const double k = AG_tol_knot;
    ag_csxd* r = h;
    do {
        if (std::fabs(r->t - rec->t) < k && std::fabs(r->uv[0] - rec->uv[0]) < k &&
            std::fabs(r->uv[1] - rec->uv[1]) < k) {
            // The flags are joined, so a property found by either record survives the merge. The
            // parameters and points stay those of the older record.
            r->at_t_knot |= rec->at_t_knot;
            r->at_u_knot |= rec->at_u_knot;
            r->at_v_knot |= rec->at_v_knot;
            r->md_C_to_su |= rec->md_C_to_su;
            r->md_C_to_sv |= rec->md_C_to_sv;
            r->md_S_to_C |= rec->md_S_to_C;
            r->parallel |= rec->parallel;
            if (rec->from != 99)
                r->from = rec->from;
            if (rec->to != 99)
                r->to = rec->to;
            return 0;
        }
        r = r->next;
    } while (r != h);
    ag_csxd* l = h->prev;
    if (rec->t >= l->t) {
        pbxLinkBefore(rec, h); // after the last record
        return 1;
    }
    r = h;
    // Cannot run round the ring: the test above made sure that the last record has a larger t.
    // With records at 0.1, 0.5 and 0.9, a new one at 0.3 stops at 0.5 and goes in before it.
    while (r->t < rec->t)
        r = r->next;
    pbxLinkBefore(rec, r);
    // Going in before the head made rec the smallest, so the head moves to it.
    if (r == h)
        job->csxd0 = rec;
    return 1;
}

void ag_x_ply_bedge_eps(ag_biply* biply, ag_ply* ply, double eps, int side, ag_ccxd** ring, int* status)
{
    *ring = nullptr;
    ag_surface* Bs = ag_Bez_biply(biply);
    ag_spline* Bz = ag_Bez_ply(ply);
    if (!Bs || !Bz) {
        *status = 1;
        return;
    }
    ag_spline* edge = nullptr;
    // Sides 0 to 3 are the edges at vmin, umax, vmax and umin. ag_x_ply_biply_eps_ge turns ring
    // parameters back into u and v by the same numbering, so the two switches must change
    // together.
    switch (side) {
    case 0: edge = ag_bs_Bez_vkn(0, Bs, nullptr); break;
    case 1: edge = ag_bs_Bez_ukn(1, Bs, nullptr); break;
    case 2: edge = ag_bs_Bez_vkn(1, Bs, nullptr); break;
    default: edge = ag_bs_Bez_ukn(0, Bs, nullptr); break;
    }
    if (!edge) {
        *status = 1;
        return;
    }
    const ag_mmbox* edgeBox = ag_box(reinterpret_cast<ag_ob*>(edge));
    const ag_mmbox* spanBox = ag_box(reinterpret_cast<ag_ob*>(Bz));
    // Skips an edge whose box is farther than eps from the span's, and one whose box has shrunk to
    // a point, as a collapsed edge does.
    bool skip = !edgeBox || !spanBox || !ag_box_Xover(edgeBox, spanBox, eps, 3) ||
                ag_q_dist2(edgeBox->min, edgeBox->max, AG_tol_dist, 3);
    double P0[3], P1[3];
    // For a straight span, the line through its ends is tested against the edge's box, which is
    // sharper than box against box.
    if (!skip && Bz->m == 1 && Bz->rat == 0 && !ag_q_bs_prc(Bz) && Bz->node0 && Bz->node0->next) {
        ag_V_copy(Bz->node0->Pw, P0, 3);
        ag_V_copy(Bz->node0->next->Pw, P1, 3);
        skip = !ag_q_box_line(edgeBox, P0, P1, 3, eps);
    }
    if (!skip && !ag_q_bs_prc(edge) && ag_q_bs_seg_chord(Bz, P0, P1))
        skip = !ag_q_seg_bs_near(P0, P1, edge, std::max(AG_tol_dist, eps));
    if (!skip) {
        ag_ply* other = ag_bld_ply(3);
        if (!other) {
            *status = 1;
        } else {
            // The edge is lent to a temporary record in the slot that suits its coordinates: a
            // negative rat means homogeneous.
            ag_spline*& slot = edge->rat < 0 ? other->hBez : other->Bez;
            slot = edge;
            // The span goes first, so in the resulting ring s is the span's parameter and t the
            // edge's.
            ag_xpp_hdr pair{eps, ply, other, nullptr};
            int err = 0;
            ag_x_ply_ply_eps(&pair, &err);
            // ag_db_ply gives back what the slots hold, and the edge is returned below. Both slots
            // are checked because a polynomial edge may have been entered in both.
            if (other->Bez == edge)
                other->Bez = nullptr;
            if (other->hBez == edge)
                other->hBez = nullptr;
            ag_db_ply(&other);
            if (err != 0) {
                *status = err;
                ag_db_ccxdl_eps(&pair.ccxd0);
            } else {
                *ring = pair.ccxd0;
            }
        }
    }
    // Reached whether the edge was skipped, intersected or failed, so the edge goes back to the
    // store in each case.
    ag_Bez_ret(&edge);
}

void ag_x_ply_biply_eps(ag_xpb_hdr* job, int* status)
{
    *status = 0;
    if (!job || !job->ply || !job->biply)
        return;
    ag_ccxd* rings[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int side = 0; side < 4; ++side) {
        ag_x_ply_bedge_eps(job->biply, job->ply, job->eps, side, &rings[side], status);
        if (*status != 0) {
            pbxFreeRings(rings);
            return;
        }
    }
    ag_sp2_tr* root = ag_tree_biply(job->biply, status);
    ag_spline* Bz = ag_Bez_ply(job->ply);
    if (!root || !Bz || *status != 0) {
        if (*status == 0)
            *status = 1;
        pbxFreeRings(rings);
        return;
    }
    ag_posd ends[2]{};
    bool on[2] = {false, false};
    const ag_cnode* last = ag_cnd_bs_right(Bz);
    const double* points[2] = {Bz->node0 ? Bz->node0->Pw : nullptr, last ? last->Pw : nullptr};
    for (int e = 0; e < 2; ++e) {
        // The root's cake is a cheap first test; an end outside it needs no search on the patch.
        if (!points[e] || !ag_q_pt_on_cake(root->cake, points[e], job->eps, nullptr))
            continue;
        on[e] = ag_pt_on_sply(points[e], job->biply, job->eps, &ends[e], status) != 0 && ends[e].srf_on;
        if (*status != 0)
            break;
    }
    if (job->biply->keep == 0)
        ag_db_sp2_tr(&root); // a tree handed over is ours
    if (*status == 0)
        ag_x_ply_biply_eps_ge(job, on[0] ? &ends[0] : nullptr, on[1] ? &ends[1] : nullptr, rings[0], rings[1],
                              rings[2], rings[3], status);
    // ag_x_ply_biply_eps_ge reads the rings without taking them over, so they are freed here on
    // success and on failure.
    pbxFreeRings(rings);
}

void ag_x_ply_biply_eps_ge(ag_xpb_hdr* job, const ag_posd* start_on, const ag_posd* end_on, ag_ccxd* e0,
                           ag_ccxd* e1, ag_ccxd* e2, ag_ccxd* e3, int* status)
{
    ag_spline* Bz = ag_Bez_ply(job->ply);
    ag_surface* Bs = ag_Bez_biply(job->biply);
    double t0, t1;
    pbxRange r{};
    if (!pbxSpanDomain(Bz, &t0, &t1) || !pbxPatchDomain(Bs, &r)) {
        *status = 1;
        return;
    }
    // Boundary and end records.
    ag_ccxd* rings[4] = {e0, e1, e2, e3};
    for (int side = 0; side < 4; ++side) {
        ag_ccxd* ring = rings[side];
        if (!ring)
            continue;
        ag_ccxd* x = ring;
        do {
            double u = 0.0, v = 0.0;
            switch (side) {
            // The side fixes one surface parameter at a domain end, and the ring's t runs along
            // the other.
            case 0: u = x->t, v = r.vmin; break;
            case 1: u = r.umax, v = x->t; break;
            case 2: u = x->t, v = r.vmax; break;
            default: u = r.umin, v = x->t; break;
            }
            pbxAddOrFree(ag_bld_csxd_pb(job->ply, job->biply, x->s, u, v), job, status);
            x = x->next;
        } while (x != ring);
    }
    if (start_on)
        pbxAddOrFree(ag_bld_csxd_pb(job->ply, job->biply, t0, start_on->uv[0], start_on->uv[1]), job, status);
    if (end_on)
        pbxAddOrFree(ag_bld_csxd_pb(job->ply, job->biply, t1, end_on->uv[0], end_on->uv[1]), job, status);
    // Checked once after the seeds are in. Records already linked stay in job->csxd0 when this
    // returns early.
    if (*status != 0)
        return;

    // Overlap or subdivision.
    int err = 0;
    ag_ss_tr* span = ag_tree_ply(job->ply, &err);
    if (err != 0 || !span) {
        *status = err != 0 ? err : 1;
        return;
    }
    ag_sp2_tr* patch = ag_tree_biply(job->biply, status);
    if (*status != 0 || !patch) {
        if (*status == 0)
            *status = 1;
        ag_db_ss_tr(&span);
        return;
    }
    // If the two root volumes are farther apart than eps there is nothing to search, and the seeds
    // are the whole result.
    if (ag_d_cap_cake(span->cap, patch->cake) <= job->eps) {
        const int overlap = pbxOverlap(job, Bz, Bs, status);
        if (*status == 0) {
            // Along an overlap the subdivided pairs would stay within eps of each other and the
            // walk would keep splitting, so one leaf iteration over the whole pair replaces it.
            if (overlap)
                pbxLeafIteration(span, job, patch, status);
            else
                ag_x_pbx_tr(span, job, patch, 0, status);
        }
    }
    // Frees a tree that was handed over; a cached one has uses and stays.
    ag_db_ss_tr(&span);
    ag_db_sp2_tr(&patch);
    if (*status != 0)
        return;
    // Side codes and cleaning.
    if (job->csxd0) {
        // Runs once no more records can come in, because the codes describe the stretches between
        // neighbouring groups; the cleaning then gets the coded ring.
        pbxSideCodes(job, Bz, Bs, status);
        if (*status != 0)
            return;
        ag_ply_biply_clean(Bz, Bs, &job->csxd0, job->eps);
    }
}

// Examines one pair of nodes, then drops it, iterates on it or splits it. A nonzero answer means
// the depth limit was reached, and the callers pass it up, which ends the walk over the remaining
// pairs; 0 lets it go on. Errors travel in *status.
int ag_x_pbx_tr(ag_ss_tr* c, ag_xpb_hdr* job, ag_sp2_tr* s, int depth, int* status)
{
    const int atLimit = depth == AG_XPB_DEPTH ? 1 : 0;
    ++pbxStepCounter;
    if (pbxStepCounter % AG_XPB_ABORT_EVERY == 0 && ag_check_abort() != 0) {
        *status = AG_XPB_ABORTED;
        return 0;
    }
    const ag_cap* cap = c->cap;
    const ag_cake* cake = s->cake;
    // Drops pairs that are too far apart, and nodes smaller than the distance tolerance, without
    // an iteration.
    if (!cap || !cake || ag_d_cap_cake(cap, cake) > job->eps || cap->length < AG_tol_dist || cake->w1 < AG_tol_dist ||
        cake->w2 < AG_tol_dist)
        return atLimit;
    const double wc = cap->cone, ws = cake->flat;
    if (wc <= 0.2 && ws <= 0.2) {
        const double d = ag_v_dot(cake->n, cap->dir, 3);
        // Both pieces are nearly flat and d is the cosine between span direction and patch normal.
        // When it is large against the remaining bend the span passes straight through, so one
        // solve is enough. With wc = ws = 0.1 the bound is d * d > 0.4, or |d| above about 0.63.
        if (d * d > 2.0 * (wc + ws)) {
            pbxSingleIteration(c, job, s, status);
            return *status != 0 ? 0 : atLimit;
        }
        // The pair runs close to tangent, where several meetings are possible, so it is split
        // until both pieces are very flat and then solved from several starts.
        if (wc < 0.01 && ws < 0.01) {
            pbxLeafIteration(c, job, s, status);
            return *status != 0 ? 0 : atLimit;
        }
    }
    // No further splits are allowed, so both kinds of iteration are tried on what is left.
    if (depth >= AG_XPB_DEPTH) {
        pbxSingleIteration(c, job, s, status);
        if (*status == 0)
            pbxLeafIteration(c, job, s, status);
        return *status != 0 ? 0 : 1;
    }
    const double lc = cap->radius, ls = cake->thick;
    // Votes for splitting the side that is much more bent or much thicker. With wc = 0.9, ws = 0.1
    // and equal thickness the span gets one vote and the patch none, so only the span is split,
    // giving 2 pairs. Equal votes, including none, split both and give 8.
    const int spanVotes = (wc > 8.0 * ws ? 1 : 0) + (lc > 8.0 * ls ? 1 : 0);
    const int patchVotes = (ws > 8.0 * wc ? 1 : 0) + (ls > 8.0 * lc ? 1 : 0);
    ag_ss_tr* cs[2] = {c, nullptr};
    ag_sp2_tr* ss[4] = {s, nullptr, nullptr, nullptr};
    int nc = 1, ns = 1;
    if (spanVotes >= patchVotes) {
        int err = 0;
        ag_ss_tr_spl(c, ag_Bez_ply(job->ply), &err);
        if (err != 0 || !c->child[0] || !c->child[1]) {
            *status = err != 0 ? err : 1;
            return 0;
        }
        cs[0] = c->child[0];
        cs[1] = c->child[1];
        nc = 2;
    }
    if (patchVotes >= spanVotes) {
        if (ag_sp2_spl(s, ag_Bez_biply(job->biply)) != 0 || !s->child[0]) {
            *status = 1;
            return 0;
        }
        for (int i = 0; i < 4; ++i)
            ss[i] = s->child[i];
        ns = 4;
    }
    for (int i = 0; i < nc; ++i)
        for (int j = 0; j < ns; ++j) {
            const int answer = ag_x_pbx_tr(cs[i], job, ss[j], depth + 1, status);
            if (*status != 0)
                return 0;
            if (answer != 0)
                return answer;
        }
    return atLimit;
}

void ag_x_pbx_leaf_it(ag_ss_tr* c, ag_xpb_hdr* job, ag_sp2_tr* s)
{
    int status = 0;
    pbxLeafIteration(c, job, s, &status);
}

namespace {

void pbxLeafIteration(ag_ss_tr* c, ag_xpb_hdr* job, ag_sp2_tr* s, int* status)
{
    ag_spline* C = ag_pow_ply(job->ply);
    ag_surface* S = ag_pow_biply(job->biply);
    if (!C || !S)
        return;
    ++ag__x_pbx_leaf_pairs;
    const double w = 2.0 * AG_tol_dist, a = 10.0 * AG_tol_knot;
    // The iterations may roam in the wider ranges tB, uB and vB, but a result is accepted only
    // inside the narrower tA, uA and vA, so that a root well inside a neighbour is left to that
    // neighbour.
    const double tB[2] = {c->t0 - w, c->t1 + w}, uB[2] = {s->umin - w, s->umax + w}, vB[2] = {s->vmin - w, s->vmax + w};
    const double tA[2] = {c->t0 - a, c->t1 + a}, uA[2] = {s->umin - a, s->umax + a}, vA[2] = {s->vmin - a, s->vmax + a};
    // Starts from the middle and from both ends of the pair, since a near-tangent span may meet
    // the patch more than once. Starts that reach the same root are merged by ag_pbx_add.
    for (const double f : {0.5, 0.0, 1.0}) {
        double t, u, v, P[3];
        ag_nodepair_tuv(c, s, f, &t, &u, &v);
        // The extremum iteration is tried from the middle start alone; the end starts go straight
        // to the intersection solve.
        bool found = f == 0.5 && ag_ext_crv_srf_it(C, S, job->eps, 10, tB, uB, vB, &t, &u, &v, P) == 1;
        if (!found) {
            // The run before may have changed t, u and v, so the start is computed again.
            ag_nodepair_tuv(c, s, f, &t, &u, &v);
            found = ag_x_sp_sp2_it(C, S, job->eps, 10, tB, uB, vB, &t, &u, &v, P) == 1;
        }
        if (!found) {
            t = 0.5 * (c->t0 + c->t1);
            u = 0.5 * (s->umin + s->umax);
            v = 0.5 * (s->vmin + s->vmax);
            found = ag_x_sp_sp2_it(C, S, job->eps, 10, tB, uB, vB, &t, &u, &v, P) == 1;
        }
        if (found && t >= tA[0] && t <= tA[1] && u >= uA[0] && u <= uA[1] && v >= vA[0] && v <= vA[1]) {
            pbxAddOrFree(ag_bld_csxd_pb(job->ply, job->biply, t, u, v), job, status);
            if (*status != 0)
                return;
        }
    }
}

} // namespace
