/*
 * Finds where the first coordinate of a spline vanishes and returns a linked list of records, in
 * rising parameter, for isolated zeros and for the two ends of zero intervals. ag_zeros_bs derives
 * a tolerance and calls ag_zeros_bs_tol, which builds a one-coordinate working spline and walks
 * its spans. Runs of coefficient signs settle spans that cannot change sign; the others are put in
 * Bezier form for bezRoots, which recurses on the derivative. agZerosSearch gathers the finds and
 * merges those that meet at a knot; a last pass sets the tangency. The caller frees the list with
 * ag_db_bspt.
 */
#include "agZeros.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

int zerosSign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// Value and derivative of the Bezier polynomial c[0] .. c[n] at s by de Casteljau (buf: n doubles).
void zerosBezValue(const double* c, int n, double s, double* buf, double* f, double* df)
{
    if (n == 0) {
        *f = c[0];
        *df = 0.0;
        return;
    }
    if (n == 1) {
        *f = (1.0 - s) * c[0] + s * c[1];
        *df = c[1] - c[0];
        return;
    }
    const double r = 1.0 - s;
    for (int i = 0; i < n; ++i)
        buf[i] = r * c[i] + s * c[i + 1];
    // The reduction stops at two values: their blend is the value, and n times their difference
    // the derivative. For c = (0, 0, 1) at s = 0.5, buf is (0, 0.5), so f = 0.25 and df = 1.
    for (int level = n - 1; level > 1; --level)
        for (int i = 0; i < level; ++i)
            buf[i] = r * buf[i] + s * buf[i + 1];
    *f = r * buf[0] + s * buf[1];
    *df = n * (buf[1] - buf[0]);
}

// Brent's method on a bracket [a, b] of opposite signs, at most limit steps, ending when half the
// bracket is within xtol |x| or a value is exactly 0.
double zerosBrent(const double* c, int n, double* buf, double a, double b, double fa, double fb, double xtol,
                  int limit)
{
    double cc = a, fc = fa, d = b - a, e = d, f, df;
    for (int step = 0; step < limit; ++step) {
        // The root is kept between b, the best estimate, and cc. When fb takes the sign of fc that
        // no longer holds, so cc returns to a, the previous estimate, where the sign is opposite.
        if (zerosSign(fb) == zerosSign(fc)) {
            cc = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = cc;
            cc = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        // The tolerance is purely relative, so roots close to 0 keep their leading digits.
        const double tol1 = xtol * std::abs(b);
        const double xm = 0.5 * (cc - b);
        if (std::abs(xm) <= tol1 || fb == 0.0)
            return b;
        if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
            double p, q, r;
            const double s = fb / fa;
            // With only two distinct points the step is a secant; with three it is inverse
            // quadratic interpolation.
            if (a == cc) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            p = std::abs(p);
            // The interpolated step is taken only if it stays within about three quarters of the
            // bracket and is under half the step before last; otherwise the bracket is bisected.
            if (2.0 * p < std::min(3.0 * xm * q - std::abs(tol1 * q), std::abs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // A step is at least tol1 long, towards cc, so the estimate cannot stall beside the root.
        b += std::abs(d) > tol1 ? d : (xm > 0.0 ? tol1 : -tol1);
        zerosBezValue(c, n, b, buf, &f, &df);
        fb = f;
    }
    return b;
}

// A root of the Bezier polynomial inside [a, b], fa and fb of opposite signs.
double zerosPolish(const double* c, int n, double* buf, double a, double b, double fa, double fb)
{
    if (fa == 0.0)
        return a;
    if (fb == 0.0)
        return b;
    const double xtol = AG_tol_mach / 2.0;
    const int limit = ag_Bez_root_step_limit();
    const double endMin = std::min(std::abs(fa), std::abs(fb));
    double f, df;
    // The polynomial is H s^2 - 2 (c[0] - c[1]) s + c[0], and the root wanted is the one where it
    // rises or falls as it does from a to b. The result only narrows the bracket, unless it hits 0
    // exactly.
    if (n == 2 && c[0] - 2.0 * c[1] + c[2] != 0.0) {
        const double H = c[0] - 2.0 * c[1] + c[2];
        const int rising = zerosSign(fb - fa);
        double s;
        if (c[0] == c[1]) {
            s = std::sqrt(std::abs(c[0] / H));
            if (zerosSign(H) * rising == -1)
                s = -s;
        } else {
            // q adds terms of like sign to avoid cancellation; one root is q / H, the other c[0] /
            // q. For c = (1, -1, -1) on [0, 1]: H = 2, q = 3.414, the polynomial falls, so s = 1 /
            // 3.414 = 0.293.
            const double q =
                std::copysign(std::sqrt(std::max(0.0, c[1] * c[1] - c[0] * c[2])) + std::abs(c[0] - c[1]), c[0] - c[1]);
            s = zerosSign(c[0] - c[1]) * rising == 1 ? q / H : c[0] / q;
        }
        if (s > a && s < b) {
            zerosBezValue(c, n, s, buf, &f, &df);
            if (f == 0.0)
                return s;
            if (zerosSign(f) == zerosSign(fa)) {
                a = s;
                fa = f;
            } else {
                b = s;
                fb = f;
            }
        }
    }
    // Newton's method kept inside the bracket, bisecting when it would leave or converge slowly.
    double x = b, dxold = std::abs(b - a), dx = dxold;
    f = fb;
    for (int step = 0; step < limit; ++step) {
        zerosBezValue(c, n, x, buf, &f, &df);
        if (f == 0.0)
            return x;
        if (zerosSign(f) == zerosSign(fa)) {
            a = x;
            fa = f;
        } else {
            b = x;
            fb = f;
        }
        const double lo = std::min(a, b), hi = std::max(a, b);
        // A zero derivative gives a point outside the bracket, which forces the bisection below.
        const double newton = df != 0.0 ? x - f / df : lo - 1.0;
        if (newton <= lo || newton >= hi || std::abs(2.0 * f) > std::abs(dxold * df)) {
            dxold = dx;
            dx = 0.5 * (b - a);
            x = a + dx;
        } else {
            dxold = dx;
            dx = f / df;
            x = newton;
        }
        if (std::abs(dx) <= xtol * std::abs(x))
            break;
    }
    // A residual still large beside the smaller end value means Newton stopped short, and Brent's
    // method takes over on the bracket as narrowed so far.
    zerosBezValue(c, n, x, buf, &f, &df);
    if (std::abs(f) > AG_tol_mach * endMin && zerosSign(fa) * zerosSign(fb) == -1)
        return zerosBrent(c, n, buf, a, b, fa, fb, xtol, limit);
    return x;
}

// Writes the roots in [0, 1], ascending and at most n + 1 of them, and returns their number, or -1
// without work space. A polynomial that is zero throughout yields only the root 0.
int bezRoots(const double* c, int n, double* roots)
{
    if (n < 1)
        return 0;
    double reduced[3];
    // A cubic with no t^3 term is a raised quadratic and is lowered exactly, so the closed form in
    // zerosPolish can serve. (0, 0, 1, 3) has third difference 0 and middle value (3 * 1 - 0 - 3)
    // / 4 = 0, giving (0, 0, 3).
    if (n == 3 && c[0] - 3.0 * c[1] + 3.0 * c[2] - c[3] == 0.0) {
        reduced[0] = c[0];
        reduced[1] = (3.0 * (c[1] + c[2]) - c[0] - c[3]) / 4.0;
        reduced[2] = c[3];
        c = reduced;
        n = 2;
    }
    if (n == 2 && c[0] - 2.0 * c[1] + c[2] == 0.0) {
        reduced[0] = c[0];
        reduced[1] = c[2];
        c = reduced;
        n = 1;
    }
    int count = 0;
    if (c[0] == 0.0) {
        roots[count++] = 0.0;
        if (n == 1)
            return count;
        int i = 1;
        while (i <= n && c[i] == 0.0)
            ++i;
        // Past the root at 0, coefficients of one sign cannot produce a crossing inside (0, 1), so
        // the search goes on only when both signs occur.
        bool opposite = false;
        if (i <= n)
            for (int j = i + 1; j <= n && !opposite; ++j)
                opposite = zerosSign(c[j]) == -zerosSign(c[i]);
        if (!opposite)
            return count;
    }
    if (n == 1) {
        // Only a root inside [0, 1]: the line changes sign or ends at 0.
        if (c[1] == 0.0)
            roots[count++] = 1.0;
        else if (zerosSign(c[0]) == -zerosSign(c[1]))
            roots[count++] = c[0] / (c[0] - c[1]);
        return count;
    }
    agWorkVector<22> work(2 * n + 2);
    agWorkVector<65> buffer(n);
    if (!work.data() || !buffer.data())
        return -1;
    double* const derivative = work.data();
    double* const critical = work.data() + n;
    // The factor n of the true derivative is left out, as it moves no root.
    for (int i = 0; i < n; ++i)
        derivative[i] = c[i + 1] - c[i];
    int nc = bezRoots(derivative, n - 1, critical);
    if (nc < 0)
        return -1;
    int first = 0;
    if (nc > 0 && critical[0] == 0.0)
        first = 1;
    // The end 1 closes the last stretch. A critical point at 0 was skipped above because the walk
    // already starts there.
    if (nc == 0 || critical[nc - 1] < 1.0)
        critical[nc++] = 1.0;
    double a = 0.0, fa = c[0];
    for (int k = first; k < nc; ++k) {
        const double b = critical[k];
        if (b <= a && k > first)
            continue;
        double fb, dfb;
        zerosBezValue(c, n, b, buffer.data(), &fb, &dfb);
        if (count <= n) {
            // Between critical points the polynomial is monotone, so opposite signs bracket one
            // root, and a zero value at b is a root by itself. For (1, -1, 1) the critical point
            // 0.5 has value 0 and is stored; the next stretch starts from fa = 0, so the root is
            // not found twice.
            if (zerosSign(fa) * zerosSign(fb) == -1)
                roots[count++] = zerosPolish(c, n, buffer.data(), a, b, fa, fb);
            else if (fb == 0.0 && count <= n && (count == 0 || roots[count - 1] < b))
                roots[count++] = b;
        }
        a = b;
        fa = fb;
    }
    return count;
}

// Links a new record behind the tail, so the list's order is the order of the calls. On a failed
// allocation it returns null and leaves the list as it was.
ag_bspt* zerosAppend(ag_bspt** head, ag_bspt** tail, double t, int position, int isolated, int tangency, int before,
                     int after)
{
    ag_bspt* record = static_cast<ag_bspt*>(ag_al_mem(sizeof(ag_bspt)));
    if (!record)
        return nullptr;
    *record = ag_bspt{t, nullptr, *tail, tangency, before, after, position, isolated};
    if (*tail)
        (*tail)->next = record;
    else
        *head = record;
    *tail = record;
    return record;
}

// The search state of one call.
struct agZerosSearch {
    // The one-coordinate working spline, owned by ag_zeros_bs_tol. Its node is set to the wanted
    // span before each evaluation of a span.
    ag_spline* w = nullptr;
    int m = 0;
    double tol = 0.0;
    ag_bspt* head = nullptr;
    ag_bspt* tail = nullptr;
    // Set once and kept; the span loop stops on it, and the list found so far is then freed.
    bool failed = false;

    // position is -2 or 2 at the first or last knot of the spline, -1 or 1 at the start or end of
    // a span, and 0 inside. before and after are the signs beside an isolated zero, -99 when
    // unknown. Knots are matched by exact equality of t, so zeros at a knot must be passed with
    // the knot's own value.
    void add(double t, int position, int isolated, int tangency, int before, int after)
    {
        // A zero at a knot that closed the previous span is the one the next span opens with: one
        // record, its sign after taken from the later span. Kept as one on purpose: the
        // singular-branch search makes a branch of every isolated record, and two records at one
        // knot would give it the same branch twice, each with one sign unknown (-99 where the
        // derivatives vanish) and so no crossing where the function does cross.
        if (isolated && tail && tail->isolated && tail->t == t) {
            tail->signAfter = after;
            return;
        }
        // A zero at the edge of a zero interval belongs to the interval.
        if (isolated && tail && !tail->isolated && tail->t == t)
            return;
        // A zero interval opening at an isolated zero takes over that record in place. It is the
        // tail, so next stays null and only prev has to be kept.
        if (!isolated && tail && tail->isolated && tail->t == t) {
            *tail = ag_bspt{t, nullptr, tail->prev, tangency, before, after, position, isolated};
            return;
        }
        if (!failed && !zerosAppend(&head, &tail, t, position, isolated, tangency, before, after))
            failed = true;
    }
    // An interval is stored as two successive records, its start and its end, both with isolated 0
    // and tangency 2.
    void interval(double t0, double t1, bool atStart, bool atEnd)
    {
        add(t0, atStart ? -2 : -1, 0, 2, 0, 0);
        add(t1, atEnd ? 2 : 1, 0, 2, 0, 0);
    }
    // Value and the first two derivatives at the start (start true) or end knot of the span at
    // node, from the coefficients next to a knot of full multiplicity.
    void knotDerivatives(ag_cnode* node, bool start, double* v, double* d1, double* d2)
    {
        const ag_cnode* knotNode = start ? node : node->next;
        // Here the spline passes through the end coefficient, so differences of its neighbours
        // give the derivatives up to knot spacing, which is enough for outerSign. It reads d2 only
        // when d1 is 0; then cf[0] = cf[1] and the second difference is cf[2] - cf[1], whose sign
        // does not depend on the spacing.
        if (ag_mlt_kn_bs(knotNode) == m) {
            double cf[3] = {0.0, 0.0, 0.0};
            const ag_cnode* p = start ? node : ag__cnd_step(node, m);
            for (int i = 0; i < 3 && i <= m && p && p->Pw; ++i, p = start ? p->next : p->prev)
                cf[i] = p->Pw[0];
            *v = cf[0];
            *d1 = m * (cf[1] - cf[0]);
            *d2 = m >= 2 ? m * (m - 1) * (cf[0] - 2.0 * cf[1] + cf[2]) : 0.0;
            // From the end knot the coefficients are read backwards, which turns the sign of the
            // first derivative but not of the second.
            if (!start)
                *d1 = -*d1;
            return;
        }
        w->node = node;
        double p = 0.0, q1 = 0.0, q2 = 0.0;
        ag_eval_span_2(start ? *node->t : *node->next->t, w, &p, &q1, &q2);
        *v = p;
        *d1 = q1;
        *d2 = q2;
    }
    // The sign beside a zero, on the side given by direction: a slope d1 = 3 gives -1 before the
    // zero and 1 after it. When only d2 is non-zero, both sides have its sign.
    static int outerSign(double d1, double d2, int direction)
    {
        if (d1 != 0.0)
            return direction * zerosSign(d1);
        if (d2 != 0.0)
            return zerosSign(d2);
        return -99;
    }
};

} // namespace

int ag_Bez_root_step_limit()
{
    const double xtol = AG_tol_mach / 2.0;
    // The halvings that shrink a unit bracket to xtol, plus 10 to spare: an xtol of 1e-16 would
    // give 54 + 10 = 64.
    return std::max(60, static_cast<int>(std::ceil(std::abs(std::log(xtol) / std::log(2.0)))) + 10);
}

// Null arguments give -1, the same answer as a lack of work space.
int ag_Bez_roots(const double* c, int n, double* roots) { return c && roots ? bezRoots(c, n, roots) : -1; }

int ag_db_bspt(ag_bspt** list)
{
    if (!list || !*list)
        return 1;
    // Rewinding first lets the caller pass a pointer to any record of the list, not just the head.
    ag_bspt* p = *list;
    while (p->prev)
        p = p->prev;
    while (p) {
        ag_bspt* next = p->next;
        ag_dal(p, sizeof(ag_bspt));
        p = next;
    }
    *list = nullptr;
    return 0;
}

ag_bspt* ag_zeros_bs(ag_spline* bs, int* error)
{
    if (error)
        *error = 0;
    if (!bs)
        return nullptr;
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs));
    const double height = box ? box->max[0] - box->min[0] : 0.0;
    // The tolerance grows with the extent of the first coordinate but does not drop below the
    // square root of AG_tol_mach: an extent of 100 gives 100 times that root, an extent of 0.01 or
    // a missing box the root itself.
    return ag_zeros_bs_tol(bs, std::sqrt(AG_tol_mach) * std::max(1.0, height), error);
}

ag_bspt* ag_zeros_bs_tol(ag_spline* bs, double tol, int* error)
{
    if (error)
        *error = 0;
    // Unfit input gives null with error 0, just as a spline without zeros does; only error 1 marks
    // a failure.
    if (!bs || !bs->node0 || !bs->noden || bs->m < 1)
        return nullptr;
    // A failed allocation frees what was found and says so.
    auto failure = [error]() -> ag_bspt* {
        if (error)
            *error = 1;
        return nullptr;
    };
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs));
    // The box settles two cases without any span work: a spline clear of zero by more than tol has
    // no zeros, and one within tol throughout is a single interval over the whole knot range.
    if (box) {
        if (box->min[0] > tol || box->max[0] < -tol)
            return nullptr;
        if (box->min[0] >= -tol && box->max[0] <= tol) {
            agZerosSearch all;
            all.interval(*bs->node0->t, *bs->noden->t, true, true);
            if (all.failed) {
                ag_db_bspt(&all.head);
                return failure();
            }
            return all.head;
        }
    }
    const int m = bs->m;
    agZerosSearch z;
    z.m = m;
    z.tol = tol;
    z.w = ag_bld_bskn(bs, 1, nullptr, nullptr, AG_CTYPE_GENERAL, bs->rat != 0 ? -1 : 0, AG_FORM_OPEN, 0.0);
    if (!z.w)
        return failure();
    ag_spline* const w = z.w;
    // Both node lists are walked in step. For a rational spline the working coefficient is the
    // weighted numerator, a polynomial on each span, so rat 1 has its coordinate multiplied by the
    // weight first.
    for (ag_cnode *s = bs->node0, *d = w->node0; s && d && s->Pw && d->Pw; s = s->next, d = d->next) {
        d->Pw[0] = s->Pw[0];
        if (bs->rat != 0) {
            const double weight = s->Pw[bs->dim];
            d->Pw[1] = weight;
            if (bs->rat == 1)
                d->Pw[0] *= weight;
        }
    }
    const bool single = ag_q_Bez(w) != 0;
    ag_spline* Bez = nullptr;
    // Two halves: the m + 1 Bezier coefficients of a span, then up to m + 1 roots.
    agWorkVector<2 * 11> storage(2 * (std::max(10, m) + 1));
    if (!storage.data()) {
        ag_db_bs(&z.w);
        return failure();
    }
    double* const coefficients = storage.data();
    double* const roots = coefficients + (std::max(10, m) + 1);

    // Lengths of the current runs of small, non-negative and non-positive coefficients. A span
    // depends on m + 1 successive coefficients, so a run longer than m covers it whole: with m =
    // 3, the coefficients 1, 2, 0, 4 give nonNeg = 4. A zero extends both sign runs.
    int small = 0, nonNeg = 0, nonPos = 0;
    auto consume = [&](double c) {
        small = std::abs(c) <= tol ? small + 1 : 0;
        nonNeg = c >= 0.0 ? nonNeg + 1 : 0;
        nonPos = c <= 0.0 ? nonPos + 1 : 0;
    };
    int carryPos = 0, carryNeg = 0;
    // A knot of multiplicity k is governed by the last m - k + 1 coefficients read. The carried
    // counts tell how many of these end in a run of one sign; they are 0 when all are small, since
    // the value there may then be a zero.
    auto carry = [&](int k, int* pos, int* neg) {
        if (m - k >= small) {
            *neg = std::min(m - k + 1, nonPos);
            *pos = std::min(m - k + 1, nonNeg);
        } else {
            *pos = *neg = 0;
        }
    };
    ag_cnode* cp = w->node0;
    const int k0 = ag_mlt_kn_bs(w->node0);
    // Reads the first m coefficients, so that one more per node completes each span's set. The
    // counts for the start knot are taken as soon as the coefficients governing it are in.
    for (int i = 0; i < m && cp && cp->Pw; ++i, cp = cp->next) {
        consume(cp->Pw[0]);
        if (i == std::max(0, m - k0))
            carry(k0, &carryPos, &carryNeg);
    }
    const double* const startKnot = w->node0->t;
    const double* const endKnot = w->noden->t;
    for (ag_cnode* node = w->node0; node && node != w->noden && node->next && !z.failed; node = node->next) {
        if (!cp || !cp->Pw)
            break;
        consume(cp->Pw[0]);
        cp = cp->next;
        // Empty spans are left only after their coefficient has been consumed, or the runs would
        // fall out of step with the spans.
        if (node->t == node->next->t)
            continue;
        const double t0 = *node->t, t1 = *node->next->t;
        const bool atStart = node->t == startKnot, atEnd = node->next->t == endKnot;
        const int kStart = ag_mlt_kn_bs(node), kEnd = ag_mlt_kn_bs(node->next);
        const int prevPos = carryPos, prevNeg = carryNeg;
        carry(kEnd, &carryPos, &carryNeg);
        if (small > m) {
            z.interval(t0, t1, atStart, atEnd);
            continue;
        }
        // Coefficients of one sign, not all small, keep the span off zero inside, so only its end
        // knots can be zeros.
        if (nonNeg > m || nonPos > m) {
            const int kept = nonNeg > m ? 1 : -1;
            double v, d1, d2;
            // Holds unless all m - k + 1 coefficients governing the knot share one sign. With m =
            // 3 and k = 1, a carried count of 3 fails 3 >= 1 + 3, and the knot is not evaluated.
            if (m >= kStart + prevPos && m >= kStart + prevNeg) {
                z.knotDerivatives(node, true, &v, &d1, &d2);
                if (std::abs(v) <= tol)
                    z.add(t0, atStart ? -2 : -1, 1, 0, agZerosSearch::outerSign(d1, d2, -1), kept);
            }
            if (m >= kEnd + carryPos && m >= kEnd + carryNeg) {
                z.knotDerivatives(node, false, &v, &d1, &d2);
                if (std::abs(v) <= tol)
                    z.add(t1, atEnd ? 2 : 1, 1, 0, kept, agZerosSearch::outerSign(d1, d2, 1));
            }
            continue;
        }
        // A possible sign change: the span's Bezier coefficients.
        int count = 0;
        if (single) {
            const ag_cnode* p = node;
            for (int i = 0; i <= m && p; ++i, p = p->next)
                coefficients[i] = p->Pw[0];
            count = bezRoots(coefficients, m, roots);
        } else {
            // The conversion works on the span at w->node. One Bezier record is fetched at first
            // need, reused for later spans and given back after the loop.
            w->node = node;
            if (!Bez && !(Bez = ag_Bez_get(m, w->rat, AG_CTYPE_GENERAL, 1))) {
                z.failed = true;
                break;
            }
            if (!ag_bs_sp_to_Bez(w, Bez)) {
                z.failed = true;
                break;
            }
            double bmin = 0.0, bmax = 0.0;
            const ag_cnode* p = Bez->node0;
            for (int i = 0; i <= m && p; ++i, p = p->next) {
                coefficients[i] = p->Pw[0];
                // The bounds compared with tol are those of the quotient, while the coefficients
                // solved stay numerators.
                const double value = w->rat != 0 ? p->Pw[0] / p->Pw[1] : p->Pw[0];
                bmin = i == 0 ? value : std::min(bmin, value);
                bmax = i == 0 ? value : std::max(bmax, value);
            }
            bool interiorSmall = false;
            for (int i = 1; i < m; ++i)
                interiorSmall = interiorSmall || std::abs(coefficients[i]) <= tol;
            if (bmin >= -tol && bmax <= tol) {
                z.interval(t0, t1, atStart, atEnd);
                continue;
            }
            if (bmin > tol || bmax < -tol)
                continue;
            // Roots are solved for when the values clearly lie on both sides of zero or an inner
            // coefficient is small. Otherwise only ends within tol count: with tol = 0.01, the
            // coefficients (-0.005, 1, 2) give the start knot as the zero, not the crossing just
            // after it.
            if ((std::abs(bmin) > tol && std::abs(bmax) > tol) || interiorSmall) {
                count = bezRoots(coefficients, m, roots);
            } else {
                if (std::abs(coefficients[0]) <= tol)
                    roots[count++] = 0.0;
                if (std::abs(coefficients[m]) <= tol)
                    roots[count++] = 1.0;
            }
        }
        if (count < 0) {
            z.failed = true;
            break;
        }
        // Roots within rounding of a knot take the knot's exact value, without which add could not
        // match them with the neighbouring span's record.
        const double snap = (t1 - t0) * AG_tol_mach;
        int before = 0;
        for (int i = 0; i < count; ++i) {
            const double s = roots[i];
            double t = t0 + (t1 - t0) * s;
            int position = 0;
            if (s == 0.0 || std::abs(t - t0) <= snap) {
                t = t0;
                position = atStart ? -2 : -1;
            } else if (s == 1.0 || std::abs(t - t1) <= snap) {
                t = t1;
                position = atEnd ? 2 : 1;
            }
            double v, d1, d2;
            if (i == 0) {
                // Before a zero at the start knot the sign lies outside the span and is inferred
                // from the derivatives; for a later first root it is that of the first
                // coefficient.
                if (position < 0) {
                    z.knotDerivatives(node, true, &v, &d1, &d2);
                    before = agZerosSearch::outerSign(d1, d2, -1);
                } else {
                    before = coefficients[0] > 0.0 ? 1 : -1;
                }
            }
            int after;
            // Between two roots the sign is sampled at the midpoint, and it serves as the next
            // root's sign before.
            if (i + 1 < count) {
                double value = 0.0;
                w->node = node;
                ag_eval_span_0(t0 + (t1 - t0) * 0.5 * (s + roots[i + 1]), w, &value);
                after = value == 0.0 ? -99 : zerosSign(value);
            } else if (position <= 0) {
                after = coefficients[m] > 0.0 ? 1 : -1;
            } else {
                z.knotDerivatives(node, false, &v, &d1, &d2);
                after = agZerosSearch::outerSign(d1, d2, 1);
            }
            z.add(t, position, 1, 0, before, after);
            before = after;
        }
    }
    if (Bez)
        ag_Bez_ret(&Bez);
    if (z.failed) {
        ag_db_bspt(&z.head);
        ag_db_bs(&z.w);
        return failure();
    }
    // Adjacent zero intervals become one.
    for (ag_bspt* r = z.head; r;) {
        ag_bspt* follower = r->next;
        if (r->position == 1 && r->isolated == 0 && follower && follower->isolated == 0) {
            ag_bspt* after = follower->next;
            if (r->prev)
                r->prev->next = after;
            else
                z.head = after;
            if (after)
                after->prev = r->prev;
            ag_dal(r, sizeof(ag_bspt));
            ag_dal(follower, sizeof(ag_bspt));
            r = after;
            continue;
        }
        r = follower;
    }
    // Order of tangency of the isolated zeros.
    for (ag_bspt* r = z.head; r; r = r->next) {
        if (r->tangency != 0 || !r->isolated)
            continue;
        ag_find_cnode(r->t, w);
        ag_cnode* node = w->node;
        // A zero that opens a span is to be evaluated from that span, so when the search lands on
        // the span ending there, node moves on past repeated knots. At the last knot there is no
        // later span to move to.
        if (r->position < 1 && node && node->next && r->t == *node->next->t && node->next->t != w->noden->t) {
            node = node->next;
            while (node->next && node->next->t == node->t)
                node = node->next;
            w->node = node;
        }
        double v = 0.0, d1 = 0.0, d2 = 0.0;
        // A vanishing first derivative gives tangency 1, a vanishing second one as well gives 2:
        // t^2 at 0 has 1, t^3 has 2. If the evaluation fails the value stays 0.
        if (ag_eval_span_2(r->t, w, &v, &d1, &d2) == 0 && std::abs(d1) <= AG_tol_machsqrt)
            r->tangency = std::abs(d2) <= AG_tol_machsqrt ? 2 : 1;
    }
    ag_db_bs(&z.w);
    return z.head;
}
