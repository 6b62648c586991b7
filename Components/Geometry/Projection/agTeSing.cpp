// The singular-tedge test.

#include "Projection/agTeSing.h"

#include "agClass.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"

#include <cmath>

// Rules out candidates step by step and names the side of the surface's domain a tedge collapses
// on. The tedge must first have the plain shape of a pole edge, so the later reads of poles and
// knots need no more null tests. The line's two ends are then compared with the domain limits, and
// ag_q_srf_sing is asked only about the side the line lies on. The direction test comes next, and
// the evaluation of the pole comes last, so a rejected tedge leaves pole and the surface's cursor
// untouched.
int ag_q_te_sing(AG_TEDGE* te, int endCheck, double* pole)
{
    if (!te || te->twin || te->edge || !te->owner || !te->owner->owner || !te->owner->owner->srf)
        return 0;
    ag_surface* srf = te->owner->owner->srf;
    const ag_curve* pedge = te->pedge;
    if (!pedge || pedge->type != AG_CURVE_ID || pedge->nbs != 1 || !pedge->bs0)
        return 0;
    const ag_spline* bs = pedge->bs0;
    if (bs->m != 1 || bs->n != 1 || bs->dim != 2 || !bs->node0 || !bs->noden || !bs->node0->Pw ||
        !bs->noden->Pw || !bs->node0->t || !bs->noden->t)
        return 0;
    if (!srf->node0 || !srf->noden || !srf->node0->u || !srf->noden->u || !srf->node0->v || !srf->noden->v)
        return 0;
    const double ua = bs->node0->Pw[0], va = bs->node0->Pw[1];
    const double ub = bs->noden->Pw[0], vb = bs->noden->Pw[1];
    double ta = *bs->node0->t, tb = *bs->noden->t;
    const double umin = *srf->node0->u, umax = *srf->noden->u;
    const double vmin = *srf->node0->v, vmax = *srf->noden->v;
    // The margins scale with the domain: for u in [0, 10] the ends may differ by 10 * AG_tol_knot.
    const double tolU = AG_tol_knot * (umax - umin), tolV = AG_tol_knot * (vmax - vmin);
    int side = 0;
    if (std::fabs(ua - ub) <= tolU) {
        if (std::fabs(ua - umin) <= tolU && ag_q_srf_sing(srf, 3))
            side = 4;
        else if (std::fabs(ua - umax) <= tolU && ag_q_srf_sing(srf, 1))
            side = 2;
    } else if (std::fabs(va - vb) <= tolV) {
        if (std::fabs(va - vmin) <= tolV && ag_q_srf_sing(srf, 0))
            side = 1;
        else if (std::fabs(va - vmax) <= tolV && ag_q_srf_sing(srf, 2))
            side = 3;
    }
    if (side == 0)
        return 0;
    if (endCheck) {
        auto same = [](double a, double b) { return ag_q_V_equal(&a, &b, 1) != 0; };
        bool follows = false;
        switch (side) {
        case 1:
            follows = same(ua, ta) && same(ub, tb);
            break;
        case 2:
            follows = same(va, ta) && same(vb, tb);
            break;
        case 3:
            // Here u must fall as t rises: on [0, 1] a line from u = 1 to u = 0 gives ua = tb = 1
            // and ub = ta = 0.
            follows = same(ua, tb) && same(ub, ta);
            break;
        default:
            follows = same(va, tb) && same(vb, ta);
            break;
        }
        if (!follows)
            return 0;
    }
    srf->node = srf->node0;
    double scratch[16];
    double* out = pole ? pole : scratch;
    // scratch holds 16 coordinates; a larger point without a caller's buffer is not evaluated.
    if (srf->dim > 16 && !pole)
        return side;
    ag_eval_srf_0(ua, va, srf, out);
    return side;
}
