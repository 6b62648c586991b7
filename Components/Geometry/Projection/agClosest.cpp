// Closest points on splines, curves and power-basis spans.

#include "Projection/agClosest.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agPow.h"
#include "agPrc.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>

namespace {

// Squared distance from P to the span's point at local parameter u; false when evaluation fails.
bool clsSpanDist2(ag_spline* span, double u, const double* P, double* point, double* d2)
{
    ag_cpoint entry{nullptr, nullptr, point};
    if (ag_eval_pow(u, 0, span, &entry) < 0)
        return false;
    *d2 = ag_v_dist2(point, P, span->dim);
    return true;
}

// The squared distance from P to the box of a span's m + 1 control points (real coordinates).
double clsControlBoxDist2(const ag_spline* bs, const ag_cnode* start, const double* P, double* min, double* max,
                          double* point)
{
    const int dim = bs->dim;
    ag_mmbox box{min, max};
    const ag_cnode* p = start;
    for (int i = 0; i <= bs->m && p && p->Pw; ++i, p = p->next) {
        const double w = bs->rat < 0 ? p->Pw[dim] : 1.0;
        for (int k = 0; k < dim; ++k)
            point[k] = w != 0.0 ? p->Pw[k] / w : p->Pw[k];
        ag_box_V_join(i == 0 ? nullptr : &box, point, &box, dim);
    }
    return ag_box_Vld2(&box, P, dim);
}

// One Newton step on (X - P) . X' = 0 over the spline's own span (the power basis of a span holds
// its coefficients to a few units in the last place of their size, so a foot found there can sit
// some 1e-12 off the curve); kept only when it lands inside the span and strictly nearer.
double clsPolish(ag_spline* bs, const double* P, double t, double t0, double t1, double* bound)
{
    const int dim = bs->dim;
    agWorkVector<12> work(4 * dim);
    if (!work.data() || !(*bound > 0.0))
        return t;
    double* X = work.data();
    double* D1 = X + dim;
    double* D2 = D1 + dim;
    double* Y = D2 + dim;
    if (ag_eval_span_2(t, bs, X, D1, D2) != 0)
        return t;
    double f = 0.0, df = 0.0;
    for (int k = 0; k < dim; ++k) {
        f += (X[k] - P[k]) * D1[k];
        df += D1[k] * D1[k] + (X[k] - P[k]) * D2[k];
    }
    if (!(df > 0.0))
        return t;
    const double next = t - f / df;
    if (!(next >= t0 && next <= t1) || ag_eval_span_0(next, bs, Y) != 0)
        return t;
    const double d2 = ag_v_dist2(Y, P, dim);
    if (!(d2 < *bound))
        return t;
    *bound = d2;
    return next;
}

// [t0, t1] of a spline with pre-computed data: its control points only approximate the curve, so
// the candidates are both ends and up to AG_PRP_PRC_MAX feet the record finds (one foot alone may
// be a distance maximum), evaluated through it, with the bound rules of ag_cls_pow.
int clsPrecomputedFeet(ag_spline* bs, double t0, double t1, const double* P, double* bound, double* t)
{
    agWorkVector<AG_PRP_PRC_MAX + 2> candidates(AG_PRP_PRC_MAX + 2);
    agWorkVector<4> point(bs->dim);
    if (!candidates.data() || !point.data())
        return 0;
    double* c = candidates.data();
    c[0] = t0;
    const int feet = std::max(0, ag_prp_prc(P, bs, t0, t1, c + 1, AG_PRP_PRC_MAX));
    c[feet + 1] = t1;
    const bool unbounded = *bound < -1.0;
    int found = 0;
    bool first = true;
    for (int i = 0; i < feet + 2; ++i) {
        double* rows[1] = {point.data()};
        if (ag_eval_bs_prc(c[i], 0, bs, rows) != 0)
            continue;
        const double d2 = ag_v_dist2(point.data(), P, bs->dim);
        if ((first && unbounded) || d2 < *bound) {
            *bound = d2;
            if (t)
                *t = c[i];
            found = 1;
        }
        first = false;
    }
    return found;
}

// The squared distance from P to the record's sampled box of the span starting at start (0, so the
// span is searched, when there is none).
double clsRecordBoxDist2(ag_spline* bs, ag_cnode* start, const double* P, double* min, double* max)
{
    ag_mmbox box{min, max};
    bs->node = start;
    return ag_bs_box_prc(bs, 1, &box) == 0 ? ag_box_Vld2(&box, P, bs->dim) : 0.0;
}

} // namespace

long ag__cls_spans_converted = 0;

int ag_cls_default_cand(ag_spline*, void*, double**) { return -1; }

int ag_cls_pow(ag_spline* span, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* u)
{
    if (!span || !P || !bound || !u || span->m < 0)
        return 0;
    const bool unbounded = *bound < -1.0;
    double* own = nullptr;
    const int asked = cand ? cand(span, user, &own) : -1;
    // The default list: 0, the feet ascending, 1 (or 0 alone when every point is a foot).
    const int room = std::max(3 * span->m + 1, AG_PRP_PRC_MAX) + 2;
    agWorkVector<101> defaults(asked == -1 ? room : 0);
    const double* list = own;
    int count = asked;
    if (asked == -1) {
        double* d = defaults.data();
        if (!d)
            return 0;
        const double interval[2] = {0.0, 1.0};
        const int feet = ag_prp_pow(P, span, interval, d + 1);
        d[0] = 0.0;
        count = 1;
        if (feet >= 0) {
            d[feet + 1] = 1.0;
            count = feet + 2;
        }
        list = d;
    } else if (asked < 1 || !own) {
        return 0;
    }
    agWorkVector<4> point(span->dim);
    if (!point.data())
        return 0;
    int found = 0;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && list[i] == list[i - 1])
            continue;
        double d2 = 0.0;
        if (!clsSpanDist2(span, list[i], P, point.data(), &d2))
            continue;
        if ((first && unbounded) || d2 < *bound) {
            *bound = d2;
            *u = list[i];
            found = 1;
        }
        first = false;
    }
    return found;
}

int ag_cls_sp(ag_spline* bs, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* t,
              int* flag)
{
    if (flag)
        *flag = 0;
    if (!bs || !bs->node || !bs->node->next || !bs->node->t || !bs->node->next->t || !P || !bound)
        return 0;
    if (ag_q_bs_prc(bs))
        return clsPrecomputedFeet(bs, *bs->node->t, *bs->node->next->t, P, bound, t);
    ag_spline* bez = ag_Bez_get(bs->m, bs->rat, 0, bs->dim);
    if (!bez)
        return 0;
    if (!ag_bs_sp_to_Bez(bs, bez)) {
        ag_Bez_ret(&bez);
        return 0;
    }
    if (*bound > -1.0) {
        // The Bezier's own box is tighter than the control points of the chain.
        const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bez));
        if (box && ag_box_Vld2(box, P, bs->dim) > *bound) {
            ag_Bez_ret(&bez);
            return 0;
        }
    }
    int found = 0;
    if (ag_bs_Bez_to_pow(bez)) {
        ++ag__cls_spans_converted;
        bez->ctype = AG_POWER01;
        double u = 0.0;
        found = ag_cls_pow(bez, cand, user, P, bound, &u);
        if (found && t) {
            const double t0 = *bs->node->t, t1 = *bs->node->next->t;
            *t = std::min(t0 + (t1 - t0) * u, t1);
            // A perpendicular foot of the default list is polished; ends and a caller's own
            // candidates stay as they are.
            const bool foot = (!cand || cand == ag_cls_default_cand) && u > 0.0 && u < 1.0;
            if (foot)
                *t = clsPolish(bs, P, *t, t0, t1, bound);
        }
    }
    ag_Bez_ret(&bez);
    return found;
}

int ag_cls_bs(ag_spline* bs, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* t,
              int* flag)
{
    if (flag)
        *flag = 0;
    if (!bs || !P || !bound || bs->dim < 1)
        return 0;
    const int spans = ag_n_sp_in_bs(bs);
    if (spans < 1 || !bs->node0)
        return 0;
    agWorkArray<int, 10> order(spans);
    agWorkVector<10> distance(spans);
    agWorkArray<ag_cnode*, 10> starts(spans);
    agWorkVector<12> corners(3 * bs->dim);
    if (!order.data() || !distance.data() || !starts.data() || !corners.data())
        return 0;
    double* min = corners.data();
    double* max = min + bs->dim;
    double* point = max + bs->dim;
    // The control points of a spline with pre-computed data do not bound its curve: the record's
    // sampled span boxes do.
    const bool precomputed = ag_q_bs_prc(bs) != 0;
    int n = 0;
    for (ag_cnode* p = bs->node0; p && p->next && n < spans; p = p->next) {
        if (p->t == p->next->t)
            continue; // an empty span
        starts[n] = p;
        distance.data()[n] = precomputed ? clsRecordBoxDist2(bs, p, P, min, max)
                                         : clsControlBoxDist2(bs, p, P, min, max, point);
        ++n;
        if (p->next == bs->noden)
            break;
    }
    ag_heap_sort_dk(distance.data(), order.data(), n);
    int found = 0;
    ag_cnode* winner = nullptr;
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        if (*bound > -1.0 && distance.data()[i] > *bound)
            break; // no later span can be nearer
        bs->node = starts[i];
        if (ag_cls_sp(bs, cand, user, P, bound, t, nullptr) == 1) {
            found = 1;
            winner = starts[i];
        }
    }
    if (winner)
        bs->node = winner;
    return found;
}

int ag_cls_crv(ag_curve* curve, ag_cls_cand_fn cand, void* user, const double* P, double* bound, double* t,
               int* flag)
{
    if (flag)
        *flag = 0;
    if (!curve || !curve->bs0 || curve->nbs < 1 || !P || !bound)
        return 0;
    const int count = curve->nbs;
    agWorkArray<int, 10> order(count);
    agWorkVector<10> distance(count);
    agWorkArray<ag_spline*, 10> splines(count);
    if (!order.data() || !distance.data() || !splines.data())
        return 0;
    int n = 0;
    for (ag_spline* bs = curve->bs0; bs && n < count; bs = bs->next) {
        const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs));
        splines[n] = bs;
        distance.data()[n] = box ? ag_box_Vld2(box, P, bs->dim) : 0.0;
        ++n;
    }
    ag_heap_sort_dk(distance.data(), order.data(), n);
    int found = 0;
    ag_spline* winner = nullptr;
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        if (*bound > -1.0 && distance.data()[i] > *bound)
            break;
        if (ag_cls_bs(splines[i], cand, user, P, bound, t, nullptr) == 1) {
            found = 1;
            winner = splines[i];
        }
    }
    if (winner)
        curve->bs = winner;
    return found;
}

int ag_cls_pt_bs(ag_spline* bs, const double* P, double* t, int* flag)
{
    double bound = -2.0;
    return ag_cls_bs(bs, ag_cls_default_cand, nullptr, P, &bound, t, flag);
}

int ag_cls_pt_crv(ag_curve* curve, const double* P, double* t, int* flag)
{
    double bound = -2.0;
    return ag_cls_crv(curve, ag_cls_default_cand, nullptr, P, &bound, t, flag);
}

int ag_cls_pt_pow(ag_spline* span, const double* P, double* u)
{
    double bound = -2.0;
    return ag_cls_pow(span, nullptr, nullptr, P, &bound, u);
}

int ag_cls_pt_powab(ag_spline* span, const double* P, double* t)
{
    if (!span || !P || !t || !span->node0 || !span->noden || !span->node0->t || !span->noden->t)
        return 0;
    const int type = span->ctype;
    span->ctype = AG_POWER01;
    double* knotA = span->node0->t;
    double* knotB = span->noden->t;
    const double a = *knotA, b = *knotB;
    int found = 0;
    if (ag_q_bs_prc(span)) {
        double bound = -2.0;
        found = clsPrecomputedFeet(span, a, b, P, &bound, t);
    } else {
        *knotA = 0.0;
        *knotB = 1.0;
        double u = 0.0;
        found = ag_cls_pt_pow(span, P, &u);
        *knotA = a;
        *knotB = b;
        if (found)
            *t = a + (b - a) * u;
    }
    span->ctype = type;
    return found;
}
