// Ray distances and singular surface points.

#include "Intersection/agSingular.h"

#include "Projection/agD2.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agTopology.h"
#include "agVector.h"

#include <cmath>

// Measures how far a point lies off a line, finds the directions in which two touching surfaces
// may intersect, and tests whether a parameter point sits on a collapsed edge. The distance code
// subtracts the projection on D, which may be negative, so the whole line counts and D must be
// unit. The object-level test unwraps a face or surface and hands it to the surface-level one,
// which works from pole codes and end knots without evaluating the surface.
double ag_dist_pt_to_ray(const double* X, const double* A, const double* D, int dim)
{
    const double along = ag_v_difdot(X, A, D, dim);
    double sum = 0.0;
    for (int i = 0; i < dim; ++i) {
        const double off = X[i] - (A[i] + along * D[i]);
        sum += off * off;
    }
    return std::sqrt(sum);
}

// Both surfaces' second derivatives are expressed in one frame, so their difference is a quadratic
// form a x² + b x y + c y² in the tangent plane. Its real zeros are the directions in which the
// surfaces agree to second order.
int ag_dir_xsrf_tan(ag_spoint* SA, ag_spoint* SB, double* d1, double* d2, int* err)
{
    int local = 0;
    if (!err)
        err = &local;
    ag_V_zero(d1, 3);
    ag_V_zero(d2, 3);
    const ag_spoint* uA = ag_sp_at(SA, 1, 0);
    const ag_spoint* vA = ag_sp_at(SA, 0, 1);
    const ag_spoint* uB = ag_sp_at(SB, 1, 0);
    const ag_spoint* vB = ag_sp_at(SB, 0, 1);
    if (!uA || !vA || !uB || !vB)
        return 0;
    double NA[3], NB[3], n[3] = {0, 0, 0}, e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0};
    ag_V_AxB(uA->P, vA->P, NA);
    ag_V_AxB(uB->P, vB->P, NB);
    ag_V_basis_3d(NA, n, e2, e1);
    const double s = ag_v_dot(NA, NB, 3);
    double hA[3][3], hB[3][3];
    double* outA[3] = {hA[0], hA[1], hA[2]};
    double* outB[3] = {hB[0], hB[1], hB[2]};
    ag_der2_srf_tan_fr(SA, e1, e2, n, outA);
    ag_der2_srf_tan_fr(SB, e1, e2, n, outB);
    double a = hA[2][0] - hB[2][0];
    double b = 2.0 * (hA[1][1] - hB[1][1]);
    double c = hA[0][2] - hB[0][2];
    // Coefficients at rounding level become exact zeros, so noise does not pass for a real
    // difference.
    const double small = 100.0 * AG_tol_mach;
    if (std::fabs(a) < small)
        a = 0.0;
    if (std::fabs(b) < small)
        b = 0.0;
    if (std::fabs(c) < small)
        c = 0.0;
    double x1[2] = {0, 0}, x2[2] = {0, 0};
    const int count = ag_slv_quad_hom_tol(a, b, c, AG_tol_machsqrt, x1, x2);
    if (count == 2) {
        double w[3];
        ag_V_aApbB(x1[0], e1, x1[1], e2, w, 3);
        ag_V_unit(w, d1, 3, err);
        if (*err == 0) {
            ag_V_aApbB(x2[0], e1, x2[1], e2, w, 3);
            ag_V_unit(w, d2, 3, err);
        }
        if (*err) {
            ag_V_zero(d1, 3);
            ag_V_zero(d2, 3);
            return 0;
        }
        // q is minus the derivative of the form as the direction turns from e1 towards e2; its
        // sign fixes which root becomes d1, whatever order the solver gives. With a = 1, b = 0, c
        // = -1 and x1 along (1, 1), q is positive and the roots swap, leaving d1 along e1 - e2.
        // Opposed normals reverse the choice.
        double q = 2.0 * (a - c) * x1[0] * x1[1] + b * (x1[1] * x1[1] - x1[0] * x1[0]);
        if (s < 0.0)
            q = -q;
        if (q >= 0.0)
            ag_V_swap(d1, d2, 3);
        if (ag_v_dist(d1, d2, 3) <= AG_tol_ortho) {
            ag_V_mid(d1, d2, d1, 3);
            ag_V_copy(d1, d2, 3);
            return 1;
        }
        return 2;
    }
    if (count == 1) {
        double w[3];
        ag_V_aApbB(x1[0], e1, x1[1], e2, w, 3);
        ag_V_unit(w, d1, 3, err);
        if (*err) {
            ag_V_zero(d1, 3);
            return 0;
        }
        ag_V_copy(d1, d2, 3);
        return 1;
    }
    return count;
}

int ag_q_srf_singular_pt(const ag_surface* srf, const double* uv, int* flags)
{
    if (!srf || !uv || (srf->poleu == 0 && srf->polev == 0))
        return 0;
    int local[4];
    if (!flags)
        flags = local;
    flags[0] = flags[1] = flags[2] = flags[3] = 0;
    if (!srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u || !srf->noden->v)
        return 0;
    const double u0 = *srf->node0->u, un = *srf->noden->u, v0 = *srf->node0->v, vn = *srf->noden->v;
    const double u = uv[0], v = uv[1];
    // Pole code 1 collapses the low end, 2 the high end, 3 both.
    flags[0] = (srf->polev == 1 || srf->polev == 3) && std::fabs(v - v0) < AG_tol_knot;
    flags[1] = (srf->poleu == 2 || srf->poleu == 3) && std::fabs(u - un) < AG_tol_knot;
    flags[2] = (srf->polev == 2 || srf->polev == 3) && std::fabs(v - vn) < AG_tol_knot;
    flags[3] = (srf->poleu == 1 || srf->poleu == 3) && std::fabs(u - u0) < AG_tol_knot;
    if (flags[0] && srf->formv > 0)
        flags[2] = 1;
    if (flags[1] && srf->formu > 0)
        flags[3] = 1;
    if (flags[2] && srf->formv > 0)
        flags[0] = 1;
    if (flags[3] && srf->formu > 0)
        flags[1] = 1;
    return flags[0] || flags[1] || flags[2] || flags[3] ? 1 : 0;
}

// A non-null information must point to four ints; other object types give 0 and leave it
// untouched.
int ag_q_ob_singular_pt(ag_ob* object, double u, double v, void* information)
{
    const ag_surface* srf = nullptr;
    if (!object)
        return 0;
    if (object->type == AG_FACE_ID)
        srf = reinterpret_cast<AG_FACE*>(object)->srf;
    else if (object->type == AG_SURFACE_ID)
        srf = reinterpret_cast<ag_surface*>(object);
    const double uv[2] = {u, v};
    return srf ? ag_q_srf_singular_pt(srf, uv, static_cast<int*>(information)) : 0;
}
