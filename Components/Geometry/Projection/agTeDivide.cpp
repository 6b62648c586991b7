// Division of a trimmed edge.

#include "Projection/agTeDivide.h"

#include "Intersection/agSrfDist.h"
#include "Projection/agFaceShell.h"
#include "Projection/agTedge.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agSurfaceAnalytic.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <cmath>
#include <utility>

// Cuts a trimmed edge's 3-D edge and pedge at matching parameters and builds a second tedge from
// the pieces. ag_te_div_cof divides the edge, then the pedge; for an approximate pedge it has
// teDivReproject find the surface parameters of the split point, by ag_pVofV_pl on a plane and by
// iteration elsewhere, and writes them into both pedge pieces. The new tedge is built last, so a
// failure before that can be undone by teDivRejoin, which relies on the original record keeping
// the later part of a divided curve.
long ag__te_div_projections = 0;

void ag_pVofV_pl(ag_srfdata* record, int* err)
{
    if (!record || !record->srf || !record->srf->node0 || !record->srf->node0->Pw)
        return;
    const ag_snode* n0 = record->srf->node0;
    double D[3];
    ag_V_AmB(record->P, n0->Pw, D, 3);
    const double* X = record->Pu;
    const double* Y = record->Pv;
    // Normal equations of D = s*Pu + t*Pv, so Pu and Pv need not be orthogonal or of unit length.
    // With Pu = (2,0,0), Pv = (0,1,0) and D = (4,3,0) they read 4s = 8 and t = 3, giving (2, 3),
    // which is then offset by the first node's knots.
    const double xx = ag_v_dot(X, X, 3), xy = ag_v_dot(X, Y, 3), yy = ag_v_dot(Y, Y, 3);
    double st[2];
    if (ag_slv_2x2(st, xx, xy, ag_v_dot(D, X, 3), xy, yy, ag_v_dot(D, Y, 3)) <= 0) {
        ag_error(6095, 1, 904, 2, err);
        return;
    }
    record->uv[0] = st[0] + *n0->u;
    record->uv[1] = st[1] + *n0->v;
}

namespace {

ag_ob* teDivOb(void* p) { return static_cast<ag_ob*>(p); }

// The node of the last control point of the spline.
ag_cnode* teDivLastPoint(ag_spline* bs)
{
    // Goes m - 1 links on from noden, or returns null when the chain ends sooner.
    ag_cnode* node = bs->noden;
    for (int i = 1; node && i < bs->m; ++i)
        node = node->next;
    return node;
}

// Writes (u, v) into the control point, keeping its weight (homogeneous points scaled by it).
void teDivSetUv(ag_cnode* node, int rat, const double* uv)
{
    // With weight 2, (0.5, 0.25) is stored as (1, 0.5).
    const double w = rat == -1 ? node->Pw[2] : 1.0;
    node->Pw[0] = uv[0] * w;
    node->Pw[1] = uv[1] * w;
}

// Puts first back in front of rest (rest keeps its record): undoes a division.
void teDivRejoin(ag_curve* first, ag_curve* rest)
{
    if (!first || first == rest)
        return;
    ag_curve* whole = ag_crv_combine(first, rest);
    // first now holds every spline; hand them to rest's record and free the empty one.
    std::swap(*whole, *rest);
    whole->bs0 = whole->bs = nullptr;
    whole->nbs = 0;
    ag_db_crv(&whole);
}

// The surface point nearest the 3-D split point (the edge record's start) as the pedge pieces'
// common point. False when the preparation or the iteration fails.
bool teDivReproject(AG_TEDGE* te, ag_curve* p1, ag_curve* pedge, double* uvOut)
{
    AG_FACE* face = ag_face_of_te(te);
    ag_curve* edge = te->edge;
    if (!face || !face->srf || !edge || !edge->bs0 || !edge->bs0->node0 || !edge->bs0->node0->Pw || !p1 ||
        !p1->bs0 || !pedge || !pedge->bs0 || !pedge->bs0->node0 || !pedge->bs0->node0->Pw)
        return false;
    ag_spline* eb = edge->bs0;
    double X[3];
    ag_V_copy(eb->node0->Pw, X, 3);
    if (eb->rat == -1 && eb->node0->Pw[3] != 0.0)
        ag_V_aA(1.0 / eb->node0->Pw[3], eb->node0->Pw, X, 3);
    ++ag__te_div_projections;
    // The start guess is the first point of the later pedge piece. The record works on this same
    // array, so the solution is read back from uv.
    double uv[2] = {pedge->bs0->node0->Pw[0], pedge->bs0->node0->Pw[1]};
    if (pedge->bs0->rat == -1 && pedge->bs0->node0->Pw[2] != 0.0) {
        uv[0] /= pedge->bs0->node0->Pw[2];
        uv[1] /= pedge->bs0->node0->Pw[2];
    }
    double P[3], Pu[3], Pv[3], N[3];
    ag_spoint g00, g10, g01;
    ag_set_sp1(&g00, &g10, &g01, P, Pu, Pv);
    ag_srfdata sd;
    ag_set_srfdat(face->srf, uv, P, Pu, Pv, N, &g00, nullptr, &sd);
    if (ag_get_srf_type(face->srf) == AG_PLANE) {
        if (!ag_srfd_init_pl(&sd))
            return false;
        // X replaces P only after the initialisation, because ag_pVofV_pl inverts whatever point P
        // holds.
        ag_V_copy(X, P, 3);
        int err = 0;
        ag_pVofV_pl(&sd, &err);
        if (err != 0)
            return false;
    } else {
        double Q[3];
        if (ag_d_pt_srf_it(X, &sd, Q, 0.01 * AG_tol_dist) == 0)
            return false;
    }
    uvOut[0] = uv[0];
    uvOut[1] = uv[1];
    return true;
}

} // namespace

void ag_te_div_cof(double t, AG_TEDGE* te, int* status)
{
    if (!te)
        return;
    int own = 0;
    int* st = status ? status : &own;
    ag_curve* edge = te->edge;
    if (!edge && ag_edge_of_te(te)) {
        *st = AG_TE_DIV_TWINS_EDGE;
        return;
    }
    ag_curve* pedge = te->pedge;
    if (!pedge) {
        *st = AG_TE_DIV_FAILED;
        return;
    }
    // A reversed tedge's pedge runs against the edge: t = 0.3 cuts it at -0.3.
    const double s = te->revedge == 1 ? -t : t;
    double d[2];
    ag_curve* ranged = edge ? edge : pedge;
    const double at = edge ? t : s;
    // Written as a negated conjunction so that a NaN parameter is refused too.
    if (ag_dom_def_crv(ranged, d) != 0 || !(at > d[0] + AG_tol_knot && at < d[1] - AG_tol_knot)) {
        *st = AG_TE_DIV_AT_END;
        return;
    }
    // Asked before any cut, so an error here needs no undoing. Nothing in this function clears *st
    // first, so it should come in as 0.
    const int gcon = ag_gcon_of_te(te, st);
    if (*st != 0)
        return;
    ag_curve* e1 = edge ? ag_crv_div(edge, t) : nullptr;
    if (edge && (!e1 || e1 == edge)) {
        *st = AG_TE_DIV_FAILED;
        return;
    }
    ag_curve* p1 = ag_crv_div(pedge, s);
    if (!p1 || p1 == pedge) {
        teDivRejoin(e1, edge);
        *st = AG_TE_DIV_FAILED;
        return;
    }
    if (te->pe_tol > AG_tol_mach) {
        double uv[2];
        if (teDivReproject(te, p1, pedge, uv)) {
            // edge cannot be null here, since teDivReproject succeeds only with one. Its actual
            // start knot is used, so the pedge pieces break at exactly the matching parameter.
            const double split = *edge->bs0->node0->t;
            const double knot = te->revedge == 1 ? -split : split;
            ag_spline* last = p1->bs0->prev;
            ag_spline* first = pedge->bs0;
            *last->noden->t = knot;
            *first->node0->t = knot;
            if (ag_cnode* end = teDivLastPoint(last))
                teDivSetUv(end, last->rat, uv);
            teDivSetUv(first->node0, first->rat, uv);
            for (ag_ob* o : {teDivOb(p1), teDivOb(pedge), teDivOb(last), teDivOb(first)})
                (void)ag_boxdel(o);
        }
    }
    AG_TEDGE* added = nullptr;
    // Take an edge on [0,1] with pedge [-1,0] and t = 0.3. The later edge part [0.3,1] belongs to
    // pedge part [-1,-0.3], so te keeps its edge but switches to p1, and the new tedge behind it
    // gets [0,0.3] with [-0.3,0].
    if (te->revedge == 1) {
        added = ag_bld_te(te->next, te, te->owner, e1, te->e_tol, te->revedge, gcon, te->mono, pedge, te->pe_tol,
                          nullptr);
        if (added)
            te->pedge = p1;
    } else {
        added = ag_bld_te(te, te->prev, te->owner, e1, te->e_tol, te->revedge, gcon, te->mono, p1, te->pe_tol,
                          nullptr);
    }
    if (!added) {
        teDivRejoin(p1, pedge);
        teDivRejoin(e1, edge);
        *st = AG_TE_DIV_FAILED;
        return;
    }
    (void)ag_boxdel(teDivOb(te->owner));
}
