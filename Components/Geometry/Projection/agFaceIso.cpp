// The iso-parameter curves of a trimmed face, piece by piece inside its boundaries.

#include "Projection/agFaceIso.h"

#include "Intersection/agBndRay.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest degree the knot and point windows hold.
constexpr int kFaceIsoMaxDegree = 32;

// The grid seen from the fixed parameter: `across` steps to the next knot of the fixed direction
// (u for a curve along v), `along` along the piece.
struct faceIsoAxes {
    bool uFixed;
    ag_snode* across(ag_snode* n) const { return uFixed ? n->unext : n->vnext; }
    ag_snode* acrossPrev(ag_snode* n) const { return uFixed ? n->uprev : n->vprev; }
    ag_snode* along(ag_snode* n) const { return uFixed ? n->vnext : n->unext; }
    ag_snode* alongPrev(ag_snode* n) const { return uFixed ? n->vprev : n->uprev; }
    double* kAcross(const ag_snode* n) const { return uFixed ? n->u : n->v; }
    double* kAlong(const ag_snode* n) const { return uFixed ? n->v : n->u; }
    int find(double c, double x, ag_surface* srf) const
    {
        // Callers give the fixed parameter first and this restores the (u, v) order. They then
        // read the span from srf->node, which the next find replaces, so a node still needed is
        // kept in a local.
        return uFixed ? ag_find_snode(c, x, srf) : ag_find_snode(x, c, srf);
    }
};

// Nodes sharing n's knot pointer along (forwards) or against (backwards) the direction step.
template <class Step>
int faceIsoRun(ag_snode* n, double* (faceIsoAxes::*knot)(const ag_snode*) const, const faceIsoAxes& ax, Step step,
               ag_snode** last)
{
    // Multiplicity is counted by pointer, not by value: nodes of one multiple knot share one
    // double. Stepping back from the third node of 0, 0, 0, 1 gives 3 and leaves last on the first
    // node.
    int m = 0;
    double* k = (ax.*knot)(n);
    ag_snode* p = n;
    *last = n;
    while (p && (ax.*knot)(p) == k) {
        ++m;
        *last = p;
        p = step(p);
    }
    return m;
}

int faceIsoIndex(ag_snode* n, const faceIsoAxes& ax)
{
    int i = 0;
    for (ag_snode* p = ax.acrossPrev(n); p; p = ax.acrossPrev(p))
        ++i;
    return i;
}

// The real point of a surface control point into out (coordinates, then the weight when w > dim).
void faceIsoRealPoint(const ag_surface* srf, const double* Pw, double* out)
{
    const int dim = srf->dim;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    // A negative ratu or ratv marks points stored multiplied by their weight: (2, 4, 6) with
    // weight 2 becomes (1, 2, 3) and 2. A zero weight leaves the coordinates undivided. out needs
    // dim + 1 entries, since a weight of 1 is written even for a surface without weights.
    const double w = rational ? Pw[dim] : 1.0;
    const double f = homogeneous && w != 0.0 ? 1.0 / w : 1.0;
    for (int k = 0; k < dim; ++k)
        out[k] = Pw[k] * f;
    out[dim] = w;
}

// The piece from row node `start` to row node `end` (the same column as `col` in the fixed
// direction); null when it cannot be built.
ag_spline* faceIsoPiece(ag_surface* srf, const faceIsoAxes& ax, ag_snode* start, ag_snode* end, ag_snode* col,
                        double c, int mult, bool right, const double* t, ag_spline* prev)
{
    const int mAlong = ax.uFixed ? srf->mv : srf->mu;
    const int mAcross = ax.uFixed ? srf->mu : srf->mv;
    const int rat = (ax.uFixed ? srf->ratv : srf->ratu) != 0 ? 1 : 0;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    // Node steps are counted, so an interior multiple knot adds its zero-length spans. From the
    // last 0 to the first 1 of 0, 0, 0, 0.5, 0.5, 1, 1, 1 there are 3 spans, and a cubic piece
    // gets 3 + 3 control points.
    int spans = 0;
    for (ag_snode* p = start; p && p != end; p = ax.along(p))
        ++spans;
    if (spans < 1)
        return nullptr;
    // The node of the fixed direction's span on start's row.
    ag_snode* line = ag_srf_step(start, 0, 0);
    // start comes from a later find than col, and a c lying on a knot may be found in another
    // column. The walk brings line back to col's column, the one the knots in t were taken from.
    const int shift = faceIsoIndex(col, ax) - faceIsoIndex(start, ax);
    for (int i = 0; line && i < std::abs(shift); ++i)
        line = shift > 0 ? ax.across(line) : ax.acrossPrev(line);
    // The knots of a span begin degree - 1 nodes before its node, its control points at the node
    // itself. The knot walk therefore starts further back than line: two nodes for a cubic.
    ag_snode* first = start;
    for (int i = 1; first && i < mAlong; ++i)
        first = ax.alongPrev(first);
    if (!line || !first)
        return nullptr;
    ag_spline* bs = ag_bld_bs(3, nullptr, prev, 0, mAlong, spans, rat, 0);
    if (!bs)
        return nullptr;
    // Knots: a new value wherever the surface's pointer changes.
    ag_cnode* k = ag_cnd_bs_left(bs);
    double* last = nullptr;
    double* made = nullptr;
    for (ag_snode* r = first; k; k = k->next, r = r ? ax.along(r) : nullptr) {
        double* sk = r ? ax.kAlong(r) : nullptr;
        if (!sk) {
            ag_db_bs(&bs);
            return nullptr;
        }
        // The new curve must repeat the pointer pattern, because multiplicity is read from equal
        // pointers. Knots 0, 0, 0, 1 take two allocations for four nodes.
        if (sk != last) {
            made = ag_al_dbl(1);
            if (!made) {
                ag_db_bs(&bs);
                return nullptr;
            }
            *made = *sk;
            last = sk;
        }
        k->t = made;
    }
    double coef[4 * (kFaceIsoMaxDegree + 1)];
    double P[4];
    ag_cnode* cn = bs->node0;
    for (int i = 0; i < spans + mAlong; ++i, cn = cn->next, line = line ? ax.along(line) : nullptr) {
        if (!line || !cn || !cn->Pw) {
            ag_db_bs(&bs);
            return nullptr;
        }
        if (mult < mAcross) {
            ag_snode* q = line;
            for (int j = 0; j <= mAcross; ++j, q = q ? ax.across(q) : nullptr) {
                if (!q || !q->Pw) {
                    ag_db_bs(&bs);
                    return nullptr;
                }
            }
            // For evaluation from the right the points are stored last first, to match the
            // decreasing knots in t.
            if (homogeneous) {
                q = line;
                for (int j = 0; j <= mAcross; ++j, q = ax.across(q))
                    ag_V_copy(q->Pw, coef + 4 * (right ? mAcross - j : j), srf->dim + 1);
            } else {
                ag_ld_uv_coef(mAcross, line, right ? 0 : 1, rational ? 1 : 0, ax.uFixed ? 1 : 0, coef, srf->dim);
            }
            ag_eval_sp_ary(c, mult, t, coef, mAcross, rational ? 1 : 0, P, srf->dim);
        } else {
            // At a knot of full multiplicity the curve's control points are a surface column: the
            // first of the span when c is its lower knot, the one mAcross steps on when c is its
            // upper knot.
            ag_snode* q = line;
            for (int j = 0; right && q && j < mAcross; ++j)
                q = ax.across(q);
            if (!q || !q->Pw) {
                ag_db_bs(&bs);
                return nullptr;
            }
            faceIsoRealPoint(srf, q->Pw, P);
        }
        // The curve is 3-D whatever the surface's dimension, with its weight in slot 3: from a 2-D
        // surface, P = (x, y, w) becomes (x, y, 0, w).
        for (int d = 0; d < 3; ++d)
            cn->Pw[d] = d < srf->dim ? P[d] : 0.0;
        if (rat)
            cn->Pw[3] = P[srf->dim];
    }
    bs->node = bs->node0;
    return bs;
}

ag_curve* faceIsoMake(bool uFixed, double c, ag_surface* srf, AG_BOUNDARY* bnd, int* status)
{
    const faceIsoAxes ax{uFixed};
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u ||
        !srf->noden->v || !std::isfinite(c) || srf->dim < 1 || srf->dim > 3)
        return nullptr;
    const int mAcross = uFixed ? srf->mu : srf->mv;
    const int mAlong = uFixed ? srf->mv : srf->mu;
    if (mAcross > kFaceIsoMaxDegree || mAlong > kFaceIsoMaxDegree || mAcross < 1 || mAlong < 1)
        return nullptr;
    const double lo = *ax.kAlong(srf->node0), hi = *ax.kAlong(srf->noden);
    if (ax.find(c, lo, srf) == 0)
        return nullptr;
    ag_snode* n = srf->node;
    if (!n || !ax.across(n) || !ax.kAcross(n) || !ax.kAcross(ax.across(n)))
        return nullptr;
    // Snap c to a knot and choose the side of evaluation.
    const double tk = AG_tol_knot;
    const double k0 = *ax.kAcross(n), k1 = *ax.kAcross(ax.across(n));
    int mult = 0;
    bool right = false;
    ag_snode* runEnd = nullptr;
    // The run is counted away from the span, backwards from its lower knot or forwards from its
    // upper one, so mult covers the whole knot.
    if (c - k0 < tk) {
        c = k0;
        mult = faceIsoRun(n, &faceIsoAxes::kAcross, ax, [&](ag_snode* p) { return ax.acrossPrev(p); }, &runEnd);
    } else if (k1 - c < tk) {
        c = k1;
        mult = faceIsoRun(ax.across(n), &faceIsoAxes::kAcross, ax, [&](ag_snode* p) { return ax.across(p); }, &runEnd);
        right = true;
    } else {
        // Between knots the nearer end is used: c = 0.7 in the span 0 to 1 gives 0.7 > 0.3, the
        // right side.
        right = c - k0 > k1 - c;
    }
    AG_CP_LIST* list = nullptr;
    int st = 0;
    if (uFixed)
        ag_x_bnd_rayu(c, bnd, &list, nullptr, &st);
    else
        ag_x_bnd_rayv(c, bnd, &list, nullptr, &st);
    if (status && st != 0)
        *status = st;
    if (st != 0 || !list) {
        ag_db_cpl(&list);
        return nullptr;
    }
    int count = 0;
    for (AG_CPOINT* p = list->cp1; p && count < list->n; p = p->next, ++count)
        p->P[0] = std::clamp(p->P[0], lo, hi);
    if (list->n < 2) {
        ag_db_cpl(&list);
        return nullptr;
    }
    // The 2m knots around the span, increasing for the left side, decreasing for the right.
    double window[2 * kFaceIsoMaxDegree];
    ag_snode* p = n;
    for (int i = 1; p && i < mAcross; ++i)
        p = ax.acrossPrev(p);
    for (int i = 0; i < 2 * mAcross; ++i, p = p ? ax.across(p) : nullptr) {
        if (!p || !ax.kAcross(p)) {
            ag_db_cpl(&list);
            return nullptr;
        }
        // With degree 3 the six nodes from two before n to three after it fill entries 0 to 5, or
        // 5 to 0 for the right side. t then points at entry 2, which is k0 on the left and k1 on
        // the right.
        window[right ? 2 * mAcross - 1 - i : i] = *ax.kAcross(p);
    }
    const double* t = window + (mAcross - 1);
    ag_curve* curve = ag_bld_crv(3);
    if (!curve) {
        ag_db_cpl(&list);
        return nullptr;
    }
    int pieces = list->n / 2;
    ag_spline* prev = nullptr;
    bool failed = false;
    AG_CPOINT* a = list->cp1;
    // Crossings are taken two by two as entry and exit: 0.2, 0.4, 0.6, 0.9 give the stretches 0.2
    // to 0.4 and 0.6 to 0.9.
    for (int pair = 0; pair < list->n / 2 && !failed; ++pair, a = a->next->next) {
        double va = a->P[0], vb = a->next->P[0];
        if (std::fabs(vb - va) < tk) {
            --pieces;
            continue;
        }
        // The start snaps down, the end up.
        ax.find(c, va, srf);
        ag_snode* nA = srf->node;
        ag_snode* start = nA;
        int ma = 0;
        if (va - *ax.kAlong(nA) < tk) {
            va = *ax.kAlong(nA);
            ma = faceIsoRun(nA, &faceIsoAxes::kAlong, ax, [&](ag_snode* q) { return ax.alongPrev(q); }, &runEnd);
        } else if (*ax.kAlong(ax.along(nA)) - va < tk) {
            // start must be the last node of the knot's run, so that no zero-length span opens the
            // piece; for the same reason the end takes the first node of its run.
            va = *ax.kAlong(ax.along(nA));
            ma = faceIsoRun(ax.along(nA), &faceIsoAxes::kAlong, ax, [&](ag_snode* q) { return ax.along(q); }, &start);
        }
        ax.find(c, vb, srf);
        ag_snode* nB = srf->node;
        ag_snode* end = ax.along(nB);
        int mb = 0;
        if (*ax.kAlong(ax.along(nB)) - vb < tk) {
            vb = *ax.kAlong(ax.along(nB));
            mb = faceIsoRun(ax.along(nB), &faceIsoAxes::kAlong, ax, [&](ag_snode* q) { return ax.along(q); }, &runEnd);
        } else if (vb - *ax.kAlong(nB) < tk) {
            vb = *ax.kAlong(nB);
            mb = faceIsoRun(nB, &faceIsoAxes::kAlong, ax, [&](ag_snode* q) { return ax.alongPrev(q); }, &end);
        }
        ag_spline* bs = faceIsoPiece(srf, ax, start, end, n, c, mult, right, t, prev);
        if (!bs) {
            failed = true;
            break;
        }
        if (!prev)
            curve->bs0 = curve->bs = bs;
        prev = bs;
        // The piece covers whole spans, so a stretch from 0.2 to 0.9 inside the span 0 to 1 is
        // built over 0 to 1 and cut here. With full multiplicity at both ends it already stops at
        // the stretch ends.
        if (!(ma == mAlong && mb == mAlong))
            ag_bs_end_trim(va, vb, bs);
        ag_set_form_bs_invalid(bs);
        ag_boxdel(reinterpret_cast<ag_ob*>(bs));
    }
    ag_db_cpl(&list);
    curve->nbs = failed ? 0 : pieces;
    if (failed || pieces <= 0 || !curve->bs0) {
        // The pieces made are the curve's ring: its delete frees them.
        ag_db_crv(&curve);
        return nullptr;
    }
    ag_set_form_crv_invalid(curve);
    return curve;
}

} // namespace

ag_curve* ag_crv_uface(double u, ag_surface* srf, AG_BOUNDARY* bnd, int* status)
{
    return faceIsoMake(true, u, srf, bnd, status);
}
ag_curve* ag_crv_vface(double v, ag_surface* srf, AG_BOUNDARY* bnd, int* status)
{
    return faceIsoMake(false, v, srf, bnd, status);
}
