// The generic damped iteration over span-bound parameters, and its spline and curve axes.

#include "Projection/agGenIter.h"

#include "agCurveObjects.h"
#include "agKernel.h"
#include "agSplineEval.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// ---- Spans of a spline's chain (knots compared by pointer) ----

// The node that ends the span starting at p (the first with another knot pointer), and the last
// node of the run sharing p's knot (the start of the non-empty span at that knot).
ag_cnode* genIterSpanEnd(ag_cnode* p)
{
    int length = 0;
    return ag__knot_run_end(p, &length)->next;
}

ag_cnode* genIterRunLast(ag_cnode* p)
{
    int length = 0;
    return ag__knot_run_end(p, &length);
}

// The first node of the run sharing p's knot.
ag_cnode* genIterRunFirst(ag_cnode* p)
{
    while (p->prev && p->prev->t == p->t)
        p = p->prev;
    return p;
}

bool genIterHasDomain(const ag_spline* bs)
{
    return bs && bs->node0 && bs->noden && bs->node0->t && bs->noden->t && *bs->node0->t < *bs->noden->t;
}

// The first and last non-empty spans of a spline.
ag_cnode* genIterFirstSpan(ag_spline* bs) { return genIterRunLast(bs->node0); }
ag_cnode* genIterLastSpan(ag_spline* bs) { return genIterRunFirst(bs->noden)->prev; }

bool genIterIsFirstSpan(const ag_spline* bs, const ag_cnode* node) { return node->t == bs->node0->t; }
bool genIterIsLastSpan(const ag_spline* bs, ag_cnode* node)
{
    ag_cnode* end = genIterSpanEnd(node);
    return !end || end->t == bs->noden->t;
}

void genIterSetSpan(ag_gen_axis* ax, ag_spline* bs, ag_cnode* node)
{
    ag_cnode* end = genIterSpanEnd(node);
    ax->s0 = *node->t;
    ax->s1 = end ? *end->t : *node->t;
    bs->node = node;
}

// ---- The spline axis: c0 the span's node ----

ag_spline* genIterBs(const ag_gen_axis* ax) { return static_cast<ag_spline*>(ax->ob); }

bool genIterBsDomain(const ag_gen_axis* ax, double* a, double* b)
{
    const ag_spline* bs = genIterBs(ax);
    if (!genIterHasDomain(bs))
        return false;
    *a = *bs->node0->t;
    *b = *bs->noden->t;
    return true;
}

bool genIterBsUse(ag_gen_axis* ax, ag_cnode* node)
{
    if (!node || !node->t)
        return false;
    ax->c0 = node;
    genIterSetSpan(ax, genIterBs(ax), node);
    return true;
}

bool genIterBsFind(ag_gen_axis* ax, double t)
{
    ag_spline* bs = genIterBs(ax);
    ag_find_cnode(t, bs);
    return genIterBsUse(ax, bs->node ? bs->node : genIterFirstSpan(bs));
}

bool genIterBsFirst(ag_gen_axis* ax) { return genIterBsUse(ax, genIterFirstSpan(genIterBs(ax))); }
bool genIterBsLast(ag_gen_axis* ax) { return genIterBsUse(ax, genIterLastSpan(genIterBs(ax))); }

bool genIterBsNext(ag_gen_axis* ax)
{
    ag_spline* bs = genIterBs(ax);
    ag_cnode* node = static_cast<ag_cnode*>(ax->c0);
    if (genIterIsLastSpan(bs, node))
        return false;
    return genIterBsUse(ax, genIterRunLast(genIterSpanEnd(node)));
}

bool genIterBsPrev(ag_gen_axis* ax)
{
    ag_spline* bs = genIterBs(ax);
    ag_cnode* node = static_cast<ag_cnode*>(ax->c0);
    if (genIterIsFirstSpan(bs, node))
        return false;
    return genIterBsUse(ax, genIterRunFirst(node)->prev);
}

void genIterBsApply(ag_gen_axis* ax) { genIterBs(ax)->node = static_cast<ag_cnode*>(ax->c0); }

// ---- The curve axis: c0 the spline, c1 its span's node ----

ag_curve* genIterCrv(const ag_gen_axis* ax) { return static_cast<ag_curve*>(ax->ob); }
ag_spline* genIterCrvLast(const ag_curve* crv) { return crv->bs0->prev ? crv->bs0->prev : crv->bs0; }

bool genIterCrvDomain(const ag_gen_axis* ax, double* a, double* b)
{
    double d[2];
    ag_curve* crv = genIterCrv(ax);
    if (ag_dom_def_crv(crv, d) != 0 || !(d[0] < d[1]) || !genIterHasDomain(crv->bs0) || !genIterHasDomain(genIterCrvLast(crv)))
        return false;
    *a = d[0];
    *b = d[1];
    return true;
}

bool genIterCrvUse(ag_gen_axis* ax, ag_spline* bs, ag_cnode* node)
{
    if (!bs || !node || !node->t)
        return false;
    ax->c0 = bs;
    ax->c1 = node;
    genIterCrv(ax)->bs = bs;
    genIterSetSpan(ax, bs, node);
    return true;
}

bool genIterCrvFind(ag_gen_axis* ax, double t)
{
    ag_curve* crv = genIterCrv(ax);
    ag_find_bs(t, crv);
    ag_spline* bs = crv->bs ? crv->bs : crv->bs0;
    if (!genIterHasDomain(bs))
        return false;
    ag_find_cnode(t, bs);
    return genIterCrvUse(ax, bs, bs->node ? bs->node : genIterFirstSpan(bs));
}

bool genIterCrvFirst(ag_gen_axis* ax)
{
    ag_spline* bs = genIterCrv(ax)->bs0;
    return genIterCrvUse(ax, bs, genIterFirstSpan(bs));
}

bool genIterCrvLastSpan(ag_gen_axis* ax)
{
    ag_spline* bs = genIterCrvLast(genIterCrv(ax));
    return genIterCrvUse(ax, bs, genIterLastSpan(bs));
}

// The span steps of the curve walk the ring themselves; only the ends of the domain are judged
// here, so a closed curve wraps only through the driver's flag.
bool genIterCrvNext(ag_gen_axis* ax)
{
    ag_curve* crv = genIterCrv(ax);
    ag_spline* bs = static_cast<ag_spline*>(ax->c0);
    ag_cnode* node = static_cast<ag_cnode*>(ax->c1);
    if (bs == genIterCrvLast(crv) && genIterIsLastSpan(bs, node))
        return false;
    crv->bs = bs;
    bs->node = node;
    if (!ag_next_span_crv(crv, &bs, &node))
        return false;
    return genIterCrvUse(ax, bs, node);
}

bool genIterCrvPrev(ag_gen_axis* ax)
{
    ag_curve* crv = genIterCrv(ax);
    ag_spline* bs = static_cast<ag_spline*>(ax->c0);
    ag_cnode* node = static_cast<ag_cnode*>(ax->c1);
    if (bs == crv->bs0 && genIterIsFirstSpan(bs, node))
        return false;
    crv->bs = bs;
    bs->node = node;
    if (!ag_prev_span_crv(crv, &bs, &node))
        return false;
    return genIterCrvUse(ax, bs, node);
}

void genIterCrvApply(ag_gen_axis* ax)
{
    ag_spline* bs = static_cast<ag_spline*>(ax->c0);
    genIterCrv(ax)->bs = bs;
    bs->node = static_cast<ag_cnode*>(ax->c1);
}

// ---- The surface axes: c0 the span's node on node0's row (u) or column (v), c1 its index ----

ag_surface* genIterSrf(const ag_gen_axis* ax) { return static_cast<ag_surface*>(ax->ob); }
bool genIterSrfU(const ag_gen_axis* ax) { return ax->ops == &ag_gen_axis_srf_u; }
double* genIterSrfKnot(const ag_snode* p, bool u) { return u ? p->u : p->v; }
ag_snode* genIterSrfNext(const ag_snode* p, bool u) { return u ? p->unext : p->vnext; }
ag_snode* genIterSrfPrev(const ag_snode* p, bool u) { return u ? p->uprev : p->vprev; }

bool genIterSrfDomain(const ag_gen_axis* ax, double* a, double* b)
{
    const ag_surface* srf = genIterSrf(ax);
    const bool u = genIterSrfU(ax);
    if (!srf || !srf->node0 || !srf->noden || !genIterSrfKnot(srf->node0, u) || !genIterSrfKnot(srf->noden, u))
        return false;
    *a = *genIterSrfKnot(srf->node0, u);
    *b = *genIterSrfKnot(srf->noden, u);
    return *a < *b;
}

// Places the surface's patch cursor on the spans of both axes of the pair.
void genIterSrfApply(ag_gen_axis* ax)
{
    ag_surface* srf = genIterSrf(ax);
    const ag_gen_axis* uAxis = genIterSrfU(ax) ? ax : ax->partner;
    const ag_gen_axis* vAxis = genIterSrfU(ax) ? ax->partner : ax;
    ag_snode* column = uAxis && uAxis->c0 ? static_cast<ag_snode*>(uAxis->c0) : srf->node0;
    const std::intptr_t rows = vAxis && vAxis->c0 ? reinterpret_cast<std::intptr_t>(vAxis->c1) : 0;
    ag_snode* p = column;
    for (std::intptr_t j = 0; j < rows && p; ++j)
        p = p->vnext;
    if (p)
        srf->node = p;
}

// Makes the span starting at node (the last node of its knot's run) current.
bool genIterSrfUse(ag_gen_axis* ax, ag_snode* node)
{
    const bool u = genIterSrfU(ax);
    if (!node || !genIterSrfKnot(node, u))
        return false;
    ag_snode* end = node;
    while (end && genIterSrfKnot(end, u) == genIterSrfKnot(node, u))
        end = genIterSrfNext(end, u);
    if (!end || !genIterSrfKnot(end, u))
        return false;
    std::intptr_t index = 0;
    for (ag_snode* p = genIterSrf(ax)->node0; p && p != node; p = genIterSrfNext(p, u))
        ++index;
    ax->c0 = node;
    ax->c1 = reinterpret_cast<void*>(index);
    ax->s0 = *genIterSrfKnot(node, u);
    ax->s1 = *genIterSrfKnot(end, u);
    genIterSrfApply(ax);
    return true;
}

ag_snode* genIterSrfRunLast(ag_snode* p, bool u)
{
    while (genIterSrfNext(p, u) && genIterSrfKnot(genIterSrfNext(p, u), u) == genIterSrfKnot(p, u))
        p = genIterSrfNext(p, u);
    return p;
}
ag_snode* genIterSrfRunFirst(ag_snode* p, bool u)
{
    while (genIterSrfPrev(p, u) && genIterSrfKnot(genIterSrfPrev(p, u), u) == genIterSrfKnot(p, u))
        p = genIterSrfPrev(p, u);
    return p;
}

bool genIterSrfFirst(ag_gen_axis* ax)
{
    return genIterSrfUse(ax, genIterSrfRunLast(genIterSrf(ax)->node0, genIterSrfU(ax)));
}
bool genIterSrfLast(ag_gen_axis* ax)
{
    const bool u = genIterSrfU(ax);
    ag_surface* srf = genIterSrf(ax);
    ag_snode* endRow = genIterSrf(ax)->node0;
    // noden's knot on node0's row (column): the first node carrying it.
    while (endRow && genIterSrfKnot(endRow, u) != genIterSrfKnot(srf->noden, u))
        endRow = genIterSrfNext(endRow, u);
    return endRow && genIterSrfPrev(endRow, u) && genIterSrfUse(ax, genIterSrfPrev(endRow, u));
}

// The patch of (t, the partner's value) found by the surface's own lookup, followed down to node0's
// row (u) or column (v).
bool genIterSrfFind(ag_gen_axis* ax, double t)
{
    const bool u = genIterSrfU(ax);
    ag_surface* srf = genIterSrf(ax);
    double lo = 0.0, hi = 0.0;
    if (!ax->partner || !genIterSrfDomain(ax->partner, &lo, &hi))
        return false;
    double other = ax->partner->value ? *ax->partner->value : lo;
    if (!(other > lo))
        other = lo;
    else if (!(other < hi))
        other = hi;
    ag_find_snode(u ? t : other, u ? other : t, srf);
    ag_snode* p = srf->node;
    while (p && genIterSrfKnot(p, !u) != genIterSrfKnot(srf->node0, !u))
        p = u ? p->vprev : p->uprev;
    return p && genIterSrfUse(ax, p);
}

bool genIterSrfNextSpan(ag_gen_axis* ax)
{
    const bool u = genIterSrfU(ax);
    ag_surface* srf = genIterSrf(ax);
    ag_snode* node = static_cast<ag_snode*>(ax->c0);
    ag_snode* end = node;
    while (end && genIterSrfKnot(end, u) == genIterSrfKnot(node, u))
        end = genIterSrfNext(end, u);
    if (!end || genIterSrfKnot(end, u) == genIterSrfKnot(srf->noden, u))
        return false;
    return genIterSrfUse(ax, genIterSrfRunLast(end, u));
}

bool genIterSrfPrevSpan(ag_gen_axis* ax)
{
    const bool u = genIterSrfU(ax);
    ag_surface* srf = genIterSrf(ax);
    ag_snode* node = static_cast<ag_snode*>(ax->c0);
    if (genIterSrfKnot(node, u) == genIterSrfKnot(srf->node0, u))
        return false;
    ag_snode* before = genIterSrfPrev(genIterSrfRunFirst(node, u), u);
    return before && genIterSrfUse(ax, before);
}

// ---- The driver ----

// The state of a value inside the current span: at its start, at its end (within AG_tol_knot), or
// inside.
int genIterStateAt(const ag_gen_axis* ax, double x)
{
    if (x <= ax->s0 + AG_tol_knot)
        return -1;
    if (x >= ax->s1 - AG_tol_knot)
        return 1;
    return 0;
}

// Brings the value into the domain and makes its span current.
bool genIterStart(ag_gen_axis* ax)
{
    double a = 0, b = 0;
    if (!ax->ops->domain(ax, &a, &b))
        return false;
    double& x = *ax->value;
    if (!(x > a)) {
        x = a;
        if (!ax->ops->first(ax))
            return false;
        ax->state = -1;
    } else if (!(x < b)) {
        x = b;
        if (!ax->ops->last(ax))
            return false;
        ax->state = 1;
    } else {
        if (!ax->ops->find(ax, x))
            return false;
        ax->state = genIterStateAt(ax, x);
    }
    return true;
}

// The largest fraction of the move towards the target that passes the end of the current span by
// no more than a thousandth of the span's width.
double genIterFraction(const ag_gen_axis* ax, double o)
{
    const double x = *ax->value, target = *ax->target, slack = 0.001 * (ax->s1 - ax->s0);
    double limit = o;
    if (target > ax->s1)
        limit = (ax->s1 + slack - x) / (target - x);
    else if (target < ax->s0)
        limit = (ax->s0 - slack - x) / (target - x);
    return limit < o ? limit : o;
}

// One trial move of the fraction t towards the target.
void genIterMove(ag_gen_axis* ax, double t)
{
    double& x = *ax->value;
    const double target = *ax->target;
    const double moved = x + t * (target - x);
    if (target > ax->s1) {
        if (ax->state == 1) {
            // At the span's end: into the next span, wrapping or staying at the domain's end.
            if (ax->ops->next(ax) || (ax->wrap > 0 && ax->ops->first(ax))) {
                x = ax->s0;
                ax->state = -1;
            } else {
                x = ax->s1;
            }
        } else if (moved > ax->s1 - AG_tol_knot) {
            x = ax->s1;
            ax->state = 1;
        } else {
            x = moved;
            ax->state = genIterStateAt(ax, x);
        }
    } else if (target < ax->s0) {
        if (ax->state == -1) {
            if (ax->ops->prev(ax) || (ax->wrap > 0 && ax->ops->last(ax))) {
                x = ax->s1;
                ax->state = 1;
            } else {
                x = ax->s0;
            }
        } else if (moved < ax->s0 + AG_tol_knot) {
            x = ax->s0;
            ax->state = -1;
        } else {
            x = moved;
            ax->state = genIterStateAt(ax, x);
        }
    } else {
        x = moved;
        ax->state = genIterStateAt(ax, x);
    }
}

// A saved axis: its value and its whole span position.
struct GenIterSaved {
    double value;
    ag_gen_axis axis;
};

void genIterInit(ag_gen_axis* ax, const ag_gen_axis_ops* ops, void* ob, double* value, double* target, int wrap)
{
    std::memset(static_cast<void*>(ax), 0, sizeof *ax);
    ax->ops = ops;
    ax->ob = ob;
    ax->value = value;
    ax->target = target;
    ax->wrap = wrap;
}

constexpr int kGenIterStackAxes = 8;

} // namespace

const ag_gen_axis_ops ag_gen_axis_bs = {&genIterBsDomain, &genIterBsFind, &genIterBsFirst, &genIterBsLast,
                                        &genIterBsNext, &genIterBsPrev, &genIterBsApply};
const ag_gen_axis_ops ag_gen_axis_crv = {&genIterCrvDomain, &genIterCrvFind, &genIterCrvFirst, &genIterCrvLastSpan,
                                         &genIterCrvNext,   &genIterCrvPrev, &genIterCrvApply};
const ag_gen_axis_ops ag_gen_axis_srf_u = {&genIterSrfDomain,   &genIterSrfFind,     &genIterSrfFirst, &genIterSrfLast,
                                           &genIterSrfNextSpan, &genIterSrfPrevSpan, &genIterSrfApply};
const ag_gen_axis_ops ag_gen_axis_srf_v = {&genIterSrfDomain,   &genIterSrfFind,     &genIterSrfFirst, &genIterSrfLast,
                                           &genIterSrfNextSpan, &genIterSrfPrevSpan, &genIterSrfApply};

int ag_gen_iter(ag_gen_iter_rec* rec)
{
    if (!rec)
        return -1;
    rec->err = 0;
    if (!rec->step || !rec->eval) {
        rec->err = 1;
        return -1;
    }
    const int nbs = rec->nbs > 0 ? rec->nbs : 0;
    const int ncrv = rec->ncrv > 0 ? rec->ncrv : 0;
    const int nsrf = rec->nsrf > 0 ? rec->nsrf : 0;
    const int count = nbs + ncrv + 2 * nsrf;

    ag_gen_axis stackAxes[kGenIterStackAxes];
    GenIterSaved stackSaved[kGenIterStackAxes];
    ag_gen_axis* axes = stackAxes;
    GenIterSaved* saved = stackSaved;
    const std::size_t heapBytes = static_cast<std::size_t>(count) * (sizeof(ag_gen_axis) + sizeof(GenIterSaved));
    void* heap = nullptr;
    if (count > kGenIterStackAxes) {
        heap = ag_al_mem(heapBytes);
        if (!heap) {
            rec->err = 1;
            return -1;
        }
        axes = static_cast<ag_gen_axis*>(heap);
        saved = reinterpret_cast<GenIterSaved*>(axes + count);
    }
    struct Release {
        void* block;
        std::size_t bytes;
        ~Release()
        {
            if (block)
                ag_dal_mem(&block, bytes);
        }
    } release{heap, heapBytes};

    int k = 0;
    for (int i = 0; i < nbs; ++i, ++k)
        genIterInit(&axes[k], &ag_gen_axis_bs, rec->bs[i], &rec->bs_t[i], &rec->bs_target[i],
                    rec->bs_wrap ? rec->bs_wrap[i] : 0);
    for (int i = 0; i < ncrv; ++i, ++k)
        genIterInit(&axes[k], &ag_gen_axis_crv, rec->crv[i], &rec->crv_t[i], &rec->crv_target[i],
                    rec->crv_wrap ? rec->crv_wrap[i] : 0);
    // Surface pairs: two axes each, u then v, whose operations walk the surface's grid in that
    // direction and together set its patch cursor.
    for (int i = 0; i < nsrf; ++i, k += 2) {
        genIterInit(&axes[k], &ag_gen_axis_srf_u, rec->srf[i], &rec->srf_u[i], &rec->srf_utarget[i],
                    rec->srf_uwrap ? rec->srf_uwrap[i] : 0);
        genIterInit(&axes[k + 1], &ag_gen_axis_srf_v, rec->srf[i], &rec->srf_v[i], &rec->srf_vtarget[i],
                    rec->srf_vwrap ? rec->srf_vwrap[i] : 0);
        axes[k].partner = &axes[k + 1];
        axes[k + 1].partner = &axes[k];
    }

    for (int i = 0; i < count; ++i) {
        if (!axes[i].ob || !genIterStart(&axes[i])) {
            rec->err = 1;
            return -1;
        }
    }

    rec->eval(rec);
    if (rec->err)
        return -1;
    double reference = rec->f;
    double last = 0.0;
    bool tried = false;
    int budget = rec->budget;
    for (int iteration = 0; iteration < rec->max_iter && budget >= 1; ++iteration) {
        rec->step(rec);
        if (rec->err)
            return -1;
        double o = 1.0;
        for (int i = 0; i < count; ++i)
            o = genIterFraction(&axes[i], o);
        for (int i = 0; i < count; ++i)
            saved[i] = {*axes[i].value, axes[i]};
        double t = o;
        for (;;) {
            for (int i = 0; i < count; ++i)
                genIterMove(&axes[i], t);
            rec->eval(rec);
            if (rec->err)
                return -1;
            tried = true;
            last = rec->f;
            if (reference < 1.0)
                --budget;
            if (last < reference || !(t > 0.1))
                break;
            // Not better: back to the saved values and spans, and half the move.
            for (int i = 0; i < count; ++i) {
                axes[i] = saved[i].axis;
                *axes[i].value = saved[i].value;
                axes[i].ops->apply(&axes[i]);
            }
            t *= 0.5;
            if (budget < 1)
                break;
        }
        if (last < reference)
            reference = last;
    }
    return tried && std::fabs(last) > 1.0 ? 1 : 0;
}
