// Builders and destroyers of the spline and curve records, and the knot and weight helpers.

#include "agSpline.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Makes, links, converts and frees spline records whose nodes form a doubly linked chain. A
// builder creates the record, then the chain, then the knots, and passes a half-built spline to
// ag_db_bs when a later step fails. Equal knots are one shared double rather than equal copies;
// counting, duplicating and freeing all compare the pointers, so code that sets knots must keep
// that sharing. The weight helpers start at node0, because the nodes left of it carry no control
// point, and change rat together with the coordinates. The rational box recursion and the kink
// switch keep file-wide state.
double* newKnot(double value)
{
    double* knot = ag_al_dbl(1);
    if (knot)
        *knot = value;
    return knot;
}

// Links a fresh spline record between prev and next as every builder does.
void linkSpline(ag_spline* bs, ag_spline* next, ag_spline* prev)
{
    if (!next && !prev) {
        bs->next = bs->prev = bs;
        return;
    }
    // One neighbour is enough: with A followed by B, passing only prev = A reads B from A before
    // A's own link is overwritten below.
    if (!next)
        next = prev->next;
    if (!prev)
        prev = next->prev;
    bs->next = next;
    bs->prev = prev;
    if (prev)
        prev->next = bs;
    if (next)
        next->prev = bs;
}

ag_spline* newSplineRecord(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form)
{
    auto* bs = reinterpret_cast<ag_spline*>(ag_create(AG_SPLINE_ID));
    if (!bs)
        return nullptr;
    linkSpline(bs, next, prev);
    bs->ctype = ctype;
    bs->dim = dim;
    bs->m = m;
    bs->n = n;
    bs->rat = rat;
    bs->form = form;
    bs->box = nullptr;
    return bs;
}

} // namespace

// Stores Pw and t without copying, and ag_db_cnd later frees them. On a null return the caller
// still holds both, as ag_bld_bs_kn expects.
ag_cnode* ag_bld_cnd(ag_cnode* next, ag_cnode* prev, double* Pw, double* t)
{
    auto* node = static_cast<ag_cnode*>(ag_al_mem(sizeof(ag_cnode)));
    if (!node)
        return nullptr;
    node->next = next;
    node->prev = prev;
    node->Pw = Pw;
    node->t = t;
    if (next)
        next->prev = node;
    if (prev)
        prev->next = node;
    return node;
}

void ag_db_cnd(ag_cnode** nodePointer, int count)
{
    if (!nodePointer || !*nodePointer)
        return;
    // Equal knots sit on consecutive nodes, so one look each way, taken before unlinking, tells
    // whether the knot is still needed. When A, B and C share one, freeing A and then B leaves it
    // and freeing C releases it.
    ag_cnode* node = *nodePointer;
    ag_cnode* prev = node->prev;
    ag_cnode* next = node->next;
    // A knot shared with a neighbour still belongs to that neighbour's run.
    const bool shared = (prev && prev->t == node->t) || (next && next->t == node->t);
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    ag_dal_dbl(&node->Pw, count);
    if (!shared)
        ag_dal_dbl(&node->t, 1);
    ag_dal(*nodePointer, sizeof(ag_cnode));
}

void ag_db_cnd_l(ag_cnode** nodePointer, int count)
{
    if (!nodePointer || !*nodePointer)
        return;
    ag_cnode* node = *nodePointer;
    // ag_db_cnd relinks node to the following neighbour, so the loop advances although node stays
    // put. A closed chain shrinks until node links to itself.
    while (node->next && node->next != node) {
        ag_cnode* next = node->next;
        ag_db_cnd(&next, count);
    }
    while (node->prev && node->prev != node) {
        ag_cnode* prev = node->prev;
        ag_db_cnd(&prev, count);
    }
    // A node still linked to itself would find its own knot shared with a neighbour and leave it
    // unfreed.
    node->next = node->prev = nullptr;
    ag_db_cnd(nodePointer, count);
}

ag_spline* ag_bld_bs(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form)
{
    return ag_bld_bs_kn(dim, next, prev, ctype, m, n, rat, form, 0);
}

ag_spline* ag_bld_bs_won(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form)
{
    return newSplineRecord(dim, next, prev, ctype, m, n, rat, form);
}

// Makes n + m nodes from node0 rightwards, then m - 1 on its left without control points. With
// knots set, m = 3 and n = 2, forms other than 2 give 0 0 0 1 2 2 2, each end run being one
// double, while form 2 gives -2 -1 0 1 2 3 4 with a double per node.
ag_spline* ag_bld_bs_kn(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form,
                        int knots)
{
    if (dim < 1 || m < 1 || m > AG_SPLINE_MAX_BUILD_DEGREE || n < 1)
        return nullptr;
    ag_spline* bs = newSplineRecord(dim, next, prev, ctype, m, n, rat, form);
    if (!bs)
        return nullptr;
    const int len = ag_bs_point_len(bs);
    bool failed = false;
    ag_cnode* last = nullptr;
    for (int i = 0; i < n + m && !failed; ++i) {
        double* Pw = ag_al_dbl(len);
        double* t = nullptr;
        if (knots && i <= n)
            t = newKnot(i);
        ag_cnode* node = Pw && (t || !knots || i > n) ? ag_bld_cnd(nullptr, last, Pw, t) : nullptr;
        if (!node) {
            ag_dal_dbl(&Pw, len);
            ag_dal_dbl(&t, 1);
            failed = true;
            break;
        }
        if (i == 0)
            bs->node0 = bs->node = node;
        if (i == n)
            bs->noden = node;
        last = node;
    }
    for (int i = 1; i < m && !failed; ++i) {
        ag_cnode* leftmost = bs->node0;
        while (leftmost->prev)
            leftmost = leftmost->prev;
        if (!ag_bld_cnd(leftmost, nullptr, nullptr, nullptr))
            failed = true;
    }
    if (!failed && knots && m >= 2) {
        ag_cnode* left = bs->node0->prev;
        for (double value = -1.0; left && !failed; left = left->prev, value -= 1.0) {
            // Outside form 2 the pointer is stored, not a copy of the value, so the end becomes
            // one run of m nodes.
            left->t = form == AG_FORM_PERIODIC ? newKnot(value) : bs->node0->t;
            failed = !left->t;
        }
        ag_cnode* right = bs->noden->next;
        for (double value = n + 1.0; right && !failed; right = right->next, value += 1.0) {
            right->t = form == AG_FORM_PERIODIC ? newKnot(value) : bs->noden->t;
            failed = !right->t;
        }
    }
    if (failed) {
        ag_db_bs(&bs);
        return nullptr;
    }
    return bs;
}

// Codes -1 to -3 are decided before anything is allocated. The knots array runs from the leftmost
// node to the rightmost: m = 3 and n = 2 need 7 values, with the domain from knots[2] to knots[4].
ag_spline* ag_bs_array(int m, int n, const double* knots, int stride, const double* P, int dim, int rational,
                       int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (m < 1 || m > AG_SPLINE_MAX_BUILD_DEGREE) {
        err = -1;
        return nullptr;
    }
    if (n < 1) {
        err = -2;
        return nullptr;
    }
    if (dim < 1) {
        err = -4;
        return nullptr;
    }
    const int count = n + 2 * m - 1;
    double e = AG_tol_knot;
    if (knots) {
        const double length = knots[m + n - 1] - knots[m - 1];
        if (!(length > AG_tol_knot)) {
            err = -3;
            return nullptr;
        }
        if (length > 1.0)
            e = length * AG_tol_knot;
        double run = knots[0];
        int runLength = 1;
        for (int i = 1; i < count; ++i) {
            // Each value is compared with the first of its run, not with the one before, so small
            // steps cannot creep into one long run. The node loop below merges by the same rule,
            // which keeps its runs within m.
            if (std::abs(knots[i] - run) <= e) {
                if (++runLength > m) {
                    err = -3;
                    return nullptr;
                }
            } else {
                // NaN lands here too and is refused with the descending knots.
                if (!(knots[i] > run)) {
                    err = -3;
                    return nullptr;
                }
                run = knots[i];
                runLength = 1;
            }
        }
    }
    // The non-zero rat reserves the weight slot; it becomes 1 once the weights are stored. The
    // knots stay null for the loop below.
    ag_spline* bs = ag_bld_bs_kn(dim, nullptr, nullptr, 0, m, n, rational ? -1 : 0, 0, 0);
    if (!bs) {
        err = -4;
        return nullptr;
    }
    ag_cnode* node = bs->node0;
    while (node->prev)
        node = node->prev;
    double value = knots ? knots[0] : 0.0;
    int afterNode0 = -1; // steps right of node0, -1 before it
    for (int i = 0; node; node = node->next, ++i) {
        if (node == bs->node0)
            afterNode0 = 0;
        else if (afterNode0 >= 0)
            ++afterNode0;
        // Without an array the value rises only from node0 to noden: m = 2 and n = 3 give 0 0 1 2
        // 3 3, with shared ends.
        if (knots)
            value = knots[i];
        else if (afterNode0 >= 1 && afterNode0 <= n)
            value += 1.0;
        if (node->prev && value - *node->prev->t <= e) {
            node->t = node->prev->t;
        } else if (!(node->t = newKnot(value))) {
            ag_db_bs(&bs);
            err = -4;
            return nullptr;
        }
    }
    const int len = dim + (rational ? 1 : 0);
    const int step = stride < 1 ? len : stride;
    int i = 0;
    for (ag_cnode* p = bs->node0; p; p = p->next, ++i) {
        if (P) {
            ag_V_copy(P + static_cast<std::ptrdiff_t>(i) * step, p->Pw, len);
        } else {
            for (int k = 0; k < len; ++k)
                p->Pw[k] = 0.0;
            p->Pw[0] = i;
            if (rational)
                p->Pw[dim] = 1.0;
        }
    }
    if (rational)
        bs->rat = 1;
    bs->node = bs->node0;
    return bs;
}

int ag_db_bs(ag_spline** bs) { return ag_delete(reinterpret_cast<ag_ob**>(bs)); }

void ag__link_bs(ag_spline* bs, ag_spline* next, ag_spline* prev) { linkSpline(bs, next, prev); }

ag_curve* ag_bld_crv(int dim)
{
    auto* curve = reinterpret_cast<ag_curve*>(ag_create(AG_CURVE_ID));
    if (curve)
        curve->dim = dim;
    return curve;
}

int ag_db_crv(ag_curve** curve) { return ag_delete(reinterpret_cast<ag_ob**>(curve)); }

// Goes by pointer: neighbours holding equal values in separate doubles are different runs. Members
// of the run before node are not counted.
ag_cnode* ag__knot_run_end(const ag_cnode* node, int* length)
{
    int count = 1;
    while (node->next && node->next->t == node->t) {
        node = node->next;
        ++count;
    }
    *length = count;
    return const_cast<ag_cnode*>(node);
}

// Backs up to the start of the run first, so every member gives the same count: 3 for each 0 in
// shared runs 0 0 0 1.
int ag_mlt_kn_bs(const ag_cnode* node)
{
    if (!node || !node->t)
        return 0;
    const double* knot = node->t;
    while (node->prev && node->prev->t == knot)
        node = node->prev;
    int count = 0;
    for (; node && node->t == knot; node = node->next)
        ++count;
    return count;
}

// Backs both chains up in step, then makes one new double whenever the source's pointer changes,
// so the runs keep their lengths.
double* ag_set_bs_dup_kn(const ag_spline* source, ag_spline* target)
{
    if (!source || !target || !source->node0 || !target->node0)
        return nullptr;
    const ag_cnode* s = source->node0;
    ag_cnode* d = target->node0;
    while (s->prev && d->prev) {
        s = s->prev;
        d = d->prev;
    }
    double* current = nullptr;
    const double* sourceKnot = nullptr;
    for (; s && d; s = s->next, d = d->next) {
        if (!current || s->t != sourceKnot) {
            sourceKnot = s->t;
            current = newKnot(s->t ? *s->t : 0.0);
            if (!current)
                return nullptr;
        }
        d->t = current;
    }
    return current;
}

// A coordinate 2 with weight 0.5 is stored as 1, the weight unchanged. The test on rat prevents
// multiplying twice.
void ag_bs_to_hom(ag_spline* bs)
{
    if (!bs || bs->rat <= 0)
        return;
    bs->rat = -1;
    for (ag_cnode* p = bs->node0; p; p = p->next)
        for (int k = 0; k < bs->dim; ++k)
            p->Pw[k] *= p->Pw[bs->dim];
}

ag_spline* ag_bs_to_real(ag_spline* bs)
{
    if (!bs || bs->rat >= 0)
        return bs;
    for (ag_cnode* p = bs->node0; p; p = p->next) {
        const double w = p->Pw[bs->dim];
        // Zero cannot be divided by and 1 changes nothing, so these points keep their stored
        // coordinates.
        if (w == 1.0 || w == 0.0)
            continue;
        for (int k = 0; k < bs->dim; ++k)
            p->Pw[k] /= w;
    }
    bs->rat = 1;
    return bs;
}

// Counts and checks the points, allocates all replacements, then swaps them in. The swap itself
// allocates nothing, so it cannot stop halfway.
ag_spline* ag_bs_make_rat(ag_spline* bs)
{
    if (!bs || bs->rat != 0)
        return bs;
    const int dim = bs->dim;
    int count = 0;
    for (const ag_cnode* p = bs->node0; p; p = p->next, ++count)
        if (!p->Pw)
            return nullptr;
    // Every new point first, so that a failed allocation leaves the spline as it was.
    auto** points = static_cast<double**>(ag_al_mem(sizeof(double*) * static_cast<std::size_t>(count)));
    if (!points)
        return nullptr;
    int made = 0;
    for (; made < count; ++made)
        if (!(points[made] = ag_al_dbl(dim + 1)))
            break;
    if (made < count) {
        for (int i = 0; i < made; ++i)
            ag_dal_dbl(&points[i], dim + 1);
        ag_dal(points, sizeof(double*) * static_cast<std::size_t>(count));
        return nullptr;
    }
    int i = 0;
    for (ag_cnode* p = bs->node0; p; p = p->next, ++i) {
        ag_V_copy(p->Pw, points[i], dim);
        points[i][dim] = 1.0;
        ag_dal_dbl(&p->Pw, dim);
        p->Pw = points[i];
    }
    ag_dal(points, sizeof(double*) * static_cast<std::size_t>(count));
    bs->rat = 1;
    return bs;
}

namespace {
// Counts the nested splits in progress across the whole recursion. Each split raises it before its
// halves and lowers it after them, on failure too, so it must stay paired.
int sRatBoxDepth = 0;
constexpr int kRatBoxMaxDepth = 64;
} // namespace

// While the weights have one sign, the curve lies in the hull of its control points divided by
// their weights, and the box is taken from those. Each call sets min and max afresh.
int ag__SPLINE_rat_box(int m, int d, const double* Pw, double* min, double* max)
{
    if (sRatBoxDepth > kRatBoxMaxDepth)
        return -2;
    const int len = d + 1;
    const double w0 = Pw[d];
    // The end weights are values of the denominator, so opposite signs mean a zero inside the
    // span, which splitting cannot remove. NaN fails here too.
    if (!(w0 * Pw[m * len + d] > 0.0))
        return -1;
    const double sign = w0 > 0.0 ? 1.0 : -1.0;
    for (int k = 0; k < d; ++k)
        min[k] = max[k] = Pw[k] / w0;
    for (int i = 1; i <= m; ++i) {
        const double* q = Pw + i * len;
        if (sign * q[d] > 0.0) {
            for (int k = 0; k < d; ++k) {
                const double x = q[k] / q[d];
                min[k] = std::min(min[k], x);
                max[k] = std::max(max[k], x);
            }
            continue;
        }
        // Split the polygon at its middle (de Casteljau at 1/2) and box both halves.
        const int points = (m + 1) * len;
        double local[128];
        // With d = 3, degree 9 needs 3 * 40 + 6 = 126 doubles and uses local; degree 10 needs 138
        // and is allocated.
        const int need = 3 * points + 2 * d;
        double* work = need <= 128 ? local : ag_al_dbl(need);
        if (!work)
            return -1;
        double* left = work;
        double* right = left + points;
        double* rows = right + points;
        double* min2 = rows + points;
        double* max2 = min2 + d;
        for (int k = 0; k < points; ++k)
            rows[k] = Pw[k];
        for (int k = 0; k < len; ++k) {
            left[k] = rows[k];
            right[m * len + k] = rows[m * len + k];
        }
        for (int r = 1; r <= m; ++r) {
            for (int j = 0; j <= m - r; ++j)
                for (int k = 0; k < len; ++k)
                    rows[j * len + k] = 0.5 * (rows[j * len + k] + rows[(j + 1) * len + k]);
            // After round r the first point left in rows belongs to the left half and the last to
            // the right. Weights 1, -0.5, 1 give 1, 0.25, 0.25 and 0.25, 0.25, 1, so one split is
            // enough.
            for (int k = 0; k < len; ++k) {
                left[r * len + k] = rows[k];
                right[(m - r) * len + k] = rows[(m - r) * len + k];
            }
        }
        ++sRatBoxDepth;
        // The left half overwrites what min and max gathered so far. Both halves together cover
        // the span, so the loop's remaining points need no visit.
        const int a = ag__SPLINE_rat_box(m, d, left, min, max);
        const int b = a == 0 ? ag__SPLINE_rat_box(m, d, right, min2, max2) : a;
        --sRatBoxDepth;
        if (a == 0 && b == 0) {
            for (int k = 0; k < d; ++k) {
                min[k] = std::min(min[k], min2[k]);
                max[k] = std::max(max[k], max2[k]);
            }
        } else {
            // After a failure the first interval is left inverted, with min above max.
            min[0] = 1.0;
            max[0] = -1.0;
        }
        if (work != local)
            ag_dal_dbl(&work, need);
        return b;
    }
    return 0;
}

ag_spline* ag_bld_bskn(const ag_spline* model, int dim, ag_spline* next, ag_spline* prev, int ctype, int rat, int form,
                       double tolerance)
{
    if (!model || !model->node0)
        return nullptr;
    ag_spline* bs = ag_bld_bs_kn(dim, next, prev, ctype, model->m, model->n, rat, form, 0);
    if (!bs)
        return nullptr;
    const ag_cnode* source = model->node0;
    ag_cnode* target = bs->node0;
    for (int i = 1; i < model->m && source->prev && target->prev; ++i) {
        source = source->prev;
        target = target->prev;
    }
    const double* last = nullptr;
    for (; source && target; source = source->next, target = target->next) {
        if (!source->t) {
            ag_db_bs(&bs);
            return nullptr;
        }
        // Compares with the run's first value: at tolerance 0.1 the knots 0, 0.08, 0.15 become 0,
        // 0, 0.15. A set last means an earlier node exists, so target->prev is not null.
        if (last && std::abs(*source->t - *last) <= tolerance) {
            target->t = target->prev->t;
            continue;
        }
        if (!(target->t = newKnot(*source->t))) {
            ag_db_bs(&bs);
            return nullptr;
        }
        last = target->t;
    }
    bs->node = bs->node0;
    return bs;
}

int ag_db_bs_loop(ag_spline** bs)
{
    if (!bs || !*bs)
        return 0;
    ag_spline* p = *bs;
    // Cuts the ring into a list that ends in null. A lone spline is its own prev, so this clears
    // its own next.
    if (p->prev)
        p->prev->next = nullptr;
    int result = 0;
    while (p) {
        ag_spline* next = p->next;
        // Each spline is deleted without links, since its former prev may already be freed.
        p->next = p->prev = nullptr;
        if (ag_delete(reinterpret_cast<ag_ob**>(&p)) != 0)
            result = -1;
        p = next;
    }
    *bs = nullptr;
    return result;
}

ag_lbs* ag_bld_lbs(double tolerance)
{
    auto* record = static_cast<ag_lbs*>(ag_al_mem(sizeof(ag_lbs)));
    if (record)
        *record = ag_lbs{tolerance, 0.0, nullptr};
    return record;
}

ag_lsp* ag_bld_lsp(ag_lsp* after, ag_cnode* node)
{
    auto* span = static_cast<ag_lsp*>(ag_al_mem(sizeof(ag_lsp)));
    if (!span)
        return nullptr;
    *span = ag_lsp{span, span, node, 0.0};
    if (after) {
        span->next = after->next;
        span->prev = after;
        // after->next is still the old successor here, so this has to come before after->next
        // changes.
        after->next->prev = span;
        after->next = span;
    }
    return span;
}

void ag_db_lbs(ag_lbs** record)
{
    if (!record || !*record)
        return;
    if (ag_lsp* head = (*record)->spans) {
        ag_lsp* p = head;
        do {
            ag_lsp* next = p->next;
            ag_dal(p, sizeof(ag_lsp));
            p = next;
        } while (p && p != head);
    }
    ag_dal(*record, sizeof(ag_lbs));
}

namespace {
// A flag, not a count: one ag__dont_allow_kinks cancels any number of earlier ag__allow_kinks
// calls.
int sKinksAllowed = 0;
} // namespace

void ag__allow_kinks() { sKinksAllowed = 1; }
void ag__dont_allow_kinks() { sKinksAllowed = 0; }
int ag__kinks_allowed() { return sKinksAllowed; }
