// Sorted insertion into control-point lists and the corners of control polygons from end rays.

#include "Projection/agRayCorner.h"

#include "agKernel.h"
#include "agSolve.h"
#include "agVector.h"

#include <cmath>

void ag_cpl_ins(double x, AG_CP_LIST* list)
{
    if (!list)
        return;
    AG_CPOINT* point = nullptr;
    if (!list->cp1) {
        point = ag_bld_cpt(nullptr, nullptr, 1);
        if (!point)
            return;
        list->cp1 = list->cpn = point;
    } else if (x < list->cp1->P[0]) {
        point = ag_bld_cpt(list->cp1, nullptr, 1);
        if (!point)
            return;
        list->cp1 = point;
    } else {
        // The head is skipped because x is already known to be at or above it, and the walk ends
        // at cpn, not at a null next. Inserting 2 into 2, 2, 3 puts it second; inserting 4 leaves
        // at null and appends.
        AG_CPOINT* at = list->cp1 == list->cpn ? nullptr : list->cp1->next;
        while (at && at->P[0] < x)
            at = at == list->cpn ? nullptr : at->next;
        point = at ? ag_bld_cpt(at, at->prev, 1) : ag_bld_cpt(list->cpn->next, list->cpn, 1);
        if (!point)
            return;
        if (!at)
            list->cpn = point;
    }
    point->P[0] = x;
    ++list->n;
}

void ag_cpl_bld_ins(double x, AG_CP_LIST** list)
{
    if (!list)
        return;
    if (!*list)
        *list = ag_bld_cpl(nullptr, nullptr, 0, 1);
    // When no list could be built this receives null and does nothing.
    ag_cpl_ins(x, *list);
}

int ag_tri_rayray(const double* A, const double* a, const double* B, const double* b, double* corner, int dim)
{
    if (dim > 0) {
        const double aa = ag_v_dot(a, a, dim), ab = ag_v_dot(a, b, dim), bb = ag_v_dot(b, b, dim);
        const double ad = ag_v_difdot(B, A, a, dim), bd = ag_v_difdot(B, A, b, dim);
        const double det = aa * bb - ab * ab;
        if (std::fabs(det) > AG_tol_machsqrt) {
            // Cramer's rule for the least-squares s and t of A + s a + t b = B. For A = (0, 0), a
            // = (1, 0), B = (2, 2), b = (0, 1), both are 2 and the corner is (2, 0). The corner is
            // taken on A's line, even when the lines are skew.
            const double s = (bb * ad - ab * bd) / det;
            const double t = (aa * bd - ab * ad) / det;
            if (s > AG_tol_dist10 && t > AG_tol_dist10) {
                ag_V_ApbB(A, s, a, corner, dim);
                return 1;
            }
        }
    }
    ag_V_mid(A, B, corner, dim);
    return 0;
}

int ag_quad_rayray(const double* A, const double* a, const double* B, const double* b, double* c1, double* c2)
{
    double D[3], st[2];
    ag_V_AmB(B, A, D, 3);
    const double aa = ag_v_dot(a, a, 3), ab = ag_v_dot(a, b, 3), bb = ag_v_dot(b, b, 3);
    const double ad = ag_v_dot(D, a, 3), bd = ag_v_dot(D, b, 3);
    // For unit vectors the first test stops only rays in nearly the same direction; opposite ones
    // are left to the solver's result.
    if (1.0 - ab > AG_tol_machsqrt && ag_slv_2x2(st, aa, ab, ad, ab, bb, bd)) {
        const double s = st[0], t = st[1];
        if (s > AG_tol_dist10 && t > AG_tol_dist10) {
            // Keeps the two arms balanced: s = 2, t = 8 gives 0.2 and passes, s = 1, t = 9 gives
            // 0.1 and falls back to the midpoint.
            const double ratio = s / (s + t);
            if (ratio > 0.1 && ratio < 0.9) {
                ag_V_ApbB(A, s, a, c1, 3);
                ag_V_AmbB(B, t, b, c2, 3);
                return ag_v_dist2(c1, c2, 3) <= AG_tol_dist2 ? 1 : 2;
            }
        }
    }
    ag_V_mid(A, B, c1, 3);
    ag_V_copy(c1, c2, 3);
    return 0;
}
