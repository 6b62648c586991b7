// Knot insertion (Boehm's algorithm on the node chain), periodic insertion and the clamping of the
// ends.

#include "agKnots.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

void ag__bs_changed(ag_spline* bs)
{
    ag_box_invalidate(bs->box);
    ag_sub_str_clr(&bs->sub_str);
}

ag_cnode* ag__cnd_step(ag_cnode* node, int k)
{
    for (; node && k > 0; --k)
        node = node->next;
    for (; node && k < 0; ++k)
        node = node->prev;
    return node;
}

double* ag__new_knot(double value)
{
    double* knot = ag_al_dbl(1);
    if (knot)
        *knot = value;
    return knot;
}

void ag__blend_points(const ag_spline* bs, double* first, const double* second, double a)
{
    const int dim = bs->dim;
    if (bs->rat == 1) {
        const double w = (1.0 - a) * first[dim] + a * second[dim];
        if (w != 0.0) {
            const double h = a * second[dim] / w;
            ag_V_aApbB(1.0 - h, first, h, second, first, dim);
            first[dim] = w;
            return;
        }
    }
    ag_V_aApbB(1.0 - a, first, a, second, first, ag_bs_point_len(bs));
}

namespace {

// Nodes with their control points, made before a chain changes so that a failed allocation
// leaves it as it was.
class PendingNodes {
public:
    PendingNodes(int count, int len)
        : m_count(count), m_len(len), m_nodes(count)
    {
        m_ok = m_nodes.data() != nullptr;
        for (int i = 0; i < count; ++i)
            m_nodes[i] = nullptr;
        for (int i = 0; i < count && m_ok; ++i) {
            double* Pw = len > 0 ? ag_al_dbl(len) : nullptr;
            m_nodes[i] = (Pw || len == 0) ? ag_bld_cnd(nullptr, nullptr, Pw, nullptr) : nullptr;
            if (!m_nodes[i]) {
                ag_dal_dbl(&Pw, len);
                m_ok = false;
            }
        }
    }
    ~PendingNodes()
    {
        for (int i = m_taken; m_nodes.data() && i < m_count; ++i)
            if (m_nodes[i]) {
                ag_dal_dbl(&m_nodes[i]->Pw, m_len);
                ag_dal(m_nodes[i], sizeof(ag_cnode));
            }
    }
    PendingNodes(const PendingNodes&) = delete;
    PendingNodes& operator=(const PendingNodes&) = delete;
    bool ok() const { return m_ok; }
    ag_cnode* take() { return m_nodes[m_taken++]; }

private:
    int m_count;
    int m_len;
    int m_taken = 0;
    bool m_ok;
    agWorkArray<ag_cnode*, 34> m_nodes;
};

// Links node between prev and its next.
void linkAfter(ag_cnode* prev, ag_cnode* node)
{
    node->prev = prev;
    node->next = prev->next;
    if (prev->next)
        prev->next->prev = node;
    prev->next = node;
}

// After an insertion: the cursor on the span that starts at t, a Bezier type made general.
void afterInsertion(ag_spline* bs, double t)
{
    if (t >= *bs->node0->t && t <= *bs->noden->t) {
        ag_cnode* p = bs->noden;
        while (p != bs->node0 && p->prev && *p->t > t)
            p = p->prev;
        bs->node = p;
    }
    if (bs->ctype == AG_BEZIER || bs->ctype == AG_BEZIER01)
        bs->ctype = AG_CTYPE_GENERAL;
}

bool hasEnds(const ag_spline* bs)
{
    return bs && bs->m >= 1 && bs->node0 && bs->noden && bs->node0->t && bs->noden->t && bs->node0->Pw;
}

} // namespace

int ag_bs_add_kn_eps(double t, int k, ag_spline* bs, double eps)
{
    if (!hasEnds(bs) || k < 1)
        return 0;
    const double t0 = *bs->node0->t, tn = *bs->noden->t;
    if (!(t - t0 >= eps && tn - t >= eps && t > t0 && t < tn))
        return 0;
    if (ag_find_cnode(t, bs) != 1 || !bs->node || !bs->node->next || !bs->node->t || !bs->node->next->t)
        return 0;
    ag_cnode* P = bs->node;
    double* shared = nullptr;
    int s = 0;
    const double e = *P->t;
    if (t - e < eps) {
        ag_cnode* q = P;
        for (; q && q->t && *q->t == e; q = q->prev)
            ++s;
        if (!q || !q->Pw)
            return 0;
        P = q;
        bs->node = P;
        shared = P->next->t;
    } else if (*P->next->t - t < eps) {
        const double e2 = *P->next->t;
        for (const ag_cnode* q = P->next; q && q->t && *q->t == e2; q = q->next)
            ++s;
        shared = P->next->t;
    }
    const int r = k - s;
    if (r <= 0)
        return 0;
    const int m = bs->m;
    ag_cnode* Q = ag__cnd_step(P->next, s);
    ag_cnode* L = ag__cnd_step(P, -std::max(0, m - s - 1));
    if (!Q || !L || !P->Pw)
        return 0;
    double* knot = shared ? shared : ag__new_knot(t);
    if (!knot)
        return 0;
    PendingNodes fresh(r, ag_bs_point_len(bs));
    if (!fresh.ok()) {
        if (!shared)
            ag_dal_dbl(&knot, 1);
        return 0;
    }
    const double value = *knot;
    const int len = ag_bs_point_len(bs);
    for (int j = 0; j < r; ++j) {
        ag_cnode* node = fresh.take();
        node->t = knot;
        ag_V_copy(Q->prev->Pw, node->Pw, len);
        linkAfter(Q->prev, node);
        ag_cnode* first = node;
        ag_cnode* second = Q;
        ag_cnode* left = L;
        for (int c = m - s - j; c > 0 && second && left; --c) {
            const double a = *left->t, b = *second->t;
            ag__blend_points(bs, first->Pw, second->Pw, b != a ? (value - a) / (b - a) : 0.0);
            first = second;
            second = second->next;
            left = left->next;
        }
        L = L->next;
    }
    bs->n += r;
    ag__bs_changed(bs);
    return r;
}

namespace {

// The periodic insertion near the ends on an unrolled chain (steps as in ag_bsp_add_kn_eps). The
// number inserted at t, or -1 when an image of t a period to the left could not be inserted (a
// failed allocation): the chain is then no longer periodic and the caller drops it.
int unrolledInsertion(double t, int k, ag_spline* bs, double eps)
{
    const int m = bs->m;
    const double t0 = *bs->node0->t, tn = *bs->noden->t;
    const double period = tn - t0;
    if (!(period >= AG_tol_mach) || !std::isfinite(t))
        return 0;
    const int len = ag_bs_point_len(bs);
    // The nodes the unrolling reads: the m - 1 left of node0 (given points), and the 2m - 2 left
    // of noden (their points, then their knots less the period).
    ag_cnode* leftmost = ag__cnd_step(bs->node0, 1 - m);
    ag_cnode* farSource = ag__cnd_step(bs->noden, 2 - 2 * m);
    if (!leftmost || leftmost->prev || !farSource)
        return 0;
    // Everything is allocated first: m - 1 points for the knot-only nodes, m - 1 nodes in front
    // with a knot each, m - 1 knots for the rebuilt wrap-around.
    PendingNodes points(m - 1, len);
    PendingNodes front(m - 1, 0);
    agWorkArray<double*, 34> knots(2 * (m - 1));
    if (!points.ok() || !front.ok() || !knots.data())
        return 0;
    bool allocated = true;
    for (int i = 0; i < 2 * (m - 1); ++i)
        allocated = (knots[i] = allocated ? ag_al_dbl(1) : nullptr) != nullptr && allocated;
    auto freeKnots = [&](int from) {
        for (int i = from; i < 2 * (m - 1); ++i)
            ag_dal_dbl(&knots[i], 1);
    };
    if (!allocated) {
        freeKnots(0);
        return 0;
    }

    ag_cnode* const oldNode0 = bs->node0;
    const int oldN = bs->n;
    // 1. The knot-only nodes left of node0 take the points of the nodes left of noden.
    ag_cnode* source = bs->noden->prev;
    for (ag_cnode* p = oldNode0->prev; p; p = p->prev, source = source->prev) {
        ag_cnode* holder = points.take();
        p->Pw = holder->Pw;
        holder->Pw = nullptr;
        ag_dal(holder, sizeof(ag_cnode));
        ag_V_copy(source->Pw, p->Pw, len);
    }
    // 2. In front of them, m - 1 knot-only nodes a period before the next nodes left of noden.
    int knotUsed = 0;
    ag_cnode* first = leftmost;
    for (int i = 0; i < m - 1; ++i, source = source->prev) {
        ag_cnode* node = front.take();
        const double value = *source->t - period;
        if (value == *first->t) {
            node->t = first->t;
        } else {
            node->t = knots[knotUsed++];
            *node->t = value;
        }
        node->next = first;
        first->prev = node;
        first = node;
    }
    bs->node0 = leftmost;
    bs->node = leftmost;
    bs->n = oldN + m - 1;
    // 3. Insert at t and at its images a period, two periods ... to the left.
    int result = 0;
    bool failed = false;
    double at = t;
    const double start = *bs->node0->t;
    for (int pass = 0; pass < 4; ++pass, at -= period) {
        const int inserted = ag_bs_add_kn_eps(at, k, bs, eps);
        if (pass == 0)
            result = inserted;
        // An image inside the unrolled domain takes as many knots as t did.
        if (pass > 0 && at - start >= eps && inserted != result)
            failed = true;
        if (inserted == 0)
            break;
    }
    // 4. Back to the old node0: the m - 1 nodes left of it lose their points, the rest go.
    bs->node0 = bs->node = oldNode0;
    ag_cnode* keep = oldNode0;
    for (int i = 0; i < m - 1; ++i) {
        keep = keep->prev;
        ag_dal_dbl(&keep->Pw, len);
    }
    while (keep->prev) {
        ag_cnode* gone = keep->prev;
        ag_db_cnd(&gone, len);
    }
    // 5. The wrap-around right of noden repeats the nodes right of node0 a period on.
    const double* lastFreed = nullptr;
    for (ag_cnode* p = bs->noden->next; p; p = p->next) {
        if (p->t != bs->noden->t && p->t != lastFreed) {
            lastFreed = p->t;
            ag_dal_dbl(&p->t, 1);
        }
        p->t = nullptr;
    }
    ag_cnode* from = bs->node0->next;
    for (ag_cnode* p = bs->noden->next; p && from; p = p->next, from = from->next) {
        const double value = *from->t + period;
        if (value == *p->prev->t) {
            p->t = p->prev->t;
        } else {
            p->t = knots[knotUsed++];
            *p->t = value;
        }
        ag_V_copy(from->Pw, p->Pw, len);
    }
    freeKnots(knotUsed);
    bs->n = oldN + result;
    return failed ? -1 : result;
}

} // namespace

// Away from the ends the plain insertion serves. Near them the insertion runs on an unrolled copy
// that replaces the spline's chain when it succeeded, so a failure leaves the spline as it was.
int ag_bsp_add_kn_eps(double t, int k, ag_spline* bs, double eps)
{
    if (!hasEnds(bs) || k < 1)
        return 0;
    const int m = bs->m;
    const ag_cnode* inner0 = ag__cnd_step(bs->node0, m - 1);
    const ag_cnode* innern = ag__cnd_step(bs->noden, 1 - m);
    if (m == 1 || (inner0 && innern && inner0->t && innern->t && t > *inner0->t && t < *innern->t))
        return ag_bs_add_kn_eps(t, k, bs, eps);
    ag_spline* work = ag_bs_copy(bs, nullptr, nullptr);
    if (!work)
        return 0;
    const int result = unrolledInsertion(t, k, work, eps);
    if (result <= 0) {
        ag_db_bs(&work);
        return 0;
    }
    ag_bs_transfer(bs, &work);
    ag__bs_changed(bs);
    ag_find_cnode(t - AG_tol_knot, bs);
    return result;
}

int ag_bs_add_knot(double t, int k, ag_spline* bs, double eps)
{
    if (!bs)
        return 0;
    const bool periodic = ag_q_bsp(reinterpret_cast<ag_ob*>(bs), AG_tol_knot, AG_tol_dist) == AG_FORM_PERIODIC;
    const int inserted = periodic ? ag_bsp_add_kn_eps(t, k, bs, eps) : ag_bs_add_kn_eps(t, k, bs, eps);
    if (inserted > 0)
        afterInsertion(bs, t);
    return inserted;
}

int ag_bs_add_kn(double t, int k, ag_spline* bs)
{
    if (!bs)
        return 0;
    const bool periodic = ag_q_bsp(reinterpret_cast<ag_ob*>(bs), AG_tol_knot, AG_tol_dist) == AG_FORM_PERIODIC;
    return periodic ? ag_bsp_add_kn_eps(t, k, bs, AG_tol_knot) : ag_bs_add_kn_eps(t, k, bs, AG_tol_knot);
}

int ag_bs_mek(ag_spline* bs, int side)
{
    if (!bs || bs->m < 1 || side < -1 || side > 1)
        return 1;
    const int m = bs->m;
    int c = m, d = m;
    if (side <= 0) {
        if (!bs->node0 || !bs->node0->next || !bs->node0->t || !bs->node0->next->t)
            return 2;
        // The whole run: a start knot standing more than m times reaches right of node0.
        c = ag_mlt_kn_bs(bs->node0);
        if (c > m || (c < m && *bs->node0->t >= *bs->node0->next->t - AG_tol_knot))
            return 2;
    }
    if (side >= 0) {
        if (!bs->noden || !bs->noden->prev || !bs->noden->t || !bs->noden->prev->t)
            return 3;
        d = ag_mlt_kn_bs(bs->noden);
        if (d > m || (d < m && *bs->noden->t <= *bs->noden->prev->t + AG_tol_knot))
            return 3;
    }
    const bool periodic = bs->form == AG_FORM_PERIODIC;
    if (side <= 0 && c < m)
        ag_bs_xtd_left(bs, *bs->node0->t);
    if (side >= 0 && d < m)
        ag_bs_xtd_right(bs, *bs->noden->t);
    if (periodic)
        bs->form = AG_FORM_CLOSED;
    return 0;
}
