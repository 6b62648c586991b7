/*
 * Decides whether a point lies on a spline surface within eps, and at which parameters, one
 * bi-Bezier patch at a time. The whole-surface entry rejects by bounding box, then walks the
 * non-empty knot spans with srf->node as the current patch and wraps each in a temporary patch
 * record. Inside a patch, a tree of bounding cakes is descended until one is flat enough to start
 * a Newton projection; when edge records are supplied, their parameters give the start instead. If
 * no patch claims the point, the closest point of the whole surface decides.
 */
#include "Projection/agSrfPatchOn.h"

#include "Intersection/agCakes.h"
#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "Projection/agSrfClosest.h"
#include "agVector.h"

#include <cmath>

namespace {

// A patch's parameter rectangle. Results found in it are handed back as surface parameters without
// conversion.
struct patchOnRange {
    double umin, umax, vmin, vmax;
};

bool patchOnDomain(const ag_surface* Bez, patchOnRange* r)
{
    return ag__srf_domain(Bez, &r->umin, &r->umax, &r->vmin, &r->vmax);
}

// The parameter a point-on-curve record gives along its edge.
double patchOnEdgeParameter(const ag_pocd& record) { return record.foot_on ? record.foot_t : record.end_t; }

// The cake search below node: 1 found, 0 not, -1 too deep.
int patchOnSearch(const double* P, ag_biply* patch, ag_sp2_tr* node, int depth, double eps, ag_posd* data,
                  int* status)
{
    // The -1 is non-zero, so it also ends the loops over siblings in the callers instead of
    // letting them try the next child.
    if (depth >= AG_PT_ON_SPLY_DEPTH)
        return -1;
    const ag_cake* cake = node->cake;
    if (!cake || !ag_q_pt_on_cake(cake, P, eps, nullptr))
        return 0;
    if (cake->flat < 0.1) {
        double st[2] = {0.0, 0.0};
        ag_d2_prl_pt(cake->corner, cake->e1, cake->e2, cake->n, cake->w1, cake->w2, P, st);
        // The position across the flat cake becomes the same fraction of the node's range: w1 = 2,
        // st[0] = 0.5 and a u range of 0.25 to 0.5 give fu = 0.25 and u = 0.3125. A cake without
        // width starts from the middle.
        const double fu = cake->w1 > 0.0 ? st[0] / cake->w1 : 0.5;
        const double fv = cake->w2 > 0.0 ? st[1] / cake->w2 : 0.5;
        const double u = node->umin + (node->umax - node->umin) * fu;
        const double v = node->vmin + (node->vmax - node->vmin) * fv;
        return ag_pt_on_sply_it(P, patch, u, v, data) == 1 ? 1 : 0;
    }
    if (ag_sp2_spl(node, ag_Bez_biply(patch)) != 0 || !node->child[0]) {
        *status = 1;
        return 0;
    }
    // Each child is held for the whole search. The loop that drops these references sits after the
    // search loop and runs on both of its breaks too, so the counts balance.
    for (ag_sp2_tr* child : node->child)
        ++child->refs;
    int answer = 0;
    for (ag_sp2_tr* child : node->child) {
        const int found = patchOnSearch(P, patch, child, depth + 1, eps, data, status);
        // An error outranks any answer, so it is tested before found.
        if (*status != 0) {
            answer = 0;
            break;
        }
        if (found != 0) {
            answer = found;
            break;
        }
    }
    for (ag_sp2_tr* child : node->child) {
        --child->refs;
        // The release takes the address of a pointer, so it gets a local one and the node's own
        // child entry is not exposed to change.
        ag_sp2_tr* held = child;
        ag_db_sp2_tr(&held); // a child keeps its parent: it goes with the tree
    }
    return answer;
}

} // namespace

// Newton iteration on the power-basis copy. Gives 1 for a converged normal foot, 2 for a foot
// reached when the steps ran out, 0 when the last step was trimmed to the patch or moved one
// parameter only, and -1 when there is no usable system or the result is no foot.
int ag_pt_on_sply_it(const double* P, ag_biply* patch, double u, double v, ag_posd* data)
{
    ag_surface* pow = ag_pow_biply(patch);
    ag_surface* Bez = ag_Bez_biply(patch);
    patchOnRange r{};
    if (!pow || !Bez || !patchOnDomain(Bez, &r))
        return -1;
    ag_spts2 grid{};
    ag_spoint* g = ag_init_spts2(&grid);
    double D[3] = {0.0, 0.0, 0.0};
    // Larger than four times any small first step, so at least two iterations run before
    // convergence can be declared.
    double previous = 100000.0;
    bool converged = false, full = false, trimmed = false;
    for (int i = 0; i < AG_PT_ON_SPLY_STEPS; ++i) {
        ag_eval_bipow(u, v, 2, 2, pow, g);
        ag_V_AmB(grid.P, P, D, 3);
        const double g1 = ag_v_dot(grid.Pu, D, 3), g2 = ag_v_dot(grid.Pv, D, 3);
        const double h11 = ag_v_dot(grid.Pu, grid.Pu, 3) + ag_v_dot(grid.Puu, D, 3);
        const double h12 = ag_v_dot(grid.Pu, grid.Pv, 3) + ag_v_dot(grid.Puv, D, 3);
        const double h22 = ag_v_dot(grid.Pv, grid.Pv, 3) + ag_v_dot(grid.Pvv, D, 3);
        double x[2] = {0.0, 0.0};
        double nu = u, nv = v;
        int tu = 0, tv = 0;
        if (ag_slv_2x2(x, h11, h12, -g1, h12, h22, -g2)) {
            nu += x[0];
            nv += x[1];
            tu = ag_fn_rtrim(&nu, r.umin, r.umax);
            tv = ag_fn_rtrim(&nv, r.vmin, r.vmax);
            // Describes the last step only: an iteration that ends with a one-parameter step at a
            // pole is not accepted as a foot.
            full = true;
        } else if (Bez->poleu != 0 && h11 != 0.0) {
            nu += -g1 / h11;
            tu = ag_fn_rtrim(&nu, r.umin, r.umax);
            full = false;
        } else if (Bez->polev != 0 && h22 != 0.0) {
            nv += -g2 / h22;
            tv = ag_fn_rtrim(&nv, r.vmin, r.vmax);
            full = false;
        } else {
            return -1;
        }
        const double step = std::fabs(nu - u) + std::fabs(nv - v);
        u = nu;
        v = nv;
        trimmed = tu != 0 || tv != 0;
        const double norms = ag_v_len1(grid.Pu, 3) + ag_v_len1(grid.Pv, 3);
        // Turns the distance tolerance into a parameter one: tangents whose norms sum to 10 give a
        // tenth of AG_tol_dist. With both tangents zero, a step of any finite size passes.
        const double tolp = norms > 0.0 ? AG_tol_dist / norms : HUGE_VAL;
        if (step < tolp && !(4.0 * step < previous)) {
            converged = true;
            break;
        }
        previous = step;
    }
    // uv is stored even when the answer is 0, but pt and dist are set further down, so callers may
    // read them only after a positive result.
    data->uv[0] = u;
    data->uv[1] = v;
    if (!full || trimmed)
        return 0;
    ag_spts1 first{};
    ag_spoint* f = ag_init_spts1(&first);
    Bez->node = Bez->node0;
    ag_eval_spsp(u, v, 1, 1, Bez, f);
    ag_V_copy(first.P, data->pt, 3);
    double N[3];
    ag_V_AxB(first.Pu, first.Pv, N);
    const double d2 = ag_v_dist2(first.P, P, 3);
    // D points from P to the surface, so dist is negative when P lies on the side N points to: the
    // plane z = 0 with N = (0, 0, 1) and P = (0, 0, 2) gives dn = -2 and dist = -2.
    const double dn = ag_v_dot(D, N, 3);
    data->dist = dn < 0.0 ? -std::sqrt(d2) : std::sqrt(d2);
    // (D . N)^2 reaches |D|^2 |N|^2 only when the two are parallel, which is the test for a foot;
    // the tolerance admits points practically on the surface, where D has no clear direction.
    if (dn * dn + AG_tol_dist2 > d2 * ag_v_len2(N, 3))
        return converged ? 1 : 2;
    return -1;
}

// The edges run e0 at vmin, e1 at umax, e2 at vmax, e3 at umin. A supplied record counts as a hit
// by itself: the answer is then 1 even if the projection fails, and srf_on tells whether that
// succeeded within eps.
int ag_pt_on_sply_ge(const double* P, ag_biply* patch, double eps, const ag_pocd* e0, const ag_pocd* e1,
                     const ag_pocd* e2, const ag_pocd* e3, ag_posd* data, int* status)
{
    int localStatus = 0;
    if (!status)
        status = &localStatus;
    *status = 0;
    if (!data)
        return 0;
    data->srf_on = 0;
    data->ubnd_on = 0;
    data->vbnd_on = 0;
    ag_surface* Bez = ag_Bez_biply(patch);
    patchOnRange r{};
    if (!P || !Bez || !patchOnDomain(Bez, &r)) {
        *status = 1;
        return 0;
    }
    // The later record of a kind replaces an earlier one.
    if (e0) {
        data->vbnd_on = 1;
        data->vbnd_v = r.vmin;
        data->vbnd_rec = *e0;
    }
    if (e1) {
        data->ubnd_on = 1;
        data->ubnd_u = r.umax;
        data->ubnd_rec = *e1;
    }
    if (e2) {
        data->vbnd_on = 1;
        data->vbnd_v = r.vmax;
        data->vbnd_rec = *e2;
    }
    if (e3) {
        data->ubnd_on = 1;
        data->ubnd_u = r.umin;
        data->ubnd_rec = *e3;
    }
    if (!data->ubnd_on && !data->vbnd_on) {
        ag_surface* Bezh = ag_Bezh_biply(patch);
        const ag_mmbox* box = Bezh ? ag_box(reinterpret_cast<ag_ob*>(Bezh)) : nullptr;
        if (!box || !ag_box_pt_eps2(box, P, eps * eps, 3))
            return 0;
        // With keep at zero the tree is not retained by the patch, so it must be released here
        // once the search is over.
        const bool handed = patch->keep == 0;
        ag_sp2_tr* root = ag_tree_biply(patch, status);
        if (!root) {
            if (*status == 0)
                *status = 1;
            return 0;
        }
        const int found = patchOnSearch(P, patch, root, 0, eps, data, status);
        if (handed)
            ag_db_sp2_tr(&root);
        if (*status != 0)
            return 0;
        if (found == 1)
            data->srf_on = std::fabs(data->dist) <= eps ? 1 : 0;
    } else {
        double u = 0.0, v = 0.0;
        if (data->ubnd_on && data->vbnd_on) {
            // Near a corner both edges offer an estimate of each parameter and the mean is used:
            // ubnd_u = 1 and 0.98 along the constant-v edge give u = 0.99.
            u = 0.5 * (data->ubnd_u + patchOnEdgeParameter(data->vbnd_rec));
            v = 0.5 * (data->vbnd_v + patchOnEdgeParameter(data->ubnd_rec));
        } else if (data->ubnd_on) {
            u = data->ubnd_u;
            v = patchOnEdgeParameter(data->ubnd_rec);
        } else {
            u = patchOnEdgeParameter(data->vbnd_rec);
            v = data->vbnd_v;
        }
        data->uv[0] = u;
        data->uv[1] = v;
        // Accepts 2 as well as 1, so a foot that ran out of steps still counts here, while the
        // cake search insists on 1.
        if (ag_pt_on_sply_it(P, patch, u, v, data) > 0)
            data->srf_on = std::fabs(data->dist) <= eps ? 1 : 0;
    }
    return data->ubnd_on || data->vbnd_on || data->srf_on ? 1 : 0;
}

int ag_pt_on_sply(const double* P, ag_biply* patch, double eps, ag_posd* data, int* status)
{
    return ag_pt_on_sply_ge(P, patch, eps, nullptr, nullptr, nullptr, nullptr, data, status);
}

namespace {

ag_snode* patchOnNext(const ag_snode* p, bool u) { return u ? p->unext : p->vnext; }
const double* patchOnKnot(const ag_snode* p, bool u) { return u ? p->u : p->v; }

// The last node of p's knot run: where the non-empty span at that knot starts.
ag_snode* patchOnRunLast(ag_snode* p, bool u)
{
    // Knots are compared by address, not value: a run is made of nodes that share one knot
    // pointer.
    while (patchOnNext(p, u) && patchOnKnot(patchOnNext(p, u), u) == patchOnKnot(p, u))
        p = patchOnNext(p, u);
    return p;
}

// The node after p's knot run; null when the grid ends.
ag_snode* patchOnSpanEnd(ag_snode* p, bool u)
{
    ag_snode* end = patchOnNext(p, u);
    while (end && patchOnKnot(end, u) == patchOnKnot(p, u))
        end = patchOnNext(end, u);
    return end;
}

// 1 on, 0 not, -1 failure, for the patch at srf->node.
int patchOnOnePatch(ag_surface* srf, const double* P, double eps, double* uv)
{
    ag_surface* Bez = ag_get_bi_Bez(srf->mu, srf->mv, srf->ratu, srf->ratv, srf->dim);
    int err = 0;
    if (!Bez || !ag_srf_sp_to_Bez(srf, Bez, &err)) {
        ag_ret_bi_Bez(&Bez);
        return err == 0 ? 0 : -1; // a patch of no length holds nothing
    }
    ag_biply* record = ag_bld_biply();
    if (!record) {
        ag_ret_bi_Bez(&Bez);
        return -1;
    }
    (Bez->ratu < 0 || Bez->ratv < 0 ? record->Bezh : record->Bez) = Bez;
    // The record now holds the patch, so releasing the record replaces the separate patch release
    // of the earlier exits.
    ag_posd data{};
    int status = 0;
    const int on = ag_pt_on_sply(P, record, eps, &data, &status);
    ag_db_biply(&record);
    if (status != 0)
        return -1;
    if (on && data.srf_on) {
        uv[0] = data.uv[0];
        uv[1] = data.uv[1];
        return 1;
    }
    return 0;
}

} // namespace

int ag_pt_on_srf_sply(ag_surface* srf, const double* P, double eps, double* uv)
{
    if (!srf || !P || !uv || srf->dim != 3 || !srf->node0 || !srf->noden)
        return -1;
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(srf));
    if (!box)
        return -1;
    if (!ag_box_pt_eps2(box, P, eps * eps, 3))
        return 0;
    // The walk selects patches through srf->node and the closest-point search moves it as well, so
    // the caller's node is kept and put back at the end.
    ag_snode* const keep = srf->node;
    int answer = 0;
    const double* uLast = patchOnKnot(srf->noden, true);
    const double* vLast = patchOnKnot(srf->noden, false);
    // No span starts at the last knot, so reaching its address ends each direction. A failure of
    // -1 stops both loops as a hit does, and also skips the closest-point fallback.
    for (ag_snode* row = patchOnRunLast(srf->node0, false); row && answer == 0 && patchOnKnot(row, false) != vLast;) {
        for (ag_snode* p = patchOnRunLast(row, true); p && answer == 0 && patchOnKnot(p, true) != uLast;) {
            srf->node = p;
            answer = patchOnOnePatch(srf, P, eps, uv);
            ag_snode* next = patchOnSpanEnd(p, true);
            p = next ? patchOnRunLast(next, true) : nullptr;
        }
        ag_snode* next = patchOnSpanEnd(row, false);
        row = next ? patchOnRunLast(next, false) : nullptr;
    }
    if (answer == 0) {
        // Knot lines between patches: the closest point of the whole surface decides.
        int err = 0;
        double st[2] = {0.0, 0.0}, S[3];
        if (ag_cls_pt_srf(srf, P, st, &err) && err == 0 && ag_eval_srf_0(st[0], st[1], srf, S) >= 0 &&
            ag_v_dist2(S, P, 3) <= eps * eps) {
            uv[0] = st[0];
            uv[1] = st[1];
            answer = 1;
        }
    }
    srf->node = keep;
    return answer;
}
