// Face and shell operations: continuity classes, shells and faces built around their parts,
// flipped, transposed and re-parameterised faces, and deep copies.

#include "Projection/agFaceShell.h"

#include "Projection/agSrfPointOn.h"
#include "Projection/agTedge.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSpaTree.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

long ag__gcon_normals = 0;

namespace {

// Calls visit(te) for every tedge of every boundary of the face, in order; a boundary without
// tedges or a broken ring ends the walk.
template <class Visit>
void faceShellEachTe(AG_FACE* face, Visit visit)
{
    if (!face || !face->ob)
        return;
    AG_BOUNDARY* bnd = face->ob;
    do {
        AG_TEDGE* te = bnd->te0;
        if (!te)
            return;
        do {
            AG_TEDGE* next = te->next;
            visit(te);
            if (!next)
                return;
            te = next;
        } while (te != bnd->te0);
        bnd = bnd->next;
    } while (bnd && bnd != face->ob);
}

void faceShellSetGcon(AG_TEDGE* te, int gcon)
{
    te->gcon = gcon;
    if (te->twin)
        te->twin->gcon = gcon;
}

// The unit normal of the side's surface at the pedge end that belongs to the edge's start (end 0)
// or end (end 1). False when it cannot be evaluated.
bool faceShellEndNormal(AG_TEDGE* side, ag_surface* srf, int end, double* N)
{
    double uv[2], P[3];
    const int which = end == 0 ? side->revedge : 1 - side->revedge;
    if (ag_q_crv_soe(side->pedge, which, uv) != 0)
        return false;
    ++ag__gcon_normals;
    return ag_eval_srf_0_n(uv[0], uv[1], srf, P, N) >= 0;
}

bool faceShellParallel(const double* A, const double* B)
{
    return std::fabs(ag_v_dot(A, B, 3)) >= 1.0 - AG_tol_dist;
}

// The unit normal of the side's surface at the edge's middle point M (edge parameter t).
bool faceShellMidNormal(AG_TEDGE* side, ag_surface* srf, double t, const double* M, double* N, int* err)
{
    double uv[2] = {0.0, 0.0};
    bool placed = false;
    if (side->e_tol < AG_tol_mach10)
        placed = ag_pt_on_srf(srf, M, &uv[0], &uv[1], AG_tol_dist, err) == 1;
    if (!placed) {
        const double s = side->revedge == 1 ? -t : t;
        if (!side->pedge || ag_eval_crv_0(s, side->pedge, uv) < 0 || !ag_te_srf_proj(uv, M, srf))
            return false;
    }
    double P[3];
    ++ag__gcon_normals;
    return ag_eval_srf_0_n(uv[0], uv[1], srf, P, N) >= 0;
}

} // namespace

int ag_gcon_of_te(AG_TEDGE* te, int* err)
{
    if (!te)
        return -1;
    if (te->gcon != -1)
        return te->gcon;
    if (err)
        *err = 0;
    AG_TEDGE* tw = te->twin;
    if (!tw || tw == te) {
        te->gcon = -1;
        return -1;
    }
    ag_curve* edge = ag_edge_of_te(te);
    AG_FACE* faceA = ag_face_of_te(te);
    AG_FACE* faceB = ag_face_of_te(tw);
    if (!edge || !faceA || !faceB || !faceA->srf || !faceB->srf || !te->pedge || !tw->pedge || !edge->bs0 ||
        !edge->bs0->node0 || !edge->bs0->prev || !edge->bs0->prev->noden) {
        faceShellSetGcon(te, -1);
        return -1;
    }
    double NA[3], NB[3];
    for (int end = 0; end < 2; ++end) {
        if (!faceShellEndNormal(te, faceA->srf, end, NA) || !faceShellEndNormal(tw, faceB->srf, end, NB)) {
            faceShellSetGcon(te, -1);
            return -1;
        }
        if (!faceShellParallel(NA, NB)) {
            faceShellSetGcon(te, 0);
            return 0;
        }
    }
    const double t = 0.5 * (*edge->bs0->node0->t + *edge->bs0->prev->noden->t);
    double M[3];
    if (ag_eval_crv_0(t, edge, M) < 0 || !faceShellMidNormal(te, faceA->srf, t, M, NA, err) ||
        !faceShellMidNormal(tw, faceB->srf, t, M, NB, err)) {
        faceShellSetGcon(te, -1);
        return -1;
    }
    const int gcon = faceShellParallel(NA, NB) ? 1 : 0;
    faceShellSetGcon(te, gcon);
    return gcon;
}

void ag_reset_face_gcon(AG_FACE* face, int mode)
{
    faceShellEachTe(face, [mode](AG_TEDGE* te) {
        if (mode == 2) {
            if (te->gcon != -2)
                te->gcon = -1;
        } else if (mode == 1) {
            if (!te->twin)
                te->gcon = -1;
        } else {
            faceShellSetGcon(te, -1);
        }
    });
}

int ag_te_srf_proj(double* uv, const double* M, ag_surface* srf)
{
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    if (!uv || !M || !srf || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return 0;
    const bool power = srf->stype == AG_POWER || srf->stype == AG_POWER01;
    ag_spts1 grid;
    ag_spoint* g = ag_init_spts1(&grid);
    for (int it = 0; it < 17; ++it) {
        if (power) {
            ag_eval_bipow(uv[0], uv[1], 1, 1, srf, g);
        } else if (ag_eval_srf_1(uv[0], uv[1], srf, grid.P, grid.Pu, grid.Pv) < 0) {
            return 0;
        }
        double N[3];
        ag_V_AxB(grid.Pu, grid.Pv, N);
        const double nn = ag_v_dot(N, N, 3);
        if (nn < AG_tol_machsqrt)
            return 0;
        double Q[3];
        ag_V_ApbB(M, -ag_v_difdot(M, grid.P, N, 3) / nn, N, Q, 3);
        double duv[2];
        if (!ag_tanpl_duv(Q, grid.P, grid.Pu, grid.Pv, duv))
            return 0;
        uv[0] = std::clamp(uv[0] + duv[0], u0, u1);
        uv[1] = std::clamp(uv[1] + duv[1], v0, v1);
        if (ag_q_dist2(Q, grid.P, 1e-4 * AG_tol_dist2, 3))
            return 1;
    }
    return 0;
}
