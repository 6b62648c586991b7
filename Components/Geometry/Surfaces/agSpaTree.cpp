// Tangent-plane steps and the patch-array tree.

#include "agSpaTree.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <cmath>

namespace {

// Counts changes of knot pointer, not of knot value, so nodes of a repeated knot add steps without
// using up k. For knot pointers A, B, B, C and k = 2 the walk takes 3 steps. It stops early where
// the grid ends, and the result then covers fewer than k spans.
int spaSteps(const ag_snode* node, int k, int base, bool u)
{
    if (k <= 0 || !node)
        return base;
    int steps = 0;
    const double* knot = u ? node->u : node->v;
    for (int crossed = 0; crossed < k && node;) {
        node = u ? node->unext : node->vnext;
        if (!node)
            break;
        ++steps;
        const double* here = u ? node->u : node->v;
        if (here != knot) {
            knot = here;
            ++crossed;
        }
    }
    return base + steps;
}

// All or nothing: if one of the three allocations fails, the others are released. The halves start
// null, which ag_spa_tr_spl reads as not yet split. first stays the surface's node, so the surface
// must outlive the tree.
ag_spa_tr* spaNode(ag_spa_tr* parent, ag_snode* first, int nu, int nv, int dim)
{
    auto* node = static_cast<ag_spa_tr*>(ag_al_mem(sizeof(ag_spa_tr)));
    auto* block = static_cast<ag_spa*>(ag_al_mem(sizeof(ag_spa)));
    ag_mmbox* box = ag_bld_mmbox(dim);
    if (!node || !block || !box) {
        ag_dal(node, sizeof(ag_spa_tr));
        ag_dal(block, sizeof(ag_spa));
        ag_db_mmbox(&box, dim);
        return nullptr;
    }
    *block = ag_spa{first, nu, nv};
    *node = ag_spa_tr{block, box, parent, {nullptr, nullptr}, 0, dim};
    return node;
}

// Releases the node with its block and box only; the halves must be dealt with beforehand.
void spaFree(ag_spa_tr* node)
{
    ag_db_mmbox(&node->box, node->dim);
    ag_dal(node->block, sizeof(ag_spa));
    ag_dal(node, sizeof(ag_spa_tr));
}

// The box of the control points shaping a half: columns by rows from its first node.
void spaHalfBox(const ag_surface* srf, ag_spa_tr* half)
{
    const ag_spa* b = half->block;
    // With the degree as base, a one-span block between simple knots gives mu + 1 columns, and
    // each further node step adds one.
    const int columns = ag_n_snd_in_spu(b->first, b->nu, srf->mu);
    const int rows = ag_n_snd_in_spv(b->first, b->nv, srf->mv);
    const int dim = srf->dim;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    double p[16];
    bool first = true;
    ag_snode* row = b->first;
    for (int j = 0; j < rows && row; ++j, row = row->vnext) {
        ag_snode* q = row;
        for (int i = 0; i < columns && q; ++i, q = q->unext) {
            if (!q->Pw)
                continue;
            // A negative rational code means coordinates stored multiplied by their weight, so
            // they are divided here; a weight of 0 leaves them as stored.
            const double w = homogeneous && q->Pw[dim] != 0.0 ? q->Pw[dim] : 1.0;
            for (int k = 0; k < dim && k < 16; ++k)
                p[k] = q->Pw[k] / w;
            // The first point sets both corners, so the new box's initial contents never enter the
            // join.
            if (first) {
                ag_V_copy(p, half->box->min, dim);
                ag_V_copy(p, half->box->max, dim);
                first = false;
            } else {
                ag_box_V_join(half->box, p, half->box, dim);
            }
        }
    }
}

} // namespace

// Solves the 2 by 2 normal equations by Cramer's rule. With Su = (2,0,0), Sv = (0,1,0) and P - Q =
// (4,3,5), det is 4 and the step (8/4, 12/4) = (2, 3); the part along the normal drops out.
int ag_tanpl_duv(const double* P, const double* Q, const double* Su, const double* Sv, double* duv)
{
    double d[3];
    ag_V_AmB(P, Q, d, 3);
    const double a11 = ag_v_dot(Su, Su, 3), a12 = ag_v_dot(Su, Sv, 3), a22 = ag_v_dot(Sv, Sv, 3);
    const double b1 = ag_v_dot(d, Su, 3), b2 = ag_v_dot(d, Sv, 3);
    const double det = a11 * a22 - a12 * a12;
    const double numU = b1 * a22 - a12 * b2, numV = a11 * b2 - a12 * b1;
    // Accepts only steps below 1e10 in size, tested without dividing; a det of 0 always fails the
    // strict comparison.
    if (std::fabs(det) * 1e10 > std::fabs(numU) && std::fabs(det) * 1e10 > std::fabs(numV)) {
        duv[0] = numU / det;
        duv[1] = numV / det;
        return 1;
    }
    duv[0] = duv[1] = 0.0;
    // Projects onto the longer partial alone and leaves the other step 0; equal lengths go to Sv.
    if (a11 > AG_tol_mach10 || a22 > AG_tol_mach10) {
        if (a11 > a22)
            duv[0] = b1 / a11;
        else
            duv[1] = b2 / a22;
        return 1;
    }
    return 0;
}

int ag_n_snd_in_spu(const ag_snode* node, int k, int base) { return spaSteps(node, k, base, true); }
int ag_n_snd_in_spv(const ag_snode* node, int k, int base) { return spaSteps(node, k, base, false); }

ag_spa_tr* ag_spa_tr_init(ag_surface* srf)
{
    if (!srf || !srf->node0 || srf->dim < 1)
        return nullptr;
    ag_spa_tr* root = spaNode(nullptr, srf->node0, ag_n_spu_in_srf(srf), ag_n_spv_in_srf(srf), srf->dim);
    if (!root)
        return nullptr;
    // The root gets its own copy, so freeing the tree leaves the surface's box alone.
    if (ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(srf)))
        ag_box_copy(box, root->box, srf->dim);
    return root;
}

// The split is kept in the node, so later calls hand back the same two halves. On -1 neither
// *count nor halves is written.
int ag_spa_tr_spl(ag_surface* srf, ag_spa_tr* node, int* count, ag_spa_tr** halves)
{
    if (!srf || !node || !node->block)
        return -1;
    const ag_spa* b = node->block;
    if (b->nu <= 1 && b->nv <= 1) {
        *count = 1;
        halves[0] = node;
        return 1;
    }
    if (!node->half[0]) {
        const bool splitU = b->nu >= b->nv;
        const int n = splitU ? b->nu : b->nv;
        // A block of 5 by 3 spans splits across u into 3 by 3 and 2 by 3.
        const int firstCount = (n + 1) / 2;
        ag_snode* second = b->first;
        const int steps = splitU ? ag_n_snd_in_spu(b->first, firstCount, 0) : ag_n_snd_in_spv(b->first, firstCount, 0);
        for (int i = 0; i < steps && second; ++i)
            second = splitU ? second->unext : second->vnext;
        ag_spa_tr* a = spaNode(node, b->first, splitU ? firstCount : b->nu, splitU ? b->nv : firstCount, srf->dim);
        ag_spa_tr* c = spaNode(node, second, splitU ? n - firstCount : b->nu, splitU ? b->nv : n - firstCount, srf->dim);
        // second is null when the grid ends before the split; the node then stays unsplit and a
        // later call tries again.
        if (!a || !c || !second) {
            if (a)
                spaFree(a);
            if (c)
                spaFree(c);
            return -1;
        }
        spaHalfBox(srf, a);
        spaHalfBox(srf, c);
        // Linked only once both halves exist with their boxes filled, so testing half[0] alone is
        // enough.
        node->half[0] = a;
        node->half[1] = c;
    }
    *count = 2;
    halves[0] = node->half[0];
    halves[1] = node->half[1];
    return 0;
}

void ag_spa_tr_del(ag_spa_tr* node)
{
    if (!node || node->use != 0 || node->parent)
        return;
    for (ag_spa_tr* half : node->half)
        if (half) {
            // Cleared first because a node with a parent is refused. A half in use survives the
            // call with its own subtree, and its holder must delete it later.
            half->parent = nullptr;
            ag_spa_tr_del(half);
        }
    spaFree(node);
}
