// Pre-computed span data of splines: the record and its share of hook data, and the generic
// sampling box, caps, zero search and plane tests used when a hook is not set.

#include "agPrc.h"

#include "Intersection/agZeroin.h"
#include "agBox.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// The point (nd 0) or point and first derivative (nd 1) of the curve at t into out (nd + 1 rows
// of dim doubles): through the record when there is one, which keeps the span cursor where it is.
int prcCurvePoint(ag_spline* bs, double t, int nd, double* out)
{
    // With a record, any nonzero answer of the hook counts as failure, including the 2 and -1 that
    // ag_eval_bs_prc gives itself. The two rows lie back to back in out, so a caller asking for nd
    // 1 must provide 2 * dim doubles.
    if (ag_q_bs_prc(bs)) {
        double* rows[2] = {out, out + bs->dim};
        return ag_eval_bs_prc(t, nd, bs, rows) == 0 ? 0 : -1;
    }
    // A positive code from the ordinary evaluators still counts as a usable point; a negative one
    // is a failure.
    const int code = nd == 0 ? ag_eval_bs_0(t, bs, out) : ag_eval_bs_1(t, bs, out, out + bs->dim);
    return code < 0 ? -1 : 0;
}

// Folds any nonzero code of fn into -1. The box samplers use 1 for "a bound was passed", so a raw
// positive code from fn would be taken for that.
int prcSample(ag_spline* bs, double t, int dim, ag_bs_pt_fn fn, void* data, double* out)
{
    if (fn)
        return fn(bs, t, data, out) == 0 ? 0 : -1;
    // Without fn the curve writes bs->dim doubles into out, which the caller sized for dim, so the
    // two must agree.
    if (dim != bs->dim)
        return -1;
    return prcCurvePoint(bs, t, 0, out);
}

// A box side lying exactly on its bound is not past it. A null check array or a null bound array
// switches that side off altogether.
bool prcPastBound(const ag_mmbox* box, int dim, const int* lowCheck, const int* highCheck, const double* low,
                  const double* high)
{
    for (int c = 0; c < dim; ++c) {
        if (lowCheck && lowCheck[c] && low && box->min[c] < low[c])
            return true;
        if (highCheck && highCheck[c] && high && box->max[c] > high[c])
            return true;
    }
    return false;
}

void prcPadBox(ag_mmbox* box, int dim, double pad)
{
    for (int c = 0; c < dim; ++c) {
        box->min[c] -= pad;
        box->max[c] += pad;
    }
}

// A box of dim doubles per corner in caller storage (2 dim doubles).
ag_mmbox prcBoxIn(double* storage, int dim) { return ag_mmbox{storage, storage + dim}; }

// What prcPlaneSide gets through its void pointer. Both pointers are borrowed and must hold
// bs->dim doubles for as long as the search runs.
struct prcPlane {
    const double* P;
    const double* N;
};

// (X(t) - P) . N, the signed distance from the plane times the length of N. Its callers use the
// sign and the zeros, so N need not be a unit vector.
double prcPlaneSide(ag_spline* bs, double t, void* data)
{
    const auto* plane = static_cast<const prcPlane*>(data);
    const int dim = bs->dim;
    agWorkVector<16> X(dim);
    if (!X.data() || prcCurvePoint(bs, t, 0, X.data()) != 0)
        return 0.0;
    double d = 0.0;
    for (int c = 0; c < dim; ++c)
        d += (X.data()[c] - plane->P[c]) * plane->N[c];
    return d;
}

} // namespace

ag_prc_bs* ag_prc_bs_bld(ag_spline* bs, std::int64_t value, int count, ag_prc_bs* source, void* data,
                         ag_prc_eval_fn evaluate, ag_prc_db_fn destroy)
{
    auto* record = static_cast<ag_prc_bs*>(ag_al_mem(sizeof(ag_prc_bs)));
    if (!record)
        return nullptr;
    // Joining takes nothing but the share from the source. The value, data and hooks come from the
    // arguments, so the caller must pass the same data and a matching destroy hook: whichever
    // record goes last runs its own hook on its own data.
    ag_prc_share* share = source ? source->source : static_cast<ag_prc_share*>(ag_al_mem(sizeof(ag_prc_share)));
    if (!share) {
        ag_dal(record, sizeof(ag_prc_bs));
        return nullptr;
    }
    if (source)
        ++share->records;
    else
        share->records = 1;
    *record = ag_prc_bs{bs, value, count, share, data, ag_prc_hooks{}};
    // The other hooks stay null, which sends the copy, box, caps, perpendicular and plane
    // operations to their generic versions until the caller sets them.
    record->hooks.evaluate = evaluate;
    record->hooks.destroy = destroy;
    return record;
}

ag_prc_bs* ag_get_prc_bs(const ag_spline* bs)
{
    if (!bs)
        return nullptr;
    // The lookup takes the address of a list head; a local copy of it serves, since bs is const
    // here.
    void* head = bs->sub_str;
    return static_cast<ag_prc_bs*>(ag_sub_str_get(&head, AG_SUB_STR_BS_PRC));
}

int ag_q_bs_prc(const ag_spline* bs) { return ag_get_prc_bs(bs) ? 1 : 0; }

int ag_eval_bs_prc(double t, int nd, ag_spline* bs, double** out)
{
    ag_prc_bs* record = ag_get_prc_bs(bs);
    if (!record)
        return 2;
    if (!record->hooks.evaluate || !out)
        return -1;
    return record->hooks.evaluate(t, nd, bs, out);
}

int ag_bs_copy_prc(ag_spline* source, ag_spline* target, int argument)
{
    ag_prc_bs* record = ag_get_prc_bs(source);
    if (!record)
        return 1;
    // The hook takes over the whole copy and is asked before target is checked, so it has to cope
    // with a null target itself.
    if (record->hooks.copy)
        return record->hooks.copy(source, target, argument);
    if (!target)
        return -1;
    auto* copy = static_cast<ag_prc_bs*>(ag_al_mem(sizeof(ag_prc_bs)));
    if (!copy)
        return -1;
    *copy = *record;
    copy->owner = target;
    // Joined before the target's old record goes, which may be of the same share.
    ++copy->source->records;
    // When attaching fails, ag_bs_db_prc gives the new membership back. The source record still
    // holds the share, so the count goes for example from 1 to 2 and back to 1, and the destroy
    // hook does not run.
    if (ag_sub_str_add(&target->sub_str, copy, AG_SUB_STR_BS_PRC, static_cast<int>(sizeof(ag_prc_bs)), 2) != 1) {
        ag_bs_db_prc(&copy);
        return -1;
    }
    return 0;
}

int ag_bs_db_prc(ag_prc_bs** record)
{
    if (!record || !*record)
        return 0;
    ag_prc_bs* r = *record;
    // The hook runs while the record and its share both still exist, because it is handed the
    // record and reaches the data through it. The share is freed next and the record last.
    if (r->source && --r->source->records <= 0) {
        if (r->hooks.destroy)
            r->hooks.destroy(r);
        ag_dal(r->source, sizeof(ag_prc_share));
    }
    ag_dal(*record, sizeof(ag_prc_bs));
    return 0;
}

int ag_bs_box_pwr_2(ag_spline* bs, double a, double b, int dim, ag_bs_pt_fn fn, void* data, int k, ag_mmbox* box,
                    double* growth, int bound, const int* lowCheck, const int* highCheck, const double* low,
                    const double* high)
{
    if (!bs || !box || dim < 1 || k < 1)
        return -1;
    // One sample point followed by the two corners of the box as it stood before this level.
    agWorkVector<48> work(3 * dim);
    if (!work.data())
        return -1;
    double* point = work.data();
    ag_mmbox before = prcBoxIn(point + dim, dim);
    // From level 2 on the box must already hold the coarser levels; it is extended here, not
    // restarted.
    if (k > 1)
        ag_box_copy(box, &before, dim);
    // Answers -1 for a failed sample, 1 when the joined box has passed a bound, and 0 to go on.
    // The first sample is joined with a null box, so the old contents of box do not count.
    auto take = [&](double t, bool first) {
        if (prcSample(bs, t, dim, fn, data, point) != 0)
            return -1;
        ag_box_V_join(first ? nullptr : box, point, box, dim);
        return bound && prcPastBound(box, dim, lowCheck, highCheck, low, high) ? 1 : 0;
    };
    if (k == 1) {
        int code = take(a, true);
        if (code == 0)
            code = take(b, false);
        return code;
    }
    // Even multiples were taken at coarser levels, so k must run through the powers of two in
    // order. For k = 4 the new points are (3a + b) / 4 and (a + 3b) / 4; a, the middle and b are
    // already in.
    for (int i = 1; i < k; i += 2)
        if (const int code = take(((k - i) * a + i * b) / k, false); code != 0)
            return code;
    // Level 1 and a stopped or failed level leave *growth as it was.
    if (growth) {
        double g = 0.0;
        for (int c = 0; c < dim; ++c)
            g = std::max({g, before.min[c] - box->min[c], box->max[c] - before.max[c]});
        *growth = g;
    }
    return 0;
}

int ag_bs_node_box_f(ag_spline* bs, double a, double b, int dim, ag_bs_pt_fn fn, void* data, double tol,
                     ag_mmbox* box, int bound, const int* lowCheck, const int* highCheck, const double* low,
                     const double* high)
{
    // Level 1 reports no growth, so the first entry stays 0.
    double g[5] = {0, 0, 0, 0, 0}; // growth at levels 1, 2, 4, 8, 16
    for (int level = 0; level < 5; ++level) {
        const int code = ag_bs_box_pwr_2(bs, a, b, dim, fn, data, 1 << level, box, &g[level], bound, lowCheck,
                                         highCheck, low, high);
        // A stop or a failure returns at once, with the box unpadded.
        if (code != 0)
            return code;
        // Settled: the growth at this level within half the tolerance after one within it.
        if (level >= 3 && g[level - 1] <= tol && g[level] <= tol / 2) {
            // With tol 0.001, growths of 0.0008 at level 4 and 0.0004 at level 8 settle after nine
            // points and pad by 0.0008. The tol / 10 floor gives some margin even when the box did
            // not grow at all.
            prcPadBox(box, dim, std::max({g[level - 1], g[level], tol / 10}));
            return 0;
        }
    }
    // Not settled after 17 points: the pad is ten times the largest late growth, or of tol if that
    // is larger. The result is an estimate from samples, not a proven bound.
    prcPadBox(box, dim, 10 * std::max({g[2], g[3], g[4], tol}));
    return 0;
}

int ag_bs_box_prc(ag_spline* bs, int span, ag_mmbox* box)
{
    ag_prc_bs* record = ag_get_prc_bs(bs);
    if (!record || !box)
        return 1;
    if (record->hooks.box)
        return record->hooks.box(bs, span, box);
    const ag_cnode* node = span ? bs->node : bs->node0;
    if (!node || !node->t || !bs->noden || !bs->noden->t)
        return 1;
    const double end = *bs->noden->t;
    const int dim = bs->dim;
    agWorkVector<32> storage(2 * dim);
    if (!storage.data())
        return 1;
    ag_mmbox spanBox = prcBoxIn(storage.data(), dim);
    bool first = true;
    // Each nonempty knot span is sampled separately and joined, so a short span gets as many
    // levels as a long one. The walk stops at the end knot because nodes can follow noden.
    for (const ag_cnode* p = node; p && p->next && p->t && p->next->t; p = p->next) {
        const double a = *p->t, b = *p->next->t;
        if (p->t == p->next->t || !(b > a)) {
            // Nodes sharing a knot are passed over; the first span may not be empty.
            if (first)
                return 1;
            continue;
        }
        if (a >= end)
            break;
        if (ag_bs_node_box_f(bs, a, b, dim, nullptr, nullptr, AG_tol_dist, &spanBox, 0, nullptr, nullptr, nullptr,
                             nullptr) != 0)
            return 1;
        if (first)
            ag_box_copy(&spanBox, box, dim);
        else
            ag_box_box_join(box, &spanBox, box, dim);
        first = false;
        if (span || b >= end)
            break;
    }
    // Still true when no span was sampled, as for a cursor at or past the end; box is then
    // untouched.
    return first ? 1 : 0;
}

int ag_bs_eval_sin2(ag_spline* bs, double t, void* direction, double* out)
{
    const int dim = bs->dim;
    agWorkVector<32> X(2 * dim);
    if (!X.data() || prcCurvePoint(bs, t, 1, X.data()) != 0)
        return -1;
    const double* d1 = X.data() + dim;
    const double length = ag_v_len(d1, dim);
    // A vanishing tangent has no direction, so it gets the largest value. The negated test also
    // catches a length that is not a number.
    if (!(length > 0.0)) {
        *out = 1.0;
        return 0;
    }
    // direction must have unit length, since only the tangent is normalized here. A cosine of 0.5
    // gives 1 - 0.25 = 0.75.
    const double c = ag_v_dot(d1, static_cast<const double*>(direction), dim) / length;
    *out = std::max(0.0, 1.0 - c * c);
    return 0;
}

int ag_bs_dist2_seg(ag_spline* bs, double t, void* segment, double* out)
{
    const int dim = bs->dim;
    agWorkVector<48> work(3 * dim);
    if (!work.data() || prcCurvePoint(bs, t, 0, work.data()) != 0)
        return -1;
    const double* A = static_cast<const double*>(segment);
    const double* B = A + dim;
    const double* X = work.data();
    double* D = work.data() + dim;
    double* w = D + dim;
    ag_V_AmB(B, A, D, dim);
    ag_V_AmB(X, A, w, dim);
    const double wd = ag_v_dot(w, D, dim);
    const double dd = ag_v_dot(D, D, dim);
    // wd / dd is the foot's position along the segment, so comparing wd with 0 and dd picks the
    // nearest end without dividing. For A = (0, 0), B = (4, 0), X = (2, 3): wd = 8, dd = 16, and
    // 13 - 64 / 16 = 9. A segment of nearly no length skips the division and gives the distance
    // from A.
    if (wd < 0.0)
        *out = ag_v_dot(w, w, dim);
    else if (wd > dd)
        *out = ag_v_dist2(X, B, dim);
    else
        *out = ag_v_dot(w, w, dim) - (dd < AG_tol_dist2 ? 0.0 : wd * wd / dd);
    return 0;
}

int ag_Bez_caps_prc(ag_spline* bs, double a, double b, double* caps)
{
    ag_prc_bs* record = ag_get_prc_bs(bs);
    if (!record || !caps)
        return 1;
    if (record->hooks.caps)
        return record->hooks.caps(bs, a, b, caps);
    if (bs->dim != 3 || !bs->node0 || !bs->node0->t || !bs->noden || !bs->noden->t)
        return 1;
    const double ts = std::max(*bs->node0->t, a);
    const double te = std::min(*bs->noden->t, b);
    double segment[6];
    if (prcCurvePoint(bs, ts, 0, segment) != 0 || prcCurvePoint(bs, te, 0, segment + 3) != 0)
        return 1;
    ag_V_copy(segment, caps, 3);
    double direction[3];
    ag_V_AmB(segment + 3, segment, direction, 3);
    const double length = ag_v_len(direction, 3);
    // On a closed or very short piece the chord has no usable direction; the x axis stands in,
    // while caps[6] keeps the real length.
    if (length < AG_tol_dist)
        ag_V_set3(direction, 1, 0, 0);
    else
        ag_V_aA(1.0 / length, direction, direction, 3);
    ag_V_copy(direction, caps + 3, 3);
    caps[6] = length;

    double storage[2];
    ag_mmbox box = prcBoxIn(storage, 1);
    // A tangent more than 60 degrees off the chord ends the sampling: the cap is then the widest.
    const int highCheck = 1;
    // sin^2 of 60 degrees. The sampled function has one value, so the box is a plain interval and
    // this is the limit on its upper end.
    const double high = 0.75;
    const int turned = ag_bs_node_box_f(bs, ts, te, 1, ag_bs_eval_sin2, direction, 0.001, &box, 1, nullptr,
                                        &highCheck, nullptr, &high);
    if (turned < 0)
        return 1;
    // The padding can lift the sampled maximum above 1, which no sin^2 can exceed.
    caps[8] = turned == 1 ? 1.0 : std::min(1.0, box.max[0]);
    // The samples are squared distances, hence the squared tolerance; the root is taken after
    // padding.
    if (ag_bs_node_box_f(bs, ts, te, 1, ag_bs_dist2_seg, segment, AG_tol_dist2, &box, 0, nullptr, nullptr, nullptr,
                         nullptr) != 0)
        return 1;
    caps[7] = std::sqrt(std::abs(box.max[0]));
    return 0;
}

// Gives the curve function the (t, data) form that ag_zeroin calls.
double ag_prc_bs_1d_f(double t, void* data)
{
    const auto* d = static_cast<const ag_prc_bs_1d*>(data);
    if (d->f)
        return d->f(d->bs, t, d->data);
    agWorkVector<16> X(d->bs->dim);
    if (!X.data() || prcCurvePoint(d->bs, t, 0, X.data()) != 0)
        return 0.0;
    return X.data()[0];
}

int ag_bs_prc_zero(ag_spline* bs, ag_bs_scalar_fn f, void* data, double a, double b, int n, double* out)
{
    if (!bs || !out || n < 1)
        return 0;
    ag_prc_bs_1d fd{bs, f, data};
    // n = 1 gives 5 intervals, 7 gives 7 and 20 gives 10, so at most ten zeros come back however
    // large n is.
    const int k = std::min(10, std::max(5, n));
    int found = 0;
    double x0 = a;
    double g0 = ag_prc_bs_1d_f(x0, &fd);
    for (int i = 1; i <= k && found < n; ++i) {
        // The last end is b itself, free of rounding from the division.
        const double x1 = i == k ? b : a + (b - a) * i / k;
        const double g1 = ag_prc_bs_1d_f(x1, &fd);
        // The half of [lo, hi] holding a sign change or a zero; false when neither half does.
        auto halve = [&](double& lo, double& hi, double& glo, double& ghi) {
            const double u = 0.5 * (lo + hi);
            const double gu = ag_prc_bs_1d_f(u, &fd);
            // The left half is tried first, so of two zeros in one interval the left is followed.
            // Testing the middle also finds a pair that equal signs at both ends would hide.
            if (glo * gu < 0.0 || glo == 0.0 || gu == 0.0) {
                hi = u;
                ghi = gu;
                return true;
            }
            if (ghi == 0.0 || gu * ghi < 0.0) {
                lo = u;
                glo = gu;
                return true;
            }
            return false;
        };
        double lo = x0, hi = x1, glo = g0, ghi = g1;
        // The first halving decides whether there is a bracket; the second narrows it and its
        // answer does not matter, as lo and hi stay a valid bracket either way. On [0, 1] with n =
        // 1 an interval of 0.2 shrinks to 0.05.
        if (halve(lo, hi, glo, ghi)) {
            (void)halve(lo, hi, glo, ghi);
            const double zero = ag_zeroin(lo, hi, AG_tol_machsqrt, ag_prc_bs_1d_f, &fd);
            // A zero on a split point is bracketed from both of its intervals: it counts once.
            if (found == 0 || zero != out[found - 1])
                out[found++] = zero;
        }
        // The right end becomes the next left end, which saves evaluating each split point twice.
        x0 = x1;
        g0 = g1;
    }
    return found;
}

// This is half the derivative of the squared distance from P, so its zeros include farthest points
// as well as nearest ones.
double ag_bs_P_to_tan(ag_spline* bs, double t, void* P)
{
    const int dim = bs->dim;
    agWorkVector<32> X(2 * dim);
    if (!X.data() || prcCurvePoint(bs, t, 1, X.data()) != 0)
        return 0.0;
    const double* Q = static_cast<const double*>(P);
    double d = 0.0;
    for (int c = 0; c < dim; ++c)
        d += (X.data()[c] - Q[c]) * X.data()[dim + c];
    return d;
}

int ag_prp_prc(const double* P, ag_spline* bs, double a, double b, double* t, int max)
{
    ag_prc_bs* record = ag_get_prc_bs(bs);
    if (record && record->hooks.perpendicular)
        return record->hooks.perpendicular(P, bs, a, b, t, max);
    // Works without a record too, through the ordinary evaluators. The cast is harmless because
    // ag_bs_P_to_tan just reads P.
    return ag_bs_prc_zero(bs, ag_bs_P_to_tan, const_cast<double*>(P), a, b, max, t);
}

int ag_x_ipl_prc_bs(const double* P, const double* N, ag_spline* bs, double* t, int max)
{
    ag_prc_bs* record = ag_get_prc_bs(bs);
    if (!record || !P || !N)
        return 0;
    if (record->hooks.plane)
        return record->hooks.plane(P, N, bs, t, max);
    if (!bs->node0 || !bs->node0->t || !bs->noden || !bs->noden->t)
        return 0;
    prcPlane plane{P, N};
    return ag_bs_prc_zero(bs, prcPlaneSide, &plane, *bs->node0->t, *bs->noden->t, max, t);
}

int ag_q_prc_bs_pl(const double* P, const double* N, ag_spline* bs, int side)
{
    if (!bs || !P || !N || !bs->node0 || !bs->node0->t || !bs->noden || !bs->noden->t)
        return 0;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    double crossings[5];
    // Without a record no crossings are looked for and the middle of the domain alone decides.
    const int count = ag_q_bs_prc(bs) ? ag_x_ipl_prc_bs(P, N, bs, crossings, 5) : 0;
    if (count > 1)
        return 0;
    prcPlane plane{P, N};
    const double d = prcPlaneSide(bs, 0.5 * (t0 + t1), &plane);
    // A single crossing is accepted when it lies within AG_tol_knot of the end that side names:
    // the curve then touches the plane there and otherwise keeps to one side. With side 0 any
    // crossing gives 0.
    if (count == 1) {
        const double e = crossings[0];
        const bool atStart = std::abs(e - t0) <= AG_tol_knot && side == -1;
        const bool atEnd = std::abs(e - t1) <= AG_tol_knot && side == 1;
        if (!atStart && !atEnd)
            return 0;
    }
    // A middle point exactly on the plane counts as side -1.
    return d > 0.0 ? 1 : -1;
}

int ag_bs_prc_lin(ag_spline* bs)
{
    // The record is required because the points must come from its hook; the ordinary evaluators
    // would read the very control points this loop overwrites.
    if (!ag_q_bs_prc(bs))
        return -1;
    const int dim = bs->dim;
    agWorkVector<16> X(dim);
    if (!X.data())
        return -1;
    int i = 0;
    // Visits at most m + n nodes. Nodes with equal knots receive the same point.
    for (ag_cnode* p = bs->node0; p && i < bs->m + bs->n; p = p->next, ++i) {
        if (!p->Pw || !p->t || prcCurvePoint(bs, *p->t, 0, X.data()) != 0)
            return -1;
        ag_V_copy(X.data(), p->Pw, dim);
        if (bs->rat != 0)
            p->Pw[dim] = 1.0;
    }
    // The stored box was made for the old control points and no longer fits them.
    ag_box_invalidate(bs->box);
    return 0;
}
