// Iso-curves of power-basis patches, the four edges of a surface's domain (straight lines in the
// (u, v) plane and curves in space), and de Boor on flat rows of control points.

#include "agSurfaceAlgebra.h"

#include "agBox.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agSrfPrc.h"
#include "agSurfaceAnalytic.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// The power-basis curve of a patch at a fixed x in one direction (uFixed: u = x, a curve along v).
ag_spline* srfIsoPow(double x, ag_surface* srf, ag_spline* target, bool uFixed)
{
    if (!srf || !srf->node0 || !srf->noden || srf->dim < 1 || !std::isfinite(x))
        return nullptr;
    const ag_snode* n0 = srf->node0;
    const ag_snode* nn = srf->noden;
    if (!n0->u || !n0->v || !nn->u || !nn->v)
        return nullptr;
    // The a values bound the fixed direction and the b values the running one; b0 and b1 become
    // the end knots of the curve.
    const double a0 = uFixed ? *n0->u : *n0->v, a1 = uFixed ? *nn->u : *nn->v;
    const double b0 = uFixed ? *n0->v : *n0->u, b1 = uFixed ? *nn->v : *nn->u;
    const int ctype = srf->stype == AG_POWER01 ? AG_POWER01 : AG_POWER;
    if (ag_q_srf_prc(srf)) {
        // The record's iso-curve in the surface's own parameters.
        if (ctype == AG_POWER01)
            x = std::clamp((1.0 - x) * a0 + x * a1, std::min(a0, a1), std::max(a0, a1));
        // The direction code is 0 for fixed u and 1 for fixed v, as in ag_bs_srf_u_v. The type is
        // then overwritten so that the curve reports the same power form as the patch.
        ag_spline* bs = ag_srf_prc_bs(srf, target, uFixed ? 0 : 1, x);
        if (bs)
            bs->ctype = ctype;
        return bs;
    }
    // The coefficients belong to the unit span, so a parameter of the surface is normalised first;
    // an AG_POWER01 patch receives x in that form already.
    if (ctype == AG_POWER) {
        if (!(a1 != a0))
            return nullptr;
        x = (x - a0) / (a1 - a0);
    }
    const int mAlong = uFixed ? srf->mv : srf->mu;
    const int mAcross = uFixed ? srf->mu : srf->mv;
    const int ratAlong = uFixed ? srf->ratv : srf->ratu;
    const int ratAcross = uFixed ? srf->ratu : srf->ratv;
    const int dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    // The coefficients are homogeneous: a curve rational along itself keeps the weight (as the
    // power form of a rational span does, rat -1).
    const int crat = ratAlong != 0 ? -1 : 0;
    const int clen = dim + (crat != 0 ? 1 : 0);
    // Every coefficient is checked before a target is touched or a curve allocated, which lets
    // horner below follow the links without tests and leaves the target unchanged when the patch
    // is incomplete.
    for (int j = 0; j <= mAlong; ++j) {
        const ag_snode* p = ag_srf_step(srf->node0, uFixed ? 0 : j, uFixed ? j : 0);
        for (int i = 0; i <= mAcross; ++i, p = p ? (uFixed ? p->unext : p->vnext) : nullptr)
            if (!p || !p->Pw)
                return nullptr;
    }
    ag_spline* bs = target;
    // A supplied target is reused only if its degree, dimension, single span and point length all
    // match; nothing is resized.
    if (bs && (bs->m != mAlong || bs->dim != dim || bs->n != 1 || ag_bs_point_len(bs) != clen || !bs->node0))
        return nullptr;
    if (!bs && !(bs = ag_Bez_get(mAlong, crat, ctype, dim)))
        return nullptr;
    bs->ctype = ctype;
    bs->rat = crat;
    agWorkVector<8> value(len);
    agWorkVector<8> weightRow(len);
    if (!value.data() || !weightRow.data()) {
        // Only a curve obtained here is given back; a target stays the caller's.
        if (!target)
            ag_Bez_ret(&bs);
        return nullptr;
    }
    // Evaluates one line of coefficients across the patch at x, weight included. Coefficients 1,
    // 2, 3 at x = 2 run 3, 3 * 2 + 2 = 8, 8 * 2 + 1 = 17.
    auto horner = [&](int j, double* out) {
        // The coefficients of line j across, from the highest degree down.
        const ag_snode* top = ag_srf_step(srf->node0, uFixed ? mAcross : j, uFixed ? j : mAcross);
        ag_V_copy(top->Pw, out, len);
        const ag_snode* p = uFixed ? top->uprev : top->vprev;
        for (int i = mAcross - 1; i >= 0; --i, p = uFixed ? p->uprev : p->vprev)
            for (int k = 0; k < len; ++k)
                out[k] = out[k] * x + p->Pw[k];
    };
    const bool divide = ratAcross != 0 && ratAlong == 0;
    if (divide)
        horner(0, weightRow.data());
    const double w = divide ? weightRow.data()[dim] : 1.0;
    ag_cnode* c = bs->node0;
    for (int j = 0; j <= mAlong; ++j, c = c->next) {
        horner(j, value.data());
        if (divide) {
            ag_V_aA(w != 0.0 ? 1.0 / w : 1.0, value.data(), c->Pw, dim);
        } else {
            ag_V_copy(value.data(), c->Pw, clen);
        }
    }
    *bs->node0->t = b0;
    *bs->noden->t = b1;
    bs->node = bs->node0;
    // A reused target may carry a box of its former points, which no longer applies.
    if (bs->box)
        ag_box_invalidate(bs->box);
    return bs;
}

// The edge's row of control points taken directly (the surface's end knots across the edge have
// full multiplicity): a new spline with the row's knots, reversed for edges 2 and 3.
ag_spline* srfIsoEdgeRow(ag_surface* srf, int edge)
{
    // Edges 0 and 2 run along u, edges 1 and 3 along v. Edges 2 and 3 are walked backwards so that
    // the four edges follow one another around the domain.
    const bool alongU = edge == 0 || edge == 2;
    const bool reversed = edge >= 2;
    const int m = alongU ? srf->mu : srf->mv;
    const int n = alongU ? srf->nu : srf->nv;
    const int mAcross = alongU ? srf->mv : srf->mu;
    const int rflag = alongU ? srf->ratu : srf->ratv;
    const int form = alongU ? srf->formu : srf->formv;
    const int dim = srf->dim;
    const int srcLen = ag_srf_point_len(srf);
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    // The curve is rational only if the surface is rational along the edge; it then keeps the
    // surface's storage form, -1 for homogeneous points and 1 otherwise.
    const int rat = rflag == 0 ? 0 : (homogeneous ? -1 : 1);
    const int clen = dim + (rat != 0 ? 1 : 0);
    // The first node of the line holding the edge: node0's row (column), or the last row (column)
    // of control points, mAcross - 1 beyond noden's.
    ag_snode* line = srf->node0;
    if (edge == 2)
        line = ag_srf_step(srf->node0, 0, srf->nv + mAcross - 1);
    else if (edge == 1)
        line = ag_srf_step(srf->node0, srf->nu + mAcross - 1, 0);
    if (!line)
        return nullptr;
    // Knots of the line's 2m + n - 1 nodes (from m - 1 before node0's column), points of its n + m.
    const int nodes = 2 * m + n - 1;
    // For degree 3 and 2 spans this makes 7 knots and 5 points; the points begin at the third
    // node, index m - 1 = 2.
    agWorkArray<const double*, 140> knots(nodes);
    agWorkArray<const double*, 140> points(n + m);
    if (!knots.data() || !points.data())
        return nullptr;
    ag_snode* p = ag_srf_step(line, alongU ? 1 - m : 0, alongU ? 0 : 1 - m);
    for (int i = 0; i < nodes; ++i, p = p ? (alongU ? p->unext : p->vnext) : nullptr) {
        // The whole row is verified before the spline is built, so an incomplete net needs no
        // cleanup.
        if (!p || !(alongU ? p->u : p->v))
            return nullptr;
        knots[i] = alongU ? p->u : p->v;
        if (i >= m - 1) {
            if (!p->Pw)
                return nullptr;
            points[i - (m - 1)] = p->Pw;
        }
    }
    ag_spline* bs = ag_bld_bs(dim, nullptr, nullptr, 0, m, n, rat, form == 0 ? AG_FORM_INVALID : form);
    if (!bs)
        return nullptr;
    // The domain ends, at indices 2 and 4 in a cubic with 2 spans. Reversal mirrors each knot as
    // lo + hi - t: in a domain from 0 to 5 a knot at 2 moves to 3, and the sequence still
    // increases.
    const double lo = *knots[m - 1], hi = *knots[m - 1 + n];
    // Walk the new chain from its first node; one new double per distinct source pointer.
    ag_cnode* first = bs->node0;
    for (int i = 1; i < m; ++i)
        first = first->prev;
    // Nodes of a multiple knot share one double. Comparing source pointers rather than values
    // carries that sharing over to the new chain.
    const double* lastSource = nullptr;
    double* lastKnot = nullptr;
    ag_cnode* c = first;
    for (int i = 0; i < nodes; ++i, c = c->next) {
        const double* src = knots[reversed ? nodes - 1 - i : i];
        if (src != lastSource) {
            if (!(lastKnot = ag_al_dbl(1))) {
                ag_db_bs(&bs);
                return nullptr;
            }
            *lastKnot = reversed ? lo + hi - *src : *src;
            lastSource = src;
        }
        c->t = lastKnot;
        if (i >= m - 1) {
            // The points are reversed together with the knots: with 5 points, k = 0 takes point 4.
            const int k = i - (m - 1);
            const double* Pw = points[reversed ? n + m - 1 - k : k];
            ag_V_copy(Pw, c->Pw, std::min(clen, srcLen));
            // The points of a homogeneous surface still carry a weight although the curve has
            // none, so the coordinates are divided by it here.
            if (rat == 0 && homogeneous && srcLen > dim && Pw[dim] != 0.0)
                ag_V_aA(1.0 / Pw[dim], c->Pw, c->Pw, dim);
        }
    }
    bs->node = bs->node0;
    return bs;
}

// Takes ownership of bs: it ends up in the returned curve or is released when the curve cannot be
// built. A null spline passes through as a null curve.
ag_curve* srfIsoCurveOf(ag_spline* bs, int dim)
{
    if (!bs)
        return nullptr;
    ag_curve* crv = ag_bld_crv(dim);
    if (!crv) {
        ag_db_bs(&bs);
        return nullptr;
    }
    crv->nbs = 1;
    crv->bs0 = crv->bs = bs;
    return crv;
}

} // namespace

ag_spline* ag_bs_pow_u(double u, ag_surface* srf, ag_spline* target) { return srfIsoPow(u, srf, target, true); }
ag_spline* ag_bs_pow_v(double v, ag_surface* srf, ag_spline* target) { return srfIsoPow(v, srf, target, false); }

// Builds an edge as a straight segment in the (u, v) plane. Edge 0 is v = v0 with u rising, 1 is u
// = u1 with v rising, 2 is v = v1 with u falling and 3 is u = u0 with v falling, so each edge
// starts where the previous one ends.
ag_spline* ag_bs_srf_uv_e(ag_surface* srf, int edge)
{
    double u0, u1, v0, v1;
    if (edge < 0 || edge > 3 || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return nullptr;
    double knots[2];
    double P[4];
    switch (edge) {
    case 0:
        knots[0] = u0, knots[1] = u1;
        P[0] = u0, P[1] = v0, P[2] = u1, P[3] = v0;
        break;
    case 1:
        knots[0] = v0, knots[1] = v1;
        P[0] = u1, P[1] = v0, P[2] = u1, P[3] = v1;
        break;
    case 2:
        // The knots keep their rising order although the points run from u1 to u0, so parameter t
        // corresponds to u = u0 + u1 - t. Edge 3 does the same in v.
        knots[0] = u0, knots[1] = u1;
        P[0] = u1, P[1] = v1, P[2] = u0, P[3] = v1;
        break;
    default:
        knots[0] = v0, knots[1] = v1;
        P[0] = u0, P[1] = v1, P[2] = u0, P[3] = v0;
        break;
    }
    ag_spline* bs = ag_bld_bs(2, nullptr, nullptr, AG_LINE, 1, 1, 0, 0);
    if (!bs)
        return nullptr;
    double* t0 = ag_al_dbl(1);
    double* t1 = t0 ? ag_al_dbl(1) : nullptr;
    // The allocations are chained, so a null box means that at least one of the three failed, and
    // a single test covers them all before anything is attached to the spline.
    ag_mmbox* box = t1 ? ag_bld_mmbox(2) : nullptr;
    if (!box) {
        ag_dal_dbl(&t0, 1);
        ag_dal_dbl(&t1, 1);
        ag_db_bs(&bs);
        return nullptr;
    }
    *t0 = knots[0];
    *t1 = knots[1];
    bs->node0->t = t0;
    bs->noden->t = t1;
    ag_V_copy(P, bs->node0->Pw, 2);
    ag_V_copy(P + 2, bs->noden->Pw, 2);
    // The first join starts the box from one point and the second extends it to the other. Any box
    // the spline already had is released before the new one is attached.
    ag_box_V_join(nullptr, P, box, 2);
    ag_box_V_join(box, P + 2, box, 2);
    ag_db_mmbox(&bs->box, 2);
    bs->box = box;
    bs->node = bs->node0;
    return bs;
}

ag_curve* ag_crv_srf_uv_e(ag_surface* srf, int edge) { return srfIsoCurveOf(ag_bs_srf_uv_e(srf, edge), 2); }

// Returns null for an edge that ag_q_srf_sing reports as singular, since it has no curve in space.
// Otherwise the edge is built with the same direction and parameter range as the segment from
// ag_bs_srf_uv_e.
ag_spline* ag_bs_srf_e(ag_surface* srf, int edge)
{
    double u0, u1, v0, v1;
    if (edge < 0 || edge > 3 || !ag__srf_domain(srf, &u0, &u1, &v0, &v1) || srf->dim < 1 || ag_q_srf_sing(srf, edge))
        return nullptr;
    const int across = (edge == 1 || edge == 3) ? srf->mu : srf->mv;
    ag_spline* bs = nullptr;
    // The outer row of control points is the edge curve itself only when the end knot across the
    // edge has full multiplicity. With a lower multiplicity the curve has to be computed as an
    // iso-curve at the domain limit.
    if (ag_srf_mek_mult(srf, edge) < across) {
        static const int direction[4] = {1, 0, 1, 0};
        const double at[4] = {v0, u1, v1, u0};
        bs = ag_bs_srf_u_v(direction[edge], at[edge], srf, nullptr);
        // An iso-curve runs with rising parameter, so edges 2 and 3 are turned round and then
        // reparametrised from the low end of the domain. srfIsoEdgeRow has already done both for
        // its own result.
        if (bs && edge >= 2) {
            ag_bs_rev_dir(bs);
            ag_bs_re_par(edge == 2 ? u0 : v0, bs);
        }
    } else {
        bs = srfIsoEdgeRow(srf, edge);
    }
    if (!bs)
        return nullptr;
    ag_bs_mek(bs, 0);
    if (bs->m == 1) {
        bs->ctype = AG_LINE;
    } else {
        // A quadratic edge of a recognised cylinder, cone, sphere or torus is a circular arc.
        const int type = bs->m == 2 ? ag_get_srf_type(srf) : 0;
        if (type >= AG_CYLINDER && type <= AG_TORUS)
            bs->ctype = AG_CIRCLE;
        else
            ag_set_type_bs(bs);
    }
    return bs;
}

// With a null surface the spline is null as well, and srfIsoCurveOf returns before the placeholder
// dimension 0 is used.
ag_curve* ag_crv_srf_e(ag_surface* srf, int edge) { return srfIsoCurveOf(ag_bs_srf_e(srf, edge), srf ? srf->dim : 0); }

// Loads n + 1 control points into slots of four doubles, the layout ag_eval_sp_ary reads.
// Backwards filling puts the first point in the last slot: for n = 3 it goes to coef + 12. The
// walk ends early at a missing node or point, leaving the remaining slots as they were, and the
// result does not show it.
int ag_ld_uv_coef(int n, const ag_snode* start, int forwards, int rational, int alongU, double* coef, int dim)
{
    const ag_snode* p = start;
    for (int i = 0; i <= n && p && p->Pw; ++i, p = alongU ? p->unext : p->vnext) {
        double* slot = coef + 4 * (forwards ? i : n - i);
        if (rational) {
            // The stored coordinates are multiplied by the weight because the interpolation must
            // run on homogeneous values: (2, 4) with weight 0.5 is loaded as (1, 2, 0.5).
            const double w = p->Pw[dim];
            for (int k = 0; k < dim; ++k)
                slot[k] = p->Pw[k] * w;
            slot[dim] = w;
        } else {
            ag_V_copy(p->Pw, slot, dim);
        }
    }
    return forwards ? n + 1 : -1;
}

// Works in place on m - k + 1 slots of coef, which are destroyed; the result gathers in slot 0.
// The pointer t must allow negative indices, since the first round reads from t[1 - m].
void ag_eval_sp_ary(double x, int k, const double* t, double* coef, int m, int rational, double* P, int dim)
{
    const int len = dim + (rational ? 1 : 0);
    for (int j = 1; j <= m - k; ++j)
        for (int i = 0; i <= m - k - j; ++i) {
            const double lo = t[i + j - m], hi = t[i + 1];
            // For m = 1, k = 0, knots 2 and 6 and x = 3, a is 0.25, so coefficients 0 and 8 give
            // 2. An empty knot interval takes the upper coefficient whole instead of dividing by
            // zero.
            const double a = hi != lo ? (x - lo) / (hi - lo) : 1.0;
            double* s = coef + 4 * i;
            // Slot i + 1 still holds the value of the previous round because i rises; running the
            // loop downwards would mix rounds.
            const double* s1 = s + 4;
            for (int c = 0; c < len; ++c)
                s[c] = (1.0 - a) * s[c] + a * s1[c];
        }
    // Without P the caller picks up the undivided result from the first slot of coef.
    if (!P)
        return;
    if (rational) {
        const double w = coef[dim];
        // The weight is stored after the coordinates, so P needs dim + 1 doubles in the rational
        // case.
        P[dim] = w;
        ag_V_aA(w != 0.0 ? 1.0 / w : 1.0, coef, P, dim);
    } else {
        ag_V_copy(coef, P, dim);
    }
}
