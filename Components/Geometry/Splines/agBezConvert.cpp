// Bezier and power-basis conversions of B-spline spans, and the refinement into Bezier spans.

#include "agKnots.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

namespace {

// The m + 1 control points of a one-span spline, from node0 rightwards; false when one is missing.
bool bezierPoints(ag_spline* bs, agWorkArray<double*, 34>& B)
{
    // A null data pointer means that the work space could not be had. The entries of B point at
    // the spline's own control points, so writing through them changes the spline in place.
    if (!B.data() || !bs->node0)
        return false;
    ag_cnode* p = bs->node0;
    for (int i = 0; i <= bs->m; ++i, p = p->next) {
        if (!p || !p->Pw)
            return false;
        B[i] = p->Pw;
    }
    return true;
}

// Coordinates times the weight (real to homogeneous) or divided by it (the reverse; weights of
// exactly 0 or 1 left alone), over m + 1 points.
void toHomogeneous(double* const* B, int count, int dim)
{
    // Only the dim coordinates are scaled; the weight stored after them stays as it is, which lets
    // toReal undo the step.
    for (int i = 0; i < count; ++i)
        ag_V_aA(B[i][dim], B[i], B[i], dim);
}
void toReal(double* const* B, int count, int dim)
{
    for (int i = 0; i < count; ++i) {
        const double w = B[i][dim];
        if (w != 0.0 && w != 1.0)
            ag_V_aA(1.0 / w, B[i], B[i], dim);
    }
}

} // namespace

// Bezier form of the cursor's span, made by raising both its knots to multiplicity m on a copy of
// its m + 1 points, so bs itself isn't changed. The result is target when given, else a Bezier
// taken from the store. Null is returned for an empty span or a target of another degree,
// dimension or kind.
ag_spline* ag_bs_sp_to_Bez(ag_spline* bs, ag_spline* target)
{
    if (!bs || !bs->node || bs->n < 1 || !bs->node->next || !bs->node->t || !bs->node->next->t ||
        bs->node->t == bs->node->next->t)
        return nullptr;
    const int m = bs->m, dim = bs->dim;
    if (target && (target->m != m || target->dim != dim || (target->rat != 0) != (bs->rat != 0) || target->n != 1))
        return nullptr;
    ag_cnode* const h0 = bs->node;
    // The span's points must all be there before a store Bezier is taken.
    const ag_cnode* last = ag__cnd_step(h0, m);
    if (!last || !h0->Pw || !ag__cnd_step(h0, 1 - m))
        return nullptr;
    ag_spline* Bez = target ? target : ag_Bez_get(m, bs->rat, bs->ctype, dim);
    if (!Bez)
        return nullptr;
    agWorkArray<double*, 34> B(m + 1);
    if (!bezierPoints(Bez, B) || !Bez->node0->t || !Bez->noden || !Bez->noden->t) {
        // Only a Bezier taken here goes back to the store; a target stays with the caller.
        if (!target)
            ag_Bez_ret(&Bez);
        return nullptr;
    }
    // The blending is linear only in homogeneous coordinates, so a rational result is marked as
    // such until the points are turned back.
    Bez->rat = bs->rat != 0 ? -1 : 0;
    double* const t0p = h0->t;
    double* const t1p = h0->next->t;
    const double t0 = *t0p, t1 = *t1p;
    *Bez->node0->t = t0;
    *Bez->noden->t = t1;
    const int len = ag_bs_point_len(bs);
    const ag_cnode* p = h0;
    for (int i = 0; i <= m; ++i, p = p->next)
        ag_V_copy(p->Pw, B[i], len);
    if (bs->rat == 1)
        toHomogeneous(B.data(), m + 1, dim);
    // Right side: t1 raised to multiplicity m, pass by pass.
    for (int pass = 0; pass < m; ++pass) {
        const ag_cnode* q = ag__cnd_step(h0, m - pass);
        if (!q || q->t == t1p)
            break;
        const ag_cnode* h = h0;
        // k runs downwards because each point is blended with its left neighbour's value from
        // before this pass. For degree 2 and knots -1, 0, 1, 2 with the span [0, 1], a = (1 - 0) /
        // (2 - 0) = 0.5, and B[2] becomes the middle of B[1] and B[2].
        for (int k = m; q && h && k >= 1 && q->t != t1p; --k, q = q->prev, h = h->prev) {
            const double d = *q->t - *h->t;
            const double a = d != 0.0 ? (t1 - *h->t) / d : 0.0;
            ag_V_aApbB(a, B[k], 1.0 - a, B[k - 1], B[k], len);
        }
    }
    // Left side: t0 raised to multiplicity m; every knot right of the window is t1 by now.
    for (int pass = 0; pass < m; ++pass) {
        const ag_cnode* g = ag__cnd_step(h0, -(m - 1 - pass));
        if (!g || g->t == t0p)
            break;
        // Here k runs upwards, as each point needs its right neighbour's old value. In the same
        // example a = (1 - 0) / (1 + 1) = 0.5 moves B[0] to the middle of B[0] and B[1].
        for (int k = 0; g && k < m && g->t != t0p; ++k, g = g->next) {
            const double d = t1 - *g->t;
            const double a = d != 0.0 ? (t1 - t0) / d : 0.0;
            ag_V_aApbB(a, B[k], 1.0 - a, B[k + 1], B[k], len);
        }
    }
    // Only a source with real coordinates is turned back; one already homogeneous gives a
    // homogeneous Bezier, with rat left at -1.
    if (bs->rat == 1) {
        toReal(B.data(), m + 1, dim);
        Bez->rat = 1;
    }
    Bez->node = Bez->node0;
    ag_box_invalidate(Bez->box);
    return Bez;
}

// Replaces the control points of a one-span spline by its power-basis coefficients, in place,
// lowest power first, for a parameter running from 0 to 1 over the span. A rational spline is left
// homogeneous, since only numerator and weight are polynomials.
ag_spline* ag_bs_Bez_to_pow(ag_spline* bs)
{
    agWorkArray<double*, 34> B(bs ? bs->m + 1 : 0);
    if (!bs || !bezierPoints(bs, B))
        return nullptr;
    const int m = bs->m;
    bs->ctype = bs->ctype == AG_BEZIER01 ? AG_POWER01 : AG_POWER;
    if (bs->rat > 0) {
        bs->rat = -1;
        toHomogeneous(B.data(), m + 1, bs->dim);
    }
    const int len = ag_bs_point_len(bs);
    for (int i = 0; i < m; ++i) {
        // After pass i, B[i + 1] and the points above it hold differences of order i + 1; k runs
        // downwards so that B[k - 1] is still the old value. The values 1, 2, 4 become 1, 1, 2,
        // then 1, 1, 1, and the binomial factor 2 on the middle one gives 1 + 2t + t * t.
        for (int k = m; k >= i + 1; --k)
            ag_V_AmB(B[k], B[k - 1], B[k], len);
        if (i >= 1)
            ag_V_aA(AG_binom[m][i], B[i], B[i], len);
    }
    ag_box_invalidate(bs->box);
    return bs;
}

// The inverse of ag_bs_Bez_to_pow, also in place; homogeneous points end up real, with rat set to
// 1.
ag_spline* ag_bs_pow_to_Bez(ag_spline* bs)
{
    agWorkArray<double*, 34> B(bs ? bs->m + 1 : 0);
    if (!bs || !bezierPoints(bs, B))
        return nullptr;
    const int m = bs->m;
    bs->ctype = bs->ctype == AG_POWER01 ? AG_BEZIER01 : AG_BEZIER;
    const int len = ag_bs_point_len(bs);
    // i runs downwards because point i is a sum over the coefficients 0 to i, which must not be
    // overwritten yet. The coefficients 1, 2, 1 give B[2] = 1 + 1 + 2 = 4, then B[1] = 2 / 2 + 1 =
    // 2, and B[0] stays 1.
    for (int i = m; i >= 0; --i) {
        ag_V_aA(1.0 / AG_binom[m][i], B[i], B[i], len);
        for (int j = 0; j < i; ++j)
            ag_V_peq(AG_binom[i][j] / AG_binom[m][j], B[j], B[i], len);
    }
    if (bs->rat < 0) {
        toReal(B.data(), m + 1, bs->dim);
        bs->rat = 1;
    }
    ag_set_form_bs_invalid(bs);
    ag_set_type_bs(bs);
    ag_box_invalidate(bs->box);
    return bs;
}

ag_spline* ag_bs_sp_to_pow(ag_spline* bs, ag_spline* target, ag_spline** out)
{
    if (out)
        *out = nullptr;
    if (!bs)
        return nullptr;
    ag_spline* Bez = target ? target : ag_Bez_get(bs->m, bs->rat, bs->ctype, bs->dim);
    if (!Bez)
        return nullptr;
    // On failure a Bezier taken from the store is given back, while a caller's target is left
    // alone.
    if (!ag_bs_sp_to_Bez(bs, Bez)) {
        if (!target)
            ag_Bez_ret(&Bez);
        return nullptr;
    }
    return ag_bs_Bez_to_pow(Bez);
}

// Refines the spline in place until each interior knot has multiplicity m, so that each span's
// control points are its Bezier points. The ends are clamped first.
void ag_bs_Bez_spans(ag_spline* bs)
{
    if (!bs || !bs->node0 || !bs->noden || !bs->node0->t || !bs->noden->t)
        return;
    ag_bs_xtd_left(bs, *bs->node0->t);
    ag_bs_xtd_right(bs, *bs->noden->t);
    ag_cnode* p = bs->node0->next;
    while (p && p != bs->noden) {
        int length = 0;
        ag_cnode* end = ag__knot_run_end(p, &length);
        if (length < bs->m && p->t) {
            // The ends are clamped now, so the spline is no periodic one: the plain insertion.
            if (ag_bs_add_kn_eps(*p->t, bs->m, bs, AG_tol_knot) > 0 &&
                (bs->ctype == AG_BEZIER || bs->ctype == AG_BEZIER01))
                bs->ctype = AG_CTYPE_GENERAL;
            // The insertion adds nodes, so the end of the run is looked up again; stepping on from
            // the old end could land within the same knot.
            end = ag__knot_run_end(p, &length);
        }
        p = end->next;
    }
    ag__bs_changed(bs);
}

// Turns the value and derivatives at 0 into power coefficients by dividing the k-th by k
// factorial: 5, 4, 6, 12 become 5, 4, 3, 2. Each entry is read before its own slot is written, so
// in and out may be the same array.
void ag_der1_to_pow_1(const double* in, double* out, int n)
{
    if (!in || !out)
        return;
    double factorial = 1.0;
    for (int k = 0; k <= n; ++k) {
        if (k >= 2)
            factorial *= k;
        out[k] = in[k] / factorial;
    }
}
