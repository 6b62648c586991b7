// The surface image of a parameter-space curve: iso-curves for pieces along parameter lines, a fit
// for the rest, and the closing of a closed input.

#include "Intersection/agCrvSrfXyzUv.h"

#include "agCrvFitUv.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agSurface.h"

#include <cmath>

namespace {

// The iso-curve piece of a straight (u, v) segment along a parameter line over [a, b] (a the
// start's fixed-direction value, b the end's), mapped onto [k0, k1]; null when the surface gives
// no iso-curve or the restriction is empty.
ag_spline* xyzUvIsoPiece(ag_surface* srf, bool fixedU, double fixed, double a, double b, double k0, double k1)
{
    ag_spline* iso = fixedU ? ag_bs_srf_u(fixed, srf, nullptr) : ag_bs_srf_v(fixed, srf, nullptr);
    if (!iso)
        return nullptr;
    // A zero-length range, or one with a NaN bound, fails both comparisons and gives null. The
    // bounds are passed in ascending order whichever way the segment runs.
    ag_spline* piece = a < b || a > b ? ag_bs_trim(std::fmin(a, b), std::fmax(a, b), iso) : nullptr;
    ag_db_bs(&iso);
    if (!piece)
        return nullptr;
    // The trimmed piece follows the iso-curve's own direction. For a = 0.8 and b = 0.2 the trim
    // covers [0.2, 0.8], and the reversal makes the piece start at 0.8 like the segment.
    if (a > b)
        ag_bs_rev_dir(piece);
    ag_bs_chv_ln(piece, k0, k1);
    return piece;
}

// The last control point lies m - 1 nodes after noden; for degree 1 that is noden itself.
ag_cnode* xyzUvLastPointNode(ag_spline* bs)
{
    ag_cnode* n = bs->noden;
    for (int i = 1; i < bs->m && n; ++i)
        n = n->next;
    return n;
}

// Moves both end points onto the midpoint of the real end points, each stored with its own weight.
void xyzUvJoinEnds(ag_spline* first, ag_spline* last)
{
    ag_cnode* a = first->node0;
    ag_cnode* b = xyzUvLastPointNode(last);
    if (!a || !b || !a->Pw || !b->Pw)
        return;
    const int dim = first->dim;
    double real[2][8];
    ag_cnode* ends[2] = {a, b};
    ag_spline* owners[2] = {first, last};
    // A rational spline (rat -1) stores coordinates multiplied by the weight at index dim, so they
    // are divided out before averaging. Both ends are read before either is written.
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < dim && k < 8; ++k)
            real[e][k] = owners[e]->rat == -1 ? ends[e]->Pw[k] / ends[e]->Pw[owners[e]->dim] : ends[e]->Pw[k];
    for (int k = 0; k < dim && k < 8; ++k) {
        const double mid = 0.5 * (real[0][k] + real[1][k]);
        // With a midpoint of 3 and a weight of 2 the stored value is 6, which divides back to 3;
        // the weights themselves stay as they were.
        for (int e = 0; e < 2; ++e)
            ends[e]->Pw[k] = owners[e]->rat == -1 ? mid * ends[e]->Pw[owners[e]->dim] : mid;
    }
}

} // namespace

ag_curve* ag_crv_srf_xyz_uv(ag_surface* srf, ag_curve* crv, double tol, int* status)
{
    int local = 0;
    int& st = status ? *status : local;
    st = 0;
    ag_curve* result = ag_bld_crv(3);
    if (!result)
        return nullptr;
    const int inputForm = crv ? ag_get_form_crv(crv) : -2;
    ag_spline* bs = crv ? crv->bs0 : nullptr;
    for (int i = 0; srf && bs && i < crv->nbs; ++i, bs = bs->next) {
        if (bs->m == 1 && bs->n == 1 && bs->node0 && bs->noden && bs->node0->Pw && bs->noden->Pw &&
            bs->node0->t && bs->noden->t) {
            const double u0 = bs->node0->Pw[0], v0 = bs->node0->Pw[1];
            const double u1 = bs->noden->Pw[0], v1 = bs->noden->Pw[1];
            const double k0 = *bs->node0->t, k1 = *bs->noden->t;
            // A segment whose u and v both stay constant also counts as running along v; its range
            // is then empty and it adds no piece.
            const bool alongV = std::fabs(u0 - u1) < AG_tol_knot;
            if (alongV || std::fabs(v0 - v1) < AG_tol_knot) {
                ag_spline* piece = alongV ? xyzUvIsoPiece(srf, true, u0, v0, v1, k0, k1)
                                          : xyzUvIsoPiece(srf, false, v0, u0, u1, k0, k1);
                if (piece)
                    ag_crv_app_bs(result, piece);
                continue;
            }
        }
        int fitStatus = 0;
        ag_curve* fitted = ag_crv_fit_bs_uv(bs, srf, tol, 0.0, &fitStatus);
        if (fitStatus != 0)
            st = 1;
        if (fitted) {
            if (fitted->bs0)
                ag_crv_app_bs(result, fitted->bs0);
            // The splines now belong to result, so the fitted curve is emptied first and its
            // deletion frees only the shell.
            fitted->bs0 = fitted->bs = nullptr;
            fitted->nbs = 0;
            ag_ob* ob = reinterpret_cast<ag_ob*>(fitted);
            ag_delete(&ob);
        }
    }
    if (inputForm == 1 && result->bs0 && ag_get_form_crv(result) == 0) {
        double range[2] = {0.0, 0.0};
        ag_ob* ob = reinterpret_cast<ag_ob*>(result);
        double P0[3], P1[3];
        if (ag_domain(ob, range) >= 0 && ag_eval1_0(range[0], ob, P0) >= 0 && ag_eval1_0(range[1], ob, P1) >= 0) {
            double h = 1e-4;
            double lo[3], hi[3];
            if (ag_box_get(ob, lo, hi) == 0) {
                // h is a squared distance: 1% of the box diagonal, but at most 0.01. A diagonal of
                // 0.5 gives D2 = 0.25 and h = 2.5e-5, a gap of 0.005.
                const double D2 = (hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                  (hi[2] - lo[2]) * (hi[2] - lo[2]);
                h = D2 < 1.0 ? 1e-4 * D2 : 1e-4;
                if (h < AG_tol_mach)
                    h = AG_tol_mach;
            }
            if (ag_q_dist2(P0, P1, h, 3)) {
                ag_spline* first = result->bs0;
                ag_spline* last = first->prev;
                // The join moves the outermost control points, which are the curve's end points
                // only where the end knots have full multiplicity.
                ag_bs_mek(first, -1);
                ag_bs_mek(last, 1);
                xyzUvJoinEnds(first, last);
                // The control points have moved, so boxes computed earlier, such as the one behind
                // h, no longer hold for the two splines or the curve.
                ag_boxdel(reinterpret_cast<ag_ob*>(first));
                ag_boxdel(reinterpret_cast<ag_ob*>(last));
                ag_boxdel(ob);
                result->form = 1;
            }
        }
    }
    if (ag_get_form_crv(result) <= 0)
        st = 2;
    return result;
}
