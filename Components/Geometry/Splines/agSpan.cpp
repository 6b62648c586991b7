// Span and spline lookups on node chains and curve rings.

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agVector.h"

#include <cmath>

long ag__span_steps = 0;

namespace {

double startKnot(const ag_spline* bs) { return *bs->node0->t; }
double endKnot(const ag_spline* bs) { return *bs->noden->t; }

// Whole periods at most before a far t is reduced by fmod first: subtracting a period from a t
// much larger than it can leave t unchanged, and a loop of such steps would never end.
constexpr double kMaxPeriodSteps = 1048576.0;

// Brings t into [a, b] by whole periods; false for a non-finite t.
bool wrapPeriodic(double a, double b, double* t)
{
    if (!std::isfinite(*t))
        return false;
    const double period = b - a;
    if (!(period > 0.0))
        return true;
    if (std::abs(*t - a) > kMaxPeriodSteps * period)
        ag_period_shift(a, b, t);
    while (*t < a)
        *t += period;
    while (*t > b)
        *t -= period;
    return true;
}

bool wrapSplineT(ag_spline* bs, double* t)
{
    if (!std::isfinite(*t))
        return false;
    if (ag_get_form_bs(bs) == AG_FORM_PERIODIC)
        return wrapPeriodic(startKnot(bs), endKnot(bs), t);
    return true;
}

} // namespace

int ag_find_cnode(double t, ag_spline* bs)
{
    if (!bs || !bs->node0 || !bs->noden)
        return 0;
    ag_cnode* start = bs->node ? bs->node : bs->node0;
    if (start == bs->noden && start->prev) {
        start = start->prev;
        bs->node = start;
    }
    if (!wrapSplineT(bs, &t))
        return 0;
    if (!start->next || !start->prev || start->t == start->next->t)
        start = bs->node0;
    if (t > *start->next->t) {
        ag_cnode* p = start->next;
        while (*p->t < t) {
            if (p == bs->noden || !p->next) {
                bs->node = bs->noden->prev;
                return 0;
            }
            p = p->next;
            ++ag__span_steps;
        }
        bs->node = p->prev;
        return 1;
    }
    if (t < *start->t) {
        ag_cnode* p = start;
        while (*p->t > t) {
            if (p == bs->node0 || !p->prev) {
                bs->node = bs->node0;
                return 0;
            }
            p = p->prev;
            ++ag__span_steps;
        }
        bs->node = p;
        return 1;
    }
    bs->node = start;
    return 1;
}

namespace {

// The curve lookups differ only in their tie rules at the cursor's ends. Each steps from the cursor
// along the ring while its condition holds; stepping forward onto bs0, or back from it, leaves
// the cursor on `forwardMiss` or bs0 and answers 0.
struct RingRules {
    bool (*beyondEnd)(double t, double end);     // step forward while this holds
    bool (*beforeStart)(double t, double start); // step back while this holds
    bool missForwardOnLast;                      // a forward miss leaves the last spline, not bs0
};

int findOnRing(double t, ag_curve* curve, const RingRules& rules)
{
    if (!curve || !curve->bs0)
        return 0;
    ag_spline* p = curve->bs ? curve->bs : curve->bs0;
    curve->bs = p;
    if (!wrapSplineT(p, &t))
        return 0;
    if (rules.beyondEnd(t, endKnot(p))) {
        while (rules.beyondEnd(t, endKnot(p))) {
            p = p->next;
            if (p == curve->bs0) {
                curve->bs = rules.missForwardOnLast ? curve->bs0->prev : curve->bs0;
                return 0;
            }
        }
    } else if (rules.beforeStart(t, startKnot(p))) {
        while (rules.beforeStart(t, startKnot(p))) {
            if (p == curve->bs0) {
                curve->bs = p;
                return 0;
            }
            p = p->prev;
        }
    }
    curve->bs = p;
    return 1;
}

bool after(double t, double knot) { return t > knot; }
bool atOrAfter(double t, double knot) { return t >= knot; }
bool before(double t, double knot) { return t < knot; }
bool atOrBefore(double t, double knot) { return t <= knot; }

} // namespace

int ag_find_bs(double t, ag_curve* curve) { return findOnRing(t, curve, {&after, &before, true}); }
// A joint belongs to the left spline: a t on a start knot moves back.
int ag_find_bs_l(double t, ag_curve* curve) { return findOnRing(t, curve, {&after, &atOrBefore, false}); }
// A joint belongs to the right spline: a t on an end knot moves forward.
int ag_find_bs_r(double t, ag_curve* curve) { return findOnRing(t, curve, {&atOrAfter, &before, false}); }

namespace {

// One direction of a surface grid: the links and the knot of that direction.
struct GridAxis {
    ag_snode* ag_snode::*forward;
    ag_snode* ag_snode::*back;
    double* ag_snode::*knot;
};

constexpr GridAxis kAxisU{&ag_snode::unext, &ag_snode::uprev, &ag_snode::u};
constexpr GridAxis kAxisV{&ag_snode::vnext, &ag_snode::vprev, &ag_snode::v};

// The span lookup of ag_find_cnode along one direction of the grid, from start: the node that
// begins the patch holding x in that direction. first and last are the knot pointers of node0
// and noden; *outside is set when x lies beyond them.
ag_snode* findOnAxis(ag_snode* start, double x, const GridAxis& axis, const double* first, const double* last,
                     bool* outside)
{
    if (x > *(start->*axis.forward->*axis.knot)) {
        ag_snode* p = start->*axis.forward;
        while (*(p->*axis.knot) < x) {
            if (p->*axis.knot == last || !(p->*axis.forward)) {
                *outside = true;
                return p->*axis.back;
            }
            p = p->*axis.forward;
            ++ag__span_steps;
        }
        return p->*axis.back;
    }
    if (x < *(start->*axis.knot)) {
        ag_snode* p = start;
        while (*(p->*axis.knot) > x) {
            if (p->*axis.knot == first || !(p->*axis.back)) {
                *outside = true;
                return p;
            }
            p = p->*axis.back;
            ++ag__span_steps;
        }
        return p;
    }
    return start;
}

} // namespace

int ag_find_snode(double u, double v, ag_surface* srf)
{
    if (!srf || !srf->node0 || !srf->noden || !std::isfinite(u) || !std::isfinite(v))
        return 0;
    ag_snode* start = srf->node ? srf->node : srf->node0;
    srf->node = start;
    // A node on the last column or row, or one beginning an empty span, begins no patch.
    if (!start->unext || !start->vnext || start->u == srf->noden->u || start->v == srf->noden->v ||
        start->u == start->unext->u || start->v == start->vnext->v)
        start = srf->node0;
    bool outside = false;
    ag_snode* column = findOnAxis(start, u, kAxisU, srf->node0->u, srf->noden->u, &outside);
    srf->node = findOnAxis(column, v, kAxisV, srf->node0->v, srf->noden->v, &outside);
    return outside ? 0 : 1;
}

int ag_n_sp_in_bs(const ag_spline* bs)
{
    if (!bs)
        return 0;
    if (bs->n < 2)
        return bs->n;
    int count = 0;
    for (const ag_cnode* p = bs->node0; p && p != bs->noden; p = p->next)
        if (p->next && p->next->t != p->t)
            ++count;
    return count;
}

double* ag_Pw_bsk(const ag_spline* bs)
{
    if (!bs || !bs->noden)
        return nullptr;
    const ag_cnode* p = bs->noden;
    for (int i = 1; i < bs->m && p->next; ++i)
        p = p->next;
    return p->Pw;
}

ag_cnode* ag_f_bs_cnd_k(const ag_spline* bs)
{
    if (!bs || !bs->noden)
        return nullptr;
    ag_cnode* p = bs->noden;
    while (p->next)
        p = p->next;
    return p;
}

int ag_n_node_sp(const ag_cnode* node, int k, int i0)
{
    if (!node)
        return 0;
    int steps = 0;
    int groups = 0;
    const double* group = node->t;
    for (const ag_cnode* p = node; groups < k && p->next;) {
        p = p->next;
        ++steps;
        if (p->t != group) {
            ++groups;
            group = p->t;
        }
    }
    return i0 + steps;
}

int ag_set_crv_t(ag_curve* curve, double* t)
{
    if (!curve || !curve->bs0 || !t || !std::isfinite(*t))
        return -1;
    ag_spline* bs = curve->bs;
    if (bs && bs->node && bs->node->next && bs->node->next->t != bs->node->t) {
        const double tv = *t;
        const ag_cnode* node = bs->node;
        if (startKnot(bs) <= tv && tv <= endKnot(bs) && *node->t <= tv && tv <= *node->next->t &&
            startKnot(bs) <= *node->t && *node->t < endKnot(bs))
            return 1;
    }
    if (!bs)
        bs = curve->bs = curve->bs0;
    ag_spline* lastBs = curve->bs0->prev;
    if (!lastBs) {
        lastBs = curve->bs0;
        for (int i = 1; i < curve->nbs && lastBs->next; ++i)
            lastBs = lastBs->next;
    }
    const double tlo = startKnot(curve->bs0);
    const double thi = endKnot(lastBs);
    if (ag_get_form_crv(curve) > 0 || (curve->nbs == 1 && ag_get_form_bs(curve->bs0) > 0))
        ag_period_shift(tlo, thi, t);
    const double tv = *t;
    if (curve->nbs <= 1) {
        bs = curve->bs0;
    } else if (tv >= startKnot(lastBs)) {
        bs = lastBs;
    } else if (tv < endKnot(curve->bs0)) {
        bs = curve->bs0;
    } else {
        while (tv >= endKnot(bs) && bs != lastBs)
            bs = bs->next;
        while (tv < startKnot(bs) && bs != curve->bs0)
            bs = bs->prev;
    }
    curve->bs = bs;
    ag_cnode* const first = bs->node0;
    ag_cnode* const last = bs->n <= 1 ? bs->node0 : bs->noden->prev;
    ag_cnode* node = first;
    if (bs->n <= 1 || tv < *first->next->t) {
        node = first;
    } else if (tv >= *last->t) {
        node = last;
    } else {
        node = bs->node && bs->node->Pw && bs->node->next && bs->node->next->t != bs->node->t ? bs->node : first;
        while (node != last && *node->next->t <= tv) {
            node = node->next;
            ++ag__span_steps;
        }
        while (node != first && *node->t > tv) {
            node = node->prev;
            ++ag__span_steps;
        }
        while (node->next && node->next->t == node->t && node != last)
            node = node->next;
    }
    bs->node = node;
    return tlo <= tv && tv <= thi ? 1 : 0;
}
