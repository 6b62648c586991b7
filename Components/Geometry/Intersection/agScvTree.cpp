/*
 * Builds and splits the box tree of a curve, makes Bezier records for leaves of that tree and of
 * the surface patch tree, and refines a curve and surface pair to a distance extremum. A root from
 * ag_scv_tr_init grows on demand through ag_scv_tr_spl, and the leaves that call reports suit
 * ag_pdat_c_init. ag_nodepair_tuv yields start parameters of the kind ag_ext_crv_srf_it improves.
 * The record makers move the cursor of the shared spline or surface and leave it there, and they
 * zero the leaf's count or nu to mark its box as tightened.
 */
#include "Intersection/agScvTree.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agSolve.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <cmath>
#include <initializer_list>
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"

namespace {

// The span-start node of the span after the next `spans` runs of shared knot pointers from node.
ag_cnode* scvSpanStart(ag_cnode* node, int spans)
{
    for (int i = 0; i < spans && node && node->next; ++i) {
        node = node->next;
        // A multiple knot is told by shared pointers, not equal values. Nodes with knots a, b, b,
        // c and spans = 1 lead from a to the second b, where a span of real length begins.
        while (node->next && node->next->t == node->t)
            node = node->next;
    }
    return node;
}

// A child of parent covering rng (taken over) with an empty box of dim; null when allocation fails
// (rng is freed then).
ag_scv_tr* scvNode(ag_scv_tr* parent, ag_scv_rng* rng, int dim)
{
    auto* node = static_cast<ag_scv_tr*>(ag_al_mem(sizeof(ag_scv_tr)));
    ag_mmbox* box = node ? ag_bld_mmbox(dim) : nullptr;
    if (!box) {
        if (node)
            ag_dal(node, sizeof(ag_scv_tr));
        ag_dal(rng, sizeof(ag_scv_rng));
        return nullptr;
    }
    *node = ag_scv_tr{rng, box, parent, nullptr, nullptr, 0};
    return node;
}

// The range borrows bs and node from the curve; deleting a tree node frees the range record but
// not what it points to.
ag_scv_rng* scvRange(ag_spline* bs, ag_cnode* node, int count, int index)
{
    auto* rng = static_cast<ag_scv_rng*>(ag_al_mem(sizeof(ag_scv_rng)));
    if (rng)
        *rng = ag_scv_rng{bs, node, count, index};
    return rng;
}

// A part of one spline covers its spans.
void scvAsSpans(ag_scv_rng* rng)
{
    // Left as one whole spline, the part would halve into 1 and 0 splines and never get down to
    // spans.
    if (!rng->node && rng->count == 1) {
        rng->node = rng->bs->node0;
        rng->count = ag_n_sp_in_bs(rng->bs);
    }
}

// A span part is boxed by its control points, which can reach well beyond the curve;
// ag_pdat_c_init later swaps in the box of the leaf's Bezier.
void scvFillBox(ag_scv_tr* node, int dim)
{
    const ag_scv_rng* rng = node->rng;
    if (rng->node) {
        const int nodes = ag_n_node_sp(rng->node, rng->count, rng->bs->m);
        const int copy = dim < rng->bs->dim ? dim : rng->bs->dim;
        bool first = true;
        const ag_cnode* p = rng->node;
        for (int i = 0; i < nodes && p; ++i, p = p->next) {
            if (!p->Pw)
                continue;
            // The first control point sets both bounds, so nothing the new box held before can
            // widen the result.
            if (first) {
                for (int j = 0; j < copy; ++j)
                    node->box->min[j] = node->box->max[j] = p->Pw[j];
                first = false;
            } else {
                ag_box_V_join(node->box, p->Pw, node->box, copy);
            }
        }
        return;
    }
    ag_spline* bs = rng->bs;
    for (int i = 0; i < rng->count && bs; ++i, bs = bs->next) {
        const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs));
        if (!box)
            continue;
        if (i == 0)
            ag_box_copy(box, node->box, dim);
        else
            ag_box_box_join(node->box, box, node->box, dim);
    }
}

} // namespace

ag_scv_tr* ag_scv_tr_init(ag_curve* curve)
{
    if (!curve || !curve->bs0)
        return nullptr;
    const int dim = curve->dim;
    // The box is fetched before anything is allocated, so this early return has nothing to free.
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(curve));
    if (!box)
        return nullptr;
    ag_spline* bs0 = curve->bs0;
    ag_scv_rng* rng = curve->nbs < 2 ? scvRange(bs0, bs0->node0, ag_n_sp_in_bs(bs0), 1)
                                     : scvRange(bs0, nullptr, curve->nbs, 1);
    if (!rng)
        return nullptr;
    ag_scv_tr* root = scvNode(nullptr, rng, dim);
    if (root)
        ag_box_copy(box, root->box, dim);
    return root;
}

int ag_scv_tr_spl(ag_scv_tr* node, int* n, ag_scv_tr** parts, int dim)
{
    *n = 0;
    if (!node || !node->rng)
        return -1;
    const ag_scv_rng* rng = node->rng;
    // The test must let 0 through as well as 1, because ag_pdat_c_init zeroes the count of a leaf
    // it has tightened.
    if (rng->node && rng->count <= 1) {
        *n = 1;
        parts[0] = node;
        return 1;
    }
    if (!node->child0) {
        const int b = rng->count;
        // Five splines from index 1 give i = 3: the first child keeps indices 1 to 3, the second
        // starts at index 4 with 2 splines. Span halves stay on the same spline, so their index
        // does not change.
        const int i = (b + 1) / 2;
        ag_scv_rng* first = nullptr;
        ag_scv_rng* second = nullptr;
        if (rng->node) {
            first = scvRange(rng->bs, rng->node, i, rng->index);
            second = scvRange(rng->bs, scvSpanStart(rng->node, i), b - i, rng->index);
        } else {
            ag_spline* bs = rng->bs;
            // A part of whole splines holds at least two, since ag_scv_tr_init and scvAsSpans turn
            // single ones into spans. So i is below b and neither half is empty.
            for (int k = 0; k < i; ++k)
                bs = bs->next;
            first = scvRange(rng->bs, nullptr, i, rng->index);
            second = scvRange(bs, nullptr, b - i, rng->index + i);
            if (first)
                scvAsSpans(first);
            if (second)
                scvAsSpans(second);
        }
        if (!first || !second) {
            if (first)
                ag_dal(first, sizeof(ag_scv_rng));
            if (second)
                ag_dal(second, sizeof(ag_scv_rng));
            return -1;
        }
        // Both calls run before either result is tested, so each range has been taken over or
        // freed by scvNode and must not be freed again below.
        ag_scv_tr* low = scvNode(node, first, dim);
        ag_scv_tr* high = scvNode(node, second, dim);
        if (!low || !high) {
            for (ag_scv_tr* child : {low, high}) {
                if (child) {
                    // ag_scv_tr_del refuses a node that has a parent, so the link is cut first.
                    // The children are not yet attached, which leaves node unsplit and a later
                    // call free to try again.
                    child->parent = nullptr;
                    ag_scv_tr_del(child, dim);
                }
            }
            return -1;
        }
        scvFillBox(low, dim);
        scvFillBox(high, dim);
        node->child0 = low;
        node->child1 = high;
    }
    *n = 2;
    parts[0] = node->child0;
    parts[1] = node->child1;
    return 0;
}

int ag_scv_tr_del(ag_scv_tr* node, int dim)
{
    if (!node || node->parent || node->refs != 0)
        return 0;
    for (ag_scv_tr** child : {&node->child0, &node->child1}) {
        if (*child) {
            (*child)->parent = nullptr;
            // A child whose refs is not 0 stays allocated without a parent; a direct call can
            // delete it once its refs is back to 0.
            ag_scv_tr_del(*child, dim);
            *child = nullptr;
        }
    }
    if (node->rng)
        ag_dal(node->rng, sizeof(ag_scv_rng));
    ag_db_mmbox(&node->box, dim);
    ag_dal(node, sizeof(ag_scv_tr));
    return 1;
}

int ag_pdat_c_init(ag_scv_tr* leaf, ag_ply** ply, int* error)
{
    int localError = 0;
    if (!error)
        error = &localError;
    *error = 0;
    if (!leaf || !leaf->rng || !leaf->rng->bs || !ply) {
        *error = 1;
        return 0;
    }
    ag_scv_rng* rng = leaf->rng;
    ag_spline* bs = rng->bs;
    *ply = ag_bld_ply(bs->dim);
    if (!*ply) {
        *error = 1;
        return 0;
    }
    // The conversion works on the span at the spline's cursor, so the cursor has to be moved
    // before the call.
    bs->node = rng->node;
    ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
    // *ply is already assigned and is not freed here, so the caller is left holding a record
    // without a Bezier.
    if (!Bez) {
        *error = 1;
        return 0;
    }
    Bez->ctype = AG_BEZIER;
    if (Bez->rat < 0)
        (*ply)->hBez = Bez;
    else
        (*ply)->Bez = Bez;
    // The record is complete at this point, so 0 here is no failure; *error tells the two cases
    // apart.
    if (rng->count == 0)
        return 0;
    if (const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(Bez)); box && leaf->box)
        ag_box_copy(box, leaf->box, bs->dim);
    rng->count = 0;
    return 1;
}


void ag_nodepair_tuv(const ag_ss_tr* span, const ag_sp2_tr* patch, double s, double* t, double* u, double* v)
{
    const ag_cap* cap = span->cap;
    const ag_cake* cake = patch->cake;
    const double* P = cap->start;
    const double* D = cap->dir;
    const double L = cap->length;
    const double* O = cake->corner;
    const double a = cake->w1, b = cake->w2;
    double w[3];
    for (int j = 0; j < 3; ++j)
        w[j] = P[j] + s * L * D[j] - O[j];
    // Dotting w = a g e1 + b h e2 with the unit edges gives f = a g + c b h and d = c a g + b h;
    // any offset normal to the patch plane drops out. With c = 0.5, a = b = 1 and f = d = 0.75, k
    // is 0.75 and g = h = 0.5.
    const double c = ag_v_dot(cake->e1, cake->e2, 3);
    const double f = ag_v_dot(w, cake->e1, 3), d = ag_v_dot(w, cake->e2, 3);
    const double k = 1.0 - c * c;
    double g = 0.0, h = 0.0;
    // Parallel edges or an edge of no width would divide by zero; the fraction then stays 0, at
    // the corner.
    if (k != 0.0) {
        g = a != 0.0 ? (f - c * d) / (a * k) : 0.0;
        h = b != 0.0 ? (d - c * f) / (b * k) : 0.0;
    }
    double l = s;
    if (!(g >= 0.0 && g <= 1.0 && h >= 0.0 && h <= 1.0)) {
        g = ag_fn_rlimit(g, 0.0, 1.0);
        h = ag_fn_rlimit(h, 0.0, 1.0);
        if (L >= AG_tol_dist) {
            double RP[3];
            for (int j = 0; j < 3; ++j)
                RP[j] = O[j] + a * g * cake->e1[j] + b * h * cake->e2[j] - P[j];
            // RP runs from the axis start to the clamped point. For L = 4, a component of 3 along
            // D gives l = 0.75, and one of 6 gives 1.5, limited to 1.
            l = ag_fn_rlimit(ag_v_dot(RP, D, 3) / L, 0.0, 1.0);
        }
    }
    *t = (1.0 - l) * span->t0 + l * span->t1;
    *u = (1.0 - g) * patch->umin + g * patch->umax;
    *v = (1.0 - h) * patch->vmin + h * patch->vmax;
}

int ag_ext_crv_srf_it(ag_spline* C, ag_surface* S, double tol, int maxit, const double* tbox, const double* ubox,
                      const double* vbox, double* t, double* u, double* v, double* Sp)
{
    if (!C || !S || !t || !u || !v)
        return 0;
    double X[3] = {}, X1[3] = {}, X2[3] = {};
    ag_cpoint list[3];
    // The list and grid records are what the evaluators write through, so X, X1 and X2 change with
    // each ag_eval_pow call.
    ag_set_cp2(&list[0], &list[1], &list[2], X, X1, X2);
    ag_spts2 grid{};
    ag_spoint* g = ag_init_spts2(&grid);
    double lastX[3] = {}, lastS[3] = {};
    double lastStep = 0.0, stepBefore = 0.0;
    int notes[3] = {0, 0, 0}, lastNotes[3] = {0, 0, 0};
    bool clamped = false;
    for (int step = 0; step < maxit; ++step) {
        ag_eval_pow(*t, 2, C, list);
        ag_eval_bipow(*u, *v, 2, 2, S, g);
        // Stops once both points have stalled and the steps no longer shrink more than fourfold: a
        // step of 1e-9 after 3e-9 ends the loop, after 1e-6 it goes on. The test has to precede
        // the copies into lastX and lastS.
        const bool last = step >= 2 && !clamped && ag_q_dist2(X, lastX, AG_tol_dist2, 3) &&
                          ag_q_dist2(grid.P, lastS, AG_tol_dist2, 3) && 4.0 * lastStep >= stepBefore;
        ag_V_copy(X, lastX, 3);
        ag_V_copy(grid.P, lastS, 3);
        double d[3];
        for (int j = 0; j < 3; ++j)
            d[j] = X[j] - grid.P[j];
        const double* Su = grid.Pu;
        const double* Sv = grid.Pv;
        // Row 1 holds the t, u and v derivatives of X1 . (Su x Sv); rows 2 and 3 hold those of d .
        // Su and d . Sv. Since d contains -S, the products of first partials enter with a minus
        // sign.
        const double row1[3] = {ag_v_trip(X2, Su, Sv), ag_v_trip(X1, grid.Puu, Sv) + ag_v_trip(X1, Su, grid.Puv),
                                ag_v_trip(X1, grid.Puv, Sv) + ag_v_trip(X1, Su, grid.Pvv)};
        const double row2[3] = {ag_v_dot(X1, Su, 3), ag_v_dot(d, grid.Puu, 3) - ag_v_dot(Su, Su, 3),
                                ag_v_dot(d, grid.Puv, 3) - ag_v_dot(Su, Sv, 3)};
        const double row3[3] = {ag_v_dot(X1, Sv, 3), ag_v_dot(d, grid.Puv, 3) - ag_v_dot(Su, Sv, 3),
                                ag_v_dot(d, grid.Pvv, 3) - ag_v_dot(Sv, Sv, 3)};
        const double rhs[3] = {-ag_v_trip(X1, Su, Sv), -ag_v_dot(d, Su, 3), -ag_v_dot(d, Sv, 3)};
        double delta[3] = {0.0, 0.0, 0.0}, det = 0.0;
        double nt = *t, nu = *u, nv = *v;
        // The solver takes the matrix by columns.
        const double col1[3] = {row1[0], row2[0], row3[0]};
        const double col2[3] = {row1[1], row2[1], row3[1]};
        const double col3[3] = {row1[2], row2[2], row3[2]};
        if (ag_slv_eqn3(col1, col2, col3, rhs, delta, &det) != 0) {
            if (!ag_pt_cor_sp_sp2(C, S, 5, tbox, ubox, vbox, *t, *u, *v, &nt, &nu, &nv, nullptr))
                return 0;
        } else {
            nt += delta[0];
            nu += delta[1];
            nv += delta[2];
        }
        nt = ag_clamp_range(nt, tbox, &notes[0]);
        nu = ag_clamp_range(nu, ubox, &notes[1]);
        nv = ag_clamp_range(nv, vbox, &notes[2]);
        stepBefore = lastStep;
        lastStep = std::fabs(nt - *t) + std::fabs(nu - *u) + std::fabs(nv - *v);
        *t = nt;
        *u = nu;
        *v = nv;
        // A clamped step keeps last false in the next pass, because standing still at a box edge
        // does not show an extremum.
        clamped = notes[0] != 0 || notes[1] != 0 || notes[2] != 0;
        // On this exit *t, *u and *v already hold the clamped values, while Sp is not written.
        if (step >= 3 && clamped && lastStep < 100.0 * AG_tol_knot && notes[0] == lastNotes[0] &&
            notes[1] == lastNotes[1] && notes[2] == lastNotes[2])
            return -1;
        for (int j = 0; j < 3; ++j)
            lastNotes[j] = notes[j];
        // The correction found in this pass has been applied before the loop ends.
        if (last)
            break;
    }
    // The parameters moved after the last evaluation, so both points are computed again before
    // they are compared; this also serves a maxit of 0.
    ag_eval_pow(*t, 0, C, list);
    ag_eval_bipow(*u, *v, 0, 0, S, g);
    if (Sp)
        ag_V_copy(grid.P, Sp, 3);
    return ag_v_dist2(X, grid.P, 3) <= tol * tol ? 1 : 0;
}

int ag_pdat_s_init(ag_spa_tr* leaf, ag_surface* srf, ag_biply** biply, int* status)
{
    int localStatus = 0;
    if (!status)
        status = &localStatus;
    *status = 0;
    if (!leaf || !leaf->block || !leaf->block->first || !srf || !biply) {
        *status = 1;
        return 0;
    }
    ag_biply* record = ag_bld_biply();
    *biply = record;
    if (!record) {
        *status = 1;
        return 0;
    }
    // The patch starts at the last node of the corner's knot runs (a block may begin on the first
    // node of a multiple knot, whose patch has no length).
    ag_snode* corner = leaf->block->first;
    while (corner->unext && corner->unext->u == corner->u)
        corner = corner->unext;
    while (corner->vnext && corner->vnext->v == corner->v)
        corner = corner->vnext;
    srf->node = corner;
    // From the patch store (the record gives it back there).
    ag_surface* Bez = ag_get_bi_Bez(srf->mu, srf->mv, srf->ratu, srf->ratv, srf->dim);
    if (Bez && !ag_srf_sp_to_Bez(srf, Bez, status))
        ag_ret_bi_Bez(&Bez);
    if (*status != 0 || !Bez) {
        // A missing surface or a failed conversion can leave *status at 0, which would look like
        // the plain 0 result of a leaf already tightened.
        if (*status == 0)
            *status = 1;
        ag_ret_bi_Bez(&Bez);
        return 0;
    }
    if (Bez->ratu < 0 || Bez->ratv < 0)
        record->Bezh = Bez;
    else
        record->Bez = Bez;
    Bez->stype = AG_BEZIER;
    *Bez->node0->u = *corner->u;
    *Bez->node0->v = *corner->v;
    // Knot values are copied, not pointers, so the patch keeps its own knots and shares none with
    // srf. After the walk above, corner's next node has a different knot, which gives the patch
    // its extent.
    if (corner->unext)
        *Bez->noden->u = *corner->unext->u;
    if (corner->vnext)
        *Bez->noden->v = *corner->vnext->v;
    if (leaf->block->nu == 0)
        return 0;
    if (const ag_mmbox* box = ag_set_box_srf(Bez); box && leaf->box)
        ag_box_copy(box, leaf->box, leaf->dim);
    // From now on a call for this leaf still makes a record but leaves the box alone and returns
    // 0.
    leaf->block->nu = 0;
    return 1;
}
