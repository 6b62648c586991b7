// Degree raising of B-splines by blossoms, and the steps that make two splines compatible: one
// degree, one end form, normalised weights, one domain, snapped knots, the union of their knots
// and equal multiplicities.

#include "agCurveObjects.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>
#include <vector>

namespace {

// The chain's knot values and node pointers from the leftmost node.
struct DegChain {
    std::vector<double> knots;
    std::vector<ag_cnode*> nodes;
    bool read(ag_spline* bs)
    {
        for (ag_cnode* p = ag_cnd_bs_left(bs); p; p = p->next) {
            if (!p->t)
                return false;
            knots.push_back(*p->t);
            nodes.push_back(p);
        }
        return true;
    }
};

// The next node whose knot pointer differs from p's.
ag_cnode* degNextKnot(ag_cnode* p)
{
    const double* t = p->t;
    while (p && p->t == t)
        p = p->next;
    return p;
}

// The blossom of the old spline's polynomial on the span starting at node index s (chain knots K,
// control points at node indices s .. s + m) at the m arguments x, into out (len doubles),
// homogeneous when work is. rows holds (m + 1) * len doubles.
void degBlossom(const std::vector<double>& K, double* const* P, int s, int m, const double* x, double* rows,
                int len, double* out)
{
    for (int i = 0; i <= m; ++i)
        ag_V_copy(P[s + i], rows + i * len, len);
    for (int r = 1; r <= m; ++r) {
        // Rows i = m .. r hold the points at node indices c = s + i.
        for (int i = m; i >= r; --i) {
            const int c = s + i;
            const double lo = K[c - m], hi = K[c + 1 - r];
            if (hi - lo <= AG_tol_mach)
                continue;
            const double a = (x[r - 1] - lo) / (hi - lo);
            ag_V_aApbB(1.0 - a, rows + (i - 1) * len, a, rows + i * len, rows + i * len, len);
        }
    }
    ag_V_copy(rows + m * len, out, len);
}

} // namespace

ag_spline* ag_bs_deg_up(ag_spline* bs)
{
    if (!bs || !bs->node0 || !bs->noden || bs->m < 1 || bs->n < 1)
        return nullptr;
    const int m = bs->m, dim = bs->dim;
    const int len = ag_bs_point_len(bs);
    DegChain old;
    if (!old.read(bs) || static_cast<int>(old.nodes.size()) != 2 * m + bs->n - 1)
        return nullptr;
    // Runs of equal knot pointers, each gaining one node.
    std::vector<double> newKnots;
    std::vector<int> runOf; // the run index of each new node
    int runs = 0;
    for (std::size_t i = 0; i < old.nodes.size(); ++runs) {
        std::size_t j = i;
        while (j < old.nodes.size() && old.nodes[j]->t == old.nodes[i]->t)
            ++j;
        for (std::size_t k = i; k <= j; ++k) {
            newKnots.push_back(old.knots[i]);
            runOf.push_back(runs);
        }
        i = j;
    }
    const int n1 = bs->n + runs - 2;
    const int m1 = m + 1;
    if (static_cast<int>(newKnots.size()) != 2 * m1 + n1 - 1)
        return nullptr;
    ag_spline* up = ag_bld_bs(dim, nullptr, nullptr, 0, m1, n1, bs->rat, ag_get_form_bs(bs));
    if (!up)
        return nullptr;
    // Knot values, one per run, shared by its nodes.
    std::vector<ag_cnode*> nodes;
    for (ag_cnode* p = ag_cnd_bs_left(up); p; p = p->next)
        nodes.push_back(p);
    double* current = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i == 0 || runOf[i] != runOf[i - 1]) {
            if (!(current = ag__new_knot(newKnots[i]))) {
                ag_db_bs(&up);
                return nullptr;
            }
        }
        nodes[i]->t = current;
    }
    // Old points, homogeneous for a real rational spline.
    const int oldCount = bs->n + m;
    agWorkVector<256> hom(oldCount * len);
    agWorkArray<double*, 64> P(static_cast<int>(old.nodes.size()));
    agWorkVector<128> rows((m + 1) * len), value(len), sum(len), args(m1);
    if (!hom.data() || !P.data() || !rows.data() || !value.data() || !sum.data() || !args.data()) {
        ag_db_bs(&up);
        return nullptr;
    }
    for (int i = 0; i < oldCount; ++i) {
        double* dst = hom.data() + i * len;
        ag_V_copy(old.nodes[m - 1 + i]->Pw, dst, len);
        if (bs->rat == 1)
            ag_V_aA(dst[dim], dst, dst, dim);
        P[m - 1 + i] = dst;
    }
    const std::vector<double>& K = old.knots;
    const int firstSpan = m - 1, lastSpan = m + bs->n - 2;
    const int last = static_cast<int>(nodes.size()) - 1;
    int s = firstSpan;
    for (int c = m1 - 1; c <= last; ++c) {
        // Labels: the new knots of nodes c - m .. c; the old span: one inside the labels if any,
        // else the first non-empty domain span of the point's support.
        const double lo = newKnots[c - m], hi = newKnots[c];
        const double wideLo = c - m - 1 >= 0 ? newKnots[c - m - 1] : -HUGE_VAL;
        const double wideHi = c + 1 <= last ? newKnots[c + 1] : HUGE_VAL;
        int chosen = -1;
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            const double a = pass == 0 ? lo : wideLo, b = pass == 0 ? hi : wideHi;
            for (int k = firstSpan; k <= lastSpan; ++k)
                if (K[k] < K[k + 1] && K[k] >= a && K[k + 1] <= b) {
                    chosen = k;
                    break;
                }
        }
        if (chosen < 0)
            chosen = s; // no span in the support: the nearest one so far (damaged knots)
        s = chosen;
        ag_V_zero(sum.data(), len);
        for (int leave = 0; leave <= m; ++leave) {
            for (int j = 0, r = 0; j <= m; ++j)
                if (j != leave)
                    args.data()[r++] = newKnots[c - m + j];
            degBlossom(K, P.data(), s, m, args.data(), rows.data(), len, value.data());
            ag_V_ApB(sum.data(), value.data(), sum.data(), len);
        }
        double* Q = nodes[c]->Pw;
        ag_V_aA(1.0 / (m + 1), sum.data(), Q, len);
        if (bs->rat == 1 && Q[dim] != 0.0)
            ag_V_aA(1.0 / Q[dim], Q, Q, dim);
    }
    up->node = up->node0;
    return up;
}

bool ag__bs_raise_to(ag_spline* bs, int m)
{
    if (bs->m >= m)
        return true;
    // Raising is right only from a clamped start.
    if (ag_bs_mek(bs, 0) != 0)
        return false;
    while (bs->m < m) {
        ag_spline* up = ag_bs_deg_up(bs);
        if (!up)
            return false;
        ag_bs_transfer(bs, &up);
    }
    return true;
}

int ag_set_deg_bs(ag_spline* bs, int m)
{
    if (!bs)
        return 2;
    if (m < bs->m)
        return -1;
    if (m == bs->m)
        return 0;
    if (!ag__bs_raise_to(bs, m))
        return 1;
    ag_set_flags_bs(bs);
    return 0;
}

void ag_set_flags_bs(ag_spline* bs)
{
    if (!bs)
        return;
    if (bs->rat == 0 && bs->m == 1 && bs->n == 1) {
        bs->ctype = AG_LINE;
    } else {
        bs->ctype = ag_q_Bez(bs) ? AG_BEZIER : AG_CTYPE_GENERAL;
        if (bs->rat != 0 && bs->node0 && bs->node0->t) {
            const int dim = bs->dim;
            double w = 0.0;
            if (ag_q_bs_msek(bs, 0)) {
                w = bs->node0->Pw[dim];
            } else {
                agWorkVector<11> H(dim + 1);
                ag_cpoint entry{nullptr, nullptr, H.data()};
                bs->node = bs->node0;
                if (H.data() && ag_eval_hspan(*bs->node0->t, 0, bs, &entry) == 0)
                    w = H.data()[dim];
            }
            if (w < 0.0) {
                for (ag_cnode* p = bs->node0; p; p = p->next) {
                    if (!p->Pw)
                        continue;
                    if (bs->rat < 0)
                        ag_V_neg(p->Pw, p->Pw, dim + 1);
                    else
                        p->Pw[dim] = -p->Pw[dim];
                }
                ag__bs_changed(bs);
            }
        }
    }
    bs->node = bs->node0;
}

namespace {

// Raises the lower-degree spline to the other's degree (clamping it first). False on failure.
bool compatRaise(ag_spline* low, int m)
{
    if (low->m >= m)
        return true;
    if (!ag__bs_raise_to(low, m))
        return false;
    ag_set_flags_bs(low);
    return true;
}

// Scales the weights so that their mean absolute value is 1 (a homogeneous point wholly, so the
// shape stays).
void compatNormaliseWeights(ag_spline* bs)
{
    if (bs->rat == 0)
        return;
    const int dim = bs->dim;
    double total = 0.0;
    int count = 0;
    for (ag_cnode* p = bs->node0; p; p = p->next)
        if (p->Pw) {
            total += std::abs(p->Pw[dim]);
            ++count;
        }
    if (!(total > 0.0))
        return;
    const double f = count / total;
    for (ag_cnode* p = bs->node0; p; p = p->next) {
        if (!p->Pw)
            continue;
        if (bs->rat < 0)
            ag_V_aA(f, p->Pw, p->Pw, dim + 1);
        else
            p->Pw[dim] *= f;
    }
    ag__bs_changed(bs);
}

double compatDomainLength(const ag_spline* bs) { return *bs->noden->t - *bs->node0->t; }

// The distinct interior knot values of a spline in order.
std::vector<double> compatInteriorKnots(const ag_spline* bs)
{
    std::vector<double> values;
    for (ag_cnode* p = degNextKnot(bs->node0); p && p->t != bs->noden->t; p = degNextKnot(p))
        values.push_back(*p->t);
    return values;
}

// The multiplicity of the interior knot nearest to v (within x), 0 when none.
int compatMultiplicity(const ag_spline* bs, double v, double x, double* value)
{
    for (ag_cnode* p = degNextKnot(bs->node0); p && p->t != bs->noden->t; p = degNextKnot(p))
        if (std::abs(*p->t - v) <= x) {
            *value = *p->t;
            return ag_mlt_kn_bs(p);
        }
    return 0;
}

} // namespace

int ag_bs_compat_eps(ag_spline* bsA, double a, ag_spline* bsB, double b)
{
    if (!bsA || !bsB || !bsA->node0 || !bsB->node0 || !bsA->noden || !bsB->noden)
        return 1;
    if (bsA->m < bsB->m ? !compatRaise(bsA, bsB->m) : !compatRaise(bsB, bsA->m))
        return 1;
    const bool clampedA = ag_q_bs_mek(bsA) != 0, clampedB = ag_q_bs_mek(bsB) != 0;
    if (clampedA != clampedB && ag_bs_mek(clampedA ? bsB : bsA, 0) != 0)
        return 1;
    compatNormaliseWeights(bsA);
    compatNormaliseWeights(bsB);
    if (bsA->rat != 0 || bsB->rat != 0) {
        if (!ag_bs_make_rat(bsA) || !ag_bs_make_rat(bsB))
            return 1;
        ag_bs_wtab(bsA, 1.0, 1.0);
        ag_bs_wtab(bsB, 1.0, 1.0);
    }
    const double s = 0.5 * (*bsA->node0->t + *bsB->node0->t);
    const double e = 0.5 * (*bsA->noden->t + *bsB->noden->t);
    // An empty old domain keeps its tolerance (there is no scale to carry over).
    const double lengthA = compatDomainLength(bsA), lengthB = compatDomainLength(bsB);
    if (lengthA != 0.0)
        a *= (e - s) / lengthA;
    if (lengthB != 0.0)
        b *= (e - s) / lengthB;
    ag_bs_chv_ln(bsA, s, e);
    ag_bs_chv_ln(bsB, s, e);
    ag__bs_changed(bsA);
    ag__bs_changed(bsB);
    ag_kn_compat_eps(bsA, a, bsB, b);
    ag_bs_kn_refine_eps(bsA, bsB, AG_tol_knot);
    ag_bs_knmlt_compat_eps(bsA, bsB, AG_tol_knot);
    return 0;
}

int ag_bs_compat(ag_spline* bsA, ag_spline* bsB) { return ag_bs_compat_eps(bsA, AG_tol_knot, bsB, AG_tol_knot); }

void ag_kn_compat_eps(ag_spline* bsA, double a, ag_spline* bsB, double b)
{
    if (!bsA || !bsB || !bsA->node0 || !bsB->node0 || !bsA->noden || !bsB->noden || a + b <= AG_tol_mach)
        return;
    ag_cnode* pa = bsA->node0;
    ag_cnode* pb = bsB->node0;
    bool changed = false;
    while (pa && pb && pa->t && pb->t) {
        const double e = *pa->t, d = *pb->t;
        const bool endA = pa->t == bsA->noden->t, endB = pb->t == bsB->noden->t;
        ag_cnode* na = endA ? nullptr : degNextKnot(pa);
        ag_cnode* nb = endB ? nullptr : degNextKnot(pb);
        if (std::abs(e - d) < a + b) {
            if (e < d && na && *na->t < d) {
                pa = na;
                continue;
            }
            if (e > d && nb && *nb->t < e) {
                pb = nb;
                continue;
            }
            const double v = (b * e + a * d) / (a + b);
            if (*pa->t != v || *pb->t != v)
                changed = true;
            *pa->t = v;
            *pb->t = v;
            if (endA || endB)
                break;
            pa = na;
            pb = nb;
        } else {
            if (endA && endB)
                break;
            if (endA)
                pb = nb;
            else if (endB)
                pa = na;
            else if (std::abs(*nb->t - e) <= std::abs(*na->t - d))
                pb = nb;
            else
                pa = na;
        }
    }
    if (changed) {
        ag__bs_changed(bsA);
        ag__bs_changed(bsB);
    }
}

int ag_bs_kn_refine_eps(ag_spline* bsA, ag_spline* bsB, double x)
{
    if (!bsA || !bsB || !(x >= 0.0) || !bsA->node0 || !bsB->node0 || !bsA->noden || !bsB->noden ||
        compatDomainLength(bsA) == 0.0 || compatDomainLength(bsB) == 0.0)
        return 1;
    if (*bsA->node0->t != *bsB->node0->t || *bsA->noden->t != *bsB->noden->t) {
        ag_bs_chv_ln01(bsA);
        ag_bs_chv_ln01(bsB);
        ag__bs_changed(bsA);
        ag__bs_changed(bsB);
    }
    const std::vector<double> ka = compatInteriorKnots(bsA), kb = compatInteriorKnots(bsB);
    std::size_t i = 0, j = 0;
    while (i < ka.size() || j < kb.size()) {
        if (j == kb.size() || (i < ka.size() && ka[i] < kb[j] - x)) {
            ag_bs_add_knot(ka[i++], 1, bsB, 0.0);
        } else if (i == ka.size() || ka[i] > kb[j] + x) {
            ag_bs_add_knot(kb[j++], 1, bsA, 0.0);
        } else {
            ++i;
            ++j;
        }
    }
    bsA->node = bsA->node0;
    bsB->node = bsB->node0;
    return 0;
}

int ag_bs_knmlt_compat_eps(ag_spline* bsA, ag_spline* bsB, double x)
{
    if (!bsA || !bsB || !bsA->node0 || !bsB->node0 || !bsA->noden || !bsB->noden)
        return 1;
    const std::vector<double> ka = compatInteriorKnots(bsA);
    for (double v : ka) {
        double va = v, vb = v;
        const int c = compatMultiplicity(bsA, v, 0.0, &va);
        const int d = compatMultiplicity(bsB, v, x, &vb);
        if (c == 0 || d == 0 || c == d)
            continue;
        if (c < d) {
            const int target = std::min(d, bsA->m);
            if (c < target)
                ag_bs_add_kn(va, target, bsA);
        } else {
            const int target = std::min(c, bsB->m);
            if (d < target)
                ag_bs_add_kn(vb, target, bsB);
        }
    }
    bsA->node = bsA->node0;
    bsB->node = bsB->node0;
    return 0;
}
