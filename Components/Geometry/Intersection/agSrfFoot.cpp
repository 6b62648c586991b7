// The perpendicular foot of a point on one surface and on the meeting line of two surfaces.

#include "Intersection/agSrfDist.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSpaTree.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The record's parameter box: the aux field, a two-dimensional box or null (the knot domain).
const ag_mmbox* srfFootBox(const ag_srfdata* sd) { return static_cast<const ag_mmbox*>(sd->aux); }

bool srfFootPower(const ag_surface* srf) { return srf->stype == AG_POWER || srf->stype == AG_POWER01; }

// The point and first partials at the record's uv: the power-basis evaluator for the power kinds,
// the surface's own evaluation otherwise.
bool srfFootEval(ag_srfdata* sd)
{
    ag_surface* srf = sd->srf;
    if (srfFootPower(srf)) {
        ag_eval_bipow(sd->uv[0], sd->uv[1], 1, 1, srf, sd->sp);
        return true;
    }
    return ag_eval_srf(sd->uv[0], sd->uv[1], 1, 1, srf, sd->sp) >= 0;
}

} // namespace

int ag_d_pt_srf_it(const double* G, ag_srfdata* sd, double* Q, double tol)
{
    if (!G || !sd || !sd->srf || !sd->uv || !sd->P || !sd->Pu || !sd->Pv || !sd->N || !sd->sp || !Q)
        return 0;
    ag_surface* srf = sd->srf;
    const bool power = srfFootPower(srf);
    const double t = tol > 0.0 ? std::max(tol, AG_tol_dist) : std::max(tol, -AG_tol_dist);
    const double h = t * t, l = 1e-5 * t * t;
    double m = 1e10;
    double* P = sd->P;
    double* N = sd->N;
    int count = 0;
    bool converged = false;
    for (;;) {
        if (!srfFootEval(sd))
            return 0;
        double w = 1.0;
        if (power) {
            ag_V_AxB(sd->Pu, sd->Pv, N);
            w = ag_v_dot(N, N, 3);
            if (w < AG_tol_mach)
                return 0;
        } else if (ag_eval2_normal(sd->uv[0], sd->uv[1], reinterpret_cast<ag_ob*>(srf), 1, N) < 0) {
            return 0;
        }
        // Q: G projected onto the tangent plane at P.
        const double along = ag_v_difdot(G, P, N, 3) / w;
        ag_V_AmbB(G, along, N, Q, 3);
        ++count;
        if (ag_v_dist2(P, Q, 3) <= l)
            return count;
        double duv[2] = {0.0, 0.0};
        if (!ag_tanpl_duv(Q, P, sd->Pu, sd->Pv, duv))
            return 0;
        const double from[2] = {sd->uv[0], sd->uv[1]};
        ag_set_duv(sd->uv, duv, srfFootBox(sd), srf);
        const double d2 = ag_v_dist2(Q, P, 3);
        const bool within = d2 <= h;
        if (t > 0.0 && within) {
            converged = true;
            break;
        }
        if (t <= 0.0 && within) {
            // Polishing: go on while each step is shorter than half the one before.
            if (!(d2 < m)) {
                converged = true;
                break;
            }
            m = d2 / 4.0;
        }
        // A step the clamp took back whole: every later iteration would repeat this one, so the
        // loop ends here as it would after the last.
        if (!within && sd->uv[0] == from[0] && sd->uv[1] == from[1])
            break;
        if (count >= AG_D_PT_SRF_MAX_ITERATIONS)
            break;
    }
    if (!converged && !(ag_v_dist2(Q, P, 3) <= AG_tol_mach10 * ag_v_len(P, 3)))
        return 0;
    if (!srfFootEval(sd))
        return 0;
    return count;
}

int ag_d_pt_ss_it(const double* G, ag_srfdata* sdA, ag_srfdata* sdB, double* Q, double tol)
{
    if (!G || !Q)
        return 0;
    ag_srfdata* sd[2] = {sdA, sdB};
    for (ag_srfdata* d : sd)
        if (!d || !d->srf || !d->uv || !d->P || !d->Pu || !d->Pv || !d->N || !d->sp)
            return 0;
    const double T2 = tol > 0.0 ? tol * tol : AG_tol_dist * AG_tol_dist;
    const double shortNormal = std::sqrt(AG_tol_machsqrt);
    double s = 100.0;
    for (int count = 1; count <= AG_D_PT_SRF_MAX_ITERATIONS; ++count) {
        for (ag_srfdata* d : sd) {
            if (!srfFootEval(d))
                return 0;
            ag_V_AxB(d->Pu, d->Pv, d->N);
            const double len2 = ag_v_len2(d->N, 3);
            if (len2 < shortNormal * shortNormal) {
                // A short normal is brought to unit length; one too short to have a direction fails.
                const double len = std::sqrt(len2);
                if (!(len > AG_tol_machsqrt))
                    return 0;
                ag_V_aA(1.0 / len, d->N, d->N, 3);
            }
        }
        const double* NA = sdA->N;
        const double* NB = sdB->N;
        double T[3], W[3];
        ag_V_AxB(NB, NA, T);
        ag_V_AxB(T, NA, W);
        const double k = ag_v_dot(W, NB, 3);
        if (std::abs(k) < AG_tol_machsqrt)
            return 0;
        // X on both tangent planes, Q the foot of G on their meeting line.
        double X[3];
        ag_V_ApbB(sdA->P, ag_v_difdot(sdB->P, sdA->P, NB, 3) / k, W, X, 3);
        ag_V_ApbB(X, ag_v_difdot(G, X, T, 3) / ag_v_dot(T, T, 3), T, Q, 3);
        double duvA[2], duvB[2];
        if (!ag_tanpl_duv(Q, sdA->P, sdA->Pu, sdA->Pv, duvA) || !ag_tanpl_duv(Q, sdB->P, sdB->Pu, sdB->Pv, duvB))
            return 0;
        ag_set_duv(sdA->uv, duvA, srfFootBox(sdA), sdA->srf);
        ag_set_duv(sdB->uv, duvB, srfFootBox(sdB), sdB->srf);
        const bool converged = ag_v_dist2(Q, sdA->P, 3) <= T2 && ag_v_dist2(Q, sdB->P, 3) <= T2;
        if (tol > 0.0) {
            if (converged)
                return count;
            continue;
        }
        if (converged) {
            const double d = ag_v_dist(Q, sdA->P, 3) + ag_v_dist(Q, sdB->P, 3);
            if (!(4.0 * d < s))
                return count;
            s = d;
        }
    }
    return 0;
}
