// The arc-length view of curves, splines and spans: the length from the start to a parameter and
// the point and parameter at a length from the start, through the span-length records.

#include "agLength.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

namespace {

// Callers test this before they dereference *node0->t or *noden->t; a null spline also answers
// false.
bool arcHasDomain(const ag_spline* bs) { return bs && bs->node0 && bs->noden && bs->node0->t && bs->noden->t; }
// Takes bs0->prev as the end of a ring of splines; a first spline without a prev is its own last.
ag_spline* arcLast(const ag_curve* curve) { return curve->bs0->prev ? curve->bs0->prev : curve->bs0; }

// The last non-empty span's node.
ag_cnode* arcLastSpan(const ag_spline* bs)
{
    ag_cnode* p = bs->noden->prev;
    // The comparison is of knot pointers, not values: nodes of a multiple knot share one stored
    // double, so equal pointers mean an empty span to step over.
    while (p && p != bs->node0 && p->t == p->next->t)
        p = p->prev;
    return p;
}

// The first non-empty span's node.
ag_cnode* arcFirstSpan(const ag_spline* bs)
{
    ag_cnode* p = bs->node0;
    while (p != bs->noden && p->next && p->t == p->next->t)
        p = p->next;
    return p;
}

// A control point's real coordinates into out and its weight.
double arcRealPoint(const ag_spline* bs, const double* Pw, double* out)
{
    const int dim = bs->dim;
    ag_V_copy(Pw, out, dim);
    if (bs->rat == 0)
        return 1.0;
    const double w = Pw[dim];
    // Only a negative rat stores coordinates already multiplied by the weight, so only then is the
    // division needed. With a positive rat they are real as copied, and a zero weight leaves them
    // undivided.
    if (bs->rat < 0 && w != 0.0)
        ag_V_aA(1.0 / w, out, out, dim);
    return w;
}

// The start (which 0) or end of a spline: cursor, parameter and point.
int arcEnd(ag_spline* bs, int which, double* P, double* t)
{
    // The evaluation works on the span under the cursor, so the cursor must reach a non-empty span
    // first; at a clamped end node0 itself may start an empty one.
    if (which == 0) {
        bs->node = arcFirstSpan(bs);
        *t = *bs->node0->t;
    } else {
        bs->node = arcLastSpan(bs);
        *t = *bs->noden->t;
    }
    ag_eval_span_0(*t, bs, P);
    // 2 marks the start and 3 the end; the callers pass these on and use 1 for a point found by
    // the search and 0 for no answer.
    return which == 0 ? 2 : 3;
}

// The parameter in [t0, t1] whose length from t0 is s, by bisection (the fallback of the bracketed
// inversion when that stalls).
double arcBisect(ag_spline* bs, double t0, double t1, double s, double tol)
{
    double lo = t0, hi = t1;
    for (int i = 0; i < 64; ++i) {
        const double mid = 0.5 * (lo + hi);
        // Once the halves round onto an end of the bracket, no representable parameter is left
        // between them and further halving would change nothing.
        if (mid <= lo || mid >= hi)
            break;
        int flag = 0;
        // The length is measured from t0 at each step, not from lo, so integration errors don't
        // add up over the halvings.
        const double length = ag_len_seg_Rom(bs, t0, mid, tol, &flag);
        if (std::abs(length - s) < tol)
            return mid;
        if (length < s)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

// Length from the start knot of the cursor's span to t. The caller must have put bs->node on the
// span holding t. Straight and circular spans are measured from evaluated points, the others by
// numerical integration, whose flag is the one source of *error here.
double ag_crvd_fs_sp(ag_spline* bs, double t, double tol, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (!bs || !bs->node || !bs->node->t || !bs->node->Pw)
        return 0.0;
    const int dim = bs->dim;
    const double t0 = *bs->node->t;
    // A span of degree 1 is straight, even when rational, so the distance between its start point
    // and the point at t is its length. The node's control point is that start.
    if (bs->m == 1) {
        agWorkVector<32> P(2 * dim);
        if (!P.data())
            return 0.0;
        arcRealPoint(bs, bs->node->Pw, P.data());
        ag_eval_span_0(t, bs, P.data() + dim);
        return ag_v_dist(P.data(), P.data() + dim, dim);
    }
    if (bs->ctype == AG_CIRCLE) {
        agWorkVector<48> P(3 * dim);
        if (!P.data())
            return 0.0;
        ag_eval_span_0(t0, bs, P.data());
        // The point at the middle parameter need not halve the arc; it only has to lie between the
        // other two, so that the three points fix the circle and the side on which the arc runs.
        ag_eval_span_0(0.5 * (t0 + t), bs, P.data() + dim);
        ag_eval_span_0(t, bs, P.data() + 2 * dim);
        return ag_len_carc_3pt(P.data(), P.data() + dim, P.data() + 2 * dim, dim);
    }
    int flag = 0;
    const double length = ag_len_seg_Rom(bs, t0, t, tol, &flag);
    if (flag != 0)
        err = 1;
    return length;
}

// Length from the start of the spline to t: the recorded lengths of the whole spans before t, plus
// the measured part of the span holding t. With span lengths 2, 3 and 4 and t in the third span,
// the result is 2 + 3 + the part of the third up to t.
double ag_crvd_fs_bs(ag_spline* bs, double t, double tol, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (!arcHasDomain(bs))
        return 0.0;
    ag_get_form_bs(bs);
    int count = 0;
    // The returned total is dropped; the call is made so that the span-length record fetched next
    // is there for this tolerance.
    ag_len_bs(bs, tol, &count);
    if (count != 0)
        err = 1;
    const auto* record = static_cast<ag_lbs*>(ag_sub_str_get(&bs->sub_str, AG_SUB_STR_BS_LENGTH));
    bs->node = bs->node0;
    // The search leaves the cursor on the span holding t, which both the summation and the partial
    // measurement below depend on.
    if (!record || !ag_find_cnode(t, bs))
        return 0.0;
    double before = 0.0;
    if (const ag_lsp* entry = record->spans) {
        // The entries form a ring, so the walk ends on coming back to the first entry rather than
        // at a null.
        do {
            if (entry->node == bs->node)
                break;
            before += entry->length;
            entry = entry->next;
        } while (entry != record->spans);
    }
    int e = 0;
    const double within = ag_crvd_fs_sp(bs, t, tol, &e);
    if (e != 0)
        err = 1;
    return before + within;
}

// Length from the start of the curve to t. Parameters before the start give 0 and those past the
// end give the whole length, so t is in effect clamped to the domain.
double ag_crvd_fs_crv(ag_curve* curve, double t, double tol, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (!curve || !curve->bs0 || !arcHasDomain(curve->bs0) || !arcHasDomain(arcLast(curve)))
        return 0.0;
    if (t < *curve->bs0->node0->t + AG_tol_knot)
        return 0.0;
    int count = 0;
    const double L = ag_len_crv(curve, tol, &count);
    if (count != 0)
        err = 1;
    if (t > *arcLast(curve)->noden->t - AG_tol_knot)
        return L;
    double sum = 0.0;
    ag_spline* q = curve->bs0;
    if (curve->nbs > 1) {
        // Adds whole splines that end before t. Counting from 1 to nbs - 1 leaves q on the last
        // spline at the latest. For splines over [0, 1] and [1, 3] and t = 2, the first is added
        // whole and the second is measured from 1 to 2.
        for (int i = 1; i < curve->nbs && arcHasDomain(q) && *q->noden->t + AG_tol_knot < t; ++i) {
            sum += ag_len_bs(q, tol, &count);
            if (count != 0)
                err = 1;
            q = q->next;
        }
    }
    // Within the knot tolerance of q's start the remaining piece counts as zero and isn't
    // measured.
    if (arcHasDomain(q) && t > *q->node0->t + AG_tol_knot) {
        int e = 0;
        sum += ag_crvd_fs_bs(q, t, tol, &e);
        if (e != 0)
            err = 1;
    }
    return sum;
}

// Bezier parameter in [0, 1] of the point at the fraction u of the arc length of a circular arc,
// given as a rational quadratic with end points A and E, middle control point B and end weights wA
// and wE (the middle weight being 1 or not plays no part). For a quarter circle with equal end
// weights, u = 0.5 gives lambda = 0.5 and the result 0.5.
double ag_crvp_fs_sp_helper(const double* A, const double* B, const double* E, double wA, double wE, double u,
                            int dim, int* error)
{
    constexpr double pi = 3.141592653589793;
    // A degenerate figure answers the fraction u itself as the parameter, with the error set, so
    // the caller still gets a usable value in range.
    auto fail = [&]() {
        if (error)
            *error = 1;
        return u;
    };
    const double c2 = ag_v_dist2(A, E, dim), h2 = ag_v_dist2(A, B, dim);
    if (std::abs(h2) < AG_tol_mach)
        return fail();
    // beta is the angle at B in the isosceles triangle A, B, E, and alpha the angle at A between
    // the tangent AB and the chord AE. The max keeps rounding from passing a negative number to
    // the root.
    const double beta = 2.0 * std::acos(std::sqrt(std::max(0.0, 1.0 - c2 / (4.0 * h2))));
    const double alpha = 0.5 * (pi - beta);
    const double g = std::sin(0.5 * (beta + pi));
    if (std::abs(g) < AG_tol_mach)
        return fail();
    // The angle between a tangent and a chord is half the arc it cuts off, so the chord from A to
    // the wanted point leaves AB at the angle alpha * u. Its length d follows from the sine rule,
    // as g equals sin(alpha).
    const double phi = alpha * u;
    const double c = std::sqrt(c2), h = std::sqrt(h2);
    const double d = c * std::sin(phi) / g;
    // e is the distance from B to the wanted point, by the cosine rule.
    const double e2 = std::max(0.0, h2 + d * d - 2.0 * d * h * std::cos(phi));
    const double e = std::sqrt(e2);
    if (e < AG_tol_mach)
        return fail();
    const double v = std::sin(phi) * d / e;
    double cosPsi = std::sqrt(std::max(0.0, 1.0 - v * v));
    // The sine alone can't tell an acute angle at B from an obtuse one; the angle is obtuse when d
    // squared exceeds the sum of the other two squares.
    if (d * d > h2 + e2)
        cosPsi = -cosPsi;
    const double psi = std::atan2(v, cosPsi);
    const double w = std::sin(pi - (phi + (1.0 - u) * alpha + psi));
    if (std::abs(w) < AG_tol_mach || c < AG_tol_mach)
        return fail();
    // The line from B through the wanted point cuts the chord AE at the fraction lambda from A.
    // Projecting from B removes the middle control point, so lambda depends only on the end
    // weights and the parameter.
    const double lambda = h * v / w / c;
    if ((1.0 - lambda) * wE < 0.0)
        return fail();
    const double m = std::sqrt(lambda * wA);
    const double D = std::sqrt((1.0 - lambda) * wE) + m;
    if (std::abs(D) < AG_tol_mach)
        return fail();
    // Solves lambda / (1 - lambda) = x * x * wE / ((1 - x) * (1 - x) * wA) for the parameter x.
    return m / D;
}

// Point and parameter at the length s from the start of the cursor's span, whose whole length Ls
// the caller supplies. Lines and circular arcs are inverted in closed form, other spans by
// iteration. A length within the tolerance of either end, or beyond it, takes that end's knot.
int ag_crvp_fs_sp(ag_spline* bs, double s, double Ls, double tol, double* P, double* t, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (!bs || !bs->node || !bs->node->next || !bs->node->t || !bs->node->next->t)
        return 0;
    const double tolp = std::max(AG_tol_dist, tol);
    ag_cnode* node = bs->node;
    ag_cnode* next = node->next;
    const double t0 = *node->t, t1 = *next->t;
    const int dim = bs->dim;
    double par = t0;
    if (s < tolp) {
        par = t0;
    } else if (Ls - s < tolp) {
        par = t1;
    } else if (bs->m == 1) {
        double u = s / Ls;
        if (bs->rat != 0) {
            const double w0 = node->Pw[dim], w1 = next->Pw[dim];
            // Weights make the speed along a line uneven, so the length fraction is turned into a
            // parameter fraction. With w0 = 1, w1 = 3 and u = 0.5 this gives 0.5 / (1.5 + 0.5) =
            // 0.25.
            u = u * w0 / ((1.0 - u) * w1 + u * w0);
        }
        par = t0 * (1.0 - u) + t1 * u;
    } else if (bs->ctype == AG_CIRCLE && bs->m == 2 && bs->rat != 0 && next->next && next->next->t) {
        double A[3], Bp[3], E[3];
        const double w1 = arcRealPoint(bs, next->Pw, Bp);
        double wA = 0.0, wE = 0.0;
        // With a double knot at t0 the node's control point is already the arc's start. Otherwise
        // the start is evaluated and its weight interpolated as inserting t0 once more would do;
        // the middle control point stays the same either way.
        if (node->prev && node->prev->t && *node->prev->t == t0) {
            wA = arcRealPoint(bs, node->Pw, A);
        } else {
            ag_eval_span_0(t0, bs, A);
            const double tPrev = node->prev && node->prev->t ? *node->prev->t : t0;
            const double K = t1 != tPrev ? (t0 - tPrev) / (t1 - tPrev) : 0.0;
            wA = (1.0 - K) * node->Pw[dim] + K * next->Pw[dim];
        }
        ag_cnode* after = next->next;
        // The same at the far end: a double knot at t1 gives the point directly, otherwise the
        // weight comes from inserting t1 once more.
        if (*after->t == t1) {
            wE = arcRealPoint(bs, after->Pw, E);
        } else {
            ag_eval_span_0(t1, bs, E);
            const double tnn = *after->t;
            const double M = tnn != t0 ? (t1 - t0) / (tnn - t0) : 0.0;
            wE = (1.0 - M) * next->Pw[dim] + M * after->Pw[dim];
        }
        (void)w1;
        const double u = s / Ls;
        int e = 0;
        // Past this fraction the arc is solved from its other end, with points and weights
        // exchanged and the result mirrored, so the helper isn't given a fraction of 0.506571 or
        // more.
        if (u < 0.506571) {
            const double tau = ag_crvp_fs_sp_helper(A, Bp, E, wA, wE, u, dim, &e);
            par = t0 + (t1 - t0) * tau;
        } else {
            const double tau = ag_crvp_fs_sp_helper(E, Bp, A, wE, wA, 1.0 - u, dim, &e);
            par = t0 + (t1 - t0) * (1.0 - tau);
        }
        if (e != 0)
            err = 1;
    } else {
        // Bracketed inversion of the arc length; a guess that rounds onto the bracket's end cannot
        // shrink it, so after 64 steps bisection on the parameter finishes the search.
        double ta = t0, tb = t1, target = s, L = Ls;
        bool done = false;
        for (int step = 0; step < 64 && !done; ++step) {
            // ta and tb bracket the answer, L is the length between them and target the length
            // still wanted from ta. The guess assumes even speed. With L = 10 and target = 4 it
            // lies 0.4 of the way; if 3 is measured there, ta moves up, leaving target 1 and L 7.
            const double tm = ta + (tb - ta) * target / L;
            par = tm;
            int flag = 0;
            double lm = 0.0;
            // Integrates the side expected to be shorter and gets the other by subtraction from L.
            if (target >= 0.5 * L)
                lm = L - ag_len_seg_Rom(bs, tm, tb, tolp, &flag);
            else
                lm = ag_len_seg_Rom(bs, ta, tm, tolp, &flag);
            if (flag != 0 || lm < AG_tol_mach10)
                err = 1;
            const double d = target - lm;
            if (std::abs(d) < tolp)
                break;
            if (d > 0.0) {
                ta = tm;
                target = d;
                L -= lm;
            } else {
                tb = tm;
                L = lm;
            }
            done = L < AG_tol_mach10 || flag != 0;
            // The bisection starts again from the whole span and the original s, not from the
            // stalled bracket, and the error stays set although a parameter is returned.
            if (step == 63 && !done) {
                err = 1;
                par = arcBisect(bs, t0, t1, s, tolp);
            }
        }
    }
    // The evaluation needs the cursor on this span, wherever the length calls left it.
    bs->node = node;
    ag_eval_span_0(par, bs, P);
    if (t)
        *t = par;
    return 1;
}

// Point and parameter at the length s from the start of the spline. Answers 0 for no result, 1 for
// a point found within a span, 2 for the start and 3 for the end; s below zero or above the length
// takes the nearer end.
int ag_crvp_fs_bs(ag_spline* bs, double s, double tol, double* P, double* t, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (!arcHasDomain(bs))
        return 0;
    const double tolp = std::max(AG_tol_dist, tol);
    int count = 0;
    const double L = ag_len_bs(bs, tolp, &count);
    if (count != 0)
        err = 1;
    double par = 0.0;
    if (s < tolp || s > L - tolp) {
        const int end = arcEnd(bs, s < tolp ? 0 : 1, P, &par);
        if (t)
            *t = par;
        return end;
    }
    const auto* record = static_cast<ag_lbs*>(ag_sub_str_get(&bs->sub_str, AG_SUB_STR_BS_LENGTH));
    if (!record || !record->spans) {
        err = 1;
        return 0;
    }
    const ag_lsp* entry = record->spans;
    double before = 0.0;
    // Skips spans that end before s. The test on next keeps the walk from wrapping round to the
    // first span when rounding leaves the sum just short of s. With lengths 2, 3 and 4 and s = 6,
    // the third span is searched for the length 1.
    while (before + entry->length < s && entry->next != record->spans) {
        before += entry->length;
        entry = entry->next;
    }
    bs->node = entry->node;
    int e = 0;
    ag_crvp_fs_sp(bs, s - before, entry->length, tolp, P, t, &e);
    if (e != 0)
        err = 1;
    return 1;
}

// The same answer codes for a whole curve, with s measured across its splines in order.
int ag_crvp_fs_crv(ag_curve* curve, double s, double tol, double* P, double* t, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (!curve || !curve->bs0 || !arcHasDomain(curve->bs0) || !arcHasDomain(arcLast(curve)))
        return 0;
    const double tolp = std::max(AG_tol_dist, tol);
    int count = 0;
    const double L = ag_len_crv(curve, tolp, &count);
    if (count != 0)
        err = 1;
    double par = 0.0;
    if (s < tolp || s > L - tolp) {
        const int end = arcEnd(s < tolp ? curve->bs0 : arcLast(curve), s < tolp ? 0 : 1, P, &par);
        if (t)
            *t = par;
        return end;
    }
    ag_spline* q = curve->bs0;
    double before = 0.0;
    for (int i = 1; i < curve->nbs; ++i) {
        const double length = ag_len_bs(q, tolp, &count);
        if (count != 0)
            err = 1;
        // A length falling exactly on a joint stays with the earlier spline, at its end.
        if (before + length >= s)
            break;
        before += length;
        q = q->next;
    }
    int e = 0;
    // The spline's own answer is dropped: its start or end may be only a joint inside the curve,
    // which is reported as 1.
    ag_crvp_fs_bs(q, s - before, tolp, P, t, &e);
    if (e != 0)
        err = 1;
    return 1;
}
