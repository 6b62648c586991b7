// Parameter-space curves mapped through surfaces, and the conic fit of plane curves.

#include "agCrvFitUv.h"

#include "Intersection/agPlnIter.h"
#include "Projection/agD2.h"
#include "Projection/agDirExt.h"
#include "agConic.h"
#include "agConicShoulder.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest (u, v) B-spline dimension the mapping reads (the stream's limit).
constexpr int kFitUvMaxDim = 16;

// The (u, v) of the span at t, with its derivative when duv is not null; false when the
// evaluation fails.
bool fitUvAt(ag_spline* span, double t, double* uv, double* duv)
{
    // The evaluator writes every coordinate of the span, not just u and v, so the span's dimension
    // must not exceed kFitUvMaxDim. The zeroed buffers keep uv and duv defined if it writes
    // nothing.
    double P[kFitUvMaxDim] = {}, D[kFitUvMaxDim] = {};
    const int r = duv ? ag_eval_bs_1(t, span, P, D) : ag_eval_bs_0(t, span, P);
    uv[0] = P[0];
    uv[1] = P[1];
    if (duv) {
        duv[0] = D[0];
        duv[1] = D[1];
    }
    return r >= 0;
}

// u' Su + v' Sv, made unit when longer than AG_tol_dist.
void fitUvTangent(const double* duv, const double* Su, const double* Sv, double* T)
{
    // Chain rule along the (u, v) curve: duv (2, 0) with Su (3, 0, 0) gives (6, 0, 0), then (1, 0,
    // 0). A shorter vector stays unscaled, so nothing is divided by a length near zero.
    ag_V_aApbB(duv[0], Su, duv[1], Sv, T, 3);
    const double len = ag_v_len(T, 3);
    if (len > AG_tol_dist)
        ag_V_aA(1.0 / len, T, T, 3);
}

// The curve of the conic fit: a B-spline read through ag_eval_bs_0_t in dim coordinates.
struct FitConicCurve {
    ag_spline* bs;
    int dim;
};

void fitConicEval(double t, void* data, double* point, double* tangent)
{
    const FitConicCurve* c = static_cast<const FitConicCurve*>(data);
    double P[kFitUvMaxDim] = {}, T[kFitUvMaxDim] = {};
    // Evaluated into full-size buffers because the B-spline may have more coordinates than the fit
    // uses; only the first dim reach the caller, whose arrays hold two or three.
    ag_eval_bs_0_t(t, c->bs, P, tangent ? T : nullptr);
    ag_V_copy(P, point, c->dim);
    if (tangent)
        ag_V_copy(T, tangent, c->dim);
}

// Point and unit tangent at t along the fit; false when the tangent has no length.
bool fitConicEnd(const ag_pcrv* pc, double t, int dim, double* P, double* T)
{
    double D[3] = {0.0, 0.0, 0.0};
    pc->fn(t, pc->data, P, D);
    // With tb < ta the fit runs against the parameter, so the derivative is turned to point from
    // ta towards tb.
    if (pc->reversed)
        ag_V_neg(D, D, dim);
    return ag_V_unit_eps(D, T, dim, 0.0) != 0;
}

// The middle control point and weight of a child conic: through its shoulder point for a conic
// (type 2), else its middle point with weight 1. False when the shoulder construction reported an
// error (the middle point with weight 1 is written then).
bool fitConicMiddleControl(const double* normal, const ag_fit_arc* arc, double* Q, double* w)
{
    const int dim = normal ? 3 : 2;
    // On a reported error Q and w still receive usable values, so the caller can finish writing
    // its nodes and then report the failure.
    if (arc->type == 2) {
        int status = 0;
        if (normal)
            ag_set_Pw1_sh3d(arc->P0, arc->T0, arc->Pm, arc->P1, arc->T1, normal, Q, w, &status);
        else
            ag_set_Pw1_sh2d(arc->P0, arc->T0, arc->Pm, arc->P1, arc->T1, Q, w, &status);
        if (status == 0)
            return true;
        ag_V_copy(arc->Pm, Q, dim);
        *w = 1.0;
        return false;
    }
    ag_V_copy(arc->Pm, Q, dim);
    *w = 1.0;
    return true;
}

void fitConicSetPw(double* Pw, const double* P, double w, int dim)
{
    // Coordinates are stored as they are, not multiplied by the weight: the point (3, 4) with
    // weight 0.5 becomes (3, 4, 0.5).
    ag_V_copy(P, Pw, dim);
    Pw[dim] = w;
}

// Inserts after `after` a node with a new point of dim coordinates and weight w on knot (a new
// knot when knot is null); null when allocation fails (nothing changed).
ag_cnode* fitConicInsertNode(ag_cnode* after, const double* P, double w, int dim, double* knot, double value)
{
    double* Pw = ag_al_dbl(dim + 1);
    // A given knot is shared, not copied: the new node then points at the same double as its
    // neighbour, which is how a multiple knot is represented. On failure only what was allocated
    // here is freed, never the shared knot.
    double* t = knot ? knot : ag_al_dbl(1);
    ag_cnode* node = Pw && t ? ag_bld_cnd(after->next, after, Pw, t) : nullptr;
    if (!node) {
        ag_dal_dbl(&Pw, dim + 1);
        if (!knot)
            ag_dal_dbl(&t, 1);
        return nullptr;
    }
    fitConicSetPw(Pw, P, w, dim);
    *t = value;
    return node;
}

// The extreme points of bs along the direction (axis k) made knots; false when the search failed.
bool fitUvSplitAtExtremes(ag_spline* bs, int axis)
{
    // The direction has one entry for each possible coordinate, so it fits any accepted dimension
    // of bs.
    double d[kFitUvMaxDim] = {};
    d[axis] = 1.0;
    ag_bs_pt* ring = nullptr;
    int status = 0;
    ag_ext_dir_bs(d, bs, &ring, &status);
    if (status != 0) {
        ag_db_bs_pt(&ring);
        return false;
    }
    if (ring) {
        ag_bs_pt* p = ring;
        do {
            // Extremes already at a knot are left out, as adding one there would only raise that
            // knot's multiplicity. The ring is circular, so the walk stops on returning to its
            // first point.
            if (!ag_q_bs_at_knot(p->t, bs))
                ag_bs_add_knot(p->t, 1, bs, AG_tol_knot);
            p = p->next;
        } while (p && p != ring);
    }
    ag_db_bs_pt(&ring);
    return true;
}

} // namespace

void ag_fit_uv_eval(double t, void* data, double* point, double* tangent)
{
    const ag_fit_uv_data* d = static_cast<const ag_fit_uv_data*>(data);
    double uv[2], duv[2];
    fitUvAt(d->span, t, uv, tangent ? duv : nullptr);
    const ag_surface* s = d->srf;
    // Only open directions are clamped: on an open u range 0 to 1, a u of 1.0001 is evaluated at
    // 1. In a closed direction a value beyond the range passes through unchanged.
    if (s->node0 && s->noden && s->node0->u && s->noden->u && s->node0->v && s->noden->v) {
        if (s->formu == AG_FORM_OPEN)
            uv[0] = std::clamp(uv[0], *s->node0->u, *s->noden->u);
        if (s->formv == AG_FORM_OPEN)
            uv[1] = std::clamp(uv[1], *s->node0->v, *s->noden->v);
    }
    if (!tangent) {
        ag_eval_srf_0(uv[0], uv[1], d->srf, point);
        return;
    }
    double Su[3] = {0.0, 0.0, 0.0}, Sv[3] = {0.0, 0.0, 0.0};
    ag_eval_srf_1(uv[0], uv[1], d->srf, point, Su, Sv);
    fitUvTangent(duv, Su, Sv, tangent);
}

void ag_fit_uv_eval_off(double t, void* data, double* point, double* tangent)
{
    const ag_fit_uv_data* d = static_cast<const ag_fit_uv_data*>(data);
    double uv[2], duv[2];
    fitUvAt(d->span, t, uv, tangent ? duv : nullptr);
    double S[3] = {0.0, 0.0, 0.0}, N[3] = {0.0, 0.0, 0.0};
    ag_eval_srf_0_n(uv[0], uv[1], d->srf, S, N);
    // Point of the offset surface: the surface point moved by offset along its normal.
    ag_V_ApbB(S, d->offset, N, point, 3);
    if (!tangent)
        return;
    ag_spts2 partials;
    ag_spts1 offset;
    ag_spoint* g = ag_init_spts2(&partials);
    ag_spoint* o = ag_init_spts1(&offset);
    // Zeroed beforehand, so if the surface evaluation fails the tangent comes out as the zero
    // vector instead of reading unset partials.
    ag_V_zero(offset.Pu, 3);
    ag_V_zero(offset.Pv, 3);
    int err = 0;
    // The partials of an offset surface contain derivatives of the normal, so second derivatives
    // of the surface are needed to get first derivatives of the offset.
    if (ag_eval_srf(uv[0], uv[1], 2, 2, d->srf, g) >= 0)
        ag_D2_off(g, d->offset, 0, o, 1, 1, &err);
    fitUvTangent(duv, offset.Pu, offset.Pv, tangent);
}

// Finds where the curve crosses the perpendicular bisector plane of the chord P0 P1, fills Pm and
// Tm there and classes the arc: 0 general, 1 straight within tol, 2 fit for a conic through Pm.
// Two parameters must be kept apart: *tm belongs to the source curve, while *arc->tm is the knot
// of the fit, halfway between *t0 and *t1. P0, P1, unit T0, T1 and both end knots must be set
// beforehand.
int ag_conic_mid(const double* normal, const ag_pcrv* pc, double ta, double tb, double tol, ag_fit_arc* arc,
                 double* tm, int* error)
{
    int local = 0;
    int& err = error ? *error : local;
    err = 0;
    const int dim = normal ? 3 : 2;
    double c[3] = {0.0, 0.0, 0.0}, u[3] = {0.0, 0.0, 0.0}, mid[3] = {0.0, 0.0, 0.0};
    ag_V_AmB(arc->P1, arc->P0, c, dim);
    const double len = ag_v_len(c, dim);
    // Without a chord there is no bisector plane; the negated comparison also rejects a length
    // that is not a number.
    if (!(len >= AG_tol_dist)) {
        err = 1;
        return 0;
    }
    ag_V_aA(1.0 / len, c, u, dim);
    ag_V_mid(arc->P0, arc->P1, mid, dim);
    double T[3] = {0.0, 0.0, 0.0};
    if (!ag_pcrv_x_pln(pc, ta, tb, mid, u, dim, tm, arc->Pm, T)) {
        err = 2;
        return 0;
    }
    if (!ag_V_unit_eps(T, arc->Tm, dim, 0.0))
        ag_V_copy(T, arc->Tm, dim);
    *arc->tm = 0.5 * (*arc->t0 + *arc->t1);
    // w: the chord's perpendicular in the plane of the curve.
    double w[3] = {0.0, 0.0, 0.0};
    // In the plane this is the chord direction turned a quarter turn counterclockwise: u (1, 0)
    // gives w (0, 1).
    if (normal) {
        ag_V_AxB(normal, u, w);
    } else {
        w[0] = -u[1];
        w[1] = u[0];
    }
    arc->type = 0;
    const double c0 = ag_v_dot(w, arc->T0, dim), c1 = ag_v_dot(w, arc->T1, dim);
    const double D0 = 1.0 - c0 * c0, D1 = 1.0 - c1 * c1;
    // D0 and D1 vanish when an end tangent is parallel to w, so its line never meets the bisector.
    // The arc then stays type 0, with Pm and Tm valid.
    if (std::fabs(D0) <= AG_tol_machsqrt || std::fabs(D1) <= AG_tol_machsqrt)
        return 1;
    double q0[3] = {0.0, 0.0, 0.0}, q1[3] = {0.0, 0.0, 0.0}, qm[3] = {0.0, 0.0, 0.0};
    ag_V_AmB(mid, arc->P0, q0, dim);
    ag_V_AmB(mid, arc->P1, q1, dim);
    ag_V_AmB(arc->Pm, mid, qm, dim);
    // Signed heights over the chord's midpoint at which the end tangent lines meet the bisector.
    // For P0 (0, 0), P1 (2, 0) and T0 (0.6, 0.8): c0 = 0.8, D0 = 0.36, q0 = (1, 0), so x0 = 0.8 *
    // 0.6 / 0.36 = 1.33, the height of that line at x = 1.
    const double x0 = (c0 * ag_v_dot(q0, arc->T0, dim) - ag_v_dot(q0, w, dim)) / D0;
    const double x1 = (c1 * ag_v_dot(q1, arc->T1, dim) - ag_v_dot(q1, w, dim)) / D1;
    const double N = ag_v_dot(qm, w, dim);
    const double S = AG_tol_dist;
    // N is the height of the curve's own point. A conic needs both tangent heights on one side of
    // the chord and N strictly between the chord and the nearer of them: with x0 = x1 = 1.33, N =
    // 0.5 gives type 2 and N = 1.4 stays type 0. The margins in S keep the shoulder construction
    // away from degenerate positions.
    if (std::fabs(x0) < tol && std::fabs(x1) < tol && std::fabs(N) < tol)
        arc->type = 1;
    else if ((x0 > 10.0 * S && x1 > 10.0 * S && S < N && N < std::fmin(x0, x1) - S) ||
             (x0 < -10.0 * S && x1 < -10.0 * S && std::fmax(x0, x1) + S < N && N < -S))
        arc->type = 2;
    return 1;
}

// Works in place on the arc that begins at bs->node: that node is its start, the next its middle
// control point and the one after its end, so the caller must set bs->node first. a, tm and b are
// parameters of the source curve; the knots come from arc.
void ag_conic_refine(const double* normal, const ag_pcrv* pc, double a, double b, double tol, double tm,
                     ag_fit_arc* arc, ag_spline* bs, int* error)
{
    int local = 0;
    int& err = error ? *error : local;
    if (!bs || !bs->node || !bs->node->next || !bs->node->next->next) {
        err = 4;
        return;
    }
    // Halving has reached the knot tolerance, so the arc is accepted as it stands; this also
    // bounds the recursion.
    if (std::fabs(tm - a) < AG_tol_knot || std::fabs(tm - b) < AG_tol_knot)
        return;
    const int dim = normal ? 3 : 2;
    double PmL[3], TmL[3], PmR[3], TmR[3];
    double kmL = 0.0, kmR = 0.0;
    // The halves point into the parent's Pm, Tm and tm instead of copying them, and only their own
    // middles use local storage. With parent knots 0, 3, 5, ag_conic_mid sets kmL to 1.5 and kmR
    // to 4.
    ag_fit_arc left{0, arc->P0, PmL, arc->Pm, arc->T0, TmL, arc->Tm, arc->t0, &kmL, arc->tm};
    ag_fit_arc right{0, arc->Pm, PmR, arc->P1, arc->Tm, TmR, arc->T1, arc->tm, &kmR, arc->t1};
    double tml = 0.0, tmr = 0.0;
    int e = 0;
    if (!ag_conic_mid(normal, pc, a, tm, tol, &left, &tml, &e) || !ag_conic_mid(normal, pc, tm, b, tol, &right, &tmr, &e)) {
        err = 1;
        return;
    }
    ag_cnode* start = bs->node;
    ag_cnode* inner = start->next;
    if (arc->type == 1 && left.type == 1 && right.type == 1) {
        // The straight quadratic with one inner knot.
        double Q[3];
        // Four control points replace three: P0, a point on the start tangent, one on the end
        // tangent, P1. With knots 0, 2, 4 the inner two are P0 + 1 * T0 and P1 - 1 * T1. The new
        // node goes in before inner, which is overwritten with the second of them.
        ag_V_ApbB(arc->P0, kmL - *arc->t0, arc->T0, Q, dim);
        if (!fitConicInsertNode(start, Q, 1.0, dim, nullptr, *arc->tm)) {
            err = 1;
            return;
        }
        ag_V_AmbB(arc->P1, *arc->t1 - kmR, arc->T1, Q, dim);
        fitConicSetPw(inner->Pw, Q, 1.0, dim);
        bs->n += 1;
        return;
    }
    bool split = true, failed = false;
    // A conic arc is kept if the spline passes within tol of the curve at the middle of each half,
    // measured in the plane through that point across its tangent. Every other type is split
    // without this test.
    if (arc->type == 2) {
        split = false;
        const ag_fit_arc* children[2] = {&left, &right};
        for (int k = 0; k < 2 && !split; ++k) {
            double t = *children[k]->tm, X[3];
            if (ag_x_esp_pln_it(bs, &t, children[k]->Pm, children[k]->Tm, X, 0.01 * AG_tol_dist) >= 1)
                split = !ag_q_dist(X, children[k]->Pm, tol, dim);
            else
                failed = true;
        }
    }
    if (split) {
        double QL[3], QR[3], wL = 1.0, wR = 1.0;
        if (!fitConicMiddleControl(normal, &left, QL, &wL))
            failed = true;
        if (!fitConicMiddleControl(normal, &right, QR, &wR))
            failed = true;
        // The node for Pm goes in first and the left control point before it, giving start, left
        // control, Pm, right control, end. Both new nodes share one knot, so the knot is double
        // and each half is a conic of its own. inner is rewritten only once both insertions have
        // succeeded, so undoing mnode restores the spline.
        ag_cnode* mnode = fitConicInsertNode(start, arc->Pm, 1.0, dim, nullptr, *arc->tm);
        ag_cnode* lnode = mnode ? fitConicInsertNode(start, QL, wL, dim, mnode->t, *arc->tm) : nullptr;
        if (!lnode) {
            if (mnode)
                ag_db_cnd(&mnode, dim + 1);
            err = 1;
            return;
        }
        fitConicSetPw(inner->Pw, QR, wR, dim);
        bs->n += 2;
    }
    // Nodes inserted above stay in place; the error only stops the halves from being refined
    // further.
    if (failed) {
        err = 1;
        return;
    }
    if (!split)
        return;
    // Must be taken before the left half is refined, since that inserts nodes between start and
    // this one and start->next->next would then be another node.
    ag_cnode* middle = start->next->next;
    e = 0;
    bs->node = start;
    ag_conic_refine(normal, pc, a, tm, tol, tml, &left, bs, &e);
    if (e != 0)
        err = 2;
    e = 0;
    // The right half is refined even if the left one reported an error.
    bs->node = middle;
    ag_conic_refine(normal, pc, tm, b, tol, tmr, &right, bs, &e);
    if (e != 0)
        err = 2;
}

ag_spline* ag_bs_fit_conic(const double* normal, ag_spline* bs, double ta, double tb, double tol, int* error)
{
    int local = 0;
    int& err = error ? *error : local;
    err = 0;
    const int dim = normal ? 3 : 2;
    // Unsuitable input gives null with the error left at 0, so callers have to test the result as
    // well as the code.
    if (!bs || bs->dim < dim || bs->dim > kFitUvMaxDim)
        return nullptr;
    if (!(tol >= AG_tol_dist))
        tol = AG_tol_dist;
    FitConicCurve curve{bs, dim};
    const ag_pcrv pc{&fitConicEval, &curve, tb < ta ? 1 : 0};
    double P0[3] = {}, T0[3] = {}, P1[3] = {}, T1[3] = {}, Pm[3] = {}, Tm[3] = {};
    if (!fitConicEnd(&pc, ta, dim, P0, T0) || !fitConicEnd(&pc, tb, dim, P1, T1)) {
        err = 1;
        return nullptr;
    }
    // Coinciding ends leave ag_conic_mid no chord to work with, so the span is cut at its middle
    // parameter. If that middle also coincides with the ends, the span is a single point and gives
    // null without an error.
    if (ag_v_dist2(P0, P1, dim) < AG_tol_dist2) {
        // A closed span: two halves joined.
        const double m = 0.5 * (ta + tb);
        fitConicEval(m, &curve, Pm, nullptr);
        if (ag_v_dist(P0, Pm, dim) + ag_v_dist(Pm, P1, dim) < AG_tol_dist)
            return nullptr;
        int e1 = 0, e2 = 0;
        ag_spline* first = ag_bs_fit_conic(normal, bs, ta, m, tol, &e1);
        ag_spline* second = ag_bs_fit_conic(normal, bs, m, tb, tol, &e2);
        if (e1 != 0 || e2 != 0 || !first)
            err = 2;
        if (!first) {
            ag_db_bs(&second);
            return nullptr;
        }
        if (second) {
            ag_bs_merge(first, &second);
            first->form = AG_FORM_CLOSED;
        }
        first->node = first->node0;
        return first;
    }
    // Applied after the closed case, which hands on the full tol, so the reduction happens once
    // for each arc and not again for halves.
    tol *= 0.75;
    double k0 = 0.0, km = 0.0, k1 = 0.0, tm = 0.5 * (ta + tb);
    ag_fit_arc arc{0, P0, Pm, P1, T0, Tm, T1, &k0, &km, &k1};
    int e = 0;
    if (!ag_conic_mid(normal, &pc, ta, tb, tol, &arc, &tm, &e)) {
        err = 3;
        return nullptr;
    }
    // Replaces the provisional knots, all 0 so far, by chord lengths: distances 3 and 2 give 0, 3,
    // 5. They have to be set before the refinement, which derives its knots from them and
    // multiplies knot differences by unit tangents as if they were lengths.
    km = ag_v_dist(P0, Pm, dim);
    k1 = km + ag_v_dist(Pm, P1, dim);
    double Q[3] = {0.0, 0.0, 0.0}, w = 1.0;
    if (arc.type == 2) {
        int status = 0;
        if (normal)
            ag_set_Pw1_sh3d(P0, T0, Pm, P1, T1, normal, Q, &w, &status);
        else
            ag_set_Pw1_sh2d(P0, T0, Pm, P1, T1, Q, &w, &status);
        if (status != 0) {
            err = 3;
            return nullptr;
        }
    } else {
        ag_V_copy(Pm, Q, dim);
    }
    ag_spline* piece = ag_bs_conic_w1(P0, Q, P1, w, &k0, &k1, dim, AG_CTYPE_GENERAL);
    if (!piece) {
        err = 3;
        return nullptr;
    }
    // The refinement takes bs->node as the start of the arc and leaves it elsewhere, so it is set
    // before and reset after. A refinement error sets code 4, yet the piece is still returned.
    piece->node = piece->node0;
    e = 0;
    ag_conic_refine(normal, &pc, ta, tb, tol, tm, &arc, piece, &e);
    if (e != 0)
        err = 4;
    piece->node = piece->node0;
    // Refinement has changed the control points, so a box computed earlier would no longer match
    // them.
    ag_boxdel(reinterpret_cast<ag_ob*>(piece));
    return piece;
}

ag_curve* ag_crv_fit_bs_uv(ag_spline* bs, ag_surface* srf, double tol, double offset, int* error)
{
    int local = 0;
    int& code = error ? *error : local;
    code = 0;
    if (!bs || ag_get_form_bs(bs) < 0)
        return nullptr;
    // Without a surface the pieces go through the conic fit, which works in two or three
    // coordinates; hence the tighter limit.
    if (bs->dim < 2 || bs->dim > kFitUvMaxDim || (!srf && bs->dim > 3) || !bs->node0 || !bs->noden) {
        code = 2;
        return nullptr;
    }
    if (!(tol >= AG_tol_dist))
        tol = AG_tol_dist;
    // The extreme points become knots of a copy: the caller's B-spline stays as it is.
    ag_spline* work = ag_bs_copy(bs, nullptr, nullptr);
    ag_curve* curve = work ? ag_bld_crv(srf ? 3 : bs->dim) : nullptr;
    if (!curve) {
        ag_db_bs(&work);
        code = 2;
        return nullptr;
    }
    // With the extremes in u and v as knots, no span turns back in either coordinate. A failed
    // search only sets code 1 and the fit goes on with the knots there are.
    if (!fitUvSplitAtExtremes(work, 0) || !fitUvSplitAtExtremes(work, 1))
        code = 1;
    const bool withOffset = !(offset == 0.0);
    const double up[3] = {0.0, 0.0, 1.0};
    ag_spline* Bez = nullptr;
    // Start of the range the next piece must cover. It advances only after a piece is appended, so
    // a span that yields none leaves its range to the following one.
    double e = *work->node0->t;
    for (ag_cnode* node = work->node0; node && node != work->noden; node = node->next) {
        ag_cnode* next = node->next;
        if (!next || !node->t || !next->t)
            break;
        const double f = *next->t;
        // Nodes sharing a knot are passed over; a span shorter than AG_tol_knot goes into the
        // span after it.
        if (next->t == node->t || !(f - *node->t >= AG_tol_knot))
            continue;
        work->node = node;
        // work->node selects the span to extract. The Bezier spline is handed back in for reuse on
        // each pass, so it is returned once, after the loop.
        ag_spline* span = ag_bs_sp_to_Bez(work, Bez);
        if (!span) {
            code = 2;
            continue;
        }
        Bez = span;
        ag_bs_chv_ln(Bez, e, f);
        ag_spline* piece = nullptr;
        int fitError = 0;
        // A straight (u, v) span on a plane maps to a straight segment, so its two ends suffice,
        // and the normal at the first also serves the second.
        if (srf && srf->stype == AG_PLANE && Bez->m == 1) {
            double uv0[kFitUvMaxDim] = {}, uv1[kFitUvMaxDim] = {}, S0[3], S1[3], N[3] = {0.0, 0.0, 0.0};
            ag_set_pt_soe_bs(Bez, 0, uv0);
            ag_set_pt_soe_bs(Bez, 1, uv1);
            ag_eval_srf_0_n(uv0[0], uv0[1], srf, S0, N);
            ag_eval_srf_0(uv1[0], uv1[1], srf, S1);
            if (withOffset) {
                ag_V_peq(offset, N, S0, 3);
                ag_V_peq(offset, N, S1, 3);
            }
            piece = ag_bs_line_2pt(S0, S1, 3);
        } else if (srf) {
            ag_fit_uv_data data{Bez, srf, offset};
            piece = ag_bs_fit_pcrv(e, f, withOffset ? &ag_fit_uv_eval_off : &ag_fit_uv_eval, &data, tol, &fitError);
            if (fitError != 0 && fitError != 8)
                code = 2;
        } else {
            piece = ag_bs_fit_conic(bs->dim == 3 ? up : nullptr, Bez, e, f, tol, &fitError);
            if (fitError != 0)
                code = 2;
        }
        if (piece) {
            // The conic fit numbers its knots by chord length from 0, so each piece is mapped onto
            // e to f to follow on from the one before.
            ag_bs_chv_ln(piece, e, f);
            ag_crv_app_bs(curve, piece);
            e = f;
        }
    }
    ag_Bez_ret(&Bez);
    ag_db_bs(&work);
    // Null only if not one span gave a piece; otherwise the curve is returned even with a nonzero
    // code, and the caller must check both.
    if (!curve->bs0) {
        ag_db_crv(&curve);
        code = 2;
        return nullptr;
    }
    ag_crv_merge_bs_G1(curve);
    ag_set_form_crv_invalid(curve);
    return curve;
}
