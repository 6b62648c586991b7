/*
 * Keeps one Bezier patch in up to three forms, quarters it into a tree of cakes, and iterates
 * between a curve span and a patch. The record starts empty and needs one form set; the getters
 * derive what is missing and store it, so later calls return the same surface. A polynomial patch
 * shares one surface between Bez and Bezh. Tree nodes live by a reference count and a parent link,
 * and a node is freed only when it has neither. The two iterations use neither record nor tree,
 * only power-basis forms such as ag_pow_biply gives.
 */
#include "Intersection/agBiply.h"

#include "Intersection/agCakes.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <cmath>
#include <utility>

namespace {

// Tests for non-zero rather than positive, so a patch with a negative ratu or ratv counts as
// rational too.
bool biplyRational(const ag_surface* srf) { return srf->ratu != 0 || srf->ratv != 0; }

ag_sp2_tr* biplyNode(double umin, double umax, double vmin, double vmax, ag_sp2_tr* parent)
{
    auto* node = static_cast<ag_sp2_tr*>(ag_al_mem(sizeof(ag_sp2_tr)));
    if (!node)
        return nullptr;
    *node = ag_sp2_tr{umin, umax, vmin, vmax, 0, parent, {nullptr, nullptr, nullptr, nullptr}, ag_bld_cake()};
    if (!node->cake)
        ag_dal(node, sizeof(ag_sp2_tr));
    return node;
}

// A curve point with up to two derivatives, and a patch point with partials up to second order.
struct biplyCurvePoint {
    // The entries of list are tied to these arrays, so an evaluation into list is read back from
    // X, X1 and X2. Don't copy the object: the copy's list would still refer to the original's
    // arrays.
    double X[3] = {}, X1[3] = {}, X2[3] = {};
    ag_cpoint list[3];
    biplyCurvePoint() { ag_set_cp2(&list[0], &list[1], &list[2], X, X1, X2); }
};
struct biplyPatchPoint {
    ag_spts2 grid{};
    ag_spoint* g;
    biplyPatchPoint() { g = ag_init_spts2(&grid); }
};


} // namespace

// A value exactly on an end is not counted as clamped: with range [0, 1], 1.2 gives 1 and note 1,
// while 1.0 gives 1 and note 0.
double ag_clamp_range(double x, const double* range, int* note)
{
    *note = 0;
    if (x < range[0]) {
        *note = -1;
        return range[0];
    }
    if (x > range[1]) {
        *note = 1;
        return range[1];
    }
    return x;
}

ag_biply* ag_bld_biply()
{
    auto* record = static_cast<ag_biply*>(ag_al_mem(sizeof(ag_biply)));
    if (record)
        *record = ag_biply{nullptr, nullptr, nullptr, nullptr, 1};
    return record;
}

void ag_db_biply(ag_biply** slot)
{
    if (!slot || !*slot)
        return;
    ag_biply* record = *slot;
    // Drops the second name of a shared surface first, otherwise the two calls below would give
    // the same surface back twice.
    if (record->Bezh == record->Bez)
        record->Bezh = nullptr;
    ag_ret_bi_Bez(&record->Bez);
    ag_ret_bi_Bez(&record->Bezh);
    ag_ret_bi_Bez(&record->pow);
    if (record->tree) {
        // Takes off only the record's own references. With refs 3 and keep 1 the tree is left at
        // 2, and ag_db_sp2_tr then leaves it alone for its other holders.
        record->tree->refs -= record->keep;
        if (record->tree->refs < 0)
            record->tree->refs = 0;
        ag_db_sp2_tr(&record->tree);
    }
    ag_dal(*slot, sizeof(ag_biply));
}

ag_surface* ag_Bez_biply(ag_biply* record)
{
    if (!record)
        return nullptr;
    if (record->Bez)
        return record->Bez;
    // With only the power form present, Bezh is built first and Bez follows from it, so one call
    // fills both. The conversion works on a copy because the record still owns pow.
    if (!record->Bezh && record->pow) {
        ag_surface* copy = ag_srf_copy(record->pow, nullptr);
        if (!copy)
            return nullptr;
        record->Bezh = ag_srf_pow_to_Bez(copy);
        if (record->Bezh && (record->Bezh->ratu > 0 || record->Bezh->ratv > 0))
            ag_srf_to_hom(record->Bezh);
    }
    if (!record->Bezh)
        return nullptr;
    // Without weights the real and homogeneous coordinates are the same, so one surface serves
    // both fields. A rational patch needs its own copy, since ag_srf_to_real changes the surface
    // it is given.
    if (!biplyRational(record->Bezh)) {
        record->Bez = record->Bezh;
    } else if (ag_surface* copy = ag_srf_copy(record->Bezh, nullptr)) {
        ag_srf_to_real(copy);
        record->Bez = copy;
    }
    return record->Bez;
}

ag_surface* ag_Bezh_biply(ag_biply* record)
{
    if (!record)
        return nullptr;
    if (record->Bezh)
        return record->Bezh;
    // Only Bez is consulted here: a record holding nothing but pow gives null until ag_Bez_biply
    // has been called.
    if (!record->Bez)
        return nullptr;
    if (!biplyRational(record->Bez)) {
        record->Bezh = record->Bez;
    } else if (ag_surface* copy = ag_srf_copy(record->Bez, nullptr)) {
        ag_srf_to_hom(copy);
        record->Bezh = copy;
    }
    return record->Bezh;
}

ag_surface* ag_pow_biply(ag_biply* record)
{
    if (!record)
        return nullptr;
    if (record->pow)
        return record->pow;
    ag_surface* Bezh = ag_Bezh_biply(record);
    if (!Bezh)
        return nullptr;
    // Converts a copy so that Bezh, and Bez when it is the same surface, stay in Bezier form.
    if (ag_surface* copy = ag_srf_copy(Bezh, nullptr))
        record->pow = ag_srf_Bez_to_pow(copy);
    return record->pow;
}

ag_sp2_tr* ag_tree_biply(ag_biply* record, int* status)
{
    if (!record)
        return nullptr;
    if (record->tree) {
        ag_sp2_tr* tree = record->tree;
        // With keep 0 the record holds no reference, so the caller takes the tree over and the
        // next call builds a new one.
        if (record->keep == 0)
            record->tree = nullptr;
        return tree;
    }
    ag_sp2_tr* root = ag_sub_pat_init(ag_Bez_biply(record));
    // The root still has refs 0 here, which ag_db_sp2_tr requires before it frees anything; the
    // references are therefore set only after this test.
    if (!root || (status && *status != 0)) {
        ag_db_sp2_tr(&root);
        return nullptr;
    }
    if (record->keep != 0) {
        root->refs = record->keep;
        record->tree = root;
    }
    return root;
}

ag_sp2_tr* ag_sub_pat_init(ag_surface* Bez)
{
    const bool domain = Bez && Bez->node0 && Bez->noden && Bez->node0->u && Bez->node0->v && Bez->noden->u &&
                        Bez->noden->v;
    ag_sp2_tr* node = domain ? biplyNode(*Bez->node0->u, *Bez->noden->u, *Bez->node0->v, *Bez->noden->v, nullptr)
                             : biplyNode(0.0, 1.0, 0.0, 1.0, nullptr);
    if (node && domain)
        ag_cake_Bez(Bez, node->cake);
    return node;
}

int ag_sp2_spl(ag_sp2_tr* node, ag_surface* Bez)
{
    // Children are attached all four or not at all, so the first one tells whether the node is
    // already split.
    if (!node || node->child[0])
        return 0;
    if (!Bez || !Bez->node0 || !Bez->noden)
        return -1;
    const double um = (node->umin + node->umax) * 0.5, vm = (node->vmin + node->vmax) * 0.5;
    ag_sp2_tr* kids[4] = {
        biplyNode(node->umin, um, node->vmin, vm, node), biplyNode(um, node->umax, node->vmin, vm, node),
        biplyNode(um, node->umax, vm, node->vmax, node), biplyNode(node->umin, um, vm, node->vmax, node)};
    ag_surface* work[3] = {};
    for (ag_surface*& w : work)
        w = ag_get_bi_Bez(Bez->mu, Bez->mv, Bez->ratu, Bez->ratv, Bez->dim);
    bool ok = kids[0] && kids[1] && kids[2] && kids[3] && work[0] && work[1] && work[2] &&
              ag_srf_copy(Bez, work[0]) != nullptr;
    if (ok) {
        ag_surface* a = work[0];
        ag_surface* b = work[1];
        ag_surface* c = work[2];
        // Subdivision takes plain averages of control points, which is right for a rational patch
        // only in homogeneous coordinates.
        if (biplyRational(a))
            ag_srf_to_hom(a);
        // Down to the node's rectangle: a split leaves the part after x in a, the part before in b.
        if (node->umin > *a->node0->u)
            ag_Bezs_spl_u(a, node->umin, b);
        // The wanted part lies before umax and so lands in b; the swap makes it a again. For the
        // node [0, 0.5] x [0.5, 1] of a unit patch, this split and the one at vmin run, while the
        // other two are skipped because the bounds coincide.
        if (node->umax < *a->noden->u) {
            ag_Bezs_spl_u(a, node->umax, b);
            std::swap(a, b);
        }
        if (node->vmin > *a->node0->v)
            ag_Bezs_spl_v(a, node->vmin, b);
        if (node->vmax < *a->noden->v) {
            ag_Bezs_spl_v(a, node->vmax, b);
            std::swap(a, b);
        }
        ag_Bezs_spl_u(a, um, b); // b: [umin, um], a: [um, umax]
        ag_Bezs_spl_v(b, vm, c); // c: child 0, b: child 3
        ag_cake_Bez(c, kids[0]->cake);
        ag_cake_Bez(b, kids[3]->cake);
        ag_Bezs_spl_v(a, vm, c); // c: child 1, a: child 2
        ag_cake_Bez(c, kids[1]->cake);
        ag_cake_Bez(a, kids[2]->cake);
    }
    // The swaps above exchanged only the local names a and b, so work still holds the three
    // surfaces and each is returned once.
    for (ag_surface*& w : work)
        ag_ret_bi_Bez(&w);
    if (!ok) {
        for (ag_sp2_tr*& kid : kids) {
            if (kid) {
                // The parent link must go first, because ag_db_sp2_tr refuses a node that has a
                // parent.
                kid->parent = nullptr;
                ag_db_sp2_tr(&kid);
            }
        }
        return -1;
    }
    for (int i = 0; i < 4; ++i)
        node->child[i] = kids[i];
    return 0;
}

void ag_db_sp2_tr(ag_sp2_tr** slot)
{
    if (!slot || !*slot)
        return;
    ag_sp2_tr* node = *slot;
    // A node with a parent is freed only through that parent, so calling this on an inner node
    // does nothing.
    if (node->refs != 0 || node->parent)
        return;
    for (ag_sp2_tr*& child : node->child) {
        if (child) {
            // Cutting the link lets the recursion free the child. A child with references of its
            // own survives as a separate root with its subtree intact.
            child->parent = nullptr;
            ag_sp2_tr* held = child;
            child = nullptr;
            ag_db_sp2_tr(&held);
        }
    }
    ag_db_cake(&node->cake);
    ag_dal(*slot, sizeof(ag_sp2_tr));
}

// Minimises the squared distance between curve and patch point over t, u and v, so it can settle
// at a closest approach that is no intersection; the final distance test against tol tells the two
// apart.
int ag_x_sp_sp2_it(ag_spline* C, ag_surface* S, double tol, int maxIter, const double* tRange, const double* uRange,
                   const double* vRange, double* t, double* u, double* v, double* P)
{
    if (!C || !S || !t || !u || !v)
        return 0;
    const double tol2 = AG_tol_dist2 * 0.01;
    if (maxIter < 1)
        maxIter = 1;
    biplyCurvePoint c;
    biplyPatchPoint s;
    const ag_spts2& g = s.grid;
    double lastPc[3] = {}, lastPs[3] = {};
    double lastStep = 0.0, stepBefore = 0.0;
    int flags[3] = {0, 0, 0}, lastFlags[3] = {0, 0, 0};
    bool clamped = false;
    for (int i = 0; i < maxIter; ++i) {
        // The first five steps use first derivatives only, which leaves out the curvature terms;
        // from i = 5 the full second-order matrix is used.
        const int order = i <= 4 ? 1 : 2;
        ag_eval_pow(*t, order, C, c.list);
        ag_eval_bipow(*u, *v, order, order, S, s.g);
        if (P)
            ag_V_copy(g.P, P, 3);
        // Settled means both points moved by no more than the square root of tol2 and the steps
        // have stopped shrinking fast. A last step of 1e-4 after one of 1e-3 is still a gain of
        // more than four, so the loop goes on.
        if (i >= 2 && !clamped && ag_v_dist2(c.X, lastPc, 3) <= tol2 && ag_v_dist2(g.P, lastPs, 3) <= tol2 &&
            stepBefore <= 4.0 * lastStep)
            return ag_v_dist2(g.P, c.X, 3) <= tol * tol ? 1 : 0;
        ag_V_copy(c.X, lastPc, 3);
        ag_V_copy(g.P, lastPs, 3);
        double d[3];
        for (int j = 0; j < 3; ++j)
            d[j] = c.X[j] - g.P[j];
        const double* C1 = c.X1;
        const double suu = ag_v_dot(g.Pu, g.Pu, 3), svv = ag_v_dot(g.Pv, g.Pv, 3), suv = ag_v_dot(g.Pu, g.Pv, 3);
        const double ctu = -ag_v_dot(C1, g.Pu, 3), ctv = -ag_v_dot(C1, g.Pv, 3);
        // With d = C - S these rows are the matrix of second derivatives of half the squared
        // distance, and rhs is its negated gradient. The mixed curve and patch terms are negative
        // because S enters d with a minus sign.
        double row0[3] = {ag_v_dot(C1, C1, 3), ctu, ctv};
        double row1[3] = {ctu, suu, suv};
        double row2[3] = {ctv, suv, svv};
        if (order == 2) {
            row0[0] += ag_v_dot(d, c.X2, 3);
            row1[1] -= ag_v_dot(d, g.Puu, 3);
            row1[2] -= ag_v_dot(d, g.Puv, 3);
            row2[1] -= ag_v_dot(d, g.Puv, 3);
            row2[2] -= ag_v_dot(d, g.Pvv, 3);
        }
        const double rhs[3] = {-ag_v_dot(d, C1, 3), ag_v_dot(d, g.Pu, 3), ag_v_dot(d, g.Pv, 3)};
        double step[3] = {0.0, 0.0, 0.0}, det = 0.0;
        // Symmetric: the rows serve as the columns the solver takes.
        if (ag_slv_eqn3(row0, row1, row2, rhs, step, &det) != 0) {
            if (i > 0)
                return 0;
            // A vanishing partial, as at a pole of the patch, makes the system singular. On the
            // first step only, that parameter is held and the other two are solved for, which may
            // move the point off the pole.
            const bool vFlat = svv < AG_tol_mach10 || svv < tol2;
            const bool uFlat = suu < AG_tol_mach10 || suu < tol2;
            double x[2] = {0.0, 0.0};
            if (vFlat && !uFlat && ag_slv_2x2(x, row0[0], row0[1], rhs[0], row1[0], row1[1], rhs[1])) {
                step[0] = x[0];
                step[1] = x[1];
            } else if (uFlat && !vFlat && ag_slv_2x2(x, row0[0], row0[2], rhs[0], row2[0], row2[2], rhs[2])) {
                step[0] = x[0];
                step[2] = x[1];
            } else {
                continue;
            }
        }
        // Halves the very first step and the first one with second derivatives, where an overshoot
        // is most likely.
        const double factor = (i == 0 || i == 5) ? 0.5 : 1.0;
        const double oldT = *t, oldU = *u, oldV = *v;
        *t = ag_clamp_range(*t + factor * step[0], tRange, &flags[0]);
        *u = ag_clamp_range(*u + factor * step[1], uRange, &flags[1]);
        *v = ag_clamp_range(*v + factor * step[2], vRange, &flags[2]);
        stepBefore = lastStep;
        lastStep = std::fabs(*t - oldT) + std::fabs(*u - oldU) + std::fabs(*v - oldV);
        clamped = flags[0] != 0 || flags[1] != 0 || flags[2] != 0;
        // The same ends clamped twice running with almost no movement means the iteration is
        // pressing against the edge of the ranges.
        if (i >= 3 && clamped && lastStep < AG_tol_knot * 100.0 && flags[0] == lastFlags[0] &&
            flags[1] == lastFlags[1] && flags[2] == lastFlags[2])
            return -1;
        for (int j = 0; j < 3; ++j)
            lastFlags[j] = flags[j];
    }
    return ag_v_dist2(g.P, c.X, 3) <= tol * tol ? 1 : 0;
}

int ag_pt_cor_sp_sp2(ag_spline* C, ag_surface* S, int passes, const double* tRange, const double* uRange,
                     const double* vRange, double t, double u, double v, double* tOut, double* uOut, double* vOut,
                     double* P)
{
    if (!C || !S)
        return 0;
    if (passes < 1)
        passes = 1;
    biplyCurvePoint c;
    biplyPatchPoint s;
    const ag_spts2& g = s.grid;
    ag_eval_pow(t, 2, C, c.list);
    ag_eval_bipow(u, v, 0, 0, S, s.g);
    int flag = 0;
    for (int pass = 0; pass < passes; ++pass) {
        double d[3];
        for (int j = 0; j < 3; ++j)
            d[j] = g.P[j] - c.X[j];
        // Derivative of d . C' with respect to t, where d = S - C; its zero is the foot of the
        // patch point. When it is 0 the step is skipped and t stays.
        const double den = ag_v_dot(d, c.X2, 3) - ag_v_dot(c.X1, c.X1, 3);
        if (den != 0.0)
            t = ag_clamp_range(t - ag_v_dot(d, c.X1, 3) / den, tRange, &flag);
        ag_eval_pow(t, 2, C, c.list);
        ag_eval_bipow(u, v, 2, 2, S, s.g);
        for (int j = 0; j < 3; ++j)
            d[j] = g.P[j] - c.X[j];
        // Here d is taken from the curve point at the new t, so the patch step already sees the
        // corrected t. The sign of d is opposite to that in ag_x_sp_sp2_it, hence the plus signs.
        const double h11 = ag_v_dot(g.Pu, g.Pu, 3) + ag_v_dot(d, g.Puu, 3);
        const double h12 = ag_v_dot(g.Pu, g.Pv, 3) + ag_v_dot(d, g.Puv, 3);
        const double h22 = ag_v_dot(g.Pv, g.Pv, 3) + ag_v_dot(d, g.Pvv, 3);
        const double det = h11 * h22 - h12 * h12;
        // On this exit P is written but tOut, uOut and vOut are left untouched.
        if (std::fabs(det) < AG_tol_dist2 * AG_tol_dist2) {
            if (P)
                ag_V_copy(g.P, P, 3);
            return 0;
        }
        const double gu = ag_v_dot(d, g.Pu, 3), gv = ag_v_dot(d, g.Pv, 3);
        // Cramer's rule for the 2 x 2 system. Both lines use gradients computed beforehand, so
        // changing u first does not disturb v.
        u = ag_clamp_range(u - (h22 * gu - h12 * gv) / det, uRange, &flag);
        v = ag_clamp_range(v - (h11 * gv - h12 * gu) / det, vRange, &flag);
    }
    if (tOut)
        *tOut = t;
    if (uOut)
        *uOut = u;
    if (vOut)
        *vOut = v;
    if (P)
        ag_V_copy(g.P, P, 3);
    return 1;
}
