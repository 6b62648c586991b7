// Arc lengths of curves, splines and spans, and the span-length record (sub-structure kind 21)
// through which repeated queries at the same or a looser tolerance cost nothing.

#include "agLength.h"

#include "agConic.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

// Measures length top down: a curve sums its splines, a spline sums its non-empty spans, and each
// level divides the tolerance among its parts. A span gets a closed form when it is linear or
// circular; otherwise the length of its derivative is integrated numerically. The cursor bs->node
// selects the span to measure, so callers set it first and measuring a spline moves it. A spline's
// total is kept in its sub-structures and lasts until they are cleared, as ag__bs_changed does
// after a knot change.
long ag__len_speed_calls = 0;

namespace {

bool lenHasDomain(const ag_spline* bs) { return bs && bs->node0 && bs->noden && bs->node0->t && bs->noden->t; }

// A control point's real coordinates.
void lenRealPoint(const ag_spline* bs, const double* Pw, double* out)
{
    ag_V_copy(Pw, out, bs->dim);
    // Only a negative rat stores coordinates multiplied by the weight; a point of weight zero is
    // copied undivided.
    if (bs->rat < 0 && Pw[bs->dim] != 0.0)
        ag_V_aA(1.0 / Pw[bs->dim], out, out, bs->dim);
}

} // namespace

// The integrand: data is an ag_len_context whose list holds the position first and the first
// derivative second. Each evaluator must leave the derivative in that second entry, D1, whose norm
// is returned.
double ag_len_speed(double t, void* data)
{
    ++ag__len_speed_calls;
    auto* context = static_cast<ag_len_context*>(data);
    ag_spline* bs = context->bs;
    double* D1 = context->list->next->P;
    const bool power = bs->ctype == AG_POWER || bs->ctype == AG_POWER01;
    if (!power)
        ag_eval_span(t, 1, bs, context->list);
    else if (bs->rat != 0)
        ag_eval_pow(t, 1, bs, context->list);
    else
        ag_eval_pow_dP(t, bs, D1);
    return std::sqrt(ag_v_dot(D1, D1, bs->dim));
}

double ag_len_seg_Rom(ag_spline* bs, double a, double b, double tol, int* flag)
{
    int ignored = 0;
    int& status = flag ? *flag : ignored;
    status = 0;
    if (!bs)
        return 0.0;
    // Two points of dim + 1 numbers, leaving room for a weight: the position and the first
    // derivative.
    agWorkVector<34> work(2 * (bs->dim + 1));
    if (!work.data()) {
        status = 1;
        return 0.0;
    }
    ag_cpoint entries[2];
    ag_len_context context{bs, ag_set_cp1(&entries[0], &entries[1], work.data(), work.data() + bs->dim + 1)};
    double value = 0.0;
    // The integrator stops when its two highest extrapolations agree within the tolerance; on the
    // coarse rows where that happens the result can still be off by as much, so the lengths ask it
    // for a tenth (positions found by length then keep to the tolerance).
    status = ag_integ_fn(&ag_len_speed, &context, a, b, 0.1 * tol, &value);
    return value;
}

double ag_len_sp(ag_spline* bs, double tol, int* flag)
{
    int ignored = 0;
    int& status = flag ? *flag : ignored;
    status = 0;
    if (!bs || !bs->node || !bs->node->next)
        return 0.0;
    ag_cnode* node = bs->node;
    ag_cnode* next = node->next;
    // Knots sharing one pointer bound an empty span, which has length zero.
    if (node->t == next->t || !node->t || !next->t)
        return 0.0;
    const int dim = bs->dim;
    // At degree 1 the two control points are the ends of the span, so their real distance is
    // exact.
    if (bs->m == 1) {
        agWorkVector<32> P(2 * dim);
        if (!P.data())
            return 0.0;
        lenRealPoint(bs, node->Pw, P.data());
        lenRealPoint(bs, next->Pw, P.data() + dim);
        return ag_v_dist(P.data(), P.data() + dim, dim);
    }
    const double t0 = *node->t, t1 = *next->t;
    // Three points on the arc fix its length; the middle one tells which way round the circle the
    // span runs.
    if (bs->ctype == AG_CIRCLE) {
        agWorkVector<48> P(3 * dim);
        if (!P.data())
            return 0.0;
        ag_eval_span_0(t0, bs, P.data());
        ag_eval_span_0(0.5 * (t0 + t1), bs, P.data() + dim);
        ag_eval_span_0(t1, bs, P.data() + 2 * dim);
        return ag_len_carc_3pt(P.data(), P.data() + dim, P.data() + 2 * dim, dim);
    }
    return ag_len_seg_Rom(bs, t0, t1, tol, &status);
}

double ag_len_bs(ag_spline* bs, double tol, int* count)
{
    if (!bs)
        return 0.0;
    int ignored = 0;
    int& failures = count ? *count : ignored;
    failures = 0;
    if (!(tol > 0.0))
        tol = AG_tol_dist;
    auto* record = static_cast<ag_lbs*>(ag_sub_str_get(&bs->sub_str, AG_SUB_STR_BS_LENGTH));
    // A record at most AG_tol_dist looser than asked for, or a tighter one, is reused.
    if (record && tol > record->tolerance - AG_tol_dist)
        return record->length;
    if (!lenHasDomain(bs) || bs->n < 1)
        return 0.0;
    record = ag_bld_lbs(tol);
    if (record && ag_sub_str_add(&bs->sub_str, record, AG_SUB_STR_BS_LENGTH, static_cast<int>(sizeof(ag_lbs)), 0) != 1)
        ag_db_lbs(&record);
    // The span errors add up, so each span gets an equal share: 0.01 over 4 spans asks for 0.0025
    // each.
    const double tolSpan = tol / bs->n;
    const bool convert = bs->ctype != AG_POWER && bs->ctype != AG_POWER01 && bs->m > 1 && bs->ctype != AG_CIRCLE;
    // One work spline serves all the spans; if there is none, each non-empty span counts as a
    // failure and adds nothing.
    ag_spline* work = convert ? ag_Bez_get(bs->m, bs->rat, bs->ctype, bs->dim) : nullptr;
    double total = 0.0;
    ag_lsp* last = nullptr;
    ag_cnode* p = bs->node0;
    for (int i = 0; i < bs->n && p && p->next; ++i, p = p->next) {
        if (p->t == p->next->t)
            continue;
        bs->node = p;
        int flag = 0;
        double length = 0.0;
        if (convert) {
            ag_spline* power = work ? ag_bs_sp_to_pow(bs, work, nullptr) : nullptr;
            if (power) {
                // ag_len_sp measures the span at the cursor, so it must stand on the converted
                // span's start.
                power->node = power->node0;
                length = ag_len_sp(power, tolSpan, &flag);
            } else {
                flag = 1;
            }
        } else {
            length = ag_len_sp(bs, tolSpan, &flag);
        }
        if (flag != 0)
            ++failures;
        if (record) {
            ag_lsp* entry = ag_bld_lsp(last, p);
            if (entry) {
                entry->length = length;
                // The record points to the first entry; later ones are chained through last.
                if (!record->spans)
                    record->spans = entry;
                last = entry;
            }
        }
        total += length;
    }
    if (work)
        ag_Bez_ret(&work);
    if (record)
        record->length = total;
    return total;
}

double ag_len_crv(ag_curve* curve, double tol, int* count)
{
    if (!curve)
        return 0.0;
    int ignored = 0;
    // Counts splines with at least one failed span, not the spans themselves.
    int& failed = count ? *count : ignored;
    failed = 0;
    double t = std::max(AG_tol_dist, tol);
    if (curve->nbs > 0)
        t /= curve->nbs;
    double total = 0.0;
    ag_spline* bs = curve->bs0;
    // Bounded by nbs because splines may be linked in a ring.
    for (int i = 0; i < curve->nbs && bs; ++i, bs = bs->next) {
        int c = 0;
        total += ag_len_bs(bs, t, &c);
        if (c != 0)
            ++failed;
    }
    return total;
}

// Length of the arc from P0 through P1 to P2. With g the angle at P1, the arc spans 2(pi - g) and
// its chord c is 2R sin g, giving c(pi - g)/sin g. For (1,0), (0,1), (-1,0): cosine 0, sine 1,
// chord 2, so the length is pi.
double ag_len_carc_3pt(const double* P0, const double* P1, const double* P2, int dim)
{
    const double a2 = ag_v_dist2(P0, P1, dim), b2 = ag_v_dist2(P1, P2, dim), c2 = ag_v_dist2(P0, P2, dim);
    const double a = std::sqrt(a2), b = std::sqrt(b2);
    if (!(a * b > AG_tol_dist2))
        return 0.0;
    const double cosine = (a2 + b2 - c2) / (2.0 * a * b);
    const double sine = std::sqrt(std::abs(1.0 - cosine * cosine));
    // Here the quotient would degenerate. A cosine near -1 means collinear points, so the chords
    // are summed; near 1 the ends coincide and a is the diameter of a full circle.
    if (sine < AG_tol_machsqrt)
        return cosine < 0.0 ? a + b : a * 3.141592653589793;
    return std::sqrt(c2) * std::acos(-cosine) / sine;
}
