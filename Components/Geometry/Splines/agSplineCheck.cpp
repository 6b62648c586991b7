// The check and compare methods of AG_SPLINE with their message tables.

#include "agSpline.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Tests one spline against a numbered list of rules and compares two splines, the numbers being
// indexes into the message tables. Both check entries run runChecks and differ in the report they
// pass. The tests go from the record's fields to the chain, the knots, the control points and then
// evaluated properties, each stage relying on the earlier ones, so their order matters. Checking
// borrows the span cursor and ctype for a moment and puts them back. Entry 0 of a table states its
// message count and has to follow when one is added.
const char* const kSplineCheckMessages[] = {
    "0: 31 (number of valid AG_SPLINE ag_check() messages)",
    "1: The AG_SPLINE object class record is corrupt.",
    "2: NULL ->node pointer",
    "3: NULL ->noden pointer",
    "4: dimension < 1",
    "5: degree < 1",
    "6: illegal number of spans",
    "7: illegal ->rat flag",
    "8: illegal ->form flag",
    "9: illegal ->ctype flag",
    "10: too few nodes to the left of ->node0",
    "11: too many nodes to the left of ->node0",
    "12: NULL ->node0->next pointer",
    "13: too few nodes to the right of ->node0",
    "14: ->noden incorrectly set",
    "15: too few nodes to the right of ->noden",
    "16: too many nodes to the right of ->noden",
    "17: illegal ->node pointer",
    "18: node has a NULL ->t pointer",
    "19: *bs->noden->t <= *bs->node0->t",
    "20: knot with multiplicity > degree",
    "21: knots descending or too close together",
    "22: node has NULL ->Pw pointer",
    "23: illegal non-positive weight",
    "24: non-positive denominator at ->node0->t",
    "25: non-positive denominator at ->noden->t",
    "26: non-positive denominator",
    "27: an incorrect ->form flag",
    "28: ->ctype = AG_POWER.. or AG_BEZIER.. but not a Bezier",
    "29: ->ctype = AG_C2_CUBIC but spline is not a cubic",
    "30: ->ctype != an allowed curve or spline type",
    "31: bspline is not G1 and has degree >= 2",
};

// The position here is the value ag__spline_compare returns, so reordering entries means changing
// its return statements as well.
const char* const kSplineCompareMessages[] = {
    "0: 12 (number of valid AG_SPLINE ag_compare() messages)",
    "1: Different dimensions",
    "2: Different ->ctype flags",
    "3: Different ->form flags",
    "4: Different degrees",
    "5: Different number of spans",
    "6: Different ->rat flags",
    "7: Different domains",
    "8: Different knot values",
    "9: Different knot multiplicities",
    "10: Corrupt knot vector found",
    "11: Different control points",
    "12: Different bounding boxes",
};

// The homogeneous weight of the curve at t on the span starting at span.
bool positiveDenominator(ag_spline* bs, ag_cnode* span, double t)
{
    agWorkVector<10> point(bs->dim + 1);
    if (!point.data())
        return false;
    ag_cpoint entry{nullptr, nullptr, point.data()};
    // Moves the spline's cursor and leaves it there, so the caller has to restore it.
    bs->node = span;
    return ag_eval_hspan(t, 0, bs, &entry) == 0 && point.data()[bs->dim] > 0.0;
}

// The tests in order. The chain tests (2, 3, 5 to 7, 10 to 18, 20, 22) end the checking even when
// every failure is printed: the tests after them walk the chain, or evaluate from the cursor,
// they found broken.
void runChecks(ag_spline* bs, ag_check_report& report)
{
    auto* object = reinterpret_cast<ag_ob*>(bs);
    // fail answers true when checking should stop. Tests joined to it by && let the later ones run
    // otherwise, while those with a plain return always end the run.
    if (ag_check_class_rec(ag_id_object(object), AG_POB1_ID, "AG_SPLINE", static_cast<int>(sizeof(ag_spline))) != 0 &&
        report.fail(1))
        return;
    if (!bs->node0) {
        report.fail(2);
        return;
    }
    if (!bs->noden) {
        report.fail(3);
        return;
    }
    if (bs->dim < 1 && report.fail(4))
        return;
    if (bs->m < 1) {
        report.fail(5);
        return;
    }
    if (bs->n < 1) {
        report.fail(6);
        return;
    }
    if (bs->rat < -1 || bs->rat > 1) {
        // The size of every control point depends on it.
        report.fail(7);
        return;
    }
    if ((bs->form < -2 || bs->form > 2) && report.fail(8))
        return;
    // The cast turns a negative ctype into a large unsigned number, so one comparison enforces the
    // whole range 0 to 255.
    if (static_cast<std::uint32_t>(bs->ctype) > 255 && report.fail(9))
        return;

    // Exactly m - 1 nodes must lie left of node0: for m = 3, two steps have to succeed and the
    // node reached must have no prev.
    ag_cnode* leftmost = bs->node0;
    for (int i = 1; i < bs->m; ++i) {
        if (!leftmost->prev) {
            report.fail(10);
            return;
        }
        leftmost = leftmost->prev;
    }
    if (leftmost->prev) {
        report.fail(11);
        return;
    }
    if (!bs->node0->next) {
        report.fail(12);
        return;
    }
    ag_cnode* p = bs->node0;
    for (int i = 0; i < bs->n; ++i) {
        if (!p->next) {
            report.fail(13);
            return;
        }
        p = p->next;
    }
    if (p != bs->noden) {
        report.fail(14);
        return;
    }
    ag_cnode* rightmost = bs->noden;
    for (int i = 1; i < bs->m; ++i) {
        if (!rightmost->next) {
            report.fail(15);
            return;
        }
        rightmost = rightmost->next;
    }
    if (rightmost->next) {
        report.fail(16);
        return;
    }
    // A null cursor is accepted. Any other is only compared with the chain's nodes, not followed,
    // as it may point elsewhere.
    if (bs->node) {
        bool onChain = false;
        for (const ag_cnode* q = leftmost; q && !onChain; q = q->next)
            onChain = q == bs->node;
        if (!onChain) {
            report.fail(17);
            return;
        }
    }
    for (const ag_cnode* q = leftmost; q; q = q->next)
        if (!q->t) {
            report.fail(18);
            return;
        }
    if (!(*bs->noden->t - *bs->node0->t > 0.0) && report.fail(19))
        return;

    // Knot runs; a homogeneous spline notes where the curve passes through a control point.
    const bool homogeneous = bs->rat < 0;
    bool zeroWeightAtFullRun = false, startKnown = false, endKnown = false, descending = false;
    double runValue = 0.0;
    for (ag_cnode* q = leftmost; q;) {
        int length = 0;
        ag_cnode* last = ag__knot_run_end(q, &length);
        if (length > bs->m) {
            report.fail(20);
            return;
        }
        // A run of m equal knots makes the curve pass through the control point of the run's last
        // node, so that weight is the denominator there and needs no evaluation.
        if (homogeneous && length == bs->m) {
            // Pw can still be null at this stage, because test 22 comes later.
            if (last->Pw && !(last->Pw[bs->dim] > 0.0))
                zeroWeightAtFullRun = true;
            // A full run at the start ends on node0; one at the end begins on noden and ends on
            // rightmost.
            startKnown = startKnown || last == bs->node0;
            endKnown = endKnown || last == rightmost;
        }
        // Runs are separated by pointer, so two neighbours holding 1.0 in separate doubles form
        // two runs with gap 0 and fail. NaN fails as well.
        if (q != leftmost && !(*q->t - runValue > AG_tol_knot))
            descending = true;
        runValue = *q->t;
        q = last->next;
    }
    if (descending && report.fail(21))
        return;
    for (const ag_cnode* q = bs->node0; q; q = q->next)
        if (!q->Pw) {
            report.fail(22);
            return;
        }
    if (bs->rat == 1) {
        for (const ag_cnode* q = bs->node0; q; q = q->next)
            if (!(q->Pw[bs->dim] > 0.0)) {
                if (report.fail(23))
                    return;
                // The first bad weight settles the test; going on would report the same failure
                // again.
                break;
            }
    }
    if (homogeneous) {
        if (zeroWeightAtFullRun) {
            if (report.fail(26))
                return;
        } else {
            // positiveDenominator moves the cursor, so it is put back before any failure is
            // reported.
            ag_cnode* const saved = bs->node;
            const bool start = startKnown || positiveDenominator(bs, bs->node0, *bs->node0->t);
            const bool end = endKnown || positiveDenominator(bs, bs->noden->prev, *bs->noden->t);
            bs->node = saved;
            if (!start && report.fail(24))
                return;
            if (!end && report.fail(25))
                return;
        }
    }
    if (bs->form != AG_FORM_INVALID) {
        const int computed = ag_q_bsp(object, AG_tol_knot, AG_tol_dist);
        // For degree 1, closed and periodic are interchangeable: a computed 1 or 2 accepts a
        // stored 1 or 2. Otherwise the two must match.
        const bool right = bs->m == 1 && computed >= 1 ? bs->form == 1 || bs->form == 2 : bs->form == computed;
        if (!right && report.fail(27))
            return;
    }
    // Types 0 to 5 have no rule here. Type 10 requires degree 3, 101 to 104 require a Bezier, and
    // a value such as 7 gives 30.
    if (bs->ctype >= 6) {
        int failure = 0;
        if (bs->ctype == AG_C2_CUBIC) {
            failure = bs->m != 3 ? 29 : 0;
        } else if (bs->ctype >= AG_POWER && bs->ctype <= AG_BEZIER01) {
            // Asked as a plain spline: a Bezier type answers yes whatever its knots.
            const int type = bs->ctype;
            bs->ctype = AG_CTYPE_GENERAL;
            failure = ag_q_Bez(bs) ? 0 : 28;
            // Restored before fail is called, so the report and the later tests see the real type.
            bs->ctype = type;
        } else {
            failure = 30;
        }
        if (failure && report.fail(failure))
            return;
    }
    // Degree 1 is exempt, since a polyline normally has corners at its knots.
    if (bs->m >= 2 && !ag__kinks_allowed() && !ag_q_G1(object))
        report.fail(31);
}

} // namespace

const ag_message_tables* ag__spline_messages()
{
    static const ag_message_tables tables{kSplineCheckMessages, kSplineCompareMessages};
    return &tables;
}

int ag__spline_check(ag_ob* object)
{
    ag_check_report report{object, false, 0};
    runChecks(reinterpret_cast<ag_spline*>(object), report);
    return report.first;
}

// Answers 100 instead of a test number, since several tests can fail in one pass.
int ag__spline_check_print(ag_ob* object, int indent)
{
    ag_check_report report{object, true, indent};
    runChecks(reinterpret_cast<ag_spline*>(object), report);
    return report.first ? 100 : 0;
}

// The fields come first because the walks below depend on them: equal m and n fix the number of
// nodes, and equal dim and rat the length of a control point.
int ag__spline_compare(ag_ob* objectA, ag_ob* objectB)
{
    auto* a = reinterpret_cast<ag_spline*>(objectA);
    auto* b = reinterpret_cast<ag_spline*>(objectB);
    if (a->dim != b->dim)
        return 1;
    if (a->ctype != b->ctype)
        return 2;
    if (ag_get_form_bs(a) != ag_get_form_bs(b))
        return 3;
    if (a->m != b->m)
        return 4;
    if (a->n != b->n)
        return 5;
    if (a->rat != b->rat)
        return 6;
    if (!a->node0 || !b->node0 || !a->noden || !b->noden || !a->node0->t || !b->node0->t || !a->noden->t ||
        !b->noden->t)
        return 10;
    const double la = *a->noden->t - *a->node0->t, lb = *b->noden->t - *b->node0->t;
    // One tolerance serves the domain and the single knots, scaled by the longer domain: length 10
    // allows 10 * AG_tol_knot.
    const double e = std::abs(std::max(la, lb)) * AG_tol_knot;
    if (std::abs(lb - la) > e)
        return 7;
    const ag_cnode* pa = a->node0;
    const ag_cnode* pb = b->node0;
    for (int i = 1; i < a->m && pa->prev && pb->prev; ++i) {
        pa = pa->prev;
        pb = pb->prev;
    }
    int visited = 0;
    // The number of nodes a full chain has. It bounds the walk, and a chain that ends sooner gives
    // 10 below.
    const int knots = 2 * a->m + a->n - 1;
    while (pa && pb && visited < knots) {
        if (!pa->t || !pb->t)
            return 10;
        if (std::abs(*pa->t - *pb->t) > e)
            return 8;
        ++visited;
        // The value was compared once for the run. Here only the sharing is followed, and b has to
        // share wherever a does.
        while (pa->next && pa->next->t == pa->t && visited < knots) {
            if (!pb->next || pb->next->t != pb->t)
                return 9;
            pa = pa->next;
            pb = pb->next;
            ++visited;
        }
        pa = pa->next;
        pb = pb->next;
    }
    if (visited < knots)
        return 10;
    double d = 1.0;
    // A box is asked for only where one is already stored, a's before b's; with neither, the scale
    // stays 1.
    const ag_mmbox* box = a->box ? ag_box(objectA) : (b->box ? ag_box(objectB) : nullptr);
    if (box)
        d = ag_v_dist2(box->min, box->max, a->dim);
    const double tolerance = std::max(1.0, d) * AG_tol_mach;
    const int len = ag_bs_point_len(a);
    pa = a->node0;
    pb = b->node0;
    // Compares m + n points, weights included through len. A missing node or point on either side
    // counts as a difference.
    for (int i = 0; i < a->m + a->n; ++i, pa = pa->next, pb = pb->next)
        if (!pa || !pb || !pa->Pw || !pb->Pw || !ag_q_dist2(pa->Pw, pb->Pw, tolerance, len))
            return 11;
    return 0;
}
