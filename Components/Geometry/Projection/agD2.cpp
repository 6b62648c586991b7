// Second-order derivative algebra on functions of (u, v) with their partials.

#include "Projection/agD2.h"

#include "agKernel.h"
#include "agSolve.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// Only the upper end is limited. A negative order passes through, and the callers then visit no
// entry or return at once.
int d2Cap(int order) { return std::min(order, AG_D2_MAX_ORDER); }

// Every caller caps its orders first, so the table is read only for n up to 4.
double d2Binom(int n, int k) { return AG_binom[n][k]; }

// Calls visit(k, l) for the entries of orders (nu, nv) in increasing total order.
template <class Visit>
void d2ForEach(int nu, int nv, Visit visit)
{
    // The bounds on k keep both k <= nu and l <= nv. With (nu, nv) = (2, 1) the visits are (0,0);
    // (0,1), (1,0); (1,1), (2,0). Lower totals come first because the quotient and square root
    // recurrences read entries already finished. A negative order leaves every inner range empty.
    const int top = std::max(nu, nv);
    for (int total = 0; total <= top; ++total)
        for (int k = std::max(0, total - nv); k <= std::min(total, nu); ++k)
            visit(k, total - k);
}

// The vector of entry (k, l) of a grid; null when the grid does not reach it.
double* d2At(ag_spoint* g, int k, int l)
{
    ag_spoint* e = ag_sp_at(g, k, l);
    return e ? e->P : nullptr;
}

// A full grid of 3-vectors up to order 4 in each direction, linked as a rectangle.
struct D2Grid {
    // The entries point into this object's own arrays, so a copy would still be linked to the
    // original. Use it in place and pass root().
    double v[AG_D2_MAX_ORDER + 1][AG_D2_MAX_ORDER + 1][3];
    ag_spoint e[AG_D2_MAX_ORDER + 1][AG_D2_MAX_ORDER + 1];
    D2Grid()
    {
        constexpr int n = AG_D2_MAX_ORDER;
        for (int k = 0; k <= n; ++k) {
            for (int l = 0; l <= n; ++l) {
                ag_spoint& s = e[k][l];
                s.unext = k < n ? &e[k + 1][l] : nullptr;
                s.uprev = k > 0 ? &e[k - 1][l] : nullptr;
                s.vnext = l < n ? &e[k][l + 1] : nullptr;
                s.vprev = l > 0 ? &e[k][l - 1] : nullptr;
                s.P = v[k][l];
                v[k][l][0] = v[k][l][1] = v[k][l][2] = 0.0;
            }
        }
    }
    ag_spoint* root() { return &e[0][0]; }
};

// A scalar grid with its row pointers.
struct D2Scalar {
    // The row pointers refer to this object's own v, so it must not be copied either. They give
    // the double** form that the scalar routines take.
    double v[AG_D2_MAX_ORDER + 1][AG_D2_MAX_ORDER + 1] = {};
    double* rows[AG_D2_MAX_ORDER + 1];
    D2Scalar()
    {
        for (int k = 0; k <= AG_D2_MAX_ORDER; ++k)
            rows[k] = v[k];
    }
};

double d2Factorial(int n)
{
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}

} // namespace

// Each entry is the double Leibniz sum of C(k,i) C(l,j) A(i,j) x B(k-i,l-j). For (1,0) that is A x
// Bu + Au x B. A partial missing from A or B counts as zero, so a grid that is too small gives a
// shortened sum and no error.
void ag_D2_AxB(ag_spoint* A, ag_spoint* B, ag_spoint* R, int nu, int nv)
{
    nu = d2Cap(nu);
    nv = d2Cap(nv);
    d2ForEach(nu, nv, [&](int k, int l) {
        double* r = d2At(R, k, l);
        if (!r)
            return;
        // The sum is gathered locally and copied once at the end, so whatever R held before does
        // not enter the result.
        double sum[3] = {0.0, 0.0, 0.0}, cross[3];
        for (int i = 0; i <= k; ++i) {
            for (int j = 0; j <= l; ++j) {
                const double* a = d2At(A, i, j);
                const double* b = d2At(B, k - i, l - j);
                if (!a || !b)
                    continue;
                ag_V_AxB(a, b, cross);
                ag_V_peq(d2Binom(k, i) * d2Binom(l, j), cross, sum, 3);
            }
        }
        ag_V_copy(sum, r, 3);
    });
}

// This is the same product rule with both factors taken from A. Entry (1,0) comes out as 2 A . Au,
// and the rows of f must already exist.
void ag_D2_len2(ag_spoint* A, double** f, int nu, int nv, int dim)
{
    nu = d2Cap(nu);
    nv = d2Cap(nv);
    d2ForEach(nu, nv, [&](int k, int l) {
        double sum = 0.0;
        for (int i = 0; i <= k; ++i) {
            for (int j = 0; j <= l; ++j) {
                const double* a = d2At(A, i, j);
                const double* b = d2At(A, k - i, l - j);
                if (a && b)
                    sum += d2Binom(k, i) * d2Binom(l, j) * ag_v_dot(a, b, dim);
            }
        }
        f[k][l] = sum;
    });
}

void ag_D2_sqrt(double** f, double** g, int nu, int nv, int* err)
{
    nu = d2Cap(nu);
    nv = d2Cap(nv);
    if (nu < 0 || nv < 0)
        return;
    // Below this limit the factor 0.5 / root would be huge or undefined. When f holds a squared
    // length, as in the offset below, the limit applies to the square and not to the length.
    if (f[0][0] < AG_tol_mach) {
        ag_error(4195, 1, 904, 2, err);
        return;
    }
    const double root = std::sqrt(f[0][0]);
    const double half = 0.5 / root;
    // Differentiating g * g = f gives f(k,l) as a Leibniz sum in which the unknown g(k,l) appears
    // twice, each time multiplied by g00. Those two terms are left out of the loop, and the rest
    // is subtracted and divided by 2 g00. For (1,0) this gives fu / (2 g00). Each step reads f
    // only at its own entry and g only at lower orders, so g may overwrite f.
    d2ForEach(nu, nv, [&](int k, int l) {
        if (k == 0 && l == 0) {
            g[0][0] = root;
            return;
        }
        double sum = f[k][l];
        for (int i = 0; i <= k; ++i)
            for (int j = 0; j <= l; ++j)
                if ((i != 0 || j != 0) && (i != k || j != l))
                    sum -= d2Binom(k, i) * d2Binom(l, j) * g[i][j] * g[k - i][l - j];
        g[k][l] = sum * half;
    });
}

void ag_D2_Adf(ag_spoint* A, double** f, ag_spoint* R, int nu, int nv, int dim, int* err)
{
    nu = d2Cap(nu);
    nv = d2Cap(nv);
    if (nu < 0 || nv < 0 || dim < 1)
        return;
    const double* a00 = d2At(A, 0, 0);
    if (!a00)
        return;
    // The limit grows with the size of A00, which keeps |A00| / |f00| from exceeding 1 /
    // AG_tol_mach.
    if (std::fabs(f[0][0]) < (ag_v_len1(a00, dim) + AG_tol_mach) * AG_tol_mach) {
        ag_error(4191, 1, 904, 2, err);
        return;
    }
    const double inverse = 1.0 / f[0][0];
    // R f = A is differentiated and solved for the highest partial of R: R(k,l) = (A(k,l) - sum of
    // C(k,i) C(l,j) f(i,j) R(k-i,l-j)) / f00, without the term i = j = 0. For (1,0) this is (Au -
    // fu R00) / f00. The lower entries of R must already be final, which the visiting order
    // ensures.
    d2ForEach(nu, nv, [&](int k, int l) {
        const double* a = d2At(A, k, l);
        double* r = d2At(R, k, l);
        if (!a || !r)
            return;
        if (r != a)
            ag_V_copy(a, r, dim);
        for (int i = 0; i <= k; ++i) {
            for (int j = 0; j <= l; ++j) {
                if (i == 0 && j == 0)
                    continue;
                const double* rk = d2At(R, k - i, l - j);
                if (rk)
                    ag_V_meq(d2Binom(k, i) * d2Binom(l, j) * f[i][j], rk, r, dim);
            }
        }
        ag_V_aA(inverse, r, r, dim);
    });
}

void ag_D2_off(ag_spoint* S, double d, int flip, ag_spoint* O, int nu, int nv, int* err)
{
    nu = d2Cap(nu);
    nv = d2Cap(nv);
    if (nu < 0 || nv < 0 || !S)
        return;
    int local = 0;
    // The tests below read *err, so a caller passing null gets a local one. A nonzero *err on
    // entry also stops the work before O is written, so callers must clear it.
    if (!err)
        err = &local;
    D2Grid N;
    D2Scalar length;
    // Entry (1,0) taken as the root of a grid makes its (k,l) the partial (k+1,l) of S, so Su and
    // Sv act as functions with their own partials. This is why S is needed one order higher than
    // O.
    ag_D2_AxB(ag_sp_at(S, 1, 0), ag_sp_at(S, 0, 1), N.root(), nu, nv);
    ag_D2_len2(N.root(), length.rows, nu, nv, 3);
    // From here N and length are transformed in place: squared length to length, then the raw
    // normal to the unit normal with its partials.
    ag_D2_sqrt(length.rows, length.rows, nu, nv, err);
    if (*err)
        return;
    ag_D2_Adf(N.root(), length.rows, N.root(), nu, nv, 3, err);
    if (*err)
        return;
    const double delta = flip ? -d : d;
    d2ForEach(nu, nv, [&](int k, int l) {
        const double* s = d2At(S, k, l);
        double* o = d2At(O, k, l);
        if (s && o)
            ag_V_ApbB(s, delta, N.v[k][l], o, 3);
    });
}

void ag_D2_crv_srf(ag_cpoint* uvc, ag_spoint* S, ag_cpoint* Q, int n, int dim)
{
    n = d2Cap(n);
    if (n < 0 || !S || dim < 1)
        return;
    // Taylor coefficients of u(t + h) - u(t) and v(t + h) - v(t), then of their powers, all
    // truncated after h^n.
    constexpr int kTerms = AG_D2_MAX_ORDER + 1;
    // Entry 0 stays zero because the series describe the change from the current parameter, and
    // the point in uvc is not read. A chain that ends early leaves the higher coefficients zero.
    double du[kTerms] = {}, dv[kTerms] = {};
    ag_cpoint* c = uvc;
    for (int k = 0; k <= n && c; ++k, c = c->next) {
        if (k > 0 && c->P) {
            du[k] = c->P[0] / d2Factorial(k);
            dv[k] = c->P[1] / d2Factorial(k);
        }
    }
    auto multiply = [n](const double* a, const double* b, double* out) {
        for (int m = 0; m <= n; ++m) {
            double sum = 0.0;
            for (int i = 0; i <= m; ++i)
                sum += a[i] * b[m - i];
            out[m] = sum;
        }
    };
    // powU[a][i] is the coefficient of h^i in the a-th power of u(t + h) - u(t). It is zero for i
    // < a because that series has no constant term.
    double powU[kTerms][kTerms] = {}, powV[kTerms][kTerms] = {};
    powU[0][0] = powV[0][0] = 1.0;
    for (int a = 1; a <= n; ++a) {
        multiply(powU[a - 1], du, powU[a]);
        multiply(powV[a - 1], dv, powV[a]);
    }
    ag_cpoint* q = Q;
    for (int m = 0; m <= n && q; ++m, q = q->next) {
        if (!q->P)
            continue;
        ag_V_zero(q->P, dim);
        // Terms with a + b > m start at a power of h above m and cannot contribute. For m = 2 the
        // pair (1,1) gives u'v' Suv, and the final factor 2! turns it into the 2 u'v' Suv of the
        // second derivative.
        for (int a = 0; a <= m; ++a) {
            for (int b = 0; a + b <= m; ++b) {
                const double* s = d2At(S, a, b);
                if (!s)
                    continue;
                double term = 0.0;
                for (int i = 0; i <= m; ++i)
                    term += powU[a][i] * powV[b][m - i];
                if (term != 0.0)
                    ag_V_peq(term / (d2Factorial(a) * d2Factorial(b)), s, q->P, dim);
            }
        }
        ag_V_aA(d2Factorial(m), q->P, q->P, dim);
    }
}

int ag_D2_inv2(ag_spoint* F, ag_spoint* G)
{
    const double* Fu = d2At(F, 1, 0);
    const double* Fv = d2At(F, 0, 1);
    const double* Fuu = d2At(F, 2, 0);
    const double* Fuv = d2At(F, 1, 1);
    const double* Fvv = d2At(F, 0, 2);
    double* Gx = d2At(G, 1, 0);
    double* Gy = d2At(G, 0, 1);
    double* Gxx = d2At(G, 2, 0);
    double* Gxy = d2At(G, 1, 1);
    double* Gyy = d2At(G, 0, 2);
    if (!Fu || !Fv || !Fuu || !Fuv || !Fvv || !Gx || !Gy || !Gxx || !Gxy || !Gyy)
        return 1;
    const double a = Fu[0], b = Fu[1], c = Fv[0], d = Fv[1];
    const double e = a * d - b * c;
    // Only an exactly zero determinant is refused here. A nearly singular map goes on and gives
    // very large partials.
    if (e == 0.0)
        return 1;
    const double ux = d / e, vx = -b / e, uy = -c / e, vy = a / e;
    Gx[0] = ux;
    Gx[1] = vx;
    Gy[0] = uy;
    Gy[1] = vy;
    // Differentiating u(F(u, v)) = u and v(F(u, v)) = v twice.
    double second[2][3];
    const double gradient[2][2] = {{ux, uy}, {vx, vy}};
    for (int w = 0; w < 2; ++w) {
        // The rows are the uu, uv and vv equations for the unknowns w_xx, w_xy and w_yy, with the
        // known first-order terms moved to the right side. The uu row reads a² w_xx + 2ab w_xy +
        // b² w_yy = -(w_x Fuu.x + w_y Fuu.y). The matrix is built anew for u and for v, so nothing
        // the solver does to it carries over.
        double m[3][3] = {{a * a, 2 * a * b, b * b}, {a * c, a * d + b * c, b * d}, {c * c, 2 * c * d, d * d}};
        double* rows[3] = {m[0], m[1], m[2]};
        const double gx = gradient[w][0], gy = gradient[w][1];
        double rhs[3] = {-(gx * Fuu[0] + gy * Fuu[1]), -(gx * Fuv[0] + gy * Fuv[1]), -(gx * Fvv[0] + gy * Fvv[1])};
        if (!ag_slv_nxn(rows, rhs, second[w], 3))
            return 1;
    }
    Gxx[0] = second[0][0];
    Gxy[0] = second[0][1];
    Gyy[0] = second[0][2];
    Gxx[1] = second[1][0];
    Gxy[1] = second[1][1];
    Gyy[1] = second[1][2];
    return 0;
}

int ag_der2_srf_tan_fr(ag_spoint* S, const double* e1, const double* e2, const double* n, double** out)
{
    // The output is cleared before any test, so a return of 1 leaves zeros and no old values.
    for (int i = 0; i < 3; ++i)
        ag_V_zero(out[i], 3);
    ag_spts2 map, inverse;
    ag_spoint* F = ag_init_spts2(&map);
    ag_spoint* G = ag_init_spts2(&inverse);
    const double* Su = d2At(S, 1, 0);
    const double* Sv = d2At(S, 0, 1);
    const double* Suu = d2At(S, 2, 0);
    const double* Suv = d2At(S, 1, 1);
    const double* Svv = d2At(S, 0, 2);
    if (!Su || !Sv || !Suu || !Suv || !Svv)
        return 1;
    ag_V_zero(map.P, 3);
    // The first two coordinates are the plane map (u, v) to (x, y) along e1 and e2, and the third
    // is the height along n. First-order heights are set to zero because the frame is tangent, and
    // ag_D2_inv2 reads only the first two coordinates.
    ag_V_set3(map.Pu, ag_v_dot(Su, e1, 3), ag_v_dot(Su, e2, 3), 0.0);
    ag_V_set3(map.Pv, ag_v_dot(Sv, e1, 3), ag_v_dot(Sv, e2, 3), 0.0);
    ag_V_set3(map.Puu, ag_v_dot(Suu, e1, 3), ag_v_dot(Suu, e2, 3), ag_v_dot(Suu, n, 3));
    ag_V_set3(map.Puv, ag_v_dot(Suv, e1, 3), ag_v_dot(Suv, e2, 3), ag_v_dot(Suv, n, 3));
    ag_V_set3(map.Pvv, ag_v_dot(Svv, e1, 3), ag_v_dot(Svv, e2, 3), ag_v_dot(Svv, n, 3));
    if (ag_D2_inv2(F, G))
        return 1;
    const double ux = inverse.Pu[0], vx = inverse.Pu[1], uy = inverse.Pv[0], vy = inverse.Pv[1];
    const double L = map.Puu[2], M = map.Puv[2], N = map.Pvv[2];
    // This is the chain rule for the height. The terms with second partials of (u, v) are
    // multiplied by n . Su and n . Sv, which vanish in a tangent frame, so only the first partials
    // of the inverse are needed.
    out[2][0] = L * ux * ux + 2 * M * ux * vx + N * vx * vx;
    out[1][1] = L * ux * uy + M * (ux * vy + uy * vx) + N * vx * vy;
    out[0][2] = L * uy * uy + 2 * M * uy * vy + N * vy * vy;
    return 0;
}
