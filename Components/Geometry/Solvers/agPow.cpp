// Power-basis arithmetic on coefficient arrays and one-span power-basis splines.

#include "agPow.h"

#include "agKernel.h"
#include "agKnots.h"
#include "agPrc.h"
#include "agSolve.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>

// Does arithmetic on polynomials stored as coefficients in ascending powers, and uses it to find
// where a one-span curve is perpendicular to the direction towards a given point. Each array
// routine writes its result and a degree, n meaning n + 1 coefficients and -1 the zero polynomial
// or no result. ag_prp_pow hands some spans to ag_prp_prc; for the rest it differentiates a copy
// with ag_bs_Pow_der, combines dot products and weight polynomials into one polynomial and passes
// that to ag_ply_zero. The caller supplies all result arrays, large enough for the resulting
// degree.
int ag_pow_copy(const double* P, int n, double* Q, int* degree)
{
    for (int i = 0; i <= n; ++i)
        Q[i] = P[i];
    *degree = n;
    return n;
}

int ag_pow_der(const double* P, int n, double* Q, int* degree)
{
    // Going upwards lets Q be P itself, since entry i is written after its last use. {1, 2, 3}
    // becomes {2, 6}.
    for (int i = 0; i < n; ++i)
        Q[i] = (i + 1) * P[i + 1];
    *degree = n <= 0 ? -1 : n - 1;
    return *degree;
}

int ag_pow_aP(double a, const double* P, int n, double* Q, int* degree)
{
    // A zero factor leaves Q unwritten; only the degree -1 tells the caller so.
    if (a == 0.0 || n < 0) {
        *degree = -1;
        return -1;
    }
    for (int i = 0; i <= n; ++i)
        Q[i] = a * P[i];
    *degree = n;
    return n;
}

int ag_pow_PpP(const double* P, int np, const double* Q, int nq, double* R, int* degree)
{
    // An operand of degree -1 counts as zero. The degree is not lowered when leading coefficients
    // cancel, so the top entry of the result may be 0.
    const int n = std::max(np, nq);
    for (int j = 0; j <= n; ++j)
        R[j] = (j <= np ? P[j] : 0.0) + (j <= nq ? Q[j] : 0.0);
    *degree = n;
    return n;
}

int ag_pow_PmQ(const double* P, int np, const double* Q, int nq, double* R, int* degree)
{
    const int n = std::max(np, nq);
    for (int j = 0; j <= n; ++j)
        R[j] = (j <= np ? P[j] : 0.0) - (j <= nq ? Q[j] : 0.0);
    *degree = n;
    return n;
}

int ag_pow_PQ(const double* P, int np, const double* Q, int nq, double* R, int* degree)
{
    if (np < 0 || nq < 0) {
        *degree = -1;
        return -1;
    }
    // The products accumulate into R, so it must start at zero and must not overlap P or Q. (1 +
    // 2x)(3 + x) gives {3, 7, 2}.
    for (int k = 0; k <= np + nq; ++k)
        R[k] = 0.0;
    for (int i = 0; i <= np; ++i)
        for (int j = 0; j <= nq; ++j)
            R[i + j] += P[i] * Q[j];
    *degree = np + nq;
    return *degree;
}

int ag_pow_PdotP(const ag_spline* A, const ag_spline* B, double* R, int* degree, int dim)
{
    if (!A || !B || !A->node0 || !B->node0) {
        *degree = -1;
        return -1;
    }
    const int mA = A->m, mB = B->m;
    for (int k = 0; k <= mA + mB; ++k)
        R[k] = 0.0;
    const ag_cnode* a = A->node0;
    for (int i = 0; i <= mA && a; ++i, a = a->next) {
        const ag_cnode* b = B->node0;
        // Only the first dim coordinates enter, so the weight of a rational coefficient is left
        // out of the product.
        for (int j = 0; j <= mB && b; ++j, b = b->next)
            R[i + j] += ag_v_dot(a->Pw, b->Pw, dim);
    }
    *degree = mA + mB;
    return *degree;
}

int ag_pow_wts(const ag_spline* P, double* W, int* degree)
{
    if (!P || P->rat == 0 || !P->node0) {
        // Without weights the denominator is the constant 1, so callers can multiply by it like
        // any other polynomial.
        W[0] = 1.0;
        *degree = 0;
        return 0;
    }
    const ag_cnode* p = P->node0;
    for (int j = 0; j <= P->m && p; ++j, p = p->next)
        W[j] = p->Pw[P->dim];
    *degree = P->m;
    return P->m;
}

namespace {

// A one-span record of degree 0: node0 with its coefficient and first knot, noden with the second.
ag_spline* powConstantSpan(const ag_spline* P)
{
    ag_spline* bs = ag_bld_bs_won(P->dim, nullptr, nullptr, AG_CTYPE_GENERAL, 0, 1, P->rat, AG_FORM_OPEN);
    if (!bs)
        return nullptr;
    const int len = ag_bs_point_len(P);
    double* Pw = ag_al_dbl(len);
    double* t0 = ag__new_knot(*P->node0->t);
    // Without a second knot the span is given length 1.
    double* t1 = ag__new_knot(P->node0->next && P->node0->next->t ? *P->node0->next->t : *P->node0->t + 1.0);
    ag_cnode* first = Pw && t0 && t1 ? ag_bld_cnd(nullptr, nullptr, Pw, t0) : nullptr;
    ag_cnode* second = first ? ag_bld_cnd(nullptr, first, nullptr, t1) : nullptr;
    if (!second) {
        // Once built, the first node owns Pw and t0 and they go with it; before that they are
        // freed singly. t1 belongs to no node on this path, and bs has not been given the nodes
        // yet, so nothing is freed twice.
        if (first)
            ag_db_cnd(&first, len);
        else {
            ag_dal_dbl(&Pw, len);
            ag_dal_dbl(&t0, 1);
        }
        ag_dal_dbl(&t1, 1);
        ag_db_bs(&bs);
        return nullptr;
    }
    bs->node0 = bs->node = first;
    bs->noden = second;
    return bs;
}

} // namespace

ag_spline* ag_bs_Pow_der(const ag_spline* P, ag_spline* target)
{
    if (!P || P->m < 1 || !P->node0 || !P->node0->t)
        return nullptr;
    const int m = P->m;
    const int len = ag_bs_point_len(P);
    ag_spline* D = target;
    if (D) {
        if (D->m != m - 1 || ag_bs_point_len(D) != len || !D->node0)
            return nullptr;
    } else {
        // Degree 0 has its own builder, and the result must later be released to match, as
        // ag_prp_pow does.
        D = m == 1 ? powConstantSpan(P) : ag_Bez_get(m - 1, P->rat, AG_CTYPE_GENERAL, P->dim);
        if (!D)
            return nullptr;
    }
    const ag_cnode* p = P->node0->next;
    ag_cnode* d = D->node0;
    // len includes the weight of a rational span, so this is the derivative of the homogeneous
    // coefficients, not of the projected curve. It is taken in the polynomial's own variable, with
    // no division by the knot distance.
    for (int j = 0; j < m && p && d; ++j, p = p->next, d = d->next)
        ag_V_aA(j + 1, p->Pw, d->Pw, len);
    D->ctype = P->ctype;
    if (D->node0->t)
        *D->node0->t = *P->node0->t;
    if (m >= 2 && D->node0->next && D->node0->next->t && P->node0->next && P->node0->next->t)
        *D->node0->next->t = *P->node0->next->t;
    D->node = D->node0;
    return D;
}

int ag_prp_pow(const double* P, ag_spline* span, const double* interval, double* t)
{
    if (!P || !span || !interval || !t || span->m < 1 || !span->node0 || !span->node0->t || !span->noden ||
        !span->noden->t)
        return -1;
    const int m = span->m, dim = span->dim;
    const double k0 = *span->node0->t, k1 = *span->noden->t;
    if (ag_q_bs_prc(span)) {
        const bool unit = span->ctype != AG_POWER;
        // The roots come back in the same parameter as the interval. ag_prp_prc works in knot
        // values, so for knots 2 and 6 a unit interval [0.25, 0.75] goes in as [3, 5] and the
        // results are scaled back.
        const double a = unit ? k0 + interval[0] * (k1 - k0) : interval[0];
        const double b = unit ? k0 + interval[1] * (k1 - k0) : interval[1];
        const int count = ag_prp_prc(P, span, a, b, t, AG_PRP_PRC_MAX);
        if (unit && k1 != k0)
            for (int i = 0; i < count; ++i)
                t[i] = (t[i] - k0) / (k1 - k0);
        return count;
    }
    // The reverse mapping: the polynomial runs over [0, 1], while an AG_POWER span has its
    // interval in knot values. With knots 2 and 6, a root at 0.5 is returned as 4.
    const bool mapped = span->ctype == AG_POWER && k1 != k0;
    double a = interval[0], b = interval[1];
    if (mapped) {
        a = (a - k0) / (k1 - k0);
        b = (b - k0) / (k1 - k0);
    }
    ag_spline* copy = ag_Bez_copy(span, nullptr);
    // The derivative has to be taken before P is subtracted below: in the rational case the
    // subtraction changes every coefficient, not just the constant one.
    ag_spline* der = copy ? ag_bs_Pow_der(copy, nullptr) : nullptr;
    // The largest product has degree 3m - 1: a dot product of degree 2m - 1 times weights of
    // degree m, or one of 2m times their slope of degree m - 1.
    const int size = 3 * m + 1;
    agWorkVector<64> work(4 * size);
    int count = -1;
    if (der && work.data()) {
        double* R = work.data();
        double* S = R + size;
        double* U = S + size;
        double* V = U + size;
        int dr = -1, ds = -1, du = -1, dv = -1, degree = -1;
        if (span->rat == 0) {
            // Moving the curve by -P touches only the constant term; R is then (C - P) . C', of
            // degree 2m - 1.
            ag_V_AmB(copy->node0->Pw, P, copy->node0->Pw, dim);
            ag_pow_PdotP(copy, der, R, &degree, dim);
        } else {
            // D = Pw - w P (homogeneous coefficients); (D . Pw') w - (D . Pw) w'.
            for (ag_cnode* c = copy->node0; c; c = c->next)
                if (c->Pw)
                    ag_V_AmbB(c->Pw, c->Pw[dim], P, c->Pw, dim);
            agWorkVector<34> weights(m + 1), slopes(m + 1);
            double* w = weights.data();
            double* wd = slopes.data();
            if (!w || !wd) {
                ag_Bez_ret(&copy);
                ag_db_bs(&der);
                return -1;
            }
            int dw = -1, dwd = -1;
            ag_pow_wts(span, w, &dw);
            ag_pow_wts(der, wd, &dwd);
            ag_pow_PdotP(copy, der, U, &du, dim);
            ag_pow_PdotP(copy, span, V, &dv, dim);
            ag_pow_PQ(U, du, w, dw, S, &ds);
            // U is reused as output here, which works only because S has already taken in its old
            // contents.
            ag_pow_PQ(V, dv, wd, dwd, U, &dr);
            ag_pow_PmQ(S, ds, U, dr, R, &degree);
        }
        count = degree < 0 ? -1 : ag_ply_zero(R, degree, a, 1, b, 1, t);
        if (mapped)
            for (int i = 0; i < count; ++i)
                t[i] = t[i] * (k1 - k0) + k0;
    }
    if (der) {
        // A derivative of degree 0 came from powConstantSpan, not ag_Bez_get, so it is destroyed
        // instead of being handed to ag_Bez_ret.
        if (der->m == 0)
            ag_db_bs(&der);
        else
            ag_Bez_ret(&der);
    }
    if (copy)
        ag_Bez_ret(&copy);
    return count;
}
