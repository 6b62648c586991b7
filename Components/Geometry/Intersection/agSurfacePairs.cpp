// Pairs of analytic surfaces decided in closed form, and the overlap of two surfaces at a point.

#include "Intersection/agSurfacePairs.h"

#include "Intersection/agSingular.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The kernel error number of a surface these tests could not evaluate.
constexpr int kSrfPairEvalError = 7301;

// Real coordinates of a control point of a three-dimensional surface (homogeneous points divided
// by their weight).
void srfPairPoint(const ag_surface* srf, const double* Pw, double* out)
{
    // The weight stays 1 unless the surface is rational and the stored weight is nonzero, so
    // polynomial points and points of weight 0 come out undivided.
    double w = 1.0;
    if ((srf->ratu < 0 || srf->ratv < 0) && Pw[3] != 0.0)
        w = Pw[3];
    for (int k = 0; k < 3; ++k)
        out[k] = Pw[k] / w;
}

// The smallest and largest signed distance of the control points of srf from the plane through P
// with unit normal N.
void srfPairPlaneSpread(const ag_surface* srf, const double* P, const double* N, double* lo, double* hi)
{
    *lo = 0.0;
    *hi = 0.0;
    // The first control point seeds both bounds, so a patch lying wholly off the plane keeps a
    // range without 0. A surface without points leaves 0 and 0.
    bool first = true;
    // Control points stand in for the patch itself: with positive weights a spline surface lies in
    // their convex hull, so it cannot leave the range found here.
    for (const ag_snode* row = srf->node0; row; row = row->vnext)
        for (const ag_snode* p = row; p; p = p->unext) {
            if (!p->Pw)
                continue;
            double X[3];
            srfPairPoint(srf, p->Pw, X);
            const double s = ag_v_difdot(X, P, N, 3);
            *lo = first ? s : std::min(*lo, s);
            *hi = first ? s : std::max(*hi, s);
            first = false;
        }
}

// The tangency band of two round surfaces of radii a and b.
double srfPairBand(double a, double b)
{
    // The second term grows as the radii shrink, so it matters only for tiny radii. A sum of 0
    // falls back to the plain tolerance instead of dividing by 0.
    const double sum = a + b;
    return sum > 0.0 ? std::max(AG_tol_dist, AG_tol_dist2 / (4.0 * sum)) : AG_tol_dist;
}

// A plane record of a planar surface (kinds 1 and 21), else null.
const ag_pro_pln* srfPairPlane(ag_surface* srf)
{
    // The cast below is valid only for these two kinds, so the kind is tested before the record is
    // fetched.
    const int kind = ag_get_srf_type(srf);
    if (kind != AG_PLANE && kind != AG_PLNQUAD)
        return nullptr;
    int e = 0;
    return static_cast<const ag_pro_pln*>(ag_get_srf_pro(srf, &e));
}

// The surface's property record, or null (*err set when the property routine set its flag).
const void* srfPairRecord(ag_surface* srf, int* err)
{
    // *err is written only on a nonzero flag, so an error already held there survives a successful
    // call.
    int e = 0;
    const void* pro = ag_get_srf_pro(srf, &e);
    if (e != 0)
        *err = e;
    return pro;
}

// A cone seen from its larger end: base point, unit axis towards the smaller end, both radii.
struct SrfPairCone {
    double base[3];
    double axis[3];
    double big;
    double small;
    double h;
};

// Turning the cone round takes C1 as origin and negates the axis. The radii change places with it,
// so r1 belongs to s = 0 and r0 to s = h.
SrfPairCone srfPairConeFromLarge(const ag_pro_cne* c)
{
    SrfPairCone k;
    ag_V_copy(c->C1, k.base, 3);
    ag_V_neg(c->axis, k.axis, 3);
    k.big = c->r1;
    k.small = c->r0;
    k.h = c->h;
    return k;
}

// Linear in the height s above the large end: big 3, small 1 and h 4 give 2.5 at s = 1. It
// extrapolates outside 0..h and needs h nonzero.
double srfPairConeRadius(const SrfPairCone& c, double s) { return c.big + (s / c.h) * (c.small - c.big); }

// The deviation of two cones over the part of A's axis that B's axis covers; -1 when the axes are
// not parallel or the covers do not meet within tol.
double srfPairConeDeviation(const ag_pro_cne* a, const ag_pro_cne* b, double tol)
{
    // The absolute cosine accepts opposite axes as well as equal ones, which is why the
    // projections p0 and p1 are sorted before use.
    const SrfPairCone A = srfPairConeFromLarge(a), B = srfPairConeFromLarge(b);
    if (std::fabs(ag_v_dot(A.axis, B.axis, 3)) < 1.0 - AG_tol_machsqrt || !(A.h > 0.0) || !(B.h > 0.0))
        return -1.0;
    double far[3];
    ag_V_ApbB(B.base, B.h, B.axis, far, 3);
    const double p0 = ag_v_difdot(B.base, A.base, A.axis, 3), p1 = ag_v_difdot(far, A.base, A.axis, 3);
    const double smin = std::min(p0, p1), smax = std::max(p0, p1);
    if (smax < -tol || smin > A.h + tol)
        return -1.0;
    double worst = 0.0;
    // Testing the two ends of the shared stretch is enough: the radius difference and the axis
    // distance are both convex along a line, so their sum is largest at an end.
    for (const double s : {std::max(0.0, smin), std::min(A.h, smax)}) {
        double PA[3], PB[3];
        ag_V_ApbB(A.base, s, A.axis, PA, 3);
        // sigma is the height on B level with s on A. The measure adds the radius difference there
        // to the sideways offset of the axes, so the two errors cannot hide each other.
        const double sigma = ag_v_difdot(PA, B.base, B.axis, 3);
        ag_V_ApbB(B.base, sigma, B.axis, PB, 3);
        const double dev =
            std::fabs(srfPairConeRadius(A, s) - srfPairConeRadius(B, sigma)) + ag_v_dist(PA, PB, 3);
        worst = std::max(worst, dev);
    }
    return worst;
}

// The point of the line through C with unit direction a nearest to X.
void srfPairFoot(const double* X, const double* C, const double* a, double* out)
{
    ag_V_ApbB(C, ag_v_difdot(X, C, a, 3), a, out, 3);
}

} // namespace

// The result -1 means either agreement or failure, so callers must look at *err first. An error
// already set on entry also turns the answer into -1.
int ag_xss_n_ov_pt(const double* uvA, ag_surface* A, const double* uvB, ag_surface* B, int* err)
{
    int local = 0;
    if (!err)
        err = &local;
    if (!uvA || !uvB || !A || !B || A->dim != 3 || B->dim != 3) {
        ag_error(kSrfPairEvalError, 1, 904, 2, err);
        return -1;
    }
    // The grids hold derivatives up to second order in u and v, which is what the tangency test
    // compares.
    ag_spts2 sa, sb;
    ag_spoint* ga = ag_init_spts2(&sa);
    ag_spoint* gb = ag_init_spts2(&sb);
    if (ag_eval_srf(uvA[0], uvA[1], 2, 2, A, ga) < 0 || ag_eval_srf(uvB[0], uvB[1], 2, 2, B, gb) < 0) {
        ag_error(kSrfPairEvalError, 2, 904, 2, err);
        return -1;
    }
    double d1[3], d2[3];
    const int answer = ag_dir_xsrf_tan(ga, gb, d1, d2, err);
    return *err != 0 ? -1 : answer;
}

// The tests run from global to local: closed form for analytic pairs, then a common plane, then
// derivatives at the two points. The points matter only when the first two leave the question
// open.
int ag_xss_q_ov_pt(const double* uvA, ag_surface* A, const double* uvB, ag_surface* B, double tol, int* err)
{
    int local = 0;
    if (!err)
        err = &local;
    double deviation = 0.0;
    const int r = ag_xss_q_spec_ov(A, B, tol, &deviation, err);
    if (*err != 0)
        return 0;
    // Only -1 leaves the pair undecided. A plane against a sphere gets 0 here, even where they
    // touch at the given points.
    if (r != -1)
        return r;
    // Only A is tested for planarity. A planar A with B off its plane still goes on to the local
    // test.
    double P[3], N[3];
    if (ag_q_srf_plnr(A, tol, P, N) && ag_q_srf_on_pln(B, tol, P, N))
        return 1;
    const int answer = ag_xss_n_ov_pt(uvA, A, uvB, B, err);
    if (*err != 0)
        return 0;
    return answer == -1 ? -1 : 0;
}

int ag_xss_q_spec_ov(ag_surface* A, ag_surface* B, double tol, double* deviation, int* err)
{
    double dlocal = 0.0;
    int elocal = 0;
    if (!deviation)
        deviation = &dlocal;
    if (!err)
        err = &elocal;
    *deviation = 0.0;
    if (!A || !B)
        return -1;
    // The range test relies on the kinds from AG_PLANE to AG_TORUS having consecutive codes; the
    // second plane kind lies outside it and is added by hand.
    auto analytic = [](int kind) { return (kind >= AG_PLANE && kind <= AG_TORUS) || kind == AG_PLNQUAD; };
    auto planar = [](int kind) { return kind == AG_PLANE || kind == AG_PLNQUAD; };
    const int ka = ag_get_srf_type(A), kb = ag_get_srf_type(B);
    if (!analytic(ka) || !analytic(kb))
        return -1;
    // Planes are handled before the kinds are compared, because the two plane kinds have different
    // codes and can still coincide.
    if (planar(ka) && planar(kb)) {
        double P[3], D[3];
        return ag_xss_plpl_typ(A, B, tol, P, D, deviation, err) == 2 ? 1 : 0;
    }
    if (ka != kb)
        return 0;
    const void* pa = srfPairRecord(A, err);
    const void* pb = pa ? srfPairRecord(B, err) : nullptr;
    if (!pa || !pb)
        return 0;
    switch (ka) {
    case AG_CYLINDER: {
        double P1[3], Q1[3], D1[3], P2[3], Q2[3], D2[3], T[3];
        // Only code 6 counts as coincidence. The arrays are scratch space, needed because the
        // routine writes every output.
        return ag_xss_cycy_typ(static_cast<const ag_pro_cyl*>(pa), static_cast<const ag_pro_cyl*>(pb), tol, P1, Q1,
                               D1, P2, Q2, D2, T, deviation) == 6
                   ? 1
                   : 0;
    }
    case AG_SPHERE: {
        double C[3], N[3], r = 0.0;
        int types[2];
        return ag_xss_spsp_typ(static_cast<const ag_pro_sph*>(pa), static_cast<const ag_pro_sph*>(pb), tol, deviation,
                               C, N, &r, types) == 4
                   ? 1
                   : 0;
    }
    case AG_CONE: {
        // A negative value means the cones could not be compared. *deviation then stays 0 together
        // with the answer 0, so a zero deviation alone does not prove coincidence.
        const double dev =
            srfPairConeDeviation(static_cast<const ag_pro_cne*>(pa), static_cast<const ag_pro_cne*>(pb), tol);
        if (dev < 0.0)
            return 0;
        *deviation = dev;
        return dev < tol ? 1 : 0;
    }
    case AG_TORUS: {
        // The three differences are added, so together they must stay below tol: 0.001 + 0.002 +
        // 0.001 is judged as 0.004. The tilt between the axes is limited only by the parallel
        // test.
        const auto* a = static_cast<const ag_pro_tor*>(pa);
        const auto* b = static_cast<const ag_pro_tor*>(pb);
        if (std::fabs(ag_v_dot(a->axis, b->axis, 3)) < 1.0 - AG_tol_machsqrt)
            return 0;
        *deviation = std::fabs(a->r - b->r) + ag_v_dist(a->C, b->C, 3) + std::fabs(a->R - b->R);
        return *deviation < tol ? 1 : 0;
    }
    default:
        return 0;
    }
}

int ag_xss_plpl_typ(ag_surface* A, ag_surface* B, double tol, double* P, double* D, double* deviation, int* err)
{
    (void)err;
    // P and D are cleared first, so the early returns leave defined values.
    ag_V_zero(P, 3);
    ag_V_zero(D, 3);
    *deviation = 0.0;
    const ag_pro_pln* a = A ? srfPairPlane(A) : nullptr;
    const ag_pro_pln* b = B ? srfPairPlane(B) : nullptr;
    if (!a || !b)
        return -1;
    const double c = ag_v_dot(a->N, b->N, 3);
    double loA, hiA, loB, hiB;
    srfPairPlaneSpread(A, b->P, b->N, &loA, &hiA);
    srfPairPlaneSpread(B, a->P, a->N, &loB, &hiB);
    // The comparison is strict: control points at most 0.003 off the other plane coincide for tol
    // 0.01 but not for tol 0.003.
    if (std::fabs(c) > AG_tol_parall) {
        *deviation = std::max(std::max(std::fabs(loA), std::fabs(hiA)), std::max(std::fabs(loB), std::fabs(hiB)));
        return tol > *deviation ? 2 : 0;
    }
    // A patch reaches the other plane when its distances include 0: -1..3 does, 1..3 does not. One
    // patch reaching across is enough to go on.
    const bool acrossA = loA <= 0.0 && hiA >= 0.0, acrossB = loB <= 0.0 && hiB >= 0.0;
    if (!acrossA && !acrossB)
        return 0;
    double cross[3], w[3];
    ag_V_AxB(b->N, a->N, cross);
    if (ag_V_unit_eps(cross, D, 3, AG_tol_mach10) != 1) {
        ag_V_zero(D, 3);
        return -1;
    }
    // w lies in A's plane at right angles to D, so stepping along it from A's point stays on A
    // until it meets B. With A as z = 0 through the origin and B as x = 2 (normals +z and +x), D
    // is (0,-1,0), w is (1,0,0), den is 1 and P is (2,0,0).
    ag_V_AxB(a->N, D, w);
    const double den = ag_v_dot(b->N, w, 3);
    if (std::fabs(den) < AG_tol_mach10)
        return -1;
    ag_V_ApbB(a->P, ag_v_difdot(b->P, a->P, b->N, 3) / den, w, P, 3);
    return 1;
}

// A cheap distance test rejects far pairs, then parallel axes are sorted by their distance H
// against the difference and the sum of the radii, and skew axes by the distance of their closest
// points.
int ag_xss_cycy_typ(const ag_pro_cyl* A, const ag_pro_cyl* B, double tol, double* P1, double* Q1, double* D1,
                    double* P2, double* Q2, double* D2, double* touch, double* deviation)
{
    for (double* out : {P1, Q1, D1, P2, Q2, D2, touch})
        ag_V_zero(out, 3);
    const double rA = A->r, rB = B->r;
    const double* aA = A->axis;
    const double* aB = B->axis;
    const double k = srfPairBand(rA, rB);
    double s, t, s2, t2;
    int parallel = 0, unique = 0;
    // Only the squared distance between the two axis pieces is used; the other results are
    // discarded. The deviation set here is provisional and is replaced when the axes are parallel.
    const double d2 = ag_d2_linlin(A->C0, aA, A->h, B->C0, aB, B->h, &s, &t, &s2, &t2, &parallel, &unique, 3);
    *deviation = std::fabs(rA - rB) + std::sqrt(d2);
    const double reach = rA + tol + rB;
    if (d2 > reach * reach)
        return 0;
    const bool same = A->orient == B->orient;
    const double dot = ag_v_dot(aA, aB, 3);
    if (std::fabs(dot) > 1.0 - AG_tol_machsqrt) {
        // Parallel axes: the overlap of B's axis on A's, from T to T2, facing V and W on B's axis.
        const double p0 = ag_v_difdot(B->C0, A->C0, aA, 3), p1 = ag_v_difdot(B->C1, A->C0, aA, 3);
        // B's ends are sorted along A's axis because the axes may run in opposite senses. With A
        // 10 long and B covering 4 to 15, T lies at 4 and T2 at 10.
        const double lo = std::min(p0, p1), hi = std::max(p0, p1);
        if (hi < -tol || lo > A->h + tol)
            return 0;
        double T[3], T2[3], V[3], W[3];
        ag_V_ApbB(A->C0, std::max(0.0, lo), aA, T, 3);
        ag_V_ApbB(A->C0, std::min(A->h, hi), aA, T2, 3);
        srfPairFoot(T, B->C0, aB, V);
        srfPairFoot(T2, B->C0, aB, W);
        // Averaging the distance at both ends of the overlap evens out the small tilt that the
        // parallel test lets through.
        const double H = 0.5 * (ag_v_dist(T, V, 3) + ag_v_dist(T2, W, 3));
        *deviation = std::fabs(rB - rA) + H;
        // Coincidence must be settled before the tangency bands, since equal cylinders have H near
        // 0 and the steps below divide by H.
        if (tol > *deviation)
            return 6;
        const double dr = std::fabs(rA - rB);
        if (H < dr - k)
            return 0;
        ag_V_copy(aA, D1, 3);
        double along[3];
        ag_V_AmB(T2, T, along, 3);
        if (H < dr + k) {
            // Coaxial cylinders that do not coincide never touch: no side to put a line on.
            double scale = std::max({1.0, rA, rB, A->h});
            for (int i = 0; i < 3; ++i)
                scale = std::max({scale, std::fabs(A->C0[i]), std::fabs(B->C0[i])});
            // The limit grows with the largest radius, height or coordinate, because rounding in V
            // - T does too. Below it the direction from T to V is noise.
            if (H <= 1000.0 * AG_tol_mach * scale) {
                ag_V_zero(D1, 3);
                return 0;
            }
            double u[3];
            ag_V_AmB(V, T, u, 3);
            ag_V_aA(rA / H, u, u, 3);
            // For inner contact the line lies beyond the smaller cylinder's axis. Radii 5 and 3
            // with H 2 put it 5 from A towards B; radii 3 and 5 put it 3 from A away from B, which
            // is 5 from B.
            const double side = rA > rB ? 1.0 : -1.0;
            ag_V_ApbB(T, side, u, P1, 3);
            ag_V_ApbB(T2, side, u, Q1, 3);
            return same ? 3 : 4;
        }
        if (H < rA + rB - k) {
            // Two lines, through the points where the radical line of the cross-section circles
            // meets them.
            double TV[3], M[3], e[3], toV[3];
            ag_V_AmB(V, T, TV, 3);
            // M is where the common chord of the two cross-section circles crosses the line
            // between the axes. Radii 13 and 15 with H 14 give x = 5 and half = 12.
            ag_V_ApbB(T, (rA * rA - rB * rB) / (2.0 * H * H) + 0.5, TV, M, 3);
            const double x = ((rA * rA - rB * rB) / (2.0 * H * H) + 0.5) * H;
            const double half = std::sqrt(std::max(0.0, rA * rA - x * x));
            ag_V_aA(1.0 / H, TV, toV, 3);
            ag_V_AxB(toV, aA, e);
            ag_V_ApbB(M, half, e, P1, 3);
            ag_V_ApB(P1, along, Q1, 3);
            ag_V_ApbB(M, -half, e, P2, 3);
            ag_V_ApB(P2, along, Q2, 3);
            ag_V_copy(aA, D2, 3);
            // For half above 0, g equals half times H and is positive, so equal orientations turn
            // the second line round and differing ones the first. Swapping the ends and negating
            // the direction together keeps D pointing from P to Q.
            double pv[3], pt[3], g3[3];
            ag_V_AmB(P1, V, pv, 3);
            ag_V_AmB(P1, T, pt, 3);
            ag_V_AxB(pv, pt, g3);
            const double g = ag_v_dot(g3, aA, 3);
            const bool differ = !same;
            const bool second = (g > 0.0 && !differ) || (g <= 0.0 && differ);
            double* P = second ? P2 : P1;
            double* Q = second ? Q2 : Q1;
            double* D = second ? D2 : D1;
            ag_V_swap(P, Q, 3);
            ag_V_neg(D, D, 3);
            return 5;
        }
        // Outer contact: the surfaces lie on opposite sides of the line, so equal orientations
        // mean opposite normals and the codes are the reverse of inner contact.
        if (H < rA + rB + k) {
            double u[3];
            ag_V_AmB(V, T, u, 3);
            ag_V_aA(rA / H, u, u, 3);
            ag_V_ApB(T, u, P1, 3);
            ag_V_ApB(T2, u, Q1, 3);
            return same ? 4 : 3;
        }
        // D1 was set before the cases were told apart, so a miss has to clear it again.
        ag_V_zero(D1, 3);
        return 0;
    }
    // Skew axes: the closest points of the two axis lines.
    double w0[3];
    ag_V_AmB(A->C0, B->C0, w0, 3);
    const double dA = ag_v_dot(aA, w0, 3), dB = ag_v_dot(aB, w0, 3), den = 1.0 - dot * dot;
    // den is the squared sine of the angle between the axes and cannot vanish, since nearly
    // parallel axes were handled above. A along x from the origin and B along y from (3,-2,1) give
    // e = 3 and f = 2.
    const double e = (dot * dB - dA) / den, f = (dB - dot * dA) / den;
    // Closest points beyond the finite axes rule out the tangency test, so the pair is passed on
    // as a general crossing.
    if (e < -tol || e > A->h + tol || f < -tol || f > B->h + tol)
        return 1;
    double PA[3], PB[3];
    ag_V_ApbB(A->C0, e, aA, PA, 3);
    ag_V_ApbB(B->C0, f, aB, PB, 3);
    const double d = ag_v_dist(PA, PB, 3);
    if (d < rA + rB - k)
        return 1;
    if (d >= rA + rB + k)
        return 0;
    double step[3];
    ag_V_AmB(PB, PA, step, 3);
    ag_V_ApbB(PA, d > 0.0 ? rA / d : 0.0, step, touch, 3);
    return 2;
}

int ag_xss_spsp_typ(const ag_pro_sph* A, const ag_pro_sph* B, double tol, double* deviation, double* centre,
                    double* axis, double* radius, int* types)
{
    types[0] = types[1] = 0;
    *radius = 0.0;
    ag_V_zero(centre, 3);
    ag_V_zero(axis, 3);
    const double ra = A->r, rb = B->r;
    double n[3];
    ag_V_AmB(B->C, A->C, n, 3);
    const double d = ag_v_len(n, 3);
    *deviation = std::fabs(ra - rb) + d;
    // Equal spheres must leave here, because below this point the direction between the centres is
    // normalised.
    if (tol > *deviation)
        return 4;
    // Concentric (a tolerance of 0 must not divide by the distance 0 either).
    if (d < tol || !(d > 0.0))
        return 0;
    ag_V_aA(1.0 / d, n, n, 3);
    ag_V_copy(n, axis, 3);
    const double k = srfPairBand(ra, rb);
    int code = 0;
    if (d < std::fabs(ra - rb) - k) {
        return 0;
    } else if (d < std::fabs(ra - rb) + k) {
        code = 2;
    } else if (d < ra + rb - k) {
        // Distance from A's centre to the plane of the circle; the factored form loses less
        // precision than a difference of squares. Radii 3 and 4 at distance 5 give h = 1.8 and a
        // circle of radius 2.4.
        const double h = (d * d + (ra + rb) * (ra - rb)) / (2.0 * d);
        ag_V_ApbB(A->C, h, n, centre, 3);
        const double r2 = ra * ra - h * h;
        if (r2 >= AG_tol_dist2) {
            *radius = std::sqrt(r2);
            if (A->orient == B->orient)
                ag_V_neg(axis, axis, 3);
            types[0] = ag_circ_sph_typ(A, centre, axis, tol, AG_tol_ortho);
            types[1] = ag_circ_sph_typ(B, centre, axis, tol, AG_tol_ortho);
            return 5;
        }
        // The circle shrinks to a point: external when it lies between the centres.
        code = (h > 0.0 && h < d) ? 3 : 2;
    } else if (d < ra + rb + k) {
        code = 3;
    } else {
        return 1;
    }
    // The touching point: on the far side of A, or behind A's centre when the smaller A lies
    // inside B.
    const double side = (code == 2 && ra < rb) ? -1.0 : 1.0;
    // This replaces any circle centre stored above. Radii 2 and 5 at distance 3 put the point 2
    // behind A's centre, which is 5 from B's.
    ag_V_ApbB(A->C, side * ra, n, centre, 3);
    return code;
}

int ag_circ_sph_typ(const ag_pro_sph* sphere, const double* centre, const double* axis, double tol, double angle)
{
    const double c = std::fabs(ag_v_dot(sphere->axis, axis, 3));
    // 1 - angle²/2 approximates the cosine of a small angle, so an angle of 0.01 needs c above
    // 0.99995. The absolute value makes the sense of either axis irrelevant.
    if (c > 1.0 - 0.5 * angle * angle)
        return 2;
    if (c >= angle)
        return 1;
    // With the axis nearly square to the pole axis, the plane can still miss the sphere's centre.
    // Measuring both poles tells a meridian from a smaller upright circle.
    double north[3], south[3];
    ag_V_ApbB(sphere->C, sphere->r, sphere->axis, north, 3);
    ag_V_ApbB(sphere->C, -sphere->r, sphere->axis, south, 3);
    const bool onPlane = std::fabs(ag_v_difdot(north, centre, axis, 3)) <= tol &&
                         std::fabs(ag_v_difdot(south, centre, axis, 3)) <= tol;
    return onPlane ? 3 : 1;
}
