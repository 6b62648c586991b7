// Conics, arcs and lines as B-splines, the conic recogniser of quadratic spans, the circle through
// three points, the meeting point of two rays and Romberg integration.

#include "agConic.h"

#include "Intersection/agRayDist.h"
#include "Projection/agArcVertex.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agVector.h"

#include <cmath>

namespace {

// A point of dim coordinates as three (the third 0 for dim 2).
void conic3(const double* P, int dim, double* out)
{
    out[0] = P[0];
    out[1] = P[1];
    out[2] = dim >= 3 ? P[2] : 0.0;
}

// A control point in real coordinates with its weight (1 when polynomial).
void conicRealPoint(const ag_spline* bs, const double* Pw, double* out, double* w)
{
    const int dim = bs->dim;
    ag_V_copy(Pw, out, dim);
    *w = bs->rat != 0 ? Pw[dim] : 1.0;
    // A negative rat means the coordinates are stored multiplied by the weight, so they are
    // divided back; with a positive rat they are real already. A zero weight cannot be divided by
    // and leaves the stored coordinates as they are.
    if (bs->rat < 0 && *w != 0.0)
        ag_V_aA(1.0 / *w, out, out, dim);
}

} // namespace

// The midpoint goes to out whichever answer is given, so the caller must test the answer before
// using it. Skew rays fail on the distance, parallel ones on the flag. PA and PB hold three
// coordinates, so dim may be at most 3.
int ag_x_ray_ray(const double* P1, const double* U1, const double* P2, const double* U2, double* out, int dim)
{
    double PA[3], PB[3], dist = 0.0;
    const int parallel = ag_dist_ray_ray(P1, U1, P2, U2, &dist, PA, PB, dim);
    ag_V_mid(PA, PB, out, dim);
    return !parallel && dist < AG_tol_dist ? 1 : 0;
}

int ag_cir_CrN_3pt(const double* P1, const double* P2, const double* P3, int dim, double* centre, double* radius,
                   double* normal)
{
    *radius = 0.0;
    double p1[3], p2[3], p3[3];
    conic3(P1, dim, p1);
    conic3(P2, dim, p2);
    conic3(P3, dim, p3);
    // Without a plane the centre stays unwritten and the radius is 0.
    if (ag_nrm_3pt(p1, p2, p3, 3, normal) != 0)
        return 3;
    double M1[3], M2[3], D1[3], D2[3], side[3];
    ag_V_mid(p1, p2, M1, 3);
    ag_V_mid(p2, p3, M2, 3);
    ag_V_AmB(p2, p1, side, 3);
    // Side cross normal lies in the plane of the points and square to the side, so the ray from M1
    // along D1 is the side's bisector. For (1,0), (0,1), (-1,0) the bisectors leave (0.5,0.5) and
    // (-0.5,0.5) and meet at (0,0), which gives the radius 1.
    ag_V_AxB(side, normal, D1);
    if (!ag_V_norm(D1, 3)) {
        ag_V_copy(P1, centre, dim);
        return 1;
    }
    ag_V_AmB(p3, p2, side, 3);
    ag_V_AxB(side, normal, D2);
    if (!ag_V_norm(D2, 3)) {
        ag_V_copy(P1, centre, dim);
        return 2;
    }
    double PA[3], PB[3], C[3], dist = 0.0;
    const int parallel = ag_dist_ray_ray(M1, D1, M2, D2, &dist, PA, PB, 3);
    ag_V_mid(PA, PB, C, 3);
    ag_V_copy(C, centre, dim);
    *radius = ag_v_dist(C, p2, 3);
    return !parallel && dist < AG_tol_dist ? 0 : 4;
}

int ag_q_sp_pro(ag_spline* bs, ag_conic_sp* r)
{
    if (!bs || !r)
        return 0;
    r->type = 0;
    r->bs = bs;
    r->node = bs->node;
    r->dim = bs->dim;
    if (bs->m == 1)
        return r->type = AG_LINE;
    if (bs->m != 2 || bs->dim < 2 || bs->dim > 3 || !bs->node || !bs->node->next)
        return 0;
    ag_spline* Bez = bs;
    // A spline of one span that ag_q_bs_mek accepts is read in place. Otherwise the current span
    // becomes a Bezier of its own, which has to be released below, whereas bs itself must not be.
    const bool direct = bs->n == 1 && ag_q_bs_mek(bs);
    if (!direct && !(Bez = ag_bs_sp_to_Bez(bs, nullptr)))
        return 0;
    const int dim = bs->dim;
    const ag_cnode* p = Bez->node0;
    double* P[3] = {r->P0, r->P1, r->P2};
    double* w[3] = {&r->w0, &r->w1, &r->w2};
    for (int i = 0; i < 3; ++i, p = p->next) {
        conicRealPoint(Bez, p->Pw, P[i], w[i]);
        if (bs->rat == 1)
            P[i][dim] = *w[i];
    }
    // The knots must be read before the temporary Bezier is released.
    r->t0 = *Bez->node0->t;
    r->t1 = *Bez->noden->t;
    if (!direct)
        ag_Bez_ret(&Bez);
    // In the plane the weight may sit at index 2, so the points go through conic3, which puts 0
    // there; otherwise the weight would count as a third coordinate.
    double p0[3], p1[3], p2[3];
    conic3(r->P0, dim, p0);
    conic3(r->P1, dim, p1);
    conic3(r->P2, dim, p2);
    ag_V_AmB(p0, p1, r->A, 3);
    ag_V_AmB(p2, p1, r->B, 3);
    r->aa = ag_v_dot(r->A, r->A, 3);
    r->ab = ag_v_dot(r->A, r->B, 3);
    r->bb = ag_v_dot(r->B, r->B, 3);
    r->c2 = r->aa + r->bb - 2.0 * r->ab;
    r->c2p4ab = r->c2 + 4.0 * r->ab;
    // The sign of e decides the type. Weights 1, 1, 1 give k = 0.25 and e = 0, a parabola; a
    // middle weight of 0.5 gives k = 1 and e = 3, an ellipse; a middle weight of 2 gives k =
    // 0.0625 and e = -0.75, a hyperbola.
    r->k = r->w0 * r->w2 / (4.0 * r->w1 * r->w1);
    r->e = 4.0 * r->k - 1.0;
    r->g = r->aa * r->bb - r->ab * r->ab;
    r->h = r->k * r->c2 + r->ab;
    r->ge = r->g * r->e;
    r->ab2_aabb = r->ab * r->ab - r->aa * r->bb;
    // This is minus the squared area spanned by A and B, near 0 when the three points lie on a
    // line; the type then stays 0.
    if (std::abs(r->ab2_aabb) < AG_tol_mach10)
        return 0;
    if (dim == 3) {
        ag_V_AxB(r->B, r->A, r->N);
        if (ag_v_len(r->N, 3) < AG_tol_mach || !ag_V_norm(r->N, 3))
            return 0;
    } else {
        ag_V_set3(r->N, 0.0, 0.0, r->A[0] * r->B[1] - r->A[1] * r->B[0] > 0.0 ? 1.0 : -1.0);
    }
    int type = AG_PARABOLA;
    // For (1,0), (1,1), (0,1) with middle weight 0.7071: aa = bb = 1, ab = 0, c2 = 2, k = 0.5, e =
    // 1, hence ge = 1 and h = 1, and the ratio of 1 means a circle. An e within AG_tol_dist2 of 0
    // stays a parabola.
    if (r->e > AG_tol_dist2)
        type = std::abs(1.0 - r->ge / (r->h * r->h)) < AG_tol_dist ? AG_CIRCLE : AG_ELLIPSE;
    else if (r->e < -AG_tol_dist2)
        type = AG_HYPERBOLA;
    return r->type = type;
}

int ag_type_conic(ag_spline* bs)
{
    ag_conic_sp scratch{};
    return ag_q_sp_pro(bs, &scratch);
}

// A record already filled for the same spline and node is used again without looking at the
// control points, so whoever changes those must clear the record's type first. The outputs are
// written on success only.
int ag_pro_cir(ag_spline* bs, ag_conic_sp* record, double* centre, double* radius, double* normal)
{
    if (!bs)
        return 0;
    ag_conic_sp scratch{};
    ag_conic_sp* r = record ? record : &scratch;
    if (!(record && record->bs == bs && record->node == bs->node && record->type != 0) && ag_q_sp_pro(bs, r) == 0)
        return 0;
    if (r->type != AG_CIRCLE)
        return 0;
    double D[3], chord[3], p0[3], p2[3];
    // D is B without its part along A, so it is square to the tangent at P0 and points to the side
    // of the centre.
    ag_V_ApbB(r->B, -r->ab / r->aa, r->A, D, 3);
    if (!ag_V_norm(D, 3))
        return 0;
    conic3(r->P0, r->dim, p0);
    conic3(r->P2, r->dim, p2);
    ag_V_AmB(p2, p0, chord, 3);
    // The centre is P0 + rad D, and its line to P2 must be square to B, which fixes rad. With P0 =
    // (1,0), P1 = (1,1), P2 = (0,1), B and D are (-1,0) and the chord is (-1,1), so rad = 1 / 1
    // and the centre is (0,0).
    const double rad = ag_v_dot(r->B, chord, 3) / ag_v_dot(r->B, D, 3);
    double C[3];
    ag_V_ApbB(p0, rad, D, C, 3);
    ag_V_copy(C, centre, r->dim);
    *radius = rad;
    ag_V_copy(r->N, normal, 3);
    return 1;
}

int ag_carc_prl(ag_spline* bs, double* start, double* X, double* Y, double* chord, double* sagitta, double* normal)
{
    if (!bs || bs->m != 2 || !bs->node0 || !bs->noden || !bs->noden->next)
        return 0;
    const int dim = bs->dim;
    double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 0}, P2[3] = {0, 0, 0}, w = 1.0;
    conicRealPoint(bs, bs->node0->Pw, P0, &w);
    conicRealPoint(bs, bs->noden->Pw, P1, &w);
    conicRealPoint(bs, ag_cnd_bs_right(bs)->Pw, P2, &w);
    double M[3];
    ag_V_mid(P0, P2, M, 3);
    // g is the squared half chord and a the squared height of the vertex above it. The sagitta is
    // the radius less the centre's distance from the chord: with g = a = 0.5 it is 1 - 0.7071 =
    // 0.2929. The formula takes the arc to be circular; its weight plays no part.
    const double g = ag_v_dist2(M, P0, 3), a = ag_v_dist2(M, P1, 3);
    if (g < AG_tol_mach || a < AG_tol_mach)
        return 0;
    *sagitta = std::sqrt(g / a + 1.0) * std::sqrt(g) - g / std::sqrt(a);
    double y[3], x[3];
    ag_V_AmB(P1, M, y, 3);
    if (ag_v_len(y, 3) < AG_tol_mach || !ag_V_norm(y, 3))
        return 0;
    ag_V_AmB(P2, P0, x, 3);
    *chord = ag_v_len(x, 3);
    if (*chord < AG_tol_mach || !ag_V_norm(x, 3))
        return 0;
    // These are written after the last test, while sagitta and chord may already be set when the
    // answer is 0.
    ag_V_copy(P0, start, dim);
    ag_V_copy(x, X, dim);
    ag_V_copy(y, Y, dim);
    if (dim == 3)
        ag_V_AxB(x, y, normal);
    else
        ag_V_set3(normal, 0.0, 0.0, 1.0);
    return 1;
}

ag_spline* ag_bs_carc_3pt(const double* P1, const double* P2, const double* P3, int dim, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (dim != 2 && dim != 3) {
        err = 1;
        return nullptr;
    }
    double C[3], N[3], r = 0.0;
    // P2 serves to find the circle and its normal; the arc is then built from P1 to P3, the normal
    // deciding which way round. The four failures of the circle all become error 2.
    if (ag_cir_CrN_3pt(P1, P2, P3, dim, C, &r, N) != 0) {
        err = 2;
        return nullptr;
    }
    return ag_bs_carc_radius(P1, P3, C, N, r, dim, error);
}

ag_spline* ag_bs_carc_radius(const double* S, const double* E, const double* O, const double* N, double r, int dim,
                             int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (dim != 2 && dim != 3) {
        err = 1;
        return nullptr;
    }
    double s[3], e[3], o[3], n[3], U[3], V[3], chord[3];
    conic3(S, dim, s);
    conic3(E, dim, e);
    conic3(O, dim, o);
    ag_V_copy(N, n, 3);
    ag_V_AmB(e, s, chord, 3);
    // U, square to the normal and the chord, is used as the direction from the centre to the
    // middle of the arc, so reversing N gives the other arc between S and E. Coinciding ends make
    // a null chord and error 2: a full turn cannot be built here.
    ag_V_AxB(n, chord, U);
    ag_V_AmB(e, o, V, 3);
    if (!ag_V_norm(U, 3) || !ag_V_norm(V, 3)) {
        err = 2;
        return nullptr;
    }
    // The cosine of half the sweep. The limits below stand for sweeps of 90, 180 and 270 degrees;
    // the tolerance keeps an arc of exactly that size at the smaller number of pieces in spite of
    // rounding.
    const double x = ag_v_dot(U, V, 3);
    const double tol = AG_tol_machsqrt;
    double points[5][3];
    int pieces = 0;
    ag_V_copy(s, points[0], 3);
    if (x > 0.7071067811865476 - tol) {
        pieces = 1;
    } else if (x > -tol) {
        pieces = 2;
        ag_V_ApbB(o, r, U, points[1], 3);
    } else if (x > -0.7071067811865476 - tol) {
        pieces = 3;
        // The piece points lie a third of the half sweep either side of the middle direction U,
        // turned in the arc's plane: W must be perpendicular to U (one perpendicular to V would
        // put them off the circle).
        double W[3];
        ag_V_AxB(n, U, W);
        // For a sweep of 240 degrees x = -0.5 and phi = 120 degrees, so the points lie 40 degrees
        // either side of U and each piece spans 80.
        const double phi = std::acos(x);
        const double sn = std::sin(phi / 3.0), h = std::cos(phi / 3.0);
        double A[3], B[3];
        ag_V_aApbB(h, U, sn, W, A, 3);
        ag_V_aApbB(h, U, -sn, W, B, 3);
        ag_V_ApbB(o, r, A, points[1], 3);
        ag_V_ApbB(o, r, B, points[2], 3);
        // The piece points in order from the start.
        if (ag_v_dist2(points[1], s, 3) > ag_v_dist2(points[2], s, 3))
            ag_V_swap(points[1], points[2], 3);
    } else {
        pieces = 4;
        double Q[3], d[3], q1[3], q3[3];
        // Q halves the arc. The normal crossed with the chord of a half gives the middle direction
        // of that half, as U does for the whole.
        ag_V_ApbB(o, r, U, Q, 3);
        ag_V_AmB(Q, s, d, 3);
        ag_V_AxB(n, d, q1);
        ag_V_AmB(e, Q, d, 3);
        ag_V_AxB(n, d, q3);
        if (!ag_V_norm(q1, 3) || !ag_V_norm(q3, 3)) {
            err = 2;
            return nullptr;
        }
        ag_V_ApbB(o, r, q1, points[1], 3);
        ag_V_copy(Q, points[2], 3);
        ag_V_ApbB(o, r, q3, points[3], 3);
    }
    // The last point is E as given, not one computed from centre and radius, so the arc ends
    // exactly there.
    ag_V_copy(e, points[pieces], 3);
    // One piece needs three control points and each further piece two more: three pieces make 7
    // points, which at degree 2 is a count of 5.
    ag_spline* bs = ag_bld_bs(dim, nullptr, nullptr, AG_CIRCLE, 2, 2 * pieces - 1, 1, AG_FORM_OPEN);
    if (!bs) {
        err = 2;
        return nullptr;
    }
    double knot = 0.0;
    bool ok = ag_set_cnode_1(bs, knot, S, 1.0) == 0;
    for (int i = 0; i < pieces && ok; ++i) {
        double vertex[3], w = 1.0;
        ag_V_mid(points[i], points[i + 1], vertex, 3);
        int status = 0;
        ag_pt_elp_vtx_3d(points[i], points[i + 1], o, vertex, &w, &status);
        if (status != 0)
            err = 3;
        // The knot advances by the chord length of the piece. The piece's end point then goes in
        // with a null knot, which makes the joint's knot double.
        knot += ag_fn_conic_dt(points[i], vertex, points[i + 1], w, 3);
        ok = ag_set_cnode_2(bs, &knot, vertex, w) == 0 && ag_set_cnode_2(bs, nullptr, points[i + 1], 1.0) == 0;
    }
    if (!ok) {
        ag_db_bs(&bs);
        err = 2;
        return nullptr;
    }
    // The current node must stand at the first span, since ag_q_sp_pro and ag_pro_cir read the
    // span found there.
    bs->node = bs->node0;
    return bs;
}

// The point at half the parameter is (Q0 + 2w Q1 + Q2) / (2 + 2w), written here as a blend of the
// chord's midpoint and Q1. For a quarter of the unit circle w = 0.7071 and f = 0.4142, H is
// (0.7071,0.7071) and the two chords add up to 1.531, against an arc length of 1.571.
double ag_fn_conic_dt(const double* Q0, const double* Q1, const double* Q2, double w, int dim)
{
    // At w = -1 the half point does not exist; f = 0 puts H on the chord's midpoint and the result
    // is the plain chord length.
    const double f = w == -1.0 ? 0.0 : w / (1.0 + w);
    double H[3], M[3];
    ag_V_mid(Q0, Q2, M, dim);
    ag_V_aApbB(1.0 - f, M, f, Q1, H, dim);
    return ag_v_dist(Q0, H, dim) + ag_v_dist(H, Q2, dim);
}

ag_spline* ag_bs_conic_w1(const double* Q0, const double* Q1, const double* Q2, double w, const double* t0,
                          const double* t1, int dim, int ctype)
{
    // The weight alone cannot tell a circle from an ellipse, so a caller that wants AG_CIRCLE must
    // pass it.
    if (ctype < 0)
        ctype = w > 1.0 + AG_tol_mach10 ? AG_HYPERBOLA : w < 1.0 - AG_tol_mach10 ? AG_ELLIPSE : AG_PARABOLA;
    ag_spline* bs = ag_bld_bs(dim, nullptr, nullptr, ctype, 2, 1, 1, AG_FORM_OPEN);
    if (!bs)
        return nullptr;
    const double start = t0 ? *t0 : 0.0;
    const double end = t1 ? *t1 : start + ag_fn_conic_dt(Q0, Q1, Q2, w, dim);
    if (ag_set_cnode_1(bs, start, Q0, 1.0) != 0 || ag_set_cnode_2(bs, &end, Q1, w) != 0 ||
        ag_set_cnode_2(bs, nullptr, Q2, 1.0) != 0) {
        ag_db_bs(&bs);
        return nullptr;
    }
    bs->node = bs->node0;
    return bs;
}

ag_spline* ag_bs_cub_rB(const double* P0, const double* P1, const double* P2, const double* P3, double w1, double w2,
                        double t0, double t1, int dim)
{
    ag_spline* bs = ag_bld_bs(dim, nullptr, nullptr, AG_CTYPE_GENERAL, 3, 1, 1, AG_FORM_OPEN);
    if (!bs)
        return nullptr;
    // The end knot goes in with P1, and the last two points bring no knot of their own. When an
    // append fails the half-built spline is deleted.
    if (ag_set_cnode_1(bs, t0, P0, 1.0) != 0 || ag_set_cnode_2(bs, &t1, P1, w1) != 0 ||
        ag_set_cnode_2(bs, nullptr, P2, w2) != 0 || ag_set_cnode_2(bs, nullptr, P3, 1.0) != 0) {
        ag_db_bs(&bs);
        return nullptr;
    }
    bs->node = bs->node0;
    return bs;
}

// Each row halves the step of the trapezoid rule and then extrapolates along the row. With b below
// a the integral comes out with its sign reversed, as h0 is negative.
int ag_integ_fn(double (*f)(double x, void* data), void* data, double a, double b, double tol, double* value)
{
    // The work doubles with each row: the last one alone calls f 262144 times.
    constexpr int kRows = 19;
    // A tolerance of zero or less is raised to AG_tol_mach, as the strict comparison below could
    // otherwise not be met.
    const double eps = std::max(tol, AG_tol_mach);
    double previous[kRows + 1], current[kRows + 1];
    const double h0 = b - a;
    previous[0] = 0.5 * (f(a, data) + f(b, data)) * h0;
    for (int k = 1; k <= kRows; ++k) {
        const long count = 1L << (k - 1);
        const double h = h0 / static_cast<double>(count);
        double sum = 0.0;
        for (long i = 0; i < count; ++i)
            sum += f(a + (static_cast<double>(i) + 0.5) * h, data);
        // The old sum and the new midpoints together make the trapezoid sum of half the step, so
        // no point is evaluated twice. For x squared on [0,1] the old value 0.5 and the midpoint
        // 0.25 give 0.375, and the extrapolation gives (4 * 0.375 - 0.5) / 3 = 0.3333.
        current[0] = 0.5 * (previous[0] + h * sum);
        double factor = 1.0;
        for (int j = 1; j <= k; ++j) {
            factor *= 4.0;
            current[j] = (factor * current[j - 1] - previous[j - 1]) / (factor - 1.0);
        }
        // The first row is not trusted to end the search, since two coarse values may agree by
        // chance.
        if (k >= 2 && std::abs(current[k] - current[k - 1]) < eps) {
            *value = current[k];
            return 0;
        }
        for (int j = 0; j <= k; ++j)
            previous[j] = current[j];
    }
    *value = 0.0;
    return 1;
}

namespace {

// A degree-1 LINE spline from P at t0 to Q at t1.
ag_spline* conicLine(const double* P, const double* Q, double t0, double t1, int dim)
{
    ag_spline* bs = ag_bld_bs_kn(dim, nullptr, nullptr, AG_LINE, 1, 1, 0, AG_FORM_OPEN, 1);
    if (!bs)
        return nullptr;
    *bs->node0->t = t0;
    *bs->noden->t = t1;
    ag_V_copy(P, bs->node0->Pw, dim);
    ag_V_copy(Q, bs->noden->Pw, dim);
    bs->node = bs->node0;
    return bs;
}

// The spline wrapped into a curve (deleted when that fails); null for null.
ag_curve* conicCurve(ag_spline* bs)
{
    if (!bs)
        return nullptr;
    ag_curve* curve = ag_crv_bs(bs);
    if (!curve)
        ag_db_bs(&bs);
    return curve;
}

} // namespace

ag_spline* ag_bs_line_2pt(const double* P, const double* Q, int dim)
{
    const double d = ag_v_dist(P, Q, dim);
    // The interval is as long as the line, so the parameter is the distance from P.
    return d < AG_tol_dist ? nullptr : conicLine(P, Q, 0.0, d, dim);
}

ag_curve* ag_crv_line_2pt(const double* P, const double* Q, int dim) { return conicCurve(ag_bs_line_2pt(P, Q, dim)); }

ag_curve* ag_crv_line_t2pt(double t0, double t1, const double* P, const double* Q, int dim)
{
    // The points are tested here because conicLine takes what it is given; t0 and t1 are not
    // tested, so the caller must pass them in rising order.
    if (ag_q_dist2(P, Q, AG_tol_dist2, dim))
        return nullptr;
    return conicCurve(conicLine(P, Q, t0, t1, dim));
}
