// Normal projection of a point onto a surface by second-order Newton iterations.

#include "Projection/agSrfNormal.h"

#include "Projection/agGenIter.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <cmath>

namespace {

ag_ob* srfNrmOb(ag_surface* srf) { return reinterpret_cast<ag_ob*>(srf); }

// The knot domain (umin, vmin, umax, vmax); false without knots.
bool srfNrmDomain(const ag_surface* srf, double* lo, double* hi)
{
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u || !srf->noden->v)
        return false;
    // The first and last nodes are opposite corners of the knot grid, so two nodes give all four
    // bounds.
    lo[0] = *srf->node0->u;
    lo[1] = *srf->node0->v;
    hi[0] = *srf->noden->u;
    hi[1] = *srf->noden->v;
    return true;
}

// The step record the generic form's callbacks share.
struct SrfNrmStep {
    const double* X;
    double du;
    double dv;
    // Multiplies the squared cosines in rec->f; with 1 / AG_tol_machsqrt, f is about 1 when their
    // sum equals AG_tol_machsqrt.
    double scale;
};

// Solves for the Newton step at the current (u, v) and leaves it in the shared record, where
// srfNrmGenStep picks it up; du and dv are fresh only after an evaluation that set rec->err to 0.
void srfNrmGenEval(ag_gen_iter_rec* rec)
{
    auto* step = static_cast<SrfNrmStep*>(rec->data);
    ag_surface* srf = rec->srf[0];
    double S[4], Su[4], Suu[4], Sv[4], Suv[4], Svv[4];
    double* result[6] = {S, Su, Suu, Sv, Suv, Svv};
    // The driver has made the patch of (u, v) current.
    if (ag_eval_bisp(rec->srf_u[0], rec->srf_v[0], 2, 2, srf, result) != 0) {
        rec->err = 1;
        return;
    }
    double g[3];
    // g runs from the surface to X, the reverse of f in ag_pt_nrm_srf_it3, so the
    // second-derivative terms are subtracted here and added there.
    ag_V_AmB(step->X, S, g, 3);
    const double B11 = ag_v_dot(Su, Su, 3) - ag_v_dot(g, Suu, 3);
    const double B12 = ag_v_dot(Su, Sv, 3) - ag_v_dot(g, Suv, 3);
    const double B22 = ag_v_dot(Sv, Sv, 3) - ag_v_dot(g, Svv, 3);
    const double e1 = ag_v_dot(g, Su, 3), e2 = ag_v_dot(g, Sv, 3);
    const double det = B11 * B22 - B12 * B12;
    const double uu = ag_v_dot(Su, Su, 3), vv = ag_v_dot(Sv, Sv, 3);
    if (det == 0.0 || !(uu > 0.0) || !(vv > 0.0)) {
        rec->err = 1;
        return;
    }
    // Cramer's rule. With Su = (2, 0, 0), Sv = (0, 1, 0), zero second derivatives and g = (4, 3,
    // 0): B11 = 4, B22 = 1, e1 = 8, e2 = 3, det = 4, so du = 2 and dv = 3.
    step->du = (B22 * e1 - B12 * e2) / det;
    step->dv = (B11 * e2 - B12 * e1) / det;
    // The sum of the squared cosines between g and the two tangents, zero at a foot; the added
    // tolerance keeps the denominator positive when X lies on the surface.
    rec->f = (e1 * e1 / uu + e2 * e2 / vv) * step->scale / (ag_v_dot(g, g, 3) + AG_tol_dist2);
    rec->err = 0;
}

void srfNrmGenStep(ag_gen_iter_rec* rec)
{
    const auto* step = static_cast<const SrfNrmStep*>(rec->data);
    rec->srf_utarget[0] = rec->srf_u[0] + step->du;
    rec->srf_vtarget[0] = rec->srf_v[0] + step->dv;
}

} // namespace

int ag_pt_nrm_srf_it3(ag_surface* srf, const double* X, const double* uv0, const double* uvmin, const double* uvmax,
                      double* uv, double* S, double* N, double* err)
{
    if (err)
        *err = 0.0;
    if (!srf || !X || !uv0 || !uv || !N || srf->dim != 3)
        return 1;
    double lo[2], hi[2];
    if (uvmin && uvmax) {
        lo[0] = uvmin[0];
        lo[1] = uvmin[1];
        hi[0] = uvmax[0];
        hi[1] = uvmax[1];
    } else if (!srfNrmDomain(srf, lo, hi)) {
        return 1;
    }
    // uv0 is read in full before uv is written, so both may be the same array. The start is used
    // as given; only the steps from it are limited to the box.
    double u = uv0[0], v = uv0[1];
    uv[0] = u;
    uv[1] = v;
    double P[3], Pu[3], Pv[3], Puu[3], Puv[3], Pvv[3], f[3], previous[3] = {0, 0, 0};
    double h = 1.0, hPrevious = 1.0;
    for (int k = 0;; ++k) {
        if (ag_eval2_2(u, v, srfNrmOb(srf), P, Pu, Pv, Puu, Puv, Pvv) < 0)
            return 1;
        ag_V_AmB(P, X, f, 3);
        // Small movement alone does not stop the loop: while a step is under a quarter of the one
        // before, convergence is still fast and another step pays. With hPrevious = 1e-3 and h =
        // 1e-6 it goes on; two zero steps end it.
        if (k >= 2 && ag_v_dist2(P, previous, 3) <= AG_tol_dist2 && hPrevious <= 4.0 * h)
            break;
        if (k == AG_PT_NRM_SRF_MAX_STEPS)
            return -1;
        const double A11 = ag_v_dot(Pu, Pu, 3) + ag_v_dot(f, Puu, 3);
        const double A12 = ag_v_dot(Pu, Pv, 3) + ag_v_dot(f, Puv, 3);
        const double A22 = ag_v_dot(Pv, Pv, 3) + ag_v_dot(f, Pvv, 3);
        const double fu = ag_v_dot(f, Pu, 3), fv = ag_v_dot(f, Pv, 3);
        double d[2] = {0.0, 0.0};
        const double u0 = u, v0 = v;
        if (ag_slv_2x2(d, A11, A12, -fu, A12, A22, -fv)) {
            // Compares the last two steps taken, not the one just solved: after steps of 0.1 and
            // then 0.4 the next is halved.
            if (h > hPrevious) {
                d[0] *= 0.5;
                d[1] *= 0.5;
            }
            u = ag_fn_rlimit(u + d[0], lo[0], hi[0]);
            v = ag_fn_rlimit(v + d[1], lo[1], hi[1]);
        } else if (srf->poleu != 0 && A11 != 0.0) {
            // One-variable Newton step: v stays as it is, since the tangent system cannot
            // determine both parameters here.
            u = ag_fn_rlimit(u - fu / A11, lo[0], hi[0]);
        } else if (srf->polev != 0 && A22 != 0.0) {
            v = ag_fn_rlimit(v - fv / A22, lo[1], hi[1]);
        } else {
            return 1;
        }
        ag_V_copy(P, previous, 3);
        uv[0] = u;
        uv[1] = v;
        hPrevious = h;
        // Measured after limiting, so a step held back by the box counts only for the distance
        // really moved.
        h = std::abs(u - u0) + std::abs(v - v0);
    }
    if (S)
        ag_V_copy(P, S, 3);
    ag_V_AxB(Pu, Pv, N);
    if (ag_v_len(N, 3) < AG_tol_dist) {
        // A degenerate point: the surface's own normal there (its limit from inside).
        if (ag_eval_srf_0_n(u, v, srf, nullptr, N) < 0)
            return 1;
    } else {
        ag_V_norm(N, 3);
    }
    double fxN[3];
    // N has unit length, so |f x N| is the part of f across it: f = (3, 0, 4) with N = (0, 0, 1)
    // gives 3.
    ag_V_AxB(f, N, fxN);
    const double e = ag_v_len(fxN, 3);
    if (err)
        *err = e;
    return ag_v_len1(f, 3) < AG_tol_dist || e < AG_tol_dist ? 0 : 1;
}

int ag_pt_nrm_srf_it2(ag_surface* srf, const double* X, double* u, double* v, double* S)
{
    if (!u || !v)
        return 1;
    const double uv0[2] = {*u, *v};
    // Seeded with the start, so a call refused before iterating writes the same parameters back.
    double uv[2] = {*u, *v}, N[3], err = 0.0;
    const int result = ag_pt_nrm_srf_it3(srf, X, uv0, nullptr, nullptr, uv, S, N, &err);
    *u = uv[0];
    *v = uv[1];
    return result;
}

int ag_pt_nrm_srf_it(ag_surface* srf, const double* X, double* u, double* v, double* S)
{
    if (!srf || !X || !u || !v || srf->dim != 3)
        return -1;
    SrfNrmStep step{X, 0.0, 0.0, 1.0 / AG_tol_machsqrt};
    ag_surface* surfaces[1] = {srf};
    // A parameter wraps from one end of the domain to the other only where the surface closes.
    int uwrap[1] = {srf->formu > 0 ? 1 : 0}, vwrap[1] = {srf->formv > 0 ? 1 : 0};
    // The driver iterates on these copies, so *u and *v keep their values when it fails.
    double su[1] = {*u}, sv[1] = {*v}, ut[1] = {*u}, vt[1] = {*v};
    ag_gen_iter_rec rec{};
    rec.f = 1.0 / AG_tol_machsqrt;
    rec.nsrf = 1;
    rec.srf = surfaces;
    rec.srf_uwrap = uwrap;
    rec.srf_vwrap = vwrap;
    rec.srf_u = su;
    rec.srf_v = sv;
    rec.srf_utarget = ut;
    rec.srf_vtarget = vt;
    rec.step = &srfNrmGenStep;
    rec.eval = &srfNrmGenEval;
    rec.max_iter = AG_PT_NRM_SRF_GEN_ITERATIONS;
    rec.budget = AG_PT_NRM_SRF_GEN_BUDGET;
    rec.data = &step;
    const int result = ag_gen_iter(&rec);
    if (result < 0)
        return -1;
    *u = su[0];
    *v = sv[0];
    if (S) {
        double* point[1] = {S};
        if (ag_eval_bisp(*u, *v, 0, 0, srf, point) != 0)
            return -1;
    }
    return result;
}
