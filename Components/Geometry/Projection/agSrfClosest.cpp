// The closest point of a surface: patch loop, patch solver, grid start, alternating projection and
// the local entries.

#include "Projection/agSrfClosest.h"

#include "Intersection/agSrfDist.h"
#include "Projection/agClosest.h"
#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <cmath>
#include <cstddef>

namespace {

ag_ob* srfClsOb(ag_surface* srf) { return reinterpret_cast<ag_ob*>(srf); }

double* srfClsKnot(const ag_snode* p, bool u) { return u ? p->u : p->v; }
ag_snode* srfClsNext(const ag_snode* p, bool u) { return u ? p->unext : p->vnext; }

// The last node of the run of p's knot (the start of the non-empty span at that knot).
ag_snode* srfClsRunLast(ag_snode* p, bool u)
{
    while (srfClsNext(p, u) && srfClsKnot(srfClsNext(p, u), u) == srfClsKnot(p, u))
        p = srfClsNext(p, u);
    return p;
}

// The node after p's run (the end of the span that starts at p); null when the grid ends.
ag_snode* srfClsSpanEnd(ag_snode* p, bool u)
{
    ag_snode* end = srfClsNext(p, u);
    while (end && srfClsKnot(end, u) == srfClsKnot(p, u))
        end = srfClsNext(end, u);
    return end;
}

// Steps from node0 to the start of each non-empty span along u (or v), at most capacity of them;
// the number of spans.
int srfClsSpanSteps(const ag_surface* srf, bool u, int* steps, int capacity)
{
    int count = 0, step = 0;
    ag_snode* p = srf->node0;
    const double* last = srfClsKnot(srf->noden, u);
    while (p && srfClsKnot(p, u) != last) {
        ag_snode* start = p;
        while (srfClsNext(start, u) && srfClsKnot(srfClsNext(start, u), u) == srfClsKnot(p, u)) {
            start = srfClsNext(start, u);
            ++step;
        }
        ag_snode* end = srfClsNext(start, u);
        if (!end || !srfClsKnot(end, u))
            break;
        if (steps && count < capacity)
            steps[count] = step;
        ++count;
        p = end;
        ++step;
    }
    return count;
}

// The knot domain of the surface and the knots next to its ends, per direction.
bool srfClsDomain(const ag_surface* srf, double* lo, double* hi)
{
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u || !srf->noden->v)
        return false;
    lo[0] = *srf->node0->u;
    lo[1] = *srf->node0->v;
    hi[0] = *srf->noden->u;
    hi[1] = *srf->noden->v;
    return true;
}

// The patch domain [ua, ub] x [va, vb] of the patch at node.
bool srfClsPatchDomain(ag_snode* node, double* lo, double* hi)
{
    ag_snode* uEnd = srfClsSpanEnd(node, true);
    ag_snode* vEnd = srfClsSpanEnd(node, false);
    if (!uEnd || !vEnd || !uEnd->u || !vEnd->v)
        return false;
    lo[0] = *node->u;
    lo[1] = *node->v;
    hi[0] = *uEnd->u;
    hi[1] = *vEnd->v;
    return true;
}

// The point of X closest to the given iso-curve of a power-basis patch: the curve's parameter and
// the squared distance.
bool srfClsIsoFoot(ag_spline* iso, const double* X, double* t, double* d2)
{
    if (!iso || !ag_cls_pt_pow(iso, X, t))
        return false;
    double P[3], D[3];
    ag_cpoint entries[2];
    if (ag_eval_pow(*t, 0, iso, ag_set_cp1(&entries[0], &entries[1], P, D)) < 0)
        return false;
    *d2 = ag_v_dist2(P, X, 3);
    return true;
}

// An iteration record of the caller's buffers, linked over its own grid entries.
struct SrfClsFoot {
    double uv[2];
    double P[3], Pu[3], Pv[3], N[3];
    ag_spoint spt[3];
    double lo[2], hi[2];
    ag_mmbox box;
    ag_srfdata sd;
    void init(ag_surface* srf, double u, double v)
    {
        uv[0] = u;
        uv[1] = v;
        box.min = lo;
        box.max = hi;
        ag_set_srfdat(srf, uv, P, Pu, Pv, N, ag_set_sp1(&spt[0], &spt[1], &spt[2], P, Pu, Pv), &box, &sd);
    }
};

} // namespace

long ag__cls_srf_patches = 0;

int ag_cls_srf(ag_surface* srf, ag_cls_srf_fn solver, void* data, const double* X, double* uv, double* best, int* err)
{
    if (err)
        *err = 0;
    if (!srf || !solver || !X || !uv || !best || !srf->node0 || !srf->noden || srf->dim != 3)
        return 0;
    bool bound = *best > -1.0;
    const int nu = srfClsSpanSteps(srf, true, nullptr, 0);
    const int nv = srfClsSpanSteps(srf, false, nullptr, 0);
    const int count = nu * nv;
    if (count <= 0)
        return bound ? 1 : 0;
    // The patch arrays: on the stack up to AG_CLS_SRF_STACK_PATCHES, else from ag_al_mem.
    ag_snode* stackNodes[AG_CLS_SRF_STACK_PATCHES];
    double stackD2[AG_CLS_SRF_STACK_PATCHES];
    int stackIndex[AG_CLS_SRF_STACK_PATCHES];
    const std::size_t steps = static_cast<std::size_t>(nu + nv);
    const std::size_t bytes = static_cast<std::size_t>(count) * (sizeof(ag_snode*) + sizeof(double) + sizeof(int)) +
                              steps * sizeof(int);
    void* heap = nullptr;
    ag_snode** nodes = stackNodes;
    double* d2 = stackD2;
    int* index = stackIndex;
    int stackSteps[2 * AG_CLS_SRF_STACK_PATCHES + 2];
    int* uSteps = stackSteps;
    if (count > AG_CLS_SRF_STACK_PATCHES || steps > sizeof stackSteps / sizeof stackSteps[0]) {
        heap = ag_al_mem(bytes);
        if (!heap)
            return bound ? 1 : 0;
        nodes = static_cast<ag_snode**>(heap);
        d2 = reinterpret_cast<double*>(nodes + count);
        index = reinterpret_cast<int*>(d2 + count);
        uSteps = index + count;
    }
    int* vSteps = uSteps + nu;
    srfClsSpanSteps(srf, true, uSteps, nu);
    srfClsSpanSteps(srf, false, vSteps, nv);
    // The patch boxes go into one box on the stack.
    double boxMin[3], boxMax[3];
    ag_mmbox boxRecord{boxMin, boxMax};
    ag_mmbox* box = &boxRecord;
    ag_surface* patch = ag_get_bi_Bez(srf->mu, srf->mv, srf->ratu, srf->ratv, srf->dim);
    ag_snode* won = nullptr;
    int n = 0;
    if (box && patch) {
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                ag_snode* node = ag_srf_step(srf->node0, uSteps[i], vSteps[j]);
                if (!node)
                    continue;
                srf->node = node;
                nodes[n] = node;
                d2[n] = ag_box_spsp(srf, box) ? ag_box_Vld2(box, X, 3) : 0.0;
                ++n;
            }
        ag_heap_sort_dk(d2, index, n);
        for (int k = 0; k < n; ++k) {
            const int at = index[k];
            if (bound && d2[at] > *best)
                break;
            srf->node = nodes[at];
            int status = 0;
            if (!ag_srf_sp_to_Bez(srf, patch, &status)) {
                if (err && status)
                    *err = status;
                continue;
            }
            // The Bezier's own box is tighter than the patch's.
            if (bound) {
                ag_mmbox* own = ag_box(srfClsOb(patch));
                if (own && ag_box_Vld2(own, X, 3) > *best)
                    continue;
            }
            double st[2] = {0.0, 0.0}, dist2 = 0.0;
            double lo[2], hi[2];
            if (!srfClsPatchDomain(nodes[at], lo, hi))
                continue;
            ++ag__cls_srf_patches;
            if (solver(patch, data, X, st, &dist2) && (!bound || dist2 < *best)) {
                uv[0] = lo[0] + st[0] * (hi[0] - lo[0]);
                uv[1] = lo[1] + st[1] * (hi[1] - lo[1]);
                *best = dist2;
                bound = true;
                won = nodes[at];
            }
        }
    }
    if (heap)
        ag_dal_mem(&heap, bytes);
    ag_ret_bi_Bez(&patch);
    if (won)
        srf->node = won;
    return bound ? 1 : 0;
}

int ag_cls_pt_Bezs(ag_surface* patch, void*, const double* X, double* st, double* d2)
{
    // A patch that cannot be copied or has no knots gives no point.
    double lo[2], hi[2];
    ag_surface* pow = ag_get_bi_Bez(patch->mu, patch->mv, patch->ratu, patch->ratv, patch->dim);
    if (!pow || !ag_srf_copy(patch, pow) || !srfClsDomain(patch, lo, hi)) {
        ag_ret_bi_Bez(&pow);
        return 0;
    }
    ag_srf_Bez_to_pow(pow);
    pow->stype = AG_POWER01;
    const bool prc = ag_q_srf_prc(patch) != 0;
    st[0] = st[1] = 0.5;
    *d2 = 1e300;
    ag_dm_pows_pt_grd(pow, X, prc ? 3 : patch->mu, prc ? 3 : patch->mv, st, d2);
    // The grid's point polished on the Bezier patch within its domain.
    SrfClsFoot foot;
    foot.init(patch, lo[0] + st[0] * (hi[0] - lo[0]), lo[1] + st[1] * (hi[1] - lo[1]));
    foot.lo[0] = lo[0];
    foot.lo[1] = lo[1];
    foot.hi[0] = hi[0];
    foot.hi[1] = hi[1];
    double Q[3];
    const int steps = ag_d_pt_srf_it(X, &foot.sd, Q, -AG_tol_dist);
    if (steps <= 0) {
        // A failed iteration leaves uv wherever it stopped (often clamped onto a side, far from
        // the grid's point): the alternating projection starts from the grid's point instead, and
        // as it never moves away from X it ends no farther than that point.
        ag_dm_pows_pt_it(pow, X, AG_tol_dist, 16, st, d2);
    } else {
        const double grid[3] = {st[0], st[1], *d2};
        st[0] = hi[0] > lo[0] ? (foot.uv[0] - lo[0]) / (hi[0] - lo[0]) : 0.0;
        st[1] = hi[1] > lo[1] ? (foot.uv[1] - lo[1]) / (hi[1] - lo[1]) : 0.0;
        *d2 = ag_v_dist2(X, Q, 3);
        // An iteration that ran off to a farther foot does not replace the grid's point.
        if (*d2 > grid[2]) {
            st[0] = grid[0];
            st[1] = grid[1];
            *d2 = grid[2];
        }
    }
    ag_ret_bi_Bez(&pow);
    return 1;
}

void ag_dm_pows_pt_grd(ag_surface* pow, const double* X, int nu, int nv, double* st, double* d2)
{
    if (!pow || !X || !st || !d2)
        return;
    // One iso-curve record per direction (their degrees differ).
    ag_spline* iso[2] = {nullptr, nullptr};
    bool have = false;
    for (int direction = 0; direction < 2; ++direction) {
        const int count = direction == 0 ? nu : nv;
        for (int i = 0; i < count; ++i) {
            const double s = i == 0 ? 0.0 : (i == count - 1 ? 1.0 : static_cast<double>(i) / (count - 1));
            ag_spline*& curve = iso[direction];
            curve = direction == 0 ? ag_bs_pow_u(s, pow, curve) : ag_bs_pow_v(s, pow, curve);
            double t = 0.0, d = 0.0;
            if (!srfClsIsoFoot(curve, X, &t, &d))
                continue;
            if (!have || d < *d2) {
                have = true;
                *d2 = d;
                st[0] = direction == 0 ? s : t;
                st[1] = direction == 0 ? t : s;
            }
        }
    }
    for (ag_spline*& curve : iso)
        if (curve)
            ag_Bez_ret(&curve);
}

int ag_dm_pows_pt_it(ag_surface* pow, const double* X, double tol, int maxit, double* uv, double* d2)
{
    if (!pow || !X || !uv || !d2)
        return 0;
    const double stop = 0.25 * tol * tol;
    const bool changed = pow->stype != AG_POWER01;
    double w[2] = {uv[0], uv[1]};
    if (changed) {
        ag_uv_to_uv01(w, pow, uv);
        pow->stype = AG_POWER01;
    }
    double P[3], Pn[3], D1[3], D2[3];
    ag_spoint g[3];
    ag_spoint* spt = ag_set_sp1(&g[0], &g[1], &g[2], P, D1, D2);
    bool stopped = false;
    ag_eval_bipow(w[0], w[1], 0, 0, pow, spt);
    {
        ag_spline* along[2] = {nullptr, nullptr};
        spt = ag_set_sp1(&g[0], &g[1], &g[2], Pn, D1, D2);
        for (int pass = 0; pass < maxit; ++pass) {
            double d = 0.0;
            along[0] = ag_bs_pow_u(w[0], pow, along[0]);
            if (!srfClsIsoFoot(along[0], X, &w[1], &d))
                break;
            along[1] = ag_bs_pow_v(w[1], pow, along[1]);
            if (!srfClsIsoFoot(along[1], X, &w[0], &d))
                break;
            ag_eval_bipow(w[0], w[1], 0, 0, pow, spt);
            const bool settled = ag_v_dist2(Pn, P, 3) <= stop;
            ag_V_copy(Pn, P, 3);
            if (settled) {
                stopped = true;
                break;
            }
        }
        for (ag_spline*& curve : along)
            if (curve)
                ag_Bez_ret(&curve);
    }
    *d2 = ag_v_dist2(X, P, 3);
    if (changed) {
        ag_uv01_to_uv(w, pow, uv);
        pow->stype = AG_POWER;
    } else {
        uv[0] = w[0];
        uv[1] = w[1];
    }
    return stopped ? 1 : 0;
}

int ag_cls_pt_srf(ag_surface* srf, const double* X, double* uv, int* err)
{
    if (err)
        *err = 0;
    double best = -2.0;
    if (!ag_cls_srf(srf, &ag_cls_pt_Bezs, nullptr, X, uv, &best, err))
        return 0;
    // Polish on the whole surface; kept only when strictly closer.
    SrfClsFoot foot;
    foot.init(srf, uv[0], uv[1]);
    srfClsDomain(srf, foot.lo, foot.hi);
    double Q[3], P[3];
    if (ag_d_pt_srf_it(X, &foot.sd, Q, -1.0) > 0 && ag_eval2_0(uv[0], uv[1], srfClsOb(srf), P) >= 0) {
        double QpP[3], twoXmQP[3], diff[3];
        ag_V_ApB(Q, P, QpP, 3);
        ag_V_aAmB(2.0, X, QpP, twoXmQP, 3);
        ag_V_AmB(Q, P, diff, 3);
        if (ag_v_dot(diff, twoXmQP, 3) > 0.0) {
            uv[0] = foot.uv[0];
            uv[1] = foot.uv[1];
        }
    }
    // Snap onto the domain's ends within a fraction of the end spans.
    double d[4];
    if (ag_domain(srfClsOb(srf), d) == 0) {
        for (int k = 0; k < 2; ++k) {
            const bool u = k == 0;
            ag_snode* first = srfClsRunLast(srf->node0, u);
            ag_snode* after = srfClsSpanEnd(first, u);
            // The knot before noden's: the start of the last span along node0's row or column.
            ag_snode* p = first;
            double before = *srfClsKnot(first, u);
            while (p && srfClsKnot(p, u) != srfClsKnot(srf->noden, u)) {
                before = *srfClsKnot(p, u);
                p = srfClsSpanEnd(p, u);
                if (p)
                    p = srfClsRunLast(p, u);
            }
            const double lo = d[k], hi = d[k + 2];
            const double next = after ? *srfClsKnot(after, u) : hi;
            if (uv[k] < lo + AG_tol_mach10 * (next - lo))
                uv[k] = lo;
            else if (uv[k] > hi - AG_tol_mach10 * (hi - before))
                uv[k] = hi;
        }
    }
    return 1;
}

int ag_cls_pt_srf_pbox(ag_surface* srf, const double* X, double* u, double* v, const double* uvmin,
                       const double* uvmax, double* Q, double tol)
{
    if (!srf || !X || !u || !v || !Q)
        return 0;
    SrfClsFoot foot;
    foot.init(srf, *u, *v);
    if (uvmin && uvmax) {
        foot.lo[0] = uvmin[0];
        foot.lo[1] = uvmin[1];
        foot.hi[0] = uvmax[0];
        foot.hi[1] = uvmax[1];
    } else if (!srfClsDomain(srf, foot.lo, foot.hi)) {
        return 0;
    }
    const int steps = ag_d_pt_srf_it(X, &foot.sd, Q, tol);
    *u = foot.uv[0];
    *v = foot.uv[1];
    return steps > 0 ? 1 : 0;
}

int ag_cls_pt_srf_uv(ag_surface* srf, const double* X, double* u, double* v, double* Q, double tol)
{
    return ag_cls_pt_srf_pbox(srf, X, u, v, nullptr, nullptr, Q, tol);
}

double ag_dm_pt_srf_uv(ag_surface* srf, const double* X, double* S, double* u, double* v, double tol, int* err)
{
    int code = 0;
    double distance = 0.0;
    double Q[3], N[3], own[3];
    double* point = S ? S : own;
    if (!ag_cls_pt_srf_uv(srf, X, u, v, Q, tol)) {
        code = 1;
    } else {
        const int normal = ag_eval2_0normal(*u, *v, srfClsOb(srf), 1, point, N);
        if (normal == 0 || normal == 1) {
            distance = ag_v_difdot(X, point, N, 3);
            code = normal == 1 ? 3 : 0;
        } else {
            code = 2;
        }
    }
    if (err)
        *err = code;
    return distance;
}

double ag_pt_to_srf_error(const double* X, ag_surface* srf, const double* uv, double* S, double* N)
{
    double ownS[3], ownN[3];
    double* P = S ? S : ownS;
    double* normal = N ? N : ownN;
    const int result = ag_eval2_0normal(uv[0], uv[1], srfClsOb(srf), 1, P, normal);
    if (result < 0)
        return 1e300;
    double D[3];
    ag_V_AmB(X, P, D, 3);
    if (result == 1)
        return ag_v_len(D, 3);
    double cross[3];
    ag_V_AxB(D, normal, cross);
    return ag_v_len(cross, 3);
}
