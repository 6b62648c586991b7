/*
 * Pointwise arithmetic on B-splines: products, sums and differences, reciprocals, a
 * first-derivative continuity test and the derivative. Products are formed Bezier by Bezier and
 * joined again; sums bring copies of both operands to one degree and knot layout and then combine
 * control points. The derivative builds on the rest: it splits at a break found by the continuity
 * test, and for a rational spline it applies the quotient rule through the product and difference
 * routines. Numerators and weights are split off as separate polynomial splines, which requires
 * homogeneous control values first. Results are new splines; the operands' geometry is left alone,
 * though the test and the derivative move the spline's current node.
 */
#include "agBsArith.h"

#include "agBox.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// The result dimension of a product kind for factors a and b (0 for an unknown kind: weights only).
int arithProductDim(int type, const ag_spline* a, const ag_spline* b, int dim)
{
    // AG_MULT_SCALAR takes the dimension of b, so the one-dimensional factor has to be in first
    // place before this is asked.
    switch (type) {
    case AG_MULT_CALLER:
        return dim;
    case AG_MULT_SCALAR:
        return b->dim;
    case AG_MULT_DOT:
        return 1;
    case AG_MULT_CROSS:
        return 3;
    case AG_MULT_COORDS:
        return a->dim;
    default:
        return 0;
    }
}

// What one product needs beside its factors. The field dim is the result dimension without the
// weight, so a rational result has its weight at index dim; rule and arg are read for
// AG_MULT_CALLER only.
struct agArithProduct {
    int type;
    ag_mult_rule rule;
    int arg;
    int dim;
};

// out += o * (F (x) G) under the product kind.
void arithAccumulate(const agArithProduct& kind, const double* F, int dimF, const double* G, int dimG, double o,
                     double* scratch, double* out)
{
    switch (kind.type) {
    case AG_MULT_CALLER:
        // The rule writes its value to scratch rather than to out, because out already holds the
        // sum of earlier terms and this term still has to be scaled by o. The scratch array needs
        // room for kind.dim values.
        kind.rule(F, G, kind.arg, scratch);
        for (int k = 0; k < kind.dim; ++k)
            out[k] += o * scratch[k];
        break;
    case AG_MULT_SCALAR:
        // Only F[0] is read: F must be the scalar factor.
        for (int k = 0; k < dimG; ++k)
            out[k] += o * F[0] * G[k];
        break;
    case AG_MULT_DOT: {
        double dot = 0.0;
        for (int k = 0; k < dimF; ++k)
            dot += F[k] * G[k];
        out[0] += o * dot;
        break;
    }
    case AG_MULT_CROSS:
        out[0] += o * (F[1] * G[2] - F[2] * G[1]);
        out[1] += o * (F[2] * G[0] - F[0] * G[2]);
        out[2] += o * (F[0] * G[1] - F[1] * G[0]);
        break;
    case AG_MULT_COORDS:
        for (int k = 0; k < dimF; ++k)
            out[k] += o * F[k] * G[k];
        break;
    default:
        break;
    }
}

// The product of two one-span Beziers as a store Bezier of degree p + q.
ag_spline* arithBezProduct(const ag_spline* F, const ag_spline* G, const agArithProduct& kind)
{
    // Multiplying Bernstein forms adds degrees: result point k is the sum over i + j = k of C(p,i)
    // C(q,j) / C(m,k) times the product of points i and j. A rational factor makes the result
    // homogeneous (rat -1), with the weight products accumulated after the coordinates.
    const int p = F->m, q = G->m, m = p + q;
    if (m > AG_SPLINE_MAX_BUILD_DEGREE)
        return nullptr;
    const bool rational = F->rat != 0 || G->rat != 0;
    ag_spline* R = ag_Bez_get(m, rational ? -1 : 0, AG_BEZIER, kind.dim);
    if (!R)
        return nullptr;
    R->rat = rational ? -1 : 0;
    R->dim = kind.dim;
    agWorkVector<16> scratch(std::max(1, kind.dim));
    agWorkArray<const double*, 66> fp(p + 1), gp(q + 1);
    agWorkArray<double*, 130> rp(m + 1);
    if (!scratch.data() || !fp.data() || !gp.data() || !rp.data()) {
        ag_Bez_ret(&R);
        return nullptr;
    }
    const ag_cnode* node = F->node0;
    for (int i = 0; i <= p; ++i, node = node->next)
        fp[i] = node->Pw;
    node = G->node0;
    for (int j = 0; j <= q; ++j, node = node->next)
        gp[j] = node->Pw;
    ag_cnode* rn = R->node0;
    for (int k = 0; k <= m; ++k, rn = rn->next)
        rp[k] = rn->Pw;
    // The product keeps the factors' interval only if both have the same end knots and neither is
    // of type AG_BEZIER01; otherwise it is placed on 0 to 1. The comparison is exact.
    const bool unit = F->ctype == AG_BEZIER01 || G->ctype == AG_BEZIER01 || *F->node0->t != *G->node0->t ||
                      *F->noden->t != *G->noden->t;
    *R->node0->t = unit ? 0.0 : *F->node0->t;
    *R->noden->t = unit ? 1.0 : *F->noden->t;
    for (int k = 0; k <= m; ++k) {
        double* out = rp[k];
        ag_V_zero(out, kind.dim + (rational ? 1 : 0));
        // The bounds keep j = k - i within 0 to q. With p = 2, q = 1 and k = 2, i runs from 1 to
        // 2: the factors are 2 * 1 / 3 and 1 * 1 / 3, which sum to 1, as they do for a product of
        // constants.
        for (int i = std::max(0, k - q); i <= std::min(k, p); ++i) {
            const int j = k - i;
            const double N = AG_binom[p][i] * AG_binom[q][j] / AG_binom[m][k];
            double o = N;
            if (rational) {
                const double wf = F->rat != 0 ? fp[i][F->dim] : 1.0;
                const double wg = G->rat != 0 ? gp[j][G->dim] : 1.0;
                out[kind.dim] += N * wf * wg;
                // With rat 1 the coordinates are stored divided by the weight and must be
                // multiplied by it here; with rat -1 they already contain it, and a second
                // multiplication would square the weight's effect.
                if (F->rat == 1)
                    o *= wf;
                if (G->rat == 1)
                    o *= wg;
            }
            arithAccumulate(kind, fp[i], F->dim, gp[j], G->dim, o, scratch.data(), out);
        }
    }
    return R;
}

// Checks the factors against the kind; type 1 puts the one-dimensional factor first. False when
// they do not fit.
bool arithFit(ag_spline*& a, ag_spline*& b, int type, int dim)
{
    switch (type) {
    case AG_MULT_CALLER:
        return dim > 0;
    case AG_MULT_SCALAR:
        // The swap reaches the caller's pointers, so the result dimension must be computed after
        // this call. The other kinds keep their order, which matters for the cross product's sign.
        if (a->dim != 1 && b->dim == 1)
            std::swap(a, b);
        return a->dim == 1;
    case AG_MULT_DOT:
    case AG_MULT_COORDS:
        return a->dim == b->dim;
    case AG_MULT_CROSS:
        return a->dim == 3 && b->dim == 3;
    default:
        return true;
    }
}

// A polynomial spline with the model's knots whose count coordinates are the model's control
// values from coordinate first on (the weight function for first = dim, count 1).
ag_spline* arithCoordinates(const ag_spline* model, int first, int count)
{
    // Control values are copied as they are stored, so the model must be homogeneous if numerators
    // or weights are wanted from a rational spline. For dim 3, first 0 and count 3 give the
    // numerator, first 3 and count 1 the weight, first 0 and count 4 both together.
    ag_spline* out = ag_bld_bskn(model, count, nullptr, nullptr, AG_CTYPE_GENERAL, 0, AG_FORM_OPEN, 0.0);
    if (!out)
        return nullptr;
    for (const ag_cnode *s = model->node0, *d = out->node0; s && d && s->Pw && d->Pw; s = s->next, d = d->next)
        for (int k = 0; k < count; ++k)
            d->Pw[k] = s->Pw[first + k];
    out->next = out->prev = nullptr;
    ag_set_flags_bs(out);
    return out;
}

// Puts a newly built or altered spline in order: it is unlinked from neighbours, and the box, form
// and flags are reset because those carried over need not fit the new control points.
void arithFinish(ag_spline* bs)
{
    bs->next = bs->prev = nullptr;
    ag_box_invalidate(bs->box);
    bs->form = AG_FORM_INVALID;
    ag_set_flags_bs(bs);
}

// Combines the control points of a and b (same layout) into a's first dim coordinates.
void arithCombine(ag_spline* a, const ag_spline* b, int dim, int type, ag_mult_rule rule, int arg)
{
    ag_cnode* p = a->node0;
    const ag_cnode* q = b->node0;
    for (; p && q && p->Pw && q->Pw; p = p->next, q = q->next) {
        // For types 1 and 2 a weight at index dim stays untouched, which is right only when both
        // splines have the same weights. A caller's rule gets the same array as first input and as
        // output, so it must cope with that overlap.
        if (type == 2)
            for (int k = 0; k < dim; ++k)
                p->Pw[k] -= q->Pw[k];
        else if (type == 1)
            for (int k = 0; k < dim; ++k)
                p->Pw[k] += q->Pw[k];
        else if (rule)
            rule(p->Pw, q->Pw, arg, p->Pw);
    }
}

} // namespace

// Returns a new spline, or null if the factors do not fit or a step fails. Two single Beziers are
// multiplied directly; other factors are copied, refined to common breaks, multiplied span by span
// and joined into one spline of degree a->m + b->m.
ag_spline* ag_bs_mult_bs(ag_spline* a, ag_spline* b, int type, ag_mult_rule rule, int arg, int dim)
{
    if (!a || !b || !a->node0 || !b->node0 || a->node0 == a->noden || b->node0 == b->noden)
        return nullptr;
    if (type == AG_MULT_CALLER && (!rule || dim < 1))
        return nullptr;
    if (ag_q_Bez(a) && ag_q_Bez(b)) {
        // This path does not go through arithFit, so the scalar factor is moved to first place
        // here, before the result dimension is taken from b.
        if (type == AG_MULT_SCALAR && a->dim != 1 && b->dim == 1)
            std::swap(a, b);
        ag_spline* R = arithBezProduct(a, b, {type, rule, arg, arithProductDim(type, a, b, dim)});
        if (R) {
            R->n = 1;
            arithFinish(R);
        }
        return R;
    }
    if (!arithFit(a, b, type, dim))
        return nullptr;
    const agArithProduct kind{type, rule, arg, arithProductDim(type, a, b, dim)};
    ag_spline* A = ag_bs_copy(a, nullptr, nullptr);
    ag_spline* B = ag_bs_copy(b, nullptr, nullptr);
    ag_spline* BezA = nullptr;
    ag_spline* BezB = nullptr;
    ag_spline* result = nullptr;
    const int m = a->m + b->m;
    const bool rational = a->rat != 0 || b->rat != 0;
    const int len = kind.dim + (rational ? 1 : 0);
    // The tests run in this order because the Beziers take their layout from the refined copies.
    // If an early one fails, BezA and BezB are still null and the cleanup below skips them.
    if (A && B && ag_bs_kn_refine_eps(A, B, AG_tol_knot) == 0 && m <= AG_SPLINE_MAX_BUILD_DEGREE &&
        (BezA = ag_Bez_get(A->m, A->rat, A->ctype, A->dim)) && (BezB = ag_Bez_get(B->m, B->rat, B->ctype, B->dim))) {
        ag_box_invalidate(A->box);
        ag_box_invalidate(B->box);
        const int spans = ag_n_sp_in_bs(A);
        // Every span's product Bezier, joints shared: spans m + 1 points and spans + 1 breaks.
        agWorkVector<0> points((spans * m + 1) * std::max(1, len));
        agWorkVector<0> breaks(spans + 1);
        agWorkVector<0> knots(m * (spans + 1));
        int done = 0;
        ag_cnode* na = A->node0;
        ag_cnode* nb = B->node0;
        bool ok = points.data() && breaks.data() && knots.data();
        while (ok && done < spans && na != A->noden && nb != B->noden) {
            // Moves to the last node of a run of equal knots, so that the span starting there has
            // positive length. A and B are advanced separately because common breaks may still
            // have different multiplicities.
            while (na->next != A->noden && *na->next->t == *na->t)
                na = na->next;
            while (nb->next != B->noden && *nb->next->t == *nb->t)
                nb = nb->next;
            // The conversion to a Bezier works on the spline's current node, so it must be set
            // before the call.
            A->node = na;
            B->node = nb;
            ag_spline* R = nullptr;
            if (!ag_bs_sp_to_Bez(A, BezA) || !ag_bs_sp_to_Bez(B, BezB) ||
                !(R = arithBezProduct(BezA, BezB, kind))) {
                ok = false;
                break;
            }
            if (done == 0)
                breaks.data()[0] = *R->node0->t;
            breaks.data()[done + 1] = *R->noden->t;
            const ag_cnode* p = R->node0;
            for (int k = 0; k <= m; ++k, p = p->next) {
                // The first point of a later span coincides with the last point of the span before
                // and is stored once. With m = 2 the second span fills indices 3 and 4, and index
                // 2 is the joint.
                if (k == 0 && done > 0)
                    continue;
                double* target = points.data() + (done * m + k) * len;
                ag_V_copy(p->Pw, target, len);
                // The product's points are homogeneous, but ag_bs_array is given them with
                // rational flag 1, that is with coordinates divided by the weight: (6, 2) is
                // passed as (3, 2). The result is turned back to homogeneous form after the build.
                if (rational && target[kind.dim] != 0.0)
                    for (int c = 0; c < kind.dim; ++c)
                        target[c] /= target[kind.dim];
            }
            ag_Bez_ret(&R);
            ++done;
            na = na->next;
            nb = nb->next;
        }
        // A kind of dimension 0 gets no result here, and a walk that ended before the last span is
        // rejected.
        if (ok && done == spans && kind.dim > 0) {
            // Breaks of multiplicity m go with the shared joint points. Three spans of degree 2
            // give 8 knots, 7 points and a count of (3 - 1) * 2 + 1 = 5, which satisfies points =
            // count + degree.
            for (int s = 0; s <= spans; ++s)
                for (int k = 0; k < m; ++k)
                    knots.data()[s * m + k] = breaks.data()[s];
            int error = 0;
            result = ag_bs_array(m, (spans - 1) * m + 1, knots.data(), len, points.data(), kind.dim, rational ? 1 : 0,
                                 &error);
            if (result) {
                ag_bs_to_hom(result);
                arithFinish(result);
            }
        }
    }
    if (BezA)
        ag_Bez_ret(&BezA);
    if (BezB)
        ag_Bez_ret(&BezB);
    ag_db_bs(&A);
    ag_db_bs(&B);
    return result;
}

ag_spline* ag_bs_times_bs(ag_spline* a, ag_spline* b) { return ag_bs_mult_bs(a, b, AG_MULT_SCALAR, nullptr, 0, 0); }

// Returns a new spline combining a and b: type 1 adds, type 2 subtracts b from a, other types
// apply the rule. The operand of lower degree is raised on a copy first, since control points can
// be combined one by one only at equal degree and equal knots.
ag_spline* ag_bs_add_bs(ag_spline* a, ag_spline* b, int type, ag_mult_rule rule, int arg)
{
    if (!a || !b || a->dim != b->dim)
        return nullptr;
    const int dim = a->dim;
    const bool raiseA = a->m <= b->m;
    ag_spline* low = ag_bs_copy(raiseA ? a : b, nullptr, nullptr);
    if (!low || ag_set_deg_bs(low, raiseA ? b->m : a->m) != 0) {
        ag_db_bs(&low);
        return nullptr;
    }
    ag_spline* high = ag_bs_copy(raiseA ? b : a, nullptr, nullptr);
    if (!high) {
        ag_db_bs(&low);
        return nullptr;
    }
    // F stands for a and G for b whichever of them was raised; without this a difference could
    // change sign.
    ag_spline* F = raiseA ? low : high;
    ag_spline* G = raiseA ? high : low;
    ag_bs_kn_refine_eps(F, G, AG_tol_knot);
    if (F->rat == 0 && G->rat == 0) {
        // Refinement gives common breaks, and this step equal multiplicities, so that the nodes of
        // F and G correspond one to one in arithCombine.
        ag_bs_knmlt_compat_eps(F, G, AG_tol_knot);
        arithCombine(F, G, dim, type, rule, arg);
        ag_db_bs(&G);
        arithFinish(F);
        return F;
    }
    ag_spline* result = nullptr;
    if (ag_bs_make_rat(F) && ag_bs_make_rat(G)) {
        ag_bs_to_hom(F);
        ag_bs_to_hom(G);
        ag_bs_Bez_spans(F);
        ag_bs_Bez_spans(G);
        ag_spline* WF = arithCoordinates(F, dim, 1);
        ag_spline* WG = arithCoordinates(G, dim, 1);
        // With equal weight functions X/W + Y/W is (X + Y)/W, so the numerators are combined and
        // the degree does not grow. F is handed over as the result and set to null so that the
        // cleanup does not free it.
        if (WF && WG && ag_q_bs_same(WF, WG, AG_tol_mach, nullptr) == 1) {
            arithCombine(F, G, dim, type, rule, arg);
            result = F;
            F = nullptr;
            arithFinish(result);
        } else if (WF && WG) {
            ag_spline* XF = arithCoordinates(F, 0, dim);
            ag_spline* XG = arithCoordinates(G, 0, dim);
            // Different weights need the common denominator: (XF WG + XG WF) / (WF WG) for a sum.
            // The pieces are polynomial, so the inner call to ag_bs_add_bs takes the polynomial
            // branch and the recursion ends there.
            ag_spline* XFWG = XF && XG ? ag_bs_mult_bs(WG, XF, AG_MULT_SCALAR, nullptr, 0, 0) : nullptr;
            ag_spline* XGWF = XFWG ? ag_bs_mult_bs(WF, XG, AG_MULT_SCALAR, nullptr, 0, 0) : nullptr;
            ag_spline* W = XGWF ? ag_bs_mult_bs(WF, WG, AG_MULT_SCALAR, nullptr, 0, 0) : nullptr;
            ag_spline* N = W ? ag_bs_add_bs(XFWG, XGWF, type, rule, arg) : nullptr;
            // Multiplying by 1/W puts W under the numerator but adds W's degree once more. Two
            // operands of degree 2 give products of degree 4 and a result of degree 8; if a degree
            // exceeds AG_SPLINE_MAX_BUILD_DEGREE the product is null and so is the sum.
            ag_spline* inverse = N ? ag_bs_invert(W) : nullptr;
            result = inverse ? ag_bs_mult_bs(inverse, N, AG_MULT_SCALAR, nullptr, 0, 0) : nullptr;
            for (ag_spline** s : {&XF, &XG, &XFWG, &XGWF, &W, &N, &inverse})
                ag_db_bs(s);
        }
        ag_db_bs(&WF);
        ag_db_bs(&WG);
    }
    ag_db_bs(&F);
    ag_db_bs(&G);
    return result;
}

ag_spline* ag_bs_minus_bs(ag_spline* a, ag_spline* b) { return ag_bs_add_bs(a, b, 2, nullptr, 0); }

// The reciprocal of a one-dimensional spline, got by exchanging numerator and weight on the same
// knots, hence exact and of the same degree. The result is homogeneous even if f is polynomial.
ag_spline* ag_bs_invert(ag_spline* f)
{
    if (!f || f->dim != 1 || !f->node0)
        return nullptr;
    ag_spline* r = ag_bld_bskn(f, 1, nullptr, nullptr, AG_CTYPE_GENERAL, -1, AG_FORM_OPEN, 0.0);
    if (!r)
        return nullptr;
    for (const ag_cnode *s = f->node0, *d = r->node0; s && d && s->Pw && d->Pw; s = s->next, d = d->next) {
        const double c = s->Pw[0];
        const double w = f->rat != 0 ? s->Pw[1] : 1.0;
        d->Pw[0] = w;
        // The new weight is f's homogeneous numerator. With rat 1, value 3 and weight 2 the point
        // becomes (2, 6), which is 1/3; with rat -1 the stored value is that numerator already.
        d->Pw[1] = f->rat == 1 ? c * w : c;
    }
    r->next = r->prev = nullptr;
    ag_set_flags_bs(r);
    return r;
}

namespace {

// The first-derivative test over the knots from start on; the knot value of a break into *at.
int arithC1Scan(ag_spline* bs, ag_cnode* start, double tol, bool unit, double floorValue, double* at)
{
    const int dim = bs->dim, m = bs->m;
    agWorkVector<30> work(3 * dim);
    if (!work.data())
        return -1;
    double* const p = work.data();
    double* const dMinus = p + dim;
    double* const dPlus = dMinus + dim;
    const double* const endKnot = bs->noden->t;
    // The end is recognised by the address of the knot value, not by its number.
    for (ag_cnode* node = start; node && node->t != endKnot;) {
        int run = 0;
        ag_cnode* last = ag__knot_run_end(node, &run);
        // A knot of multiplicity below m has a continuous first derivative by construction, so
        // only full breaks are evaluated. For degree 1 that means every interior knot.
        if (node->t != bs->node0->t && ag_mlt_kn_bs(node) >= m) {
            const double t = *node->t;
            // The node chooses the span used for the evaluation: the one before the run gives the
            // derivative from the left, the run's last node the one from the right, both at the
            // same t.
            bs->node = node->prev;
            ag_eval_span_1(t, bs, p, dMinus);
            bs->node = last;
            ag_eval_span_1(t, bs, p, dPlus);
            double floorHere = floorValue;
            if (unit) {
                ag_V_unit_eps(dMinus, dMinus, dim, 0.0);
                ag_V_unit_eps(dPlus, dPlus, dim, 0.0);
            } else {
                // The squared lengths scaled by a machine tolerance bound the rounding noise, so
                // that a tolerance of 0 does not report a break from rounding alone.
                floorHere = (ag_v_dot(dMinus, dMinus, dim) + ag_v_dot(dPlus, dPlus, dim)) * AG_tol_mach2;
            }
            double gap = 0.0;
            for (int k = 0; k < dim; ++k)
                gap += (dPlus[k] - dMinus[k]) * (dPlus[k] - dMinus[k]);
            if (gap > std::max(tol * tol, floorHere)) {
                bs->node = node;
                *at = t;
                return 0;
            }
        }
        node = last->next;
    }
    return 1;
}

} // namespace

// Returns 1 if the first derivative is continuous, 0 with bs->node set to the first break found,
// and negative values for bad arguments or failure. Mode 0 compares derivatives, mode 1 unit
// tangents with tol an angle, mode -1 the homogeneous coordinates of a rational spline. The scan
// starts at bs->node if that is set, so a caller wanting the whole spline must reset it first.
int ag_q_bs_c1(ag_spline* bs, double tol, int mode)
{
    if (tol < 0.0)
        return -2;
    if (mode < -1 || mode > 1)
        return -3;
    if (!bs || !bs->node0 || !bs->noden)
        return -1;
    if (ag_n_sp_in_bs(bs) <= 1)
        return 1;
    ag_cnode* const saved = bs->node;
    ag_cnode* start = bs->node0;
    if (saved) {
        if (!saved->t || *saved->t < *bs->node0->t || *saved->t >= *bs->noden->t)
            return -1;
        start = saved;
    }
    bool unit = false;
    double floorValue = 0.0;
    if (mode == 1) {
        if (tol >= M_PI / 2.0)
            return -2;
        const double s = std::sin(tol);
        // The quotient equals tan(tol / 2) and bounds the length of the difference of the unit
        // tangents: 0.2 becomes about 0.1003. For a tiny angle 1 - cos(tol) rounds to 0, and the
        // angle itself is kept.
        if (s > 0.0 && (1.0 - std::cos(tol)) / s != 0.0)
            tol = (1.0 - std::cos(tol)) / s;
        unit = true;
        floorValue = AG_tol_machsqrt;
    }
    double at = 0.0;
    int answer;
    if (mode == -1 && bs->rat != 0) {
        ag_spline* hom = ag_bs_copy(bs, nullptr, nullptr);
        if (!hom)
            return -1;
        ag_bs_to_hom(hom);
        // Numerator and weight are tested together as one polynomial spline of dimension dim + 1.
        // This is stricter than testing the curve, but it is what differentiating X and W
        // separately requires.
        ag_spline* poly = arithCoordinates(hom, 0, bs->dim + 1);
        ag_db_bs(&hom);
        if (!poly)
            return -1;
        ag_cnode* polyStart = poly->node0;
        while (polyStart->next && polyStart->next != poly->noden && *polyStart->next->t <= *start->t)
            polyStart = polyStart->next;
        answer = arithC1Scan(poly, start == bs->node0 ? poly->node0 : polyStart, tol, false, 0.0, &at);
        ag_db_bs(&poly);
        if (answer == 0) {
            ag_cnode* node = bs->node0;
            // The break was found on the temporary spline, whose nodes are gone, so it is looked
            // up here by its knot value.
            while (node != bs->noden && *node->t != at)
                node = node->next;
            bs->node = node;
        }
    } else {
        answer = arithC1Scan(bs, start, tol, unit, floorValue, &at);
    }
    if (answer == 1)
        bs->node = saved;
    return answer;
}

namespace {

// The derivative of a spline read as polynomial in its first len coordinates (a homogeneous
// spline's X' and W' for len dim + 1): degree m - 1, a knot of multiplicity m (continuous first
// derivative) lowered to m - 1.
ag_spline* arithPolyDer(const ag_spline* bs, int len)
{
    const int m = bs->m;
    // Of the leading knots m - 1 stand before node0 and carry no control point, so knots are
    // gathered from there while points are counted from node0.
    const ag_cnode* left = bs->node0;
    for (int i = 1; i < m && left->prev; ++i)
        left = left->prev;
    int count = 0;
    for (const ag_cnode* p = left; p; p = p->next)
        ++count;
    int points = 0;
    for (const ag_cnode* p = bs->node0; p && p->Pw; p = p->next)
        ++points;
    if (m < 2 || points < 2)
        return nullptr;
    agWorkVector<0> u(count);
    agWorkVector<0> Q(points * len);
    agWorkArray<char, 256> keep(points + count);
    if (!u.data() || !Q.data() || !keep.data())
        return nullptr;
    int k = 0;
    for (const ag_cnode* p = left; p; p = p->next)
        u.data()[k++] = *p->t;
    // u.data()[j] is the standard knot j + 1 of the spline, the derivative's standard knot j.
    const ag_cnode* p = bs->node0;
    for (int i = 0; i + 1 < points; ++i, p = p->next) {
        // Derivative point i is m (P[i+1] - P[i]) / (u[i+m] - u[i]). For degree 2 on knots 0, 0,
        // 1, 1 the first is 2 (P1 - P0). A span of zero length gives a zero point instead of a
        // division by zero.
        const double span = u.data()[i + m] - u.data()[i];
        for (int c = 0; c < len; ++c)
            Q.data()[i * len + c] = span != 0.0 ? m * (p->next->Pw[c] - p->Pw[c]) / span : 0.0;
    }
    const int qCount = points - 1;
    char* const keepQ = keep.data();
    char* const keepKnot = keep.data() + points;
    std::fill(keepQ, keepQ + qCount, 1);
    std::fill(keepKnot, keepKnot + count, 1);
    // Interior runs of m equal derivative knots: drop the run's first knot and the point after it.
    int lowered = 0;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    for (int s = 1; s < count - 1;) {
        int e = s;
        while (e + 1 < count && u.data()[e + 1] == u.data()[s])
            ++e;
        // A continuous derivative has equal points on both sides of such a run, so one can go.
        // Degree 2 with knots 0, 0, 1, 1, 2, 2 has derivative points Q0 to Q3 with Q1 = Q2;
        // dropping Q2 and one knot 1 leaves three points on knots 0, 1, 2. The caller must have
        // excluded real breaks, or a jump would be lost.
        if (e - s + 1 >= m && u.data()[s] > t0 && u.data()[s] < t1 && s < qCount) {
            keepKnot[s] = 0;
            keepQ[s] = 0;
            ++lowered;
        }
        s = e + 1;
    }
    agWorkVector<0> knots(count);
    agWorkVector<0> P(qCount * len);
    if (!knots.data() || !P.data())
        return nullptr;
    int nk = 0, np = 0;
    // The derivative's degree is one lower, so it needs one knot less at either end.
    for (int j = 1; j + 1 < count; ++j)
        if (keepKnot[j])
            knots.data()[nk++] = u.data()[j];
    for (int i = 0; i < qCount; ++i)
        if (keepQ[i])
            for (int c = 0; c < len; ++c)
                P.data()[np++] = Q.data()[i * len + c];
    int error = 0;
    return ag_bs_array(m - 1, bs->n - lowered, knots.data(), len, P.data(), len, 0, &error);
}

// A polynomial degree-1 spline's derivative: one span, both points the constant slope.
ag_spline* arithLineDer(const ag_spline* bs, int len)
{
    const ag_cnode* last = bs->node0;
    while (last->next && last->next->Pw)
        last = last->next;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    agWorkVector<8> P(2 * len);
    if (!P.data() || t1 == t0)
        return nullptr;
    // The slope is taken from first to last point over the whole domain, which also holds for
    // several spans because the continuity test has shown their slopes equal. From (0, 0) to (4,
    // 2) over 0 to 2 it is (2, 1).
    for (int c = 0; c < len; ++c)
        P.data()[c] = P.data()[len + c] = (last->Pw[c] - bs->node0->Pw[c]) / (t1 - t0);
    const double knots[2] = {t0, t1};
    int error = 0;
    return ag_bs_array(1, 1, knots, len, P.data(), len, 0, &error);
}

// (X' W - X W') / W^2 of a rational spline as a homogeneous spline with the weights W^2.
ag_spline* arithQuotientDer(ag_spline* bs)
{
    const int dim = bs->dim;
    ag_spline* hom = ag_bs_copy(bs, nullptr, nullptr);
    if (!hom)
        return nullptr;
    ag_bs_to_hom(hom);
    ag_spline* X = arithCoordinates(hom, 0, dim);
    ag_spline* W = arithCoordinates(hom, dim, 1);
    ag_spline* poly = arithCoordinates(hom, 0, dim + 1);
    ag_db_bs(&hom);
    ag_spline* D = poly ? (bs->m >= 2 ? arithPolyDer(poly, dim + 1) : arithLineDer(poly, dim + 1)) : nullptr;
    ag_spline* Xd = D ? arithCoordinates(D, 0, dim) : nullptr;
    ag_spline* Wd = D ? arithCoordinates(D, dim, 1) : nullptr;
    ag_spline* A = X && W && Xd && Wd ? ag_bs_times_bs(W, Xd) : nullptr;
    ag_spline* B = A ? ag_bs_times_bs(Wd, X) : nullptr;
    ag_spline* N = B ? ag_bs_minus_bs(A, B) : nullptr;
    ag_spline* W2 = N ? ag_bs_times_bs(W, W) : nullptr;
    ag_spline* result = nullptr;
    // For m of 2 or more the numerator has degree 2m - 1 and W squared 2m. Both are brought to one
    // degree and one knot layout, because the loop below pairs numerator point and weight node by
    // node.
    if (W2 && N && ag_set_deg_bs(N->m < W2->m ? N : W2, std::max(N->m, W2->m)) == 0) {
        ag_bs_kn_refine_eps(N, W2, AG_tol_knot);
        ag_bs_knmlt_compat_eps(N, W2, AG_tol_knot);
        if ((result = ag_bld_bskn(N, dim, nullptr, nullptr, AG_CTYPE_GENERAL, -1, AG_FORM_OPEN, 0.0))) {
            const ag_cnode *n = N->node0, *w = W2->node0;
            ag_cnode* r = result->node0;
            for (; n && w && r && n->Pw && w->Pw && r->Pw; n = n->next, w = w->next, r = r->next) {
                ag_V_copy(n->Pw, r->Pw, dim);
                r->Pw[dim] = w->Pw[0];
            }
            arithFinish(result);
        }
    }
    for (ag_spline** s : {&X, &W, &poly, &D, &Xd, &Wd, &A, &B, &N, &W2})
        ag_db_bs(s);
    return result;
}

} // namespace

// Returns the derivative as a new spline, or as a list linked through next, in parameter order, if
// the first derivative jumps. The caller owns every piece. Null means failure, with partial
// results freed. The current node of bs is not preserved.
ag_spline* ag_bs_der(ag_spline* bs)
{
    if (!bs || !bs->node0 || !bs->noden || bs->node0 == bs->noden)
        return nullptr;
    if (bs->n > 1) {
        // The test scans from the current node, so it is set to the start to cover the whole
        // domain. Mode -1 is used because the routines below differentiate homogeneous
        // coordinates.
        bs->node = bs->node0;
        const int c1 = ag_q_bs_c1(bs, 0.0, -1);
        if (c1 < 0)
            return nullptr;
        if (c1 == 0) {
            const double at = *bs->node->t;
            ag_spline* copy = ag_bs_copy(bs, nullptr, nullptr);
            if (!copy)
                return nullptr;
            copy->form = ag_q_bsp(reinterpret_cast<ag_ob*>(copy), AG_tol_knot, AG_tol_dist) == 2 ? 2 : 0;
            // The division returns the part before the break and leaves the rest in copy. The
            // recursion on copy handles later breaks, so rightDer may itself be a list, and the
            // failure path walks it to free it.
            ag_spline* left = ag_bs_div(copy, at);
            ag_spline* leftDer = nullptr;
            ag_spline* rightDer = nullptr;
            if (left && left != copy) {
                left->form = ag_q_bsp(reinterpret_cast<ag_ob*>(left), AG_tol_knot, AG_tol_dist) == 2 ? 2 : 0;
                leftDer = ag_bs_der(left);
                rightDer = leftDer ? ag_bs_der(copy) : nullptr;
            }
            if (left != copy)
                ag_db_bs(&left);
            ag_db_bs(&copy);
            if (!leftDer || !rightDer) {
                ag_db_bs(&leftDer);
                while (rightDer) {
                    ag_spline* next = rightDer->next;
                    ag_db_bs(&rightDer);
                    rightDer = next;
                }
                return nullptr;
            }
            leftDer->next = rightDer;
            rightDer->prev = leftDer;
            return leftDer;
        }
    }
    ag_spline* result = nullptr;
    if (bs->rat != 0) {
        result = arithQuotientDer(bs);
    } else if (bs->m == 1) {
        result = arithLineDer(bs, bs->dim);
        if (result)
            arithFinish(result);
    } else {
        result = arithPolyDer(bs, bs->dim);
        if (result)
            arithFinish(result);
    }
    return result;
}
