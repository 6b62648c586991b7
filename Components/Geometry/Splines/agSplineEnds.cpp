// Copies of B-splines, the transfer of one into another, division, trimming and the moving of an
// end of the domain (prolonging or cutting the end span's polynomial).

#include "agKnots.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPrc.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

ag_cnode* ag_cnd_bs_left(const ag_spline* bs)
{
    if (!bs || !bs->node0)
        return nullptr;
    ag_cnode* p = bs->node0;
    while (p->prev)
        p = p->prev;
    return p;
}

ag_cnode* ag_cnd_bs_right(const ag_spline* bs) { return ag_f_bs_cnd_k(bs); }

ag_spline* ag_bs_copy(ag_spline* source, ag_spline* next, ag_spline* prev)
{
    if (!source)
        return nullptr;
    const int form = ag_get_form_bs(source);
    auto* copy = reinterpret_cast<ag_spline*>(ag_copy(reinterpret_cast<ag_ob*>(source)));
    if (!copy)
        return nullptr;
    copy->form = form;
    if (next || prev)
        ag__link_bs(copy, next, prev);
    return copy;
}

ag_spline* ag_Bez_copy(ag_spline* source, ag_spline* target)
{
    if (!source || !source->node0 || !source->noden || !source->node0->t || !source->noden->t)
        return nullptr;
    const int m = source->m;
    const int len = ag_bs_point_len(source);
    const bool fromStore = !target;
    if (target) {
        // The target's points and box keep their sizes: only a Bezier of the same shape will do.
        if (target->m != m || target->dim != source->dim || ag_bs_point_len(target) != len || !target->node0 ||
            !target->noden || !target->node0->t || !target->noden->t)
            return nullptr;
        target->ctype = source->ctype;
        target->rat = source->rat;
        ag_sub_str_clr(&target->sub_str);
    } else {
        target = ag_Bez_get(m, source->rat, source->ctype, source->dim);
        if (!target)
            return nullptr;
        if (!source->box)
            ag_ret_box(&target->box, source->dim);
    }
    target->form = ag_get_form_bs(source);
    target->node = target->node0;
    *target->node0->t = *source->node0->t;
    *target->noden->t = *source->noden->t;
    const ag_cnode* s = source->node0;
    ag_cnode* d = target->node0;
    for (int i = 0; i <= m && s && d; ++i, s = s->next, d = d->next)
        if (s->Pw && d->Pw)
            ag_V_copy(s->Pw, d->Pw, len);
    if (source->box && target->box)
        ag_box_copy(source->box, target->box, source->dim);
    // Pre-computed data go along: without them the copy would answer from its control points.
    if (ag_q_bs_prc(source) && ag_bs_copy_prc(source, target, 0) < 0) {
        if (fromStore)
            ag_Bez_ret(&target);
        return nullptr;
    }
    return target;
}

void ag_bs_transfer(ag_spline* target, ag_spline** source)
{
    if (!target || !source || !*source || *source == target)
        return;
    ag_spline* s = *source;
    ag_db_cnd_l(&target->node0, ag_bs_point_len(target));
    target->noden = target->node = nullptr;
    ag_db_mmbox(&target->box, target->dim);
    ag_sub_str_clr(&target->sub_str);
    target->ctype = s->ctype;
    target->dim = s->dim;
    target->m = s->m;
    target->n = s->n;
    target->rat = s->rat;
    target->form = ag_get_form_bs(s);
    target->node0 = s->node0;
    target->noden = s->noden;
    target->node = s->node;
    target->box = s->box;
    s->node0 = s->noden = s->node = nullptr;
    s->box = nullptr;
    ag_db_bs(source);
}

namespace {

// The working storage of an end operation: the 2m knots around the end and the m + 1 points of
// the end span.
struct EndSpan {
    agWorkVector<66> knots;
    agWorkArray<double*, 34> points;
    explicit EndSpan(int m)
        : knots(2 * m), points(m + 1)
    {
    }
    bool ok() { return knots.data() && points.data(); }
    // The 2m knots from firstKnot and the m + 1 points from firstPoint rightwards; false when one is
    // missing.
    bool gather(const ag_cnode* firstKnot, const ag_cnode* firstPoint, int m)
    {
        for (int i = 0; i < 2 * m; ++i, firstKnot = firstKnot->next) {
            if (!firstKnot || !firstKnot->t)
                return false;
            knots.data()[i] = *firstKnot->t;
        }
        for (int i = 0; i <= m; ++i, firstPoint = firstPoint->next) {
            if (!firstPoint || !firstPoint->Pw)
                return false;
            points[i] = firstPoint->Pw;
        }
        return true;
    }
};

void endToHomogeneous(const ag_spline* bs, EndSpan& span, bool back)
{
    if (bs->rat != 1)
        return;
    for (int i = 0; i <= bs->m; ++i) {
        double* P = span.points[i];
        const double w = P[bs->dim];
        if (!back)
            ag_V_aA(w, P, P, bs->dim);
        else if (w != 0.0)
            ag_V_aA(1.0 / w, P, P, bs->dim);
    }
}

// The end's knot pointer, owned alone by the end node (not shared with the inner neighbour), so
// that storing the new end value moves nothing else.
double* ownEndKnot(ag_cnode* end, const ag_cnode* inner)
{
    if (end->t != inner->t)
        return end->t;
    return ag__new_knot(*end->t);
}

// The nodes from outer to the end node (exclusive) take the end's knot, now endKnot holding t.
// Each of their knots is freed once (at the node next to the end side of its run) unless the end
// node's run keeps it; a neighbour is compared before it changes.
void clampEnd(ag_spline* bs, ag_cnode* end, ag_cnode* outer, bool left, double* endKnot, double t)
{
    double* const oldEnd = end->t;
    for (ag_cnode* p = outer; p != end; p = left ? p->next : p->prev) {
        const ag_cnode* inner = left ? p->next : p->prev;
        if (p->t != inner->t && p->t != oldEnd)
            ag_dal_dbl(&p->t, 1);
        p->t = endKnot;
    }
    end->t = endKnot;
    *endKnot = t;
    ag_set_form_bs_invalid(bs);
    ag__bs_changed(bs);
}

} // namespace

int ag_bs_xtd_left(ag_spline* bs, double t)
{
    if (!bs || !bs->node0 || !bs->node0->next || !bs->node0->t || !bs->node0->next->t || bs->m < 1)
        return 0;
    if (!(t < *bs->node0->next->t - AG_tol_knot))
        return 0;
    const int m = bs->m;
    EndSpan span(m);
    ag_cnode* leftmost = ag__cnd_step(bs->node0, 1 - m);
    if (!span.ok() || !leftmost || !span.gather(leftmost, bs->node0, m))
        return 0;
    double* endKnot = ownEndKnot(bs->node0, bs->node0->next);
    if (!endKnot)
        return 0;
    double* v = span.knots.data();
    const int len = ag_bs_point_len(bs);
    endToHomogeneous(bs, span, false);
    for (int pass = 0; pass < m; ++pass) {
        for (int i = 0; i < m; ++i) {
            const double d = v[i + m] - v[i];
            const double a = d != 0.0 ? (v[i + m] - t) / d : 0.0;
            ag_V_aApbB(a, span.points[i], 1.0 - a, span.points[i + 1], span.points[i], len);
        }
        for (int i = 0; i + 1 < m; ++i)
            v[i] = v[i + 1];
        v[m - 1] = t;
    }
    endToHomogeneous(bs, span, true);
    clampEnd(bs, bs->node0, leftmost, true, endKnot, t);
    return 1;
}

int ag_bs_xtd_right(ag_spline* bs, double t)
{
    if (!bs || !bs->noden || !bs->noden->prev || !bs->noden->t || !bs->noden->prev->t || bs->m < 1)
        return 0;
    if (!(t > *bs->noden->prev->t + AG_tol_knot))
        return 0;
    const int m = bs->m;
    EndSpan span(m);
    ag_cnode* first = ag__cnd_step(bs->noden, -m);
    ag_cnode* rightmost = ag__cnd_step(bs->noden, m - 1);
    if (!span.ok() || !first || !rightmost || !span.gather(first, bs->noden->prev, m))
        return 0;
    double* endKnot = ownEndKnot(bs->noden, bs->noden->prev);
    if (!endKnot)
        return 0;
    double* v = span.knots.data();
    const int len = ag_bs_point_len(bs);
    endToHomogeneous(bs, span, false);
    for (int pass = 0; pass < m; ++pass) {
        for (int j = m - 1; j >= 0; --j) {
            const double d = v[j + m] - v[j];
            const double a = d != 0.0 ? (t - v[j]) / d : 0.0;
            ag_V_aApbB(a, span.points[j + 1], 1.0 - a, span.points[j], span.points[j + 1], len);
        }
        for (int r = 2 * m - 1; r > m; --r)
            v[r] = v[r - 1];
        v[m] = t;
    }
    endToHomogeneous(bs, span, true);
    clampEnd(bs, bs->noden, rightmost, false, endKnot, t);
    return 1;
}

void ag_bs_end_trim(double a, double b, ag_spline* bs)
{
    if (!bs)
        return;
    ag_bs_xtd_left(bs, a);
    ag_bs_xtd_right(bs, b);
}

ag_spline* ag_bs_div(ag_spline* bs, double t)
{
    if (!bs || !bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t || bs->m < 1)
        return nullptr;
    ag_sub_str_clr(&bs->sub_str);
    if (!std::isfinite(t))
        return nullptr;
    const double a = *bs->node0->t, b = *bs->noden->t;
    if (ag_get_form_bs(bs) == AG_FORM_PERIODIC && (t < a || t > b) && b > a)
        ag_period_shift(a, b, &t);
    if (std::abs(t - a) <= AG_tol_knot)
        t = a;
    else if (std::abs(t - b) <= AG_tol_knot)
        t = b;
    ag_bs_mek(bs, 0);
    if (t <= a)
        return nullptr;
    if (t >= b)
        return bs;
    const int m = bs->m;
    // Everything the cut needs is made before the knot goes in: a failure leaves the spline as it
    // was (a knot standing m + 1 times would not pass its check).
    double* knot = ag__new_knot(t);
    ag_spline* left = knot ? ag_bld_bs_won(bs->dim, bs, nullptr, bs->ctype, m, 1, bs->rat, AG_FORM_INVALID) : nullptr;
    agWorkArray<ag_cnode*, 34> nodes(m);
    bool ok = left && nodes.data();
    for (int i = 0; nodes.data() && i < m - 1; ++i) {
        nodes[i] = ok ? ag_bld_cnd(nullptr, nullptr, nullptr, knot) : nullptr;
        ok = ok && nodes[i];
    }
    auto release = [&] {
        for (int i = 0; nodes.data() && i < m - 1; ++i)
            if (nodes[i])
                ag_dal(nodes[i], sizeof(ag_cnode));
        if (left)
            ag_db_bs(&left);
        ag_dal_dbl(&knot, 1);
        return nullptr;
    };
    if (!ok)
        return release();
    const int before = bs->n;
    const int inserted = ag_bs_add_knot(t, m + 1, bs, AG_tol_knot);
    ag_find_cnode(t, bs);
    ag_cnode* found = bs->node;
    if (!found || !found->t)
        return release();
    ag_cnode* S = found;
    if (*found->t <= t - AG_tol_knot) {
        S = found->next;
    } else {
        while (S->prev && S->prev->t == found->t)
            S = S->prev;
    }
    // The knot stands m + 1 times now unless the insertion could not allocate.
    if (!S || ag_mlt_kn_bs(S) < m + 1)
        return release();
    int c = 0;
    const ag_cnode* p = bs->node0;
    for (; p && p != S && c <= before + inserted; p = p->next)
        ++c;
    ag_cnode* R = ag__cnd_step(S, m);
    if (p != S || c < 1 || !R || !R->prev)
        return release();
    *knot = *S->t;
    left->n = c;
    left->node0 = left->node = bs->node0;
    left->noden = S;
    R->prev->next = nullptr;
    R->prev = nullptr;
    R->t = knot;
    ag_cnode* front = R;
    for (int i = 0; i < m - 1; ++i) {
        nodes[i]->next = front;
        front->prev = nodes[i];
        front = nodes[i];
    }
    bs->node0 = bs->node = R;
    bs->n = before + inserted - m - c;
    ag_set_form_bs_invalid(left);
    ag_set_form_bs_invalid(bs);
    ag_box_invalidate(bs->box);
    return left;
}

ag_spline* ag_bs_trim(double a, double b, ag_spline* bs)
{
    if (!bs)
        return nullptr;
    ag_spline* copy = ag_bs_copy(bs, nullptr, nullptr);
    if (!copy)
        return nullptr;
    ag_spline* piece = ag_bs_div(copy, a);
    if (piece == copy) {
        ag_db_bs(&copy);
        return nullptr;
    }
    ag_db_bs(&piece);
    piece = ag_bs_div(copy, b);
    if (piece == copy)
        return copy;
    ag_db_bs(&copy);
    return piece;
}
