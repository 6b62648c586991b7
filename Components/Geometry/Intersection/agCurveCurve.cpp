/*
 * Intersects two curves of equal dimension within the header's eps and leaves the meetings as a
 * ring of records on the header. The driver rejects by boxes first, tries the closed forms when
 * each curve is a single spline, and otherwise walks a pair of curve trees. The walk keeps its
 * pending node pairs on a stack; a pair of leaves goes to the closed forms or to the span-span
 * solver, and the records found are merged into the header. Each stacked pair counts as a use of
 * both its nodes, which keeps shared nodes alive until their last pair is done. A final pass makes
 * the codes of neighbouring records at one place agree.
 */
#include "Intersection/agCurveCurve.h"

#include "Intersection/agCurveRecords.h"
#include "Intersection/agCurveLineArc.h"
#include "Intersection/agPlyPly.h"
#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"

#include <algorithm>
#include <atomic>

namespace {

// Relaxed order is enough for these totals, because no other data is published through them.
std::atomic<std::uint64_t> ccxTreeWalks{0};
std::atomic<std::uint64_t> ccxLeafPairs{0};

// Moves the ring *ring into the header: as its loop when the header has none, else merged.
void ccxTakeRing(AG_XCC_HEADER* header, ag_ccxd** ring)
{
    if (!*ring)
        return;
    if (!header->ccxd0) {
        header->ccxd0 = *ring;
        *ring = nullptr;
    } else {
        ag_Hcc_merge(header, ring);
    }
}

// Two neighbouring records at one place of A agree: a knot side wins, and for from and to 0
// (together) wins over 1 (apart), 1 over -1 (not determined). True when anything changed.
bool ccxAgree(ag_ccxd* a, ag_ccxd* b)
{
    bool changed = false;
    auto set = [&changed](int* x, int value) {
        // Only a real change of value counts as a change; otherwise the repeated pass in
        // ccxCoincide would not end.
        if (*x != value) {
            *x = value;
            changed = true;
        }
    };
    if (a->at_s_knot != 0 || b->at_s_knot != 0) {
        set(&a->at_s_knot, 1);
        set(&b->at_s_knot, 1);
    }
    // One rule serves both fields. With from at -1 in a and 0 in b, both become 0; when neither
    // record holds 0 or 1, the field is left alone.
    for (int ag_ccxd::*field : {&ag_ccxd::from, &ag_ccxd::to}) {
        int value;
        if (a->*field == 0 || b->*field == 0)
            value = 0;
        else if (a->*field == 1 || b->*field == 1)
            value = 1;
        else
            continue;
        set(&(a->*field), value);
        set(&(b->*field), value);
    }
    return changed;
}

// The coincidence pass, repeated until a pass changes nothing; on a closed A the last record and
// the first are neighbours when they sit at the two ends of A's range.
void ccxCoincide(AG_XCC_HEADER* header)
{
    ag_ccxd* const first = header->ccxd0;
    if (!first || first->next == first)
        return;
    ag_curve* A = header->crvA;
    bool wrap = false;
    double s0 = 0.0, s1 = 0.0;
    if (ag_get_form_crv(A) > 0 && A->bs0 && A->bs0->node0 && A->bs0->prev && A->bs0->prev->noden) {
        wrap = true;
        s0 = *A->bs0->node0->t;
        s1 = *A->bs0->prev->noden->t;
    }
    bool changed;
    // One pass may not carry a code far enough back. With from codes -1, -1, 0 on three close
    // records, the first pass changes the second and the next pass the first. Codes move only from
    // -1 towards 1 and 0, so the loop ends.
    do {
        changed = false;
        ag_ccxd* r = first;
        do {
            ag_ccxd* next = r->next;
            // From the last record back to the first the difference in s is normally negative and
            // would pass the plain test below, so this pair is compared with the ends of A's range
            // instead.
            if (next == first) {
                if (wrap && r->s > s1 - AG_tol_knot && next->s < s0 + AG_tol_knot)
                    changed |= ccxAgree(r, next);
            } else if (next->s - r->s < AG_tol_knot) {
                changed |= ccxAgree(r, next);
            }
            r = next;
        } while (r != first);
    } while (changed);
}

} // namespace

ag_ccx_pair* ag_ccx_push(ag_scv_tr* a, ag_scv_tr* b, ag_ccx_pair** top)
{
    auto* cell = static_cast<ag_ccx_pair*>(ag_al_mem(sizeof(ag_ccx_pair)));
    if (!cell)
        return nullptr;
    cell->next = *top;
    cell->nodeA = a;
    cell->nodeB = b;
    *top = cell;
    // The use counts rise only once the cell exists, so a failed push leaves the stack and both
    // nodes unchanged.
    ++a->refs;
    ++b->refs;
    return cell;
}

int ag_ccx_pop(ag_scv_tr** a, ag_scv_tr** b, ag_ccx_pair** top)
{
    ag_ccx_pair* cell = *top;
    if (!cell) {
        *a = nullptr;
        *b = nullptr;
        return 0;
    }
    *top = cell->next;
    *a = cell->nodeA;
    *b = cell->nodeB;
    void* block = cell;
    ag_dal_mem(&block, sizeof(ag_ccx_pair));
    // The popped pair no longer counts as a use. The caller must finish with both nodes and then
    // hand them to ag_scv_tr_del.
    --(*a)->refs;
    --(*b)->refs;
    return 1;
}

void ag_ccx_xspsp_eps(ag_scv_tr* a, ag_scv_tr* b, AG_XCC_HEADER* header, int dim, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    ccxLeafPairs.fetch_add(1, std::memory_order_relaxed);
    ag_ply* plyA = nullptr;
    ag_ply* plyB = nullptr;
    int errorA = 0, errorB = 0;
    const int tightA = ag_pdat_c_init(a, &plyA, &errorA);
    const int tightB = ag_pdat_c_init(b, &plyB, &errorB);
    ag_spline* BezA = errorA == 0 ? ag_Bez_ply(plyA) : nullptr;
    ag_spline* BezB = errorB == 0 ? ag_Bez_ply(plyB) : nullptr;
    if (!BezA || !BezB) {
        *err = 2;
    } else {
        const double reach = header->eps + AG_tol_dist;
        if (!((tightA || tightB) && ag_box_Xld2(a->box, b->box, dim) >= reach * reach)) {
            // The spans as one-span curves for the closed forms.
            ag_curve curveA = *header->crvA;
            // These are shallow copies, so the header's curves keep their own spline lists and
            // cursors. The box is cleared because the copied pointer would describe the whole
            // curve instead of this one span.
            ag_curve curveB = *header->crvB;
            curveA.nbs = curveB.nbs = 1;
            curveA.bs0 = curveA.bs = BezA;
            curveB.bs0 = curveB.bs = BezB;
            curveA.box = curveB.box = nullptr;
            AG_XCC_HEADER local{header->type, header->eps, &curveA, &curveB, nullptr};
            int error = 0;
            // A non-zero return means the closed forms dealt with the pair, even if they also
            // report an error; only a zero return passes it to the general span solver.
            if (ag_x_bs_bs_spec_eps(&local, &error)) {
                if (error)
                    *err = 1;
                ccxTakeRing(header, &local.ccxd0);
            } else {
                ag_xpp_hdr request{header->eps, plyA, plyB, nullptr};
                ag_x_ply_ply_eps(&request, &error);
                if (error)
                    *err = 2;
                ccxTakeRing(header, &request.ccxd0);
            }
        }
    }
    // Reached on every path, including a failed initialisation, so neither ply outlives the call.
    ag_db_ply(&plyA);
    ag_db_ply(&plyB);
}

void ag_ccx_tree_eps(AG_XCC_HEADER* header, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    if (!header || !header->crvA || !header->crvB)
        return;
    const int dim = header->crvA->dim;
    const double reach = header->eps + AG_tol_dist;
    const double r2 = reach * reach;
    const ag_mmbox* boxA = ag_box(reinterpret_cast<ag_ob*>(header->crvA));
    const ag_mmbox* boxB = ag_box(reinterpret_cast<ag_ob*>(header->crvB));
    // Box distances are compared squared, hence r2. Curves too far apart leave with no records and
    // err 0, before any tree is built.
    if (!boxA || !boxB || ag_box_Xld2(boxA, boxB, dim) > r2)
        return;
    ccxTreeWalks.fetch_add(1, std::memory_order_relaxed);
    ag_scv_tr* rootA = ag_scv_tr_init(header->crvA);
    ag_scv_tr* rootB = ag_scv_tr_init(header->crvB);
    ag_ccx_pair* top = nullptr;
    if (!rootA || !rootB || !ag_ccx_push(rootA, rootB, &top)) {
        *err = 2;
        ag_scv_tr_del(rootA, dim);
        ag_scv_tr_del(rootB, dim);
        return;
    }
    ag_scv_tr* a = nullptr;
    ag_scv_tr* b = nullptr;
    while (ag_ccx_pop(&a, &b, &top)) {
        if (ag_box_Xld2(a->box, b->box, dim) < r2) {
            int nA = 0, nB = 0;
            ag_scv_tr* partsA[2] = {nullptr, nullptr};
            ag_scv_tr* partsB[2] = {nullptr, nullptr};
            const int leafA = ag_scv_tr_spl(a, &nA, partsA, dim);
            const int leafB = ag_scv_tr_spl(b, &nB, partsB, dim);
            // A failure on one pair is noted and the walk goes on, so the remaining pairs still
            // deliver their records and the stack is emptied.
            if (leafA < 0 || leafB < 0) {
                *err = 2;
            } else if (leafA == 1 && leafB == 1) {
                int error = 0;
                ag_ccx_xspsp_eps(a, b, header, dim, &error);
                if (error)
                    *err = error;
            } else {
                // The node with the enclosed box goes on whole while the other is split, giving
                // two pairs instead of four. The other node must be splittable, or the same pair
                // would be pushed again without progress.
                if (leafB == 0 && ag_box_Xin(a->box, b->box, dim)) {
                    nA = 1;
                    partsA[0] = a;
                } else if (leafA == 0 && ag_box_Xin(b->box, a->box, dim)) {
                    nB = 1;
                    partsB[0] = b;
                }
                for (int i = 0; i < nA; ++i)
                    for (int j = 0; j < nB; ++j)
                        if (!ag_ccx_push(partsA[i], partsB[j], &top))
                            *err = 2;
            }
        }
        // Deletion comes after the pushes: a node pushed again, or still waiting in another pair,
        // then has a use count above 0 that keeps it.
        ag_scv_tr_del(a, dim);
        ag_scv_tr_del(b, dim);
    }
}

void ag_x_crv_crv_eps(AG_XCC_HEADER* header, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    if (!header || header->crvA == header->crvB || !header->crvA || !header->crvB)
        return;
    // The raised eps is written back to the header, so the caller sees it after the call.
    if (header->eps < AG_tol_dist)
        header->eps = AG_tol_dist;
    ag_curve* A = header->crvA;
    ag_curve* B = header->crvB;
    const ag_mmbox* boxA = ag_box(reinterpret_cast<ag_ob*>(A));
    const ag_mmbox* boxB = ag_box(reinterpret_cast<ag_ob*>(B));
    // The dimensions are compared only further down, so the box test uses the smaller one. Curves
    // of unequal dimension whose boxes are apart therefore return err 0, not 4.
    if (!boxA || !boxB || !ag_box_Xover(boxA, boxB, header->eps, std::min(A->dim, B->dim)))
        return;
    if (ag_get_form_crv(A) < 0 || ag_get_form_crv(B) < 0) {
        *err = 1;
        return;
    }
    if (A->dim != B->dim) {
        *err = 4;
        return;
    }
    bool solved = false;
    if (A->nbs == 1 && B->nbs == 1) {
        // The cursors are set to the only splines, as the leaf step does for its one-span copies.
        A->bs = A->bs0;
        B->bs = B->bs0;
        int error = 0;
        solved = ag_x_bs_bs_spec_eps(header, &error) != 0;
        if (error)
            *err = 2;
    }
    if (!solved) {
        int error = 0;
        ag_ccx_tree_eps(header, &error);
        if (error)
            *err = 3;
    }
    // Runs after a failure too, on whatever records the header holds by then.
    ccxCoincide(header);
}

// Both totals run over all calls in the process and are not reset between intersections, so a
// caller measuring one call takes the difference.
std::uint64_t ag_ccx_tree_walks() { return ccxTreeWalks.load(std::memory_order_relaxed); }
std::uint64_t ag_ccx_leaf_pairs() { return ccxLeafPairs.load(std::memory_order_relaxed); }
