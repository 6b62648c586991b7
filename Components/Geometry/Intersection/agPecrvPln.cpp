// The pcurve-plane iteration.

#include "Intersection/agPecrvPln.h"

#include "Intersection/agPlnIter.h"
#include "Intersection/agZeroin.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// Carries the arguments of the crossing through the untyped data pointer of ag_zeroin2 to pecrvG.
// The pointers are borrowed and the record lives on the stack of ag_x_pecrv_pln_it.
struct PecrvPlnData {
    ag_surface* srf;
    ag_curve* pcrv;
    const double* P0;
    const double* N;
};

// The pcurve point and tangent at t, the surface point and partials there.
bool pecrvEval(ag_surface* srf, ag_curve* pcrv, double t, double* uv, double* duv, double* S, double* Su, double* Sv)
{
    if (ag_eval_crv_1(t, pcrv, uv, duv) < 0)
        return false;
    if (srf->stype == AG_POWER || srf->stype == AG_POWER01) {
        ag_spoint g00{}, g10{}, g01{};
        ag_eval_bipow(uv[0], uv[1], 1, 1, srf, ag_set_sp1(&g00, &g10, &g01, S, Su, Sv));
        return true;
    }
    return ag_eval_srf_1(uv[0], uv[1], srf, S, Su, Sv) >= 0;
}

double pecrvG(double t, void* data)
{
    const auto* d = static_cast<const PecrvPlnData*>(data);
    double uv[2], duv[2], S[3], Su[3], Sv[3];
    if (!pecrvEval(d->srf, d->pcrv, t, uv, duv, S, Su, Sv))
        return 0.0;
    // Must stay the same expression as g in the iteration below: ag_zeroin2 receives the end
    // values computed there and the values in between from here.
    return ag_v_difdot(d->P0, S, d->N, 3);
}

} // namespace

int ag_x_pecrv_pln_it(ag_surface* srf, ag_curve* pcrv, double* t, const double* P0, const double* N, double* uv,
                      double* S, double tol)
{
    // The last piece of the pcurve is reached as bs0->prev, so the pieces must form a ring; a
    // one-piece pcurve is its own predecessor. P0 and N are not checked.
    if (!srf || !pcrv || !t || !uv || !S || srf->dim != 3 || pcrv->dim != 2 || !pcrv->bs0 || !pcrv->bs0->prev)
        return 0;
    const ag_spline* first = pcrv->bs0;
    const ag_spline* last = pcrv->bs0->prev;
    if (!first->node0 || !first->node0->t || !last->noden || !last->noden->t)
        return 0;
    const double ta = *first->node0->t, tb = *last->noden->t;
    const bool closed = ag_get_form_crv(pcrv) != 0;
    PecrvPlnData data{srf, pcrv, P0, N};
    double duv[2], Su[3], Sv[3], X1[3];
    double current = *t, previousT = 0.0, previousG = 0.0, result = 0.0;
    bool wrapped = false, failed = false;
    int count = 0;
    for (int k = 1; k <= AG_X_ESP_PLN_MAX_EVALUATIONS && !failed; ++k) {
        // The two forced visits override the Newton step. If g has opposite signs at tb and ta,
        // the change of sign seen at k = 16 brackets a zero over the whole domain.
        if (k == 15)
            current = tb;
        else if (k == 16)
            current = ta;
        if (!pecrvEval(srf, pcrv, current, uv, duv, S, Su, Sv))
            break;
        const double g = ag_v_difdot(P0, S, N, 3);
        // Chain rule: the tangent of the image curve is u' Su + v' Sv.
        ag_V_aApbB(duv[0], Su, duv[1], Sv, X1, 3);
        const double d = ag_v_dot(X1, N, 3);
        if (std::fabs(d) < AG_tol_machsqrt)
            break;
        // The derivative of g is -(X1 . N) = -d, so Newton's t - g / g' becomes t + g / d. The
        // test above keeps d away from zero.
        double next = current + g / d;
        // A converged step is kept (clamped) even where the interval rule would fail it: a zero at
        // an end of an open pcurve may ask for a step just past that end.
        if (std::fabs(g) < tol) {
            result = ag_fn_rlimit(next, ta, tb);
            count = k;
            break;
        }
        if (next < ta) {
            if (current <= ta) {
                if (!closed || wrapped) {
                    failed = true;
                    break;
                }
                next = tb;
                // One flag serves both ends, so the iteration cannot bounce between ta and tb
                // until the evaluations run out.
                wrapped = true;
            } else {
                next = ta;
            }
        } else if (next > tb) {
            if (current >= tb) {
                if (!closed || wrapped) {
                    failed = true;
                    break;
                }
                next = ta;
                wrapped = true;
            } else {
                next = tb;
            }
        }
        if (k >= 6 && ((g < 0.0 && previousG > 0.0) || (g > 0.0 && previousG < 0.0))) {
            // After a backward step or a wrap the previous parameter is the larger one; the pair
            // is swapped, with its g values, so that the lower end goes first.
            if (previousT <= current)
                result = ag_zeroin2(previousT, current, previousG, g, tol, &pecrvG, &data);
            else
                result = ag_zeroin2(current, previousT, g, previousG, tol, &pecrvG, &data);
            count = k;
            break;
        }
        previousT = current;
        previousG = g;
        current = next;
    }
    *t = count > 0 ? result : current;
    // uv and S still belong to the last parameter evaluated, while *t may be a step further on, so
    // they are computed again to match it.
    pecrvEval(srf, pcrv, *t, uv, duv, S, Su, Sv);
    return count;
}
