// Derivatives of the normal projection of a curve onto a surface and of the meeting curve of two
// surfaces.

#include "Projection/agPrjDerSrf.h"

#include "Projection/agD2.h"
#include "Projection/agPrjDer.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agVector.h"

#include <algorithm>

namespace {

// The vectors of a chain's first count nodes (null past its end or for a null node).
void prjSrfEntries(ag_cpoint* chain, double** out, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i] = chain ? chain->P : nullptr;
        chain = chain ? chain->next : nullptr;
    }
}

double* prjSrfAt(ag_spoint* g, int k, int l)
{
    ag_spoint* e = ag_sp_at(g, k, l);
    return e ? e->P : nullptr;
}

} // namespace

// Orders are solved one at a time, each from the lower ones. With the plane S = (u, v, 0) and K =
// (t, 0, 1), D is (0, 0, -1) and the matrix is the identity; order 1 has E = (-1, 0, 0), so u' =
// 1, v' = 0, D' = 0 and P' = D' + K' = (1, 0, 0).
void ag_D_prj_cv_sf_nm(ag_cpoint* K, ag_spoint* S, ag_cpoint* uvd, ag_cpoint* Pd, ag_cpoint* Dd, int n)
{
    constexpr int kMax = AG_D_PRJ_CV_SF_NM_MAX_ORDER;
    n = std::min(n, kMax);
    if (n < 0 || !K || !S)
        return;
    double* k[kMax + 1];
    prjSrfEntries(K, k, kMax + 1);
    double* uvOut[kMax + 1];
    double* pOut[kMax + 1];
    double* dOut[kMax + 1];
    prjSrfEntries(uvd, uvOut, kMax + 1);
    prjSrfEntries(Pd, pOut, kMax + 1);
    prjSrfEntries(Dd, dOut, kMax + 1);
    const double* s = S->P;
    if (!s || !k[0])
        return;
    // D^(j) for the orders solved so far.
    double D[kMax + 1][3];
    ag_V_AmB(s, k[0], D[0], 3);
    if (pOut[0])
        ag_V_copy(s, pOut[0], 3);
    if (dOut[0])
        ag_V_copy(D[0], dOut[0], 3);
    if (n < 1)
        return;
    // The nodes are kept, not just their vectors: gu and gv later serve as the origins of the
    // grids of Su and Sv, which is why S must reach one order above n.
    ag_spoint* gu = ag_sp_at(S, 1, 0);
    ag_spoint* gv = ag_sp_at(S, 0, 1);
    const double* Su = gu ? gu->P : nullptr;
    const double* Sv = gv ? gv->P : nullptr;
    const double* Suu = prjSrfAt(S, 2, 0);
    const double* Suv = prjSrfAt(S, 1, 1);
    const double* Svv = prjSrfAt(S, 0, 2);
    if (!Su || !Sv || !Suu || !Suv || !Svv)
        return;
    // The foot conditions D . Su = 0 and D . Sv = 0 differentiated k times: the unknown (u^(k),
    // v^(k)) enters through D^(k) = u^(k) Su + v^(k) Sv + E and Su^(k) = u^(k) Suu + v^(k) Suv +
    // Fu (Sv^(k) likewise), E, Fu, Fv being the k-th derivatives along the curve with (u^(k),
    // v^(k)) taken as 0; the lower orders of Su and Sv along the curve are then exact.
    const double a11 = ag_v_dot(Su, Su, 3) + ag_v_dot(D[0], Suu, 3);
    const double a12 = ag_v_dot(Su, Sv, 3) + ag_v_dot(D[0], Suv, 3);
    const double a22 = ag_v_dot(Sv, Sv, 3) + ag_v_dot(D[0], Svv, 3);
    double uv[kMax + 1][2] = {};
    ag_cpoint uvEntries[kMax + 1];
    ag_cpoint* uvChain = ag_set_cpn(uvEntries, &uv[0][0], kMax, 2);
    double along[kMax + 1][3], alongU[kMax + 1][3], alongV[kMax + 1][3];
    ag_cpoint sEntries[kMax + 1], uEntries[kMax + 1], vEntries[kMax + 1];
    ag_cpoint* sChain = ag_set_cpn(sEntries, &along[0][0], kMax, 3);
    ag_cpoint* uChain = ag_set_cpn(uEntries, &alongU[0][0], kMax, 3);
    ag_cpoint* vChain = ag_set_cpn(vEntries, &alongV[0][0], kMax, 3);
    for (int order = 1; order <= n; ++order) {
        if (!k[order])
            return;
        uv[order][0] = uv[order][1] = 0.0;
        // The sums below need the lower rows of alongU and alongV formed with the solved uv; a row
        // left from the pass that solved its own order still has that unknown at 0.
        ag_D2_crv_srf(uvChain, S, sChain, order, 3);
        ag_D2_crv_srf(uvChain, gu, uChain, order, 3);
        ag_D2_crv_srf(uvChain, gv, vChain, order, 3);
        double E[3];
        ag_V_AmB(along[order], k[order], E, 3);
        double ru = ag_v_dot(E, Su, 3) + ag_v_dot(D[0], alongU[order], 3);
        double rv = ag_v_dot(E, Sv, 3) + ag_v_dot(D[0], alongV[order], 3);
        // The inner terms of the product rule; the two end terms are already in ru and rv. Order 2
        // adds 2 D' . Su', order 3 adds 3 D' . Su'' + 3 D'' . Su'.
        for (int j = 1; j < order; ++j) {
            const double c = AG_binom[order][j];
            ru += c * ag_v_dot(D[j], alongU[order - j], 3);
            rv += c * ag_v_dot(D[j], alongV[order - j], 3);
        }
        double x[2];
        ag_slv_2x2(x, a11, a12, -ru, a12, a22, -rv);
        uv[order][0] = x[0];
        uv[order][1] = x[1];
        ag_V_aApbBpC(x[0], Su, x[1], Sv, E, D[order], 3);
        if (uvOut[order]) {
            uvOut[order][0] = x[0];
            uvOut[order][1] = x[1];
        }
        if (dOut[order])
            ag_V_copy(D[order], dOut[order], 3);
        if (pOut[order])
            ag_V_ApB(D[order], k[order], pOut[order], 3);
    }
}

// Both surfaces must give the same P' and P'', so one inverse serves both orders. With A = (u, v,
// 0), B = (u, 0, v) and g = (2, 0, 0), the guide row reads 2 uA' = 1, hence uA' = uB' = 0.5, vA' =
// vB' = 0 and P' = (0.5, 0, 0).
void ag_D_sxs(ag_spoint* SA, ag_spoint* SB, ag_cpoint* out, const double* g, int n, int* err)
{
    if (err)
        *err = 0;
    n = std::min(n, 2);
    if (n < 0 || !SA || !SB || !SA->P || !SB->P)
        return;
    double* o[3];
    prjSrfEntries(out, o, 3);
    // The point alone needs neither partials nor g, so a null g is an error only from n = 1 on.
    if (n == 0) {
        if (o[0])
            ag_V_mid(SA->P, SB->P, o[0], 3);
        return;
    }
    const double* SuA = prjSrfAt(SA, 1, 0);
    const double* SvA = prjSrfAt(SA, 0, 1);
    const double* SuB = prjSrfAt(SB, 1, 0);
    const double* SvB = prjSrfAt(SB, 0, 1);
    if (!SuA || !SvA || !SuB || !SvB || !g) {
        if (err)
            *err = 1;
        return;
    }
    // Columns SuA, SvA, -SuB, -SvB over the three coordinates, then the guide row.
    double m[4][4], inv[4][4];
    for (int r = 0; r < 3; ++r) {
        m[r][0] = SuA[r];
        m[r][1] = SvA[r];
        m[r][2] = -SuB[r];
        m[r][3] = -SvB[r];
    }
    // P' is uA' SuA + vA' SvA, so P' . g involves A's rates alone and B's columns are 0 here.
    m[3][0] = ag_v_dot(SuA, g, 3);
    m[3][1] = ag_v_dot(SvA, g, 3);
    m[3][2] = m[3][3] = 0.0;
    double* mRows[4] = {m[0], m[1], m[2], m[3]};
    double* invRows[4] = {inv[0], inv[1], inv[2], inv[3]};
    double det = 0.0;
    if (ag_M_inv(mRows, 4, invRows, &det) != 0) {
        if (err)
            *err = 1;
        return;
    }
    if (o[0])
        ag_V_mid(SA->P, SB->P, o[0], 3);
    const double rhs1[4] = {0.0, 0.0, 0.0, 1.0};
    double d1[4];
    ag_M_MV(invRows, rhs1, d1, 4, 4);
    double P1[3];
    ag_V_aApbB(d1[0], SuA, d1[1], SvA, P1, 3);
    if (o[1])
        ag_V_copy(P1, o[1], 3);
    if (n < 2)
        return;
    const double* SuuA = prjSrfAt(SA, 2, 0);
    const double* SuvA = prjSrfAt(SA, 1, 1);
    const double* SvvA = prjSrfAt(SA, 0, 2);
    const double* SuuB = prjSrfAt(SB, 2, 0);
    const double* SuvB = prjSrfAt(SB, 1, 1);
    const double* SvvB = prjSrfAt(SB, 0, 2);
    // By now the point and P' are in out; a missing second partial reports 1 but leaves them
    // there.
    if (!SuuA || !SuvA || !SvvA || !SuuB || !SuvB || !SvvB) {
        if (err)
            *err = 1;
        return;
    }
    // The second-order terms of each side along the curve.
    double QA[3], QB[3];
    ag_V_aApbBpcC(d1[0] * d1[0], SuuA, 2.0 * d1[0] * d1[1], SuvA, d1[1] * d1[1], SvvA, QA, 3);
    ag_V_aApbBpcC(d1[2] * d1[2], SuuB, 2.0 * d1[2] * d1[3], SuvB, d1[3] * d1[3], SvvB, QB, 3);
    // Equal P'' on both sides puts QB - QA on the right; differentiating P' . g = 1 gives P'' . g
    // = 0, hence -QA . g in the last row.
    const double rhs2[4] = {QB[0] - QA[0], QB[1] - QA[1], QB[2] - QA[2], -ag_v_dot(QA, g, 3)};
    double d2[4];
    ag_M_MV(invRows, rhs2, d2, 4, 4);
    if (o[2])
        ag_V_aApbBpC(d2[0], SuA, d2[1], SvA, QA, o[2], 3);
}

// K' is the guide, so the meeting curve first comes with P' . K' = 1 and is then rescaled to K's
// parameter. For K' = (2, 0, 0) and K'' = 0 the first step gives P' an x of 0.5, the factor is
// |K'|^2 / 1 = 4, and the final x is 2, as in K'.
void ag_D_sxs_prj_cv(ag_spoint* SA, ag_spoint* SB, ag_cpoint* K, ag_cpoint* out, int n, int* err)
{
    if (err)
        *err = 0;
    if (n >= 3) {
        if (err)
            *err = 2;
        return;
    }
    if (n < 0)
        return;
    double* k[2];
    prjSrfEntries(K, k, 2);
    if (n > 0 && !k[1]) {
        if (err)
            *err = 1;
        return;
    }
    // A local buffer keeps out untouched when ag_D_sxs fails.
    double data[3][3];
    ag_cpoint entries[3];
    ag_cpoint* local = ag_set_cpn(entries, &data[0][0], n, 3);
    int status = 0;
    ag_D_sxs(SA, SB, local, k[1], n, &status);
    if (status != 0) {
        if (err)
            *err = status;
        return;
    }
    // K must reach K^(n+1): without K'' or K''' the derivatives that need them are left unwritten
    // while *err stays 0.
    ag_D_cv_prj_cv(local, K, out, n, 3, 1, &status);
    if (err)
        *err = status;
}
