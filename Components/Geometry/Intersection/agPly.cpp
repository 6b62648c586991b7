/*
 * Keeps one curve span in up to three forms and decides whether a point lies on it. The getters
 * derive a missing form from one that is present and cache it in the record, working on copies so
 * that the source form survives. The point test rejects by bounding box, then descends a tree of
 * capsules that is split on demand, and settles narrow nodes with Newton's method on the power
 * form. Tree nodes are counted by hand: a node is freed when it has no uses and no parent, so a
 * walk must hold the children before it releases their parent.
 */
#include "Intersection/agPly.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agVector.h"

#include <cmath>
#include <initializer_list>

namespace {

// The homogeneous form of a real Bezier: a homogeneous copy when rational, else the Bezier itself.
ag_spline* plyHomogeneousOf(ag_spline* Bez)
{
    // A polynomial span comes back as the same pointer, not a copy, so Bez and hBez of a record
    // may be one spline. ag_db_ply relies on comparing them.
    if (Bez->rat == 0)
        return Bez;
    ag_spline* copy = ag_Bez_copy(Bez, nullptr);
    if (copy && copy->rat > 0)
        ag_bs_to_hom(copy);
    return copy;
}

// Releases a node of a walk: frees it when nothing holds it any more.
void plyRelease(ag_ss_tr* node) { ag_db_ss_tr(&node); }

// State shared by one descent: the inputs are borrowed, t receives the parameter of a hit, and a
// nonzero error stops the descent.
struct plyWalk {
    const double* P;
    int dim;
    ag_spline* Bez;
    ag_spline* pow;
    double t;
    int error;
};

// Newton's method on the power form for the foot of P over [t0, t1], from the projection on the
// cap's axis.
int plyNewton(plyWalk& walk, const ag_ss_tr* node)
{
    const ag_cap* cap = node->cap;
    const int dim = walk.dim;
    const double t0 = node->t0, t1 = node->t1;
    double s = 0.0;
    // The projection on the axis, divided by the length, is the fraction of the way along the
    // capsule. With length 4 and a projection of 1, s is 0.25, and over [2, 4] the start is t =
    // 2.5. A capsule without length starts at t0.
    if (cap->length > 0.0) {
        for (int j = 0; j < dim && j < 3; ++j)
            s += (walk.P[j] - cap->start[j]) * cap->dir[j];
        s /= cap->length;
    }
    s = ag_fn_rlimit(s, 0.0, 1.0);
    double t = t0 + s * (t1 - t0);
    // Three coordinates are the most these buffers hold, so the span's dimension must not exceed
    // 3.
    double X[3] = {}, X1[3] = {}, X2[3] = {};
    ag_cpoint list[3];
    ag_set_cp2(&list[0], &list[1], &list[2], X, X1, X2);
    bool on = false;
    // Two passes must meet the test before the loop ends, so the distance is measured again after
    // the first one that does. The count is not reset by a pass that fails it.
    int converged = 0;
    for (int step = 0; step < 10 && converged < 2; ++step) {
        if (ag_eval_pow(t, 2, walk.pow, list) != 0)
            return 0;
        double d[3], g = 0.0, h = 0.0, c = 0.0, d2 = 0.0;
        for (int j = 0; j < dim; ++j) {
            d[j] = X[j] - walk.P[j];
            g += d[j] * X1[j];
            h += X1[j] * X1[j];
            c += d[j] * X2[j];
            d2 += d[j] * d[j];
        }
        // Measured at t before the step of this pass; the value from the last pass decides the
        // answer.
        on = d2 < AG_tol_dist2;
        // The second-derivative term enters only while it is small against |X1|^2, so h cannot
        // turn negative and send the step away from the foot. With h = 10, c = -2 gives 8, while c
        // = -5 is left out and h stays 10.
        if (0.3 * std::fabs(h) > std::fabs(c))
            h += c;
        double delta = h != 0.0 ? -g / h : 0.0;
        // A step longer than the interval is cut to the interval's length, keeping its downhill
        // direction; the clamp below then puts it on an end.
        if (std::fabs(g) > std::fabs(h) * (t1 - t0))
            delta = g > 0.0 ? -(t1 - t0) : (t1 - t0);
        const double next = ag_fn_rlimit(t + delta, t0, t1);
        if (on || std::fabs(next - t) < AG_tol_knot)
            ++converged;
        t = next;
    }
    walk.t = t;
    return on ? 1 : 0;
}

// Depth-first search that consumes the node it is given: every path releases it, so the caller
// must not touch it afterwards unless it holds a use of its own. Returns 1 at the first hit, with
// the parameter in walk.t.
int plyVisit(plyWalk& walk, ag_ss_tr* node)
{
    const double tol = AG_tol_dist;
    const ag_cap* cap = node->cap;
    if (!ag_q_pt_on_cap(cap, walk.P, tol, walk.dim)) {
        plyRelease(node);
        return 0;
    }
    // The piece is shorter than the tolerance, so its parameter no longer matters: the middle of
    // the capsule stands for it, with a doubled tolerance, and the middle of the interval is the
    // answer.
    if (cap->length < tol) {
        double middle[3];
        for (int j = 0; j < 3; ++j)
            middle[j] = cap->start[j] + 0.5 * cap->length * cap->dir[j];
        const int on = ag_q_dist(middle, walk.P, 2.0 * tol, walk.dim < 3 ? walk.dim : 3);
        if (on)
            walk.t = (node->t0 + node->t1) * 0.5;
        plyRelease(node);
        return on;
    }
    // With so narrow a cone the piece is nearly straight, and one Newton run from the axis
    // projection decides it without further splits.
    if (cap->cone < 0.1) {
        const int on = plyNewton(walk, node);
        plyRelease(node);
        return on;
    }
    int error = 0;
    // Does nothing on a node that already has children, so a cached tree reuses the splits of
    // earlier tests.
    ag_ss_tr_spl(node, walk.Bez, &error);
    if (error != 0) {
        walk.error = 2;
        plyRelease(node);
        return 0;
    }
    ag_ss_tr* first = node->child[0];
    ag_ss_tr* second = node->child[1];
    // Releasing an unheld root frees it and offers its children for freeing too; these uses keep
    // both alive. The first is given up just before its own visit, which releases it, and the
    // second stays held until that visit is over.
    ++first->uses;
    ++second->uses;
    plyRelease(node);
    --first->uses;
    const int on = plyVisit(walk, first);
    --second->uses;
    if (on || walk.error != 0) {
        plyRelease(second);
        return on;
    }
    return plyVisit(walk, second);
}

} // namespace

ag_ply* ag_bld_ply(int dim)
{
    auto* ply = static_cast<ag_ply*>(ag_al_mem(sizeof(ag_ply)));
    if (ply)
        *ply = ag_ply{dim, nullptr, nullptr, nullptr, nullptr, 1};
    return ply;
}

void ag_db_ply(ag_ply** slot)
{
    if (!slot || !*slot)
        return;
    ag_ply* ply = *slot;
    if (ply->dim != 0) {
        // For a polynomial span both slots may hold the same spline, which must go back to the
        // store once.
        if (ply->hBez == ply->Bez)
            ply->hBez = nullptr;
        if (ply->Bez)
            ag_Bez_ret(&ply->Bez);
        if (ply->hBez)
            ag_Bez_ret(&ply->hBez);
        if (ply->pow)
            ag_Bez_ret(&ply->pow);
    }
    if (ply->tree) {
        // Takes off just the uses the record itself holds. If others remain, ag_db_ss_tr leaves
        // the tree to them.
        ply->tree->uses -= ply->tree_uses;
        if (ply->tree->uses < 0)
            ply->tree->uses = 0;
        ag_db_ss_tr(&ply->tree);
    }
    ag_dal(*slot, sizeof(ag_ply));
}

ag_spline* ag_Bez_ply(ag_ply* ply)
{
    if (!ply)
        return nullptr;
    if (ply->Bez)
        return ply->Bez;
    if (!ply->hBez && ply->pow) {
        // The conversion works on its argument, so it gets a copy and the cached power form stays
        // as it is.
        ag_spline* copy = ag_Bez_copy(ply->pow, nullptr);
        if (!copy)
            return nullptr;
        // The conversion ends in real coordinates; the slot holds the homogeneous form.
        ply->hBez = ag_bs_pow_to_Bez(copy);
        if (ply->hBez && ply->hBez->rat > 0)
            ag_bs_to_hom(ply->hBez);
    }
    if (!ply->hBez)
        return nullptr;
    // Without weights the homogeneous and real forms coincide, so one spline is shared between the
    // two slots.
    if (ply->hBez->rat == 0) {
        ply->Bez = ply->hBez;
    } else if (ag_spline* copy = ag_Bez_copy(ply->hBez, nullptr)) {
        if (copy->rat < 0)
            ag_bs_to_real(copy);
        ply->Bez = copy;
    }
    return ply->Bez;
}

ag_spline* ag_hBez_ply(ag_ply* ply)
{
    if (!ply)
        return nullptr;
    if (ply->hBez)
        return ply->hBez;
    // When the record has just a power form, ag_Bez_ply fills hBez on its way to Bez; the step
    // below is then needed only for a record that started from the real form.
    if (!ply->Bez && !ag_Bez_ply(ply))
        return nullptr;
    if (!ply->hBez)
        ply->hBez = plyHomogeneousOf(ply->Bez);
    return ply->hBez;
}

ag_spline* ag_pow_ply(ag_ply* ply)
{
    if (!ply)
        return nullptr;
    if (ply->pow)
        return ply->pow;
    // Stops here when there is no Bezier form to convert; the power form is the one being asked
    // for, so it cannot be the source.
    if (!ply->hBez && !ply->Bez)
        return nullptr;
    ag_spline* hBez = ag_hBez_ply(ply);
    if (!hBez)
        return nullptr;
    ag_spline* copy = ag_Bez_copy(hBez, nullptr);
    if (copy)
        ply->pow = ag_bs_Bez_to_pow(copy);
    return ply->pow;
}

ag_ss_tr* ag_tree_ply(ag_ply* ply, int* error)
{
    int localError = 0;
    if (!error)
        error = &localError;
    *error = 0;
    if (!ply)
        return nullptr;
    if (ply->tree) {
        ag_ss_tr* tree = ply->tree;
        // With tree_uses 0 the record lets go of the tree and the caller becomes responsible for
        // freeing it. Otherwise the pointer is lent and the tree stays cached.
        if (ply->tree_uses == 0)
            ply->tree = nullptr;
        return tree;
    }
    ag_spline* hBez = ag_hBez_ply(ply);
    if (!hBez || !hBez->node0 || !hBez->noden) {
        *error = 1;
        return nullptr;
    }
    double t0 = 0.0, t1 = 1.0;
    if (hBez->ctype != AG_BEZIER01) {
        t0 = *hBez->node0->t;
        t1 = *hBez->noden->t;
    }
    ag_ss_tr* root = ag_bld_ss_tr(t0, t1, 0, nullptr, nullptr, ply->dim);
    if (!root) {
        *error = 1;
        return nullptr;
    }
    // Both parameters lie outside the span: for [0, 1] they are -1 and 2.
    const double params[2] = {t0 - 1.0, t1 + 1.0};
    int status = 0;
    ag_Bez_caps(hBez, 1, params, &root->cap, &status);
    if (status != 0) {
        *error = 1;
        ag_db_ss_tr(&root);
        return nullptr;
    }
    // The root starts with exactly the uses that ag_db_ply later takes off. An uncached root keeps
    // 0 uses, so one ag_db_ss_tr call by the caller frees it.
    if (ply->tree_uses != 0) {
        root->uses = ply->tree_uses;
        ply->tree = root;
    }
    return root;
}

ag_ss_tr* ag_bld_ss_tr(double t0, double t1, int uses, ag_ss_tr* parent, const ag_cap* cap, int dim)
{
    auto* node = static_cast<ag_ss_tr*>(ag_al_mem(sizeof(ag_ss_tr)));
    if (!node)
        return nullptr;
    *node = ag_ss_tr{t0, t1, uses, parent, {nullptr, nullptr}, ag_bld_cap()};
    if (!node->cap) {
        ag_dal(node, sizeof(ag_ss_tr));
        return nullptr;
    }
    if (cap)
        ag_cap_copy(cap, node->cap, dim);
    return node;
}

void ag_db_ss_tr(ag_ss_tr** slot)
{
    if (!slot || !*slot)
        return;
    ag_ss_tr* node = *slot;
    // A held or attached node is left alone, which lets a walk call this on nodes of a cached tree
    // without destroying them.
    if (node->uses != 0 || node->parent)
        return;
    for (ag_ss_tr*& child : node->child) {
        if (child) {
            // The parent link goes first, or the recursive call would refuse the child. A child
            // with uses survives as the root of its own subtree.
            child->parent = nullptr;
            ag_ss_tr* held = child;
            child = nullptr;
            ag_db_ss_tr(&held);
        }
    }
    ag_db_cap(&node->cap);
    ag_dal(*slot, sizeof(ag_ss_tr));
}

void ag_ss_tr_spl(ag_ss_tr* node, ag_spline* Bez, int* error)
{
    int localError = 0;
    if (!error)
        error = &localError;
    *error = 0;
    if (!node || node->child[0])
        return;
    const int dim = Bez ? Bez->dim : 0;
    // Both children get the same m, so their intervals meet without a gap: [0, 1] becomes [0, 0.5]
    // and [0.5, 1].
    const double m = (node->t0 + node->t1) * 0.5;
    ag_ss_tr* low = ag_bld_ss_tr(node->t0, m, 0, node, nullptr, dim);
    ag_ss_tr* high = ag_bld_ss_tr(m, node->t1, 0, node, nullptr, dim);
    int status = 0;
    if (low && high) {
        const double params[3] = {node->t0, m, node->t1};
        ag_cap* caps[2] = {low->cap, high->cap};
        ag_Bez_caps(Bez, 2, params, caps, &status);
    }
    if (!low || !high || status != 0) {
        for (ag_ss_tr* child : {low, high}) {
            if (child) {
                // The children already point to the node as their parent, and ag_db_ss_tr frees
                // nothing that has one.
                child->parent = nullptr;
                ag_db_ss_tr(&child);
            }
        }
        *error = 1;
        return;
    }
    // Linked after the caps succeeded, so a node has either both children or none and a failed
    // split can be tried again.
    node->child[0] = low;
    node->child[1] = high;
}

int ag_pt_on_ply(ag_ply* ply, const double* P, double* t, int* error)
{
    int localError = 0;
    if (!error)
        error = &localError;
    *error = 0;
    if (!ply || !P)
        return 0;
    ag_spline* Bez = ag_Bez_ply(ply);
    if (!Bez) {
        *error = 1;
        return 0;
    }
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(Bez));
    // The tolerance is squared here. A point rejected by the box costs neither a tree nor a power
    // form.
    if (!box || !ag_box_pt_eps2(box, P, AG_tol_dist2, Bez->dim))
        return 0;
    ag_ss_tr* root = ag_tree_ply(ply, error);
    if (!root) {
        *error = 1;
        return 0;
    }
    plyWalk walk{P, Bez->dim, Bez, ag_pow_ply(ply), 0.0, 0};
    if (!walk.pow) {
        *error = 1;
        plyRelease(root);
        return 0;
    }
    // plyVisit releases the root: a cached tree survives through the record's uses, a tree handed
    // over is freed on the way.
    const int on = plyVisit(walk, root);
    *error = walk.error;
    if (on && t)
        *t = walk.t;
    return on;
}
