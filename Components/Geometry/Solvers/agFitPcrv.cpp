// Fitting a parameter curve by rational cubic Bezier pieces through dividing-plane points.

#include "agFitPcrv.h"

#include "Intersection/agPlnIter.h"
#include "Intersection/agSingular.h"
#include "Intersection/agZeroin.h"
#include "Projection/agRayCorner.h"
#include "agConic.h"
#include "agConicShoulder.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agVector.h"

#include <cmath>

namespace {

// The straight cubic's inner points lie this fraction of the chord along the end tangents.
constexpr double kFitThird = 0.3333333333;

// Evaluators write at most this many coordinates (the conic fit's 2 or 3, the cubic fit's 3).
constexpr int kFitMaxDim = 3;

// The plane crossing's function data: the curve, the plane and its dimension.
struct FitPlaneData {
    const ag_pcrv* pc;
    const double* point;
    const double* normal;
    int dim;
};

// The tangent along the fit: negated for a reversed fit.
void fitOrient(const ag_pcrv* pc, double* T, int dim)
{
    if (pc->reversed)
        ag_V_neg(T, T, dim);
}

// The shape of a piece: its apex segment and (rho, s).
struct FitShape {
    double A[3];
    double B[3];
    double rho;
    double s;
};

// The middle point of an arc over [a, b] by the plane through mid with normal N: fills arc's Pm
// and unit Tm and *tm; false when there is no crossing, it lies on an end or its tangent has no
// length.
bool fitMiddleOnPlane(const ag_pcrv* pc, double a, double b, const double* mid, const double* N, ag_fit_arc* arc,
                      double* tm)
{
    double t = 0.0, T[3];
    if (!ag_pcrv_x_pln(pc, a, b, mid, N, 3, &t, arc->Pm, T))
        return false;
    if (std::fabs(t - a) < AG_tol_mach || std::fabs(t - b) < AG_tol_mach)
        return false;
    if (!ag_V_unit_eps(T, arc->Tm, 3, 0.0))
        return false;
    *tm = t;
    return true;
}

// Steps 1 to 3 of a piece and its shape: the apex of the end tangents, the dividing plane, the
// middle point (by the plane normal to the chord when the dividing plane gives none), the shape
// and the type. 0 done; 1 chord too short for a plane; 2 chord without direction; 3 no middle.
int fitFindMiddle(const ag_pcrv* pc, double a, double b, double tol, ag_fit_arc* arc, double* tm, FitShape* shape)
{
    int mode = ag_quad_rayray(arc->P0, arc->T0, arc->P1, arc->T1, shape->A, shape->B);
    double mid[3], N[3];
    if (!ag_pln_quad_midchd(arc->P0, shape->A, shape->B, arc->P1, mode, mid, N))
        return 1;
    if (!fitMiddleOnPlane(pc, a, b, mid, N, arc, tm)) {
        double C[3], U[3];
        ag_V_AmB(arc->P1, arc->P0, C, 3);
        if (!ag_V_unit_eps(C, U, 3, 0.0))
            return 2;
        if (!fitMiddleOnPlane(pc, a, b, mid, U, arc, tm))
            return 3;
        mode = 0;
    }
    const int flag = ag_set_rho_rs(shape->A, shape->B, mode, mid, arc->Pm, tol, &shape->rho, &shape->s);
    ag_qd_spsp_qtype_set(mode, flag, arc, tol);
    return 0;
}

// A control point of a rational spline (real coordinates, then the weight).
void fitSetPw(double* Pw, const double* P, double w)
{
    ag_V_copy(P, Pw, 3);
    Pw[3] = w;
}

// Point and unit tangent at t along the fit; false when the tangent has no length.
bool fitEval(const ag_pcrv* pc, double t, double* P, double* T)
{
    double D[kFitMaxDim] = {0.0, 0.0, 0.0};
    pc->fn(t, pc->data, P, D);
    fitOrient(pc, D, 3);
    return ag_V_unit_eps(D, T, 3, 0.0) != 0;
}

} // namespace

// The signed distance of the curve's point at t from the plane.
static double ag_pcrv_pln_dist(double t, void* data)
{
    const FitPlaneData* d = static_cast<const FitPlaneData*>(data);
    double P[kFitMaxDim] = {0.0, 0.0, 0.0};
    d->pc->fn(t, d->pc->data, P, nullptr);
    return ag_v_difdot(P, d->point, d->normal, d->dim);
}

int ag_pcrv_x_pln(const ag_pcrv* pc, double ta, double tb, const double* point, const double* normal, int dim,
                  double* t, double* P, double* T)
{
    if (!pc || !pc->fn || dim < 1 || dim > kFitMaxDim)
        return 0;
    FitPlaneData data{pc, point, normal, dim};
    const double fa = ag_pcrv_pln_dist(ta, &data);
    double root = ta;
    if (!(std::fabs(fa) < AG_tol_mach)) {
        const double fb = ag_pcrv_pln_dist(tb, &data);
        if (std::fabs(fb) < AG_tol_mach) {
            root = tb;
        } else {
            // The root finder has no iteration limit: a value that is no number ends the search.
            if (!std::isfinite(fa) || !std::isfinite(fb) || (fa > 0.0) == (fb > 0.0))
                return 0;
            root = ag_zeroin2(ta, tb, fa, fb, 0.0, &ag_pcrv_pln_dist, &data);
        }
    }
    *t = root;
    double D[kFitMaxDim] = {0.0, 0.0, 0.0};
    pc->fn(root, pc->data, P, T ? D : nullptr);
    if (T) {
        fitOrient(pc, D, dim);
        ag_V_copy(D, T, dim);
    }
    return 1;
}

int ag_pln_quad_midchd(const double* P0, const double* A, const double* B, const double* P1, int mode, double* mid,
                       double* normal)
{
    double c[3];
    ag_V_AmB(P1, P0, c, 3);
    const double len = ag_v_len(c, 3);
    if (!(len >= AG_tol_mach))
        return 0;
    ag_V_mid(P0, P1, mid, 3);
    double u[3];
    ag_V_aA(1.0 / len, c, u, 3);
    if (mode == 0) {
        ag_V_copy(u, normal, 3);
        return 1;
    }
    double n[3], am[3];
    ag_V_AmB(A, mid, am, 3);
    if (mode == 1) {
        double cxa[3];
        ag_V_AxB(c, am, cxa);
        ag_V_AxB(am, cxa, n);
    } else {
        double bm[3];
        ag_V_AmB(B, mid, bm, 3);
        ag_V_AxB(bm, am, n);
    }
    const double nlen = ag_v_len(n, 3);
    if (!(nlen >= AG_tol_mach)) {
        ag_V_copy(u, normal, 3);
        return 1;
    }
    ag_V_aA(1.0 / nlen, n, n, 3);
    if (std::fabs(ag_v_dot(n, u, 3)) < 0.25)
        ag_V_copy(u, normal, 3);
    else
        ag_V_copy(n, normal, 3);
    return 1;
}

void ag_qd_spsp_qtype_set(int mode, int shape, ag_fit_arc* arc, double tol)
{
    if (mode > 0 && shape) {
        arc->type = mode + 1;
        return;
    }
    const bool straight = ag_dist_pt_to_ray(arc->Pm, arc->P0, arc->T0, 3) < tol &&
                          ag_dist_pt_to_ray(arc->Pm, arc->P1, arc->T1, 3) < tol &&
                          ag_dist_pt_to_ray(arc->P0, arc->Pm, arc->Tm, 3) < tol &&
                          ag_dist_pt_to_ray(arc->P1, arc->Pm, arc->Tm, 3) < tol;
    arc->type = straight ? 1 : 0;
}

ag_spline* ag_bs_pcrv_init(double a, double b, const ag_pcrv* pc, double tol, double* tm, ag_fit_arc* arc,
                           int* error)
{
    int local = 0;
    int& err = error ? *error : local;
    err = 0;
    FitShape shape{};
    const int found = fitFindMiddle(pc, a, b, tol, arc, tm, &shape);
    if (found == 1)
        return nullptr;
    if (found != 0) {
        err = found == 2 ? 1 : 2;
        return nullptr;
    }
    const double L = ag_v_dist(arc->P0, arc->Pm, 3) + ag_v_dist(arc->Pm, arc->P1, 3);
    *arc->t0 = 0.0;
    *arc->tm = 0.5 * L;
    *arc->t1 = L;
    double w1 = 1.0, w2 = 1.0;
    ag_set_Pw12_rBez(shape.rho, shape.s, arc->P0, shape.A, shape.B, arc->P1, &w1, &w2);
    return ag_bs_cub_rB(arc->P0, shape.A, shape.B, arc->P1, w1, w2, 0.0, L, 3);
}

int ag_pcrv_ref(double a, double b, const ag_pcrv* pc, double tol, double tm, double* tml, double* tmr, int ptype,
                ag_fit_arc* left, ag_fit_arc* right, ag_spline* bs, int* error)
{
    int local = 0;
    int& err = error ? *error : local;
    err = 0;
    FitShape ls{}, rs{};
    if (fitFindMiddle(pc, a, tm, tol, left, tml, &ls) != 0) {
        err = 1;
        return 0;
    }
    if (fitFindMiddle(pc, tm, b, tol, right, tmr, &rs) != 0) {
        err = 2;
        return 0;
    }
    ag_cnode* start = bs->node;
    ag_cnode* inner1 = start->next;
    ag_cnode* inner2 = inner1->next;
    if (ptype == 1) {
        if (left->type == 1 && right->type == 1) {
            // The exact straight cubic.
            const double d = ag_v_dist(left->P0, right->P1, 3);
            double Q[3];
            ag_V_ApbB(left->P0, kFitThird * d, left->T0, Q, 3);
            fitSetPw(inner1->Pw, Q, 1.0);
            ag_V_AmbB(right->P1, kFitThird * d, right->T1, Q, 3);
            fitSetPw(inner2->Pw, Q, 1.0);
            return 1;
        }
    } else if (ptype == 2 || ptype == 3) {
        // Each child's middle point against the piece, along the plane normal to its tangent.
        const ag_fit_arc* children[2] = {left, right};
        bool split = false;
        for (int k = 0; k < 2 && !split; ++k) {
            double t = *children[k]->tm, X[3];
            if (ag_x_esp_pln_it(bs, &t, children[k]->Pm, children[k]->Tm, X, 0.01 * AG_tol_dist) >= 1) {
                if (!ag_q_dist(X, children[k]->Pm, 0.8 * tol, 3))
                    split = true;
            } else {
                err = 3;
            }
        }
        if (!split)
            return 1;
    }
    // Split at the middle point: the left child's cubic before it, the right child's after it.
    double L1[3], L2[3], R1[3], R2[3], lw1, lw2, rw1, rw2;
    ag_V_copy(ls.A, L1, 3);
    ag_V_copy(ls.B, L2, 3);
    ag_V_copy(rs.A, R1, 3);
    ag_V_copy(rs.B, R2, 3);
    ag_set_Pw12_rBez(ls.rho, ls.s, left->P0, L1, L2, left->P1, &lw1, &lw2);
    ag_set_Pw12_rBez(rs.rho, rs.s, right->P0, R1, R2, right->P1, &rw1, &rw2);
    double* knot = ag_al_dbl(1);
    double* pw1 = ag_al_dbl(4);
    double* pw2 = ag_al_dbl(4);
    double* pwm = ag_al_dbl(4);
    ag_cnode* nm = knot && pw1 && pw2 && pwm ? ag_bld_cnd(inner1, start, pwm, knot) : nullptr;
    if (!nm) {
        ag_dal_dbl(&knot, 1);
        ag_dal_dbl(&pw1, 4);
        ag_dal_dbl(&pw2, 4);
        ag_dal_dbl(&pwm, 4);
        err = 4;
        return 0;
    }
    *knot = *left->t1;
    fitSetPw(pwm, left->P1, 1.0);
    ag_cnode* n2 = ag_bld_cnd(nm, start, pw2, knot);
    ag_cnode* n1 = n2 ? ag_bld_cnd(n2, start, pw1, knot) : nullptr;
    if (!n1) {
        if (n2)
            ag_db_cnd(&n2, 4);
        else
            ag_dal_dbl(&pw2, 4);
        ag_dal_dbl(&pw1, 4);
        ag_db_cnd(&nm, 4);
        err = 4;
        return 0;
    }
    fitSetPw(pw1, L1, lw1);
    fitSetPw(pw2, L2, lw2);
    fitSetPw(inner1->Pw, R1, rw1);
    fitSetPw(inner2->Pw, R2, rw2);
    bs->n += 3;
    return 0;
}

// Refines the piece at bs->node over the curve parameters [a, b] with middle tm. error 1 the
// decision failed; 2 (3) the left (right) child's refinement reported an error.
static void ag_pcrv_refine(double a, double b, const ag_pcrv* pc, double tol, double tm, ag_fit_arc* arc,
                           ag_spline* bs, int* error)
{
    if (std::fabs(tm - a) < AG_tol_knot || std::fabs(tm - b) < AG_tol_knot)
        return;
    double PmL[3], TmL[3], PmR[3], TmR[3];
    double kmL = 0.5 * (*arc->t0 + *arc->tm), kmR = 0.5 * (*arc->tm + *arc->t1);
    ag_fit_arc left{0, arc->P0, PmL, arc->Pm, arc->T0, TmL, arc->Tm, arc->t0, &kmL, arc->tm};
    ag_fit_arc right{0, arc->Pm, PmR, arc->P1, arc->Tm, TmR, arc->T1, arc->tm, &kmR, arc->t1};
    ag_cnode* start = bs->node;
    double tml = 0.0, tmr = 0.0;
    int e = 0;
    const int accepted = ag_pcrv_ref(a, b, pc, tol, tm, &tml, &tmr, arc->type, &left, &right, bs, &e);
    if (e != 0) {
        *error = 1;
        return;
    }
    if (accepted)
        return;
    ag_cnode* middle = start->next->next->next;
    bs->node = start;
    ag_pcrv_refine(a, tm, pc, tol, tml, &left, bs, &e);
    if (e != 0)
        *error = 2;
    e = 0;
    bs->node = middle;
    ag_pcrv_refine(tm, b, pc, tol, tmr, &right, bs, &e);
    if (e != 0)
        *error = 3;
}

ag_spline* ag_bs_fit_pcrv(double a, double b, ag_pcrv_fn fn, void* data, double tol, int* error)
{
    int local = 0;
    int& err = error ? *error : local;
    err = 0;
    if (!fn)
        return nullptr;
    // A tolerance below AG_tol_dist (an exact edge's 0) would never accept a piece.
    if (!(tol >= AG_tol_dist))
        tol = AG_tol_dist;
    const ag_pcrv pc{fn, data, a > b ? 1 : 0};
    double P0[3], T0[3], P1[3], T1[3];
    if (!fitEval(&pc, a, P0, T0)) {
        err = 1;
        return nullptr;
    }
    if (!fitEval(&pc, b, P1, T1)) {
        err = 2;
        return nullptr;
    }
    if (ag_v_dist2(P0, P1, 3) < AG_tol_dist2) {
        // Closed: two halves joined.
        const double m = 0.5 * (a + b);
        double Pm[3], Tm[3];
        if (!fitEval(&pc, m, Pm, Tm)) {
            err = 7;
            return nullptr;
        }
        if (ag_v_dist2(Pm, P0, 3) < AG_tol_dist2 && ag_v_dist2(Pm, P1, 3) < AG_tol_dist2) {
            err = 8;
            return nullptr;
        }
        int e1 = 0, e2 = 0;
        ag_spline* first = ag_bs_fit_pcrv(a, m, fn, data, tol, &e1);
        if (e1 != 0)
            err = 3;
        ag_spline* second = ag_bs_fit_pcrv(m, b, fn, data, tol, &e2);
        if (e2 != 0)
            err = 4;
        if (!first) {
            err = 6;
            ag_db_bs(&second);
            return nullptr;
        }
        if (second) {
            ag_bs_merge(first, &second);
            first->form = AG_FORM_CLOSED;
        }
        first->node = first->node0;
        return first;
    }
    tol *= 0.75;
    double Pm[3], Tm[3], k0 = 0.0, km = 0.0, k1 = 0.0, tm = 0.5 * (a + b);
    ag_fit_arc arc{0, P0, Pm, P1, T0, Tm, T1, &k0, &km, &k1};
    int e = 0;
    ag_spline* bs = ag_bs_pcrv_init(a, b, &pc, tol, &tm, &arc, &e);
    if (e != 0 || !bs)
        err = 5;
    if (!bs)
        return nullptr;
    bs->node = bs->node0;
    e = 0;
    ag_pcrv_refine(a, b, &pc, tol, tm, &arc, bs, &e);
    if (e != 0)
        err = 6;
    bs->node = bs->node0;
    ag_boxdel(reinterpret_cast<ag_ob*>(bs));
    return bs;
}
