// The class records of AG_SPLINE and AG_CURVE with the methods that have landed: every method of
// a spline (its check, compare, print and stream in agSplineCheck.cpp and agSplineStream.cpp); a
// curve's create, delete, box, domain, spans and evaluation. The curve's other methods are set by
// ag__curve_fill_methods (agCurve.cpp).

#include "agCurve.h"
#include "Intersection/agPly.h"
#include "agSpline.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "Projection/agClosest.h"
#include "agKnots.h"
#include "agPrc.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

namespace {

ag_spline* asSpline(ag_ob* object) { return reinterpret_cast<ag_spline*>(object); }

ag_ob* splineCreate()
{
    auto* bs = static_cast<ag_spline*>(ag_al_mem(sizeof(ag_spline)));
    if (!bs)
        return nullptr;
    *bs = ag_spline{};
    bs->type = AG_SPLINE_ID;
    bs->next = bs->prev = bs;
    bs->form = AG_FORM_INVALID;
    return reinterpret_cast<ag_ob*>(bs);
}

int splineDelete(ag_ob** object)
{
    ag_spline* bs = asSpline(*object);
    ag_db_mmbox(&bs->box, bs->dim);
    ag_sub_str_clr(&bs->sub_str);
    if (bs->next && bs->next != bs)
        bs->next->prev = bs->prev;
    if (bs->prev && bs->prev != bs)
        bs->prev->next = bs->next;
    ag_db_cnd_l(&bs->node0, ag_bs_point_len(bs));
    bs->noden = bs->node = nullptr;
    ag_dal(*object, sizeof(ag_spline));
    return 0;
}

ag_ob* splineCopy(ag_ob* object)
{
    const ag_spline* source = asSpline(object);
    ag_spline* copy = nullptr;
    if (!source->node0) {
        copy = ag_bld_bs_won(source->dim, nullptr, nullptr, source->ctype, source->m, source->n, source->rat,
                             source->form);
    } else {
        copy = ag_bld_bs_kn(source->dim, nullptr, nullptr, source->ctype, source->m, source->n, source->rat,
                            source->form, 0);
        if (copy && !ag_set_bs_dup_kn(source, copy))
            ag_db_bs(&copy);
        if (copy) {
            const int len = ag_bs_point_len(source);
            for (const ag_cnode *s = source->node0, *d = copy->node0; s && d; s = s->next, d = d->next)
                ag_V_copy(s->Pw, d->Pw, len);
            copy->node = copy->node0;
        }
    }
    if (copy && source->box) {
        copy->box = ag_bld_mmbox(source->dim);
        if (copy->box)
            ag_box_copy(source->box, copy->box, source->dim);
        else
            ag_db_bs(&copy);
    }
    return reinterpret_cast<ag_ob*>(copy);
}

// True when a homogeneous control point has a weight of 0 or less: the curve may then leave the
// box of its projected control points.
bool hasNonPositiveWeight(const ag_spline* bs)
{
    int i = 0;
    for (const ag_cnode* p = bs->node0; p && i < bs->m + bs->n; p = p->next, ++i)
        if (p->Pw && !(p->Pw[bs->dim] > 0.0))
            return true;
    return false;
}

// The box of a homogeneous spline with weights of both signs: each span's Bezier polygon is
// subdivided where the weights change sign (ag__SPLINE_rat_box). A spline of several spans, or
// one span that is no clamped Bezier, is first refined into Bezier spans on a copy.
// While the copy is refined its form may be computed, which asks for its box: that nested box is
// not built (the form then takes the default tolerances).
bool sRefiningForBox = false;

ag_mmbox* rationalSpanBox(ag_spline* bs)
{
    ag_spline* pieces = nullptr;
    const ag_spline* source = bs;
    if (!ag_q_Bez(bs)) {
        pieces = sRefiningForBox ? nullptr : reinterpret_cast<ag_spline*>(ag_copy(reinterpret_cast<ag_ob*>(bs)));
        if (!pieces) {
            ag_box_invalidate(bs->box);
            return nullptr;
        }
        sRefiningForBox = true;
        ag_bs_Bez_spans(pieces);
        sRefiningForBox = false;
        source = pieces;
    }
    const int dim = bs->dim, m = bs->m, len = dim + 1;
    agWorkVector<128> points((m + 1) * len);
    agWorkVector<16> min(dim), max(dim);
    bool joined = false, failed = !points.data() || !min.data() || !max.data();
    for (const ag_cnode* span = source->node0; !failed && span && span != source->noden; span = span->next) {
        if (!span->next || span->t == span->next->t)
            continue;
        const ag_cnode* p = span;
        for (int i = 0; i <= m; ++i, p = p->next) {
            if (!p || !p->Pw) {
                failed = true;
                break;
            }
            ag_V_copy(p->Pw, points.data() + i * len, len);
        }
        if (failed || ag__SPLINE_rat_box(m, dim, points.data(), min.data(), max.data()) != 0) {
            failed = true;
            break;
        }
        ag_mmbox spanBox{min.data(), max.data()};
        if (joined)
            ag_box_box_join(bs->box, &spanBox, bs->box, dim);
        else
            ag_box_copy(&spanBox, bs->box, dim);
        joined = true;
    }
    ag_db_bs(&pieces);
    if (failed || !joined) {
        ag_box_invalidate(bs->box);
        return nullptr;
    }
    return bs->box;
}

// The box of the control points; see rationalSpanBox for weights of 0 or less.
ag_mmbox* splineBox(ag_ob* object)
{
    ag_spline* bs = asSpline(object);
    if (bs->dim < 1)
        return nullptr;
    if (!bs->box && !(bs->box = ag_bld_mmbox(bs->dim)))
        return nullptr;
    if (ag_q_box_valid(bs->box))
        return bs->box;
    if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01 || bs->ctype == AG_POWER_STD || !bs->node0)
        return nullptr;
    if (ag_q_bs_prc(bs)) {
        // Pre-computed data answer for the curve, whatever its control points say.
        if (ag_bs_box_prc(bs, 0, bs->box) == 0)
            return bs->box;
        ag_box_invalidate(bs->box);
        return nullptr;
    }
    if (bs->rat < 0 && hasNonPositiveWeight(bs))
        return rationalSpanBox(bs);
    double local[10];
    double* point = bs->dim <= 10 ? local : ag_al_dbl(bs->dim);
    if (!point)
        return nullptr;
    bool joined = false;
    for (const ag_cnode* p = bs->node0; p; p = p->next) {
        if (!p->Pw) {
            joined = false;
            break;
        }
        if (bs->rat < 0) {
            const double w = p->Pw[bs->dim];
            if (!(w > 0.0)) {
                joined = false;
                break;
            }
            for (int k = 0; k < bs->dim; ++k)
                point[k] = p->Pw[k] / w;
        } else {
            ag_V_copy(p->Pw, point, bs->dim);
        }
        ag_box_V_join(joined ? bs->box : nullptr, point, bs->box, bs->dim);
        joined = true;
    }
    if (point != local)
        ag_dal_dbl(&point, bs->dim);
    if (!joined) {
        ag_box_invalidate(bs->box);
        return nullptr;
    }
    return bs->box;
}

int splineBoxdel(ag_ob* object) { return ag_box_invalidate(asSpline(object)->box); }
int splineBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get_corners(splineBox(object), asSpline(object)->dim, min, max);
}
int splineBoxSet(ag_ob* object, double* min, double* max)
{
    ag_spline* bs = asSpline(object);
    return ag_box_set_corners(bs->box, bs->dim, min, max);
}

int splineDim(ag_ob* object) { return asSpline(object)->dim; }
ag_ob* splineNext(ag_ob* object) { return reinterpret_cast<ag_ob*>(asSpline(object)->next); }
ag_ob* splinePrev(ag_ob* object) { return reinterpret_cast<ag_ob*>(asSpline(object)->prev); }
ag_ob* splineNone(ag_ob*) { return nullptr; }
ag_ob* splineNoIndex(ag_ob*, int) { return nullptr; }
int splineCount(ag_ob* object) { return asSpline(object)->m + asSpline(object)->n; }

// Bytes of the record, its nodes, its distinct knots, its control points and its box.
int splineSize(ag_ob* object)
{
    const ag_spline* bs = asSpline(object);
    std::size_t bytes = sizeof(ag_spline);
    const ag_cnode* p = bs->node0;
    while (p && p->prev)
        p = p->prev;
    for (; p; p = p->next) {
        bytes += sizeof(ag_cnode);
        if (p->t && (!p->prev || p->prev->t != p->t))
            bytes += sizeof(double);
        if (p->Pw)
            bytes += sizeof(double) * static_cast<std::size_t>(ag_bs_point_len(bs));
    }
    bytes += static_cast<std::size_t>(ag_box_size(bs->box, bs->dim));
    return static_cast<int>(bytes);
}
int splineDisplay(ag_ob* object) { return ag_display_bs(asSpline(object)); }

int splineDomain(ag_ob* object, double* bounds)
{
    const ag_spline* bs = asSpline(object);
    if (bs->ctype == AG_POWER01 || bs->ctype == AG_BEZIER01) {
        bounds[0] = 0.0;
        bounds[1] = 1.0;
        return 0;
    }
    if (!bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t) {
        bounds[0] = bounds[1] = 0.0;
        return -1;
    }
    bounds[0] = *bs->node0->t;
    bounds[1] = *bs->noden->t;
    return 0;
}

// Where t lies in the open domain d: 0 outside by more than the knot tolerance of its length, 3
// outside within it, 2 inside within it of an end, 1 inside.
int classifyInDomain(const double* d, double t)
{
    const double e = std::abs((d[0] - d[1]) * AG_tol_knot);
    if (t < d[0] - e || t > d[1] + e)
        return 0;
    if (t < d[0] || t > d[1])
        return 3;
    if (t <= d[0] + e || t >= d[1] - e)
        return 2;
    return 1;
}

int splineTInDomain(ag_ob* object, double t)
{
    double d[2];
    if (splineDomain(object, d) != 0)
        return -1;
    return ag_get_form_bs(asSpline(object)) > 0 ? 1 : classifyInDomain(d, t);
}

// The last node of the run of nodes sharing node's knot pointer.
ag_cnode* runEnd(ag_cnode* node)
{
    while (node->next && node->next->t == node->t)
        node = node->next;
    return node;
}

// The nearest node left of node that begins a non-empty span.
ag_cnode* previousSpan(ag_cnode* node, const ag_cnode* node0)
{
    ag_cnode* p = node;
    while (p != node0 && p->prev) {
        p = p->prev;
        if (p->t != p->next->t)
            return p;
    }
    return p;
}

int splineEval(double t, ag_ob* object, int side, int n, double** result)
{
    ag_spline* bs = asSpline(object);
    double d[2];
    if (splineDomain(object, d) != 0 || !bs->node0 || !bs->noden || !bs->node0->next || !bs->node0->t)
        return -1;
    const bool closed = ag_get_form_bs(bs) > 0;
    if (closed)
        ag_period_shift(d[0], d[1], &t);
    if (!std::isfinite(t))
        return -1;
    ag_cnode* const last = bs->n == 1 ? bs->node0 : bs->noden->prev;
    ag_cnode* s = bs->node0;
    if (bs->n > 1 && !(t < *bs->node0->next->t)) {
        if (t >= *last->t) {
            s = last;
        } else {
            s = bs->node && bs->node->Pw ? bs->node : bs->node0;
            while (s != bs->node0 && *s->t > t) {
                s = s->prev;
                ++ag__span_steps;
            }
            while (s != last && t >= *s->next->t) {
                s = s->next;
                ++ag__span_steps;
            }
        }
        s = runEnd(s);
        if (s == bs->noden)
            s = last;
    }
    const double h = (d[1] - d[0]) * AG_tol_mach;
    const bool atLeft = std::abs(t - *s->t) <= h && (closed || s->t != bs->node0->t);
    const bool atRight = !atLeft && std::abs(t - *s->next->t) <= h && (closed || s->next->t != bs->noden->t);
    int k = -1;
    if (side >= 0 && atRight) {
        if (s->next->t == bs->noden->t) {
            t = d[0];
            s = bs->node0;
            k = ag_mlt_kn_bs(s);
        } else {
            s = runEnd(s->next);
            k = ag_mlt_kn_bs(s);
        }
    } else if (side < 0 && atLeft) {
        if (s->t == bs->node0->t) {
            t = d[1];
            s = previousSpan(bs->noden, bs->node0);
            k = ag_mlt_kn_bs(bs->noden);
        } else {
            k = ag_mlt_kn_bs(s);
            s = previousSpan(s, bs->node0);
        }
    } else if (atLeft) {
        k = ag_mlt_kn_bs(s);
    } else if (atRight) {
        k = ag_mlt_kn_bs(s->next);
    }
    bs->node = s;
    if (ag_eval_span_n(t, n, bs, result) != 0)
        return -1;
    return k >= 0 && bs->m - k < n ? 1 : 0;
}

ag_ob* splineDivide(ag_ob* object, double t) { return reinterpret_cast<ag_ob*>(ag_bs_div(asSpline(object), t)); }

int splineSpanCount(ag_ob* object)
{
    const ag_spline* bs = asSpline(object);
    if (bs->n <= 2 || !bs->node0)
        return bs->n;
    int empty = 0;
    const ag_cnode* p = bs->node0->next;
    for (int i = 1; i <= bs->n - 2 && p && p->next; ++i, p = p->next)
        if (p->t == p->next->t)
            ++empty;
    return bs->n - empty;
}

int splineSpanVector(ag_ob* object, double* values)
{
    const ag_spline* bs = asSpline(object);
    if (!bs->node0 || !bs->noden)
        return -1;
    int count = 0;
    for (const ag_cnode* p = bs->node0;; p = p->next) {
        if (!p->t)
            return -1;
        if (p == bs->node0 || p->t != p->prev->t)
            values[count++] = *p->t;
        if (p == bs->noden || !p->next)
            break;
    }
    return count;
}

// Applies change to every control point (its stored values and the factor that multiplies a
// position in them: the weight of a homogeneous spline, else 1). -1 when dim or m + n is below 1
// or a control point is missing, checked before anything changes.
template <class Change>
int changeControlPoints(ag_spline* bs, Change change)
{
    // Pre-computed data no longer fit the moved points.
    ag_sub_str_clr(&bs->sub_str);
    if (bs->dim < 1 || bs->m + bs->n < 1)
        return -1;
    int i = 0;
    for (const ag_cnode* p = bs->node0; i < bs->m + bs->n; p = p->next, ++i)
        if (!p || !p->Pw)
            return -1;
    i = 0;
    for (ag_cnode* p = bs->node0; i < bs->m + bs->n; p = p->next, ++i)
        change(p->Pw, bs->rat < 0 ? p->Pw[bs->dim] : 1.0);
    return 0;
}

// Reflection in the plane through point with the given normal (a reflection when it is a unit).
int splineMirror(ag_ob* object, double* point, double* normal)
{
    ag_spline* bs = asSpline(object);
    const int dim = bs->dim;
    const double pn = ag_v_dot(point, normal, dim);
    const int result = changeControlPoints(bs, [&](double* Pw, double w) {
        ag_V_ApbB(Pw, 2.0 * (w * pn - ag_v_dot(Pw, normal, dim)), normal, Pw, dim);
    });
    ag_box_invalidate(bs->box);
    return result;
}

int splineScale(ag_ob* object, double* centre, double factor)
{
    ag_spline* bs = asSpline(object);
    const int dim = bs->dim;
    const int result = changeControlPoints(
        bs, [&](double* Pw, double w) { ag_V_aApbB(factor, Pw, (1.0 - factor) * w, centre, Pw, dim); });
    // A negative factor turns the box inside out; it is computed again instead.
    if (result == 0 && factor >= 0.0 && ag_q_box_valid(bs->box))
        ag_tr_box_scl(bs->box, centre, factor, dim);
    else
        ag_box_invalidate(bs->box);
    return result;
}

int splineTranslate(ag_ob* object, double* vector)
{
    ag_spline* bs = asSpline(object);
    const int dim = bs->dim;
    const int result = changeControlPoints(bs, [&](double* Pw, double w) { ag_V_ApbB(Pw, w, vector, Pw, dim); });
    if (result == 0 && ag_q_box_valid(bs->box))
        ag_tr_box_trn(bs->box, vector, dim);
    else
        ag_box_invalidate(bs->box);
    return result;
}

// A homogeneous matrix of dim + 1 rows: a last row with a non-zero entry before its diagonal is a
// projection, which makes a polynomial spline rational.
int splineTransform(ag_ob* object, double** matrix)
{
    ag_spline* bs = asSpline(object);
    const int dim = bs->dim;
    if (changeControlPoints(bs, [](double*, double) {}) != 0)
        return -1;
    double scale = 1.0;
    if (bs->rat == 0) {
        bool projective = false;
        for (int k = 0; k < dim; ++k)
            projective = projective || matrix[dim][k] != 0.0;
        if (projective) {
            if (!ag_bs_make_rat(bs))
                return -1;
        } else if (matrix[dim][dim] == 0.0) {
            return -1;
        } else {
            scale = 1.0 / matrix[dim][dim];
        }
    }
    const bool wasReal = bs->rat > 0;
    ag_bs_to_hom(bs);
    agWorkVector<16> in(dim + 1), out(dim + 1);
    if (!in.data() || !out.data())
        return -1;
    bool positiveWeights = true;
    (void)changeControlPoints(bs, [&](double* Pw, double) {
        if (bs->rat == 0) {
            ag_V_copy(Pw, in.data(), dim);
            in.data()[dim] = 1.0;
            ag_M_apply(matrix, in.data(), out.data(), dim + 1, dim);
            ag_V_aA(scale, out.data(), Pw, dim);
            return;
        }
        ag_V_copy(Pw, in.data(), dim + 1);
        ag_M_apply(matrix, in.data(), Pw, dim + 1, dim + 1);
        positiveWeights = positiveWeights && Pw[dim] > 0.0;
    });
    // A weight of 0 or less has no real coordinates: such a spline stays homogeneous.
    if (wasReal && positiveWeights)
        ag_bs_to_real(bs);
    ag_box_invalidate(bs->box);
    return 0;
}

// The parameter of the point of a straight polynomial segment nearest to P.
double segmentClosestT(const ag_spline* bs, const double* P)
{
    const int dim = bs->dim;
    const double* A = bs->node0->Pw;
    const double* B = bs->node0->next->Pw;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    double dd = 0.0, pa = 0.0, bp = 0.0;
    for (int k = 0; k < dim; ++k) {
        const double d = B[k] - A[k];
        dd += d * d;
        pa += (P[k] - A[k]) * d;
        bp += (B[k] - P[k]) * d;
    }
    if (dd == 0.0 || pa <= 0.0)
        return t0;
    if (bp <= 0.0)
        return t1;
    return t0 * bp / dd + t1 * pa / dd;
}

bool isStraightSegment(const ag_spline* bs)
{
    return bs->m == 1 && bs->n == 1 && bs->rat == 0 && bs->node0 && bs->node0->next && bs->node0->t &&
           bs->noden && bs->noden->t && bs->node0->Pw && bs->node0->next->Pw;
}

// A straight polynomial segment in closed form; any other spline through the span search.
int splineClosePoint(ag_ob* object, double* point, double* parameter)
{
    ag_spline* bs = asSpline(object);
    if (!point || !parameter)
        return -1;
    if (isStraightSegment(bs)) {
        *parameter = segmentClosestT(bs, point);
        return 0;
    }
    (void)splineBox(object);
    int flag = 0;
    return ag_cls_pt_bs(bs, point, parameter, &flag) == 1 && flag == 0 ? 0 : -1;
}

// A straight polynomial segment in closed form; a one-span Bezier through the span record's
// capsule tree; any other spline span by span through its Beziers. A search that cannot be carried
// out (a dimension the capsules do not serve) answers -1.
int splinePointOn(ag_ob* object, double* point, double tol, double* parameter)
{
    ag_spline* bs = asSpline(object);
    const ag_mmbox* box = splineBox(object);
    if (!box || !point)
        return -1;
    if (!ag_box_pt_eps2(box, point, tol * tol, bs->dim))
        return 0;
    if (isStraightSegment(bs)) {
        const double t = segmentClosestT(bs, point);
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
        agWorkVector<16> on(bs->dim);
        if (!on.data())
            return -1;
        ag_V_aApbB(1.0 - f, bs->node0->Pw, f, bs->node0->next->Pw, on.data(), bs->dim);
        if (parameter)
            *parameter = t;
        return ag_v_dist2(on.data(), point, bs->dim) <= tol * tol ? 1 : 0;
    }
    if (ag_q_Bez(bs)) {
        ag_ply* ply = ag_bld_ply(bs->dim);
        if (!ply)
            return -1;
        (bs->rat < 0 ? ply->hBez : ply->Bez) = bs;
        double t = 0.0;
        int flag = 0;
        const int on = ag_pt_on_ply(ply, point, &t, &flag);
        // Only the lent spline is taken back; forms made from it go back to the store.
        if (ply->Bez == bs)
            ply->Bez = nullptr;
        if (ply->hBez == bs)
            ply->hBez = nullptr;
        ag_db_ply(&ply);
        if (flag != 0)
            return -1;
        if (on && parameter)
            *parameter = t;
        return on ? 1 : 0;
    }
    if (!bs->node0 || !bs->noden)
        return -1;
    ag_cnode* const keep = bs->node;
    ag_spline* Bez = nullptr;
    int answer = 0;
    ag_cnode* node = bs->node0;
    for (int i = 0; i < bs->n && node && node->next; ++i, node = node->next) {
        if (*node->t == *node->next->t)
            continue;
        bs->node = node;
        ag_spline* made = ag_bs_sp_to_Bez(bs, Bez);
        if (!made) {
            answer = -1;
            break;
        }
        Bez = made;
        const ag_mmbox* spanBox = ag_box(reinterpret_cast<ag_ob*>(Bez));
        if (!spanBox) {
            answer = -1;
            break;
        }
        if (!ag_box_pt_eps2(spanBox, point, tol * tol, bs->dim))
            continue;
        answer = splinePointOn(reinterpret_cast<ag_ob*>(Bez), point, tol, parameter);
        if (answer != 0)
            break;
    }
    if (Bez)
        ag_Bez_ret(&Bez);
    bs->node = keep;
    return answer;
}

// ---- Curves.

ag_ob* curveCreate()
{
    auto* curve = static_cast<ag_curve*>(ag_al_mem(sizeof(ag_curve)));
    if (!curve)
        return nullptr;
    *curve = ag_curve{};
    curve->type = AG_CURVE_ID;
    curve->form = AG_FORM_INVALID;
    return reinterpret_cast<ag_ob*>(curve);
}

int curveDelete(ag_ob** object)
{
    auto* curve = reinterpret_cast<ag_curve*>(*object);
    ag_db_mmbox(&curve->box, curve->dim);
    int result = 0;
    if (ag_spline* bs = curve->bs0) {
        if (bs->prev)
            bs->prev->next = nullptr;
        while (bs) {
            ag_spline* next = bs->next;
            bs->next = bs->prev = nullptr;
            if (ag_db_bs(&bs) != 0)
                result = -1;
            bs = next;
        }
    }
    ag_dal(*object, sizeof(ag_curve));
    return result;
}

ag_curve* asCurve(ag_ob* object) { return reinterpret_cast<ag_curve*>(object); }
ag_ob* asOb(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }

// The last spline of the ring (bs0 itself when the ring is broken before it).
ag_spline* lastOf(const ag_curve* curve) { return curve->bs0->prev ? curve->bs0->prev : curve->bs0; }

int curveDim(ag_ob* object) { return asCurve(object)->dim; }

int curveDomain(ag_ob* object, double* bounds)
{
    ag_curve* curve = asCurve(object);
    if (curve->nbs < 1 || !curve->bs0 || ag_get_form_crv(curve) < 0)
        return -1;
    if (curve->nbs == 1)
        return splineDomain(asOb(curve->bs0), bounds);
    const ag_spline* last = curve->bs0->prev;
    if (!last || !curve->bs0->node0 || !curve->bs0->node0->t || !last->noden || !last->noden->t)
        return -1;
    bounds[0] = *curve->bs0->node0->t;
    bounds[1] = *last->noden->t;
    return 0;
}

int curveTInDomain(ag_ob* object, double t)
{
    double d[2];
    if (curveDomain(object, d) != 0)
        return -1;
    return ag_get_form_crv(asCurve(object)) > 0 ? 1 : classifyInDomain(d, t);
}

// The join of the splines' boxes; a valid cached box is kept as it is.
ag_mmbox* curveBox(ag_ob* object)
{
    ag_curve* curve = asCurve(object);
    if (curve->dim < 1)
        return nullptr;
    if (!curve->box && !(curve->box = ag_bld_mmbox(curve->dim)))
        return nullptr;
    if (ag_q_box_valid(curve->box))
        return curve->box;
    bool joined = false;
    ag_spline* bs = curve->bs0;
    for (int i = 0; bs && i < curve->nbs; ++i, bs = bs->next) {
        const ag_mmbox* box = ag_box(asOb(bs));
        if (!box)
            continue;
        if (joined)
            ag_box_box_join(curve->box, box, curve->box, curve->dim);
        else
            ag_box_copy(box, curve->box, curve->dim);
        joined = true;
    }
    if (!joined) {
        ag_box_invalidate(curve->box);
        return nullptr;
    }
    return curve->box;
}

int curveBoxdel(ag_ob* object) { return ag_box_invalidate(asCurve(object)->box); }
int curveBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get_corners(curveBox(object), asCurve(object)->dim, min, max);
}
int curveBoxSet(ag_ob* object, double* min, double* max)
{
    ag_curve* curve = asCurve(object);
    return ag_box_set_corners(curve->box, curve->dim, min, max);
}

// The domain of one spline of the curve; false when a knot is missing.
bool splineBounds(const ag_spline* bs, double& a, double& b)
{
    if (!bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t)
        return false;
    a = *bs->node0->t;
    b = *bs->noden->t;
    return true;
}

// Evaluates the spline whose piece of the domain holds t. At a joint (within the knot tolerance
// of the curve's length) side chooses the spline: from the right the next one, from the left the
// one before; a closed curve wraps at its ends. Answers 1 when the values are one-sided at a joint.
int curveEval(double t, ag_ob* object, int side, int n, double** result)
{
    ag_curve* curve = asCurve(object);
    double d[2];
    if (curveDomain(object, d) != 0 || !std::isfinite(t))
        return -1;
    const bool closed = ag_get_form_crv(curve) > 0;
    if (closed)
        ag_period_shift(d[0], d[1], &t);
    const bool several = curve->nbs > 1;
    const double l = several ? std::abs((d[1] - d[0]) * AG_tol_knot) : 0.0;
    ag_spline* const first = curve->bs0;
    ag_spline* const last = lastOf(curve);
    ag_spline* p = first;
    double a = 0.0, b = 0.0;
    if (several) {
        double firstStart = 0.0, firstEnd = 0.0, lastStart = 0.0, lastEnd = 0.0;
        if (!splineBounds(first, firstStart, firstEnd) || !splineBounds(last, lastStart, lastEnd))
            return -1;
        if (t < firstEnd) {
            p = first;
        } else if (t >= lastStart) {
            p = last;
        } else {
            p = curve->bs && curve->bs != first ? curve->bs : first->next;
            if (p == last)
                p = last->prev;
            for (int guard = 0; guard < curve->nbs && splineBounds(p, a, b) && t >= b && p != last; ++guard)
                p = p->next;
            for (int guard = 0; guard < curve->nbs && splineBounds(p, a, b) && a > t && p != first; ++guard)
                p = p->prev;
        }
    }
    if (!splineBounds(p, a, b))
        return -1;
    ag_spline* chosen = p;
    bool wrapped = false;
    if (several && std::abs(t - b) <= l && std::abs(t - b) < std::abs(t - a) && side >= 0) {
        double nextStart = 0.0, ignored = 0.0;
        if (closed && std::abs(t - d[1]) <= l) {
            chosen = first;
            t = d[0];
            wrapped = true;
        } else if (p != last && splineBounds(p->next, nextStart, ignored) && std::abs(t - nextStart) <= l) {
            chosen = p->next;
        }
    } else if (several && std::abs(t - a) <= l && std::abs(t - a) < std::abs(t - b) && side < 0) {
        if (closed && std::abs(t - d[0]) <= l) {
            chosen = last;
            t = d[1];
            wrapped = true;
        } else if (p != first) {
            chosen = p->prev;
        }
    }
    curve->bs = chosen;
    const int answer = ag_eval1_n(t, asOb(chosen), side, n, result);
    if (!several || answer != 0)
        return answer;
    if (wrapped)
        return 1;
    double ca = 0.0, cb = 0.0;
    if (!splineBounds(chosen, ca, cb))
        return -1;
    if (side >= 0)
        return t - ca <= l && !(chosen == first && !closed) ? 1 : 0;
    return cb - t <= l && !(chosen == last && !closed) ? 1 : 0;
}

int curveSpanCount(ag_ob* object)
{
    const ag_curve* curve = asCurve(object);
    int count = 0;
    ag_spline* bs = curve->bs0;
    for (int i = 0; bs && i < curve->nbs; ++i, bs = bs->next)
        count += ag_span_count(asOb(bs));
    return count;
}

// The splines' break values one after the other, each joint once.
int curveSpanVector(ag_ob* object, double* values)
{
    const ag_curve* curve = asCurve(object);
    int written = 0;
    ag_spline* bs = curve->bs0;
    for (int i = 0; bs && i < curve->nbs; ++i, bs = bs->next) {
        const int start = written == 0 ? 0 : written - 1;
        const int count = ag_span_vector(asOb(bs), values + start);
        if (count < 1)
            return -1;
        written = start + count;
    }
    return written;
}

} // namespace

void ag__register_SPLINE_ID(ag_class_record** table)
{
    static ag_class_record_pob1 record = [] {
        ag_class_record_pob1 r{};
        ag__fill_pending_pob1(r, AG_POB1_ID, "AG_SPLINE");
        r.size = static_cast<int>(sizeof(ag_spline));
        r.messages = ag__spline_messages();
        r.check = &ag__spline_check;
        r.check_print = &ag__spline_check_print;
        r.compare = &ag__spline_compare;
        r.read = &ag__spline_read;
        r.write = &ag__spline_write;
        r.print = &ag__spline_print;
        r.create = &splineCreate;
        r.next = &splineNext;
        r.prev = &splinePrev;
        r.owner = &splineNone;
        r.index = &splineNoIndex;
        r.count = &splineCount;
        r.size_of = &splineSize;
        r.copy = &splineCopy;
        r.del = &splineDelete;
        r.box = &splineBox;
        r.boxdel = &splineBoxdel;
        r.box_get = &splineBoxGet;
        r.box_set = &splineBoxSet;
        r.dim = &splineDim;
        r.display = &splineDisplay;
        r.mirror = &splineMirror;
        r.scale = &splineScale;
        r.translate = &splineTranslate;
        r.transform = &splineTransform;
        r.close_point = &splineClosePoint;
        r.point_on = &splinePointOn;
        r.domain = &splineDomain;
        r.t_in_domain = &splineTInDomain;
        r.eval = &splineEval;
        r.span_count = &splineSpanCount;
        r.span_vector = &splineSpanVector;
        r.divide = &splineDivide;
        return r;
    }();
    table[AG_SPLINE_ID] = &record;
}

void ag__register_CURVE_ID(ag_class_record** table)
{
    static ag_class_record_pob1 record = [] {
        ag_class_record_pob1 r{};
        ag__fill_pending_pob1(r, AG_POB1_ID, "AG_CURVE");
        r.size = static_cast<int>(sizeof(ag_curve));
        r.create = &curveCreate;
        r.del = &curveDelete;
        r.box = &curveBox;
        r.boxdel = &curveBoxdel;
        r.box_get = &curveBoxGet;
        r.box_set = &curveBoxSet;
        r.dim = &curveDim;
        r.domain = &curveDomain;
        r.t_in_domain = &curveTInDomain;
        r.eval = &curveEval;
        r.span_count = &curveSpanCount;
        r.span_vector = &curveSpanVector;
        ag__curve_fill_methods(r);
        return r;
    }();
    table[AG_CURVE_ID] = &record;
}
