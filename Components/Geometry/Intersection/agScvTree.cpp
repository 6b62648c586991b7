#include "Intersection/agScvTree.h"

#include "agBox.h"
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
    if (!rng->node && rng->count == 1) {
        rng->node = rng->bs->node0;
        rng->count = ag_n_sp_in_bs(rng->bs);
    }
}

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
    if (rng->node && rng->count <= 1) {
        *n = 1;
        parts[0] = node;
        return 1;
    }
    if (!node->child0) {
        const int b = rng->count;
        const int i = (b + 1) / 2;
        ag_scv_rng* first = nullptr;
        ag_scv_rng* second = nullptr;
        if (rng->node) {
            first = scvRange(rng->bs, rng->node, i, rng->index);
            second = scvRange(rng->bs, scvSpanStart(rng->node, i), b - i, rng->index);
        } else {
            ag_spline* bs = rng->bs;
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
        ag_scv_tr* low = scvNode(node, first, dim);
        ag_scv_tr* high = scvNode(node, second, dim);
        if (!low || !high) {
            for (ag_scv_tr* child : {low, high}) {
                if (child) {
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
    bs->node = rng->node;
    ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
    if (!Bez) {
        *error = 1;
        return 0;
    }
    Bez->ctype = AG_BEZIER;
    if (Bez->rat < 0)
        (*ply)->hBez = Bez;
    else
        (*ply)->Bez = Bez;
    if (rng->count == 0)
        return 0;
    if (const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(Bez)); box && leaf->box)
        ag_box_copy(box, leaf->box, bs->dim);
    rng->count = 0;
    return 1;
}
