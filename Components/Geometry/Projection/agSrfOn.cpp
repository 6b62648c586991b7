// The point-on service of surfaces: the analytic members by kind, every other surface through the
// closest point and the normal projection.

#include "Projection/agSrfClosest.h"
#include "Projection/agSrfNormal.h"
#include "Projection/agSrfPointOn.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceAnalytic.h"
#include "agVector.h"

#include <cmath>

int ag_pt_on_srf(ag_surface* srf, const double* X, double* u, double* v, double tol, int* err)
{
    if (!srf || !X || !u || !v)
        return 0;
    switch (ag_get_srf_type(srf)) {
    case AG_PLANE:
        return ag_pnt_on_pln(srf, X, u, v, tol, err);
    case AG_CYLINDER:
        return ag_pnt_on_cyl(srf, X, u, v, tol, err);
    case AG_CONE:
        return ag_pnt_on_cne(srf, X, u, v, tol, err);
    case AG_SPHERE:
        return ag_pnt_on_sph(srf, X, u, v, tol, err);
    case AG_TORUS:
        return ag_pnt_on_tor(srf, X, u, v, tol, err);
    // This member takes no err, so *err keeps the caller's value for this kind.
    case AG_PLNQUAD:
        return ag_pnt_on_plq(srf, X, u, v, tol);
    case AG_SRF_REV: {
        // A record of its own on the stack; its view arrays are freed whatever the answer.
        ag_pro_any any{};
        int on = 0;
        if (ag_pro_srf(srf, &any))
            on = ag_pnt_on_srv(srf, X, u, v, &any.srv, tol, err);
        ag_pro_srv_clr(&any.srv);
        // Only a hit is final: a zero answer falls through to the general search below.
        if (on)
            return on;
        break;
    }
    default:
        break;
    }
    // Starts from the caller's values, which are written back unchanged when no closest point is
    // found.
    double uv[2] = {*u, *v};
    int status = 0;
    int on = 0;
    if (ag_cls_pt_srf(srf, X, uv, &status)) {
        double foot[3], N[3];
        // Tests only the part of X - S across the normal, not the distance. It is large when the
        // closest point sits on the surface's edge and X lies beyond it, even if X is near.
        if (ag_pt_to_srf_error(X, srf, uv, foot, N) <= AG_tol_dist10) {
            // Strict: a distance equal to tol is not on, whereas ag_pnt_on_srf_eps accepts a
            // distance equal to eps in its general branch.
            on = ag_v_dist(X, foot, 3) < tol ? 1 : 0;
        } else {
            // Not a normal foot: the normal projection from there.
            double uvN[2], S[3], error = 0.0;
            const int code = ag_pt_nrm_srf_it3(srf, X, uv, nullptr, nullptr, uvN, S, N, &error);
            if (err)
                *err = code;
            // The projected parameters replace the closest point's only for a true foot; otherwise
            // uv stays at the closest point and the answer is 0.
            if (code == 0 && error <= AG_tol_dist10) {
                uv[0] = uvN[0];
                uv[1] = uvN[1];
                on = ag_v_dist(X, S, 3) < tol ? 1 : 0;
            }
        }
    }
    *u = uv[0];
    *v = uv[1];
    return on;
}

int ag_pnt_on_srf_eps(ag_surface* srf, const double* X, double* u, double* v, double eps, double* dist, int* err)
{
    if (!srf || !X || !u || !v || !dist)
        return 0;
    switch (ag_get_srf_type(srf)) {
    case AG_PLANE:
    case AG_PLNQUAD:
        return ag_pt_on_pln_eps(srf, X, u, v, eps, dist, err);
    case AG_CYLINDER:
        return ag_pt_on_cyl_eps(srf, X, u, v, eps, dist, err);
    case AG_CONE:
        return ag_pt_on_cne_eps(srf, X, u, v, eps, dist, err);
    case AG_SPHERE:
        return ag_pt_on_sph_eps(srf, X, u, v, eps, dist, err);
    case AG_TORUS:
        return ag_pt_on_tor_eps(srf, X, u, v, eps, dist, err);
    default:
        break;
    }
    // Works on a copy, so a failed search or evaluation leaves *u, *v and *dist alone.
    double uv[2] = {*u, *v}, P[3];
    int status = 0;
    const int found = ag_cls_pt_srf(srf, X, uv, &status);
    // Written only for a non-zero status, so in this branch the caller must clear *err beforehand
    // to tell success from failure.
    if (err && status)
        *err = status;
    if (!found || ag_eval_srf_0(uv[0], uv[1], srf, P) < 0)
        return 0;
    *u = uv[0];
    *v = uv[1];
    *dist = ag_v_dist(X, P, 3);
    // By now the outputs are set, so a caller told 0 because of eps still gets the closest point's
    // parameters and its distance.
    return *dist > eps ? 0 : found;
}
