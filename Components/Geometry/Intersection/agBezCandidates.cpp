// Candidate finders of one Bezier span against a line, a circle and a sphere, with their tools.

#include "Intersection/agBezCandidates.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agPow.h"
#include "agPrc.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns questions about one Bezier span and a line, circle or sphere into polynomial root finding.
// The span is read into homogeneous points, a polynomial F that vanishes on the shape is built in
// the power basis over [0, 1], and its zeros are taken together with those of the derivative of F
// over the matching power of the weight, which mark the extrema. Zeros are then mapped onto the
// span's knot interval. The closest-point search reuses the sphere finder with radius zero; a
// Newton corrector, a sorted sample list and the basis conversions work beside them.
constexpr int kBezMax = AG_SPLINE_MAX_DEGREE + 1; // coefficients of one coordinate
// Degree 2n: squared distances and w^2.
constexpr int kBez2 = 2 * AG_SPLINE_MAX_DEGREE + 1;
// Degree 4n: the circle's F and w^4.
constexpr int kBez4 = 4 * AG_SPLINE_MAX_DEGREE + 1;
constexpr int kBez8 = 8 * AG_SPLINE_MAX_DEGREE;     // F' W4: degree 8n - 1
constexpr int kBezZeros = 8 * AG_SPLINE_MAX_DEGREE + 1; // ag_ply_zero writes up to degree + 2

// A span read for the finders: homogeneous points H (3 coordinates, coordinates times the weight,
// those beyond dim 0), the weights, the degree and the knot interval.
struct bezCandSpan {
    int n;
    bool rational;
    int dim;
    double H[kBezMax][3];
    double w[kBezMax];
    double t0, t1;
};

// Fails on a span the fixed arrays could not hold and on a chain that ends early, in which case s
// is partly filled and must not be used.
bool bezCandRead(const ag_spline* Bez, bezCandSpan* s)
{
    if (!Bez || Bez->m < 1 || Bez->m > AG_SPLINE_MAX_DEGREE || Bez->dim < 1 || Bez->dim > 3 || !Bez->node0 ||
        !Bez->noden || !Bez->node0->t || !Bez->noden->t)
        return false;
    s->n = Bez->m;
    s->dim = Bez->dim;
    s->rational = Bez->rat != 0;
    s->t0 = *Bez->node0->t;
    s->t1 = *Bez->noden->t;
    const ag_cnode* p = Bez->node0;
    for (int i = 0; i <= s->n; ++i, p = p->next) {
        if (!p || !p->Pw)
            return false;
        const double w = s->rational ? p->Pw[Bez->dim] : 1.0;
        // Form 1 stores plain coordinates beside the weight, so they are multiplied here; the
        // other rational form is taken as already multiplied. The finders can then subtract Z * w
        // from H without asking which form it was.
        const double scale = Bez->rat == 1 ? w : 1.0;
        for (int k = 0; k < 3; ++k)
            s->H[i][k] = k < Bez->dim ? p->Pw[k] * scale : 0.0;
        s->w[i] = w;
    }
    return true;
}

// The power basis of a coordinate's Bernstein coefficients (n + 1 values) into out.
void bezCandPow(const double* bernstein, int n, double* out)
{
    // The conversion works in place, so it runs on a copy and the Bernstein values stay usable.
    std::copy(bernstein, bernstein + n + 1, out);
    ag_get_pow_Bez(out, n);
}

// Appends the zeros of p on [0, 1] (ends included) mapped onto [t0, t1], within the capacity.
// The finder's count, -1 when p vanishes.
int bezCandZeros(const double* p, int n, double t0, double t1, double* roots, int capacity, int* count)
{
    // A degree of 8n, the largest let through below, may fill degree + 2 entries, which is exactly
    // this size.
    double zeros[kBezZeros + 1];
    if (n > kBezZeros - 1)
        return 0;
    const int found = ag_ply_zero(p, n, 0.0, 1, 1.0, 1, zeros);
    // Roots that do not fit are dropped silently, and the return value still counts them; the
    // number stored is the change in *count.
    for (int i = 0; i < found && *count < capacity; ++i)
        roots[(*count)++] = (1.0 - zeros[i]) * t0 + zeros[i] * t1;
    return found;
}

// The weight polynomials W2 = w^2 and, when asked, W4 = W2^2 of a span (1 for a polynomial one).
void bezCandWeights(const bezCandSpan& s, double* W2, int* d2, double* W4, int* d4)
{
    if (!s.rational) {
        W2[0] = 1.0;
        *d2 = 0;
        if (W4) {
            W4[0] = 1.0;
            *d4 = 0;
        }
        return;
    }
    double w[kBezMax];
    bezCandPow(s.w, s.n, w);
    ag_pow_PQ(w, s.n, w, s.n, W2, d2);
    if (W4)
        ag_pow_PQ(W2, *d2, W2, *d2, W4, d4);
}

// The numerator of (F / W)': F' W - F W' (F' alone for a polynomial span).
void bezCandQuotientDer(const bezCandSpan& s, const double* F, int dF, const double* W, int dW, double* G, int* dG)
{
    // The largest case is the circle's F and W4, both of degree 4n: each product has degree 8n -
    // 1, so 8n coefficients.
    double Fd[kBez8 + 1], Wd[kBez8 + 1], a[kBez8 + 1], b[kBez8 + 1];
    int dFd = -1, dWd = -1, da = -1, db = -1;
    ag_pow_der(F, dF, Fd, &dFd);
    if (!s.rational) {
        ag_pow_copy(Fd, dFd, G, dG);
        // A constant F leaves a derivative of negative degree; it becomes the zero polynomial of
        // degree 0, so callers get a valid coefficient array.
        if (dFd < 0) {
            G[0] = 0.0;
            *dG = 0;
        }
        return;
    }
    ag_pow_der(W, dW, Wd, &dWd);
    ag_pow_PQ(Fd, dFd, W, dW, a, &da);
    ag_pow_PQ(F, dF, Wd, dWd, b, &db);
    // A vanished product is likewise replaced by a zero constant, so that the subtraction has two
    // real operands.
    if (da < 0)
        da = 0, a[0] = 0.0;
    if (db < 0)
        db = 0, b[0] = 0.0;
    ag_pow_PmQ(a, da, b, db, G, dG);
}

// The squared distance polynomial sum over coordinates of (H_k - Z_k w)^2 in power basis.
void bezCandDist2(const bezCandSpan& s, const double* Z, double* q, int* dq)
{
    q[0] = 0.0;
    *dq = 0;
    for (int k = 0; k < 3; ++k) {
        double b[kBezMax], d[kBezMax], d2[kBez2 + 1], sum[kBez2 + 1];
        // Subtracting Z times the weight keeps the difference homogeneous: q is the squared
        // distance times w^2, and no division by the weight is needed.
        for (int i = 0; i <= s.n; ++i)
            b[i] = s.H[i][k] - Z[k] * s.w[i];
        bezCandPow(b, s.n, d);
        int dd2 = -1, ds = -1;
        ag_pow_PQ(d, s.n, d, s.n, d2, &dd2);
        ag_pow_PpP(q, *dq, d2, dd2, sum, &ds);
        // The sum is built aside and copied back, so q is never input and output of the same
        // addition.
        std::copy(sum, sum + ds + 1, q);
        *dq = ds;
    }
}

// On [0, 1] no power of the parameter exceeds 1, so the sum of the coefficients' magnitudes bounds
// |p| there. A sum within the tolerance means p is that close to zero along the whole span.
double bezCandL1(const double* p, int n) { return ag_v_len1(p, n + 1); }

} // namespace

// For degree 3 this gives 39 doubles for a rational span (14 for F, 25 for G) and 27 for a
// polynomial one (14 and 13).
int ag_x_Bez_room(const ag_spline* Bez)
{
    if (!Bez || Bez->m < 1 || Bez->m > AG_SPLINE_MAX_DEGREE)
        return 0;
    const int n = Bez->m;
    // The circle finder writes the most: F of degree 4n, then G of degree 8n - 1 (4n - 1 for a
    // polynomial span), ag_ply_zero writing up to degree + 2 of each.
    return Bez->rat != 0 ? 12 * n + 3 : 8 * n + 3;
}

// Measures the span in two directions perpendicular to D: g = x^2 + y^2 is the squared distance to
// the line times w^2. Returns the number of parameters stored, 0 for unusable input or a zero
// direction, and -1 when the span lies in the line or the derivative vanishes. The zeros of g come
// first, then the extrema, so the list as a whole is not sorted.
int ag_x_Bez_line_eps1(ag_spline* Bez, const double* P, const double* D, double* roots, int capacity)
{
    bezCandSpan s;
    if (!P || !D || !roots || !bezCandRead(Bez, &s))
        return 0;
    double u[3], e1[3], e2[3];
    ag_V_basis_3d(D, u, e1, e2);
    if (ag_v_len2(u, 3) == 0.0)
        return 0;
    double x[kBezMax], y[kBezMax];
    for (int i = 0; i <= s.n; ++i) {
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = s.H[i][k] - P[k] * s.w[i];
        x[i] = ag_v_dot(d, e1, 3);
        y[i] = ag_v_dot(d, e2, 3);
    }
    double xp[kBezMax], yp[kBezMax], xx[kBez2 + 1], yy[kBez2 + 1], g[kBez2 + 1], W2[kBez2 + 1];
    bezCandPow(x, s.n, xp);
    bezCandPow(y, s.n, yp);
    int dxx = -1, dyy = -1, dg = -1, dW2 = -1;
    ag_pow_PQ(xp, s.n, xp, s.n, xx, &dxx);
    ag_pow_PQ(yp, s.n, yp, s.n, yy, &dyy);
    ag_pow_PpP(xx, dxx, yy, dyy, g, &dg);
    // Tested before any root search, since a span lying in the line has no separate crossings to
    // list.
    if (bezCandL1(g, dg) <= AG_tol_dist)
        return -1;
    bezCandWeights(s, W2, &dW2, nullptr, nullptr);
    double h[kBez8 + 1];
    int dh = -1;
    bezCandQuotientDer(s, g, dg, W2, dW2, h, &dh);
    int count = 0;
    // As a sum of squares, g touches zero without changing sign, so a crossing is also a zero of h
    // and may appear in both parts of the list.
    bezCandZeros(g, dg, s.t0, s.t1, roots, capacity, &count);
    if (bezCandZeros(h, dh, s.t0, s.t1, roots, capacity, &count) < 0)
        return -1;
    return count;
}

// F is the product of the squared distances to the nearest and the farthest point of the circle,
// so it vanishes just on the circle. Stored zeros of F are followed by those of G. N must be of
// unit length, as eta is used as the height above the circle's plane.
int ag_x_Bez_carc_eps1(ag_spline* Bez, const double* Z, const double* N, double r, double* roots, int capacity)
{
    bezCandSpan s;
    if (!Z || !N || !roots || !bezCandRead(Bez, &s))
        return 0;
    double q[kBez2 + 1], eta[kBezMax], etap[kBezMax], eta2[kBez2 + 1];
    int dq = -1, deta2 = -1;
    bezCandDist2(s, Z, q, &dq);
    for (int i = 0; i <= s.n; ++i) {
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = s.H[i][k] - Z[k] * s.w[i];
        eta[i] = ag_v_dot(d, N, 3);
    }
    bezCandPow(eta, s.n, etap);
    ag_pow_PQ(etap, s.n, etap, s.n, eta2, &deta2);
    double W2[kBez2 + 1], W4[kBez4 + 1];
    int dW2 = -1, dW4 = -1;
    bezCandWeights(s, W2, &dW2, W4, &dW4);
    // F = q^2 - 2 r^2 q W2 + 4 r^2 eta^2 W2 + r^4 W4.
    double F[kBez4 + 1], a[kBez4 + 1], b[kBez4 + 1], c[kBez4 + 1];
    // Check with r = 1 and a point in the plane at distance 2 from Z: q = 4 and eta = 0 give F =
    // 16 - 8 + 1 = 9, which is 1^2 * 3^2. The powers of W bring every term to the weight degree of
    // q^2.
    int dF = -1, da = -1, db = -1, dc = -1;
    const double r2 = r * r;
    ag_pow_PQ(q, dq, q, dq, F, &dF);
    ag_pow_PQ(q, dq, W2, dW2, a, &da);
    ag_pow_aP(-2.0 * r2, a, da, b, &db);
    if (db >= 0) {
        ag_pow_PpP(F, dF, b, db, c, &dc);
        std::copy(c, c + dc + 1, F), dF = dc;
        ag_pow_PQ(eta2, deta2, W2, dW2, a, &da);
        ag_pow_aP(4.0 * r2, a, da, b, &db);
        ag_pow_PpP(F, dF, b, db, c, &dc);
        std::copy(c, c + dc + 1, F), dF = dc;
        ag_pow_aP(r2 * r2, W4, dW4, b, &db);
        ag_pow_PpP(F, dF, b, db, c, &dc);
        std::copy(c, c + dc + 1, F), dF = dc;
    }
    if (bezCandL1(F, dF) <= AG_tol_dist)
        return -1;
    double G[kBez8 + 1];
    int dG = -1;
    bezCandQuotientDer(s, F, dF, W4, dW4, G, &dG);
    int count = 0;
    bezCandZeros(F, dF, s.t0, s.t1, roots, capacity, &count);
    // A constant F / W4 has no isolated extrema; unlike the line finder, this keeps the count
    // already found instead of returning -1.
    if (bezCandL1(G, dG) <= AG_tol_dist)
        return count;
    bezCandZeros(G, dG, s.t0, s.t1, roots, capacity, &count);
    return count;
}

// Drops a root sitting exactly on a or c unless ag_q_ply_zero confirms it, then maps the rest in
// place from [0, 1] to the knot interval. Just the first and last entries are tested, so the roots
// must be ascending. a and c serve the end test alone; the mapping always treats roots as
// fractions of the span.
int ag_ply_zero_corr_x(ag_spline* Bez, const double* F, int degree, double a, double c, double* roots, int* count)
{
    if (!count)
        return 0;
    if (!roots || !Bez || !Bez->node0 || !Bez->noden || !Bez->node0->t || !Bez->noden->t || *count <= 0)
        return *count;
    int first = 0, end = *count;
    if (roots[0] == a && !ag_q_ply_zero(F, degree, a))
        first = 1;
    // The end > first condition keeps a single root already dropped at a from being removed twice.
    if (end > first && roots[end - 1] == c && !ag_q_ply_zero(F, degree, c))
        --end;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    for (int i = first; i < end; ++i)
        roots[i - first] = (1.0 - roots[i]) * t0 + roots[i] * t1;
    *count = end - first;
    return *count;
}

// F = q - rho^2 * w^2 is zero on the sphere, and G gives the extrema of the distance to Z. Counts
// are cleared first, so rejected input leaves them at 0, while -1 marks a polynomial that
// vanishes. With rho = 0 the sphere shrinks to Z itself, which turns B into the candidates for the
// closest point.
void ag_x_Bez_isph_eps(ag_spline* Bez, const double* Z, double rho, double* A, int* nA, double* B, int* nB,
                       int capacity)
{
    if (nA)
        *nA = 0;
    if (nB)
        *nB = 0;
    bezCandSpan s;
    if (!Z || !A || !nA || !B || !nB || !bezCandRead(Bez, &s))
        return;
    double Z3[3] = {0.0, 0.0, 0.0};
    // Coordinates beyond the span's dimension stay 0, as they do in H, so they add nothing to the
    // distance.
    ag_V_copy(Z, Z3, s.dim);
    double F[kBez2 + 1], W2[kBez2 + 1], a[kBez2 + 1], b[kBez2 + 1];
    int dF = -1, dW2 = -1, da = -1, db = -1;
    bezCandDist2(s, Z3, F, &dF);
    bezCandWeights(s, W2, &dW2, nullptr, nullptr);
    if (ag_pow_aP(-rho * rho, W2, dW2, a, &da) >= 0) {
        ag_pow_PpP(F, dF, a, da, b, &db);
        std::copy(b, b + db + 1, F), dF = db;
    }
    double G[kBez8 + 1];
    int dG = -1;
    bezCandQuotientDer(s, F, dF, W2, dW2, G, &dG);
    // Each list: the zeros on [0, 1] into scratch, the end rule, then as many as fit.
    const auto list = [&](const double* p, int dp, double* out, int* n) {
        if (bezCandL1(p, dp) <= AG_tol_dist) {
            *n = -1;
            return;
        }
        double zeros[kBezZeros + 1];
        int found = ag_ply_zero(p, dp, 0.0, 1, 1.0, 1, zeros);
        if (found < 0) {
            *n = -1;
            return;
        }
        ag_ply_zero_corr_x(Bez, p, dp, 0.0, 1.0, zeros, &found);
        *n = std::min(found, std::max(capacity, 0));
        std::copy(zeros, zeros + *n, out);
    };
    list(F, dF, A, nA);
    list(G, dG, B, nB);
}

// Newton steps on the derivative of the squared distance to the circle, q - 2 r rho + r^2, with
// rho the distance from the circle's axis. A step is committed only when the next pass has
// evaluated it and found the derivative at least halved, so maxSteps of 1 leaves *t unchanged.
// Each accepted move must also be at most half the one before.
void ag_x_Bez_carc_corr(double* t, ag_spline* Bez, const double* Z, double r, const double* N, double tol,
                        int maxSteps)
{
    bezCandSpan s;
    if (!t || !Z || !N || !bezCandRead(Bez, &s))
        return;
    double s0 = *t, committed = *t, previousF = 0.0, bound = 0.0;
    for (int step = 0; step < maxSteps; ++step) {
        double X[3] = {}, X1[3] = {}, X2[3] = {};
        if (ag_eval_bs_2(s0, Bez, X, X1, X2) < 0)
            break;
        double D[3];
        ag_V_AmB(X, Z, D, 3);
        const double q = ag_v_dot(D, D, 3), h = ag_v_dot(D, N, 3);
        const double rho2 = q - h * h;
        // On the axis every point of the circle is equally near and the divisions by rho below
        // would fail.
        if (rho2 < AG_tol_dist2)
            break;
        const double rho = std::sqrt(rho2);
        const double dX1 = ag_v_dot(D, X1, 3), nX1 = ag_v_dot(X1, N, 3), nX2 = ag_v_dot(X2, N, 3);
        // e is the derivative of rho^2, f that of the squared distance to the circle.
        const double e = 2.0 * dX1 - 2.0 * h * nX1;
        const double f = 2.0 * dX1 - r * e / rho;
        if (step > 0) {
            if (std::abs(f) > 0.5 * std::abs(previousF))
                break;
            committed = s0;
            if (std::abs(f) < AG_tol_mach)
                break;
        }
        previousF = f;
        const double inner = 2.0 * (ag_v_dot(X2, D, 3) + ag_v_dot(X1, X1, 3));
        const double f2 = inner - ((inner - 2.0 * nX1 * nX1 - 2.0 * h * nX2) * r - 0.5 * r * e * e / rho2) / rho;
        // Here tol guards the division by the second derivative; it is not a convergence test.
        if (std::abs(f2) < tol)
            break;
        // The clamp keeps the evaluation inside the span, and min and max make it hold whichever
        // knot is larger.
        const double next = std::clamp(s0 - f / f2, std::min(s.t0, s.t1), std::max(s.t0, s.t1));
        if (step > 0 && std::abs(committed - next) > bound)
            break;
        bound = 0.5 * std::abs(committed - next);
        s0 = next;
    }
    *t = committed;
}

// Reports two separate answers: the best candidate along the span (found, t, P, dist) and the
// nearer end point (end_*). The caller has to compare them, since found can stay 0 while the end
// is valid. Returns 1 once the span is readable and the lists are allocated, whether or not a
// candidate was found.
int ag_cls_pt_on_Bez_eps(const double* P, ag_spline* Bez, ag_bez_clspt* result)
{
    if (!result)
        return 0;
    *result = ag_bez_clspt{};
    bezCandSpan s;
    if (!P || !bezCandRead(Bez, &s))
        return 0;
    const int dim = s.dim;
    double E0[3] = {}, E1[3] = {};
    ag_set_pt_soe_bs(Bez, 0, E0);
    ag_set_pt_soe_bs(Bez, 1, E1);
    const bool precomputed = ag_q_bs_prc(Bez) != 0;
    const int room = precomputed ? AG_PRP_PRC_MAX : ag_x_Bez_room(Bez);
    agWorkVector<4 * kBezMax> listA(room), listB(room);
    if (!listA.data() || !listB.data())
        return 0;
    const double* candidates = listB.data();
    int count = 0;
    if (precomputed) {
        count = std::max(0, ag_prp_prc(P, Bez, s.t0, s.t1, listB.data(), room));
    } else {
        int nA = 0, nB = 0;
        ag_x_Bez_isph_eps(Bez, P, 0.0, listA.data(), &nA, listB.data(), &nB, room);
        // A zero of the radius-zero sphere means the span passes through P. Nothing can be nearer,
        // so the first one is enough.
        if (nA > 0) {
            candidates = listA.data();
            count = 1;
        } else {
            count = std::max(0, nB);
        }
    }
    for (int i = 0; i < count; ++i) {
        double X[3] = {};
        if (ag_eval_bs_0(candidates[i], Bez, X) < 0)
            continue;
        const double d = ag_v_dist(X, P, dim);
        if (!result->found || d < result->dist) {
            result->found = 1;
            result->t = candidates[i];
            ag_V_copy(X, result->P, 3);
            result->dist = d;
        }
    }
    const double d0 = ag_v_dist(E0, P, dim), d1 = ag_v_dist(E1, P, dim);
    // With equal distances the start point wins.
    const bool end = d1 < d0;
    result->end_ok = 1;
    result->end_t = end ? s.t1 : s.t0;
    ag_V_copy(end ? E1 : E0, result->end_P, 3);
    result->end_dist = end ? d1 : d0;
    return 1;
}

// Keeps T ascending with D in step. A key within AG_tol_knot of an entry is merged, keeping the
// smaller distance. Returns 1 when inserted, 0 when merged, -1 for bad arguments or a full list.
int ag_smp_ins(double* T, int swap, double a, double b, double d, double* D, int* count, int capacity)
{
    if (!T || !D || !count || *count < 0)
        return -1;
    const double x = swap ? b : a;
    const double tol = AG_tol_knot;
    int n = *count;
    int at = n;
    // A key clearly past the last entry skips the search, so samples arriving in ascending order
    // are appended directly.
    if (n > 0 && !(x > T[n - 1] + tol)) {
        for (int i = 0; i < n; ++i) {
            if (std::abs(T[i] - x) <= tol) {
                D[i] = std::min(D[i], d);
                return 0;
            }
            if (T[i] > x + tol) {
                at = i;
                break;
            }
        }
    }
    // Checked after the merge, so a full list can still improve the distance of an existing
    // sample.
    if (n >= capacity)
        return -1;
    // Shifts from the top down so that no entry is overwritten before it has moved: inserting 3
    // into 1, 2, 4 moves 4 up, then writes 3 at index 2.
    for (int i = n; i > at; --i) {
        T[i] = T[i - 1];
        D[i] = D[i - 1];
    }
    T[at] = x;
    D[at] = d;
    *count = n + 1;
    return 1;
}

// Copies the stored control values unchanged, four doubles per point, and returns the number of
// points written. Capacity counts points, so out needs 4 * capacity doubles. A chain that ends
// early gives a smaller count.
int ag_get_coef_Bez(const ag_spline* Bez, double* out, int capacity)
{
    if (!Bez || !out || Bez->m < 0)
        return 0;
    const int len = ag_bs_point_len(Bez);
    if (len < 1 || len > 4 || Bez->m + 1 > capacity)
        return 0;
    const ag_cnode* p = Bez->node0;
    for (int i = 0; i <= Bez->m; ++i, p = p->next) {
        if (!p || !p->Pw)
            return i;
        // Unused slots are set to 0, so the fourth value of a shorter point is not a weight of 1.
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = k < len ? p->Pw[k] : 0.0;
    }
    return Bez->m + 1;
}

// Bernstein to power form in place: forward differences, then binomial factors. For n = 2, the
// values 1, 3, 2 become 1, 2, -3 after differencing and 1, 4, -3 after scaling; at parameter 1
// that sums to 2, the last Bernstein value. Degree 0 is the same in both forms, and a degree out
// of range leaves c untouched.
void ag_get_pow_Bez(double* c, int n)
{
    if (!c || n <= 0 || n > AG_SPLINE_MAX_DEGREE)
        return;
    for (int k = 1; k <= n; ++k)
        for (int i = n; i >= k; --i)
            c[i] -= c[i - 1];
    for (int k = 1; k <= n; ++k)
        c[k] *= AG_binom[n][k];
}
