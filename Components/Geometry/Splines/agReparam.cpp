// Re-parametrisation of B-splines: linear changes of the domain and the fractional linear change
// that moves the weights, with which the end weights are set.

#include "agKnots.h"

#include "agCurveQuery.h"
#include "agKernel.h"

#include <cmath>

namespace {

bool hasDomain(const ag_spline* bs) { return bs && bs->node0 && bs->noden && bs->node0->t && bs->noden->t; }

// Applies change to every knot value once: a run of nodes sharing a pointer is changed at its
// first node.
template <class Change>
void changeKnots(ag_spline* bs, Change change)
{
    const double* previous = nullptr;
    for (ag_cnode* p = ag_cnd_bs_left(bs); p; p = p->next) {
        if (p->t && p->t != previous)
            *p->t = change(*p->t);
        previous = p->t;
    }
}

// True when two neighbouring nodes from node0 to noden hold different knot pointers of one value:
// a span of length zero that the knot sharing does not show.
bool hasHiddenEmptySpan(const ag_spline* bs)
{
    for (const ag_cnode* p = bs->node0; p && p != bs->noden && p->next; p = p->next)
        if (p->t != p->next->t && p->t && p->next->t && *p->t == *p->next->t)
            return true;
    return false;
}

} // namespace

void ag_bs_chv_ln01(ag_spline* bs)
{
    if (!hasDomain(bs))
        return;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    double length = t1 - t0;
    if (length < AG_tol_mach)
        length = 1.0;
    changeKnots(bs, [&](double t) { return (t - t0) / length; });
    *bs->node0->t = 0.0;
    *bs->noden->t = 1.0;
}

void ag_bs_chv_ln(ag_spline* bs, double a, double b)
{
    if (!hasDomain(bs))
        return;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    // A domain of no length has no linear map onto another.
    if (t1 == t0)
        return;
    changeKnots(bs, [&](double t) {
        const double e = (t - t0) / (t1 - t0);
        return (1.0 - e) * a + e * b;
    });
    *bs->node0->t = a;
    *bs->noden->t = b;
}

void ag_crv_chv_ln(ag_curve* curve, double a, double b)
{
    if (!curve || !curve->bs0 || !hasDomain(curve->bs0))
        return;
    ag_spline* last = curve->bs0->prev ? curve->bs0->prev : curve->bs0;
    if (!hasDomain(last))
        return;
    const double c = *curve->bs0->node0->t, d = *last->noden->t;
    if (d == c)
        return;
    ag_spline* bs = curve->bs0;
    do {
        if (hasDomain(bs))
            changeKnots(bs, [&](double t) { return (t - c) / (d - c) * (b - a) + a; });
        bs = bs->next;
    } while (bs && bs != curve->bs0);
    *curve->bs0->node0->t = a;
    *last->noden->t = b;
}

int ag_bs_chv_fln(ag_spline* bs, double x)
{
    if (!hasDomain(bs) || !(x > 0.0) || !std::isfinite(x) || bs->m < 1 || !bs->node0->Pw)
        return 0;
    // Distinct knots of equal value would give the weight function fewer spans than the spline:
    // refused before anything changes.
    if (hasHiddenEmptySpan(bs))
        return 0;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    const int rat = bs->rat;
    if (rat == 0 && !ag_bs_make_rat(bs))
        return 0;
    ag_spline* weights = ag_Bez_get(bs->m, 0, AG_CTYPE_GENERAL, 1);
    if (!weights)
        return 0;
    ag_bs_chv_ln01(bs);
    ag_bs_to_real(bs);
    for (ag_cnode* p = bs->node0->next; p && p != bs->noden; p = p->next)
        if (p->t && p->t != p->prev->t && p->t != bs->noden->t)
            *p->t = *p->t / ((1.0 - x) * *p->t + x);
    // The weight function ((1 - s) + x s)^m as a Bezier, given the spline's inner knots.
    double power = 1.0;
    int i = 0;
    for (ag_cnode* q = weights->node0; q && i <= bs->m; q = q->next, ++i, power *= x)
        q->Pw[0] = power;
    for (ag_cnode* p = bs->node0->next; p && p != bs->noden;) {
        int group = 1;
        ag_cnode* end = p;
        while (end->next && end->next != bs->noden && (end->next->t == p->t || *end->next->t == *p->t)) {
            end = end->next;
            ++group;
        }
        ag_bs_add_knot(*p->t, group, weights, 0.0);
        p = end->next;
    }
    int result = 0;
    if (weights->n == bs->n) {
        const int dim = bs->dim;
        ag_cnode* q = weights->node0;
        ag_cnode* p = bs->node0;
        for (i = 0; i < bs->m + bs->n && p && q; ++i, p = p->next, q = q->next)
            p->Pw[dim] *= q->Pw[0];
        result = 1;
    }
    ag_db_bs(&weights);
    if (rat == -1)
        ag_bs_to_hom(bs);
    changeKnots(bs, [&](double t) { return (1.0 - t) * t0 + t * t1; });
    *bs->node0->t = t0;
    *bs->noden->t = t1;
    ag__bs_changed(bs);
    return result;
}

int ag_bs_wtab(ag_spline* bs, double w0, double w1)
{
    if (!hasDomain(bs) || bs->m < 1 || !bs->node0->Pw)
        return 0;
    const int dim = bs->dim;
    ag_cnode* last = ag_cnd_bs_right(bs);
    if (!last || !last->Pw)
        return 0;
    const double c = bs->rat != 0 ? bs->node0->Pw[dim] : 1.0;
    const double d = bs->rat != 0 ? last->Pw[dim] : 1.0;
    if (w0 == 1.0 && w1 == 1.0 && c == 1.0 && d == 1.0)
        return 1;
    const double r = w0 / c;
    const double ratio = w1 / (d * r);
    if (!(ratio > 0.0) || !std::isfinite(ratio) || !std::isfinite(r))
        return 0;
    const double x = std::exp(std::log(ratio) / bs->m);
    if (!ag_bs_chv_fln(bs, x))
        return 0;
    // The weights are written as they are: a homogeneous spline is made real for it and back.
    const bool homogeneous = bs->rat < 0;
    if (homogeneous)
        ag_bs_to_real(bs);
    for (ag_cnode* p = bs->node0->next; p && p != last; p = p->next)
        p->Pw[dim] *= r;
    bs->node0->Pw[dim] = w0;
    last->Pw[dim] = w1;
    if (homogeneous)
        ag_bs_to_hom(bs);
    return 1;
}

void ag__bs_shift_knots(ag_spline* bs, double d)
{
    if (!hasDomain(bs) || d == 0.0)
        return;
    changeKnots(bs, [d](double t) { return t + d; });
}
