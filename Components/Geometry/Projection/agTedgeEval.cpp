// Evaluation of trimmed edges by the kind of curve that defines them.

#include "Projection/agTedgeEval.h"

#include "Intersection/agEdgeFace.h"
#include "Intersection/agPecrvPln.h"
#include "Projection/agD2.h"
#include "Projection/agJoinClosest.h"
#include "Projection/agPrjDer.h"
#include "Projection/agPrjDerSrf.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agTedge.h"
#include "Projection/agTedgeIter.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cstdlib>

long ag__eval_te_fallbacks = 0;

namespace {

constexpr int kTedgeEvalRows = AG_EVAL_TE_MAX_DERIVATIVES + 2;

// What one evaluation has found so far: the edge's point and derivatives with its unit tangent,
// and the pcurve parameters of the tedge (0) and the twin (1) at the edge's t.
struct TedgeEvalState {
    TedgeEvalState(double t_, int nd_, AG_TEDGE* te_, int* err_) : t(t_), nd(nd_), te(te_), err(err_) {}
    double t;
    int nd;
    AG_TEDGE* te;
    int* err;
    bool edgeDone = false;
    bool failed = false; // the edge failed and the error flag is set
    double E[kTedgeEvalRows][3] = {};
    ag_cpoint edgeEntries[kTedgeEvalRows];
    ag_cpoint* edge = nullptr;
    double T[3] = {};
    bool startsDone = false;
    double start[2] = {};
};

ag_surface* tedgeEvalSurface(const AG_TEDGE* x)
{
    AG_FACE* face = ag_face_of_te(x);
    return face && face->srf && face->srf->dim == 3 ? face->srf : nullptr;
}

// The 3-D edge at t with nd + 1 derivatives (at least 1) and its unit tangent; false with the
// error flag set when the edge is missing, fails or has no tangent.
bool tedgeEvalEdge(TedgeEvalState& st)
{
    if (st.edgeDone || st.failed)
        return st.edgeDone;
    const int n = std::max(st.nd + 1, 1);
    st.edge = ag_set_cpn(st.edgeEntries, &st.E[0][0], n, 3);
    ag_curve* edge = ag_edge_of_te(st.te);
    int unitStatus = -1;
    if (edge && edge->dim == 3 && ag_eval_crv(st.t, n, edge, st.edge) >= 0)
        ag_V_unit(st.E[1], st.T, 3, &unitStatus);
    if (unitStatus != 0) {
        st.failed = true;
        ag_error(AG_EVAL_TE_ERR_TANGENT, 1, 904, 2, st.err);
        return false;
    }
    st.edgeDone = true;
    return true;
}

// The pcurve parameters of the tedge and its twin that start the plane iteration.
void tedgeEvalStarts(TedgeEvalState& st)
{
    if (st.startsDone)
        return;
    st.startsDone = true;
    AG_TEDGE* tw = st.te->twin;
    // The edge runs with the pcurve's parameter, negated on a reversed tedge, until the
    // projection onto the faces says better (it leaves what it does not reach).
    st.start[0] = st.te->revedge == 1 ? -st.t : st.t;
    st.start[1] = tw && tw->revedge == 1 ? -st.t : st.t;
    rma_pedge_t_at_edge_t(st.te, st.t, &st.start[0], tw ? &st.start[1] : nullptr);
}

// The pcurve parameter of x (which: 0 the tedge, 1 the twin) whose surface point lies in the plane
// through the edge point normal to the edge, with its (u, v). False when x has no pcurve or
// surface, or (error flag set) the edge cannot be evaluated.
bool tedgeEvalFindS(TedgeEvalState& st, AG_TEDGE* x, int which, double* s, double* uv)
{
    ag_curve* pc = ag_pedge_of_te(x);
    ag_surface* srf = tedgeEvalSurface(x);
    if (!pc || !srf || pc->dim != 2 || !tedgeEvalEdge(st))
        return false;
    tedgeEvalStarts(st);
    double S[3];
    *s = st.start[which];
    if (ag_x_pecrv_pln_it(srf, pc, s, st.E[0], st.T, uv, S, AG_tol_dist) <= 0) {
        // The iteration left its last parameter: the start is the safer answer.
        *s = st.start[which];
        if (ag_eval_crv_0(*s, pc, uv) < 0)
            return false;
    }
    return true;
}

// (u, v) of x's surface point nearest P, from x's pcurve point at s when it has one, else from the
// global search.
bool tedgeEvalRefineUv(ag_surface* srf, ag_curve* pc, double s, const double* P, double* uv, bool haveUv)
{
    if (!haveUv) {
        if (pc) {
            if (ag_eval_crv_0(s, pc, uv) < 0)
                return false;
        } else {
            int e = 0;
            if (!ag_cls_pt_srf(srf, P, uv, &e))
                return false;
        }
    }
    double Q[3];
    ag_cls_pt_srf_uv(srf, P, &uv[0], &uv[1], Q, -AG_tol_dist);
    return true;
}

void tedgeEvalCopy2(const double* from, double* to)
{
    if (to) {
        to[0] = from[0];
        to[1] = from[1];
    }
}

} // namespace

void ag_eval_te(double t, int nd, AG_TEDGE* te, int kind, ag_cpoint* list, double* uv, double* uv_tw, double* s,
                double* s_tw, int* status, int* err)
{
    *status = 0;
    double scratch[3];
    ag_cpoint scratchEntry{nullptr, nullptr, scratch};
    if (!list) {
        list = &scratchEntry;
        nd = 0;
    }
    nd = std::max(nd, 0);
    if (te && kind == 0)
        kind = -ag_def_tedge(te);
    if (!te || nd > AG_EVAL_TE_MAX_DERIVATIVES || kind == 0) {
        *status = 3;
        return;
    }
    TedgeEvalState st(t, nd, te, err);
    AG_TEDGE* tw = te->twin;
    AG_TEDGE* sides[2] = {te, tw};
    double* uvOut[2] = {uv, uv_tw};
    double* sOut[2] = {s, s_tw};
    bool uvDone[2] = {false, false}, sDone[2] = {false, false};
    const int which = std::abs(kind);
    switch (which) {
    case 1:
        if (!tedgeEvalEdge(st))
            return;
        if (ag_eval_crv(t, nd, ag_edge_of_te(te), list) < 0)
            *status = 1;
        break;
    case 2:
    case 3: {
        const int k = which - 2;
        AG_TEDGE* x = sides[k];
        ag_curve* pc = ag_pedge_of_te(x);
        ag_surface* srf = tedgeEvalSurface(x);
        if (!x || !pc || pc->dim != 2 || !srf) {
            *status = 3;
            return;
        }
        double sx = t, uvx[2];
        if (kind < 0 && !tedgeEvalFindS(st, x, k, &sx, uvx))
            return;
        double C[kTedgeEvalRows][2];
        ag_cpoint cEntries[kTedgeEvalRows];
        ag_cpoint* c = ag_set_cpn(cEntries, &C[0][0], nd, 2);
        ag_spts3 grid;
        ag_spoint* g = ag_init_spts3(&grid);
        if (ag_eval_crv(sx, nd, pc, c) < 0 || ag_eval_srf(C[0][0], C[0][1], nd, nd, srf, g) < 0) {
            *status = 1;
            return;
        }
        if (kind > 0) {
            ag_D2_crv_srf(c, g, list, nd, 3);
        } else {
            double A[kTedgeEvalRows][3];
            ag_cpoint aEntries[kTedgeEvalRows];
            ag_cpoint* a = ag_set_cpn(aEntries, &A[0][0], nd, 3);
            ag_D2_crv_srf(c, g, a, nd, 3);
            ag_D_cv_prj_cv(a, st.edge, list, nd, 3, 1, status);
        }
        if (sOut[k])
            *sOut[k] = sx;
        tedgeEvalCopy2(C[0], uvOut[k]);
        sDone[k] = uvDone[k] = true;
        if (kind > 0)
            return; // t is no parameter of the edge: the other side's outputs stay as they are.
        break;
    }
    case 4:
    case 5: {
        const int k = which - 4;
        AG_TEDGE* x = sides[k];
        ag_surface* srf = tedgeEvalSurface(x);
        if (!x || !srf) {
            *status = 3;
            return;
        }
        if (!tedgeEvalEdge(st))
            return;
        ag_curve* pc = ag_pedge_of_te(x);
        double sx = 0.0, uvx[2];
        const bool found = pc && tedgeEvalFindS(st, x, k, &sx, uvx);
        if (st.failed)
            return;
        ag_spts3 grid;
        ag_spoint* g = ag_init_spts3(&grid);
        if (!tedgeEvalRefineUv(srf, nullptr, sx, st.E[0], uvx, found) ||
            ag_eval_srf(uvx[0], uvx[1], nd + 1, nd + 1, srf, g) < 0) {
            *status = 1;
            return;
        }
        ag_D_prj_cv_sf_nm(st.edge, g, nullptr, list, nullptr, nd);
        if (found && sOut[k]) {
            *sOut[k] = sx;
            sDone[k] = true;
        }
        tedgeEvalCopy2(uvx, uvOut[k]);
        uvDone[k] = true;
        break;
    }
    case 6: {
        ag_surface* srf[2] = {tedgeEvalSurface(te), tedgeEvalSurface(tw)};
        if (!tw || !srf[0] || !srf[1]) {
            *status = 3;
            return;
        }
        if (!tedgeEvalEdge(st))
            return;
        double sx[2] = {0.0, 0.0}, uvx[2][2];
        bool found[2];
        for (int k = 0; k < 2; ++k) {
            ag_curve* pc = ag_pedge_of_te(sides[k]);
            found[k] = pc && tedgeEvalFindS(st, sides[k], k, &sx[k], uvx[k]);
            if (st.failed)
                return;
            if (!found[k] && !tedgeEvalRefineUv(srf[k], nullptr, 0.0, st.E[0], uvx[k], false)) {
                *status = 1;
                return;
            }
        }
        ag_x_sspl_itr(srf[0], srf[1], uvx[0], uvx[1], st.E[0], st.T, AG_tol_dist);
        for (int k = 0; k < 2; ++k) {
            if (found[k] && sOut[k]) {
                *sOut[k] = sx[k];
                sDone[k] = true;
            }
            tedgeEvalCopy2(uvx[k], uvOut[k]);
            uvDone[k] = true;
        }
        ag_spts3 gridA, gridB;
        ag_spoint* gA = ag_init_spts3(&gridA);
        ag_spoint* gB = ag_init_spts3(&gridB);
        int derivative = 1;
        if (ag_eval_srf(uvx[0][0], uvx[0][1], nd, nd, srf[0], gA) >= 0 &&
            ag_eval_srf(uvx[1][0], uvx[1][1], nd, nd, srf[1], gB) >= 0)
            ag_D_sxs_prj_cv(gA, gB, st.edge, list, nd, &derivative);
        if (derivative != 0) {
            // Tangent faces: the edge counts as continuous for one derivation, which leaves the
            // projection onto the tedge's own surface unless a curve is exact.
            ++ag__eval_te_fallbacks;
            const int gcon = te->gcon;
            te->gcon = 1;
            int again = ag_def_tedge(te);
            te->gcon = gcon;
            if (again < 1 || again > 5)
                again = 4;
            ag_eval_te(t, nd, te, -again, list, nullptr, nullptr, nullptr, nullptr, status, err);
            return;
        }
        break;
    }
    default:
        *status = 3;
        return;
    }
    // The outputs asked for that the kind did not fill.
    for (int k = 0; k < 2; ++k) {
        AG_TEDGE* x = sides[k];
        ag_curve* pc = ag_pedge_of_te(x);
        ag_surface* srf = tedgeEvalSurface(x);
        if (!pc || !srf || (!(sOut[k] && !sDone[k]) && !(uvOut[k] && !uvDone[k])))
            continue;
        double sx = 0.0, uvx[2];
        if (!tedgeEvalFindS(st, x, k, &sx, uvx)) {
            if (st.failed)
                return;
            continue;
        }
        if (sOut[k] && !sDone[k])
            *sOut[k] = sx;
        if (uvOut[k] && !uvDone[k] && tedgeEvalRefineUv(srf, pc, sx, list->P, uvx, true))
            tedgeEvalCopy2(uvx, uvOut[k]);
    }
}
