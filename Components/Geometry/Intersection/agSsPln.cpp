// The surface-surface-plane iteration.

#include "Intersection/agSsPln.h"

#include "Intersection/agSrfDist.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSpaTree.h"
#include "agSurface.h"
#include "agVector.h"

#include <cmath>

namespace {

// The point and first partials at the record's uv.
bool ssPlnEval(ag_srfdata* sd)
{
    // The evaluation writes through sd->sp. The power-basis branch has no status to test, while
    // the general evaluator reports failure with a negative answer.
    ag_surface* srf = sd->srf;
    if (srf->stype == AG_POWER || srf->stype == AG_POWER01) {
        ag_eval_bipow(sd->uv[0], sd->uv[1], 1, 1, srf, sd->sp);
        return true;
    }
    return ag_eval_srf(sd->uv[0], sd->uv[1], 1, 1, srf, sd->sp) >= 0;
}

} // namespace

int ag_x_sspl_it(ag_srfdata* sdA, ag_srfdata* sdB, const double* P, const double* N, double* R, double tol)
{
    if (!P || !N || !R)
        return 0;
    ag_srfdata* sd[2] = {sdA, sdB};
    for (ag_srfdata* d : sd)
        if (!d || !d->srf || !d->uv || !d->P || !d->Pu || !d->Pv || !d->N || !d->sp)
            return 0;
    // Squared once here, so the convergence test can compare squared distances without a root.
    const double tol2 = tol * tol;
    for (int count = 1; count <= AG_X_SSPL_MAX_ITERATIONS; ++count) {
        for (ag_srfdata* d : sd) {
            if (!ssPlnEval(d))
                return 0;
            double cross[3];
            ag_V_AxB(d->Pu, d->Pv, cross);
            if (!ag_V_unit_eps(cross, d->N, 3, AG_tol_mach10))
                return 0;
        }
        const double* nA = sdA->N;
        const double* nB = sdB->N;
        double L[3], D[3], cross[3];
        // Unit normals whose cross product has no direction are parallel tangent planes.
        ag_V_AxB(nB, nA, cross);
        if (!ag_V_unit_eps(cross, L, 3, AG_tol_mach10))
            return -1;
        // D is perpendicular to the meeting line and lies in A's tangent plane, so going along it
        // from A's point is the shortest way to that line.
        ag_V_AxB(L, nA, cross);
        if (!ag_V_unit_eps(cross, D, 3, AG_tol_mach10))
            return -1;
        // L and nA are perpendicular units, so |DnB| is the sine of the angle between the normals.
        const double DnB = ag_v_dot(D, nB, 3);
        if (std::fabs(DnB) < AG_tol_machsqrt)
            return -1;
        double X0[3];
        // With A's point at the origin, nA = (0,0,1), nB = (1,0,0) and B's point (2,5,0): L =
        // (0,-1,0), D = (-1,0,0), DnB = -1, the factor is 2 / -1 = -2 and X0 = (2,0,0).
        ag_V_ApbB(sdA->P, ag_v_difdot(sdB->P, sdA->P, nB, 3) / DnB, D, X0, 3);
        const double LN = ag_v_dot(L, N, 3);
        if (std::fabs(LN) < AG_tol_machsqrt)
            return -2;
        ag_V_ApbB(X0, ag_v_difdot(P, X0, N, 3) / LN, L, R, 3);
        double duvA[2], duvB[2];
        if (!ag_tanpl_duv(R, sdA->P, sdA->Pu, sdA->Pv, duvA) || !ag_tanpl_duv(R, sdB->P, sdB->Pu, sdB->Pv, duvB))
            return -3;
        // Both uv move before the convergence test, so on success they already include the step
        // towards R, while P and N belong to the evaluation before it.
        ag_set_duv(sdA->uv, duvA, static_cast<const ag_mmbox*>(sdA->aux), sdA->srf);
        ag_set_duv(sdB->uv, duvB, static_cast<const ag_mmbox*>(sdB->aux), sdB->srf);
        if (ag_v_dist2(R, sdA->P, 3) < tol2 && ag_v_dist2(R, sdB->P, 3) < tol2)
            return count;
    }
    return 0;
}
